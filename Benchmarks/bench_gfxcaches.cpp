// Vertex-declaration look-ups.
// VertexDeclHit: 64 cached layouts asked for in a random order: the engine's cache in its
// double-cache mode (Engine) against sparsehash's dense_hash_map (DenseHashMap) and absl's
// flat_hash_map (AbslFlatHashMap), both with the same hash and equality.
// VertexDeclHit4Threads: the same from four threads at once: the lock-free double cache (Engine)
// against absl's map behind a std::shared_mutex (SharedMutexAbsl).
// VertexDeclMRU: a caller's four most recent layouts asked for in turn through the device's
// most-recently-used cache (Engine), to set beside the hash hit.
#include <benchmark/benchmark.h>

#include <absl/container/flat_hash_map.h>
#include <mutex>
#include <random>
#include <shared_mutex>
#include <sparsehash/dense_hash_map>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/VertexDeclaration.h"

namespace
{
constexpr int kLayouts = 64;
constexpr int kLookups = 4096;

// Records each declaration it creates in made, which is the list its destructor frees. Callers get
// plain pointers that stay owned by the cache.
class BenchDeclarationCache : public VertexDeclarationCache
{
public:
    BenchDeclarationCache() : VertexDeclarationCache(true) {}
    ~BenchDeclarationCache() override
    {
        // A virtual call from a destructor reaches the version of the class being destroyed, here
        // the one below, which frees with the same label the allocation used.
        for (VertexDeclaration* declaration : made)
            DestroyVertexDeclaration(declaration);
    }
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsInfo& channels) override
    {
        VertexDeclaration* declaration = NEW_WITH_LABEL(VertexDeclaration, kMemGfxDevice)(channels);
        made.push_back(declaration);
        return declaration;
    }
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override
    {
        DeleteWithLabel(declaration, kMemGfxDevice);
    }
    std::vector<VertexDeclaration*> made;
};

// The keys and the order in which they are asked for. The fixed seed makes the order the same in
// each run, so the containers compared see the same sequence.
struct Layouts
{
    std::vector<VertexChannelsInfo> keys;
    std::vector<int> order;
    Layouts()
    {
        for (int i = 0; i < kLayouts; ++i)
        {
            VertexChannelsInfo info;
            info.channels[0][3] = 3;
            // Writing i itself into a channel chosen by i % 14 keeps the layouts apart. For
            // example, i = 17 sets channels[3][1] to 17 and channels[2][3] to 2. The second
            // channel index runs from 1 to 5, so channel 0's entry set above is kept.
            info.channels[i % 14][1] = uint8_t(i);
            info.channels[(i / 14) + 1][3] = uint8_t(1 + i % 4);
            keys.push_back(info);
        }
        std::mt19937 random(64);
        for (int i = 0; i < kLookups; ++i)
            order.push_back(int(random() % kLayouts));
    }
};
const Layouts& GetLayouts()
{
    static const Layouts layouts;
    return layouts;
}

// Every layout is requested once before the cache is returned, so later look-ups ask for keys it
// has already seen. The object is never deleted, so the declarations stay valid for the other maps
// that point to them.
BenchDeclarationCache& EngineCache()
{
    static BenchDeclarationCache* cache = []
    {
        auto* made = new BenchDeclarationCache();
        for (const VertexChannelsInfo& key : GetLayouts().keys)
            made->GetVertexDeclaration(key);
        return made;
    }();
    return *cache;
}

using Hash = GfxGenericHash<VertexChannelsInfo>;
using AbslMap = absl::flat_hash_map<VertexChannelsInfo, VertexDeclaration*, Hash>;

// Holds the same declaration pointers as the engine cache and does not own them. After this fill
// the map is only read, which lets several threads share the reference.
AbslMap& AbslCache()
{
    static AbslMap* map = []
    {
        auto* made = new AbslMap();
        for (const VertexChannelsInfo& key : GetLayouts().keys)
            (*made)[key] = EngineCache().GetVertexDeclaration(key);
        return made;
    }();
    return *map;
}

// Every look-up of the shared random order through find, which answers a declaration.
template <class Find>
void RunLookups(benchmark::State& state, Find&& find)
{
    // One benchmark iteration is the whole order of 4,096 look-ups, hence the multiplication in
    // the item count. DoNotOptimize keeps each result alive so that the look-up is not removed.
    const Layouts& layouts = GetLayouts();
    for (auto _ : state)
        for (int index : layouts.order)
            benchmark::DoNotOptimize(find(layouts.keys[size_t(index)]));
    state.SetItemsProcessed(state.iterations() * kLookups);
}

VertexDeclaration* EngineFind(const VertexChannelsInfo& key)
{
    return EngineCache().GetVertexDeclaration(key);
}

void BM_VertexDeclHit_Engine(benchmark::State& state)
{
    RunLookups(state, &EngineFind);
}

void BM_VertexDeclHit_DenseHashMap(benchmark::State& state)
{
    google::dense_hash_map<VertexChannelsInfo, VertexDeclaration*, Hash> map;
    // dense_hash_map needs its empty key set before the first insertion, and a deleted key before
    // any erase. Neither value may be used as a real key.
    map.set_empty_key(GfxDoubleCacheDefaultEmptyDeletedGenerator<VertexChannelsInfo>::Empty());
    map.set_deleted_key(GfxDoubleCacheDefaultEmptyDeletedGenerator<VertexChannelsInfo>::Deleted());
    for (const VertexChannelsInfo& key : GetLayouts().keys)
        map[key] = EngineFind(key);
    // The result of find is used without comparing it to end(), which holds because each key in
    // the order was inserted above.
    RunLookups(state, [&](const VertexChannelsInfo& key) { return map.find(key)->second; });
}

void BM_VertexDeclHit_AbslFlatHashMap(benchmark::State& state)
{
    const AbslMap& map = AbslCache();
    RunLookups(state, [&](const VertexChannelsInfo& key) { return map.find(key)->second; });
}

void BM_VertexDeclHit4Threads_Engine(benchmark::State& state)
{
    // Each of the four threads runs the full order on the one shared cache. If they arrive before
    // it exists, the function-local static lets one thread build it while the others wait.
    RunLookups(state, &EngineFind);
}

std::shared_mutex g_AbslLock;

void BM_VertexDeclHit4Threads_SharedMutexAbsl(benchmark::State& state)
{
    const AbslMap& map = AbslCache();
    RunLookups(state,
               [&](const VertexChannelsInfo& key)
               {
                   // The lock is taken anew for each look-up, so the readers contend for the
                   // mutex's own state even though they do not exclude one another. The pointer is
                   // copied out before the lock is released.
                   std::shared_lock<std::shared_mutex> lock(g_AbslLock);
                   return map.find(key)->second;
               });
}

// Answers look-ups from the engine cache, as a device does.
class CachedDeclarationDevice : public GfxDeviceNull
{
public:
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels) override
    {
        return EngineCache().GetVertexDeclaration(channels);
    }
};

void BM_VertexDeclMRU_Engine(benchmark::State& state)
{
    const Layouts& layouts = GetLayouts();
    CachedDeclarationDevice device;
    for (auto _ : state)
        for (int i = 0; i < kLookups; ++i)
            benchmark::DoNotOptimize(device.GetCachedVertexDeclaration(layouts.keys[size_t(i & 3)], 0));
    state.SetItemsProcessed(state.iterations() * kLookups);
}
} // namespace

BENCHMARK(BM_VertexDeclHit_Engine)->Name("BM_VertexDeclHit/Engine");
BENCHMARK(BM_VertexDeclHit_DenseHashMap)->Name("BM_VertexDeclHit/DenseHashMap");
BENCHMARK(BM_VertexDeclHit_AbslFlatHashMap)->Name("BM_VertexDeclHit/AbslFlatHashMap");
// With real time the rate comes from elapsed wall time rather than CPU time, so waiting on a lock
// counts against the result.
BENCHMARK(BM_VertexDeclHit4Threads_Engine)
    ->Name("BM_VertexDeclHit4Threads/Engine")
    ->Threads(4)
    ->UseRealTime();
BENCHMARK(BM_VertexDeclHit4Threads_SharedMutexAbsl)
    ->Name("BM_VertexDeclHit4Threads/SharedMutexAbsl")
    ->Threads(4)
    ->UseRealTime();
BENCHMARK(BM_VertexDeclMRU_Engine)->Name("BM_VertexDeclMRU/Engine");

BENCHMARK_MAIN();
