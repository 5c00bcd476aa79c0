#include "Runtime/Graphics/RenderBufferManager.h"

#include <optional>

#include "Runtime/Logging/LogAssert.h"

namespace
{
std::optional<RenderBufferManager> g_Manager;
bool g_ReportedMissing = false;
} // namespace

bool RenderBufferManager::GarbageCollect(int framesToKeep)
{
    ++m_FrameCount;
    if (framesToKeep < 0)
    {
        ErrorStringMsg(
            "RenderBufferManager::GarbageCollect: %d frames to keep is negative; nothing is released",
            framesToKeep);
        return false;
    }
    // The pools are empty until temporary render textures and buffers exist.
    return true;
}

void RenderBufferManager::Cleanup()
{
    // Nothing is pooled until temporary render textures and buffers exist.
}

bool InitRenderBufferManager()
{
    if (g_Manager.has_value())
    {
        ErrorString("InitRenderBufferManager: the render-buffer manager exists already");
        return false;
    }
    g_Manager.emplace();
    g_ReportedMissing = false;
    return true;
}

void CleanupRenderBufferManager()
{
    if (g_Manager.has_value())
        g_Manager->Cleanup();
    g_Manager.reset();
}

RenderBufferManager* GetRenderBufferManagerPtr()
{
    return g_Manager.has_value() ? &*g_Manager : nullptr;
}

RenderBufferManager& GetRenderBufferManager()
{
    if (g_Manager.has_value())
        return *g_Manager;
    if (!g_ReportedMissing)
    {
        g_ReportedMissing = true;
        ErrorString("GetRenderBufferManager: no render-buffer manager has been made; answering a stand-in");
    }
    static RenderBufferManager standIn;
    return standIn;
}
