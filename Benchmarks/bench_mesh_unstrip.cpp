// Mesh upload benchmark: turning a 65,536-index triangle strip into a triangle list (Engine: the
// upload's MeshAppendStripAsTriangles, appending to a reused buffer) against meshopt_unstripify
// (Meshoptimizer, into a reused vector). The strip walks rows of a grid of 256 vertices per row and
// joins the rows with two repeated indices, as exported grids do; both get 32-bit indices and must
// produce the same number of indices. Items per second count strip indices.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include <meshoptimizer.h>

#include "Runtime/Graphics/Mesh/Mesh.h"

namespace
{
constexpr uint32_t kStripLength = 65536;
constexpr uint32_t kRowVertices = 256;

const std::vector<uint32_t>& Strip()
{
    static const std::vector<uint32_t> strip = []
    {
        std::vector<uint32_t> made;
        made.reserve(kStripLength);
        uint32_t row = 0;
        while (made.size() < kStripLength)
        {
            for (uint32_t column = 0; column < kRowVertices && made.size() < kStripLength; ++column)
            {
                made.push_back(row * kRowVertices + column);
                if (made.size() < kStripLength)
                    made.push_back((row + 1) * kRowVertices + column);
            }
            // Two degenerate joins into the next row.
            if (made.size() + 2 <= kStripLength)
            {
                made.push_back(made.back());
                made.push_back((row + 1) * kRowVertices);
            }
            ++row;
        }
        return made;
    }();
    return strip;
}

void BM_Unstrip64k_Engine(benchmark::State& state)
{
    const std::vector<uint32_t>& strip = Strip();
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(strip.data());
    dynamic_array<uint8_t> out(kMemTempAlloc);
    uint32_t written = 0;
    for (auto _ : state)
    {
        out.resize_uninitialized(0);
        written = MeshAppendStripAsTriangles(bytes, kStripLength, 4, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["indices"] = double(written);
    state.SetItemsProcessed(int64_t(state.iterations()) * kStripLength);
}

void BM_Unstrip64k_Meshoptimizer(benchmark::State& state)
{
    const std::vector<uint32_t>& strip = Strip();
    std::vector<uint32_t> out(meshopt_unstripifyBound(kStripLength));
    size_t written = 0;
    for (auto _ : state)
    {
        written = meshopt_unstripify(out.data(), strip.data(), kStripLength, ~0u);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["indices"] = double(written);
    state.SetItemsProcessed(int64_t(state.iterations()) * kStripLength);
}
} // namespace

BENCHMARK(BM_Unstrip64k_Engine)->Name("BM_Unstrip64k/Engine");
BENCHMARK(BM_Unstrip64k_Meshoptimizer)->Name("BM_Unstrip64k/Meshoptimizer");

BENCHMARK_MAIN();
