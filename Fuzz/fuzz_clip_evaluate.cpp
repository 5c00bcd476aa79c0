// Feeds arbitrary bytes to the evaluation of a clip constant: the constant is read through its own
// reader (the first byte's bit 0 picks the type-checked read against the constant's type tree, else the
// streamed read) and, when its checks accept it, sampled at six times taken from the input (NaN,
// infinities, huge values and backward jumps included), then evaluated through the root motion and,
// when bit 1 asks for a humanoid, the human pose, with the root-motion input from the bytes (bits 2 to
// 4: mirror, accumulated cycles, start offset kept). Input: the mode byte, 40 bytes of parameters
// (ten floats: six sampling times, the current and previous normalized time, the speed and the cycle
// offset), then the stored constant. The sampled values are then written into a value array through
// bindings made from the mode byte (bit 5: gated by the mask being written), and the clip plays as two
// clip playables under an animation mixer and under a layer mixer, with weights, times and speeds from
// the parameters, the second layer's skeleton mask and additive flag from bits 6 and 7, root curves
// (bit 2), root motion (bit 3) and the curve count taken from the bindings (bit 4). Any crash, hang or
// sanitizer report is a finding; refusals are normal.
//
// CLIP_EVALUATE_SEED_DIR=DIR writes the seed corpus (constants compiled by the clip builder from a
// generic clip, a root-motion clip and a looping humanoid clip, in both read modes) into DIR and exits.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Animation/Director/AnimationClipPlayable.h"
#include "Runtime/Animation/Director/AnimationLayerMixerPlayable.h"
#include "Runtime/Animation/Director/AnimationMixerPlayable.h"
#include "Runtime/Animation/Vovoraz/ClipBuilder.h"
#include "Runtime/Animation/Vovoraz/ClipConstantQueries.h"
#include "Runtime/Animation/Vovoraz/ClipHumanPose.h"
#include "Runtime/Animation/Vovoraz/ClipMuscleConstant.h"
#include "Runtime/Animation/Vovoraz/ClipRootMotion.h"
#include "Runtime/Animation/Vovoraz/ClipSampling.h"
#include "Runtime/Animation/Vovoraz/ClipValueArrays.h"
#include "Runtime/Animation/Vovoraz/GenericBinding.h"
#include "Runtime/Animation/Vovoraz/MuscleCurveNames.h"
#include "Runtime/Animation/Vovoraz/Skeleton.h"
#include "Runtime/Animation/Vovoraz/ValueArrayOperations.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTreeReader.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
using namespace vovoraz;
using memory::ChainedAllocator;

constexpr size_t kParameterBytes = 40;
constexpr uint8_t kCheckedRead = 1 << 0;
constexpr uint8_t kHumanoid = 1 << 1;
constexpr uint8_t kMirror = 1 << 2;
constexpr uint8_t kAccumulate = 1 << 3;
constexpr uint8_t kKeepStartOffset = 1 << 4;
constexpr uint8_t kGateByMask = 1 << 5;
constexpr uint8_t kLayerMask = 1 << 6;
constexpr uint8_t kAdditiveLayer = 1 << 7;

TypeTree* g_Tree = nullptr;
// The engine objects the clip playables name, made once.
AnimationClip* g_Clips[4] = {};

void ReadStreamed(const dynamic_array<uint8_t>& bytes, ClipMuscleConstant& value, ChainedAllocator& allocator)
{
    MemoryCacheReader backend(bytes);
    StreamedBinaryRead reader;
    reader.SetUserData(&allocator);
    reader.GetCachedReader().InitAt(&backend, 0, bytes.size());
    value.Transfer(reader);
}

void ReadChecked(const dynamic_array<uint8_t>& bytes, ClipMuscleConstant& value, ChainedAllocator& allocator)
{
    MemoryCacheReader backend(bytes);
    TypeTreeReader reader;
    reader.SetUserData(&allocator);
    reader.Init(TypeTreeRoot(*g_Tree), &backend, 0, static_cast<int64_t>(bytes.size()), 0, kMemTempAlloc);
    reader.Transfer(value, "Base");
}

AnimationCurve Ramp(float from, float to)
{
    AnimationCurve curve;
    Keyframe first(0.0f, from);
    first.outSlope = to - from;
    Keyframe last(1.0f, to);
    last.inSlope = to - from;
    curve.m_Curve.push_back(first);
    curve.m_Curve.push_back(last);
    return curve;
}

GenericBinding SlotBinding(int slot)
{
    GenericBinding binding;
    binding.typeID = kBindingAnimatorClassID;
    binding.customType = kMuscleBindingType;
    binding.attribute = static_cast<uint32_t>(slot);
    return binding;
}

// A constant compiled by the clip builder from curves on the given humanoid slots (ramps, one of them
// flat), with a generic float curve beside them, and its derived values.
std::vector<uint8_t> CompiledSeed(const std::vector<int>& slots, bool loop, bool humanoid)
{
    std::vector<AnimationCurve> curves;
    for (size_t i = 0; i < slots.size(); ++i)
        curves.push_back(i == 1 ? Ramp(0.5f, 0.5f) : Ramp(float(i) * 0.1f, 1.0f - float(i) * 0.05f));
    const AnimationCurve generic = Ramp(2.0f, -1.0f);
    ClipBuilder builder;
    for (size_t i = 0; i < slots.size(); ++i)
        AddFloatCurve(curves[i], SlotBinding(slots[i]), builder, false);
    GenericBinding binding;
    CreateGenericBinding(GenericBindingContext(), "Body", 114, PPtr<Object>(), "m_Alpha", false, binding);
    AddFloatCurve(generic, binding, builder, false);
    FuzzRequire(PrepareClipBuilder(builder));
    ChainedAllocator allocator(kMemDefault);
    dynamic_array<GenericBinding> bindings(kMemTempAlloc);
    dynamic_array<PPtr<Object>> objects(kMemTempAlloc);
    ClipMuscleConstant* constant = BuildClip(builder, allocator, bindings, objects);
    FuzzRequire(constant != nullptr);
    constant->m_LoopTime = loop;
    constant->m_LoopBlend = loop;
    ClipComputeStartStopValues(*constant, humanoid);
    ClipComputeAverageSpeed(*constant, 20);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    FuzzRequire(WriteValueToMemory(*constant, bytes));
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

void WriteSeeds(const char* folder)
{
    const float parameters[10] = {0.0f, 0.25f, 0.5f, 0.1f, 1.5f, 1.0f, 0.6f, 0.5f, 1.0f, 0.0f};
    struct Seed
    {
        std::vector<int> slots;
        bool loop;
        uint8_t mode;
    };
    const Seed seeds[] = {
        {{}, false, 0},
        {{0, 1, 2, 3, 4, 5, 6}, true, kAccumulate},
        {{7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 45, 60, 100}, true, kHumanoid | kMirror}};
    int index = 0;
    for (const Seed& seed : seeds)
    {
        const std::vector<uint8_t> constant =
            CompiledSeed(seed.slots, seed.loop, (seed.mode & kHumanoid) != 0);
        std::vector<uint8_t> input(kParameterBytes);
        std::memcpy(input.data(), parameters, kParameterBytes);
        input.insert(input.end(), constant.begin(), constant.end());
        FuzzWriteSeed(folder, index++, seed.mode, input);
        FuzzWriteSeed(folder, index++, static_cast<uint8_t>(seed.mode | kCheckedRead), input);
    }
}

// The root motion and, for a humanoid, the human pose at the input's times.
void EvaluateMotion(const ClipMuscleConstant& constant, const float* parameters, uint8_t mode,
                    const float* previous, const float* current)
{
    ClipRootMotionInput input;
    input.m_Time = parameters[6];
    input.m_PreviousTime = parameters[7];
    input.m_Speed = parameters[8];
    input.m_CycleOffset = parameters[9];
    input.m_Mirror = (mode & kMirror) != 0;
    input.m_AccumulateCycles = (mode & kAccumulate) != 0;
    input.m_RemoveStartOffset = (mode & kKeepStartOffset) == 0;
    const bool humanoid = (mode & kHumanoid) != 0;
    RootMotionResult result;
    xform references[kReferenceCount];
    EvaluateClipRootMotion(constant, input, previous, current, result, humanoid, references);
    if (!humanoid)
        return;
    HumanPose pose{};
    ClipEvaluateHumanPose(constant, input, current, result, pose);
    volatile float sink = pose.m_DoFArray[0] + result.m_Velocity.x + ClipLoopBlendWeight(constant, input);
    (void)sink;
}
// Bindings of six values of each kind made from a salt: curve indices reach from -2 to three past the
// output (unbound, in range and out of it alike), quaternions alternate with Euler rotations of every
// order, ints take the value or a small reference table.
struct FuzzBindings
{
    static constexpr uint32_t kEach = 6;
    int16_t positions[kEach], quaternions[kEach], eulers[kEach], orders[kEach], scales[kEach], floats[kEach],
        ints[kEach], kinds[kEach];
    int32_t table[3] = {11, 22, 33};
    ClipValueBindings bindings;
    std::vector<ValueConstant> entries;
    ValueArrayConstant constant;

    FuzzBindings(uint32_t curveCount, uint32_t salt)
    {
        for (uint32_t k = 0; k < kEach; ++k)
        {
            const auto pick = [&](uint32_t s)
            { return static_cast<int16_t>(static_cast<int32_t>((k * 7 + s + salt) % (curveCount + 6)) - 2); };
            positions[k] = pick(1);
            quaternions[k] = k % 2 == 0 ? pick(2) : int16_t{-1};
            eulers[k] = pick(3);
            orders[k] = static_cast<int16_t>((k + salt) % 7); // 6 is no order
            scales[k] = pick(4);
            floats[k] = pick(5);
            ints[k] = pick(6);
            kinds[k] = static_cast<int16_t>(k % 2);
        }
        bindings.m_CurveCount = curveCount;
        bindings.m_PositionCount = kEach;
        bindings.m_PositionCurves = positions;
        bindings.m_QuaternionCount = kEach;
        bindings.m_QuaternionCurves = quaternions;
        bindings.m_EulerCurves = eulers;
        bindings.m_EulerOrders = orders;
        bindings.m_ScaleCount = kEach;
        bindings.m_ScaleCurves = scales;
        bindings.m_FloatCount = kEach;
        bindings.m_FloatCurves = floats;
        bindings.m_IntCount = kEach;
        bindings.m_IntCurves = ints;
        bindings.m_IntKinds = kinds;
        bindings.m_ReferenceTable = table;
        bindings.m_ReferenceCount = 3;
        for (uint32_t type : {kPositionValueType, kQuaternionValueType, kScaleValueType, kFloatParameterType,
                              kIntParameterType})
            for (uint32_t i = 0; i < kEach; ++i)
                entries.push_back(ValueConstant{uint32_t(entries.size()), type, i});
        constant.m_Count = static_cast<uint32_t>(entries.size());
        constant.m_ValueArray.Set(entries.data());
    }
    FuzzBindings(const FuzzBindings&) = delete;
    FuzzBindings& operator=(const FuzzBindings&) = delete;
};

// The sampled values written into a value array through bindings made from the mode byte.
void WriteValueArray(const float* output, uint32_t curveCount, uint8_t mode)
{
    const FuzzBindings fuzz(curveCount, mode);
    memory::HeapAllocator heap(kMemTempAlloc);
    ValueArray* defaults = CreateValueArray(fuzz.constant, heap);
    ValueArray* values = CreateValueArray(fuzz.constant, heap);
    ValueArrayMask* mask = CreateValueArrayMask(fuzz.constant, heap);
    if (defaults != nullptr && values != nullptr && mask != nullptr)
    {
        ValueArrayFromClipOutput(*defaults, output, fuzz.bindings, sizeof(int32_t), *values, *mask, false,
                                 (mode & kGateByMask) != 0 ? mask : nullptr);
        volatile float sink =
            values->m_QuaternionValues[0].w + values->m_FloatValues[FuzzBindings::kEach - 1];
        (void)sink;
    }
    DestroyValueArrayMask(mask, heap);
    DestroyValueArray(values, heap);
    DestroyValueArray(defaults, heap);
}

void StartObjects()
{
    InitializeRuntimeStatics();
    FuzzRequire(CreateObjectTablesAndTypeRegistry());
    FuzzRequire(EditorExtension::RegisterClass("Core"));
    FuzzRequire(NamedObject::RegisterClass("Core"));
    FuzzRequire(Motion::RegisterMotionClass("Animation"));
    FuzzRequire(AnimationClip::RegisterAnimationClipClass("Animation"));
    InitializeAllRuntimeTypes();
    InitializeMessageHandler(GetMessageHandler(), Object::GetClassRuntimeType());
    CallRuntimeTypeInitializers();
    ResolveMessageHandlers(GetMessageHandler());
    for (AnimationClip*& clip : g_Clips)
    {
        clip = static_cast<AnimationClip*>(ProduceObjectFromType(
            nullptr, AnimationClip::GetClassRuntimeType(), 0, kMemAnimation, kCreateObjectDefault));
        FuzzRequire(clip != nullptr);
    }
}

// Two clip nodes of the constant (clip objects `first` and first + 1) at the parameters' times, speed and
// cycle offset.
void AddClipInputs(PlayableGraph& graph, Playable& parent, int first, const float* parameters, uint8_t mode)
{
    for (int i = 0; i < 2; ++i)
    {
        AnimationClipPlayable* clip = graph.CreatePlayableOf<AnimationClipPlayable>();
        FuzzRequire(clip != nullptr);
        clip->SetClip(g_Clips[first + i]);
        clip->SetTime(parameters[i]);
        clip->SetPreviousTime(parameters[2 + i]);
        clip->SetClipSpeed(parameters[8]);
        clip->SetCycleOffset(parameters[9]);
        clip->SetWriteDefaultValues((mode & (1 << i)) != 0);
        graph.Connect(clip, 0, &parent, i);
    }
}

void EvaluateTree(AnimationPlayable& root, const AnimatorBindingConstant& constant,
                  const ValueArrayMask* gate, float deltaTime)
{
    for (Playable* node = root.GetGraph()->GetFirstPlayable(); node != nullptr; node = node->m_ListNext)
        if (AnimationPlayable* animation = dynamic_cast<AnimationPlayable*>(node))
            animation->AllocateMemory(constant);
    memory::HeapAllocator heap(kMemTempAlloc);
    AnimationNodeOutput* output =
        CreateAnimationNodeOutput(*constant.m_Values, constant.Motion(), false, false, heap);
    if (output == nullptr)
        return;
    AnimationFrameTime time;
    time.m_DeltaTime = deltaTime;
    AnimationPlayableEvaluationInput input;
    input.m_Time = &time;
    input.m_ValuesMask = gate;
    for (int pass = 0; pass < 2; ++pass)
    {
        root.EvaluateRootMotion(constant, input, *output);
        root.Evaluate(constant, input, *output);
    }
    volatile float sink = output->m_Values->m_FloatValues[0] + output->m_Values->m_QuaternionValues[0].w;
    (void)sink;
    DestroyAnimationNodeOutput(output, heap);
}

// The clip as two inputs of a mixer and of a layer mixer, bound through two sets of bindings.
void MixClip(const ClipMuscleConstant& clipConstant, uint32_t curveCount, const float* parameters,
             uint8_t mode)
{
    const FuzzBindings first(curveCount, mode);
    const FuzzBindings second(curveCount, mode + 3u);
    memory::HeapAllocator heap(kMemTempAlloc);
    ValueArray* defaults = CreateValueArray(first.constant, heap);
    ValueArrayMask* gate = CreateValueArrayMask(first.constant, heap);
    if (defaults != nullptr && gate != nullptr)
    {
        ValueArrayMaskFill(*gate, true);
        AnimatorClipEntry entries[4];
        for (int i = 0; i < 4; ++i)
        {
            entries[i].m_Clip = g_Clips[i];
            entries[i].m_Constant = &clipConstant;
            entries[i].m_CurveCount = curveCount;
            entries[i].m_Bindings = i % 2 == 0 ? first.bindings : second.bindings;
        }
        std::vector<AnimatorGenericBinding> generic;
        for (const ValueConstant& value : first.entries)
            generic.push_back(
                AnimatorGenericBinding{value.m_ID % 3, value.m_Type, int32_t(value.m_Index), 0, 0});
        AnimatorBindingConstant constant;
        constant.m_Values = &first.constant;
        constant.m_DefaultValues = defaults;
        constant.m_GenericBindings = generic.data();
        constant.m_GenericBindingCount = uint32_t(generic.size());
        constant.m_Clips = entries;
        constant.m_ClipCount = 4;
        const bool rootCurves = (mode & kMirror) != 0;
        constant.m_RootPositionIndex = rootCurves ? 0 : -1;
        constant.m_RootRotationIndex = rootCurves ? 1 : -1;
        constant.m_RootScaleIndex = rootCurves ? 2 : -1;
        constant.m_HasRootMotionCurves = rootCurves;
        constant.m_RootMotion = (mode & kAccumulate) != 0;
        constant.m_BindingsRootMotion = (mode & kKeepStartOffset) != 0;

        PlayableGraph* graph = PlayableGraph::Create("fuzz").Resolve();
        FuzzRequire(graph != nullptr);
        AnimationMixerPlayable* mixer = CreateAnimationMixerPlayable(*graph, 2);
        AnimationLayerMixerPlayable* layers = CreateAnimationLayerMixerPlayable(*graph, 2);
        FuzzRequire(mixer != nullptr && layers != nullptr);
        AddClipInputs(*graph, *mixer, 0, parameters, mode);
        AddClipInputs(*graph, *layers, 2, parameters, mode);
        mixer->SetInputWeight(0, parameters[6]);
        mixer->SetInputWeight(1, parameters[7]);
        layers->SetInputWeight(0, parameters[4]);
        layers->SetInputWeight(1, parameters[5]);
        layers->SetLayerAdditive(1, (mode & kAdditiveLayer) != 0);
        if ((mode & kLayerMask) != 0)
        {
            const SkeletonMaskElement elements[2] = {{0u, parameters[4]}, {1u, 1.0f}};
            SkeletonMask* mask = CreateSkeletonMask(2, elements, heap);
            if (mask != nullptr)
                layers->SetLayerMask(1, AnimationPlayableEvaluationInput::FullBodyMask(), mask);
            DestroySkeletonMask(mask, heap);
        }
        const ValueArrayMask* inputGate = (mode & kGateByMask) != 0 ? gate : nullptr;
        EvaluateTree(*mixer, constant, inputGate, parameters[5]);
        EvaluateTree(*layers, constant, inputGate, parameters[5]);
        // Shrinking drops the masked layer; its mask goes with it.
        layers->SetInputCount(1);
        EvaluateTree(*layers, constant, inputGate, parameters[5]);
        DestroyDirectorManager();
    }
    DestroyValueArrayMask(gate, heap);
    DestroyValueArray(defaults, heap);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetConsoleHook(&FuzzQuietConsole);
    InitMuscleCurveNames();
    StartObjects();
    FuzzWriteSeedsIfAsked("CLIP_EVALUATE_SEED_DIR", WriteSeeds);
    g_Tree = new TypeTree();
    ChainedAllocator scratch(kMemTempAlloc);
    BuildTypeTreeOf(*CreateClipMuscleConstant(scratch), "Base", *g_Tree, 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 + kParameterBytes)
        return 0;
    const uint8_t mode = data[0];
    float parameters[10];
    std::memcpy(parameters, data + 1, kParameterBytes);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 1 + kParameterBytes, data + size);

    ChainedAllocator allocator(kMemDefault);
    ClipMuscleConstant* constant = CreateClipMuscleConstant(allocator);
    FuzzRequire(constant != nullptr);
    if ((mode & kCheckedRead) != 0)
        ReadChecked(bytes, *constant, allocator);
    else
        ReadStreamed(bytes, *constant, allocator);
    if (FindClipMuscleConstantFault(*constant) != nullptr || constant->m_Clip.Get() == nullptr)
        return 0;

    const Clip& clip = *constant->m_Clip.Get();
    memory::HeapAllocator heap(kMemTempAlloc);
    ClipMemory* memory = ClipSampleCacheCreate(clip, heap);
    ClipOutput* previous = ClipOutputCreate(clip, heap);
    ClipOutput* current = ClipOutputCreate(clip, heap);
    if (memory != nullptr && previous != nullptr && current != nullptr)
    {
        // The checks made sure every slot the index table names is a value the clip produces.
        for (int i = 0; i < 6; ++i)
            ClipSample(clip, *memory, parameters[i], (i % 2 == 0 ? previous : current)->m_Values);
        EvaluateMotion(*constant, parameters, mode, previous->m_Values, current->m_Values);
        WriteValueArray(current->m_Values, current->m_Count, mode);
        MixClip(*constant, current->m_Count, parameters, mode);
    }
    ClipOutputDestroy(current, heap);
    ClipOutputDestroy(previous, heap);
    ClipSampleCacheDestroy(memory, heap);
    return 0;
}
