// Managed serialization against native transfer, in one run. The script class BenchScript has twelve
// serialized fields (four ints, four floats, a Vector3, a string, an int[8] and a GameObject
// reference); NativeBench is a native class with the same fields in the same order, transferred by
// its own Transfer template (the baseline every case names /NativeTransfer).
//
//   BM_ScriptCommandListBuild/Engine: a class's first transfer: the five engine command lists (keys 1,
//     3, 6, 263, 5) built into a fresh command cache, then freed. Its baseline /NativeTransfer is the
//     nearest native one-off walk: generating the native class's type tree.
//   BM_ScriptCommandListBuild/EngineOneList: one list (the streamed write's) built alone.
//
// The streamed read and write and the safe read add their cases (ScriptStreamedRead,
// ScriptStreamedWrite, ScriptSafeRead: /Engine over kInstanceCount instances against /NativeTransfer)
// with the shared set-up below. main starts the runtime on the main thread, which runs every case
// (the collector scans its stack).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

#include "Benchmarks/BenchmarkMain.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVectors.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/Serialization/SerializationCommands.h"
#include "Runtime/Mono/Serialization/TransferManagedObject.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingDomain.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTreeReader.h"
#include "Runtime/Utilities/CommonStringBuffer.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"

namespace managedserializebench
{
inline constexpr const char* kBenchAssembly = "ManagedSerializeBench.dll";
inline constexpr int kInstanceCount = 10000;
inline constexpr int kArrayLength = 8;

struct BenchScript : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(BenchScript, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Benchmarks/BenchScript.members.inc"
};

// A PPtr naming any engine object.
struct AnyObjectTarget
{
    static constexpr char kClassName[] = "Object";
    static const RuntimeTypeRecord* GetClassRuntimeType() { return Object::GetClassRuntimeType(); }
};

class NativeBench
{
public:
    int32_t a = 0;
    int32_t b = 0;
    int32_t c = 0;
    int32_t d = 0;
    float e = 0.0f;
    float f = 0.0f;
    float g = 0.0f;
    float h = 0.0f;
    Vector3f position;
    core::string label;
    dynamic_array<int32_t> values;
    PPtr<AnyObjectTarget> target;

    static const char* GetTypeString() { return "NativeBench"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(a, "a");
        transfer.Transfer(b, "b");
        transfer.Transfer(c, "c");
        transfer.Transfer(d, "d");
        transfer.Transfer(e, "e");
        transfer.Transfer(f, "f");
        transfer.Transfer(g, "g");
        transfer.Transfer(h, "h");
        transfer.Transfer(position, "position");
        transfer.Transfer(label, "label");
        transfer.Align();
        transfer.Transfer(values, "values");
        transfer.Align();
        transfer.Transfer(target, "target");
    }
};

ScriptingClassPtr BenchScriptClass()
{
    return BenchScript::ManagedClass();
}

// Instance i of the script class, its fields set from i.
void FillScript(BenchScript& script, int i)
{
    script.a = i;
    script.b = i * 2;
    script.c = i * 3;
    script.d = -i;
    script.e = static_cast<float>(i) * 0.5f;
    script.f = 1.0f;
    script.g = 2.0f;
    script.h = 3.0f;
    script.position = {1.0f, 2.0f, static_cast<float>(i)};
    script.label = scripting::StringNew("a label of the script");
    script.values = scripting::ArrayNew(scripting::Int32Class(), kArrayLength, nullptr);
    for (int k = 0; k < kArrayLength; ++k)
        scripting::ArrayData<int32_t>(script.values)[k] = i + k;
    script.target = nullptr;
}

void FillNative(NativeBench& native, int i)
{
    native.a = i;
    native.b = i * 2;
    native.c = i * 3;
    native.d = -i;
    native.e = static_cast<float>(i) * 0.5f;
    native.f = 1.0f;
    native.g = 2.0f;
    native.h = 3.0f;
    native.position = Vector3f(1.0f, 2.0f, static_cast<float>(i));
    native.label = "a label of the script";
    native.values.resize(kArrayLength);
    for (int k = 0; k < kArrayLength; ++k)
        native.values[k] = i + k;
}

// kInstanceCount filled script instances, held by a managed array behind a strong handle.
class BenchInstances
{
public:
    BenchInstances()
    {
        scripting::Array* array = scripting::ArrayNew(BenchScriptClass(), kInstanceCount, nullptr);
        AcquireStrongGCHandle(m_Handle, reinterpret_cast<ScriptingObjectPtr>(array));
        for (int i = 0; i < kInstanceCount; ++i)
        {
            auto* script = static_cast<BenchScript*>(scripting::ObjectNew(BenchScriptClass()));
            FillScript(*script, i);
            scripting::ArraySetReference(array, static_cast<size_t>(i), script);
        }
    }
    ~BenchInstances() { ReleaseGCHandle(m_Handle); }
    // Read straight from the array's elements, as the native cases index theirs: the instance lookup is
    // the harness's, not the transfer's.
    BenchScript* At(int i) const
    {
        return scripting::ArrayData<BenchScript*>(reinterpret_cast<scripting::Array*>(m_Handle.object))[i];
    }

private:
    ScriptingGCHandle m_Handle;
};

// The loaded domain and the engine kinds' converter tables, for the whole run.
void StartDomain()
{
    InitializeRuntimeStatics();
    RebuildScriptingClasses();
    CreateConverterTables();
}
} // namespace managedserializebench

using namespace managedserializebench;

namespace managedserializebench
{
#define SCRIPTING_MEMBERS_DEFINE BenchScript
#include "Benchmarks/BenchScript.members.inc"
} // namespace managedserializebench

SCRIPTING_CLASS(managedserializebench::BenchScript, "Bench", "BenchScript", kBenchAssembly)
{
    using namespace managedserializebench;
#define SCRIPTING_MEMBERS_REGISTER
#include "Benchmarks/BenchScript.members.inc"
}

// ---- First transfer: building the command lists ----

static void BM_ScriptCommandListBuild_Engine(benchmark::State& state)
{
    ScriptingClassPtr klass = BenchScriptClass();
    size_t commands = 0;
    for (auto _ : state)
    {
        ScriptClassCommandCache* cache = CreateScriptClassCommandCache(klass, nullptr);
        commands = 0;
        for (size_t i = 0; i < cache->usedSlots; ++i)
            commands += cache->slots[i].list->commands.size();
        benchmark::DoNotOptimize(cache);
        DestroyScriptClassCommandCache(cache);
    }
    state.counters["commands"] = static_cast<double>(commands);
}
BENCHMARK(BM_ScriptCommandListBuild_Engine)->Name("BM_ScriptCommandListBuild/Engine");

static void BM_ScriptCommandListBuild_EngineOneList(benchmark::State& state)
{
    ScriptingClassPtr klass = BenchScriptClass();
    for (auto _ : state)
    {
        SerializationCommandList list;
        BuildClassCommands(MakeCommandBuildContext(klass, kStreamedWriteKey), list, ClassCommandsMode::kClass,
                           nullptr);
        benchmark::DoNotOptimize(list.commands.data());
    }
}
BENCHMARK(BM_ScriptCommandListBuild_EngineOneList)->Name("BM_ScriptCommandListBuild/EngineOneList");

static void BM_ScriptCommandListBuild_NativeTransfer(benchmark::State& state)
{
    NativeBench native;
    FillNative(native, 1);
    for (auto _ : state)
    {
        TypeTree tree;
        TypeTreeBuilder builder(tree, 0);
        builder.Transfer(native, "Base");
        benchmark::DoNotOptimize(&tree);
    }
}
BENCHMARK(BM_ScriptCommandListBuild_NativeTransfer)->Name("BM_ScriptCommandListBuild/NativeTransfer");

// ---- Safe read: every instance read back through the type-checked reader ----
// Both sides store kInstanceCount objects in one buffer with their own type tree (the script class's
// from the type-tree entry point, the native class's from its Transfer) and read them with one shared
// read plan, as the serialized-file reader does for the objects of one stored type.

namespace managedserializebench
{
struct StoredRun
{
    TypeTree tree;
    dynamic_array<uint8_t> bytes{kMemTempAlloc};
    dynamic_array<size_t> starts{kMemTempAlloc}; // kInstanceCount + 1 positions
};

template <class WriteOne>
void WriteRun(StoredRun& run, WriteOne&& writeOne)
{
    MemoryCacheWriter backend(run.bytes);
    StreamedBinaryWrite writer(kNoTransferInstructionFlags);
    writer.GetCachedWriter().Init(&backend);
    for (int i = 0; i < kInstanceCount; ++i)
    {
        run.starts.push_back(writer.GetCachedWriter().GetPosition());
        writeOne(writer, i);
    }
    run.starts.push_back(writer.GetCachedWriter().GetPosition());
    writer.GetCachedWriter().End();
}

// The script cache the instances' lists are cached on (as a MonoScript's would be).
MonoScriptCache& BenchScriptCache()
{
    static MonoScriptCache* cache = []
    {
        auto* made = new MonoScriptCache();
        made->m_Class = BenchScriptClass();
        return made;
    }();
    return *cache;
}

const StoredRun& ScriptRun(const BenchInstances& instances)
{
    static StoredRun* run = [&]
    {
        auto* made = new StoredRun();
        TypeTreeBuilder builder(made->tree, kNoTransferInstructionFlags);
        builder.BeginTransfer(CommonString::kBase, "MonoBehaviour", nullptr, kNoTransferMetaFlags);
        TransferManagedObjectTypeTree(builder, instances.At(0), BenchScriptClass(), &BenchScriptCache());
        builder.EndTransfer();
        WriteRun(*made,
                 [&](StreamedBinaryWrite& writer, int i) {
                     TransferManagedObjectStreamedWrite(writer, instances.At(i), BenchScriptClass(),
                                                        &BenchScriptCache());
                 });
        return made;
    }();
    return *run;
}

const StoredRun& NativeRun()
{
    static StoredRun* run = []
    {
        auto* made = new StoredRun();
        NativeBench prototype;
        FillNative(prototype, 0);
        BuildTypeTreeOf(prototype, "Base", made->tree, kNoTransferInstructionFlags);
        WriteRun(*made,
                 [](StreamedBinaryWrite& writer, int i)
                 {
                     NativeBench native;
                     FillNative(native, i);
                     native.Transfer(writer);
                 });
        return made;
    }();
    return *run;
}

template <class ReadOne>
void ReadRun(const StoredRun& run, ReadOne&& readOne)
{
    MemoryCacheReader backend(run.bytes);
    TypeTreeReadPlan plan(run.tree);
    TypeTreeReader reader;
    for (int i = 0; i < kInstanceCount; ++i)
    {
        const size_t start = run.starts[static_cast<size_t>(i)];
        reader.Init(TypeTreeRoot(run.tree), &backend, static_cast<int64_t>(start),
                    static_cast<int64_t>(run.starts[static_cast<size_t>(i) + 1] - start),
                    kNoTransferInstructionFlags, kMemTempAlloc);
        reader.SetReadPlan(&plan);
        readOne(reader, i);
    }
}
} // namespace managedserializebench

static void BM_ScriptSafeRead_Engine(benchmark::State& state)
{
    static BenchInstances instances;
    static BenchInstances targets;
    const StoredRun& run = ScriptRun(instances);
    // The class and its script cache are looked up once, as a loader has them at hand for each object.
    ScriptingClassPtr klass = BenchScriptClass();
    MonoScriptCache* cache = &BenchScriptCache();
    for (auto _ : state)
    {
        ReadRun(run,
                [&](TypeTreeReader& reader, int i)
                {
                    if (reader.BeginTransfer(CommonString::kBase, "MonoBehaviour", nullptr, true) ==
                        kTypeTreeReaderNotFound)
                        return;
                    TransferManagedObjectSafeRead(reader, targets.At(i), klass, cache);
                    reader.EndTransfer();
                });
    }
    benchmark::DoNotOptimize(targets.At(kInstanceCount - 1)->a);
    state.SetItemsProcessed(state.iterations() * kInstanceCount);
}
BENCHMARK(BM_ScriptSafeRead_Engine)->Name("BM_ScriptSafeRead/Engine")->Unit(benchmark::kMillisecond);

static void BM_ScriptSafeRead_NativeTransfer(benchmark::State& state)
{
    static dynamic_array<NativeBench> natives(static_cast<size_t>(kInstanceCount), kMemTempAlloc);
    const StoredRun& run = NativeRun();
    for (auto _ : state)
    {
        ReadRun(run, [&](TypeTreeReader& reader, int i)
                { reader.Transfer(natives[static_cast<size_t>(i)], "Base"); });
    }
    benchmark::DoNotOptimize(natives[kInstanceCount - 1].a);
    state.SetItemsProcessed(state.iterations() * kInstanceCount);
}
BENCHMARK(BM_ScriptSafeRead_NativeTransfer)
    ->Name("BM_ScriptSafeRead/NativeTransfer")
    ->Unit(benchmark::kMillisecond);

// ---- Streamed read and write: every instance through the streamed binary kinds ----
// The read takes each stored object of the runs above through its own reader range (as the
// serialized-file reader binds one object at a time); the write puts every instance into one buffer.

namespace managedserializebench
{
template <class ReadOne>
void StreamRun(const StoredRun& run, ReadOne&& readOne)
{
    MemoryCacheReader backend(run.bytes);
    StreamedBinaryRead reader(kNoTransferInstructionFlags);
    for (int i = 0; i < kInstanceCount; ++i)
    {
        const size_t start = run.starts[static_cast<size_t>(i)];
        reader.GetCachedReader().InitAt(&backend, start, run.starts[static_cast<size_t>(i) + 1] - start);
        readOne(reader, i);
        reader.GetCachedReader().End();
    }
}

template <class WriteOne>
void WriteAll(dynamic_array<uint8_t>& bytes, WriteOne&& writeOne)
{
    bytes.clear();
    MemoryCacheWriter backend(bytes);
    StreamedBinaryWrite writer(kNoTransferInstructionFlags);
    writer.GetCachedWriter().Init(&backend);
    for (int i = 0; i < kInstanceCount; ++i)
        writeOne(writer, i);
    writer.GetCachedWriter().End();
}
} // namespace managedserializebench

static void BM_ScriptStreamedRead_Engine(benchmark::State& state)
{
    static BenchInstances instances;
    static BenchInstances targets;
    const StoredRun& run = ScriptRun(instances);
    ScriptingClassPtr klass = BenchScriptClass();
    MonoScriptCache* cache = &BenchScriptCache();
    for (auto _ : state)
    {
        StreamRun(run, [&](StreamedBinaryRead& reader, int i)
                  { TransferManagedObjectStreamedRead(reader, targets.At(i), klass, cache); });
    }
    benchmark::DoNotOptimize(targets.At(kInstanceCount - 1)->a);
    state.SetItemsProcessed(state.iterations() * kInstanceCount);
}
BENCHMARK(BM_ScriptStreamedRead_Engine)->Name("BM_ScriptStreamedRead/Engine")->Unit(benchmark::kMillisecond);

static void BM_ScriptStreamedRead_NativeTransfer(benchmark::State& state)
{
    static dynamic_array<NativeBench> natives(static_cast<size_t>(kInstanceCount), kMemTempAlloc);
    const StoredRun& run = NativeRun();
    for (auto _ : state)
    {
        StreamRun(run, [&](StreamedBinaryRead& reader, int i)
                  { natives[static_cast<size_t>(i)].Transfer(reader); });
    }
    benchmark::DoNotOptimize(natives[kInstanceCount - 1].a);
    state.SetItemsProcessed(state.iterations() * kInstanceCount);
}
BENCHMARK(BM_ScriptStreamedRead_NativeTransfer)
    ->Name("BM_ScriptStreamedRead/NativeTransfer")
    ->Unit(benchmark::kMillisecond);

static void BM_ScriptStreamedWrite_Engine(benchmark::State& state)
{
    static BenchInstances instances;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ScriptingClassPtr klass = BenchScriptClass();
    MonoScriptCache* cache = &BenchScriptCache();
    for (auto _ : state)
    {
        WriteAll(bytes, [&](StreamedBinaryWrite& writer, int i)
                 { TransferManagedObjectStreamedWrite(writer, instances.At(i), klass, cache); });
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetItemsProcessed(state.iterations() * kInstanceCount);
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_ScriptStreamedWrite_Engine)
    ->Name("BM_ScriptStreamedWrite/Engine")
    ->Unit(benchmark::kMillisecond);

static void BM_ScriptStreamedWrite_NativeTransfer(benchmark::State& state)
{
    static dynamic_array<NativeBench> natives = []
    {
        dynamic_array<NativeBench> made(static_cast<size_t>(kInstanceCount), kMemTempAlloc);
        for (int i = 0; i < kInstanceCount; ++i)
            FillNative(made[static_cast<size_t>(i)], i);
        return made;
    }();
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    for (auto _ : state)
    {
        WriteAll(bytes, [&](StreamedBinaryWrite& writer, int i)
                 { natives[static_cast<size_t>(i)].Transfer(writer); });
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetItemsProcessed(state.iterations() * kInstanceCount);
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_ScriptStreamedWrite_NativeTransfer)
    ->Name("BM_ScriptStreamedWrite/NativeTransfer")
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    scripting::RuntimeInitialize(scripting::RuntimeOptions{});
    StartDomain();
    return RunSelectedBenchmarks(argc, argv);
}
