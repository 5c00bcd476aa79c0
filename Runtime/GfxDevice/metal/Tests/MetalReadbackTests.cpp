// The Metal device's pixel reads over the kit: reads into images (the y flip, half-float targets
// converted), the rectangle checks of reads and screenshots, and grabs into render textures (the
// resolve texture of a multisampled source, conversion into the destination's format).

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "PlatformDependent/Linux/QuartzCore/MetalLayer.h"
#include "Runtime/GfxDevice/Formats/GraphicsFormatInfo.h"
#include "Runtime/GfxDevice/Formats/ImageReference.h"
#include "Runtime/GfxDevice/metal/BufferMetal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalAsyncReadback.h"
#include "Runtime/GfxDevice/metal/MetalSurfaces.h"
#include "Runtime/GfxDevice/metal/Tests/MetalTestSupport.h"
#include "Tests/LogCapture.h"

namespace
{
class MetalReadback : public ::testing::Test
{
protected:
    void SetUp() override
    {
        device = StartMetalDevice();
        ASSERT_NE(device, nullptr);
    }
    void TearDown() override
    {
        for (RenderSurfaceBase* s : surfaces)
            device->DestroyRenderSurface(s);
        StopMetalDevice(device);
    }
    RenderSurfaceMetal* Target(int width, int height, int format, int samples = 1)
    {
        RenderSurfaceBase* s = device->CreateRenderColorSurface(
            1, width, height, samples, 1, 2, GetGraphicsFormatForRenderTextureFormat(format, false), 0);
        surfaces.push_back(s);
        return MetalSurface(s);
    }
    void Use(RenderSurfaceBase* color)
    {
        RenderTargetSetup setup;
        setup.color[0] = color;
        setup.colorCount = 1;
        setup.cubemapFace = -1;
        device->SetRenderTargets(setup);
    }

    GfxDeviceMetal* device = nullptr;
    std::vector<RenderSurfaceBase*> surfaces;
};

TEST_F(MetalReadback, ReadsConvertTheTargetsFormat)
{
    // RGBA8 and half-float targets both read back as 8-bit RGBA.
    for (int format : {7, 2})
    {
        SCOPED_TRACE(format);
        RenderSurfaceMetal* target = Target(4, 4, format);
        Use(target);
        device->Clear(1, ColorRGBAf(0.1f, 0.2f, 0.4f, 1.0f), 1.0f, 0);
        Image image(4, 4, kTexFormatRGBA32);
        std::memset(image.data, 0, size_t(image.rowBytes) * 4);
        ASSERT_TRUE(device->ReadbackImage(image, 1, 1, 2, 2, 1, 1));
        const uint8_t* px = image.data + 1 * image.rowBytes + 4;
        EXPECT_NEAR(px[0], 26, 1);
        EXPECT_NEAR(px[1], 51, 1);
        EXPECT_NEAR(px[2], 102, 1);
        EXPECT_EQ(px[3], 255);
        EXPECT_EQ(image.data[0], 0); // outside the destination rectangle
    }
    EXPECT_EQ(mtl::KitRefusalCount(), 0);
}

TEST_F(MetalReadback, ReadsFlipY)
{
    RenderSurfaceMetal* target = Target(1, 2, 7);
    // Row 0 of the texture is the top: red; row 1 the bottom: blue.
    const uint8_t rows[8] = {255, 0, 0, 255, 0, 0, 255, 255};
    target->texture.replaceRegion(mtl::Region::Make2D(0, 0, 1, 2), 0, rows, 4);
    Use(target);
    device->MetalEnsurePass();
    Image bottom(1, 1, kTexFormatRGBA32);
    ASSERT_TRUE(device->ReadbackImage(bottom, 0, 0, 1, 1, 0, 0)); // the engine's y 0 is the bottom
    EXPECT_EQ(bottom.data[2], 255);
    EXPECT_EQ(bottom.data[0], 0);
    Image both(1, 2, kTexFormatRGBA32);
    ASSERT_TRUE(device->ReadbackImage(both, 0, 0, 1, 2, 0, 0));
    EXPECT_EQ(both.data[2], 255);             // image row 0 is the bottom row
    EXPECT_EQ(both.data[both.rowBytes], 255); // and its last row the top (red)
}

TEST_F(MetalReadback, RectanglesAreCheckedOnBothSides)
{
    RenderSurfaceMetal* target = Target(4, 4, 7);
    Use(target);
    Image image(2, 2, kTexFormatRGBA32);
    struct Case
    {
        int x, y, w, h, dx, dy;
    } cases[] = {
        {3, 0, 2, 2, 0, 0},  // past the source's right edge
        {0, -1, 2, 2, 0, 0}, // below it
        {0, 0, 2, 2, 1, 0},  // past the image's right edge
        {0, 0, 2, 2, 0, 1},  // past its top
        {0, 0, 0, 2, 0, 0},  // empty
    };
    LogCapture capture;
    for (const Case& c : cases)
        EXPECT_FALSE(device->ReadbackImage(image, c.x, c.y, c.w, c.h, c.dx, c.dy));
    std::vector<uint8_t> shot(16 * 4);
    EXPECT_FALSE(device->CaptureScreenshot(-1, 0, 4, 4, shot.data()));
    EXPECT_FALSE(device->CaptureScreenshot(0, 0, 100000, 4, shot.data()));
    EXPECT_EQ(capture.Count("Reading pixels out of bounds of the current active render texture"), 7u);
    EXPECT_TRUE(device->CaptureScreenshot(0, 0, 4, 4, shot.data()));
}

TEST_F(MetalReadback, GrabsUseTheResolveTextureAndConvert)
{
    RenderSurfaceMetal* msaa = Target(4, 4, 7, 4);
    ASSERT_TRUE(msaa->resolveTexture);
    RenderSurfaceMetal* same = Target(4, 4, 7);
    RenderSurfaceMetal* bgra = Target(4, 4, 0);
    ASSERT_EQ(bgra->texture.pixelFormat(), mtl::PixelFormatBGRA8Unorm);
    Use(msaa);
    device->Clear(1, ColorRGBAf(0.1f, 0.2f, 0.4f, 1.0f), 1.0f, 0);
    device->MetalEndPass(true); // resolves
    device->MetalEnsurePass();
    device->GrabIntoRenderTexture(same, nullptr, 0, 0, 4, 4);
    device->MetalEnsurePass();
    device->GrabIntoRenderTexture(bgra, nullptr, 0, 0, 4, 4);
    MetalCommit(device->CommandState(), MetalCommitWait::UntilCompleted);
    MetalEnsureCommandBuffer(device->CommandState());
    uint8_t px[4] = {};
    same->texture.getBytes(px, 16, 0, mtl::Region::Make2D(0, 0, 1, 1), 0, 0);
    EXPECT_EQ(px[0], 26);
    EXPECT_EQ(px[2], 102);
    bgra->texture.getBytes(px, 16, 0, mtl::Region::Make2D(0, 0, 1, 1), 0, 0);
    EXPECT_EQ(px[0], 102); // blue first in the destination's own format
    EXPECT_EQ(px[2], 26);
    EXPECT_EQ(mtl::KitRefusalCount(), 0);
}
// A framebuffer-only (restricted) back buffer is never read or grabbed: the read logs and leaves the
// pixels zero, the grab logs and copies nothing, and the kit is never asked to do either.
TEST_F(MetalReadback, ARestrictedBackBufferIsNeitherReadNorGrabbed)
{
    mtl::CAMetalLayer layer = GetMetalLayer();
    ASSERT_TRUE(layer);
    layer.setFramebufferOnly(true);
    device->PresentFrame(); // the next frame's drawable is a restricted one
    RenderSurfaceBase* back = device->GetBackBufferColorSurface();
    Use(back);
    device->Clear(1, ColorRGBAf(0.1f, 0.2f, 0.4f, 1.0f), 1.0f, 0);
    ASSERT_TRUE(MetalSurface(back)->texture.isFramebufferOnly());
    const int refusals = mtl::KitRefusalCount();
    LogCapture capture;
    std::vector<uint8_t> shot(16 * 4, 0xAB);
    EXPECT_TRUE(device->CaptureScreenshot(0, 0, 4, 4, shot.data()));
    EXPECT_EQ(capture.Count(
                  "Metal: Cannot read pixels from restricted buffer. Uncheck 'Metal Restricted backbuffer "
                  "Use' in PlayerSettings."),
              1u);
    EXPECT_EQ(shot[0], 0);
    EXPECT_EQ(shot[2], 0);

    RenderSurfaceMetal* into = Target(4, 4, 7);
    Use(back);
    device->MetalEnsurePass();
    device->GrabIntoRenderTexture(into, nullptr, 0, 0, 4, 4);
    EXPECT_EQ(
        capture.Count("Metal: Cannot grab pixels into RenderTexture from restricted buffer. Uncheck 'Metal "
                      "Restricted backbuffer Use' in PlayerSettings."),
        1u);
    EXPECT_EQ(mtl::KitRefusalCount(), refusals) << "the device asked the kit for nothing it refuses";

    layer.setFramebufferOnly(false);
    device->PresentFrame();
    Use(back);
    device->Clear(1, ColorRGBAf(0.1f, 0.2f, 0.4f, 1.0f), 1.0f, 0);
    EXPECT_FALSE(MetalSurface(back)->texture.isFramebufferOnly());
    EXPECT_TRUE(device->CaptureScreenshot(0, 0, 4, 4, shot.data()));
    EXPECT_NEAR(shot[0], 26, 1) << "an unrestricted back buffer reads";
}

TEST_F(MetalReadback, AsynchronousReadbackOfTexturesAndBuffers)
{
    auto* record = static_cast<AsyncReadbackDataMetal*>(device->CreateAsyncReadbackData());
    ASSERT_NE(record, nullptr);
    // Never requested: not served, and waiting answers at once.
    EXPECT_EQ(MetalWaitReadback(record, true), kGfxAsyncReadbackFailed);

    std::vector<uint8_t> pixels(4 * 4 * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i);
    device->UploadTexture2D(300, 2, pixels.data(), int(pixels.size()), 4, 4,
                            GetGraphicsFormat(kTexFormatRGBA32, false), 1, 0);
    GfxAsyncReadbackRequest request;
    request.textureID = 300;
    request.dimension = 1; // a 2D texture
    request.x = 1;
    request.y = 2;
    request.width = 2;
    request.height = 2;
    request.depth = 1;
    request.format = kTexFormatRGBA32;
    device->RequestAsyncReadbackData(record, request);
    EXPECT_NE(record->Status(), kGfxAsyncReadbackFailed);
    EXPECT_EQ(MetalWaitReadback(record, true), 0);
    ASSERT_EQ(record->data.size(), 16u);
    EXPECT_EQ(record->data[0], pixels[(2 * 4 + 1) * 4]);
    EXPECT_EQ(record->data[15], pixels[(3 * 4 + 2) * 4 + 3]);
    EXPECT_EQ(MetalWaitReadback(record, false), 0); // a completed readback answers at once

    // A cube reads its 6 faces.
    std::vector<uint8_t> faces(6 * 2 * 2 * 4);
    for (int f = 0; f < 6; ++f)
        std::memset(&faces[size_t(f) * 16], 10 * (f + 1), 16);
    device->UploadTextureCube(301, faces.data(), 16, 2, GetGraphicsFormat(kTexFormatRGBA32, false), 1, 0);
    GfxAsyncReadbackRequest cube = request;
    cube.textureID = 301;
    cube.dimension = 3;
    cube.x = cube.y = 0;
    cube.depth = 6;
    device->RequestAsyncReadbackData(record, cube);
    EXPECT_EQ(MetalWaitReadback(record, true), 0);
    ASSERT_EQ(record->data.size(), 6u * 16u);
    EXPECT_EQ(record->data[5 * 16], 60);

    // Regions outside the mip, and formats without a byte size, are not served and do no GPU work.
    LogCapture capture;
    const uint64_t buffers = device->CommandState().commandBuffersMade;
    GfxAsyncReadbackRequest outside = request;
    outside.x = 3;
    GfxAsyncReadbackRequest level = request;
    level.mipLevel = 1;
    GfxAsyncReadbackRequest noFormat = request;
    noFormat.format = 0;
    GfxAsyncReadbackRequest slices = cube;
    slices.z = 1;
    for (const GfxAsyncReadbackRequest& r : {outside, level, noFormat, slices})
    {
        device->RequestAsyncReadbackData(record, r);
        EXPECT_EQ(MetalWaitReadback(record, true), kGfxAsyncReadbackFailed);
    }
    EXPECT_EQ(capture.Count("not served"), 4u);
    EXPECT_EQ(device->CommandState().commandBuffersMade, buffers);

    // A kind no device serves (7, or negative) is refused at once without GPU work; a buffer kind
    // without a buffer leaves the status as it was.
    for (int32_t kind : {7, 6, -1})
    {
        auto* fresh = static_cast<AsyncReadbackDataMetal*>(device->CreateAsyncReadbackData());
        GfxAsyncReadbackRequest odd = request;
        odd.dimension = kind;
        device->RequestAsyncReadbackData(fresh, odd);
        EXPECT_EQ(fresh->Status(), kGfxAsyncReadbackFailed) << kind;
        EXPECT_EQ(MetalWaitReadback(fresh, true), kGfxAsyncReadbackFailed) << kind;
        device->DeleteAsyncReadbackData(fresh);
    }
    ASSERT_EQ(MetalWaitReadback(record, true), kGfxAsyncReadbackFailed);
    GfxAsyncReadbackRequest noBuffer = request;
    noBuffer.dimension = 0;
    device->RequestAsyncReadbackData(record, noBuffer);
    EXPECT_EQ(record->Status(), kGfxAsyncReadbackFailed) << "unchanged";
    EXPECT_EQ(device->CommandState().commandBuffersMade, buffers);

    // A compute buffer's data starts after its counter at byte 4.
    GfxBufferDesc desc;
    desc.size = 8;
    desc.target = 0x40;
    desc.stride = 4;
    BufferMetal* buffer = static_cast<BufferMetal*>(device->CreateBuffer(desc));
    const uint32_t words[2] = {0xAABBCCDD, 0x11223344};
    device->InitializeBuffer(buffer, words, 0);
    GfxAsyncReadbackRequest bytes;
    bytes.buffer = static_cast<GfxBuffer*>(buffer);
    bytes.offset = 4;
    bytes.size = 4;
    device->RequestAsyncReadbackData(record, bytes);
    EXPECT_EQ(MetalWaitReadback(record, true), 0);
    uint32_t read = 0;
    std::memcpy(&read, record->data.data(), 4);
    EXPECT_EQ(read, 0x11223344u);
    bytes.offset = 6;
    device->RequestAsyncReadbackData(record, bytes);
    EXPECT_EQ(MetalWaitReadback(record, true), kGfxAsyncReadbackFailed);

    // The requester's destination gets the bytes too, never more than its size.
    uint8_t destination[16];
    const struct
    {
        uint32_t size;
        size_t written;
    } kDestinations[] = {{16, 16}, {5, 5}, {64, 16}};
    for (const auto& d : kDestinations)
    {
        SCOPED_TRACE(d.size);
        std::memset(destination, 0xEE, sizeof(destination));
        GfxAsyncReadbackRequest into = request;
        into.destination = destination;
        into.destinationSize = d.size;
        device->RequestAsyncReadbackData(record, into);
        ASSERT_EQ(MetalWaitReadback(record, true), 0);
        EXPECT_EQ(std::memcmp(destination, record->data.data(), d.written), 0);
        for (size_t i = d.written; i < sizeof(destination); ++i)
            EXPECT_EQ(destination[i], 0xEE) << i;
    }
    bytes.offset = 4;
    bytes.destination = destination;
    bytes.destinationSize = 4;
    device->RequestAsyncReadbackData(record, bytes);
    ASSERT_EQ(MetalWaitReadback(record, true), 0);
    std::memcpy(&read, destination, 4);
    EXPECT_EQ(read, 0x11223344u);

    // Deleting a pending readback waits for its copy.
    device->RequestAsyncReadbackData(record, request);
    device->DeleteAsyncReadbackData(record);
    device->DeleteBuffer(buffer);
    EXPECT_EQ(mtl::KitRefusalCount(), 0);
}
} // namespace
