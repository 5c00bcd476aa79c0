#pragma once
// The start values the main module gives new particles: position and direction from the emitter
// matrix, lifetime, size, rotation, colour and seed from the module's four-lane generator, and
// cleared values in every optional array the storage keeps. Three entry points:
//
// - InitialModuleStart: particles just appended to the storage, all born at one moment (script
//   emission of a count, timed emission, sub-emitter births); the only one that applies the
//   inherited start values.
// - InitialModuleStartProcedural: the particles of one recorded emission batch of a procedural
//   system, each with its own age; groups of four that are all dead already are skipped.
// - InitialModuleStartRecords: exchange records for emission with explicit parameters; only the
//   properties the parameters leave unset are filled, and the storage is read for its flags only.
//
// Draws happen per group of four in a fixed order whether or not a curve uses its random value, so a
// reseeded module repeats its start values for the same emission pattern.
//
// Threads: the system's update job, or the main thread once that job has completed. Only the
// module's generator and the given storage or records change.

#include <cstddef>
#include <cstdint>

#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/modules/InitialModule.h"

struct Matrix4x4f;

// Lower bounds of a start lifetime, so that its reciprocal stays finite.
inline constexpr float kInitialModuleStartMinLifetime = 0.00001f;
inline constexpr float kInitialModuleProceduralMinLifetime = 0.000001f;
// The stream of a particle's own value that picks its rotation direction.
inline constexpr uint32_t kInitialModuleRotationDirectionStream = 0xFF2BB1A4u;
// The stream of a particle's own value for its start speed (birth velocity and procedural rebuild).
inline constexpr uint32_t kInitialModuleStartSpeedStream = 0x5AB3C8D1u;

static_assert(sizeof(InheritedStartValues) == 48, "the inherited start values are twelve words");

// One emission step of a procedural system: when and how its particles were emitted. Particle k has
// age = age + (carry + k) × spacing while k < continuousCount, else age.
struct ProceduralEmission
{
    float emissionTime = 0.0f;
    float age = 0.0f;
    float carry = 0.0f;
    float spacing = 0.0f;
    uint32_t count = 0;
    uint32_t continuousCount = 0;
};
static_assert(sizeof(ProceduralEmission) == 24, "a procedural emission record is six words");

// A particle to emit with one flag per property: a set flag keeps the record's value.
struct ParticleEmitParameters
{
    ParticleRecord particle;
    bool positionSet = false;
    bool velocitySet = false;
    bool axisOfRotationSet = false;
    bool rotationSet = false;
    bool rotationalSpeedSet = false;
    bool startSizeSet = false;
    bool colorSet = false;
    bool randomSeedSet = false;
    bool startLifetimeSet = false;
    bool applyShapeToPosition = false;
};

void InitialModuleSetInheritedStartValues(InitialModule& module, const InheritedStartValues& values);

// Initialises particles [first, storage count) in groups of four (the count is a multiple of four
// after ReserveNewParticles). normalizedTime = system time / duration at the moment of emission.
void InitialModuleStart(InitialModule& module, ParticleStorage& storage, const Matrix4x4f& emitter,
                        size_t first, float normalizedTime);

// Writes the record's living particles at writeIndex and advances it by the particles written (a
// group stops early when the storage has no room left). ages, when given, receives at each written
// storage index that particle's age in seconds.
void InitialModuleStartProcedural(InitialModule& module, float lengthInSec, ParticleStorage& storage,
                                  const Matrix4x4f& emitter, const Vector3f& emitterVelocity,
                                  const ProceduralEmission& record, size_t& writeIndex,
                                  float* ages = nullptr);

// Fills the properties the parameters leave unset in records[0 .. count); records has room for
// count rounded up to four.
void InitialModuleStartRecords(InitialModule& module, const ParticleStorage& storage,
                               const Matrix4x4f& emitter, const ParticleEmitParameters& parameters,
                               float normalizedTime, ParticleRecord* records, size_t count);
