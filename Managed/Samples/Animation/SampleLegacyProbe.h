#pragma once
// Samples.LegacyProbe (a MonoBehaviour, in "Samples.dll"): reports the legacy Animation on its game
// object through the managed animation module, as a script would. It walks the component's states
// with its enumerator in every LateUpdate until one that plays has reached `probeTime` seconds; that
// state is set to exactly `probeTime` (frames seldom land on it: at 30 frames a second the player's
// clock reaches half a second between frames 16 and 17, its second frame being 0.02 s) and logged once,
//   "LegacyProbe 'NAME' enabled, time T"
// with T the state's time read back (two decimals). Without an Animation it logs nothing.
// Serialized field: probeTime (seconds).
//
// Linking: registered from static initialisers like the other samples (area ManagedAnimationSamples).
// Threads: its callbacks run on the main thread.

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"

namespace Samples
{
inline constexpr const char* kLegacyProbeClassName = "LegacyProbe";
inline constexpr const char* kLegacyProbeFormat = "LegacyProbe '%s' %s, time %.2f";

struct LegacyProbe : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(LegacyProbe, RazezAraruz::MonoBehaviour)

    // Serialized.
    float probeTime;
    bool m_Probed;

    void LateUpdate();
};
} // namespace Samples
