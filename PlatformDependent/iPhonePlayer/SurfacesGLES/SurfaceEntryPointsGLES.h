#pragma once
// The application layer's OpenGL ES questions and state-cache hooks: whether the device's context
// has an extension, binding a framebuffer through the device's state cache (so the cache stays
// right), and forgetting a texture name the layer deleted from every cached texture-unit binding.
// Without an OpenGL ES device (none yet, or another API) the question answers false and the hooks
// do nothing.
//
// Threads: main thread, with the device's context current (the application layer's rule).

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// False for a null name, "no-extensions" on the command line, or no OpenGL ES device.
bool DurezHasGLExtension(const char* name);
// target 0 draw, 1 read; any other target is refused with a logged error.
void DurezBindFramebuffer(int32_t target, uint32_t framebuffer);
void DurezForgetGLTexture(uint32_t texture);

// ---- The application layer's buffers as the device's surfaces ----

struct BlitProgramGLES;
struct DurezSurfaceDescription;
struct RenderSurfaceBase;

// A render surface around a GL object the application layer made and keeps: its 2D texture
// (`texture` != 0, entered under a new texture ID so the device can sample it) or its renderbuffer,
// of `internalFormat` (GL_RGBA8 for 0). With `surface` the record is updated in place. Null
// (logged) without an OpenGL ES device, with neither or both objects, or for a negative size.
RenderSurfaceBase* DurezCreateGLESSurface(RenderSurfaceBase* surface,
                                          const DurezSurfaceDescription& description, bool isColor,
                                          uint32_t texture, uint32_t renderbuffer, int32_t samples,
                                          uint32_t internalFormat);
// Records in the current context's framebuffer cache that the pair is drawn through the layer's
// framebuffer `framebuffer` (never deleted by the device). Refused (logged) for name 0 or no colour.
void DurezRegisterFramebuffer(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t framebuffer);

// The context-layer serial of the context the application layer made current, so the state cache
// follows it; kDurezNoCurrentContext (no context) is ignored, as is a context the device cannot
// activate (logged by the device).
inline constexpr uint32_t kDurezNoCurrentContext = 0xDEADDEAD;
void DurezSetCurrentContextForCache(uint32_t contextSerial);

// The platform runtime's own steps on the OpenGL ES device (false without one): the pair as the
// current context's back buffer (null restores the context's own); the device's GPU work finished.
bool DurezGLESSetBackBuffer(RenderSurfaceBase* color, RenderSurfaceBase* depth);
bool DurezGLESFinish();
// The presentation blit's two device steps. Binding makes `blitTexture`'s device record (when it
// has none) and points it at the GL texture of `source`'s texture ID; the record never owns that
// texture, and unregistering the ID (the blit texture's cleanup) frees the record alone. False
// without an OpenGL ES device, and (logged) for a source without a GL texture or an ID the device
// cannot hold. Drawing draws `blitTexture` over the current target with the device's blit program
// at scale 1 x 1; false without an OpenGL ES device.
bool DurezGLESBindBlitTexture(TextureID blitTexture, const RenderSurfaceBase* source);
bool DurezGLESDrawBlitTexture(TextureID blitTexture);
// The presentation blit's own program record (the GLES blit helper): made for the current colour
// space, converting linear colour to sRGB when the device renders in linear colour space and the
// capabilities have sRGB, and made again when that choice changes. Null without an OpenGL ES device
// or when the program cannot be made (logged by the program's build).
BlitProgramGLES* DurezGetGLESBlitHelper();
// Deletes the helper's program, vertex buffer and index buffer and zeroes the record (with the
// device's context current); nothing when it holds none. Before the device goes away.
void DurezReleaseGLESBlitHelper();
// A display surface's framebuffer as the current context's back buffer: the device renders every
// frame into it and leaves presenting it to the surface. Framebuffer 0 gives the context a back
// buffer of its own at that size again. False without an OpenGL ES device or when refused (logged;
// the context then has a back buffer of its own).
bool DurezGLESAdoptBackBuffer(uint32_t framebuffer, int32_t width, int32_t height);
// Whether the real graphics device is an OpenGL ES device.
bool DurezHasGLESDevice();
