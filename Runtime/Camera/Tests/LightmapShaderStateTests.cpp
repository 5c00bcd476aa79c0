/*
 * Checks how lightmap indices and settings become shader keywords, texture slots and sheet values,
 * using a null device whose parameter block can be read back directly. The fixture makes that
 * device current and fills one settings object with recognisable texture ids, so an id found in a
 * slot tells which entry it came from. Tests call the setup functions and then compare the keyword
 * set of a local pass state with the slots of the device. Several tests first plant a value in a
 * slot, because a fresh slot reads 0 and could not otherwise show whether it was written, cleared
 * or left alone.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Camera/LightmapShaderState.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/TextureDimensions.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Tests/LogCapture.h"

namespace
{
class LightmapShaderStateTest : public ::testing::Test
{
protected:
    // The device must be current before a test runs, since SetupRendererLightmaps called without a
    // device argument is expected to bind to it.
    void SetUp() override
    {
        if (!IsPropertyNameRegistryCreated())
        {
            ASSERT_TRUE(CreatePropertyNameRegistry());
        }
        SetGfxDevice(&device);
        data = SharedLightmapSettingsDataCreate(kMemDefault);
        // The ids encode their origin: 1xx is static and 2xx realtime, the tens digit is the entry
        // and the last digit the place in the triple. So 112 is the second texture of static entry
        // 1.
        data->bakedLightmapTextures = new LightmapTextureIDs[2]{{101, 102, 103}, {111, 112, 113}};
        data->bakedLightmapTextureCount = 2;
        data->realtimeLightmapTextures = new LightmapTextureIDs[1]{{201, 202, 203}};
        data->realtimeLightmapTextureCount = 1;
    }
    void TearDown() override
    {
        // The fixture never deletes the arrays allocated in SetUp; they are left to this release
        // along with the data.
        ReleaseSharedLightmapData(data);
        // The member device is destroyed only after TearDown, so the current device is reset while
        // the object still exists.
        SetGfxDevice(nullptr);
        DestroyPropertyNameRegistry();
    }
    // Returns a reference into the live parameter block, so each call sees the latest binding.
    // Tests that plant values write through GetBuiltinParamValues instead, as this view is const.
    const BuiltinTextureRecord& Slot(int index) { return device.GetBuiltinParamValues().textures[index]; }
    static bool On(const GlobalShaderPassState& context, int32_t keyword)
    {
        return ShaderKeywordSetIsEnabled(context.keywords, keyword);
    }

    GfxDeviceNull device;
    SharedLightmapSettingsData* data = nullptr;
};

// The keywords follow the two indices, the lightmaps mode and the directional flag.
TEST_F(LightmapShaderStateTest, KeywordsFollowTheIndicesModeAndDirectionalFlag)
{
    // The combined keyword needs a lightmap of either kind, the directional flag and a suitable
    // mode: modes 0 and 1 give it here, mode 2 does not. The reserved index counts as no lightmap,
    // just like the none index.
    const struct
    {
        uint16_t staticIndex, dynamicIndex;
        int32_t mode, directional;
        bool lightmapOn, dynamicOn, combined;
    } kCases[] = {
        {0, kLightmapIndexNone, 1, 1, true, false, true},
        {kLightmapIndexNone, 0, 1, 1, false, true, true}, // only a dynamic lightmap
        {kLightmapIndexNone, 0, 2, 1, false, true, false},
        {kLightmapIndexNone, 0, 1, 0, false, true, false},
        {kLightmapIndexNone, kLightmapIndexNone, 1, 1, false, false, false},
        {kLightmapIndexReserved, kLightmapIndexReserved, 1, 1, false, false, false},
        {1, 0, 0, 1, true, true, true},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << c.staticIndex << " " << c.dynamicIndex << " " << c.mode);
        data->m_LightmapsMode = c.mode;
        data->bakeWorkflow = c.directional;
        GlobalShaderPassState context;
        // Stale keywords of an earlier renderer are cleared.
        for (int32_t k :
             {kShaderKeywordLightmapOn, kShaderKeywordDynamicLightmapOn, kShaderKeywordDirLightmapCombined})
            ShaderKeywordSetEnable(context.keywords, k);
        SetupRendererLightmaps(*data, {c.staticIndex, c.dynamicIndex}, context, true);
        EXPECT_EQ(On(context, kShaderKeywordLightmapOn), c.lightmapOn);
        EXPECT_EQ(On(context, kShaderKeywordDynamicLightmapOn), c.dynamicOn);
        EXPECT_EQ(On(context, kShaderKeywordDirLightmapCombined), c.combined);
    }
}

TEST_F(LightmapShaderStateTest, TexturesGoToTheBuiltinSlotsUnlessKeywordsOnly)
{
    GlobalShaderPassState context;
    SetupRendererLightmaps(*data, {1, 0}, context, true);
    // Each test gets a new fixture, so 0 here is the untouched initial state.
    EXPECT_EQ(Slot(kBuiltinTextureLightmap).textureID, 0);
    EXPECT_EQ(device.GetBuiltinParamValues().dirty, 0);

    SetupRendererLightmaps(*data, {1, 0}, context, false);
    // At least four slots were written by one call, yet this reads 1, so it is not a count of
    // slots.
    EXPECT_EQ(device.GetBuiltinParamValues().dirty, 1);
    EXPECT_EQ(Slot(kBuiltinTextureLightmap).textureID, 111);
    EXPECT_EQ(Slot(kBuiltinTextureLightmap).dimension, kTexDim2D);
    EXPECT_EQ(Slot(kBuiltinTextureLightmapInd).textureID, 112);
    EXPECT_EQ(Slot(kBuiltinTextureDynamicLightmap).textureID, 201);
    EXPECT_EQ(Slot(kBuiltinTextureDynamicDirectionality).textureID, 202);

    // Without the directional flag the dynamic directionality slot is left alone.
    data->bakeWorkflow = 0;
    // The previous call left 202 here. Planting 7 separates a skipped slot from one bound again
    // (202) or cleared (0).
    device.GetBuiltinParamValues().textures[kBuiltinTextureDynamicDirectionality].textureID = 7;
    SetupRendererLightmaps(*data, {kLightmapIndexNone, 0}, context, false);
    EXPECT_EQ(Slot(kBuiltinTextureDynamicDirectionality).textureID, 7);
}

// Given a device, the textures go to that device's slots and the current device's stay as they were;
// keywords-only binds nothing on either.
TEST_F(LightmapShaderStateTest, TheGivenDeviceTakesTheTexturesAndTheCurrentOneIsLeft)
{
    GfxDeviceNull other;
    device.GetBuiltinParamValues().textures[kBuiltinTextureDynamicLightmap].textureID = 7;
    // The order matters: the other device lives across both passes, so keywords-only must run
    // first to find its slots at 0. Reversed, it would still see 111 and 201.
    for (bool keywordsOnly : {true, false})
    {
        SCOPED_TRACE(keywordsOnly ? "keywords only" : "with textures");
        GlobalShaderPassState context;
        SetupRendererLightmaps(*data, {1, 0}, context, keywordsOnly, other);
        EXPECT_TRUE(On(context, kShaderKeywordLightmapOn));
        EXPECT_TRUE(On(context, kShaderKeywordDynamicLightmapOn));
        const BuiltinShaderParamValues& values = other.GetBuiltinParamValues();
        EXPECT_EQ(values.textures[kBuiltinTextureLightmap].textureID, keywordsOnly ? 0 : 111);
        EXPECT_EQ(values.textures[kBuiltinTextureDynamicLightmap].textureID, keywordsOnly ? 0 : 201);
        EXPECT_EQ(Slot(kBuiltinTextureDynamicLightmap).textureID, 7);
        EXPECT_EQ(Slot(kBuiltinTextureLightmap).textureID, 0);
    }
}

// An index beyond the settings' entries binds texture id 0.
TEST_F(LightmapShaderStateTest, AnIndexBeyondTheEntriesBindsNoTexture)
{
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    values.textures[kBuiltinTextureLightmap].textureID = 55;
    values.textures[kBuiltinTextureDynamicLightmap].textureID = 56;
    GlobalShaderPassState context;
    // Both indices are one past the end: two static entries make 1 the last valid index, one
    // realtime entry makes 0 the last. The planted 55 and 56 prove that 0 is actually written.
    SetupRendererLightmaps(*data, {2, 1}, context, false);
    EXPECT_EQ(Slot(kBuiltinTextureLightmap).textureID, 0);
    EXPECT_EQ(Slot(kBuiltinTextureLightmapInd).textureID, 0);
    EXPECT_EQ(Slot(kBuiltinTextureDynamicLightmap).textureID, 0);
    // The keyword depends on the index value alone, not on whether an entry exists for it.
    EXPECT_TRUE(On(context, kShaderKeywordLightmapOn));
    EXPECT_EQ(GetStaticLightmaps(*data).EntryAt(9).shadowMask, 0);
}

// A cube map given to a slot that expects 2D logs the mismatch and is stored all the same.
TEST_F(LightmapShaderStateTest, ADimensionMismatchIsReportedAndTheTextureKept)
{
    BuiltinTextureRecord slot;
    slot.expectedDimension = kTexDim2D;
    // A built-in texture's name id is the kind bits combined with its slot number; the log message
    // below resolves it back to the property name.
    const int32_t nameId = int32_t(kFastPropertyNameBuiltinTexture | kBuiltinTextureLightmap);
    {
        // The inner scope ends this capture before the loop below starts its own.
        LogCapture capture;
        SetBuiltinTextureSlot(slot, 42, kTexDimCube, 5, 1, nameId);
        EXPECT_EQ(capture.Count(
                      "Error assigning cubemap texture to 2D texture property 'durez_Lightmap': Dimensions "
                      "must match"),
                  1u);
    }
    EXPECT_EQ(slot.textureID, 42);
    EXPECT_EQ(slot.dimension, kTexDimCube);
    EXPECT_EQ(slot.callerValue, 5);
    EXPECT_EQ(slot.flag, 1);

    // The slot is reused, so its flag starts at 1 and the first row also shows that a 0 overwrites
    // it. Id 0 alone does not skip the check: with dimension 0 nothing is logged, but with a 3D
    // dimension the mismatch is.
    const struct
    {
        int32_t id, dimension, expected, flagArgument, storedFlag;
        bool logged;
    } kCases[] = {
        {42, kTexDim2D, kTexDim2D, 0, 0, false},
        {42, kTexDimCube, 1, 2, 0, false}, // "any" takes every dimension; only 1 sets the flag
        {0, 0, kTexDim2D, 1, 1, false},    // no texture is not checked
        {0, kTexDim3D, kTexDim2D, 0, 0, true},
        {42, 9, kTexDim2D, 0, 0, true},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << c.id << " " << c.dimension << " " << c.expected);
        slot.expectedDimension = c.expected;
        LogCapture capture;
        SetBuiltinTextureSlot(slot, c.id, c.dimension, 0, c.flagArgument, nameId);
        EXPECT_EQ(capture.Count("Dimensions must match"), c.logged ? 1u : 0u);
        // The dimension is stored as given, even the out-of-range 9.
        EXPECT_EQ(slot.dimension, c.dimension);
        EXPECT_EQ(slot.flag, c.storedFlag);
    }
    EXPECT_STREQ(TextureDimensionName(9), "Invalid");
    EXPECT_STREQ(TextureDimensionName(-1), "Invalid");
    EXPECT_STREQ(TextureDimensionName(5), "texarray");
}

// Word 0 goes from 0x11 to 0x11 | 0x6 = 0x17 and back. The saved state keeps a pointer to the set,
// and the pop takes only that state, so the set must outlive it.
TEST_F(LightmapShaderStateTest, PushedKeywordsAreOredInAndRestored)
{
    ShaderKeywordSet set;
    set.words[0] = 0x11;
    set.words[7] = 0x80000000u;
    const uint32_t mask[8] = {0x6, 0, 0, 0x100, 0, 0, 0, 0x1};
    ShaderKeywordsSavedState state;
    PushShaderKeywords(state, mask, set);
    EXPECT_EQ(set.words[0], 0x17u);
    EXPECT_EQ(set.words[3], 0x100u);
    EXPECT_EQ(set.words[7], 0x80000001u);
    EXPECT_EQ(state.set, &set);
    PopShaderKeywords(state);
    EXPECT_EQ(set.words[0], 0x11u);
    EXPECT_EQ(set.words[3], 0u);
    EXPECT_EQ(set.words[7], 0x80000000u);
}

// All eight components differ, so swapped vectors or shifted components would show up in the
// values read back.
TEST_F(LightmapShaderStateTest, DecodeValuesGoToTheSheet)
{
    ShaderPropertySheet sheet(kMemDefault);
    SetLightmapDecodeValues(Vector4f(2, 3, 4, 5), Vector4f(6, 7, 8, 9), sheet);
    const int staticIndex =
        sheet.Find(FastPropertyNameFromString("durez_Lightmap_HDR"), ShaderPropertyKind::Vector);
    const int dynamicIndex =
        sheet.Find(FastPropertyNameFromString("durez_DynamicLightmap_HDR"), ShaderPropertyKind::Vector);
    // Stops the test on a failed lookup, before a negative index could reach ValueAt.
    ASSERT_GE(staticIndex, 0);
    ASSERT_GE(dynamicIndex, 0);
    float values[4];
    std::memcpy(values, sheet.ValueAt(staticIndex), sizeof(values));
    EXPECT_EQ(values[0], 2.0f);
    EXPECT_EQ(values[3], 5.0f);
    std::memcpy(values, sheet.ValueAt(dynamicIndex), sizeof(values));
    EXPECT_EQ(values[1], 7.0f);
    EXPECT_EQ(values[2], 8.0f);
}
} // namespace
