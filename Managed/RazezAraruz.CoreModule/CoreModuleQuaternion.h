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

namespace scripting
{
struct Object;
struct String;
} // namespace scripting

namespace RazezAraruz
{
struct Quaternion
{
    float x, y, z, w;

    void Construct(float newX, float newY, float newZ, float newW)
    {
        x = newX;
        y = newY;
        z = newZ;
        w = newW;
    }
    float get_Item(std::int32_t index) const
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
    static constexpr Quaternion get_identity() { return Quaternion{0.0f, 0.0f, 0.0f, 1.0f}; }
    static float Dot(Quaternion a, Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

    // The Hamilton product l · r (r applied first).
    static Quaternion op_Multiply(Quaternion l, Quaternion r)
    {
        return Quaternion{
            l.w * r.x + l.x * r.w + l.y * r.z - l.z * r.y, l.w * r.y + l.y * r.w + l.z * r.x - l.x * r.z,
            l.w * r.z + l.z * r.w + l.x * r.y - l.y * r.x, l.w * r.w - l.x * r.x - l.y * r.y - l.z * r.z};
    }
    // The point rotated by the quaternion, which is not normalised first (a non-unit one also scales).
    static Vector3 op_Multiply(Quaternion rotation, Vector3 point);
    // Same rotation is not enough: == compares the dot product, so q and -q differ.
    static bool op_Equality(Quaternion a, Quaternion b)
    {
        return Dot(a, b) > vectormath::kQuaternionDotThreshold;
    }
    static bool op_Inequality(Quaternion a, Quaternion b) { return !op_Equality(a, b); }
    // The angle in degrees between the two rotations, in [0, 180]; q and -q are 0 apart.
    static float Angle(Quaternion a, Quaternion b)
    {
        const float d = Dot(a, b);
        if (d > vectormath::kQuaternionDotThreshold)
            return 0.0f;
        return 2.0f * std::acos(vectormath::Min(std::fabs(d), 1.0f)) * vectormath::kRad2Deg;
    }
    // Degrees; the engine turns about z, then x, then y.
    static Quaternion Euler(float x, float y, float z)
    {
        return Internal_FromEulerRad(
            Vector3{x * vectormath::kDeg2Rad, y * vectormath::kDeg2Rad, z * vectormath::kDeg2Rad});
    }
    static Quaternion Euler(Vector3 euler);
    // Degrees, each wrapped into about [-0.0057, 359.9943].
    Vector3 get_eulerAngles() const;

    bool Equals(scripting::Object* other) const;
    bool Equals(Quaternion other) const
    {
        return vectormath::SameFloat(x, other.x) && vectormath::SameFloat(y, other.y) &&
               vectormath::SameFloat(z, other.z) && vectormath::SameFloat(w, other.w);
    }
    std::int32_t GetHashCode() const
    {
        return vectormath::FloatBits(x) ^ vectormath::ShiftLeft(vectormath::FloatBits(y), 2) ^
               (vectormath::FloatBits(z) >> 2) ^ (vectormath::FloatBits(w) >> 1);
    }
    scripting::String* ToString() const;

    // Statics over internal calls (CoreModuleValueTypeStatics.cpp); angles of AngleAxis in degrees,
    // of the Internal_ pair in radians.
    static Quaternion FromToRotation(Vector3 fromDirection, Vector3 toDirection);
    static Quaternion Inverse(Quaternion rotation);
    static Quaternion Slerp(Quaternion a, Quaternion b, float t);
    static Quaternion SlerpUnclamped(Quaternion a, Quaternion b, float t);
    static Quaternion Lerp(Quaternion a, Quaternion b, float t);
    static Quaternion Internal_FromEulerRad(Vector3 euler);
    static Vector3 Internal_ToEulerRad(Quaternion rotation);
    static Quaternion AngleAxis(float angle, Vector3 axis);
    static Quaternion LookRotation(Vector3 forward, Vector3 upwards);
    static Quaternion LookRotation(Vector3 forward); // upwards (0, 1, 0)

    friend Quaternion operator*(Quaternion l, Quaternion r) { return op_Multiply(l, r); }
    friend Vector3 operator*(Quaternion rotation, Vector3 point);
    friend bool operator==(Quaternion a, Quaternion b) { return op_Equality(a, b); }
    friend bool operator!=(Quaternion a, Quaternion b) { return op_Inequality(a, b); }
};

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
