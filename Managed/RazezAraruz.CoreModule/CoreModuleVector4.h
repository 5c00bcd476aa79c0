/*
 * Arithmetic on four floats, with Vector4's fields and member declarations coming from the member
 * table included into the struct and the bodies following below it. The C++ operators forward to
 * the op_ functions, so both spellings give one result. The static Normalize does the work for the
 * in-place form and for get_normalized, and rests on Magnitude. Two kinds of equality stand side
 * by side: op_Equality accepts a small distance, Equals compares component by component. The
 * conversions at the end fill components with zero when widening and drop them when narrowing.
 */
#pragma once
// RazezAraruz.Vector4 and its conversions to and from Vector2 and Vector3 (CoreModuleVector3.h has
// the shared helpers and the rules every vector type follows).
//
// Their class records are declared in CoreModuleTypes.h. Values are copied; any attached thread may use
// them.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "ScriptingRuntime/MemberTable.h"

namespace scripting
{
struct Object;
struct String;
} // namespace scripting

namespace RazezAraruz
{
struct Vector4
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector4.members.inc"

    static constexpr Vector4 get_zero()
    {
        return Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    }
    static constexpr Vector4 get_one()
    {
        return Vector4{1.0f, 1.0f, 1.0f, 1.0f};
    }

    friend Vector4 operator+(Vector4 a, Vector4 b)
    {
        return op_Addition(a, b);
    }
    friend Vector4 operator-(Vector4 a, Vector4 b)
    {
        return op_Subtraction(a, b);
    }
    friend Vector4 operator*(Vector4 a, float d)
    {
        return op_Multiply(a, d);
    }
    friend Vector4 operator/(Vector4 a, float d)
    {
        return op_Division(a, d);
    }
    friend bool operator==(Vector4 a, Vector4 b)
    {
        return op_Equality(a, b);
    }
    friend bool operator!=(Vector4 a, Vector4 b)
    {
        return op_Inequality(a, b);
    }
};

// Bodies of Vector4's members, inline as before.
inline auto Vector4::Construct(float newX, float newY, float newZ, float newW) -> void
{
    x = newX;
    y = newY;
    z = newZ;
    w = newW;
}

inline auto Vector4::get_Item(std::int32_t index) const -> float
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
            // Negative indices land here too, since the switch names only 0 to 3. The raise leaves
            // the function, so no value is returned.
            vectormath::RaiseIndexOutOfRange(vectormath::kVector4IndexMessage);
    }
}

inline auto Vector4::set_Item(std::int32_t index, float value) -> void
{
    switch (index)
    {
        case 0:
            x = value;
            break;
        case 1:
            y = value;
            break;
        case 2:
            z = value;
            break;
        case 3:
            w = value;
            break;
        default:
            vectormath::RaiseIndexOutOfRange(vectormath::kVector4IndexMessage);
    }
}

inline auto Vector4::Lerp(Vector4 a, Vector4 b, float t) -> Vector4
{
    // Clamping first keeps the result between a and b: with 2 and 6 in x, a t of 0.25 gives 3, and
    // a t of 1.5 gives 6 instead of 8.
    t = vectormath::Clamp01(t);
    return Vector4{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                   a.w + (b.w - a.w) * t};
}

inline auto Vector4::Dot(Vector4 a, Vector4 b) -> float
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

inline auto Vector4::Magnitude(Vector4 v) -> float
{
    // For (1, 2, 2, 4) the sum is 25 and the length 5. A component above about 1.8e19 squares past
    // the float range and makes the length infinite.
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w);
}

inline auto Vector4::get_sqrMagnitude() const -> float
{
    // Leaves out the square root, which is enough for comparing lengths, since the squares order
    // the same way.
    return x * x + y * y + z * z + w * w;
}

inline auto Vector4::SqrMagnitude(Vector4 v) -> float
{
    return v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w;
}

inline auto Vector4::Normalize(Vector4 v) -> Vector4
{
    const float m = Magnitude(v);
    // A length at or below the threshold would blow rounding noise up into a direction, so such
    // vectors become zero. A NaN length fails the comparison and also gives zero.
    if (m > vectormath::kNormalizeThreshold)
    {
        // All four lanes are divided by the length itself; multiplying by its reciprocal could
        // round differently. (0, 3, 0, 4) has length 5 and becomes (0, 0.6, 0, 0.8).
        const vectormath::Lanes q = vectormath::Lanes{v.x, v.y, v.z, v.w} / vectormath::Broadcast(m);
        return Vector4{q[0], q[1], q[2], q[3]};
    }
    return Vector4{0.0f, 0.0f, 0.0f, 0.0f};
}

// The argument selects the static overload, so this does not call itself. A vector too short to
// normalize is overwritten with zero.
inline auto Vector4::Normalize() -> void
{
    *this = Normalize(*this);
}

inline auto Vector4::get_normalized() const -> Vector4
{
    return Normalize(*this);
}

inline auto Vector4::op_Addition(Vector4 a, Vector4 b) -> Vector4
{
    return Vector4{a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}

inline auto Vector4::op_Subtraction(Vector4 a, Vector4 b) -> Vector4
{
    return Vector4{a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}

inline auto Vector4::op_Multiply(Vector4 a, float d) -> Vector4
{
    return Vector4{a.x * d, a.y * d, a.z * d, a.w * d};
}

inline auto Vector4::op_Division(Vector4 a, float d) -> Vector4
{
    // Division by zero is not trapped: a nonzero component becomes an infinity and a zero one NaN.
    return Vector4{a.x / d, a.y / d, a.z / d, a.w / d};
}

// With a difference in one component only, 0.000005 squares to 2.5e-11 and counts as equal, while
// 0.00002 squares to 4e-10 and does not. A NaN difference is never below the tolerance, so a
// vector holding an infinity is unequal even to itself.
inline auto Vector4::op_Equality(Vector4 a, Vector4 b) -> bool
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    const float dw = a.w - b.w;
    return dx * dx + dy * dy + dz * dz + dw * dw < vectormath::kEqualityTolerance;
}

inline auto Vector4::op_Inequality(Vector4 a, Vector4 b) -> bool
{
    return !op_Equality(a, b);
}

inline auto Vector4::Equals(Vector4 other) const -> bool
{
    return vectormath::SameFloat(x, other.x) && vectormath::SameFloat(y, other.y) &&
           vectormath::SameFloat(z, other.z) && vectormath::SameFloat(w, other.w);
}

inline auto Vector4::GetHashCode() const -> std::int32_t
{
    // The differing shifts make the position of a component count; a plain xor would cancel equal
    // pairs. 1.0 has the bits 0x3F800000, so (1, 0, 0, 0) hashes to 0x3F800000 and (0, 0, 0, 1) to
    // 0x1FC00000.
    return vectormath::FloatBits(x) ^ vectormath::ShiftLeft(vectormath::FloatBits(y), 2) ^
           (vectormath::FloatBits(z) >> 2) ^ (vectormath::FloatBits(w) >> 1);
}

// Boxing and unboxing copy the value as raw bytes, so padding or an extra field would break the
// match with the managed layout.
static_assert(sizeof(Vector4) == 16);

inline Vector4 Vector4::op_Implicit(Vector3 v)
{
    // The new w is 0, not 1, so a 4x4 matrix applied to the result adds no translation.
    return Vector4{v.x, v.y, v.z, 0.0f};
}
inline Vector4 Vector4::op_Implicit(Vector2 v)
{
    return Vector4{v.x, v.y, 0.0f, 0.0f};
}
inline Vector3 Vector4::ToVector3(Vector4 v)
{
    // w is dropped, not divided out, so a projected point needs its perspective division
    // beforehand.
    return Vector3{v.x, v.y, v.z};
}
inline Vector2 Vector4::ToVector2(Vector4 v)
{
    return Vector2{v.x, v.y};
}
} // namespace RazezAraruz
