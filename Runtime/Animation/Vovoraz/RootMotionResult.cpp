/*
 * Resets, copies, sums and blends root motion records, and converts between a step's velocities
 * and its movement. Copy, accumulate and blend share one template walk that picks fields from the
 * flags and mask, while a small policy object decides what happens to each kind of field, so all
 * three select alike. A weighted mix is one accumulate per source followed by the end step,
 * because rotations stay unnormalised sums until then. The velocity setters divide by m_DeltaTime,
 * so the duration must be in the record before they are called.
 */
#include "Runtime/Animation/Vovoraz/RootMotionResult.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Animation/Vovoraz/HumanPoseOperations.h"
#include "Runtime/Animation/Vovoraz/Xform.h"

namespace vovoraz
{

namespace
{

// The fields one foot contributes.
struct FootFields
{
    // Pointers to members rather than to data, so one loop body can address the same foot field in
    // both the destination and the source record.
    xform RootMotionResult::*x;
    xform RootMotionResult::*deltaX;
    float RootMotionResult::*speedT;
    float RootMotionResult::*speedQ;
};

constexpr FootFields kLeftFoot = {&RootMotionResult::m_LeftFootX, &RootMotionResult::m_LeftFootDeltaX,
                                  &RootMotionResult::m_LeftFootSpeedT, &RootMotionResult::m_LeftFootSpeedQ};
constexpr FootFields kRightFoot = {&RootMotionResult::m_RightFootX, &RootMotionResult::m_RightFootDeltaX,
                                   &RootMotionResult::m_RightFootSpeedT,
                                   &RootMotionResult::m_RightFootSpeedQ};

// Walks the selection shared by copy, accumulate and blend.
// Ops has Vector, Weight, Transform and Speed, one per kind of field.
template <class Ops>
void ForEachSelected(RootMotionResult& d, const RootMotionResult& s, bool all, bool humanoid,
                     const HumanPoseMask& mask, const Ops& ops)
{
    if (!all && !humanoid)
        return;
    if (all || mask.Test(kMaskRootBit))
    {
        ops.Vector(d.m_Velocity, s.m_Velocity);
        ops.Vector(d.m_AngularVelocity, s.m_AngularVelocity);
        ops.Weight(d.m_GravityWeight, s.m_GravityWeight);
        ops.Transform(d.m_BodyX, s.m_BodyX);
        ops.Transform(d.m_MotionX, s.m_MotionX);
        ops.Transform(d.m_SampledMotionX, s.m_SampledMotionX);
    }
    if (!humanoid)
        return;
    const bool feet[2] = {HumanPoseMaskHasLeftFootGoal(mask), HumanPoseMaskHasRightFootGoal(mask)};
    const FootFields* fields[2] = {&kLeftFoot, &kRightFoot};
    for (int f = 0; f < 2; ++f)
    {
        if (!feet[f])
            continue;
        ops.Transform(d.*fields[f]->x, s.*fields[f]->x);
        ops.Transform(d.*fields[f]->deltaX, s.*fields[f]->deltaX);
        ops.Speed(d.*fields[f]->speedT, s.*fields[f]->speedT);
        ops.Speed(d.*fields[f]->speedQ, s.*fields[f]->speedQ);
    }
    // Outside the foot checks: a humanoid selection takes the planar weight even when the mask has
    // neither foot goal nor the root bit.
    ops.Weight(d.m_PlanarWeight, s.m_PlanarWeight);
}

struct CopyOps
{
    void Vector(float3& d, const float3& s) const { d = s; }
    void Weight(float& d, float s) const { d = s; }
    void Transform(xform& d, const xform& s) const { d = s; }
    void Speed(float& d, float s) const { d = s; }
};

// Adds w times the source and leaves the sums raw; RootMotionResultAccumulateEnd must follow
// before the rotations can be used.
struct AccumulateOps
{
    explicit AccumulateOps(float weight) : w(weight) {}
    void Vector(float3& d, const float3& s) const { d = d + w * s; }
    void Weight(float& d, float s) const { d += w * s; }
    void Transform(xform& d, const xform& s) const
    {
        d.t = d.t + w * s.t;
        // q and -q are the same rotation, so the source is sign-aligned first; otherwise two
        // nearly equal rotations could cancel in the sum.
        d.q = d.q + w * QuatAlign(d.q, s.q);
    }
    // The weight plays no part: a source speed of 2 at weight 0.1 still raises a destination of 1
    // to 2.
    void Speed(float& d, float s) const { d = std::max(d, s); }
    float w;
};

struct BlendOps
{
    explicit BlendOps(float weight) : w(weight) {}
    // Plain interpolation: from 2 toward 6 at weight 0.25 gives 3.
    void Vector(float3& d, const float3& s) const { d = d + w * (s - d); }
    void Weight(float& d, float s) const { d += w * (s - d); }
    void Transform(xform& d, const xform& s) const
    {
        d.t = d.t + w * (s.t - d.t);
        // Normalised at once, since a blend has no end step to do it.
        d.q = QuatNormalize(d.q + w * (QuatAlign(d.q, s.q) - d.q));
        d.s = d.s + w * (s.s - d.s);
    }
    void Speed(float& d, float s) const { d = std::max(d, s); }
    float w;
};

// Tops up a weighted rotation sum with rest parts of identity, then normalises. A sum of (0.6, 0,
// 0, 0) with rest 0.4 becomes (0.6, 0, 0, 0.4), then about (0.83, 0, 0, 0.55).
void FillRotation(xform& x, float rest)
{
    x.q = QuatNormalize(x.q + float4{0.0f, 0.0f, 0.0f, rest});
}

} // namespace

void RootMotionResultReset(RootMotionResult& r)
{
    r.m_DeltaTime = 0.0f;
    // Works because the time is already 0 by now, so the value kept is that 0.
    RootMotionResultResetKeepTime(r);
}

void RootMotionResultResetKeepTime(RootMotionResult& r)
{
    const float time = r.m_DeltaTime;
    // Assigns a fresh record, so a new field is covered by its own default;
    // RootMotionResultClearFrame lists its fields by hand and needs a line for each.
    r = RootMotionResult{};
    r.m_DeltaTime = time;
}

void RootMotionResultClearFrame(RootMotionResult& r)
{
    r.m_DeltaTime = 0.0f;
    r.m_Velocity = float3{};
    r.m_AngularVelocity = float3{};
    r.m_LeftFootX = xform{};
    r.m_RightFootX = xform{};
    r.m_LeftFootDeltaX = xform{};
    r.m_RightFootDeltaX = xform{};
    r.m_SampledMotionX = xform{};
    r.m_LeftFootSpeedT = 0.0f;
    r.m_LeftFootSpeedQ = 0.0f;
    r.m_RightFootSpeedT = 0.0f;
    r.m_RightFootSpeedQ = 0.0f;
}

void RootMotionResultCopy(RootMotionResult& destination, const RootMotionResult& source, bool all,
                          bool humanoid, const HumanPoseMask& mask)
{
    ForEachSelected(destination, source, all, humanoid, mask, CopyOps{});
}

void RootMotionResultAccumulate(RootMotionResult& destination, const RootMotionResult& source, float weight,
                                bool all, bool humanoid, const HumanPoseMask& mask)
{
    ForEachSelected(destination, source, all, humanoid, mask, AccumulateOps{weight});
}

// Call once after the last accumulate: a second call would divide the two weights again.
// Velocities and translations are not divided, so a velocity of 4 added to zero at a total weight
// of 0.5 stays 2.
void RootMotionResultAccumulateEnd(RootMotionResult& r, bool all, bool humanoid, const HumanPoseMask& mask,
                                   const float* weightSum)
{
    if (!all && !humanoid)
        return;
    // weightSum must point to a value whenever either flag is set.
    const float sum = *weightSum;
    // A sum of 0.7 leaves 0.3 for the identity; a sum of 1.5 leaves 0, and normalising alone
    // brings the rotations back to unit length.
    const float rest = std::clamp(1.0f - sum, 0.0f, 1.0f);
    if (all || mask.Test(kMaskRootBit))
    {
        if (sum > 0.0f)
            r.m_GravityWeight /= sum;
        FillRotation(r.m_BodyX, rest);
        FillRotation(r.m_MotionX, rest);
        FillRotation(r.m_SampledMotionX, rest);
    }
    if (!humanoid)
        return;
    if (HumanPoseMaskHasLeftFootGoal(mask))
    {
        FillRotation(r.m_LeftFootX, rest);
        FillRotation(r.m_LeftFootDeltaX, rest);
    }
    if (HumanPoseMaskHasRightFootGoal(mask))
    {
        FillRotation(r.m_RightFootX, rest);
        FillRotation(r.m_RightFootDeltaX, rest);
    }
    if (sum > 0.0f)
        r.m_PlanarWeight /= sum;
}

void RootMotionResultBlend(RootMotionResult& destination, const RootMotionResult& source, float weight,
                           bool all, bool humanoid, const HumanPoseMask& mask)
{
    // Besides preventing overshoot above 1, the copy takes the source's foot speeds even when they
    // are lower, where a blend at 0.99 keeps the larger. Weights of 0 or less are not filtered
    // out.
    if (weight >= 1.0f)
    {
        RootMotionResultCopy(destination, source, all, humanoid, mask);
        return;
    }
    ForEachSelected(destination, source, all, humanoid, mask, BlendOps{weight});
}

float4 RootMotionDisplacement(const RootMotionResult& r)
{
    const float3& v = r.m_Velocity;
    const float dt = r.m_DeltaTime;
    return float4{v.x * dt, v.y * dt, v.z * dt, v.unused * dt};
}

float4 RootMotionRotationDelta(const RootMotionResult& r)
{
    // The fourth lane is set to 0 so that it cannot count in the squared length.
    const float3 v =
        r.m_DeltaTime * float3{r.m_AngularVelocity.x, r.m_AngularVelocity.y, r.m_AngularVelocity.z, 0.0f};
    const float squared = Dot(v, v);
    // sin(a/2)/a tends to 1/2 for a tiny angle, which also gives exactly the identity for none.
    float factor = 0.5f;
    float cosine = 1.0f;
    if (squared > kNormalizeEpsilon)
    {
        const float angle = std::sqrt(squared);
        // For an angular velocity of (0, 0, π) over 0.5 s, the angle is π/2, the factor about
        // 0.45, and the result about (0, 0, 0.707, 0.707).
        factor = std::sin(0.5f * angle) / angle;
        cosine = std::cos(0.5f * angle);
    }
    return float4{factor * v.x, factor * v.y, factor * v.z, cosine};
}

void RootMotionDeltaX(xform& out, const RootMotionResult& r)
{
    const float4 t = RootMotionDisplacement(r);
    out.t = float3{t.x, t.y, t.z, t.w};
    out.q = RootMotionRotationDelta(r);
    out.s = float3{1.0f, 1.0f, 1.0f, 1.0f};
}

void RootMotionSetVelocity(RootMotionResult& r, const float3& displacement)
{
    if (r.m_DeltaTime == 0.0f)
    {
        r.m_Velocity = float3{};
        return;
    }
    const float inverse = 1.0f / r.m_DeltaTime;
    r.m_Velocity = float3{displacement.x * inverse, displacement.y * inverse, displacement.z * inverse, 0.0f};
}

void RootMotionSetAngularVelocity(RootMotionResult& r, const float4& rotation)
{
    if (r.m_DeltaTime == 0.0f)
    {
        r.m_AngularVelocity = float3{};
        return;
    }
    const float4 n = QuatNormalize(rotation);
    const float3 v{n.x, n.y, n.z, 0.0f};
    // For a unit quaternion this length is the sine of half the angle, so the angle found below
    // lies between 0 and π.
    const float c = Length(v);
    float3 rotationVector{};
    // No rotation leaves the vector at zero and avoids dividing by a zero length.
    if (c > 0.0f)
    {
        // 2·asin(c) in a form that stays finite when rounding puts c a little above 1.
        const float angle = 2.0f * std::atan2(c, std::sqrt(std::max(0.0f, 1.0f - c * c)));
        rotationVector = (angle / c) * v;
    }
    r.m_AngularVelocity = (1.0f / r.m_DeltaTime) * rotationVector;
}

// Both setters use the duration already in r; RootMotionDeltaX turns the stored velocities back
// into a transform.
void RootMotionSetVelocities(RootMotionResult& r, const xform& delta)
{
    RootMotionSetVelocity(r, delta.t);
    RootMotionSetAngularVelocity(r, delta.q);
}

} // namespace vovoraz
