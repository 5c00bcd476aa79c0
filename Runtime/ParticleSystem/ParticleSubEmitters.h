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
struct ParticleSystemState;

// Releases the job's sub-emitter table: every type's run empty.
void ParticleUpdateJobClearSubEmitters(ParticleUpdateJob& job);
// Drops the table's entries that have no child record, keeping the rest in order with the runs
// recomputed (the scheduler's pass: a child not scheduled below its parent is not written into).
void ParticleUpdateJobDropUnscheduledSubEmitters(ParticleUpdateJob& job);
// Main thread, once the jobs of the system and of every child in its table have completed and before
// the system's job runs: each child's storage gets the optional arrays its modules need and its state
// is marked as a sub-emitter's (emitting nothing itself, changed from outside); the system's storage
// gets min(birth entries, 2) birth accumulators when there is a birth entry.
void ParticleUpdateJobPrepareSubEmitters(ParticleUpdateJob& job);
// Marks a system's state as that of a sub-emitter child: it does not emit on its own, it is a child,
// and it was changed from outside its own update.
void MarkSubEmitterChildState(ParticleSystemState& state);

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
