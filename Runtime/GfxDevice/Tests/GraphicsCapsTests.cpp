// The capabilities record: the start-up requirement check, the derived render paths, the format
// usages, fallback chains and the script queries with numbers from outside the tables.
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "Runtime/GfxDevice/TextureFormatSampling.h"
#include "Runtime/Shaders/GraphicsCapsScriptBindings.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
GraphicsCaps GLCaps(GfxDeviceRenderer renderer, int level, int major, int minor, bool srgb = true)
{
    GraphicsCaps caps;
    caps.renderer = renderer;
    caps.rendererString = "Scripted GPU";
    caps.gles.level = level;
    caps.gles.majorVersion = major;
    caps.gles.minorVersion = minor;
    caps.hasSRGBReadWrite = srgb;
    return caps;
}

std::map<int, int> g_Chain;
int ScriptedFallback(int format)
{
    auto it = g_Chain.find(format);
    return it != g_Chain.end() ? it->second : 0;
}

// The capabilities record is process-wide; each test that changes it puts it back.
struct SavedCaps
{
    GraphicsCaps saved = GetGraphicsCaps();
    ~SavedCaps() { GetGraphicsCaps() = saved; }
};
} // namespace

// A record no device has filled: the values of a device that has said nothing.
TEST(GraphicsCaps, TheDefaultsOfARecordNoDeviceFilled)
{
    const GraphicsCaps caps;
    EXPECT_EQ(caps.rendererID, 0u);
    EXPECT_EQ(caps.vendorID, 0u);
    EXPECT_EQ(caps.shaderCaps, 1u);
    EXPECT_EQ(caps.activeTier, 2);
    EXPECT_EQ(caps.maxTextureSize, 256);
    EXPECT_EQ(caps.maxCubeMapSize, 64);
    EXPECT_EQ(caps.maxRenderTextureSize, 128);
    struct Flag
    {
        const char* name;
        bool value;
        bool expected;
    };
    const Flag flags[] = {
        {"hasMipLevelBias", caps.hasMipLevelBias, true},
        {"hasMultiSampledMultiview", caps.hasMultiSampledMultiview, false},
        {"hasMemorylessDepthFlag", caps.hasMemorylessDepthFlag, false},
        {"hasNPOTFormatRestriction", caps.hasNPOTFormatRestriction, false},
        {"hasFamily3v2Features", caps.hasFamily3v2Features, false},
        {"hasRenderTargetReadback", caps.hasRenderTargetReadback, true},
        {"hasCubeShadows", caps.hasCubeShadows, true},
        {"hasShadows", caps.hasShadows, true},
        {"hasNativeShadowMaps", caps.hasNativeShadowMaps, true},
        {"hasRawShadowDepthSampling", caps.hasRawShadowDepthSampling, false},
        {"hasRenderTargetArrayIndexFromAnyShader", caps.hasRenderTargetArrayIndexFromAnyShader, false},
        {"hasStencilInDepthTexture", caps.hasStencilInDepthTexture, false},
        {"hasRenderTargetStencil", caps.hasRenderTargetStencil, false},
        {"hasGraphicsJobs", caps.hasGraphicsJobs, false},
        {"hasNativeGraphicsJobs", caps.hasNativeGraphicsJobs, false},
        {"hasBlendMinMax", caps.hasBlendMinMax, true},
        {"has32BitIndexBuffer", caps.has32BitIndexBuffer, true},
        {"hasMirrorOnce", caps.hasMirrorOnce, true},
    };
    for (const Flag& f : flags)
        EXPECT_EQ(f.value, f.expected) << f.name;
    EXPECT_EQ(caps.singlePassStereo, 0);
    EXPECT_EQ(caps.attenuationFormat, -1);
    const int32_t formats[6] = {4, 8, 48, 92, 90, 141};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(caps.defaultFormats[i], formats[i]) << i;
}

// A compressed format needs decoding exactly when the device cannot sample the graphics format of
// the asked colour space; uncompressed formats never do, whatever the device reports.
TEST(GraphicsCaps, WhichTextureFormatsNeedDecodingBeforeSampling)
{
    SavedCaps keep;
    const int etc2Linear = GetGraphicsFormat(kTexFormatETC2_RGBA, false);
    const int etc2Srgb = GetGraphicsFormat(kTexFormatETC2_RGBA, true);
    ASSERT_EQ(etc2Srgb, 123);
    ASSERT_NE(etc2Linear, etc2Srgb);
    struct Case
    {
        const char* what;
        TextureFormat format;
        bool sRGB;
        int sampled; // the one graphics format the device samples (0: none)
        bool needs;
    };
    const Case cases[] = {
        {"uncompressed, nothing sampled", kTexFormatRGBA32, true, 0, false},
        {"compressed, nothing sampled", kTexFormatETC2_RGBA, false, 0, true},
        {"linear asked, linear sampled", kTexFormatETC2_RGBA, false, etc2Linear, false},
        {"sRGB asked, only linear sampled", kTexFormatETC2_RGBA, true, etc2Linear, true},
        {"sRGB asked, sRGB sampled", kTexFormatETC2_RGBA, true, etc2Srgb, false},
        {"linear asked, only sRGB sampled", kTexFormatETC2_RGBA, false, etc2Srgb, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GraphicsCaps& caps = GetGraphicsCaps();
        std::fill(std::begin(caps.formatCaps), std::end(caps.formatCaps), 0u);
        if (c.sampled != 0)
            caps.formatCaps[c.sampled] = kFormatUsageSample;
        EXPECT_EQ(TextureFormatNeedsDecompression(c.format, c.sRGB), c.needs);
    }
}

TEST(GraphicsCaps, TheRequirementCheck)
{
    const GfxDeviceRenderer es2 = GfxDeviceRenderer::OpenGLES20;
    const GfxDeviceRenderer es3 = GfxDeviceRenderer::OpenGLES3;
    const GfxDeviceRenderer core = GfxDeviceRenderer::OpenGLCore;
    struct Case
    {
        GraphicsCaps caps;
        bool linear;
        const char* message;
    };
    const Case cases[] = {
        {GLCaps(es3, 2, 3, 0), true, ""},
        {GLCaps(es3, 2, 0, 0), false, "Your GPU (Scripted GPU) or driver doesn't support OpenGL ES 3"},
        {GLCaps(es3, 2, 2, 0), false,
         "OpenGL ES 3.0 is required. Your GPU (Scripted GPU) or OpenGL ES drivers only supports OpenGL 2.0"},
        {GLCaps(es3, 3, 3, 0), false,
         "OpenGL ES 3.1 is required. Your GPU (Scripted GPU) or OpenGL ES drivers only supports OpenGL 3.0"},
        {GLCaps(es3, 4, 3, 2), false, ""},
        {GLCaps(es2, 1, 2, 0), false, ""},
        {GLCaps(es2, 1, 1, 1), false,
         "OpenGL ES 2.0 is required. Your GPU (Scripted GPU) or OpenGL ES drivers only supports OpenGL 1.1"},
        {GLCaps(core, 12, 3, 1), false,
         "OpenGL 3.2 is required. Your GPU (Scripted GPU) or OpenGL drivers only supports OpenGL 3.1"},
        {GLCaps(core, 12, 4, 6), false, ""},
        // Linear rendering needs sRGB support, except on the null device; gamma does not.
        {GLCaps(es3, 2, 3, 0, false), true,
         "Your GPU (Scripted GPU) or driver doesn't support linear rendering"},
        {GLCaps(es3, 2, 3, 0, false), false, ""},
        {GLCaps(GfxDeviceRenderer::Null, 0, 0, 0, false), true, ""},
        {GLCaps(GfxDeviceRenderer::Metal, 0, 0, 0, true), true, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GraphicsCapsCheckRequirements(c.caps, c.linear), c.message)
            << int(c.caps.renderer) << " level " << c.caps.gles.level;
}

TEST(GraphicsCaps, RenderPathsFromShadersFormatsTargetsAndMemory)
{
    struct Case
    {
        uint32_t shaderCaps;
        bool renderable144;
        int targets;
        int memoryMB;
        bool prePass, deferred;
        GfxDeviceRenderer renderer = GfxDeviceRenderer::OpenGLES3;
    };
    const Case cases[] = {
        {0x80, true, 4, 0, true, true}, // memory not reported
        {0x80, true, 4, 450, true, true},
        {0x80, true, 4, 449, false, false},
        {0x80, true, 3, 1024, true, false}, // deferred shading needs four targets
        {0x00, true, 8, 1024, false, false},
        {0x80, false, 8, 1024, false, false},
        // OpenGL ES 2.0 with the draw-buffers extension: the legacy path only.
        {0x80, true, 8, 1024, true, false, GfxDeviceRenderer::OpenGLES20},
    };
    for (const Case& c : cases)
    {
        GraphicsCaps caps;
        caps.renderer = c.renderer;
        caps.shaderCaps = c.shaderCaps;
        caps.maxRenderTargets = c.targets;
        caps.formatCaps[144] = c.renderable144 ? kFormatUsageRender : 0;
        GraphicsCapsComputeRenderPaths(caps, c.memoryMB);
        EXPECT_EQ(caps.hasPrePassRenderLoop, c.prePass) << c.memoryMB;
        EXPECT_EQ(caps.hasDeferredRenderLoop, c.deferred) << c.targets;
    }
}

TEST(GraphicsCaps, FormatUsagesFromTheTextureAndRenderTextureTables)
{
    GraphicsCaps caps;
    EXPECT_EQ(caps.formatCaps[10], 0x112u);
    EXPECT_EQ(caps.formatCaps[142], 0xFFFFFFFFu);
    uint8_t usages[kTextureFormatCount] = {};
    bool renderable[kRenderTextureFormatCount] = {};
    usages[4] = 0x01;     // texture format 4: graphics formats 8 (linear) and 4 (sRGB)
    usages[9] = 0x20;     // texture format 9: 21 alone
    renderable[1] = true; // render-texture format 1: 144
    renderable[0] = true; // render-texture format 0: 8 and 4
    GraphicsCapsFillFormatCaps(caps, 0x400, usages, renderable);
    EXPECT_EQ(caps.formatCaps[8], 0x512u | kFormatUsageSample | kFormatUsageRender);
    EXPECT_EQ(caps.formatCaps[4], 0x512u | kFormatUsageSample | kFormatUsageRender);
    EXPECT_EQ(caps.formatCaps[21], 0x532u);
    EXPECT_EQ(caps.formatCaps[144], 0x512u | kFormatUsageRender);
    EXPECT_EQ(caps.formatCaps[142], 0x512u);
    EXPECT_EQ(TextureFormatLinearGraphicsFormat(4), 8);
    EXPECT_EQ(RenderTextureFormatLinearGraphicsFormat(26), 86);
    for (int outside : {-1, kTextureFormatCount})
        EXPECT_EQ(TextureFormatLinearGraphicsFormat(outside), 0);
    for (int outside : {-1, kRenderTextureFormatCount})
        EXPECT_EQ(RenderTextureFormatLinearGraphicsFormat(outside), 0);
}

TEST(GraphicsCaps, FallbackChainsEndAndNeverLoop)
{
    GraphicsCaps caps;
    for (uint32_t& usages : caps.formatCaps)
        usages = 0;
    caps.formatCaps[12] = kFormatUsageSample;
    g_Chain = {{10, 11}, {11, 12}, {20, 21}, {21, 20}, {30, 30}, {40, 200}};
    SetGraphicsFormatFallback(&ScriptedFallback);
    EXPECT_EQ(GraphicsCapsFindFallbackFormat(caps, 10, 0), 12);
    EXPECT_TRUE(GraphicsCapsIsFormatSupported(caps, 10, 0, 1));
    EXPECT_FALSE(GraphicsCapsIsFormatSupported(caps, 10, 0, 0));
    EXPECT_FALSE(GraphicsCapsIsFormatSupported(caps, 10, 0, 2));
    EXPECT_EQ(GraphicsCapsFindFallbackFormat(caps, 20, 0), 0); // comes back to the start
    EXPECT_FALSE(GraphicsCapsIsFormatSupported(caps, 20, 0, 1));
    EXPECT_EQ(GraphicsCapsFindFallbackFormat(caps, 30, 0), 0); // falls back to itself
    EXPECT_EQ(GraphicsCapsFindFallbackFormat(caps, 40, 0), 0); // a fallback outside the table ends it
    EXPECT_EQ(GraphicsCapsFindFallbackFormat(caps, 0, 0), 0);
    for (int format : {-1, kGraphicsFormatCount, 1 << 30})
    {
        EXPECT_EQ(GraphicsCapsFindFallbackFormat(caps, format, 0), 0);
        EXPECT_FALSE(GraphicsCapsIsFormatSupported(caps, format, 0, 1));
    }
    for (int usage : {-1, 32, 100})
        EXPECT_FALSE(GraphicsCapsIsFormatSupported(caps, 12, usage, 1));
    SetGraphicsFormatFallback(nullptr);
    EXPECT_EQ(GraphicsCapsFindFallbackFormat(caps, 10, 0), 0);
    g_Chain.clear();
}

TEST(GraphicsCaps, ScriptQueriesReadTheRecordAndRefuseNumbersOutside)
{
    SavedCaps keep;
    GraphicsCaps& caps = GetGraphicsCaps();
    caps = GraphicsCaps();
    caps.renderer = GfxDeviceRenderer::OpenGLES3;
    caps.uvStartsAtBottom = true;
    caps.shaderCaps = 0x4000 | 0x10CEEB;
    caps.maxRenderTargets = 4;
    caps.copyTextureSupport = 31;
    for (uint32_t& usages : caps.formatCaps)
        usages = 0;
    caps.formatCaps[8] = kFormatUsageSample | kFormatUsageRender;
    caps.formatCaps[69] = kFormatUsageSample;
    EXPECT_EQ(ScriptingGraphicsCaps::GetGraphicsDeviceType(), 11);
    EXPECT_FALSE(ScriptingGraphicsCaps::GetGraphicsUVStartsAtTop());
    EXPECT_TRUE(ScriptingGraphicsCaps::SupportsComputeShaders());
    EXPECT_EQ(ScriptingGraphicsCaps::GetGraphicsShaderLevel(), 45);
    EXPECT_EQ(ScriptingGraphicsCaps::SupportedRenderTargetCount(), 4);
    EXPECT_EQ(ScriptingGraphicsCaps::GetCopyTextureSupport(), 31);
    EXPECT_TRUE(ScriptingGraphicsCaps::HasRenderTexture(0));  // RGBA8 into format 8
    EXPECT_FALSE(ScriptingGraphicsCaps::HasRenderTexture(4)); // format 69 samples only
    EXPECT_TRUE(ScriptingGraphicsCaps::SupportsTextureFormat(4));
    EXPECT_TRUE(ScriptingGraphicsCaps::SupportsTextureFormat(7));
    EXPECT_FALSE(ScriptingGraphicsCaps::SupportsTextureFormat(9));
    EXPECT_TRUE(ScriptingGraphicsCaps::IsFormatSupported(8, 0));
    EXPECT_TRUE(ScriptingGraphicsCaps::IsFormatSupported(8, 3));
    EXPECT_FALSE(ScriptingGraphicsCaps::IsFormatSupported(69, 3));
    EXPECT_FALSE(ScriptingGraphicsCaps::IsFormatSupported(0, 0));
    // Through the fallback chain an uncompressed format counts when its fallback samples; a
    // compressed one only when it samples itself.
    SetGraphicsFormatFallback([](int format) { return format == 97 || format == 69 || format == 7 ? 8 : 0; });
    EXPECT_TRUE(ScriptingGraphicsCaps::SupportsTextureFormat(3));   // RGB24 (7) falls back to 8
    EXPECT_FALSE(ScriptingGraphicsCaps::SupportsTextureFormat(10)); // DXT1 (97) is not decompressed
    caps.formatCaps[97] = kFormatUsageSample;
    EXPECT_TRUE(ScriptingGraphicsCaps::SupportsTextureFormat(10));
    SetGraphicsFormatFallback(nullptr);
    for (int rt : {-1, kRenderTextureFormatCount, 0x7FFFFFFF})
        EXPECT_FALSE(ScriptingGraphicsCaps::HasRenderTexture(rt)) << rt;
    for (int tf : {-5, 35, kTextureFormatCount, 1000})
        EXPECT_FALSE(ScriptingGraphicsCaps::SupportsTextureFormat(tf)) << tf;
    for (int gf : {-1, kGraphicsFormatCount, int(0x80000000u)})
        EXPECT_FALSE(ScriptingGraphicsCaps::IsFormatSupported(gf, 0)) << gf;
    for (int usage : {-1, 32, 1 << 20})
        EXPECT_FALSE(ScriptingGraphicsCaps::IsFormatSupported(8, usage)) << usage;
}

namespace
{
// Longer than a string keeps inline, so it is a block of its own that the release hands back.
constexpr char kRendererAtExit[] = "Renderer named at start-up and released at exit";

// Run at exit after every static destructor registered later, as a graphics device made before the
// record's first use is destroyed at exit: the record is still whole, and its strings are released
// once. Leaves with 0 when both hold.
void ReleaseCapsStringsAtExit()
{
    GraphicsCaps& caps = GetGraphicsCaps();
    const bool intact = std::strcmp(caps.rendererString.c_str(), kRendererAtExit) == 0;
    GraphicsCapsReleaseStrings(caps);
    const bool released = caps.rendererString.empty() && caps.vendorString.empty();
    _exit(intact && released ? 0 : 3);
}
} // namespace

// A fresh process (the child re-runs this test alone) registers its exit work before the record's
// first use, so the record, were it an ordinary static, would be destroyed before that work runs.
TEST(GraphicsCapsDeathTest, TheRecordOutlivesStaticDestructorsThatReleaseItsStrings)
{
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atexit(&ReleaseCapsStringsAtExit);
            GetGraphicsCaps().rendererString = kRendererAtExit;
            GetGraphicsCaps().vendorString = "Vendor named at start-up, also a block of its own";
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
