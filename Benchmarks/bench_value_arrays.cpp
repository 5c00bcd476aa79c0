// Value array mixing against plain baselines:
// - Accumulate4x256: four mixer inputs of 256 positions, rotations and scales and 64 floats each,
//   accumulated with their weights and finished against the defaults, on SIMD lanes (Engine) against
//   the same arithmetic in plain scalar loops over arrays of floats (ScalarLoop).
// - EulerBind256: 256 rotations written from a clip output through Euler bindings of all six orders
//   (Engine) against the per-value six-order conversion (QuaternionFromEuler).
// - Mixer8: eight clips of 64 float curves as clip playables under an animation mixer, evaluated into a
//   node output in its two passes (Engine), against the eight clips sampled and written into value
//   arrays alone (Sampling8).
// Nothing allocates in the timed loops but the mixer's per-evaluation temporaries.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "Benchmarks/BenchAnimationClasses.h"
#include "Benchmarks/BenchSeededFloatClip.h"
#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Animation/Director/AnimationClipPlayable.h"
#include "Runtime/Animation/Director/AnimationMixerPlayable.h"
#include "Runtime/Animation/Vovoraz/Allocator.h"
#include "Runtime/Animation/Vovoraz/ClipBuilder.h"
#include "Runtime/Animation/Vovoraz/ClipConstantQueries.h"
#include "Runtime/Animation/Vovoraz/ClipSampling.h"
#include "Runtime/Animation/Vovoraz/ClipValueArrays.h"
#include "Runtime/Animation/Vovoraz/MuscleCurveNames.h"
#include "Runtime/Animation/Vovoraz/ValueArray.h"
#include "Runtime/Animation/Vovoraz/ValueArrayOperations.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
using namespace vovoraz;

// Times three pieces of the value array code, each in two variants fed from the same fixed seeds,
// so that a pair differs in method and not in data. Every benchmark builds its inputs and outputs
// before the timed loop and reuses them in it. The accumulate pair shares a round of steps: clear
// the output mask, add the weighted inputs, then finish against the defaults. The mixer pair
// shares one set of compiled clips, built on first use and kept for the process.
constexpr uint32_t kInputs = 4;
constexpr uint32_t kSlots = 256;
constexpr uint32_t kFloats = 64;
constexpr float kWeights[kInputs] = {0.1f, 0.2f, 0.25f, 0.3f}; // below 1 in sum: the defaults fill the rest

// The values of one mix input, seeded; rotations are unit quaternions.
struct InputValues
{
    std::vector<float> positions, rotations, scales, floats;

    // One generator feeds all four vectors, in the order positions, scales, floats, rotations.
    // Reordering the loops would change the values a seed gives. Both accumulate benchmarks build
    // their inputs from seeds 1 to 4 and their defaults from seed 99, so they mix equal numbers.
    explicit InputValues(uint32_t seed)
        : positions(4 * kSlots), rotations(4 * kSlots), scales(4 * kSlots), floats(kFloats)
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> value(-1.0f, 1.0f);
        for (float& f : positions)
            f = value(random);
        // Scales stay between 0.5 and 1.5, so none is zero or negative.
        for (float& f : scales)
            f = 1.0f + 0.5f * value(random);
        for (float& f : floats)
            f = value(random);
        for (uint32_t i = 0; i < kSlots; ++i)
        {
            float* q = &rotations[4 * i];
            float length = 0.0f;
            for (int j = 0; j < 4; ++j)
            {
                q[j] = value(random);
                length += q[j] * q[j];
            }
            // length holds the sum of squares, not the length, so the root is taken here. It must
            // be complete before the first division, which is why summing and dividing are
            // separate loops.
            for (int j = 0; j < 4; ++j)
                q[j] /= std::sqrt(length);
        }
    }
};

// The value array constant of one mix: 256 of each vector kind and 64 floats.
struct MixConstant
{
    std::vector<ValueConstant> entries;
    ValueArrayConstant constant;

    // Entries are grouped by kind, and each one carries its running number, its type and its index
    // within the kind. Entry 256 is therefore quaternion 0, entry 768 is float 0, and the count
    // comes to 3 * 256 + 64 = 832.
    MixConstant()
    {
        const uint32_t types[] = {kPositionValueType, kQuaternionValueType, kScaleValueType};
        for (uint32_t type : types)
            for (uint32_t i = 0; i < kSlots; ++i)
                entries.push_back(ValueConstant{uint32_t(entries.size()), type, i});
        for (uint32_t i = 0; i < kFloats; ++i)
            entries.push_back(ValueConstant{uint32_t(entries.size()), kFloatParameterType, i});
        // The count and the address are taken after the last push_back, because a growing vector
        // moves its storage and an earlier address would dangle.
        constant.m_Count = uint32_t(entries.size());
        constant.m_ValueArray.Set(entries.data());
    }
};

// Copies whole kinds as flat runs of floats, starting at the first x. This relies on each vector
// value in the array being four packed floats, and on the array having been created with at least
// kSlots of each vector kind and kFloats floats, as MixConstant describes.
void Fill(ValueArray& values, const InputValues& input)
{
    std::copy(input.positions.begin(), input.positions.end(), &values.m_PositionValues[0].x);
    std::copy(input.rotations.begin(), input.rotations.end(), &values.m_QuaternionValues[0].x);
    std::copy(input.scales.begin(), input.scales.end(), &values.m_ScaleValues[0].x);
    std::copy(input.floats.begin(), input.floats.end(), values.m_FloatValues.Get());
}

// The arrays are created once and reused by every iteration, so the loop times the clear, four
// accumulations and the finish, without creation or seeding.
void BM_Accumulate4x256_Engine(benchmark::State& state)
{
    memory::HeapAllocator allocator(kMemAnimation);
    const MixConstant mix;
    std::vector<ValueArray*> inputs;
    std::vector<ValueArrayMask*> inputMasks;
    for (uint32_t i = 0; i < kInputs; ++i)
    {
        inputs.push_back(CreateValueArray(mix.constant, allocator));
        Fill(*inputs.back(), InputValues(i + 1));
        inputMasks.push_back(CreateValueArrayMask(mix.constant, allocator));
        // Every input slot is switched on, so the four inputs take part in full, as the scalar
        // variant's allSlots and allFloats do.
        ValueArrayMaskFill(*inputMasks.back(), true);
    }
    ValueArray* defaults = CreateValueArray(mix.constant, allocator);
    Fill(*defaults, InputValues(99));
    ValueArray* output = CreateValueArray(mix.constant, allocator);
    ValueArrayMask* outputMask = CreateValueArrayMask(mix.constant, allocator);
    ValueArrayWeight* outputWeights = CreateValueArrayWeight(mix.constant, allocator);

    for (auto _ : state)
    {
        // Of the output state only the mask is reset per iteration. Values and weights still hold
        // the last round's results, and the cleared mask is what marks them as stale.
        ValueArrayMaskClear(*outputMask);
        for (uint32_t i = 0; i < kInputs; ++i)
            ValueArrayAccumulate(*inputs[i], *inputMasks[i], *output, *outputMask, *outputWeights,
                                 kWeights[i]);
        // Finishing has to follow the last input, because the share of the defaults depends on the
        // total weight gathered per slot.
        ValueArrayFinishAccumulate(defaults, *outputMask, *outputWeights, *output);
        // Reading one result and then clobbering memory keeps the compiler from dropping the
        // stores as unused.
        benchmark::DoNotOptimize(output->m_QuaternionValues[kSlots - 1].w);
        benchmark::ClobberMemory();
    }

    for (uint32_t i = 0; i < kInputs; ++i)
    {
        DestroyValueArray(inputs[i], allocator);
        DestroyValueArrayMask(inputMasks[i], allocator);
    }
    DestroyValueArray(defaults, allocator);
    DestroyValueArray(output, allocator);
    DestroyValueArrayMask(outputMask, allocator);
    DestroyValueArrayWeight(outputWeights, allocator);
}

// The same mix over plain arrays: masks of bools, weights of floats, four floats per vector slot.
struct FlatMix
{
    std::vector<float> positions, rotations, scales, floats;
    // One byte per slot, where a vector of bool would pack bits and add shifting and masking to
    // the plain loops.
    std::vector<uint8_t> positionMask, rotationMask, scaleMask, floatMask;
    std::vector<float> positionWeights, rotationWeights, scaleWeights, floatWeights;

    FlatMix()
        : positions(4 * kSlots), rotations(4 * kSlots), scales(4 * kSlots), floats(kFloats),
          positionMask(kSlots), rotationMask(kSlots), scaleMask(kSlots), floatMask(kFloats),
          positionWeights(kSlots), rotationWeights(kSlots), scaleWeights(kSlots), floatWeights(kFloats)
    {
    }
};

// Adds one input, scaled by w, to the running sum of each slot whose source mask is set. The
// caller clears held before the first input of a round, calls this once per input and then calls
// FinishLanes. lanes is the number of floats per slot: 4 for vectors, 1 for floats. With rotation
// set it must be 4, as the dot product reads four floats.
void AccumulateLanes(const float* source, const std::vector<uint8_t>& sourceMask, float* sum,
                     std::vector<uint8_t>& held, float* weights, uint32_t count, uint32_t lanes,
                     bool rotation, float w)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        if (!sourceMask[i])
            continue;
        const float* s = source + lanes * i;
        float* d = sum + lanes * i;
        // The first input to reach a slot wipes what the previous round left there. That is why
        // clearing the masks is enough between iterations, and why sum and weights need no reset
        // of their own.
        if (!held[i])
        {
            for (uint32_t j = 0; j < lanes; ++j)
                d[j] = 0.0f;
            weights[i] = 0.0f;
            held[i] = 1;
        }
        float sign = 1.0f;
        // q and -q are the same rotation, so an input facing away from the sum is negated before
        // it is added. With a sum of (0, 0, 0, 0.1), a source of (0, 0, 0, -1) and w = 0.2, the
        // dot product is -0.1 and the sum grows to 0.3 instead of cancelling to -0.1. For a slot's
        // first input the sum is zero, so the sign stays 1.
        if (rotation && d[0] * s[0] + d[1] * s[1] + d[2] * s[2] + d[3] * s[3] < 0.0f)
            sign = -1.0f;
        for (uint32_t j = 0; j < lanes; ++j)
            d[j] += sign * w * s[j];
        // The weight grows by w even when the sign was flipped, since it measures how much input
        // the slot received. With kWeights it runs 0.1, 0.3, 0.55, 0.85.
        weights[i] += w;
    }
}

// Turns the raw sums into final values, once per round after the last AccumulateLanes call. Slots
// that no input reached are skipped and keep their old contents, so a reader must consult held. A
// total weight above 1 is not divided out; for rotations the normalising step hides it, for other
// kinds the sum stays as it is.
void FinishLanes(const float* defaults, const std::vector<uint8_t>& held, const float* weights, float* sum,
                 uint32_t count, uint32_t lanes, bool rotation)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        if (!held[i])
            continue;
        float* d = sum + lanes * i;
        // The defaults supply whatever weight is missing. A total of 0.85 adds 0.15 of the default
        // value, and a total of 1 or more adds nothing.
        if (weights[i] < 1.0f)
        {
            const float* f = defaults + lanes * i;
            float sign = 1.0f;
            // The default rotation is brought to the same side as the sum, for the same reason as
            // the inputs were.
            if (rotation && d[0] * f[0] + d[1] * f[1] + d[2] * f[2] + d[3] * f[3] < 0.0f)
                sign = -1.0f;
            for (uint32_t j = 0; j < lanes; ++j)
                d[j] += sign * (1.0f - weights[i]) * f[j];
        }
        // A weighted sum of unit quaternions is in general shorter than 1, so it is scaled back to
        // unit length.
        if (rotation)
        {
            const float squared = d[0] * d[0] + d[1] * d[1] + d[2] * d[2] + d[3] * d[3];
            if (squared > 1e-30f)
            {
                const float r = 1.0f / std::sqrt(squared);
                for (uint32_t j = 0; j < 4; ++j)
                    d[j] *= r;
            }
            else
            {
                // A sum that has cancelled to almost nothing has no usable direction, and dividing
                // by its length would blow up, so the slot becomes the identity rotation.
                d[0] = d[1] = d[2] = 0.0f;
                d[3] = 1.0f;
            }
        }
    }
}

// Runs the same round as the engine variant, one kind at a time. Only rotations pass true for the
// sign handling and normalising, and floats pass one lane instead of four.
void BM_Accumulate4x256_ScalarLoop(benchmark::State& state)
{
    std::vector<InputValues> inputs;
    for (uint32_t i = 0; i < kInputs; ++i)
        inputs.emplace_back(i + 1);
    const InputValues defaults(99);
    const std::vector<uint8_t> allSlots(kSlots, 1), allFloats(kFloats, 1);
    FlatMix out;

    for (auto _ : state)
    {
        // Assigning a vector its existing size reuses its storage, so these resets write bytes but
        // do not allocate.
        out.positionMask.assign(kSlots, 0);
        out.rotationMask.assign(kSlots, 0);
        out.scaleMask.assign(kSlots, 0);
        out.floatMask.assign(kFloats, 0);
        for (uint32_t i = 0; i < kInputs; ++i)
        {
            const InputValues& in = inputs[i];
            const float w = kWeights[i];
            AccumulateLanes(in.positions.data(), allSlots, out.positions.data(), out.positionMask,
                            out.positionWeights.data(), kSlots, 4, false, w);
            AccumulateLanes(in.rotations.data(), allSlots, out.rotations.data(), out.rotationMask,
                            out.rotationWeights.data(), kSlots, 4, true, w);
            AccumulateLanes(in.scales.data(), allSlots, out.scales.data(), out.scaleMask,
                            out.scaleWeights.data(), kSlots, 4, false, w);
            AccumulateLanes(in.floats.data(), allFloats, out.floats.data(), out.floatMask,
                            out.floatWeights.data(), kFloats, 1, false, w);
        }
        FinishLanes(defaults.positions.data(), out.positionMask, out.positionWeights.data(),
                    out.positions.data(), kSlots, 4, false);
        FinishLanes(defaults.rotations.data(), out.rotationMask, out.rotationWeights.data(),
                    out.rotations.data(), kSlots, 4, true);
        FinishLanes(defaults.scales.data(), out.scaleMask, out.scaleWeights.data(), out.scales.data(), kSlots,
                    4, false);
        FinishLanes(defaults.floats.data(), out.floatMask, out.floatWeights.data(), out.floats.data(),
                    kFloats, 1, false);
        // Index 4 * 256 - 1 = 1023 is the w of rotation 255, the same element the engine variant
        // reads.
        benchmark::DoNotOptimize(out.rotations[4 * kSlots - 1]);
        benchmark::ClobberMemory();
    }
}

// 256 rotations each bound to three Euler curves (degrees), the orders cycling through all six.
struct EulerOutput
{
    std::vector<float> curves;
    std::vector<int16_t> none, eulers, orders;

    // Rotation i reads three consecutive curves starting at 3 * i, so rotation 2 uses curves 6, 7
    // and 8. The largest start is 765, which fits the 16-bit index. The order is i modulo the
    // order count, so with six orders rotation 7 uses order 1. none holds -1 in each place where a
    // quaternion curve index would go.
    EulerOutput() : curves(3 * kSlots), none(kSlots, -1), eulers(kSlots), orders(kSlots)
    {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> degrees(-180.0f, 180.0f);
        for (float& f : curves)
            f = degrees(random);
        for (uint32_t i = 0; i < kSlots; ++i)
        {
            eulers[i] = static_cast<int16_t>(3 * i);
            orders[i] = static_cast<int16_t>(i % kEulerOrderCount);
        }
    }
};

// The value array constant holds quaternions only, so the binding call has no other kind to write.
// Both Euler variants build EulerOutput with its fixed seed and so convert the same angles in the
// same orders.
void BM_EulerBind256_Engine(benchmark::State& state)
{
    memory::HeapAllocator allocator(kMemAnimation);
    const EulerOutput clip;
    ValueArrayConstant* constant = CreateValueArrayConstant(kQuaternionValueType, kSlots, allocator);
    ValueArray* defaults = CreateValueArray(*constant, allocator);
    ValueArray* values = CreateValueArray(*constant, allocator);
    ValueArrayMask* mask = CreateValueArrayMask(*constant, allocator);
    ClipValueBindings bindings;
    bindings.m_CurveCount = 3 * kSlots;
    bindings.m_QuaternionCount = kSlots;
    // The bindings take addresses inside the vectors of clip, which therefore has to outlive the
    // loop and must not be resized.
    bindings.m_QuaternionCurves = clip.none.data();
    bindings.m_EulerCurves = clip.eulers.data();
    bindings.m_EulerOrders = clip.orders.data();
    for (auto _ : state)
    {
        ValueArrayFromClipOutput(*defaults, clip.curves.data(), bindings, 4, *values, *mask, false, nullptr);
        benchmark::DoNotOptimize(values->m_QuaternionValues[kSlots - 1].w);
        benchmark::ClobberMemory();
    }
    DestroyValueArrayMask(mask, allocator);
    DestroyValueArray(values, allocator);
    DestroyValueArray(defaults, allocator);
    DestroyValueArrayConstant(constant, allocator);
}

// The same rotations through the per-value six-order conversion, written into plain slots.
void BM_EulerBind256_QuaternionFromEuler(benchmark::State& state)
{
    const EulerOutput clip;
    std::vector<Quaternionf> slots(kSlots);
    std::vector<uint8_t> mask(kSlots);
    for (auto _ : state)
    {
        for (uint32_t i = 0; i < kSlots; ++i)
        {
            const float* e = &clip.curves[clip.eulers[i]];
            // The factor is pi / 180: the curves are in degrees and the conversion is given
            // radians, so 180 becomes about 3.14159.
            QuaternionFromEuler(slots[i], Vector3f(e[0], e[1], e[2]) * 0.017453292f, clip.orders[i]);
            mask[i] = 1;
        }
        benchmark::DoNotOptimize(slots[kSlots - 1].w);
        benchmark::ClobberMemory();
    }
}

// --- Mixer8 -------------------------------------------------------------------------------------------

constexpr uint32_t kMixClips = 8;
constexpr uint32_t kMixCurves = 64;
constexpr float kMixStep = 1.0f / 60.0f;

// Eight compiled clips of 64 float curves (five seeded keys over 1 s), bound to floats 0..63, with the
// engine objects the clip playables name.
class MixClips
{
public:
    // The animation classes are initialised before the first clip object is produced from its
    // runtime type. The value array constant comes before the defaults, which are laid out from
    // it.
    MixClips()
    {
        InitBenchAnimationClasses(false);
        values = CreateValueArrayConstant(kFloatParameterType, kMixCurves, heap);
        defaults = CreateValueArray(*values, heap);
        std::mt19937 random(11);
        for (uint32_t i = 0; i < kMixCurves; ++i)
            curveIndices[i] = int16_t(i);
        for (uint32_t c = 0; c < kMixClips; ++c)
        {
            // The generator runs on from clip to clip, so the eight clips get different keys, yet
            // the same ones in every process.
            constants[c] = BuildSeededFloatClip(random, kMixCurves, chained);
            clips[c] = static_cast<AnimationClip*>(ProduceObjectFromType(
                nullptr, AnimationClip::GetClassRuntimeType(), 0, kMemAnimation, kCreateObjectDefault));
            AnimatorClipEntry& entry = entries[c];
            entry.m_Clip = clips[c];
            entry.m_Constant = constants[c];
            entry.m_CurveCount = ClipCurveCount(*constants[c]);
            entry.m_Bindings.m_CurveCount = entry.m_CurveCount;
            entry.m_Bindings.m_FloatCount = kMixCurves;
            // The clips share one index table in which float i reads curve i, so it has to be
            // filled before sampling and stay alive as long as the entries.
            entry.m_Bindings.m_FloatCurves = curveIndices;
        }
        constant.m_Values = values;
        constant.m_DefaultValues = defaults;
        constant.m_Clips = entries;
        constant.m_ClipCount = kMixClips;
    }
    // heap is a member, so it is still alive while this body returns the two arrays to it. They go
    // in reverse order of creation.
    ~MixClips()
    {
        DestroyValueArray(defaults, heap);
        DestroyValueArrayConstant(values, heap);
    }

    // The two allocators are declared first and so are destroyed after the other members. heap
    // serves the value arrays and what the benchmarks create and destroy per run, while chained
    // takes the built clips.
    memory::HeapAllocator heap{kMemAnimation};
    memory::ChainedAllocator chained{kMemAnimation};
    ValueArrayConstant* values = nullptr;
    ValueArray* defaults = nullptr;
    int16_t curveIndices[kMixCurves] = {};
    ClipMuscleConstant* constants[kMixClips] = {};
    AnimationClip* clips[kMixClips] = {};
    AnimatorClipEntry entries[kMixClips];
    AnimatorBindingConstant constant;
};

// The first caller pays for the build, before its timed loop starts. Both mixer variants get the
// same object, so they sample identical clips.
MixClips& SharedMixClips()
{
    static MixClips* clips = new MixClips(); // kept for the process: the object tables stay up
    return *clips;
}

// Advances by one step and wraps past the one-second clip end, keeping the remainder instead of
// restarting at zero: 0.995 becomes about 1.0117 and then 0.0117. A time of exactly 1 is kept, so
// results lie above 0 and at most at 1.
float NextMixTime(float time)
{
    time += kMixStep;
    return time > 1.0f ? time - 1.0f : time;
}

// The library may call this function several times while it settles on an iteration count, so each
// call builds its own graph, nodes and output and tears them down again. Only the shared clips
// persist.
void BM_Mixer8_Engine(benchmark::State& state)
{
    MixClips& mix = SharedMixClips();
    PlayableGraph* graph = PlayableGraph::Create("bench").Resolve();
    AnimationMixerPlayable* mixer = CreateAnimationMixerPlayable(*graph, kMixClips);
    AnimationClipPlayable* nodes[kMixClips];
    for (uint32_t c = 0; c < kMixClips; ++c)
    {
        nodes[c] = CreateAnimationClipPlayable(*graph, mix.clips[c]);
        graph->Connect(nodes[c], 0, mixer, int32_t(c));
        // Eight equal weights of 0.125 add up to exactly 1.
        mixer->SetInputWeight(int32_t(c), 1.0f / kMixClips);
        nodes[c]->AllocateMemory(mix.constant);
    }
    // The mixer and the clip nodes get their memory from the same constant that is later passed to
    // both evaluation passes, so their layouts agree with it.
    mixer->AllocateMemory(mix.constant);
    AnimationNodeOutput* output = CreateAnimationNodeOutput(*mix.values, false, false, false, mix.heap);
    AnimationFrameTime frame;
    AnimationPlayableEvaluationInput input;
    input.m_Time = &frame;
    float time = 0.0f;
    for (auto _ : state)
    {
        time = NextMixTime(time);
        // The time is set on each node directly and frame is never changed, so the loop measures
        // evaluation without any graph update.
        for (AnimationClipPlayable* node : nodes)
            node->SetTime(time);
        // Both passes write into the same output, with root motion first and the remaining values
        // second.
        mixer->EvaluateRootMotion(mix.constant, input, *output);
        mixer->Evaluate(mix.constant, input, *output);
        benchmark::DoNotOptimize(output->m_Values->m_FloatValues[kMixCurves - 1]);
        benchmark::ClobberMemory();
    }
    DestroyAnimationNodeOutput(output, mix.heap);
    DestroyDirectorManager();
}

// Gives the cost of sampling without a graph or any blending, so the gap to the engine variant is
// roughly what the playables and the mix add. Each clip has its own sampling memory, output and
// value array, as sharing them would mix state between clips.
void BM_Mixer8_Sampling8(benchmark::State& state)
{
    MixClips& mix = SharedMixClips();
    ClipMemory* memories[kMixClips];
    ClipOutput* outputs[kMixClips];
    ValueArray* values[kMixClips];
    ValueArrayMask* masks[kMixClips];
    for (uint32_t c = 0; c < kMixClips; ++c)
    {
        const Clip& clip = *mix.constants[c]->m_Clip.Get();
        memories[c] = ClipSampleCacheCreate(clip, mix.heap);
        outputs[c] = ClipOutputCreate(clip, mix.heap);
        values[c] = CreateValueArray(*mix.values, mix.heap);
        masks[c] = CreateValueArrayMask(*mix.values, mix.heap);
    }
    float time = 0.0f;
    for (auto _ : state)
    {
        time = NextMixTime(time);
        for (uint32_t c = 0; c < kMixClips; ++c)
        {
            ClipSample(*mix.constants[c]->m_Clip.Get(), *memories[c], time, outputs[c]->m_Values);
            // Reads the curve values that ClipSample has just written, so the two calls cannot be
            // swapped. The floats-only form is enough because these clips bind nothing else.
            ValueArrayFloatsFromClipOutput(*mix.defaults, outputs[c]->m_Values, mix.entries[c].m_Bindings,
                                           *values[c], *masks[c], false, nullptr);
        }
        benchmark::DoNotOptimize(values[kMixClips - 1]->m_FloatValues[kMixCurves - 1]);
        benchmark::ClobberMemory();
    }
    for (uint32_t c = 0; c < kMixClips; ++c)
    {
        ClipSampleCacheDestroy(memories[c], mix.heap);
        ClipOutputDestroy(outputs[c], mix.heap);
        DestroyValueArray(values[c], mix.heap);
        DestroyValueArrayMask(masks[c], mix.heap);
    }
}

} // namespace

// The part before the slash is common to a pair, so a name filter such as Mixer8 selects both of
// its variants.
BENCHMARK(BM_Accumulate4x256_Engine)->Name("Accumulate4x256/Engine");
BENCHMARK(BM_Accumulate4x256_ScalarLoop)->Name("Accumulate4x256/ScalarLoop");
BENCHMARK(BM_EulerBind256_Engine)->Name("EulerBind256/Engine");
BENCHMARK(BM_EulerBind256_QuaternionFromEuler)->Name("EulerBind256/QuaternionFromEuler");
BENCHMARK(BM_Mixer8_Engine)->Name("Mixer8/Engine");
BENCHMARK(BM_Mixer8_Sampling8)->Name("Mixer8/Sampling8");
BENCHMARK_MAIN();
