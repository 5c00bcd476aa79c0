/*
 * Checks how parsed shader records become the compiled form that is drawn from, and what is
 * dropped, converted or refused on the way. Most tests fill serialized records, let AwakeFromLoad
 * build them and then read the sub-shaders, passes and variants that result; the variant tests
 * call SubProgramCreate on one record and inspect its parameter layout. The device, its
 * capabilities, the tag registry and the default form of the error shader are global, so the
 * fixtures install them before a shader is built and undo them in a fixed order. Capabilities must
 * be set before the awake call, because variants and passes are chosen there.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderFormGeneration.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"
#include "Tests/LogCapture.h"

namespace
{
// Gives each test a null device and a tag registry. Tests change the global capabilities in place,
// so a copy is taken in SetUp and written back in TearDown; a lowered limit would otherwise leak
// into later tests.
class ShaderRuntime : public ShaderTest
{
protected:
    void SetUp() override
    {
        ShaderTest::SetUp();
        CreateShaderTagRegistry();
        SetGfxDevice(&device);
        m_SavedCaps = GetGraphicsCaps();
    }
    void TearDown() override
    {
        GetGraphicsCaps() = m_SavedCaps;
        ShaderTest::TearDown(); // destroys the shaders first
        // Frees forms left behind by destroyed error shaders. Failed shaders may still point at
        // such a form, so it has to wait until the shaders themselves are gone.
        ShaderCleanupBuiltins();
        SetGfxDevice(nullptr);
        DestroyShaderTagRegistry();
    }

    // A pass with one vertex and one fragment variant of no blob entry.
    static SerializedPass MakePass(const char* name, const char* lightMode = nullptr)
    {
        // Without a light mode the pass gets no LIGHTMODE tag at all, which is not the same as an
        // empty one.
        SerializedPass pass = MakeVertexFragmentPass();
        pass.m_Name = name;
        pass.m_State.m_Name = name;
        if (lightMode != nullptr)
            pass.m_Tags.tags.emplace(core::string("LIGHTMODE"), core::string(lightMode));
        return pass;
    }
    // Fills in the parsed form and builds nothing yet, so a test can still set a fallback or
    // dependencies. The compiled form appears once the shader awakes or is made the error shader.
    Shader* MakeParsed(const char* name, std::initializer_list<SerializedSubShader> subShaders)
    {
        Shader* shader = MakeShader(name);
        shader->GetParsedForm()->m_Name = name;
        for (const SerializedSubShader& subShader : subShaders)
            shader->GetParsedForm()->m_SubShaders.push_back(subShader);
        return shader;
    }
    // Passes are copied in, so one record can be reused in several sub-shaders or changed
    // afterwards without touching the shader.
    static SerializedSubShader SubShaderOf(std::initializer_list<SerializedPass> passes, int32_t lod = 0)
    {
        SerializedSubShader subShader;
        subShader.m_LOD = lod;
        for (const SerializedPass& pass : passes)
            subShader.m_Passes.push_back(pass);
        return subShader;
    }

    GfxDeviceNull device;

private:
    GraphicsCaps m_SavedCaps;
};

TEST_F(ShaderRuntime, BuildsSubShadersPassesAndVariants)
{
    Shader* shader = MakeParsed("Tests/Two", {SubShaderOf({MakePass("A"), MakePass("B", "ForwardBase")}, 300),
                                              SubShaderOf({MakePass("C")}, 100)});
    shader->AwakeFromLoad(kAwakeFromCode);
    EXPECT_EQ(shader->GetParsedForm(), nullptr); // let go once built
    ASSERT_TRUE(shader->IsSupported());
    const IntShader* form = shader->GetCompiledForm();
    ASSERT_EQ(form->subShaders.size(), 2u);
    ASSERT_EQ(form->subShaders[0]->passes.size(), 2u);
    EXPECT_STREQ(form->subShaders[0]->passes[1]->name.c_str(), "B");
    EXPECT_EQ(form->subShaders[0]->passes[1]->passType, ShaderPassType::ForwardBase);
    EXPECT_EQ(form->subShaders[0]->passes[0]->programs.programs[kShaderStageVertex]->GetSubProgramCount(), 1u);
    // No maximum LOD has been set, so the first sub-shader is active even with its LOD of 300.
    EXPECT_EQ(form->activeSubShader, 0);
    // The kept name outlives the parsed form.
    EXPECT_STREQ(shader->GetName(), "Tests/Two");

    // The maximum LOD picks the first sub-shader within it; setting the same value does nothing.
    shader->SetMaximumLOD(200);
    // The first sub-shader asks for 300, which is above 200, and the second asks for 100, so index
    // 1 becomes active.
    EXPECT_EQ(shader->GetCompiledForm()->activeSubShader, 1);
    shader->SetMaximumLOD(200);
    EXPECT_EQ(shader->GetMaximumLOD(), 200);
    EXPECT_EQ(ShaderFindSubShaderWithTag(shader, kShaderTagLightMode, kShaderTagVertex), -1);
}

// Each kind of content that the device cannot use is left out without failing the shader, as long
// as one sub-shader with passes remains.
TEST_F(ShaderRuntime, DroppedVariantsPassesAndSubShaders)
{
    // The active tier is 2. A variant marked for tier 1 is dropped, while one marked 3 is accepted
    // whatever the active tier.
    GetGraphicsCaps().activeTier = 2;
    GetGraphicsCaps().hasDeferredRenderLoop = false;
    GetGraphicsCaps().maxRenderTargets = 1; // grab passes need one
    SerializedPass tiers = MakePass("Tiers");
    tiers.m_Programs[kShaderStageVertex].m_SubPrograms[0].m_ShaderHardwareTier = 1; // another tier: dropped
    SerializedSubProgram anyTier;
    anyTier.m_ShaderHardwareTier = 3;
    tiers.m_Programs[kShaderStageVertex].m_SubPrograms.push_back(anyTier);
    SerializedSubProgram required;
    required.m_ShaderRequirements = int32_t(0x40000000); // a capability the device lacks
    tiers.m_Programs[kShaderStageVertex].m_SubPrograms.push_back(required);
    // The use-pass names a shader that does not exist. Together with the dropped deferred pass
    // this leaves the first sub-shader without passes, so it disappears as a whole.
    SerializedPass usePass;
    usePass.m_Type = 1;
    usePass.m_UseName = "Tests/Nowhere/PASS";
    SerializedPass grab;
    grab.m_Type = 2;
    grab.m_Name = "Grab";
    grab.m_TextureName = "_GrabTexture";
    Shader* shader = MakeParsed("Tests/Dropping",
                                {SubShaderOf({MakePass("Deferred", "Deferred"), usePass}), // use-pass names no pass
                                 SubShaderOf({MakePass("Deferred", "Deferred"), tiers, grab})});
    shader->AwakeFromLoad(kAwakeFromCode);
    ASSERT_TRUE(shader->IsSupported());
    const IntShader* form = shader->GetCompiledForm();
    // The surviving sub-shader was second in the record and is now at index 0, so indices of the
    // parsed and the compiled form need not match.
    ASSERT_EQ(form->subShaders.size(), 1u);
    const ShaderScript::SubShader& subShader = *form->subShaders[0];
    ASSERT_EQ(subShader.passes.size(), 2u); // the deferred pass is gone without deferred shading
    EXPECT_STREQ(subShader.passes[0]->name.c_str(), "Tiers");
    // One of three variants is left: the first belongs to another tier, and the third needs a
    // capability that the device does not have.
    EXPECT_EQ(subShader.passes[0]->programs.programs[kShaderStageVertex]->GetSubProgramCount(), 1u);
    EXPECT_EQ(subShader.passes[1]->kind, ShaderScript::PassKind::kGrabPass);
    EXPECT_EQ(subShader.passes[1]->grabTextureName, FastPropertyNameFromString("_GrabTexture"));
}

// The offsets of a shadow caster are zeroed when factor and units are both the constant 1. A pass
// of another type keeps its 1s, and so does a caster whose factor comes from a material property,
// since the pair is then not constant.
TEST_F(ShaderRuntime, ShadowCasterOffsetsOfOneBecomeZero)
{
    SerializedPass constant = MakePass("Caster", "ShadowCaster");
    constant.m_State.offsetFactor.val = 1.0f;
    constant.m_State.offsetUnits.val = 1.0f;
    SerializedPass driven = constant;
    // Once a name is set, the property supplies the value, so the constant 1 beside it no longer
    // counts. The converted factor reads 0 for that reason, and units stay at 1.
    FastPropertyNameInit(&driven.m_State.offsetFactor.name, "_OffsetFactor");
    SerializedPass other = MakePass("Other", "ForwardBase");
    other.m_State.offsetFactor.val = 1.0f;
    other.m_State.offsetUnits.val = 1.0f;
    Shader* shader = MakeParsed("Tests/Casters", {SubShaderOf({other, constant, driven})});
    shader->AwakeFromLoad(kAwakeFromCode);
    const auto& passes = shader->GetCompiledForm()->subShaders[0]->passes;
    EXPECT_EQ(passes[0]->state.offsetFactor.value, 1.0f);
    EXPECT_EQ(passes[1]->state.offsetFactor.value, 0.0f);
    EXPECT_EQ(passes[1]->state.offsetUnits.value, 0.0f);
    EXPECT_EQ(passes[2]->state.offsetFactor.value, 0.0f); // taken from the property
    EXPECT_EQ(passes[2]->state.offsetFactor.nameID, FastPropertyNameFromString("_OffsetFactor"));
    EXPECT_EQ(passes[2]->state.offsetUnits.value, 1.0f);
    int32_t index = -1;
    // The first caster of the active sub-shader is returned, and its place in the pass list goes
    // into index. The ordinary pass in front of it makes that 1.
    EXPECT_EQ(shader->GetShadowCasterPass(index), passes[1]);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(shader->GetCompiledForm()->subShaders[0]->shadowCasterPass, 1);
}

TEST_F(ShaderRuntime, ChannelSourcesOutsideTheSlotsAreRefused)
{
    const struct
    {
        int32_t source;
        int32_t target;
        bool kept;
    } cases[] = {{0, 0, true}, {13, 5, true}, {14, 0, false}, {40, 3, false}, {-5, 0, false}};
    // Sources 0 to 13 are accepted, so 13 and 14 test both sides of the upper limit and -5 the
    // lower one. The source becomes a bit in a mask, and a shift by 40 or by a negative number
    // would be undefined for an int.
    for (const auto& c : cases)
    {
        SerializedPass pass = MakePass("P");
        pass.m_Programs[kShaderStageVertex].m_SubPrograms[0].m_Channels.m_Channels.push_back(
            ShaderBindChannel{c.source, c.target});
        Shader* shader = MakeParsed("Tests/Channels", {SubShaderOf({pass})});
        LogCapture capture;
        shader->AwakeFromLoad(kAwakeFromCode);
        const ShaderScript::Program* vertex =
            shader->GetCompiledForm()->subShaders[0]->passes[0]->programs.programs[kShaderStageVertex];
        // A refused binding costs the variant and not the pass: the program object is still there,
        // with no variants in it.
        EXPECT_EQ(vertex->GetSubProgramCount(), c.kept ? 1u : 0u) << c.source;
        const std::string message =
            "Invalid channel binding (" + std::to_string(c.source) + " to " + std::to_string(c.target) + ")";
        EXPECT_EQ(capture.Count(message.c_str()), c.kept ? 0u : 1u) << c.source;
        if (c.kept)
        {
            // One bit is set per source channel, so source 13 gives 1 << 13 = 8192. The target
            // plays no part in this mask.
            EXPECT_EQ(vertex->GetSubProgram(0)->vertexInputChannels, 1 << c.source);
        }
    }
}

TEST_F(ShaderRuntime, ShadersWithoutSubShadersTakeTheErrorShadersForm)
{
    Shader* error = MakeParsed("Hidden/InternalErrorShader", {SubShaderOf({MakePass("E")})});
    // Builds the error shader's form and makes it the default, which shaders without a usable
    // sub-shader then share by pointer.
    SetErrorShader(error);
    ASSERT_EQ(GetShaderDefaultForm(), error->GetCompiledForm());
    EXPECT_EQ(GetCachedErrorShader(), error);

    SerializedPass usePass;
    usePass.m_Type = 1;
    // Without a slash the text cannot be split into a shader and a pass, so the use-pass resolves
    // to nothing and the sub-shader ends up empty.
    usePass.m_UseName = "NoSlash";
    Shader* failed = MakeParsed("Tests/Failed", {SubShaderOf({usePass})});
    failed->AwakeFromLoad(kAwakeFromCode);
    EXPECT_FALSE(failed->IsSupported());
    EXPECT_EQ(failed->GetCompiledForm(), error->GetCompiledForm());
    EXPECT_STREQ(failed->GetName(), "Tests/Failed");

    Shader* empty = MakeParsed("Tests/Empty", {});
    empty->AwakeFromLoad(kAwakeFromCode);
    EXPECT_FALSE(empty->IsSupported());

    // Destroying the error shader clears the cache; the failed shaders never free its form, and the
    // form outlives the error shader (freed by ShaderCleanupBuiltins), so they keep drawing with it.
    const IntShader* errorForm = error->GetCompiledForm();
    DeleteObjectInternal(error);
    // The deleted shader is taken out of the list, so that nothing walking it later meets a
    // pointer to a destroyed object.
    produced.erase(std::find(produced.begin(), produced.end(), error));
    EXPECT_EQ(GetCachedErrorShader(), nullptr);
    EXPECT_EQ(GetShaderDefaultForm(), errorForm);
    ASSERT_EQ(failed->GetCompiledForm(), errorForm);
    ASSERT_EQ(failed->GetCompiledForm()->subShaders.size(), 1u);
    EXPECT_STREQ(failed->GetCompiledForm()->subShaders[0]->passes[0]->name.c_str(), "E");
    EXPECT_FALSE(failed->IsSupported());

    // A new error shader's form becomes the default; the orphaned one stays for the shaders on it.
    Shader* second = MakeParsed("Hidden/InternalErrorShader", {SubShaderOf({MakePass("E2")})});
    SetErrorShader(second);
    EXPECT_EQ(GetShaderDefaultForm(), second->GetCompiledForm());
    EXPECT_EQ(failed->GetCompiledForm(), errorForm);
    Shader* later = MakeParsed("Tests/Later", {});
    // Shaders that fail from now on take the new default, while those that failed earlier stay on
    // the old form. Two default forms can therefore be in use at once.
    later->AwakeFromLoad(kAwakeFromCode);
    EXPECT_EQ(later->GetCompiledForm(), second->GetCompiledForm());
}

// A shader either owns its form or borrows the shared default, and cleanup has to tell the two
// apart. Freeing a borrowed form would break the error shader and each other shader that failed.
TEST_F(ShaderRuntime, CleanupFreesTheOwnFormAndKeepsTheSharedDefault)
{
    Shader* error = MakeParsed("Hidden/InternalErrorShader", {SubShaderOf({MakePass("E")})});
    SetErrorShader(error);
    Shader* shader = MakeParsed("Tests/Own", {SubShaderOf({MakePass("A")})});
    shader->AwakeFromLoad(kAwakeFromCode);
    ASSERT_TRUE(shader->IsSupported());
    Shader* failed = MakeParsed("Tests/Failed", {});
    failed->AwakeFromLoad(kAwakeFromCode);
    ASSERT_EQ(failed->GetCompiledForm(), error->GetCompiledForm());

    // The generation is read before the cleanup, because a change in it is how holders of pointers
    // into a form notice that the form has gone.
    const uint32_t generation = ShaderFormGeneration();
    shader->MainThreadCleanup();
    EXPECT_EQ(shader->GetCompiledForm(), nullptr);
    EXPECT_EQ(shader->GetParsedForm(), nullptr);
    EXPECT_NE(ShaderFormGeneration(), generation); // materials learn the shader's form went
    // A shader on the shared default form leaves it alone.
    failed->MainThreadCleanup();
    EXPECT_EQ(failed->GetCompiledForm(), nullptr);
    EXPECT_EQ(GetShaderDefaultForm(), error->GetCompiledForm());
    // Looks inside the default form and not just at its address, because a pointer to a freed form
    // would still compare equal.
    ASSERT_EQ(GetShaderDefaultForm()->subShaders.size(), 1u);
}

TEST_F(ShaderRuntime, AwakeAfterReadLetsGoOfTheDefaultFormOnly)
{
    Shader* error = MakeParsed("Hidden/InternalErrorShader", {SubShaderOf({MakePass("E")})});
    SetErrorShader(error);
    Shader* failed = MakeParsed("Tests/Failed", {});
    failed->AwakeFromLoad(kAwakeFromCode);
    ASSERT_EQ(failed->GetCompiledForm(), GetShaderDefaultForm());
    // Drops the pointer to the shared form without freeing it, so that the next awake builds from
    // newly read data instead of keeping the error form.
    failed->AwakeFromLoadThreaded();
    EXPECT_EQ(failed->GetCompiledForm(), nullptr);
    // Starts at 7 so the test can tell that index is written even when no caster is found; without
    // a form the answer is null and 0.
    int32_t index = 7;
    EXPECT_EQ(failed->GetShadowCasterPass(index), nullptr);
    EXPECT_EQ(index, 0);
    // Parsed again at the next awake, now from a usable parsed form.
    SerializedShader* parsed = NEW_WITH_LABEL(SerializedShader, kMemShader)();
    parsed->m_Name = "Tests/Failed";
    // The light mode is matched without regard to case: SHADOWCASTER gives a caster here, just as
    // ShadowCaster does in the offset test.
    parsed->m_SubShaders.push_back(SubShaderOf({MakePass("Now", "SHADOWCASTER")}));
    failed->SetParsedForm(parsed);
    failed->AwakeFromLoad(kAwakeFromCode);
    ASSERT_TRUE(failed->IsSupported());
    EXPECT_NE(failed->GetShadowCasterPass(index), nullptr);

    // A shader with its own form keeps it.
    IntShader* own = failed->GetCompiledForm();
    failed->AwakeFromLoadThreaded();
    EXPECT_EQ(failed->GetCompiledForm(), own);
    EXPECT_EQ(failed->GetCompiledFormCopy(), own);
}

TEST_F(ShaderRuntime, ActiveSubShaderIndexFollowsTheMaximumLOD)
{
    Shader* shader =
        MakeParsed("Tests/Lod", {SubShaderOf({MakePass("High")}, 400), SubShaderOf({MakePass("Low")}, 100)});
    shader->AwakeFromLoad(kAwakeFromCode);
    ASSERT_TRUE(shader->IsSupported());
    EXPECT_EQ(ShaderGetActiveSubShaderIndex(shader), 0);
    shader->SetMaximumLOD(200);
    EXPECT_EQ(ShaderGetActiveSubShaderIndex(shader), 1);
    EXPECT_EQ(ShaderGetActiveSubShaderIndex(shader), shader->GetCompiledForm()->activeSubShader);
    // A null shader gives index 0 instead of a crash, so callers need not test for it first.
    EXPECT_EQ(ShaderGetActiveSubShaderIndex(nullptr), 0);
}

TEST_F(ShaderRuntime, FallbackSubShadersFollowTheShadersOwn)
{
    Shader* fallback = MakeParsed("Tests/Fallback", {SubShaderOf({MakePass("F1")}), SubShaderOf({MakePass("F2")})});
    fallback->AwakeFromLoad(kAwakeFromCode);
    Shader* shader = MakeParsed("Tests/Main", {SubShaderOf({MakePass("M")})});
    shader->GetParsedForm()->m_FallbackName = "Tests/Fallback";
    shader->SetShaderIsBaked(true);
    // For a baked shader the fallback is found among its dependencies, so it must be listed there
    // before the shader awakes. The fallback was awoken first, because its compiled passes are
    // taken over.
    shader->GetDependencies().push_back(PPtr<Shader>(fallback));
    shader->AwakeFromLoad(kAwakeFromCode);
    const IntShader* form = shader->GetCompiledForm();
    // One own sub-shader comes first and two from the fallback follow, so the shader's own choice
    // wins whenever it is usable.
    ASSERT_EQ(form->subShaders.size(), 3u);
    EXPECT_STREQ(form->subShaders[2]->passes[0]->name.c_str(), "F2");
    // The passes are shared with the fallback's form.
    EXPECT_EQ(form->subShaders[1]->passes[0], fallback->GetCompiledForm()->subShaders[0]->passes[0]);

    Shader* lonely = MakeParsed("Tests/Lonely", {SubShaderOf({MakePass("L")})});
    lonely->GetParsedForm()->m_FallbackName = "Tests/Missing";
    lonely->SetShaderIsBaked(true);
    // A fallback that cannot be found just adds nothing. The shader stays supported on its own
    // sub-shader and does not drop to the error form.
    lonely->AwakeFromLoad(kAwakeFromCode);
    ASSERT_TRUE(lonely->IsSupported());
    EXPECT_EQ(lonely->GetCompiledForm()->subShaders.size(), 1u);
}
} // namespace

namespace
{
// Errors met while drawing are queued and dealt with later in one call. A recheck removes what no
// longer has variants, and a demotion puts the shader on the default form.
TEST_F(ShaderRuntime, PendingErrorsDemoteAndRecheckOnce)
{
    Shader* error = MakeParsed("Hidden/InternalErrorShader", {SubShaderOf({MakePass("E")})});
    SetErrorShader(error);
    // One sub-shader loses its only variants: the recheck drops it and keeps the other.
    Shader* partly = MakeParsed("Tests/Partly", {SubShaderOf({MakePass("A")}), SubShaderOf({MakePass("B")})});
    partly->AwakeFromLoad(kAwakeFromCode);
    // Passing the keywords of the first variant as the set to remove takes out each variant that
    // has exactly these, and here that is the single one, so pass A is left with nothing to draw.
    partly->GetCompiledForm()->subShaders[0]->passes[0]->programs.programs[kShaderStageVertex]->RemoveSubProgramsWithSets(
        &partly->GetCompiledForm()->subShaders[0]->passes[0]->programs.programs[kShaderStageVertex]->GetSubProgram(0)->keywords,
        1);
    // Queued on both lists in one frame: ends on the default form after one call.
    Shader* both = MakeParsed("Tests/Both", {SubShaderOf({MakePass("C")})});
    both->AwakeFromLoad(kAwakeFromCode);
    ShaderQueueForRecheck(partly);
    ShaderQueueForRecheck(both);
    // The shader is already waiting for a recheck, which it would pass. Demotion has to win,
    // whichever list is worked through first.
    ShaderQueueForDemotion(both);
    // A null entry must be tolerated by the queue, since it would otherwise be followed when the
    // list is processed.
    ShaderQueueForDemotion(nullptr);
    ShaderProcessPendingErrors();
    ASSERT_TRUE(partly->IsSupported());
    ASSERT_EQ(partly->GetCompiledForm()->subShaders.size(), 1u);
    EXPECT_STREQ(partly->GetCompiledForm()->subShaders[0]->passes[0]->name.c_str(), "B");
    EXPECT_FALSE(both->IsSupported());
    EXPECT_EQ(both->GetCompiledForm(), error->GetCompiledForm());
    ShaderProcessPendingErrors(); // nothing left: nothing happens
    EXPECT_TRUE(partly->IsSupported());
}
} // namespace

namespace
{
// A null device that reports another renderer and records the constant buffers registered with it.
class RecordingDevice : public GfxDeviceNull
{
public:
    GfxDeviceRenderer GetRenderer() const override { return renderer; }
    // Registration passes just a name and a size. The checks on data and dataSize make sure that
    // creating a variant announces the buffer without uploading anything.
    void UpdateConstantBuffer(int name, int size, const void* data, int dataSize) override
    {
        registered.push_back({name, size});
        EXPECT_EQ(data, nullptr);
        EXPECT_EQ(dataSize, 0);
    }
    GfxDeviceRenderer renderer = GfxDeviceRenderer::Null;
    std::vector<std::pair<int, int>> registered;
};

// Runs variant creation against a device that can pose as another renderer and that remembers what
// was registered with it. It replaces the base fixture's device after the base SetUp has installed
// that one.
class ShaderVariantParameters : public ShaderRuntime
{
protected:
    void SetUp() override
    {
        ShaderRuntime::SetUp();
        SetGfxDevice(&recording);
        shader = MakeShader("Tests/Variant");
    }
    void TearDown() override
    {
        // Puts the base fixture's device back first, so that its teardown runs with the same
        // device as in the other tests.
        SetGfxDevice(&device);
        ShaderRuntime::TearDown();
    }
    struct SubProgramDeleter
    {
        void operator()(ShaderScript::SubProgram* sub) const { DeleteWithLabel(sub, kMemShader); }
    };
    using Created = std::unique_ptr<ShaderScript::SubProgram, SubProgramDeleter>;
    // A refused variant comes back as null, so the results can be compared with nullptr. The
    // deleter uses the shader label to free the others.
    Created Create(const SerializedSubProgram& record) { return Created(SubProgramCreate(record, shader)); }

    RecordingDevice recording;
    Shader* shader = nullptr;
};

// The calls on the record depend on their order: a parameter belongs to the buffer or struct
// opened last. Moving a line changes which list the parameter ends up in.
TEST_F(ShaderVariantParameters, ConstantBuffersAreRoundedBoundAndRegistered)
{
    SerializedSubProgram record;
    record.AddVectorParam("_Outside", 0, 0, 0, 4);
    // Sizes are rounded up to a multiple of 16, so 100 becomes 112. The same rounded size must
    // reach the device.
    record.AddConstantBuffer("PerMaterial", 100);
    record.AddVectorParam("_Color", 16, 0, 0, 4);
    record.AddMatrixParam("_Transform", 32, 0, 0, 4);
    record.AddStructParam("lights", 48, 2, 24);
    // The struct's name is a prefix in the record but not in the layout, where the member is known
    // as position and its offset counts from the start of the struct.
    record.AddVectorParam("lights.position", 0, 0, 0, 3);
    record.AddConstantBuffer("DurezInstancing_PerDraw", 64);
    // The binding refers to the buffer by name and comes after a second buffer was opened, so it
    // must be matched to the first. A buffer without a binding keeps index -1.
    record.AddConstantBufferBinding("PerMaterial", 3);
    Created sub = Create(record);
    ASSERT_NE(sub, nullptr);
    const GpuParameterLayout& layout = sub->parameters;
    ASSERT_EQ(layout.constantBuffers.size(), 2u);
    const ConstantBufferLayout& perMaterial = layout.constantBuffers[0];
    EXPECT_EQ(perMaterial.nameId, FastPropertyNameFromString("PerMaterial"));
    EXPECT_EQ(perMaterial.size, 112);
    EXPECT_EQ(perMaterial.bindIndex, 3);
    EXPECT_EQ(perMaterial.kind, kConstantBufferOrdinary);
    ASSERT_EQ(perMaterial.values.size(), 2u);
    ASSERT_EQ(perMaterial.structs.size(), 1u);
    EXPECT_EQ(perMaterial.structs[0].baseOffset, 48);
    EXPECT_EQ(perMaterial.structs[0].stride, 24);
    EXPECT_EQ(perMaterial.structs[0].arraySize, 2);
    ASSERT_EQ(perMaterial.structs[0].members.size(), 1u);
    EXPECT_EQ(perMaterial.structs[0].members[0].nameId, FastPropertyNameFromString("position"));
    EXPECT_EQ(layout.constantBuffers[1].kind, kConstantBufferInstancing);
    EXPECT_EQ(layout.constantBuffers[1].bindIndex, -1);
    ASSERT_EQ(layout.values.size(), 1u); // only the parameter before the first buffer
    const std::vector<std::pair<int, int>> expected = {{FastPropertyNameFromString("PerMaterial"), 112},
                                                       {FastPropertyNameFromString("DurezInstancing_PerDraw"), 64}};
    // Buffers are registered in the order of the record. 64 is already a multiple of 16 and stays
    // as it is.
    EXPECT_EQ(recording.registered, expected);
}

TEST_F(ShaderVariantParameters, ConstantBuffersOfImpossibleSizesRefuseTheVariant)
{
    // The sizes are one that is negative, one just past the limit and the largest int. Rounding
    // INT32_MAX up to a multiple of 16 would overflow, so the size has to be tested before it is
    // rounded.
    for (const int32_t size : {-16, kMaxShaderConstantBufferBytes + 1, INT32_MAX})
    {
        SerializedSubProgram record;
        record.AddConstantBuffer("Huge", size);
        LogCapture capture;
        EXPECT_EQ(Create(record), nullptr) << size;
        EXPECT_TRUE(capture.Contains("constant buffer 'Huge' has an invalid size")) << size;
    }
    // The check comes before registration, so a refused variant leaves no trace on the device.
    EXPECT_TRUE(recording.registered.empty());
}

TEST_F(ShaderVariantParameters, StereoBufferSizesAreCheckedOnMetalOnly)
{
    // On Metal a buffer is treated as stereo data when both its name and its size fit:
    // DurezStereoGlobals needs 1088 bytes, and at 1024 it becomes an ordinary buffer with a
    // message. On OpenGLES3 the same name stays ordinary at either size and nothing is logged.
    const struct
    {
        GfxDeviceRenderer renderer;
        const char* name;
        int32_t size;
        int32_t kind;
        const char* message; // null: none
    } cases[] = {
        {GfxDeviceRenderer::Metal, "DurezStereoGlobals", 1088, kConstantBufferStereoGlobals, nullptr},
        {GfxDeviceRenderer::Metal, "DurezStereoGlobals", 1024, kConstantBufferOrdinary,
         "Expected size of DurezStereoGlobals constant buffer is 1088, but found 1024 in shader 'Tests/Variant'. "
         "Stereo rendering may not work."},
        {GfxDeviceRenderer::Metal, "DurezEyeIndex_Left", 32, kConstantBufferOrdinary,
         "Expected size of DurezStereoEyeIndex constant buffer is 16, but found 32"},
        {GfxDeviceRenderer::Metal, "DurezStereoEyeIndices", 32, kConstantBufferStereoGlobals, nullptr},
        {GfxDeviceRenderer::Metal, "DurezDrawCallInfo", 48, kConstantBufferOrdinary,
         "Expected size of DurezDrawCallInfo constant buffer is 16, but found 48"},
        {GfxDeviceRenderer::OpenGLES3, "DurezStereoGlobals", 1024, kConstantBufferOrdinary, nullptr},
        {GfxDeviceRenderer::OpenGLES3, "DurezStereoGlobals", 1088, kConstantBufferOrdinary, nullptr},
    };
    for (const auto& c : cases)
    {
        recording.renderer = c.renderer;
        SerializedSubProgram record;
        record.AddConstantBuffer(c.name, c.size);
        LogCapture capture;
        Created sub = Create(record);
        // A wrong size is reported but does not refuse the variant, unlike an impossible one.
        ASSERT_NE(sub, nullptr) << c.name;
        EXPECT_EQ(sub->parameters.constantBuffers[0].kind, c.kind) << c.name << " " << c.size;
        if (c.message != nullptr)
            EXPECT_EQ(capture.Count(c.message), 1u) << c.name;
        else
            EXPECT_FALSE(capture.Contains("Expected size of")) << c.name;
    }
}

TEST_F(ShaderVariantParameters, RandomWritesPastTheDeviceLimitRefuseTheVariant)
{
    // Two buffers against a limit of one. The whole variant is refused, since a shader with some
    // of its outputs unbound could not run as written.
    GetGraphicsCaps().maxRandomWrites = 1;
    SerializedSubProgram record;
    record.AddBufferParam("_Particles", 0);
    record.AddBufferParam("_Counters", 1);
    LogCapture capture;
    EXPECT_EQ(Create(record), nullptr);
    EXPECT_TRUE(capture.Contains("Shader 'Tests/Variant' uses 2 random write textures, more than the 1 supported by "
                                 "the current graphics device."));
    // The same two buffers now match the limit exactly, so the limit itself is still allowed.
    GetGraphicsCaps().maxRandomWrites = 2;
    record.AddSampler(7, 2);
    record.AddUAVParam("_Output", 1, 4);
    Created sub = Create(record);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->parameters.buffers.size(), 2u);
    ASSERT_EQ(sub->parameters.stageBindings.size(), 1u);
    // The two numbers given to AddSampler arrive as the two words of a stage binding, in the same
    // order.
    EXPECT_EQ(sub->parameters.stageBindings[0].words[0], 7u);
    EXPECT_EQ(sub->parameters.stageBindings[0].words[1], 2u);
    ASSERT_EQ(sub->parameters.randomWriteTextures.size(), 1u);
    EXPECT_EQ(sub->parameters.randomWriteTextures[0].index, 1);
    EXPECT_EQ(sub->parameters.randomWriteTextures[0].third, 4);
}

TEST_F(ShaderVariantParameters, TexturesPastTheDeviceLimitRefuseTheVariant)
{
    // Three textures against two units are refused; with three units the same record is accepted,
    // so here too the limit is inclusive.
    GetGraphicsCaps().maxTexUnits = 2;
    SerializedSubProgram record;
    for (int i = 0; i < 3; ++i)
        record.AddTextureParam(("_Tex" + std::to_string(i)).c_str(), i, i, false, 2);
    LogCapture capture;
    EXPECT_EQ(Create(record), nullptr);
    EXPECT_TRUE(capture.Contains("Shader 'Tests/Variant' uses 3 texture parameters, more than the 2 supported by the "
                                 "current graphics device."));
    GetGraphicsCaps().maxTexUnits = 3;
    Created sub = Create(record);
    ASSERT_NE(sub, nullptr);
    ASSERT_EQ(sub->parameters.textures.size(), 3u);
    EXPECT_EQ(sub->parameters.textures[2].nameId, FastPropertyNameFromString("_Tex2"));
    EXPECT_EQ(sub->parameters.textures[2].samplerIndex, 2);
}

TEST_F(ShaderVariantParameters, OldMetalInputBindingsAreRenumbered)
{
    SerializedSubProgram record;
    record.m_GpuProgramType = 23;
    record.BindChannel(0, 13);
    record.BindChannel(3, 15);
    {
        // Another device never draws a Metal variant: nothing is renumbered or logged.
        SerializedSubProgram old = record;
        old.BindChannel(1, 2);
        LogCapture capture;
        Created sub = Create(old);
        ASSERT_NE(sub, nullptr);
        EXPECT_FALSE(capture.Contains("Encountered vertex attr"));
        // The target is kept as given, 2, because renumbering depends on the device and not just
        // on the type of the variant.
        EXPECT_EQ(sub->vertexAttributeSlots[1], 2);
    }
    recording.renderer = GfxDeviceRenderer::Metal;
    {
        Created sub = Create(record);
        ASSERT_NE(sub, nullptr);
        // Slots count from the first Metal attribute, which is 13. Targets 13 and 15 therefore
        // become 0 and 2.
        EXPECT_EQ(sub->vertexAttributeSlots[0], 0);
        EXPECT_EQ(sub->vertexAttributeSlots[3], 2);
    }
    record.BindChannel(1, 10); // below the first Metal attribute: old data
    LogCapture capture;
    Created sub = Create(record);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(capture.Count("Encountered vertex attr 10 (expecting minimum to be 13). Assuming old AssetBundle and "
                            "renumbering shader input bindings."),
              1u);
    // The lowest target found, 10, now serves as the base instead of 13. Channel 1 gets 10 - 10 =
    // 0, channel 0 gets 13 - 10 = 3 and channel 3 gets 15 - 10 = 5, so the distances between them
    // are kept.
    EXPECT_EQ(sub->vertexAttributeSlots[1], 0);
    EXPECT_EQ(sub->vertexAttributeSlots[0], 3);
    EXPECT_EQ(sub->vertexAttributeSlots[3], 5);
}

TEST_F(ShaderRuntime, RenderStateIsConvertedWithPropertyBoundValues)
{
    SerializedPass pass = MakePass("State");
    SerializedShaderState& state = pass.m_State;
    state.rtBlend[0].srcBlend.val = 5.0f;
    FastPropertyNameInit(&state.rtBlend[0].destBlend.name, "_DstBlend");
    state.rtBlend[0].destBlend.val = 7.0f; // a property supplies it: the constant is 0
    // Target 3 is set in both passes, but it should show up just in the one that blends its
    // targets separately.
    state.rtBlend[3].srcBlend.val = 2.0f;
    state.zTest.val = 8.0f;
    FastPropertyNameInit(&state.culling.name, "_Cull");
    state.stencilOpFront.comp.val = 3.0f;
    state.stencilRef.val = 9.0f;
    SerializedPass separate = pass;
    separate.m_State.rtSeparateBlend = true;
    // Separate per-target blending is kept only where the device has it.
    GraphicsCaps& caps = GetGraphicsCaps();
    const bool hadSeparateBlend = caps.hasSeparateMRTBlend;
    caps.hasSeparateMRTBlend = true;
    Shader* shader = MakeParsed("Tests/State", {SubShaderOf({pass, separate})});
    shader->AwakeFromLoad(kAwakeFromCode);
    // The conversion takes place in the awake call above, so the capability can go back to its old
    // value before the results are read.
    caps.hasSeparateMRTBlend = hadSeparateBlend;
    ASSERT_NE(shader->GetCompiledForm(), nullptr);
    const auto& passes = shader->GetCompiledForm()->subShaders[0]->passes;
    for (const ShaderScript::Pass* converted : passes)
    {
        const PassState& s = converted->state;
        EXPECT_EQ(s.blend[0].srcBlend.value, 5.0f);
        // A nameID of -1 marks a constant. A value with a name is read from the property instead,
        // which is why the 7 given for the destination blend is not carried over.
        EXPECT_EQ(s.blend[0].srcBlend.nameID, -1);
        EXPECT_EQ(s.blend[0].destBlend.value, 0.0f);
        EXPECT_EQ(s.blend[0].destBlend.nameID, FastPropertyNameFromString("_DstBlend"));
        EXPECT_EQ(s.zTest.value, 8.0f);
        EXPECT_EQ(s.culling.nameID, FastPropertyNameFromString("_Cull"));
        EXPECT_EQ(s.stencil[kPassStencilFront].comp.value, 3.0f);
        EXPECT_EQ(s.stencilRef.value, 9.0f);
    }
    // Without separate blending the other targets keep the defaults.
    EXPECT_FALSE(passes[0]->state.separateTargetBlend);
    // The 2 from the record is ignored here, and the source blend of target 3 stays at its default
    // of 1.
    EXPECT_EQ(passes[0]->state.blend[3].srcBlend.value, 1.0f);
    EXPECT_TRUE(passes[1]->state.separateTargetBlend);
    EXPECT_EQ(passes[1]->state.blend[3].srcBlend.value, 2.0f);
    // The record sets no mask for this target, so 15, with all four channel bits on, comes from
    // the defaults.
    EXPECT_EQ(passes[1]->state.blend[3].colMask.value, 15.0f);
}

TEST_F(ShaderRuntime, TagsAreReadFromTheActiveOrTheFirstCarryingSubShader)
{
    SerializedSubShader plain = SubShaderOf({MakePass("A")}, 300);
    SerializedSubShader tagged = SubShaderOf({MakePass("B")}, 100);
    tagged.m_Tags.tags.emplace(core::string("RenderType"), core::string("Opaque"));
    Shader* shader = MakeParsed("Tests/Tagged", {plain, tagged});
    shader->AwakeFromLoad(kAwakeFromCode);
    const IntShader& form = *shader->GetCompiledForm();
    const ShaderTagID opaque = ShaderTagFromString("Opaque");
    // The active sub-shader has no such tag. With false the search goes on to the first one that
    // carries it; with true it stops at the active one and finds none.
    EXPECT_EQ(IntShaderGetTag(form, kShaderTagRenderType, false), opaque);
    EXPECT_EQ(IntShaderGetTag(form, kShaderTagRenderType, true), kShaderTagNone);
    shader->SetMaximumLOD(200); // the tagged sub-shader becomes the active one
    EXPECT_EQ(IntShaderGetTag(*shader->GetCompiledForm(), kShaderTagRenderType, true), opaque);
    // No sub-shader carries a queue tag, so even the wider search ends with none.
    EXPECT_EQ(IntShaderGetTag(form, kShaderTagQueue, false), kShaderTagNone);
}

int32_t LinearSpace()
{
    return 1;
}

TEST_F(ShaderRuntime, DefaultValuesGivenInGammaAreConvertedForLinearRendering)
{
    // The query must be in place while the defaults are built, since values are converted as they
    // are stored. Removing it afterwards does not alter what the sheet holds.
    SetShaderColorSpaceQuery(&LinearSpace);
    const float half = 0.5f;
    const float linear = ShaderGammaToLinear(half);
    // Colours convert unless flag 0x10 is set, and flag 0x20 forces conversion for the types here
    // that carry it, even together with 0x10. Vectors and floats without 0x20 are taken as plain
    // numbers.
    const struct
    {
        int32_t type;
        uint32_t flags;
        bool converted;
    } cases[] = {
        {kSerializedPropertyColor, 0, true},     {kSerializedPropertyColor, 0x10, false},
        {kSerializedPropertyColor, 0x30, true},  {kSerializedPropertyVector, 0, false},
        {kSerializedPropertyVector, 0x20, true}, {kSerializedPropertyFloat, 0, false},
        {kSerializedPropertyRange, 0x20, true},
    };
    SerializedShader parsed;
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SerializedProperty& property = *parsed.m_PropInfo.m_Props.emplace_back();
        property.m_Name = ("_P" + std::to_string(i)).c_str();
        property.m_Type = cases[i].type;
        property.m_Flags = cases[i].flags;
        for (float& value : property.m_DefValue)
            value = half;
    }
    ShaderPropertySheet sheet;
    ShaderBuildDefaultProperties(parsed, sheet);
    SetShaderColorSpaceQuery(nullptr);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const int32_t id = FastPropertyNameFromString(("_P" + std::to_string(i)).c_str());
        // The float and range types are stored as one float, and the colour and vector types in
        // front of them as four lanes, so the kind to look up follows from the type.
        const bool isFloat = cases[i].type >= kSerializedPropertyFloat;
        const uint32_t* stored =
            sheet.GetValue(id, isFloat ? ShaderPropertyKind::Float : ShaderPropertyKind::Vector, nullptr, nullptr);
        ASSERT_NE(stored, nullptr) << i;
        float first;
        std::memcpy(&first, stored, 4);
        // Exact equality is right here: the expected value comes from the same conversion
        // function, and an unconverted value must not change by even one bit.
        EXPECT_EQ(first, cases[i].converted ? linear : half) << i;
        if (!isFloat)
        {
            float alpha;
            std::memcpy(&alpha, stored + 3, 4);
            EXPECT_EQ(alpha, half) << i; // alpha is never converted
        }
    }
}
} // namespace
