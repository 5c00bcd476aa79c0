// Texture copies, the copy pair and the final blit on the Metal device over the kit.

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "PlatformDependent/Linux/QuartzCore/MetalLayer.h"
#include "Runtime/GfxDevice/Formats/GraphicsFormatInfo.h"
#include "Runtime/GfxDevice/Formats/TextureFormat.h"
#include "Runtime/GfxDevice/Formats/TextureImageSizes.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalCopies.h"
#include "Runtime/GfxDevice/metal/MetalTextures.h"

#include "Runtime/GfxDevice/metal/Tests/MetalTestSupport.h"

namespace
{
// Every test runs on its own device: Upload fills a texture with known bytes, the device call
// under test queues its work, and Read finishes that work before looking at the result. The kit's
// refusal count, checked at the end of most tests, shows whether an invalid Metal call was made on
// the way.
class MetalCopies : public ::testing::Test
{
protected:
    void SetUp() override
    {
        device = StartMetalDevice();
        ASSERT_NE(device, nullptr);
    }
    void TearDown() override { StopMetalDevice(device); }
    // Fills the whole mip chain with one byte ramp that starts at seed and wraps at 256, so
    // textures with different seeds differ at each byte. For size 4 and 3 mips the chain is 64 +
    // 16 + 4 = 84 bytes, and with seed 10 level 1 starts with the value 74.
    void Upload(TextureID id, int size, int mips, uint8_t seed, bool sRGB = false)
    {
        const size_t bytes = size_t(ComputeMipChainSize(size, size, kTexFormatRGBA32, mips));
        std::vector<uint8_t> data(bytes);
        for (size_t i = 0; i < bytes; ++i)
            data[i] = uint8_t(seed + i);
        device->UploadTexture2D(id, 2, data.data(), int(bytes), size, size,
                                GetGraphicsFormat(kTexFormatRGBA32, sRGB), mips, 0);
    }
    // Here size is the edge of the level being read, not of the texture: level 1 of a 4 x 4
    // texture is read with size 2. The ID must name an uploaded texture, since the lookup's result
    // is used directly.
    std::vector<uint8_t> Read(TextureID id, uint32_t size, uint32_t level = 0, uint32_t slice = 0)
    {
        // The copies are only encoded until the command buffer is committed, and getBytes does not
        // wait for the GPU, so reading without this wait could return the old pixels.
        MetalCommit(device->CommandState(), MetalCommitWait::UntilCompleted);
        // The commit used up the command buffer; a new one is opened so that the test can go on
        // encoding after a read.
        MetalEnsureCommandBuffer(device->CommandState());
        std::vector<uint8_t> out(size_t(size) * size * 4);
        MetalTextureLookup(id)->texture.getBytes(out.data(), size * 4, 0,
                                                 mtl::Region::Make2D(0, 0, size, size), level, slice);
        return out;
    }
    ConsoleCapture console;
    GfxDeviceMetal* device = nullptr;
};

TEST_F(MetalCopies, SameFormatCopiesCopyPixelsAndClampTheLevels)
{
    Upload(1, 4, 3, 10);
    Upload(2, 4, 2, 200);
    device->CopyTexture(1, 2);
    EXPECT_EQ(Read(2, 4), Read(1, 4));
    EXPECT_EQ(Read(2, 2, 1), Read(1, 2, 1)); // 3 levels into 2: both of the destination's
    // One element and level.
    Upload(3, 4, 3, 50);
    // Source ID, element and level come first, then the destination's. Level 2 is the single texel
    // at byte 80 of the chain, so it starts with 90 in the source and with 130 in the destination
    // before the copy.
    device->CopyTextureElement(1, 0, 2, 3, 0, 2);
    EXPECT_EQ(Read(3, 1, 2), Read(1, 1, 2));
    // Level 0 still holds the ramp from seed 50, so the copy touched only the level it named.
    EXPECT_NE(Read(3, 4), Read(1, 4));
    // A region.
    Upload(4, 4, 1, 0);
    device->CopyTextureRegion(1, 0, 0, 1, 1, 2, 2, 4, 0, 0, 0, 0);
    const std::vector<uint8_t> from = Read(1, 4), to = Read(4, 4);
    // The region starts at texel (1, 1), which is byte (1 * 4 + 1) * 4 = 20 of the source. Eight
    // bytes are two texels, the first row of the 2 x 2 region, now at the destination's origin.
    EXPECT_EQ(std::memcmp(&to[0], &from[(1 * 4 + 1) * 4], 8), 0);
    EXPECT_EQ(mtl::KitRefusalCount(), 0);
}

TEST_F(MetalCopies, CubeIntoAFourSliceArray)
{
    // A 2 x 2 RGBA face takes 16 bytes. Each face has one value, 10 to 60, so a slice tells which
    // face it came from.
    std::vector<uint8_t> faces(6 * 16);
    for (int f = 0; f < 6; ++f)
        std::memset(&faces[size_t(f) * 16], 10 * (f + 1), 16);
    device->UploadTextureCube(5, faces.data(), 16, 2, GetGraphicsFormat(kTexFormatRGBA32, false), 1, 0);
    std::vector<uint8_t> slices(4 * 16, 0);
    device->UploadTexture2DArray(6, slices.data(), 16, 2, 2, 4, GetGraphicsFormat(kTexFormatRGBA32, false), 1,
                                 0);
    device->CopyTexture(5, 6);
    // Slice 3 is the array's last and takes the fourth face, value 40; it was uploaded as zeros.
    EXPECT_EQ(Read(6, 2, 0, 3)[0], 40);
    EXPECT_EQ(mtl::KitRefusalCount(), 0); // the two faces past the array are not copied
}

TEST_F(MetalCopies, PvrtcSubregionsAreRefused)
{
    // PVRTC blocks are decoded together with their neighbours, so a rectangle cut out of the image
    // does not stand on its own. The 8 x 8 region of this 16 x 16 texture is such a cut.
    std::vector<uint8_t> data(size_t(ComputeImageSize(16, 16, kTexFormatPVRTC4BPP_RGB)), 0);
    device->UploadTexture2D(7, 2, data.data(), int(data.size()), 16, 16,
                            GetGraphicsFormat(kTexFormatPVRTC4BPP_RGB, false), 1, 0);
    device->UploadTexture2D(8, 2, data.data(), int(data.size()), 16, 16,
                            GetGraphicsFormat(kTexFormatPVRTC4BPP_RGB, false), 1, 0);
    // Drops whatever the uploads printed, so the count below is of the copy's messages alone.
    console.Clear();
    device->CopyTextureRegion(7, 0, 0, 0, 0, 8, 8, 8, 0, 0, 0, 0);
    EXPECT_EQ(console.Printed().size(), 1u);
    EXPECT_EQ(
        console.Printed().back(),
        "Metal: CopyTexture cannot be used with a subregion of a texture that has a PVRTC pixel format\n");
}

TEST_F(MetalCopies, SrgbIntoRenderableRgba8DrawsInsteadOfBlitting)
{
    Upload(9, 4, 1, 1, true);
    Upload(10, 4, 1, 2, false);
    // The pixel formats differ in sRGB, so the unforced pair keeps texture 10 itself as the
    // destination and reports that a blit will not do.
    const MetalTextureCopyPair pair = MakeTextureCopyPair(9, 10, false);
    EXPECT_FALSE(pair.canBlit);
    EXPECT_EQ(pair.destination, MetalTextureLookup(10)->texture);
    // Forcing the blit swaps the destination for a view of texture 10 in the source's pixel
    // format, which makes the formats match while the memory written stays the same.
    const MetalTextureCopyPair forced = MakeTextureCopyPair(9, 10, true);
    EXPECT_TRUE(forced.canBlit);
    EXPECT_EQ(forced.destination.pixelFormat(), forced.source.pixelFormat());
    EXPECT_EQ(forced.destination.parentTexture(), MetalTextureLookup(10)->texture);
    device->CopyTexture(9, 10); // through the final blit program
    EXPECT_EQ(mtl::KitRefusalCount(), 0);
    const MetalTextureCopyPair none = MakeTextureCopyPair(0x100000, 10, false);
    EXPECT_FALSE(none.source);
}

TEST_F(MetalCopies, LetterboxPassClearsItsBars)
{
    mtl::Device metal = GetAppMetalDevice();
    mtl::TextureDescriptor d =
        mtl::TextureDescriptor::texture2DDescriptor(mtl::PixelFormatRGBA8Unorm, 8, 4, false);
    d.setUsage(mtl::TextureUsageShaderRead | mtl::TextureUsageRenderTarget);
    mtl::Texture target = metal.newTexture(d);
    // White marks texels that no clear has touched; 8 texels of 4 bytes give the 32 bytes per row
    // used here and in the reads.
    std::vector<uint8_t> white(8 * 4 * 4, 255);
    target.replaceRegion(mtl::Region::Make2D(0, 0, 8, 4), 0, white.data(), 32);
    Upload(11, 4, 1, 0);
    MetalFinalBlitter blitter;
    ASSERT_TRUE(blitter.Prepare(target));
    ASSERT_TRUE(blitter.pipeline);
    // Filling the target: no bars, nothing cleared.
    MetalBlitTexture(blitter, *device, MetalTextureLookup(11)->texture, 0, 0, 0, 0, false);
    // The target has no texture ID, so Read cannot fetch it and its commit, wait and new command
    // buffer are repeated by hand.
    MetalCommit(device->CommandState(), MetalCommitWait::UntilCompleted);
    MetalEnsureCommandBuffer(device->CommandState());
    uint8_t px[4] = {};
    target.getBytes(px, 32, 0, mtl::Region::Make2D(0, 0, 1, 1), 0, 0);
    // The source's bytes run only from 0 to 63, so 255 can only be the white from before the pass.
    // The check is about the missing clear, not about drawn pixels.
    EXPECT_EQ(px[0], 255);
    // A square source fitted into 8 x 4: the bars are cleared to black.
    MetalBlitTexture(blitter, *device, MetalTextureLookup(11)->texture, 0, 0, 0, 0, true);
    MetalCommit(device->CommandState(), MetalCommitWait::UntilCompleted);
    MetalEnsureCommandBuffer(device->CommandState());
    // The 4 x 4 image leaves four of the eight columns uncovered, and the corner texel lies in one
    // of the bars.
    target.getBytes(px, 32, 0, mtl::Region::Make2D(0, 0, 1, 1), 0, 0);
    EXPECT_EQ(px[0], 0);
    EXPECT_EQ(px[3], 255);
    EXPECT_EQ(mtl::KitRefusalCount(), 0);
}
// Fixed storage: the test's memory check sees no allocation left behind.
int g_PluginEvents[4];
// Tests set this to 0 before an update; PluginUpdate stops storing and counting at four events.
int g_PluginEventCount = 0;
uint8_t g_PluginPixels[4 * 4 * 4];
// Notes each event and, on event 7, offers the pixels only if the device has already described a
// texture 4 wide with 4 bytes per pixel. Otherwise the data pointer stays as it was.
void PluginUpdate(int eventId, void* data)
{
    if (g_PluginEventCount < 4)
        g_PluginEvents[g_PluginEventCount++] = eventId;
    auto* params = static_cast<TextureUpdateParams*>(data);
    if (eventId == 7 && params->width == 4 && params->bytesPerPixel == 4)
        params->data = g_PluginPixels;
}

TEST_F(MetalCopies, PluginUpdatesTheTexturesFirstLevel)
{
    Upload(12, 4, 1, 0);
    std::memset(g_PluginPixels, 0xAB, sizeof(g_PluginPixels));
    g_PluginEventCount = 0;
    TextureUpdateParams params;
    params.textureID = 12;
    device->UpdateTextureFromPlugin(&PluginUpdate, &params);
    ASSERT_EQ(g_PluginEventCount, 2);
    EXPECT_EQ(g_PluginEvents[0], 7);
    EXPECT_EQ(g_PluginEvents[1], 8);
    // The test set only the texture ID, so the format and height were filled in by the device.
    EXPECT_EQ(params.format, GetGraphicsFormat(kTexFormatRGBA32, false));
    EXPECT_EQ(params.height, 4u);
    EXPECT_EQ(Read(12, 4), std::vector<uint8_t>(64, 0xAB));
    // An ID without a texture, or out of range, calls nothing.
    g_PluginEventCount = 0;
    params.textureID = 0x100000;
    device->UpdateTextureFromPlugin(&PluginUpdate, &params);
    params.textureID = 4321;
    device->UpdateTextureFromPlugin(&PluginUpdate, &params);
    EXPECT_EQ(g_PluginEventCount, 0);
}

// A plug-in that rewrites the record while it fills its bytes: the size, the ID and the pixel size
// it leaves behind are not what the device writes.
void PluginUpdateRewritingTheRecord(int eventId, void* data)
{
    // This has to run before the rewrite, because it offers the pixels only while the record still
    // says width 4 and 4 bytes per pixel.
    PluginUpdate(eventId, data);
    auto* params = static_cast<TextureUpdateParams*>(data);
    if (eventId != 7)
        return;
    // Taken at its word, the record would now describe 64 * 64 * 16 = 65536 bytes behind a 64-byte
    // array, for a texture ID that was never uploaded.
    params->width = 64;
    params->height = 64;
    params->textureID = 4321;
    params->bytesPerPixel = 16;
}

// The record tells the texture's own format, sRGB or linear as the texture is; the bytes go to the
// texture's whole first level through the texture layer, whatever the plug-in did to the record.
TEST_F(MetalCopies, PluginUpdatesTellTheTexturesColourSpaceAndKeepItsRegion)
{
    struct Case
    {
        const char* name;
        bool sRGB;
        GfxPluginDataCallback callback;
    };
    const Case cases[] = {
        {"linear", false, &PluginUpdate},
        {"sRGB", true, &PluginUpdate},
        {"linear, record rewritten", false, &PluginUpdateRewritingTheRecord},
        {"sRGB, record rewritten", true, &PluginUpdateRewritingTheRecord},
    };
    TextureID id = 20;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Upload(id, 4, 1, 3, c.sRGB);
        EXPECT_EQ(MetalTextureLookup(id)->texture.pixelFormat(),
                  c.sRGB ? mtl::PixelFormatRGBA8Unorm_sRGB : mtl::PixelFormatRGBA8Unorm);
        // A ramp rather than one repeated value, so that shifted or swapped rows would show in the
        // comparison.
        for (size_t i = 0; i < sizeof(g_PluginPixels); ++i)
            g_PluginPixels[i] = uint8_t(0x40 + i);
        g_PluginEventCount = 0;
        TextureUpdateParams params;
        params.textureID = id;
        device->UpdateTextureFromPlugin(c.callback, &params);
        ASSERT_EQ(g_PluginEventCount, 2);
        // The rewriting callback has overwritten the width and pixel size by now, so the record is
        // checked only after the plain one.
        if (c.callback == &PluginUpdate)
        {
            EXPECT_EQ(params.format, GetGraphicsFormat(kTexFormatRGBA32, c.sRGB));
            EXPECT_EQ(params.width, 4u);
            EXPECT_EQ(params.bytesPerPixel, 4u);
        }
        EXPECT_EQ(Read(id, 4), std::vector<uint8_t>(g_PluginPixels, g_PluginPixels + sizeof(g_PluginPixels)));
        // The ID left in the rewritten record must not have gained a texture.
        EXPECT_EQ(MetalTextureLookup(4321), nullptr);
        ++id;
    }
    EXPECT_EQ(mtl::KitRefusalCount(), 0);
}
} // namespace
