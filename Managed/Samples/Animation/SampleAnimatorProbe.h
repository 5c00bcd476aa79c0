#pragma once
// Samples.AnimatorProbe (a MonoBehaviour, in "Samples.dll"): drives and reports the animator on its
// game object through the managed animation module, as a script would. In the Update of frame
// `triggerFrame` (Time.frameCount) it sets the trigger `trigger`; in the LateUpdate of frame
// `reportFrame` (after the frame's animation step) it logs
//   "AnimatorProbe frame N STATE T in transition B"
// with STATE the current state of layer 0 (`stateName` when its short name hash is that name's,
// else the hash), T its normalized time (two decimals) and B True or False. Without an animator it
// logs nothing. Serialized fields: triggerFrame, reportFrame, trigger, stateName.
//
// StateLogger (a StateMachineBehaviour, on controller states) logs
//   "StateLogger OnStateEnter STATE"   and   "StateLogger OnStateExit STATE"
// as the state begins and ends, STATE named as above from its `stateName` field.
//
// Linking: registered from static initialisers like the other samples (area ManagedAnimationSamples).
// Threads: its callbacks run on the main thread.

#include <cstdint>

#include "Managed/RazezAraruz.AnimationModule/AnimationModule.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Samples
{
inline constexpr const char* kAnimatorProbeClassName = "AnimatorProbe";
inline constexpr const char* kAnimatorProbeFormat = "AnimatorProbe frame %d %s %.2f in transition %s";
inline constexpr const char* kStateLoggerClassName = "StateLogger";
inline constexpr const char* kStateLoggerFormat = "StateLogger %s %s";

struct AnimatorProbe : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(AnimatorProbe, RazezAraruz::MonoBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Samples/Animation/AnimatorProbe.members.inc"
};

struct StateLogger : RazezAraruz::StateMachineBehaviour
{
    SCRIPTING_OBJECT(StateLogger, RazezAraruz::StateMachineBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Samples/Animation/StateLogger.members.inc"
};
} // namespace Samples
