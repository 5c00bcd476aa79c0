#pragma once
// The transform arithmetic of the evaluation library: lane-wise float3/float4 operations, quaternion
// products and rotations, and xform composition. Quaternions are (x, y, z, w) and compose by the Hamilton
// product with the parent on the left; an xform is applied as scale, then rotation, then translation.
//
// The fourth lane of a float3 carries nothing: the lane-wise operations carry it along, and a rotated
// vector comes back with it 0.
//
// Normalising a vector or quaternion whose squared length is at most kNormalizeEpsilon gives zero or the
// identity rotation, never a non-finite value.

#include <cmath>

#include "Runtime/Animation/Vovoraz/PoseRecords.h"

namespace vovoraz
{

inline constexpr float kNormalizeEpsilon = 1e-30f;
// Scale components smaller than this in magnitude have no usable inverse.
inline constexpr float kReciprocalEpsilon = 1e-9f;

// --- float3 ---------------------------------------------------------------------------------------------

inline float3 operator+(const float3& a, const float3& b)
{
    return float3{a.x + b.x, a.y + b.y, a.z + b.z, a.unused + b.unused};
}
inline float3 operator-(const float3& a, const float3& b)
{
    return float3{a.x - b.x, a.y - b.y, a.z - b.z, a.unused - b.unused};
}
// The lane-wise product.
inline float3 operator*(const float3& a, const float3& b)
{
    return float3{a.x * b.x, a.y * b.y, a.z * b.z, a.unused * b.unused};
}
inline float3 operator*(float w, const float3& a)
{
    return float3{w * a.x, w * a.y, w * a.z, w * a.unused};
}
inline float Dot(const float3& a, const float3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline float3 Cross(const float3& a, const float3& b)
{
    return float3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}
inline float Length(const float3& a)
{
    return std::sqrt(Dot(a, a));
}
// a / |a|, or 0 for a vector of (almost) no length.
inline float3 Normalize(const float3& a)
{
    const float squared = Dot(a, a);
    if (!(squared > kNormalizeEpsilon))
        return float3{};
    return (1.0f / std::sqrt(squared)) * a;
}

// --- float4 ---------------------------------------------------------------------------------------------

inline float4 operator+(const float4& a, const float4& b)
{
    return float4{a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}
inline float4 operator-(const float4& a, const float4& b)
{
    return float4{a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}
inline float4 operator-(const float4& a)
{
    return float4{-a.x, -a.y, -a.z, -a.w};
}
inline float4 operator*(float w, const float4& a)
{
    return float4{w * a.x, w * a.y, w * a.z, w * a.w};
}
inline float Dot(const float4& a, const float4& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

// --- quaternions ----------------------------------------------------------------------------------------

inline float4 QuatIdentity()
{
    return float4{0.0f, 0.0f, 0.0f, 1.0f};
}

// The Hamilton product a·b (b applied first); not normalised.
inline float4 QuatMul(const float4& a, const float4& b)
{
    return float4{
        a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
        a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

inline float4 QuatConj(const float4& q)
{
    return float4{-q.x, -q.y, -q.z, q.w};
}

// q / |q|, or the identity rotation for a quaternion of (almost) no length.
inline float4 QuatNormalize(const float4& q)
{
    const float squared = Dot(q, q);
    if (!(squared > kNormalizeEpsilon))
        return QuatIdentity();
    return (1.0f / std::sqrt(squared)) * q;
}

// b, negated when its dot product with a has the sign bit set (so -0 negates too): of the two
// quaternions of one rotation, the one on a's side.
inline float4 QuatAlign(const float4& a, const float4& b)
{
    return std::signbit(Dot(a, b)) ? -b : b;
}

// The columns of the rotation matrix of q (q is not normalised first); lane w is 0.
inline void QuatToMatrixColumns(const float4& q, float3& c0, float3& c1, float3& c2)
{
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    c0 = float3{1.0f - 2.0f * (yy + zz), 2.0f * (xy + wz), 2.0f * (xz - wy), 0.0f};
    c1 = float3{2.0f * (xy - wz), 1.0f - 2.0f * (xx + zz), 2.0f * (yz + wx), 0.0f};
    c2 = float3{2.0f * (xz + wy), 2.0f * (yz - wx), 1.0f - 2.0f * (xx + yy), 0.0f};
}

// The rotation matrix of q applied to v; the result's fourth lane is 0.
inline float3 QuatRotate(const float4& q, const float3& v)
{
    float3 c0, c1, c2;
    QuatToMatrixColumns(q, c0, c1, c2);
    return float3{c0.x * v.x + c1.x * v.y + c2.x * v.z, c0.y * v.x + c1.y * v.y + c2.y * v.z,
                  c0.z * v.x + c1.z * v.y + c2.z * v.z, 0.0f};
}

// --- xform ----------------------------------------------------------------------------------------------

// 1/s per lane, 0 for a lane whose magnitude is below kReciprocalEpsilon. The guard covers the fourth lane
// too, which holds 0 in an identity scale.
inline float3 SafeReciprocal(const float3& s)
{
    auto lane = [](float v) { return std::fabs(v) < kReciprocalEpsilon ? 0.0f : 1.0f / v; };
    return float3{lane(s.x), lane(s.y), lane(s.z), lane(s.unused)};
}

// p applied to c: c expressed in p's parent frame.
inline xform XformMul(const xform& p, const xform& c)
{
    xform r;
    r.t = p.t + QuatRotate(p.q, p.s * c.t);
    r.q = QuatMul(p.q, c.q);
    r.s = p.s * c.s;
    return r;
}

// g expressed in p's frame, the inverse of XformMul(p, ·); axes p does not scale give 0.
inline xform XformInvMul(const xform& p, const xform& g)
{
    const float3 reciprocal = SafeReciprocal(p.s);
    const float4 inverse = QuatConj(p.q);
    xform r;
    r.t = reciprocal * QuatRotate(inverse, g.t - p.t);
    r.q = QuatMul(inverse, g.q);
    r.s = reciprocal * g.s;
    return r;
}

// x mirrored across the x = 0 plane: t.x (lane w 0) and the rotation's y and z negate; scale stays.
inline xform XformMirror(const xform& x)
{
    xform m = x;
    m.t.x = -x.t.x;
    m.t.unused = 0.0f;
    m.q = float4{x.q.x, -x.q.y, -x.q.z, x.q.w};
    return m;
}

} // namespace vovoraz
