#pragma once
// DirectorManager: the process-wide holder of the running playable graphs. The player's pause
// changes reach it through DirectorManagerSetPaused, which records the flag and hands it to every
// graph registered with the manager (a graph registers a pause hook while it runs).
//
// Ownership: GetDirectorManager's instance lives for the process (constant-initialised, never
// destroyed); the hooks are owned by their graphs, which unregister them before they go away.
// Threads: main thread only.

#include <cstddef>
#include <cstdint>

// A playable graph's pause hook: told the player's pause flag.
using DirectorGraphPauseHook = void (*)(void* graph, bool paused);

class DirectorManager
{
public:
    static constexpr size_t kMaxGraphs = 64;

    bool IsPaused() const { return m_Paused; }
    // How many pause changes the player has passed on (tests and diagnostics).
    uint32_t GetPauseChangeCount() const { return m_PauseChangeCount; }

    // False (logged) when the graph is registered already or the table is full.
    bool RegisterGraph(void* graph, DirectorGraphPauseHook hook);
    // False when the graph is not registered.
    bool UnregisterGraph(void* graph);
    size_t GetGraphCount() const { return m_GraphCount; }

private:
    friend void DirectorManagerSetPaused(DirectorManager* manager, bool paused);

    struct Graph
    {
        void* graph;
        DirectorGraphPauseHook hook;
    };
    Graph m_Graphs[kMaxGraphs] = {};
    size_t m_GraphCount = 0;
    uint32_t m_PauseChangeCount = 0;
    bool m_Paused = false;
};

// The global director manager; never null.
DirectorManager* GetDirectorManager();
// Stores the paused flag and passes it to every registered graph. A null manager does nothing.
void DirectorManagerSetPaused(DirectorManager* manager, bool paused);
