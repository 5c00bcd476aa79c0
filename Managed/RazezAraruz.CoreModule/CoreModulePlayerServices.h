#pragma once
// PlayerPrefs (a key-value store kept by the platform, through internal calls; refused writes raise
// PlayerPrefsException) and the editor connection (PlayerConnection with its bookkeeping over the
// engine's transport, PlayerConnectionInternal; this player's transport does nothing and reports no
// connection). CoreModulePlayerServices.cpp.
//
// Threads: the main thread.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/Guid.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
struct PlayerPrefsException : scripting::Exception
{
    SCRIPTING_OBJECT(PlayerPrefsException, scripting::Exception)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModulePlayerPrefsException.members.inc"
};

struct PlayerPrefs : scripting::Object
{
    SCRIPTING_OBJECT(PlayerPrefs, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModulePlayerPrefs.members.inc"
};

// The transport, as the native API of the connection.
struct IEditorConnectionNative : scripting::Object
{
    SCRIPTING_OBJECT(IEditorConnectionNative, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleIEditorConnectionNative.members.inc"
};

// Message identifiers cross as "N" texts (32 lowercase hex digits).
struct PlayerConnectionInternal : scripting::Object
{
    SCRIPTING_OBJECT(PlayerConnectionInternal, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModulePlayerConnectionInternal.members.inc"
};

struct PlayerMessage : scripting::Object
{
    SCRIPTING_OBJECT(PlayerMessage, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModulePlayerMessage.members.inc"
};

struct MessageTypeSubscribers : scripting::Object
{
    SCRIPTING_OBJECT(MessageTypeSubscribers, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleMessageTypeSubscribers.members.inc"
    // the GUID's "D" text
    // callbacks taking a PlayerMessage
};

struct PlayerConnectionEvents : scripting::Object
{
    SCRIPTING_OBJECT(PlayerConnectionEvents, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModulePlayerConnectionEvents.members.inc"
    // callbacks taking an int
    // callbacks taking an int
};

// The delegate class of message callbacks (one PlayerMessage argument).
struct PlayerMessageCallback : scripting::MulticastDelegate
{
    SCRIPTING_OBJECT(PlayerMessageCallback, scripting::MulticastDelegate)
};

struct PlayerConnection : ScriptableObject
{
    SCRIPTING_OBJECT(PlayerConnection, ScriptableObject)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModulePlayerConnection.members.inc"

    // Makes the event lists of a new connection (get_instance does it for the instance it makes).
    void EnsureEvents();
};
} // namespace RazezAraruz
