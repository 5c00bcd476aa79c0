// Script behaviours against native ones, in one run.
//
//   BM_ScriptUpdate/Engine: one BehaviourManager pass over kBehaviourCount script behaviours
//     (MonoBehaviour with a managed class whose Update is empty), each on its own active game object.
//   BM_ScriptUpdate/NativeBehaviour: the same pass over kBehaviourCount native behaviours whose
//     virtual Update is empty. Goal: within 1.5x per behaviour.
//
// The engine is set up once as the player has it when scripts run (runtime statics, the engine class
// list, a scripting manager with the core module and the bench assembly, the time and delayed-call
// managers); each case enables its own population and disables the other, so a pass meets only its
// own behaviours. main starts the runtime on the main thread, which runs every case (the collector
// scans its stack). The coroutine and message cases below use the same set-up.

#include <benchmark/benchmark.h>

#include <coroutine>
#include <cstdint>
#include <vector>

#include "Benchmarks/BenchmarkMain.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCalls.h"
#include "Runtime/Mono/ScriptingHelpers.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingDomain.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Coroutine.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"

namespace behavioursbench
{
inline constexpr const char* kBenchAssembly = "BehavioursBench.dll";
inline constexpr int kBehaviourCount = 10000;

struct EmptyUpdateScript : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(EmptyUpdateScript, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Benchmarks/EmptyUpdateScript.members.inc"
};

inline void EmptyUpdateScript::Update() {}

// The native baseline: a behaviour in the BehaviourManager with an empty virtual Update.
class NativeBenchBehaviour final : public Behaviour
{
    DECLARE_OBJECT_CLASS(NativeBenchBehaviour, Behaviour)
public:
    NativeBenchBehaviour(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    void Update() override {}

protected:
    void RegisterWithManagers() override { GetBehaviourManager().AddBehaviour(m_Node, 0); }
    void UnregisterFromManagers() override { BaseBehaviourManagerRemoveBehaviour(m_Node); }

private:
    BehaviourListNode m_Node{this};
};
IMPLEMENT_OBJECT_CLASS(NativeBenchBehaviour, 90501, "", kObjectClassNone)

bool RegisterNativeBenchBehaviour()
{
    return NativeBenchBehaviour::RegisterClass("Core");
}
EngineClassRegistration g_NativeBenchRegistration{"NativeBenchBehaviour", 1000,
                                                  &RegisterNativeBenchBehaviour};

template <class T>
T* Produce()
{
    return static_cast<T*>(
        ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
}

// The engine with its managers, and the two populations.
struct BenchEngine
{
    std::vector<Behaviour*> scripts;
    std::vector<Behaviour*> natives;

    bool Start()
    {
        InitializeRuntimeStatics();
        AddEngineClassRegistration(g_NativeBenchRegistration);
        if (!InitializeEngineClassList())
            return false;
        InstallScriptingObjectLinks();
        TimeManager* time = Produce<TimeManager>();
        SetManagerInContext(kManagerTimeManager, time);
        SetManagerInContext(kManagerDelayedCallManager, Produce<DelayedCallManager>());
        MonoManager* manager = Produce<MonoManager>();
        if (time == nullptr || manager == nullptr)
            return false;
        for (const char* name : {kEngineAssemblyName, RazezAraruz::kCoreModuleFileName, kBenchAssembly})
        {
            manager->m_AssemblyNames.push_back(core::string(name));
            manager->m_AssemblyTypes.push_back(name == RazezAraruz::kCoreModuleFileName ? kAssemblyTypeEngine
                                                                                        : 0);
        }
        manager->LoadAssemblies();
        manager->MakeManagedSideCallable();
        ScriptingClassPtr klass =
            scripting::ClassFromName(scripting::ImageFind(kBenchAssembly), "Bench", "EmptyUpdateScript");
        for (int i = 0; i < kBehaviourCount; ++i)
        {
            GameObject* a = CreateGameObjectWithComponentsFlags("script", true, 0, "Transform", nullptr);
            GameObject* b = CreateGameObjectWithComponentsFlags("native", true, 0, "Transform", nullptr);
            if (a == nullptr || b == nullptr)
                return false;
            MonoBehaviour* script = Produce<MonoBehaviour>();
            NativeBenchBehaviour* native = Produce<NativeBenchBehaviour>();
            if (script == nullptr || native == nullptr || !GameObjectAddComponentInternal(*a, script) ||
                !GameObjectAddComponentInternal(*b, native))
                return false;
            script->SetScriptClass(klass, nullptr);
            ResetAndAwakeFromScript(*script, true);
            ResetAndAwakeFromScript(*native, true);
            scripts.push_back(script);
            natives.push_back(native);
        }
        return ScriptReady();
    }

    bool ScriptReady() const
    {
        return !scripts.empty() && static_cast<MonoBehaviour*>(scripts[0])->GetInstance() != nullptr;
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
} // namespace behavioursbench

using namespace behavioursbench;

namespace behavioursbench
{
#define SCRIPTING_MEMBERS_DEFINE EmptyUpdateScript
#include "Benchmarks/EmptyUpdateScript.members.inc"
} // namespace behavioursbench

SCRIPTING_CLASS(behavioursbench::EmptyUpdateScript, "Bench", "EmptyUpdateScript", kBenchAssembly)
{
    using namespace behavioursbench;
#define SCRIPTING_MEMBERS_REGISTER
#include "Benchmarks/EmptyUpdateScript.members.inc"
}

static void BM_ScriptUpdate_Engine(benchmark::State& state)
{
    BenchEngine& engine = Engine();
    engine.Use(engine.scripts, engine.natives);
    BehaviourManager& manager = GetBehaviourManager();
    for (auto _ : state)
        manager.Update();
    state.SetItemsProcessed(state.iterations() * kBehaviourCount);
}
BENCHMARK(BM_ScriptUpdate_Engine)->Name("BM_ScriptUpdate/Engine");

static void BM_ScriptUpdate_NativeBehaviour(benchmark::State& state)
{
    BenchEngine& engine = Engine();
    engine.Use(engine.natives, engine.scripts);
    BehaviourManager& manager = GetBehaviourManager();
    for (auto _ : state)
        manager.Update();
    state.SetItemsProcessed(state.iterations() * kBehaviourCount);
}
BENCHMARK(BM_ScriptUpdate_NativeBehaviour)->Name("BM_ScriptUpdate/NativeBehaviour");

// ---- Coroutines and messages ----
//   BM_CoroutineYieldNull/Engine: kCoroutineCount coroutines of one script behaviour, each yielding
//     null forever, resumed by the per-frame delayed-call pass (one frame per iteration).
//   BM_CoroutineYieldNull/StdCoroutine: kCoroutineCount C++20 coroutines that suspend forever,
//     resumed one by one from a vector. Goal: within 4x per resume.
//   BM_SendMessage/Engine: SendMessage by name to a game object with one receiving script (the
//     method lookup warm) against BM_SendMessage/DirectInvoke: the same method through a prepared
//     invocation record. Goal: within 2x. BM_SendMessage/CallSite: the same send through a call site
//     kept by the caller (the method resolved once for the receiver's class).
namespace coroutinebench
{
inline constexpr int kCoroutineCount = 1000;

struct CoroutineScript : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(CoroutineScript, RazezAraruz::MonoBehaviour)
    static scripting::CoroutineBody YieldNullForever()
    {
        for (;;)
            co_yield nullptr;
    }
#define SCRIPTING_MEMBERS_DECLARE
#include "Benchmarks/CoroutineScript.members.inc"
    static inline int64_t g_Pings = 0;
};

inline scripting::IEnumerator* CoroutineScript::Run()
{
    return scripting::CoroutineEnumerator::Start(YieldNullForever());
}
inline void CoroutineScript::Ping()
{
    ++g_Pings;
}

// One behaviour running the coroutines, one receiving messages.
struct CoroutineBench
{
    MonoBehaviour* runner = nullptr;
    GameObject* receiverObject = nullptr;
    MonoBehaviour* receiver = nullptr;

    bool Start()
    {
        ScriptingClassPtr klass =
            scripting::ClassFromName(scripting::ImageFind(kBenchAssembly), "Bench", "CoroutineScript");
        runner = AddScript(klass, nullptr);
        receiver = AddScript(klass, &receiverObject);
        if (runner == nullptr || receiver == nullptr)
            return false;
        for (int i = 0; i < kCoroutineCount; ++i)
            if (MonoBehaviourStartCoroutine(*runner, "Run", nullptr) == nullptr)
                return false;
        return true;
    }
    static MonoBehaviour* AddScript(ScriptingClassPtr klass, GameObject** owner)
    {
        GameObject* gameObject =
            CreateGameObjectWithComponentsFlags("coroutines", true, 0, "Transform", nullptr);
        MonoBehaviour* script = Produce<MonoBehaviour>();
        if (gameObject == nullptr || script == nullptr ||
            !GameObjectAddComponentInternal(*gameObject, script))
            return nullptr;
        script->SetScriptClass(klass, nullptr);
        ResetAndAwakeFromScript(*script, true);
        if (owner != nullptr)
            *owner = gameObject;
        return script->GetInstance() != nullptr ? script : nullptr;
    }
    // One frame's per-frame delayed pass.
    static void Frame()
    {
        GetTimeManager().Update();
        GetDelayedCallManager().Update(DelayedCallMode::kFrameRate);
    }
};

CoroutineBench& Coroutines()
{
    static CoroutineBench bench;
    return bench;
}

// The baseline: a coroutine that suspends forever, owned by a handle.
struct StdYieldForever
{
    struct promise_type
    {
        StdYieldForever get_return_object()
        {
            return StdYieldForever{std::coroutine_handle<promise_type>::from_promise(*this)};
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept {}
    };
    std::coroutine_handle<promise_type> handle;
};

StdYieldForever YieldForever(int64_t* counter)
{
    for (;;)
    {
        ++*counter;
        co_await std::suspend_always{};
    }
}
} // namespace coroutinebench

namespace coroutinebench
{
#define SCRIPTING_MEMBERS_DEFINE CoroutineScript
#include "Benchmarks/CoroutineScript.members.inc"
} // namespace coroutinebench

SCRIPTING_CLASS(coroutinebench::CoroutineScript, "Bench", "CoroutineScript", behavioursbench::kBenchAssembly)
{
    using namespace coroutinebench;
#define SCRIPTING_MEMBERS_REGISTER
#include "Benchmarks/CoroutineScript.members.inc"
}

static void BM_CoroutineYieldNull_Engine(benchmark::State& state)
{
    using namespace coroutinebench;
    CoroutineBench& bench = Coroutines();
    bench.Frame();
    for (auto _ : state)
        bench.Frame();
    state.SetItemsProcessed(state.iterations() * kCoroutineCount);
    if (CoroutineHasPendingResume(*bench.runner, bench.runner->GetActiveCoroutines().Front()) == false)
        state.SkipWithError("the coroutines stopped resuming");
}
BENCHMARK(BM_CoroutineYieldNull_Engine)->Name("BM_CoroutineYieldNull/Engine");

static void BM_CoroutineYieldNull_StdCoroutine(benchmark::State& state)
{
    using namespace coroutinebench;
    int64_t steps = 0;
    std::vector<StdYieldForever> coroutines;
    for (int i = 0; i < kCoroutineCount; ++i)
        coroutines.push_back(YieldForever(&steps));
    for (auto _ : state)
        for (StdYieldForever& coroutine : coroutines)
            coroutine.handle.resume();
    benchmark::DoNotOptimize(steps);
    for (StdYieldForever& coroutine : coroutines)
        coroutine.handle.destroy();
    state.SetItemsProcessed(state.iterations() * kCoroutineCount);
}
BENCHMARK(BM_CoroutineYieldNull_StdCoroutine)->Name("BM_CoroutineYieldNull/StdCoroutine");

static void BM_SendMessage_Engine(benchmark::State& state)
{
    using namespace coroutinebench;
    GameObject& target = *Coroutines().receiverObject;
    ScriptingSendMessage(target, "Ping", nullptr);
    for (auto _ : state)
        benchmark::DoNotOptimize(ScriptingSendMessage(target, "Ping", nullptr));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SendMessage_Engine)->Name("BM_SendMessage/Engine");

static void BM_SendMessage_CallSite(benchmark::State& state)
{
    using namespace coroutinebench;
    GameObject& target = *Coroutines().receiverObject;
    static MessageCallSite site("Ping");
    ScriptingSendMessage(target, site, nullptr);
    for (auto _ : state)
        benchmark::DoNotOptimize(ScriptingSendMessage(target, site, nullptr));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SendMessage_CallSite)->Name("BM_SendMessage/CallSite");

static void BM_SendMessage_DirectInvoke(benchmark::State& state)
{
    using namespace coroutinebench;
    MonoBehaviour& receiver = *Coroutines().receiver;
    ScriptingInvocation invocation;
    ScriptingInvocationInit(invocation, MonoBehaviourFindMethod(receiver, "Ping"));
    invocation.target = receiver.GetInstance();
    for (auto _ : state)
        benchmark::DoNotOptimize(ScriptingInvocationInvoke(invocation, nullptr));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SendMessage_DirectInvoke)->Name("BM_SendMessage/DirectInvoke");

int main(int argc, char** argv)
{
    scripting::RuntimeInitialize(scripting::RuntimeOptions{});
    scripting::ImageDeclare(kEngineAssemblyName);
    if (!Engine().Start() || !coroutinebench::Coroutines().Start())
        return 2;
    return RunSelectedBenchmarks(argc, argv);
}
