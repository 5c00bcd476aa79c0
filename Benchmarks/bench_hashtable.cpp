// Hash table benchmarks in the shape of the instance-ID map: 32-bit signed keys, pointer values,
// 100,000 entries. Each case runs against the engine table (Engine), std::unordered_map (Std) and
// absl::flat_hash_map (Absl) in the same process.

#include <benchmark/benchmark.h>

#include <absl/container/flat_hash_map.h>
#include <algorithm>
#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

#include "Runtime/Utilities/HashTable.h"

namespace
{

constexpr size_t kEntryCount = 100000;
constexpr size_t kLookupCount = 1 << 17; // power of two: lookups cycle with a mask

// The three tables share one surface: insert, erase, find and a walk over the values.
template <class Map>
struct Table
{
    Map map;
    // A key already present has its value replaced and the size stays the same.
    void Insert(int32_t key, void* value) { map[key] = value; }
    void Erase(int32_t key) { map.erase(key); }
    // Null stands for a miss, which is unambiguous here because ValueFor never yields null for the
    // indices used.
    void* Find(int32_t key) const
    {
        auto it = map.find(key);
        return it == map.end() ? nullptr : it->second;
    }
    template <class F>
    void ForEach(F&& f) const
    {
        for (const auto& entry : map)
            f(entry.second);
    }
};

using EngineTable = Table<HashMap<int32_t, void*>>;
using StdTable = Table<std::unordered_map<int32_t, void*>>;
using AbslTable = Table<absl::flat_hash_map<int32_t, void*>>;

// Distinct keys: the first kEntryCount are stored, the rest are known misses and churn keys.
struct KeySet
{
    std::vector<int32_t> keys;
    std::vector<int32_t> hits;
    std::vector<int32_t> misses;

    KeySet()
    {
        // The fixed seed gives the three tables the same keys in the same order, and repeats them
        // from run to run.
        std::mt19937 random(20240611);
        std::vector<int32_t> all;
        all.reserve(kEntryCount * 3);
        std::uniform_int_distribution<int32_t> any(INT32_MIN + 1, INT32_MAX);
        while (all.size() < kEntryCount * 3)
            all.push_back(any(random));
        std::sort(all.begin(), all.end());
        // Of 300,000 draws from nearly 2^32 values about ten are expected to be duplicates, so far
        // more than the 100,000 stored keys remain and the rest can serve as misses.
        all.erase(std::unique(all.begin(), all.end()), all.end());
        // Undoes the sort; without it the stored keys would be the smallest ones, in rising order,
        // and the misses all larger.
        std::shuffle(all.begin(), all.end(), random);
        keys.assign(all.begin(), all.begin() + kEntryCount);
        std::vector<int32_t> absent(all.begin() + kEntryCount, all.end());
        for (size_t i = 0; i < kLookupCount; ++i)
        {
            // Drawn with repetition, so one key may be looked up several times per cycle.
            hits.push_back(keys[random() % keys.size()]);
            misses.push_back(absent[random() % absent.size()]);
        }
    }
};

const KeySet& Keys()
{
    // Built on the first call, which the cases make before their timed loops.
    static const KeySet keys;
    return keys;
}

// Distinct made-up addresses 64 bytes apart that are never dereferenced: index 3 gives 0x100000C0.
void* ValueFor(size_t i)
{
    return reinterpret_cast<void*>(uintptr_t(0x10000000) + i * 64);
}

// Table is the template parameter here and stands for a full type such as EngineTable, hiding the
// struct template of that name. Nothing is reserved ahead, so the table grows as it fills, before
// any timing.
template <class Table>
void Fill(Table& table)
{
    const KeySet& keys = Keys();
    for (size_t i = 0; i < keys.keys.size(); ++i)
        table.Insert(keys.keys[i], ValueFor(i));
}

template <class Table>
void BM_Find(benchmark::State& state, const std::vector<int32_t>& lookups)
{
    Table table;
    Fill(table);
    size_t i = 0;
    for (auto _ : state)
    {
        // The mask wraps the index without a division: lookup 131,072 is back at 0. The result is
        // passed to DoNotOptimize so that the find is not removed.
        benchmark::DoNotOptimize(table.Find(lookups[i & (kLookupCount - 1)]));
        ++i;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

template <class Table>
void BM_HashTableFindHit(benchmark::State& state)
{
    BM_Find<Table>(state, Keys().hits);
}

template <class Table>
void BM_HashTableFindMiss(benchmark::State& state)
{
    BM_Find<Table>(state, Keys().misses);
}

// Erase the oldest entry, insert a new one: the table stays at 100,000 entries.
template <class Table>
void BM_HashTableChurn(benchmark::State& state)
{
    Table table;
    Fill(table);
    // A copy, because the loop overwrites it: it holds keys in order of insertion, and the slot of
    // the erased key takes the new one.
    std::vector<int32_t> ring = Keys().keys;
    const std::vector<int32_t>& fresh = Keys().misses;
    size_t oldest = 0;
    size_t next = 0;
    for (auto _ : state)
    {
        table.Erase(ring[oldest]);
        const int32_t key = fresh[next++ & (kLookupCount - 1)];
        table.Insert(key, ValueFor(next));
        ring[oldest] = key;
        // Wraps by comparison, as 100,000 is not a power of two and a mask would not do.
        oldest = oldest + 1 == ring.size() ? 0 : oldest + 1;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

template <class Table>
void BM_HashTableIterate(benchmark::State& state)
{
    Table table;
    Fill(table);
    for (auto _ : state)
    {
        // Adding up the values makes the walk read every entry; unsigned overflow would simply
        // wrap.
        uintptr_t sum = 0;
        table.ForEach([&](void* value) { sum += reinterpret_cast<uintptr_t>(value); });
        benchmark::DoNotOptimize(sum);
    }
    // Counts entries rather than walks, so the rate is per element.
    state.SetItemsProcessed(int64_t(state.iterations() * kEntryCount));
}

// Registers one case for the three tables under names such as BM_HashTableChurn/Std. The last line
// has no semicolon, so each use supplies it.
#define HASHTABLE_BENCHMARKS(Case)                                                                           \
    BENCHMARK_TEMPLATE(Case, EngineTable)->Name(#Case "/Engine");                                            \
    BENCHMARK_TEMPLATE(Case, StdTable)->Name(#Case "/Std");                                                  \
    BENCHMARK_TEMPLATE(Case, AbslTable)->Name(#Case "/Absl")

HASHTABLE_BENCHMARKS(BM_HashTableFindHit);
HASHTABLE_BENCHMARKS(BM_HashTableFindMiss);
HASHTABLE_BENCHMARKS(BM_HashTableChurn);
HASHTABLE_BENCHMARKS(BM_HashTableIterate);

} // namespace

BENCHMARK_MAIN();
