#pragma once
// RazezAraruz.Quaternion, with the rotation of a Vector3. Operator == is tolerant (a dot product above
// 0.999999), Equals exact; the members over internal calls (slerp, Euler conversion, look rotations)
// are defined in CoreModuleValueTypeStatics.cpp. CoreModuleVector3.h has the shared helpers.
//
// Their class records are declared in CoreModuleTypes.h. Values are copied; any attached thread may use
// them.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "ScriptingRuntime/MemberTable.h"

namespace scripting
{
struct Object;
struct String;
} // namespace scripting

namespace RazezAraruz
{
struct Quaternion
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.members.inc"

    static constexpr Quaternion get_identity()
    {
        return Quaternion{0.0f, 0.0f, 0.0f, 1.0f};
    }

    // upwards (0, 1, 0)

    friend Quaternion operator*(Quaternion l, Quaternion r)
    {
        return op_Multiply(l, r);
    }
    friend Vector3 operator*(Quaternion rotation, Vector3 point);
    friend bool operator==(Quaternion a, Quaternion b)
    {
        return op_Equality(a, b);
    }
    friend bool operator!=(Quaternion a, Quaternion b)
    {
        return op_Inequality(a, b);
    }
};

// Bodies of Quaternion's members, inline as before.
inline auto Quaternion::Construct(float newX, float newY, float newZ, float newW) -> void
{
    x = newX;
    y = newY;
    z = newZ;
    w = newW;
}

inline auto Quaternion::get_Item(std::int32_t index) const -> float
{
    switch (index)
    {
        case 0:
            return x;
        case 1:
            return y;
        case 2:
            return z;
        case 3:
            return w;
        default:
            vectormath::RaiseIndexOutOfRange(vectormath::kQuaternionIndexMessage);
    }
}

inline auto Quaternion::Dot(Quaternion a, Quaternion b) -> float
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

inline auto Quaternion::op_Multiply(Quaternion l, Quaternion r) -> Quaternion
{
    return Quaternion{
        l.w * r.x + l.x * r.w + l.y * r.z - l.z * r.y, l.w * r.y + l.y * r.w + l.z * r.x - l.x * r.z,
        l.w * r.z + l.z * r.w + l.x * r.y - l.y * r.x, l.w * r.w - l.x * r.x - l.y * r.y - l.z * r.z};
}

inline auto Quaternion::op_Equality(Quaternion a, Quaternion b) -> bool
{
    return Dot(a, b) > vectormath::kQuaternionDotThreshold;
}

inline auto Quaternion::op_Inequality(Quaternion a, Quaternion b) -> bool
{
    return !op_Equality(a, b);
}

inline auto Quaternion::Angle(Quaternion a, Quaternion b) -> float
{
    const float d = Dot(a, b);
    if (d > vectormath::kQuaternionDotThreshold)
        return 0.0f;
    return 2.0f * std::acos(vectormath::Min(std::fabs(d), 1.0f)) * vectormath::kRad2Deg;
}

inline auto Quaternion::Euler(float x, float y, float z) -> Quaternion
{
    return Internal_FromEulerRad(
        Vector3{x * vectormath::kDeg2Rad, y * vectormath::kDeg2Rad, z * vectormath::kDeg2Rad});
}

inline auto Quaternion::Equals(Quaternion other) const -> bool
{
    return vectormath::SameFloat(x, other.x) && vectormath::SameFloat(y, other.y) &&
           vectormath::SameFloat(z, other.z) && vectormath::SameFloat(w, other.w);
}

inline auto Quaternion::GetHashCode() const -> std::int32_t
{
    return vectormath::FloatBits(x) ^ vectormath::ShiftLeft(vectormath::FloatBits(y), 2) ^
           (vectormath::FloatBits(z) >> 2) ^ (vectormath::FloatBits(w) >> 1);
}

static_assert(sizeof(Quaternion) == 16);

// Written over lanes with the scalar definition's every product and sum, in the same order:
//   x2 = x + x ...; xx = x * x2, yy = y * y2, zz = z * z2; xy = x * y2, xz = x * z2, yz = y * z2;
//   wx = w * x2, wy = w * y2, wz = w * z2;
//   result.x = (1 - (yy + zz)) * p.x + (xy - wz) * p.y + (xz + wy) * p.z
//   result.y = (xy + wz) * p.x + (1 - (xx + zz)) * p.y + (yz - wx) * p.z
//   result.z = (xz - wy) * p.x + (yz + wx) * p.y + (1 - (xx + yy)) * p.z
// The diagonal terms, the sums and the differences each form one vector laid out by result lane, so
// every term is one lane of three products; the first two terms of each lane are added (one lane
// has them swapped: addition commutes), then the third.
inline Vector3 Quaternion::op_Multiply(Quaternion rotation, Vector3 point)
{
    using vectormath::Lanes;
    const Lanes q{rotation.x, rotation.y, rotation.z, rotation.w};
    const Lanes q2 = q + q;       // x2, y2, z2
    const Lanes squares = q * q2; // xx, yy, zz
    const Lanes pairs =
        __builtin_shufflevector(q, q, 0, 0, 1, 3) * __builtin_shufflevector(q2, q2, 2, 1, 2, 3);
    const Lanes withW =
        __builtin_shufflevector(q, q, 3, 3, 3, 3) * __builtin_shufflevector(q2, q2, 1, 2, 0, 3);
    // pairs: xz, xy, yz; withW: wy, wz, wx.
    const Lanes sums = pairs + withW; // xz + wy, xy + wz, yz + wx
    const Lanes differencesByPair = pairs - withW;
    const Lanes differences = __builtin_shufflevector(differencesByPair, differencesByPair, 1, 2, 0, 3);
    // differences: xy - wz, yz - wx, xz - wy
    const Lanes diagonal =
        vectormath::Broadcast(1.0f) - (__builtin_shufflevector(squares, squares, 1, 0, 0, 3) +
                                       __builtin_shufflevector(squares, squares, 2, 2, 1, 3));
    const Lanes p = vectormath::LoadLanes(&point.x);
    const Lanes diagonalTerms = diagonal * p; // result x, y, z
    const Lanes sumTerms =
        sums * __builtin_shufflevector(p, p, 2, 0, 1, 3); // x's third, y's first, z's second
    const Lanes differenceTerms =
        differences * __builtin_shufflevector(p, p, 1, 2, 0, 3); // x's second, y's third, z's first
    // Lanes 0..3 name the first operand's lanes, 4..7 the second's.
    const Lanes firstTwo = __builtin_shufflevector(diagonalTerms, differenceTerms, 0, 1, 6, 7) +
                           __builtin_shufflevector(sumTerms, differenceTerms, 4, 1, 2, 3);
    const Lanes thirdSumDifference = __builtin_shufflevector(sumTerms, differenceTerms, 0, 0, 5, 5);
    const Lanes third = __builtin_shufflevector(thirdSumDifference, diagonalTerms, 0, 2, 6, 6);
    const Lanes result = firstTwo + third;
    return Vector3{result[0], result[1], result[2]};
}
inline Vector3 operator*(Quaternion rotation, Vector3 point)
{
    return Quaternion::op_Multiply(rotation, point);
}
inline Quaternion Quaternion::Euler(Vector3 euler)
{
    return Euler(euler.x, euler.y, euler.z);
}
inline Vector3 Quaternion::get_eulerAngles() const
{
    const Vector3 radians = Internal_ToEulerRad(*this);
    float degrees[3] = {radians.x * vectormath::kRad2Deg, radians.y * vectormath::kRad2Deg,
                        radians.z * vectormath::kRad2Deg};
    for (float& c : degrees)
    {
        if (c < vectormath::kEulerWrapLow)
            c += 360.0f;
        else if (c > vectormath::kEulerWrapHigh)
            c += -360.0f;
    }
    return Vector3{degrees[0], degrees[1], degrees[2]};
}
} // namespace RazezAraruz
