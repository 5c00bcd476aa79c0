/*
 * Fills in render-surface records and makes the Metal textures behind them. A record gets its
 * size, flags and sample count first; the colour or depth path then builds one descriptor, makes
 * the attachment from it and copies it for the resolve and stencil textures, so their sizes agree.
 * Finished textures enter the texture table when the surface has an ID. The creation paths make
 * nothing for back buffers, whose textures are put in separately. On a depth surface
 * `resolveTexture` holds the stencil texture, while on a colour surface it is the resolve target.
 */
#include "Runtime/GfxDevice/metal/MetalSurfaces.h"

#include <algorithm>

#include "PlatformDependent/Linux/QuartzCore/MetalLayer.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/metal/MetalCaps.h"
#include "Runtime/GfxDevice/metal/MetalClasses.h"
#include "Runtime/GfxDevice/metal/MetalFormats.h"
#include "Runtime/GfxDevice/metal/MetalTextures.h"

namespace
{
// Halves the largest side until it reaches 1 and counts the full-size level too: 256x64x1 gives 9
// levels, 5x3x1 gives 3 (5, 2, 1). Sides of 0 or 1 give one level.
uint32_t MipCount3D(int width, int height, int depth)
{
    uint32_t levels = 1;
    for (int side = std::max({width, height, depth}); side > 1; side >>= 1)
        ++levels;
    return levels;
}
} // namespace

int MetalSupportedSampleCount(int samples)
{
    // Clamping comes before the device query, so 0 is asked as 1 and 8 as 4. A refused 2 or 3
    // becomes 4 without a second query.
    const int clamped = std::clamp(samples, 1, 4);
    const mtl::Device device = GetAppMetalDevice();
    return device.supportsTextureSampleCount(uint32_t(clamped)) ? clamped : 4;
}

mtl::TextureDescriptor MetalCreateSurfaceTexture(RenderSurfaceMetal& surface, uint32_t pixelFormat)
{
    // A depth surface asked for as 3D becomes 2D. The change is written to the surface itself, so
    // later readers of `dimension` see 2 as well.
    if (!surface.isColor && surface.dimension == 3)
        surface.dimension = 2;
    // The resolve-only bit forces one sample whatever `samples` says; MetalCreateSingleSampleDepth
    // relies on this to get its descriptor.
    const int samples =
        (surface.metalFlags & kMetalSurfaceResolveOnly) ? 1 : MetalSupportedSampleCount(surface.samples);
    mtl::TextureDescriptor d = MetalClass(MetalClassSlot::TextureDescriptor).makeTextureDescriptor();
    d.setDepth(1);
    d.setArrayLength(1);
    mtl::TextureType type = MetalTextureTypeForDimension(surface.dimension, false);
    if (type == mtl::TextureType2D && samples >= 2)
        type = mtl::TextureType2DMultisample;
    d.setTextureType(type);
    if (surface.dimension == 3)
        d.setDepth(uint32_t(std::max(surface.depth, 1)));
    // For these two dimensions `depth` is the number of array layers, not a thickness; 0 is raised
    // to 1 because Metal accepts no empty array.
    if (surface.dimension == 5 || surface.dimension == 6)
        d.setArrayLength(uint32_t(std::max(surface.depth, 1)));
    d.setWidth(uint32_t(std::max(surface.width, 1)));
    d.setHeight(uint32_t(std::max(surface.height, 1)));
    d.setPixelFormat(pixelFormat);
    // Depth counts towards the mip chain for 3D surfaces only, as array layers do not shrink from
    // level to level: 64x64 with 256 layers gets 7 levels, not 9.
    d.setMipmapLevelCount(
        (surface.flags & kMetalSurfaceMipmapped)
            ? MipCount3D(surface.width, surface.height, surface.dimension == 3 ? surface.depth : 1)
            : 1);
    d.setSampleCount(uint32_t(samples));
    d.setUsage(mtl::TextureUsageShaderRead | mtl::TextureUsageRenderTarget |
               ((surface.flags & kMetalSurfaceRandomWrite) ? uint32_t(mtl::TextureUsageShaderWrite) : 0u));
    if (GetGraphicsCaps().hasMemorylessRenderTextures && (surface.flags & kMetalSurfaceMemoryless))
        d.setStorageMode(mtl::StorageModeMemoryless);
    // A texture already present is kept and not compared with the descriptor. To get one of a new
    // size or format, the caller must clear `surface.texture` first.
    if (!surface.texture)
        surface.texture = GetAppMetalDevice().newTexture(d);
    return d;
}

mtl::Texture MetalCreateResolveTexture(RenderSurfaceMetal& surface, const mtl::TextureDescriptor& descriptor)
{
    mtl::TextureDescriptor d = descriptor.copy();
    d.setSampleCount(1);
    d.setTextureType(mtl::TextureType2D);
    // Memoryless contents do not outlast the render pass, but a resolve result has to be read
    // after it, so this copy needs real storage.
    if (GetGraphicsCaps().hasMemorylessRenderTextures && d.storageMode() == mtl::StorageModeMemoryless)
        d.setStorageMode(mtl::StorageModePrivate);
    mtl::Texture texture = GetAppMetalDevice().newTexture(d);
    if (texture && !surface.texture.label().empty())
        texture.setLabel(surface.texture.label() + " resolved");
    return texture;
}

bool MetalCreateColorSurface(RenderSurfaceMetal& surface, int renderTextureFormat)
{
    if (surface.isBackBuffer)
        return true;
    const uint32_t format =
        MetalPixelFormatForRenderTextureFormat(renderTextureFormat, (surface.flags & kMetalSurfaceSRGB) != 0);
    // Leaves before the surface is changed, so an unsupported format keeps the textures it had.
    if (format == 0)
        return false;
    const mtl::TextureDescriptor d = MetalCreateSurfaceTexture(surface, format);
    // The old resolve texture is dropped even when no new one follows; otherwise a surface that is
    // now single-sampled would keep it, and MetalTakeDrawable would put the drawable in the wrong
    // place.
    surface.resolveTexture = mtl::Texture();
    if (surface.samples >= 2 && !(surface.metalFlags & kMetalSurfaceResolveOnly))
        surface.resolveTexture = MetalCreateResolveTexture(surface, d);
    if (surface.texture && surface.textureID != kNoTextureID)
    {
        // The table gets the attachment first and then its resolved twin, which is empty for a
        // single-sampled surface.
        MetalTextureRegister(surface.textureID, surface.texture);
        MetalTextureSetResolved(surface.textureID, surface.resolveTexture);
    }
    return bool(surface.texture);
}

bool MetalCreateDepthSurface(RenderSurfaceMetal& surface, int depthFormat)
{
    const uint32_t depthPixels = MetalDepthPixelFormat(depthFormat);
    const GraphicsCapsMetal& caps = GetGraphicsCapsMetal();
    const bool resolvable =
        surface.samples >= 2 && !(surface.flags & kMetalSurfaceNoResolve) && caps.hasFamily3v1Features;
    if (!surface.isBackBuffer && depthPixels != 0)
    {
        const mtl::TextureDescriptor d = MetalCreateSurfaceTexture(surface, depthPixels);
        // All three are cleared together so that a depth format without stencil, or a surface that
        // no longer resolves, keeps nothing from an earlier creation.
        surface.resolveTexture = surface.depthResolveTexture = surface.stencilResolveTexture = mtl::Texture();
        if (resolvable)
            surface.depthResolveTexture = MetalCreateResolveTexture(surface, d);
        const uint32_t stencilPixels = MetalStencilPixelFormat(depthFormat);
        if (stencilPixels != 0)
        {
            // Stencil lives in a texture of its own, with the depth texture's size and sample
            // count and only the pixel format changed.
            mtl::TextureDescriptor sd = d.copy();
            sd.setPixelFormat(stencilPixels);
            surface.resolveTexture = GetAppMetalDevice().newTexture(sd);
            if (resolvable)
                surface.stencilResolveTexture = MetalCreateResolveTexture(surface, sd);
        }
    }
    // Devices without the feature set get separate single-sample twins instead of the resolve
    // textures above. The call also records the depth format, even when it makes no texture.
    if (!(surface.flags & kMetalSurfaceNoResolve) && !caps.hasFamily3v1Features)
        MetalCreateSingleSampleDepth(surface, depthFormat);
    if (surface.texture && surface.textureID != kNoTextureID)
        MetalTextureRegister(surface.textureID, surface.texture);
    // A back buffer or a format without depth pixels needs no texture here and counts as success.
    return surface.isBackBuffer || depthPixels == 0 || bool(surface.texture);
}

void MetalCreateSingleSampleDepth(RenderSurfaceMetal& surface, int depthFormat)
{
    surface.depthFormat = depthFormat;
    if (surface.isBackBuffer || !(surface.metalFlags & kMetalSurfaceResolveOnly) || depthFormat == 0)
        return;
    // With the resolve-only bit the descriptor describes a single-sample texture.
    mtl::Texture kept = surface.texture;
    surface.texture = mtl::Texture();
    const mtl::TextureDescriptor d = MetalCreateSurfaceTexture(surface, MetalDepthPixelFormat(depthFormat));
    // The attachment has to be back in place before its label is read for the twin below.
    surface.texture = kept;
    surface.depthResolveTexture = GetAppMetalDevice().newTexture(d);
    surface.depthResolveTexture.setLabel(surface.texture.label());
    const uint32_t stencilPixels = MetalStencilPixelFormat(depthFormat);
    if (stencilPixels != 0)
    {
        mtl::TextureDescriptor sd = d.copy();
        sd.setPixelFormat(stencilPixels);
        surface.stencilResolveTexture = GetAppMetalDevice().newTexture(sd);
        surface.stencilResolveTexture.setLabel(surface.resolveTexture.label());
    }
}

RenderSurfaceMetal* MetalSetupBackBufferSurface(GfxDeviceMetal& device, RenderSurfaceMetal* surface,
                                                TextureID id, const MetalSurfaceDescription& description,
                                                uint32_t flags, int dimension, bool backBuffer)
{
    if (surface == nullptr)
    {
        // Allocation takes place under the device's thread ownership, which is given back before
        // the record is filled in.
        device.AcquireThreadOwnership();
        surface = MetalSurface(device.AllocRenderSurface(true));
        device.ReleaseThreadOwnership();
    }
    surface->width = description.width;
    surface->height = description.height;
    surface->descFlag = description.flag;
    // The back-buffer path stops after the size and flag. An existing record keeps its texture ID,
    // sample count and load and store actions.
    if (backBuffer)
    {
        surface->isBackBuffer = 1;
        surface->flags = 0;
        return surface;
    }
    surface->flags = flags;
    surface->dimension = dimension;
    surface->depth = description.depth;
    // A memoryless attachment has nothing to load before the pass and nowhere to store to after
    // it, so both actions must be "don't care".
    if ((flags & kMetalSurfaceMemoryless) && GetGraphicsCaps().hasMemorylessRenderTextures)
    {
        surface->loadAction = kLoadActionDontCare;
        surface->storeAction = kStoreActionDontCare;
    }
    surface->textureID = id;
    surface->samples = MetalSupportedSampleCount(description.samples);
    return surface;
}

// Replaces the whole set of bits; a caller that wants to add one must pass the old ones too.
void MetalSetSurfaceMetalFlags(RenderSurfaceMetal& surface, uint32_t value)
{
    surface.metalFlags = value;
}

void MetalResetMultisampleFlags(const RenderTargetSetup& next, const RenderTargetSetup& previous, bool force)
{
    auto reset = [force](RenderSurfaceBase* surface, RenderSurfaceBase* before)
    {
        RenderSurfaceMetal* metal = MetalSurface(surface);
        // The comparison is slot by slot: a surface that moves from colour slot 0 to slot 1 counts
        // as new. Slots past the previous colour count compare with null, so a surface there is
        // reset as well.
        if (metal != nullptr && metal->samples > 1 && (force || surface != before))
            metal->metalFlags = 0;
    };
    const int count = std::clamp(next.colorCount, 0, kMaxSupportedRenderTargets);
    for (int i = 0; i < count; ++i)
        reset(next.color[i], i < previous.colorCount ? previous.color[i] : nullptr);
    reset(next.depth, previous.depth);
}

TextureID MetalRegisterBackBufferTexture(GfxDeviceMetal& device, RenderSurfaceMetal* surface,
                                         const mtl::Texture& texture)
{
    TextureID id = surface != nullptr ? surface->textureID : kNoTextureID;
    if (!texture)
        return id;
    if (id == kNoTextureID)
    {
        // Without a surface to keep it, the new ID exists only in the return value, so the caller
        // must hold on to it.
        id = device.CreateTextureID();
        if (surface != nullptr)
            surface->textureID = id;
    }
    MetalTextureRegister(id, texture);
    return id;
}

void MetalTakeDrawable(RenderSurfaceMetal& surface)
{
    if (!surface.pendingDrawable)
        return;
    mtl::Texture drawable = MetalSurfaceDrawableTexture();
    if (!drawable)
        return;
    // A multisampled back buffer keeps its own attachment and resolves into the drawable; a
    // single-sampled one draws into the drawable directly.
    if (surface.resolveTexture)
        surface.resolveTexture = drawable;
    else
        surface.texture = drawable;
    // Cleared only once a drawable has arrived, so a call that found none can be repeated.
    surface.pendingDrawable = false;
}

uint32_t MetalSurfaceColorFormat(const RenderSurfaceMetal* surface)
{
    if (surface == nullptr || surface->isBackBuffer || !surface->texture)
        return 0;
    return surface->texture.pixelFormat();
}

// Reads `resolveTexture` because a depth surface keeps its stencil texture there; colour surfaces
// are turned away first, since theirs is a resolve target.
uint32_t MetalSurfaceStencilFormat(const RenderSurfaceMetal* surface)
{
    if (surface == nullptr || surface->isColor || !surface->resolveTexture)
        return 0;
    return surface->resolveTexture.pixelFormat();
}
