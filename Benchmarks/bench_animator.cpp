// The animator's frame work against plain loops, in one run.
//
//   Animators1000/Engine: 1,000 generic animators, each playing a two-layer controller whose states
//     play one clip moving 20 child transforms; one step advances every controller's state machines by
//     1/30 s, then the prepare and write steps run over all the animators' outputs at once (the pose
//     evaluations as jobs on 2 workers, the writes on the main thread).
//   Animators1000/PlainCurveLoop: the same 20 curves of each of the 1,000 hierarchies evaluated for both
//     layers on one thread, blended and set through Transform::SetLocalPosition. Goal: at least 1.5x
//     faster (Engine time at most 2/3 of the loop's).
//   Triggers1000/Engine: the managed Animator.SetTrigger("Go") on the 1,000 animators' wrappers (the
//     name hashed, every controller playable of each animator told).
//   Triggers1000/NativeSetTrigger: each animator's controller playable's own SetTrigger by hash. Goal:
//     within 1.5x.
//
// The engine is set up once (runtime statics, the engine class list, a scripting manager with the
// core and animation modules, a job system of 2 workers); main starts the managed runtime first.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Benchmarks/BenchmarkMain.h"
#include "Managed/RazezAraruz.AnimationModule/AnimationModule.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/Animation/Animator/AnimatorFrameUpdate.h"
#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Animation/Assets/AnimatorController.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Vovoraz/HumanPoseOperations.h"
#include "Runtime/Animation/Vovoraz/MuscleClipGeneration.h"
#include "Runtime/Animation/Vovoraz/Tests/ControllerConstantBuilder.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformBindings.h"
#include "Runtime/Utilities/Crc32.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"

namespace animatorbench
{
using namespace vovoraz;
using namespace vovoraz_test;

constexpr int kAnimators = 1000;
constexpr int kTransforms = 20;
constexpr int kWorkers = 2;
constexpr float kStep = 1.0f / 30.0f;
const uint32_t kGo = ComputeCrc32("Go", 2);

template <class T>
T* Produce()
{
    return static_cast<T*>(
        ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
}

// Two layers, each Idle -> Move on "Go"; every state plays clip 0.
struct Controller
{
    TreeBuilder b;
    Parameters parameters{b, Parameters::Typed{}, std::vector<TypedParameter>{{kGo, kTriggerParameterType, 0}}};
    ControllerConstant* constant = nullptr;

    StateConstant* State(uint32_t name, std::vector<TransitionConstant*> transitions)
    {
        auto* state = b.New<StateConstant>();
        state->m_NameID = state->m_PathID = state->m_FullPathID = name;
        state->m_Speed = 1.0f;
        state->m_Loop = true;
        state->m_WriteDefaultValues = true;
        b.List(state->m_BlendTreeConstantCount, state->m_BlendTreeConstantArray, std::vector{b.Tree({b.Leaf(0)})});
        b.Array(state->m_BlendTreeConstantIndexCount, state->m_BlendTreeConstantIndexArray, std::vector<int32_t>{0});
        b.List(state->m_TransitionConstantCount, state->m_TransitionConstantArray, transitions);
        return state;
    }
    StateMachineConstant* Machine(uint32_t base)
    {
        auto* go = b.New<TransitionConstant>();
        go->m_DestinationState = 1;
        go->m_TransitionDuration = 0.1f;
        auto* condition = b.New<ConditionConstant>();
        condition->m_ConditionMode = uint32_t(ConditionMode::kIf);
        condition->m_EventID = kGo;
        b.List(go->m_ConditionConstantCount, go->m_ConditionConstantArray, std::vector{condition});
        auto* machine = b.New<StateMachineConstant>();
        b.List(machine->m_StateConstantCount, machine->m_StateConstantArray,
               std::vector{State(base, {go}), State(base + 1, {})});
        machine->m_SynchronizedLayerCount = 1;
        return machine;
    }
    LayerConstant* Layer(uint32_t machine, float weight)
    {
        auto* layer = b.New<LayerConstant>();
        layer->m_StateMachineIndex = machine;
        layer->m_DefaultWeight = weight;
        HumanPoseMaskFull(layer->m_BodyMask);
        return layer;
    }
    Controller()
    {
        constant = b.New<ControllerConstant>();
        b.List(constant->m_StateMachineCount, constant->m_StateMachineArray, std::vector{Machine(700), Machine(710)});
        b.List(constant->m_LayerCount, constant->m_LayerArray, std::vector{Layer(0, 1.0f), Layer(1, 0.5f)});
        constant->m_Values.Set(parameters.m_Constant);
        constant->m_DefaultValues.Set(parameters.m_Array);
    }
};

std::string ChildName(int i)
{
    return "T" + std::to_string(i);
}

AnimationCurveVector3 ChildCurve(int i)
{
    AnimationCurveVector3 curve;
    curve.m_Curve.push_back(CurveKeyVector3Init(0.0f, Vector3f(float(i), 0, 0)));
    curve.m_Curve.push_back(CurveKeyVector3Init(0.5f, Vector3f(float(i), 1, 0.5f)));
    curve.m_Curve.push_back(CurveKeyVector3Init(1.0f, Vector3f(float(i), 0, 1)));
    return curve;
}

struct Bench
{
    Controller controller;
    AnimationClip* clip = nullptr;
    AnimatorController* asset = nullptr;
    std::vector<Animator*> animators;
    std::vector<PlayableOutput*> outputs;
    std::vector<AnimatorControllerPlayable*> playables;
    std::vector<std::vector<Transform*>> children;
    std::vector<AnimationCurveVector3> curves;
    std::vector<scripting::Object*> wrappers;
    scripting::String* go = nullptr;
    float time = 0.0f;

    bool Start()
    {
        RegisterAllExportIcalls();
        InitializeRuntimeStatics();
        if (!InitializeEngineClassList())
            return false;
        InstallScriptingObjectLinks();
        SetManagerInContext(kManagerTimeManager, Produce<TimeManager>());
        MonoManager* manager = Produce<MonoManager>();
        if (manager == nullptr)
            return false;
        for (const char* name : {kEngineAssemblyName, RazezAraruz::kCoreModuleFileName,
                                 RazezAraruz::kAnimationModuleFileName})
        {
            manager->m_AssemblyNames.push_back(core::string(name));
            manager->m_AssemblyTypes.push_back(std::string(name) == kEngineAssemblyName ? 0 : kAssemblyTypeEngine);
        }
        manager->LoadAssemblies();
        manager->MakeManagedSideCallable();
        MemoryManagerAttachThread(0x100000);
        JobSystemCreateWithWorkers(kWorkers);

        clip = Produce<AnimationClip>();
        for (int i = 0; i < kTransforms; ++i)
        {
            curves.push_back(ChildCurve(i));
            clip->AddPositionCurve(curves.back(), ChildName(i).c_str());
        }
        EnsureMuscleClip(*clip);
        asset = Produce<AnimatorController>();
        asset->SetControllerConstant(controller.constant, 1);
        asset->GetAnimationClips().push_back(PPtr<AnimationClip>(clip));
        go = scripting::StringNew("Go");
        for (int a = 0; a < kAnimators; ++a)
        {
            GameObject* root = CreateGameObjectWithComponents("Animated", "Transform", "Animator", nullptr);
            if (root == nullptr)
                return false;
            auto* rootTransform =
                static_cast<Transform*>(GameObjectQueryComponent(*root, Transform::GetClassRuntimeType()));
            std::vector<Transform*> own;
            for (int i = 0; i < kTransforms; ++i)
            {
                GameObject* child = CreateGameObjectWithComponents(ChildName(i).c_str(), "Transform", nullptr);
                auto* transform =
                    static_cast<Transform*>(GameObjectQueryComponent(*child, Transform::GetClassRuntimeType()));
                TransformBindings::SetParent(*transform, rootTransform, false);
                own.push_back(transform);
            }
            children.push_back(own);
            auto* animator = static_cast<Animator*>(GameObjectQueryComponent(*root, Animator::GetClassRuntimeType()));
            animator->SetRuntimeAnimatorController(asset);
            animator->Rebind(false);
            if (!animator->IsInitialized() || animator->GetWrittenValues().size() != size_t(kTransforms) ||
                animator->GetOwnControllerPlayable() == nullptr)
                return false;
            animators.push_back(animator);
            outputs.push_back(animator->GetOwnOutput());
            playables.push_back(animator->GetOwnControllerPlayable());
            wrappers.push_back(ManagedObjectForNative(animator));
            if (wrappers.back() == nullptr)
                return false;
        }
        return true;
    }
};

Bench& TheBench()
{
    static Bench bench;
    return bench;
}
} // namespace animatorbench

using namespace animatorbench;

static void BM_Animators1000_Engine(benchmark::State& state)
{
    Bench& bench = TheBench();
    for (auto _ : state)
    {
        for (AnimatorControllerPlayable* playable : bench.playables)
            playable->UpdateStateMachines(kStep);
        UpdateAnimators(bench.outputs.data(), bench.outputs.size(), true, true, false);
    }
    benchmark::DoNotOptimize(bench.children[0][3]->GetLocalPosition());
    state.SetItemsProcessed(state.iterations() * kAnimators);
}
BENCHMARK(BM_Animators1000_Engine)->Name("Animators1000/Engine")->Unit(benchmark::kMicrosecond);

static void BM_Animators1000_PlainCurveLoop(benchmark::State& state)
{
    Bench& bench = TheBench();
    for (auto _ : state)
    {
        bench.time += kStep;
        const float first = bench.time - float(int(bench.time));
        const float second = first * 0.5f;
        for (int a = 0; a < kAnimators; ++a)
            for (int i = 0; i < kTransforms; ++i)
            {
                // Layer 0 at weight 1, layer 1 over it at weight 0.5, as the controller blends them.
                AnimationCurveVector3& curve = bench.curves[size_t(i)];
                const Vector3f base = AnimationCurveEvaluateT<Vector3f>(curve, first, nullptr);
                const Vector3f over = AnimationCurveEvaluateT<Vector3f>(curve, second, nullptr);
                bench.children[size_t(a)][size_t(i)]->SetLocalPosition(base + (over - base) * 0.5f);
            }
    }
    benchmark::DoNotOptimize(bench.children[0][3]->GetLocalPosition());
    state.SetItemsProcessed(state.iterations() * kAnimators);
}
BENCHMARK(BM_Animators1000_PlainCurveLoop)->Name("Animators1000/PlainCurveLoop")->Unit(benchmark::kMicrosecond);

static void BM_Triggers1000_Engine(benchmark::State& state)
{
    Bench& bench = TheBench();
    for (auto _ : state)
        for (scripting::Object* wrapper : bench.wrappers)
            static_cast<RazezAraruz::Animator*>(wrapper)->SetTrigger(bench.go);
    state.SetItemsProcessed(state.iterations() * kAnimators);
}
BENCHMARK(BM_Triggers1000_Engine)->Name("Triggers1000/Engine")->Unit(benchmark::kMicrosecond);

static void BM_Triggers1000_NativeSetTrigger(benchmark::State& state)
{
    Bench& bench = TheBench();
    for (auto _ : state)
        for (AnimatorControllerPlayable* playable : bench.playables)
            benchmark::DoNotOptimize(playable->SetTrigger(int32_t(kGo)));
    state.SetItemsProcessed(state.iterations() * kAnimators);
}
BENCHMARK(BM_Triggers1000_NativeSetTrigger)->Name("Triggers1000/NativeSetTrigger")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    scripting::RuntimeInitialize(scripting::RuntimeOptions{});
    scripting::ImageDeclare(kEngineAssemblyName);
    if (!TheBench().Start())
        return 2;
    return RunSelectedBenchmarks(argc, argv);
}
