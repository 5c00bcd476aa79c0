#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialServices.h"
#include "Runtime/Shaders/PassState.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"
#include "Runtime/Utilities/GlobalCallbacks.h"
#include "Tests/FreshProcess.h"
#include "Tests/LogCapture.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
class MaterialTest : public ShaderTest
{
protected:
    bool RegisterMoreClasses() override { return Material::RegisterMaterialClass("Core"); }
    void SetUp() override
    {
        ShaderTest::SetUp();
        CreateShaderTagRegistry();
        SetGfxDevice(&device);
        savedCaps = GetGraphicsCaps();
    }
    void TearDown() override
    {
        CallRuntimeTypeCleanups(); // removes the material services
        ShaderTest::TearDown();    // destroys the objects
        GetGraphicsCaps() = savedCaps;
        ShaderCleanupBuiltins();
        SetGfxDevice(nullptr);
        DestroyShaderTagRegistry();
    }

    Object* Produce(const RuntimeTypeRecord* type)
    {
        Object* object = ProduceObjectFromType(nullptr, type, 0, kMemBaseObject, kCreateObjectDefault);
        produced.push_back(object);
        return object;
    }

    // A supported shader: "_Color" (0.5, 0, 0, 1), "_Glossiness" 0.25, "_Cull" 2 (read by the
    // pass's culling state) and "_MainTex"; one pass of one vertex and one fragment variant.
    Shader* MakeSampleShader(const char* name = "Tests/Material")
    {
        Shader* shader = MakeShader(name);
        SerializedShader& parsed = *shader->GetParsedForm();
        parsed.m_Name = name;
        auto add = [&](const char* property, int32_t type, std::initializer_list<float> values)
        {
            SerializedProperty p;
            p.m_Name = property;
            p.m_Type = type;
            int i = 0;
            for (float v : values)
                p.m_DefValue[i++] = v;
            parsed.m_PropInfo.m_Props.push_back(p);
        };
        add("_Color", kSerializedPropertyColor, {0.5f, 0.0f, 0.0f, 1.0f});
        add("_Glossiness", kSerializedPropertyRange, {0.25f});
        add("_Cull", kSerializedPropertyFloat, {2.0f});
        add("_MainTex", kSerializedPropertyTexture, {});
        SerializedPass pass = MakeVertexFragmentPass();
        pass.m_Name = "FORWARD";
        FastPropertyNameInit(&pass.m_State.culling.name, "_Cull");
        SerializedSubShader subShader;
        subShader.m_Passes.push_back(pass);
        parsed.m_SubShaders.push_back(subShader);
        shader->AwakeFromLoad(kAwakeFromCode);
        EXPECT_TRUE(shader->IsSupported());
        return shader;
    }

    Material* Track(Material* material)
    {
        produced.push_back(material);
        return material;
    }
    Material* NewMaterial(Shader* shader)
    {
        return Track(MaterialCreateWithShader(shader, kMaterialInternalHideFlags));
    }
    Material* NewPlainMaterial()
    {
        Material* material = static_cast<Material*>(Produce(Material::GetClassRuntimeType()));
        return material;
    }

    static int32_t ID(const char* name) { return FastPropertyNameFromString(name); }

    GfxDeviceNull device;
    GraphicsCaps savedCaps;
};

TEST_F(MaterialTest, OneComponentOfAnAbsentColourStartsTheRestFromZero)
{
    Material* material = NewPlainMaterial();
    const int32_t tint = FastPropertyNameFromString("_Tint");
    MaterialSetColorComponent(*material, tint, 3, 0.5f);
    const ColorRGBAf colour = MaterialGetColor(*material, tint);
    EXPECT_EQ(colour.r, 0.0f);
    EXPECT_EQ(colour.g, 0.0f);
    EXPECT_EQ(colour.b, 0.0f);
    EXPECT_EQ(colour.a, 0.5f);
    MaterialSetColorComponent(*material, tint, 1, 0.25f);
    EXPECT_EQ(MaterialGetColor(*material, tint).g, 0.25f);
    EXPECT_EQ(MaterialGetColor(*material, tint).a, 0.5f);
}

TEST_F(MaterialTest, NewMaterialDefaultsAndTheInstalledServices)
{
    Material* material = NewPlainMaterial();
    EXPECT_EQ(material->m_CustomRenderQueue, -1);
    EXPECT_EQ(material->m_LightmapFlags, 4u);
    EXPECT_TRUE(material->textureBindingsDirty);
    EXPECT_TRUE(material->constantBufferDirty);
    EXPECT_EQ(material->sharedData, nullptr); // until the first reset or load
    EXPECT_EQ(material->ownerInstanceID, 0);

    // The services table answers for the class once it is registered.
    Shader* shader = MakeSampleShader();
    Material* built = NewMaterial(shader);
    EXPECT_EQ(MaterialGetShader(built), shader->GetInstanceID());
    EXPECT_EQ(MaterialGetTextureCount(built), 1u); // "_MainTex" added from the shader
    EXPECT_EQ(MaterialGetTextureAt(built, 0), 0);
    EXPECT_STREQ(built->GetName(), "Tests/Material");
    EXPECT_EQ(built->GetHideFlags(), kMaterialInternalHideFlags);
}

TEST_F(MaterialTest, BuildMergesShaderDefaultsWithSavedValues)
{
    Shader* shader = MakeSampleShader();
    Material* material = NewPlainMaterial();
    material->m_Shader = shader;
    material->m_SavedProperties.m_Floats[ID("_Glossiness")] = 0.75f;
    material->m_SavedProperties.m_Floats[ID("_Undeclared")] = 9.0f; // kept, not applied
    MaterialBuildProperties(*material);
    ASSERT_NE(material->sharedData, nullptr);
    EXPECT_TRUE(material->sharedData->IsBuilt());
    EXPECT_EQ(material->sharedData->builtByInstanceID, material->GetInstanceID());
    EXPECT_FLOAT_EQ(MaterialGetFloat(*material, ID("_Glossiness")), 0.75f);
    EXPECT_FLOAT_EQ(MaterialGetFloat(*material, ID("_Cull")), 2.0f);
    EXPECT_FALSE(MaterialHasProperty(*material, ID("_Undeclared")));
    const ColorRGBAf colour = MaterialGetColor(*material, ID("_Color"));
    EXPECT_FLOAT_EQ(colour.r, 0.5f);
    EXPECT_FLOAT_EQ(colour.a, 1.0f);
    // Missing defaults joined the saved values; the saved one stayed.
    EXPECT_FLOAT_EQ(material->m_SavedProperties.m_Floats.at(ID("_Glossiness")), 0.75f);
    EXPECT_FLOAT_EQ(material->m_SavedProperties.m_Floats.at(ID("_Cull")), 2.0f);
    EXPECT_EQ(material->m_SavedProperties.m_Colors.count(ID("_Color")), 1u);
    float tiling[4];
    MaterialGetTextureScaleAndOffset(*material, ID("_MainTex"), tiling);
    EXPECT_EQ(std::vector<float>(tiling, tiling + 4), (std::vector<float>{1, 1, 0, 0}));
}

TEST_F(MaterialTest, WriteAddsShaderDefaultsOnlyWhenNeverBuiltAndRoundTrips)
{
    Shader* shader = MakeSampleShader();
    // Never built: the write completes the saved values from the shader.
    Material* unbuilt = NewPlainMaterial();
    unbuilt->m_Shader = shader;
    unbuilt->m_SavedProperties.m_Floats[ID("_Glossiness")] = 0.5f;
    (void)WriteObjectBytes(*unbuilt, 0);
    EXPECT_EQ(unbuilt->m_SavedProperties.m_Floats.size(), 2u); // _Cull added, _Glossiness kept
    EXPECT_FLOAT_EQ(unbuilt->m_SavedProperties.m_Floats.at(ID("_Glossiness")), 0.5f);
    EXPECT_EQ(unbuilt->m_SavedProperties.m_TexEnvs.size(), 1u);

    // Built: written unchanged, then read back whole.
    Material* source = NewMaterial(shader);
    source->m_SavedProperties.m_Floats.erase(ID("_Cull"));
    source->m_SavedProperties.m_Floats[ID("_Custom")] = 3.0f;
    source->m_CustomRenderQueue = 2450;
    source->m_LightmapFlags = 2;
    source->m_DoubleSidedGI = true;
    MaterialEnableKeyword(*source, "B_KEY");
    MaterialEnableKeyword(*source, "A_KEY");
    source->sharedData->SetTag(ShaderTagFromString("Queue"), ShaderTagFromString("Geometry"));
    source->sharedData->disabledPasses.push_back(ShaderTagFromString("ShadowCaster"));
    const std::vector<uint8_t> bytes = WriteObjectBytes(*source, 0);
    EXPECT_EQ(source->m_SavedProperties.m_Floats.count(ID("_Cull")), 0u);

    Material* copy = NewPlainMaterial();
    dynamic_array<uint8_t> stored(kMemTempAlloc);
    stored.assign(bytes.data(), bytes.data() + bytes.size());
    ASSERT_TRUE(ReadObjectFromMemory(*copy, stored, 0));
    copy->AwakeFromLoad(kAwakeAfterLoading);
    EXPECT_EQ(copy->m_Shader.GetInstanceID(), shader->GetInstanceID());
    EXPECT_EQ(copy->m_CustomRenderQueue, 2450);
    EXPECT_EQ(copy->m_LightmapFlags, 2u);
    EXPECT_TRUE(copy->m_DoubleSidedGI);
    EXPECT_STREQ(copy->m_ShaderKeywords.c_str(), "A_KEY B_KEY");
    EXPECT_TRUE(MaterialIsKeywordEnabled(*copy, "A_KEY"));
    EXPECT_EQ(copy->sharedData->FindTag(ShaderTagFromString("Queue")), ShaderTagFromString("Geometry"));
    ASSERT_EQ(copy->sharedData->disabledPasses.size(), 1u);
    EXPECT_EQ(copy->sharedData->disabledPasses[0], ShaderTagFromString("ShadowCaster"));
    EXPECT_FLOAT_EQ(copy->m_SavedProperties.m_Floats.at(ID("_Custom")), 3.0f);
    // The awake rebuilt _Cull from the shader; without it the copy equals the source.
    EXPECT_EQ(copy->m_SavedProperties.m_Floats.count(ID("_Cull")), 1u);
    copy->m_SavedProperties.m_Floats.erase(ID("_Cull"));
    EXPECT_EQ(MaterialComputeCRC(*copy), MaterialComputeCRC(*source));
    EXPECT_EQ(WriteObjectBytes(*copy, 0), bytes);

    // Truncated data never reads past its bytes.
    for (size_t size = 0; size < bytes.size(); size += 3)
    {
        Material* damaged = NewPlainMaterial();
        dynamic_array<uint8_t> part(kMemTempAlloc);
        part.assign(bytes.data(), bytes.data() + size);
        ReadObjectFromMemory(*damaged, part, 0);
        damaged->AwakeFromLoad(kAwakeAfterLoading);
    }
}

// Building gives each material a 12-bit sort identifier of its own, kept when it is built again; a
// renderer's instance takes its own rather than its source's.
TEST_F(MaterialTest, BuildingGivesEachMaterialItsOwnSortIdentifier)
{
    Shader* shader = MakeSampleShader();
    std::vector<Material*> materials;
    for (int i = 0; i < 8; ++i)
        materials.push_back(NewMaterial(shader));
    std::vector<uint16_t> ids;
    for (Material* material : materials)
    {
        ASSERT_NE(material->sharedData, nullptr);
        ASSERT_TRUE(material->sharedData->IsBuilt());
        ids.push_back(material->sharedData->sortID);
        EXPECT_LT(material->sharedData->sortID, 1u << 12);
    }
    std::vector<uint16_t> distinct = ids;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    EXPECT_EQ(distinct.size(), ids.size()) << "neighbouring materials sort apart";
    MaterialBuildProperties(*materials[3]);
    EXPECT_EQ(materials[3]->sharedData->sortID, ids[3]);

    Object* renderer = Produce(Shader::GetClassRuntimeType());
    Material* instance = Track(MaterialInstanceForRenderer(materials[0], *renderer, false));
    ASSERT_NE(instance->sharedData, nullptr);
    EXPECT_NE(instance->sharedData->sortID, ids[0]);
}

TEST_F(MaterialTest, InstancesForRenderersAndTheirNames)
{
    Shader* shader = MakeSampleShader();
    Material* material = NewMaterial(shader);
    material->SetName("Stone");
    // Any object stands for the renderers.
    Object* renderer = Produce(Shader::GetClassRuntimeType());
    Object* other = Produce(Shader::GetClassRuntimeType());

    LogCapture capture;
    Material* instance = Track(MaterialInstanceForRenderer(material, *renderer, false));
    ASSERT_NE(instance, material);
    EXPECT_STREQ(instance->GetName(), "Stone (Instance)");
    EXPECT_EQ(instance->ownerInstanceID, renderer->GetInstanceID());
    EXPECT_EQ(instance->m_Shader.GetInstanceID(), shader->GetInstanceID());
    EXPECT_NE(instance->sharedData, material->sharedData);
    EXPECT_EQ(instance->sharedData->builtByInstanceID, instance->GetInstanceID());
    // The player always runs, so the edit-mode warning stays silent.
    EXPECT_EQ(capture.Count("Instantiating material"), 0u);

    // The renderer's own instance answers itself; another renderer's gets one more suffix.
    EXPECT_EQ(MaterialInstanceForRenderer(instance, *renderer, true), instance);
    Material* second = Track(MaterialInstanceForRenderer(instance, *other, true));
    EXPECT_STREQ(second->GetName(), "Stone (Instance) (Instance)");
}

TEST_F(MaterialTest, SharedRecordIsCopiedOnTheFirstChange)
{
    Shader* shader = MakeSampleShader();
    Material* a = NewMaterial(shader);
    Material* b = NewPlainMaterial();
    b->m_Shader = shader;
    // b shares a's record.
    b->sharedData = a->sharedData;
    a->sharedData->AddRef();
    SharedMaterialData* shared = a->sharedData;
    ASSERT_EQ(shared->refCount.load(), 2);

    MaterialSetFloatProperty(*b, ID("_Glossiness"), 0.9f);
    EXPECT_NE(b->sharedData, shared);
    EXPECT_EQ(a->sharedData, shared);
    EXPECT_EQ(shared->refCount.load(), 1);
    EXPECT_EQ(shared->constantBuffer, nullptr);
    EXPECT_FLOAT_EQ(MaterialGetFloat(*b, ID("_Glossiness")), 0.9f);
    EXPECT_FLOAT_EQ(MaterialGetFloat(*a, ID("_Glossiness")), 0.25f);
    // The private record changes in place.
    SharedMaterialData* own = b->sharedData;
    MaterialSetFloatProperty(*b, ID("_Glossiness"), 0.1f);
    EXPECT_EQ(b->sharedData, own);
}

TEST_F(MaterialTest, SetVectorLeavesSavedColoursAndSetColorChangesBoth)
{
    Shader* shader = MakeSampleShader();
    Material* material = NewMaterial(shader);
    const int32_t colour = ID("_Color");
    const float v[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    MaterialSetVector(*material, colour, v);
    EXPECT_FLOAT_EQ(MaterialGetColor(*material, colour).g, 0.2f);
    EXPECT_FLOAT_EQ(material->m_SavedProperties.m_Colors.at(colour).g, 0.0f);

    MaterialSetColor(*material, colour, ColorRGBAf(0.6f, 0.7f, 0.8f, 0.9f));
    EXPECT_FLOAT_EQ(MaterialGetColor(*material, colour).g, 0.7f);
    EXPECT_FLOAT_EQ(material->m_SavedProperties.m_Colors.at(colour).g, 0.7f);

    // Setters never create saved entries for names the material lacks.
    MaterialSetColor(*material, ID("_Other"), ColorRGBAf(1, 1, 1, 1));
    EXPECT_EQ(material->m_SavedProperties.m_Colors.count(ID("_Other")), 0u);
    EXPECT_TRUE(MaterialHasProperty(*material, ID("_Other")));

    // Texture tiling: the sheet is preferred, the saved entry follows the setter.
    MaterialSetTextureScaleAndOffset(*material, ID("_MainTex"), Vector2f{2, 3}, Vector2f{0.5f, 0.25f});
    float tiling[4];
    MaterialGetTextureScaleAndOffset(*material, ID("_MainTex"), tiling);
    EXPECT_EQ(std::vector<float>(tiling, tiling + 4), (std::vector<float>{2, 3, 0.5f, 0.25f}));
    EXPECT_FLOAT_EQ(material->m_SavedProperties.m_TexEnvs.at(ID("_MainTex")).m_Scale.y, 3.0f);
    MaterialSetTextureOffset(*material, ID("_MainTex"), Vector2f{0, 0});
    MaterialGetTextureScaleAndOffset(*material, ID("_MainTex"), tiling);
    EXPECT_EQ(std::vector<float>(tiling, tiling + 4), (std::vector<float>{2, 3, 0, 0}));
}

TEST_F(MaterialTest, MissingPropertyMessagesOnlyForSupportedShaders)
{
    struct Case
    {
        const char* what;
        bool supportedShader;
    };
    for (const Case& c : {Case{"supported", true}, Case{"no shader", false}})
    {
        SCOPED_TRACE(c.what);
        Material* material = c.supportedShader ? NewMaterial(MakeSampleShader()) : NewMaterial(nullptr);
        LogCapture capture;
        EXPECT_EQ(MaterialGetFloat(*material, ID("_Nope")), 0.0f);
        const ColorRGBAf colour = MaterialGetColor(*material, ID("_Nope"));
        EXPECT_EQ(colour.r + colour.g + colour.b + colour.a, 0.0f);
        EXPECT_EQ(MaterialGetTexture(*material, ID("_Nope")), nullptr);
        const size_t expected = c.supportedShader ? 1u : 0u;
        EXPECT_EQ(capture.Count("Material doesn't have a float or range property '_Nope'"), expected);
        EXPECT_EQ(capture.Count("Material doesn't have a color property '_Nope'"), expected);
        EXPECT_EQ(capture.Count("Material doesn't have a texture property '_Nope'"), expected);
    }
}

TEST_F(MaterialTest, OnlyStateAffectingPropertiesMarkTheShaderState)
{
    Shader* shader = MakeSampleShader();
    Material* material = NewMaterial(shader);
    ASSERT_EQ(material->sharedData->flags & kSharedMaterialStateDirty, 0);
    MaterialSetFloatProperty(*material, ID("_Glossiness"), 0.5f);
    EXPECT_EQ(material->sharedData->flags & kSharedMaterialStateDirty, 0);
    const uint32_t before = material->sharedData->stateValuesHash;
    MaterialSetFloatProperty(*material, ID("_Cull"), 0.0f);
    EXPECT_NE(material->sharedData->flags & kSharedMaterialStateDirty, 0);
    MaterialUpdateShaderState(*material, false);
    EXPECT_EQ(material->sharedData->flags & kSharedMaterialStateDirty, 0);
    EXPECT_NE(material->sharedData->stateValuesHash, before);
    // The key is the one of the shader's state properties over the material's values.
    ASSERT_FALSE(shader->GetCompiledForm()->stateProperties.empty());
    EXPECT_EQ(material->sharedData->stateValuesHash,
              StateKeyForProperties(shader->GetCompiledForm()->stateProperties,
                                    &material->sharedData->properties, &GetGlobalShaderProperties()));
    // Another material of the same values shares the key; a value the state does not read leaves it.
    Material* twin = NewMaterial(shader);
    MaterialSetFloatProperty(*twin, ID("_Cull"), 0.0f);
    MaterialUpdateShaderState(*twin, false);
    EXPECT_EQ(twin->sharedData->stateValuesHash, material->sharedData->stateValuesHash);
    MaterialSetFloatProperty(*material, ID("_Glossiness"), 0.25f);
    MaterialUpdateShaderState(*material, true);
    EXPECT_EQ(twin->sharedData->stateValuesHash, material->sharedData->stateValuesHash);
    // Keyword changes mark it too, and change the variant state.
    const uint32_t variant = material->sharedData->variantStateCache;
    MaterialEnableKeyword(*material, "FOG_LINEAR");
    EXPECT_NE(material->sharedData->flags & kSharedMaterialStateDirty, 0);
    MaterialUpdateShaderState(*material, false);
    EXPECT_NE(material->sharedData->variantStateCache, variant);
}

// Each change the look-up index depends on (the property set, a direct sheet change, the keywords,
// the shader, the shader's going away) is followed by look-ups and writes that must see it.
TEST_F(MaterialTest, LookUpsFollowEveryChangeOfTheirIndex)
{
    Shader* shader = MakeSampleShader();
    Material* material = NewMaterial(shader);
    const int32_t glossiness = ID("_Glossiness"), colour = ID("_Color"), cull = ID("_Cull");
    SharedMaterialData* data = material->sharedData;
    ASSERT_TRUE(data->index.IsCurrent(data->properties)); // made by the build
    EXPECT_FLOAT_EQ(MaterialGetFloat(*material, glossiness), 0.25f);

    // The property set grows through the setters: new names are found, old ones still answer.
    MaterialSetFloatProperty(*material, ID("_Extra"), 3.0f);
    MaterialSetVector(*material, ID("_Tint"), std::vector<float>{1, 2, 3, 4}.data());
    EXPECT_FLOAT_EQ(MaterialGetFloat(*material, ID("_Extra")), 3.0f);
    EXPECT_FLOAT_EQ(MaterialGetColor(*material, ID("_Tint")).b, 3.0f);
    EXPECT_FLOAT_EQ(MaterialGetFloat(*material, glossiness), 0.25f);
    EXPECT_FLOAT_EQ(MaterialGetColor(*material, colour).r, 0.5f);

    // A float added to the sheet directly moves every vector: the next look-ups see the new places.
    data->properties.SetFloat(ID("_Direct"), 7.0f);
    EXPECT_FALSE(data->index.IsCurrent(data->properties));
    EXPECT_FLOAT_EQ(MaterialGetColor(*material, colour).a, 1.0f);
    EXPECT_FLOAT_EQ(MaterialGetFloat(*material, ID("_Direct")), 7.0f);
    MaterialSetFloatProperty(*material, glossiness, 0.5f);
    EXPECT_FLOAT_EQ(MaterialGetFloat(*material, glossiness), 0.5f);
    EXPECT_FLOAT_EQ(material->m_SavedProperties.m_Floats.at(glossiness), 0.5f);

    // Keywords: the state is marked and recomputed; the values stay.
    const uint32_t variant = data->variantStateCache;
    MaterialEnableKeyword(*material, "FOG_EXP");
    MaterialUpdateShaderState(*material, false);
    EXPECT_NE(material->sharedData->variantStateCache, variant);
    EXPECT_FLOAT_EQ(MaterialGetFloat(*material, glossiness), 0.5f);

    // Another shader: its defaults and its state properties ("_Glossiness" drives its depth test,
    // "_Cull" nothing).
    Shader* other = MakeShader("Tests/Other");
    SerializedShader& parsed = *other->GetParsedForm();
    parsed.m_Name = "Tests/Other";
    for (const char* name : {"_Glossiness", "_Cull", "_Only"})
    {
        SerializedProperty p;
        p.m_Name = name;
        p.m_Type = kSerializedPropertyFloat;
        p.m_DefValue[0] = 9.0f;
        parsed.m_PropInfo.m_Props.push_back(p);
    }
    SerializedPass pass = MakeVertexFragmentPass();
    FastPropertyNameInit(&pass.m_State.zTest.name, "_Glossiness");
    parsed.m_SubShaders.emplace_back()->m_Passes.push_back(pass);
    other->AwakeFromLoad(kAwakeFromCode);
    ASSERT_TRUE(other->IsSupported());
    MaterialSetShader(*material, other);
    EXPECT_FLOAT_EQ(MaterialGetFloat(*material, ID("_Only")), 9.0f);
    EXPECT_FLOAT_EQ(MaterialGetFloat(*material, glossiness), 0.5f); // the saved value
    struct Write
    {
        int32_t name;
        bool marksState;
    };
    for (const Write& write : {Write{cull, false}, Write{glossiness, true}})
    {
        MaterialUpdateShaderState(*material, true);
        MaterialSetFloatProperty(*material, write.name, 1.5f);
        EXPECT_EQ((material->sharedData->flags & kSharedMaterialStateDirty) != 0, write.marksState)
            << FastPropertyNameGetName(FastPropertyName{write.name});
        EXPECT_FLOAT_EQ(MaterialGetFloat(*material, write.name), 1.5f);
    }

    // The shader goes: a write still reaches the sheet but marks nothing beyond the buffer.
    DeleteObjectInternal(other);
    produced.erase(std::find(produced.begin(), produced.end(), other));
    MaterialUpdateShaderState(*material, true);
    material->textureBindingsDirty = false;
    material->constantBufferDirty = false;
    MaterialSetFloatProperty(*material, glossiness, 2.5f);
    EXPECT_FLOAT_EQ(MaterialGetFloat(*material, glossiness), 2.5f);
    EXPECT_EQ(material->sharedData->flags & kSharedMaterialStateDirty, 0);
    EXPECT_TRUE(material->constantBufferDirty);
    EXPECT_FALSE(material->textureBindingsDirty);
}

// The fast write gives the same observable result as the general one: dirty flags, saved entry,
// and no change to a record another material still holds.
TEST_F(MaterialTest, FloatWritesThroughTheIndexKeepTheSetterContract)
{
    Shader* shader = MakeSampleShader();
    Material* a = NewMaterial(shader);
    const int32_t glossiness = ID("_Glossiness");
    MaterialSetFloatProperty(*a, glossiness, 0.3f); // the index now knows the shader
    a->textureBindingsDirty = false;
    a->constantBufferDirty = false;
    MaterialSetFloatProperty(*a, glossiness, 0.4f);
    EXPECT_TRUE(a->textureBindingsDirty);
    EXPECT_TRUE(a->constantBufferDirty);
    EXPECT_FLOAT_EQ(a->m_SavedProperties.m_Floats.at(glossiness), 0.4f);
    EXPECT_EQ(a->sharedData->flags & kSharedMaterialStateDirty, 0);

    Material* b = NewPlainMaterial();
    b->m_Shader = shader;
    b->sharedData = a->sharedData;
    a->sharedData->AddRef();
    MaterialSetFloatProperty(*b, glossiness, 0.8f);
    EXPECT_NE(b->sharedData, a->sharedData);
    EXPECT_FLOAT_EQ(MaterialGetFloat(*a, glossiness), 0.4f);
    EXPECT_FLOAT_EQ(MaterialGetFloat(*b, glossiness), 0.8f);
}

// The float setter finds the saved entry through the index; every change made to the saved map
// behind its back (entries erased and added, the map assigned or read anew, the record moving to
// another material) must send the next write to the entry the map holds now.
TEST_F(MaterialTest, FloatWritesFindTheSavedEntryAfterItsMapChanges)
{
    Shader* shader = MakeSampleShader();
    Material* a = NewMaterial(shader);
    const int32_t glossiness = ID("_Glossiness");
    const int32_t cull = ID("_Cull");
    auto& floats = a->m_SavedProperties.m_Floats;
    MaterialSetFloatProperty(*a, glossiness, 0.3f);
    MaterialSetFloatProperty(*a, glossiness, 0.4f); // through the index, which is now bound
    EXPECT_FLOAT_EQ(floats.at(glossiness), 0.4f);

    // Erased: the write goes to the sheet only and creates no saved entry.
    floats.erase(glossiness);
    MaterialSetFloatProperty(*a, glossiness, 0.5f);
    EXPECT_EQ(floats.count(glossiness), 0u);
    EXPECT_FLOAT_EQ(MaterialGetFloat(*a, glossiness), 0.5f);
    // Added again (a new entry): the next write reaches it.
    floats[glossiness] = 1.0f;
    MaterialSetFloatProperty(*a, glossiness, 0.6f);
    EXPECT_FLOAT_EQ(floats.at(glossiness), 0.6f);
    // Another entry erased and added between two writes of a bound name.
    MaterialSetFloatProperty(*a, cull, 1.0f);
    floats.erase(cull);
    floats.emplace(cull, 7.0f);
    MaterialSetFloatProperty(*a, cull, 0.0f);
    EXPECT_FLOAT_EQ(floats.at(cull), 0.0f);
    EXPECT_FLOAT_EQ(MaterialGetFloat(*a, cull), 0.0f);

    // The map assigned from another material's: the write changes a's copy, not the source.
    Material* other = NewMaterial(shader);
    MaterialSetFloatProperty(*other, glossiness, 0.9f);
    a->m_SavedProperties = other->m_SavedProperties;
    MaterialSetFloatProperty(*a, glossiness, 0.2f);
    EXPECT_FLOAT_EQ(floats.at(glossiness), 0.2f);
    EXPECT_FLOAT_EQ(other->m_SavedProperties.m_Floats.at(glossiness), 0.9f);
    // Copied whole by the script-facing copy.
    MaterialCopyPropertiesFromMaterial(*a, *other);
    MaterialSetFloatProperty(*a, glossiness, 0.15f);
    EXPECT_FLOAT_EQ(floats.at(glossiness), 0.15f);
    EXPECT_FLOAT_EQ(other->m_SavedProperties.m_Floats.at(glossiness), 0.9f);

    // Read anew from stored bytes (the map is emptied and refilled) with the sheet still built.
    MaterialSetFloatProperty(*a, glossiness, 0.35f);
    const std::vector<uint8_t> bytes = WriteObjectBytes(*a, 0);
    MaterialSetFloatProperty(*a, glossiness, 0.45f);
    dynamic_array<uint8_t> stored(kMemTempAlloc);
    stored.assign(bytes.data(), bytes.data() + bytes.size());
    ASSERT_TRUE(ReadObjectFromMemory(*a, stored, 0));
    EXPECT_FLOAT_EQ(floats.at(glossiness), 0.35f);
    MaterialSetFloatProperty(*a, glossiness, 0.55f);
    EXPECT_FLOAT_EQ(floats.at(glossiness), 0.55f);

    // The record moves to another material: b shares it, a's next change gives a its own copy, and
    // b's writes through the record's index reach b's saved entry, never a's.
    Material* b = NewPlainMaterial();
    b->m_Shader = shader;
    b->m_SavedProperties.m_Floats[glossiness] = 0.0f;
    if (b->sharedData != nullptr)
        b->sharedData->Release();
    b->sharedData = a->sharedData;
    a->sharedData->AddRef();
    SharedMaterialData* moved = a->sharedData;
    MaterialSetFloatProperty(*a, glossiness, 0.65f);
    ASSERT_NE(a->sharedData, moved);
    ASSERT_EQ(b->sharedData, moved);
    ASSERT_EQ(moved->refCount.load(), 1);
    MaterialSetFloatProperty(*b, glossiness, 0.75f);
    EXPECT_FLOAT_EQ(b->m_SavedProperties.m_Floats.at(glossiness), 0.75f);
    EXPECT_FLOAT_EQ(floats.at(glossiness), 0.65f);
    EXPECT_FLOAT_EQ(MaterialGetFloat(*b, glossiness), 0.75f);
    EXPECT_FLOAT_EQ(MaterialGetFloat(*a, glossiness), 0.65f);
}

// A record that stops being built without a change of its sheet (the other holder's teardown) or
// whose shader changes must send the next float write through the full setter: the sheet is built
// again from the saved values first, and later writes reach the new sheet and saved entry.
TEST_F(MaterialTest, FloatWritesRebuildARecordThatStoppedBeingBuilt)
{
    Shader* shader = MakeSampleShader();
    Material* a = NewMaterial(shader);
    const int32_t glossiness = ID("_Glossiness"), colour = ID("_Color");
    MaterialSetFloatProperty(*a, glossiness, 0.3f);
    MaterialSetFloatProperty(*a, glossiness, 0.4f); // through the index
    const float sheetOnly[4] = {0.9f, 0.8f, 0.7f, 0.6f};
    MaterialSetVector(*a, colour, sheetOnly); // the sheet only: the saved colour stays
    MaterialSetFloatProperty(*a, glossiness, 0.45f);
    EXPECT_FLOAT_EQ(MaterialGetColor(*a, colour).r, 0.9f);

    Material* b = NewPlainMaterial();
    if (b->sharedData != nullptr)
        b->sharedData->Release();
    b->sharedData = a->sharedData;
    a->sharedData->AddRef();
    SharedMaterialData* record = a->sharedData;
    DeleteObjectInternal(b);
    produced.erase(std::find(produced.begin(), produced.end(), b));
    ASSERT_EQ(a->sharedData, record);
    ASSERT_EQ(record->refCount.load(), 1);
    ASSERT_FALSE(record->IsBuilt());

    MaterialSetFloatProperty(*a, glossiness, 0.5f);
    EXPECT_TRUE(a->sharedData->IsBuilt());
    EXPECT_FLOAT_EQ(MaterialGetColor(*a, colour).r, 0.5f); // built again from the saved colour
    EXPECT_FLOAT_EQ(MaterialGetFloat(*a, glossiness), 0.5f);
    EXPECT_FLOAT_EQ(a->m_SavedProperties.m_Floats.at(glossiness), 0.5f);
    MaterialSetFloatProperty(*a, glossiness, 0.55f);
    EXPECT_FLOAT_EQ(MaterialGetFloat(*a, glossiness), 0.55f);
    EXPECT_FLOAT_EQ(a->m_SavedProperties.m_Floats.at(glossiness), 0.55f);

    // The same shader set again: the properties are reset to its defaults and saved values, and the
    // writes after it reach the new sheet.
    MaterialSetVector(*a, colour, sheetOnly);
    MaterialSetShader(*a, shader);
    EXPECT_FLOAT_EQ(MaterialGetColor(*a, colour).r, 0.5f);
    MaterialSetFloatProperty(*a, glossiness, 0.6f);
    MaterialSetFloatProperty(*a, glossiness, 0.65f);
    EXPECT_FLOAT_EQ(MaterialGetFloat(*a, glossiness), 0.65f);
    EXPECT_FLOAT_EQ(a->m_SavedProperties.m_Floats.at(glossiness), 0.65f);
}

TEST_F(MaterialTest, RenderQueueCrcAndCopies)
{
    Shader* shader = MakeSampleShader();
    Material* material = NewMaterial(shader);
    EXPECT_EQ(MaterialGetRenderQueue(*material), 2000); // the shader's queue
    MaterialSetCustomRenderQueue(*material, 0);
    EXPECT_EQ(MaterialGetRenderQueue(*material), 0); // 0 is a valid override

    Material* copy = Track(MaterialCreateFromMaterial(material, kMaterialInternalHideFlags));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->m_CustomRenderQueue, 0);
    EXPECT_EQ(MaterialComputeCRC(*copy), MaterialComputeCRC(*material));
    MaterialSetFloatProperty(*copy, ID("_Glossiness"), 0.6f);
    EXPECT_NE(MaterialComputeCRC(*copy), MaterialComputeCRC(*material));
    MaterialCopyPropertiesFromMaterial(*copy, *material);
    EXPECT_EQ(MaterialComputeCRC(*copy), MaterialComputeCRC(*material));
    EXPECT_FLOAT_EQ(MaterialGetFloat(*copy, ID("_Glossiness")), 0.25f);
    EXPECT_NE(copy->sharedData->flags & kSharedMaterialStateDirty, 0);
    MaterialEnableKeyword(*copy, "KEY_X");
    EXPECT_NE(MaterialComputeCRC(*copy), MaterialComputeCRC(*material));

    // A destroyed shader leaves the record on the error shader (none here: nothing resolves).
    MaterialOnShaderDestroyed(*shader);
    EXPECT_EQ(material->sharedData->shader.GetInstanceID(), 0);
}

TEST_F(MaterialTest, PendingSheetEntriesJoinTheEndOfTheirKind)
{
    // Two floats, one vector, one matrix, one texture.
    dynamic_array<int32_t> names(kMemTempAlloc);
    dynamic_array<uint32_t> descriptors(kMemTempAlloc);
    for (int32_t n : {10, 11, 20, 30, 40})
        names.push_back(n);
    for (uint32_t d : {1u, 2u, 3u, 4u, 5u})
        descriptors.push_back(d);
    int32_t bounds[kShaderPropertyKindCount + 1] = {0, 2, 3, 4, 5, 5};
    dynamic_array<PendingSheetEntry> pending(kMemTempAlloc);
    pending.push_back({ShaderPropertyKind::Vector, 21, 7});
    pending.push_back({ShaderPropertyKind::Float, 12, 6});
    pending.push_back({ShaderPropertyKind::Vector, 22, 8});
    pending.push_back({ShaderPropertyKind::Matrix, 31, 9});
    EXPECT_EQ(PropertySheetFindPending(pending, 22, ShaderPropertyKind::Vector), 2);
    EXPECT_EQ(PropertySheetFindPending(pending, 22, ShaderPropertyKind::Float), -1);
    PropertySheetFlushPending(names, descriptors, bounds, pending);
    EXPECT_TRUE(pending.empty());
    EXPECT_EQ(std::vector<int32_t>(names.begin(), names.end()),
              (std::vector<int32_t>{10, 11, 12, 20, 21, 22, 30, 31, 40}));
    EXPECT_EQ(std::vector<uint32_t>(descriptors.begin(), descriptors.end()),
              (std::vector<uint32_t>{1, 2, 6, 3, 7, 8, 4, 9, 5}));
    EXPECT_EQ(std::vector<int32_t>(bounds, bounds + 6), (std::vector<int32_t>{0, 3, 6, 8, 9, 9}));
}
} // namespace

namespace
{
// With a shader name map holding the shaders the built-in materials look for.
class BuiltinMaterialTest : public MaterialTest
{
protected:
    bool RegisterMoreClasses() override
    {
        return MaterialTest::RegisterMoreClasses() && RegisterGameManagerClasses() &&
               ScriptMapper::RegisterScriptMapperClass("Core");
    }
    void SetUp() override
    {
        MaterialTest::SetUp();
        mapper = static_cast<ScriptMapper*>(Produce(ScriptMapper::GetClassRuntimeType()));
        SetManagerInContext(kManagerScriptMapper, mapper);
        error = MakeSampleShader("Hidden/InternalErrorShader");
        SetErrorShader(error);
    }
    void TearDown() override
    {
        ClearManagerContext();
        MaterialTest::TearDown();
    }
    void Name(Shader* shader, const char* name)
    {
        NameToObjectMapInsert(mapper->GetShaders(), PPtr<Shader>(shader), core::string(name));
        NameToObjectMapRebuild(mapper->GetShaders());
    }
    // Destroys a material the engine made (the fixture did not produce it).
    static void Destroy(Material* material) { DeleteObjectInternal(material); }

    ScriptMapper* mapper = nullptr;
    Shader* error = nullptr;
};

TEST_F(BuiltinMaterialTest, StandardAndStencilWriteAreMadeOnceFromTheirShaders)
{
    Shader* standard = MakeSampleShader("Standard");
    Name(standard, "Standard");
    Material* first = MaterialGetStandard();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(static_cast<Shader*>(first->m_Shader), standard);
    EXPECT_EQ(first->GetHideFlags(), kMaterialInternalHideFlags);
    EXPECT_STREQ(first->GetName(), "Standard");
    EXPECT_TRUE(first->sharedData->IsBuilt());
    EXPECT_EQ(MaterialGetStandard(), first);
    // Without a render pipeline default material the default is the standard one.
    EXPECT_EQ(MaterialGetDefault(), first);

    // No shader of the stencil-write name: the error shader stands in.
    Material* stencil = MaterialGetStencilWrite();
    ASSERT_NE(stencil, nullptr);
    EXPECT_NE(stencil, first);
    EXPECT_EQ(static_cast<Shader*>(stencil->m_Shader), error);
    EXPECT_EQ(MaterialGetStencilWrite(), stencil);

    // A kept material destroyed with the other objects is made again, never reached dangling.
    const int32_t oldID = first->GetInstanceID();
    Destroy(first);
    Material* again = MaterialGetStandard();
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->GetInstanceID(), oldID);
    Destroy(again);
    Destroy(stencil);
}

// The clean-up removes the start-up hook for the process: this runs in a fresh run of the program.
TEST_F(BuiltinMaterialTest, TheHiddenDefaultIsMadeAtTheEndOfGraphicsStartUp)
{
    EXPECT_IN_FRESH_PROCESS({
        EXPECT_EQ(MaterialGetHiddenDefault(), nullptr);
        GlobalCallbacksGet()[kGlobalCallbackEngineGraphicsInitialized].InvokeAll();
        Material* hidden = MaterialGetHiddenDefault();
        ASSERT_NE(hidden, nullptr);
        EXPECT_EQ(hidden->GetHideFlags(), kMaterialInternalHideFlags);
        EXPECT_TRUE(hidden->m_Shader.IsNull());
        // A second start-up keeps it.
        GlobalCallbacksGet()[kGlobalCallbackEngineGraphicsInitialized].InvokeAll();
        EXPECT_EQ(MaterialGetHiddenDefault(), hidden);

        // The class's clean-up removes the hook and forgets the material.
        CallRuntimeTypeCleanups();
        EXPECT_EQ(MaterialGetHiddenDefault(), nullptr);
        GlobalCallbacksGet()[kGlobalCallbackEngineGraphicsInitialized].InvokeAll();
        EXPECT_EQ(MaterialGetHiddenDefault(), nullptr);
        Destroy(hidden);
    });
}

TEST_F(BuiltinMaterialTest, ARendererWithoutAMaterialGetsAnInstanceOfTheDefault)
{
    Name(MakeSampleShader("Standard"), "Standard");
    Shader* rendererStandIn = MakeShader("Tests/Renderer");
    Material* instance = MaterialInstanceForRenderer(nullptr, *rendererStandIn, true);
    ASSERT_NE(instance, nullptr);
    EXPECT_STREQ(instance->GetName(), "Standard (Instance)");
    EXPECT_EQ(instance->ownerInstanceID, rendererStandIn->GetInstanceID());
    Destroy(instance);
    Destroy(MaterialGetStandard());
}
} // namespace

namespace
{
// The index always answers what the sheet's own search answers, across the sheet's changes.
TEST(MaterialPropertyIndexTest, AnswersMatchTheSheetAcrossChanges)
{
    ShaderPropertySheet sheet(kMemTempAlloc);
    MaterialPropertyIndex floats;
    MaterialPropertyIndex vectors;
    auto check = [&](std::initializer_list<int32_t> ids, const char* when)
    {
        for (int32_t id : ids)
        {
            EXPECT_EQ(floats.IndexOf(sheet, id, ShaderPropertyKind::Float),
                      sheet.Find(id, ShaderPropertyKind::Float))
                << when << " float " << id;
            EXPECT_EQ(vectors.IndexOf(sheet, id, ShaderPropertyKind::Vector),
                      sheet.Find(id, ShaderPropertyKind::Vector))
                << when << " vector " << id;
        }
    };
    check({5, 6}, "empty");
    for (int32_t id = 10; id < 50; ++id)
        sheet.SetFloat(id, float(id));
    sheet.SetVector(100, 1, 2, 3, 4);
    sheet.SetVector(10, 1, 2, 3, 4); // the same name as a float
    check({10, 11, 49, 50, 100, 7}, "built");
    // More floats move every vector up; the vector index was made before.
    for (int32_t id = 200; id < 240; ++id)
        sheet.SetFloat(id, 0.0f);
    check({10, 100, 200, 239, 49}, "grown");
    // Emptied and refilled in another order: every old index is stale.
    sheet.Clear();
    for (int32_t id = 60; id > 30; --id)
        sheet.SetFloat(id, 1.0f);
    sheet.SetVector(100, 0, 0, 0, 0);
    check({10, 31, 45, 60, 100, 239}, "refilled");
    floats.Clear();
    check({31, 60}, "cleared");
}
} // namespace
