#pragma once
// Samples.LegacyProbe (a MonoBehaviour, in "Samples.dll"): reports the legacy Animation on its game
// object through the managed animation module, as a script would. In the LateUpdate of frame
// `probeFrame` (Time.frameCount; the first LateUpdate at or after it when the probe wakes later) it
// walks the component's states with its enumerator and takes the first enabled one that has played
// (its time above 0): that state is sought to `probeTime` seconds and logged once,
//   "LegacyProbe 'NAME' enabled, time T"
// with T the state's time read back (two decimals). With no such state it looks again the next frame;
// without an Animation it logs nothing.
//
// The seek is what lands the state on `probeTime`: 15 frames at 30 frames a second would be half a
// second, but the time manager holds the first frame after a load at time 0 and moves the second by
// the nominal 0.02 s, so frame 15 is at about 0.4533 s and the state, playing from load, is there too.
// Serialized fields: probeTime (seconds), probeFrame (a frame count).
//
// Linking: registered from static initialisers like the other samples (area ManagedAnimationSamples).
// Threads: its callbacks run on the main thread.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Samples
{
inline constexpr const char* kLegacyProbeClassName = "LegacyProbe";
inline constexpr const char* kLegacyProbeFormat = "LegacyProbe '%s' %s, time %.2f";

struct LegacyProbe : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(LegacyProbe, RazezAraruz::MonoBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Samples/Animation/LegacyProbe.members.inc"
};
} // namespace Samples
