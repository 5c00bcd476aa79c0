#pragma once
// RazezAraruz.Vector2 and its conversions to and from Vector3 (CoreModuleVector3.h has the shared
// helpers and the rules every vector type follows).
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

static_assert(sizeof(Vector2) == 8);

inline Vector2 Vector2::op_Implicit(Vector3 v)
{
    return Vector2{v.x, v.y};
}
inline Vector3 Vector2::op_Implicit(Vector2 v)
{
    return Vector3{v.x, v.y, 0.0f};
}
} // namespace RazezAraruz
