#pragma once

// The signature texts of the internal calls ApplicationIcalls.cpp answers, one per
// engine-backed managed member: the member's slot takes the whole text
// (SCRIPTING_INTERNAL_CALL), the binding's entry the part before the parameter list
// (ICALL_ENTRY_FOR). Constants only; the managed module and the bindings both include this.

namespace icall::Application
{
inline constexpr char get_platform[] = "RazezAraruz.Application::get_platform()";
} // namespace icall::Application

namespace icall::DebugLogHandler
{
inline constexpr char Internal_Log[] =
    "RazezAraruz.DebugLogHandler::Internal_Log(RazezAraruz.LogType,System.String,RazezAraruz.Object)";
} // namespace icall::DebugLogHandler
