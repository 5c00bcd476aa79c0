#pragma once

// The signature texts of the internal calls the legacy animation component answers, one per
// engine-backed member of RazezAraruz.Animation and RazezAraruz.AnimationState (the member's slot takes
// the whole text, the binding's entry the part before the parameter list). Constants only.

namespace icall::Animation
{
inline constexpr char INTERNAL_CALL_Stop[] =
    "RazezAraruz.Animation::INTERNAL_CALL_Stop(RazezAraruz.Animation)";
inline constexpr char PlayDefaultAnimation[] =
    "RazezAraruz.Animation::PlayDefaultAnimation(RazezAraruz.PlayMode)";
inline constexpr char GetStateCount[] = "RazezAraruz.Animation::GetStateCount()";
inline constexpr char GetStateAtIndex[] = "RazezAraruz.Animation::GetStateAtIndex(System.Int32)";
} // namespace icall::Animation

namespace icall::AnimationState
{
inline constexpr char get_name[] = "RazezAraruz.AnimationState::get_name()";
inline constexpr char get_enabled[] = "RazezAraruz.AnimationState::get_enabled()";
inline constexpr char set_enabled[] = "RazezAraruz.AnimationState::set_enabled(System.Boolean)";
inline constexpr char get_time[] = "RazezAraruz.AnimationState::get_time()";
inline constexpr char set_time[] = "RazezAraruz.AnimationState::set_time(System.Single)";
inline constexpr char get_weight[] = "RazezAraruz.AnimationState::get_weight()";
inline constexpr char set_weight[] = "RazezAraruz.AnimationState::set_weight(System.Single)";
inline constexpr char get_length[] = "RazezAraruz.AnimationState::get_length()";
} // namespace icall::AnimationState
