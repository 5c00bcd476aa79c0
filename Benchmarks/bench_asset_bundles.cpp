// The asset-bundle glue's path look-up. ObjectsForPath: a bundle of 1,000 container entries (each a
// two-object range of its preload table), the objects of one path looked up per iteration, cycling
// through every path, through the manager (the read lock, the bundle by its instance ID, the
// container) (Engine), against the same look-up in a std::unordered_multimap of the same paths,
// without a lock (StdUnorderedMultimap). Goal: at most 1.3x.

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "Benchmarks/BenchmarkMain.h"
#include "Modules/AssetBundle/AssetBundleManager.h"

namespace
{
constexpr int32_t kEntries = 1000;

std::vector<std::string> Paths()
{
    std::vector<std::string> paths;
    for (int32_t i = 0; i < kEntries; ++i)
        paths.push_back("assets/level" + std::to_string(i % 10) + "/props/prop-" + std::to_string(i) +
                        ".prefab");
    return paths;
}

void BM_ObjectsForPath_Engine(benchmark::State& state)
{
    const std::vector<std::string> paths = Paths();
    AssetBundleRecord bundle;
    bundle.name = "bench";
    bundle.instanceID = 4242;
    for (int32_t i = 0; i < kEntries; ++i)
    {
        bundle.preloadTable.push_back(2 * i + 1);
        bundle.preloadTable.push_back(2 * i + 2);
        bundle.AddAsset(paths[size_t(i)], 2 * i, 2);
    }
    AssetBundleManager& manager = AssetBundleManager::Get();
    if (!manager.RegisterBundle(&bundle))
    {
        state.SkipWithError("the bundle was not registered");
        return;
    }
    std::vector<int32_t> out;
    out.reserve(4);
    size_t next = 0;
    for (auto _ : state)
    {
        out.clear();
        benchmark::DoNotOptimize(manager.GetObjectsForPath(4242, paths[next].c_str(), out));
        benchmark::DoNotOptimize(out.data());
        next = next + 1 == paths.size() ? 0 : next + 1;
    }
    manager.UnregisterBundle(&bundle);
}

void BM_ObjectsForPath_StdUnorderedMultimap(benchmark::State& state)
{
    const std::vector<std::string> paths = Paths();
    std::vector<int32_t> preload;
    std::unordered_multimap<std::string, AssetBundlePreloadRange> container;
    for (int32_t i = 0; i < kEntries; ++i)
    {
        preload.push_back(2 * i + 1);
        preload.push_back(2 * i + 2);
        container.emplace(paths[size_t(i)], AssetBundlePreloadRange{2 * i, 2});
    }
    std::vector<int32_t> out;
    out.reserve(4);
    size_t next = 0;
    for (auto _ : state)
    {
        out.clear();
        const auto [first, last] = container.equal_range(std::string(paths[next].c_str()));
        for (auto it = first; it != last; ++it)
            for (int32_t k = 0; k < it->second.count; ++k)
                out.push_back(preload[size_t(it->second.start + k)]);
        benchmark::DoNotOptimize(first != last);
        benchmark::DoNotOptimize(out.data());
        next = next + 1 == paths.size() ? 0 : next + 1;
    }
}
} // namespace

BENCHMARK(BM_ObjectsForPath_Engine)->Name("ObjectsForPath/Engine");
BENCHMARK(BM_ObjectsForPath_StdUnorderedMultimap)->Name("ObjectsForPath/StdUnorderedMultimap");

int main(int argc, char** argv)
{
    return RunSelectedBenchmarks(argc, argv);
}
