#pragma once
// Samples.Query2DProbe (a MonoBehaviour, in "Samples.dll"): at its `frame`-th Update it asks the 2D
// scene the managed 2D queries and the collider, body and material members, and logs each answer,
// one "Query2DProbe " line per question: collider names, distances, fractions and coordinates to 4
// decimals, counts; the into-array hits in the order the query gives them (nearest first). Its
// references name a box collider, a polygon collider (each path past the first on a line of its
// own) and a falling body, a missing one logging "(none)", and optionally a composite collider
// (its path and point counts and what each path copies into a 16-point array; no line without one).
//
// Linking: registered from static initialisers like the other samples (area ManagedPhysics2DSamples).
// Threads: its callbacks run on the main thread.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.Physics2DModule/Physics2DModule.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Samples
{
inline constexpr const char* kQuery2DProbeClassName = "Query2DProbe";

struct Query2DProbe : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(Query2DProbe, RazezAraruz::MonoBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Samples/Query2DProbe/Query2DProbe.members.inc"

    void RunQueries();
};
} // namespace Samples
