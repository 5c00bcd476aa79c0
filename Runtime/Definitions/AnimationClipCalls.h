#pragma once

// The signature texts of the internal calls the animation clip answers, one per engine-backed
// member of RazezAraruz.AnimationClip and of its base RazezAraruz.Motion (the member's slot takes the
// whole text, the binding's entry the part before the parameter list). Constants only.

namespace icall::AnimationClip
{
inline constexpr char get_length[] = "RazezAraruz.AnimationClip::get_length()";
inline constexpr char get_frameRate[] = "RazezAraruz.AnimationClip::get_frameRate()";
inline constexpr char get_legacy[] = "RazezAraruz.AnimationClip::get_legacy()";
inline constexpr char get_empty[] = "RazezAraruz.AnimationClip::get_empty()";
inline constexpr char get_hasRootMotion[] = "RazezAraruz.AnimationClip::get_hasRootMotion()";
inline constexpr char Internal_CreateAnimationClip[] =
    "RazezAraruz.AnimationClip::Internal_CreateAnimationClip(RazezAraruz.AnimationClip)";
} // namespace icall::AnimationClip

namespace icall::AnimatorClipInfo
{
inline constexpr char InstanceIDToAnimationClipPPtr[] =
    "RazezAraruz.AnimatorClipInfo::InstanceIDToAnimationClipPPtr(System.Int32)";
} // namespace icall::AnimatorClipInfo

namespace icall::Motion
{
inline constexpr char get_isLooping[] = "RazezAraruz.Motion::get_isLooping()";
} // namespace icall::Motion
