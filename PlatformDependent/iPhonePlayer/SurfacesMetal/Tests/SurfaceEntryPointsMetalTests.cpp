// The application layer's Metal textures as surfaces on the Metal device (the kit turned on): the
// texture registered under the surface's ID and held while the surface lives, the resolve and
// stencil companions, the back-buffer hand-over, and refusals without a Metal device.
#include "PlatformDependent/iPhonePlayer/SurfacesMetal/SurfaceEntryPointsMetal.h"

#include <gtest/gtest.h>

#include <vector>

#include "PlatformDependent/Linux/QuartzCore/MetalLayer.h"
#include "PlatformDependent/iPhonePlayer/Displays/RenderingSurfaces.h"
#include "PlatformDependent/iPhonePlayer/Displays/Tests/BlitTextureTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GfxResourceTable.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalCommandBuffers.h"
#include "Runtime/GfxDevice/metal/MetalTextures.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
// Gives each test a fresh Metal device installed as the real device, with the kit enabled, and
// puts the previous device back afterwards.
class SurfaceEntryPointsMetal : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        ExemptMemoryLabelFromThisTest(kMemGfxDevice);
        mtl::KitReset();
        // The kit is reset and enabled before the device is made, so the device starts from a
        // clean kit state.
        mtl::KitSetEnabled(true);
        // Remembered before the replacement below, since TearDown has to reinstall it.
        m_Previous = RealGfxDevicePtr();
        device = MakeMetalDevice();
        ASSERT_NE(device, nullptr);
        SetRealGfxDevice(device);
    }
    void TearDown() override
    {
        // The previous device goes back first, so the global pointer never refers to a deleted
        // device. The kit is shut down and reset only after the device that uses it is gone.
        SetRealGfxDevice(m_Previous);
        // TearDown also runs when the assertion in SetUp failed, in which case there is no device
        // to delete.
        if (device != nullptr)
            DeleteWithLabel(device, kMemGfxDevice);
        ShutdownMetalRendering();
        mtl::KitReset();
        ResetTextureIDPool();
    }
    // Makes a texture without mipmaps; format is the raw pixel format number.
    mtl::Texture NewTexture(uint32_t format, uint32_t width, uint32_t height)
    {
        return GetAppMetalDevice().newTexture(
            mtl::TextureDescriptor::texture2DDescriptor(format, width, height, false));
    }

    // Owned by the fixture: made in SetUp, deleted in TearDown.
    GfxDeviceMetal* device = nullptr;
    // Not owned, only kept to be reinstalled.
    GfxDevice* m_Previous = nullptr;
};
} // namespace

// Follows one colour and one depth surface from creation through back-buffer use to destruction,
// comparing reference counts at both ends.
TEST_F(SurfaceEntryPointsMetal, TexturesAreRegisteredAndHeldWhileTheSurfaceLives)
{
    mtl::Texture frame = NewTexture(80, 64, 32);
    mtl::Texture resolve = NewTexture(80, 64, 32);
    // The local handles already hold references, so the counts are compared with these starting
    // values and not with fixed numbers.
    const int framesBefore = frame.retainCount();
    const int resolvesBefore = resolve.retainCount();
    RenderSurfaceBase* color =
        DurezCreateMetalColorSurface(DurezSurfaceDescription{64, 32, false}, frame.Get(), resolve.Get(), 1);
    ASSERT_NE(color, nullptr);
    RenderSurfaceMetal* metal = MetalSurface(color);
    EXPECT_EQ(metal->texture, frame);
    EXPECT_EQ(metal->resolveTexture, resolve);
    // Still pending, because creation only sets the mark and nothing has needed the drawable yet.
    EXPECT_TRUE(metal->pendingDrawable);
    EXPECT_EQ(color->width, 64);
    EXPECT_EQ(color->height, 32);
    EXPECT_EQ(color->flags, kDurezSystemSurfaceFlags);
    ASSERT_NE(color->textureID, kNoTextureID);
    const MetalTextureEntry* entry = MetalTextureLookup(color->textureID);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->texture, frame);
    EXPECT_EQ(entry->resolvedTexture, resolve) << "the second texture is registered under the same ID";
    // Only an increase is required while the surface lives, as the surface and the texture table
    // may each hold references. The exact count is checked after destruction.
    EXPECT_GT(frame.retainCount(), framesBefore);
    EXPECT_GT(resolve.retainCount(), resolvesBefore);

    mtl::Texture depthTexture = NewTexture(252, 64, 32);
    mtl::Texture stencilTexture = NewTexture(253, 64, 32);
    RenderSurfaceBase* depth = DurezCreateMetalDepthSurface(DurezSurfaceDescription{64, 32, false},
                                                            depthTexture.Get(), stencilTexture.Get());
    ASSERT_NE(depth, nullptr);
    EXPECT_FALSE(depth->isColor);
    // The stencil texture sits in the field that a colour surface uses for its resolve texture.
    EXPECT_EQ(MetalSurface(depth)->resolveTexture, stencilTexture);

    DurezSetBackBufferTarget(color, depth);
    EXPECT_EQ(device->GetBackBufferColorSurface(), color);
    EXPECT_EQ(device->GetBackBufferDepthSurface(), depth);

    // Copied now, because the surface cannot be read once it is destroyed.
    const TextureID id = color->textureID;
    // The device lets go of both surfaces before they are destroyed, so it keeps no pointer to
    // either.
    DurezSetBackBufferTarget(nullptr, nullptr);
    DurezDestroySurface(color);
    DurezDestroySurface(depth);
    EXPECT_EQ(MetalTextureLookup(id), nullptr);
    // Back to the starting counts: neither the destroyed surface nor the removed table entry still
    // holds a reference.
    EXPECT_EQ(frame.retainCount(), framesBefore);
    EXPECT_EQ(resolve.retainCount(), resolvesBefore);

    // Without a second texture the ID has no resolved one.
    RenderSurfaceBase* single =
        DurezCreateMetalColorSurface(DurezSurfaceDescription{64, 32, false}, frame.Get(), nullptr, 0);
    ASSERT_NE(single, nullptr);
    ASSERT_NE(MetalTextureLookup(single->textureID), nullptr);
    EXPECT_FALSE(MetalTextureLookup(single->textureID)->resolvedTexture);
    EXPECT_FALSE(MetalSurface(single)->pendingDrawable);
    DurezDestroySurface(single);
}

// Covers both kinds of refusal: bad arguments with a Metal device present, then good arguments
// with another device installed.
TEST_F(SurfaceEntryPointsMetal, RequestsWithoutATextureOrAMetalDeviceAreRefused)
{
    LogCapture capture;
    const DurezSurfaceDescription description{4, 4, false};
    EXPECT_EQ(DurezCreateMetalSurface(description, true, nullptr), nullptr);
    mtl::Texture texture = NewTexture(80, 4, 4);
    EXPECT_EQ(DurezCreateMetalSurface(DurezSurfaceDescription{-4, 4, false}, true, texture.Get()), nullptr);
    // One message for the null texture and one for the width of -4; both fail the same check.
    EXPECT_EQ(capture.Count("DurezCreateMetalSurface: a surface needs a texture"), 2u);

    GfxDeviceNull other;
    // The Metal device still exists here but is no longer the real one, which is enough for the
    // calls to be refused.
    SetRealGfxDevice(&other);
    EXPECT_EQ(DurezCreateMetalSurface(description, true, texture.Get()), nullptr);
    EXPECT_EQ(DurezCreateMetalDepthSurface(description, texture.Get(), nullptr), nullptr);
    // One for the plain surface and one for the depth surface. The text searched for leaves out
    // the entry point's name, so it matches both.
    EXPECT_EQ(capture.Count("there is no Metal device"), 2u);
    // The null device is local to this test, so the global pointer must leave it before the test
    // body ends.
    SetRealGfxDevice(device);
}

// ---- The presentation blit on the Metal device ----

namespace
{
// Adds a screen of 8 x 4 and the blit texture objects to the Metal fixture, for tests that go
// through DurezBlitToBackbuffer.
class MetalBlitToBackbuffer : public SurfaceEntryPointsMetal
{
protected:
    void SetUp() override
    {
        // The base runs first because the blit objects are started on the device it makes.
        SurfaceEntryPointsMetal::SetUp();
        ASSERT_TRUE(StartBlitTextureObjects(device, screen));
    }
    void TearDown() override
    {
        // Undone in reverse: the blit objects stop while the device still exists, and the global
        // texture map is cleared last.
        StopBlitTextureObjects(screen);
        SurfaceEntryPointsMetal::TearDown();
        ClearGlobalTextureMap();
    }
    // Makes a texture filled with one colour. It is usable both for sampling and as a render
    // target, so it can stand on either side of the blit.
    mtl::Texture NewTarget(uint32_t width, uint32_t height, const uint8_t (&rgba)[4])
    {
        mtl::TextureDescriptor d =
            mtl::TextureDescriptor::texture2DDescriptor(mtl::PixelFormatRGBA8Unorm, width, height, false);
        d.setUsage(mtl::TextureUsageShaderRead | mtl::TextureUsageRenderTarget);
        mtl::Texture texture = GetAppMetalDevice().newTexture(d);
        // Four bytes a pixel without row padding: 8 x 4 pixels take 128 bytes, 32 in each row.
        std::vector<uint8_t> bytes(size_t(width) * height * 4);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = rgba[i % 4];
        texture.replaceRegion(mtl::Region::Make2D(0, 0, width, height), 0, bytes.data(), width * 4);
        return texture;
    }
    // The pixel (x, y) of a texture (row 0 at the top) once the device's work has run.
    std::vector<uint8_t> PixelAt(const mtl::Texture& texture, uint32_t x, uint32_t y)
    {
        // Waits for completion, as the bytes read below would otherwise not yet show the recorded
        // work.
        MetalCommit(device->CommandState(), MetalCommitWait::UntilCompleted);
        // The commit used up the current command buffer, so another is made ready for the device's
        // next work.
        MetalEnsureCommandBuffer(device->CommandState());
        std::vector<uint8_t> px(4);
        // A region of one pixel is read, so the row length is just its 4 bytes.
        texture.getBytes(px.data(), 4, 0, mtl::Region::Make2D(x, y, 1, 1), 0, 0);
        return px;
    }

    BlitTestScreen screen{8, 4};
};
} // namespace

// Runs the same square source through four full-screen modes, each with a new display texture,
// then checks the blit texture that the runs leave behind.
TEST_F(MetalBlitToBackbuffer, FullScreenModesKeepTheSourcesProportionsAndTheBlitTextureTakesItsSize)
{
    constexpr uint8_t kRed[4] = {255, 0, 0, 255};
    constexpr uint8_t kWhite[4] = {255, 255, 255, 255};
    const std::vector<uint8_t> black{0, 0, 0, 255};
    mtl::Texture sourceTexture = NewTarget(4, 4, kRed);
    RenderSurfaceBase* source =
        DurezCreateMetalSurface(DurezSurfaceDescription{4, 4, false}, true, sourceTexture.Get());
    ASSERT_NE(source, nullptr);
    struct Case
    {
        int32_t fullScreenMode;
        // A square source on an 8 x 4 display: full screen keeps its proportions (black bars at
        // the sides), windowed stretches it over the whole display.
        bool bars;
    };
    for (const Case c : {Case{-1, true}, Case{1, true}, Case{2, true}, Case{3, false}})
    {
        SCOPED_TRACE(c.fullScreenMode);
        LogCapture capture;
        screen.mode = c.fullScreenMode;
        // Starts white, so a black pixel can only come from the pass's clear and not from the
        // earlier contents.
        mtl::Texture displayTexture = NewTarget(8, 4, kWhite);
        RenderSurfaceBase* display =
            DurezCreateMetalSurface(DurezSurfaceDescription{8, 4, false}, true, displayTexture.Get());
        ASSERT_NE(display, nullptr);
        // Taken before the blit, so that only refusals caused by this case count.
        const int refusals = mtl::KitRefusalCount();
        // At full height the 4 x 4 source covers 4 of the 8 columns, which leaves 4 for the bars;
        // columns 0 and 7 are the outermost and so lie in them.
        DurezBlitToBackbuffer(source, display, nullptr);
        // The kit runs the pass's clear but only records the draw: the bars show which pass ran.
        for (const uint32_t x : {0u, 7u})
        {
            if (c.bars)
                EXPECT_EQ(PixelAt(displayTexture, x, 3), black) << x;
            else
                EXPECT_NE(PixelAt(displayTexture, x, 3), black) << x;
        }
        EXPECT_EQ(mtl::KitRefusalCount(), refusals);
        // Errors of the blit start with this name, so a count of 0 means that no step reported a
        // failure.
        EXPECT_EQ(capture.Count("DurezBlitToBackbuffer"), 0u);
        DurezDestroySurface(display);
    }

    LowerResBlitTexture* blit = ScreenManagerGetLowerResBlitTexture(screen);
    ASSERT_NE(blit, nullptr);
    // The size expected is that of the 4 x 4 source, not of the 8 x 4 display.
    ExpectBlitTextureStandsFor(*blit, 4, 4, -1.0f); // Metal's rows run the other way
    DurezDestroySurface(source);
}

// Without a screen manager the blit has to stop with one message and leave the display's pixels as
// they were.
TEST_F(MetalBlitToBackbuffer, WithoutABlitTextureTheDisplayIsLeftAlone)
{
    LogCapture capture;
    constexpr uint8_t kRed[4] = {255, 0, 0, 255};
    constexpr uint8_t kWhite[4] = {255, 255, 255, 255};
    mtl::Texture sourceTexture = NewTarget(4, 4, kRed);
    mtl::Texture displayTexture = NewTarget(8, 4, kWhite);
    RenderSurfaceBase* source =
        DurezCreateMetalSurface(DurezSurfaceDescription{4, 4, false}, true, sourceTexture.Get());
    RenderSurfaceBase* display =
        DurezCreateMetalSurface(DurezSurfaceDescription{8, 4, false}, true, displayTexture.Get());
    ASSERT_NE(source, nullptr);
    ASSERT_NE(display, nullptr);
    // Removes the way to the blit texture while the source, the display and the device all stay
    // valid, so nothing else can be the cause of the refusal.
    SetScreenManager(nullptr);
    DurezBlitToBackbuffer(source, display, nullptr);
    EXPECT_EQ(capture.Count("DurezBlitToBackbuffer: there is no lower-resolution blit texture"), 1u);
    // Still the white it was filled with, so no pass has cleared the display to black.
    EXPECT_EQ(PixelAt(displayTexture, 4, 2), (std::vector<uint8_t>{255, 255, 255, 255}));
    // Put back before the fixture's TearDown stops the blit objects belonging to this screen.
    SetScreenManager(&screen);
    DurezDestroySurface(display);
    DurezDestroySurface(source);
}
