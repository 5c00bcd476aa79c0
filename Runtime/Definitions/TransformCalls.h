#pragma once

// The signature texts of the internal calls TransformIcalls.cpp answers, one per
// engine-backed managed member: the member's slot takes the whole text
// (SCRIPTING_INTERNAL_CALL), the binding's entry the part before the parameter list
// (ICALL_ENTRY_FOR). Constants only; the managed module and the bindings both include this.

namespace icall::Transform
{
inline constexpr char get_position_Injected[] =
    "RazezAraruz.Transform::get_position_Injected(RazezAraruz.Vector3&)";
inline constexpr char set_position_Injected[] =
    "RazezAraruz.Transform::set_position_Injected(RazezAraruz.Vector3&)";
inline constexpr char get_localPosition_Injected[] =
    "RazezAraruz.Transform::get_localPosition_Injected(RazezAraruz.Vector3&)";
inline constexpr char set_localPosition_Injected[] =
    "RazezAraruz.Transform::set_localPosition_Injected(RazezAraruz.Vector3&)";
inline constexpr char get_rotation_Injected[] =
    "RazezAraruz.Transform::get_rotation_Injected(RazezAraruz.Quaternion&)";
inline constexpr char set_rotation_Injected[] =
    "RazezAraruz.Transform::set_rotation_Injected(RazezAraruz.Quaternion&)";
inline constexpr char get_localRotation_Injected[] =
    "RazezAraruz.Transform::get_localRotation_Injected(RazezAraruz.Quaternion&)";
inline constexpr char set_localRotation_Injected[] =
    "RazezAraruz.Transform::set_localRotation_Injected(RazezAraruz.Quaternion&)";
inline constexpr char get_localScale_Injected[] =
    "RazezAraruz.Transform::get_localScale_Injected(RazezAraruz.Vector3&)";
inline constexpr char set_localScale_Injected[] =
    "RazezAraruz.Transform::set_localScale_Injected(RazezAraruz.Vector3&)";
inline constexpr char SetParent[] = "RazezAraruz.Transform::SetParent(RazezAraruz.Transform,System.Boolean)";
inline constexpr char get_worldToLocalMatrix_Injected[] =
    "RazezAraruz.Transform::get_worldToLocalMatrix_Injected(RazezAraruz.Matrix4x4&)";
inline constexpr char get_localToWorldMatrix_Injected[] =
    "RazezAraruz.Transform::get_localToWorldMatrix_Injected(RazezAraruz.Matrix4x4&)";
inline constexpr char RotateAroundInternal_Injected[] =
    "RazezAraruz.Transform::RotateAroundInternal_Injected(RazezAraruz.Vector3&,System.Single)";
inline constexpr char Internal_LookAt_Injected[] =
    "RazezAraruz.Transform::Internal_LookAt_Injected(RazezAraruz.Vector3&,RazezAraruz.Vector3&)";
inline constexpr char TransformDirection_Injected[] =
    "RazezAraruz.Transform::TransformDirection_Injected(RazezAraruz.Vector3&,RazezAraruz.Vector3&)";
inline constexpr char InverseTransformDirection_Injected[] =
    "RazezAraruz.Transform::InverseTransformDirection_Injected(RazezAraruz.Vector3&,RazezAraruz.Vector3&)";
inline constexpr char TransformPoint_Injected[] =
    "RazezAraruz.Transform::TransformPoint_Injected(RazezAraruz.Vector3&,RazezAraruz.Vector3&)";
inline constexpr char InverseTransformPoint_Injected[] =
    "RazezAraruz.Transform::InverseTransformPoint_Injected(RazezAraruz.Vector3&,RazezAraruz.Vector3&)";
inline constexpr char GetRoot[] = "RazezAraruz.Transform::GetRoot()";
inline constexpr char get_lossyScale_Injected[] =
    "RazezAraruz.Transform::get_lossyScale_Injected(RazezAraruz.Vector3&)";
inline constexpr char IsChildOf[] = "RazezAraruz.Transform::IsChildOf(RazezAraruz.Transform)";
} // namespace icall::Transform
