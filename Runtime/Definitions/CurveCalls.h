#pragma once

// The signature texts of the internal calls CurveIcalls.cpp answers, one per
// engine-backed managed member: the member's slot takes the whole text
// (SCRIPTING_INTERNAL_CALL), the binding's entry the part before the parameter list
// (ICALL_ENTRY_FOR). Constants only; the managed module and the bindings both include this.

namespace icall::AnimationCurve
{
inline constexpr char Internal_Create[] =
    "RazezAraruz.AnimationCurve::Internal_Create(RazezAraruz.Keyframe[])";
inline constexpr char Internal_Destroy[] = "RazezAraruz.AnimationCurve::Internal_Destroy(System.IntPtr)";
inline constexpr char Evaluate[] = "RazezAraruz.AnimationCurve::Evaluate(System.Single)";
inline constexpr char SetKeys[] = "RazezAraruz.AnimationCurve::SetKeys(RazezAraruz.Keyframe[])";
inline constexpr char set_preWrapMode[] = "RazezAraruz.AnimationCurve::set_preWrapMode(RazezAraruz.WrapMode)";
inline constexpr char set_postWrapMode[] =
    "RazezAraruz.AnimationCurve::set_postWrapMode(RazezAraruz.WrapMode)";
} // namespace icall::AnimationCurve

namespace icall::Gradient
{
inline constexpr char set_colorKeys[] = "RazezAraruz.Gradient::set_colorKeys(RazezAraruz.GradientColorKey[])";
inline constexpr char set_alphaKeys[] = "RazezAraruz.Gradient::set_alphaKeys(RazezAraruz.GradientAlphaKey[])";
inline constexpr char set_mode[] = "RazezAraruz.Gradient::set_mode(RazezAraruz.GradientMode)";
inline constexpr char SetKeys[] =
    "RazezAraruz.Gradient::SetKeys(RazezAraruz.GradientColorKey[],RazezAraruz.GradientAlphaKey[])";
} // namespace icall::Gradient
