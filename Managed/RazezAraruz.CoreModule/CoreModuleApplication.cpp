// RazezAraruz.Application, Debug, DebugLogHandler, Screen, Display and Cursor as thin callers of their
// internal calls.

#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"

#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/Registration.h"

namespace RazezAraruz
{
namespace
{
SCRIPTING_INTERNAL_CALL(g_Quit, "RazezAraruz.Application::Quit()", void());
SCRIPTING_INTERNAL_CALL(g_IsPlaying, "RazezAraruz.Application::get_isPlaying()", bool());
SCRIPTING_INTERNAL_CALL(g_Platform, "RazezAraruz.Application::get_platform()", std::int32_t());
SCRIPTING_INTERNAL_CALL(g_RunInBackground, "RazezAraruz.Application::get_runInBackground()", bool());
SCRIPTING_INTERNAL_CALL(g_DataPath, "RazezAraruz.Application::get_dataPath()", scripting::String*());
SCRIPTING_INTERNAL_CALL(g_PersistentDataPath, "RazezAraruz.Application::get_persistentDataPath()",
                        scripting::String*());
SCRIPTING_INTERNAL_CALL(g_DurezVersion, "RazezAraruz.Application::get_durezVersion()", scripting::String*());
SCRIPTING_INTERNAL_CALL(g_Identifier, "RazezAraruz.Application::get_identifier()", scripting::String*());
SCRIPTING_INTERNAL_CALL(g_ProductName, "RazezAraruz.Application::get_productName()", scripting::String*());
SCRIPTING_INTERNAL_CALL(g_OpenURL, "RazezAraruz.Application::OpenURL(System.String)",
                        void(scripting::String*));
SCRIPTING_INTERNAL_CALL(g_SetTargetFrameRate, "RazezAraruz.Application::set_targetFrameRate(System.Int32)",
                        void(std::int32_t));
SCRIPTING_INTERNAL_CALL(g_SystemLanguage, "RazezAraruz.Application::get_systemLanguage()", std::int32_t());

SCRIPTING_INTERNAL_CALL(
    g_Log, "RazezAraruz.DebugLogHandler::Internal_Log(RazezAraruz.LogType,System.String,RazezAraruz.Object)",
    void(LogType, scripting::String*, Object*));
SCRIPTING_INTERNAL_CALL(
    g_LogException, "RazezAraruz.DebugLogHandler::Internal_LogException(System.Exception,RazezAraruz.Object)",
    void(scripting::Exception*, Object*));
SCRIPTING_INTERNAL_CALL(g_IsDebugBuild, "RazezAraruz.Debug::get_isDebugBuild()", bool());
SCRIPTING_INTERNAL_CALL(g_DrawLine,
                        "RazezAraruz.Debug::DrawLine_Injected(RazezAraruz.Vector3&,RazezAraruz.Vector3&,"
                        "RazezAraruz.Color&,System.Single,System.Boolean)",
                        void(Vector3*, Vector3*, Color*, float, bool));

SCRIPTING_INTERNAL_CALL(g_ScreenWidth, "RazezAraruz.Screen::get_width()", std::int32_t());
SCRIPTING_INTERNAL_CALL(g_ScreenHeight, "RazezAraruz.Screen::get_height()", std::int32_t());
SCRIPTING_INTERNAL_CALL(g_ScreenDpi, "RazezAraruz.Screen::get_dpi()", float());
SCRIPTING_INTERNAL_CALL(g_RequestOrientation,
                        "RazezAraruz.Screen::RequestOrientation(RazezAraruz.ScreenOrientation)",
                        void(std::int32_t));
SCRIPTING_INTERNAL_CALL(
    g_SetOrientationEnabled,
    "RazezAraruz.Screen::SetOrientationEnabled(RazezAraruz.EnabledOrientation,System.Boolean)",
    void(std::int32_t, bool));
SCRIPTING_INTERNAL_CALL(g_CurrentResolution,
                        "RazezAraruz.Screen::get_currentResolution_Injected(RazezAraruz.Resolution&)",
                        void(Resolution*));
SCRIPTING_INTERNAL_CALL(g_FullScreen, "RazezAraruz.Screen::get_fullScreen()", bool());
SCRIPTING_INTERNAL_CALL(g_FullScreenMode, "RazezAraruz.Screen::get_fullScreenMode()", std::int32_t());
SCRIPTING_INTERNAL_CALL(g_SafeArea, "RazezAraruz.Screen::get_safeArea_Injected(RazezAraruz.Rect&)",
                        void(Rect*));

SCRIPTING_INTERNAL_CALL(g_DisplaySystemExt,
                        "RazezAraruz.Display::GetSystemExtImpl(System.IntPtr,System.Int32&,System.Int32&)",
                        void(void*, std::int32_t*, std::int32_t*));
SCRIPTING_INTERNAL_CALL(g_DisplayRenderingExt,
                        "RazezAraruz.Display::GetRenderingExtImpl(System.IntPtr,System.Int32&,System.Int32&)",
                        void(void*, std::int32_t*, std::int32_t*));
SCRIPTING_INTERNAL_CALL(
    g_DisplayRelativeMouseAt,
    "RazezAraruz.Display::RelativeMouseAtImpl(System.Int32,System.Int32,System.Int32&,System.Int32&)",
    std::int32_t(std::int32_t, std::int32_t, std::int32_t*, std::int32_t*));

SCRIPTING_INTERNAL_CALL(g_CursorVisible, "RazezAraruz.Cursor::get_visible()", bool());
SCRIPTING_INTERNAL_CALL(g_CursorLockState, "RazezAraruz.Cursor::get_lockState()", std::int32_t());
} // namespace

// Quitting is allowed; the other entry points have nothing to tell yet.
bool Application::Internal_ApplicationWantsToQuit()
{
    return true;
}
void Application::CallLogCallback(scripting::String*, scripting::String*, std::int32_t, bool) {}
void Application::CallLowMemory() {}
void Application::Internal_ApplicationQuit() {}
void Application::InvokeOnBeforeRender() {}

void Application::Quit()
{
    g_Quit();
}
bool Application::get_isPlaying()
{
    return g_IsPlaying();
}
std::int32_t Application::get_platform()
{
    return g_Platform();
}
bool Application::get_runInBackground()
{
    return g_RunInBackground();
}
scripting::String* Application::get_dataPath()
{
    return g_DataPath();
}
scripting::String* Application::get_persistentDataPath()
{
    return g_PersistentDataPath();
}
scripting::String* Application::get_durezVersion()
{
    return g_DurezVersion();
}
scripting::String* Application::get_identifier()
{
    return g_Identifier();
}
scripting::String* Application::get_productName()
{
    return g_ProductName();
}
void Application::OpenURL(scripting::String* url)
{
    g_OpenURL(url);
}
void Application::set_targetFrameRate(std::int32_t rate)
{
    g_SetTargetFrameRate(rate);
}
std::int32_t Application::get_systemLanguage()
{
    return g_SystemLanguage();
}

void DebugLogHandler::Internal_Log(LogType type, scripting::String* message, RazezAraruz::Object* context)
{
    g_Log(type, message, context);
}
void DebugLogHandler::Internal_LogException(scripting::Exception* exception, RazezAraruz::Object* context)
{
    g_LogException(exception, context);
}

bool Debug::get_isDebugBuild()
{
    return g_IsDebugBuild();
}
void Debug::DrawLine(Vector3 start, Vector3 end, Color color, float duration, bool depthTest)
{
    g_DrawLine(&start, &end, &color, duration, depthTest);
}
void Debug::Log(scripting::String* message)
{
    DebugLogHandler::Internal_Log(LogType::Log, message, nullptr);
}
void Debug::LogWarning(scripting::String* message)
{
    DebugLogHandler::Internal_Log(LogType::Warning, message, nullptr);
}
void Debug::LogError(scripting::String* message)
{
    DebugLogHandler::Internal_Log(LogType::Error, message, nullptr);
}
void Debug::LogException(scripting::Exception* exception)
{
    DebugLogHandler::Internal_LogException(exception, nullptr);
}

std::int32_t Screen::get_width()
{
    return g_ScreenWidth();
}
std::int32_t Screen::get_height()
{
    return g_ScreenHeight();
}
float Screen::get_dpi()
{
    return g_ScreenDpi();
}
void Screen::set_orientation(std::int32_t orientation)
{
    g_RequestOrientation(orientation);
}
void Screen::SetOrientationEnabled(std::int32_t orientation, bool enabled)
{
    g_SetOrientationEnabled(orientation, enabled);
}
Resolution Screen::get_currentResolution()
{
    Resolution value{};
    g_CurrentResolution(&value);
    return value;
}
bool Screen::get_fullScreen()
{
    return g_FullScreen();
}
std::int32_t Screen::get_fullScreenMode()
{
    return g_FullScreenMode();
}
Rect Screen::get_safeArea()
{
    Rect value{};
    g_SafeArea(&value);
    return value;
}

void Display::FireDisplaysUpdated() {}
void Display::RecreateDisplayList(scripting::Array*) {}
void Display::GetSystemExtImpl(void* nativeDisplay, std::int32_t& width, std::int32_t& height)
{
    g_DisplaySystemExt(nativeDisplay, &width, &height);
}
void Display::GetRenderingExtImpl(void* nativeDisplay, std::int32_t& width, std::int32_t& height)
{
    g_DisplayRenderingExt(nativeDisplay, &width, &height);
}
std::int32_t Display::RelativeMouseAtImpl(std::int32_t x, std::int32_t y, std::int32_t& rx, std::int32_t& ry)
{
    return g_DisplayRelativeMouseAt(x, y, &rx, &ry);
}

bool Cursor::get_visible()
{
    return g_CursorVisible();
}
std::int32_t Cursor::get_lockState()
{
    return g_CursorLockState();
}
} // namespace RazezAraruz

using namespace RazezAraruz;

SCRIPTING_VALUE_TYPE(RazezAraruz::Resolution, "RazezAraruz", "Resolution", kCoreModuleFileName)
{
    builder.Field<&Resolution::m_Width>("m_Width", scripting::kFieldPrivate);
    builder.Field<&Resolution::m_Height>("m_Height", scripting::kFieldPrivate);
    builder.Field<&Resolution::m_RefreshRate>("m_RefreshRate", scripting::kFieldPrivate);
}

SCRIPTING_VALUE_TYPE(RazezAraruz::LogType, "RazezAraruz", "LogType", kCoreModuleFileName)
{
    builder.Value("Error", 0);
    builder.Value("Assert", 1);
    builder.Value("Warning", 2);
    builder.Value("Log", 3);
    builder.Value("Exception", 4);
}

SCRIPTING_CLASS(RazezAraruz::Application, "RazezAraruz", "Application", kCoreModuleFileName)
{
    builder.Method<&Application::Internal_ApplicationWantsToQuit>("Internal_ApplicationWantsToQuit");
    builder.Method<&Application::CallLogCallback>("CallLogCallback");
    builder.Method<&Application::CallLowMemory>("CallLowMemory");
    builder.Method<&Application::Internal_ApplicationQuit>("Internal_ApplicationQuit");
    builder.Method<&Application::InvokeOnBeforeRender>("InvokeOnBeforeRender");
    builder.Method<&Application::Quit>("Quit");
    builder.Method<&Application::get_isPlaying>("get_isPlaying");
    builder.Method<&Application::get_platform>("get_platform");
    builder.Method<&Application::get_runInBackground>("get_runInBackground");
    builder.Method<&Application::get_dataPath>("get_dataPath");
    builder.Method<&Application::get_persistentDataPath>("get_persistentDataPath");
    builder.Method<&Application::get_durezVersion>("get_durezVersion");
    builder.Method<&Application::get_identifier>("get_identifier");
    builder.Method<&Application::get_productName>("get_productName");
    builder.Method<&Application::OpenURL>("OpenURL");
    builder.Method<&Application::set_targetFrameRate>("set_targetFrameRate");
    builder.Method<&Application::get_systemLanguage>("get_systemLanguage");
}

SCRIPTING_CLASS(RazezAraruz::DebugLogHandler, "RazezAraruz", "DebugLogHandler", kCoreModuleFileName)
{
    builder.Method<&DebugLogHandler::Internal_Log>("Internal_Log");
    builder.Method<&DebugLogHandler::Internal_LogException>("Internal_LogException");
}

SCRIPTING_CLASS(RazezAraruz::Debug, "RazezAraruz", "Debug", kCoreModuleFileName)
{
    builder.Method<&Debug::get_isDebugBuild>("get_isDebugBuild");
    builder.Method<&Debug::DrawLine>("DrawLine");
    builder.Method<&Debug::Log>("Log");
    builder.Method<&Debug::LogWarning>("LogWarning");
    builder.Method<&Debug::LogError>("LogError");
    builder.Method<&Debug::LogException>("LogException");
}

SCRIPTING_CLASS(RazezAraruz::Screen, "RazezAraruz", "Screen", kCoreModuleFileName)
{
    builder.Method<&Screen::get_width>("get_width");
    builder.Method<&Screen::get_height>("get_height");
    builder.Method<&Screen::get_dpi>("get_dpi");
    builder.Method<&Screen::set_orientation>("set_orientation");
    builder.Method<&Screen::SetOrientationEnabled>("SetOrientationEnabled");
    builder.Method<&Screen::get_currentResolution>("get_currentResolution");
    builder.Method<&Screen::get_fullScreen>("get_fullScreen");
    builder.Method<&Screen::get_fullScreenMode>("get_fullScreenMode");
    builder.Method<&Screen::get_safeArea>("get_safeArea");
}

SCRIPTING_CLASS(RazezAraruz::Display, "RazezAraruz", "Display", kCoreModuleFileName)
{
    builder.Method<&Display::FireDisplaysUpdated>("FireDisplaysUpdated", scripting::kMethodPrivate);
    builder.Method<&Display::RecreateDisplayList>("RecreateDisplayList", scripting::kMethodPrivate);
    builder.Method<&Display::GetSystemExtImpl>("GetSystemExtImpl");
    builder.Method<&Display::GetRenderingExtImpl>("GetRenderingExtImpl");
    builder.Method<&Display::RelativeMouseAtImpl>("RelativeMouseAtImpl");
}

SCRIPTING_CLASS(RazezAraruz::Cursor, "RazezAraruz", "Cursor", kCoreModuleFileName)
{
    builder.Method<&Cursor::get_visible>("get_visible");
    builder.Method<&Cursor::get_lockState>("get_lockState");
}
