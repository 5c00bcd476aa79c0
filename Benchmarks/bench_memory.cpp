// Labelled allocation against the system heap. Each iteration takes a batch of blocks and frees
// them: 16 to 256 bytes in a shuffled order for the default label; for the thread-temporary label,
// last in first out (how scoped temporary buffers are used), both 16 to 256 bytes and scratch
// buffers of 64 bytes to 16 KiB. For the default label every thread keeps a resident set of blocks
// alive while it runs, as a running engine does, so neither heap starts each batch empty; temporary
// memory has no long-lived blocks. Runs at 1 and 8 threads; items per second count blocks. The
// temporary cases also show how many blocks of a batch did not fit in the thread's temporary stack
// (outside_stack, averaged over the threads; 0 when the whole batch is served inline).
// Baselines: glibc's malloc, and two other general-purpose heaps loaded privately (dlopen without
// global symbols, so they do not replace malloc for the rest of the process); a machine without them
// skips those cases. Global new and delete of this binary go through the engine's memory manager.

#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "Benchmarks/BenchmarkMain.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Threads/CurrentThread.h"

namespace
{
constexpr size_t kBatch = 64;
constexpr size_t kResident = 256;

struct Pattern
{
    size_t sizes[kBatch];
    size_t freeOrder[kBatch];

    Pattern(size_t smallest, size_t largest, bool logUniform)
    {
        std::mt19937 random(42);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        for (size_t i = 0; i < kBatch; ++i)
        {
            const double t = unit(random);
            sizes[i] = logUniform ? static_cast<size_t>(smallest * std::pow(double(largest) / smallest, t))
                                  : smallest + static_cast<size_t>(t * double(largest - smallest + 1));
            freeOrder[i] = i;
        }
        std::shuffle(freeOrder, freeOrder + kBatch, random);
    }
};

const Pattern& SmallBlocks()
{
    static const Pattern pattern(16, 256, false);
    return pattern;
}

const Pattern& ScratchBuffers()
{
    static const Pattern pattern(64, 16384, true);
    return pattern;
}

// Blocks of the benchmarked kind that stay alive while a benchmark thread runs.
template <class AllocateFn, class FreeFn>
class ResidentSet
{
public:
    ResidentSet(const Pattern& pattern, AllocateFn allocate, FreeFn release) : m_Release(release)
    {
        for (size_t i = 0; i < kResident; ++i)
            m_Blocks[i] = allocate(pattern.sizes[i % kBatch]);
    }
    ~ResidentSet()
    {
        for (size_t i = kResident; i > 0; --i)
            m_Release(m_Blocks[i - 1]);
    }

private:
    FreeFn m_Release;
    void* m_Blocks[kResident];
};

// Benchmark threads other than the main one get their own temporary stack while they run.
struct ThreadAttachment
{
    ThreadAttachment()
    {
        if (!IsMainThread())
            MemoryManagerAttachThread(0x40000);
    }
    ~ThreadAttachment()
    {
        if (!IsMainThread())
            MemoryManagerDetachThread();
    }
};

template <class AllocateFn, class FreeFn>
void RunShuffled(benchmark::State& state, const Pattern& pattern, AllocateFn allocate, FreeFn release)
{
    ResidentSet<AllocateFn, FreeFn> resident(pattern, allocate, release);
    void* blocks[kBatch];
    for (auto _ : state)
    {
        for (size_t i = 0; i < kBatch; ++i)
        {
            blocks[i] = allocate(pattern.sizes[i]);
            static_cast<char*>(blocks[i])[0] = 1;
        }
        benchmark::DoNotOptimize(blocks);
        for (size_t i = 0; i < kBatch; ++i)
            release(blocks[pattern.freeOrder[i]]);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kBatch));
}

template <class AllocateFn, class FreeFn>
void RunLastInFirstOut(benchmark::State& state, const Pattern& pattern, AllocateFn allocate, FreeFn release)
{
    void* blocks[kBatch];
    for (auto _ : state)
    {
        for (size_t i = 0; i < kBatch; ++i)
        {
            blocks[i] = allocate(pattern.sizes[i]);
            static_cast<char*>(blocks[i])[0] = 1;
        }
        benchmark::DoNotOptimize(blocks);
        for (size_t i = kBatch; i > 0; --i)
            release(blocks[i - 1]);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kBatch));
}

void* EngineAllocate(size_t size, MemLabelId label)
{
    return AllocateWithLabel(size, kDefaultMemoryAlignment, label, kAllocateOptionNone, __FILE__, __LINE__);
}

auto EngineDefaultAllocate = [](size_t size) { return EngineAllocate(size, kMemDefault); };
auto EngineDefaultFree = [](void* block) { FreeWithLabel(block, kMemDefault); };
auto EngineTempAllocate = [](size_t size) { return EngineAllocate(size, kMemTempAlloc); };
auto EngineTempFree = [](void* block) { FreeWithLabel(block, kMemTempAlloc); };
auto MallocAllocate = [](size_t size) { return malloc(size); };
auto MallocFree = [](void* block) { free(block); };

// A heap loaded privately from its shared library: its allocate and free entry points, or null.
struct PrivateHeap
{
    void* (*allocate)(size_t) = nullptr;
    void (*release)(void*) = nullptr;

    PrivateHeap(const char* library, const char* allocateName, const char* releaseName)
    {
        if (void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL))
        {
            allocate = reinterpret_cast<void* (*)(size_t)>(dlsym(handle, allocateName));
            release = reinterpret_cast<void (*)(void*)>(dlsym(handle, releaseName));
        }
    }
};

const PrivateHeap& Mimalloc()
{
    static const PrivateHeap heap("libmimalloc.so.2", "mi_malloc", "mi_free");
    return heap;
}

const PrivateHeap& Tcmalloc()
{
    static const PrivateHeap heap("libtcmalloc_minimal.so.4", "tc_malloc", "tc_free");
    return heap;
}

void RunPrivate(benchmark::State& state, const PrivateHeap& heap)
{
    if (heap.allocate == nullptr || heap.release == nullptr)
    {
        state.SkipWithError("heap library not installed");
        return;
    }
    auto allocate = [&heap](size_t size) { return heap.allocate(size); };
    auto release = [&heap](void* block) { heap.release(block); };
    RunShuffled(state, SmallBlocks(), allocate, release);
}

void BM_Alloc16to256_Mimalloc(benchmark::State& state)
{
    RunPrivate(state, Mimalloc());
}

void BM_Alloc16to256_Tcmalloc(benchmark::State& state)
{
    RunPrivate(state, Tcmalloc());
}

// Global new and delete: this binary's go to the memory manager (label NewDelete).
void BM_NewDelete_Engine(benchmark::State& state)
{
    ThreadAttachment attachment;
    RunShuffled(
        state, SmallBlocks(), [](size_t size) { return ::operator new(size); },
        [](void* block) { ::operator delete(block); });
}

void BM_NewDelete_Malloc(benchmark::State& state)
{
    RunShuffled(state, SmallBlocks(), MallocAllocate, MallocFree);
}

void BM_Alloc16to256_Engine(benchmark::State& state)
{
    ThreadAttachment attachment;
    RunShuffled(state, SmallBlocks(), EngineDefaultAllocate, EngineDefaultFree);
}

void BM_Alloc16to256_Malloc(benchmark::State& state)
{
    RunShuffled(state, SmallBlocks(), MallocAllocate, MallocFree);
}

// How many blocks of one batch the calling thread's temporary stack cannot hold (they take the full
// path to the fallback label), shown beside the temporary-label figures. Measured once, before the
// timed loop.
size_t BlocksOutsideThreadStack(const Pattern& pattern)
{
    const StackAllocatorState* stack = t_ProcessTempStack;
    void* blocks[kBatch];
    size_t outside = 0;
    for (size_t i = 0; i < kBatch; ++i)
    {
        blocks[i] = EngineTempAllocate(pattern.sizes[i]);
        const char* block = static_cast<const char*>(blocks[i]);
        if (block < stack->block || block >= stack->limit)
            ++outside;
    }
    for (size_t i = kBatch; i > 0; --i)
        EngineTempFree(blocks[i - 1]);
    return outside;
}

void RunEngineTemporary(benchmark::State& state, const Pattern& pattern)
{
    ThreadAttachment attachment;
    const size_t outside = BlocksOutsideThreadStack(pattern);
    RunLastInFirstOut(state, pattern, EngineTempAllocate, EngineTempFree);
    state.counters["outside_stack"] =
        benchmark::Counter(static_cast<double>(outside), benchmark::Counter::kAvgThreads);
}

void BM_TempAlloc_Engine(benchmark::State& state)
{
    RunEngineTemporary(state, ScratchBuffers());
}

void BM_TempAlloc_Malloc(benchmark::State& state)
{
    RunLastInFirstOut(state, ScratchBuffers(), MallocAllocate, MallocFree);
}

void BM_TempAlloc16to256_Engine(benchmark::State& state)
{
    RunEngineTemporary(state, SmallBlocks());
}

void BM_TempAlloc16to256_Malloc(benchmark::State& state)
{
    RunLastInFirstOut(state, SmallBlocks(), MallocAllocate, MallocFree);
}
} // namespace

BENCHMARK(BM_Alloc16to256_Engine)->Name("BM_Alloc16to256/Engine")->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_Alloc16to256_Malloc)->Name("BM_Alloc16to256/Malloc")->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_Alloc16to256_Mimalloc)->Name("BM_Alloc16to256/Mimalloc")->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_Alloc16to256_Tcmalloc)->Name("BM_Alloc16to256/Tcmalloc")->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_NewDelete_Engine)->Name("BM_NewDelete/Engine")->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_NewDelete_Malloc)->Name("BM_NewDelete/Malloc")->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_TempAlloc_Engine)->Name("BM_TempAlloc/Engine")->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_TempAlloc_Malloc)->Name("BM_TempAlloc/Malloc")->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_TempAlloc16to256_Engine)
    ->Name("BM_TempAlloc16to256/Engine")
    ->Threads(1)
    ->Threads(8)
    ->UseRealTime();
BENCHMARK(BM_TempAlloc16to256_Malloc)
    ->Name("BM_TempAlloc16to256/Malloc")
    ->Threads(1)
    ->Threads(8)
    ->UseRealTime();

// The main thread starts the memory manager the way the engine's runtime initialisation does, so
// the labels are served by the full label map.
int main(int argc, char** argv)
{
    MemoryManagerAttachThread(0x100000);
    return RunSelectedBenchmarks(argc, argv);
}
