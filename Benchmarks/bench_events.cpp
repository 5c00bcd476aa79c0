// Invoking an unchanged event: a DurezEvent<float> with four runtime listeners (/Managed) against a
// vector of four std::function called in turn (/StdFunction). Both listeners add the value to a
// counter of their own. The managed case also reports the collector's bytes allocated per
// iteration ("alloc_bytes", expected 0).

#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

#include "Benchmarks/BenchmarkMain.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleEvents.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/HeapStatistics.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"

namespace
{
struct Sink : scripting::Object
{
    SCRIPTING_OBJECT(Sink, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Benchmarks/Sink.members.inc"
};

inline void Sink::Add(float value)
{
    m_Total += value;
}

struct NativeSink
{
    float total = 0.0f;
};

void BM_EventInvoke4_Managed(benchmark::State& state)
{
    using namespace RazezAraruz::Events;
    auto* event = DurezEvent<float>::New();
    Sink* sinks[4] = {};
    scripting::MethodRecord* add = scripting::ClassGetMethodFromName(Sink::ManagedClass(), "Add", 1);
    for (Sink*& sink : sinks)
    {
        sink = static_cast<Sink*>(scripting::ObjectNew(Sink::ManagedClass()));
        event->AddListener(static_cast<EngineDelegate<float>*>(
            scripting::DelegateNew(EngineDelegate<float>::ManagedClass(), sink, add, nullptr)));
    }
    event->Invoke(1.0f);
    const std::size_t before = scripting::HeapAllocatedBytes();
    for (auto _ : state)
    {
        event->Invoke(1.0f);
        benchmark::ClobberMemory();
    }
    const std::size_t after = scripting::HeapAllocatedBytes();
    state.counters["alloc_bytes"] =
        benchmark::Counter(static_cast<double>(after - before) / static_cast<double>(state.iterations()));
    benchmark::DoNotOptimize(sinks[0]->m_Total);
}

void BM_EventInvoke4_StdFunction(benchmark::State& state)
{
    NativeSink sinks[4];
    std::vector<std::function<void(float)>> listeners;
    for (NativeSink& sink : sinks)
        listeners.emplace_back([&sink](float value) { sink.total += value; });
    benchmark::DoNotOptimize(listeners.data());
    for (auto _ : state)
    {
        for (const auto& listener : listeners)
            listener(1.0f);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(sinks[0].total);
}
} // namespace

namespace
{
#define SCRIPTING_MEMBERS_DEFINE Sink
#include "Benchmarks/Sink.members.inc"
} // namespace

SCRIPTING_CLASS(Sink, "BenchEvents", "Sink", "BenchEvents.dll"){
#define SCRIPTING_MEMBERS_REGISTER
#include "Benchmarks/Sink.members.inc"
}

BENCHMARK(BM_EventInvoke4_Managed)
    ->Name("BM_EventInvoke4/Managed");
BENCHMARK(BM_EventInvoke4_StdFunction)->Name("BM_EventInvoke4/StdFunction");

int main(int argc, char** argv)
{
    // The collector scans the main thread's stack, which runs every benchmark.
    scripting::RuntimeInitialize(scripting::RuntimeOptions{});
    return RunSelectedBenchmarks(argc, argv);
}
