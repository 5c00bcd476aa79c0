#pragma once
// The one way new particles enter a system: room is granted in the storage, the main module writes
// the start values, the birth velocity pass applies the start speed and the inherited emitter
// velocity, and each new particle is advanced by the part of the step it has already lived. Timed
// emission of the step loop, script emission (a count, one given particle, particles with explicit
// parameters) and sub-emitter births all go through it.
//
// Threads: timed emission and sub-emitter births run in the emitting system's update job (a child's
// storage is written by its parent's job); script emission runs on the main thread once the
// system's job has completed (the ParticleSystem members do that first).

#include <cstddef>
#include <cstdint>

#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/modules/InitialModule.h"

class ParticleSystem;
struct EmissionState;
struct Matrix4x4f;
struct ParticleModuleSet;
struct ParticleStorage;
struct ParticleUpdateJob;

// What a parent particle's event hands to its sub-emitter (two requests per event).
struct SubEmitterSpawnRequest
{
    EmissionState* emissionState = nullptr;
    // The parent particle in world space.
    Vector3f position{0.0f, 0.0f, 0.0f};
    Vector3f velocity{0.0f, 0.0f, 0.0f};
    InheritedStartValues inherited;
    // A further direction for the shape placement; the event step leaves it zero.
    Vector3f further{0.0f, 0.0f, 0.0f};
    uint32_t count = 0;
    uint32_t continuousCount = 0;
    float deltaTime = 0.0f;
    float normalizedTime = 0.0f;
    // Time already elapsed since the triggering event.
    float age = 0.0f;
};

// The common spawn path's inputs beside the job and storage.
struct ParticleSpawnArguments
{
    const EmissionState* emissionState = nullptr;
    // Handed to the birth velocity pass: the inherited emitter velocity applies only in world space.
    bool worldSpace = false;
    Vector3f emitterVelocity{0.0f, 0.0f, 0.0f};
    const Matrix4x4f* emitMatrix = nullptr;
    float normalizedTime = 0.0f;
    float stepLength = 0.0f;
    uint32_t numContinuous = 0;
    // Whole steps still to simulate after this one: new particles in world space are spread back
    // along the emitter's path by them.
    float pendingSteps = 0.0f;
    // Told to the shape placement: no axis of rotation was given.
    bool noAxisGiven = true;
};

// Whether some module needs particle sizes during each step (and at birth) rather than once after
// the step loop.
bool ParticleSystemNeedsSizesDuringStep(const ParticleModuleSet& modules);

// Timed emission of one step: count particles at systemTime, the first numContinuous spaced over
// the step by the emission state's interval and carry.
void SpawnFromEmission(ParticleUpdateJob& job, ParticleStorage& storage, float systemTime, float stepLength,
                       uint32_t numContinuous, uint32_t count, float pendingSteps);

// The spawn path over the granted particles [first, first + count); new particles that die within
// their first partial step are removed again, each lowering count.
void SpawnParticles(ParticleUpdateJob& job, const ParticleSpawnArguments& arguments, ParticleStorage& storage,
                    size_t first, int32_t& count);

// Start speed (when applyStartSpeed) and, in world space with the inherit velocity module in its
// initial mode, the emitter velocity, over [first, end).
void ApplyBirthVelocity(const ParticleSystem& system, ParticleStorage& storage, size_t first, size_t end,
                        const Vector3f& emitterVelocity, float normalizedTime, bool applyStartSpeed,
                        bool worldSpace);

// The current sizes of [from, to) from the start sizes and the size modules.
void ApplySizeModules(const ParticleSystem& system, ParticleStorage& storage, size_t from, size_t to);

// Births of a sub-emitter child from one parent event, inside the update job the event came from
// (its clocks and step flags are used; null: the time manager's clocks and the request's delta
// time). The child's storage is written by that job, never by one of its own.
void SpawnSubEmitterParticles(ParticleSystem& child, ParticleUpdateJob* job,
                              const SubEmitterSpawnRequest& request);

// Puts a system that is not playing into playing without emission, as a sub-emitter or script
// emission does.
void ParticleSystemPlayWithoutEmission(ParticleSystem& system);
