/*
 * Fills the surface's service table with functions that forward to the engine's OpenGL ES device.
 * The buffer records made here are EngineRenderBufferGLES objects, so the device's surface travels
 * beside the GL names, and the casts back depend on the records coming from this same table. A
 * record is created or rewritten first and then attached, which registers the colour and depth
 * pair under the framebuffer they share. Destroying hands the device's surface back before the
 * record is freed.
 */
#include "Classes/Durez/GlesEngineServices.h"

#include "Classes/DurezAppController.h"
#include "PlatformDependent/Linux/EAGL/EAGLContext.h"
#include "PlatformDependent/iPhonePlayer/Displays/RenderingSurfaces.h"
#include "PlatformDependent/iPhonePlayer/SurfacesGLES/SurfaceEntryPointsGLES.h"

namespace
{
// The downcast is unchecked: it holds only for records that CreateWrapper or CreateDummy
// allocated, so buffers made through another service table must not reach these functions.
EngineRenderBufferGLES* Engine(RenderBufferGLES* buffer)
{
    return static_cast<EngineRenderBufferGLES*>(buffer);
}

DurezSurfaceDescription Description(const RenderBufferDescGLES& desc)
{
    DurezSurfaceDescription description;
    description.width = static_cast<int32_t>(desc.width);
    description.height = static_cast<int32_t>(desc.height);
    return description;
}

void ContextChanged(EAGLContext* context)
{
    // The cache knows a context by its serial rather than its address; a null context, as when a
    // scope switches back to none, becomes the no-context value.
    DurezSetCurrentContextForCache(context != nullptr ? context->Serial() : kDurezNoCurrentContext);
}

void TextureDeleted(uint32_t texture)
{
    DurezForgetGLTexture(texture);
}

void BindFramebuffer(int32_t target, uint32_t framebuffer)
{
    DurezBindFramebuffer(target, framebuffer);
}

RenderBufferGLES* CreateWrapper(RenderBufferGLES* existing, bool color, uint32_t texture, uint32_t renderbuffer,
                                uint32_t format, const RenderBufferDescGLES& desc)
{
    EngineRenderBufferGLES* buffer = existing != nullptr ? Engine(existing) : new EngineRenderBufferGLES();
    // Assigning through the base type rewrites the record but leaves `surface` alone, so the next
    // call still gets the old device surface (null for a new record). The framebuffer goes back to
    // 0, so Attach has to follow.
    static_cast<RenderBufferGLES&>(*buffer) = RenderBufferGLES{
        color, false, texture, renderbuffer, 0, format, desc.width, desc.height, desc.depth, desc.samples, desc.flags};
    buffer->surface = DurezCreateGLESSurface(buffer->surface, Description(desc), color, texture, renderbuffer,
                                             static_cast<int32_t>(desc.samples), format);
    return buffer;
}

RenderBufferGLES* CreateDummy(bool color, const RenderBufferDescGLES& desc)
{
    auto* buffer = new EngineRenderBufferGLES();
    static_cast<RenderBufferGLES&>(*buffer) =
        RenderBufferGLES{color, true, 0, 0, 0, 0, desc.width, desc.height, desc.depth, desc.samples, desc.flags};
    buffer->surface = DurezCreateOrUpdateSurface(nullptr, color, Description(desc));
    return buffer;
}

void Attach(RenderBufferGLES* color, RenderBufferGLES* depth, uint32_t framebuffer)
{
    if (color != nullptr)
        color->framebuffer = framebuffer;
    if (depth != nullptr)
        depth->framebuffer = framebuffer;
    // The device draws the pair through the surface's framebuffer instead of making its own.
    if (framebuffer != 0 && EngineSurfaceOf(color) != nullptr)
        DurezRegisterFramebuffer(EngineSurfaceOf(color), EngineSurfaceOf(depth), framebuffer);
}

void Destroy(RenderBufferGLES* buffer)
{
    if (buffer == nullptr)
        return;
    DurezDestroySurface(Engine(buffer)->surface);
    delete Engine(buffer);
}

void BlitToSystem(RenderBufferGLES* source, RenderBufferGLES* target, RenderBufferGLES* depth)
{
    if (EngineSurfaceOf(source) == nullptr || EngineSurfaceOf(target) == nullptr)
        return;
    // A depth without storage (the system buffer's) is no target the device draws into.
    RenderSurfaceBase* depthSurface = depth != nullptr && !depth->dummy ? EngineSurfaceOf(depth) : nullptr;
    DurezBlitToBackbuffer(EngineSurfaceOf(source), EngineSurfaceOf(target), depthSurface);
}

bool NoCapturePending()
{
    return false;
}
void NoCapture() {}

// Initialization is positional, so the order here must stay that of SurfaceServicesGLES's members.
const SurfaceServicesGLES kEngineServices{ContextChanged, TextureDeleted, BindFramebuffer,  CreateWrapper,
                                          CreateDummy,    Attach,         Destroy,          BlitToSystem,
                                          NoCapturePending, NoCapture,    NotifyRenderDelegateFrameResolved};
} // namespace

const SurfaceServicesGLES& EngineSurfaceServicesGLES()
{
    return kEngineServices;
}

RenderSurfaceBase* EngineSurfaceOf(RenderBufferGLES* buffer)
{
    return buffer != nullptr ? Engine(buffer)->surface : nullptr;
}
