// The Metal surface over the Metal kit: formats, sample counts and their fallback, the proxies and
// the late drawable, and a frame that reaches the layer with the colour it was cleared to.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <mutex>

#include "Classes/Durez/MetalHelper.h"
#include "Classes/DurezAppController.h"
#include "Classes/RenderPluginDelegate.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
mtl::CommandBuffer g_Current;
mtl::CommandBuffer CurrentBuffer()
{
    return g_Current;
}

class MetalSurfaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        mtl::KitSetEnabled(true);
        SetUpDevice(mtl::DeviceProfile());
    }
    void TearDown() override
    {
        g_Current = mtl::CommandBuffer();
        if (built)
        {
            DestroyEngineBuffersMTL(surface);
            DestroyDepthBufferMTL(surface);
            DestroyRenderingSurfaceMTL(surface);
        }
        SetSurfaceServicesMTL(nullptr);
        mtl::KitWaitIdle();
        mtl::KitSetNoDrawable(false);
        mtl::KitSetDeviceProfile(mtl::DeviceProfile());
        mtl::KitSetEnabled(false);
    }

    void SetUpDevice(const mtl::DeviceProfile& profile)
    {
        mtl::KitSetDeviceProfile(profile);
        surface.device = mtl::CreateSystemDefaultDevice();
        ASSERT_TRUE(surface.device);
        surface.layer = mtl::CAMetalLayer::Make();
        surface.commandQueue = surface.device.newCommandQueue();
        surface.drawableCommandQueue = surface.device.newCommandQueue();
        surface.layer.setPresentHandler(
            [this](const mtl::Texture& texture)
            {
                uint8_t bgra[4] = {};
                texture.getBytes(bgra, size_t(texture.width()) * 4, 0, mtl::Region::Make2D(0, 0, 1, 1), 0, 0);
                std::lock_guard<std::mutex> lock(presentedMutex);
                presented = {bgra[0], bgra[1], bgra[2], bgra[3]};
                ++presentedCount;
            });
    }

    void Build(uint32_t renderWidth, uint32_t renderHeight, int32_t msaa = 0)
    {
        surface.screenWidth = 16;
        surface.screenHeight = 8;
        surface.renderWidth = renderWidth;
        surface.renderHeight = renderHeight;
        surface.msaaSampleCount = msaa;
        CreateSystemRenderingSurfaceMTL(surface);
        CreateRenderingSurfaceMTL(surface);
        CreateDepthBufferMTL(surface);
        CreateEngineBuffersMTL(surface);
        built = true;
    }

    // The engine's pass: clear the engine's colour buffer (resolving into its resolve texture).
    void ClearEngineColor(mtl::CommandBuffer& buffer, double r, double g, double b)
    {
        RenderBufferMTL* color = surface.EngineColor();
        mtl::RenderPassAttachmentDescriptor attachment = mtl::RenderPassAttachmentDescriptor::Make();
        attachment.setTexture(color->surface != nullptr && !color->resolveTexture
                                  ? MetalSurfaceDrawableTexture(&surface)
                                  : color->texture);
        attachment.setResolveTexture(color->resolveTexture);
        attachment.setLoadAction(mtl::LoadActionClear);
        attachment.setStoreAction(color->resolveTexture ? mtl::StoreActionMultisampleResolve
                                                        : mtl::StoreActionStore);
        attachment.setClearColor({r, g, b, 1.0});
        mtl::RenderPassDescriptor pass = mtl::RenderPassDescriptor::Make();
        pass.setColorAttachment(0, attachment);
        buffer.renderCommandEncoder(pass).endEncoding();
    }

    // The engine's part of one frame: its command buffer comes from the services; a pass clears the
    // engine's colour, then present and the frame's end; waits for the kit to run it all.
    void RunClearedFrame(double r, double g, double b)
    {
        SurfaceServicesMTL services = DefaultSurfaceServicesMTL();
        services.currentCommandBuffer = CurrentBuffer;
        SetSurfaceServicesMTL(&services);
        StartFrameRenderingMTL(surface);
        mtl::CommandBuffer render = surface.commandQueue.commandBuffer();
        ClearEngineColor(render, r, g, b);
        render.commit();
        g_Current = surface.commandQueue.commandBuffer();
        PreparePresentMTL(surface);
        PresentMTL(surface);
        g_Current.commit();
        g_Current = mtl::CommandBuffer();
        EndFrameRenderingMTL(surface);
        ASSERT_TRUE(mtl::KitWaitIdle());
    }

    DurezDisplaySurfaceMTL surface;
    bool built = false;
    std::mutex presentedMutex;
    std::array<uint8_t, 4> presented{};
    int presentedCount = 0;
};

TEST(MetalSurfaceFormats, TheFlagsChooseTheColourFormat)
{
    EXPECT_EQ(MetalSurfaceColorFormat(true, true), 555u);
    EXPECT_EQ(MetalSurfaceColorFormat(true, false), 554u);
    EXPECT_EQ(MetalSurfaceColorFormat(false, true), 81u);
    EXPECT_EQ(MetalSurfaceColorFormat(false, false), 80u);
}

TEST_F(MetalSurfaceTest, AnUnsupportedSampleCountFallsBackToFour)
{
    mtl::DeviceProfile profile;
    profile.sampleCounts = {1, 4, 8};
    SetUpDevice(profile);
    Build(16, 8, 2);
    ASSERT_TRUE(surface.targetAAColorTexture);
    EXPECT_EQ(surface.targetAAColorTexture.sampleCount(), 4u);
    EXPECT_EQ(surface.depthTexture.sampleCount(), 4u);
    EXPECT_EQ(surface.stencilTexture.pixelFormat(), mtl::PixelFormatStencil8);

    mtl::DeviceProfile unanswered;
    unanswered.sampleCounts.clear();
    SetUpDevice(unanswered);
    for (uint32_t count : {1u, 2u, 4u, 8u})
        EXPECT_EQ(MetalSupportsSampleCount(surface.device, count), count == 1 || count == 4) << count;
}

TEST_F(MetalSurfaceTest, TheLayerAndProxiesAreSetUpForTheScreen)
{
    surface.srgb = true;
    surface.metalFramebufferOnly = 1;
    Build(16, 8);
    EXPECT_EQ(surface.colorFormat, 81u);
    EXPECT_EQ(surface.layer.pixelFormat(), 81u);
    EXPECT_FALSE(surface.layerSettings.presentsWithTransaction);
    EXPECT_TRUE(surface.layerSettings.drawsAsynchronously);
    EXPECT_TRUE(surface.layerSettings.framebufferOnly);
    EXPECT_TRUE(surface.layer.framebufferOnly()) << "the layer's drawables are restricted";
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(surface.proxyTextures[i]);
        EXPECT_EQ(surface.proxyTextures[i].width(), 16u);
        EXPECT_EQ(surface.proxyTextures[i].usage(), kSurfaceTextureUsage);
        EXPECT_EQ(surface.proxySlotMarkers[i].load(), -1);
    }
    EXPECT_FALSE(surface.targetColorTexture) << "screen-sized without MSAA: no target";
    ASSERT_NE(surface.EngineColor(), nullptr);
    EXPECT_EQ(surface.EngineColor()->surface, &surface) << "the engine may ask for the drawable";
    EXPECT_EQ(surface.EngineColor()->texture, surface.proxyTextures[0]);
    EXPECT_TRUE(surface.systemDepthBuffer->dummy);
}

TEST_F(MetalSurfaceTest, TheDrawableIsTakenOnceAFrameAndDroppedAtItsEnd)
{
    Build(16, 8);
    StartFrameRenderingMTL(surface);
    EXPECT_FALSE(surface.drawable);
    const mtl::Texture first = MetalSurfaceDrawableTexture(&surface);
    ASSERT_TRUE(first);
    EXPECT_EQ(MetalSurfaceDrawableTexture(&surface), first) << "the same drawable's texture";
    EXPECT_EQ(surface.frameTexture, first);
    EndFrameRenderingMTL(surface);
    EXPECT_FALSE(surface.drawable);
    EXPECT_FALSE(surface.frameTexture);
    EXPECT_FALSE(MetalSurfaceDrawableTexture(nullptr));

    mtl::KitSetNoDrawable(true);
    StartFrameRenderingMTL(surface);
    EXPECT_FALSE(MetalSurfaceDrawableTexture(&surface)) << "no drawable free";
    PresentMTL(surface);
    EXPECT_EQ(surface.presents, 0u) << "nothing presented that frame";
}

TEST_F(MetalSurfaceTest, MultisamplingAtScreenSizeStillBlitsATargetToTheDrawable)
{
    Build(16, 8, 4);
    ASSERT_TRUE(surface.targetColorTexture) << "a single-sample target is made for the resolve";
    EXPECT_EQ(surface.targetColorTexture.sampleCount(), 1u);
    EXPECT_EQ(surface.EngineColor()->resolveTexture, surface.targetColorTexture);

    RunClearedFrame(0.0, 1.0, 0.0);
    EXPECT_EQ(surface.presents, 1u) << "the blit took the drawable, which was presented";
    std::lock_guard<std::mutex> lock(presentedMutex);
    EXPECT_EQ(presentedCount, 1);
    EXPECT_EQ(presented[1], 0xFF) << "green reached the layer";
    EXPECT_EQ(presented[0], 0x00);
    EXPECT_EQ(presented[2], 0x00);
}

TEST_F(MetalSurfaceTest, TheRenderDelegateHearsOfEveryResolvedFrame)
{
    struct CountingDelegate : RenderPluginDelegate
    {
        int resolved = 0;
        void OnFrameResolved() override { ++resolved; }
    };
    DurezAppController controller;
    CountingDelegate delegate;
    controller.SetRenderDelegate(&delegate);
    // With a smaller target (blitted at present) and straight into the drawable.
    for (uint32_t width : {8u, 16u})
    {
        if (built)
        {
            DestroyEngineBuffersMTL(surface);
            DestroyDepthBufferMTL(surface);
            DestroyRenderingSurfaceMTL(surface);
        }
        Build(width, 8);
        delegate.resolved = 0;
        for (int frame = 1; frame <= 2; ++frame)
        {
            RunClearedFrame(0.0, 0.0, 1.0);
            EXPECT_EQ(delegate.resolved, frame) << width;
        }
    }
    std::lock_guard<std::mutex> lock(presentedMutex);
    EXPECT_EQ(presentedCount, 4);
    controller.SetRenderDelegate(nullptr);
}

TEST_F(MetalSurfaceTest, ASecondaryDisplayCommitsItsOwnPresentAfterTheEngine)
{
    Build(16, 8);
    SurfaceServicesMTL services = DefaultSurfaceServicesMTL();
    services.currentCommandBuffer = CurrentBuffer;
    SetSurfaceServicesMTL(&services);
    StartFrameRenderingMTL(surface);
    ASSERT_TRUE(MetalSurfaceDrawableTexture(&surface));
    PresentDrawableMTL(surface);
    ASSERT_TRUE(surface.presentCommandBuffer);
    EndFrameRenderingMTL(surface);
    EXPECT_FALSE(surface.presentCommandBuffer);
    ASSERT_TRUE(mtl::KitWaitIdle());
    {
        std::lock_guard<std::mutex> lock(presentedMutex);
        EXPECT_EQ(presentedCount, 1);
    }

    StartFrameRenderingMTL(surface);
    ASSERT_TRUE(MetalSurfaceDrawableTexture(&surface));
    PresentDrawableMTL(surface);
    g_Current = surface.commandQueue.commandBuffer();
    LogCapture log;
    EndFrameRenderingMTL(surface);
    EXPECT_TRUE(log.Contains("DurezCurrentMTLCommandBuffer() == nil"));
    g_Current.commit();
    g_Current = mtl::CommandBuffer();
}

TEST_F(MetalSurfaceTest, ASmallerRenderSizeIsScaledIntoTheDrawable)
{
    Build(8, 4);
    ASSERT_TRUE(surface.targetColorTexture);
    EXPECT_EQ(surface.EngineColor()->texture, surface.targetColorTexture);
    EXPECT_EQ(surface.EngineColor()->surface, nullptr);
    EXPECT_EQ(surface.EngineColor()->width, 8u);
    RunClearedFrame(1.0, 0.0, 0.0);
    std::lock_guard<std::mutex> lock(presentedMutex);
    EXPECT_EQ(presentedCount, 1);
    EXPECT_EQ(presented[2], 0xFF) << "red (BGRA) reached the layer";
}
} // namespace
