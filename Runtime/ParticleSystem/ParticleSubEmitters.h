#pragma once
// Sub-emitter events of a parent particle: when one of a system's particles is born, collides, dies
// or meets a trigger, each sub-emitter entry of that event kind emits into its child system at the
// parent particle's place and with its velocity, optionally taking over its colour, size, rotation
// and lifetime. The death event runs from KillParticle; the collision and trigger callers pass their
// own time windows.
//
// Threads: the events run inside the parent's update job. They read the parent's storage and
// modules and write the child's storage, which is safe because a child's job waits on its parent's
// (an entry whose child is not scheduled below its parent is left out of the job's lists).

#include <cstddef>
#include <cstdint>

#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/ParticleUpdateJob.h"

class ParticleSystem;
struct EmissionState;
struct InheritedStartValues;
struct Matrix4x4f;
struct ParticleRecord;
struct ParticleStorage;
struct ParticleSystemParameters;

// Fills the job's sub-emitter lists from the system's sub-emitters module (nothing when it is
// disabled): entries of the four raised event kinds whose emitter is alive and not the system itself,
// in list order, without their child records.
void ParticleUpdateJobBuildSubEmitters(ParticleUpdateJob& job, ParticleSystem& system);
// Empties the lists.
void ParticleUpdateJobClearSubEmitters(ParticleUpdateJob& job);

// The parent particle at index in world space: its position, and its velocity plus animated velocity;
// outside world simulation space they go through localToWorld as a point and a direction.
void SubEmitterParentWorldMotion(Vector3f& position, Vector3f& velocity, const ParticleStorage& storage,
                                 size_t index, const ParticleSystemParameters& parameters,
                                 const Matrix4x4f& localToWorld);

// The values the inherit bits select from the parent particle; the other fields are left as they are.
// lifetimeValue becomes the lifetime multiplier (bit 3). uses3DSize: the parent's storage has 3D
// sizes (else the size multipliers are all the x size).
void SubEmitterInheritValues(InheritedStartValues& values, uint32_t inheritFlags,
                             const ParticleRecord& parent, const ParticleSystem& parentSystem,
                             float lifetimeValue, bool uses3DSize);

// Emits for entry `entryIndex` of the job's list of `kind` and the parent particle at particleIndex.
// t0 and t1 bound the event's window in the child's emission terms, normalizedTime evaluates the
// child's curves and length is its emission cycle. The caller owns the emission state.
void SubEmitterEvent(EmissionState& state, ParticleUpdateJob& job, const ParticleStorage& storage,
                     ParticleSubEmitterEvent kind, size_t entryIndex, size_t particleIndex, float t0,
                     float t1, float normalizedTime, float length);

// The emission state the death and collision events give each entry: interval and carry 0, the
// generator seeded from the particle's seed plus the first word of the parent's emission generator.
void SubEmitterEventEmissionState(EmissionState& state, uint32_t particleSeed, uint32_t systemWord);
