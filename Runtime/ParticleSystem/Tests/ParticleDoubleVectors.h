/*
 * Gives the tests plain double-precision vector arithmetic beside the engine's float types: FromF
 * and Column widen engine floats into D3, Apply3 combines a matrix's first three columns, and
 * ApplyPoint adds the translation column on top.
 */
#pragma once
// Double-precision vectors for the models the particle geometry tests hold the writers to.

#include <cmath>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

namespace particle_test
{
struct D3
{
    double x = 0, y = 0, z = 0;
};
inline D3 operator+(D3 a, D3 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline D3 operator-(D3 a, D3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline D3 operator*(D3 a, double s)
{
    return {a.x * s, a.y * s, a.z * s};
}
inline D3 Times(D3 a, D3 b)
{
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}
inline double Dot(D3 a, D3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline D3 Cross(D3 a, D3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// The threshold is on the squared length, so it stands for a length of about 1e-15; a shorter or
// zero vector returns the fallback as given and nothing is divided.
inline D3 NormalizeOr(D3 v, D3 fallback)
{
    const double squared = Dot(v, v);
    return squared > 1e-30 ? v * (1.0 / std::sqrt(squared)) : fallback;
}
inline D3 FromF(const Vector3f& v)
{
    return {v.x, v.y, v.z};
}
inline D3 Column(const Matrix4x4f& m, int c)
{
    return {m.Get(0, c), m.Get(1, c), m.Get(2, c)};
}
inline D3 Apply3(const Matrix4x4f& m, D3 v)
{
    return Column(m, 0) * v.x + Column(m, 1) * v.y + Column(m, 2) * v.z;
}
inline D3 ApplyPoint(const Matrix4x4f& m, D3 v)
{
    return Apply3(m, v) + Column(m, 3);
}
} // namespace particle_test
