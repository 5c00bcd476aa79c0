#pragma once
// The OpenGL ES surface's services over the engine's OpenGL ES device: the surface's buffers become
// the device's render surfaces (a texture or renderbuffer the surface made, wrapped without taking
// it over; a buffer without storage as a surface of its own), a framebuffer the surface drew is
// registered in the device's framebuffer cache under that pair, framebuffer binds and forgotten
// textures go through the device's state cache, a context switch tells the cache which context is
// current, and the blit to the system buffer draws with the device's blit program. Installed with
// SetSurfaceServicesGLES(&EngineSurfaceServicesGLES()) while a device runs; without an OpenGL ES
// device each service logs (through the entry points it calls) and does nothing.
//
// Threads: the thread that owns the device (the surface's rule).

#include "Classes/Durez/GlesHelper.h"

struct RenderSurfaceBase;

// A buffer the services made: the surface's record with the device's surface beside it.
struct EngineRenderBufferGLES : RenderBufferGLES
{
    RenderSurfaceBase* surface = nullptr;
};

const SurfaceServicesGLES& EngineSurfaceServicesGLES();
// The device's surface of a buffer the services made (null for null).
RenderSurfaceBase* EngineSurfaceOf(RenderBufferGLES* buffer);
