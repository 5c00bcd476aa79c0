// The statics of Vector3, Quaternion and Matrix4x4 that stand on internal calls: each forwards to the
// math caller of the same name (CoreModuleMath.h), which passes the structures by pointer.

#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMatrix4x4.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"

namespace RazezAraruz
{
Vector3 Vector3::Slerp(Vector3 a, Vector3 b, float t)
{
    // The math:: qualifier matters: a bare Slerp here would name this member and recurse. The
    // Vector3 arguments select the vector form; Quaternion::Slerp calls the same name with
    // quaternions.
    return math::Slerp(a, b, t);
}
// Both references are passed straight on, so what the math call writes lands in the caller's own
// vectors; taking either by value would lose that.
void Vector3::OrthoNormalize(Vector3& normal, Vector3& tangent)
{
    math::OrthoNormalize(normal, tangent);
}

Quaternion Quaternion::FromToRotation(Vector3 fromDirection, Vector3 toDirection)
{
    return math::FromToRotation(fromDirection, toDirection);
}
Quaternion Quaternion::Inverse(Quaternion rotation)
{
    return math::Inverse(rotation);
}
Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t)
{
    return math::Slerp(a, b, t);
}
Quaternion Quaternion::SlerpUnclamped(Quaternion a, Quaternion b, float t)
{
    return math::SlerpUnclamped(a, b, t);
}
Quaternion Quaternion::Lerp(Quaternion a, Quaternion b, float t)
{
    return math::Lerp(a, b, t);
}
// The angles are in radians, so a caller holding degrees multiplies by kDeg2Rad first: 90 becomes
// about 1.5708.
Quaternion Quaternion::Internal_FromEulerRad(Vector3 euler)
{
    return math::FromEulerRad(euler);
}
Vector3 Quaternion::Internal_ToEulerRad(Quaternion rotation)
{
    return math::ToEulerRad(rotation);
}
Quaternion Quaternion::AngleAxis(float angle, Vector3 axis)
{
    return math::AngleAxis(angle, axis);
}
Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 upwards)
{
    return math::LookRotation(forward, upwards);
}
Quaternion Quaternion::LookRotation(Vector3 forward)
{
    // With no upwards given, +Y stands in, the same vector as Vector3::get_up(). This calls the
    // math function directly, so a change to the two-argument form does not reach it.
    return math::LookRotation(forward, Vector3{0.0f, 1.0f, 0.0f});
}

FrustumPlanes Matrix4x4::DecomposeProjection() const
{
    return math::DecomposeProjection(*this);
}
FrustumPlanes Matrix4x4::get_decomposeProjection() const
{
    return DecomposeProjection();
}
// Makes the same math call as the static Inverse, so both forms agree; this matrix is left
// unchanged.
Matrix4x4 Matrix4x4::get_inverse() const
{
    return math::Inverse(*this);
}
Matrix4x4 Matrix4x4::TRS(Vector3 position, Quaternion rotation, Vector3 scale)
{
    return math::TRS(position, rotation, scale);
}
Matrix4x4 Matrix4x4::Inverse(Matrix4x4 matrix)
{
    return math::Inverse(matrix);
}
Matrix4x4 Matrix4x4::Ortho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    return math::Ortho(left, right, bottom, top, zNear, zFar);
}
Matrix4x4 Matrix4x4::Perspective(float fov, float aspect, float zNear, float zFar)
{
    return math::Perspective(fov, aspect, zNear, zFar);
}
Matrix4x4 Matrix4x4::Frustum(float left, float right, float bottom, float top, float zNear, float zFar)
{
    return math::Frustum(left, right, bottom, top, zNear, zFar);
}
// Unpacks the structure in the parameter order of the six-float form. All six are floats, so two
// swapped here would still compile and give a different frustum.
Matrix4x4 Matrix4x4::Frustum(FrustumPlanes planes)
{
    return math::Frustum(planes.left, planes.right, planes.bottom, planes.top, planes.zNear, planes.zFar);
}
} // namespace RazezAraruz
