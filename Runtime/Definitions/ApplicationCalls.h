#pragma once

// The signature texts of the internal calls ApplicationIcalls.cpp answers, one per
// engine-backed managed member: the member's slot takes the whole text
// (SCRIPTING_INTERNAL_CALL), the binding's entry the part before the parameter list
// (ICALL_ENTRY_FOR). Constants only; the managed module and the bindings both include this.

namespace icall::Application
{
inline constexpr char Quit[] = "RazezAraruz.Application::Quit()";
inline constexpr char get_isPlaying[] = "RazezAraruz.Application::get_isPlaying()";
inline constexpr char get_platform[] = "RazezAraruz.Application::get_platform()";
inline constexpr char get_runInBackground[] = "RazezAraruz.Application::get_runInBackground()";
inline constexpr char get_dataPath[] = "RazezAraruz.Application::get_dataPath()";
inline constexpr char get_persistentDataPath[] = "RazezAraruz.Application::get_persistentDataPath()";
inline constexpr char get_durezVersion[] = "RazezAraruz.Application::get_durezVersion()";
inline constexpr char get_identifier[] = "RazezAraruz.Application::get_identifier()";
inline constexpr char get_productName[] = "RazezAraruz.Application::get_productName()";
inline constexpr char OpenURL[] = "RazezAraruz.Application::OpenURL(System.String)";
inline constexpr char set_targetFrameRate[] = "RazezAraruz.Application::set_targetFrameRate(System.Int32)";
inline constexpr char get_systemLanguage[] = "RazezAraruz.Application::get_systemLanguage()";
} // namespace icall::Application

namespace icall::DebugLogHandler
{
inline constexpr char Internal_Log[] =
    "RazezAraruz.DebugLogHandler::Internal_Log(RazezAraruz.LogType,System.String,RazezAraruz.Object)";
inline constexpr char Internal_LogException[] =
    "RazezAraruz.DebugLogHandler::Internal_LogException(System.Exception,RazezAraruz.Object)";
} // namespace icall::DebugLogHandler

namespace icall::Debug
{
inline constexpr char get_isDebugBuild[] = "RazezAraruz.Debug::get_isDebugBuild()";
inline constexpr char DrawLine_Injected[] =
    "RazezAraruz.Debug::DrawLine_Injected(RazezAraruz.Vector3&,RazezAraruz.Vector3&,RazezAraruz.Color&,"
    "System.Single,System.Boolean)";
} // namespace icall::Debug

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
inline constexpr char RelativeMouseAtImpl[] =
    "RazezAraruz.Display::RelativeMouseAtImpl(System.Int32,System.Int32,System.Int32&,System.Int32&)";
} // namespace icall::Display

namespace icall::AsyncOperation
{
inline constexpr char InternalDestroy[] = "RazezAraruz.AsyncOperation::InternalDestroy(System.IntPtr)";
} // namespace icall::AsyncOperation
