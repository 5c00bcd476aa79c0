#pragma once
// Quaternionf and rotation arithmetic: Hamilton products, conversion to and from rotation matrices
// and Euler angles in six rotation orders, spherical interpolation, look and from-to rotations,
// axis-angle matrices and the vector helpers they need. Plain value types and stateless functions;
// any thread. Angles are radians.
//
// A vector v is rotated as q·v·q⁻¹. Functions that take a rotation do not normalise it unless they
// say so; a zero or non-finite quaternion gives a defined (possibly NaN) result, never a trap.
// Serialized as "Quaternionf" with fields "x", "y", "z", "w".

#include <cmath>

#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

struct Matrix3x3f;
struct Matrix4x4f;

struct Quaternionf
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    constexpr Quaternionf() = default;
    constexpr Quaternionf(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}

    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    static constexpr Quaternionf identity() { return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f); }
    static const char* GetTypeString() { return "Quaternionf"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(w, "w");
    }
};

static_assert(sizeof(Quaternionf) == 16, "Quaternionf is four packed floats");

// Rotation orders: the sequence in which the axis rotations are applied to a vector.
enum RotationOrder
{
    kOrderXYZ = 0, // qZ·qY·qX
    kOrderXZY = 1, // qY·qZ·qX
    kOrderYZX = 2, // qX·qZ·qY
    kOrderYXZ = 3, // qZ·qX·qY
    kOrderZXY = 4, // qY·qX·qZ (the managed Euler functions)
    kOrderZYX = 5, // qX·qY·qZ
    kRotationOrderCount = 6
};

// Hamilton product.
inline Quaternionf operator*(const Quaternionf& a, const Quaternionf& b)
{
    return Quaternionf(
        a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
        a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}
inline Quaternionf operator+(const Quaternionf& a, const Quaternionf& b)
{
    return Quaternionf(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
}
inline Quaternionf operator-(const Quaternionf& a, const Quaternionf& b)
{
    return Quaternionf(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
}
inline Quaternionf operator-(const Quaternionf& q)
{
    return Quaternionf(-q.x, -q.y, -q.z, -q.w);
}
inline Quaternionf operator*(const Quaternionf& q, float s)
{
    return Quaternionf(q.x * s, q.y * s, q.z * s, q.w * s);
}
inline bool operator==(const Quaternionf& a, const Quaternionf& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
inline bool operator!=(const Quaternionf& a, const Quaternionf& b)
{
    return !(a == b);
}
inline float Dot(const Quaternionf& a, const Quaternionf& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
inline float Magnitude(const Quaternionf& q)
{
    return std::sqrt(Dot(q, q));
}
inline Quaternionf Conjugate(const Quaternionf& q)
{
    return Quaternionf(-q.x, -q.y, -q.z, q.w);
}
inline bool IsFinite(const Quaternionf& q)
{
    return IsFinite(q.x) && IsFinite(q.y) && IsFinite(q.z) && IsFinite(q.w);
}
inline bool CompareApproximately(const Quaternionf& a, const Quaternionf& b, float epsilon = 0.00001f)
{
    return CompareApproximately(a.x, b.x, epsilon) && CompareApproximately(a.y, b.y, epsilon) &&
           CompareApproximately(a.z, b.z, epsilon) && CompareApproximately(a.w, b.w, epsilon);
}
// q / |q|; the identity when |q| is below kDirectionEpsilon or not finite (a zero quaternion
// names no rotation).
Quaternionf NormalizeSafe(const Quaternionf& q);
// q⁻¹ = conjugate / |q|²; the identity for a zero or non-finite quaternion.
Quaternionf Inverse(const Quaternionf& q);
// The matrix of q applied to v (equal to q·v·q⁻¹ for a unit q). Inline: it sits in inner loops.
inline Vector3f RotateVector(const Quaternionf& q, const Vector3f& v)
{
    const Vector3f u(q.x, q.y, q.z);
    const Vector3f t = Cross(u, v) * 2.0f;
    return v + t * q.w + Cross(u, t);
}

// Euler angles (radians). An order outside 0..5 is logged; FromEuler leaves q unchanged and ToEuler
// gives (0, 0, 0).
void QuaternionFromEuler(Quaternionf& q, const Vector3f& euler, int order);
// q is not normalised here; the angle of the axis applied first is 0 at gimbal lock.
void QuaternionToEuler(Vector3f& euler, const Quaternionf& q, int order);
// Four-lane form for the animation runtime: (x, y, z, 0); all zero for an order outside 0..5.
// Agrees with QuaternionToEuler within about 1e-6 radians.
Vector4f QuaternionToEulerVectorized(const Quaternionf& q, int order);

// The standard rotation matrix of q, without normalising q (4×4: translation 0, bottom row 0 0 0 1).
void QuaternionToMatrix(const Quaternionf& q, Matrix3x3f& m);
void QuaternionToMatrix(const Quaternionf& q, Matrix4x4f& m);
// A rotation matrix to the (normalised) quaternion; the 4×4 form reads the upper 3×3.
void MatrixToQuaternion(const Matrix3x3f& m, Quaternionf& q);
void MatrixToQuaternion(const Matrix4x4f& m, Quaternionf& q);

// Spherical interpolation along the shorter arc; t is not clamped.
void QuaternionSlerp(Quaternionf& out, const Quaternionf& a, const Quaternionf& b, float t);

// Rotation whose z axis is forward and whose y axis lies in the plane of forward and up. On failure
// (forward or up × forward too short, or not orthonormal within 1e-6) returns false and leaves q
// unchanged.
bool LookRotationToQuaternion(const Vector3f& forward, const Vector3f& up, Quaternionf& q);
// Columns x, y, z of the look frame. A too short forward or x axis sets m to the identity and
// returns false; a frame that is not orthonormal within 1e-6 returns false and leaves m unchanged.
bool LookRotationToMatrix(const Vector3f& forward, const Vector3f& up, Matrix3x3f& m);

// The rotation turning from into to; the identity when either is shorter than kDirectionEpsilon.
void FromToQuaternion(Quaternionf& q, const Vector3f& from, const Vector3f& to);
// The same for vectors already of unit length (no length test, no normalisation).
void FromToQuaternionNormalized(Quaternionf& q, const Vector3f& from, const Vector3f& to);
// The from-to rotation matrix of two unit vectors; a half turn for opposite vectors.
void FromToRotation(Matrix3x3f& m, const Vector3f& from, const Vector3f& to);

// Rotation by angle about a unit axis.
void AxisAngleToMatrix(Matrix3x3f& m, const Vector3f& axis, float angle);
Matrix3x3f& SetAxisAngle(Matrix3x3f& m, const Vector3f& axis, float angle);

// A unit vector perpendicular to n. n must not be zero (no check: a zero n gives NaN).
Vector3f OrthoNormalVector(const Vector3f& n);
// Spherical interpolation of directions with linear interpolation of their lengths.
Vector3f Slerp(const Vector3f& a, const Vector3f& b, float t);

// Overflow-safe normalisation: components with magnitude ≤ threshold count as 0; the vector is
// divided by its largest component before squaring. direction = v/|v| ((0, 1, 0) for a zero
// vector); scaledInverseLength·largestMagnitude⁻¹ = 1/|v| (0 and 1 for a zero vector).
void NormalizeRobust(Vector3f& direction, const Vector3f& v, float& scaledInverseLength,
                     float& largestMagnitude, float threshold);
// The same returning 1/|v| (0 for a zero vector).
void NormalizeRobust(Vector3f& direction, const Vector3f& v, float& inverseLength, float threshold);
