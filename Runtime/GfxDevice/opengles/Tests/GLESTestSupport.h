#pragma once
// What the OpenGL ES device's tests share: the version the driver is held to in this run (ctest
// runs every GL test at ES 3.2, 3.0 and 2.0) and the back buffer as a target setup.

#include <cstdlib>

#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

inline bool DriverHeldToES2()
{
    const char* override = std::getenv("MESA_GLES_VERSION_OVERRIDE");
    return override != nullptr && override[0] == '2';
}
inline bool DriverIsES32()
{
    return std::getenv("MESA_GLES_VERSION_OVERRIDE") == nullptr;
}
// The level every driver of the run has: ES 2.0 when held to it, else ES 3.0.
inline GLContextLevel DriverLevel()
{
    return DriverHeldToES2() ? kGLContextLevelES20 : kGLContextLevelES30;
}

// The device's back buffer with the given load action for colour and depth.
inline RenderTargetSetup BackBufferTarget(GfxDeviceGLES& device, RenderBufferLoadAction load)
{
    RenderTargetSetup setup;
    setup.color[0] = device.GetBackBufferColorSurface();
    setup.depth = device.GetBackBufferDepthSurface();
    setup.colorCount = 1;
    setup.colorLoadAction[0] = load;
    setup.depthLoadAction = load;
    return setup;
}
