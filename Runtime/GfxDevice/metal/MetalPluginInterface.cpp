/*
 * Fills one constant table with free functions and registers that table under both plug-in
 * identifiers. Each function looks up the device or the surface when it is called, so the pointer
 * it returns describes that moment only. The bundle, the pass descriptor and the stencil texture
 * are first stored in a single static holder, which keeps them alive while the caller has just a
 * raw pointer. MetalPluginInterfaceRelease empties that holder.
 */
#include "Runtime/GfxDevice/metal/MetalPluginInterface.h"

#include "PlatformDependent/Linux/QuartzCore/MetalLayer.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalSurfaces.h"

namespace
{
// What the table handed out as autoreleased objects, kept until the next request of the same kind.
struct Autoreleased
{
    mtl::Bundle bundle;
    mtl::RenderPassDescriptor pass;
    mtl::Texture stencil;
};

Autoreleased& Kept()
{
    static Autoreleased kept;
    return kept;
}

void* Bundle()
{
    Kept().bundle = GetMetalBundle();
    return Kept().bundle.Get();
}

void* Device()
{
    return GetAppMetalDevice().Get();
}

void* CommandBuffer()
{
    return MetalCurrentCommandBuffer().Get();
}

// Null without a device.
void* CommandEncoder()
{
    GfxDeviceMetal* device = GetGfxDeviceMetal();
    return device ? device->CommandState().renderEncoder.Get() : nullptr;
}

void EndCommandEncoder()
{
    if (GfxDeviceMetal* device = GetGfxDeviceMetal())
        device->MetalEndPass(false);
}

void* PassDescriptor()
{
    GfxDeviceMetal* device = GetGfxDeviceMetal();
    // The plug-in gets a copy, so its edits do not reach the device's own descriptor. Storing the
    // new copy drops the previous one, whose pointer must not be used afterwards unless the caller
    // retained it.
    Kept().pass = device ? device->CommandState().passDescriptor.copy() : mtl::RenderPassDescriptor();
    return Kept().pass.Get();
}

RenderSurfaceBase* FromHandle(void* handle)
{
    return GetRealRenderSurface(handle);
}

void* TextureOf(RenderSurfaceBase* buffer)
{
    RenderSurfaceMetal* surface = MetalSurface(buffer);
    if (surface == nullptr)
        return nullptr;
    // Runs before the texture is read, so the pointer returned is the one the surface holds after
    // the drawable is taken.
    if (surface->isColor)
        MetalTakeDrawable(*surface);
    return surface->texture.Get();
}

void* ResolvedTextureOf(RenderSurfaceBase* buffer)
{
    RenderSurfaceMetal* surface = MetalSurface(buffer);
    if (surface == nullptr || !surface->isColor)
        return nullptr;
    MetalTakeDrawable(*surface);
    return surface->resolveTexture.Get();
}

// On a surface that is not colour, the resolveTexture field holds the stencil texture; a colour
// surface gives null.
void* StencilTextureOf(RenderSurfaceBase* buffer)
{
    RenderSurfaceMetal* surface = MetalSurface(buffer);
    if (surface == nullptr || surface->isColor)
        return nullptr;
    Kept().stencil = surface->resolveTexture;
    return Kept().stencil.Get();
}

// Filled by position: the order must match the struct's fields. Several entries share a signature,
// so a swapped pair would still compile.
const MetalPluginInterface kInterface = {
    &Bundle,         &Device,     &CommandBuffer, &CommandEncoder,    &EndCommandEncoder,
    &PassDescriptor, &FromHandle, &TextureOf,     &ResolvedTextureOf, &StencilTextureOf};

} // namespace

const MetalPluginInterface& GetMetalPluginInterface()
{
    return kInterface;
}

RenderSurfaceBase* GetRealRenderSurface(void* handle)
{
    return static_cast<RenderSurfaceBase*>(handle);
}

void MetalRegisterPluginInterface()
{
    PluginInterfaceTable* table = GetPluginInterfaces();
    void* iface = const_cast<MetalPluginInterface*>(&kInterface);
    table->AddInterface(&kMetalPluginInterfaceGuid, iface);
    table->AddInterface(&kMetalPluginInterfaceV2Guid, iface);
}

void MetalPluginInterfaceRelease()
{
    Kept() = Autoreleased();
}
