// Controller evaluation against plain baselines:
// - SetBindings50: the animation set of 50 clips of 200 bindings each, drawn from 2,000 identities
//   (path, attribute, class, script, custom type, kind), merged into one set with each clip's curve
//   indices (Engine), against the same identities put through a std::unordered_set (StdUnorderedSet).
// - Controllers64: 64 controller playables of 3 layers, each layer a state machine of two states
//   whose trees are 2D freeform Cartesian blends of four clips on two float parameters, a trigger
//   toggling between them; one frame is the state machines and the pose evaluated into a node
//   output, both passes as the animator runs them (Engine), against the same states, transitions and blend
//   weights from a hand-written per-state switch calling the same weight function, then the same clips
//   sampled and blended (HandWritten). The reference weighs the leaves of every evaluated state's tree, as
//   the engine must (it had weighed them once per controller and reused them for every layer and state, which
//   only works because this bench's trees are alike: about 13% of its time).
//
// Where Controllers64's engine time goes (perf samples, Release, 4.4-4.8x on a loaded machine): the
// value arrays' float entries, accumulation, blend and finish per mixer about 31% (each mixer walks its
// inputs' value arrays in separate passes: Accumulate 10.6%, the clips' float entries 6.4%, the float
// accumulation 3.5%, Finish 3.0%, the float finish 2.2%, Blend 2.6%, mask fills and masked copies
// 2.6%); the mixers' and the layer mixer's walk of their inputs (weights, effective inputs,
// active-input tests) about 16%; the clips' sampling, in the root-motion pass the animator runs before
// the full one, 13%; the blend trees (2D freeform weights, leaf weights and times) 13%; the state
// machines about 12%. A completed transition does not allocate: the clips of the tree it leaves behind
// set their memory aside and take it again when their state comes back. What keeps it above 1.5x:
// every active input of a mixer is evaluated into a node output of its own and then accumulated into
// the mixer's sums with its weight, the sums finished against the defaults afterwards (per-node passes
// over the playable graph's value arrays and masks, about 44% with the walk); the reference mixes in
// one loop per tree. Accumulating a clip straight into its mixer's sums would skip one store and
// reload per value, but the clip's own write carries the write-defaults source, the input's gate,
// root, loop-pose, additive and humanoid paths, each of which such a path must reproduce bit for bit.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <tuple>
#include <unordered_set>
#include <vector>

#include "Benchmarks/BenchAnimationClasses.h"
#include "Benchmarks/BenchSeededFloatClip.h"
#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Animation/Assets/AnimatorController.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Vovoraz/Allocator.h"
#include "Runtime/Animation/Vovoraz/BlendTreeEvaluation.h"
#include "Runtime/Animation/Vovoraz/ClipBuilder.h"
#include "Runtime/Animation/Vovoraz/ClipConstantQueries.h"
#include "Runtime/Animation/Vovoraz/ClipMuscleConstant.h"
#include "Runtime/Animation/Vovoraz/ClipSampling.h"
#include "Runtime/Animation/Vovoraz/ClipValueArrays.h"
#include "Runtime/Animation/Vovoraz/GenericBindingSets.h"
#include "Runtime/Animation/Vovoraz/HumanPoseOperations.h"
#include "Runtime/Animation/Vovoraz/MuscleCurveNames.h"
#include "Runtime/Animation/Vovoraz/Tests/ControllerConstantBuilder.h"
#include "Runtime/Animation/Vovoraz/ValueArray.h"
#include "Runtime/Animation/Vovoraz/ValueArrayOperations.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
using namespace vovoraz;

// The engine's object tables with the animation classes, once for the program.
struct AnimationClasses
{
    AnimationClasses() { InitBenchAnimationClasses(true); }
};

AnimationClasses& Classes()
{
    static AnimationClasses classes;
    return classes;
}

template <class T>
T* NewObject()
{
    return static_cast<T*>(
        ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0, kMemAnimation, kCreateObjectDefault));
}

// --- SetBindings50 -------------------------------------------------------------------------------------

constexpr uint32_t kSetClips = 50;
constexpr uint32_t kSetBindings = 200;
constexpr uint32_t kSetIdentities = 2000;

// Clips whose binding lists name seeded identities; an empty compiled constant marks them compiled.
struct BindingClips
{
    ClipMuscleConstant constant;
    std::vector<AnimationClip*> clips;

    BindingClips()
    {
        Classes();
        std::mt19937 random(5);
        std::uniform_int_distribution<uint32_t> identity(0, kSetIdentities - 1);
        for (uint32_t c = 0; c < kSetClips; ++c)
        {
            AnimationClip* clip = NewObject<AnimationClip>();
            clip->SetMuscleClip(&constant, 1);
            auto& bindings = clip->GetClipBindingConstant().genericBindings;
            for (uint32_t b = 0; b < kSetBindings; ++b)
            {
                const uint32_t id = identity(random);
                GenericBinding binding;
                binding.path = 0x9E3779B9u * (id % 97 + 1);
                binding.attribute = 0x85EBCA6Bu * (id / 97 + 1);
                binding.typeID = id % 3 == 0 ? 114 : 23;
                binding.customType = uint8_t(id % 2);
                bindings.push_back(binding);
            }
            clips.push_back(clip);
        }
    }
};

BindingClips& SetClips()
{
    static BindingClips clips;
    return clips;
}

struct IdentityKey
{
    uint32_t path, attribute;
    int32_t typeID, script;
    uint8_t customType, kind;
    bool operator==(const IdentityKey& o) const
    {
        return std::tie(path, attribute, typeID, script, customType, kind) ==
               std::tie(o.path, o.attribute, o.typeID, o.script, o.customType, o.kind);
    }
};

struct IdentityHash
{
    size_t operator()(const IdentityKey& k) const
    {
        uint64_t h = k.path * 0x9E3779B97F4A7C15ull;
        h ^= (uint64_t(k.attribute) << 1) + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2);
        h ^= (uint64_t(uint32_t(k.typeID)) << 3) ^ (uint64_t(uint32_t(k.script)) << 7) ^ k.customType ^
             (uint64_t(k.kind) << 11);
        return size_t(h);
    }
};

void BM_SetBindings50_Engine(benchmark::State& state)
{
    BindingClips& set = SetClips();
    memory::HeapAllocator heap(kMemAnimation);
    for (auto _ : state)
    {
        AnimationSetBindings* merged = CreateAnimationSetBindings(set.clips.data(), set.clips.size(), heap);
        benchmark::DoNotOptimize(merged);
        DestroyAnimationSetBindings(merged, heap);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSetClips * kSetBindings);
}

void BM_SetBindings50_StdUnorderedSet(benchmark::State& state)
{
    BindingClips& set = SetClips();
    for (auto _ : state)
    {
        std::unordered_set<IdentityKey, IdentityHash> identities;
        for (AnimationClip* clip : set.clips)
            for (const GenericBinding& b : clip->GetClipBindingConstant().genericBindings)
                identities.insert(IdentityKey{b.path, b.attribute, b.typeID, b.script.GetInstanceID(),
                                              b.customType, uint8_t(b.isPPtrCurve)});
        benchmark::DoNotOptimize(identities.size());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSetClips * kSetBindings);
}

// --- Controllers64 -------------------------------------------------------------------------------------

constexpr uint32_t kControllers = 64;
constexpr uint32_t kLayers = 3;
constexpr uint32_t kLeafClips = 4;
constexpr uint32_t kPoseFloats = 16;
constexpr float kFrame = 1.0f / 60.0f;
constexpr float kTransitionDuration = 0.25f;
constexpr float kLayerWeight = 0.5f; // layers 1 and 2 over layer 0
constexpr uint32_t kX = 901, kY = 902, kGo = 903;
constexpr int kGoEvery = 45; // frames

const std::vector<Vector2f>& LeafPositions()
{
    static const std::vector<Vector2f> positions = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    return positions;
}

// Four compiled clips of 16 float curves (five seeded keys over 1 s) bound to floats 0..15; a controller
// constant of three layers, each its own machine of two states (A, B) whose trees are the same 2D
// freeform Cartesian blend of the four clips on X and Y: A -> B on Go in 0.25, B -> A at exit time 1 in
// 0.25. One controller object serves every playable.
struct ControllerScene
{
    memory::HeapAllocator heap{kMemAnimation};
    memory::ChainedAllocator chained{kMemAnimation};
    vovoraz_test::TreeBuilder b;
    vovoraz_test::Parameters parameters{
        b, vovoraz_test::Parameters::Typed{},
        std::vector<vovoraz_test::TypedParameter>{{kX, kFloatParameterType, 0.3f},
                                                  {kY, kFloatParameterType, -0.2f},
                                                  {kGo, kTriggerParameterType, 0}}};
    ClipMuscleConstant* constants[kLeafClips] = {};
    AnimationClip* clips[kLeafClips] = {};
    int16_t curveIndices[kPoseFloats] = {};
    AnimatorClipEntry entries[kLeafClips];
    ValueArrayConstant* values = nullptr;
    ValueArray* defaults = nullptr;
    AnimatorBindingConstant constant;
    BlendTreeNodeConstant* root = nullptr; // the tree's 2D node, for the hand-written weights
    AnimatorController* controller = nullptr;

    TransitionConstant* Transition(uint32_t to, bool onGo)
    {
        auto* t = b.New<TransitionConstant>();
        t->m_DestinationState = to;
        t->m_TransitionDuration = kTransitionDuration;
        t->m_HasFixedDuration = true;
        t->m_HasExitTime = !onGo;
        t->m_ExitTime = 1.0f;
        if (onGo)
        {
            auto* condition = b.New<ConditionConstant>();
            condition->m_ConditionMode = 1;
            condition->m_EventID = kGo;
            b.List(t->m_ConditionConstantCount, t->m_ConditionConstantArray, std::vector{condition});
        }
        return t;
    }
    StateConstant* State(uint32_t name, BlendTreeConstant* tree, TransitionConstant* transition)
    {
        auto* state = b.New<StateConstant>();
        state->m_NameID = state->m_PathID = state->m_FullPathID = name;
        state->m_Speed = 1.0f;
        state->m_WriteDefaultValues = true;
        b.List(state->m_BlendTreeConstantCount, state->m_BlendTreeConstantArray, std::vector{tree});
        b.Array(state->m_BlendTreeConstantIndexCount, state->m_BlendTreeConstantIndexArray,
                std::vector<int32_t>{0});
        b.List(state->m_TransitionConstantCount, state->m_TransitionConstantArray, std::vector{transition});
        return state;
    }

    ControllerScene()
    {
        Classes();
        values = CreateValueArrayConstant(kFloatParameterType, kPoseFloats, heap);
        defaults = CreateValueArray(*values, heap);
        std::mt19937 random(17);
        for (uint32_t i = 0; i < kPoseFloats; ++i)
            curveIndices[i] = int16_t(i);
        for (uint32_t c = 0; c < kLeafClips; ++c)
        {
            constants[c] = BuildSeededFloatClip(random, kPoseFloats, chained);
            ClipComputeStartStopValues(*constants[c], false);
            clips[c] = NewObject<AnimationClip>();
            clips[c]->SetMuscleClip(constants[c], 1);
            AnimatorClipEntry& entry = entries[c];
            entry.m_Clip = clips[c];
            entry.m_Constant = constants[c];
            entry.m_CurveCount = ClipCurveCount(*constants[c]);
            entry.m_Bindings.m_CurveCount = entry.m_CurveCount;
            entry.m_Bindings.m_FloatCount = kPoseFloats;
            entry.m_Bindings.m_FloatCurves = curveIndices;
        }
        constant.m_Values = values;
        constant.m_DefaultValues = defaults;
        constant.m_Clips = entries;
        constant.m_ClipCount = kLeafClips;

        root = b.Inner(BlendTreeType::kFreeformCartesian2D, {1, 2, 3, 4}, kX, kY);
        root->m_Blend2dData.Set(b.Points(LeafPositions(), false));
        BlendTreeConstant* tree = b.Tree({root, b.Leaf(0), b.Leaf(1), b.Leaf(2), b.Leaf(3)});
        std::vector<StateMachineConstant*> machines;
        std::vector<LayerConstant*> layers;
        for (uint32_t l = 0; l < kLayers; ++l)
        {
            auto* machine = b.New<StateMachineConstant>();
            b.List(machine->m_StateConstantCount, machine->m_StateConstantArray,
                   std::vector{State(1, tree, Transition(1, true)), State(2, tree, Transition(0, false))});
            machine->m_SynchronizedLayerCount = 1;
            machines.push_back(machine);
            auto* layer = b.New<LayerConstant>();
            layer->m_StateMachineIndex = l;
            layer->m_DefaultWeight = l == 0 ? 1.0f : kLayerWeight;
            HumanPoseMaskFull(layer->m_BodyMask);
            layers.push_back(layer);
        }
        auto* controllerConstant = b.New<ControllerConstant>();
        b.List(controllerConstant->m_StateMachineCount, controllerConstant->m_StateMachineArray, machines);
        b.List(controllerConstant->m_LayerCount, controllerConstant->m_LayerArray, layers);
        controllerConstant->m_Values.Set(parameters.m_Constant);
        controllerConstant->m_DefaultValues.Set(parameters.m_Array);
        controller = NewObject<AnimatorController>();
        controller->SetControllerConstant(controllerConstant, 1);
        for (AnimationClip* clip : clips)
            controller->GetAnimationClips().push_back(PPtr<AnimationClip>(clip));
    }
};

ControllerScene& Scene()
{
    static ControllerScene* scene = new ControllerScene(); // kept for the process: the object tables stay up
    return *scene;
}

// The blend parameters of controller i at a frame.
void Parameters(uint32_t i, int frame, float& x, float& y)
{
    const float phase = 0.05f * float(frame) + 0.1f * float(i);
    x = std::sin(phase);
    y = std::cos(1.3f * phase);
}

void BM_Controllers64_Engine(benchmark::State& state)
{
    ControllerScene& scene = Scene();
    PlayableGraph* graph = PlayableGraph::Create("bench").Resolve();
    std::vector<AnimatorControllerPlayable*> nodes;
    std::vector<AnimationNodeOutput*> outputs;
    for (uint32_t i = 0; i < kControllers; ++i)
    {
        nodes.push_back(CreateAnimatorControllerPlayable(*graph, scene.controller));
        outputs.push_back(CreateAnimationNodeOutput(*scene.values, false, false, false, scene.heap));
    }
    // The two passes as the animator hands them: the root-motion pass asks for no generic values, the
    // full pass for all of them.
    AnimationFrameTime time;
    time.m_DeltaTime = kFrame;
    AnimationPlayableEvaluationInput rootInput;
    rootInput.m_Time = &time;
    rootInput.m_WriteValues = false;
    AnimationPlayableEvaluationInput input;
    input.m_Time = &time;
    int frame = 0;
    for (auto _ : state)
    {
        ++frame;
        for (uint32_t i = 0; i < kControllers; ++i)
        {
            AnimatorControllerPlayable& node = *nodes[i];
            float x, y;
            Parameters(i, frame, x, y);
            node.SetFloat(kX, x);
            node.SetFloat(kY, y);
            if ((frame + int(i)) % kGoEvery == 0)
                node.SetTrigger(kGo);
            node.UpdateStateMachines(kFrame);
            node.AfterStateMachines();
            // As the animator does: the subtree is prepared when it asks for it (first frame, rebinds).
            if (node.GetSubtreeNeedsRebind() || !node.IsMemoryAllocated())
                PrepareAnimationSubtree(node, scene.constant);
            node.EvaluateRootMotion(scene.constant, rootInput, *outputs[i]);
            node.Evaluate(scene.constant, input, *outputs[i]);
        }
        benchmark::DoNotOptimize(outputs[kControllers - 1]->m_Values->m_FloatValues[kPoseFloats - 1]);
        benchmark::ClobberMemory();
    }
    for (AnimationNodeOutput* output : outputs)
        DestroyAnimationNodeOutput(output, scene.heap);
    DestroyDirectorManager();
}

// One layer of a hand-written controller: the state (0 A, 1 B), its normalised time, and a transition
// to the other state with its own time and progress.
struct HandLayer
{
    int current = 0;
    float time = 0.0f;
    bool inTransition = false;
    float nextTime = 0.0f;
    float progress = 0.0f;
};

// The weighted leaves of the tree at (x, y), sampled at the time and added into pose.
void AddTree(ControllerScene& scene, ClipMemory* const* memories, float* sample, const float* leafWeights,
             float time, float weight, float* pose)
{
    for (uint32_t c = 0; c < kLeafClips; ++c)
    {
        const float w = leafWeights[c] * weight;
        if (w <= 0.0f)
            continue;
        const ClipMuscleConstant& clip = *scene.constants[c];
        const float span = clip.m_StopTime - clip.m_StartTime;
        const float local = clip.m_StartTime + span * std::min(std::max(time, 0.0f), 1.0f);
        ClipSample(*clip.m_Clip.Get(), *memories[c], local, sample);
        for (uint32_t f = 0; f < kPoseFloats; ++f)
            pose[f] += w * sample[scene.curveIndices[f]];
    }
}

void BM_Controllers64_HandWritten(benchmark::State& state)
{
    ControllerScene& scene = Scene();
    std::vector<HandLayer> layers(kControllers * kLayers);
    std::vector<ClipMemory*> memories(kControllers * kLayers * kLeafClips);
    for (ClipMemory*& memory : memories)
    {
        const size_t c = size_t(&memory - memories.data()) % kLeafClips;
        memory = ClipSampleCacheCreate(*scene.constants[c]->m_Clip.Get(), scene.heap);
    }
    std::vector<float> poses(kControllers * kPoseFloats);
    float sample[64] = {};
    float childWeights[kLeafClips] = {};
    float scratchWeights[kLeafClips] = {};
    Vector2f scratchPoints[kLeafClips];
    float layerPose[kPoseFloats];
    const Blend2dDataConstant& data = *scene.root->m_Blend2dData;
    int frame = 0;
    for (auto _ : state)
    {
        ++frame;
        for (uint32_t i = 0; i < kControllers; ++i)
        {
            float x, y;
            Parameters(i, frame, x, y);
            const bool go = (frame + int(i)) % kGoEvery == 0;
            float* pose = &poses[i * kPoseFloats];
            for (uint32_t l = 0; l < kLayers; ++l)
            {
                HandLayer& layer = layers[i * kLayers + l];
                const float previous = layer.time;
                layer.time += kFrame;
                switch (layer.current)
                {
                    case 0:
                        if (go && !layer.inTransition)
                        {
                            layer.inTransition = true;
                            layer.nextTime = 0.0f;
                            layer.progress = 0.0f;
                        }
                        break;
                    default:
                        if (!layer.inTransition && previous < 1.0f && layer.time >= 1.0f)
                        {
                            layer.inTransition = true;
                            layer.nextTime = 0.0f;
                            layer.progress = 0.0f;
                        }
                        break;
                }
                float next = 0.0f;
                if (layer.inTransition)
                {
                    layer.nextTime += kFrame;
                    layer.progress += kFrame / kTransitionDuration;
                    next = std::min(layer.progress, 1.0f);
                    if (layer.progress >= 1.0f)
                    {
                        layer.current = 1 - layer.current;
                        layer.time = layer.nextTime;
                        layer.inTransition = false;
                        next = 0.0f;
                    }
                }
                std::fill_n(layerPose, kPoseFloats, 0.0f);
                ClipMemory* const* mine = &memories[(i * kLayers + l) * kLeafClips];
                // Each evaluated state's tree weighs its leaves (the states' trees are alike here,
                // but a controller's are its own, so none is reused).
                Blend2DFreeformCartesianWeights(data, childWeights, scratchWeights, scratchPoints, x, y);
                AddTree(scene, mine, sample, childWeights, layer.time, 1.0f - next, layerPose);
                if (next > 0.0f)
                {
                    Blend2DFreeformCartesianWeights(data, childWeights, scratchWeights, scratchPoints, x, y);
                    AddTree(scene, mine, sample, childWeights, layer.nextTime, next, layerPose);
                }
                const float w = l == 0 ? 1.0f : kLayerWeight;
                for (uint32_t f = 0; f < kPoseFloats; ++f)
                    pose[f] = l == 0 ? layerPose[f] : pose[f] + (layerPose[f] - pose[f]) * w;
            }
        }
        benchmark::DoNotOptimize(poses.back());
        benchmark::ClobberMemory();
    }
    for (ClipMemory* memory : memories)
        ClipSampleCacheDestroy(memory, scene.heap);
}
} // namespace

BENCHMARK(BM_SetBindings50_Engine)->Name("SetBindings50/Engine");
BENCHMARK(BM_SetBindings50_StdUnorderedSet)->Name("SetBindings50/StdUnorderedSet");
BENCHMARK(BM_Controllers64_Engine)->Name("Controllers64/Engine");
BENCHMARK(BM_Controllers64_HandWritten)->Name("Controllers64/HandWritten");
BENCHMARK_MAIN();
