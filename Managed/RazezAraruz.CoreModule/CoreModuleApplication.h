#pragma once
// RazezAraruz.Application, Debug, DebugLogHandler, Screen, Display and Cursor: static classes whose members
// call their internal calls (CoreModuleApplication.cpp), and the managed Resolution value. The
// engine's own entry points of Application (quit requests, log callbacks, low memory, before-render)
// keep their least bodies here.
//
// Threads: the main thread, except DebugLogHandler, which any attached thread may call (a log from
// another thread carries no context).

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModule.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
struct Resolution
{
    std::int32_t m_Width;
    std::int32_t m_Height;
    std::int32_t m_RefreshRate;
};
static_assert(sizeof(Resolution) == 12, "three 32-bit integers");

// The managed LogType values.
enum class LogType : std::int32_t
{
    Error = 0,
    Assert = 1,
    Warning = 2,
    Log = 3,
    Exception = 4,
};

struct Application : scripting::Object
{
    SCRIPTING_OBJECT(Application, scripting::Object)
    // Engine entry points.
    static bool Internal_ApplicationWantsToQuit();
    static void CallLogCallback(scripting::String* logString, scripting::String* stackTrace,
                                std::int32_t type, bool invokedOnMainThread);
    static void CallLowMemory();
    static void Internal_ApplicationQuit();
    static void InvokeOnBeforeRender();

    static void Quit();
    static bool get_isPlaying();
    static std::int32_t get_platform();
    static bool get_runInBackground();
    static scripting::String* get_dataPath();
    static scripting::String* get_persistentDataPath();
    static scripting::String* get_durezVersion();
    static scripting::String* get_identifier();
    static scripting::String* get_productName();
    static void OpenURL(scripting::String* url);
    static void set_targetFrameRate(std::int32_t rate);
    static std::int32_t get_systemLanguage();
};

struct DebugLogHandler : scripting::Object
{
    SCRIPTING_OBJECT(DebugLogHandler, scripting::Object)
    static void Internal_Log(LogType type, scripting::String* message, RazezAraruz::Object* context);
    static void Internal_LogException(scripting::Exception* exception, RazezAraruz::Object* context);
};

struct Debug : scripting::Object
{
    SCRIPTING_OBJECT(Debug, scripting::Object)
    static bool get_isDebugBuild();
    // No effect in the player.
    static void DrawLine(Vector3 start, Vector3 end, Color color, float duration, bool depthTest);
    // Through the log handler, without context.
    static void Log(scripting::String* message);
    static void LogWarning(scripting::String* message);
    static void LogError(scripting::String* message);
    static void LogException(scripting::Exception* exception);
};

struct Screen : scripting::Object
{
    SCRIPTING_OBJECT(Screen, scripting::Object)
    static std::int32_t get_width();
    static std::int32_t get_height();
    static float get_dpi();
    // ScreenOrientation; 5 asks for auto-rotation.
    static void set_orientation(std::int32_t orientation);
    // One auto-rotation switch (the EnabledOrientation bit).
    static void SetOrientationEnabled(std::int32_t orientation, bool enabled);
    static Resolution get_currentResolution();
    static bool get_fullScreen();
    static std::int32_t get_fullScreenMode();
    static Rect get_safeArea();
};

// The engine's display list notifications keep their least bodies; the size queries take the
// display's native pointer (nothing is written for a null display).
struct Display : scripting::Object
{
    SCRIPTING_OBJECT(Display, scripting::Object)
    static void FireDisplaysUpdated();
    static void RecreateDisplayList(scripting::Array* nativeDisplays);
    static void GetSystemExtImpl(void* nativeDisplay, std::int32_t& width, std::int32_t& height);
    static void GetRenderingExtImpl(void* nativeDisplay, std::int32_t& width, std::int32_t& height);
    // No mouse on this platform: 0, with both outputs 0.
    static std::int32_t RelativeMouseAtImpl(std::int32_t x, std::int32_t y, std::int32_t& rx,
                                            std::int32_t& ry);
};

struct Cursor : scripting::Object
{
    SCRIPTING_OBJECT(Cursor, scripting::Object)
    static bool get_visible();
    static std::int32_t get_lockState();
};
} // namespace RazezAraruz

template <>
struct scripting::ManagedClassOf<RazezAraruz::Resolution>
{
    static ::scripting::ClassRecord* Get();
};
template <>
struct scripting::ManagedClassOf<RazezAraruz::LogType>
{
    static ::scripting::ClassRecord* Get();
};
