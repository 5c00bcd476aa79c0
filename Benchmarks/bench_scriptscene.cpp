// The sample script in a frame, against native behaviours, and component queries, in one run.
//
//   BM_ScriptFrame/Engine: one BehaviourManager pass (the frame's script update) over kObjectCount
//     Samples.LapRunner behaviours, each on its own active game object; each Update moves its
//     transform through internal calls (Component.transform, Transform.position, Time.deltaTime).
//   BM_ScriptFrame/NativeBehaviour: the same pass over kObjectCount native behaviours whose Update
//     does the same through the engine directly. Goal: a scripted frame within 2x of the native one.
//   BM_GetComponent/Engine: GameObject.GetComponent<Transform>() from managed code (the fast path of
//     an engine type) against BM_GetComponent/NativeQuery: the engine's component query by type plus
//     the component's existing wrapper. Goal: within 1.5x.
//   BM_GetComponent/ScriptClass: GameObject.GetComponent<LapRunner>() (a script class: the general
//     query), reported beside them.
//
// The engine is set up once as the player has it when scripts run: the bridge's own runtime start
// (every internal call registered), runtime statics, the engine class list, a scripting manager with
// the core module and "Samples.dll", the time and delayed-call managers. Each ScriptFrame case
// enables its own population and disables the other. The script counters start far below zero, so
// the sample logs nothing in the timed passes. main runs every case on the main thread (the collector
// scans its stack).

#include <benchmark/benchmark.h>

#include <cstdarg>
#include <cstdint>
#include <limits>
#include <vector>

#include "Benchmarks/BenchmarkMain.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/Samples/Samples.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "ScriptingRuntime/Classes.h"

namespace scriptscenebench
{
inline constexpr int kObjectCount = 1000;
inline constexpr int32_t kQuietCount = std::numeric_limits<int32_t>::min();

// The native baseline: Update moves the game object's transform along x by speed × delta time.
class NativeRunner final : public Behaviour
{
    DECLARE_OBJECT_CLASS(NativeRunner, Behaviour)
public:
    NativeRunner(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    void Update() override
    {
        Transform* transform =
            static_cast<Transform*>(GameObjectQueryComponent(GetGameObject(), m_TransformType));
        Vector3f position = transform->GetPosition();
        position.x += m_Speed * GetTimeManager().GetDeltaTime();
        transform->SetPosition(position);
    }

protected:
    void RegisterWithManagers() override { GetBehaviourManager().AddBehaviour(m_Node, 0); }
    void UnregisterFromManagers() override { BaseBehaviourManagerRemoveBehaviour(m_Node); }

private:
    BehaviourListNode m_Node{this};
    const RuntimeTypeRecord* m_TransformType = Transform::GetClassRuntimeType();
    float m_Speed = 1.5f;
};
IMPLEMENT_OBJECT_CLASS(NativeRunner, 90511, "", kObjectClassNone)

bool RegisterNativeRunner()
{
    return NativeRunner::RegisterClass("Core");
}
EngineClassRegistration g_NativeRunnerRegistration{"NativeRunner", 1000, &RegisterNativeRunner};

template <class T>
T* Produce()
{
    return static_cast<T*>(
        ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
}

int Quiet(int, const char*, va_list)
{
    return 0;
}

struct BenchEngine
{
    std::vector<Behaviour*> scripts;
    std::vector<Behaviour*> natives;
    GameObject* queried = nullptr;

    bool Start()
    {
        static const char* const kArguments[] = {""};
        if (!StartScriptingRuntime(core::string("Managed"), core::string("Managed"), 1, kArguments))
            return false;
        InitializeRuntimeStatics();
        AddEngineClassRegistration(g_NativeRunnerRegistration);
        if (!InitializeEngineClassList())
            return false;
        InstallScriptingObjectLinks();
        TimeManager* time = Produce<TimeManager>();
        SetManagerInContext(kManagerTimeManager, time);
        SetManagerInContext(kManagerDelayedCallManager, Produce<DelayedCallManager>());
        MonoManager* manager = Produce<MonoManager>();
        if (time == nullptr || manager == nullptr)
            return false;
        for (const char* name :
             {kEngineAssemblyName, RazezAraruz::kCoreModuleFileName, Samples::kSamplesImageName})
        {
            manager->m_AssemblyNames.push_back(core::string(name));
            manager->m_AssemblyTypes.push_back(name == RazezAraruz::kCoreModuleFileName ? kAssemblyTypeEngine
                                                                                        : 0);
        }
        manager->LoadAssemblies();
        manager->MakeManagedSideCallable();
        ScriptingClassPtr klass =
            scripting::ClassFromName(scripting::ImageFind(Samples::kSamplesImageName),
                                     Samples::kSamplesNamespace, Samples::kLapRunnerClassName);
        if (klass == nullptr)
            return false;
        for (int i = 0; i < kObjectCount; ++i)
        {
            GameObject* a = CreateGameObjectWithComponentsFlags("script", true, 0, "Transform", nullptr);
            GameObject* b = CreateGameObjectWithComponentsFlags("native", true, 0, "Transform", nullptr);
            if (a == nullptr || b == nullptr)
                return false;
            MonoBehaviour* script = Produce<MonoBehaviour>();
            NativeRunner* native = Produce<NativeRunner>();
            if (script == nullptr || native == nullptr || !GameObjectAddComponentInternal(*a, script) ||
                !GameObjectAddComponentInternal(*b, native))
                return false;
            script->SetScriptClass(klass, nullptr);
            ResetAndAwakeFromScript(*script, true);
            ResetAndAwakeFromScript(*native, true);
            auto* runner = static_cast<Samples::LapRunner*>(script->GetInstance());
            if (runner == nullptr)
                return false;
            runner->speed = 1.5f;
            scripts.push_back(script);
            natives.push_back(native);
        }
        queried = scripts[0]->GetGameObjectPtr();
        // The first pass runs each Start (its log line and its coroutine), then the counters stay
        // below the logged calls.
        GetTimeManager().Update();
        GetDelayedCallManager().Update(DelayedCallMode::kStartup);
        Use(scripts, natives);
        for (Behaviour* script : scripts)
            static_cast<Samples::LapRunner*>(static_cast<MonoBehaviour*>(script)->GetInstance())
                ->m_UpdateCount = kQuietCount;
        return true;
    }

    // Only the given population stays in the manager; one pass joins the pending ones.
    void Use(const std::vector<Behaviour*>& active, const std::vector<Behaviour*>& inactive)
    {
        for (Behaviour* behaviour : inactive)
            behaviour->SetEnabled(false);
        for (Behaviour* behaviour : active)
            behaviour->SetEnabled(true);
        GetBehaviourManager().Update();
    }
};

BenchEngine& Engine()
{
    static BenchEngine engine;
    return engine;
}
} // namespace scriptscenebench

using namespace scriptscenebench;

// The x of the population's first and last transforms, to see that the passes moved them.
float FirstAndLastX(const std::vector<Behaviour*>& population)
{
    float sum = 0.0f;
    for (Behaviour* behaviour : {population.front(), population.back()})
        sum += static_cast<Transform*>(
                   GameObjectQueryComponent(behaviour->GetGameObject(), Transform::GetClassRuntimeType()))
                   ->GetPosition()
                   .x;
    return sum;
}

void RunFrames(benchmark::State& state, const std::vector<Behaviour*>& active,
               const std::vector<Behaviour*>& inactive)
{
    BenchEngine& engine = Engine();
    engine.Use(active, inactive);
    BehaviourManager& manager = GetBehaviourManager();
    const float before = FirstAndLastX(active);
    for (auto _ : state)
        manager.Update();
    if (!(FirstAndLastX(active) > before))
        state.SkipWithError("the updates did not move the transforms");
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}

static void BM_ScriptFrame_Engine(benchmark::State& state)
{
    RunFrames(state, Engine().scripts, Engine().natives);
}
BENCHMARK(BM_ScriptFrame_Engine)->Name("BM_ScriptFrame/Engine");

static void BM_ScriptFrame_NativeBehaviour(benchmark::State& state)
{
    RunFrames(state, Engine().natives, Engine().scripts);
}
BENCHMARK(BM_ScriptFrame_NativeBehaviour)->Name("BM_ScriptFrame/NativeBehaviour");

static void BM_GetComponent_Engine(benchmark::State& state)
{
    auto* gameObject = static_cast<RazezAraruz::GameObject*>(ManagedObjectForNative(Engine().queried));
    for (auto _ : state)
        benchmark::DoNotOptimize(gameObject->GetComponent<RazezAraruz::Transform>());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetComponent_Engine)->Name("BM_GetComponent/Engine");

static void BM_GetComponent_NativeQuery(benchmark::State& state)
{
    GameObject& gameObject = *Engine().queried;
    const RuntimeTypeRecord* type = Transform::GetClassRuntimeType();
    for (auto _ : state)
        benchmark::DoNotOptimize(ManagedObjectForNative(GameObjectQueryComponent(gameObject, type)));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetComponent_NativeQuery)->Name("BM_GetComponent/NativeQuery");

static void BM_GetComponent_ScriptClass(benchmark::State& state)
{
    auto* gameObject = static_cast<RazezAraruz::GameObject*>(ManagedObjectForNative(Engine().queried));
    if (gameObject->GetComponent<Samples::LapRunner>() == nullptr)
        state.SkipWithError("the script class query found nothing");
    for (auto _ : state)
        benchmark::DoNotOptimize(gameObject->GetComponent<Samples::LapRunner>());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetComponent_ScriptClass)->Name("BM_GetComponent/ScriptClass");

int main(int argc, char** argv)
{
    SetConsoleHook(&Quiet);
    if (!Engine().Start())
        return 2;
    return RunSelectedBenchmarks(argc, argv);
}
