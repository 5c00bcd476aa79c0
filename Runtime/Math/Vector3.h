/*
 * Supplies the three-float vector and its algebra: in-place and free operators, products, lengths,
 * normalisation, interpolation and comparisons. Length goes through Dot, and both normalising
 * functions go through Magnitude, so a change to Dot reaches all of them. The free functions
 * return new values and leave their operands alone.
 */
#pragma once
// Vector3f: three float32 components x, y, z laid out without padding (12 bytes), as the
// transforms, meshes and the serialized format hold them. A plain value type; any thread.
// Serialized as "Vector3f" with fields "x", "y", "z".

#include <cmath>

#include "Runtime/Math/FloatConversion.h"

struct Vector3f
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vector3f() = default;
    constexpr Vector3f(float inX, float inY, float inZ) : x(inX), y(inY), z(inZ) {}

    // Indices 0, 1 and 2 select x, y and z by stepping from the address of x, which relies on the
    // packed layout asserted below the struct; the index is not checked.
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    Vector3f& operator+=(const Vector3f& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    Vector3f& operator-=(const Vector3f& v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    // The scalar arrives by value, so v *= v.x scales all three components by the old x even
    // though x is written first.
    Vector3f& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    Vector3f& operator/=(float s)
    {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }

    static const char* GetTypeString() { return "Vector3f"; }

    // The order and names of these calls define the serialized layout, so renaming or reordering
    // them changes the format.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
    }

    static constexpr Vector3f zero() { return Vector3f(0.0f, 0.0f, 0.0f); }
    static constexpr Vector3f one() { return Vector3f(1.0f, 1.0f, 1.0f); }
    static constexpr Vector3f xAxis() { return Vector3f(1.0f, 0.0f, 0.0f); }
    static constexpr Vector3f yAxis() { return Vector3f(0.0f, 1.0f, 0.0f); }
    static constexpr Vector3f zAxis() { return Vector3f(0.0f, 0.0f, 1.0f); }
};

static_assert(sizeof(Vector3f) == 12, "Vector3f is three packed floats");

inline Vector3f operator+(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x + b.x, a.y + b.y, a.z + b.z);
}
inline Vector3f operator-(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x - b.x, a.y - b.y, a.z - b.z);
}
inline Vector3f operator-(const Vector3f& a)
{
    return Vector3f(-a.x, -a.y, -a.z);
}
inline Vector3f operator*(const Vector3f& a, float s)
{
    return Vector3f(a.x * s, a.y * s, a.z * s);
}
inline Vector3f operator*(float s, const Vector3f& a)
{
    return Vector3f(a.x * s, a.y * s, a.z * s);
}
inline Vector3f operator/(const Vector3f& a, float s)
{
    return Vector3f(a.x / s, a.y / s, a.z / s);
}
// Exact component equality (NaN never equals).
inline bool operator==(const Vector3f& a, const Vector3f& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
inline bool operator!=(const Vector3f& a, const Vector3f& b)
{
    return !(a == b);
}

// Component-wise product, not a dot product: (1, 2, 3) and (4, 5, 6) give (4, 10, 18).
inline Vector3f Scale(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x * b.x, a.y * b.y, a.z * b.z);
}
inline float Dot(const Vector3f& a, const Vector3f& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
// The order of operands matters: xAxis cross yAxis is zAxis, and swapping them negates the result.
// Parallel vectors give zero.
inline Vector3f Cross(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
// Enough for comparing lengths without a square root, provided the other side is squared too.
inline float SqrMagnitude(const Vector3f& v)
{
    return Dot(v, v);
}
// sqrt(x² + y² + z²).
inline float Magnitude(const Vector3f& v)
{
    return std::sqrt(Dot(v, v));
}
// v / |v|; NaN components for a zero vector (use NormalizeSafe where that can happen).
inline Vector3f Normalize(const Vector3f& v)
{
    return v / Magnitude(v);
}
// v / |v|, or `fallback` when |v| is below kDirectionEpsilon or not finite.
inline Vector3f NormalizeSafe(const Vector3f& v, const Vector3f& fallback = Vector3f::zero())
{
    const float length = Magnitude(v);
    // Written as a negated >= so that a NaN length also takes the fallback. The second test
    // catches an infinite length, which finite components can produce too when their squares
    // overflow.
    if (!(length >= kDirectionEpsilon) || !IsFinite(length))
        return fallback;
    return v / length;
}
// t is not clamped: from 2 to 6, t = 0.25 gives 3 and t = 1.5 gives 8. At t = 1 rounding may miss
// `to` slightly.
inline Vector3f Lerp(const Vector3f& from, const Vector3f& to, float t)
{
    return from + (to - from) * t;
}
inline bool IsFinite(const Vector3f& v)
{
    return IsFinite(v.x) && IsFinite(v.y) && IsFinite(v.z);
}
// Each component is tested separately with the same epsilon, so epsilon does not bound the
// distance between the two points.
inline bool CompareApproximately(const Vector3f& a, const Vector3f& b, float epsilon = 0.00001f)
{
    return CompareApproximately(a.x, b.x, epsilon) && CompareApproximately(a.y, b.y, epsilon) &&
           CompareApproximately(a.z, b.z, epsilon);
}
