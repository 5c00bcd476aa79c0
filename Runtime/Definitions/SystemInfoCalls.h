#pragma once

// The signature texts of the internal calls SystemInfoIcalls.cpp answers, one per
// engine-backed managed member: the member's slot takes the whole text
// (SCRIPTING_INTERNAL_CALL), the binding's entry the part before the parameter list
// (ICALL_ENTRY_FOR). Constants only; the managed module and the bindings both include this.

namespace icall::SystemInfo
{
inline constexpr char GetDeviceModel[] = "RazezAraruz.SystemInfo::GetDeviceModel()";
inline constexpr char IsFormatSupported[] =
    "RazezAraruz.SystemInfo::IsFormatSupported(RazezAraruz.Experimental.Rendering.GraphicsFormat,"
    "RazezAraruz.Experimental.Rendering.FormatUsage)";
} // namespace icall::SystemInfo
