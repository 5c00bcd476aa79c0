// RazezAraruz.Material, Shader and ComputeShader through their managed members: creation binds the
// new wrapper, values cross by property ID, passes are checked before they are set up, and bad
// arguments get the engine's messages and exceptions.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/Tests/GraphicsTestState.h"
#include "Runtime/Export/Tests/ScriptShaderTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialScriptingHelpers.h"
#include "Runtime/Shaders/PassState.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace enginetests
{
namespace
{
namespace RA = RazezAraruz;

// Runs the material, shader and compute shader bindings on a null graphics device. The helpers
// build native objects, queue them for destruction and convert between a native object and its
// managed wrapper, so a test can act on one side and check the other.
class MaterialScriptBindings : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        graphics.Install(device);
        GetGraphicsCaps().shaderCaps |= 0x4000;
    }
    void TearDown() override
    {
        // The immediate-mode pass and the draw record are global. They are reset here because the
        // pass test expects a shader instance ID of 0 before any pass has been set.
        ResetImmediateModePassState();
        ResetImmediateDrawPassRecord();
        // Queued shaders, materials and textures are destroyed here, so the null device is taken
        // out only afterwards.
        EngineTest::TearDown();
        graphics.Restore();
    }
    template <class T>
    T* Produce(const char* name)
    {
        // Creates the native object, names it and queues it for destruction, but does not fill it.
        // The caller still has to build the shader, initialise the texture or add the compute
        // variants.
        Object* object = NewObjectOfType(T::GetClassRuntimeType());
        object->SetName(name);
        DestroyAtTearDown(object->GetInstanceID());
        return static_cast<T*>(object);
    }
    // Two passes; pass 1 needs soft vegetation.
    Shader* MakeShader(const char* name, int passes = 2)
    {
        Shader* shader = Produce<Shader>(name);
        BuildTestShader(*shader, name, passes, true);
        return shader;
    }
    template <class T>
    static T* Wrapper(Object* native)
    {
        // The cast to T is unchecked, so the caller must name the managed type that matches the
        // native object.
        return static_cast<T*>(static_cast<scripting::Object*>(ManagedObjectForNative(native)));
    }
    static ::Material* Native(RA::Material* wrapper)
    {
        // Null comes back both when the wrapper has no living native object and when that object
        // is not a material, so a non-null result is proof of a bound material.
        Object* object = NativePtrFromManagedObject(ScriptingObjectPtr(wrapper));
        return object != nullptr && object->Is<::Material>() ? static_cast<::Material*>(object) : nullptr;
    }
    RA::Material* NewMaterial(Shader* shader)
    {
        // Wraps the managed constructor and queues the native material for destruction. Materials
        // made in other ways, such as by copying or from a string, have to be queued by the test
        // itself.
        RA::Material* material = RA::Material::New(Wrapper<RA::Shader>(shader));
        if (::Material* native = Native(material))
            DestroyAtTearDown(native->GetInstanceID());
        return material;
    }
    static int32_t ID(const char* name) { return FastPropertyNameFromString(name); }
    static scripting::String* Text(const char* text) { return scripting::StringNew(text); }

    GfxDeviceNull device;
    GraphicsTestState graphics;
};

TEST_F(MaterialScriptBindings, CreationBindsTheWrapperToANewMaterial)
{
    Shader* shader = MakeShader("Tests/Lit");
    RA::Material* material = NewMaterial(shader);
    ::Material* native = Native(material);
    ASSERT_NE(native, nullptr);
    // The material refers to its shader by instance ID, so the IDs are compared and not the
    // pointers.
    EXPECT_EQ(native->m_Shader.GetInstanceID(), shader->GetInstanceID());
    EXPECT_EQ(native->GetHideFlags(), 0u);
    EXPECT_EQ(NativePtrFromManagedObject(ScriptingObjectPtr(material->get_shader())), shader);

    material->SetFloat(ID("_Glossiness"), 0.75f);
    // Copying makes a second native material, which takes over the name and the property values of
    // the source. The name "Tests/Lit" came to the source from its shader.
    RA::Material* copy = RA::Material::New(material);
    ::Material* copied = Native(copy);
    ASSERT_NE(copied, nullptr);
    DestroyAtTearDown(copied->GetInstanceID());
    EXPECT_NE(copied, native);
    EXPECT_STREQ(copied->GetName(), "Tests/Lit");
    EXPECT_FLOAT_EQ(copy->GetFloat(ID("_Glossiness")), 0.75f);

    // Required arguments: null, and a wrapper whose object is gone.
    EXPECT_EQ(ExceptionParamName(CatchManaged([] { RA::Material::New(static_cast<RA::Shader*>(nullptr)); })),
              "shader");
    Shader* doomed = MakeShader("Tests/Doomed");
    // The wrapper is fetched while the shader still lives, because its native object is needed to
    // find it. After the destruction it is a non-null reference with nothing behind it, and is
    // refused just as null is.
    RA::Shader* doomedWrapper = Wrapper<RA::Shader>(doomed);
    DestroyObjectImmediately(doomed);
    ScriptingExceptionPtr gone = CatchManaged([&] { RA::Material::New(doomedWrapper); });
    EXPECT_EQ(ExceptionClassName(gone), "System.ArgumentNullException");
    EXPECT_EQ(ExceptionParamName(gone), "shader");
    EXPECT_EQ(
        ExceptionParamName(CatchManaged([] { RA::Material::New(static_cast<RA::Material*>(nullptr)); })),
        "source");
}

TEST_F(MaterialScriptBindings, CreatingFromAStringLogsAndStillMakesAMaterial)
{
    LogCapture capture;
    auto* material = static_cast<RA::Material*>(scripting::ObjectNew(RA::Material::ManagedClass()));
    // The call logs its message once and still binds a native material to the object. NewMaterial
    // is not involved here, so the test queues that material itself.
    material->ConstructWithString(Text("Shader \"x\" {}"));
    EXPECT_EQ(capture.Count("Trying to create a material from string - this is no longer supported."), 1u);
    ::Material* native = Native(material);
    ASSERT_NE(native, nullptr);
    DestroyAtTearDown(native->GetInstanceID());
}

TEST_F(MaterialScriptBindings, ValuesCrossByPropertyID)
{
    RA::Material* material = NewMaterial(MakeShader("Tests/Values"));
    // Written by name and read by ID: both forms lead to the same property, since the ID is made
    // from the same name.
    material->SetFloat(Text("_Glossiness"), 0.5f);
    EXPECT_FLOAT_EQ(material->GetFloat(ID("_Glossiness")), 0.5f);
    material->SetColor(ID("_Color"), RA::Color{0.25f, 0.5f, 0.75f, 1.0f});
    const RA::Color colour = material->GetColor(ID("_Color"));
    EXPECT_FLOAT_EQ(colour.g, 0.5f);
    EXPECT_FLOAT_EQ(colour.b, 0.75f);

    ::Texture2D* texture = Produce<::Texture2D>("Tests/Texture");
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, -1));
    material->SetTexture(ID("_MainTex"), Wrapper<RA::Texture>(texture));
    // The mainTexture getter reads "_MainTex", so it must return the texture set through that ID.
    EXPECT_EQ(NativePtrFromManagedObject(ScriptingObjectPtr(material->get_mainTexture())), texture);
    // A material accepts null and drops its texture, whereas a property block raises an exception
    // for it.
    material->SetTexture(ID("_MainTex"), nullptr);
    EXPECT_EQ(material->GetTexture(ID("_MainTex")), nullptr);

    // The offset setter keeps the scale and the scale setter the offset.
    material->SetTextureScale(Text("_MainTex"), RA::Vector2{2, 3});
    material->SetTextureOffset(Text("_MainTex"), RA::Vector2{0.5f, 0.25f});
    EXPECT_FLOAT_EQ(material->GetTextureScale(ID("_MainTex")).y, 3.0f);
    EXPECT_FLOAT_EQ(material->GetTextureOffset(ID("_MainTex")).x, 0.5f);

    // Properties the material does not have: the neutral values and the messages.
    LogCapture capture;
    // A missing float reads as 0 and logs a message with the property's name. The capture starts
    // just before this, so only reads of missing properties are counted.
    EXPECT_EQ(material->GetFloat(ID("_Missing")), 0.0f);
    EXPECT_EQ(capture.Count("Material doesn't have a float or range property '_Missing'"), 1u);
    // A missing texture property reads as scale (1, 1) and offset (0, 0), which leaves texture
    // coordinates as they are.
    const RA::Vector2 scale = material->GetTextureScale(ID("_NoSuchTex"));
    const RA::Vector2 offset = material->GetTextureOffset(ID("_NoSuchTex"));
    EXPECT_EQ(scale.x, 1.0f);
    EXPECT_EQ(scale.y, 1.0f);
    EXPECT_EQ(offset.x, 0.0f);
    EXPECT_EQ(offset.y, 0.0f);
    EXPECT_FALSE(material->HasProperty(ID("_Missing")));
    EXPECT_TRUE(material->HasProperty(Text("_Glossiness")));
}

TEST_F(MaterialScriptBindings, RenderQueueAndLightingFlagsAreStoredAsGiven)
{
    RA::Material* material = NewMaterial(MakeShader("Tests/Queue"));
    for (int32_t queue : {5001, -7, 0})
    {
        material->set_renderQueue(queue);
        // A negative queue means that the shader's own queue applies, so -7 reads back as 2000.
        // Zero is a real custom value and comes back as 0, and 5001 is not clamped.
        EXPECT_EQ(material->get_renderQueue(), queue < 0 ? 2000 : queue) << queue;
    }
    material->set_renderQueue(-1);
    EXPECT_EQ(material->get_renderQueue(), 2000); // the shader's
    // The field keeps the raw number, -1 here and -7 below, and only the getter turns negatives
    // into the shader's queue. Code that reads the field directly must handle them itself.
    EXPECT_EQ(Native(material)->m_CustomRenderQueue, -1);
    material->set_renderQueue(-7);
    EXPECT_EQ(Native(material)->m_CustomRenderQueue, -7);
    // The value is cast from a plain number and must come back unchanged, so the setter neither
    // masks nor rejects it.
    material->set_globalIlluminationFlags(RA::MaterialGlobalIlluminationFlags(6));
    EXPECT_EQ(int(material->get_globalIlluminationFlags()), 6);
}

TEST_F(MaterialScriptBindings, KeywordsCrossAsStringArrays)
{
    RA::Material* material = NewMaterial(MakeShader("Tests/Keywords"));
    // Three slots are made and only 0 and 2 are filled, which leaves slot 1 null.
    scripting::Array* names = scripting::ArrayNew(scripting::StringClass(), 3, nullptr);
    scripting::ArraySetReference(names, 0, Text("_ALPHA_ON"));
    scripting::ArraySetReference(names, 2, Text("_FOG"));
    material->set_shaderKeywords(names); // the null element is skipped
    scripting::Array* read = material->get_shaderKeywords();
    // The loop below reads exactly two elements, so a wrong length must stop the test.
    ASSERT_EQ(scripting::ArrayLength(read), 2u);
    std::vector<std::string> texts;
    for (size_t i = 0; i < 2; ++i)
    {
        std::string text;
        scripting::StringToUtf8(static_cast<scripting::String*>(scripting::ArrayGetReference(read, i)), text);
        texts.push_back(text);
    }
    // The order in which the keywords come back is not part of the check, so they are sorted
    // before comparing.
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"_ALPHA_ON", "_FOG"}));

    material->DisableKeyword(Text("_FOG"));
    material->EnableKeyword(Text("_GLOW"));
    // The native material is asked directly, so these checks do not depend on the managed keyword
    // getter.
    EXPECT_TRUE(MaterialIsKeywordEnabled(*Native(material), "_GLOW"));
    EXPECT_FALSE(MaterialIsKeywordEnabled(*Native(material), "_FOG"));
    // Null clears all keywords, and the getter then returns an empty array, not null.
    material->set_shaderKeywords(nullptr);
    EXPECT_EQ(scripting::ArrayLength(material->get_shaderKeywords()), 0u);
}

TEST_F(MaterialScriptBindings, SetPassChecksTheIndexAndTheQualityLevel)
{
    Shader* shader = MakeShader("Tests/Passes");
    RA::Material* material = NewMaterial(shader);
    ASSERT_EQ(material->get_passCount(), 2);
    // With two passes the valid indices are 0 and 1, so 2 is the first one past the end and -1 the
    // first one below.
    for (int pass : {2, -1})
    {
        LogCapture capture;
        EXPECT_FALSE(material->SetPass(pass));
        const std::string message = "Trying to access pass " + std::to_string(pass) +
                                    ", but material 'Tests/Passes' subshader (0) has only 2 valid passes.";
        EXPECT_EQ(capture.Count(message.c_str()), 1u) << pass;
    }
    // A refused index leaves the global pass state alone, so the shader ID is still the 0 that a
    // reset gives.
    EXPECT_EQ(GetImmediateModePassState().shaderInstanceID, 0);

    // Pass 1 needs soft vegetation, which no quality level here turns on: refused without a word.
    {
        LogCapture capture;
        EXPECT_FALSE(material->SetPass(1));
        EXPECT_EQ(capture.Count("pass"), 0u);
    }
    // The count is taken beforehand and compared as a difference, so earlier set-ups do not
    // matter; exactly one must be added.
    const uint64_t setUps = GetImmediateDrawPassRecord().setUpCount;
    material->SetPass(0);
    EXPECT_EQ(GetImmediateModePassState().shaderInstanceID, shader->GetInstanceID());
    EXPECT_EQ(GetImmediateDrawPassRecord().setUpCount, setUps + 1);
    // The record must point to the very pass object in the shader's compiled form, the first pass
    // of the first subshader.
    EXPECT_EQ(GetImmediateDrawPassRecord().pass, shader->GetCompiledForm()->subShaders[0]->passes[0]);
}

TEST_F(MaterialScriptBindings, DestroyingTheShaderClearsTheImmediateModePass)
{
    Shader* other = MakeShader("Tests/Other");
    Shader* shader = MakeShader("Tests/Immediate");
    RA::Material* material = NewMaterial(shader);
    ASSERT_TRUE(material->SetPass(0));
    // The pass state is remembered so that destroying an unrelated shader can be shown to leave it
    // as it was.
    const int32_t passState = GetImmediateModePassState().passState;
    ASSERT_NE(passState, -1);
    // Another shader going leaves the record alone.
    DestroyObjectImmediately(other);
    EXPECT_EQ(GetImmediateModePassState().passState, passState);
    // The ID is read before the destruction, because the shader pointer must not be used
    // afterwards.
    const int32_t id = shader->GetInstanceID();
    DestroyObjectImmediately(shader);
    EXPECT_EQ(GetImmediateModePassState().shaderInstanceID, id);
    // Destroying the shader resets the pass state to -1 but leaves its instance ID in the record.
    // Whether a pass is set can therefore be told from passState, not from the ID.
    EXPECT_EQ(GetImmediateModePassState().passState, -1);
}

TEST_F(MaterialScriptBindings, CopyingPropertiesFromNothingChangesNothing)
{
    Shader* shader = MakeShader("Tests/Copy");
    RA::Material* source = NewMaterial(shader);
    RA::Material* destination = NewMaterial(shader);
    source->SetFloat(ID("_Glossiness"), 0.9f);
    source->EnableKeyword(Text("_SHINY"));
    destination->SetFloat(ID("_Glossiness"), 0.1f);
    {
        LogCapture capture;
        // Copying from null logs one message and returns, so the destination keeps its 0.1.
        destination->CopyPropertiesFromMaterial(nullptr);
        EXPECT_EQ(capture.Count("Trying to copy properties from null material."), 1u);
        EXPECT_FLOAT_EQ(destination->GetFloat(ID("_Glossiness")), 0.1f);
    }
    // A real source brings over its keywords as well as its values.
    destination->CopyPropertiesFromMaterial(source);
    EXPECT_FLOAT_EQ(destination->GetFloat(ID("_Glossiness")), 0.9f);
    EXPECT_TRUE(MaterialIsKeywordEnabled(*Native(destination), "_SHINY"));
}

TEST_F(MaterialScriptBindings, ADestroyedMaterialRaisesNullReference)
{
    RA::Material* material = NewMaterial(MakeShader("Tests/Gone"));
    DestroyObjectImmediately(Native(material));
    // Each call raises the same exception with an empty message. set_shader(nullptr) also has a
    // null argument, yet the destroyed material is what gets reported, so the object is checked
    // before its arguments.
    for (auto call :
         std::initializer_list<std::function<void()>>{
             [&] { material->get_passCount(); }, [&] { material->SetPass(0); },
             [&] { material->GetFloat(ID("_Glossiness")); }, [&] { material->set_shader(nullptr); }})
    {
        ScriptingExceptionPtr exception = CatchManaged(call);
        EXPECT_EQ(ExceptionClassName(exception), "System.NullReferenceException");
        EXPECT_EQ(ExceptionMessage(exception), "");
    }
}

TEST_F(MaterialScriptBindings, ShaderNamesIDsGlobalsAndLevelOfDetail)
{
    // A null name gives -1, while real names get IDs from 0 up, so -1 cannot be mistaken for a
    // property.
    EXPECT_EQ(RA::Shader::PropertyToID(nullptr), -1);
    const int32_t id = RA::Shader::PropertyToID(Text("_ScriptTint"));
    EXPECT_GE(id, 0);
    EXPECT_EQ(RA::Shader::PropertyToID(Text("_ScriptTint")), id);
    EXPECT_NE(RA::Shader::PropertyToID(Text("_ScriptTint2")), id);

    RA::Shader::SetGlobalFloat(id, 3.5f);
    const ShaderPropertySheet& globals = GetGlobalShaderProperties();
    const int index = globals.Find(id, ShaderPropertyKind::Float);
    ASSERT_GE(index, 0);
    EXPECT_FLOAT_EQ(globals.GetFloat(index), 3.5f);
    // The global sheet is shared by the whole process, so the 3.5 is cleared before other code can
    // see it.
    ClearGlobalShaderProperties();

    Shader* shader = MakeShader("Tests/Findable");
    ScriptMapper* mapper = NewManagerObject<ScriptMapper>();
    // Shader::Find looks names up in the script mapper of the manager context. The test puts in
    // its own mapper, holding just this one shader.
    SetManagerInContext(kManagerScriptMapper, mapper);
    RegisterTestShader(*mapper, *shader);
    RA::Shader* found = RA::Shader::Find(Text("Tests/Findable"));
    EXPECT_EQ(NativePtrFromManagedObject(ScriptingObjectPtr(found)), shader);
    EXPECT_EQ(RA::Shader::Find(Text("Tests/Nowhere")), nullptr);
    // The slot is emptied before the ASSERT below, so a failed lookup cannot end the test with
    // this mapper still in the context.
    SetManagerInContext(kManagerScriptMapper, nullptr);

    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(found->get_isSupported());
    // The wrapper keeps no copy of the limit: a value set through it shows up on the native shader
    // too.
    found->set_maximumLOD(150);
    EXPECT_EQ(found->get_maximumLOD(), 150);
    EXPECT_EQ(shader->GetMaximumLOD(), 150);
}

TEST_F(MaterialScriptBindings, KernelsByNameAndTheirThreadGroupSizes)
{
    ComputeShader* compute = Produce<ComputeShader>("Tests/Compute");
    ComputeShaderVariant variant;
    // The variant names the null renderer, matching the device that the fixture installs, so that
    // it is the one the compute shader can use.
    variant.targetRenderer = int32_t(GfxDeviceRenderer::Null);
    ComputeShaderKernel kernel;
    kernel.nameID = ID("CSMain");
    kernel.code.resize(4, uint8_t(7));
    kernel.threadGroupSize[0] = 8;
    kernel.threadGroupSize[1] = 4;
    kernel.threadGroupSize[2] = 2;
    variant.kernels.push_back(std::move(kernel));
    compute->variants.push_back(std::move(variant));
    // This comes after the variants are filled in, because awakening works on the data already in
    // the object.
    compute->AwakeFromLoad(kAwakeFromCode);
    RA::ComputeShader* wrapper = Wrapper<RA::ComputeShader>(compute);

    // The result is the kernel's position in the variant, 0 for the only one, and is the index the
    // size query takes.
    ASSERT_EQ(wrapper->FindKernel(Text("CSMain")), 0);
    // All three start at 9, a value that none of the expected sizes has, so each of them must
    // really be written.
    std::uint32_t x = 9, y = 9, z = 9;
    wrapper->GetKernelThreadGroupSizes(0, x, y, z);
    EXPECT_EQ(x, 8u);
    EXPECT_EQ(y, 4u);
    EXPECT_EQ(z, 2u);

    ScriptingExceptionPtr notFound = CatchManaged([&] { wrapper->FindKernel(Text("Nope")); });
    EXPECT_EQ(ExceptionClassName(notFound), "System.ArgumentException");
    EXPECT_EQ(ExceptionMessage(notFound), "Kernel 'Nope' not found.");

    // With one kernel, index 0 is the only valid one, so -1 and 1 are the nearest wrong indices on
    // either side.
    for (int32_t index : {-1, 1})
    {
        x = y = z = 9;
        ScriptingExceptionPtr bad = CatchManaged([&] { wrapper->GetKernelThreadGroupSizes(index, x, y, z); });
        EXPECT_EQ(ExceptionClassName(bad), "System.IndexOutOfRangeException");
        EXPECT_EQ(ExceptionMessage(bad), "Invalid kernelIndex (" + std::to_string(index) +
                                             ") passed, must be non-negative less than 1.");
        // The three are set back to 9 before the call, so a sum of 0 shows that the sizes are
        // zeroed even when the index is refused and the exception is raised.
        EXPECT_EQ(x + y + z, 0u) << index;
    }
}
} // namespace
} // namespace enginetests
