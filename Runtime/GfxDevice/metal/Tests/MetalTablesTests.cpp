// The Metal device's pure tables: formats, vertex formats, store actions and capabilities by device
// profile.

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GfxDevice/Formats/GraphicsFormatInfo.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/metal/MetalCaps.h"
#include "Runtime/GfxDevice/metal/MetalCommandBuffers.h"
#include "Runtime/GfxDevice/metal/MetalFormats.h"

namespace
{
TEST(MetalFormats, TextureFormatsMapWithTheirUploadFormats)
{
    const struct
    {
        uint32_t format;
        int colorSpace;
        uint32_t pixel;
        uint32_t upload;
    } cases[] = {
        {3, 1, 71, 4},    {3, 0, 70, 4},    {2, 0, 42, 13},   {2, 1, 42, 13}, {48, 0, 204, 48},
        {54, 0, 204, 54}, {48, 1, 186, 48}, {54, 1, 186, 54}, {4, 2, 70, 4},  {14, 1, 81, 14},
        {1, 1, 1, 1},     {30, 1, 161, 30}, {10, 0, 0, 10},   {60, 0, 0, 60}, {64, 0, 0, 64},
        {63, 1, 11, 63},  {6, 0, 125, 6},   {47, 1, 179, 47},
    };
    for (const auto& c : cases)
    {
        uint32_t upload = 999;
        EXPECT_EQ(MetalPixelFormatForTextureFormat(c.format, c.colorSpace, &upload), c.pixel) << c.format;
        EXPECT_EQ(upload, c.upload) << c.format;
    }
}

// Colour surfaces are asked for in graphics formats: each render-texture format's linear and sRGB
// graphics formats come back as a render-texture format of the same pixel formats; a format no
// render texture uses, and none, give -1.
TEST(MetalFormats, GraphicsFormatsOfColourSurfacesMapBackToTheirRenderTextureFormats)
{
    int mapped = 0;
    for (int format = 0; format < 28; ++format)
    {
        for (bool sRGB : {false, true})
        {
            const int graphics = GetGraphicsFormatForRenderTextureFormat(format, sRGB);
            if (graphics == 0)
                continue;
            SCOPED_TRACE(testing::Message() << "format " << format << " sRGB " << sRGB);
            const int back = MetalRenderTextureFormatForGraphicsFormat(graphics);
            ASSERT_GE(back, 0);
            EXPECT_EQ(MetalPixelFormatForRenderTextureFormat(back, sRGB),
                      MetalPixelFormatForRenderTextureFormat(format, sRGB));
            ++mapped;
        }
    }
    EXPECT_GT(mapped, 20);
    EXPECT_EQ(MetalRenderTextureFormatForGraphicsFormat(0), -1);
    EXPECT_EQ(MetalRenderTextureFormatForGraphicsFormat(-3), -1);
    EXPECT_EQ(MetalRenderTextureFormatForGraphicsFormat(100000), -1);
}

TEST(MetalFormats, RenderTextureDepthAndReadbackFormats)
{
    for (int unsupported : {1, 3, 21})
        EXPECT_EQ(MetalPixelFormatForRenderTextureFormat(unsupported, false), 0u);
    EXPECT_EQ(MetalPixelFormatForRenderTextureFormat(0, true), 81u);
    EXPECT_EQ(MetalPixelFormatForRenderTextureFormat(7, false), 70u);
    EXPECT_EQ(MetalPixelFormatForRenderTextureFormat(27, true), 555u);
    EXPECT_EQ(MetalPixelFormatForRenderTextureFormat(28, false), 0u);
    EXPECT_EQ(MetalPixelFormatForRenderTextureFormat(-1, false), 0u);
    EXPECT_EQ(MetalDepthPixelFormat(0), 0u);
    EXPECT_EQ(MetalDepthPixelFormat(1), 252u);
    EXPECT_EQ(MetalStencilPixelFormat(1), 0u);
    EXPECT_EQ(MetalStencilPixelFormat(2), 253u);
    // The depth graphics formats render textures ask for: D16, D24, D24S8, D32, D32S8.
    const struct
    {
        int format;
        uint32_t stencil;
    } graphicsDepth[] = {{90, 0u}, {91, 0u}, {92, 253u}, {93, 0u}, {94, 253u}};
    for (const auto& c : graphicsDepth)
    {
        EXPECT_EQ(MetalDepthPixelFormat(c.format), 252u) << c.format;
        EXPECT_EQ(MetalStencilPixelFormat(c.format), c.stencil) << c.format;
    }
    EXPECT_EQ(MetalReadbackTextureFormat(71), 4u);
    EXPECT_EQ(MetalReadbackTextureFormat(115), 17u);
    EXPECT_EQ(MetalReadbackTextureFormat(80), 14u);
}

TEST(MetalFormats, SizesBlocksAndSets)
{
    EXPECT_EQ(MetalPixelFormatBytesPerPixel(1), 1u); // A8 has its one byte
    EXPECT_EQ(MetalPixelFormatBytesPerPixel(70), 4u);
    EXPECT_EQ(MetalPixelFormatBytesPerPixel(552), 8u);
    EXPECT_EQ(MetalPixelFormatBytesPerPixel(125), 16u);
    EXPECT_EQ(MetalPixelFormatBytesPerPixel(204), 0u); // compressed: read-backs are refused
    EXPECT_EQ(MetalPixelFormatBlockSize(160), 16u);
    EXPECT_EQ(MetalPixelFormatBlockSize(166), 8u);
    EXPECT_EQ(MetalPixelFormatBlockSize(178), 4u);
    EXPECT_EQ(MetalPixelFormatBlockSize(216), 10u);
    EXPECT_EQ(MetalPixelFormatBlockSize(201), 1u);
    EXPECT_EQ(MetalPixelFormatBlockSize(70), 1u);
    EXPECT_TRUE(MetalIsRenderableColorFormat(53));
    EXPECT_FALSE(MetalIsBlendableFormat(53));
    EXPECT_FALSE(MetalIsBlendableFormat(125));
    EXPECT_FALSE(MetalIsRenderableColorFormat(553));
    EXPECT_TRUE(MetalIsBlendableFormat(554));
}

TEST(MetalFormats, VertexAndAttributeFormats)
{
    EXPECT_EQ(MetalVertexFormatForChannel(1, 1), 0u); // no single half
    EXPECT_EQ(MetalVertexFormatForChannel(0, 1), 28u);
    EXPECT_EQ(MetalVertexFormatForChannel(3, 4), 9u);
    EXPECT_EQ(MetalVertexFormatForChannel(12, 2), 33u);
    EXPECT_EQ(MetalVertexFormatForChannel(13, 2), 0u);
    EXPECT_EQ(MetalVertexFormatForChannel(0, 0), 0u);
    EXPECT_EQ(MetalVertexFormatForDataType(5), 30u);
    EXPECT_EQ(MetalVertexFormatForDataType(16), 0u);
    EXPECT_EQ(MetalVertexFormatForDataType(52), 3u);
    uint32_t format = 99;
    EXPECT_EQ(MetalAttributeFormatForDataType(5, &format), 16u);
    EXPECT_EQ(format, 30u);
    EXPECT_EQ(MetalAttributeFormatForDataType(100, &format), 0u);
    EXPECT_EQ(format, 0u);
    EXPECT_EQ(MetalAttributeFormatForDataType(15, &format), 64u); // float4x4
    EXPECT_EQ(MetalAttributeFormatForDataType(18, &format), 8u);  // half3: 6 rounded up
}

TEST(MetalStoreActions, TableOverResolveAndFlags)
{
    using S = mtl::StoreAction;
    const struct
    {
        int store;
        uint32_t flags;
        bool resolve;
        bool storeAndResolve;
        S expected;
    } cases[] = {
        {0, 0, false, true, S::Store},
        {1, 0, false, true, S::Store},
        {2, 0, false, true, S::Store},
        {3, 0, false, true, S::DontCare},
        {0, 0, true, true, S::StoreAndMultisampleResolve},
        {0, 0, true, false, S::MultisampleResolve},
        {1, 0, true, true, S::MultisampleResolve},
        {3, 0, true, true, S::MultisampleResolve},
        {2, 0, true, false, S::MultisampleResolve},
        {1, kMetalSurfaceResolveOnly, true, false, S::Store},
        {1, kMetalSurfaceResolveOnly, true, true, S::MultisampleResolve},
        {7, 0, false, true, S::DontCare},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MetalStoreActionFor(c.store, c.flags, c.resolve, c.storeAndResolve), c.expected)
            << c.store << " " << c.flags << " " << c.resolve << " " << c.storeAndResolve;
}

class MetalCapsTable : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mtl::KitReset();
        mtl::KitSetEnabled(true);
    }
    void TearDown() override { mtl::KitReset(); }
    void Fill(const mtl::DeviceProfile& profile, int systemVersion)
    {
        mtl::KitSetDeviceProfile(profile);
        const mtl::Device device = mtl::CreateSystemDefaultDevice();
        MetalPlatformInfo platform;
        platform.systemVersion = systemVersion;
        caps = GraphicsCaps();
        FillMetalCaps(device, platform, caps, metal);
    }
    GraphicsCaps caps;
    GraphicsCapsMetal metal;
};

TEST_F(MetalCapsTable, TextureSizesAndTargetsFollowTheFeatureSets)
{
    mtl::DeviceProfile a8;
    a8.name = "Apple A8 GPU";
    a8.featureSets = {0, 1};
    Fill(a8, 90300);
    EXPECT_EQ(caps.maxTextureSize, 4096);
    EXPECT_EQ(caps.maxRenderTargets, 8);
    EXPECT_TRUE(metal.isOS9OrLater);
    EXPECT_FALSE(metal.isOS10OrLater);
    EXPECT_TRUE(metal.lacksFamily3Features);
    EXPECT_FALSE(caps.hasMemorylessSurfaces);
    EXPECT_FALSE(caps.hasWideColorGamut) << "no extended-range formats before 10.0";

    a8.featureSets = {0, 1, 5};
    Fill(a8, 100000);
    EXPECT_EQ(caps.maxTextureSize, 8192);
    EXPECT_TRUE(metal.hasFamily1v3Features);
    EXPECT_TRUE(caps.hasMemorylessSurfaces);
    EXPECT_TRUE(caps.hasWideColorGamut);

    mtl::DeviceProfile a9;
    a9.featureSets = {4};
    Fill(a9, 100000);
    EXPECT_EQ(caps.maxTextureSize, 16384);
    EXPECT_EQ(caps.maxRenderTargets, 4);
    EXPECT_TRUE(metal.hasFamily3v1Features);
    EXPECT_FALSE(metal.hasFamily3v2Features);
    EXPECT_FALSE(metal.lacksFamily3Features);
    EXPECT_EQ(caps.shaderCaps, 0x0010CEEBu);
}

// Every feature set draws instanced and reads compute buffers in vertex functions, so mesh
// particles (and other instanced draws) take their instanced path on the device.
TEST_F(MetalCapsTable, EveryFeatureSetDrawsInstancedFromVertexStageBuffers)
{
    const std::vector<std::vector<int>> sets = {{}, {0, 1}, {0, 1, 5}, {4}, {4, 7}};
    for (const std::vector<int>& featureSets : sets)
    {
        mtl::DeviceProfile profile;
        profile.featureSets = featureSets;
        Fill(profile, 110000);
        EXPECT_TRUE(caps.hasInstancing) << featureSets.size();
        EXPECT_NE(caps.shaderCaps & 0x800u, 0u) << featureSets.size();
        EXPECT_NE(caps.shaderCaps & 0x4000u, 0u) << featureSets.size();
        EXPECT_EQ(caps.maxVertexProgramBuffers, 31) << featureSets.size();
    }
}

TEST_F(MetalCapsTable, VendorWordsAnyCase)
{
    const struct
    {
        const char* name;
        bool apple, intel, amd, nvidia;
    } cases[] = {{"APPLE A12", true, false, false, false},
                 {"aPpLe silicon", true, false, false, false},
                 {"Intel Iris", false, true, false, false},
                 {"AMD Radeon", false, false, true, false},
                 {"NVIDIA GeForce", false, false, false, true}};
    for (const auto& c : cases)
    {
        mtl::DeviceProfile profile;
        profile.name = c.name;
        Fill(profile, 110000);
        EXPECT_EQ(metal.isApple, c.apple) << c.name;
        EXPECT_EQ(metal.isIntel, c.intel) << c.name;
        EXPECT_EQ(metal.isAMD, c.amd) << c.name;
        EXPECT_EQ(metal.isNVIDIA, c.nvidia) << c.name;
        EXPECT_EQ(caps.rendererString, c.name);
    }
    mtl::DeviceProfile intel;
    intel.name = "Intel HD";
    Fill(intel, 101303);
    EXPECT_FALSE(caps.has32BitIndexBuffer);
    Fill(intel, 101304);
    EXPECT_TRUE(caps.has32BitIndexBuffer);
}

TEST_F(MetalCapsTable, SampleCountsGiveTheFormatUsageBits)
{
    mtl::DeviceProfile profile;
    Fill(profile, 110000);
    EXPECT_EQ(caps.formatCaps[0], 0x110u | 0x200u | 0x400u | 0x800u | 0x09u);
    profile.sampleCounts = {1, 2, 4};
    Fill(profile, 110000);
    EXPECT_EQ(caps.formatCaps[0] & 0x800u, 0u);
    EXPECT_EQ(caps.formatCaps[0], 0x110u | 0x200u | 0x400u | 0x09u);
    EXPECT_EQ(caps.formatCaps[52] & 0x1E10u, 0u);
    EXPECT_EQ(caps.formatCaps[32] & 0x10u, 0u);
}
} // namespace
