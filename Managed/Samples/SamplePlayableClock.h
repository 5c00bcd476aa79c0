#pragma once
// Samples.PlayableClock (a MonoBehaviour, in "Samples.dll"): a playable graph of its own, driven by
// game time. Start builds a graph with a script output over a ScriptPlayable of two inputs, the
// second delayed kClockDelaySeconds, and plays it; the Update of frame kClockDestroyFrame
// (Time.frameCount) destroys it. Each of the three
// playables carries a Samples.ClockBehaviour that logs its callbacks as the engine calls them
// ("PlayableClock <label> <callback>"), the root's ProcessFrame on every kClockProcessLogInterval-th
// frame with its local time, so a run shows the traversal order, the delay and the destruction pass.
//
// Threads: the callbacks run on the main thread.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/Playables/PlayableHandles.h"
#include "Managed/RazezAraruz.CoreModule/Playables/ScriptPlayables.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace Samples
{
inline constexpr const char* kPlayableClockClassName = "PlayableClock";
inline constexpr const char* kPlayableClockFullName = "Samples.PlayableClock";
inline constexpr const char* kClockBehaviourClassName = "ClockBehaviour";

inline constexpr double kClockDelaySeconds = 1.0;
inline constexpr std::int32_t kClockDestroyFrame = 240;
inline constexpr std::int32_t kClockProcessLogInterval = 60;

// %s is the playable's label ("root", "input 0", "input 1"), then the callback's name.
inline constexpr const char* kClockCallbackFormat = "PlayableClock %s %s";
inline constexpr const char* kClockProcessFormat = "PlayableClock %s ProcessFrame time %.3f";
inline constexpr const char* kClockDestroyText = "PlayableClock destroys its graph";

struct ClockBehaviour : RazezAraruz::Playables::PlayableBehaviour
{
    SCRIPTING_OBJECT(ClockBehaviour, RazezAraruz::Playables::PlayableBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Samples/ClockBehaviour.members.inc"
};

struct PlayableClock : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(PlayableClock, RazezAraruz::MonoBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Samples/PlayableClock.members.inc"
};
} // namespace Samples
