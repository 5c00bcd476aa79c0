#pragma once
// The engine's vector, rotation and matrix value types of the managed core module (RazezAraruz.Vector2
// to Matrix4x4): plain structures whose members lie in stream order, so a stored value is the memory
// image of the managed one (Matrix4x4 excepted: it holds column by column and streams row by row).
// Native code reads them at a field's address; the sizes are part of the managed layout.
//
// Included by CoreModule.h; include that one.

#include <cstdint>

namespace RazezAraruz
{
struct Vector2
{
    float x, y;
};
struct Vector3
{
    float x, y, z;
    // Statics over internal calls (CoreModuleValueTypeStatics.cpp).
    static Vector3 Slerp(Vector3 a, Vector3 b, float t);
    static void OrthoNormalize(Vector3& normal, Vector3& tangent);
};
struct Vector4
{
    float x, y, z, w;
};
struct Vector2Int
{
    std::int32_t m_X, m_Y;
};
struct Vector3Int
{
    std::int32_t m_X, m_Y, m_Z;
};
struct Quaternion
{
    float x, y, z, w;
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
};
struct FrustumPlanes;
// mRC is row R, column C; the members run column by column.
struct Matrix4x4
{
    float m00, m10, m20, m30;
    float m01, m11, m21, m31;
    float m02, m12, m22, m32;
    float m03, m13, m23, m33;
    // Statics and members over internal calls (CoreModuleValueTypeStatics.cpp).
    FrustumPlanes get_decomposeProjection() const;
    Matrix4x4 get_inverse() const;
    static Matrix4x4 TRS(Vector3 position, Quaternion rotation, Vector3 scale);
    static Matrix4x4 Inverse(Matrix4x4 matrix);
    static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);
    static Matrix4x4 Perspective(float fov, float aspect, float zNear, float zFar);
    static Matrix4x4 Frustum(float left, float right, float bottom, float top, float zNear, float zFar);
};

static_assert(sizeof(Vector2) == 8 && sizeof(Vector3) == 12 && sizeof(Vector4) == 16);
static_assert(sizeof(Vector2Int) == 8 && sizeof(Vector3Int) == 12);
static_assert(sizeof(Quaternion) == 16 && sizeof(Matrix4x4) == 64);
} // namespace RazezAraruz
