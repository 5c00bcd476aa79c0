// The OpenGL ES surface over the engine's OpenGL ES device on Mesa's surfaceless EGL: with the
// engine's services the surface's buffers are the device's render surfaces, the device takes the
// framebuffer the engine draws through as its back buffer and clears it in its frame, and the frame
// presented through the layer reaches the sink with that clear colour, whether the engine renders straight
// into the system buffer or into a smaller target blitted with the device's program (through the screen
// manager's lower-resolution blit texture). Exact pixels (clears only).

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "Classes/Durez/GlesDisplaySurface.h"
#include "Classes/Durez/GlesEngineServices.h"
#include "Classes/DurezAppController.h"
#include "PlatformDependent/Linux/EAGL/GLContextServices.h"
#include "PlatformDependent/Linux/QuartzCore/FrameSink.h"
#include "PlatformDependent/iPhonePlayer/Displays/RenderingSurfaces.h"
#include "PlatformDependent/iPhonePlayer/Displays/Tests/BlitTextureTestSupport.h"
#include "PlatformDependent/iPhonePlayer/SurfacesGLES/SurfaceEntryPointsGLES.h"
#include "Runtime/GfxDevice/GfxResourceTable.h"
#include "Runtime/GfxDevice/opengles/FramebufferStateGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Math/Color.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
// Only the first character of Mesa's override counts: "2.0" gives true, while "3.1" or an unset
// variable gives false. SetUp uses the answer twice, for the device's context level and for the
// api value, and the two have to agree.
bool DriverIsES2()
{
    const char* override = std::getenv("MESA_GLES_VERSION_OVERRIDE");
    return override != nullptr && override[0] == '2';
}

// Holds one real device and one surface per test. Build fills the surface, ClearAndPresent runs a
// frame through it, and TearDown undoes both. A test that brings its own surface leaves built
// false, so TearDown then skips the surface steps.
class GlesEngineServicesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        // Saved before anything can fail, because googletest runs TearDown even after a failed
        // assertion in SetUp, and TearDown puts this pointer back.
        m_Previous = RealGfxDevicePtr();
        device = std::make_unique<GfxDeviceGLES>();
        ASSERT_TRUE(device->Init(DriverIsES2() ? kGLContextLevelES20 : kGLContextLevelES30, 64, 64));
        SetRealGfxDevice(device.get());
        ASSERT_TRUE(StartBlitTextureObjects(device.get(), screen));
        api = DriverIsES2() ? apiOpenGLES2 : apiOpenGLES3;
        InitRenderingGLES(api);
        // Installed before any Build, since the tests expect the wrappers made there to carry the
        // device's render surfaces.
        SetSurfaceServicesGLES(&EngineSurfaceServicesGLES());
        layer.sink = &sink;
    }
    void TearDown() override
    {
        if (built)
        {
            // Points the device away from the surface's framebuffer before the steps below delete
            // it. 64 by 64 is the size given to Init in SetUp.
            DurezGLESAdoptBackBuffer(0, 64, 64);
            DestroySystemRenderingSurfaceGLES(surface);
            DestroyRenderingSurfaceGLES(surface);
            DestroyDepthBufferGLES(surface);
            DestroyEngineBuffersGLES(surface);
        }
        // Comes after the destroy calls, so the wrappers are torn down under the same service
        // table they were created with.
        SetSurfaceServicesGLES(nullptr);
        StopBlitTextureObjects(screen);
        // The global pointer goes back before the device is deleted, so it never refers to a
        // destroyed device.
        SetRealGfxDevice(m_Previous);
        device.reset();
        // The process-wide texture map and ID pool keep the storage the wrapped target's ID left.
        ClearGlobalTextureMap();
        ResetTextureIDPool();
    }

    // Runs the four create steps on the one surface object, so a second call needs the earlier
    // buffers destroyed first. A failed assertion in here returns from Build only; the calling
    // test carries on.
    void Build(uint32_t renderWidth, uint32_t renderHeight)
    {
        surface.api = api;
        surface.layer = &layer;
        surface.context = GetMasterGLContext();
        surface.screenWidth = layer.Width();
        surface.screenHeight = layer.Height();
        surface.renderWidth = renderWidth;
        surface.renderHeight = renderHeight;
        CreateSystemRenderingSurfaceGLES(surface);
        CreateRenderingSurfaceGLES(surface);
        CreateDepthBufferGLES(surface);
        CreateEngineBuffersGLES(surface);
        // Set before the adoption is checked, so a failed adoption still gets its buffers
        // destroyed in TearDown.
        built = true;
        // The device renders every frame into the framebuffer the engine's buffers are drawn through.
        ASSERT_TRUE(DurezGLESAdoptBackBuffer(RenderFramebufferGLES(surface), static_cast<int32_t>(renderWidth),
                                             static_cast<int32_t>(renderHeight)));
    }

    // One engine frame that clears its back buffer, presented through the surface.
    const FrameImage& ClearAndPresent(const ColorRGBAf& color)
    {
        device->BeginFrame();
        device->Clear(7u, color, 1.0f, 0);
        device->EndFrame();
        PreparePresentGLES(surface);
        PresentGLES(surface);
        // Static because the function returns a reference: with no frame in the sink the caller
        // gets this empty image instead of a null dereference.
        static const FrameImage kNone;
        return sink.Recent() != nullptr ? *sink.Recent() : kNone;
    }

    GfxDevice* m_Previous = nullptr;
    std::unique_ptr<GfxDeviceGLES> device;
    BlitTestScreen screen{32, 48};
    int32_t api = 0;
    // Declared before the layer that points to it, and the layer before the surface that points to
    // the layer, so each outlives its user.
    FrameSink sink{2};
    CAEAGLLayer layer{32, 48};
    DurezDisplaySurfaceGLES surface;
    bool built = false;
};

// 16 by 24 is smaller than the 32 by 48 screen, which gives the surface a target and a separate
// system buffer to check.
TEST_F(GlesEngineServicesTest, TheSurfacesBuffersAreTheDevicesSurfaces)
{
    Build(16, 24);
    ASSERT_NE(EngineSurfaceOf(surface.EngineColor()), nullptr);
    ASSERT_NE(EngineSurfaceOf(surface.EngineDepth()), nullptr);
    ASSERT_NE(EngineSurfaceOf(surface.systemColorBuffer), nullptr);
    EXPECT_EQ(EngineSurfaceOf(nullptr), nullptr);
    EXPECT_EQ(surface.EngineColor()->texture, surface.targetColorTexture) << "the record keeps the surface's names";
    EXPECT_EQ(surface.EngineColor()->framebuffer, surface.targetFramebuffer);
    EXPECT_TRUE(device->GetCurrentFramebufferState()->BackBuffer().IsAdopted());
    EXPECT_EQ(device->GetCurrentFramebufferState()->BackBuffer().Framebuffer(), surface.targetFramebuffer);
    // 16 is the render width, not the screen's 32 or the 64 the device was initialised with, so
    // the adopted size is really in use.
    EXPECT_EQ(device->GetCurrentFramebufferState()->BackColor()->width, 16);
}

TEST_F(GlesEngineServicesTest, TheDevicesClearReachesTheSinkThroughTheSystemBuffer)
{
    struct Case
    {
        uint32_t width, height;
        ColorRGBAf color;
        uint32_t pixel;
    };
    // Pixels are packed with red in the top byte and alpha in the lowest, so blue is 0x0000FFFF
    // and yellow 0xFFFF00FF. The colours differ so that a frame left from the first case cannot
    // pass the second.
    const Case cases[] = {
        {32, 48, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 0x0000FFFFu}, // straight into the system buffer
        {16, 24, ColorRGBAf(1.0f, 1.0f, 0.0f, 1.0f), 0xFFFF00FFu}, // a target blitted over it
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.width);
        // The second case reuses the surface object, so the first shape is taken down here, again
        // with the device pointed elsewhere first.
        if (built)
        {
            DurezGLESAdoptBackBuffer(0, 64, 64);
            DestroyEngineBuffersGLES(surface);
            DestroyDepthBufferGLES(surface);
            DestroyRenderingSurfaceGLES(surface);
            DestroySystemRenderingSurfaceGLES(surface);
        }
        // Starts after the old shape is gone, so the error check covers this case's build and
        // frame only.
        LogCapture log;
        Build(c.width, c.height);
        const FrameImage& frame = ClearAndPresent(c.color);
        ASSERT_EQ(frame.width, 32) << "the frame is the screen's size";
        ASSERT_EQ(frame.height, 48);
        EXPECT_EQ(frame.PixelAt(0, 0), c.pixel);
        // The far corner lies outside a 16 by 24 area, so the second case passes only if the
        // target is stretched over the whole screen.
        EXPECT_EQ(frame.PixelAt(31, 47), c.pixel);
        EXPECT_EQ(frame.PixelAt(16, 24), c.pixel);
        for (const CapturedLogEntry& entry : log.entries())
            EXPECT_NE(entry.type, kLogTypeError) << entry.message;
    }
    EXPECT_EQ(sink.FrameCount(), 2u);
}
} // namespace

// Works on a display surface of its own rather than the fixture's. Nothing here rebuilds it after
// the loss: the recovery inside HandleInvalidState has to do that.
TEST_F(GlesEngineServicesTest, TheDisplaySurfaceIsRebuiltInTheNewContextAfterALoss)
{
    DurezDisplaySurfaceGLES* display = MakeDisplaySurfaceGLES(api);
    ASSERT_NE(display, nullptr);
    display->layer->sink = &sink;
    display->screenWidth = display->renderWidth = 32;
    display->screenHeight = display->renderHeight = 48;
    RebuildDisplaySurfaceGLES(*display);
    // The reference return type is spelled out because a lambda would otherwise deduce a value and
    // copy the image.
    auto present = [&](const ColorRGBAf& color) -> const FrameImage&
    {
        device->BeginFrame();
        device->Clear(7u, color, 1.0f, 0);
        device->EndFrame();
        PresentDisplaySurfaceGLES(*display);
        static const FrameImage kNone;
        return sink.Recent() != nullptr ? *sink.Recent() : kNone;
    };
    EXPECT_EQ(present(ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f)).PixelAt(5, 5), 0xFF0000FFu);
    // Kept as a number because the context object is replaced, and a new one could sit at the old
    // address.
    const uint32_t lostSerial = GetMasterGLContext()->Serial();

    SimulateGLContextLoss();
    {
        LogCapture log;
        ASSERT_TRUE(device->HandleInvalidState());
    }
    ASSERT_NE(GetMasterGLContext(), nullptr);
    EXPECT_NE(GetMasterGLContext()->Serial(), lostSerial);
    EXPECT_EQ(display->context, GetMasterGLContext());
    EXPECT_NE(display->systemFramebuffer, 0u);
    EXPECT_NE(display->systemColorRenderbuffer, 0u);
    ASSERT_NE(device->GetCurrentFramebufferState(), nullptr);
    EXPECT_TRUE(device->GetCurrentFramebufferState()->BackBuffer().IsAdopted())
        << "the device renders into the rebuilt surface again";

    // One frame has already been presented, so the count is compared as a difference, and green
    // after red shows the image is new.
    const uint64_t before = sink.FrameCount();
    const FrameImage& frame = present(ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_EQ(sink.FrameCount(), before + 1);
    ASSERT_EQ(frame.width, 32);
    EXPECT_EQ(frame.PixelAt(0, 0), 0x00FF00FFu);
    EXPECT_EQ(frame.PixelAt(31, 47), 0x00FF00FFu);
    // Deleted while the device is still alive, since TearDown does not know this surface.
    DeleteDisplaySurfaceGLES(display);
}
