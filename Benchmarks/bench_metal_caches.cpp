// The Metal device's shared caches and scratch memory.
// StateCacheHit: 64 cached 68-byte render-state keys asked for in a random order, from 1 and from 4
// threads: the device's reader/writer-locked double cache (Engine) against absl's flat_hash_map of
// the same keys, hash and equality behind a std::shared_mutex (AbslSharedMutex).
// RWLockRead: an empty read-side critical section, 1 and 4 threads: the engine's ReadWriteLock
// (Engine) against std::shared_mutex (StdSharedMutex).
// ScratchAllocate: 256-byte, 64-aligned per-frame allocations (a new frame every 4,096): the scratch
// buffer's chunks (Engine) against aligned_alloc and free (Malloc).
#include <benchmark/benchmark.h>

#include <absl/container/flat_hash_map.h>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "Benchmarks/BenchRandomBytes.h"
#include "Metal/Metal.h"
#include "Runtime/GfxDevice/GfxDoubleCache.h"
#include "Runtime/GfxDevice/metal/MetalScratchBuffer.h"
#include "Runtime/GfxDevice/metal/MetalStateKeys.h"
#include "Runtime/Threads/ReadWriteLock.h"

namespace
{
// Each entry of order is a random number modulo this count, so it is in 0 to 63 and can index keys
// without a range check.
constexpr int kKeys = 64;
// Must stay a power of two, because the lookups wrap their position with a mask: 4096 & 4095 is 0,
// so position 4096 starts the order again.
constexpr int kLookups = 4096;

// The blend description's size on the device: 68 bytes.
using StateKey = MetalStateKey<68>;

// Passes the key to the engine's own generic hash, so the absl map's timing does not differ
// through a different hash function.
struct StateKeyHash
{
    size_t operator()(const StateKey& key) const { return GfxGenericHash<StateKey>()(key); }
};

using EngineCache = MetalStateCache<68, uintptr_t>;

// Built from a fixed seed, so both sides and every run see the same keys in the same order.
struct Keys
{
    std::vector<StateKey> keys;
    std::vector<int> order;
    Keys()
    {
        uint32_t x = 0x2545F491u;
        for (int i = 0; i < kKeys; ++i)
        {
            StateKey key;
            // Only nine of the 68 bytes are written below, so the other 59 must be cleared or the
            // key would hold indeterminate bytes.
            std::memset(key.bytes, 0, sizeof(key.bytes));
            for (int b = 0; b < 8; ++b)
                key.bytes[b * 8] = uint8_t(NextXorShift32(x));
            // The index in the last byte keeps the keys distinct even if two draw the same random
            // bytes.
            key.bytes[67] = uint8_t(i);
            keys.push_back(key);
        }
        for (int i = 0; i < kLookups; ++i)
            order.push_back(int(NextXorShift32(x) % kKeys));
    }
};

const Keys& GetKeys()
{
    static const Keys keys;
    return keys;
}

EngineCache& SharedEngineCache()
{
    // The initializer runs once even when four threads arrive together. The cache is never
    // deleted, so no destructor runs at exit.
    static EngineCache* cache = []
    {
        EngineCache* c = new EngineCache();
        // Values run from 1 to 64, which leaves 0 for the benchmark's own callback and keeps it
        // distinct from a stored value.
        for (int i = 0; i < kKeys; ++i)
            c->Get(GetKeys().keys[i], [i](const StateKey&) { return uintptr_t(i + 1); });
        return c;
    }();
    return *cache;
}

struct AbslShared
{
    std::shared_mutex mutex;
    absl::flat_hash_map<StateKey, uintptr_t, StateKeyHash> map;
    AbslShared()
    {
        for (int i = 0; i < kKeys; ++i)
            map[GetKeys().keys[i]] = uintptr_t(i + 1);
    }
};

AbslShared& SharedAbsl()
{
    static AbslShared* shared = new AbslShared();
    return *shared;
}

void BM_StateCacheHit_Engine(benchmark::State& state)
{
    const Keys& keys = GetKeys();
    EngineCache& cache = SharedEngineCache();
    // Each thread enters the shared order at its own place, thread 3 at position 291, so the
    // threads do not ask for the same key in step.
    int next = state.thread_index() * 97;
    for (auto _ : state)
    {
        const StateKey& key = keys.keys[keys.order[next++ & (kLookups - 1)]];
        benchmark::DoNotOptimize(cache.Get(key, [](const StateKey&) { return uintptr_t(0); }));
    }
}

void BM_StateCacheHit_AbslSharedMutex(benchmark::State& state)
{
    const Keys& keys = GetKeys();
    AbslShared& shared = SharedAbsl();
    int next = state.thread_index() * 97;
    for (auto _ : state)
    {
        const StateKey& key = keys.keys[keys.order[next++ & (kLookups - 1)]];
        // The lock is taken anew for each lookup and held until the value has been read through
        // the iterator.
        std::shared_lock<std::shared_mutex> lock(shared.mutex);
        const auto found = shared.map.find(key);
        benchmark::DoNotOptimize(found == shared.map.end() ? uintptr_t(0) : found->second);
    }
}

ReadWriteLock& SharedLock()
{
    static ReadWriteLock* lock = new ReadWriteLock();
    return *lock;
}

std::shared_mutex& SharedStdMutex()
{
    static std::shared_mutex* mutex = new std::shared_mutex();
    return *mutex;
}

void BM_RWLockRead_Engine(benchmark::State& state)
{
    ReadWriteLock& lock = SharedLock();
    for (auto _ : state)
    {
        ReadWriteLockReadLock(lock);
        // Stops the compiler from moving memory accesses across the empty section.
        benchmark::ClobberMemory();
        ReadWriteLockReadUnlock(lock);
    }
}

void BM_RWLockRead_StdSharedMutex(benchmark::State& state)
{
    std::shared_mutex& mutex = SharedStdMutex();
    for (auto _ : state)
    {
        mutex.lock_shared();
        benchmark::ClobberMemory();
        mutex.unlock_shared();
    }
}

// Starts at 1 so that Completed, one frame behind, begins at 0 and does not wrap the unsigned
// value.
uint32_t g_Frame = 1;
uint32_t Frame()
{
    return g_Frame;
}
uint32_t Completed()
{
    return g_Frame - 1;
}
double Seconds()
{
    return double(g_Frame) / 60.0;
}

void BM_ScratchAllocate_Engine(benchmark::State& state)
{
    mtl::KitSetEnabled(true);
    // Declared outside the inner block because the scratch buffer is given its address and must
    // not outlive it.
    std::vector<MetalScratchChunk*> deferred;
    {
        const mtl::Device device = mtl::CreateSystemDefaultDevice();
        MetalScratchBuffer scratch(device, MetalScratchKind::General, 4u << 20, 16, 4,
                                   MetalFrameClock{&Frame, &Completed, &Seconds}, &deferred);
        int count = 0;
        for (auto _ : state)
        {
            benchmark::DoNotOptimize(scratch.Allocate(256, nullptr, 64));
            if (++count == 4096)
            {
                count = 0;
                // The frame advances before FrameUpdate, so the clock callbacks already report the
                // new frame. One frame asks for 4096 * 256 = 1,048,576 bytes.
                ++g_Frame;
                scratch.FrameUpdate();
            }
        }
        state.counters["buffers"] = double(scratch.BuffersMade());
    }
    // Runs once the scratch buffer is gone, so nothing can be added to the list afterwards.
    MetalDeferredChunkRelease(deferred, g_Frame, g_Frame, true);
}

void BM_ScratchAllocate_Malloc(benchmark::State& state)
{
    for (auto _ : state)
    {
        // The size is a multiple of the alignment, 4 * 64, as aligned_alloc expects.
        void* block = std::aligned_alloc(64, 256);
        benchmark::DoNotOptimize(block);
        std::free(block);
    }
}
} // namespace

BENCHMARK(BM_StateCacheHit_Engine)->Name("BM_StateCacheHit/Engine")->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_StateCacheHit_AbslSharedMutex)
    ->Name("BM_StateCacheHit/AbslSharedMutex")
    ->Threads(1)
    ->Threads(4)
    ->UseRealTime();
BENCHMARK(BM_RWLockRead_Engine)->Name("BM_RWLockRead/Engine")->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_RWLockRead_StdSharedMutex)
    ->Name("BM_RWLockRead/StdSharedMutex")
    ->Threads(1)
    ->Threads(4)
    ->UseRealTime();
BENCHMARK(BM_ScratchAllocate_Engine)->Name("BM_ScratchAllocate/Engine");
BENCHMARK(BM_ScratchAllocate_Malloc)->Name("BM_ScratchAllocate/Malloc");

BENCHMARK_MAIN();
