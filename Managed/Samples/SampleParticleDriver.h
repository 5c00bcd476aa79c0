#pragma once
// Samples.ParticleDriver (a MonoBehaviour, in "Samples.dll"): drives the particle sample's systems from
// a script, on the "Burst" object. At Start it halves Fountain's start size (start-size multiplier
// 0.5), sets its rate multiplier to 60 and runs the property round on it
// (SampleParticlePropertyRound.h, its own system as the empty sub-emitter list); at its 90th Update it
// emits 25 particles from its own system, at the 180th it simulates Warm 1.5 s from a restart (children
// included, fixed time step), at the 240th it stops Fountain emitting (children included). It logs each
// OnParticleSystemStopped it hears and, at the 300th Update, how many OnParticleCollision messages it
// has heard. Its serialized fields move the emission (emitAtUpdate, 0: the 90th) and the simulation of
// Warm (simulateAtUpdate, 0: the 180th) to other Updates, so a run can hold the sample against one
// without the emission or with a fresh simulation.
// Serialized fields: emitAtUpdate, simulateAtUpdate.
//
// Threads: its callbacks run on the main thread.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz
{
struct GameObject;
}

namespace Samples
{
inline constexpr const char* kParticleDriverClassName = "ParticleDriver";
inline constexpr const char* kParticleDriverFullName = "Samples.ParticleDriver";

inline constexpr std::int32_t kDriverEmitUpdate = 90;
inline constexpr std::int32_t kDriverEmitCount = 25;
inline constexpr std::int32_t kDriverSimulateUpdate = 180;
inline constexpr float kDriverSimulateSeconds = 1.5f;
inline constexpr std::int32_t kDriverStopUpdate = 240;
inline constexpr std::int32_t kDriverReportUpdate = 300;
// The update at which the driver sets the sample director's time back, and that time (seconds).
inline constexpr std::int32_t kDriverRewindUpdate = 420;
inline constexpr double kDriverRewindSeconds = 1.5;
inline constexpr const char* kDriverDirectorObject = "Sequencer";
inline constexpr const char* kDriverRewindFormat = "ParticleDriver sets the director of %s back to %s s";
inline constexpr float kDriverStartSizeMultiplier = 0.5f;
inline constexpr float kDriverRateMultiplier = 60.0f;

inline constexpr const char* kDriverStoppedText = "ParticleDriver hears OnParticleSystemStopped";
inline constexpr const char* kDriverCollisionsFormat = "ParticleDriver heard OnParticleCollision %d times";
inline constexpr const char* kDriverMissingFormat = "ParticleDriver finds no particle system named %s";

struct ParticleDriver : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(ParticleDriver, RazezAraruz::MonoBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Samples/ParticleDriver.members.inc"
};
} // namespace Samples
