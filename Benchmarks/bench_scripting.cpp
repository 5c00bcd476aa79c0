// The scripting runtime against plain C++ baselines, in one run:
//   BM_InvokeNoArgs: a parameterless method through its generated invoker (target check and call)
//     against a virtual call the compiler cannot devirtualise; /RuntimeInvoke adds the full call
//     boundary (argument checks and the exception translation) around the same invoker.
//   BM_AllocSmall: 32-byte managed objects, dropped at once so the collector runs as it needs to,
//     on a heap grown up front, against malloc and free of 32 bytes; on one thread and on eight
//     (each attached to the runtime, collections stopping all of them).
//   BM_DictionaryFind: lookups of present keys in a Dictionary of int to int against
//     std::unordered_map, same keys and order.

#define GC_THREADS
#define GC_NO_THREAD_REDIRECTS
#include <gc/gc.h>

#include "Benchmarks/BenchmarkMain.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Dictionary.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <unordered_map>
#include <vector>

namespace bench
{
struct Ticker : scripting::Object
{
    SCRIPTING_OBJECT(Ticker, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Benchmarks/Ticker.members.inc"
};

inline void Ticker::Tick()
{
    ++m_Ticks;
}

// 32 bytes with its header.
struct Small : scripting::Object
{
    SCRIPTING_OBJECT(Small, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Benchmarks/Small.members.inc"
};
static_assert(sizeof(Small) == 32);
} // namespace bench

namespace bench
{
#define SCRIPTING_MEMBERS_DEFINE Ticker
#include "Benchmarks/Ticker.members.inc"
} // namespace bench

SCRIPTING_CLASS(bench::Ticker, "Bench", "Ticker", "Bench.dll")
{
    using namespace bench;
#define SCRIPTING_MEMBERS_REGISTER
#include "Benchmarks/Ticker.members.inc"
}

namespace bench
{
#define SCRIPTING_MEMBERS_DEFINE Small
#include "Benchmarks/Small.members.inc"
} // namespace bench

SCRIPTING_CLASS(bench::Small, "Bench", "Small", "Bench.dll")
{
    using namespace bench;
#define SCRIPTING_MEMBERS_REGISTER
#include "Benchmarks/Small.members.inc"
}

namespace
{
using namespace scripting;

constexpr std::size_t kPresizedHeapBytes = 64u << 20;
constexpr std::int32_t kDictionaryKeys = 1024;
constexpr std::size_t kLookupOrderLength = 4096;

// Two implementations, the one called picked at run time, so the compiler can neither prove nor
// guess the target: with a single final implementation it inlines the body and the loop measures an
// increment instead of a call.
struct VirtualTicker
{
    virtual ~VirtualTicker() = default;
    virtual void Tick() = 0;
};
struct ConcreteTicker : VirtualTicker
{
    std::int64_t ticks = 0;
    void Tick() override { ++ticks; }
};
struct OtherTicker : VirtualTicker
{
    std::int64_t ticks = 0;
    void Tick() override { ticks += 2; }
};

void BM_InvokeNoArgs_Engine(benchmark::State& state)
{
    auto* ticker = static_cast<bench::Ticker*>(ObjectNew(bench::Ticker::ManagedClass()));
    MethodRecord* tick = ClassGetMethodFromName(bench::Ticker::ManagedClass(), "Tick", 0);
    MethodInvoker invoker = tick->m_Invoker;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(invoker);
        invoker(ticker, nullptr);
    }
    benchmark::DoNotOptimize(ticker->m_Ticks);
    if (ticker->m_Ticks != static_cast<std::int64_t>(state.iterations()))
        state.SkipWithError("the invoked method did not run");
}

void BM_InvokeNoArgs_RuntimeInvoke(benchmark::State& state)
{
    auto* ticker = static_cast<bench::Ticker*>(ObjectNew(bench::Ticker::ManagedClass()));
    MethodRecord* tick = ClassGetMethodFromName(bench::Ticker::ManagedClass(), "Tick", 0);
    Exception* exception = nullptr;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(tick);
        RuntimeInvoke(tick, ticker, nullptr, 0, &exception);
    }
    benchmark::DoNotOptimize(ticker->m_Ticks);
    if (exception != nullptr || ticker->m_Ticks != static_cast<std::int64_t>(state.iterations()))
        state.SkipWithError("the invoked method did not run");
}

void BM_InvokeNoArgs_VirtualCall(benchmark::State& state)
{
    ConcreteTicker concrete;
    OtherTicker other;
    bool useConcrete = true;
    benchmark::DoNotOptimize(useConcrete);
    VirtualTicker* ticker = useConcrete ? static_cast<VirtualTicker*>(&concrete) : &other;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(ticker);
        ticker->Tick();
    }
    benchmark::DoNotOptimize(concrete.ticks);
    benchmark::DoNotOptimize(other.ticks);
    if (concrete.ticks != static_cast<std::int64_t>(state.iterations()))
        state.SkipWithError("the virtual method did not run");
}

void BM_AllocSmall_Engine(benchmark::State& state)
{
    // The benchmark's own threads attach here; they detach when they end.
    if (!ThreadIsAttached() && ThreadAttach(DomainGet()) == nullptr)
    {
        state.SkipWithError("the thread cannot attach to the runtime");
        return;
    }
    ClassRecord* klass = bench::Small::ManagedClass();
    const std::size_t collectionsBefore = CollectionCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(ObjectNew(klass));
    // Thread counters are summed: the run's collections are counted once.
    if (state.thread_index() == 0)
        state.counters["collections"] = static_cast<double>(CollectionCount() - collectionsBefore);
}

void BM_AllocSmall_Malloc(benchmark::State& state)
{
    for (auto _ : state)
    {
        void* memory = std::malloc(sizeof(bench::Small));
        benchmark::DoNotOptimize(memory);
        std::free(memory);
    }
}

std::vector<std::int32_t> LookupOrder()
{
    std::mt19937 random(7);
    std::uniform_int_distribution<std::int32_t> pick(0, kDictionaryKeys - 1);
    std::vector<std::int32_t> order(kLookupOrderLength);
    for (std::int32_t& key : order)
        key = pick(random) * 13;
    return order;
}

void BM_DictionaryFind_Engine(benchmark::State& state)
{
    auto* map = Dictionary<std::int32_t, std::int32_t>::New();
    for (std::int32_t i = 0; i < kDictionaryKeys; ++i)
        map->Add(i * 13, i);
    const std::vector<std::int32_t> order = LookupOrder();
    std::size_t next = 0;
    std::int64_t sum = 0;
    for (auto _ : state)
    {
        std::int32_t value = 0;
        map->TryGetValue(order[next], value);
        sum += value;
        next = (next + 1) % kLookupOrderLength;
    }
    benchmark::DoNotOptimize(sum);
}

void BM_DictionaryFind_Std(benchmark::State& state)
{
    std::unordered_map<std::int32_t, std::int32_t> map;
    for (std::int32_t i = 0; i < kDictionaryKeys; ++i)
        map.emplace(i * 13, i);
    const std::vector<std::int32_t> order = LookupOrder();
    std::size_t next = 0;
    std::int64_t sum = 0;
    for (auto _ : state)
    {
        auto found = map.find(order[next]);
        sum += found != map.end() ? found->second : 0;
        next = (next + 1) % kLookupOrderLength;
    }
    benchmark::DoNotOptimize(sum);
}
} // namespace

BENCHMARK(BM_InvokeNoArgs_Engine)->Name("BM_InvokeNoArgs/Engine");
BENCHMARK(BM_InvokeNoArgs_RuntimeInvoke)->Name("BM_InvokeNoArgs/RuntimeInvoke");
BENCHMARK(BM_InvokeNoArgs_VirtualCall)->Name("BM_InvokeNoArgs/VirtualCall");
BENCHMARK(BM_AllocSmall_Engine)->Name("BM_AllocSmall/Engine");
BENCHMARK(BM_AllocSmall_Malloc)->Name("BM_AllocSmall/Malloc");
BENCHMARK(BM_AllocSmall_Engine)->Name("BM_AllocSmall/Engine")->Threads(8);
BENCHMARK(BM_AllocSmall_Malloc)->Name("BM_AllocSmall/Malloc")->Threads(8);
BENCHMARK(BM_DictionaryFind_Engine)->Name("BM_DictionaryFind/Engine");
BENCHMARK(BM_DictionaryFind_Std)->Name("BM_DictionaryFind/Std");

int main(int argc, char** argv)
{
    // The collector scans the main thread's stack, which runs every benchmark.
    scripting::RuntimeOptions options;
    options.initialHeapSize = kPresizedHeapBytes;
    scripting::RuntimeInitialize(options);
    return RunSelectedBenchmarks(argc, argv);
}
