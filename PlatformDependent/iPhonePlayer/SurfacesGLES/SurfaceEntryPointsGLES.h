#pragma once
// The application layer's OpenGL ES questions and state-cache hooks: whether the device's context
// has an extension, binding a framebuffer through the device's state cache (so the cache stays
// right), and forgetting a texture name the layer deleted from every cached texture-unit binding.
// Without an OpenGL ES device (none yet, or another API) the question answers false and the hooks
// do nothing.
//
// Threads: main thread, with the device's context current (the application layer's rule).

#include <cstdint>

// False for a null name, "no-extensions" on the command line, or no OpenGL ES device.
bool DurezHasGLExtension(const char* name);
// target 0 draw, 1 read; any other target is refused with a logged error.
void DurezBindFramebuffer(int32_t target, uint32_t framebuffer);
void DurezForgetGLTexture(uint32_t texture);
