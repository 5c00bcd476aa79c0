/*
 * Supplies a two-float vector with component-wise arithmetic, exact comparison, length and a
 * finiteness test. The free functions take their operands by reference and return new values, so
 * none of them changes its inputs.
 */
#pragma once
// Vector2f: two float32 components x, y (8 bytes). A plain value type; any thread.
// Serialized as "Vector2f" with fields "x", "y".

#include <cmath>

#include "Runtime/Math/FloatConversion.h"

struct Vector2f
{
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vector2f() = default;
    constexpr Vector2f(float inX, float inY) : x(inX), y(inY) {}

    // Index 0 is x and 1 is y, counted from the address of x; the index is not checked, so the
    // caller keeps it in that range.
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    static const char* GetTypeString() { return "Vector2f"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }
};

static_assert(sizeof(Vector2f) == 8, "Vector2f is two packed floats");

inline Vector2f operator+(const Vector2f& a, const Vector2f& b)
{
    return Vector2f(a.x + b.x, a.y + b.y);
}
inline Vector2f operator-(const Vector2f& a, const Vector2f& b)
{
    return Vector2f(a.x - b.x, a.y - b.y);
}
inline Vector2f operator-(const Vector2f& a)
{
    return Vector2f(-a.x, -a.y);
}
inline Vector2f operator*(const Vector2f& a, float s)
{
    return Vector2f(a.x * s, a.y * s);
}
inline Vector2f operator*(float s, const Vector2f& a)
{
    return Vector2f(a.x * s, a.y * s);
}
// There is no test for s == 0: the components then become infinite, or NaN for 0 / 0.
inline Vector2f operator/(const Vector2f& a, float s)
{
    return Vector2f(a.x / s, a.y / s);
}
// Exact comparison: 0 equals -0, and a vector holding NaN is unequal even to itself.
inline bool operator==(const Vector2f& a, const Vector2f& b)
{
    return a.x == b.x && a.y == b.y;
}
inline bool operator!=(const Vector2f& a, const Vector2f& b)
{
    return !(a == b);
}
inline float Dot(const Vector2f& a, const Vector2f& b)
{
    return a.x * b.x + a.y * b.y;
}
// (3, 4) gives 5.
inline float Magnitude(const Vector2f& v)
{
    return std::sqrt(Dot(v, v));
}
inline bool IsFinite(const Vector2f& v)
{
    return IsFinite(v.x) && IsFinite(v.y);
}
