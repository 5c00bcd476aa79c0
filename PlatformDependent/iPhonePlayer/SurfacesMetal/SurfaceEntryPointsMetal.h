#pragma once
// The application layer's Metal textures as the device's render surfaces: a display's frame,
// render-target, multisample, depth and stencil textures wrapped so the engine renders into them.
// Each surface keeps a strong reference to its textures and registers the first under a new texture
// ID (so the device can bind and sample it); DurezDestroySurface unregisters it and drops the
// references. Textures are the kit's native pointers, as the layer and plug-ins hand them in.
// Without a Metal device every call is refused (logged) and answers null.
//
// Threads: main thread; the device's thread ownership is taken for the allocation.

#include <cstdint>

struct DurezSurfaceDescription;
struct RenderSurfaceBase;

// A colour or depth surface over one texture (its size from the description, its pixel format and
// sample count from the texture).
RenderSurfaceBase* DurezCreateMetalSurface(const DurezSurfaceDescription& description, bool isColor,
                                           void* texture);
// A colour surface whose multisampled `texture` resolves into `resolveTexture` (may be null);
// `drawable` non-zero marks the surface as standing for the display's drawable, taken when the
// engine first needs it.
RenderSurfaceBase* DurezCreateMetalColorSurface(const DurezSurfaceDescription& description, void* texture,
                                                void* resolveTexture, int32_t drawable);
// A depth surface over `depthTexture` with the separate `stencilTexture` (may be null).
RenderSurfaceBase* DurezCreateMetalDepthSurface(const DurezSurfaceDescription& description,
                                                void* depthTexture, void* stencilTexture);

// Whether the real graphics device is a Metal device.
bool DurezHasMetalDevice();
// The presentation blit on the Metal device: `source`'s texture (its resolved one when multisampled)
// drawn over `color`'s with the device's final-blit program. Full screen keeps the source's
// proportions (bars cleared to black); windowed stretches it over the whole surface. False when
// nothing was drawn: without a Metal device, or (logged) for a source or display surface without a
// texture.
bool DurezMetalBlitSurface(RenderSurfaceBase* source, RenderSurfaceBase* color, bool fullScreen);
