/*
 * Builds a display's Metal surface and takes it through each frame. The system surface comes first
 * because it sets the colour format that the rendering surface uses; the engine buffers come last
 * because they wrap the textures made before them. In a frame, StartFrameRenderingMTL points the
 * records at a proxy texture, PreparePresentMTL copies any separate target to the system buffer, a
 * present function schedules the drawable, and EndFrameRenderingMTL lets it go. The drawable is
 * taken only when MetalSurfaceDrawableTexture is first asked for it. Render-buffer work goes
 * through a replaceable table of functions, g_Services.
 */
#include "Classes/Durez/MetalHelper.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "Classes/Durez/CVTextureCache.h"
#include "Classes/Durez/GlesHelper.h"
#include "Classes/DurezAppController.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// The count SampleCountFor falls back to when the device refuses the one asked for. Metal devices
// support 4 samples, and MetalSupportsSampleCount accepts it too when a profile lists no counts.
constexpr uint32_t kFallbackSampleCount = 4;

// ---- The default services ----

RenderBufferMTL* CreateWrapperDefault(RenderBufferMTL* existing, const mtl::Texture& texture,
                                      const mtl::Texture& resolve, const RenderBufferDescMTL& desc,
                                      DurezDisplaySurfaceMTL* surface)
{
    // An existing record is refilled in place, so pointers the engine already holds stay good
    // while the textures behind them change. Each field set below must be written on every call,
    // or a reused record would keep values from its previous use.
    RenderBufferMTL* buffer = existing != nullptr ? existing : new RenderBufferMTL();
    buffer->color = true;
    buffer->dummy = false;
    buffer->texture = texture;
    buffer->resolveTexture = resolve;
    buffer->stencilTexture = mtl::Texture();
    buffer->surface = surface;
    buffer->width = desc.width, buffer->height = desc.height, buffer->depth = desc.depth;
    buffer->samples = desc.samples, buffer->flags = desc.flags;
    return buffer;
}

RenderBufferMTL* CreateDepthWrapperDefault(RenderBufferMTL* existing, const mtl::Texture& depth,
                                           const mtl::Texture& stencil, const RenderBufferDescMTL& desc)
{
    // The shared wrapper marks the record as colour and empties its stencil texture, so both
    // fields are set after this call, not before it.
    RenderBufferMTL* buffer = CreateWrapperDefault(existing, depth, mtl::Texture(), desc, nullptr);
    buffer->color = false;
    buffer->stencilTexture = stencil;
    return buffer;
}

RenderBufferMTL* CreateDummyDefault(bool color, const RenderBufferDescMTL& desc)
{
    RenderBufferMTL* buffer = CreateWrapperDefault(nullptr, mtl::Texture(), mtl::Texture(), desc, nullptr);
    buffer->color = color;
    buffer->dummy = true;
    return buffer;
}

// Pairs with the new in CreateWrapperDefault, which the colour, depth and dummy records all come
// from.
void DestroyDefault(RenderBufferMTL* buffer)
{
    delete buffer;
}

// A multisample buffer holds its single-sample result in the resolve texture, and that is the one
// the CPU copy reads. Without a resolve texture the buffer's own texture is used.
mtl::Texture ResolvedTexture(const RenderBufferMTL& buffer)
{
    return buffer.resolveTexture ? buffer.resolveTexture : buffer.texture;
}

// Copies the source (its resolve texture when it has one) into the system buffer's texture,
// taking the drawable first; sizes that differ are scaled to the nearest pixel on the CPU once the
// surface's queue has run what was committed before.
void BlitToSystemDefault(RenderBufferMTL* source, RenderBufferMTL* target, RenderBufferMTL*)
{
    if (source == nullptr || target == nullptr)
        return;
    // A system record that names a surface still holds the proxy texture given to it at the start
    // of the frame. Asking the surface takes the real drawable, which is what will be shown.
    mtl::Texture destination =
        target->surface != nullptr ? MetalSurfaceDrawableTexture(target->surface) : target->texture;
    const mtl::Texture from = ResolvedTexture(*source);
    // When the layer has no drawable to give, the copy is dropped. The surface's drawable then
    // stays empty, so the present functions return early as well.
    if (!destination || !from)
        return;
    // getBytes reads the texture's memory at once and does not wait for the GPU, so the wait has
    // to come before it.
    mtl::KitWaitIdle();
    const uint32_t sw = from.width(), sh = from.height(), dw = destination.width(), dh = destination.height();
    // Both buffers count 4 bytes a pixel with no row padding, which fits the formats
    // MetalSurfaceColorFormat chooses. The copy moves whole pixels and does not convert between
    // formats.
    std::vector<uint8_t> in(size_t(sw) * sh * 4), out(size_t(dw) * dh * 4);
    from.getBytes(in.data(), size_t(sw) * 4, 0, mtl::Region{{0, 0, 0}, {sw, sh, 1}}, 0, 0);
    // Each destination pixel takes the source pixel at its scaled position, rounded down. With a
    // source 2 wide and a destination 4 wide, x = 0, 1, 2, 3 reads columns 0, 0, 1, 1; with equal
    // sizes it is a plain copy.
    for (uint32_t y = 0; y < dh; ++y)
        for (uint32_t x = 0; x < dw; ++x)
            std::copy_n(in.data() + (size_t(y * sh / dh) * sw + x * sw / dw) * 4, 4,
                        out.data() + (size_t(y) * dw + x) * 4);
    destination.replaceRegion(mtl::Region{{0, 0, 0}, {dw, dh, 1}}, 0, out.data(), size_t(dw) * 4);
}

mtl::CommandBuffer NoCommandBuffer()
{
    return mtl::CommandBuffer();
}

// The entries are matched to the table's members by position, so their order must follow the
// struct's declaration.
const SurfaceServicesMTL kDefaults{CreateWrapperDefault,
                                   CreateDepthWrapperDefault,
                                   CreateDummyDefault,
                                   DestroyDefault,
                                   BlitToSystemDefault,
                                   NoCommandBuffer,
                                   NotifyRenderDelegateFrameResolved};
// Held as a copy, so the table a caller passes to SetSurfaceServicesMTL need not outlive that
// call. A buffer is destroyed through whichever table is installed at that moment, so change
// tables only while no buffers made by the old one remain.
SurfaceServicesMTL g_Services = kDefaults;

const SurfaceServicesMTL& S()
{
    return g_Services;
}

// The engine services the surface calls, through the installed table.
RenderBufferMTL* CreateRenderBufferWrapperMTL(RenderBufferMTL* existing, const mtl::Texture& texture,
                                              const mtl::Texture& resolve, const RenderBufferDescMTL& desc,
                                              DurezDisplaySurfaceMTL* surface)
{
    return S().createWrapper(existing, texture, resolve, desc, surface);
}
RenderBufferMTL* CreateDepthBufferWrapperMTL(RenderBufferMTL* existing, const mtl::Texture& depth,
                                             const mtl::Texture& stencil, const RenderBufferDescMTL& desc)
{
    return S().createDepthWrapper(existing, depth, stencil, desc);
}
RenderBufferMTL* CreateDummyRenderBuffer(bool color, const RenderBufferDescMTL& desc)
{
    return S().createDummy(color, desc);
}
void DestroyRenderBuffer(RenderBufferMTL* buffer)
{
    S().destroy(buffer);
}
void BlitToSystemBuffer(RenderBufferMTL* source, RenderBufferMTL* target, RenderBufferMTL* depth)
{
    S().blitToSystem(source, target, depth);
}

std::mutex& LayerLock()
{
    static std::mutex lock;
    return lock;
}

// Describes the buffers the engine draws into, at render size. A sample count of 0 or 1 is given
// as 1, meaning no multisampling.
RenderBufferDescMTL TargetDesc(const DurezDisplaySurfaceMTL& s)
{
    return {s.renderWidth, s.renderHeight, 1,
            static_cast<uint32_t>(s.msaaSampleCount > 1 ? s.msaaSampleCount : 1), 1};
}

// Describes the system buffers, at screen size and always with one sample: multisampling applies
// only to the engine's own target.
RenderBufferDescMTL SystemDesc(const DurezDisplaySurfaceMTL& s)
{
    return {s.screenWidth, s.screenHeight, 1, 1, 1};
}

// The colour and depth textures both get their count here, because attachments of one render pass
// must agree on it. If 8 is asked for and the device refuses it, both get 4.
uint32_t SampleCountFor(const DurezDisplaySurfaceMTL& s)
{
    const uint32_t asked = static_cast<uint32_t>(s.msaaSampleCount);
    return MetalSupportsSampleCount(s.device, asked) ? asked : kFallbackSampleCount;
}

// Takes the pointer by reference and clears it, so destroying twice through the same variable does
// nothing the second time.
void Destroy(RenderBufferMTL*& buffer)
{
    if (buffer != nullptr)
        DestroyRenderBuffer(buffer);
    buffer = nullptr;
}

// The double remainder keeps the slot within 0 to 2 even for a negative index: -1 gives -1, then
// 2, then slot 2, while 4 gives slot 1.
mtl::Texture CurrentProxy(const DurezDisplaySurfaceMTL& surface)
{
    return surface.proxyTextures[((surface.proxyIndex % 3) + 3) % 3];
}
} // namespace

void SetSurfaceServicesMTL(const SurfaceServicesMTL* services)
{
    g_Services = services != nullptr ? *services : kDefaults;
}

const SurfaceServicesMTL& DefaultSurfaceServicesMTL()
{
    return kDefaults;
}

// The sRGB variants make the GPU encode on write and decode on read. The result must be used for
// the layer, the proxies and the target alike, which is why it is stored in the surface's
// colorFormat.
mtl::PixelFormat MetalSurfaceColorFormat(bool wideColor, bool srgb)
{
    if (wideColor)
        return srgb ? kPixelFormatBGR10_XR_sRGB : kPixelFormatBGR10_XR;
    return srgb ? mtl::PixelFormatBGRA8Unorm_sRGB : mtl::PixelFormatBGRA8Unorm;
}

// The kit's device always answers supportsTextureSampleCount; a device profile without sample
// counts stands for one that cannot, which gets the added answer.
bool MetalSupportsSampleCount(const mtl::Device& device, uint32_t count)
{
    const mtl::DeviceProfile* profile = device.profile();
    // With no counts to consult, only 1 and 4 are accepted, so a request for 2 or 8 ends up as 4
    // in SampleCountFor.
    if (profile == nullptr || profile->sampleCounts.empty())
        return count == 1 || count == 4;
    return device.supportsTextureSampleCount(count);
}

void InitRenderingMTL()
{
    SetSurfaceMultisampleSupported(true);
}

// Every method the surfaces use is part of the kit's classes; only the sample-count answer can be
// missing (MetalSupportsSampleCount gives it), so nothing is added at run time.
void AddMetalCompatibilityMethods(const mtl::Device&) {}

// Sets up the layer and the three proxy textures at screen size. The proxies stand in for the
// drawable's texture until it is taken, so they share its format and size.
void CreateSystemRenderingSurfaceMTL(DurezDisplaySurfaceMTL& surface)
{
    surface.layerSettings.presentsWithTransaction = false;
    surface.layerSettings.drawsAsynchronously = true;
    surface.layerSettings.framebufferOnly = surface.metalFramebufferOnly != 0;
    surface.colorFormat = MetalSurfaceColorFormat(surface.wideColor, surface.srgb);
    surface.layer.setDevice(surface.device);
    surface.layer.setFramebufferOnly(surface.layerSettings.framebufferOnly);
    surface.layer.setPixelFormat(surface.colorFormat);
    surface.layer.setDrawableSize(surface.screenWidth, surface.screenHeight);
    mtl::TextureDescriptor descriptor = mtl::TextureDescriptor::texture2DDescriptor(
        surface.colorFormat, surface.screenWidth, surface.screenHeight, false);
    descriptor.setUsage(kSurfaceTextureUsage);
    std::lock_guard<std::mutex> lock(LayerLock());
    // The loop is an atomic store: a failed exchange, spurious or caused by another thread,
    // reloads expected and tries again until 0 is in place. The slot markers below are reset to -1
    // in the same way, each before its texture is replaced.
    int32_t expected = surface.proxyMarker.load();
    while (!surface.proxyMarker.compare_exchange_weak(expected, 0, std::memory_order_seq_cst))
    {
    }
    for (int i = 0; i < 3; ++i)
    {
        expected = surface.proxySlotMarkers[i].load();
        while (!surface.proxySlotMarkers[i].compare_exchange_weak(expected, -1, std::memory_order_seq_cst))
        {
        }
        surface.proxyTextures[i] = surface.device.newTexture(descriptor);
    }
    surface.systemBuilt = true;
    ++surface.systemRebuilds;
}

void CreateRenderingSurfaceMTL(DurezDisplaySurfaceMTL& surface)
{
    // Dropping the old textures first also empties the fields that are tested below, so a target
    // or cache from an earlier size or setting cannot be taken for a current one.
    DestroyRenderingSurfaceMTL(surface);
    mtl::TextureDescriptor descriptor = mtl::TextureDescriptor::texture2DDescriptor(
        surface.colorFormat, surface.renderWidth, surface.renderHeight, false);
    descriptor.setUsage(kSurfaceTextureUsage);
    // A separate target is made only when it is needed. Rendering 960x540 for a 1920x1080 screen
    // gets one; equal sizes without a texture cache leave it empty, and the engine then renders
    // straight into the frame texture.
    if (surface.renderWidth != surface.screenWidth || surface.renderHeight != surface.screenHeight ||
        surface.useTextureCache)
    {
        if (surface.useTextureCache)
            surface.textureCache = CreateCVTextureCache();
        if (surface.textureCache != nullptr)
        {
            surface.textureCacheTexture = CreateCVTextureWithPixelBuffer(
                surface.textureCache, surface.renderWidth, surface.renderHeight, &surface.pixelBuffer);
            // This texture is a view of the cache's pixel buffer, so the cache objects stay in the
            // surface until DestroyRenderingSurfaceMTL releases them.
            surface.targetColorTexture =
                mtl::Texture::FromNative(GetMetalTextureFromCVTextureCache(surface.textureCacheTexture));
        }
        else
            surface.targetColorTexture = surface.device.newTexture(descriptor);
        surface.targetColorTexture.setLabel("targetColorRT");
    }
    if (surface.msaaSampleCount > 1)
    {
        mtl::TextureDescriptor aa = descriptor.copy();
        aa.setTextureType(mtl::TextureType2DMultisample);
        aa.setSampleCount(SampleCountFor(surface));
        surface.targetAAColorTexture = surface.device.newTexture(aa);
        surface.targetAAColorTexture.setLabel("targetAAColorRT");
        // Multisampled colour needs a single-sample texture to resolve into, so a target is made
        // here even when the sizes match. As a result, PreparePresentMTL always has a blit to do
        // with multisampling on.
        if (!surface.targetColorTexture)
            surface.targetColorTexture = surface.device.newTexture(descriptor);
    }
    ++surface.targetRebuilds;
}

void DestroyRenderingSurfaceMTL(DurezDisplaySurfaceMTL& surface)
{
    surface.targetColorTexture = mtl::Texture();
    surface.targetAAColorTexture = mtl::Texture();
    ReleaseCVTexture(surface.textureCacheTexture);
    ReleaseCVPixelBuffer(surface.pixelBuffer);
    ReleaseCVTextureCache(surface.textureCache);
    surface.textureCacheTexture = nullptr;
    surface.pixelBuffer = nullptr;
    surface.textureCache = nullptr;
}

void CreateDepthBufferMTL(DurezDisplaySurfaceMTL& surface)
{
    DestroyDepthBufferMTL(surface);
    // Depth and stencil are two textures that must match the colour target in size and sample
    // count, so both are built by the same steps and differ only in format.
    const auto make = [&surface](mtl::PixelFormat format)
    {
        mtl::TextureDescriptor descriptor = mtl::TextureDescriptor::texture2DDescriptor(
            format, surface.renderWidth, surface.renderHeight, false);
        descriptor.setUsage(kSurfaceTextureUsage);
        if (surface.msaaSampleCount > 1)
        {
            descriptor.setTextureType(mtl::TextureType2DMultisample);
            descriptor.setSampleCount(SampleCountFor(surface));
        }
        return surface.device.newTexture(descriptor);
    };
    surface.depthFormat = mtl::PixelFormatDepth32Float;
    surface.depthTexture = make(mtl::PixelFormatDepth32Float);
    surface.stencilTexture = make(mtl::PixelFormatStencil8);
    ++surface.depthRebuilds;
}

void DestroyDepthBufferMTL(DurezDisplaySurfaceMTL& surface)
{
    surface.depthTexture = mtl::Texture();
    surface.stencilTexture = mtl::Texture();
}

// Wraps the surface's textures for the engine, passing in the present records so they can be
// updated in place. The engine's colour buffer is the multisample texture with the target as its
// resolve, else the target, else the frame texture. Only in the last case does its record name the
// surface, because only then does it stand for the drawable.
void CreateEngineBuffersMTL(DurezDisplaySurfaceMTL& surface)
{
    surface.frameTexture = CurrentProxy(surface);
    const RenderBufferDescMTL target = TargetDesc(surface);
    if (surface.targetAAColorTexture)
        surface.engineColorBuffer = CreateRenderBufferWrapperMTL(
            surface.EngineColor(), surface.targetAAColorTexture, surface.targetColorTexture, target, nullptr);
    else if (surface.targetColorTexture)
        surface.engineColorBuffer = CreateRenderBufferWrapperMTL(
            surface.EngineColor(), surface.targetColorTexture, mtl::Texture(), target, nullptr);
    else
        surface.engineColorBuffer = CreateRenderBufferWrapperMTL(surface.EngineColor(), surface.frameTexture,
                                                                 mtl::Texture(), target, &surface);
    surface.engineDepthBuffer = CreateDepthBufferWrapperMTL(surface.EngineDepth(), surface.depthTexture,
                                                            surface.stencilTexture, target);
    const RenderBufferDescMTL system = SystemDesc(surface);
    surface.systemColorBuffer = CreateRenderBufferWrapperMTL(surface.systemColorBuffer, surface.frameTexture,
                                                             mtl::Texture(), system, &surface);
    // The table's createDummy takes no existing record, so the old one has to be destroyed before
    // its pointer is overwritten.
    Destroy(surface.systemDepthBuffer);
    surface.systemDepthBuffer = CreateDummyRenderBuffer(false, system);
    ++surface.engineBufferRebuilds;
}

void DestroyEngineBuffersMTL(DurezDisplaySurfaceMTL& surface)
{
    // Destroy clears the variable it is given, and here those are local copies, so the surface's
    // two engine fields are set to null separately at the end.
    RenderBufferMTL* color = surface.EngineColor();
    RenderBufferMTL* depth = surface.EngineDepth();
    Destroy(color);
    Destroy(surface.systemColorBuffer);
    Destroy(depth);
    Destroy(surface.systemDepthBuffer);
    surface.engineColorBuffer = nullptr;
    surface.engineDepthBuffer = nullptr;
}

void StartFrameRenderingMTL(DurezDisplaySurfaceMTL& surface)
{
    // Forgetting the last drawable makes the next request take a new one. The records that stand
    // for the screen are then pointed at the current proxy, since the texture they held belonged
    // to another frame.
    surface.drawable = mtl::Drawable();
    surface.frameTexture = CurrentProxy(surface);
    const RenderBufferDescMTL system = SystemDesc(surface);
    surface.systemColorBuffer = CreateRenderBufferWrapperMTL(surface.systemColorBuffer, surface.frameTexture,
                                                             mtl::Texture(), system, &surface);
    // With a separate target, the engine's colour record does not depend on the frame texture and
    // stays as CreateEngineBuffersMTL left it.
    if (!surface.targetColorTexture)
    {
        const RenderBufferDescMTL target = TargetDesc(surface);
        surface.engineColorBuffer =
            surface.targetAAColorTexture
                ? CreateRenderBufferWrapperMTL(surface.EngineColor(), surface.targetAAColorTexture,
                                               surface.frameTexture, target, &surface)
                : CreateRenderBufferWrapperMTL(surface.EngineColor(), surface.frameTexture, mtl::Texture(),
                                               target, &surface);
    }
}

mtl::Texture MetalSurfaceDrawableTexture(DurezDisplaySurfaceMTL* surface)
{
    if (surface == nullptr)
        return mtl::Texture();
    // The drawable is taken once and kept, so later calls in the same frame return the same
    // texture. An empty texture means the layer had none to give, and the next call tries again.
    if (!surface->drawable)
    {
        surface->drawable = surface->layer.nextDrawable();
        if (!surface->drawable)
            return mtl::Texture();
    }
    surface->frameTexture = surface->drawable.texture();
    return surface->frameTexture;
}

void PreparePresentMTL(DurezDisplaySurfaceMTL& surface)
{
    // Without a separate target the engine's buffer already stands for the system buffer, so there
    // is nothing to copy. The frame-resolved notice is sent either way, after the blit.
    if (surface.targetColorTexture)
        BlitToSystemBuffer(surface.EngineColor(), surface.systemColorBuffer, surface.systemDepthBuffer);
    S().frameResolved();
}

// Schedules the drawable on the engine's current command buffer, which is not committed here. A
// frame that never took a drawable presents nothing and is not counted.
void PresentMTL(DurezDisplaySurfaceMTL& surface)
{
    if (!surface.drawable)
        return;
    mtl::CommandBuffer buffer = S().currentCommandBuffer();
    buffer.presentDrawable(surface.drawable);
    ++surface.presents;
}

// The other way to present: the drawable goes on a command buffer from the surface's own queue,
// which is held until EndFrameRenderingMTL commits it.
void PresentDrawableMTL(DurezDisplaySurfaceMTL& surface)
{
    if (!surface.drawable)
        return;
    surface.presentCommandBuffer = surface.drawableCommandQueue.commandBuffer();
    surface.presentCommandBuffer.presentDrawable(surface.drawable);
    ++surface.presents;
}

void EndFrameRenderingMTL(DurezDisplaySurfaceMTL& surface)
{
    if (surface.presentCommandBuffer)
    {
        // By now the engine must have no open command buffer, because the frame's work has to be
        // submitted before the buffer that presents it.
        AssertMsg(!S().currentCommandBuffer(), "DurezCurrentMTLCommandBuffer() == nil");
        surface.presentCommandBuffer.enqueue();
        surface.presentCommandBuffer.commit();
        surface.presentCommandBuffer = mtl::CommandBuffer();
    }
    // Letting go of the drawable allows the layer to reuse it; its pool is small, and holding on
    // to one could make nextDrawable wait.
    surface.frameTexture = mtl::Texture();
    surface.drawable = mtl::Drawable();
}
