// Shadow-map set-up: the size table and its budgets, the split table, the cascade count, the map's
// formats and atlas height, the caster-job split (and its empty cases), the cascade bias, the
// receiver values and keywords, and PrepareShadowMap's refusals and job scheduling.
#include "Runtime/Camera/ShadowMaps/ShadowMaps.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/ShadowCasterCullJobs.h"
#include "Runtime/Camera/Tests/RenderNodeTestSupport.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Utilities/GlobalCallbacks.h"

namespace
{
// Stands for an empty box's corner, for bad projected input, and for the value of a fade that is
// switched off.
const float kInf = std::numeric_limits<float>::infinity();

// Near 0.3 and range 100 are the two ends of the split table, so the expected split distances
// below follow from them. Changing either means recomputing those tables. Width and height drive
// the map sizes.
ShadowCullContext CameraContext(float width, float height, bool orthographic = false)
{
    ShadowCullContext context;
    context.camera.pixelWidth = width;
    context.camera.pixelHeight = height;
    context.camera.orthographic = orthographic;
    context.camera.cameraNear = 0.3f;
    context.shadowRange = 100.0f;
    return context;
}

// The texture limits are set high so that the video memory budget decides the size; tests of the
// limits lower them afterwards. No colour format flag and no native cube support is set here, so a
// point light is refused a map until a test adds one of them.
ShadowMapDeviceCaps Caps(float videoMemoryMB)
{
    ShadowMapDeviceCaps caps;
    caps.maxRenderTextureSize = 16384;
    caps.maxCubeMapSize = 16384;
    caps.videoMemoryMB = videoMemoryMB;
    caps.nativeShadowMaps = true;
    caps.renderToCubemap = true;
    return caps;
}

// Headers are reference counted, so the smart pointer gives back its one reference rather than
// deleting the object.
struct HeaderDeleter
{
    void operator()(ShadowMapJobHeader* header) const { header->Release(); }
};
using HeaderPtr = std::unique_ptr<ShadowMapJobHeader, HeaderDeleter>;

// Gives a bare header whose fields a test sets by hand, so that one set-up step can be checked
// without running PrepareShadowMap.
HeaderPtr NewHeader(const ShadowCullContext& context = ShadowCullContext())
{
    return HeaderPtr(ShadowMapJobHeader::Create(kMemTempJobAlloc, context, nullptr, nullptr));
}
} // namespace

// Each row goes through the same steps: a size from screen and extent, rounding up to a power of
// two, the shift, then the limits. For the spot light at 1000 x 500 with extents 0.25 and 0.1, the
// sides are 250 and 50, twice the larger is 500, which rounds to 512, and shift 2 makes it 128.
TEST(ShadowMapSize, FollowsTheTableTheShiftAndTheBudgets)
{
    const struct
    {
        LightType type;
        float width, height, extentX, extentY;
        int32_t shift, custom;
        // In megabytes. The rows use 1024 and 256 to land on the larger and the smaller budget: a
        // full-screen spot light gets 2048 with the first and 1024 with the second.
        float videoMemory;
        int32_t expected;
    } kCases[] = {
        // int(1920 x 3.8) = 7296, next power of two 8192, held to the 4096 budget at shift 0.
        {LightType::kDirectional, 1920, 1080, 0, 0, 0, 0, 1024, 4096},
        // Level 2: 4096 >> 1, and the budget at a shift is 2048.
        {LightType::kDirectional, 1920, 1080, 0, 0, 1, 0, 1024, 2048},
        {LightType::kDirectional, 1920, 1080, 0, 0, 0, 0, 256, 2048},
        {LightType::kDirectional, 1920, 1080, 0, 0, 1, 0, 256, 1024},
        // Spot: twice the larger projected side; nothing on screen still gets 16.
        {LightType::kSpot, 1920, 1080, 0, 0, 0, 0, 1024, 16},
        {LightType::kSpot, 1000, 500, 0.25f, 0.1f, 0, 0, 1024, 512},
        {LightType::kSpot, 1000, 500, 0.25f, 0.1f, 2, 0, 1024, 128},
        {LightType::kSpot, 1920, 1080, 1, 1, 0, 0, 1024, 2048},
        {LightType::kSpot, 1920, 1080, 1, 1, 0, 0, 256, 1024},
        // Point: the larger projected side; 256 MB never exceeds 512.
        {LightType::kPoint, 1920, 1080, 1, 1, 0, 0, 256, 512},
        {LightType::kPoint, 1920, 1080, 1, 1, 0, 0, 1024, 1024},
        {LightType::kPoint, 1920, 1080, 0.01f, 0.01f, 0, 0, 256, 32},
        // A custom resolution is rounded up and never shifted.
        {LightType::kSpot, 1920, 1080, 0, 0, 3, 1000, 1024, 1024},
        {LightType::kDirectional, 1920, 1080, 0, 0, 3, 1000, 256, 1024},
        {LightType::kDirectional, 10, 10, 0, 0, 3, 5, 256, 32},
        // Area lights get 128 whatever else holds.
        {LightType::kArea, 1920, 1080, 1, 1, 0, 0, 1024, 128},
        // Bad input stays inside the limits.
        {LightType::kSpot, 1920, 1080, kInf, kInf, 0, 0, 1024, 2048},
        {LightType::kPoint, 1920, 1080, std::nanf(""), 1, 0, 0, 1024, 16},
        {LightType::kDirectional, 1920, 1080, 0, 0, 99, 0, 1024, 32},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << "type " << int(c.type) << " extent " << c.extentX << " shift "
                                        << c.shift << " custom " << c.custom << " memory " << c.videoMemory);
        // The extents are fractions of the screen, one for each axis. Directional rows leave them
        // at zero and still get a full-size map, since their size comes from the screen alone.
        const float extent[2] = {c.extentX, c.extentY};
        EXPECT_EQ(ChooseShadowMapSize(CameraContext(c.width, c.height), c.type, extent, c.shift, c.custom,
                                      Caps(c.videoMemory)),
                  c.expected);
    }
}

// The lower bound and the maximum are alternatives, not two clamps in a row. A spot light with
// nothing on screen is raised to 16 and stays there although the device limit is 8; clamping to
// the limit afterwards would give 8.
TEST(ShadowMapSize, ASizeBelowTheLowerBoundIsRaisedEvenPastTheDeviceLimit)
{
    ShadowMapDeviceCaps caps = Caps(1024);
    caps.maxRenderTextureSize = 8;
    caps.maxCubeMapSize = 4;
    const float none[2] = {0, 0};
    const float full[2] = {1, 1};
    const ShadowCullContext camera = CameraContext(1920, 1080);
    // Raised to the bound when smaller ...
    EXPECT_EQ(ChooseShadowMapSize(camera, LightType::kSpot, none, 0, 0, caps), 16);
    // A point light is measured against the cube map limit, here 4, and is raised to the same 16.
    EXPECT_EQ(ChooseShadowMapSize(camera, LightType::kPoint, none, 0, 0, caps), 16);
    // ... else lowered to the maximum.
    EXPECT_EQ(ChooseShadowMapSize(camera, LightType::kDirectional, full, 0, 0, caps), 8);
    // 1920 rounds up to 2048, which is above the bound, so this time the cube limit of 4 applies
    // and not the 2D limit of 8.
    EXPECT_EQ(ChooseShadowMapSize(camera, LightType::kPoint, full, 0, 0, caps), 4);
    // A limit that is not a power of two is used as it is: the result is 300, not rounded down to
    // 256. Code that uses the size must not count on a power of two here.
    caps.maxRenderTextureSize = 300;
    EXPECT_EQ(ChooseShadowMapSize(camera, LightType::kSpot, full, 0, 0, caps), 300);
}

// A custom resolution takes the memory budget out of the maximum and leaves the device limit. With
// 256 MB a spot light may reach 1024 by default, but 16384 with a custom size. The custom value
// acts as a switch here: 1 is not itself a size limit. Area lights have no budget and get the
// device limit either way.
TEST(ShadowMapSize, MaxSizeIsTheDeviceLimitWithACustomResolution)
{
    ShadowMapDeviceCaps caps = Caps(256);
    // Set above 16384 to show that the maximum for 2D maps stops at 16384 even when the device
    // offers more. The cube limit of 8192 lies below that and passes through unchanged.
    caps.maxRenderTextureSize = 32768;
    caps.maxCubeMapSize = 8192;
    const struct
    {
        LightType type;
        int32_t custom, shift, expected;
    } kCases[] = {
        {LightType::kSpot, 1, 0, 16384},       {LightType::kPoint, 1, 0, 8192},
        {LightType::kSpot, 0, 0, 1024},        {LightType::kDirectional, 0, 0, 2048},
        {LightType::kDirectional, 0, 2, 1024}, {LightType::kPoint, 0, 0, 512},
        {LightType::kArea, 0, 0, 16384},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << "type " << int(c.type) << " custom " << c.custom);
        EXPECT_EQ(MaxShadowMapSize(c.type, c.custom, c.shift, caps), c.expected);
    }
}

// Exact powers must stay as they are, or every map of such a size would double. Zero stays zero
// instead of becoming one; the size function relies on its lower bound to lift that to a usable
// size.
TEST(ShadowMapSize, NextPowerOfTwoSmearsBits)
{
    const int32_t kCases[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {7296, 8192}, {8192, 8192}, {1000, 1024}};
    for (const auto& c : kCases)
        EXPECT_EQ(ShadowNextPowerOfTwo(c[0]), c[1]) << c[0];
}

// A split fraction f lies at near + f x (range - near): 0.3 + 0.25 x 99.7 = 25.225. Slots past the
// last cascade each grow by 1 percent from the range, 100, 101, 102.01, so the table keeps rising
// and no unused cascade has zero depth.
TEST(ShadowMapSplits, TwoAndFourCascadesAndTheUnusedSlots)
{
    ShadowMapSettings settings;
    settings.useCascadedShadowMaps = true;
    settings.shadowCascades = 2;
    settings.shadowCascade2Split = 0.25f;
    settings.shadowCascade4Split = Vector3f(0.1f, 0.2f, 0.5f);
    const struct
    {
        int32_t cascades;
        int32_t expectedCount;
        // Entry i is the near end of cascade i and entry i + 1 its far end, which is why the table
        // holds one entry more than there are cascades.
        float distances[kShadowSplitCount];
        float fractions[kShadowSplitCount];
    } kCases[] = {
        {2, 2, {0.3f, 25.225f, 100.0f, 101.0f, 102.01f}, {0.0f, 0.25f, 1.0f, 1.01f, 1.0201f}},
        {4, 4, {0.3f, 10.27f, 20.24f, 50.15f, 100.0f}, {0.0f, 0.1f, 0.2f, 0.5f, 1.0f}},
        {1, 1, {0.3f, 100.0f, 101.0f, 102.01f, 103.0301f}, {0.0f, 1.0f, 1.01f, 1.0201f, 1.030301f}},
        // Counts the settings never give are one cascade.
        {3, 1, {0.3f, 100.0f, 101.0f, 102.01f, 103.0301f}, {0.0f, 1.0f, 1.01f, 1.0201f, 1.030301f}},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.cascades);
        settings.shadowCascades = c.cascades;
        // A new header for each row, so that slots filled by the four-cascade row cannot make a
        // later row pass.
        HeaderPtr header = NewHeader();
        SetupShadowCascadeSplits(*header, CameraContext(100, 100), LightType::kDirectional, settings);
        EXPECT_EQ(header->m_CascadeCount, c.expectedCount);
        for (int i = 0; i < kShadowSplitCount; ++i)
        {
            // Floats near 100 are about 0.000008 apart, so this tolerance leaves room for several
            // roundings. The fractions are close to 1 and can be held tighter.
            EXPECT_NEAR(header->m_SplitDistances[i], c.distances[i], 1e-4f) << i;
            EXPECT_NEAR(header->m_SplitFractions[i], c.fractions[i], 1e-6f) << i;
        }
    }
}

// Several cascades need a directional light, a perspective camera and the tier setting all at
// once. The first row has all three; each later row takes one away and falls back to a single
// cascade.
TEST(ShadowMapSplits, OnlyDirectionalLightsInPerspectiveWithTierCascadesGetSeveral)
{
    ShadowMapSettings settings;
    settings.useCascadedShadowMaps = true;
    settings.shadowCascades = 4;
    const struct
    {
        LightType type;
        bool orthographic;
        bool tier;
        int32_t expected;
    } kCases[] = {
        {LightType::kDirectional, false, true, 4},  {LightType::kDirectional, true, true, 1},
        {LightType::kDirectional, false, false, 1}, {LightType::kSpot, false, true, 1},
        {LightType::kPoint, false, true, 1},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << int(c.type) << c.orthographic << c.tier);
        settings.useCascadedShadowMaps = c.tier;
        HeaderPtr header = NewHeader();
        SetupShadowCascadeSplits(*header, CameraContext(100, 100, c.orthographic), c.type, settings);
        EXPECT_EQ(header->m_CascadeCount, c.expected);
    }
}

// A cube map tries the native shadow format first, then packed 8-bit colour if it is both
// preferred and renderable, then formats 14, 12 and 15 as the R32, RG32 and R16 flags drop out.
// Without cube rendering it is refused even when the native cube format exists.
TEST(ShadowMapFormat, CubeFormatsFallBackInOrderAndTwoCascadesHalveTheHeight)
{
    const struct
    {
        LightType type;
        int32_t cascades;
        bool cube, nativeCube, packed, rgba8, r32, rg32, r16, native;
        // Whether a map can be made is told by the return value and not by the format: refused
        // rows expect 3, which is also what a native 2D map gets.
        bool ok;
        int32_t format;
        // Two cascades lie side by side, so a 512 wide atlas needs a height of 256, while four
        // fill the square. Refused rows with two cascades keep 512, so the height is halved only
        // once a format has been found.
        int32_t height;
        // Depth textures can be sampled.
        bool depth = true;
    } kCases[] = {
        {LightType::kPoint, 1, false, true, false, true, true, true, true, true, false, 3, 512},
        {LightType::kPoint, 1, true, true, false, true, true, true, true, true, true, kRTFormatShadowmap,
         512},
        {LightType::kPoint, 1, true, false, true, true, true, true, true, true, true, kRTFormatARGB32, 512},
        {LightType::kPoint, 1, true, false, true, false, true, true, true, true, true, 14, 512},
        {LightType::kPoint, 1, true, false, false, true, true, true, true, true, true, 14, 512},
        {LightType::kPoint, 1, true, false, false, true, false, true, true, true, true, 12, 512},
        {LightType::kPoint, 1, true, false, false, true, false, false, true, true, true, 15, 512},
        {LightType::kPoint, 1, true, false, false, true, false, false, false, true, false, 3, 512},
        {LightType::kDirectional, 2, true, false, false, false, false, false, false, true, true, 3, 256},
        {LightType::kDirectional, 4, true, false, false, false, false, false, false, true, true, 3, 512},
        {LightType::kSpot, 1, true, false, false, false, false, false, false, false, true, kRTFormatDepth,
         512},
        // Without comparison sampling or depth textures a 2D map packs its depth into renderable
        // 8-bit colour, and there is none without that; a cube map's colour needs neither.
        {LightType::kSpot, 1, true, false, false, false, false, false, false, false, false, 3, 512, false},
        {LightType::kSpot, 1, false, false, false, true, true, true, true, false, true, kRTFormatARGB32, 512,
         false},
        {LightType::kDirectional, 2, false, false, false, true, false, false, false, false, true,
         kRTFormatARGB32, 256, false},
        {LightType::kDirectional, 2, true, false, false, false, true, true, true, false, false, 3, 512,
         false},
        {LightType::kDirectional, 2, true, false, false, false, false, false, false, false, false, 3, 512,
         false},
        {LightType::kDirectional, 2, true, false, false, false, false, false, false, false, true,
         kRTFormatDepth, 256},
        {LightType::kDirectional, 1, true, false, false, false, false, false, false, true, true, 3, 512,
         false},
        {LightType::kPoint, 1, true, false, false, true, false, false, true, false, true, 15, 512, false},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << "type " << int(c.type) << " format " << c.format);
        ShadowMapDeviceCaps caps;
        caps.renderToCubemap = c.cube;
        caps.nativeCubeShadowMaps = c.nativeCube;
        caps.prefersPackedDepth = c.packed;
        caps.rgba8Renderable = c.rgba8;
        caps.r32FloatRenderable = c.r32;
        caps.rg32FloatRenderable = c.rg32;
        caps.r16FloatRenderable = c.r16;
        caps.nativeShadowMaps = c.native;
        caps.depthTextures = c.depth;
        HeaderPtr header = NewHeader();
        // Size and cascade count must be in the header before the format is chosen, because that
        // step reads them and rewrites the height in place.
        header->m_Width = header->m_Height = 512;
        header->m_CascadeCount = c.cascades;
        EXPECT_EQ(ChooseShadowMapFormat(*header, c.type, caps), c.ok);
        EXPECT_EQ(header->m_ColorFormat, c.format);
        EXPECT_EQ(header->m_Height, c.height);
        EXPECT_EQ(header->m_Width, 512);
        // The cube flag is raised only on success, so a refused point light leaves the header
        // describing a 2D map.
        EXPECT_EQ(header->m_IsCube, c.ok && c.type == LightType::kPoint);
    }
}

// Copies each device capability under its shadow-map name. Neighbouring flags get opposite values
// where possible, so that two swapped fields would show up.
TEST(ShadowMapFormat, DeviceCapsComeFromTheGraphicsCaps)
{
    GraphicsCaps graphics;
    graphics.maxRenderTextureSize = 4096;
    graphics.maxCubeMapSize = 2048;
    graphics.videoMemoryMB = 300.0f;
    graphics.hasRenderToCubemap = true;
    graphics.hasNativeShadowMaps = false;
    graphics.hasNativeCubeShadowMaps = true;
    graphics.hasNativeDepthTexture = false;
    graphics.usesReverseZ = true;
    graphics.usesOpenGLDepthConvention = true;
    graphics.formatCaps[kShadowGraphicsFormatR32F] = kFormatUsageRender;
    // Sampling support is a usage bit too, but not the one asked for. The expected false shows
    // that the render bit itself is tested and not merely whether the caps are non-zero.
    graphics.formatCaps[kShadowGraphicsFormatRG32F] = kFormatUsageSample;
    graphics.formatCaps[kShadowGraphicsFormatR16F] = 0;
    const ShadowMapDeviceCaps caps = GetShadowMapDeviceCaps(graphics);
    EXPECT_EQ(caps.maxRenderTextureSize, 4096);
    EXPECT_EQ(caps.maxCubeMapSize, 2048);
    EXPECT_EQ(caps.videoMemoryMB, 300.0f);
    EXPECT_TRUE(caps.renderToCubemap);
    EXPECT_FALSE(caps.nativeShadowMaps);
    EXPECT_TRUE(caps.nativeCubeShadowMaps);
    EXPECT_FALSE(caps.depthTextures);
    EXPECT_TRUE(caps.reversedDepth);
    EXPECT_TRUE(caps.openGLDepthConvention);
    EXPECT_TRUE(caps.r32FloatRenderable);
    EXPECT_FALSE(caps.rg32FloatRenderable);
    EXPECT_FALSE(caps.r16FloatRenderable);
}

// The matrix sends every point to one place: (0, 0, 0, 1) normally and (0, 0, 1, 1) with reversed
// depth. That is the near end of the depth range in both directions, so the stored depth cannot
// lie in front of the receiver.
TEST(ShadowMapMatrices, TheNoShadowMatrixFollowsTheDepthDirection)
{
    for (bool reversed : {false, true})
    {
        const Matrix4x4f m = NoShadowMatrix(reversed);
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
            {
                float expected = 0.0f;
                if (row == 3 && column == 3)
                    expected = 1.0f;
                // Row 2, column 3 is the z translation, the one element that differs between the
                // two depth directions.
                if (reversed && row == 2 && column == 3)
                    expected = 1.0f;
                EXPECT_EQ(m.Get(row, column), expected) << row << column << reversed;
            }
    }
}

// A group is one view to draw: a produced cascade, one of six cube faces, or the single view of a
// spot light. Each group is cut into jobs as parallelism and range count allow: 300 ranges at
// parallelism 8 give 3 jobs of 100 for each of 2 cascades, 6 in all. At parallelism 1 each group
// stays one job.
TEST(ShadowCasterJobs, SplitsRangesPerGroupAndHasNoJobWithoutRangesOrCascades)
{
    const struct
    {
        LightType type;
        bool cube;
        int32_t ranges, produced, parallelism;
        // The ranges per job are rounded down: 129 ranges in 2 jobs give 64 each, and 2 x 64
        // covers only 128. Multiplying this number by the job count therefore does not always
        // reach the end of the list.
        int32_t jobs, groups, perGroup, perJob;
    } kCases[] = {
        {LightType::kDirectional, false, 300, 2, 1, 2, 2, 1, 300},
        {LightType::kDirectional, false, 300, 2, 8, 6, 2, 3, 100},
        {LightType::kDirectional, false, 100, 4, 8, 4, 4, 1, 100},
        {LightType::kPoint, true, 10, 0, 1, 6, 6, 1, 10},
        {LightType::kSpot, false, 129, 0, 4, 2, 1, 2, 64},
        // Nothing to draw: no job and nothing divided.
        {LightType::kDirectional, false, 0, 2, 1, 0, 0, 0, 0},
        {LightType::kDirectional, false, 300, 0, 1, 0, 0, 0, 0},
        {LightType::kPoint, true, 0, 0, 1, 0, 0, 0, 0},
        {LightType::kSpot, false, 5, 0, 0, 1, 1, 1, 5},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << "type " << int(c.type) << " ranges " << c.ranges << " produced "
                                        << c.produced << " parallelism " << c.parallelism);
        HeaderPtr header = NewHeader();
        header->m_LightType = c.type;
        header->m_IsCube = c.cube;
        // Groups of a directional light follow the cascades actually produced, not the planned
        // count, and zero produced means no jobs. Point and spot lights ignore this field: their
        // rows leave it at zero and still get their groups.
        header->m_ProducedCascadeCount = c.produced;
        // The resize runs for zero ranges as well; only its result is not required then, as there
        // is no storage to be had.
        ASSERT_TRUE(header->m_CasterRanges.resize(size_t(c.ranges)) || c.ranges == 0);
        const ShadowCasterJobSplit split = SplitShadowCasterJobs(*header, c.parallelism);
        EXPECT_EQ(split.jobCount, c.jobs);
        EXPECT_EQ(split.groupCount, c.groups);
        EXPECT_EQ(split.jobsPerGroup, c.perGroup);
        EXPECT_EQ(split.rangesPerJob, c.perJob);
    }
}

// The normal bias is the light's value times the texel size, times 3.65 when filtering is soft:
// 0.4 x 3.65 x 0.5 = 0.73 against 0.4 x 0.5 = 0.2. The first row meets every condition and each
// later row breaks exactly one: quality, tier, device switch, shadow distance or light type.
TEST(ShadowCascadeBias, SoftShadowsScaleTheNormalBiasOnlyWhenEverythingAllowsIt)
{
    ShadowCascadeRecord cascade;
    // The two sizes differ so that the expected factor of 0.5 shows which one scales the bias;
    // using the 0.25 would halve the result.
    cascade.texelSizeX = 0.5f;
    cascade.texelSizeY = 0.25f;
    const struct
    {
        int32_t shadowType, qualityShadows;
        bool tier, softOff;
        float distance;
        float normal;
    } kCases[] = {
        {2, 2, true, false, 40.0f, 0.4f * 3.65f * 0.5f}, {2, 1, true, false, 40.0f, 0.4f * 0.5f},
        {2, 2, false, false, 40.0f, 0.4f * 0.5f},        {2, 2, true, true, 40.0f, 0.4f * 0.5f},
        {2, 2, true, false, 0.0f, 0.4f * 0.5f},          {1, 2, true, false, 40.0f, 0.4f * 0.5f},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.shadowType << c.qualityShadows << c.tier << c.softOff << c.distance);
        HeaderPtr header = NewHeader();
        header->m_LightBias = 0.05f;
        header->m_LightNormalBias = 0.4f;
        header->m_LightShadowType = c.shadowType;
        header->m_QualityShadows = c.qualityShadows;
        header->m_QualityShadowDistance = c.distance;
        header->m_CascadesEnabledForTier = c.tier;
        // Both build flags are on in every row, so they cannot be what holds back the soft scale.
        header->m_BuildHasShadows = header->m_BuildHasSoftShadows = true;
        ShadowMapDeviceCaps caps;
        caps.softShadowsOff = c.softOff;
        // The depth scale goes in negative and the bias comes out positive: 0.05 x 0.02 = 0.001.
        const Vector4f bias = ShadowCascadeBias(*header, cascade, -0.02f, caps);
        EXPECT_FLOAT_EQ(bias.x, 0.05f * 0.02f);
        EXPECT_EQ(bias.y, 1.0f);
        EXPECT_FLOAT_EQ(bias.z, c.normal);
        EXPECT_EQ(bias.w, 0.0f);
    }
}

// The fade is z x distance + w. A fifth of the range of 50 is 10, so z is 1 / 10 = 0.1, and w is 1
// - 45 x 0.1 = -3.5. The sum is 0 at distance 35 and 1 at 45. The width comes from the range and
// not from the fade distance, which would give 9.
TEST(ShadowReceivers, LightShadowDataFadesOverTheLastFifthOfTheRange)
{
    const Vector4f faded = ComputeLightShadowData(1000.0f, 0.75f, 50.0f, 45.0f);
    // One minus the strength of 0.75: the light that is left inside a full shadow.
    EXPECT_FLOAT_EQ(faded.x, 0.25f);
    // The first argument over the range, 1000 / 50.
    EXPECT_FLOAT_EQ(faded.y, 20.0f);
    EXPECT_FLOAT_EQ(faded.z, 0.1f);
    EXPECT_FLOAT_EQ(faded.w, -3.5f);
    // A fade distance of zero and a negative one both switch to fixed values with an infinite y
    // and no slope. The strength in x is still worked out as usual.
    for (float fade : {0.0f, -1.0f})
    {
        const Vector4f none = ComputeLightShadowData(1000.0f, 0.75f, 50.0f, fade);
        EXPECT_FLOAT_EQ(none.x, 0.25f);
        EXPECT_EQ(none.y, kInf);
        EXPECT_EQ(none.z, 0.0f);
        EXPECT_EQ(none.w, 1.0f);
    }
    // No range: no fade instead of a division by zero.
    const Vector4f noRange = ComputeLightShadowData(1000.0f, 1.0f, 0.0f, 10.0f);
    // With a range of 0 the slope would be 1 / 0, so this case must be caught before dividing,
    // although the fade distance of 10 is itself valid.
    EXPECT_EQ(noRange.y, kInf);
    EXPECT_EQ(noRange.w, 1.0f);
}

// The soft-filter taps lie half a texel of the texture read each way; an empty size gives no offset
// (never a division by zero).
TEST(ShadowReceivers, SoftFilterTapsAreHalfATexelOfTheTexture)
{
    const struct
    {
        int32_t width, height;
        float x, y;
    } kCases[] = {
        {2048, 1024, 0.5f / 2048.0f, 0.5f / 1024.0f}, // two cascades side by side
        {512, 512, 0.5f / 512.0f, 0.5f / 512.0f},
        {750, 1334, 0.5f / 750.0f, 0.5f / 1334.0f}, // a screen-sized mask
        {0, 16, 0.0f, 0.5f / 16.0f},
        {-1, 0, 0.0f, 0.0f},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        Vector4f offsets[4];
        ComputeShadowOffsets(c.width, c.height, offsets);
        // The order is part of the result: x changes sign fastest, then y. The four offsets go to
        // consecutive shader vectors, so another order would move each tap to a different slot.
        const float signs[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_FLOAT_EQ(offsets[i].x, signs[i][0] * c.x) << i;
            EXPECT_FLOAT_EQ(offsets[i].y, signs[i][1] * c.y) << i;
            EXPECT_EQ(offsets[i].z, 0.0f) << i;
            EXPECT_EQ(offsets[i].w, 0.0f) << i;
        }
        BuiltinShaderParamValues builtins;
        // Cleared first, so that the 1 expected below can only come from SetShadowOffsets. Without
        // that mark the new values could sit unnoticed in the block.
        builtins.dirty = 0;
        SetShadowOffsets(builtins, c.width, c.height);
        EXPECT_EQ(builtins.dirty, 1);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(builtins.vectors[size_t(kShadowVectorShadowOffsets0) + size_t(i)], offsets[i]) << i;
    }
}

// Depth, screen and cube exclude each other. Screen space wins for any light type, as the last
// point light row shows; otherwise point lights take cube and the others depth. Soft needs shadow
// type 2 and permission, and split spheres need a directional light that casts shadows.
TEST(ShadowReceivers, KeywordsSelectExactlyOneShadowKind)
{
    const struct
    {
        LightType type;
        int32_t shadowType;
        bool splitSpheres, screenSpace, softAllowed;
        bool depth, screen, cube, soft, spheres;
    } kCases[] = {
        {LightType::kDirectional, 2, true, true, true, false, true, false, true, true},
        {LightType::kDirectional, 2, true, false, false, true, false, false, false, true},
        {LightType::kDirectional, 0, true, false, true, true, false, false, false, false},
        {LightType::kSpot, 1, true, false, true, true, false, false, false, false},
        {LightType::kSpot, 2, false, false, true, true, false, false, true, false},
        {LightType::kPoint, 1, false, false, true, false, false, true, false, false},
        {LightType::kPoint, 2, false, true, true, false, true, false, true, false},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(testing::Message()
                     << "type " << int(c.type) << " shadow " << c.shadowType << " screen " << c.screenSpace);
        GlobalShaderPassState pass;
        // Starting with every bit set shows exactly which ones the clear removes: 0x7E0 is bits 5
        // to 10, and all the other keywords must survive.
        pass.keywords.words[0] = 0xFFFFFFFFu;
        ClearShadowKeywords(pass);
        EXPECT_EQ(pass.keywords.words[0], ~0x7E0u);
        SetShadowKeywords(pass, c.type, c.shadowType, c.splitSpheres, c.screenSpace, c.softAllowed);
        const uint32_t w = pass.keywords.words[0];
        EXPECT_EQ((w >> kShadowKeywordDepth) & 1u, c.depth ? 1u : 0u);
        EXPECT_EQ((w >> kShadowKeywordScreen) & 1u, c.screen ? 1u : 0u);
        EXPECT_EQ((w >> kShadowKeywordCube) & 1u, c.cube ? 1u : 0u);
        EXPECT_EQ((w >> kShadowKeywordSoft) & 1u, c.soft ? 1u : 0u);
        EXPECT_EQ((w >> kShadowKeywordSplitSpheres) & 1u, c.spheres ? 1u : 0u);
        // The single-cascade keyword is not decided here; SetCascadeReceiverParams sets it once
        // the cascade count is known.
        EXPECT_EQ((w >> kShadowKeywordSingleCascade) & 1u, 0u);
        EXPECT_EQ(w & ~0x7E0u, ~0x7E0u); // other keywords untouched
    }
}

// The indices are constants in the code while the shaders use names, so a reordered built-in table
// would send values to the wrong vector without any error. Looking up each name catches that.
TEST(ShadowReceivers, TheBuiltinSlotsAreTheNamedOnes)
{
    // The lookups below read these global maps, so they must be built first and destroyed at the
    // end.
    BuildBuiltinParamNameMaps();
    const struct
    {
        const char* name;
        int32_t index;
    } kVectors[] = {
        {"_WorldSpaceLightPos0", kShadowVectorWorldSpaceLightPos0},
        {"_LightPositionRange", kShadowVectorLightPositionRange},
        {"_LightProjectionParams", kShadowVectorLightProjectionParams},
        {"_LightShadowData", kShadowVectorLightShadowData},
        {"durez_LightShadowBias", kShadowVectorLightShadowBias},
        {"_LightSplitsNear", kShadowVectorLightSplitsNear},
        {"_LightSplitsFar", kShadowVectorLightSplitsFar},
        {"durez_ShadowSplitSpheres0", kShadowVectorSplitSpheres0},
        {"durez_ShadowSplitSpheres3", kShadowVectorSplitSpheres0 + 3},
        {"durez_ShadowSplitSqRadii", kShadowVectorSplitSqRadii},
        {"durez_ShadowCascadeScales", kShadowVectorCascadeScales},
    };
    for (const auto& v : kVectors)
    {
        // Minus one is no slot, so a failed lookup cannot match the expected index by chance.
        int index = -1;
        // EXPECT and not ASSERT: the test has to run on to its last line, which destroys the name
        // maps.
        EXPECT_TRUE(FindBuiltinVectorParam(v.name, index)) << v.name;
        EXPECT_EQ(index, v.index) << v.name;
    }
    int matrix = -1;
    EXPECT_TRUE(FindBuiltinMatrixParam("durez_WorldToShadow0", matrix));
    EXPECT_EQ(matrix, kShadowMatrixWorldToShadow0);
    DestroyBuiltinParamNameMaps();
}

// The near vector takes splits 0 to 3 and the far vector splits 1 to 4, so neighbouring cascades
// share a boundary. A cascade's scale is the first column length of matrix 0 over its own: 0.5 /
// 0.25 = 2 for cascade 1 and 0.5 / 0.125 = 4 for cascade 3.
TEST(ShadowReceivers, CascadeParamsWriteSplitsSpheresScalesAndTheSingleCascadeKeyword)
{
    GfxDeviceNull device;
    Matrix4x4f worldToShadow[kShadowMaxCascades] = {};
    for (int i = 0; i < kShadowMaxCascades; ++i)
    {
        worldToShadow[i].m_Data[0] = 0.5f / float(i + 1); // first column length 0.5 / (i + 1)
        // A number of its own in each matrix, so that the upload can be checked slot by slot.
        worldToShadow[i].m_Data[15] = float(i + 1);
    }
    const float splits[kShadowSplitCount] = {0.3f, 5.0f, 10.0f, 20.0f, 40.0f};
    const Vector4f spheres[kShadowMaxCascades] = {
        {1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}};
    for (int32_t count : {1, 2, 4})
    {
        SCOPED_TRACE(count);
        GlobalShaderPassState pass;
        // Two cascades start with the keyword already on, to show that the call also turns it off
        // and does not merely set it for one cascade.
        if (count == 2)
            pass.keywords.words[0] = 1u << kShadowKeywordSingleCascade;
        SetCascadeReceiverParams(device, worldToShadow, count, splits, spheres, pass);
        const BuiltinShaderParamValues& b = device.GetBuiltinParamValues();
        EXPECT_EQ((pass.keywords.words[0] >> kShadowKeywordSingleCascade) & 1u, count < 2 ? 1u : 0u);
        // The matrices past the cascade count are uploaded too, even for a count of 1. Whatever
        // the unused slots hold reaches the shaders, so they must be filled beforehand.
        for (int i = 1; i < kShadowMaxCascades; ++i)
            EXPECT_EQ(b.matrices[kShadowMatrixWorldToShadow0 + i].m_Data[15], float(i + 1));
        const Vector4f nearSplits = b.vectors[kShadowVectorLightSplitsNear];
        const Vector4f farSplits = b.vectors[kShadowVectorLightSplitsFar];
        EXPECT_EQ(nearSplits.x, 0.3f);
        EXPECT_EQ(nearSplits.w, 20.0f);
        EXPECT_EQ(farSplits.x, 5.0f);
        EXPECT_EQ(farSplits.w, 40.0f);
        EXPECT_EQ(b.vectors[kShadowVectorSplitSpheres0 + 2].y, 10.0f);
        const Vector4f radii = b.vectors[kShadowVectorSplitSqRadii];
        // The sphere's w goes through unchanged, 4 and not 16, so the spheres passed in must
        // already hold squared radii.
        EXPECT_EQ(radii.x, 4.0f);
        EXPECT_EQ(radii.w, 16.0f);
        const Vector4f scales = b.vectors[kShadowVectorCascadeScales];
        EXPECT_EQ(scales.x, 1.0f);
        EXPECT_NEAR(scales.y, 2.0f, 1e-5f);
        EXPECT_NEAR(scales.w, 4.0f, 1e-4f);
    }
}

namespace
{
// The job body the tests schedule: notes the header it ran with and writes the produced cascade
// count, as the real job does last.
std::atomic<int> g_JobRuns{0};
// The tests only compare this address and do not read through it, since the header may already be
// gone when they look.
std::atomic<ShadowMapJobHeader*> g_JobHeader{nullptr};
// The header is stored before the counter goes up, so a thread that sees the new count also sees
// the header that belongs to it.
void RecordingShadowMapJob(void* data)
{
    ShadowMapJobHeader* header = static_cast<ShadowMapJobHeader*>(data);
    header->m_ProducedCascadeCount = header->m_CascadeCount;
    g_JobHeader.store(header);
    g_JobRuns.fetch_add(1);
}

// Sets up one directional light with two mesh casters, settings for two cascades and a device that
// can make the map. Each test changes what it is about and calls Prepare, so the defaults here
// must go on yielding a map.
class PrepareShadowMapTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The job's notes are globals shared by all tests in the process, so each test starts them
        // again from nothing.
        g_JobRuns = 0;
        g_JobHeader = nullptr;
        light = NewSharedLightData(kMemRenderer);
        light->m_Type = int32_t(LightType::kDirectional);
        light->m_Shadows.m_Type = 2;
        // Minus one means that the light has no level of its own and follows the quality setting.
        light->m_Shadows.m_Resolution = -1;
        bounds = MinMaxAABB(Vector3f(-1, -1, -1), Vector3f(1, 1, 1));
        scene.lists.resize(1);
        for (int i = 0; i < 2; ++i)
        {
            // Held through pointers so that a renderer keeps its address when the vector grows;
            // the scene is given the raw pointer.
            renderers.push_back(std::make_unique<TestRenderer>(RendererType::kMeshRenderer));
            // The tag comes back later as the node's renderer instance ID, which tells the tests
            // which casters were queued.
            renderers.back()->tag = i;
            scene.lists[0].push_back(scene.Add(renderers.back().get()));
        }
        input.light = light;
        input.casterBounds = &bounds;
        // Taken after the lists are filled. A test that adds another caster has to take the output
        // again.
        input.casters = scene.Output();
        input.screenExtent[0][0] = input.screenExtent[0][1] = 0.5f;
        settings.shadows = 2;
        settings.shadowResolution = 3;
        settings.shadowCascades = 2;
        settings.shadowCascade2Split = 0.25f;
        settings.useCascadedShadowMaps = true;
        settings.shadowProjection = ShadowProjection::kStableFit;
        settings.shadowDistance = 40.0f;
        settings.shadowNearPlaneOffset = 2.0f;
        caps = Caps(1024);
        context = CameraContext(1920, 1080);
        // Two recognisable values, 7 here and 3 in the projection, to be found again in the
        // header's saved matrices.
        context.camera.cameraToWorld.m_Data[12] = 7.0f;
        context.camera.standardProjection.m_Data[5] = 3.0f;
    }
    // Gives back the fixture's own reference. Each header holds another one, so the light outlives
    // a header that is still in use by a job.
    void TearDown() override { light->Release(); }
    // Hands the caller one reference, to be dropped with Release, or null when the light gets no
    // map.
    ShadowMapJobHeader* Prepare()
    {
        return PrepareShadowMap(context, input, settings, caps, RecordingShadowMapJob);
    }

    SharedLightData* light = nullptr;
    MinMaxAABB bounds;
    std::vector<std::unique_ptr<TestRenderer>> renderers;
    TestScene scene;
    ShadowMapLightInput input;
    ShadowMapSettings settings;
    ShadowMapDeviceCaps caps;
    ShadowCullContext context;
};
} // namespace

// Refusal has to leave nothing behind: no job run and no extra reference on the light. The boxes
// are empty at one end only, then at both, because either end alone is enough to mark a box as
// empty.
TEST_F(PrepareShadowMapTest, RefusesLightsWithoutCastersOrAMapTheDeviceCanMake)
{
    const MinMaxAABB emptyMin(Vector3f(kInf, kInf, kInf), Vector3f(1, 1, 1));
    const MinMaxAABB emptyMax(Vector3f(-1, -1, -1), Vector3f(-kInf, -kInf, -kInf));
    const MinMaxAABB empty;
    const TestScene noCasters{{}, {{}}};
    enum Change
    {
        kEmptyMin,
        kEmptyMax,
        kEmptyBox,
        kNoBox,
        kNoCasterNode,
        kPointWithoutCubes,
        kPointWithoutFormats,
    };
    for (Change change :
         {kEmptyMin, kEmptyMax, kEmptyBox, kNoBox, kNoCasterNode, kPointWithoutCubes, kPointWithoutFormats})
    {
        SCOPED_TRACE(int(change));
        ShadowMapLightInput changed = input;
        ShadowMapDeviceCaps changedCaps = caps;
        // The input and the caps are copied for each case, but the light is shared, so a type
        // changed by an earlier case has to be put back.
        light->m_Type = int32_t(LightType::kDirectional);
        switch (change)
        {
            case kEmptyMin:
                changed.casterBounds = &emptyMin;
                break;
            case kEmptyMax:
                changed.casterBounds = &emptyMax;
                break;
            case kEmptyBox:
                changed.casterBounds = &empty;
                break;
            case kNoBox:
                changed.casterBounds = nullptr;
                break;
            case kNoCasterNode:
                changed.casters = noCasters.Output();
                break;
            case kPointWithoutCubes:
                light->m_Type = int32_t(LightType::kPoint);
                changedCaps.renderToCubemap = false;
                break;
            case kPointWithoutFormats:
                light->m_Type = int32_t(LightType::kPoint);
                // The device can still render to a cube map here but has no format for it, so the
                // refusal comes from the format step, later than in the case before.
                changedCaps.nativeCubeShadowMaps = false;
                break;
        }
        EXPECT_EQ(PrepareShadowMap(context, changed, settings, changedCaps, RecordingShadowMapJob), nullptr);
        EXPECT_EQ(g_JobRuns.load(), 0);
        // A header made and refused gave its light reference back.
        EXPECT_EQ(light->GetRefCount(), 1);
    }
    EXPECT_EQ(PrepareShadowMap(context, input, settings, caps, nullptr), nullptr);
}

// With no workers the job runs inside the call, so its results can be checked without waiting for
// a fence.
TEST_F(PrepareShadowMapTest, FillsTheHeaderAndRunsTheJobAtOnceWithoutAJobQueue)
{
    settings.prefer32BitShadowMaps = true;
    caps.reversedDepth = true;
    ShadowMapJobHeader* header = Prepare();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(g_JobRuns.load(), 1);
    EXPECT_EQ(g_JobHeader.load(), header);
    // The job's reference was dropped after it: the caller holds the only one.
    EXPECT_EQ(header->GetRefCount(), 1);
    // One reference belongs to the fixture and one to the header.
    EXPECT_EQ(light->GetRefCount(), 2);
    EXPECT_EQ(header->m_NodeQueue.GetNodeCount(), 2u);
    EXPECT_EQ(header->m_ResolutionShift, 0);
    EXPECT_EQ(header->m_CascadeCount, 2);
    EXPECT_EQ(header->m_Width, 4096);
    // The 4096 square is halved because the two cascades lie side by side.
    EXPECT_EQ(header->m_Height, 2048);
    EXPECT_EQ(header->m_ColorFormat, kRTFormatShadowmap);
    // This format is expected although prefer32BitShadowMaps is set, so that setting alone does
    // not decide the depth format.
    EXPECT_EQ(header->m_DepthFormat, kShadowDepthFormat24);
    EXPECT_FALSE(header->m_IsCube);
    EXPECT_TRUE(header->m_ReversedDepth);
    EXPECT_EQ(header->m_ProjectionMode, ShadowProjection::kStableFit);
    EXPECT_EQ(header->m_SavedCameraToWorld.m_Data[12], 7.0f);
    EXPECT_EQ(header->m_SavedProjection.m_Data[5], 3.0f);
    // The splits use the context's range of 100 and not the quality distance of 40, which would
    // put this one at 0.3 + 0.25 x 39.7 = 10.225.
    EXPECT_NEAR(header->m_SplitDistances[1], 25.225f, 1e-4f);
    EXPECT_NEAR(header->m_SplitDistances[4], 102.01f, 1e-3f);
    for (const Vector4f& sphere : header->m_SplitSpheres)
        EXPECT_EQ(sphere.w, -kInf);
    // Slots 2 and 3 have no cascade and hold the no-shadow matrix. Its z translation is 1 because
    // the caps ask for reversed depth.
    for (int i = 2; i < kShadowMaxCascades; ++i)
    {
        EXPECT_EQ(header->m_WorldToShadow[i].Get(3, 3), 1.0f);
        EXPECT_EQ(header->m_WorldToShadow[i].Get(2, 3), 1.0f);
        EXPECT_EQ(header->m_WorldToShadow[i].Get(0, 0), 0.0f);
    }
    EXPECT_TRUE(header->m_CascadesEnabledForTier);
    EXPECT_EQ(header->m_QualityShadows, 2);
    EXPECT_EQ(header->m_QualityShadowDistance, 40.0f);
    EXPECT_EQ(header->m_NearPlaneOffset, 2.0f);
    EXPECT_EQ(header->m_CameraContext.cullingParameters, nullptr);
    // Drops the last reference to the header, and with it the header's hold on the light.
    header->Release();
    EXPECT_EQ(light->GetRefCount(), 1);
}

// The shift is 3 minus the level, and the light's level wins over the quality level unless it is
// -1. The shift comes before the budget: 8192 >> 2 = 2048 and 8192 >> 3 = 1024, where shifting the
// budgeted 4096 would give half of that. In the last row the custom 1000 becomes 1024 although the
// shift is 3.
TEST_F(PrepareShadowMapTest, TheLightsResolutionOverridesTheQualityLevel)
{
    const struct
    {
        int32_t lightLevel, qualityLevel, custom;
        int32_t shift, size;
    } kCases[] = {
        {-1, 3, -1, 0, 4096}, {-1, 2, -1, 1, 2048},   {1, 3, -1, 2, 2048},
        {0, 3, -1, 3, 1024},  {-1, 0, 1000, 3, 1024},
    };
    // One cascade keeps the map square, so width and height can be compared with the same number.
    settings.shadowCascades = 1;
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << c.lightLevel << " " << c.qualityLevel << " " << c.custom);
        light->m_Shadows.m_Resolution = c.lightLevel;
        light->m_Shadows.m_CustomResolution = c.custom;
        settings.shadowResolution = c.qualityLevel;
        ShadowMapJobHeader* header = Prepare();
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->m_ResolutionShift, c.shift);
        EXPECT_EQ(header->m_Width, c.size);
        EXPECT_EQ(header->m_Height, c.size);
        header->Release();
    }
}

TEST_F(PrepareShadowMapTest, OrthographicCamerasAndPointLightsGetOneCascade)
{
    settings.shadowCascades = 4;
    context.camera.orthographic = true;
    ShadowMapJobHeader* header = Prepare();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->m_CascadeCount, 1);
    EXPECT_EQ(header->m_Height, header->m_Width);
    header->Release();

    // Back to perspective, so that the single cascade below is due to the light type and not to
    // the camera.
    context.camera.orthographic = false;
    light->m_Type = int32_t(LightType::kPoint);
    // The fixture's device has no cube format, and without one the point light would be refused.
    caps.nativeCubeShadowMaps = true;
    header = Prepare();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->m_CascadeCount, 1);
    EXPECT_TRUE(header->m_IsCube);
    // 1920 x 0.5 = 960: 1024, the point budget at 1 GB.
    EXPECT_EQ(header->m_Width, 1024);
    header->Release();
}

// The header carries two references while its job is pending, the caller's and the job's. The
// job's is dropped by a separate release job, so a finished fence does not yet mean that the count
// is back to 1.
TEST_F(PrepareShadowMapTest, TheJobRunsOnAWorkerAndItsReferenceIsDroppedAfterIt)
{
    JobSystemScope jobs(1);
    ShadowMapJobHeader* header = Prepare();
    ASSERT_NE(header, nullptr);
    // The job runs on another thread, so its notes can be read only after this wait.
    SyncFence(header->m_JobFence);
    EXPECT_EQ(g_JobRuns.load(), 1);
    EXPECT_EQ(g_JobHeader.load(), header);
    // The release job follows the job's fence; wait for it with a generous bound.
    for (int i = 0; i < 20000 && header->GetRefCount() != 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // If the wait above ran out, the test fails here instead of hanging.
    EXPECT_EQ(header->GetRefCount(), 1);
    header->Release();
}

namespace
{
// A culling job's output: the caster bounds it writes.
struct BoundsWriter
{
    MinMaxAABB* target = nullptr;
    MinMaxAABB value;
};
// A plain write without a lock: only the culling fence keeps it apart from the reader.
void WriteCasterBounds(void* data)
{
    BoundsWriter& writer = *static_cast<BoundsWriter*>(data);
    *writer.target = writer.value;
}
// Holds the only worker until released (with a generous bound), after telling it started.
struct WorkerHold
{
    // Atomic because the test thread and the worker each poll a flag that the other one sets.
    std::atomic<bool> started{false};
    std::atomic<bool> released{false};
};
// The loop gives up after about a minute, so a test that goes wrong cannot block the worker for
// good.
void HoldWorker(void* data)
{
    WorkerHold& hold = *static_cast<WorkerHold*>(data);
    hold.started = true;
    for (int i = 0; i < 60000 && !hold.released; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
} // namespace

// The caster bounds come from the light's culling jobs: they are read only after the culling fence.
// The only worker is held, so the culling job has not run when the map is asked for; waiting on its
// fence runs it on the calling thread, and the light gets its map.
TEST_F(PrepareShadowMapTest, TheCasterBoundsAreReadAfterTheCullingJobs)
{
    JobSystemScope jobs(1);
    WorkerHold hold;
    // The test waits until this job has started. Otherwise the worker could pick up the culling
    // job first, and the order under test would not be forced.
    JobFence held = ScheduleJobAndReturnFence(HoldWorker, &hold);
    for (int i = 0; i < 60000 && !hold.started; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(hold.started);
    LightCasterCullRecord record;
    // The writer and the record live on the stack, so the culling job must be finished before the
    // test returns; the wait inside Prepare sees to that.
    BoundsWriter writer{&record.casterBounds, bounds};
    ScheduleJobWithFence(record.cullingFence, WriteCasterBounds, &writer);
    input.cullRecord = &record;
    // The box is still a default one at this point, which counts as empty. Reading it before the
    // fence would make PrepareShadowMap refuse the light.
    input.casterBounds = &record.casterBounds;
    ShadowMapJobHeader* header = Prepare();
    // Released only after Prepare has returned, so the worker cannot have run the culling job in
    // the meantime.
    hold.released = true;
    // Comes before the assertion on purpose: a failed ASSERT leaves the function, and the worker
    // would then go on reading a hold that no longer exists.
    SyncFence(held);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(record.casterBounds.min, bounds.min);
    SyncFence(header->m_JobFence);
    header->Release();
}

namespace
{
// Globals, because the callbacks are plain functions registered by address and have no way to
// reach a test's local variables.
std::vector<const RenderNodeCullingOutput*> g_ShadowCullingCalls;
std::vector<size_t> g_ShadowCullingSizes;
std::vector<size_t> g_MeshPrepareCounts;
void RecordShadowCulling(const RenderNodeCullingOutput* casters)
{
    g_ShadowCullingCalls.push_back(casters);
    // The size is copied during the call, as the output behind the pointer need not outlive it.
    // Later only the pointer itself is compared with null.
    g_ShadowCullingSizes.push_back(casters->lists[0].size);
}
// Called with one kind of renderer at a time, so each entry must be a mesh renderer and the count
// covers that kind alone.
void RecordMeshPrepare(BaseRenderer* const* renderers, size_t count, const CullingCallbackData*)
{
    for (size_t i = 0; i < count; ++i)
        EXPECT_EQ(renderers[i]->GetRendererType(), RendererType::kMeshRenderer);
    g_MeshPrepareCounts.push_back(count);
}
} // namespace

// The shadow culling callback sees the whole caster list, 3 entries, while the mesh callback gets
// just the 2 renderers of its kind.
TEST_F(PrepareShadowMapTest, RunsTheShadowCullingAndPerKindPreparationCallbacksOnTheCasters)
{
    renderers.push_back(std::make_unique<TestRenderer>(RendererType::kSpriteRenderer));
    scene.lists[0].push_back(scene.Add(renderers.back().get()));
    // The output taken in SetUp does not include the sprite added above.
    input.casters = scene.Output();
    CallbackArray& culling = GlobalCallbacksGet()[kGlobalCallbackShadowCulling];
    CallbackArray& mesh =
        GlobalCallbacksGet()[kGlobalCallbackRendererKindFirst + size_t(RendererType::kMeshRenderer)];
    ASSERT_TRUE(culling.RegisterWith(&RecordShadowCulling));
    ASSERT_TRUE(mesh.RegisterWith(&RecordMeshPrepare));
    ShadowMapJobHeader* header = Prepare();
    // The callback arrays are global. Both entries are removed before the first assertion that
    // could end the test, or later tests would go on calling them.
    culling.UnregisterWith(&RecordShadowCulling);
    mesh.UnregisterWith(&RecordMeshPrepare);
    ASSERT_NE(header, nullptr);
    header->Release();
    ASSERT_EQ(g_ShadowCullingCalls.size(), 1u);
    ASSERT_NE(g_ShadowCullingCalls[0], nullptr);
    EXPECT_EQ(g_ShadowCullingSizes, (std::vector<size_t>{3}));
    // The two mesh renderers, not the sprite.
    EXPECT_EQ(g_MeshPrepareCounts, (std::vector<size_t>{2}));
    // The notes give their memory back within the test.
    std::vector<const RenderNodeCullingOutput*>().swap(g_ShadowCullingCalls);
    // Swapping with an empty temporary frees the storage, whereas clear would keep the capacity.
    std::vector<size_t>().swap(g_ShadowCullingSizes);
    std::vector<size_t>().swap(g_MeshPrepareCounts);
}

// The caller gives up each header straight away, perhaps before its job has started. Only the
// job's own reference then stands between the job and a freed header.
TEST_F(PrepareShadowMapTest, HeadersTheCallerDropsAtOnceLiveUntilTheirJobIsDone)
{
    constexpr int kHeaders = 64;
    {
        // Two workers let jobs and release jobs of different headers overlap.
        JobSystemScope jobs(2);
        for (int i = 0; i < kHeaders; ++i)
        {
            ShadowMapJobHeader* header = Prepare();
            ASSERT_NE(header, nullptr);
            header->Release(); // the job's reference keeps it alive
        }
        // Every job ran and every release job dropped the last reference (and with it the light's).
        for (int i = 0; i < 20000 && (g_JobRuns.load() != kHeaders || light->GetRefCount() != 1); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The run count alone is not enough, as a job counts itself before its reference is dropped. A
    // light count of 1 shows that all 64 headers are gone, since each of them held the light.
    EXPECT_EQ(g_JobRuns.load(), kHeaders);
    EXPECT_EQ(light->GetRefCount(), 1);
}

// With a culling record the casters are looked up as node indices in the caster scene, and the
// ready-made output is ignored. Nodes 0 and 2 are kept, in that order, while node 1 is in the
// scene but not in the record.
TEST_F(PrepareShadowMapTest, TakesTheCastersFromTheLightsCullingRecord)
{
    renderers.push_back(std::make_unique<TestRenderer>(RendererType::kMeshRenderer));
    renderers.back()->tag = 2;
    scene.Add(renderers.back().get()); // in no visible list of the scene itself
    SceneCullingInput sceneInput;
    // A pointer into the scene's node array, so it is taken after the last Add; a later one could
    // move the array.
    sceneInput.lists[0].nodes = scene.nodes.data();
    sceneInput.lists[0].count = scene.nodes.size();
    LightCasterCullRecord record;
    // The caster culling kept nodes 0 and 2 (its fence is already complete).
    record.storage[0].push_back(0u);
    record.storage[0].push_back(2u);
    // The scene has 3 nodes, so index 99 must be dropped before it is used to read one. That
    // leaves 2 queued nodes out of 3 indices.
    record.storage[0].push_back(99u); // outside the scene: never a node
    // Points into the storage filled above, so nothing may be added to it after this line.
    record.visible[0].indices = record.storage[0].data();
    record.visible[0].count = record.storage[0].size();
    record.visible[0].capacity = record.storage[0].size();
    input.cullRecord = &record;
    input.casterScene = &sceneInput;
    input.casters = RenderNodeCullingOutput(); // not read
    ShadowMapJobHeader* header = Prepare();
    ASSERT_NE(header, nullptr);
    ASSERT_EQ(header->m_NodeQueue.GetNodeCount(), 2u);
    // The instance IDs are the renderers' tags, 0 and 2, which shows that the right nodes were
    // queued and not just the right number.
    EXPECT_EQ(header->m_NodeQueue.GetNode(0).rendererInstanceID, 0);
    EXPECT_EQ(header->m_NodeQueue.GetNode(1).rendererInstanceID, 2);
    header->Release();
}
