#pragma once

// The signature texts of the internal calls UISystemProfilerIcalls.cpp answers, the members of
// RazezAraruz.UISystemProfilerApi (the UI module). The member's slot takes the whole text
// (SCRIPTING_INTERNAL_CALL), the binding's entry the part before the parameter list
// (ICALL_ENTRY_FOR). Constants only; the managed module and the bindings both include this.

namespace icall::UISystemProfilerApi
{
inline constexpr char BeginSample[] =
    "RazezAraruz.UISystemProfilerApi::BeginSample(RazezAraruz.UISystemProfilerApi/SampleType)";
inline constexpr char EndSample[] =
    "RazezAraruz.UISystemProfilerApi::EndSample(RazezAraruz.UISystemProfilerApi/SampleType)";
inline constexpr char AddMarker[] =
    "RazezAraruz.UISystemProfilerApi::AddMarker(System.String,RazezAraruz.Object)";
} // namespace icall::UISystemProfilerApi
