#include "Classes/Durez/GlesDisplaySurface.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "Classes/Durez/GlesEngineServices.h"
#include "Classes/Durez/GlesHelper.h"
#include "Classes/DurezAppController.h"
#include "PlatformDependent/Linux/EAGL/GLContextServices.h"
#include "PlatformDependent/iPhonePlayer/SurfacesGLES/SurfaceEntryPointsGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Utilities/CommandLine.h"

namespace
{
// The record with the layer it owns and whether its buffers exist.
struct OwnedSurfaceGLES : DurezDisplaySurfaceGLES
{
    CAEAGLLayer ownLayer{0, 0};
    bool buffersBuilt = false;
};

OwnedSurfaceGLES& Owned(DurezDisplaySurfaceGLES& surface)
{
    return static_cast<OwnedSurfaceGLES&>(surface);
}

// The surfaces made and not yet deleted (main thread). Never destroyed: display connections may
// delete their surfaces during the process's exit, after function statics are gone.
std::vector<OwnedSurfaceGLES*>& LiveSurfaces()
{
    static std::vector<OwnedSurfaceGLES*>* surfaces = new std::vector<OwnedSurfaceGLES*>();
    return *surfaces;
}

void DestroyBuffers(OwnedSurfaceGLES& surface)
{
    if (!surface.buffersBuilt)
        return;
    DestroyEngineBuffersGLES(surface);
    DestroyDepthBufferGLES(surface);
    DestroyRenderingSurfaceGLES(surface);
    DestroySystemRenderingSurfaceGLES(surface);
    surface.buffersBuilt = false;
}
// The lost context took the surface's GL objects with it: their names are forgotten (deleting them
// now would delete the new context's objects of the same names), then the surface is built again in
// the new master context and handed to the device.
void RebuildAfterContextLoss()
{
    for (OwnedSurfaceGLES* surface : LiveSurfaces())
    {
        surface->context = GetMasterGLContext();
        for (uint32_t* name :
             {&surface->systemFramebuffer, &surface->systemColorRenderbuffer, &surface->targetFramebuffer,
              &surface->targetColorTexture, &surface->msaaFramebuffer, &surface->msaaColorRenderbuffer,
              &surface->depthRenderbuffer})
            *name = 0;
        if (surface->buffersBuilt)
            RebuildDisplaySurfaceGLES(*surface);
    }
}
} // namespace

DurezDisplaySurfaceGLES* MakeDisplaySurfaceGLES(int32_t api)
{
    if ((api != apiOpenGLES2 && api != apiOpenGLES3) || IsBatchMode() || !DurezHasGLESDevice() ||
        GetMasterGLContext() == nullptr)
        return nullptr;
    auto* surface = new OwnedSurfaceGLES();
    surface->api = api;
    surface->layer = &surface->ownLayer;
    surface->context = GetMasterGLContext();
    surface->ownLayer.sink = GetGLESFrameSink();
    InitRenderingGLES(api);
    SetSurfaceServicesGLES(&EngineSurfaceServicesGLES());
    LiveSurfaces().push_back(surface);
    SetGLESContextRecreatedHook(&RebuildAfterContextLoss);
    return surface;
}

void RebuildDisplaySurfaceGLES(DurezDisplaySurfaceGLES& s)
{
    OwnedSurfaceGLES& surface = Owned(s);
    DestroyBuffers(surface);
    if (surface.screenWidth == 0 || surface.screenHeight == 0)
        return;
    surface.ownLayer.SetSize(surface.screenWidth, surface.screenHeight);
    CreateSystemRenderingSurfaceGLES(surface);
    CreateRenderingSurfaceGLES(surface);
    CreateDepthBufferGLES(surface);
    CreateEngineBuffersGLES(surface);
    surface.buffersBuilt = true;
    DurezGLESAdoptBackBuffer(RenderFramebufferGLES(surface), static_cast<int32_t>(surface.renderWidth),
                             static_cast<int32_t>(surface.renderHeight));
}

void PresentDisplaySurfaceGLES(DurezDisplaySurfaceGLES& s)
{
    OwnedSurfaceGLES& surface = Owned(s);
    if (!surface.buffersBuilt)
        return;
    PreparePresentGLES(surface);
    PresentGLES(surface);
}

void ReleaseDisplaySurfaceGLES(DurezDisplaySurfaceGLES& s)
{
    OwnedSurfaceGLES& surface = Owned(s);
    if (!surface.buffersBuilt)
        return;
    DurezGLESAdoptBackBuffer(0, static_cast<int32_t>(surface.screenWidth), static_cast<int32_t>(surface.screenHeight));
    DestroyBuffers(surface);
    SetSurfaceServicesGLES(nullptr);
}

void DeleteDisplaySurfaceGLES(DurezDisplaySurfaceGLES* surface)
{
    if (surface == nullptr)
        return;
    // Released at the engine's shut-down; a device or context gone since takes its names with it.
    if (DurezHasGLESDevice() && GetMasterGLContext() == surface->context)
        ReleaseDisplaySurfaceGLES(*surface);
    std::vector<OwnedSurfaceGLES*>& live = LiveSurfaces();
    live.erase(std::remove(live.begin(), live.end(), &Owned(*surface)), live.end());
    if (live.empty())
        SetGLESContextRecreatedHook(nullptr);
    delete &Owned(*surface);
}
