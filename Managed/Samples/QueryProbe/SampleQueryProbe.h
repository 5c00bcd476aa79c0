#pragma once
// Samples.QueryProbe (a MonoBehaviour, in "Samples.dll"): at its `frame`-th Update it asks the scene
// every family of the managed 3D queries and logs each answer, one "QueryProbe " line per query:
// collider names, distances and coordinates to 4 decimals, counts; the hits of the all-hits and
// into-array queries sorted by distance, then name; the overlap's names sorted. Its references name
// a box, a sphere and a capsule collider and a falling body; a missing reference logs "(none)".
//
// Linking: registered from static initialisers like the other samples (area ManagedPhysicsSamples).
// Threads: its callbacks run on the main thread.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.PhysicsModule/PhysicsModule.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Samples
{
inline constexpr const char* kQueryProbeClassName = "QueryProbe";

struct QueryProbe : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(QueryProbe, RazezAraruz::MonoBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Samples/QueryProbe/QueryProbe.members.inc"

    void RunQueries();
};
} // namespace Samples
