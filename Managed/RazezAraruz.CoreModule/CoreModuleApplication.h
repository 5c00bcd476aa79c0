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
#include "Managed/RazezAraruz.CoreModule/CoreModuleManagedNames.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
struct Resolution
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleResolution.members.inc"
};

// Bodies of Resolution's members, inline as before.
inline auto Resolution::get_width() -> std::int32_t
{
    return m_Width;
}

inline auto Resolution::get_height() -> std::int32_t
{
    return m_Height;
}

inline auto Resolution::get_refreshRate() -> std::int32_t
{
    return m_RefreshRate;
}

static_assert(sizeof(Resolution) == 12, "three 32-bit integers");

// Application.LogCallback (logString, stackTrace, type) and Application.LowMemoryCallback ().
struct LogCallback : scripting::MulticastDelegate
{
    SCRIPTING_OBJECT(LogCallback, scripting::MulticastDelegate)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogCallback.members.inc"
};
struct LowMemoryCallback : scripting::MulticastDelegate
{
    SCRIPTING_OBJECT(LowMemoryCallback, scripting::MulticastDelegate)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleLowMemoryCallback.members.inc"
};
// The wants-to-quit predicate: no arguments, a bool answer.
struct WantsToQuitPredicate : scripting::MulticastDelegate
{
    SCRIPTING_OBJECT(WantsToQuitPredicate, scripting::MulticastDelegate)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleWantsToQuitPredicate.members.inc"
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
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.members.inc"

    // The list object, which is also its monitor.
    static scripting::Object* GetBeforeRenderList();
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
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleDisplaysUpdatedCallback.members.inc"
};

// A display: its native handle (0 for the placeholder the list starts with). The engine replaces
// the list through RecreateDisplayList and announces changes through FireDisplaysUpdated.
struct Display : scripting::Object
{
    SCRIPTING_OBJECT(Display, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleDisplay.members.inc"

    static Display* New(void* nativeDisplay);
    static scripting::Array* get_displays();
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
