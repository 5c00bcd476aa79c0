#pragma once
// The external forces module of a particle system: the scene's wind sources push the particles.
// Before a system's job runs, every registered wind source is gathered into a record of the job
// (position, direction, kind, radius, pulsing strength); inside the job each record's push, scaled
// by the module's multiplier and the step, is added to the particles' velocities. A directional
// source pushes every particle the same way; a spherical one pulls particles toward its centre with
// a falloff, and is skipped when it does not reach the system's bounds.
//
// Threads: the wind list and the records are built on the main thread; the job reads only its
// records. The module's fields change on the main thread after the system's job has completed.

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/ParticleSystem/ParticleSystemModule.h"
#include "Runtime/Utilities/DynamicArray.h"

class Transform;
struct ParticleStorage;
struct ParticleUpdateJob;

inline constexpr int32_t kWindSourceDirectional = 0;
inline constexpr int32_t kWindSourceSpherical = 1;
inline constexpr int kExternalForcesModuleTransferVersion = 1;

class ExternalForcesModule : public ParticleSystemModule
{
public:
    explicit ExternalForcesModule(MemLabelId label = kMemParticles)
    {
        (void)label;
        Reset();
    }

    static const char* GetTypeString() { return "ExternalForcesModule"; }

    // Switched off, multiplier 1.
    void Reset()
    {
        enabled = false;
        multiplier = 1.0f;
    }

    // Version 1; the multiplier is not clamped.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(kExternalForcesModuleTransferVersion);
        TransferEnabled(transfer);
        transfer.Transfer(multiplier, "multiplier");
    }

    float multiplier = 1.0f;
};

void ExternalForcesModuleInit(ExternalForcesModule& module);

// What a wind source of the scene offers particles; the wind component keeps one and registers it
// while it is active. `turbulence` is not read by particles.
struct ParticleWindSource
{
    Transform* transform = nullptr;
    int32_t kind = kWindSourceDirectional;
    float radius = 0.0f;
    float mainStrength = 0.0f;
    float turbulence = 0.0f;
    float pulseMagnitude = 0.0f;
    float pulseFrequency = 0.0f;
};

// The active wind sources in registration order (main thread). Empty until a wind component
// registers; adding a listed source or removing an unlisted one does nothing.
const dynamic_array<const ParticleWindSource*>& GetWindSources();
void AddWindSource(const ParticleWindSource& source);
void RemoveWindSource(const ParticleWindSource& source);

// Main thread, while the job is prepared with the module enabled: the records of every wind source
// (pulse time: the job's clock). Release empties them.
void ExternalForcesPrepare(ParticleUpdateJob& job);
void ExternalForcesFillSources(ParticleUpdateJob& job);
void ExternalForcesRelease(ParticleUpdateJob& job);

// The strength of a source at the pulse time: main × (1 + pulse × 0.333 × (cos a + cos 3a + cos 0.05a))
// with a = time × π × frequency.
float WindSourcePulsedStrength(const ParticleWindSource& source, float pulseTime);

// Adds the wind to `velocity` of particles [from, to).
void ExternalForcesModuleUpdate(const ExternalForcesModule& module, const ParticleUpdateJob& job,
                                ParticleStorage& storage, size_t from, size_t to, const float deltaTime[4]);

// The animatable properties: enabled, multiplier.
inline constexpr int kExternalForcesModulePropertyCount = 2;
const char* ExternalForcesModulePropertyName(int index);
float ExternalForcesModulePropertyGet(const ExternalForcesModule& module, int index);
// The caller has completed the system's job; an index out of range is ignored.
void ExternalForcesModulePropertySet(ExternalForcesModule& module, int index, float value);
