// The scripting bridge against plain C++ baselines, in one run:
//   BM_BridgeInvoke: an instance method with one int argument through a prepared invocation record
//     (ScriptingInvocationInvoke: target resolution, the runtime's call boundary, the generated invoker)
//     against a virtual call with the same argument that the compiler cannot devirtualise;
//     /RuntimeInvoke is the runtime's own call with the same method and argument.
// Every case is its own functions; main starts the runtime on the main thread, which runs
// every benchmark (the collector scans its stack).

//
// Where BridgeInvoke's engine time goes (perf, Release; 2.6 ns against the virtual call's 1.3 ns):
// recording the call as the thread's innermost managed frame about 45% (the frame's four fields
// stored in the thread's frame block at the depth read from it, and the depth set and put back), the
// generated invoker with its target-class and argument tests 12%, the record's tests, the target
// resolution, the exception slot and the loop the rest. The frame scope used to read the depth back and lower
// it when the call returned, so each call waited on the store its own entry had made: 4.25 ns then
// (3.7x). Each call must still read the thread's depth its previous call put back, and record the
// frame for stack traces; that is what keeps the ratio near 2.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "Benchmarks/BenchmarkMain.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
// Wrapper and string cases.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"

namespace bridgebench
{
struct Counter : scripting::Object
{
    SCRIPTING_OBJECT(Counter, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Benchmarks/Counter.members.inc"
};

inline void Counter::Add(std::int32_t amount)
{
    m_Total += amount;
}
} // namespace bridgebench

namespace bridgebench
{
#define SCRIPTING_MEMBERS_DEFINE Counter
#include "Benchmarks/Counter.members.inc"
} // namespace bridgebench

SCRIPTING_CLASS(bridgebench::Counter, "BridgeBench", "Counter", "BridgeBench.dll")
{
    using namespace bridgebench;
#define SCRIPTING_MEMBERS_REGISTER
#include "Benchmarks/Counter.members.inc"
}

// ---- WrapperForNative and StringToUtf8 ----
//   BM_WrapperForNative: an engine object's existing wrapper through ManagedObjectForNative against a
//     plain load of a pointer field.
//   BM_StringToUtf8: a managed string of 32 or 600 units into an engine string (ManagedStringToUtf8)
//     against the runtime's own converter into a caller buffer (Utf16ToUtf8).
namespace wrapperbench
{
struct Wrapper : scripting::Object
{
    SCRIPTING_OBJECT(Wrapper, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Benchmarks/Wrapper.members.inc"
};

class BenchObject : public EditorExtension
{
    DECLARE_OBJECT_CLASS(BenchObject, EditorExtension)
public:
    BenchObject(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
};
IMPLEMENT_OBJECT_CLASS(BenchObject, 9401, "", kObjectClassNone)
} // namespace wrapperbench

namespace wrapperbench
{
#define SCRIPTING_MEMBERS_DEFINE Wrapper
#include "Benchmarks/Wrapper.members.inc"
} // namespace wrapperbench

SCRIPTING_CLASS(wrapperbench::Wrapper, "BridgeBench", "Wrapper", "BridgeBench.dll")
{
    using namespace wrapperbench;
#define SCRIPTING_MEMBERS_REGISTER
#include "Benchmarks/Wrapper.members.inc"
}

namespace wrapperbench
{
ScriptingClassPtr WrapperClassFor(const RuntimeTypeRecord* type)
{
    return type == BenchObject::GetClassRuntimeType() ? Wrapper::ManagedClass() : nullptr;
}

// The object tables, the bench class and the wrapper links, made once for the run.
Object* MakeBenchObject()
{
    static Object* object = []() -> Object*
    {
        if (!CreateObjectTablesAndTypeRegistry() || !EditorExtension::RegisterClass("Core") ||
            !BenchObject::RegisterClass("Core"))
            return nullptr;
        InitializeAllRuntimeTypes();
        InstallScriptingObjectLinks();
        SetScriptingClassForRuntimeTypeLookup(&WrapperClassFor);
        return ProduceObjectFromType(Object::GetClassRuntimeType(), BenchObject::GetClassRuntimeType(), 0,
                                     kMemBaseObject, kCreateObjectDefault);
    }();
    return object;
}

std::u16string BenchUnits(size_t count)
{
    std::u16string units;
    for (size_t i = 0; i < count; ++i)
        units.push_back(static_cast<char16_t>(i % 3 == 0 ? u'\u00E9' : u'a' + (i % 26)));
    return units;
}

// A plain record with the pointer where the engine object keeps its wrapper.
struct PointerHolder
{
    int32_t handle = 1;
    uint32_t kind = 2;
    void* wrapper = nullptr;
};

void BM_WrapperForNative_Engine(benchmark::State& state)
{
    Object* native = MakeBenchObject();
    ScriptingObjectPtr wrapper = ManagedObjectForNative(native);
    if (wrapper == nullptr)
    {
        state.SkipWithError("no wrapper was made");
        return;
    }
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(native);
        ScriptingObjectPtr found = ManagedObjectForNative(native);
        benchmark::DoNotOptimize(found);
    }
    if (ManagedObjectForNative(native) != wrapper)
        state.SkipWithError("the wrapper changed");
}

void BM_WrapperForNative_PointerLoad(benchmark::State& state)
{
    PointerHolder holder;
    holder.wrapper = &holder;
    PointerHolder* native = &holder;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(native);
        void* found = native->wrapper;
        benchmark::DoNotOptimize(found);
    }
}

void BM_StringToUtf8_Engine(benchmark::State& state)
{
    const std::u16string units = BenchUnits(static_cast<size_t>(state.range(0)));
    scripting::String* string = scripting::StringNewUtf16(units.data(), units.size());
    core::string out;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(string);
        ManagedStringToUtf8(out, string);
        benchmark::DoNotOptimize(out.c_str());
    }
    benchmark::DoNotOptimize(string);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(units.size()));
}

void BM_StringToUtf8_Kit(benchmark::State& state)
{
    const std::u16string units = BenchUnits(static_cast<size_t>(state.range(0)));
    scripting::String* string = scripting::StringNewUtf16(units.data(), units.size());
    char buffer[600 * scripting::kMaxUtf8BytesPerUtf16Unit];
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(string);
        size_t bytes = 0;
        scripting::Utf16ToUtf8(scripting::StringChars(string),
                               static_cast<size_t>(scripting::StringLength(string)), buffer, sizeof(buffer),
                               &bytes);
        benchmark::DoNotOptimize(bytes);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(string);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(units.size()));
}
} // namespace wrapperbench

BENCHMARK(wrapperbench::BM_WrapperForNative_Engine)->Name("BM_WrapperForNative/Engine");
BENCHMARK(wrapperbench::BM_WrapperForNative_PointerLoad)->Name("BM_WrapperForNative/PointerLoad");
BENCHMARK(wrapperbench::BM_StringToUtf8_Engine)->Name("BM_StringToUtf8/Engine")->Arg(32)->Arg(600);
BENCHMARK(wrapperbench::BM_StringToUtf8_Kit)->Name("BM_StringToUtf8/Kit")->Arg(32)->Arg(600);

namespace
{
// Two implementations picked at run time, so the compiler can neither prove nor guess the target.
struct VirtualCounter
{
    virtual ~VirtualCounter() = default;
    virtual void Add(std::int32_t amount) = 0;
};
struct ConcreteCounter : VirtualCounter
{
    std::int64_t total = 0;
    void Add(std::int32_t amount) override { total += amount; }
};
struct OtherCounter : VirtualCounter
{
    std::int64_t total = 0;
    void Add(std::int32_t amount) override { total -= amount; }
};

void BM_BridgeInvoke_Engine(benchmark::State& state)
{
    auto* counter =
        static_cast<bridgebench::Counter*>(scripting::ObjectNew(bridgebench::Counter::ManagedClass()));
    ScriptingInvocation invocation;
    ScriptingInvocationInitForMethodName(invocation, counter, "Add");
    ScriptingArgumentsAddInt(invocation.arguments, 1);
    ScriptingExceptionPtr exception = nullptr;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(invocation.method);
        ScriptingInvocationInvoke(invocation, &exception);
    }
    benchmark::DoNotOptimize(counter->m_Total);
    if (exception != nullptr || counter->m_Total != static_cast<std::int64_t>(state.iterations()))
        state.SkipWithError("the invoked method did not run");
}

// The runtime's call the bridge is built over, with the same method and argument: what the bridge
// itself adds is the difference to BM_BridgeInvoke/Engine.
void BM_BridgeInvoke_RuntimeInvoke(benchmark::State& state)
{
    auto* counter =
        static_cast<bridgebench::Counter*>(scripting::ObjectNew(bridgebench::Counter::ManagedClass()));
    scripting::MethodRecord* add =
        scripting::ClassGetMethodFromName(bridgebench::Counter::ManagedClass(), "Add", 1);
    std::int32_t amount = 1;
    void* arguments[] = {&amount};
    scripting::Exception* exception = nullptr;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(add);
        scripting::RuntimeInvoke(add, counter, arguments, 1, &exception);
    }
    benchmark::DoNotOptimize(counter->m_Total);
    if (exception != nullptr || counter->m_Total != static_cast<std::int64_t>(state.iterations()))
        state.SkipWithError("the invoked method did not run");
}

void BM_BridgeInvoke_VirtualCall(benchmark::State& state)
{
    ConcreteCounter concrete;
    OtherCounter other;
    bool useConcrete = true;
    benchmark::DoNotOptimize(useConcrete);
    VirtualCounter* counter = useConcrete ? static_cast<VirtualCounter*>(&concrete) : &other;
    std::int32_t amount = 1;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(counter);
        benchmark::DoNotOptimize(amount);
        counter->Add(amount);
    }
    benchmark::DoNotOptimize(concrete.total);
    benchmark::DoNotOptimize(other.total);
    if (concrete.total != static_cast<std::int64_t>(state.iterations()))
        state.SkipWithError("the virtual method did not run");
}
} // namespace

BENCHMARK(BM_BridgeInvoke_Engine)->Name("BM_BridgeInvoke/Engine");
BENCHMARK(BM_BridgeInvoke_RuntimeInvoke)->Name("BM_BridgeInvoke/RuntimeInvoke");
BENCHMARK(BM_BridgeInvoke_VirtualCall)->Name("BM_BridgeInvoke/VirtualCall");

int main(int argc, char** argv)
{
    scripting::RuntimeInitialize(scripting::RuntimeOptions{});
    return RunSelectedBenchmarks(argc, argv);
}
