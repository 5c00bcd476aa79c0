// The animator's frame work against plain loops, in one run.
//
//   Animators1000/Engine: 1,000 generic animators, each playing a two-layer controller whose states
//     play one clip moving 20 child transforms; one step advances every controller's state machines by
//     1/30 s (one job a controller, as the director prepares graphs whose state machines run
//     multithreaded), then the prepare and write steps run over all the animators' outputs at once
//     (the prepare jobs, the pose evaluations and the hierarchy writes as jobs on the workers and the
//     main thread; job collection, events, messages and the property writes on the main thread). The
//     rows run at 1, 2 and 8 workers (workers:N), the job system made anew for each.
//     The clip loops, as its states do (before, every frame after the first second sampled the held
//     last key).
//     Where the time goes (perf, 1 worker, share of the busy samples of the main thread and the worker,
//     the worker's idle loop left out; 3 to 5 us of frame an animator on the loaded machine): the pose
//     evaluations 47% (the controller's layer mixer, the state mixers and clip nodes over the default
//     values and masks; the clips' sampling, in the root-motion pass the animator runs before the full
//     one, about 16% of it), the state machines 18%, the hierarchy writes 12%, the job collection (run
//     by both steps: each animator's avatar root found by its instance id, its source playable walked)
//     2.5%, the job system's own work about 5%, the rest of the prepare and write steps on the main
//     thread (delta times and fence waits, events, state-machine messages, root motion, property
//     writes, in job order) the remainder. The collection took every bound transform's hierarchy
//     access again in both steps, reading 40,000 Transform objects a frame that were rarely in cache
//     (4.2% of the samples); the binding cache now keeps the accesses while no transform has taken or
//     left a hierarchy slot since it took them (0.04%). Those ordered main-thread steps around one job
//     an animator, with the two collections, are about an eighth of the frame, nearly the whole of the
//     goal's 2/3 of the loop's time even if the jobs cost nothing, and every pose passes through the
//     playable graph's nodes, each evaluated into its own output and accumulated by its parent: the
//     goal stays out of reach. The update allocates nothing in a steady frame (its working lists are
//     kept from frame to frame).
//   Animators1000/PlainCurveLoop: the same work on one thread without the engine: per animator its own
//     state machines (each layer's state time, the "Go" trigger tested, the 0.1 s transition to Move and
//     its blend when it is set), then the same 20 curves evaluated for each layer's state, layer 1
//     blended over layer 0 at 0.5 and set through Transform::SetLocalPosition. Before timing, the bench
//     checks that it gives every transform the position the engine gives it, frame by frame over 45
//     frames (exit 3 otherwise; before, it ran no state machine and sampled one global time). Goal: at
//     least 1.5x faster (Engine time at most 2/3 of the loop's).
//   Triggers1000/Engine: the managed Animator.SetTrigger("Go") on the 1,000 animators' wrappers (the
//     name hashed, every controller playable of each animator told).
//   Triggers1000/NativeSetTrigger: each animator's controller playable's own SetTrigger, the name
//     hashed per call as the managed call must (a plain CRC-32 of its bytes; before, the reference was
//     handed the hash and did not hash: ratio 1.70 then). Goal: within 1.5x.
//   SkinPose64/Engine: the animation module's skinning pose job over an animator without a transform
//     hierarchy whose avatar skeleton is a chain of 64 bones (the pose its write step left): 64 skin
//     matrices, root inverse times bone times bind pose.
//   SkinPose64/Eigen: the same 64 products in Eigen 3.4's affine matrices, from the same global pose
//     already converted. Goal: within 1.2x.
//
// The Animators1000/Engine row also reports the engine memory (every listed allocator's allocated
// bytes) one more animator adds over its hierarchy of 20 transforms: AnimatorBytes without a
// controller (nothing bound), PlayingBytes with the controller after a frame (its 20 bound transforms,
// the controller playable and its nodes, the frame outputs), UnboundBytes with the same controller
// over a clip without curves after a frame (the controller's memory with nothing bound),
// ControllerBytes the controller's memory alone (the same controller's playable in a graph of its own,
// its nodes' memory made for the playing animator's bindings, its state machines run once), and
// AnimatorOwnBytes = PlayingBytes - ControllerBytes, the animator's own share (the component, its
// graph and output, bindings, binding cache, avatar data and frame outputs). Goal: AnimatorOwnBytes at
// most 8 KiB. Since the update keeps its working lists from frame to frame (a steady frame allocates
// nothing), an animator also holds its entries there, about 312 bytes (its job record of 208 bytes,
// its source, its places in the evaluated, order and group lists): 8,400 bytes against 8,088 when
// those lists were made per frame in temporary memory, 208 over the goal.
//
// The engine is set up once (runtime statics, the engine class list, a scripting manager with the
// core and animation modules, a job system of 2 workers, remade by each Animators1000/Engine row with
// its own count); main starts the managed runtime first.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#if BENCH_HAVE_EIGEN
#include <Eigen/Geometry>
#endif

#include "Benchmarks/BenchmarkMain.h"
#include "Managed/RazezAraruz.AnimationModule/AnimationModule.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/Animation/Animator/AnimatorFrameUpdate.h"
#include "Runtime/Animation/Animator/AnimatorSkinning.h"
#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Animation/Assets/AnimatorController.h"
#include "Runtime/Animation/Assets/Avatar.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Vovoraz/AvatarRecords.h"
#include "Runtime/Animation/Vovoraz/HumanPoseOperations.h"
#include "Runtime/Animation/Vovoraz/MuscleClipGeneration.h"
#include "Runtime/Animation/Vovoraz/Tests/ControllerConstantBuilder.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Matrix4x4.h"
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
    Parameters parameters{b, Parameters::Typed{},
                          std::vector<TypedParameter>{{kGo, kTriggerParameterType, 0}}};
    ControllerConstant* constant = nullptr;

    StateConstant* State(uint32_t name, std::vector<TransitionConstant*> transitions)
    {
        auto* state = b.New<StateConstant>();
        state->m_NameID = state->m_PathID = state->m_FullPathID = name;
        state->m_Speed = 1.0f;
        state->m_Loop = true;
        state->m_WriteDefaultValues = true;
        b.List(state->m_BlendTreeConstantCount, state->m_BlendTreeConstantArray,
               std::vector{b.Tree({b.Leaf(0)})});
        b.Array(state->m_BlendTreeConstantIndexCount, state->m_BlendTreeConstantIndexArray,
                std::vector<int32_t>{0});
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
        b.List(constant->m_StateMachineCount, constant->m_StateMachineArray,
               std::vector{Machine(700), Machine(710)});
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

    // The skinning rig: a chain of 64 nodes, its avatar, an animator without a hierarchy, bind poses.
    static constexpr int kBones = 64;
    std::vector<SkeletonNode> rigNodes;
    std::vector<uint32_t> rigIDs;
    std::vector<xform> rigPoses;
    Skeleton rigSkeleton;
    SkeletonPose rigPose;
    Avatar rigAvatar;
    Animator* rig = nullptr;
    SharedMeshData* rigMesh = nullptr;
    std::vector<uint16_t> rigBones;
    alignas(16) Matrix4x4f rigOut[kBones];
    double animatorBytes = 0.0;
    double playingBytes = 0.0;
    double unboundBytes = 0.0;
    double controllerBytes = 0.0;

    static size_t EngineBytes()
    {
        MemoryManager& manager = GetMemoryManager();
        size_t bytes = 0;
        for (size_t i = 0; i < manager.GetAllocatorCount(); ++i)
            if (BaseAllocator* allocator = manager.GetListedAllocator(i))
                bytes += allocator->GetAllocatedMemorySize();
        return bytes;
    }

    // A root with 20 children, with an animator playing the controller (or none) when asked.
    GameObject* Animated(bool withAnimator, RuntimeAnimatorController* controller)
    {
        GameObject* root = withAnimator
                               ? CreateGameObjectWithComponents("Animated", "Transform", "Animator", nullptr)
                               : CreateGameObjectWithComponents("Animated", "Transform", nullptr);
        if (root == nullptr)
            return nullptr;
        auto* rootTransform =
            static_cast<Transform*>(GameObjectQueryComponent(*root, Transform::GetClassRuntimeType()));
        for (int i = 0; i < kTransforms; ++i)
        {
            GameObject* child = CreateGameObjectWithComponents(ChildName(i).c_str(), "Transform", nullptr);
            auto* transform =
                static_cast<Transform*>(GameObjectQueryComponent(*child, Transform::GetClassRuntimeType()));
            TransformBindings::SetParent(*transform, rootTransform, false);
        }
        if (!withAnimator)
            return root;
        auto* animator =
            static_cast<Animator*>(GameObjectQueryComponent(*root, Animator::GetClassRuntimeType()));
        animator->SetRuntimeAnimatorController(controller);
        animator->Rebind(false);
        if (controller != nullptr)
        {
            PlayableOutput* output = animator->GetOwnOutput();
            for (AnimatorControllerPlayable* playable : animator->GetControllerPlayables())
                playable->UpdateStateMachines(kStep);
            UpdateAnimators(&output, 1, true, true, false);
        }
        return root;
    }

    // What one more animator costs: its hierarchy without an animator, then with one and no controller,
    // then with the controller after a frame.
    void MeasureMemory()
    {
        const size_t start = EngineBytes();
        Animated(false, nullptr);
        const size_t plain = EngineBytes();
        Animated(true, nullptr);
        const size_t bare = EngineBytes();
        GameObject* playing = Animated(true, asset);
        const size_t full = EngineBytes();
        // The controller's share: the same controller's playable in a graph of its own, given its
        // memory for the playing animator's bindings and run once, as the animator's frame does.
        auto* animator =
            static_cast<Animator*>(GameObjectQueryComponent(*playing, Animator::GetClassRuntimeType()));
        HPlayableGraph graph = PlayableGraph::Create("Controller");
        const size_t beforeController = EngineBytes();
        if (PlayableGraph* own = graph.Resolve())
            if (AnimatorControllerPlayable* playable = CreateAnimatorControllerPlayable(*own, asset))
            {
                PrepareAnimationSubtree(*playable, animator->GetBindingConstant());
                playable->UpdateStateMachines(kStep);
            }
        controllerBytes = double(EngineBytes()) - double(beforeController);
        // The same controller over a clip without curves.
        AnimationClip* empty = Produce<AnimationClip>();
        EnsureMuscleClip(*empty);
        AnimatorController* unbound = Produce<AnimatorController>();
        unbound->SetControllerConstant(controller.constant, 1);
        unbound->GetAnimationClips().push_back(PPtr<AnimationClip>(empty));
        const size_t beforeUnbound = EngineBytes();
        Animated(true, unbound);
        const size_t afterUnbound = EngineBytes();
        const double hierarchy = double(plain) - double(start);
        animatorBytes = double(bare) - double(plain) - hierarchy;
        playingBytes = double(full) - double(bare) - hierarchy;
        unboundBytes = double(afterUnbound) - double(beforeUnbound) - hierarchy;
    }

    bool StartRig()
    {
        for (int i = 0; i < kBones; ++i)
        {
            rigNodes.push_back(SkeletonNode{i - 1, -1});
            rigIDs.push_back(ComputeCrc32(ChildName(i).c_str(), ChildName(i).size()));
            xform x;
            x.t = float3{0.0f, 0.1f, 0.0f};
            const float a = 0.02f * float(i);
            x.q = float4{0.0f, 0.0f, std::sin(a), std::cos(a)};
            rigPoses.push_back(x);
        }
        rigSkeleton.m_NodeCount = kBones;
        rigSkeleton.m_Nodes.Set(rigNodes.data());
        rigSkeleton.m_NodeIDs.Set(rigIDs.data());
        rigPose.m_Count = kBones;
        rigPose.m_Poses.Set(rigPoses.data());
        if (!rigAvatar.SetAvatarConstant(rigSkeleton, rigPose, nullptr))
            return false;
        GameObject* object = CreateGameObjectWithComponents("Rig", "Transform", "Animator", nullptr);
        if (object == nullptr)
            return false;
        rig = static_cast<Animator*>(GameObjectQueryComponent(*object, Animator::GetClassRuntimeType()));
        rig->SetHasTransformHierarchy(false);
        rig->SetAvatar(&rigAvatar);
        rig->SetRuntimeAnimatorController(asset);
        rig->Rebind(false);
        PlayableOutput* output = rig->GetOwnOutput();
        UpdateAnimators(&output, 1, true, true, false);
        if (!rig->IsInitialized() || !rig->GetAvatarData().m_Memory->m_SkeletonPoseOutputReady)
            return false;
        rigMesh = SharedMeshDataConstruct(kMemDefault);
        rigMesh->bindPoses.resize_uninitialized(kBones);
        for (int i = 0; i < kBones; ++i)
        {
            rigBones.push_back(uint16_t(i));
            Matrix4x4fSetTRS(rigMesh->bindPoses[size_t(i)], Vector3f(0, -0.1f * float(i), 0),
                             Quaternionf::identity(), Vector3f(1, 1, 1));
        }
        return true;
    }

    AnimatorSkinMatricesJobRecord RigRecord()
    {
        AnimatorSkinMatricesJobRecord record;
        record.animator = rig;
        record.boneSkeletonIndices = rigBones.data();
        record.count = kBones;
        record.meshData = rigMesh;
        record.output = rigOut;
        return record;
    }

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
        for (const char* name :
             {kEngineAssemblyName, RazezAraruz::kCoreModuleFileName, RazezAraruz::kAnimationModuleFileName})
        {
            manager->m_AssemblyNames.push_back(core::string(name));
            manager->m_AssemblyTypes.push_back(
                std::string(name) == kEngineAssemblyName ? 0 : kAssemblyTypeEngine);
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
        // The states loop their clip: a looping one, so that every frame samples between its keys.
        AnimationClipSettings settings = clip->GetSettings();
        settings.m_LoopTime = true;
        clip->SetSettings(settings);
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
                GameObject* child =
                    CreateGameObjectWithComponents(ChildName(i).c_str(), "Transform", nullptr);
                auto* transform = static_cast<Transform*>(
                    GameObjectQueryComponent(*child, Transform::GetClassRuntimeType()));
                TransformBindings::SetParent(*transform, rootTransform, false);
                own.push_back(transform);
            }
            children.push_back(own);
            auto* animator =
                static_cast<Animator*>(GameObjectQueryComponent(*root, Animator::GetClassRuntimeType()));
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
        MeasureMemory();
        return StartRig();
    }
};

Bench& TheBench()
{
    static Bench bench;
    return bench;
}
} // namespace animatorbench

using namespace animatorbench;

// The job system made anew with the given number of workers unless it has that many.
static void UseWorkers(int workers)
{
    if (JobQueueGetThreadCount() == workers)
        return;
    JobSystemDestroy();
    JobSystemCreateWithWorkers(workers);
}

static void EngineFrame(Bench& bench);

static void BM_Animators1000_Engine(benchmark::State& state)
{
    Bench& bench = TheBench();
    UseWorkers(int(state.range(0)));
    // A few frames first, so that the new workers have started and every record the frames reuse
    // exists.
    for (int i = 0; i < 4; ++i)
        UpdateAnimators(bench.outputs.data(), bench.outputs.size(), true, true, false);
    for (auto _ : state)
        EngineFrame(bench);
    benchmark::DoNotOptimize(bench.children[0][3]->GetLocalPosition());
    state.SetItemsProcessed(state.iterations() * kAnimators);
    state.counters["AnimatorBytes"] = bench.animatorBytes;
    state.counters["PlayingBytes"] = bench.playingBytes;
    state.counters["UnboundBytes"] = bench.unboundBytes;
    state.counters["ControllerBytes"] = bench.controllerBytes;
    state.counters["AnimatorOwnBytes"] = bench.playingBytes - bench.controllerBytes;
}
BENCHMARK(BM_Animators1000_Engine)
    ->Name("Animators1000/Engine")
    ->ArgName("workers")
    ->Arg(1)
    ->Arg(kWorkers)
    ->Arg(8)
    ->Unit(benchmark::kMicrosecond);

// The plain loop's own state machines: per animator its "Go" trigger and, per layer, the state playing,
// its time and the transition running (Idle -> Move on the trigger in 0.1 s, as the controller's).
struct PlainLayer
{
    int state = 0;
    float time = 0.0f;           // the state's, in seconds (the clip lasts 1 s)
    int next = -1;               // the transition's destination state, -1 for none
    float nextTime = 0.0f;       // the destination state's time
    float transitionTime = 0.0f; // into the transition
};
struct PlainAnimator
{
    bool go = false;
    PlainLayer layers[2];
};
constexpr float kPlainTransition = 0.1f;
constexpr float kPlainLayerWeights[2] = {1.0f, 0.5f};

// One layer's step: the state's time advanced, its transition taken when the trigger is set (consumed),
// a finished transition completed. Answers the weight of the next state (0 outside a transition).
static float StepPlainLayer(PlainAnimator& animator, PlainLayer& layer)
{
    layer.time += kStep;
    if (layer.next >= 0)
    {
        layer.nextTime += kStep;
        layer.transitionTime += kStep;
        if (layer.transitionTime >= kPlainTransition)
        {
            layer.state = layer.next;
            layer.time = layer.nextTime;
            layer.next = -1;
        }
    }
    else if (layer.state == 0 && animator.go)
    {
        animator.go = false;
        layer.next = 1;
        layer.nextTime = 0.0f;
        layer.transitionTime = 0.0f;
    }
    return layer.next >= 0 ? layer.transitionTime / kPlainTransition : 0.0f;
}

// One frame of the plain loop over every animator: its state machines stepped, then each layer's state
// (and the state its transition goes to) sampled, layer 1 over layer 0 at its weight, as the controller
// blends them, and set on the transforms. Without writing, answers the largest difference from what the
// transforms hold instead.
static float PlainFrame(Bench& bench, std::vector<PlainAnimator>& machines, bool write)
{
    float largest = 0.0f;
    for (int a = 0; a < kAnimators; ++a)
    {
        PlainAnimator& animator = machines[size_t(a)];
        float times[2], nextTimes[2], nextWeights[2];
        for (int l = 0; l < 2; ++l)
        {
            PlainLayer& layer = animator.layers[l];
            nextWeights[l] = StepPlainLayer(animator, layer);
            // The states loop their looping 1 s clip.
            times[l] = layer.time - std::floor(layer.time);
            nextTimes[l] = layer.nextTime - std::floor(layer.nextTime);
        }
        // At a cycle's end the engine's sum of steps and this one may fall on either side of it.
        const float cycle = animator.layers[0].time;
        const bool atCycleEnd = std::fabs(cycle - std::round(cycle)) < 1e-3f;
        for (int i = 0; i < kTransforms; ++i)
        {
            AnimationCurveVector3& curve = bench.curves[size_t(i)];
            Vector3f layerValues[2];
            for (int l = 0; l < 2; ++l)
            {
                layerValues[l] = AnimationCurveEvaluateT<Vector3f>(curve, times[l], nullptr);
                if (nextWeights[l] > 0.0f)
                {
                    const Vector3f next = AnimationCurveEvaluateT<Vector3f>(curve, nextTimes[l], nullptr);
                    layerValues[l] = layerValues[l] + (next - layerValues[l]) * nextWeights[l];
                }
            }
            const Vector3f value = layerValues[0] * kPlainLayerWeights[0] +
                                   (layerValues[1] - layerValues[0]) * kPlainLayerWeights[1];
            Transform& transform = *bench.children[size_t(a)][size_t(i)];
            if (write)
                transform.SetLocalPosition(value);
            else if (!atCycleEnd)
            {
                const Vector3f d = transform.GetLocalPosition() - value;
                largest = std::max(largest, std::max(std::fabs(d.x), std::max(std::fabs(d.y), std::fabs(d.z))));
            }
        }
    }
    return largest;
}

// The engine's frame as the benchmark runs it: the state machines as jobs, then the animators' update.
static void EngineFrame(Bench& bench)
{
    // The director prepares graphs whose controllers run their state machines multithreaded on its
    // workers, one job a graph, before the animation stage: so here.
    JobFence fence;
    ScheduleJobForEach(
        fence,
        [](void* userData, unsigned index)
        { static_cast<AnimatorControllerPlayable**>(userData)[index]->UpdateStateMachines(kStep); },
        bench.playables.data(), unsigned(bench.playables.size()), nullptr);
    SyncFence(fence);
    UpdateAnimators(bench.outputs.data(), bench.outputs.size(), true, true, false);
}

// Before timing: the plain loop's machines and blends must give the transforms what the engine gives
// them, frame by frame from the start.
static bool PlainLoopMatchesTheEngine(Bench& bench)
{
    std::vector<PlainAnimator> machines(static_cast<size_t>(kAnimators));
    for (int frame = 0; frame < 45; ++frame)
    {
        EngineFrame(bench);
        const float largest = PlainFrame(bench, machines, false);
        if (!(largest <= 1e-4f))
        {
            std::fprintf(stderr, "bench_animator: the plain loop differs from the engine by %g on frame %d\n",
                         double(largest), frame);
            return false;
        }
    }
    return true;
}

static void BM_Animators1000_PlainCurveLoop(benchmark::State& state)
{
    Bench& bench = TheBench();
    std::vector<PlainAnimator> machines(static_cast<size_t>(kAnimators));
    for (auto _ : state)
        PlainFrame(bench, machines, true);
    benchmark::DoNotOptimize(bench.children[0][3]->GetLocalPosition());
    state.SetItemsProcessed(state.iterations() * kAnimators);
}
BENCHMARK(BM_Animators1000_PlainCurveLoop)
    ->Name("Animators1000/PlainCurveLoop")
    ->Unit(benchmark::kMicrosecond);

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
    char name[] = "Go";
    for (auto _ : state)
        for (AnimatorControllerPlayable* playable : bench.playables)
        {
            benchmark::DoNotOptimize(name);
            benchmark::DoNotOptimize(playable->SetTrigger(int32_t(ComputeCrc32(name, std::strlen(name)))));
        }
    state.SetItemsProcessed(state.iterations() * kAnimators);
}
BENCHMARK(BM_Triggers1000_NativeSetTrigger)
    ->Name("Triggers1000/NativeSetTrigger")
    ->Unit(benchmark::kMicrosecond);

static void BM_SkinPose64_Engine(benchmark::State& state)
{
    Bench& bench = TheBench();
    AnimatorSkinMatricesJobRecord record = bench.RigRecord();
    for (auto _ : state)
    {
        AnimatorSkinMatricesJob(&record);
        benchmark::DoNotOptimize(bench.rigOut[Bench::kBones - 1].m_Data[12]);
    }
    state.SetItemsProcessed(state.iterations() * Bench::kBones);
}
BENCHMARK(BM_SkinPose64_Engine)->Name("SkinPose64/Engine");

#if BENCH_HAVE_EIGEN
static void BM_SkinPose64_Eigen(benchmark::State& state)
{
    Bench& bench = TheBench();
    // The same global pose, root and bind poses, converted once.
    const AffinePose& pose = *bench.rig->GetSkinningGlobalPose();
    std::vector<Eigen::Affine3f, Eigen::aligned_allocator<Eigen::Affine3f>> global(Bench::kBones),
        bind(Bench::kBones);
    for (int i = 0; i < Bench::kBones; ++i)
    {
        const AffineX& x = pose.m_Matrices[uint32_t(i)];
        Eigen::Matrix4f m;
        m << x.m_Col0.x, x.m_Col1.x, x.m_Col2.x, x.m_T.x, x.m_Col0.y, x.m_Col1.y, x.m_Col2.y, x.m_T.y,
            x.m_Col0.z, x.m_Col1.z, x.m_Col2.z, x.m_T.z, 0, 0, 0, 1;
        global[size_t(i)].matrix() = m;
        bind[size_t(i)].matrix() =
            Eigen::Map<const Eigen::Matrix4f>(bench.rigMesh->bindPoses[size_t(i)].m_Data);
    }
    const Eigen::Affine3f rootInverse = global[0].inverse(Eigen::Isometry);
    std::vector<Eigen::Matrix4f, Eigen::aligned_allocator<Eigen::Matrix4f>> out(Bench::kBones);
    for (auto _ : state)
    {
        for (int i = 0; i < Bench::kBones; ++i)
            out[size_t(i)] = (rootInverse * global[size_t(i)] * bind[size_t(i)]).matrix();
        benchmark::DoNotOptimize(out[Bench::kBones - 1](0, 3));
    }
    state.SetItemsProcessed(state.iterations() * Bench::kBones);
}
BENCHMARK(BM_SkinPose64_Eigen)->Name("SkinPose64/Eigen");
#endif

int main(int argc, char** argv)
{
    scripting::RuntimeInitialize(scripting::RuntimeOptions{});
    scripting::ImageDeclare(kEngineAssemblyName);
    if (!TheBench().Start())
        return 2;
    if (!PlainLoopMatchesTheEngine(TheBench()))
        return 3;
    return RunSelectedBenchmarks(argc, argv);
}
