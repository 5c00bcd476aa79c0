#pragma once

// The signature texts of the internal calls of RazezAraruz.Animator, answered by
// Runtime/Export/Animation/AnimatorIcalls.cpp (the parameter hash, StringToHash, is in
// NameHashCalls.h). The member's slot takes the whole text, the binding's entry the part before the
// parameter list. Constants only; the managed module and the bindings both include this.

namespace icall::Animator
{
inline constexpr char get_isInitialized[] = "RazezAraruz.Animator::get_isInitialized()";
inline constexpr char SetTriggerString[] = "RazezAraruz.Animator::SetTriggerString(System.String)";
inline constexpr char ResetTriggerString[] = "RazezAraruz.Animator::ResetTriggerString(System.String)";
inline constexpr char get_layerCount[] = "RazezAraruz.Animator::get_layerCount()";
inline constexpr char GetAnimatorStateInfo[] =
    "RazezAraruz.Animator::GetAnimatorStateInfo(System.Int32,RazezAraruz.StateInfoIndex,RazezAraruz."
    "AnimatorStateInfo&)";
inline constexpr char GetAnimatorClipInfoCount[] =
    "RazezAraruz.Animator::GetAnimatorClipInfoCount(System.Int32,System.Boolean)";
inline constexpr char GetAnimatorClipInfoInternal[] =
    "RazezAraruz.Animator::GetAnimatorClipInfoInternal(System.Int32,System.Boolean,System.Object)";
inline constexpr char IsInTransition[] = "RazezAraruz.Animator::IsInTransition(System.Int32)";
inline constexpr char get_runtimeAnimatorController[] =
    "RazezAraruz.Animator::get_runtimeAnimatorController()";
inline constexpr char get_hasBoundPlayables[] = "RazezAraruz.Animator::get_hasBoundPlayables()";
inline constexpr char Rebind[] = "RazezAraruz.Animator::Rebind(System.Boolean)";
} // namespace icall::Animator
