/*
 * Owns the process's single FrameTimingManager through a file-local pointer, which is null before
 * creation and after destruction.
 */
#include "Runtime/GfxDevice/FrameTimingManager.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
FrameTimingManager* g_FrameTimingManager = nullptr;
}

FrameTimingManager* CreateFrameTimingManager()
{
    // A second call fails with null instead of returning the existing object.
    if (g_FrameTimingManager != nullptr)
    {
        ErrorString("CreateFrameTimingManager: the frame timing manager exists already");
        return nullptr;
    }
    g_FrameTimingManager = NEW_WITH_LABEL(FrameTimingManager, kMemGfxDevice)();
    return g_FrameTimingManager;
}

void DestroyFrameTimingManager()
{
    if (g_FrameTimingManager == nullptr)
        return;
    DeleteWithLabel(g_FrameTimingManager, kMemGfxDevice);
    // Clearing the pointer lets a later create succeed.
    g_FrameTimingManager = nullptr;
}

FrameTimingManager* GetFrameTimingManager()
{
    return g_FrameTimingManager;
}
