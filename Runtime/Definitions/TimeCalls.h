#pragma once

// The signature texts of the internal calls TimeIcalls.cpp answers, one per
// engine-backed managed member: the member's slot takes the whole text
// (SCRIPTING_INTERNAL_CALL), the binding's entry the part before the parameter list
// (ICALL_ENTRY_FOR). Constants only; the managed module and the bindings both include this.

namespace icall::Time
{
inline constexpr char get_time[] = "RazezAraruz.Time::get_time()";
inline constexpr char get_timeSinceLevelLoad[] = "RazezAraruz.Time::get_timeSinceLevelLoad()";
inline constexpr char get_deltaTime[] = "RazezAraruz.Time::get_deltaTime()";
inline constexpr char get_unscaledTime[] = "RazezAraruz.Time::get_unscaledTime()";
inline constexpr char get_unscaledDeltaTime[] = "RazezAraruz.Time::get_unscaledDeltaTime()";
inline constexpr char get_fixedDeltaTime[] = "RazezAraruz.Time::get_fixedDeltaTime()";
inline constexpr char get_maximumDeltaTime[] = "RazezAraruz.Time::get_maximumDeltaTime()";
inline constexpr char get_smoothDeltaTime[] = "RazezAraruz.Time::get_smoothDeltaTime()";
inline constexpr char get_maximumParticleDeltaTime[] = "RazezAraruz.Time::get_maximumParticleDeltaTime()";
inline constexpr char get_timeScale[] = "RazezAraruz.Time::get_timeScale()";
inline constexpr char get_frameCount[] = "RazezAraruz.Time::get_frameCount()";
inline constexpr char get_renderedFrameCount[] = "RazezAraruz.Time::get_renderedFrameCount()";
inline constexpr char get_realtimeSinceStartup[] = "RazezAraruz.Time::get_realtimeSinceStartup()";
} // namespace icall::Time
