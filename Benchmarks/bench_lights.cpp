// Light probe search: 10,000 positions moving in small steps through 4,096 cells, each search
// walking from the cell the previous one found, against testing every cell for each position.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "Runtime/Camera/LightProbeInterpolation.h"
#include "Runtime/Camera/Tests/LightProbeTestCells.h"

namespace
{
constexpr int kPositionCount = 10000;
constexpr size_t kCellCount = 4096;

// The first 4,096 cells of an 8 x 8 x 11 grid of unit cubes (six cells each): ten full layers.
const lightprobetest::Cells& ProbeCells()
{
    static const lightprobetest::Cells cells = lightprobetest::MakeGrid(8, 8, 11, 1.0f, kCellCount);
    return cells;
}

// A random walk of steps up to 0.05 in each axis inside the full layers.
std::vector<Vector3f> MovingPositions()
{
    std::vector<Vector3f> positions;
    std::mt19937 random(11);
    std::uniform_real_distribution<float> step(-0.05f, 0.05f);
    Vector3f p(4.0f, 4.0f, 5.0f);
    for (int i = 0; i < kPositionCount; ++i)
    {
        p = Vector3f(std::clamp(p.x + step(random), 0.01f, 7.99f),
                     std::clamp(p.y + step(random), 0.01f, 7.99f),
                     std::clamp(p.z + step(random), 0.01f, 9.99f));
        positions.push_back(p);
    }
    return positions;
}

void BM_ProbeSearch10k_Engine(benchmark::State& state)
{
    const LightProbeTetrahedralization view = ProbeCells().View();
    const std::vector<Vector3f> positions = MovingPositions();
    for (auto _ : state)
    {
        int32_t cell = -1;
        float sum = 0.0f;
        for (const Vector3f& p : positions)
            sum += FindTetrahedronAndWeights(view, p, cell).x;
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(cell);
    }
    state.SetItemsProcessed(state.iterations() * kPositionCount);
}

void BM_ProbeSearch10k_BruteForce(benchmark::State& state)
{
    const LightProbeTetrahedralization view = ProbeCells().View();
    const std::vector<Vector3f> positions = MovingPositions();
    for (auto _ : state)
    {
        float sum = 0.0f;
        int32_t found = -1;
        for (const Vector3f& p : positions)
        {
            // Every cell is tested; the first that holds the position is kept.
            found = -1;
            Vector4f best;
            for (uint32_t i = 0; i < view.tetrahedronCount; ++i)
            {
                Vector4f w;
                if (LightProbeCellWeights(view, view.tetrahedra[i], p, w) && found < 0 && w.x >= 0.0f &&
                    w.y >= 0.0f && w.z >= 0.0f && w.w >= 0.0f)
                {
                    found = int32_t(i);
                    best = w;
                }
            }
            sum += found >= 0 ? best.x : 0.0f;
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kPositionCount);
}
} // namespace

BENCHMARK(BM_ProbeSearch10k_Engine)->Name("BM_ProbeSearch10k/Engine");
BENCHMARK(BM_ProbeSearch10k_BruteForce)->Name("BM_ProbeSearch10k/BruteForce")->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
