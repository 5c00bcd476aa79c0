#include "PlatformDependent/iPhonePlayer/SurfacesMetal/SurfaceEntryPointsMetal.h"

#include "PlatformDependent/iPhonePlayer/Displays/RenderingSurfaces.h"
#include "Runtime/GfxDevice/GfxResourceTable.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr int kTexture2D = 2;

GfxDeviceMetal* DeviceMetal(const char* operation)
{
    GfxDevice* device = RealGfxDevicePtr();
    GfxDeviceMetal* metal = device != nullptr && device->GetRenderer() == GfxDeviceRenderer::Metal
                                ? dynamic_cast<GfxDeviceMetal*>(device)
                                : nullptr;
    if (metal == nullptr)
        ErrorStringMsg("%s: there is no Metal device", operation);
    return metal;
}

RenderSurfaceMetal* WrapTexture(const char* operation, const DurezSurfaceDescription& description,
                                bool isColor, void* texture)
{
    GfxDeviceMetal* device = DeviceMetal(operation);
    if (device == nullptr)
        return nullptr;
    mtl::Texture wrapped = mtl::Texture::FromNative(texture);
    if (!wrapped || description.width < 0 || description.height < 0)
    {
        ErrorStringMsg("%s: a surface needs a texture and a non-negative size", operation);
        return nullptr;
    }
    device->AcquireThreadOwnership();
    RenderSurfaceMetal* surface = MetalSurface(device->AllocRenderSurface(isColor));
    device->ReleaseThreadOwnership();
    if (surface == nullptr)
        return nullptr;
    surface->textureID = AllocateTextureID();
    device->RegisterNativeTexture(surface->textureID, texture, kTexture2D);
    surface->width = description.width;
    surface->height = description.height;
    surface->depth = 1;
    surface->dimension = kTexture2D;
    surface->samples = static_cast<int32_t>(wrapped.sampleCount() > 0 ? wrapped.sampleCount() : 1);
    surface->isBackBuffer = 0;
    surface->flags = kDurezSystemSurfaceFlags;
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
    surface->resolveTexture = mtl::Texture::FromNative(stencilTexture);
    return surface;
}
