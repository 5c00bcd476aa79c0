/*
 * Keeps the main display's device, queues and layer in one heap record that lives from a
 * successful InitMetalRendering to ShutdownMetalRendering; outside that span the getters answer
 * empty handles. A frame takes its drawable on the first request for the texture, presents it on a
 * command buffer and drops it when rendering ends. The layer's present handler reads the pixels
 * back and passes them to the sink under a mutex, because the sink is set from another thread.
 */
#include "PlatformDependent/Linux/QuartzCore/MetalLayer.h"

#include <atomic>
#include <mutex>
#include <vector>

#include "PlatformDependent/Linux/HostScreen.h"
#include "PlatformDependent/Linux/QuartzCore/FrameSink.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/BootConfig.h"
#include "Runtime/Utilities/BootValues.h"

namespace
{
struct MetalLayerRecord
{
    mtl::Device device;
    mtl::CommandQueue queues[2];
    mtl::CAMetalLayer layer;
    // Empty until a frame first asks for its texture, and again after its rendering ends.
    mtl::Drawable drawable;
    uint64_t drawablesTaken = 0;
};

MetalLayerRecord* g_Record = nullptr;
// Held for the whole of a present, so once SetMetalFrameSink returns, no frame is still on its way
// into the previous sink.
std::mutex g_SinkMutex;
FrameSink* g_Sink = nullptr;
std::atomic<uint64_t> g_Presented{0};

// GPU thread: the drawable's pixels into the sink as RGBA rows top first.
void PresentToSink(const mtl::Texture& texture)
{
    g_Presented.fetch_add(1, std::memory_order_acq_rel);
    std::lock_guard<std::mutex> lock(g_SinkMutex);
    // A sink that wants no frames is not presented to at all, which spares the readback; its own
    // count and listener then stay untouched, while g_Presented still goes up.
    if (g_Sink == nullptr || !g_Sink->WantsFrames())
        return;
    const uint32_t width = texture.width(), height = texture.height();
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    texture.getBytes(pixels.data(), size_t(width) * 4, pixels.size(),
                     mtl::Region::Make2D(0, 0, width, height), 0, 0);
    const uint32_t format = texture.pixelFormat();
    // Swapping bytes 0 and 2 of each pixel turns B, G, R, A into R, G, B, A.
    if (format == mtl::PixelFormatBGRA8Unorm || format == mtl::PixelFormatBGRA8Unorm_sRGB)
        for (size_t i = 0; i < pixels.size(); i += 4)
            std::swap(pixels[i], pixels[i + 2]);
    g_Sink->Present(pixels.data(), int(width), int(height), size_t(width) * 4);
}
} // namespace

bool InitMetalRendering(int width, int height, bool force)
{
    // A repeated call succeeds without looking at its arguments, so a new size takes effect only
    // after a shutdown.
    if (g_Record != nullptr)
        return true;
    BootConfigBoolOption option{GetBootConfigData(), kMetalKitOption, false};
    if (force || option())
        mtl::KitSetEnabled(true);
    mtl::Device device = mtl::CreateSystemDefaultDevice();
    if (!device)
        return false;
    // One bad side replaces both: 0 x 720 takes the screen's width and height, not 720.
    if (width <= 0 || height <= 0)
    {
        const HostScreen* screen = GetHostScreenPtr();
        width = screen ? screen->GetWidth() : 0;
        height = screen ? screen->GetHeight() : 0;
        if (width <= 0 || height <= 0)
        {
            width = HostScreen::kDefaultWidth;
            height = HostScreen::kDefaultHeight;
        }
    }
    g_Record = new MetalLayerRecord();
    g_Record->device = device;
    g_Record->queues[0] = device.newCommandQueue();
    g_Record->queues[1] = device.newCommandQueue();
    g_Record->layer = mtl::CAMetalLayer::Make();
    g_Record->layer.setDevice(device);
    g_Record->layer.setPixelFormat(mtl::PixelFormatBGRA8Unorm);
    g_Record->layer.setDrawableSize(uint32_t(width > 0 ? width : 1), uint32_t(height > 0 ? height : 1));
    g_Record->layer.setPresentHandler(&PresentToSink);
    g_Presented.store(0, std::memory_order_release);
    return true;
}

void ShutdownMetalRendering()
{
    if (g_Record == nullptr)
        return;
    // The sink and the presented count are not part of the record: a sink stays set across a
    // restart, and the count goes back to zero at the next start.
    mtl::KitWaitIdle();
    delete g_Record;
    g_Record = nullptr;
}

bool IsMetalRenderingInitialized()
{
    return g_Record != nullptr;
}

mtl::Device GetAppMetalDevice()
{
    return g_Record ? g_Record->device : mtl::Device();
}

mtl::Bundle GetMetalBundle()
{
    return g_Record ? mtl::LoadFrameworkBundle() : mtl::Bundle();
}

mtl::CommandQueue GetMetalCommandQueue(int index)
{
    if (g_Record == nullptr || index < 0 || index > 1)
        return mtl::CommandQueue();
    return g_Record->queues[index];
}

mtl::CAMetalLayer GetMetalLayer()
{
    return g_Record ? g_Record->layer : mtl::CAMetalLayer();
}

mtl::Texture MetalSurfaceDrawableTexture()
{
    if (g_Record == nullptr)
        return mtl::Texture();
    // Later calls in a frame answer the same texture. An empty answer from the layer is not kept,
    // so the next call asks again.
    if (!g_Record->drawable)
    {
        g_Record->drawable = g_Record->layer.nextDrawable();
        if (g_Record->drawable)
            ++g_Record->drawablesTaken;
    }
    return g_Record->drawable.texture();
}

bool MetalHasDrawable()
{
    return g_Record && g_Record->drawable;
}

void MetalPresentDrawable(const mtl::CommandBuffer& commandBuffer)
{
    if (g_Record && g_Record->drawable)
        const_cast<mtl::CommandBuffer&>(commandBuffer).presentDrawable(g_Record->drawable);
}

void MetalFrameRenderingEnded()
{
    // A drawable that is held is never replaced, so without this the next frame would draw into
    // the old texture.
    if (g_Record)
        g_Record->drawable = mtl::Drawable();
}

void MetalFrameRenderingStarts() {}

uint64_t MetalPresentedFrameCount()
{
    return g_Presented.load(std::memory_order_acquire);
}

uint64_t MetalDrawablesTaken()
{
    return g_Record ? g_Record->drawablesTaken : 0;
}

void SetMetalFrameSink(FrameSink* sink)
{
    std::lock_guard<std::mutex> lock(g_SinkMutex);
    g_Sink = sink;
}
