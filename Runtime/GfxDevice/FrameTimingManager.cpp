#include "Runtime/GfxDevice/FrameTimingManager.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
FrameTimingManager* g_FrameTimingManager = nullptr;
}

uint32_t FrameTimingManager::GetLatestTimings(uint32_t, FrameTiming*) const
{
    // The null device measures no GPU time, so no frame has a complete timing.
    return 0;
}

bool CreateFrameTimingManager()
{
    if (g_FrameTimingManager != nullptr)
    {
        ErrorString("CreateFrameTimingManager: the frame timing manager exists already");
        return false;
    }
    g_FrameTimingManager = NEW_WITH_LABEL(FrameTimingManager, kMemGfxDevice)();
    return g_FrameTimingManager != nullptr;
}

void DestroyFrameTimingManager()
{
    DeleteWithLabel(g_FrameTimingManager, kMemGfxDevice);
    g_FrameTimingManager = nullptr;
}

FrameTimingManager* GetFrameTimingManager()
{
    return g_FrameTimingManager;
}
