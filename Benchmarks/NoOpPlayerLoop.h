#pragma once
// The player loop with nothing to do: every system slot filled with one no-op (which counts its
// calls) and the default table made current without the fixed-update condition, so every system
// runs once per PlayerLoop call. For benchmarks that measure the loop's walk, or what runs around it.

#include <cstdint>
#include <cstring>

#include <benchmark/benchmark.h>

#include "Runtime/Misc/PlayerLoop.h"

inline uint64_t g_NoOpLoopCalls = 0;

__attribute__((noinline)) inline void NoOpLoopSystem()
{
    benchmark::DoNotOptimize(++g_NoOpLoopCalls);
}

// Fills the slots and installs the table; false when the table could not be made current.
inline bool InstallNoOpPlayerLoop()
{
    for (PlayerLoopCallback& slot : GetPlayerLoopCallbacks().systems)
        slot = &NoOpLoopSystem;
    PlayerLoop(); // builds the default table
    PlayerLoopTable* table = PreparePlayerLoopReplacement();
    if (table == nullptr)
        return false;
    *table = GetDefaultPlayerLoop();
    for (PlayerLoopEntry& entry : *table)
        entry.loopCondition = nullptr;
    if (!SetPendingPlayerLoop(table))
        return false;
    PlayerLoop(); // switches to it
    return GetCurrentPlayerLoop() == table;
}

inline void RemoveNoOpPlayerLoop()
{
    FreePlayerLoopTables();
    std::memset(&GetPlayerLoopCallbacks(), 0, sizeof(PlayerLoopCallbacks));
}
