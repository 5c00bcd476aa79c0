// The class records of the vector, rotation and matrix value types (CoreModuleVectors.h): their
// members in stream order and their methods.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModule.h"
#include "ScriptingRuntime/Registration.h"

using namespace RazezAraruz;

SCRIPTING_VALUE_TYPE(RazezAraruz::Vector2, "RazezAraruz", "Vector2", kCoreModuleFileName)
{
    builder.Field<&Vector2::x>("x");
    builder.Field<&Vector2::y>("y");
}
SCRIPTING_VALUE_TYPE(RazezAraruz::Vector3, "RazezAraruz", "Vector3", kCoreModuleFileName)
{
    builder.Field<&Vector3::x>("x");
    builder.Field<&Vector3::y>("y");
    builder.Field<&Vector3::z>("z");
    builder.Method<&Vector3::Slerp>("Slerp");
}
SCRIPTING_VALUE_TYPE(RazezAraruz::Vector4, "RazezAraruz", "Vector4", kCoreModuleFileName)
{
    builder.Field<&Vector4::x>("x");
    builder.Field<&Vector4::y>("y");
    builder.Field<&Vector4::z>("z");
    builder.Field<&Vector4::w>("w");
}
SCRIPTING_VALUE_TYPE(RazezAraruz::Vector2Int, "RazezAraruz", "Vector2Int", kCoreModuleFileName)
{
    builder.Field<&Vector2Int::m_X>("m_X", scripting::kFieldPrivate);
    builder.Field<&Vector2Int::m_Y>("m_Y", scripting::kFieldPrivate);
}
SCRIPTING_VALUE_TYPE(RazezAraruz::Vector3Int, "RazezAraruz", "Vector3Int", kCoreModuleFileName)
{
    builder.Field<&Vector3Int::m_X>("m_X", scripting::kFieldPrivate);
    builder.Field<&Vector3Int::m_Y>("m_Y", scripting::kFieldPrivate);
    builder.Field<&Vector3Int::m_Z>("m_Z", scripting::kFieldPrivate);
}
SCRIPTING_VALUE_TYPE(RazezAraruz::Quaternion, "RazezAraruz", "Quaternion", kCoreModuleFileName)
{
    builder.Field<&Quaternion::x>("x");
    builder.Field<&Quaternion::y>("y");
    builder.Field<&Quaternion::z>("z");
    builder.Field<&Quaternion::w>("w");
    builder.Method<&Quaternion::FromToRotation>("FromToRotation");
    builder.Method<&Quaternion::Inverse>("Inverse");
    builder.Method<&Quaternion::Slerp>("Slerp");
    builder.Method<&Quaternion::SlerpUnclamped>("SlerpUnclamped");
    builder.Method<&Quaternion::Lerp>("Lerp");
    builder.Method<&Quaternion::Internal_FromEulerRad>("Internal_FromEulerRad", scripting::kMethodPrivate);
    builder.Method<&Quaternion::Internal_ToEulerRad>("Internal_ToEulerRad", scripting::kMethodPrivate);
    builder.Method<&Quaternion::AngleAxis>("AngleAxis");
    builder.Method<static_cast<Quaternion (*)(Vector3, Vector3)>(&Quaternion::LookRotation)>("LookRotation");
    builder.Method<static_cast<Quaternion (*)(Vector3)>(&Quaternion::LookRotation)>("LookRotation");
}

SCRIPTING_VALUE_TYPE(RazezAraruz::Matrix4x4, "RazezAraruz", "Matrix4x4", kCoreModuleFileName)
{
    builder.Field<&Matrix4x4::m00>("m00");
    builder.Field<&Matrix4x4::m10>("m10");
    builder.Field<&Matrix4x4::m20>("m20");
    builder.Field<&Matrix4x4::m30>("m30");
    builder.Field<&Matrix4x4::m01>("m01");
    builder.Field<&Matrix4x4::m11>("m11");
    builder.Field<&Matrix4x4::m21>("m21");
    builder.Field<&Matrix4x4::m31>("m31");
    builder.Field<&Matrix4x4::m02>("m02");
    builder.Field<&Matrix4x4::m12>("m12");
    builder.Field<&Matrix4x4::m22>("m22");
    builder.Field<&Matrix4x4::m32>("m32");
    builder.Field<&Matrix4x4::m03>("m03");
    builder.Field<&Matrix4x4::m13>("m13");
    builder.Field<&Matrix4x4::m23>("m23");
    builder.Field<&Matrix4x4::m33>("m33");
    builder.Method<&Matrix4x4::TRS>("TRS");
    builder.Method<&Matrix4x4::Inverse>("Inverse");
    builder.Method<&Matrix4x4::Ortho>("Ortho");
    builder.Method<&Matrix4x4::Perspective>("Perspective");
    builder.Method<&Matrix4x4::Frustum>("Frustum");
}
