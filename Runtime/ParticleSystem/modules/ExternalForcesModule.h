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
#include "Runtime/Math/Vector3.h"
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

// The wind that the listed sources (the scene's wind zones) give a box, for whoever asks: the tree
// wind (its global wind is the directional wind at the origin, a local wind the directional and
// spherical wind at its position) and tests. Main thread, as the list.
//
// One zone for a box of `centre` and `extents` (SampleWindZone): the lift is half the extents' y. A
// directional zone blows along its transform's z axis, normalised, at its main strength. A spherical
// zone reaches the box when 1 - d² / radius² > 0, d the distance from the zone's position to the box
// (0 inside); it blows from its position toward (centre.x, centre.y + lift, centre.z), normalised,
// at its main strength (the reach decides only whether it blows). A zone contributes nothing when
// that direction has no length (a zero-scaled zone, a box centred on a spherical zone: normalising
// would make NaN, which would reach every particle), when its radius is not above 0 (spherical),
// when its strength is not finite, when it has no transform, and for a box whose centre or extents
// are not finite.
struct WindZoneSample
{
    Vector3f direction{0.0f, 0.0f, 0.0f};
    float strength = 0.0f;
};
bool SampleWindZone(const ParticleWindSource& zone, const Vector3f& centre, const Vector3f& extents,
                    WindZoneSample& sample);

// The wind-zone manager: the list GetWindSources reads, and the wind for a box and a mode (0
// directional, 1 spherical): the sum of direction × strength over the listed zones of that mode that
// contribute; (0, 0, 0) without any.
class WindManager
{
public:
    const dynamic_array<const ParticleWindSource*>& GetWindZones() const { return GetWindSources(); }
    Vector3f ComputeWindForce(const Vector3f& centre, const Vector3f& extents, int32_t mode) const;
    // The same for `count` boxes at once (each zone's transform read once): out[i] is box i's wind.
    void ComputeWindForces(const Vector3f* centres, const Vector3f* extents, size_t count, int32_t mode,
                           Vector3f* out) const;
};
inline constexpr size_t kWindZonesResolvedAtOnce = 64;
WindManager& GetWindManager();
Vector3f WindManagerComputeWindForce(const Vector3f& centre, const Vector3f& extents, int32_t mode);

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
