/*
 * Holds the signatures through which managed matrix, vector and quaternion maths reaches native
 * code. Structs cross by reference and floats by value, so parameter order and the & marks are
 * part of the contract between both sides. The same member name can occur under two classes, and
 * both the namespace and the class prefix in the text keep such entries apart.
 */
#pragma once

// The signature texts of the internal calls MathBindings.cpp answers, one per
// engine-backed managed member: the member's slot takes the whole text
// (SCRIPTING_INTERNAL_CALL), the binding's entry the part before the parameter list
// (ICALL_ENTRY_FOR). Constants only; the managed module and the bindings both include this.

namespace icall::Matrix4x4
{
inline constexpr char DecomposeProjection_Injected[] =
    "RazezAraruz.Matrix4x4::DecomposeProjection_Injected(RazezAraruz.Matrix4x4&,RazezAraruz.FrustumPlanes&)";
// Adjacent literals are joined with nothing between them, so "RazezAraruz." and "Quaternion&"
// become one type name; a space or a lost dot at the break would change the signature.
inline constexpr char TRS_Injected[] = "RazezAraruz.Matrix4x4::TRS_Injected(RazezAraruz.Vector3&,RazezAraruz."
                                       "Quaternion&,RazezAraruz.Vector3&,RazezAraruz.Matrix4x4&)";
inline constexpr char Inverse_Injected[] =
    "RazezAraruz.Matrix4x4::Inverse_Injected(RazezAraruz.Matrix4x4&,RazezAraruz.Matrix4x4&)";
// Six floats come before the matrix, as in Frustum_Injected; Perspective_Injected has four.
inline constexpr char Ortho_Injected[] =
    "RazezAraruz.Matrix4x4::Ortho_Injected(System.Single,System.Single,System.Single,System.Single,System."
    "Single,System.Single,RazezAraruz.Matrix4x4&)";
inline constexpr char Perspective_Injected[] =
    "RazezAraruz.Matrix4x4::Perspective_Injected(System.Single,System.Single,System.Single,System.Single,"
    "RazezAraruz.Matrix4x4&)";
inline constexpr char Frustum_Injected[] =
    "RazezAraruz.Matrix4x4::Frustum_Injected(System.Single,System.Single,System.Single,System.Single,System."
    "Single,System.Single,RazezAraruz.Matrix4x4&)";
} // namespace icall::Matrix4x4

namespace icall::Vector3
{
// Cut before its parameter list this gives RazezAraruz.Vector3::Slerp_Injected, distinct from the
// quaternion's entry of the same member name.
inline constexpr char Slerp_Injected[] = "RazezAraruz.Vector3::Slerp_Injected(RazezAraruz.Vector3&,"
                                         "RazezAraruz.Vector3&,System.Single,RazezAraruz.Vector3&)";
inline constexpr char OrthoNormalize2[] =
    "RazezAraruz.Vector3::OrthoNormalize2(RazezAraruz.Vector3&,RazezAraruz.Vector3&)";
} // namespace icall::Vector3

namespace icall::Quaternion
{
inline constexpr char FromToRotation_Injected[] =
    "RazezAraruz.Quaternion::FromToRotation_Injected(RazezAraruz.Vector3&,RazezAraruz.Vector3&,RazezAraruz."
    "Quaternion&)";
inline constexpr char Inverse_Injected[] =
    "RazezAraruz.Quaternion::Inverse_Injected(RazezAraruz.Quaternion&,RazezAraruz.Quaternion&)";
inline constexpr char Slerp_Injected[] = "RazezAraruz.Quaternion::Slerp_Injected(RazezAraruz.Quaternion&,"
                                         "RazezAraruz.Quaternion&,System.Single,RazezAraruz.Quaternion&)";
// Has the same parameter list as Slerp_Injected and Lerp_Injected, so a mix-up among the three
// would not show in the argument types.
inline constexpr char SlerpUnclamped_Injected[] =
    "RazezAraruz.Quaternion::SlerpUnclamped_Injected(RazezAraruz.Quaternion&,RazezAraruz.Quaternion&,System."
    "Single,RazezAraruz.Quaternion&)";
inline constexpr char Lerp_Injected[] = "RazezAraruz.Quaternion::Lerp_Injected(RazezAraruz.Quaternion&,"
                                        "RazezAraruz.Quaternion&,System.Single,RazezAraruz.Quaternion&)";
inline constexpr char Internal_FromEulerRad_Injected[] =
    "RazezAraruz.Quaternion::Internal_FromEulerRad_Injected(RazezAraruz.Vector3&,RazezAraruz.Quaternion&)";
// Mirrors the list of Internal_FromEulerRad_Injected: the quaternion comes first here and the
// vector second.
inline constexpr char Internal_ToEulerRad_Injected[] =
    "RazezAraruz.Quaternion::Internal_ToEulerRad_Injected(RazezAraruz.Quaternion&,RazezAraruz.Vector3&)";
inline constexpr char AngleAxis_Injected[] =
    "RazezAraruz.Quaternion::AngleAxis_Injected(System.Single,RazezAraruz.Vector3&,RazezAraruz.Quaternion&)";
inline constexpr char LookRotation_Injected[] = "RazezAraruz.Quaternion::LookRotation_Injected(RazezAraruz."
                                                "Vector3&,RazezAraruz.Vector3&,RazezAraruz.Quaternion&)";
} // namespace icall::Quaternion
