#pragma once
// Samples.ServicesProbe (a MonoBehaviour, in "Samples.dll"): uses the engine's services as a game
// would and logs each answer as one "ServicesProbe " line, so a played scene shows them in order.
//
// At Start:
//   - web: a GET of `address` + "/hello" and a POST of a two-field form (URL-encoded) to
//     `address` + "/form", both sent through the managed web request module;
//   - analytics: the custom event `eventName` sent through the analytics gateway, its status logged.
// Each Update logs the requests that are done, GET first (the method, the address, the response
// code, the error or "none" and the downloaded text). Once both are logged (so the log's order does
// not hang on which service answers first), the social sequence starts: the local user signs in
// through the active social platform (the game kit's; the fake one when the boot option "game-kit"
// is on); once that answers, the score kServicesProbeScore (above 2^32) is reported to the
// leaderboard kServicesProbeBoard, and once that answers the leaderboard is loaded. Each answer is
// logged (the sign-in with the user's name, the load with the query's title, its scores and the
// local user's score); a refusal ends the sequence. The probe then logs "done" and quits, or, with
// `stayWhenDone`, goes on running until whoever started the player ends it (so its analytics events
// can reach their collector, which a quitting player leaves archived for its next launch).
// Whatever has not answered by the `giveUpAfterUpdates`-th Update (0: 6000) is logged as not done
// and the probe quits all the same, so a service that never answers cannot hold the player.
// OnDestroy disposes the requests (a running one is aborted).
//
// Linking: registered from static initialisers like the other samples (area ManagedServicesSamples).
// Threads: its callbacks run on the main thread.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.DurezWebRequestModule/DurezWebRequestModule.h"
#include "Managed/RazezAraruz.GameCenterModule/SocialRecords.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace Samples
{
inline constexpr const char* kServicesProbeClassName = "ServicesProbe";
inline constexpr std::int32_t kServicesProbeDefaultGiveUp = 6000;
inline constexpr std::int64_t kServicesProbeScore = (std::int64_t(1) << 33) + 7;
inline constexpr const char* kServicesProbeBoard = "services.board";

struct ServicesProbe : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(ServicesProbe, RazezAraruz::MonoBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Samples/Services/ServicesProbe.members.inc"

    // An Action<bool> over one of the probe's one-flag answer methods, bound to the probe.
    scripting::Delegate* Answer(const char* method);
};
} // namespace Samples
