/*
 * Does two-component float arithmetic inline, with the thresholds, clamping and index errors taken
 * from vectormath. The C++ operators forward to the op_ members, so native expressions and direct
 * op_ calls share one set of rules. Length-based members build on each other: Normalize and
 * ClampMagnitude go through get_normalized, which divides by get_magnitude. No state is shared
 * between calls, and only Construct, Set, set_Item and Normalize change the vector they are called
 * on.
 */
#pragma once
// RazezAraruz.Vector2 and its conversions to and from Vector3 (CoreModuleVector3.h has the shared
// helpers and the rules every vector type follows).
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
struct Vector2
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.members.inc"

    static constexpr Vector2 get_zero()
    {
        return Vector2{0.0f, 0.0f};
    }
    static constexpr Vector2 get_one()
    {
        return Vector2{1.0f, 1.0f};
    }
    static constexpr Vector2 get_up()
    {
        return Vector2{0.0f, 1.0f};
    }
    static constexpr Vector2 get_right()
    {
        return Vector2{1.0f, 0.0f};
    }

    friend Vector2 operator+(Vector2 a, Vector2 b)
    {
        return op_Addition(a, b);
    }
    friend Vector2 operator-(Vector2 a, Vector2 b)
    {
        return op_Subtraction(a, b);
    }
    friend Vector2 operator*(Vector2 a, Vector2 b)
    {
        return op_Multiply(a, b);
    }
    friend Vector2 operator*(Vector2 a, float d)
    {
        return op_Multiply(a, d);
    }
    friend Vector2 operator*(float d, Vector2 a)
    {
        return op_Multiply(d, a);
    }
    friend Vector2 operator/(Vector2 a, float d)
    {
        return op_Division(a, d);
    }
    friend Vector2 operator-(Vector2 a)
    {
        return op_UnaryNegation(a);
    }
    friend bool operator==(Vector2 a, Vector2 b)
    {
        return op_Equality(a, b);
    }
    friend bool operator!=(Vector2 a, Vector2 b)
    {
        return op_Inequality(a, b);
    }
};

// Bodies of Vector2's members, inline as before.
inline auto Vector2::Construct(float newX, float newY) -> void
{
    x = newX;
    y = newY;
}

inline auto Vector2::Set(float newX, float newY) -> void
{
    x = newX;
    y = newY;
}

inline auto Vector2::get_Item(std::int32_t index) const -> float
{
    switch (index)
    {
        case 0:
            return x;
        case 1:
            return y;
        // RaiseIndexOutOfRange is [[noreturn]], so this path needs no return value.
        default:
            vectormath::RaiseIndexOutOfRange(vectormath::kVector2IndexMessage);
    }
}

inline auto Vector2::set_Item(std::int32_t index, float value) -> void
{
    switch (index)
    {
        case 0:
            x = value;
            break;
        case 1:
            y = value;
            break;
        default:
            vectormath::RaiseIndexOutOfRange(vectormath::kVector2IndexMessage);
    }
}

inline auto Vector2::Lerp(Vector2 a, Vector2 b, float t) -> Vector2
{
    // A t outside 0 to 1 stops at an end point: from (0,0) to (10,20), t = 1.5 becomes 1 and gives
    // (10,20). A NaN t passes through and makes the result NaN.
    t = vectormath::Clamp01(t);
    return Vector2{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

inline auto Vector2::Scale(Vector2 a, Vector2 b) -> Vector2
{
    return Vector2{a.x * b.x, a.y * b.y};
}

inline auto Vector2::Dot(Vector2 a, Vector2 b) -> float
{
    return a.x * b.x + a.y * b.y;
}

inline auto Vector2::get_magnitude() const -> float
{
    return std::sqrt(x * x + y * y);
}

inline auto Vector2::get_sqrMagnitude() const -> float
{
    return x * x + y * y;
}

inline auto Vector2::SqrMagnitude(Vector2 v) -> float
{
    return v.x * v.x + v.y * v.y;
}

inline auto Vector2::Normalize() -> void
{
    *this = get_normalized();
}

inline auto Vector2::get_normalized() const -> Vector2
{
    // (3,4) has m = 5 and gives (0.6, 0.8). A NaN magnitude fails the comparison, so such a vector
    // also ends as zero.
    const float m = get_magnitude();
    if (m > vectormath::kNormalizeThreshold)
        return Vector2{x / m, y / m};
    return Vector2{0.0f, 0.0f};
}

inline auto Vector2::Distance(Vector2 a, Vector2 b) -> float
{
    return Vector2{a.x - b.x, a.y - b.y}.get_magnitude();
}

// The result is unsigned, 0 to 180 degrees, whichever vector comes first: (1,0) and (0,1) have dot
// 0 and give 90.
inline auto Vector2::Angle(Vector2 from, Vector2 to) -> float
{
    const float d = std::sqrt(from.get_sqrMagnitude() * to.get_sqrMagnitude());
    if (d < vectormath::kAngleThreshold)
        return 0.0f;
    // Rounding can push the quotient just past 1 or -1 for parallel vectors, where acos would
    // return NaN; the clamp prevents that.
    const float c = vectormath::Clamp(Dot(from, to) / d, -1.0f, 1.0f);
    return std::acos(c) * vectormath::kRad2Deg;
}

// Works per component, so the result may be neither input: (1,5) and (3,2) give (1,2).
inline auto Vector2::Min(Vector2 a, Vector2 b) -> Vector2
{
    return Vector2{vectormath::Min(a.x, b.x), vectormath::Min(a.y, b.y)};
}

inline auto Vector2::ClampMagnitude(Vector2 vector, float maxLength) -> Vector2
{
    // Comparing squares spares a square root when the vector is short enough. With maxLength 5,
    // (6,8) has 100 > 25 and becomes (0.6, 0.8) * 5 = (3,4); a length of exactly 5 comes back
    // untouched.
    if (vector.get_sqrMagnitude() > maxLength * maxLength)
        return op_Multiply(vector.get_normalized(), maxLength);
    return vector;
}

inline auto Vector2::op_Addition(Vector2 a, Vector2 b) -> Vector2
{
    return Vector2{a.x + b.x, a.y + b.y};
}

inline auto Vector2::op_Subtraction(Vector2 a, Vector2 b) -> Vector2
{
    return Vector2{a.x - b.x, a.y - b.y};
}

inline auto Vector2::op_Multiply(Vector2 a, Vector2 b) -> Vector2
{
    return Vector2{a.x * b.x, a.y * b.y};
}

inline auto Vector2::op_Multiply(Vector2 a, float d) -> Vector2
{
    return Vector2{a.x * d, a.y * d};
}

inline auto Vector2::op_Multiply(float d, Vector2 a) -> Vector2
{
    return Vector2{a.x * d, a.y * d};
}

inline auto Vector2::op_Division(Vector2 a, float d) -> Vector2
{
    // A zero d raises nothing; the floats follow IEEE rules, so (1,0) / 0 is (infinity, NaN).
    return Vector2{a.x / d, a.y / d};
}

inline auto Vector2::op_UnaryNegation(Vector2 a) -> Vector2
{
    return Vector2{-a.x, -a.y};
}

// Tolerant, hence not transitive: a chain of close vectors can end far from its start. A NaN in
// either operand makes the result false, even for a vector compared with itself.
inline auto Vector2::op_Equality(Vector2 a, Vector2 b) -> bool
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx * dx + dy * dy < vectormath::kEqualityTolerance;
}

inline auto Vector2::op_Inequality(Vector2 a, Vector2 b) -> bool
{
    return !op_Equality(a, b);
}

// Stricter than ==: (1,1) and (1.000001,1) are == but not Equals, while two NaN components match
// here and not there.
inline auto Vector2::Equals(Vector2 other) const -> bool
{
    return vectormath::SameFloat(x, other.x) && vectormath::SameFloat(y, other.y);
}

inline auto Vector2::GetHashCode() const -> std::int32_t
{
    // Shifting y makes the order of components count: (1,0) hashes to 0x3F800000 and (0,1) to
    // 0xFE000000. Without it both would collide, and any vector with x equal to y would hash to 0.
    return vectormath::FloatBits(x) ^ vectormath::ShiftLeft(vectormath::FloatBits(y), 2);
}

// Two 4-byte floats and nothing else; an added field or virtual method would break the layout and
// stops the build here.
static_assert(sizeof(Vector2) == 8);

// Drops z, so (1,2,3) becomes (1,2), and converting back gives (1,2,0).
inline Vector2 Vector2::op_Implicit(Vector3 v)
{
    return Vector2{v.x, v.y};
}
inline Vector3 Vector2::op_Implicit(Vector2 v)
{
    return Vector3{v.x, v.y, 0.0f};
}
} // namespace RazezAraruz
