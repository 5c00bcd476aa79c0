#pragma once

// The signature texts of the internal calls RenderSettingsIcalls.cpp answers: the fog values of the
// active scene's render settings that RazezAraruz.RenderSettings reads. The member's slot takes the
// whole text (SCRIPTING_INTERNAL_CALL), the binding's entry the part before the parameter list
// (ICALL_ENTRY_FOR). Constants only; the managed module and the bindings both include this.

namespace icall::RenderSettings
{
inline constexpr char get_fog[] = "RazezAraruz.RenderSettings::get_fog()";
inline constexpr char get_fogStartDistance[] = "RazezAraruz.RenderSettings::get_fogStartDistance()";
inline constexpr char get_fogEndDistance[] = "RazezAraruz.RenderSettings::get_fogEndDistance()";
inline constexpr char get_fogDensity[] = "RazezAraruz.RenderSettings::get_fogDensity()";
inline constexpr char get_fogColor_Injected[] =
    "RazezAraruz.RenderSettings::get_fogColor_Injected(RazezAraruz.Color&)";
} // namespace icall::RenderSettings
