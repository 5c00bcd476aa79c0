#include "Runtime/Animation/Vovoraz/HumanIK.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Animation/Vovoraz/Xform.h"

namespace vovoraz
{

namespace
{

float3 NoW(const float3& v)
{
    return float3{v.x, v.y, v.z, 0.0f};
}

// The shortest rotation taking x onto y, not normalised, or the identity when none is defined (either
// vector (almost) zero, the two exactly opposite, or a non-finite lane).
float4 ShortestRotationOrIdentity(const float3& x, const float3& y)
{
    const float3 axis = Cross(x, y);
    const float lengths = Length(x) * Length(y);
    const float4 r{axis.x, axis.y, axis.z, Dot(x, y) + lengths};
    const float squared = Dot(r, r);
    if (!(squared > 1e-12f * lengths * lengths) || !std::isfinite(squared))
        return QuatIdentity();
    return r;
}

} // namespace

float4 LookAtRotation(const float3& pivot, const float3& origin, const float4& frame, const float3& axis,
                      const float3& target, float weight)
{
    const float distance = Length(target - origin);
    const float3 rayPoint = origin - QuatRotate(frame, distance * axis);
    const float4 r = QuatNormalize(ShortestRotationOrIdentity(NoW(rayPoint - pivot), NoW(target - pivot)));
    const float w = weight > 0.0f ? std::min(weight, 1.0f) : 0.0f;
    return QuatNormalize(float4{w * r.x, w * r.y, w * r.z, r.w});
}

float3 LookAtClampTarget(const float3& eyeCentre, const float4& headFrame, const float3& target, float clamp)
{
    if (!(clamp > 0.0f))
        return target;
    const float c = std::min(clamp, 1.0f);
    const float3 toTarget = NoW(target - eyeCentre);
    const float3 look = QuatRotate(headFrame, float3{0.0f, -Length(toTarget), 0.0f, 0.0f});
    float4 r = QuatNormalize(ShortestRotationOrIdentity(look, toTarget));
    if (r.w < 0.0f)
        r = -r;
    // Half of the largest turn let through, (1 - c) × 180°.
    const float limit = (1.0f - c) * 180.0f * 0.0174532924f * 0.5f;
    const float cosine = std::cos(limit);
    if (cosine > r.w)
    {
        const float k = (cosine - r.w) / cosine;
        r = float4{r.x * (1.0f - k), r.y * (1.0f - k), r.z * (1.0f - k), cosine + (1.0f - cosine) * k};
    }
    return eyeCentre + QuatRotate(r, look);
}

} // namespace vovoraz
