/*
 * Keeps one atomic function pointer, through which deferred tasks are handed to whatever queue was
 * installed.
 */
#include "Runtime/GfxDevice/GfxDoubleCache.h"

namespace
{
std::atomic<GfxNextFrameTaskQueueFunction> g_NextFrameTaskQueue{nullptr};
} // namespace

void SetGfxNextFrameTaskQueue(GfxNextFrameTaskQueueFunction function)
{
    g_NextFrameTaskQueue.store(function, std::memory_order_release);
}

bool QueueGfxNextFrameTask(GfxFrameDeferredTask* task)
{
    // Loaded once, so the null test and the call see the same pointer even if another thread
    // replaces it.
    const GfxNextFrameTaskQueueFunction function = g_NextFrameTaskQueue.load(std::memory_order_acquire);
    return task != nullptr && function != nullptr && function(task);
}
