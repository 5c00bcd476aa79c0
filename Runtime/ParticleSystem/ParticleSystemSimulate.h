#pragma once
// Advancing a particle system by an arbitrary time in one call: scripts, prewarm on play and the
// catch-up of a culled system when it is seen again. A restart simulates only the last window in
// which particles can still be alive (procedurally when the system allows), after a dry run of its
// emission that brings the cycle time and the emission carry to where they would be.
//
// ParticleSystem::Simulate and ParticleSystem::Uncull are defined in ParticleSystemSimulate.cpp.
//
// Threads: main thread; the system's job is completed first.

#include <cstdint>

#include "Runtime/Utilities/EnumFlags.h"

class ParticleSystem;

enum class ParticleSimulateFlags : uint32_t
{
    kNone = 0,
    kFixedTimeStep = 1u << 0,
    kRestart = 1u << 1,
};
ENGINE_ENUM_FLAGS(ParticleSimulateFlags)

// The window of a restarted simulation of t seconds. Sets the system's time and emission carry;
// false when nothing would be alive, or when the dry run's steps vanish in float precision (logged).
bool ComputeSimulationWindow(ParticleSystem& system, float& window, float t);

// The longest chain of start lifetimes through the sub-emitter tree below the system, from base.
float MaxSubEmitterLifetime(const ParticleSystem& system, float base);
