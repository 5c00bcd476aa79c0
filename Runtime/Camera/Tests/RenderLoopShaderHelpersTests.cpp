/*
 * Runs the render loop's shader helpers against a null graphics device and checks what they
 * return, which keywords they switch and which builtin values they leave in the device. The
 * fixture installs the device and the tag registry, then builds small shaders whose tags and pass
 * flags the tests edit directly. Helpers write to whichever device is current, so a device must be
 * installed before a call and removed before it is destroyed. The object-matrix test works outside
 * the fixture and manages a recording device of its own.
 */
#include <gtest/gtest.h>

#include "Runtime/Camera/RenderLoopShaderHelpers.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/TextureDimensions.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Shaders/ShaderSelection.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"
#include "Tests/LogCapture.h"

namespace
{
class RenderLoopShaderHelpersTest : public ShaderTest
{
protected:
    // The registry has to exist before the three tag lookups at the end, and the device before a
    // test builds textures or sets values.
    void SetUp() override
    {
        ShaderTest::SetUp();
        CreateShaderTagRegistry();
        SetGfxDevice(&device);
        renderType = ShaderTagFromString("RenderType");
        opaque = ShaderTagFromString("Opaque");
        transparent = ShaderTagFromString("Transparent");
    }
    // Builtin textures go first, while the device is still installed. The registry goes last,
    // after the shaders whose tags came from it. This also runs for tests that never created the
    // builtin textures.
    void TearDown() override
    {
        DestroyBuiltinTextures();
        ShaderTest::TearDown();
        ShaderCleanupBuiltins();
        SetGfxDevice(nullptr);
        DestroyShaderTagRegistry();
    }
    // A built shader whose sub-shaders carry the given "RenderType" values (0: none), one pass each.
    Shader* MakeTagged(const char* name, std::initializer_list<ShaderTagID> values)
    {
        Shader* shader = MakeShader(name);
        shader->GetParsedForm()->m_Name = name;
        for (size_t i = 0; i < values.size(); ++i)
        {
            SerializedSubShader sub;
            sub.m_Passes.push_back(MakeVertexFragmentPass());
            shader->GetParsedForm()->m_SubShaders.push_back(sub);
        }
        // Builds the compiled form from the parsed one, so the sub-shaders must be added before
        // this call, and the tags, which are set on the compiled form, after it.
        shader->AwakeFromLoad(kAwakeFromCode);
        IntShader* form = shader->GetCompiledForm();
        size_t i = 0;
        for (ShaderTagID value : values)
        {
            // A 0 leaves the key out of the map instead of storing 0, which gives the tests a
            // sub-shader that lacks the tag.
            if (value != 0)
                form->subShaders[i]->tags[renderType] = value;
            ++i;
        }
        return shader;
    }
    // Returns a reference to the device's own record, so values read through it reflect the latest
    // helper call.
    const BuiltinShaderParamValues& Values() { return device.GetBuiltinParamValues(); }

    GfxDeviceNull device;
    ShaderTagID renderType = 0, opaque = 0, transparent = 0;
};

// The replacement lists transparent first and opaque second, so the returned index shows which tag
// value was matched: 0 for transparent, 1 for opaque, and -1 for no match.
TEST_F(RenderLoopShaderHelpersTest, ReplacementSubShaderIsChosenByTag)
{
    Shader* material = MakeTagged("Tests/Material", {opaque});
    Shader* untagged = MakeTagged("Tests/Untagged", {0});
    Shader* replacement = MakeTagged("Tests/Replacement", {transparent, opaque});
    material->GetCompiledForm()->activeSubShader = 0;
    const struct
    {
        Shader* materialShader;
        Shader* replacementShader;
        // A value of 0 means it is looked up in the material shader under the key. Any other value
        // is used as given.
        ShaderTagID key, value;
        int32_t expected;
    } kCases[] = {
        {material, nullptr, renderType, 0, 0},               // no replacement: the active sub-shader
        {material, replacement, 0, 0, 0},                    // no tag key: the first
        {material, replacement, renderType, 0, 1},           // the material shader's value
        {material, replacement, renderType, transparent, 0}, // a given value
        {untagged, replacement, renderType, 0, -1},          // the material shader lacks the tag: skipped
        {material, untagged, renderType, 0, -1},             // no sub-shader of the replacement has it
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << c.key << " " << c.value << " " << c.expected);
        EXPECT_EQ(SelectReplacementSubShader(c.materialShader, c.replacementShader, c.key, c.value),
                  c.expected);
    }
    // The cached form reads the value from the cache; an absent entry falls back to the shader's.
    ShaderTagMap cache;
    EXPECT_EQ(SelectReplacementSubShaderCached(material, {replacement, renderType}, cache), 1);
    // The same cache went through the call above. Had that call stored the opaque value it fell
    // back to, this one would find sub-shader 1, so -1 also shows that a fallback leaves the cache
    // unchanged.
    EXPECT_EQ(SelectReplacementSubShaderCached(untagged, {replacement, renderType}, cache), -1);
    cache[renderType] = transparent;
    // The cached value is enough by itself: the material shader has no tag, yet the transparent
    // sub-shader is found.
    EXPECT_EQ(SelectReplacementSubShaderCached(untagged, {replacement, renderType}, cache), 0);
    // Without a replacement the cached transparent value plays no part, and the active sub-shader
    // is returned.
    EXPECT_EQ(SelectReplacementSubShaderCached(material, {nullptr, renderType}, cache), 0);
}

TEST_F(RenderLoopShaderHelpersTest, GatedPassesNeedTheQualityFlag)
{
    Shader* shader = MakeTagged("Tests/Gated", {0});
    // Points into the compiled form, so each change of flags below applies to the next query
    // without rebuilding the shader.
    ShaderScript::Pass* pass = shader->GetCompiledForm()->subShaders[0]->passes[0];
    EXPECT_TRUE(IsPassAllowedByQuality(0, shader));
    pass->flags = kPassFlagSoftVegetation;
    // Without quality settings the flag reads 0.
    EXPECT_EQ(GetQualityPassFlag(), 0);
    EXPECT_FALSE(IsPassAllowedByQuality(0, shader));
    pass->flags = kPassFlagOnlyDirectional; // another bit does not gate
    EXPECT_TRUE(IsPassAllowedByQuality(0, shader));
    // The shader has one sub-shader with one pass, so index 3 matches nothing. An index out of
    // range and a null shader both count as allowed.
    EXPECT_TRUE(IsPassAllowedByQuality(3, shader));
    EXPECT_TRUE(IsPassAllowedByQuality(0, nullptr));
}

// The selector has 1 in the light's shadow-mask channel; the keywords follow the bake information.
TEST_F(RenderLoopShaderHelpersTest, OcclusionMaskSelectorAndShadowMaskKeywords)
{
    ShaderKeywordSet keywords;
    // A light without a channel, -1, gets the same selector as channel 0. Channel 2 puts the 1 in
    // z.
    const struct
    {
        int32_t channel;
        Vector4f selector;
    } kChannels[] = {{-1, {1, 0, 0, 0}}, {0, {1, 0, 0, 0}}, {2, {0, 0, 1, 0}}, {3, {0, 0, 0, 1}}};
    for (const auto& c : kChannels)
    {
        SCOPED_TRACE(c.channel);
        ShadowMaskLight light;
        light.shadowMaskChannel = c.channel;
        // Zeroed before each call, so the 1 expected below shows that this call marked the values
        // as changed.
        device.GetBuiltinParamValues().dirty = 0;
        SetLightOcclusionMask(ShadowmaskMode::kShadowmask, light, keywords);
        const Vector4f& v = Values().vectors[kBuiltinVectorOcclusionMaskSelector];
        EXPECT_EQ(v.x, c.selector.x);
        EXPECT_EQ(v.y, c.selector.y);
        EXPECT_EQ(v.z, c.selector.z);
        EXPECT_EQ(v.w, c.selector.w);
        EXPECT_EQ(Values().dirty, 1);
    }

    // The first two rows differ in the mode alone: plain shadow masks leave the mixing keyword
    // off, distance shadow masks turn it on as well. The next two show that a mixed light counts
    // as a shadow-mask light only when it is baked and is not an area light.
    const struct
    {
        int32_t bakeType, mixedMode;
        bool baked, area;
        int32_t occlusionType;
        ShadowmaskMode mode;
        bool shadowmask, mixing;
    } kLights[] = {
        {kLightBakeTypeMixed, 2, true, false, 0, ShadowmaskMode::kShadowmask, true, false},
        {kLightBakeTypeMixed, 2, true, false, 0, ShadowmaskMode::kDistanceShadowmask, true, true},
        {kLightBakeTypeMixed, 2, false, false, 0, ShadowmaskMode::kShadowmask, false,
         false}, // not baked: realtime
        {kLightBakeTypeMixed, 2, true, true, 0, ShadowmaskMode::kShadowmask, false, false}, // area: baked
        {kLightBakeTypeMixed, 1, true, false, 1, ShadowmaskMode::kShadowmask, false, true},
        {kLightBakeTypeRealtime, 0, true, false, 0, ShadowmaskMode::kDistanceShadowmask, false, false},
    };
    for (const auto& c : kLights)
    {
        SCOPED_TRACE(testing::Message() << c.bakeType << " " << c.mixedMode << " " << c.baked << c.area);
        ShadowMaskLight light{c.bakeType, c.mixedMode, c.baked, c.area, -1, c.occlusionType};
        ShaderKeywordSet set;
        // A stale mixing keyword is cleared, except by a shadow-mask light, which only ever sets it.
        const bool shadowmaskLight =
            c.baked && !c.area && c.bakeType == kLightBakeTypeMixed && c.mixedMode == 2;
        if (!shadowmaskLight)
            ShaderKeywordSetEnable(set, kShaderKeywordLightmapShadowMixing);
        // Starts enabled for every light, so the rows that expect it off require the call to clear
        // it.
        ShaderKeywordSetEnable(set, kShaderKeywordShadowsShadowmask);
        SetLightOcclusionMask(c.mode, light, set);
        EXPECT_EQ(ShaderKeywordSetIsEnabled(set, kShaderKeywordShadowsShadowmask), c.shadowmask);
        EXPECT_EQ(ShaderKeywordSetIsEnabled(set, kShaderKeywordLightmapShadowMixing), c.mixing);
        // Ties the keyword to bit 15 of the first word, so renumbering the keywords would fail
        // here even though the two checks above still passed.
        EXPECT_EQ(set.words[0] & 0x8000u, c.shadowmask ? 0x8000u : 0u);
    }
}

TEST_F(RenderLoopShaderHelpersTest, ShadowMaskTextureComesFromTheLightmapOrTheDefault)
{
    InitializeBuiltinTextures();
    // Must stop the test on failure, as the next line dereferences the texture.
    ASSERT_NE(GetWhiteTexture(), nullptr);
    const TextureID white = GetWhiteTexture()->GetTextureID();
    // The third ID of an entry is its shadow mask: 77 in the first, none in the second.
    const LightmapTextureIDs entries[2] = {{1, 2, 77}, {3, 4, 0}};
    // The set is built from a pointer to the array and its length, so the entries must outlive it.
    const LightmapTextureSet lightmaps{entries, 2};
    ShadowMaskLight mixed{kLightBakeTypeMixed, kMixedLightingModeShadowmask, true, false, 1, 0};
    ShadowMaskLight realtime;
    const struct
    {
        const ShadowMaskLight* light;
        uint16_t index;
        TextureID texture;
        // 2 means the lightmap's own mask is bound, 1 that the default stands in for a mixed light
        // with a lightmap index, and 0 that no shadow mask applies. Both 1 and 0 bind the white
        // texture, so this value is what tells them apart.
        int32_t variant;
        bool keyword;
    } kCases[] = {
        {&mixed, 0, 77, 2, true},
        {&mixed, 1, white, 1, true},                   // no mask in the entry: the default stands in
        {&mixed, 5, white, 1, true},                   // beyond the set: the default entry
        {&mixed, kLightmapIndexNone, white, 0, false}, // no lightmap: the default, even for a mixed light
        {&realtime, 0, white, 0, false},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << c.index << " " << c.variant);
        ShaderKeywordSet set;
        SetupLightShadowMask(ShadowmaskMode::kShadowmask, *c.light, lightmaps, c.index, set);
        const BuiltinTextureRecord& slot = Values().textures[kBuiltinTextureShadowMask];
        EXPECT_EQ(slot.textureID, c.texture);
        EXPECT_EQ(slot.dimension, kTexDim2D);
        EXPECT_EQ(slot.callerValue, c.variant);
        EXPECT_EQ(ShaderKeywordSetIsEnabled(set, kShaderKeywordShadowsShadowmask), c.keyword);
    }
    // Without updateKeyword the keyword stays as it was.
    ShaderKeywordSet set;
    // Enabled beforehand, so that a call which cleared the keyword would be noticed.
    ShaderKeywordSetEnable(set, kShaderKeywordShadowsShadowmask);
    SetShadowMaskTexture(false, lightmaps, 0, set, false);
    EXPECT_TRUE(ShaderKeywordSetIsEnabled(set, kShaderKeywordShadowsShadowmask));
}

// Records what the world-matrix set-up is handed, then does what the device does.
class WorldMatrixRecordingDevice : public GfxDeviceNull
{
public:
    // Forwarding to the base keeps the stored world matrix up to date, so a test can check both
    // the arguments and the resulting device state.
    void SetWorldMatrixAndType(const Matrix4x4f& matrix, uint32_t transformType) override
    {
        ++calls;
        // Keeps the address, not a copy, to show that the caller's own matrix is passed on. It is
        // valid only while that matrix lives, so compare it and do not read through it later.
        lastMatrix = &matrix;
        lastType = transformType;
        GfxDeviceNull::SetWorldMatrixAndType(matrix, transformType);
    }
    int calls = 0;
    const Matrix4x4f* lastMatrix = nullptr;
    uint32_t lastType = 0;
};

TEST(RenderLoopObjectMatrix, ForwardsTheMatrixAndTheTransformTypeToTheDevice)
{
    WorldMatrixRecordingDevice device;
    SetGfxDevice(&device);
    // The range ends with the largest 32-bit value, to show that the type is passed through
    // without masking or clamping.
    for (uint32_t type : {0u, 4u, 5u, 0xFFFFFFFFu})
    {
        SCOPED_TRACE(type);
        Matrix4x4f matrix;
        Matrix4x4fSetIdentity(matrix);
        // Gives each type its own value, 1, 5, 6 and 4 in turn. None equals the identity's 0 or
        // the value of the round before, so a matrix left over from an earlier round would fail
        // the last check.
        matrix.m_Data[12] = float(type % 7) + 1.0f;
        const int before = device.calls;
        SetupObjectMatrix(&matrix, type);
        EXPECT_EQ(device.calls, before + 1);
        EXPECT_EQ(device.lastMatrix, &matrix);
        EXPECT_EQ(device.lastType, type);
        EXPECT_EQ(device.GetWorldMatrix().m_Data[12], matrix.m_Data[12]);
    }
    // Must exist before the next call, so that the message about the missing matrix is counted.
    LogCapture capture;
    SetupObjectMatrix(nullptr, 0);
    // Four calls came from the loop; the null matrix is reported and never reaches the device.
    EXPECT_EQ(device.calls, 4);
    EXPECT_EQ(capture.Count("no world matrix"), 1u);
    // Removes the device before the local object is destroyed, and sets up the case without a
    // device.
    SetGfxDevice(nullptr);
    Matrix4x4f matrix;
    SetupObjectMatrix(&matrix, 0); // no device: nothing to hand it to
    EXPECT_EQ(device.calls, 4);
}
} // namespace
