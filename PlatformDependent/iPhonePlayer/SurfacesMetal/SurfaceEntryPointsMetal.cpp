/*
 * Wraps native Metal textures as render surfaces of the device and draws one such surface over
 * another for presentation. The creation calls share WrapTexture, which checks the device and
 * arguments, allocates the surface and registers its texture under a new ID; the colour and depth
 * variants then attach a second texture. The blit passes both of its surfaces through
 * ResolvedTexture, which may first take a waiting drawable, and prepares the blitter for the
 * target before it draws. Creation logs when there is no Metal device, while the device query and
 * the blit look it up silently.
 */
#include "PlatformDependent/iPhonePlayer/SurfacesMetal/SurfaceEntryPointsMetal.h"

#include "PlatformDependent/iPhonePlayer/Displays/RenderingSurfaces.h"
#include "Runtime/GfxDevice/GfxResourceTable.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalCopies.h"
#include "Runtime/GfxDevice/metal/MetalSurfaces.h"
#include "Runtime/GfxDevice/metal/MetalTextures.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// Given both to the texture registration and to the surface's own dimension, so the two agree.
constexpr int kTexture2D = 2;

GfxDeviceMetal* RealDeviceMetal()
{
    // The Metal device when it is the real device (compared by identity: the real device may be
    // any other kind).
    GfxDevice* device = RealGfxDevicePtr();
    GfxDeviceMetal* metal = GetGfxDeviceMetal();
    return device != nullptr && metal != nullptr && device == metal &&
                   device->GetRenderer() == GfxDeviceRenderer::Metal
               ? metal
               : nullptr;
}

// The logging form of the lookup: operation is the entry point's name and starts the message.
GfxDeviceMetal* DeviceMetal(const char* operation)
{
    GfxDeviceMetal* metal = RealDeviceMetal();
    if (metal == nullptr)
        ErrorStringMsg("%s: there is no Metal device", operation);
    return metal;
}

// The single-sample texture a colour surface's pixels end up in: its resolve texture when it is
// multisampled, else its own. A back buffer still waiting for its drawable takes it first.
mtl::Texture ResolvedTexture(GfxDeviceMetal& device, RenderSurfaceMetal& surface)
{
    // WrapTexture clears isBackBuffer, so a new surface keeps its drawable pending until it has
    // been made a back buffer.
    if (surface.pendingDrawable && surface.isBackBuffer)
    {
        MetalTakeDrawable(surface);
        // The flag is read again because the take can leave it set; the command state's drawable
        // texture is then not touched, and the surface's present texture is still returned below.
        if (!surface.pendingDrawable)
            device.CommandState().drawableTexture =
                surface.resolveTexture ? surface.resolveTexture : surface.texture;
    }
    // Both conditions count: 4 samples with a resolve texture give the resolve texture, while 1
    // sample gives the surface's own texture even if a second one is attached.
    if (surface.samples >= 2 && surface.resolveTexture)
        return surface.resolveTexture;
    return surface.texture;
}

RenderSurfaceMetal* WrapTexture(const char* operation, const DurezSurfaceDescription& description,
                                bool isColor, void* texture)
{
    GfxDeviceMetal* device = DeviceMetal(operation);
    if (device == nullptr)
        return nullptr;
    mtl::Texture wrapped = mtl::Texture::FromNative(texture);
    // Checked before anything is allocated, so a refusal has nothing to undo. A size of zero
    // passes; only negative sizes are refused.
    if (!wrapped || description.width < 0 || description.height < 0)
    {
        ErrorStringMsg("%s: a surface needs a texture and a non-negative size", operation);
        return nullptr;
    }
    device->AcquireThreadOwnership();
    RenderSurfaceMetal* surface = MetalSurface(device->AllocRenderSurface(isColor));
    // Released before the null check, so a failed allocation gives the ownership back too.
    device->ReleaseThreadOwnership();
    if (surface == nullptr)
        return nullptr;
    // Taken only once the surface exists, so a failed allocation uses up no ID.
    surface->textureID = AllocTextureID();
    device->RegisterNativeTexture(surface->textureID, texture, kTexture2D);
    surface->width = description.width;
    surface->height = description.height;
    surface->depth = 1;
    surface->dimension = kTexture2D;
    // A reported count of 0 is stored as 1, so samples is at least 1.
    surface->samples = static_cast<int32_t>(wrapped.sampleCount() > 0 ? wrapped.sampleCount() : 1);
    surface->isBackBuffer = 0;
    surface->flags = kDurezSystemSurfaceFlags;
    // Moved last: the sample count above is still read from this handle, which the move gives up.
    surface->texture = std::move(wrapped);
    return surface;
}
} // namespace

RenderSurfaceBase* DurezCreateMetalSurface(const DurezSurfaceDescription& description, bool isColor,
                                           void* texture)
{
    return WrapTexture("DurezCreateMetalSurface", description, isColor, texture);
}

RenderSurfaceBase* DurezCreateMetalColorSurface(const DurezSurfaceDescription& description, void* texture,
                                                void* resolveTexture, int32_t drawable)
{
    RenderSurfaceMetal* surface = WrapTexture("DurezCreateMetalColorSurface", description, true, texture);
    if (surface == nullptr)
        return nullptr;
    surface->resolveTexture = mtl::Texture::FromNative(resolveTexture);
    // The ID stands for both: copies and reads of a multisampled surface take the resolved one.
    if (surface->resolveTexture)
        MetalTextureSetResolved(surface->textureID, surface->resolveTexture);
    // Only marks the surface; the drawable itself is taken later, in ResolvedTexture for the blit.
    surface->pendingDrawable = drawable != 0;
    return surface;
}

RenderSurfaceBase* DurezCreateMetalDepthSurface(const DurezSurfaceDescription& description,
                                                void* depthTexture, void* stencilTexture)
{
    RenderSurfaceMetal* surface =
        WrapTexture("DurezCreateMetalDepthSurface", description, false, depthTexture);
    if (surface == nullptr)
        return nullptr;
    // For a depth surface this field holds the stencil texture. Unlike the colour path, it is not
    // set as the ID's resolved texture.
    surface->resolveTexture = mtl::Texture::FromNative(stencilTexture);
    return surface;
}

bool DurezHasMetalDevice()
{
    return RealDeviceMetal() != nullptr;
}

bool DurezMetalBlitSurface(RenderSurfaceBase* source, RenderSurfaceBase* color, bool fullScreen)
{
    GfxDeviceMetal* device = RealDeviceMetal();
    if (device == nullptr)
        return false;
    // A null source or a depth surface yields an empty texture and so ends in the error below.
    const mtl::Texture sourceTexture = source != nullptr && source->isColor
                                           ? ResolvedTexture(*device, *MetalSurface(source))
                                           : mtl::Texture();
    if (!sourceTexture)
    {
        ErrorString("DurezBlitToBackbuffer: the source surface has no texture to draw");
        return false;
    }
    const mtl::Texture target =
        color != nullptr ? ResolvedTexture(*device, *MetalSurface(color)) : mtl::Texture();
    MetalFinalBlitter& blitter = MetalCopyBlitter();
    // The order matters: an empty target never reaches Prepare, and the pipeline is looked at only
    // after Prepare has succeeded for this target.
    if (!target || !blitter.Prepare(target) || !blitter.pipeline)
    {
        ErrorString("DurezBlitToBackbuffer: the display's colour surface cannot be drawn into");
        return false;
    }
    MetalBlitTexture(blitter, *device, sourceTexture, 0, 0, 0, 0, fullScreen);
    return true;
}
