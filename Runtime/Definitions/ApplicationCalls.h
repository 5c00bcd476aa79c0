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
inline constexpr char Internal_LogException[] =
    "RazezAraruz.DebugLogHandler::Internal_LogException(System.Exception,RazezAraruz.Object)";
} // namespace icall::DebugLogHandler

namespace icall::Screen
{
inline constexpr char RequestOrientation[] =
    "RazezAraruz.Screen::RequestOrientation(RazezAraruz.ScreenOrientation)";
inline constexpr char SetOrientationEnabled[] =
    "RazezAraruz.Screen::SetOrientationEnabled(RazezAraruz.EnabledOrientation,System.Boolean)";
} // namespace icall::Screen

namespace icall::Display
{
inline constexpr char GetSystemExtImpl[] =
    "RazezAraruz.Display::GetSystemExtImpl(System.IntPtr,System.Int32&,System.Int32&)";
inline constexpr char GetRenderingExtImpl[] =
    "RazezAraruz.Display::GetRenderingExtImpl(System.IntPtr,System.Int32&,System.Int32&)";
} // namespace icall::Display

namespace icall::AsyncOperation
{
inline constexpr char InternalDestroy[] = "RazezAraruz.AsyncOperation::InternalDestroy(System.IntPtr)";
} // namespace icall::AsyncOperation
