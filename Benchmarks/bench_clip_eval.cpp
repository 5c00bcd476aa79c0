// Clip evaluation against plain baselines:
// - Sample200: sampling a 200-curve clip the clip builder compiled, stepping forward 1/60 s, through
//   the key stream (Engine) against a per-curve upper_bound search and a Hermite segment on every
//   call (KeyframeLoop, bench_curves' reference);
// - RootMotion: the root motion of a looping, loop-blended humanoid clip (Engine) against the same
//   algebra written over glm (Glm);
// - PoseAccumulate8: eight weighted accumulations of human poses and the end (Engine) against plain
//   loops over the same floats (FloatLoop).
// Sampling allocates nothing per call: the cache and outputs are made before the timed loops.

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchKeyframeReference.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "Runtime/Animation/Vovoraz/ClipBuilder.h"
#include "Runtime/Animation/Vovoraz/ClipConstantQueries.h"
#include "Runtime/Animation/Vovoraz/ClipRootMotion.h"
#include "Runtime/Animation/Vovoraz/ClipSampling.h"
#include "Runtime/Animation/Vovoraz/GenericBinding.h"
#include "Runtime/Animation/Vovoraz/HumanPoseOperations.h"
#include "Runtime/Animation/Vovoraz/MuscleCurveNames.h"
#include "Runtime/Animation/Vovoraz/Xform.h"

namespace
{
using namespace vovoraz;

// Workload shared by the sampling benchmarks, so that the engine and the plain loop evaluate the
// same curves at the same times. Each pair in this file follows that pattern: inputs are built
// from a fixed seed before the timed loop, and one result is handed to DoNotOptimize so that the
// work is kept.
constexpr int kCurveCount = 200;
// Keys lie 4 / 23, about 0.174 s, apart, so a forward step of 1/60 s stays in one segment for
// about ten samples.
constexpr int kKeyCount = 24;
constexpr float kClipLength = 4.0f;
constexpr float kStep = 1.0f / 60.0f;
// 240 steps of 1/60 s cover 4 s. The last sample is at 239/60, about 3.98 s, just short of the
// final key.
constexpr int kStepsPerIteration = 240; // one clip length

std::vector<AnimationCurve> MakeCurves(int count)
{
    // The seed is fixed, so separate calls with the same count return identical curves.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::vector<AnimationCurve> curves(count);
    for (AnimationCurve& curve : curves)
    {
        for (int k = 0; k < kKeyCount; ++k)
        {
            // Dividing by kKeyCount - 1 puts the first key at 0 and the last at the clip's full
            // length.
            Keyframe key(kClipLength * float(k) / float(kKeyCount - 1), value(random));
            // Equal slopes on both sides keep the curve smooth through the key.
            key.inSlope = key.outSlope = value(random);
            curve.m_Curve.push_back(key);
        }
    }
    return curves;
}

// Binds a curve to one humanoid slot; the slot number travels in the attribute.
GenericBinding SlotBinding(int slot)
{
    GenericBinding binding;
    binding.typeID = kBindingAnimatorClassID;
    binding.customType = kMuscleBindingType;
    binding.attribute = static_cast<uint32_t>(slot);
    return binding;
}

// A compiled clip of the curves, bound to generic properties or to the humanoid slots given.
struct CompiledClip
{
    // BuildClip builds into this allocator, so the constant is valid only as long as this object
    // lives and is not freed on its own.
    memory::ChainedAllocator chained{kMemAnimation};
    dynamic_array<GenericBinding> bindings{kMemAnimation};
    dynamic_array<PPtr<Object>> objects{kMemAnimation};
    ClipMuscleConstant* constant = nullptr;

    // The first slots.size() curves go to those humanoid slots and the rest become generic
    // properties. An empty slot list makes every curve generic.
    CompiledClip(const std::vector<AnimationCurve>& curves, const std::vector<int>& slots)
    {
        ClipBuilder builder;
        for (size_t i = 0; i < curves.size(); ++i)
        {
            GenericBinding binding = i < slots.size() ? SlotBinding(slots[i]) : GenericBinding();
            if (i >= slots.size())
            {
                binding.typeID = 114;
                // The curve's index keeps the generic bindings distinct from each other.
                binding.attribute = static_cast<uint32_t>(i);
            }
            AddFloatCurve(curves[i], binding, builder, false);
        }
        // Runs after the last curve is added and before the build.
        PrepareClipBuilder(builder);
        constant = BuildClip(builder, chained, bindings, objects);
    }
    // A copy would hold a constant that points into the other object's allocator.
    CompiledClip(const CompiledClip&) = delete;
    CompiledClip& operator=(const CompiledClip&) = delete;
};

float KeyframeLoopEvaluate(const AnimationCurve& curve, float t)
{
    return KeyframeReferenceEvaluate(curve, t);
}

void BM_Sample200_Engine(benchmark::State& state)
{
    const std::vector<AnimationCurve> curves = MakeCurves(kCurveCount);
    CompiledClip compiled(curves, {});
    const Clip& clip = *compiled.constant->m_Clip.Get();
    memory::HeapAllocator allocator(kMemAnimation);
    // The cache is kept across samples, so time moving forward can reuse it; each timed iteration
    // jumps back to 0 once.
    ClipMemory* memory = ClipSampleCacheCreate(clip, allocator);
    ClipOutput* output = ClipOutputCreate(clip, allocator);
    for (auto _ : state)
    {
        for (int i = 0; i < kStepsPerIteration; ++i)
            ClipSample(clip, *memory, float(i) * kStep, output->m_Values);
        benchmark::DoNotOptimize(output->m_Values[kCurveCount - 1]);
    }
    // An item is one curve evaluated once, 240 * 200 = 48000 per iteration. KeyframeLoop counts
    // the same way, so their rates compare directly.
    state.SetItemsProcessed(state.iterations() * kStepsPerIteration * kCurveCount);
    ClipOutputDestroy(output, allocator);
    ClipSampleCacheDestroy(memory, allocator);
}

void BM_Sample200_KeyframeLoop(benchmark::State& state)
{
    const std::vector<AnimationCurve> curves = MakeCurves(kCurveCount);
    std::vector<float> values(kCurveCount);
    for (auto _ : state)
    {
        for (int i = 0; i < kStepsPerIteration; ++i)
        {
            // Same times as the engine's loop, but each curve is searched anew with nothing
            // carried over from the previous step.
            const float t = float(i) * kStep;
            for (int c = 0; c < kCurveCount; ++c)
                values[c] = KeyframeLoopEvaluate(curves[c], t);
        }
        benchmark::DoNotOptimize(values[kCurveCount - 1]);
    }
    state.SetItemsProcessed(state.iterations() * kStepsPerIteration * kCurveCount);
}

// --- Root motion ---------------------------------------------------------------------------------

// A humanoid clip: the root (slots 7..13), the four goals (14..41) and the muscles, looping with the
// loop blend, its start and stop values computed.
struct HumanoidClip
{
    std::vector<AnimationCurve> curves;
    CompiledClip* compiled = nullptr;
    std::vector<float> previous, current;

    HumanoidClip(const HumanoidClip&) = delete;
    HumanoidClip& operator=(const HumanoidClip&) = delete;
    HumanoidClip()
    {
        std::vector<int> slots;
        // Slots are consecutive from the root on, so curve index i belongs to slot
        // kMuscleCurveRootStart + i.
        for (int s = kMuscleCurveRootStart; s < kMuscleCurveMuscleStart + 55; ++s)
            slots.push_back(s);
        curves = MakeCurves(int(slots.size()));
        // Rotations near the identity: w about 1.
        for (int q : {6, 13, 20, 27, 34})
            for (Keyframe& key : curves[q].m_Curve)
                key.value = 1.0f + 0.1f * key.value;
        // There are as many slots as curves, so no curve falls back to a generic binding.
        compiled = new CompiledClip(curves, slots);
        ClipMuscleConstant& constant = *compiled->constant;
        // The range and loop flags are set before the start and stop values are computed from the
        // clip.
        constant.m_StartTime = 0.0f;
        constant.m_StopTime = kClipLength;
        constant.m_LoopTime = true;
        constant.m_LoopBlend = true;
        ClipComputeStartStopValues(constant, true);
        const Clip& clip = *constant.m_Clip.Get();
        memory::HeapAllocator allocator(kMemAnimation);
        ClipMemory* memory = ClipSampleCacheCreate(clip, allocator);
        const size_t n = size_t(ClipValueCount(clip));
        previous.resize(n);
        current.resize(n);
        // Two poses one step apart are sampled once and reused by every iteration, so the
        // benchmarks time the root motion without the sampling.
        ClipSample(clip, *memory, 1.0f, previous.data());
        ClipSample(clip, *memory, 1.0f + kStep, current.data());
        ClipSampleCacheDestroy(memory, allocator);
    }
    // The class owns compiled through a raw pointer, hence the deleted copies.
    ~HumanoidClip() { delete compiled; }
};

void BM_RootMotion_Engine(benchmark::State& state)
{
    HumanoidClip clip;
    const ClipMuscleConstant& constant = *clip.compiled->constant;
    ClipRootMotionInput input;
    RootMotionResult result;
    // Time is in clip lengths, not seconds: a step adds (1/60) / 4 = 1/240, and the whole part
    // counts finished cycles. Starting from 0.25, the first wrap comes after about 180 iterations.
    float t = 0.25f;
    for (auto _ : state)
    {
        input.m_PreviousTime = t;
        t += kStep / kClipLength;
        input.m_Time = t;
        EvaluateClipRootMotion(constant, input, clip.previous.data(), clip.current.data(), result, true,
                               nullptr);
        benchmark::DoNotOptimize(result.m_Velocity.x);
    }
}

// The same steps over glm: the root and feet read through the index table, the root's heading, the
// kept height, the loop-blend mismatch spread by the half-angle tangent, the feet in the motion
// frame, whole cycles carried on, and the step's velocities.
struct GlmX
{
    glm::vec3 t{0.0f};
    // glm's constructor takes w first, so this is the identity.
    glm::quat q{1.0f, 0.0f, 0.0f, 0.0f};
};

// Composes two transforms: the result applies b first, then a.
GlmX Mul(const GlmX& a, const GlmX& b)
{
    return GlmX{a.t + a.q * b.t, a.q * b.q};
}
// Computes inverse(a) * b, that is b seen from a's frame. The conjugate is the inverse only for a
// unit quaternion, so a.q must be normalised.
GlmX InvMul(const GlmX& a, const GlmX& b)
{
    const glm::quat inverse = glm::conjugate(a.q);
    return GlmX{inverse * (b.t - a.t), inverse * b.q};
}
GlmX Read(const ClipMuscleConstant& constant, const float* values, int base)
{
    float v[7];
    for (int i = 0; i < 7; ++i)
    {
        // The table maps a slot to its place in the sampled values. A negative entry means the
        // clip lacks that curve and yields the identity: 0, or 1 for w at i == 6.
        const int32_t index = constant.m_IndexArray[base + i];
        v[i] = index < 0 ? (i == 6 ? 1.0f : 0.0f) : values[index];
    }
    return GlmX{glm::vec3(v[0], v[1], v[2]), glm::normalize(glm::quat(v[6], v[3], v[4], v[5]))};
}
// Like Read, but takes the values at the clip's start or stop from the constant instead of a
// sampled pose.
GlmX ReadDelta(const ClipMuscleConstant& constant, int base, bool stop)
{
    float v[7];
    for (int i = 0; i < 7; ++i)
    {
        const int32_t index = constant.m_IndexArray[base + i];
        v[i] = index < 0 ? (i == 6 ? 1.0f : 0.0f)
                         : (stop ? constant.m_ValueArrayDelta[index].m_Stop
                                 : constant.m_ValueArrayDelta[index].m_Start);
    }
    return GlmX{glm::vec3(v[0], v[1], v[2]), glm::normalize(glm::quat(v[6], v[3], v[4], v[5]))};
}
// Keeps only the turn about y by dropping x and z and renormalising. For example (w, x, y, z) =
// (0.5, 0.5, 0.5, 0.5) becomes (0.707, 0, 0.707, 0), a 90 degree turn.
glm::quat Heading(const glm::quat& q)
{
    return glm::normalize(glm::quat(q.w, 0.0f, q.y, 0.0f));
}
GlmX TanInterpGlm(const GlmX& m, float u)
{
    // Keeps the division finite for a half turn, where w is zero.
    const float w = std::fabs(m.q.w) < 1e-6f ? 1e-6f : m.q.w;
    return GlmX{u * m.t, glm::normalize(glm::quat(1.0f, u * m.q.x / w, u * m.q.y / w, u * m.q.z / w))};
}

void BM_RootMotion_Glm(benchmark::State& state)
{
    HumanoidClip clip;
    const ClipMuscleConstant& constant = *clip.compiled->constant;
    const float* previousValues = clip.previous.data();
    const float* currentValues = clip.current.data();
    float t = 0.25f;
    glm::vec3 velocity{0.0f};
    for (auto _ : state)
    {
        const float previousTime = t;
        t += kStep / kClipLength;
        float wholePrevious, wholeCurrent;
        // Splits the time into position and cycle: 1.25 gives 0.25 with whole part 1.
        const float uPrevious = std::modf(previousTime, &wholePrevious);
        const float uCurrent = std::modf(t, &wholeCurrent);
        const GlmX rootPrevious = Read(constant, previousValues, kMuscleCurveRootStart);
        const GlmX rootCurrent = Read(constant, currentValues, kMuscleCurveRootStart);
        GlmX feetPrevious[2], feetCurrent[2];
        for (int k = 0; k < 2; ++k)
        {
            feetPrevious[k] = Read(constant, previousValues, kMuscleCurveGoalStart + 7 * k);
            feetCurrent[k] = Read(constant, currentValues, kMuscleCurveGoalStart + 7 * k);
        }
        GlmX start = ReadDelta(constant, kMuscleCurveRootStart, false);
        GlmX stop = ReadDelta(constant, kMuscleCurveRootStart, true);
        // Copies, because the next loop reduces them to headings while the full roots are still
        // needed for relPrevious and relCurrent.
        GlmX previous = rootPrevious, current = rootCurrent;
        for (GlmX* x : {&start, &stop, &previous, &current})
            x->q = Heading(x->q);
        // The kept height and the orientation offset.
        const float dy = constant.m_Level - start.t.y;
        // Half the offset angle in radians, as a quaternion needs: 90 degrees gives about 0.785.
        const float half = 0.5f * constant.m_OrientationOffsetY * 0.0174532924f;
        const glm::quat offset(std::cos(half), 0.0f, std::sin(half), 0.0f);
        for (GlmX* x : {&start, &stop, &current, &previous})
        {
            // dy was taken from start before this loop, so start lands exactly on m_Level and the
            // other three shift by the same amount.
            x->t.y += dy;
            x->q = glm::normalize(offset * x->q);
        }
        // The root's remainder in its motion frame, including tilt and height: Mul(previous,
        // relPrevious) gives back rootPrevious.
        GlmX relPrevious = InvMul(previous, rootPrevious);
        GlmX relCurrent = InvMul(current, rootCurrent);
        const GlmX startX{glm::vec3(constant.m_StartX.t.x, constant.m_StartX.t.y, constant.m_StartX.t.z),
                          glm::quat(constant.m_StartX.q.w, constant.m_StartX.q.x, constant.m_StartX.q.y,
                                    constant.m_StartX.q.z)};
        const GlmX stopX{glm::vec3(constant.m_StopX.t.x, constant.m_StopX.t.y, constant.m_StopX.t.z),
                         glm::quat(constant.m_StopX.q.w, constant.m_StopX.q.x, constant.m_StopX.q.y,
                                   constant.m_StopX.q.z)};
        // The transform that, multiplied onto the stop pose's remainder, yields the start pose's.
        // Spread over the cycle it is nothing at u = 0 and complete at u = 1, so the end of the
        // loop meets its beginning.
        const GlmX mismatch = InvMul(InvMul(stop, stopX), InvMul(start, startX));
        relPrevious = Mul(relPrevious, TanInterpGlm(mismatch, uPrevious));
        relCurrent = Mul(relCurrent, TanInterpGlm(mismatch, uCurrent));
        GlmX feetPreviousM[2], feetCurrentM[2];
        for (int k = 0; k < 2; ++k)
        {
            const xform& d = constant.m_DeltaPose.m_GoalArray[k].m_X;
            const GlmX deltaGoal{glm::vec3(d.t.x, d.t.y, d.t.z), glm::quat(d.q.w, d.q.x, d.q.y, d.q.z)};
            // Brings the foot into the motion frame and closes its own loop gap in the same way.
            feetPreviousM[k] = Mul(Mul(relPrevious, feetPrevious[k]), TanInterpGlm(deltaGoal, uPrevious));
            feetCurrentM[k] = Mul(Mul(relCurrent, feetCurrent[k]), TanInterpGlm(deltaGoal, uCurrent));
        }
        GlmX carried = current;
        // After a wrap the current pose lies near the clip's start, so it is moved by the
        // transform that takes start to stop. It is applied once, which suffices because a step is
        // only 1/240 of a cycle.
        if (wholeCurrent != wholePrevious)
        {
            const glm::quat cycleQ = stop.q * glm::conjugate(start.q);
            // Chosen so that cycleT + cycleQ * start.t equals stop.t.
            const glm::vec3 cycleT = stop.t - cycleQ * start.t;
            carried = GlmX{cycleT + cycleQ * current.t, cycleQ * current.q};
        }
        GlmX delta = InvMul(previous, carried);
        const float w = std::fabs(delta.q.w) < 1e-6f ? 1e-6f : delta.q.w;
        // Only the turn about y is kept; x and z are dropped.
        delta.q = glm::normalize(glm::quat(1.0f, 0.0f, delta.q.y / w, 0.0f));
        // Back to seconds: 1/240 of a 4 s clip is 1/60 s.
        const float dt = (t - previousTime) * kClipLength;
        velocity = delta.t / dt;
        const glm::vec3 axis(delta.q.x, delta.q.y, delta.q.z);
        const float c = glm::length(axis);
        // c is the sine of the half angle, so axis / c is the unit axis and the atan2 term the
        // full angle. With no rotation c is 0 and the division is skipped.
        const glm::vec3 angular =
            c > 0.0f ? axis * (2.0f * std::atan2(c, std::sqrt(std::max(0.0f, 1.0f - c * c))) / (c * dt))
                     : glm::vec3(0.0f);
        const GlmX motion = InvMul(start, current);
        float speeds = 0.0f;
        for (int k = 0; k < 2; ++k)
        {
            // Uses carried rather than current, so a wrap does not count as a jump of the foot.
            const GlmX moved = InvMul(Mul(previous, feetPreviousM[k]), Mul(carried, feetCurrentM[k]));
            const float mw = std::fabs(moved.q.w) < 1e-6f ? 1e-6f : moved.q.w;
            // Each component over w is a half-angle tangent, so twice its arctangent is an angle
            // in radians.
            const glm::vec3 e(2.0f * std::atan(moved.q.x / mw), 2.0f * std::atan(moved.q.y / mw),
                              2.0f * std::atan(moved.q.z / mw));
            speeds += glm::length(moved.t) / dt + glm::length(e) / dt;
        }
        // All four results are consumed; otherwise the compiler could drop the steps that lead to
        // them.
        benchmark::DoNotOptimize(velocity.x);
        benchmark::DoNotOptimize(angular.y);
        benchmark::DoNotOptimize(motion.t.x);
        benchmark::DoNotOptimize(speeds);
    }
}

// --- Pose accumulation ---------------------------------------------------------------------------

constexpr int kPoses = 8;
// The root and the four goals.
constexpr int kTransforms = 1 + 4;
// Only the first 55 are filled from the poses. The others stay zero but are still summed, so they
// add to the loop's work.
constexpr int kValues = 55 + 40 + 63;

std::vector<HumanPose> MakePoses()
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::vector<HumanPose> poses(kPoses);
    for (HumanPose& pose : poses)
    {
        HumanPoseInit(pose);
        pose.m_RootX.t = float3{value(random), value(random), value(random), 0.0f};
        // With w at 1 the length is at least 1 before normalising, so it can never be zero.
        pose.m_RootX.q = QuatNormalize(float4{value(random), value(random), value(random), 1.0f});
        for (auto& goal : pose.m_GoalArray)
            goal.m_X.q = QuatNormalize(float4{value(random), value(random), value(random), 1.0f});
        for (float& dof : pose.m_DoFArray)
            dof = value(random);
    }
    return poses;
}

void BM_PoseAccumulate8_Engine(benchmark::State& state)
{
    const std::vector<HumanPose> poses = MakePoses();
    HumanPose sum;
    for (auto _ : state)
    {
        // The sum is cleared on every iteration, since accumulation adds to what is there.
        HumanPoseZero(sum);
        // Eight weights of 1/8 add up to 1.
        for (const HumanPose& pose : poses)
            HumanPoseAccumulate(sum, pose, 1.0f / kPoses);
        const float weight = 1.0f;
        HumanPoseAccumulateEnd(sum, &weight);
        benchmark::DoNotOptimize(sum.m_DoFArray[0]);
    }
}

// One pose as contiguous plain floats, which lets the baseline run simple loops over it.
struct FlatPose
{
    float t[kTransforms][3];
    float q[kTransforms][4];
    float values[kValues];
};

void BM_PoseAccumulate8_FloatLoop(benchmark::State& state)
{
    const std::vector<HumanPose> source = MakePoses();
    std::vector<FlatPose> poses(kPoses);
    for (int p = 0; p < kPoses; ++p)
    {
        // The conversion happens before timing, so the loop pays only for the arithmetic.
        const HumanPose& pose = source[p];
        const xform* transforms[kTransforms] = {&pose.m_RootX, &pose.m_GoalArray[0].m_X,
                                                &pose.m_GoalArray[1].m_X, &pose.m_GoalArray[2].m_X,
                                                &pose.m_GoalArray[3].m_X};
        for (int x = 0; x < kTransforms; ++x)
        {
            const float t[3] = {transforms[x]->t.x, transforms[x]->t.y, transforms[x]->t.z};
            const float q[4] = {transforms[x]->q.x, transforms[x]->q.y, transforms[x]->q.z,
                                transforms[x]->q.w};
            std::copy(t, t + 3, poses[p].t[x]);
            std::copy(q, q + 4, poses[p].q[x]);
        }
        std::copy(pose.m_DoFArray, pose.m_DoFArray + 55, poses[p].values);
        std::fill(poses[p].values + 55, poses[p].values + kValues, 0.0f);
    }
    FlatPose sum;
    for (auto _ : state)
    {
        std::fill(&sum.t[0][0], &sum.t[0][0] + 3 * kTransforms, 0.0f);
        std::fill(&sum.q[0][0], &sum.q[0][0] + 4 * kTransforms, 0.0f);
        std::fill(sum.values, sum.values + kValues, 0.0f);
        const float w = 1.0f / kPoses;
        for (const FlatPose& pose : poses)
        {
            for (int x = 0; x < kTransforms; ++x)
            {
                for (int c = 0; c < 3; ++c)
                    sum.t[x][c] += w * pose.t[x][c];
                float dot = 0.0f;
                for (int c = 0; c < 4; ++c)
                    dot += pose.q[x][c] * sum.q[x][c];
                // q and -q are the same rotation, so a quaternion facing away from the sum is
                // added negated; otherwise the two would cancel. For the first pose the sum is
                // zero, the dot product is 0 and the weight stays positive.
                const float sign = dot < 0.0f ? -w : w;
                for (int c = 0; c < 4; ++c)
                    sum.q[x][c] += sign * pose.q[x][c];
            }
            for (int v = 0; v < kValues; ++v)
                sum.values[v] += w * pose.values[v];
        }
        for (int x = 0; x < kTransforms; ++x)
        {
            float length = 0.0f;
            for (int c = 0; c < 4; ++c)
                length += sum.q[x][c] * sum.q[x][c];
            // length holds the squared length: 0.25 gives a factor of 2. A sum that is practically
            // zero stays zero instead of becoming infinite.
            const float inverse = length > 1e-30f ? 1.0f / std::sqrt(length) : 0.0f;
            for (int c = 0; c < 4; ++c)
                sum.q[x][c] *= inverse;
        }
        benchmark::DoNotOptimize(sum.values[0]);
    }
}
} // namespace

BENCHMARK(BM_Sample200_Engine)->Name("Sample200/Engine");
BENCHMARK(BM_Sample200_KeyframeLoop)->Name("Sample200/KeyframeLoop");
BENCHMARK(BM_RootMotion_Engine)->Name("RootMotion/Engine");
BENCHMARK(BM_RootMotion_Glm)->Name("RootMotion/Glm");
BENCHMARK(BM_PoseAccumulate8_Engine)->Name("PoseAccumulate8/Engine");
BENCHMARK(BM_PoseAccumulate8_FloatLoop)->Name("PoseAccumulate8/FloatLoop");
BENCHMARK_MAIN();
