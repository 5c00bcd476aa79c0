// Engine-object wrappers from managed code against the engine doing the same natively, in one run:
//   BM_GetComponentT/Managed: GameObject.GetComponent<Transform>() (the typed fast path through its
//     internal call) against /Native: the engine's component query by the native type plus the
//     component's existing wrapper, which is what the binding has to produce. Goal: within 1.25x,
//     allocating nothing (the "managed_bytes" counter is collector bytes per iteration).
//   BM_GetComponentTMissing/Managed and /Native: the same for a type the object does not hold.
//   BM_GetInstanceID/Managed: Object.GetInstanceID() (a read at the offset the engine reports once)
//     of a wrapper held in memory, against /Native: Object::GetInstanceID() of a native object held
//     in memory. Goal: within 1.1x.
//   BM_InstantiatePrefab/Managed: Object.Instantiate of a 20-object prefab (the copy and the root's
//     new wrapper) against /NativeClone: CloneObject of the same prefab. Each copy is destroyed with
//     the timer paused. Goal: within 1.1x.
//   BM_ObjectEqualsNull/Managed: the wrapper's == null (rule of destroyed wrappers included) against
//     /RawPointer: a native pointer compared with null. Goal: within 1.5x.
//
// The engine is set up once as the player has it when scripts run: the bridge's own runtime start
// (every internal call registered), runtime statics, the engine class list, a scripting manager with
// the core module and a scene manager. main runs every case on the main thread (the collector scans
// its stack).

#include <benchmark/benchmark.h>

#include <cstdarg>
#include <cstdint>
#include <vector>

#include "Benchmarks/BenchManagedScene.h"
#include "Benchmarks/BenchmarkMain.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GameCode/CloneObject.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformAccess.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "ScriptingRuntime/HeapStatistics.h"
#include "ScriptingRuntime/Runtime.h"

namespace managedobjectsbench
{
inline constexpr int kPrefabObjectCount = 20;

struct BenchEngine
{
    GameObject* queried = nullptr;
    GameObject* prefab = nullptr;
    bool started = false;

    bool Start()
    {
        if (!StartManagedBenchmarkScene())
            return false;

        queried = CreateGameObjectWithComponentsFlags("queried", true, 0, "Transform", nullptr);
        // The prefab: a root and 19 descendants, two levels deep.
        prefab = CreateGameObjectWithComponentsFlags("prefab", true, 0, "Transform", nullptr);
        if (queried == nullptr || prefab == nullptr)
            return false;
        Transform* root = static_cast<Transform*>(GameObjectGetTransform(*prefab));
        Transform* level = root;
        for (int i = 1; i < kPrefabObjectCount; ++i)
        {
            GameObject* child = CreateGameObjectWithComponentsFlags("part", true, 0, "Transform", nullptr);
            if (child == nullptr)
                return false;
            Transform* transform = static_cast<Transform*>(GameObjectGetTransform(*child));
            TransformSetParent(*transform, i % 5 == 1 ? root : level,
                               TransformSetParentMode::kLocalPositionStays);
            if (i % 5 == 1)
                level = transform;
        }
        started = true;
        return true;
    }
};

BenchEngine& Engine()
{
    static BenchEngine engine;
    return engine;
}

// Collector bytes per iteration, measured over the timed loop.
struct AllocationMeter
{
    std::size_t start = scripting::HeapAllocatedBytes();
    void Report(benchmark::State& state) const
    {
        const double bytes = static_cast<double>(scripting::HeapAllocatedBytes() - start);
        state.counters["managed_bytes"] = benchmark::Counter(bytes, benchmark::Counter::kAvgIterations);
    }
};
} // namespace managedobjectsbench

using namespace managedobjectsbench;

// ---- GetComponentT ----

void BM_GetComponentT_Managed(benchmark::State& state)
{
    auto* wrapper = static_cast<RazezAraruz::GameObject*>(ManagedObjectForNative(Engine().queried));
    benchmark::DoNotOptimize(wrapper->GetComponent<RazezAraruz::Transform>());
    AllocationMeter meter;
    for (auto _ : state)
        benchmark::DoNotOptimize(wrapper->GetComponent<RazezAraruz::Transform>());
    meter.Report(state);
}
BENCHMARK(BM_GetComponentT_Managed)->Name("BM_GetComponentT/Managed");

void BM_GetComponentT_Native(benchmark::State& state)
{
    GameObject* gameObject = Engine().queried;
    const RuntimeTypeRecord* type = Transform::GetClassRuntimeType();
    benchmark::DoNotOptimize(ManagedObjectForNative(GameObjectQueryComponent(*gameObject, type)));
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(gameObject);
        benchmark::DoNotOptimize(ManagedObjectForNative(GameObjectQueryComponent(*gameObject, type)));
    }
}
BENCHMARK(BM_GetComponentT_Native)->Name("BM_GetComponentT/Native");

void BM_GetComponentTMissing_Managed(benchmark::State& state)
{
    auto* wrapper = static_cast<RazezAraruz::GameObject*>(ManagedObjectForNative(Engine().queried));
    benchmark::DoNotOptimize(wrapper->GetComponent<RazezAraruz::Behaviour>());
    AllocationMeter meter;
    for (auto _ : state)
        benchmark::DoNotOptimize(wrapper->GetComponent<RazezAraruz::Behaviour>());
    meter.Report(state);
}
BENCHMARK(BM_GetComponentTMissing_Managed)->Name("BM_GetComponentTMissing/Managed");

void BM_GetComponentTMissing_Native(benchmark::State& state)
{
    GameObject* gameObject = Engine().queried;
    const RuntimeTypeRecord* type = Behaviour::GetClassRuntimeType();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(gameObject);
        benchmark::DoNotOptimize(ManagedObjectForNative(GameObjectQueryComponent(*gameObject, type)));
    }
}
BENCHMARK(BM_GetComponentTMissing_Native)->Name("BM_GetComponentTMissing/Native");

// ---- GetInstanceID ----

// Each iteration reads the object from memory, as code reads the field or list slot that holds it,
// and stores the ID it reads through it: both loops make a chain of dependent loads from memory (the
// held reference, then, through it, the ID; the wrapper adds its m_CachedPtr), and neither can keep
// the object or its ID in a register across iterations.
RazezAraruz::Object* volatile g_HeldWrapper = nullptr;
Object* volatile g_HeldNative = nullptr;
volatile int32_t g_InstanceIDSink = 0;

void BM_GetInstanceID_Managed(benchmark::State& state)
{
    g_HeldWrapper = static_cast<RazezAraruz::Object*>(ManagedObjectForNative(Engine().queried));
    g_InstanceIDSink = g_HeldWrapper->GetInstanceID();
    if (g_InstanceIDSink != Engine().queried->GetInstanceID())
        state.SkipWithError("the managed read is not the object's instance ID");
    for (auto _ : state)
        g_InstanceIDSink = g_HeldWrapper->GetInstanceID();
}
BENCHMARK(BM_GetInstanceID_Managed)->Name("BM_GetInstanceID/Managed");

void BM_GetInstanceID_Native(benchmark::State& state)
{
    g_HeldNative = Engine().queried;
    for (auto _ : state)
        g_InstanceIDSink = g_HeldNative->GetInstanceID();
}
BENCHMARK(BM_GetInstanceID_Native)->Name("BM_GetInstanceID/Native");

// ---- InstantiatePrefab ----

void BM_InstantiatePrefab_Managed(benchmark::State& state)
{
    auto* prefab = static_cast<RazezAraruz::Object*>(ManagedObjectForNative(Engine().prefab));
    for (auto _ : state)
    {
        RazezAraruz::Object* copy = RazezAraruz::Object::Instantiate(prefab);
        benchmark::DoNotOptimize(copy);
        state.PauseTiming();
        DestroyObjectImmediately(NativePtrFromManagedObject(copy), true);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InstantiatePrefab_Managed)->Name("BM_InstantiatePrefab/Managed");

void BM_InstantiatePrefab_NativeClone(benchmark::State& state)
{
    Object* prefab = Engine().prefab;
    for (auto _ : state)
    {
        Object* copy = CloneObject(prefab);
        benchmark::DoNotOptimize(copy);
        state.PauseTiming();
        DestroyObjectImmediately(copy, true);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InstantiatePrefab_NativeClone)->Name("BM_InstantiatePrefab/NativeClone");

// ---- ObjectEqualsNull ----

void BM_ObjectEqualsNull_Managed(benchmark::State& state)
{
    auto* wrapper = static_cast<RazezAraruz::Object*>(ManagedObjectForNative(Engine().queried));
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(wrapper);
        benchmark::DoNotOptimize(RazezAraruz::Object::op_Equality(wrapper, nullptr));
    }
}
BENCHMARK(BM_ObjectEqualsNull_Managed)->Name("BM_ObjectEqualsNull/Managed");

void BM_ObjectEqualsNull_RawPointer(benchmark::State& state)
{
    Object* native = Engine().queried;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(native);
        benchmark::DoNotOptimize(native == nullptr);
    }
}
BENCHMARK(BM_ObjectEqualsNull_RawPointer)->Name("BM_ObjectEqualsNull/RawPointer");

int Quiet(int, const char*, va_list)
{
    return 0;
}

int main(int argc, char** argv)
{
    SetConsoleHook(&Quiet);
    const bool started = Engine().Start();
    SetConsoleHook(nullptr);
    if (!started)
    {
        std::fprintf(stderr, "bench_managed_objects: the engine did not start\n");
        return 1;
    }
    return RunSelectedBenchmarks(argc, argv);
}
