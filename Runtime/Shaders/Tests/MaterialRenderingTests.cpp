/*
 * These tests set up materials' passes on a recording null device and compare what reached the
 * device with the materials' values. A test builds a shader in memory, makes materials from it,
 * changes their properties, and calls MaterialSetPass, or acquires the material's shared record
 * for rendering. The fixture installs the device globally and undoes the global settings in a
 * fixed teardown order. A derived fixture adds a hand-written constant layout and turns on the
 * per-material buffer mode, so uploads, texture tables and buffer pooling can be checked byte by
 * byte.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Shaders/ConstantBufferPool.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialRendering.h"
#include "Runtime/Shaders/PassState.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"
#include "Tests/FreshProcess.h"
#include "Tests/LogCapture.h"

namespace
{
// A null device that keeps the state descriptions it was asked for, the states set, the program
// bindings and the buffer uploads.
class StateRecordingDevice : public GfxDeviceNull
{
public:
    // The handle returned is the address of the stored description itself, so SetBlendState can
    // cast it back and tests can read the factors through lastBlend. No real device state stands
    // behind it.
    DeviceBlendState* CreateBlendState(const GfxBlendState& desc) override
    {
        blends.push_back(desc);
        return reinterpret_cast<DeviceBlendState*>(&blends.back());
    }
    // The cast is valid only for handles made by CreateBlendState of this class. The pointer is
    // kept, not the description, so comparing it also tells which device's list the state came
    // from.
    void SetBlendState(const DeviceBlendState* state) override
    {
        lastBlend = reinterpret_cast<const GfxBlendState*>(state);
    }
    DeviceRasterState* CreateRasterState(const GfxRasterState& desc) override
    {
        rasters.push_back(desc);
        return reinterpret_cast<DeviceRasterState*>(&rasters.back());
    }
    void SetRasterState(const DeviceRasterState* state) override
    {
        lastRaster = reinterpret_cast<const GfxRasterState*>(state);
    }
    // Counts one call per successful pass set-up and does not forward to the base class, so a test
    // can tell a set-up that bound programs from one that was refused.
    void SetShadersThreadable(const GpuProgram* const*, const void*, int) override { ++programBinds; }
    void ApplyShaderPropertiesCopied(const ShaderPropertySheet&) override { ++valueApplies; }
    // Counts only buffers that are really created; one taken from the pool leaves the count alone.
    // The base class still makes the buffer, because UpdateBuffer reads its size from the
    // description.
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc) override
    {
        ++buffersMade;
        return GfxDeviceNull::CreateBuffer(desc);
    }
    // Copies the buffer's whole described size and ignores the size argument, so the data must be
    // at least that long. A 32-byte constant block therefore gives a 32-byte entry in uploads,
    // whatever part of it changed.
    void UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t) override
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        uploads.emplace_back(bytes, bytes + buffer->desc.size);
    }

    std::deque<GfxBlendState> blends; // stable addresses
    std::deque<GfxRasterState> rasters;
    // Null until a state is first set, then a pointer into a device's own list. Tests check it for
    // null before the first read.
    const GfxBlendState* lastBlend = nullptr;
    const GfxRasterState* lastRaster = nullptr;
    int programBinds = 0;
    int valueApplies = 0;
    int buffersMade = 0;
    std::vector<std::vector<uint8_t>> uploads;
};

class MaterialRenderingTest : public ShaderTest
{
protected:
    bool RegisterMoreClasses() override { return Material::RegisterMaterialClass("Core"); }
    void SetUp() override
    {
        ShaderTest::SetUp();
        CreateShaderTagRegistry();
        SetGfxDevice(&device);
    }
    // The order matters. Textures and objects go while the device is still installed, and the
    // constant buffer pool is cleared after the objects, because a destroyed material hands its
    // buffer back to the pool. The device is a member of the fixture, so the global pointer to it
    // is reset before the fixture goes away.
    void TearDown() override
    {
        DestroyBuiltinTextures();
        CallRuntimeTypeCleanups();
        ShaderTest::TearDown();
        SetErrorShader(nullptr);
        ShaderCleanupBuiltins();
        ConstantBufferPoolClear(device);
        SetPerMaterialConstantBufferMode(false);
        // The record holds a pointer to a pass inside a shader's compiled form, which must not
        // outlive the shaders destroyed above.
        ResetImmediateDrawPassRecord();
        SetGfxDevice(nullptr);
        DestroyShaderTagRegistry();
    }

    // One sub-shader of `passes` passes; the first pass blends by "_SrcBlend" and "_DstBlend" and
    // culls by "_Cull"; "_LightMode" tags set the pass's light mode.
    Shader* MakeBlendShader(const char* name, int passes = 1, const char* lightMode = nullptr)
    {
        Shader* shader = MakeShader(name);
        // The parsed form is filled in completely before AwakeFromLoad, since the compiled passes
        // that the tests look at come from that call.
        SerializedShader& parsed = *shader->GetParsedForm();
        parsed.m_Name = name;
        auto add = [&](const char* property, int32_t type, std::initializer_list<float> values)
        { AddSerializedProperty(parsed, property, type, values); };
        add("_Color", kSerializedPropertyColor, {1, 1, 1, 1});
        add("_Glossiness", kSerializedPropertyFloat, {0.25f});
        // An unchanged material therefore blends with source 1 and destination 0 and has cull mode
        // 2, which are the values the tests expect for a material without its own settings.
        add("_SrcBlend", kSerializedPropertyFloat, {1});
        add("_DstBlend", kSerializedPropertyFloat, {0});
        add("_Cull", kSerializedPropertyFloat, {2});
        add("_MainTex", kSerializedPropertyTexture, {});
        SerializedSubShader subShader;
        for (int i = 0; i < passes; ++i)
        {
            SerializedPass pass = MakeVertexFragmentPass();
            // Giving a state value a property name makes it come from the material instead of the
            // pass. Every pass made by this loop gets the same three names, and only blend target
            // 0 is named.
            FastPropertyNameInit(&pass.m_State.rtBlend[0].srcBlend.name, "_SrcBlend");
            FastPropertyNameInit(&pass.m_State.rtBlend[0].destBlend.name, "_DstBlend");
            FastPropertyNameInit(&pass.m_State.culling.name, "_Cull");
            if (lightMode != nullptr)
                pass.m_State.m_Tags.tags["LightMode"] = lightMode;
            subShader.m_Passes.push_back(pass);
        }
        parsed.m_SubShaders.push_back(subShader);
        shader->AwakeFromLoad(kAwakeFromCode);
        EXPECT_TRUE(shader->IsSupported());
        return shader;
    }
    Material* NewMaterial(Shader* shader)
    {
        Material* material = MaterialCreateWithShader(shader, kMaterialInternalHideFlags);
        // The fixture destroys what is in this list. A test that deletes a material itself must
        // take it off the list too, and one test relies on the shader standing just before its
        // material.
        produced.push_back(material);
        return material;
    }
    static int32_t ID(const char* name) { return FastPropertyNameFromString(name); }

    StateRecordingDevice device;
};

TEST_F(MaterialRenderingTest, SetPassBlendsByTheMaterialsFloatsAndSharesStatesOfEqualValues)
{
    Shader* shader = MakeBlendShader("Tests/Blend");
    Material* opaque = NewMaterial(shader);
    Material* glass = NewMaterial(shader);
    Material* sameAsGlass = NewMaterial(shader);
    // Two separate materials get equal values, so a shared state can only come from comparing
    // values, not from comparing materials.
    for (Material* m : {glass, sameAsGlass})
    {
        MaterialSetFloatProperty(*m, ID("_SrcBlend"), 5);
        MaterialSetFloatProperty(*m, ID("_DstBlend"), 10);
    }
    ShaderKeywordSet keywords;
    ASSERT_TRUE(MaterialSetPass(device, *opaque, 0, keywords, 0));
    ASSERT_NE(device.lastBlend, nullptr);
    EXPECT_EQ(device.lastBlend->srcBlend[0], 1);
    EXPECT_EQ(device.lastBlend->destBlend[0], 0);
    ASSERT_TRUE(MaterialSetPass(device, *glass, 0, keywords, 0));
    EXPECT_EQ(device.lastBlend->srcBlend[0], 5);
    EXPECT_EQ(device.lastBlend->destBlend[0], 10);
    // Without separate blending every target takes target 0's factors.
    EXPECT_EQ(device.lastBlend->destBlend[7], 10);
    // No material here sets "_Cull", so this is the shader's default of 2.
    EXPECT_EQ(device.lastRaster->cullMode, 2);
    // Taken after both distinct value sets, 1/0 and 5/10, have been set up once. The next two
    // set-ups repeat them in the other order and must create nothing.
    const size_t made = device.blends.size();
    ASSERT_TRUE(MaterialSetPass(device, *sameAsGlass, 0, keywords, 0));
    ASSERT_TRUE(MaterialSetPass(device, *opaque, 0, keywords, 0));
    EXPECT_EQ(device.blends.size(), made); // equal values reuse the pass's cached states
    // Three materials and four set-ups leave two entries, one for each set of values.
    EXPECT_EQ(shader->GetCompiledForm()->subShaders[0]->passes[0]->state.stateCache.size(), 2u);
    EXPECT_EQ(device.programBinds, 4);
    EXPECT_EQ(device.valueApplies, 0); // values go to the device with the bound programs
    // A state property's change is seen at the next set-up.
    MaterialSetFloatProperty(*glass, ID("_DstBlend"), 0);
    ASSERT_TRUE(MaterialSetPass(device, *glass, 0, keywords, 0));
    EXPECT_EQ(device.lastBlend->destBlend[0], 0);
    EXPECT_EQ(GetImmediateDrawPassRecord().pass, shader->GetCompiledForm()->subShaders[0]->passes[0]);
    // Four set-ups above and the one just made give 5.
    EXPECT_EQ(GetImmediateDrawPassRecord().setUpCount, 5u);
}

TEST_F(MaterialRenderingTest, StateValuesAreTruncatedAndClamped)
{
    Shader* shader = MakeBlendShader("Tests/Clamp");
    Material* material = NewMaterial(shader);
    // The fraction is dropped and the result is held within 0 to 10 for blend factors and 0 to 2
    // for culling. So 12.7 becomes 12 and then 10, -3 becomes 0, cull 7 becomes 2, and 5.9 becomes
    // 5, not 6. A NaN gives 0.
    const struct
    {
        float src, dst, cull;
        int wantSrc, wantDst, wantCull;
    } kCases[] = {
        {12.7f, -3.0f, 7.0f, 10, 0, 2}, {5.9f, 0.2f, -1.0f, 5, 0, 0}, {std::nanf(""), 10.0f, 1.5f, 0, 10, 1}};
    ShaderKeywordSet keywords;
    for (const auto& c : kCases)
    {
        MaterialSetFloatProperty(*material, ID("_SrcBlend"), c.src);
        MaterialSetFloatProperty(*material, ID("_DstBlend"), c.dst);
        MaterialSetFloatProperty(*material, ID("_Cull"), c.cull);
        ASSERT_TRUE(MaterialSetPass(device, *material, 0, keywords, 0));
        EXPECT_EQ(device.lastBlend->srcBlend[0], c.wantSrc) << c.src;
        EXPECT_EQ(device.lastBlend->destBlend[0], c.wantDst) << c.dst;
        EXPECT_EQ(device.lastRaster->cullMode, c.wantCull) << c.cull;
    }
}

// A state property swept through many values keeps the pass's cache bounded, and the states still
// follow the values; another device makes its own states for a key the first one has.
TEST_F(MaterialRenderingTest, TheStateCacheStaysBoundedAndIsKeptPerDevice)
{
    Shader* shader = MakeBlendShader("Tests/Sweep");
    Material* material = NewMaterial(shader);
    const PassState& state = shader->GetCompiledForm()->subShaders[0]->passes[0]->state;
    ShaderKeywordSet keywords;
    // The values run from 5.000 to 5.199 and all truncate to factor 5, yet they fill the cache.
    // Its keys therefore come from the untruncated floats, and a property animated in tiny steps
    // makes a new key at each step.
    for (int i = 0; i < 200; ++i)
    {
        MaterialSetFloatProperty(*material, ID("_SrcBlend"), 5.0f + float(i) / 1000.0f);
        ASSERT_TRUE(MaterialSetPass(device, *material, 0, keywords, 0));
        ASSERT_EQ(device.lastBlend->srcBlend[0], 5);
    }
    EXPECT_EQ(state.stateCache.size(), kPassStateCacheLimit);
    // 1.0 was not part of the sweep, so this is a new key arriving at a full cache. It must still
    // yield its own state and not one of the kept ones.
    MaterialSetFloatProperty(*material, ID("_SrcBlend"), 1.0f);
    ASSERT_TRUE(MaterialSetPass(device, *material, 0, keywords, 0));
    EXPECT_EQ(device.lastBlend->srcBlend[0], 1);

    StateRecordingDevice other;
    SetGfxDevice(&other);
    Material* fresh = NewMaterial(MakeBlendShader("Tests/TwoDevices"));
    // The first device is set up first, so the pass already has an entry for these values when the
    // second device asks for the same ones.
    ASSERT_TRUE(MaterialSetPass(device, *fresh, 0, keywords, 0));
    ASSERT_TRUE(MaterialSetPass(other, *fresh, 0, keywords, 0));
    ASSERT_FALSE(other.blends.empty()); // made on the second device, not taken from the first
    EXPECT_EQ(other.lastBlend, &other.blends.back());
    // The values are equal, so the two entries differ only by device.
    EXPECT_EQ(static_cast<Shader*>(fresh->m_Shader)
                  ->GetCompiledForm()
                  ->subShaders[0]
                  ->passes[0]
                  ->state.stateCache.size(),
              2u);
    // The second device is local to this test, so the global pointer must leave it before it is
    // destroyed, and teardown needs the fixture's device in place.
    SetGfxDevice(&device);
}

TEST_F(MaterialRenderingTest, AMaterialWithoutShaderDrawsWithTheErrorShadersPasses)
{
    Shader* error = MakeBlendShader("Hidden/InternalErrorShader", 2);
    SetErrorShader(error);
    // Produced directly by type instead of through NewMaterial, so that no shader is ever
    // assigned.
    Material* material = static_cast<Material*>(ProduceObjectFromType(
        nullptr, Material::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
    produced.push_back(material);
    EXPECT_EQ(MaterialGetPassCount(*material), 2);
    ShaderKeywordSet keywords;
    // Index 1 exists only because the error shader was given two passes, so success shows that the
    // index is checked against the error shader's list.
    EXPECT_TRUE(MaterialSetPass(device, *material, 1, keywords, 0));
    EXPECT_EQ(GetImmediateDrawPassRecord().pass, error->GetCompiledForm()->subShaders[0]->passes[1]);
    EXPECT_EQ(device.programBinds, 1);
}

// Each message is logged once a process: this runs in a fresh run of the program.
TEST_F(MaterialRenderingTest, IndicesPastTheirListsAnswerFalseAndLogOnce)
{
    EXPECT_IN_FRESH_PROCESS({
        Material* material = NewMaterial(MakeBlendShader("Tests/Limits", 2));
        ShaderKeywordSet keywords;
        LogCapture capture;
        for (int round = 0; round < 2; ++round)
        {
            // The shader has passes 0 and 1, so 2 is the first index past the end and -1 lies
            // below the start. The last argument is the sub-shader index, where only 0 exists. The
            // second round repeats the same failures to show that they still answer false without
            // logging again.
            EXPECT_FALSE(MaterialSetPass(device, *material, 2, keywords, 0));
            EXPECT_FALSE(MaterialSetPass(device, *material, -1, keywords, 0));
            EXPECT_FALSE(MaterialSetPass(device, *material, 0, keywords, 1));
        }
        EXPECT_EQ(capture.Count("pass 2 is outside the 2 of shader 'Tests/Limits'"), 1u);
        EXPECT_EQ(capture.Count("sub-shader 1 is outside the 1"), 1u);
        EXPECT_EQ(device.programBinds, 0);
        EXPECT_EQ(GetImmediateDrawPassRecord().pass, nullptr);
    });
}

TEST_F(MaterialRenderingTest, TheKeywordScopeAddsTheMaterialsKeywordsAndPutsTheStateBack)
{
    Material* material = NewMaterial(MakeBlendShader("Tests/Keywords"));
    MaterialEnableKeyword(*material, "FOG_LINEAR");
    ShaderKeywordSet state;
    // A bit unrelated to the material's keyword is set beforehand, so putting the state back has
    // to mean restoring the caller's exact words, not clearing them.
    state.words[7] = 0x80000000u;
    const ShaderKeywordSet before = state;
    // Starts as all null, so a non-null slot afterwards was filled by the set-up. The parameter is
    // optional, and the other tests leave it out.
    ShaderScript::SubProgram* chosen[kPassProgramSlotCount] = {};
    ASSERT_TRUE(MaterialSetPass(device, *material, 0, state, 0, chosen));
    EXPECT_TRUE(ShaderKeywordSetEqual(state, before));
    EXPECT_NE(chosen[kShaderStageVertex], nullptr);
    EXPECT_NE(chosen[kShaderStageFragment], nullptr);
}

TEST_F(MaterialRenderingTest, OverrideTagsRemoveOnTheEmptyValueAndKeepOneEntryPerTag)
{
    Material* material = NewMaterial(MakeBlendShader("Tests/Tags"));
    const ShaderTagID tag = ShaderTagFromString("RenderType");
    MaterialSetOverrideTag(*material, tag, ShaderTagFromString("Opaque"));
    MaterialSetOverrideTag(*material, tag, ShaderTagFromString("Transparent"));
    ASSERT_EQ(material->sharedData->tags.size(), 1u);
    EXPECT_EQ(material->sharedData->FindTag(tag), ShaderTagFromString("Transparent"));
    // New materials start with both flags set, so they are cleared by hand to show that removing a
    // tag sets them again.
    material->textureBindingsDirty = material->constantBufferDirty = false;
    MaterialSetOverrideTag(*material, tag, ShaderTagFromString(""));
    EXPECT_TRUE(material->sharedData->tags.empty());
    EXPECT_TRUE(material->textureBindingsDirty && material->constantBufferDirty);
    MaterialSetOverrideTag(*material, tag, kShaderTagNone); // removing what is not there
    EXPECT_TRUE(material->sharedData->tags.empty());
}

TEST_F(MaterialRenderingTest, LightModeIndexFromTheTagTable)
{
    // The 6 passed to the call is the answer for a pass without the tag. A tag with an unknown
    // name does not fall back to it but gives 13.
    const struct
    {
        const char* value; // null: no tag
        int index;
    } kCases[] = {{nullptr, 6},       {"ForwardBase", 4}, {"ShadowCaster", 8}, {"SRPDefaultUnlit", 14},
                  {"NoSuchMode", 13}, {"Always", 0}};
    for (const auto& c : kCases)
    {
        ShaderTagMap tags;
        if (c.value != nullptr)
            tags[kShaderTagLightMode] = ShaderTagFromString(c.value);
        EXPECT_EQ(MaterialPassLightModeIndex(tags, 6), c.index) << (c.value ? c.value : "(none)");
    }
}

TEST_F(MaterialRenderingTest, PeekAnswersOnlyPreparedRecords)
{
    Material* material = NewMaterial(MakeBlendShader("Tests/Peek"));
    MaterialEnableKeyword(*material, "FOG_LINEAR");
    MaterialMarkStateChanged(*material);
    EXPECT_EQ(MaterialPeekForRendering(*material), nullptr);
    SharedMaterialData* acquired = MaterialAcquireForRendering(*material);
    ASSERT_NE(acquired, nullptr);
    // One reference belongs to the material and one to this acquisition. A successful peek adds a
    // third, so each successful acquire or peek needs its own Release.
    EXPECT_EQ(acquired->refCount.load(), 2);
    SharedMaterialData* peeked = MaterialPeekForRendering(*material);
    EXPECT_EQ(peeked, acquired);
    EXPECT_EQ(acquired->refCount.load(), 3);
    // Both extra references go back before the next setter runs. A setter gives the material its
    // own copy of a record that others still hold, and changes the record in place only when the
    // material is its sole holder.
    peeked->Release();
    acquired->Release();
    // A state property's change makes the record unprepared again.
    MaterialSetFloatProperty(*material, ID("_DstBlend"), 1);
    EXPECT_EQ(MaterialPeekForRendering(*material), nullptr);
}

// A per-material layout written by hand: _Color at 0, _Glossiness at 16 as an integer, _MainTex in
// slot 0 (2D) and an unset "_DetailTex" in slot 1 (3D).
class PerMaterialModeTest : public MaterialRenderingTest
{
protected:
    // Overwrites the compiled layout after the shader is loaded and before the material is made.
    // The per-material mode and the built-in textures are turned on here too, and the fixture's
    // teardown undoes both.
    Material* MakeMaterialWithLayout()
    {
        Shader* shader = MakeBlendShader("Tests/PerMaterial");
        ShaderConstantLayout& layout = shader->GetCompiledForm()->constantLayout;
        layout.perMaterialCompatible = true;
        layout.bufferSize = 32;
        layout.constants.clear();
        PerMaterialConstant color;
        color.name = ID("_Color");
        // Sizes count four-byte components and offsets count bytes, so this colour fills bytes 0
        // to 15.
        color.size = 4;
        PerMaterialConstant gloss;
        gloss.name = ID("_Glossiness");
        gloss.offset = 16;
        gloss.size = 1;
        // Despite the name, a constant with this set to 1 is uploaded as a 32-bit integer: 3.75
        // arrives as 3.
        gloss.floatTyped = 1;
        PerMaterialConstant outside = color; // would end past the block: left out
        // Sixteen bytes from offset 24 would end at 40, past the 32-byte block, so the whole
        // constant is skipped rather than cut short.
        outside.offset = 24;
        layout.constants.push_back(color);
        layout.constants.push_back(gloss);
        layout.constants.push_back(outside);
        layout.textures[0] = MaterialTextureEntry{ID("_MainTex"), 2};
        // The shader declares no such property, so this slot can only be filled by the default
        // texture for its dimension, 3.
        layout.textures[1] = MaterialTextureEntry{ID("_DetailTex"), 3};
        layout.textureCount = 2;
        SetPerMaterialConstantBufferMode(true);
        InitializeBuiltinTextures();
        // These identifiers are read only after the built-in textures exist, and the tests compare
        // the texture table with them.
        default2D = GetDefaultTextureIDForDimension(2);
        default3D = GetDefaultTextureIDForDimension(3);
        return NewMaterial(shader);
    }
    TextureID default2D = 0;
    TextureID default3D = 0;
    // Copies the bytes instead of casting the pointer, because a byte vector holds no float object
    // to refer to. The caller must keep offset plus 4 within the block.
    static float FloatAt(const std::vector<uint8_t>& bytes, size_t offset)
    {
        float value;
        std::memcpy(&value, bytes.data() + offset, 4);
        return value;
    }
    static int32_t IntAt(const std::vector<uint8_t>& bytes, size_t offset)
    {
        int32_t value;
        std::memcpy(&value, bytes.data() + offset, 4);
        return value;
    }
};

TEST_F(PerMaterialModeTest, AFloatChangeReuploadsTheBufferAndLeavesTheTextureTable)
{
    Material* material = MakeMaterialWithLayout();
    MaterialSetColor(*material, ID("_Color"), ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
    MaterialSetFloatProperty(*material, ID("_Glossiness"), 3.75f);
    SharedMaterialData* data = MaterialAcquireForRendering(*material);
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(device.uploads.size(), 1u);
    ASSERT_EQ(device.uploads[0].size(), 32u);
    // Byte 4 is the second component of the colour at offset 0, its green of 0.5.
    EXPECT_FLOAT_EQ(FloatAt(device.uploads[0], 4), 0.5f);
    EXPECT_EQ(IntAt(device.uploads[0], 16), 3); // converted to an integer
    // Had the skipped constant been written at 24, its green would lie at 28 and its bits would
    // not be zero.
    EXPECT_EQ(IntAt(device.uploads[0], 28), 0); // the entry that does not fit wrote nothing
    EXPECT_NE(default2D, kNoTextureID);
    EXPECT_EQ(data->textureIDs[0], default2D); // no texture set: the 2D default
    EXPECT_EQ(data->textureIDs[1], default3D);
    // Acquiring the record is what clears both flags, after the table and the buffer have been
    // brought up to date.
    EXPECT_FALSE(material->textureBindingsDirty || material->constantBufferDirty);
    data->Release();

    // A float change re-uploads into the same pooled buffer; the table keeps its textures.
    MaterialSetFloatProperty(*material, ID("_Glossiness"), 9.0f);
    EXPECT_TRUE(material->constantBufferDirty);
    EXPECT_EQ(MaterialPeekForRendering(*material), nullptr);
    data = MaterialAcquireForRendering(*material);
    ASSERT_EQ(device.uploads.size(), 2u);
    EXPECT_EQ(IntAt(device.uploads[1], 16), 9);
    // The colour did not change, but it is present in the second upload because the whole block is
    // sent again.
    EXPECT_FLOAT_EQ(FloatAt(device.uploads[1], 4), 0.5f);
    EXPECT_EQ(data->textureIDs[0], default2D);
    EXPECT_EQ(data->textureIDs[1], default3D);
    EXPECT_EQ(device.buffersMade, 1);
    data->Release();
    // Prepared: the next acquisition uploads nothing.
    MaterialAcquireForRendering(*material)->Release();
    EXPECT_EQ(device.uploads.size(), 2u);
}

// Follows one buffer through its life: held by a record, returned when the material is deleted,
// then taken by the next material. The free count goes 0, 1, 0 while only one buffer is ever
// created.
TEST_F(PerMaterialModeTest, TheBufferGoesBackToThePoolWithItsRecord)
{
    Material* material = MakeMaterialWithLayout();
    MaterialAcquireForRendering(*material)->Release();
    ASSERT_NE(material->sharedData->constantBuffer, nullptr);
    EXPECT_EQ(ConstantBufferPoolFreeCount(), 0u);
    DeleteObjectInternal(material);
    // The material is already deleted, so it must leave the list before teardown. The shader is
    // then the last entry, and using it again gives the next material the same 32-byte layout.
    produced.pop_back();
    EXPECT_EQ(ConstantBufferPoolFreeCount(), 1u);
    // The next material of that size takes the pooled buffer.
    Material* next = NewMaterial(static_cast<Shader*>(produced.back()));
    MaterialAcquireForRendering(*next)->Release();
    EXPECT_EQ(device.buffersMade, 1);
    EXPECT_EQ(ConstantBufferPoolFreeCount(), 0u);
}

TEST_F(PerMaterialModeTest, ModeOffLeavesTableAndBufferAlone)
{
    Material* material = MakeMaterialWithLayout();
    // The helper turned the mode on, but nothing is uploaded until a record is acquired, so
    // turning it off here is early enough.
    SetPerMaterialConstantBufferMode(false);
    MaterialAcquireForRendering(*material)->Release();
    EXPECT_TRUE(device.uploads.empty());
    EXPECT_EQ(material->sharedData->textureIDs[0], 0);
    // The flag stays set because nothing handled it, so the buffer is still due if the mode is
    // turned on later.
    EXPECT_TRUE(material->constantBufferDirty);
    // Inside the mode a dirty constant buffer makes a peek answer null. Outside it the same flag
    // is ignored, so the peek succeeds and its reference must be released.
    SharedMaterialData* peeked = MaterialPeekForRendering(*material);
    EXPECT_NE(peeked, nullptr); // nothing to prepare outside the mode
    peeked->Release();
}
} // namespace
