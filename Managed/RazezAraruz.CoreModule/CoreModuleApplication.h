#pragma once
// RazezAraruz.Application (the player's queries and commands, five handler slots and the engine's
// entry points), UnhandledExceptionHandler, BootConfigData, Screen, Display and Cursor
// (CoreModuleApplication.cpp), and the managed Resolution value. Debug and its logger are in
// CoreModuleLogging.h.
//
// Handler slots: low memory, log messages (main thread and threaded), wants-to-quit predicates and
// quitting hold multicast delegates; the add_/remove_ members combine into them. The engine finds
// the entry points by name (CallLowMemory, CallLogCallback, Internal_ApplicationWantsToQuit,
// Internal_ApplicationQuit, InvokeOnBeforeRender).
//
// The engine hands every log entry to CallLogCallback once the domain is callable; entries it
// cannot hand over at once (the runtime kit's own lines, threads not attached) follow later on the
// main thread, and a handler's own log lines are not handed back to it
// (Runtime/Scripting/ManagedLogCallback.h). Scripts hear the host's pause and focus through the
// "OnApplicationPause" and "OnApplicationFocus" messages (Runtime/Misc/Player.h), not through here.
//
// Threads: the main thread, except CallLogCallback, which any attached thread may reach (only the
// threaded slot runs for those calls), and the before-render list, read under its own monitor.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
struct Resolution
{
    std::int32_t m_Width;
    std::int32_t m_Height;
    std::int32_t m_RefreshRate;

    std::int32_t get_width() { return m_Width; }
    std::int32_t get_height() { return m_Height; }
    std::int32_t get_refreshRate() { return m_RefreshRate; }
    // "<width> x <height> @ <refresh rate>Hz".
    scripting::String* ToString();
};
static_assert(sizeof(Resolution) == 12, "three 32-bit integers");

// Application.LogCallback (logString, stackTrace, type) and Application.LowMemoryCallback ().
struct LogCallback : scripting::MulticastDelegate
{
    SCRIPTING_OBJECT(LogCallback, scripting::MulticastDelegate)
    void Invoke(scripting::String* condition, scripting::String* stackTrace, LogType type);
};
struct LowMemoryCallback : scripting::MulticastDelegate
{
    SCRIPTING_OBJECT(LowMemoryCallback, scripting::MulticastDelegate)
    void Invoke();
};
// The wants-to-quit predicate: no arguments, a bool answer.
struct WantsToQuitPredicate : scripting::MulticastDelegate
{
    SCRIPTING_OBJECT(WantsToQuitPredicate, scripting::MulticastDelegate)
    bool Invoke();
};

// One before-render entry: the order and a parameterless callback (null: skipped).
struct BeforeRenderOrderBlock : scripting::Object
{
    SCRIPTING_OBJECT(BeforeRenderOrderBlock, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleBeforeRenderOrderBlock.members.inc"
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

    // The handler slots (a null handler changes nothing).
    static void add_lowMemory(scripting::Delegate* handler);
    static void remove_lowMemory(scripting::Delegate* handler);
    static void add_logMessageReceived(scripting::Delegate* handler);
    static void remove_logMessageReceived(scripting::Delegate* handler);
    static void add_logMessageReceivedThreaded(scripting::Delegate* handler);
    static void remove_logMessageReceivedThreaded(scripting::Delegate* handler);
    static void add_wantsToQuit(scripting::Delegate* handler);
    static void remove_wantsToQuit(scripting::Delegate* handler);
    static void add_quitting(scripting::Delegate* handler);
    static void remove_quitting(scripting::Delegate* handler);
    // Adds an entry to the before-render list, kept sorted by order (equal orders in call order).
    static void RegisterOnBeforeRender(std::int32_t order, scripting::Delegate* callback);
    // The list object, which is also its monitor.
    static scripting::Object* GetBeforeRenderList();

    static bool get_isEditor() { return false; }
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

// Connects the runtime's unhandled-exception event to the log and the engine's crash path.
struct UnhandledExceptionHandler : scripting::Object
{
    SCRIPTING_OBJECT(UnhandledExceptionHandler, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleUnhandledExceptionHandler.members.inc"
};

// The managed handle of the engine's boot configuration.
struct BootConfigData : scripting::Object
{
    SCRIPTING_OBJECT(BootConfigData, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleBootConfigData.members.inc"
};

struct Screen : scripting::Object
{
    SCRIPTING_OBJECT(Screen, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleScreen.members.inc"
};

// Display.DisplaysUpdatedCallback (): what FireDisplaysUpdated calls.
struct DisplaysUpdatedCallback : scripting::MulticastDelegate
{
    SCRIPTING_OBJECT(DisplaysUpdatedCallback, scripting::MulticastDelegate)
    void Invoke();
};

// A display: its native handle (0 for the placeholder the list starts with). The engine replaces
// the list through RecreateDisplayList and announces changes through FireDisplaysUpdated.
struct Display : scripting::Object
{
    SCRIPTING_OBJECT(Display, scripting::Object)
    void* m_DisplayPtr;

    static Display* New(void* nativeDisplay);
    std::int32_t get_renderingWidth();
    std::int32_t get_renderingHeight();
    std::int32_t get_systemWidth();
    std::int32_t get_systemHeight();
    // (x, y, display index) of a screen position; the zero vector when no display holds it.
    static Vector3 RelativeMouseAt(Vector3 inputMouseCoordinates);
    static scripting::Array* get_displays();
    static Display* get_main();
    static void add_onDisplaysUpdated(scripting::Delegate* handler);
    static void remove_onDisplaysUpdated(scripting::Delegate* handler);

    static void FireDisplaysUpdated();
    // An empty (or null) array changes nothing.
    static void RecreateDisplayList(scripting::Array* nativeDisplays);
    static void GetSystemExtImpl(void* nativeDisplay, std::int32_t& width, std::int32_t& height);
    static void GetRenderingExtImpl(void* nativeDisplay, std::int32_t& width, std::int32_t& height);
    static std::int32_t RelativeMouseAtImpl(std::int32_t x, std::int32_t y, std::int32_t& rx,
                                            std::int32_t& ry);
};

struct Cursor : scripting::Object
{
    SCRIPTING_OBJECT(Cursor, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleCursor.members.inc"
};
} // namespace RazezAraruz

template <>
struct scripting::ManagedClassOf<RazezAraruz::Resolution>
{
    static ::scripting::ClassRecord* Get();
};
