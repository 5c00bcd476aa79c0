#include "Runtime/Graphics/HostGraphics.h"

#include "PlatformDependent/Linux/Backends/Headless/ScreenManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderBufferManager.h"

bool CreateHostGraphics(HostGraphics& made)
{
    made.device = !IsGfxDeviceCreated() && InitializeGfxDevice();
    made.screen = GetScreenManagerPtr() == nullptr && CreateScreenManager();
    made.renderBuffers = GetRenderBufferManagerPtr() == nullptr && InitRenderBufferManager();
    return IsGfxDeviceCreated() && GetScreenManagerPtr() != nullptr && GetRenderBufferManagerPtr() != nullptr;
}

void DestroyHostGraphics(HostGraphics& made)
{
    if (made.renderBuffers)
        CleanupRenderBufferManager();
    if (made.screen)
        DestroyScreenManager();
    if (made.device)
        DestroyGfxDevice();
    made = HostGraphics();
}
