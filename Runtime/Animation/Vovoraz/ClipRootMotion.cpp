/*
 * Computes one step of root motion by reducing the clip's samples to a motion transform at four
 * moments: clip start, clip stop, previous time and current time. The body and feet are then
 * expressed relative to that transform, corrected so that a loop closes, and the step's delta is
 * taken from the previous to the current transform. The order matters: the delta is built before
 * cycles are accumulated into the current transform, and mirroring comes after both, so that
 * velocities, body and feet are mirrored alike.
 */
#include "Runtime/Animation/Vovoraz/ClipRootMotion.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Animation/Vovoraz/ClipConstantQueries.h"
#include "Runtime/Animation/Vovoraz/ClipValueAccess.h"
#include "Runtime/Animation/Vovoraz/Xform.h"

namespace vovoraz
{

namespace
{

xform Inverse(const xform& x)
{
    return XformInvMul(x, xform{});
}

// The extra quaternion is a half turn about Y. As the right-hand factor it turns the foot in its
// own frame and leaves the mirrored translation alone.
xform MirrorFoot(const xform& x)
{
    xform m = XformMirror(x);
    m.q = QuatMul(m.q, float4{0.0f, 1.0f, 0.0f, 0.0f});
    return m;
}

// The clip position u (reversed for a backward speed) and whole cycles of normalized time x.
void ClipPosition(const ClipMuscleConstant& constant, const ClipRootMotionInput& input, float x, float& u,
                  float& cycles)
{
    const float offset = input.m_CycleOffset + constant.m_CycleOffset;
    // The last argument depends on m_Time even when x is the previous time, so both positions of a
    // step are computed under the same flag.
    ClipTimeFromNormalized(x, 0.0f, 1.0f, offset, constant.m_LoopTime, input.m_Speed, &u, &cycles,
                           input.m_Time < 0.0f);
}

// The angles of the tangent vector of q, each 2·atan(component / w).
float RotationSpeedAngle(const float4& q)
{
    // The guard keeps the divisions finite near a half turn. A 90 degree turn about Y has y / w =
    // 1, and 2·atan(1) gives the 90 degrees back, in radians.
    const float w = TangentGuardedW(q.w);
    const float3 e{2.0f * std::atan(q.x / w), 2.0f * std::atan(q.y / w), 2.0f * std::atan(q.z / w), 0.0f};
    return Length(e);
}

} // namespace

xform TanInterp(const xform& m, float u)
{
    // At u = 0 this gives the identity. The angle isn't linear in u: for 90 degrees about Y, y / w
    // is 1, so u = 0.5 yields 2·atan(0.5), about 53 degrees.
    const float w = TangentGuardedW(m.q.w);
    xform r;
    r.t = u * m.t;
    r.q = QuatNormalize(float4{u * m.q.x / w, u * m.q.y / w, u * m.q.z / w, 1.0f});
    return r;
}

void EvaluateClipRootMotion(const ClipMuscleConstant& constant, const ClipRootMotionInput& input,
                            const float* previousValues, const float* currentValues, RootMotionResult& result,
                            bool humanoid, xform* references)
{
    const bool hasMotion = ClipHasMotionCurves(constant);
    const bool hasRoot = ClipHasRootCurves(constant);
    RootMotionResultReset(result);
    if (references != nullptr)
    {
        for (int i = 0; i < kReferenceCount; ++i)
            references[i] = xform{};
    }
    // A humanoid goes on even without motion or root curves, because its feet come from the goal
    // curves. Otherwise the caller gets the reset result and identity references.
    if (!hasMotion && !hasRoot && !humanoid)
        return;

    // The clip positions of the two times.
    const bool loop = constant.m_LoopTime;
    float uCur, cyclesCur, uPrev, cyclesPrev;
    ClipPosition(constant, input, input.m_Time, uCur, cyclesCur);
    ClipPosition(constant, input, input.m_PreviousTime, uPrev, cyclesPrev);

    // The transforms read from the samples.
    xform rootPrev, rootCur;
    XformFromClipValues(rootPrev, constant, previousValues, kRootGroup);
    XformFromClipValues(rootCur, constant, currentValues, kRootGroup);
    xform footPrev[2], footCur[2];
    if (humanoid)
    {
        for (int32_t k = 0; k < 2; ++k)
        {
            XformFromClipValues(footPrev[k], constant, previousValues, kGoalGroup + 7 * k);
            XformFromClipValues(footCur[k], constant, currentValues, kGoalGroup + 7 * k);
        }
    }
    const xform& deltaGoal0 = constant.m_DeltaPose.m_GoalArray[0].m_X;
    const xform& deltaGoal1 = constant.m_DeltaPose.m_GoalArray[1].m_X;

    // The motion transforms at the clip's start and stop and at the two times.
    xform start, stop, prev, cur;
    if (hasMotion)
    {
        XformFromDeltaStart(start, constant, kMotionGroup);
        XformFromDeltaStop(stop, constant, kMotionGroup);
        XformFromClipValues(prev, constant, previousValues, kMotionGroup);
        XformFromClipValues(cur, constant, currentValues, kMotionGroup);
    }
    else
    {
        XformFromDeltaStart(start, constant, kRootGroup);
        XformFromDeltaStop(stop, constant, kRootGroup);
        // rootPrev and rootCur stay whole while their copies are cut down to the heading. The tilt
        // removed here reappears in relPrev and relCur below.
        prev = rootPrev;
        cur = rootCur;
        for (xform* x : {&start, &stop, &prev, &cur})
            x->q = HeadingRotation(x->q);

        if (humanoid && constant.m_HeightFromFeet)
        {
            // The goals are relative to the root, so each is multiplied by it before heights are
            // compared. A root at 0.9 with feet at 0.1 and 0.05 gives 0.05.
            auto lowest = [](float y, const xform& a, const xform& b) { return std::min({y, a.t.y, b.t.y}); };
            start.t.y = lowest(start.t.y, XformMul(constant.m_StartX, constant.m_LeftFootStartX),
                               XformMul(constant.m_StartX, constant.m_RightFootStartX));
            // The feet at the stop are derived: the goal delta is what the loop correction below
            // multiplies onto a foot at u = 1, so its inverse leads from the start pose back to
            // the stop pose.
            stop.t.y =
                lowest(stop.t.y,
                       XformMul(XformMul(constant.m_StopX, constant.m_LeftFootStartX), Inverse(deltaGoal0)),
                       XformMul(XformMul(constant.m_StopX, constant.m_RightFootStartX), Inverse(deltaGoal1)));
            prev.t.y = lowest(prev.t.y, XformMul(rootPrev, footPrev[0]), XformMul(rootPrev, footPrev[1]));
            cur.t.y = lowest(cur.t.y, XformMul(rootCur, footCur[0]), XformMul(rootCur, footCur[1]));
        }

        // The offsets read start before ApplyRootOffset changes it. With a level of 0.2 and a
        // start height of 1.0, keeping the original height gives dT.y = -0.8.
        float3 dT{0.0f, constant.m_Level, 0.0f, 0.0f};
        if (constant.m_KeepOriginalPositionY)
            dT.y = constant.m_Level - start.t.y;
        if (constant.m_KeepOriginalPositionXZ)
        {
            dT.x = -start.t.x;
            dT.z = -start.t.z;
        }
        float4 dQ = OrientationOffsetRotation(constant.m_OrientationOffsetY);
        if (constant.m_KeepOriginalOrientation)
            dQ = QuatNormalize(QuatMul(dQ, QuatConj(start.q)));

        // start must go first, since the loop below passes the already offset start as the
        // reference for the other three.
        ApplyRootOffset(start, dT, dQ, start, false, false, constant.m_LoopBlendPositionXZ);
        for (xform* x : {&stop, &cur, &prev})
            ApplyRootOffset(*x, dT, dQ, start, constant.m_LoopBlendOrientation, constant.m_LoopBlendPositionY,
                            constant.m_LoopBlendPositionXZ);
        result.m_PlanarWeight = constant.m_LoopBlendPositionXZ ? 0.0f : 1.0f;
    }

    // The body and the feet relative to the motion.
    xform relPrev = XformInvMul(prev, rootPrev);
    xform relCur = XformInvMul(cur, rootCur);
    xform footPrevM[2], footCurM[2];
    if (loop && constant.m_LoopBlend)
    {
        // Multiplying the body's stop pose, relative to the motion, by this gives its start pose.
        // Applied in proportion to u, it changes nothing at u = 0 and closes the loop at u = 1; a
        // gap of 0.04 shifts the body by 0.01 at u = 0.25.
        const xform mismatch =
            XformInvMul(XformInvMul(stop, constant.m_StopX), XformInvMul(start, constant.m_StartX));
        relPrev = XformMul(relPrev, TanInterp(mismatch, uPrev));
        relCur = XformMul(relCur, TanInterp(mismatch, uCur));
        if (humanoid)
        {
            const xform* deltaGoals[2] = {&deltaGoal0, &deltaGoal1};
            for (int32_t k = 0; k < 2; ++k)
            {
                footPrevM[k] = XformMul(XformMul(relPrev, footPrev[k]), TanInterp(*deltaGoals[k], uPrev));
                footCurM[k] = XformMul(XformMul(relCur, footCur[k]), TanInterp(*deltaGoals[k], uCur));
            }
        }
    }
    else if (humanoid)
    {
        for (int32_t k = 0; k < 2; ++k)
        {
            footPrevM[k] = XformMul(relPrev, footPrev[k]);
            footCurM[k] = XformMul(relCur, footCur[k]);
        }
    }

    // The step's delta, in the frame of prev.
    xform curC = cur;
    xform delta;
    if (loop)
    {
        // Going from 0.9 to 1.1 without offsets, the positions are 0.9 and 0.1, which alone would
        // look like a move backwards. The cycle difference of 1 supplies the missing pass through
        // the clip.
        ApplyLoopCycles(curC, cur, start, stop, ClipLoopCycleCount(cyclesCur - cyclesPrev), input.m_Speed);
        delta = XformInvMul(prev, curC);
    }
    else if (input.m_Time != input.m_PreviousTime)
        delta = XformInvMul(prev, cur);
    {
        const float w = TangentGuardedW(delta.q.w);
        float3 v{delta.q.x / w, delta.q.y / w, delta.q.z / w, 0.0f};
        // A motion transform derived from the root carries heading only, so x and z are dropped.
        // Whatever the clip's options bake into the pose is removed here, or it would count as
        // movement too.
        if (!hasMotion)
        {
            v = float3{0.0f, v.y, 0.0f, 0.0f};
            if (constant.m_LoopBlendOrientation)
                v = float3{};
            if (constant.m_LoopBlendPositionY)
                delta.t.y = 0.0f;
            if (constant.m_LoopBlendPositionXZ)
            {
                delta.t.x = 0.0f;
                delta.t.z = 0.0f;
            }
        }
        delta.q = QuatNormalize(float4{v.x, v.y, v.z, 1.0f});
    }

    if (references != nullptr)
    {
        // Stored before accumulation and mirroring, so the references are unmirrored and cur lies
        // within a single cycle.
        references[kReferenceCurrent] = cur;
        references[kReferenceStop] = stop;
        references[kReferenceStart] = start;
    }
    if (input.m_AccumulateCycles && loop)
    {
        const xform now = cur;
        ApplyLoopCycles(cur, now, start, stop, ClipLoopCycleCount(cyclesCur), 0.0f);
    }

    // Two mirror flags that are both set cancel out. start is mirrored as well because m_MotionX
    // may be taken relative to it.
    if (humanoid && constant.m_Mirror != input.m_Mirror)
    {
        for (xform* x : {&start, &stop, &cur, &prev, &curC, &delta, &relCur, &relPrev})
            *x = XformMirror(*x);
        for (xform* feet : {footPrevM, footCurM})
        {
            const xform left = feet[0];
            feet[0] = MirrorFoot(feet[1]);
            feet[1] = MirrorFoot(left);
        }
    }

    // Converts normalized time to seconds: from 0.25 to 0.5 in a 2 second clip at speed -2 gives
    // 0.25 · 2 / 2 = 0.25. Zero speed is handled apart to avoid dividing by it.
    result.m_DeltaTime = input.m_Speed == 0.0f
                             ? 0.0f
                             : (input.m_Time - input.m_PreviousTime) *
                                   (constant.m_StopTime - constant.m_StartTime) / std::fabs(input.m_Speed);
    RootMotionSetVelocity(result, delta.t);
    RootMotionSetAngularVelocity(result, delta.q);
    result.m_BodyX = relCur;
    result.m_MotionX = input.m_RemoveStartOffset ? XformInvMul(start, cur) : cur;
    if (!humanoid)
        return;
    result.m_LeftFootX = footCurM[0];
    result.m_RightFootX = footCurM[1];
    // Without elapsed time there is no speed to divide out, so the foot deltas and speeds keep
    // their reset values.
    if (result.m_DeltaTime == 0.0f)
        return;
    xform* deltas[2] = {&result.m_LeftFootDeltaX, &result.m_RightFootDeltaX};
    float* speedsT[2] = {&result.m_LeftFootSpeedT, &result.m_RightFootSpeedT};
    float* speedsQ[2] = {&result.m_LeftFootSpeedQ, &result.m_RightFootSpeedQ};
    for (int32_t k = 0; k < 2; ++k)
    {
        // Both poses are put back into the space of the motion transform, using curC so that a
        // wrapped loop counts as forward travel. A foot that stays planted while the body passes
        // over it gives the identity.
        const xform moved = XformInvMul(XformMul(prev, footPrevM[k]), XformMul(curC, footCurM[k]));
        *deltas[k] = moved;
        *speedsT[k] = Length(moved.t) / result.m_DeltaTime;
        *speedsQ[k] = RotationSpeedAngle(moved.q) / result.m_DeltaTime;
    }
}

} // namespace vovoraz
