#include "Runtime/Animation/Vovoraz/LimbIK.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Animation/Vovoraz/MuscleSpace.h"
#include "Runtime/Animation/Vovoraz/Xform.h"

namespace vovoraz
{

namespace
{

// A weight in [0, 1]; NaN counts as 0.
float ClampWeight(float w)
{
    return w > 0.0f ? std::min(w, 1.0f) : 0.0f;
}

// The shortest rotation taking x onto y, normalised; the identity when either is (almost) zero or they
// point in opposite directions, where no single turn is the shortest.
float4 ShortestRotation(const float3& x, const float3& y)
{
    const float3 axis = Cross(x, y);
    const float lengths = std::sqrt(Dot(x, x) * Dot(y, y));
    const float4 r{axis.x, axis.y, axis.z, Dot(x, y) + lengths};
    const float squared = Dot(r, r);
    if (!(squared > 1e-12f * lengths * lengths))
        return QuatIdentity();
    return QuatNormalize(r);
}

// The cosine of the interior angle of a triangle with sides a and b about the angle and c opposite it,
// clamped to [-1, 1].
float InteriorCosine(float a, float b, float c)
{
    return std::clamp((a * a + b * b - c * c) / (2.0f * a * b), -1.0f, 1.0f);
}

// The half-angle sine and cosine of θc - θt for the angles of the cosines cc and ct (each in [0, π]),
// from the angle-difference identities: the quaternion (sin Δ, 1 + cos Δ) normalised is (sin Δ/2,
// cos Δ/2), without evaluating either angle.
void HalfAngleOfDifference(float cc, float ct, float& sine, float& cosine)
{
    const float sc = std::sqrt(std::max((1.0f - cc) * (1.0f + cc), 0.0f));
    const float st = std::sqrt(std::max((1.0f - ct) * (1.0f + ct), 0.0f));
    const float sinDelta = sc * ct - cc * st;
    const float onePlusCos = 1.0f + (cc * ct + sc * st);
    const float length = std::sqrt(sinDelta * sinDelta + onePlusCos * onePlusCos);
    if (!(length > 1e-12f))
    {
        // A half turn: the limb goes from straight to fully folded (θc > θt) or back.
        sine = cc <= ct ? 1.0f : -1.0f;
        cosine = 0.0f;
        return;
    }
    sine = sinDelta / length;
    cosine = onePlusCos / length;
}

} // namespace

void LimbStretch(const Skeleton& skeleton, int32_t u, int32_t m, int32_t n, const float3* target,
                 const float4* stretch, SkeletonPose& local, SkeletonPose& global)
{
    (void)skeleton;
    const float3 a = global.m_Poses[static_cast<uint32_t>(u)].t;
    const float3 b = global.m_Poses[static_cast<uint32_t>(m)].t;
    const float3 c = global.m_Poses[static_cast<uint32_t>(n)].t;
    const float length = Length(b - a) + Length(c - b);
    const float s = stretch->x;
    if (!(length > 0.0f) || !(s > 0.0f))
        return;
    const float ratio = Length(*target - a) / length;
    // Written so that a NaN ratio changes nothing.
    if (!(ratio > 1.0f - s))
        return;
    const float f = std::min((ratio - (1.0f - s)) / (2.0f * s), 1.0f);
    const float k = 1.0f + s * f * f;
    const float3 scale{k, k, k, k};
    local.m_Poses[static_cast<uint32_t>(m)].t = scale * local.m_Poses[static_cast<uint32_t>(m)].t;
    local.m_Poses[static_cast<uint32_t>(n)].t = scale * local.m_Poses[static_cast<uint32_t>(n)].t;
}

void LimbSolveTwoBone(const Skeleton& skeleton, int32_t u, int32_t m, int32_t n, const xform* goal,
                      float weight, SkeletonPose& local, SkeletonPose& global)
{
    const uint32_t ui = static_cast<uint32_t>(u), mi = static_cast<uint32_t>(m),
                   ni = static_cast<uint32_t>(n);
    const float w = ClampWeight(weight);
    const float4 upperOnEntry = local.m_Poses[ui].q;
    const float4 middleOnEntry = local.m_Poses[mi].q;
    const float3 target = goal->t;

    // Relax the middle joint: twist kept, sideways swing removed, bend reduced to 90 %.
    const float4 muscles = SkeletonNodeToMuscles(skeleton, local, m);
    SkeletonNodeFromMuscles(skeleton, local, float4{muscles.x, 0.0f, 0.9f * muscles.z, 0.0f}, m);
    SkeletonPoseComputeGlobalChain(skeleton, local, global, n, m);

    const float3 a = global.m_Poses[ui].t;
    const float3 b = global.m_Poses[mi].t;
    const float3 c = global.m_Poses[ni].t;
    const float upperLength = Length(b - a);
    const float lowerLength = Length(c - b);
    const float targetCosine = InteriorCosine(upperLength, lowerLength, Length(target - a));
    const float currentCosine = InteriorCosine(upperLength, lowerLength, Length(c - a));

    // Bend. A straight limb has no bend axis; it then only aims.
    const float3 axis = Normalize(Cross(b - a, c - b));
    if (Dot(axis, axis) > 0.0f)
    {
        float sine, cosine;
        HalfAngleOfDifference(currentCosine, targetCosine, sine, cosine);
        const float4 r{axis.x * sine, axis.y * sine, axis.z * sine, cosine};
        global.m_Poses[mi].q = QuatNormalize(QuatMul(r, global.m_Poses[mi].q));
        SkeletonPoseComputeLocalChain(skeleton, global, local, m, m);
    }

    const float4 bent = QuatAlign(middleOnEntry, local.m_Poses[mi].q);
    local.m_Poses[mi].q = QuatNormalize(middleOnEntry + w * (bent - middleOnEntry));
    SkeletonPoseComputeGlobalChain(skeleton, local, global, n, m);

    // Aim the upper bone so that the end lies on the line toward the target.
    const float4 aim = ShortestRotation(global.m_Poses[ni].t - a, target - a);
    global.m_Poses[ui].q = QuatNormalize(QuatMul(aim, global.m_Poses[ui].q));
    SkeletonPoseComputeLocalChain(skeleton, global, local, u, u);

    // Back toward the rotation on entry by (1 - w)^4, at least 2^-127 (full weight): 1 at no weight.
    const float4 aimed = local.m_Poses[ui].q;
    const float4 kept = QuatAlign(aimed, upperOnEntry);
    const float rest = 1.0f - w;
    const float factor = std::max(rest * rest * (rest * rest), 0x1p-127f);
    // Below 2^-100 the blend cannot change the rotation; skipping it also keeps the 2^-127 of full weight,
    // a denormal, out of the arithmetic.
    if (factor > 0x1p-100f)
        local.m_Poses[ui].q = QuatNormalize(aimed + factor * (kept - aimed));
    else
        local.m_Poses[ui].q = QuatNormalize(aimed);
}

void LimbSolveHint(const Skeleton& skeleton, int32_t u, int32_t m, int32_t n, const float3* hint,
                   float weight, SkeletonPose& local, SkeletonPose& global, float ratio)
{
    const uint32_t ui = static_cast<uint32_t>(u);
    const float3 a = global.m_Poses[ui].t;
    const float3 b = global.m_Poses[static_cast<uint32_t>(m)].t;
    const float3 c = global.m_Poses[static_cast<uint32_t>(n)].t;
    const float3 axis = c - a;
    const float length = Length(axis);
    if (!(length > 0.0f))
        return;
    const float3 direction = (1.0f / length) * axis;
    const float3 toHint = *hint - a;
    const float3 toMiddle = b - a;
    const float3 h = toHint - Dot(toHint, direction) * direction;
    const float3 k = toMiddle - Dot(toMiddle, direction) * direction;
    const float kLength = Length(k);
    // A hint on the axis leaves only rounding noise in h, whose direction means nothing: offsets below a
    // millionth of the axis length count as none.
    const float onAxis = 1e-6f * length;
    if (!(kLength > onAxis) || !(Length(h) > onAxis))
        return;
    const float straight = (Length(toMiddle) + Length(c - b)) * ratio;
    if (!(kLength > straight))
        return;
    const float full = 2.0f * straight;
    const float fade = kLength > full ? 1.0f : 1.0f - (full - kLength) / (full - straight);
    const float4 r = ShortestRotation(k, h);
    const float share = fade * ClampWeight(weight);
    const float4 rw{share * r.x, share * r.y, share * r.z, r.w};
    global.m_Poses[ui].q = QuatNormalize(QuatMul(rw, global.m_Poses[ui].q));
    SkeletonPoseComputeLocalChain(skeleton, global, local, u, u);
}

} // namespace vovoraz
