/*
 * Each service is made only if absent, and its flag is set only if this call made it, so teardown
 * leaves services of other owners alone.
 */
#include "Runtime/Graphics/HostGraphics.h"

#include "PlatformDependent/Linux/HostScreen.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/RenderBufferManager.h"

bool CreateHostGraphics(HostGraphics& made)
{
    made.device = !IsGfxDeviceCreated() && InitializeGfxDevice();
    // The static vertex layouts follow the device: set up right after it and cleared just before
    // it is destroyed.
    if (made.device)
        InitStaticVertexLayouts();
    made.screen = GetHostScreenPtr() == nullptr && CreateHostScreen();
    made.renderBuffers = GetRenderBufferManagerPtr() == nullptr && InitRenderBufferManager();
    // Tests existence rather than the flags, so services that were already there count as success.
    return IsGfxDeviceCreated() && GetHostScreenPtr() != nullptr && GetRenderBufferManagerPtr() != nullptr;
}

void DestroyHostGraphics(HostGraphics& made)
{
    if (made.renderBuffers)
        CleanupRenderBufferManager();
    if (made.screen)
        DestroyHostScreen();
    if (made.device)
    {
        ClearStaticVertexLayouts();
        DestroyGfxDevice();
    }
    made = HostGraphics();
}
