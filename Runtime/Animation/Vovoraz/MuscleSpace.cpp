/*
 * Turns a node's local rotation into joint angles and then muscle values, and back again. The
 * forward path moves the rotation into the joint frame, splits it into three angles by the joint's
 * type and scales them by the limits; the backward path undoes these steps in reverse order. The
 * skeleton functions look up the node's axes and chain the two stages. The type branches of the
 * two directions mirror each other, so a change to one needs the matching change in the other.
 */
#include "Runtime/Animation/Vovoraz/MuscleSpace.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Animation/Vovoraz/HumanConstant.h"
#include "Runtime/Animation/Vovoraz/Xform.h"
#include "Runtime/Math/Quaternion.h"

namespace vovoraz
{

namespace
{

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 6.28318530717959f;
constexpr float kSmallW = 1e-6f;

// (x, y, z) / w, dividing by 1e-6 when |w| is smaller (the sign of w dropped then).
float4 TangentHalf(const float4& q)
{
    const float w = std::fabs(q.w) < kSmallW ? kSmallW : q.w;
    return float4{q.x / w, q.y / w, q.z / w, 0.0f};
}

float NegateWhere(float value, float sign)
{
    return std::signbit(sign) ? -value : value;
}

float ToMuscle(float angle, float min, float max)
{
    // Each side has its own limit: with min -0.5 and max 1, an angle of -0.25 becomes -0.5 and an
    // angle of 0.5 stays 0.5. A zero limit yields 0 instead of a division by zero.
    if (angle < 0.0f)
        return min < 0.0f ? -angle / min : (min > 0.0f ? angle : 0.0f);
    return max > 0.0f ? angle / max : (max < 0.0f ? angle : 0.0f);
}

float ToAngle(float muscle, float min, float max)
{
    if (muscle < 0.0f)
        return min < 0.0f ? -min * muscle : (min > 0.0f ? muscle : 0.0f);
    return max > 0.0f ? muscle * max : (max < 0.0f ? muscle : 0.0f);
}

// The angle wrapped into [-pi, pi] with its sign kept (angles inside the range come back as they are).
float WrapAngle(float angle)
{
    if (std::fabs(angle) < kPi)
        return angle;
    // Shifting by pi lets the remainder of a full turn be taken from zero: 1.5 pi becomes 2.5 pi,
    // then 0.5 pi, then -0.5 pi.
    const float shifted = std::fabs(angle) + kPi;
    const float wrapped = shifted - kTwoPi * std::trunc(shifted / kTwoPi) - kPi;
    return std::signbit(angle) ? -wrapped : wrapped;
}

float HalfTangent(float angle)
{
    // A lane without a muscle, or at rest, needs no tangent.
    if (angle == 0.0f)
        return 0.0f;
    // The tangent has a pole at a quarter turn, so the half angle is kept just short of it.
    // Wrapping comes first, or 1.5 pi would be clamped instead of acting as -0.5 pi.
    const float half = std::clamp(0.5f * WrapAngle(angle), -kMaxHalfJointAngle, kMaxHalfJointAngle);
    return std::tan(half);
}

const Axes* AxesOf(const Skeleton& skeleton, int32_t node)
{
    const int32_t index = skeleton.m_Nodes[static_cast<uint32_t>(node)].m_AxesIndex;
    return index < 0 ? nullptr : &skeleton.m_AxesList[static_cast<uint32_t>(index)];
}

} // namespace

float4 QuatToEuler(const float4* q, int order)
{
    const Vector4f euler = QuaternionToEulerVectorized(Quaternionf(q->x, q->y, q->z, q->w), order);
    return float4{euler.x, euler.y, euler.z, 0.0f};
}

float4 JointAnglesFromRotation(const Axes& axes, const float4& q)
{
    // Undoes the pre * r * conj(post) that JointRotationFromAngles ends with, so r is the rotation
    // seen in the joint frame.
    const float4 r = QuatNormalize(QuatMul(QuatMul(QuatConj(axes.m_PreRotation), q), axes.m_PostRotation));
    if (axes.m_Type == 3)
    {
        return QuatToEuler(&r, 0);
    }
    const float4 t = TangentHalf(r);
    float4 v = t;
    // Solves the products built in JointRotationFromAngles for the swings. With tangents of 1 for
    // the twist and 0.5 and 0 for the swings, type 1 builds (1, 0.5, -0.5); here d is 2 and y
    // comes back as (0.5 + 0.5) / 2 = 0.5. As d is at least 1, it is never a zero divisor.
    const float d = 1.0f + t.x * t.x;
    if (axes.m_Type == 1)
        v = float4{t.x, (t.y - t.x * t.z) / d, (t.z + t.x * t.y) / d, 0.0f};
    else if (axes.m_Type == 2)
        v = float4{t.x, (t.y + t.x * t.z) / d, (t.z - t.x * t.y) / d, 0.0f};
    v.x = NegateWhere(v.x, axes.m_Sign.x);
    v.y = NegateWhere(v.y, axes.m_Sign.y);
    v.z = NegateWhere(v.z, axes.m_Sign.z);
    return float4{2.0f * atanf(v.x), 2.0f * atanf(v.y), 2.0f * atanf(v.z), 0.0f};
}

float4 JointRotationFromAngles(const Axes& axes, const float4& angles)
{
    float4 r;
    if (axes.m_Type == 3)
    {
        const float sx = std::sin(0.5f * angles.x), cx = std::cos(0.5f * angles.x);
        const float sy = std::sin(0.5f * angles.y), cy = std::cos(0.5f * angles.y);
        const float sz = std::sin(0.5f * angles.z), cz = std::cos(0.5f * angles.z);
        const float4& row0 = kAxesSignTable[0];
        const float4& row1 = kAxesSignTable[1];
        r = float4{
            row0.x * sx * cy * cz + row1.x * cx * sy * sz, row0.y * cx * sy * cz + row1.y * sx * cy * sz,
            row0.z * cx * cy * sz + row1.z * sx * sy * cz, row0.w * cx * cy * cz + row1.w * sx * sy * sz};
    }
    else
    {
        const float a = NegateWhere(HalfTangent(angles.x), axes.m_Sign.x);
        const float b = NegateWhere(HalfTangent(angles.y), axes.m_Sign.y);
        const float c = NegateWhere(HalfTangent(angles.z), axes.m_Sign.z);
        // These are the products of the twist (a, 0, 0, 1) and the swing (0, b, c, 1), in one
        // order for type 1 and the other for type 2; w stays 1 because the two axes are
        // perpendicular.
        if (axes.m_Type == 1)
            r = float4{a, b + a * c, c - a * b, 1.0f};
        else if (axes.m_Type == 2)
            r = float4{a, b - a * c, c + a * b, 1.0f};
        else
            r = float4{a, b, c, 1.0f};
    }
    // One normalisation at the end: the unit pre and post rotations keep r's length.
    return QuatNormalize(QuatMul(axes.m_PreRotation, QuatMul(r, QuatConj(axes.m_PostRotation))));
}

float4 JointAnglesToMuscles(const Axes& axes, const float4& angles)
{
    return float4{ToMuscle(angles.x, axes.m_LimitMin.x, axes.m_LimitMax.x),
                  ToMuscle(angles.y, axes.m_LimitMin.y, axes.m_LimitMax.y),
                  ToMuscle(angles.z, axes.m_LimitMin.z, axes.m_LimitMax.z), 0.0f};
}

float4 MusclesToJointAngles(const Axes& axes, const float4& muscles)
{
    return float4{ToAngle(muscles.x, axes.m_LimitMin.x, axes.m_LimitMax.x),
                  ToAngle(muscles.y, axes.m_LimitMin.y, axes.m_LimitMax.y),
                  ToAngle(muscles.z, axes.m_LimitMin.z, axes.m_LimitMax.z), 0.0f};
}

float4 SkeletonNodeToMuscles(const Skeleton& skeleton, const SkeletonPose& local, const int32_t node)
{
    const float4& q = local.m_Poses[static_cast<uint32_t>(node)].q;
    const Axes* axes = AxesOf(skeleton, node);
    if (axes == nullptr)
        return TangentHalf(q);
    return JointAnglesToMuscles(*axes, JointAnglesFromRotation(*axes, q));
}

void SkeletonNodeFromMuscles(const Skeleton& skeleton, SkeletonPose& local, const float4& muscles,
                             const int32_t node)
{
    float4& q = local.m_Poses[static_cast<uint32_t>(node)].q;
    const Axes* axes = AxesOf(skeleton, node);
    if (axes == nullptr)
    {
        // Undoes TangentHalf: w = 1 restores the ratio and also keeps the length from being zero.
        q = QuatNormalize(float4{muscles.x, muscles.y, muscles.z, 1.0f});
        return;
    }
    q = JointRotationFromAngles(*axes, MusclesToJointAngles(*axes, muscles));
}

void SkeletonAlignBoneAxis(const Skeleton& skeleton, const float4& reference, float4& q, const int32_t node)
{
    const Axes* axes = AxesOf(skeleton, node);
    if (axes == nullptr)
        return;
    const float4 u = QuatNormalize(QuatMul(reference, axes->m_PostRotation));
    const float4 v = QuatNormalize(QuatMul(q, axes->m_PostRotation));
    auto xAxis = [](const float4& r)
    {
        return float3{2.0f * (r.x * r.x + r.w * r.w) - 1.0f, 2.0f * (r.x * r.y + r.w * r.z),
                      2.0f * (r.x * r.z - r.w * r.y), 0.0f};
    };
    const float3 xu = xAxis(u);
    const float3 xv = xAxis(v);
    const float lengths = Length(xu) * Length(xv);
    // The cross product and this sum are proportional to the sine and to one plus the cosine of
    // the angle between the axes, which normalise to the half-angle quaternion without
    // trigonometry. At a right angle between unit axes both are 1, giving a half angle of 45
    // degrees.
    const float w = Dot(xv, xu) + lengths;
    float4 d;
    if (w > 1e-6f * lengths)
    {
        const float3 axis = Cross(xv, xu);
        d = QuatNormalize(float4{axis.x, axis.y, axis.z, w});
    }
    else
    {
        // Opposite axes: half a turn about an axis perpendicular to xv, taken against the world axis
        // least aligned with it.
        const float ax = std::fabs(xv.x), ay = std::fabs(xv.y), az = std::fabs(xv.z);
        const float3 other = ax <= ay && ax <= az ? float3{1.0f, 0.0f, 0.0f, 0.0f}
                             : ay <= az           ? float3{0.0f, 1.0f, 0.0f, 0.0f}
                                                  : float3{0.0f, 0.0f, 1.0f, 0.0f};
        const float3 axis = Normalize(Cross(xv, other));
        d = float4{axis.x, axis.y, axis.z, 0.0f};
    }
    // d goes on the left so that it turns the finished frame: d * (q * post) equals (d * q) *
    // post, and the post rotation need not be undone.
    q = QuatMul(d, q);
}

} // namespace vovoraz
