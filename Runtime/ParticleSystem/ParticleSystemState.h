#pragma once
// The run-time state of one particle system: play state and its flags, the time within the cycle,
// the time still to simulate, the emitter positions and the emission counters. Not stored; a fresh
// start resets it.
//
// Threads: written by the system's update job while one is pending, else on the main thread.

#include <cstdint>

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/ParticleCollisionQuery.h"
#include "Runtime/ParticleSystem/modules/EmissionModule.h"
#include "Runtime/ParticleSystem/modules/InitialModuleStart.h"
#include "Runtime/Utilities/DynamicArray.h"

// The values of `playState`.
inline constexpr int32_t kParticlePlayStateStopped = 0;
inline constexpr int32_t kParticlePlayStatePlaying = 1;
inline constexpr int32_t kParticlePlayStatePaused = 2;

struct ParticleSystemParameters;

struct ParticleSystemState
{
    // Moves `time` on by dt: a looping system past the cycle's end wraps back once (one cycle at
    // most, however long dt was) and counts the cycle; a system that does not loop stops at the end.
    void AdvanceTime(const ParticleSystemParameters& parameters, float dt);

    // Scaled time handed to the system and not yet simulated.
    float timeToSimulate = 0.0f;
    float startDelayRemaining = 0.0f;
    int32_t playState = kParticlePlayStateStopped;
    bool needsRestart = true;
    bool stopEmitting = false;
    // Particles allowed to run world collision queries in this update, a multiple of 4.
    int32_t collisionQueryBudget = 0;
    bool isSubEmitterChild = false;
    bool proceduralCapable = true;
    bool ParticleStateChangedByScript = false;
    bool rendererNeedsRefresh = false;
    bool forced3DRotation = false;
    bool forced3DSize = false;
    bool culled = false;
    bool firstUpdatePending = true;
    double cullTime = 0.0;
    double stopTime = 0.0;
    float resetValue = 0.0f;
    // The emitter's position at the previous and the current update, and its velocity.
    Vector3f previousEmitterPosition = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f emitterPosition = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f emitterVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    float maxParticleSize = 0.0f;
    // System time within the current cycle, seconds, and the cycles completed.
    float time = 0.0f;
    int32_t cycleCount = 0;
    EmissionState emissionState;

    // ---- The transform block (refreshed on the main thread, ParticleSystemTransforms.h) ----
    // Simulation space to world; its translation is the emitter position.
    Matrix4x4f localToWorld = IdentityMatrix4x4();
    // The world rotation of the transform the matrices come from, normalised.
    Quaternionf emitterRotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    // New particles are placed through this matrix (localToWorld except in a custom space).
    Matrix4x4f emitMatrix = IdentityMatrix4x4();
    Matrix4x4f worldToLocal = IdentityMatrix4x4();
    // The transform's own local rotation, orienting sub-emitter spawns.
    Matrix3x3f rotationBlock = IdentityMatrix3x3();
    Vector3f shapeScale = Vector3f(1.0f, 1.0f, 1.0f);
    Vector3f particleScale = Vector3f(1.0f, 1.0f, 1.0f);
    bool hasRigidbody = false;
    Vector3f rigidbodyPreviousPosition = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f rigidbodyPosition = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f rigidbodyVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    // The particles' bounds in simulation space, widened by their extent.
    Vector3f boundsMin = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f boundsMax = Vector3f(0.0f, 0.0f, 0.0f);

    // Where the next step's world-collision window starts (medium and low quality).
    int32_t nextCollisionIndex = 0;
    // Forces world collisions queued for rigid bodies, applied on the main thread after the job.
    dynamic_array<ParticleColliderForce> pendingColliderForces{kMemParticles};

    // A procedural system's emission batches, oldest first; emptied with the particles.
    dynamic_array<ProceduralEmission> proceduralEmissions{kMemParticles};

private:
    static Matrix4x4f IdentityMatrix4x4()
    {
        Matrix4x4f m;
        Matrix4x4fSetIdentity(m);
        return m;
    }
    static Matrix3x3f IdentityMatrix3x3()
    {
        Matrix3x3f m;
        Matrix3x3fSetIdentity(m);
        return m;
    }
};
