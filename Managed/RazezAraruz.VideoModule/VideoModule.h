#pragma once
// The managed video module, "RazezAraruz.VideoModule.dll": RazezAraruz.Video.VideoPlayer's eight events
// with their four handler types, the clip asset `VideoClip`, the enumerations of the player's stored
// settings (values as the native player stores them) and RazezAraruz.Experimental.Video.VideoClipPlayable.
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

// The video clip asset: the engine object scripts hold in a field to name a player's clip.
struct VideoClip : RazezAraruz::Object
{
    SCRIPTING_OBJECT(VideoClip, RazezAraruz::Object)
};

// Where the player shows its picture.
enum class VideoRenderMode : std::int32_t
{
    CameraFarPlane = 0,
    CameraNearPlane = 1,
    RenderTexture = 2,
    MaterialOverride = 3,
    NoTarget = 4,
};
// How the picture is fitted into its target.
enum class VideoAspectRatio : std::int32_t
{
    NoScaling = 0,
    FitVertically = 1,
    FitHorizontally = 2,
    FitInside = 3,
    FitOutside = 4,
    Stretch = 5,
};
// Where the player's sound goes.
enum class VideoAudioOutputMode : std::int32_t
{
    None = 0,
    AudioSource = 1,
    Direct = 2,
    ProvidersOnly = 3,
};
// What the player plays: its clip or its URL.
enum class VideoSource : std::int32_t
{
    VideoClip = 0,
    Url = 1,
};
// The time the player follows.
enum class VideoTimeReference : std::int32_t
{
    FreeRun = 0,
    InternalTime = 1,
    ExternalTime = 2,
};
// The clock that advances the player's time: the sound kit's or the game's.
enum class VideoTimeSource : std::int32_t
{
    SoundClock = 0,
    GameTime = 1,
};
// The stereo layout of the source picture.
enum class Video3DLayout : std::int32_t
{
    Mono = 0,
    SideBySide = 1,
    OverUnder = 2,
};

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
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Video::VideoRenderMode)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Video::VideoAspectRatio)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Video::VideoAudioOutputMode)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Video::VideoSource)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Video::VideoTimeReference)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Video::VideoTimeSource)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Video::Video3DLayout)
