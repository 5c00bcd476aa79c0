#pragma once
// Samples.PauseWatcher (a MonoBehaviour, in "Samples.dll"): what a headset scene's user does to it,
// logged as "PauseWatcher " lines so a played run shows them in order.
//
// The video: at Start it listens to `video` (its frame-ready events on in the player's data) and logs "video started"; it keeps the last frame index the player reports.
// When the application pauses it logs "paused at video frame F"; frames reported while paused are
// counted; on resume it logs "resumed, N video frames while paused", and the first frame after it
// "video went on at frame G": a player paused with the application goes on where it stopped (G
// follows F; N is 0), one left running would have jumped.
// The hand: each Update reads the buttons of the first joystick whose name starts "Scripted XR"
// through the legacy input (Input.GetJoystickNames, Input.GetKey of the joystick's button codes)
// and logs each change, "hand button B down" / "up".
//
// Linking: registered from static initialisers like the other samples (area ManagedServicesSamples).
// Threads: main thread only.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.VideoModule/VideoModule.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace Samples
{
inline constexpr const char* kPauseWatcherClassName = "PauseWatcher";

struct PauseWatcher : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(PauseWatcher, RazezAraruz::MonoBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Samples/Services/PauseWatcher.members.inc"
};
} // namespace Samples
