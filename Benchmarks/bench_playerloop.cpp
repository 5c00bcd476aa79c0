// One iteration of the player loop over 112 no-op callbacks (every system slot filled with the same
// function) against the cheapest possible driver: a flat array of the same 112 function pointers
// called in a row. The loop's table is the default one with the fixed-update condition taken out, so
// every system runs once per iteration, as the baseline does. What is measured is the loop's walk:
// entry counts, slot reads and the per-iteration bookkeeping of PlayerLoop.

#include <array>
#include <cstdint>

#include <benchmark/benchmark.h>

#include "Benchmarks/NoOpPlayerLoop.h"
#include "Runtime/Misc/PlayerLoop.h"

namespace
{
void BM_LoopNoOp_Engine(benchmark::State& state)
{
    if (!InstallNoOpPlayerLoop())
    {
        state.SkipWithError("the player loop table could not be set up");
        return;
    }
    const uint64_t before = g_NoOpLoopCalls;
    for (auto _ : state)
        PlayerLoop();
    state.counters["calls/iteration"] =
        static_cast<double>(g_NoOpLoopCalls - before) / static_cast<double>(state.iterations());
    RemoveNoOpPlayerLoop();
}

void BM_LoopNoOp_FunctionArray(benchmark::State& state)
{
    std::array<PlayerLoopCallback, kPlayerLoopSystemCount> functions;
    functions.fill(&NoOpLoopSystem);
    benchmark::DoNotOptimize(functions.data());
    const uint64_t before = g_NoOpLoopCalls;
    for (auto _ : state)
    {
        for (PlayerLoopCallback function : functions)
            function();
        benchmark::ClobberMemory();
    }
    state.counters["calls/iteration"] =
        static_cast<double>(g_NoOpLoopCalls - before) / static_cast<double>(state.iterations());
}
} // namespace

BENCHMARK(BM_LoopNoOp_Engine)->Name("BM_LoopNoOp/Engine");
BENCHMARK(BM_LoopNoOp_FunctionArray)->Name("BM_LoopNoOp/FunctionArray");

BENCHMARK_MAIN();
