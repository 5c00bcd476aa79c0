#pragma once
// Samples.Quitter (a MonoBehaviour, in "Samples.dll"): quits the application from its Update once it
// has run `quitAfterUpdates` times (0: never), logging that it asks, and logs the
// "OnApplicationQuit" it then hears, so a run shows the game's own quit ending the player.
// Serialized fields: quitAfterUpdates.
//
// Threads: its callbacks run on the main thread.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Samples
{
inline constexpr const char* kQuitterClassName = "Quitter";
inline constexpr const char* kQuitterFullName = "Samples.Quitter";

inline constexpr const char* kQuitterAsksFormat = "Quitter asks to quit after %d updates";
inline constexpr const char* kQuitterHearsText = "Quitter hears OnApplicationQuit";

struct Quitter : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(Quitter, RazezAraruz::MonoBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Samples/Quitter.members.inc"
};
} // namespace Samples
