#pragma once
// The engine's vector, rotation and matrix value types of the managed core module (RazezAraruz.Vector2
// to Matrix4x4): plain structures whose members lie in stream order, so a stored value is the memory
// image of the managed one (Matrix4x4 excepted: it holds column by column and streams row by row).
// Native code reads them at a field's address; the sizes are part of the managed layout.
//
// The arithmetic is inline single-precision C++ in the order the managed members define it (sums
// left to right, x first), so a call costs what the plain expression costs: nothing here allocates
// except ToString and Equals(object)'s caller's box. Operator == is tolerant (vectors: the squared
// length of the difference below 9.99999944e-11; quaternions: a dot product above 0.999999) and
// Equals exact (equal components, or both NaN). Indexers outside their range raise
// IndexOutOfRangeException and leave the value unchanged. The members over internal calls (slerp,
// Euler conversion, look rotations, inverses, projections) are defined in
// CoreModuleValueTypeStatics.cpp. The static getters (zero, one, identity, ...) return the constants
// the types' static storage holds (CoreModuleVectors.cpp); they never change, so the getters return
// them directly.
//
// Included by CoreModule.h; include that one. Values are copied; any attached thread may use them.

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace scripting
{
struct Object;
struct String;
} // namespace scripting

namespace RazezAraruz
{
struct Vector2;
struct Vector3;
struct Vector4;
struct Quaternion;
struct FrustumPlanes;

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

struct Vector2
{
    float x, y;

    // Managed constructor.
    void Construct(float newX, float newY)
    {
        x = newX;
        y = newY;
    }
    void Set(float newX, float newY)
    {
        x = newX;
        y = newY;
    }
    float get_Item(std::int32_t index) const
    {
        switch (index)
        {
            case 0:
                return x;
            case 1:
                return y;
            default:
                vectormath::RaiseIndexOutOfRange(vectormath::kVector2IndexMessage);
        }
    }
    void set_Item(std::int32_t index, float value)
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

    static Vector2 Lerp(Vector2 a, Vector2 b, float t)
    {
        t = vectormath::Clamp01(t);
        return Vector2{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    }
    static Vector2 Scale(Vector2 a, Vector2 b) { return Vector2{a.x * b.x, a.y * b.y}; }
    static float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    float get_sqrMagnitude() const { return x * x + y * y; }
    static float SqrMagnitude(Vector2 v) { return v.x * v.x + v.y * v.y; }
    float get_magnitude() const { return std::sqrt(x * x + y * y); }
    void Normalize() { *this = get_normalized(); }
    Vector2 get_normalized() const
    {
        const float m = get_magnitude();
        if (m > vectormath::kNormalizeThreshold)
            return Vector2{x / m, y / m};
        return Vector2{0.0f, 0.0f};
    }
    static float Distance(Vector2 a, Vector2 b) { return Vector2{a.x - b.x, a.y - b.y}.get_magnitude(); }
    static float Angle(Vector2 from, Vector2 to)
    {
        const float d = std::sqrt(from.get_sqrMagnitude() * to.get_sqrMagnitude());
        if (d < vectormath::kAngleThreshold)
            return 0.0f;
        const float c = vectormath::Clamp(Dot(from, to) / d, -1.0f, 1.0f);
        return std::acos(c) * vectormath::kRad2Deg;
    }
    static Vector2 Min(Vector2 a, Vector2 b)
    {
        return Vector2{vectormath::Min(a.x, b.x), vectormath::Min(a.y, b.y)};
    }
    // The vector itself while its length is within maxLength, else its normalised copy scaled to it.
    static Vector2 ClampMagnitude(Vector2 vector, float maxLength)
    {
        if (vector.get_sqrMagnitude() > maxLength * maxLength)
            return op_Multiply(vector.get_normalized(), maxLength);
        return vector;
    }

    static Vector2 op_Addition(Vector2 a, Vector2 b) { return Vector2{a.x + b.x, a.y + b.y}; }
    static Vector2 op_Subtraction(Vector2 a, Vector2 b) { return Vector2{a.x - b.x, a.y - b.y}; }
    static Vector2 op_Multiply(Vector2 a, Vector2 b) { return Vector2{a.x * b.x, a.y * b.y}; }
    static Vector2 op_Multiply(Vector2 a, float d) { return Vector2{a.x * d, a.y * d}; }
    static Vector2 op_Multiply(float d, Vector2 a) { return Vector2{a.x * d, a.y * d}; }
    static Vector2 op_Division(Vector2 a, float d) { return Vector2{a.x / d, a.y / d}; }
    static Vector2 op_UnaryNegation(Vector2 a) { return Vector2{-a.x, -a.y}; }
    static bool op_Equality(Vector2 a, Vector2 b)
    {
        const float dx = a.x - b.x;
        const float dy = a.y - b.y;
        return dx * dx + dy * dy < vectormath::kEqualityTolerance;
    }
    static bool op_Inequality(Vector2 a, Vector2 b) { return !op_Equality(a, b); }
    // The conversions: from Vector3 (z dropped) and to Vector3 (z = 0).
    static Vector2 op_Implicit(Vector3 v);
    static Vector3 op_Implicit(Vector2 v);

    // Exact: a boxed Vector2 only (CoreModuleVectors.cpp).
    bool Equals(scripting::Object* other) const;
    bool Equals(Vector2 other) const
    {
        return vectormath::SameFloat(x, other.x) && vectormath::SameFloat(y, other.y);
    }
    std::int32_t GetHashCode() const
    {
        return vectormath::FloatBits(x) ^ vectormath::ShiftLeft(vectormath::FloatBits(y), 2);
    }
    scripting::String* ToString() const;

    static constexpr Vector2 get_zero() { return Vector2{0.0f, 0.0f}; }
    static constexpr Vector2 get_one() { return Vector2{1.0f, 1.0f}; }
    static constexpr Vector2 get_up() { return Vector2{0.0f, 1.0f}; }
    static constexpr Vector2 get_right() { return Vector2{1.0f, 0.0f}; }

    friend Vector2 operator+(Vector2 a, Vector2 b) { return op_Addition(a, b); }
    friend Vector2 operator-(Vector2 a, Vector2 b) { return op_Subtraction(a, b); }
    friend Vector2 operator*(Vector2 a, Vector2 b) { return op_Multiply(a, b); }
    friend Vector2 operator*(Vector2 a, float d) { return op_Multiply(a, d); }
    friend Vector2 operator*(float d, Vector2 a) { return op_Multiply(d, a); }
    friend Vector2 operator/(Vector2 a, float d) { return op_Division(a, d); }
    friend Vector2 operator-(Vector2 a) { return op_UnaryNegation(a); }
    friend bool operator==(Vector2 a, Vector2 b) { return op_Equality(a, b); }
    friend bool operator!=(Vector2 a, Vector2 b) { return op_Inequality(a, b); }
};

struct Vector3
{
    float x, y, z;

    // Managed constructors; the two-component one sets z = 0.
    void Construct(float newX, float newY, float newZ)
    {
        x = newX;
        y = newY;
        z = newZ;
    }
    void Construct(float newX, float newY) { Construct(newX, newY, 0.0f); }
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
            default:
                vectormath::RaiseIndexOutOfRange(vectormath::kVector3IndexMessage);
        }
    }
    void set_Item(std::int32_t index, float value)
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

    static Vector3 Lerp(Vector3 a, Vector3 b, float t) { return LerpUnclamped(a, b, vectormath::Clamp01(t)); }
    static Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t)
    {
        return Vector3{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
    }
    static Vector3 Scale(Vector3 a, Vector3 b) { return Vector3{a.x * b.x, a.y * b.y, a.z * b.z}; }
    // Multiplies this vector in place, component by component.
    void Scale(Vector3 scale)
    {
        x *= scale.x;
        y *= scale.y;
        z *= scale.z;
    }
    static Vector3 Cross(Vector3 lhs, Vector3 rhs)
    {
        return Vector3{lhs.y * rhs.z - lhs.z * rhs.y, lhs.z * rhs.x - lhs.x * rhs.z,
                       lhs.x * rhs.y - lhs.y * rhs.x};
    }
    static float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    float get_sqrMagnitude() const { return x * x + y * y + z * z; }
    static float SqrMagnitude(Vector3 v) { return v.x * v.x + v.y * v.y + v.z * v.z; }
    float get_magnitude() const { return std::sqrt(x * x + y * y + z * z); }
    static float Magnitude(Vector3 v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
    static Vector3 Normalize(Vector3 v)
    {
        const float m = Magnitude(v);
        if (m > vectormath::kNormalizeThreshold)
        {
            // x / m, y / m, z / m in one division (the fourth lane is 0 / m, unused).
            const vectormath::Lanes q = vectormath::Lanes{v.x, v.y, v.z, 0.0f} / vectormath::Broadcast(m);
            return Vector3{q[0], q[1], q[2]};
        }
        return Vector3{0.0f, 0.0f, 0.0f};
    }
    void Normalize() { *this = Normalize(*this); }
    Vector3 get_normalized() const { return Normalize(*this); }
    static float Distance(Vector3 a, Vector3 b)
    {
        const float dx = a.x - b.x;
        const float dy = a.y - b.y;
        const float dz = a.z - b.z;
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    static float Angle(Vector3 from, Vector3 to)
    {
        const float d = std::sqrt(from.get_sqrMagnitude() * to.get_sqrMagnitude());
        if (d < vectormath::kAngleThreshold)
            return 0.0f;
        const float c = vectormath::Clamp(Dot(from, to) / d, -1.0f, 1.0f);
        return std::acos(c) * vectormath::kRad2Deg;
    }
    // Zero for a normal whose squared length is below the smallest normal float.
    static Vector3 Project(Vector3 vector, Vector3 onNormal)
    {
        const float s = Dot(onNormal, onNormal);
        if (s < vectormath::kEpsilon)
            return Vector3{0.0f, 0.0f, 0.0f};
        const float dot = Dot(vector, onNormal);
        return Vector3{onNormal.x * dot / s, onNormal.y * dot / s, onNormal.z * dot / s};
    }
    static Vector3 ProjectOnPlane(Vector3 vector, Vector3 planeNormal)
    {
        return op_Subtraction(vector, Project(vector, planeNormal));
    }
    static Vector3 Min(Vector3 a, Vector3 b)
    {
        return Vector3{vectormath::Min(a.x, b.x), vectormath::Min(a.y, b.y), vectormath::Min(a.z, b.z)};
    }
    static Vector3 Max(Vector3 a, Vector3 b)
    {
        return Vector3{vectormath::Max(a.x, b.x), vectormath::Max(a.y, b.y), vectormath::Max(a.z, b.z)};
    }

    static Vector3 op_Addition(Vector3 a, Vector3 b) { return Vector3{a.x + b.x, a.y + b.y, a.z + b.z}; }
    static Vector3 op_Subtraction(Vector3 a, Vector3 b) { return Vector3{a.x - b.x, a.y - b.y, a.z - b.z}; }
    static Vector3 op_Multiply(Vector3 a, float d) { return Vector3{a.x * d, a.y * d, a.z * d}; }
    static Vector3 op_Multiply(float d, Vector3 a) { return Vector3{a.x * d, a.y * d, a.z * d}; }
    static Vector3 op_Division(Vector3 a, float d) { return Vector3{a.x / d, a.y / d, a.z / d}; }
    static Vector3 op_UnaryNegation(Vector3 a) { return Vector3{-a.x, -a.y, -a.z}; }
    static bool op_Equality(Vector3 a, Vector3 b)
    {
        const float dx = a.x - b.x;
        const float dy = a.y - b.y;
        const float dz = a.z - b.z;
        return dx * dx + dy * dy + dz * dz < vectormath::kEqualityTolerance;
    }
    static bool op_Inequality(Vector3 a, Vector3 b) { return !op_Equality(a, b); }

    bool Equals(scripting::Object* other) const;
    bool Equals(Vector3 other) const
    {
        return vectormath::SameFloat(x, other.x) && vectormath::SameFloat(y, other.y) &&
               vectormath::SameFloat(z, other.z);
    }
    std::int32_t GetHashCode() const
    {
        return vectormath::FloatBits(x) ^ vectormath::ShiftLeft(vectormath::FloatBits(y), 2) ^
               (vectormath::FloatBits(z) >> 2);
    }
    scripting::String* ToString() const;

    static constexpr Vector3 get_zero() { return Vector3{0.0f, 0.0f, 0.0f}; }
    static constexpr Vector3 get_one() { return Vector3{1.0f, 1.0f, 1.0f}; }
    static constexpr Vector3 get_forward() { return Vector3{0.0f, 0.0f, 1.0f}; }
    static constexpr Vector3 get_back() { return Vector3{0.0f, 0.0f, -1.0f}; }
    static constexpr Vector3 get_up() { return Vector3{0.0f, 1.0f, 0.0f}; }
    static constexpr Vector3 get_down() { return Vector3{0.0f, -1.0f, 0.0f}; }
    static constexpr Vector3 get_left() { return Vector3{-1.0f, 0.0f, 0.0f}; }
    static constexpr Vector3 get_right() { return Vector3{1.0f, 0.0f, 0.0f}; }

    // Statics over internal calls (CoreModuleValueTypeStatics.cpp). OrthoNormalize rewrites both
    // vectors in place.
    static Vector3 Slerp(Vector3 a, Vector3 b, float t);
    static void OrthoNormalize(Vector3& normal, Vector3& tangent);

    friend Vector3 operator+(Vector3 a, Vector3 b) { return op_Addition(a, b); }
    friend Vector3 operator-(Vector3 a, Vector3 b) { return op_Subtraction(a, b); }
    friend Vector3 operator*(Vector3 a, float d) { return op_Multiply(a, d); }
    friend Vector3 operator*(float d, Vector3 a) { return op_Multiply(d, a); }
    friend Vector3 operator/(Vector3 a, float d) { return op_Division(a, d); }
    friend Vector3 operator-(Vector3 a) { return op_UnaryNegation(a); }
    friend bool operator==(Vector3 a, Vector3 b) { return op_Equality(a, b); }
    friend bool operator!=(Vector3 a, Vector3 b) { return op_Inequality(a, b); }
};

struct Vector4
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
                vectormath::RaiseIndexOutOfRange(vectormath::kVector4IndexMessage);
        }
    }
    void set_Item(std::int32_t index, float value)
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

    static Vector4 Lerp(Vector4 a, Vector4 b, float t)
    {
        t = vectormath::Clamp01(t);
        return Vector4{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                       a.w + (b.w - a.w) * t};
    }
    static float Dot(Vector4 a, Vector4 b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    float get_sqrMagnitude() const { return x * x + y * y + z * z + w * w; }
    static float SqrMagnitude(Vector4 v) { return v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w; }
    static float Magnitude(Vector4 v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w); }
    static Vector4 Normalize(Vector4 v)
    {
        const float m = Magnitude(v);
        if (m > vectormath::kNormalizeThreshold)
        {
            const vectormath::Lanes q = vectormath::Lanes{v.x, v.y, v.z, v.w} / vectormath::Broadcast(m);
            return Vector4{q[0], q[1], q[2], q[3]};
        }
        return Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    }
    void Normalize() { *this = Normalize(*this); }
    Vector4 get_normalized() const { return Normalize(*this); }

    static Vector4 op_Addition(Vector4 a, Vector4 b)
    {
        return Vector4{a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
    }
    static Vector4 op_Subtraction(Vector4 a, Vector4 b)
    {
        return Vector4{a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
    }
    static Vector4 op_Multiply(Vector4 a, float d) { return Vector4{a.x * d, a.y * d, a.z * d, a.w * d}; }
    static Vector4 op_Division(Vector4 a, float d) { return Vector4{a.x / d, a.y / d, a.z / d, a.w / d}; }
    static bool op_Equality(Vector4 a, Vector4 b)
    {
        const float dx = a.x - b.x;
        const float dy = a.y - b.y;
        const float dz = a.z - b.z;
        const float dw = a.w - b.w;
        return dx * dx + dy * dy + dz * dz + dw * dw < vectormath::kEqualityTolerance;
    }
    static bool op_Inequality(Vector4 a, Vector4 b) { return !op_Equality(a, b); }
    // The conversions: from Vector3 (w = 0) and Vector2 (z = w = 0); to Vector3 and Vector2 (the
    // extra components dropped). The managed names are all op_Implicit.
    static Vector4 op_Implicit(Vector3 v);
    static Vector4 op_Implicit(Vector2 v);
    static Vector3 ToVector3(Vector4 v);
    static Vector2 ToVector2(Vector4 v);

    bool Equals(scripting::Object* other) const;
    bool Equals(Vector4 other) const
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

    static constexpr Vector4 get_zero() { return Vector4{0.0f, 0.0f, 0.0f, 0.0f}; }
    static constexpr Vector4 get_one() { return Vector4{1.0f, 1.0f, 1.0f, 1.0f}; }

    friend Vector4 operator+(Vector4 a, Vector4 b) { return op_Addition(a, b); }
    friend Vector4 operator-(Vector4 a, Vector4 b) { return op_Subtraction(a, b); }
    friend Vector4 operator*(Vector4 a, float d) { return op_Multiply(a, d); }
    friend Vector4 operator/(Vector4 a, float d) { return op_Division(a, d); }
    friend bool operator==(Vector4 a, Vector4 b) { return op_Equality(a, b); }
    friend bool operator!=(Vector4 a, Vector4 b) { return op_Inequality(a, b); }
};

struct Vector2Int
{
    std::int32_t m_X, m_Y;
};

struct Vector3Int
{
    std::int32_t m_X, m_Y, m_Z;

    void Construct(std::int32_t x, std::int32_t y, std::int32_t z)
    {
        m_X = x;
        m_Y = y;
        m_Z = z;
    }
    std::int32_t get_x() const { return m_X; }
    std::int32_t get_y() const { return m_Y; }
    std::int32_t get_z() const { return m_Z; }
    static bool op_Equality(Vector3Int a, Vector3Int b)
    {
        return a.m_X == b.m_X && a.m_Y == b.m_Y && a.m_Z == b.m_Z;
    }
    static bool op_Inequality(Vector3Int a, Vector3Int b) { return !op_Equality(a, b); }
    bool Equals(scripting::Object* other) const;
    bool Equals(Vector3Int other) const { return op_Equality(*this, other); }
    // x ^ (y << 2) ^ (z >> 2), the right shift arithmetic.
    std::int32_t GetHashCode() const { return m_X ^ vectormath::ShiftLeft(m_Y, 2) ^ (m_Z >> 2); }
    scripting::String* ToString() const;

    friend bool operator==(Vector3Int a, Vector3Int b) { return op_Equality(a, b); }
    friend bool operator!=(Vector3Int a, Vector3Int b) { return op_Inequality(a, b); }
};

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

// mRC is row R, column C; the members run column by column, so element (row, column) is at the
// linear index row + 4 * column. Points are column vectors: the translation is m03, m13, m23.
struct Matrix4x4
{
    float m00, m10, m20, m30;
    float m01, m11, m21, m31;
    float m02, m12, m22, m32;
    float m03, m13, m23, m33;

    // Managed constructor: column c becomes elements (0, c) to (3, c).
    void Construct(Vector4 column0, Vector4 column1, Vector4 column2, Vector4 column3);

    // Memory order, 0 to 15.
    float get_Item(std::int32_t index) const
    {
        if (static_cast<std::uint32_t>(index) >= 16u)
            vectormath::RaiseIndexOutOfRange(vectormath::kMatrixIndexMessage);
        float value;
        std::memcpy(&value, reinterpret_cast<const unsigned char*>(this) + 4 * index, sizeof(value));
        return value;
    }
    void set_Item(std::int32_t index, float value)
    {
        if (static_cast<std::uint32_t>(index) >= 16u)
            vectormath::RaiseIndexOutOfRange(vectormath::kMatrixIndexMessage);
        std::memcpy(reinterpret_cast<unsigned char*>(this) + 4 * index, &value, sizeof(value));
    }
    // Row and column each in 0 to 3 (a pair whose linear index merely lands in range still raises).
    float get_Item(std::int32_t row, std::int32_t column) const
    {
        CheckRowColumn(row, column);
        return get_Item(row + 4 * column);
    }
    void set_Item(std::int32_t row, std::int32_t column, float value)
    {
        CheckRowColumn(row, column);
        set_Item(row + 4 * column, value);
    }
    Vector4 GetColumn(std::int32_t index) const;
    Vector4 GetRow(std::int32_t index) const;
    // Both check the index before writing anything.
    void SetColumn(std::int32_t index, Vector4 column);
    void SetRow(std::int32_t index, Vector4 row);

    static Matrix4x4 op_Multiply(Matrix4x4 l, Matrix4x4 r)
    {
        Matrix4x4 out;
        out.m00 = l.m00 * r.m00 + l.m01 * r.m10 + l.m02 * r.m20 + l.m03 * r.m30;
        out.m10 = l.m10 * r.m00 + l.m11 * r.m10 + l.m12 * r.m20 + l.m13 * r.m30;
        out.m20 = l.m20 * r.m00 + l.m21 * r.m10 + l.m22 * r.m20 + l.m23 * r.m30;
        out.m30 = l.m30 * r.m00 + l.m31 * r.m10 + l.m32 * r.m20 + l.m33 * r.m30;
        out.m01 = l.m00 * r.m01 + l.m01 * r.m11 + l.m02 * r.m21 + l.m03 * r.m31;
        out.m11 = l.m10 * r.m01 + l.m11 * r.m11 + l.m12 * r.m21 + l.m13 * r.m31;
        out.m21 = l.m20 * r.m01 + l.m21 * r.m11 + l.m22 * r.m21 + l.m23 * r.m31;
        out.m31 = l.m30 * r.m01 + l.m31 * r.m11 + l.m32 * r.m21 + l.m33 * r.m31;
        out.m02 = l.m00 * r.m02 + l.m01 * r.m12 + l.m02 * r.m22 + l.m03 * r.m32;
        out.m12 = l.m10 * r.m02 + l.m11 * r.m12 + l.m12 * r.m22 + l.m13 * r.m32;
        out.m22 = l.m20 * r.m02 + l.m21 * r.m12 + l.m22 * r.m22 + l.m23 * r.m32;
        out.m32 = l.m30 * r.m02 + l.m31 * r.m12 + l.m32 * r.m22 + l.m33 * r.m32;
        out.m03 = l.m00 * r.m03 + l.m01 * r.m13 + l.m02 * r.m23 + l.m03 * r.m33;
        out.m13 = l.m10 * r.m03 + l.m11 * r.m13 + l.m12 * r.m23 + l.m13 * r.m33;
        out.m23 = l.m20 * r.m03 + l.m21 * r.m13 + l.m22 * r.m23 + l.m23 * r.m33;
        out.m33 = l.m30 * r.m03 + l.m31 * r.m13 + l.m32 * r.m23 + l.m33 * r.m33;
        return out;
    }
    static Vector4 op_Multiply(Matrix4x4 m, Vector4 v)
    {
        return Vector4{m.m00 * v.x + m.m01 * v.y + m.m02 * v.z + m.m03 * v.w,
                       m.m10 * v.x + m.m11 * v.y + m.m12 * v.z + m.m13 * v.w,
                       m.m20 * v.x + m.m21 * v.y + m.m22 * v.z + m.m23 * v.w,
                       m.m30 * v.x + m.m31 * v.y + m.m32 * v.z + m.m33 * v.w};
    }
    // The full projective transform: multiplied by the reciprocal of w (no test for w = 0).
    Vector3 MultiplyPoint(Vector3 point) const
    {
        const float px = m00 * point.x + m01 * point.y + m02 * point.z + m03;
        const float py = m10 * point.x + m11 * point.y + m12 * point.z + m13;
        const float pz = m20 * point.x + m21 * point.y + m22 * point.z + m23;
        const float inverseW = 1.0f / (m30 * point.x + m31 * point.y + m32 * point.z + m33);
        return Vector3{px * inverseW, py * inverseW, pz * inverseW};
    }
    // The affine transform: the bottom row is ignored.
    Vector3 MultiplyPoint3x4(Vector3 point) const
    {
        return Vector3{m00 * point.x + m01 * point.y + m02 * point.z + m03,
                       m10 * point.x + m11 * point.y + m12 * point.z + m13,
                       m20 * point.x + m21 * point.y + m22 * point.z + m23};
    }
    Vector3 MultiplyVector(Vector3 vector) const
    {
        return Vector3{m00 * vector.x + m01 * vector.y + m02 * vector.z,
                       m10 * vector.x + m11 * vector.y + m12 * vector.z,
                       m20 * vector.x + m21 * vector.y + m22 * vector.z};
    }
    // Column by column, each with the tolerant Vector4 ==.
    static bool op_Equality(Matrix4x4 a, Matrix4x4 b)
    {
        return Vector4::op_Equality(Vector4{a.m00, a.m10, a.m20, a.m30},
                                    Vector4{b.m00, b.m10, b.m20, b.m30}) &&
               Vector4::op_Equality(Vector4{a.m01, a.m11, a.m21, a.m31},
                                    Vector4{b.m01, b.m11, b.m21, b.m31}) &&
               Vector4::op_Equality(Vector4{a.m02, a.m12, a.m22, a.m32},
                                    Vector4{b.m02, b.m12, b.m22, b.m32}) &&
               Vector4::op_Equality(Vector4{a.m03, a.m13, a.m23, a.m33}, Vector4{b.m03, b.m13, b.m23, b.m33});
    }
    static bool op_Inequality(Matrix4x4 a, Matrix4x4 b) { return !op_Equality(a, b); }
    bool Equals(scripting::Object* other) const;
    bool Equals(Matrix4x4 other) const;
    std::int32_t GetHashCode() const;
    // Row by row: m00, m01, m02, m03, m10, ...
    scripting::String* ToString() const;

    static constexpr Matrix4x4 get_zero() { return Matrix4x4{}; }
    static constexpr Matrix4x4 get_identity()
    {
        return Matrix4x4{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                         0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    }

    // Statics and members over internal calls (CoreModuleValueTypeStatics.cpp).
    FrustumPlanes DecomposeProjection() const;
    FrustumPlanes get_decomposeProjection() const;
    Matrix4x4 get_inverse() const;
    static Matrix4x4 TRS(Vector3 position, Quaternion rotation, Vector3 scale);
    static Matrix4x4 Inverse(Matrix4x4 matrix);
    static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);
    static Matrix4x4 Perspective(float fov, float aspect, float zNear, float zFar);
    static Matrix4x4 Frustum(float left, float right, float bottom, float top, float zNear, float zFar);
    static Matrix4x4 Frustum(FrustumPlanes planes);

    friend Matrix4x4 operator*(Matrix4x4 l, Matrix4x4 r) { return op_Multiply(l, r); }
    friend Vector4 operator*(Matrix4x4 m, Vector4 v) { return op_Multiply(m, v); }
    friend bool operator==(Matrix4x4 a, Matrix4x4 b) { return op_Equality(a, b); }
    friend bool operator!=(Matrix4x4 a, Matrix4x4 b) { return op_Inequality(a, b); }

private:
    static void CheckRowColumn(std::int32_t row, std::int32_t column)
    {
        if (static_cast<std::uint32_t>(row) >= 4u || static_cast<std::uint32_t>(column) >= 4u)
            vectormath::RaiseIndexOutOfRange(vectormath::kMatrixRowColumnMessage);
    }
};

static_assert(sizeof(Vector2) == 8 && sizeof(Vector3) == 12 && sizeof(Vector4) == 16);
static_assert(sizeof(Vector2Int) == 8 && sizeof(Vector3Int) == 12);
static_assert(sizeof(Quaternion) == 16 && sizeof(Matrix4x4) == 64);

// ---- Members that need the later types ----

inline Vector2 Vector2::op_Implicit(Vector3 v)
{
    return Vector2{v.x, v.y};
}
inline Vector3 Vector2::op_Implicit(Vector2 v)
{
    return Vector3{v.x, v.y, 0.0f};
}
inline Vector4 Vector4::op_Implicit(Vector3 v)
{
    return Vector4{v.x, v.y, v.z, 0.0f};
}
inline Vector4 Vector4::op_Implicit(Vector2 v)
{
    return Vector4{v.x, v.y, 0.0f, 0.0f};
}
inline Vector3 Vector4::ToVector3(Vector4 v)
{
    return Vector3{v.x, v.y, v.z};
}
inline Vector2 Vector4::ToVector2(Vector4 v)
{
    return Vector2{v.x, v.y};
}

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

inline void Matrix4x4::Construct(Vector4 column0, Vector4 column1, Vector4 column2, Vector4 column3)
{
    *this = Matrix4x4{column0.x, column0.y, column0.z, column0.w, column1.x, column1.y, column1.z, column1.w,
                      column2.x, column2.y, column2.z, column2.w, column3.x, column3.y, column3.z, column3.w};
}
inline Vector4 Matrix4x4::GetColumn(std::int32_t index) const
{
    if (static_cast<std::uint32_t>(index) >= 4u)
        vectormath::RaiseIndexOutOfRange(vectormath::kMatrixIndexMessage);
    return Vector4{get_Item(4 * index), get_Item(4 * index + 1), get_Item(4 * index + 2),
                   get_Item(4 * index + 3)};
}
inline Vector4 Matrix4x4::GetRow(std::int32_t index) const
{
    if (static_cast<std::uint32_t>(index) >= 4u)
        vectormath::RaiseIndexOutOfRange(vectormath::kMatrixIndexMessage);
    return Vector4{get_Item(index), get_Item(index + 4), get_Item(index + 8), get_Item(index + 12)};
}
inline void Matrix4x4::SetColumn(std::int32_t index, Vector4 column)
{
    if (static_cast<std::uint32_t>(index) >= 4u)
        vectormath::RaiseIndexOutOfRange(vectormath::kMatrixIndexMessage);
    set_Item(4 * index, column.x);
    set_Item(4 * index + 1, column.y);
    set_Item(4 * index + 2, column.z);
    set_Item(4 * index + 3, column.w);
}
inline void Matrix4x4::SetRow(std::int32_t index, Vector4 row)
{
    if (static_cast<std::uint32_t>(index) >= 4u)
        vectormath::RaiseIndexOutOfRange(vectormath::kMatrixIndexMessage);
    set_Item(index, row.x);
    set_Item(index + 4, row.y);
    set_Item(index + 8, row.z);
    set_Item(index + 12, row.w);
}
inline bool Matrix4x4::Equals(Matrix4x4 other) const
{
    return GetColumn(0).Equals(other.GetColumn(0)) && GetColumn(1).Equals(other.GetColumn(1)) &&
           GetColumn(2).Equals(other.GetColumn(2)) && GetColumn(3).Equals(other.GetColumn(3));
}
inline std::int32_t Matrix4x4::GetHashCode() const
{
    return GetColumn(0).GetHashCode() ^ vectormath::ShiftLeft(GetColumn(1).GetHashCode(), 2) ^
           (GetColumn(2).GetHashCode() >> 2) ^ (GetColumn(3).GetHashCode() >> 1);
}
} // namespace RazezAraruz
