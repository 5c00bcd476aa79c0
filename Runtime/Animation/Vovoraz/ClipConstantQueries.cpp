/*
 * Scans a clip constant's index table to tell which curves it maps, and fills the constant's
 * derived fields by sampling the clip. Both compute functions build a local ClipSampler, confirm
 * its memory was had, check the index table against the value count and only then read sampled
 * values through that table. The start/stop pass writes m_StartX, which the speed pass reads for
 * the orientation options of clips without motion curves, so it has to run first for those.
 */
#include "Runtime/Animation/Vovoraz/ClipConstantQueries.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Animation/Vovoraz/ClipSampling.h"
#include "Runtime/Animation/Vovoraz/ClipValueAccess.h"
#include "Runtime/Animation/Vovoraz/HumanPoseOperations.h"
#include "Runtime/Animation/Vovoraz/Xform.h"
#include "Runtime/Logging/LogAssert.h"

namespace vovoraz
{

namespace
{
// A sampling cache and one value output per time, all gone with it.
class ClipSampler
{
public:
    // A failed allocation only leaves a null pointer, so ask IsReady with the same count before
    // calling Sample. outputs may be at most 2, the size of m_Outputs.
    ClipSampler(const Clip& clip, int outputs) : m_Clip(clip), m_Allocator(kMemAnimation)
    {
        m_Memory = ClipSampleCacheCreate(clip, m_Allocator);
        for (int i = 0; i < outputs; ++i)
            m_Outputs[i] = ClipOutputCreate(clip, m_Allocator);
    }
    ~ClipSampler()
    {
        for (ClipOutput* output : m_Outputs)
            ClipOutputDestroy(output, m_Allocator);
        ClipSampleCacheDestroy(m_Memory, m_Allocator);
    }
    ClipSampler(const ClipSampler&) = delete;
    ClipSampler& operator=(const ClipSampler&) = delete;

    bool IsReady(int outputs) const
    {
        for (int i = 0; i < outputs; ++i)
        {
            if (m_Outputs[i] == nullptr)
                return false;
        }
        return m_Memory != nullptr;
    }
    // The result refers to the output slot itself and changes when that slot is sampled again, so
    // values compared side by side need a slot each.
    const ClipOutput& Sample(int output, float time)
    {
        ClipSample(m_Clip, *m_Memory, time, m_Outputs[output]->m_Values);
        return *m_Outputs[output];
    }

private:
    const Clip& m_Clip;
    memory::HeapAllocator m_Allocator;
    ClipMemory* m_Memory = nullptr;
    ClipOutput* m_Outputs[2] = {nullptr, nullptr};
};

// True when every mapped slot of the index table names a value the clip produces.
bool IndexTableFits(const ClipMuscleConstant& constant, uint32_t valueCount)
{
    // Any negative entry counts as unmapped. With 10 values, -1 and 9 pass while 10 fails, as it
    // would read past the samples.
    return std::all_of(constant.m_IndexArray, constant.m_IndexArray + ClipMuscleConstant::kIndexCount,
                       [valueCount](int32_t index)
                       { return index < 0 || static_cast<uint32_t>(index) < valueCount; });
}

// The motion frame of one sample: the motion curves when the clip has them, else the root's heading with
// the clip's orientation options, as root motion derives it.
xform SampleMotionFrame(const ClipMuscleConstant& constant, const float* values, bool hasMotion)
{
    xform frame;
    if (hasMotion)
    {
        XformFromClipValues(frame, constant, values, kMotionGroup);
        return frame;
    }
    XformFromClipValues(frame, constant, values, kRootGroup);
    // With m_LoopBlendOrientation the heading comes from m_StartX for every sample, so the
    // rotation never changes and the turn rate comes out as 0. The translation stays that of the
    // sampled root.
    const float4 source = constant.m_LoopBlendOrientation ? constant.m_StartX.q : frame.q;
    float4 offset = OrientationOffsetRotation(constant.m_OrientationOffsetY);
    if (constant.m_KeepOriginalOrientation)
        offset = QuatNormalize(QuatMul(offset, QuatConj(constant.m_StartX.q)));
    frame.q = QuatNormalize(QuatMul(offset, HeadingRotation(source)));
    return frame;
}

// end is exclusive: 7 to 10 looks at slots 7, 8 and 9.
bool AnyMapped(const ClipMuscleConstant& constant, size_t first, size_t end)
{
    return std::any_of(constant.m_IndexArray + first, constant.m_IndexArray + end,
                       [](int32_t index) { return index != -1; });
}
} // namespace

bool ClipHasMotionCurves(const ClipMuscleConstant& constant)
{
    return AnyMapped(constant, 0, 7);
}

bool ClipHasRootCurves(const ClipMuscleConstant& constant)
{
    return AnyMapped(constant, 7, 14);
}

bool ClipHasHumanCurves(const ClipMuscleConstant& constant)
{
    return AnyMapped(constant, 14, ClipMuscleConstant::kIndexCount);
}

ClipRootCurves ClipConstantHasRootCurves(const ClipMuscleConstant& constant)
{
    ClipRootCurves curves;
    curves.m_Position = AnyMapped(constant, 7, 10);
    curves.m_Rotation = AnyMapped(constant, 10, 14);
    curves.m_Muscles = ClipHasHumanCurves(constant);
    return curves;
}

uint32_t ClipCurveCount(const ClipMuscleConstant& constant)
{
    const Clip* clip = constant.m_Clip.Get();
    if (clip == nullptr)
        return 0;
    // A checked constant counts its values in 32 bits; a larger sum is held at the largest count.
    return static_cast<uint32_t>(
        std::min<uint64_t>(ClipValueCount(*clip), std::numeric_limits<uint32_t>::max()));
}

void ClipComputeStartStopValues(ClipMuscleConstant& constant, bool humanoid)
{
    const Clip* clip = constant.m_Clip.Get();
    if (clip == nullptr)
        return;
    ClipSampler sampler(*clip, 2);
    if (!sampler.IsReady(2))
    {
        ErrorStringMsg("Animation clip: no memory to sample its start and stop values");
        return;
    }
    if (!IndexTableFits(constant, ClipCurveCount(constant)))
    {
        ErrorStringMsg("Animation clip: its humanoid index table names values the clip does not produce");
        return;
    }
    const ClipOutput& start = sampler.Sample(0, constant.m_StartTime);
    const ClipOutput& stop = sampler.Sample(1, constant.m_StopTime);
    if (ValueDelta* deltas = constant.m_ValueArrayDelta.Get())
    {
        // The smaller count bounds the copy: 5 deltas against 8 sampled values fill 5 entries, and
        // a longer delta array keeps its remaining entries unchanged.
        const uint32_t count = std::min(constant.m_ValueArrayCount, start.m_Count);
        for (uint32_t k = 0; k < count; ++k)
            deltas[k] = ValueDelta{start.m_Values[k], stop.m_Values[k]};
    }
    XformFromClipValues(constant.m_StartX, constant, start.m_Values, kRootGroup);
    XformFromClipValues(constant.m_StopX, constant, stop.m_Values, kRootGroup);
    if (!humanoid)
        return;
    HumanPose startPose, stopPose;
    HumanPoseInit(startPose);
    HumanPoseInit(stopPose);
    HumanPoseFromClipValues(constant, start.m_Values, startPose);
    HumanPoseFromClipValues(constant, stop.m_Values, stopPose);
    // The operand order matters: ClipEvaluateHumanPose adds this difference by the loop weight to
    // bring the end of the clip back to its start.
    HumanPoseSub(constant.m_DeltaPose, startPose, stopPose);
    constant.m_LeftFootStartX = startPose.m_GoalArray[0].m_X;
    constant.m_RightFootStartX = startPose.m_GoalArray[1].m_X;
}

void ClipComputeAverageSpeed(ClipMuscleConstant& constant, int32_t intervals)
{
    // Cleared first, so that each early return below leaves zero and not an older result.
    constant.m_AverageSpeed = float3{};
    constant.m_AverageAngularSpeed = 0.0f;
    const Clip* clip = constant.m_Clip.Get();
    // No intervals have no speed (a count of 0 would divide by nothing).
    if (intervals <= 0 || clip == nullptr)
        return;
    ClipSampler sampler(*clip, 1);
    if (!sampler.IsReady(1))
    {
        ErrorStringMsg("Animation clip: no memory to sample its average speed");
        return;
    }
    if (!IndexTableFits(constant, ClipCurveCount(constant)))
    {
        ErrorStringMsg("Animation clip: its humanoid index table names values the clip does not produce");
        return;
    }
    const bool hasMotion = ClipHasMotionCurves(constant);
    const float dt = (constant.m_StopTime - constant.m_StartTime) / static_cast<float>(intervals);
    float time = constant.m_StartTime;
    float3 velocitySum{};
    float angularSum = 0.0f;
    xform previous;
    // One sample more than there are intervals: for 0 to 1 second and 4 intervals dt is 0.25, the
    // samples lie at 0, 0.25, 0.5, 0.75 and 1, and 4 velocities are summed.
    for (int32_t i = 0; i <= intervals; ++i, time += dt)
    {
        const xform frame = SampleMotionFrame(constant, sampler.Sample(0, time).m_Values, hasMotion);
        if (i >= 1)
        {
            // The step is turned into the previous sample's frame, so walking in a circle keeps
            // its forward speed instead of averaging out to nothing.
            float3 velocity = (1.0f / dt) * (SafeReciprocal(previous.s) *
                                             QuatRotate(QuatConj(previous.q), frame.t - previous.t));
            float4 d = QuatMul(QuatConj(previous.q), frame.q);
            // Mirroring flips the sideways axis: the x velocity changes sign, and a left turn
            // about y becomes a right turn.
            if (constant.m_Mirror)
            {
                velocity.x = -velocity.x;
                d.y = -d.y;
                d.z = -d.z;
            }
            velocitySum = velocitySum + velocity;
            // The turn about y is 2 * atan(y / w) in radians. A quarter turn has y = w = 0.707,
            // which gives 1.571, and over 0.25 seconds a rate of 6.283. The angle of a step stays
            // within -pi to pi, so more than half a revolution between samples counts as the
            // shorter way round.
            angularSum += 2.0f * std::atan(d.y / TangentGuardedW(d.w)) / dt;
        }
        previous = frame;
    }
    const float n = static_cast<float>(intervals);
    float3 average = (1.0f / n) * velocitySum;
    if (constant.m_LoopBlendPositionXZ)
    {
        average.x = 0.0f;
        average.z = 0.0f;
    }
    if (constant.m_LoopBlendPositionY)
        average.y = 0.0f;
    average.unused = 0.0f;
    constant.m_AverageSpeed = average;
    constant.m_AverageAngularSpeed = angularSum / n;
}

} // namespace vovoraz
