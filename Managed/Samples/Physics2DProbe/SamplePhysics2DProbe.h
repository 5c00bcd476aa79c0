#pragma once
// Samples.Physics2DProbe (a MonoBehaviour, in "Samples.dll"): logs the 2D physics messages its game
// object hears, as a script reads them through the managed 2D physics module:
//   "PhysicsProbe 'SELF' OnTriggerEnter2D OTHER" (and OnTriggerExit2D), OTHER the other collider's
//   object;
//   "PhysicsProbe 'SELF' OnCollisionEnter2D OTHER points N normal (X, Y)" (and OnCollisionExit2D),
//   OTHER the other collider's object, N the contact point count and (X, Y) the first point's
//   normal (two decimals; "normal none" without points, as an exit has).
// Stay messages are not logged (one a step would drown the rest).
//
// Linking: registered from static initialisers like the other samples (area ManagedPhysics2DSamples).
// Threads: its callbacks run on the main thread.

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.Physics2DModule/Physics2DModule.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Samples
{
inline constexpr const char* kPhysics2DProbeClassName = "Physics2DProbe";
inline constexpr const char* kPhysics2DProbeTriggerFormat = "PhysicsProbe '%s' %s %s";
inline constexpr const char* kPhysics2DProbeCollisionFormat = "PhysicsProbe '%s' %s %s points %d normal %s";

struct Physics2DProbe : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(Physics2DProbe, RazezAraruz::MonoBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Samples/Physics2DProbe/Physics2DProbe.members.inc"
};
} // namespace Samples
