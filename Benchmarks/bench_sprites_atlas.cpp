// AtlasLookup (part of bench_sprites): 1,000 packed sprites' render data found by their render-data
// keys, in a shuffled order, in an atlas of 1,024 entries: the atlas's own look-up
// (SpriteAtlas::FindRenderData: the engine's hash table, keys hashed with SpookyHash V2 folded to 32
// bits; Engine) against absl's flat_hash_map with the same hash and equality (AbslFlatHashMap).
// Goal: at most 1.2x. Items per second count look-ups.

#include <benchmark/benchmark.h>

#include <absl/container/flat_hash_map.h>
#include <algorithm>
#include <random>
#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Graphics/SpriteAtlas.h"

namespace
{
// Both cases run one shared, shuffled list of keys and add up a field of each entry found, so that
// every look-up's result is really read. The atlas and the list are built once, on first use, and
// the flat hash map is filled from the atlas's own entries before its timing starts.
constexpr int kEntries = 1024;
constexpr int kLookups = 1000;

struct AtlasLookupData
{
    SpriteAtlas* atlas = nullptr;
    std::vector<SpriteRenderDataKey> queries;
};

// The data is built on the first call and stays alive until the process ends, so the returned
// reference can be held freely.
const AtlasLookupData& LookupData()
{
    static const AtlasLookupData* data = []
    {
        // Another benchmark in the same program may have set up the base types already, so they
        // are looked up by name before the tables are created.
        if (FindRuntimeTypeByName("NamedObject", kFindTypeNameExact) == nullptr)
        {
            CreateObjectTablesAndTypeRegistry();
            EditorExtension::RegisterClass("Core");
            NamedObject::RegisterClass("Core");
        }
        SpriteAtlas::RegisterClass("Core");
        InitializeAllRuntimeTypes();
        auto* made = new AtlasLookupData();
        made->atlas = static_cast<SpriteAtlas*>(ProduceObjectFromType(
            nullptr, SpriteAtlas::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
        // A fixed seed gives the same keys on every run.
        std::mt19937 random(20261219);
        std::vector<SpriteRenderDataKey> keys;
        for (int i = 0; i < kEntries; ++i)
        {
            SpriteRenderDataKey key;
            for (uint32_t& word : key.first.data)
                word = random();
            // Widening to 64 bits before the shift keeps the high bits; the low eight are always
            // zero, so a draw of 1 gives 256.
            key.second = int64_t(random()) << 8;
            SpriteAtlasData entry;
            // The entry's index is stored as x, the field both timed loops add up.
            entry.textureRect = SpriteRect{float(i), 0, 8, 8};
            made->atlas->AddRenderData(key, entry);
            keys.push_back(key);
        }
        // Spreads the look-ups evenly over the entries without repeating one: query 0 takes key 0,
        // and query 999 takes 999 * 1024 / 1000 = 1022.
        for (int i = 0; i < kLookups; ++i)
            made->queries.push_back(keys[size_t(i) * kEntries / kLookups]);
        std::shuffle(made->queries.begin(), made->queries.end(), random);
        return made;
    }();
    return *data;
}

void BM_AtlasLookup_Engine(benchmark::State& state)
{
    const AtlasLookupData& data = LookupData();
    for (auto _ : state)
    {
        float sum = 0;
        // Every query key was added to the atlas, so the result is used without a null test.
        for (const SpriteRenderDataKey& key : data.queries)
            sum += data.atlas->FindRenderData(key)->textureRect.x;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kLookups);
}

void BM_AtlasLookup_AbslFlatHashMap(benchmark::State& state)
{
    const AtlasLookupData& data = LookupData();
    absl::flat_hash_map<SpriteRenderDataKey, SpriteAtlasData, SpriteRenderDataKeyHasher,
                        SpriteRenderDataKeyEqual>
        map;
    // The entries are copied in before timing, so the map holds the same keys and values as the
    // atlas.
    for (const auto& entry : data.atlas->GetRenderDataMap())
        map.emplace(entry.first, entry.second);
    for (auto _ : state)
    {
        float sum = 0;
        for (const SpriteRenderDataKey& key : data.queries)
            sum += map.find(key)->second.textureRect.x;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kLookups);
}
} // namespace

BENCHMARK(BM_AtlasLookup_Engine)->Name("BM_AtlasLookup/Engine");
BENCHMARK(BM_AtlasLookup_AbslFlatHashMap)->Name("BM_AtlasLookup/AbslFlatHashMap");
