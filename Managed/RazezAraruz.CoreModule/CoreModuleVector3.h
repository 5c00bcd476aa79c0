#pragma once
// RazezAraruz.Vector3, Vector2Int and Vector3Int, and the scalar helpers and constants every vector
// type of the core module shares (vectormath). The types are plain structures whose members lie in
// stream order, so a stored value is the memory image of the managed one; native code reads them at
// a field's address and the sizes are part of the managed layout.
//
// The arithmetic is inline single-precision C++ in the order the managed members define it (sums
// left to right, x first), so a call costs what the plain expression costs: nothing here allocates
// except ToString and Equals(object)'s caller's box. Operator == is tolerant (the squared length of
// the difference below 9.99999944e-11) and Equals exact (equal components, or both NaN). Indexers
// outside their range raise IndexOutOfRangeException and leave the value unchanged. The members over
// internal calls are defined in CoreModuleValueTypeStatics.cpp; the static getters (zero, one, ...)
// return the constants the types' static storage holds (CoreModuleVectors.cpp).
//
// Their class records are declared in CoreModuleTypes.h. Values are copied; any attached thread may use
// them.

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/MemberTable.h"

namespace scripting
{
struct Object;
struct String;
} // namespace scripting

namespace RazezAraruz
{
namespace vectormath
{
// The squared length below which two vectors are == (the single-precision square of 1e-5).
inline constexpr float kEqualityTolerance = 9.99999944e-11f;
// A magnitude at or below this normalises to zero.
inline constexpr float kNormalizeThreshold = 1e-5f;
// A product of lengths below this gives an angle of 0.
inline constexpr float kAngleThreshold = 1e-15f;
// Quaternions whose dot product is above this are == and have an angle of 0.
inline constexpr float kQuaternionDotThreshold = 0.999999f;
inline constexpr float kRad2Deg = 57.29578f;
inline constexpr float kDeg2Rad = 0.0174532924f;
// The smallest normal float: the floor under which a projection normal counts as zero.
inline constexpr float kEpsilon = 1.17549435e-38f;
// The eulerAngles wrap: -0.0001 radian in degrees, and 360 less the same amount.
inline constexpr float kEulerWrapLow = -0.00572957798f;
inline constexpr float kEulerWrapHigh = 359.994263f;
inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

// The scalar helpers the vectors use, with the managed rules: NaN comparisons are false, so Clamp01
// keeps NaN and Min/Max return their second argument when either is NaN.
inline float Clamp01(float value)
{
    if (value < 0.0f)
        return 0.0f;
    if (value > 1.0f)
        return 1.0f;
    return value;
}
inline float Clamp(float value, float min, float max)
{
    if (value < min)
        return min;
    if (value > max)
        return max;
    return value;
}
inline float Min(float a, float b)
{
    return a < b ? a : b;
}
inline float Max(float a, float b)
{
    return a > b ? a : b;
}
// The class library's float equality: equal values (+0 equals -0) or both NaN.
inline bool SameFloat(float a, float b)
{
    return a == b || (a != a && b != b);
}
// The float's bit pattern as a signed 32-bit integer.
inline std::int32_t FloatBits(float value)
{
    return std::bit_cast<std::int32_t>(value);
}
// a << n on the 32-bit pattern (the managed shift; no overflow rules).
inline std::int32_t ShiftLeft(std::int32_t value, int n)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) << n);
}

// Four single-precision lanes (the compiler's vector extension). A lane operation is the same IEEE
// operation as its scalar form, so an expression written over lanes gives the scalar expression's
// result bit for bit; written this way the compiler keeps it in whole SSE registers (one division
// for Normalize, three products for a rotation) instead of splitting it into scalar instructions.
using Lanes = float __attribute__((vector_size(16)));

inline Lanes Broadcast(float value)
{
    return Lanes{value, value, value, value};
}

// x, y, z and 0 from three consecutive floats, loaded as two vector halves so that the compiler
// derives permutations of the point by shuffles instead of rebuilding each from scalars.
inline Lanes LoadLanes(const void* xyz)
{
    using Half = float __attribute__((vector_size(8)));
    Half xy;
    Half z0{0.0f, 0.0f};
    std::memcpy(&xy, xyz, sizeof(xy));
    std::memcpy(&z0, static_cast<const float*>(xyz) + 2, sizeof(float));
    return __builtin_shufflevector(xy, z0, 0, 1, 2, 3);
}

// Out of line (CoreModuleVectors.cpp): raise IndexOutOfRangeException with the message.
[[noreturn]] void RaiseIndexOutOfRange(const char* message);
inline constexpr const char* kVector2IndexMessage = "Vector2 index out of range: expected 0 or 1.";
inline constexpr const char* kVector3IndexMessage = "Vector3 index out of range: expected 0 to 2.";
inline constexpr const char* kVector4IndexMessage = "Vector4 index out of range: expected 0 to 3.";
inline constexpr const char* kQuaternionIndexMessage = "Quaternion index out of range: expected 0 to 3.";
inline constexpr const char* kMatrixIndexMessage = "Matrix4x4 index out of range: expected 0 to 15.";
inline constexpr const char* kMatrixRowColumnMessage =
    "Matrix4x4 row or column out of range: expected 0 to 3.";
} // namespace vectormath

struct Vector3
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.members.inc"

    static constexpr Vector3 get_zero()
    {
        return Vector3{0.0f, 0.0f, 0.0f};
    }
    static constexpr Vector3 get_one()
    {
        return Vector3{1.0f, 1.0f, 1.0f};
    }
    static constexpr Vector3 get_forward()
    {
        return Vector3{0.0f, 0.0f, 1.0f};
    }
    static constexpr Vector3 get_back()
    {
        return Vector3{0.0f, 0.0f, -1.0f};
    }
    static constexpr Vector3 get_up()
    {
        return Vector3{0.0f, 1.0f, 0.0f};
    }
    static constexpr Vector3 get_down()
    {
        return Vector3{0.0f, -1.0f, 0.0f};
    }
    static constexpr Vector3 get_left()
    {
        return Vector3{-1.0f, 0.0f, 0.0f};
    }
    static constexpr Vector3 get_right()
    {
        return Vector3{1.0f, 0.0f, 0.0f};
    }

    friend Vector3 operator+(Vector3 a, Vector3 b)
    {
        return op_Addition(a, b);
    }
    friend Vector3 operator-(Vector3 a, Vector3 b)
    {
        return op_Subtraction(a, b);
    }
    friend Vector3 operator*(Vector3 a, float d)
    {
        return op_Multiply(a, d);
    }
    friend Vector3 operator*(float d, Vector3 a)
    {
        return op_Multiply(d, a);
    }
    friend Vector3 operator/(Vector3 a, float d)
    {
        return op_Division(a, d);
    }
    friend Vector3 operator-(Vector3 a)
    {
        return op_UnaryNegation(a);
    }
    friend bool operator==(Vector3 a, Vector3 b)
    {
        return op_Equality(a, b);
    }
    friend bool operator!=(Vector3 a, Vector3 b)
    {
        return op_Inequality(a, b);
    }
};

// Bodies of Vector3's members, inline as before.
inline auto Vector3::Construct(float newX, float newY, float newZ) -> void
{
    x = newX;
    y = newY;
    z = newZ;
}

inline auto Vector3::Construct(float newX, float newY) -> void
{
    Construct(newX, newY, 0.0f);
}

inline auto Vector3::get_Item(std::int32_t index) const -> float
{
    switch (index)
    {
        case 0:
            return x;
        case 1:
            return y;
        case 2:
            return z;
        default:
            vectormath::RaiseIndexOutOfRange(vectormath::kVector3IndexMessage);
    }
}

inline auto Vector3::set_Item(std::int32_t index, float value) -> void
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
        default:
            vectormath::RaiseIndexOutOfRange(vectormath::kVector3IndexMessage);
    }
}

inline auto Vector3::Lerp(Vector3 a, Vector3 b, float t) -> Vector3
{
    return LerpUnclamped(a, b, vectormath::Clamp01(t));
}

inline auto Vector3::LerpUnclamped(Vector3 a, Vector3 b, float t) -> Vector3
{
    return Vector3{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

inline auto Vector3::Scale(Vector3 a, Vector3 b) -> Vector3
{
    return Vector3{a.x * b.x, a.y * b.y, a.z * b.z};
}

inline auto Vector3::Scale(Vector3 scale) -> void
{
    x *= scale.x;
    y *= scale.y;
    z *= scale.z;
}

inline auto Vector3::Cross(Vector3 lhs, Vector3 rhs) -> Vector3
{
    return Vector3{lhs.y * rhs.z - lhs.z * rhs.y, lhs.z * rhs.x - lhs.x * rhs.z,
                   lhs.x * rhs.y - lhs.y * rhs.x};
}

inline auto Vector3::Dot(Vector3 a, Vector3 b) -> float
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline auto Vector3::get_magnitude() const -> float
{
    return std::sqrt(x * x + y * y + z * z);
}

inline auto Vector3::Magnitude(Vector3 v) -> float
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

inline auto Vector3::get_sqrMagnitude() const -> float
{
    return x * x + y * y + z * z;
}

inline auto Vector3::SqrMagnitude(Vector3 v) -> float
{
    return v.x * v.x + v.y * v.y + v.z * v.z;
}

inline auto Vector3::Normalize(Vector3 v) -> Vector3
{
    const float m = Magnitude(v);
    if (m > vectormath::kNormalizeThreshold)
    {

        const vectormath::Lanes q = vectormath::Lanes{v.x, v.y, v.z, 0.0f} / vectormath::Broadcast(m);
        return Vector3{q[0], q[1], q[2]};
    }
    return Vector3{0.0f, 0.0f, 0.0f};
}

inline auto Vector3::Normalize() -> void
{
    *this = Normalize(*this);
}

inline auto Vector3::get_normalized() const -> Vector3
{
    return Normalize(*this);
}

inline auto Vector3::Distance(Vector3 a, Vector3 b) -> float
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

inline auto Vector3::Angle(Vector3 from, Vector3 to) -> float
{
    const float d = std::sqrt(from.get_sqrMagnitude() * to.get_sqrMagnitude());
    if (d < vectormath::kAngleThreshold)
        return 0.0f;
    const float c = vectormath::Clamp(Dot(from, to) / d, -1.0f, 1.0f);
    return std::acos(c) * vectormath::kRad2Deg;
}

inline auto Vector3::Project(Vector3 vector, Vector3 onNormal) -> Vector3
{
    const float s = Dot(onNormal, onNormal);
    if (s < vectormath::kEpsilon)
        return Vector3{0.0f, 0.0f, 0.0f};
    const float dot = Dot(vector, onNormal);
    return Vector3{onNormal.x * dot / s, onNormal.y * dot / s, onNormal.z * dot / s};
}

inline auto Vector3::ProjectOnPlane(Vector3 vector, Vector3 planeNormal) -> Vector3
{
    return op_Subtraction(vector, Project(vector, planeNormal));
}

inline auto Vector3::Min(Vector3 a, Vector3 b) -> Vector3
{
    return Vector3{vectormath::Min(a.x, b.x), vectormath::Min(a.y, b.y), vectormath::Min(a.z, b.z)};
}

inline auto Vector3::Max(Vector3 a, Vector3 b) -> Vector3
{
    return Vector3{vectormath::Max(a.x, b.x), vectormath::Max(a.y, b.y), vectormath::Max(a.z, b.z)};
}

inline auto Vector3::op_Addition(Vector3 a, Vector3 b) -> Vector3
{
    return Vector3{a.x + b.x, a.y + b.y, a.z + b.z};
}

inline auto Vector3::op_Subtraction(Vector3 a, Vector3 b) -> Vector3
{
    return Vector3{a.x - b.x, a.y - b.y, a.z - b.z};
}

inline auto Vector3::op_Multiply(Vector3 a, float d) -> Vector3
{
    return Vector3{a.x * d, a.y * d, a.z * d};
}

inline auto Vector3::op_Multiply(float d, Vector3 a) -> Vector3
{
    return Vector3{a.x * d, a.y * d, a.z * d};
}

inline auto Vector3::op_Division(Vector3 a, float d) -> Vector3
{
    return Vector3{a.x / d, a.y / d, a.z / d};
}

inline auto Vector3::op_UnaryNegation(Vector3 a) -> Vector3
{
    return Vector3{-a.x, -a.y, -a.z};
}

inline auto Vector3::op_Equality(Vector3 a, Vector3 b) -> bool
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz < vectormath::kEqualityTolerance;
}

inline auto Vector3::op_Inequality(Vector3 a, Vector3 b) -> bool
{
    return !op_Equality(a, b);
}

inline auto Vector3::Equals(Vector3 other) const -> bool
{
    return vectormath::SameFloat(x, other.x) && vectormath::SameFloat(y, other.y) &&
           vectormath::SameFloat(z, other.z);
}

inline auto Vector3::GetHashCode() const -> std::int32_t
{
    return vectormath::FloatBits(x) ^ vectormath::ShiftLeft(vectormath::FloatBits(y), 2) ^
           (vectormath::FloatBits(z) >> 2);
}

struct Vector2Int
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2Int.members.inc"
};

struct Vector3Int
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3Int.members.inc"

    friend bool operator==(Vector3Int a, Vector3Int b)
    {
        return op_Equality(a, b);
    }
    friend bool operator!=(Vector3Int a, Vector3Int b)
    {
        return op_Inequality(a, b);
    }
};

// Bodies of Vector3Int's members, inline as before.
inline auto Vector3Int::Construct(std::int32_t x, std::int32_t y, std::int32_t z) -> void
{
    m_X = x;
    m_Y = y;
    m_Z = z;
}

inline auto Vector3Int::get_x() const -> std::int32_t
{
    return m_X;
}

inline auto Vector3Int::get_y() const -> std::int32_t
{
    return m_Y;
}

inline auto Vector3Int::get_z() const -> std::int32_t
{
    return m_Z;
}

inline auto Vector3Int::op_Equality(Vector3Int a, Vector3Int b) -> bool
{
    return a.m_X == b.m_X && a.m_Y == b.m_Y && a.m_Z == b.m_Z;
}

inline auto Vector3Int::op_Inequality(Vector3Int a, Vector3Int b) -> bool
{
    return !op_Equality(a, b);
}

inline auto Vector3Int::Equals(Vector3Int other) const -> bool
{
    return op_Equality(*this, other);
}

inline auto Vector3Int::GetHashCode() const -> std::int32_t
{
    return m_X ^ vectormath::ShiftLeft(m_Y, 2) ^ (m_Z >> 2);
}

static_assert(sizeof(Vector3) == 12);
static_assert(sizeof(Vector2Int) == 8 && sizeof(Vector3Int) == 12);
} // namespace RazezAraruz
