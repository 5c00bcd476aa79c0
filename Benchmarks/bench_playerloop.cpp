// One iteration of the player loop over 112 no-op callbacks (every system slot filled with the same
// function) against the cheapest possible driver: a flat array of the same 112 function pointers
// called in a row. The loop's table is the default one with the fixed-update condition taken out, so
// every system runs once per iteration, as the baseline does. What is measured is the loop's walk:
// entry counts, slot reads and the per-iteration bookkeeping of PlayerLoop.

#include <array>
#include <cstdint>
#include <cstring>

#include <benchmark/benchmark.h>

#include "Runtime/Misc/PlayerLoop.h"

namespace
{
uint64_t g_Calls = 0;

__attribute__((noinline)) void NoOp()
{
    benchmark::DoNotOptimize(++g_Calls);
}

void FillSlots()
{
    for (PlayerLoopCallback& slot : GetPlayerLoopCallbacks().systems)
        slot = &NoOp;
}

// The default table, every system once: a copy without the fixed-update condition, made current.
bool InstallTableWithoutCondition()
{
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

void BM_LoopNoOp_Engine(benchmark::State& state)
{
    FillSlots();
    if (!InstallTableWithoutCondition())
    {
        state.SkipWithError("the player loop table could not be set up");
        return;
    }
    const uint64_t before = g_Calls;
    for (auto _ : state)
        PlayerLoop();
    state.counters["calls/iteration"] =
        static_cast<double>(g_Calls - before) / static_cast<double>(state.iterations());
    FreePlayerLoopTables();
    std::memset(&GetPlayerLoopCallbacks(), 0, sizeof(PlayerLoopCallbacks));
}

void BM_LoopNoOp_FunctionArray(benchmark::State& state)
{
    std::array<PlayerLoopCallback, kPlayerLoopSystemCount> functions;
    functions.fill(&NoOp);
    benchmark::DoNotOptimize(functions.data());
    const uint64_t before = g_Calls;
    for (auto _ : state)
    {
        for (PlayerLoopCallback function : functions)
            function();
        benchmark::ClobberMemory();
    }
    state.counters["calls/iteration"] =
        static_cast<double>(g_Calls - before) / static_cast<double>(state.iterations());
}
} // namespace

BENCHMARK(BM_LoopNoOp_Engine)->Name("BM_LoopNoOp/Engine");
BENCHMARK(BM_LoopNoOp_FunctionArray)->Name("BM_LoopNoOp/FunctionArray");

BENCHMARK_MAIN();
