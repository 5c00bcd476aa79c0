#pragma once

// The signature texts of the internal calls the legacy animation component answers, one per
// engine-backed member of RazezAraruz.Animation (the member's slot takes the whole text, the binding's
// entry the part before the parameter list). Constants only.

namespace icall::Animation
{
inline constexpr char INTERNAL_CALL_Stop[] =
    "RazezAraruz.Animation::INTERNAL_CALL_Stop(RazezAraruz.Animation)";
inline constexpr char PlayDefaultAnimation[] =
    "RazezAraruz.Animation::PlayDefaultAnimation(RazezAraruz.PlayMode)";
inline constexpr char GetStateCount[] = "RazezAraruz.Animation::GetStateCount()";
inline constexpr char GetStateAtIndex[] = "RazezAraruz.Animation::GetStateAtIndex(System.Int32)";
} // namespace icall::Animation
