#pragma once
// The managed video module, "RazezAraruz.VideoModule.dll": RazezAraruz.Video.VideoPlayer's eight events
// with their four handler types, and RazezAraruz.Experimental.Video.VideoClipPlayable.
//
// The native video module raises the events through the player's static entry points, found by
// name ("InvokePrepareCompletedCallback_Internal" and the seven others, ModuleScriptingClasses.h):
// each raises NullReferenceException for a null player, returns when the player's event has no
// handler, and otherwise calls every handler added, in the order added, with the player and the
// entry point's value (a frame index, a message, a time). The event is read once per call, so a
// handler that changes the event during the call does not change the call in progress.
//
// Linking: an OBJECT library whose classes register from static initialisers (link the area,
// `ManagedVideoModule`).
//
// Threads: the main thread (script code and the native module's callbacks).

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/Playables/PlayableHandles.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
inline constexpr const char* kVideoModuleFileName = "RazezAraruz.VideoModule.dll";
}

namespace RazezAraruz::Video
{
struct VideoPlayer;

// VideoPlayer.PlayerEventHandler (player).
struct PlayerEventHandler : scripting::MulticastDelegate
{
    SCRIPTING_OBJECT(PlayerEventHandler, scripting::MulticastDelegate)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.VideoModule/PlayerEventHandler.members.inc"
};
// VideoPlayer.PlayerErrorHandler (player, message).
struct PlayerErrorHandler : scripting::MulticastDelegate
{
    SCRIPTING_OBJECT(PlayerErrorHandler, scripting::MulticastDelegate)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.VideoModule/PlayerErrorHandler.members.inc"
};
// VideoPlayer.PlayerFrameHandler (player, frame index).
struct PlayerFrameHandler : scripting::MulticastDelegate
{
    SCRIPTING_OBJECT(PlayerFrameHandler, scripting::MulticastDelegate)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.VideoModule/PlayerFrameHandler.members.inc"
};
// VideoPlayer.PlayerTimeHandler (player, seconds).
struct PlayerTimeHandler : scripting::MulticastDelegate
{
    SCRIPTING_OBJECT(PlayerTimeHandler, scripting::MulticastDelegate)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.VideoModule/PlayerTimeHandler.members.inc"
};

struct VideoPlayer : Behaviour
{
    SCRIPTING_OBJECT(VideoPlayer, Behaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.VideoModule/VideoPlayer.members.inc"
};
} // namespace RazezAraruz::Video

namespace RazezAraruz::Experimental::Video
{
// A video clip's node in a playable graph: its handle only.
struct VideoClipPlayable
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.VideoModule/VideoClipPlayable.members.inc"
};
} // namespace RazezAraruz::Experimental::Video

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Experimental::Video::VideoClipPlayable)
