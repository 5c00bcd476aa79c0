// The OpenGL ES surface and the texture caches on Mesa's surfaceless EGL: the shapes of a surface
// (render size equal to the screen or smaller, MSAA with a target, no depth, a texture cache) and
// the frame each presents into the layer's sink, compared pixel by pixel (exact: clears only).

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "Classes/Durez/CVTextureCache.h"
#include "Classes/Durez/GlesHelper.h"
#include "Classes/DurezAppController.h"
#include "Classes/RenderPluginDelegate.h"
#include "PlatformDependent/Linux/EAGL/EAGLContext.h"
#include "PlatformDependent/Linux/QuartzCore/FrameSink.h"
#include "Runtime/GfxDevice/opengles/GLEntryPoints.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
// "2.0" gives true; "3.0" or an unset variable gives false. The answer becomes api, which selects
// the context, the entry points and the tests that need ES 3.
bool DriverIsES2()
{
    const char* override = std::getenv("MESA_GLES_VERSION_OVERRIDE");
    return override != nullptr && override[0] == '2';
}

// Runs the surface without an engine device: the fixture owns the context, and its own GL calls
// stand in for the engine's drawing.
class GlesSurfaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        api = DriverIsES2() ? apiOpenGLES2 : apiOpenGLES3;
        context.reset(CreateSharedContextGLES(nullptr, api));
        ASSERT_NE(context, nullptr);
        // The context has to be current before the entry points are loaded and before any surface
        // step, since GL calls act on the current context.
        ASSERT_TRUE(EAGLContext::SetCurrentContext(context.get()));
        LoadGLEntryPoints(gl, api == apiOpenGLES3 ? kGLContextLevelES30 : kGLContextLevelES20);
        InitRenderingGLES(api);
        layer.sink = &sink;
    }
    void TearDown() override
    {
        // The destroy steps need the context that is still current here. A test may have run them
        // already, in which case they run again on names that are 0 and wrappers that are null.
        if (built)
        {
            DestroySystemRenderingSurfaceGLES(surface);
            DestroyRenderingSurfaceGLES(surface);
            DestroyDepthBufferGLES(surface);
            DestroyEngineBuffersGLES(surface);
        }
        // Unset before the context is deleted, so no destroyed context stays current for a later
        // test.
        EAGLContext::SetCurrentContext(nullptr);
        context.reset();
    }

    // Builds the surface in the order a rebuild does: system, rendering, depth, engine buffers.
    void Build(uint32_t renderWidth, uint32_t renderHeight, int32_t msaa = 0, bool noDepth = false, bool cache = false)
    {
        surface.api = api;
        surface.layer = &layer;
        surface.context = context.get();
        surface.screenWidth = layer.Width();
        surface.screenHeight = layer.Height();
        surface.renderWidth = renderWidth;
        surface.renderHeight = renderHeight;
        // With the defaults a surface has no multisampling, keeps its depth buffer and uses no
        // texture cache, so each test names only what it changes.
        surface.msaaSampleCount = msaa;
        surface.disableDepthAndStencil = noDepth;
        surface.useTextureCache = cache;
        CreateSystemRenderingSurfaceGLES(surface);
        CreateRenderingSurfaceGLES(surface);
        CreateDepthBufferGLES(surface);
        CreateEngineBuffersGLES(surface);
        built = true;
    }

    // What the engine would do: clear the framebuffer it renders into.
    void ClearRenderTarget(float r, float g, float b)
    {
        // The framebuffer depends on the shape: 32 by 48 gives the system one, 16 by 24 the
        // target's, and 16 by 24 with 4 samples the multisample one. Asking the surface keeps this
        // helper right for all three.
        gl.gl.glBindFramebuffer(GL_FRAMEBUFFER, RenderFramebufferGLES(surface));
        gl.gl.glViewport(0, 0, static_cast<GLsizei>(surface.renderWidth), static_cast<GLsizei>(surface.renderHeight));
        gl.gl.glClearColor(r, g, b, 1.0f);
        // A surface built with noDepth has depth renderbuffer 0, so only its colour is cleared.
        gl.gl.glClear(GL_COLOR_BUFFER_BIT | (surface.depthRenderbuffer != 0 ? GL_DEPTH_BUFFER_BIT : 0));
    }

    // Returns the sink's newest frame, or a static empty image if none has arrived. A present that
    // delivers nothing can therefore return an earlier frame, which is why tests also compare
    // colours or counts.
    const FrameImage& PresentFrame()
    {
        PreparePresentGLES(surface);
        PresentGLES(surface);
        static const FrameImage kNone;
        return sink.Recent() != nullptr ? *sink.Recent() : kNone;
    }

    int32_t api = 0;
    std::unique_ptr<EAGLContext> context;
    GLEntryPointSet gl;
    FrameSink sink{2};
    // Build copies this size as the screen size, so (31, 47) is the last pixel of a full frame.
    CAEAGLLayer layer{32, 48};
    DurezDisplaySurfaceGLES surface;
    bool built = false;
};

TEST_F(GlesSurfaceTest, TheCapabilitiesFollowTheAPI)
{
    if (api == apiOpenGLES3)
    {
        EXPECT_TRUE(GLESDiscardAvailable());
        EXPECT_TRUE(GLESMultisampleSupported());
        EXPECT_TRUE(GLESPackedDepthStencilSupported());
    }
    else
        EXPECT_FALSE(GLESMultisampleSupported()) << "no APPLE multisample extension on Mesa";
    // An API that is not OpenGL ES is reported through the log, so the capture must be in place
    // before the call. SetUp initialises again for the next test.
    LogCapture log;
    InitRenderingGLES(apiMetal);
    EXPECT_TRUE(log.Contains("api == apiOpenGLES2 || api == apiOpenGLES3"));
}

// Render size equals screen size and there is no multisampling, so no intermediate target is
// needed and the engine draws into the buffer that is presented.
TEST_F(GlesSurfaceTest, ScreenSizedRenderingGoesStraightToTheSystemBuffer)
{
    Build(32, 48);
    EXPECT_NE(surface.systemFramebuffer, 0u);
    EXPECT_EQ(surface.targetFramebuffer, 0u);
    EXPECT_EQ(surface.msaaFramebuffer, 0u);
    EXPECT_NE(surface.depthRenderbuffer, 0u);
    EXPECT_EQ(RenderFramebufferGLES(surface), surface.systemFramebuffer);
    // Separate system wrappers are needed only as the destination of a blit. Here the engine's
    // colour buffer already wraps the system renderbuffer, so both stay null.
    EXPECT_EQ(surface.systemColorBuffer, nullptr);
    EXPECT_EQ(surface.systemDepthBuffer, nullptr);
    ASSERT_NE(surface.EngineColor(), nullptr);
    EXPECT_EQ(surface.EngineColor()->renderbuffer, surface.systemColorRenderbuffer);
    EXPECT_EQ(surface.colorFormat, 0x8058u);
    EXPECT_TRUE(layer.opaque);
    EXPECT_FALSE(layer.retainedBacking);
    EXPECT_EQ(layer.colorFormat, kEAGLColorFormatRGBA8);
    // Checks the framebuffer Build left bound, as the test has bound none itself at this point.
    EXPECT_EQ(gl.gl.glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));

    ClearRenderTarget(1.0f, 0.0f, 0.0f);
    const FrameImage& frame = PresentFrame();
    ASSERT_EQ(frame.width, 32);
    ASSERT_EQ(frame.height, 48);
    EXPECT_EQ(frame.PixelAt(0, 0), 0xFF0000FFu);
    EXPECT_EQ(frame.PixelAt(31, 47), 0xFF0000FFu);
    EXPECT_EQ(surface.presents, 1u);
}

// Goes through three states: no controller, a controller without a delegate, and an attached
// delegate. Frames must be presented in the first two as well, and only the third may count.
TEST_F(GlesSurfaceTest, TheRenderDelegateHearsOfEveryResolvedFrame)
{
    struct CountingDelegate : RenderPluginDelegate
    {
        int resolved = 0;
        void OnFrameResolved() override { ++resolved; }
    };
    // A target smaller than the screen: the resolve comes before the blit to the system buffer.
    Build(16, 24);
    // No controller yet: the frame is presented all the same.
    ClearRenderTarget(1.0f, 0.0f, 0.0f);
    EXPECT_EQ(PresentFrame().PixelAt(0, 0), 0xFF0000FFu);

    // The surface is never handed the controller or the delegate; creating the controller and
    // attaching the delegate to it is enough for the surface code to reach them.
    DurezAppController controller;
    CountingDelegate delegate;
    PresentFrame();
    EXPECT_EQ(delegate.resolved, 0) << "not attached";
    controller.SetRenderDelegate(&delegate);
    // Counting from 1 makes the frame number the expected total, so a missed or doubled call fails
    // at the very frame where it happens.
    for (int frame = 1; frame <= 3; ++frame)
    {
        ClearRenderTarget(0.0f, 0.0f, 1.0f);
        EXPECT_EQ(PresentFrame().PixelAt(31, 47), 0x0000FFFFu);
        EXPECT_EQ(delegate.resolved, frame);
    }
    // The delegate is declared after the controller and so is destroyed first; detaching it keeps
    // the controller from holding a dangling pointer.
    controller.SetRenderDelegate(nullptr);
}

TEST_F(GlesSurfaceTest, ASmallerRenderSizeRendersIntoATargetBlittedToTheScreen)
{
    Build(16, 24);
    EXPECT_NE(surface.targetFramebuffer, 0u);
    EXPECT_NE(surface.targetColorTexture, 0u);
    EXPECT_EQ(RenderFramebufferGLES(surface), surface.targetFramebuffer);
    ASSERT_NE(surface.systemColorBuffer, nullptr);
    ASSERT_NE(surface.systemDepthBuffer, nullptr);
    // The blit writes colour only, so the system side gets a placeholder depth record with no
    // storage behind it.
    EXPECT_TRUE(surface.systemDepthBuffer->dummy);
    EXPECT_EQ(surface.EngineColor()->texture, surface.targetColorTexture);
    EXPECT_EQ(surface.EngineColor()->width, 16u);
    // Without multisampling the engine draws into the target texture itself, so there is nothing
    // to resolve into.
    EXPECT_EQ(surface.resolvedColorBuffer, nullptr);

    ClearRenderTarget(0.0f, 1.0f, 0.0f);
    const FrameImage& frame = PresentFrame();
    ASSERT_EQ(frame.width, 32) << "the frame is the screen's size";
    EXPECT_EQ(frame.PixelAt(0, 0), 0x00FF00FFu);
    // This pixel lies outside 16 by 24, so it turns green only when the blit scales the target up
    // to the screen.
    EXPECT_EQ(frame.PixelAt(31, 47), 0x00FF00FFu);
    EXPECT_EQ(frame.PixelAt(16, 24), 0x00FF00FFu);
}

TEST_F(GlesSurfaceTest, MultisamplingWithATargetResolvesIntoTheTarget)
{
    // Skipping returns before Build, so built stays false and TearDown has no surface to destroy.
    if (api != apiOpenGLES3)
        GTEST_SKIP() << "multisampling needs ES 3 on this driver";
    // Four samples and a small size together give the longest path: the multisample renderbuffer
    // resolves into the target texture, which is then blitted to the system buffer.
    Build(16, 24, 4);
    ASSERT_NE(surface.msaaFramebuffer, 0u);
    EXPECT_EQ(RenderFramebufferGLES(surface), surface.msaaFramebuffer);
    ASSERT_NE(surface.resolvedColorBuffer, nullptr);
    EXPECT_EQ(surface.resolvedColorBuffer->texture, surface.targetColorTexture);
    EXPECT_EQ(surface.EngineColor()->renderbuffer, surface.msaaColorRenderbuffer);
    EXPECT_EQ(surface.EngineColor()->samples, 4u);

    ClearRenderTarget(0.0f, 0.0f, 1.0f);
    const FrameImage& frame = PresentFrame();
    EXPECT_EQ(frame.PixelAt(5, 5), 0x0000FFFFu);
    EXPECT_EQ(frame.PixelAt(31, 0), 0x0000FFFFu);
}

// The engine's depth wrapper exists even when the surface has no depth storage, so code that uses
// EngineDepth need not expect null; the dummy flag tells the two apart.
TEST_F(GlesSurfaceTest, WithoutDepthTheEngineGetsADummyDepthBuffer)
{
    Build(32, 48, 0, true);
    EXPECT_EQ(surface.depthRenderbuffer, 0u);
    ASSERT_NE(surface.EngineDepth(), nullptr);
    EXPECT_TRUE(surface.EngineDepth()->dummy);
    EXPECT_FALSE(surface.EngineDepth()->color);
    // A rebuild of the engine buffers updates the wrappers in place.
    RenderBufferGLES* color = surface.EngineColor();
    CreateEngineBuffersGLES(surface);
    // An unchanged address means that whoever holds the pointer from the first build still has the
    // live record.
    EXPECT_EQ(surface.EngineColor(), color);
}

// Takes the surface down in the reverse of the build order. The zeros and nulls matter because
// later steps use them to tell what exists.
TEST_F(GlesSurfaceTest, TheDestroyStepsResetEveryName)
{
    Build(16, 24);
    DestroyEngineBuffersGLES(surface);
    DestroyDepthBufferGLES(surface);
    DestroyRenderingSurfaceGLES(surface);
    DestroySystemRenderingSurfaceGLES(surface);
    EXPECT_EQ(surface.systemFramebuffer, 0u);
    EXPECT_EQ(surface.systemColorRenderbuffer, 0u);
    EXPECT_EQ(surface.targetFramebuffer, 0u);
    EXPECT_EQ(surface.targetColorTexture, 0u);
    EXPECT_EQ(surface.depthRenderbuffer, 0u);
    EXPECT_EQ(surface.engineColorBuffer, nullptr);
    EXPECT_EQ(surface.systemColorBuffer, nullptr);
    // With every name at 0, a present must return without sending a frame, so the count stays 0.
    PresentGLES(surface);
    EXPECT_EQ(sink.FrameCount(), 0u) << "nothing to present";
}

// The second context is created from the first and reports the same share group. The scope object
// makes it current when constructed and restores the earlier one when destroyed, so the inner
// braces decide when the switch ends.
TEST_F(GlesSurfaceTest, TheContextSwitchPutsTheCallersContextBack)
{
    std::unique_ptr<EAGLContext> other(CreateSharedContextGLES(context.get(), api));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->SharegroupSerial(), context->SharegroupSerial());
    {
        ContextSwitchGLES scope(other.get());
        EXPECT_EQ(CurrentContextGLES(), other.get());
    }
    EXPECT_EQ(CurrentContextGLES(), context.get());
}

TEST_F(GlesSurfaceTest, ATextureCacheTargetIsReadableAsAPixelBuffer)
{
    Build(8, 8, 0, false, true);
    ASSERT_NE(surface.textureCache, nullptr);
    ASSERT_NE(surface.pixelBuffer, nullptr);
    ASSERT_NE(surface.targetColorTexture, 0u);
    // The target is the cache's texture rather than one the surface generated, and that ties what
    // is drawn to the pixel buffer's memory.
    EXPECT_EQ(surface.targetColorTexture, GetGLTextureFromCVTextureCache(surface.textureCacheTexture));
    ClearRenderTarget(1.0f, 0.0f, 1.0f);
    // Locked after the clear, because the bytes are expected to show what was drawn up to this
    // point.
    const uint8_t* bytes = CVPixelBufferLockBaseAddress(surface.pixelBuffer);
    ASSERT_NE(bytes, nullptr);
    // Blue, green, red, alpha. Magenta has equal red and blue, so RGBA order would give the same
    // bytes; the blue pixel in PixelBufferChangesReachTheTextureOnUnlock is what tells the orders
    // apart.
    const uint8_t bgra[4] = {0xFF, 0x00, 0xFF, 0xFF};
    EXPECT_EQ(std::memcmp(bytes, bgra, 4), 0);
    EXPECT_EQ(CVPixelBufferLockBaseAddress(surface.pixelBuffer), nullptr) << "locked already";
    // False goes with a lock under which nothing was written; the next test passes true after
    // changing the bytes.
    CVPixelBufferUnlockBaseAddress(surface.pixelBuffer, false);
    const FrameImage& frame = PresentFrame();
    EXPECT_EQ(frame.PixelAt(0, 0), 0xFF00FFFFu);
}

TEST_F(GlesSurfaceTest, PixelBufferChangesReachTheTextureOnUnlock)
{
    CVTextureCache* cache = CreateCVTextureCache();
    ASSERT_NE(cache, nullptr);
    CVPixelBuffer* buffer = nullptr;
    // Hands back two objects, the texture as the result and the buffer through the pointer, and
    // the caller releases both.
    CVTexture* texture = CreateCVTextureWithPixelBuffer(cache, 2, 2, &buffer);
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->pixelFormat, kCVPixelFormatBGRA);
    uint8_t* bytes = CVPixelBufferLockBaseAddress(buffer);
    ASSERT_NE(bytes, nullptr);
    // Top-left blue, the rest white, in BGRA.
    std::memset(bytes, 0xFF, 16);
    // Clearing green and red of the first pixel leaves FF 00 00 FF, which is opaque blue in BGRA.
    // The memset covers 2 by 2 pixels of 4 bytes, 16 in all.
    bytes[1] = 0;
    bytes[2] = 0;
    CVPixelBufferUnlockBaseAddress(buffer, true);
    // Read back through the GL texture: the buffer's top row is the texture's last.
    GLuint framebuffer = 0;
    gl.gl.glGenFramebuffers(1, &framebuffer);
    gl.gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl.gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                 GetGLTextureFromCVTextureCache(texture), 0);
    uint8_t rgba[4] = {};
    // Reads the pixel at x 0, y 1, the last row of a texture two high. Red must be 0 there: any of
    // the three white pixels, or a missing upload of the blue one, would not give 0 with blue at
    // FF.
    gl.gl.glReadPixels(0, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    EXPECT_EQ(rgba[0], 0x00);
    EXPECT_EQ(rgba[2], 0xFF);
    gl.gl.glDeleteFramebuffers(1, &framebuffer);
    // The buffer already has the texture made with it above, so a second request for the right
    // size is still refused.
    EXPECT_EQ(CreateTextureFromCVTextureCache(cache, buffer, 2, 2), nullptr) << "one texture per buffer";
    EXPECT_EQ(CreateTextureFromCVTextureCache(cache, buffer, 3, 2), nullptr) << "a size the buffer is not";
    ReleaseCVTexture(texture);
    ReleaseCVPixelBuffer(buffer);
    ReleaseCVTextureCache(cache);
    // A zero width is refused with null, so there is nothing to release.
    EXPECT_EQ(CreatePixelBufferForCVTextureCache(0, 4), nullptr);
}

// Uses no fixture, so no context is current and both cache calls fail. They report on standard
// output rather than through the log, hence the capture.
TEST(CVTextureCacheWithoutContext, FailsWithItsStatusButStoresThePixelBuffer)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(CreateCVTextureCache(), nullptr);
    CVPixelBuffer* buffer = nullptr;
    // The pixel buffer is created and stored before the texture is attempted, so the caller owns
    // it and must release it even when the result is null.
    EXPECT_EQ(CreateCVTextureWithPixelBuffer(nullptr, 4, 4, &buffer), nullptr);
    // The capture ends before the first assertion that can leave the test, so standard output is
    // not left redirected.
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_NE(buffer, nullptr) << "stored though the texture failed";
    EXPECT_EQ(buffer->width, 4u);
    ReleaseCVPixelBuffer(buffer);
    EXPECT_NE(out.find("Error at CVOpenGLESTextureCacheCreate: -6680"), std::string::npos) << out;
    EXPECT_NE(out.find("Error at CVOpenGLESTextureCacheCreateTextureFromImage: -6680"), std::string::npos) << out;
}
} // namespace
