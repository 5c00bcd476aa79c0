/*
 * Supplies a four-float vector with component-wise arithmetic, exact comparison, a dot product and
 * a finiteness test. The fourth component gets no special treatment: every operation handles w
 * just like x, y and z.
 */
#pragma once
// Vector4f: four float32 components x, y, z, w (16 bytes). A plain value type; any thread.
// Serialized as "Vector4f" with fields "x", "y", "z", "w".

#include <cmath>

#include "Runtime/Math/FloatConversion.h"

struct Vector4f
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    constexpr Vector4f() = default;
    constexpr Vector4f(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}

    // Indices 0 to 3 select x, y, z and w; the index is not checked.
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    static const char* GetTypeString() { return "Vector4f"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(w, "w");
    }
};

static_assert(sizeof(Vector4f) == 16, "Vector4f is four packed floats");

// w is added as well, so the sum of two vectors with w = 1 has w = 2.
inline Vector4f operator+(const Vector4f& a, const Vector4f& b)
{
    return Vector4f(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
}
inline Vector4f operator-(const Vector4f& a, const Vector4f& b)
{
    return Vector4f(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
}
inline Vector4f operator*(const Vector4f& a, float s)
{
    return Vector4f(a.x * s, a.y * s, a.z * s, a.w * s);
}
// Exact comparison: 0 equals -0, and one NaN component makes the vectors unequal.
inline bool operator==(const Vector4f& a, const Vector4f& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
inline bool operator!=(const Vector4f& a, const Vector4f& b)
{
    return !(a == b);
}
// Includes the w product; callers that want a three-component result need w = 0 in at least one
// finite operand.
inline float Dot(const Vector4f& a, const Vector4f& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
inline bool IsFinite(const Vector4f& v)
{
    return IsFinite(v.x) && IsFinite(v.y) && IsFinite(v.z) && IsFinite(v.w);
}
