#pragma once
// Samples.PhysicsProbe (a MonoBehaviour, in "Samples.dll"): logs the physics messages its game object
// hears, as a script would read them through the managed physics module:
//   "PhysicsProbe 'SELF' OnTriggerEnter OTHER" (and OnTriggerExit), OTHER the other collider's object;
//   "PhysicsProbe 'SELF' OnCollisionEnter OTHER contacts N impulse I" (and OnCollisionExit), OTHER the
//   other side's collider's object, N the contact count and I the length of the summed impulse (two
//   decimals).
// Stay messages are not logged (one a step would drown the rest).
//
// Linking: registered from static initialisers like the other samples (area ManagedPhysicsSamples).
// Threads: its callbacks run on the main thread.

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.PhysicsModule/PhysicsModule.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Samples
{
inline constexpr const char* kPhysicsProbeClassName = "PhysicsProbe";
inline constexpr const char* kPhysicsProbeTriggerFormat = "PhysicsProbe '%s' %s %s";
inline constexpr const char* kPhysicsProbeCollisionFormat =
    "PhysicsProbe '%s' %s %s contacts %d impulse %.2f";

struct PhysicsProbe : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(PhysicsProbe, RazezAraruz::MonoBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Samples/Physics/PhysicsProbe.members.inc"
};
} // namespace Samples
