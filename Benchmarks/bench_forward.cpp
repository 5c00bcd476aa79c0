// The forward path's building blocks.
//
// PassSort100k/Engine: SortPassEntries over 100,000 depth-pass records (shader key, material key,
// material index; keys drawn from a few hundred shaders and a few thousand materials, as a large
// scene's prepared entries are), the budget the passes give (the record count).
// PassSort100k/StdSort: std::sort of the same records with the same predicate.
// Each iteration sorts a fresh copy of the same shuffled records; the copy is outside the timing.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "Benchmarks/BenchmarkMain.h"
#include "Runtime/Camera/RenderLoops/PassSort.h"

namespace
{
struct DepthRecord
{
    uint32_t shaderDepthKey;
    uint32_t materialKey;
    int32_t materialIndex;
    int32_t nodeIndex;
};

struct DepthRecordLess
{
    bool operator()(const DepthRecord& a, const DepthRecord& b) const
    {
        if (a.shaderDepthKey != b.shaderDepthKey)
            return a.shaderDepthKey < b.shaderDepthKey;
        if (a.materialKey != b.materialKey)
            return a.materialKey < b.materialKey;
        return a.materialIndex < b.materialIndex;
    }
};

constexpr int kRecordCount = 100000;

const std::vector<DepthRecord>& ShuffledRecords()
{
    static const std::vector<DepthRecord> records = []
    {
        std::mt19937 random(105);
        std::vector<DepthRecord> out(kRecordCount);
        for (int i = 0; i < kRecordCount; ++i)
            out[size_t(i)] = {uint32_t(random() % 300) << 20, uint32_t(random() % 4000) * 2654435761u,
                              int32_t(random() % 4), i};
        return out;
    }();
    return records;
}

template <typename Sort>
void RunSort(benchmark::State& state, Sort sort)
{
    const std::vector<DepthRecord>& source = ShuffledRecords();
    std::vector<DepthRecord> work(source.size());
    for (auto _ : state)
    {
        state.PauseTiming();
        std::copy(source.begin(), source.end(), work.begin());
        state.ResumeTiming();
        sort(work.data(), work.data() + work.size());
        benchmark::DoNotOptimize(work.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(source.size()));
}

void BM_PassSort100k_Engine(benchmark::State& state)
{
    RunSort(state, [](DepthRecord* first, DepthRecord* last)
            { SortPassEntries(first, last, int(last - first), DepthRecordLess{}); });
}

void BM_PassSort100k_StdSort(benchmark::State& state)
{
    RunSort(state, [](DepthRecord* first, DepthRecord* last) { std::sort(first, last, DepthRecordLess{}); });
}
} // namespace

BENCHMARK(BM_PassSort100k_Engine)->Name("BM_PassSort100k/Engine")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PassSort100k_StdSort)->Name("BM_PassSort100k/StdSort")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return RunSelectedBenchmarks(argc, argv);
}
