#pragma once
// ParticleStorage: the live particles of one system as a structure of arrays, one array per
// attribute component, all the same size (the particle count) and the same capacity (a multiple of
// 32, 16-byte aligned), so that four-lane loops may run up to three entries past the count.
// Attributes that only some modules need exist only while a presence flag says so. Beside the
// particles: the per-step event lists, the lights and trigger bits and the trail history.
//
// Ownership: shared through an atomic reference count; the last release frees the storage.
// Threads: written by its system's update job, or on the main thread while no job of the system is
// pending.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/ParticleUpdateJob.h"
#include "Runtime/Utilities/DynamicArray.h"

inline constexpr size_t kParticleCapacityGranularity = 32;
inline constexpr int kParticleMaxEmitAccumulators = 2;
inline constexpr int kParticleCustomDataStreams = 2;
inline constexpr int kParticleTrailDefaultSlots = 4;
// The age clamp of a step: a dead particle's age stays just above 100.
inline constexpr float kParticleMaxAgePercent = 100.00001f;

using ParticleFloatArray = dynamic_array<float, 16>;
using ParticleUIntArray = dynamic_array<uint32_t, 16>;

struct ParticleCollisionEvent
{
    Vector3f intersection;
    Vector3f normal;
    Vector3f velocity;
    int32_t colliderInstanceID = 0;
    int32_t otherInstanceID = 0;
};

struct ParticleTrailPoint
{
    Vector3f position;
    float time = 0.0f;
};

// Per particle a ring of `slots` points and its newest / oldest index and point count.
struct TrailStore
{
    explicit TrailStore(MemLabelId label) : points(label), newest(label), oldest(label), pointCount(label) {}
    dynamic_array<ParticleTrailPoint, 16> points;
    dynamic_array<int32_t, 16> newest;
    dynamic_array<int32_t, 16> oldest;
    dynamic_array<int32_t, 16> pointCount;
    int32_t slots = kParticleTrailDefaultSlots;
    // For each particle with n points 2n + 4 render vertices.
    int32_t renderVertexCount = 0;
};

// One bit per particle.
struct ParticleBitSet
{
    explicit ParticleBitSet(MemLabelId label) : words(label) {}
    dynamic_array<uint32_t, 16> words;
    bool Get(size_t i) const { return (words[i >> 5] >> (i & 31)) & 1u; }
    void Set(size_t i, bool on)
    {
        const uint32_t bit = 1u << (i & 31);
        words[i >> 5] = on ? (words[i >> 5] | bit) : (words[i >> 5] & ~bit);
    }
};

// The exchange form of one particle (the managed particle value's layout).
struct ParticleRecord
{
    Vector3f position;
    Vector3f velocity;
    Vector3f animatedVelocity;
    Vector3f initialVelocity;
    Vector3f axisOfRotation;
    Vector3f rotation;
    Vector3f rotationalSpeed;
    Vector3f startSize;
    ColorRGBA32 color;
    uint32_t randomSeed = 0;
    float remainingLifetime = 0.0f;
    float startLifetime = 0.0f;
    float emitAccumulator[kParticleMaxEmitAccumulators] = {0.0f, 0.0f};
};
static_assert(sizeof(ParticleRecord) == 120, "the managed particle value is 120 bytes");

struct ParticleStorage
{
    explicit ParticleStorage(MemLabelId label);
    ParticleStorage(const ParticleStorage&) = delete;
    ParticleStorage& operator=(const ParticleStorage&) = delete;

    MemLabelId label;
    ParticleFloatArray position[3], velocity[3], animatedVelocity[3], initialVelocity[3], axisOfRotation[3];
    ParticleFloatArray rotation[3], rotationalSpeed[3], startSize[3], size[3];
    dynamic_array<ColorRGBA32, 16> color;
    ParticleUIntArray randomSeed;
    ParticleUIntArray ribbonGroup;
    ParticleFloatArray agePercent;
    ParticleFloatArray invStartLifetime;
    ParticleFloatArray noiseSum[3], noiseImpulse[3];
    ParticleFloatArray speedMultiplier;
    ParticleFloatArray emitAccumulator[kParticleMaxEmitAccumulators];
    ParticleFloatArray customData[kParticleCustomDataStreams][4];

    dynamic_array<ParticleCollisionEvent> collisionEvents;
    // inside, outside, enter, exit
    dynamic_array<uint32_t> triggerLists[4];
    ParticleBitSet lightBits;
    ParticleBitSet triggerBits;
    TrailStore trails;

    bool usesAxisOfRotation = false;
    bool usesRotationalSpeed = false;
    bool usesSize = false;
    bool uses3DRotation = false;
    bool uses3DSize = false;
    bool usesInitialVelocity = false;
    bool usesNoiseSum = false;
    bool usesNoiseImpulse = false;
    bool usesSpeedMultiplier = false;
    bool usesLightBits = false;
    bool usesTrails = false;
    bool usesCustomData[kParticleCustomDataStreams] = {false, false};
    bool collectCollisionEvents = false;
    bool usesTriggerBits = false;
    bool usesRibbonGroup = false;
    int32_t emitAccumulatorCount = 0;
    // AnyOptionalFlag as of the last enabler or setter: the presence flags change only through them.
    bool optionalDataInUse = false;

    std::atomic<int32_t> refCount{1};

    size_t GetParticleCount() const { return position[0].size(); }
    size_t GetCapacity() const { return position[0].capacity(); }

    // Calls f(array) for every attribute array in use (float, uint32 and colour arrays alike): the
    // fifteen every system has, then the optional ones whose flags are set.
    template <class F>
    void ForEachArray(F&& f)
    {
        ForEachAlwaysPresentArray(f);
        ForEachOptionalArray(f);
    }
    template <class F>
    void ForEachAlwaysPresentArray(F&& f);
    template <class F>
    void ForEachOptionalArray(F&& f);

    // Whether any optional array, bit set or the trail history is in use: one load for the paths
    // that move particles, kept by the enablers below.
    bool HasOptionalData() const { return optionalDataInUse; }
    // The same from the presence flags themselves.
    bool AnyOptionalFlag() const
    {
        bool any = usesAxisOfRotation | usesRotationalSpeed | usesSize | uses3DRotation | uses3DSize;
        any |= usesInitialVelocity | usesNoiseSum | usesNoiseImpulse | usesSpeedMultiplier | usesLightBits;
        any |= usesTrails | usesCustomData[0] | usesCustomData[1] | usesTriggerBits | usesRibbonGroup;
        return any | (emitAccumulatorCount > 0);
    }
};

// A storage with every flag clear and a reference count of 1, under label.
ParticleStorage* ParticleStorageCreate(MemLabelId label);
void ParticleStorageAddRef(ParticleStorage& storage);
// Frees the storage when this was the last reference.
void ParticleStorageRelease(ParticleStorage* storage);

// Raises every capacity in use to at least count, rounded up to a multiple of 32. Never shrinks.
bool ParticleStorageReserve(ParticleStorage& storage, size_t count);
// Sets every array in use to count; new particles get the trail defaults, zero custom data and
// clear bits (their other attributes are zero until written).
bool ParticleStorageResize(ParticleStorage& storage, size_t count);

// Grants min(requested, maxParticles − count) new particles (none at or past the maximum) and
// returns the index at which to write them: the count rounded up to a multiple of 4.
size_t ReserveNewParticles(ParticleStorage& storage, int32_t maxParticles, int32_t& requested);
// Moves the last new particles down into the gap before writeStart; the count becomes
// oldCount + added.
void CommitNewParticles(ParticleStorage& storage, size_t writeStart, size_t oldCount, size_t added);
// Copies every attribute, bit and trail of particle `from` over particle `to`.
inline void MoveParticle(ParticleStorage& storage, size_t to, size_t from);
// The optional part of MoveParticle.
void MoveOptionalParticleData(ParticleStorage& storage, size_t to, size_t from);
// The death path: the job's death sub-emitters fire for the particle, then the last particle is
// moved into index and count decrements (the storage keeps its size until ParticleStorageResize).
// A null job has no sub-emitters.
inline void KillParticle(ParticleUpdateJob* job, ParticleStorage& storage, size_t index, size_t& count);
// Each death sub-emitter of the job, in list order, emits for the particle at index (defined with
// the sub-emitter events).
void ParticleDeathSubEmitters(ParticleUpdateJob& job, const ParticleStorage& storage, size_t index);
// Removes particles older than 100 percent from first on; with keepForTrails, a dead particle whose
// trail still has points stays. remaining (may be null) is decremented per removal.
void RemoveDeadParticles(ParticleUpdateJob* job, ParticleStorage& storage, size_t first, int32_t* remaining,
                         bool keepForTrails);
// No particles, trigger lists empty, trigger bits clear; capacity kept.
void ParticleStorageClear(ParticleStorage& storage);

void ReadParticleRecords(const ParticleStorage& storage, ParticleRecord* records, size_t count, size_t first);
void WriteParticleRecords(ParticleStorage& storage, const ParticleRecord* records, size_t count,
                          size_t first);

void EnableAxisOfRotation(ParticleStorage& storage);
void EnableRotationalSpeed(ParticleStorage& storage);
void Enable3DRotation(ParticleStorage& storage);
void Enable3DSize(ParticleStorage& storage);
void EnableSize(ParticleStorage& storage);
void EnableInitialVelocity(ParticleStorage& storage);
void EnableNoiseSum(ParticleStorage& storage);
void EnableNoiseImpulse(ParticleStorage& storage);
void EnableSpeedMultiplier(ParticleStorage& storage);
void EnableLightBits(ParticleStorage& storage);
void EnableTrails(ParticleStorage& storage);
void EnableCustomData(ParticleStorage& storage, int stream);
void EnableRibbonGroup(ParticleStorage& storage);
// Adds the arrays from the current count up to count (0..2; others are clamped), then records
// count; the accumulators below the current count keep their values.
void SetEmitAccumulatorCount(ParticleStorage& storage, int32_t count);
void SetTriggerBits(ParticleStorage& storage, bool on);
void SetCollectCollisionEvents(ParticleStorage& storage, bool on);

// The first random float of a xorshift generator seeded with seed + stream.
float ParticleRandom01(uint32_t seed, uint32_t stream);

template <class F>
void ParticleStorage::ForEachAlwaysPresentArray(F&& f)
{
    for (int c = 0; c < 3; ++c)
    {
        f(position[c]);
        f(velocity[c]);
        f(animatedVelocity[c]);
    }
    f(rotation[2]);
    f(startSize[0]);
    f(color);
    f(randomSeed);
    f(agePercent);
    f(invStartLifetime);
}

template <class F>
void ParticleStorage::ForEachOptionalArray(F&& f)
{
    for (int c = 0; c < 3; ++c)
    {
        if (usesInitialVelocity)
            f(initialVelocity[c]);
        if (usesAxisOfRotation)
            f(axisOfRotation[c]);
        if (usesNoiseSum)
            f(noiseSum[c]);
        if (usesNoiseImpulse)
            f(noiseImpulse[c]);
    }
    if (uses3DRotation)
    {
        f(rotation[0]);
        f(rotation[1]);
        if (usesRotationalSpeed)
        {
            f(rotationalSpeed[0]);
            f(rotationalSpeed[1]);
        }
    }
    if (usesRotationalSpeed)
        f(rotationalSpeed[2]);
    if (uses3DSize)
    {
        f(startSize[1]);
        f(startSize[2]);
        if (usesSize)
        {
            f(size[1]);
            f(size[2]);
        }
    }
    if (usesSize)
        f(size[0]);
    if (usesRibbonGroup)
        f(ribbonGroup);
    if (usesSpeedMultiplier)
        f(speedMultiplier);
    for (int i = 0; i < emitAccumulatorCount && i < kParticleMaxEmitAccumulators; ++i)
        f(emitAccumulator[i]);
    for (int s = 0; s < kParticleCustomDataStreams; ++s)
        if (usesCustomData[s])
            for (int c = 0; c < 4; ++c)
                f(customData[s][c]);
}

// Inline so that a caller's loop of kills keeps the array addresses in registers: moving a particle
// is a handful of loads and stores, less than the cost of a call per particle.
inline void MoveParticle(ParticleStorage& storage, size_t to, size_t from)
{
    storage.ForEachAlwaysPresentArray([&](auto& array) { array[to] = array[from]; });
    if (storage.HasOptionalData())
        MoveOptionalParticleData(storage, to, from);
}

inline void KillParticle(ParticleUpdateJob* job, ParticleStorage& storage, size_t index, size_t& count)
{
    if (count == 0 || index >= count)
        return;
    if (job != nullptr && job->deathSubEmitterCount != 0)
        ParticleDeathSubEmitters(*job, storage, index);
    --count;
    MoveParticle(storage, index, count);
}
