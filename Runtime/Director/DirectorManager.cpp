/*
 * Holds the playable graphs in a fixed array whose first m_GraphCount entries are the live ones.
 * Registering appends to that range, unregistering closes the gap, and a pause change walks the
 * range and calls each hook with its own graph pointer.
 */
#include "Runtime/Director/DirectorManager.h"

#include "Runtime/Logging/LogAssert.h"

namespace
{
DirectorManager g_DirectorManager;
} // namespace

bool DirectorManager::RegisterGraph(void* graph, DirectorGraphPauseHook hook)
{
    if (graph == nullptr || hook == nullptr)
    {
        ErrorString("DirectorManager: a playable graph needs a graph and a pause hook");
        return false;
    }
    for (size_t i = 0; i < m_GraphCount; ++i)
    {
        if (m_Graphs[i].graph == graph)
        {
            ErrorString("DirectorManager: the playable graph is registered already");
            return false;
        }
    }
    if (m_GraphCount == kMaxGraphs)
    {
        ErrorStringMsg("DirectorManager: at most %zu playable graphs can run at once", kMaxGraphs);
        return false;
    }
    // The hook is not called here, so a graph registered during a pause hears nothing until the
    // next change.
    m_Graphs[m_GraphCount++] = Graph{graph, hook};
    return true;
}

bool DirectorManager::UnregisterGraph(void* graph)
{
    for (size_t i = 0; i < m_GraphCount; ++i)
    {
        if (m_Graphs[i].graph == graph)
        {
            // Order does not matter to the hooks: the last entry takes the free place.
            m_Graphs[i] = m_Graphs[--m_GraphCount];
            // Clears the vacated slot, which is the removed entry itself when that was last.
            m_Graphs[m_GraphCount] = Graph{};
            return true;
        }
    }
    return false;
}

DirectorManager* GetDirectorManager()
{
    return &g_DirectorManager;
}

void DirectorManagerSetPaused(DirectorManager* manager, bool paused)
{
    if (manager == nullptr)
        return;
    // Stored before the hooks run, so a hook asking IsPaused sees the new value.
    manager->m_Paused = paused;
    ++manager->m_PauseChangeCount;
    for (size_t i = 0; i < manager->m_GraphCount; ++i)
        manager->m_Graphs[i].hook(manager->m_Graphs[i].graph, paused);
}
