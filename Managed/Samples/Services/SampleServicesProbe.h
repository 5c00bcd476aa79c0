#pragma once
// Samples.ServicesProbe (a MonoBehaviour, in "Samples.dll"): uses the engine's services as a game
// would and logs each answer as one "ServicesProbe " line, so a played scene shows them in order.
//
// At Start:
//   - web: a GET of `address` + "/hello" and a POST of a two-field form (URL-encoded) to
//     `address` + "/form", both sent through the managed web request module;
//   - analytics: the custom event `eventName` sent through the analytics gateway, its status logged
//     (its name when it is one of the gateway's statuses).
// Each Update logs the requests that are done, GET first (the method, the address, the response code,
// the error or "none" and the downloaded text), and quits the application once both were logged. A
// request not done by the `giveUpAfterUpdates`-th Update (0: 6000) is logged as not done, and the
// probe quits all the same, so a server that never answers cannot hold the player.
// OnDestroy disposes the requests (a running one is aborted).
//
// Linking: registered from static initialisers like the other samples (area ManagedServicesSamples).
// Threads: its callbacks run on the main thread.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.DurezWebRequestModule/DurezWebRequestModule.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace Samples
{
inline constexpr const char* kServicesProbeClassName = "ServicesProbe";
inline constexpr std::int32_t kServicesProbeDefaultGiveUp = 6000;

struct ServicesProbe : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(ServicesProbe, RazezAraruz::MonoBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Samples/Services/ServicesProbe.members.inc"
};
} // namespace Samples
