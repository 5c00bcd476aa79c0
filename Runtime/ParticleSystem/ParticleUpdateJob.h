#pragma once
// The record of one system's update of one frame and the clocks it reads: what the scheduler hands
// to a worker, and what the modules that reach other systems (sub-emitters) find in it.
//
// Threads: built on the main thread before the job is scheduled; read by the job; a child's record
// is read by its parent's job only before the child's job runs (the child waits on its parent).

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/modules/SubModule.h"
#include "Runtime/Utilities/DynamicArray.h"

class ParticleSystem;
struct ParticleSystemParameters;
struct ParticleSystemState;
struct ParticleUpdateJob;

// What one update reads of the clocks.
struct ParticleFrameTime
{
    float deltaTime = 0.0f;
    float unscaledDeltaTime = 0.0f;
    float fixedDeltaTime = 0.02f;
    float unscaledFixedDeltaTime = 0.02f;
    // The largest step a frame's particle time is cut into.
    float maximumParticleDeltaTime = 0.03f;
    // The time manager's current time.
    double now = 0.0;
    // The player runs (not an editing session).
    bool playerRunning = true;
};

// The time manager's values, or the defaults above when there is none.
ParticleFrameTime ParticleFrameTimeFromTimeManager();

// Called after each step of the step loop with the step length, the system time after it and the
// particles emission asked for in the step.
using ParticleStepObserver = void (*)(void* userData, float stepLength, float systemTime, uint32_t emitted);

// The events of a parent particle that fire sub-emitters (the values of SubEmitterType).
enum class ParticleSubEmitterEvent : int32_t
{
    kBirth = 0,
    kCollision = 1,
    kDeath = 2,
    kTrigger = 3,
};
inline constexpr int kParticleSubEmitterEventCount = 4;

// One sub-emitter of the job's system for one event kind: the inherit bits (SubEmitterInherit), the
// child system and its record of this frame (null when it has none, e.g. an immediate update).
struct SubEmitterEntry
{
    SubEmitterEntry() = default;
    SubEmitterEntry(ParticleSystem* system, int32_t properties)
        : inheritFlags(static_cast<uint32_t>(properties)), child(system)
    {
    }

    uint32_t inheritFlags = 0;
    ParticleSystem* child = nullptr;
    ParticleUpdateJob* childJob = nullptr;
};

// The entries of one sub-emitter type: a run of the job's table.
struct SubEmitterTypeRange
{
    SubEmitterEntry* start = nullptr;
    int32_t count = 0;

    size_t size() const { return static_cast<size_t>(count); }
    bool empty() const { return count == 0; }
    SubEmitterEntry& operator[](size_t index) const { return start[index]; }
    SubEmitterEntry* begin() const { return start; }
    SubEmitterEntry* end() const { return start + count; }
};

// Owns the block of a job's sub-emitter table (per-job temporary memory); moving hands it over.
class SubEmitterTableStorage
{
public:
    SubEmitterTableStorage() = default;
    SubEmitterTableStorage(const SubEmitterTableStorage&) = delete;
    SubEmitterTableStorage& operator=(const SubEmitterTableStorage&) = delete;
    SubEmitterTableStorage(SubEmitterTableStorage&& other) noexcept : m_Data(other.m_Data)
    {
        other.m_Data = nullptr;
    }
    SubEmitterTableStorage& operator=(SubEmitterTableStorage&& other) noexcept;
    ~SubEmitterTableStorage() { Release(); }

    // Room for count entries (the previous block is released first); null when count is 0 or the
    // memory is not there.
    SubEmitterEntry* Allocate(size_t count);
    void Release();
    SubEmitterEntry* data() const { return m_Data; }

private:
    SubEmitterEntry* m_Data = nullptr;
};

// A collision plane of a step in the system's simulation space: points p with normal · p + d = 0.
struct CollisionPlane
{
    Vector3f normal;
    float d = 0.0f;
    // The plane transform's.
    int32_t instanceID = 0;
};

// A wind source of the scene as one update reads it: world position, forward axis (not normalised),
// kind, radius and the strength with its pulse applied.
struct WindSourceRecord
{
    Vector3f position;
    Vector3f direction;
    int32_t kind = 0;
    float radius = 0.0f;
    float strength = 0.0f;
};

// One system's update of one frame. Allocated under the per-job temporary label by the scheduler
// and freed by the job itself; UpdateImmediate keeps it on its stack.
struct ParticleUpdateJob
{
    ParticleUpdateJob() = default;
    ParticleUpdateJob(const ParticleUpdateJob&) = delete;
    ParticleUpdateJob& operator=(const ParticleUpdateJob&) = delete;
    ParticleUpdateJob(ParticleUpdateJob&&) noexcept = default;
    ParticleUpdateJob& operator=(ParticleUpdateJob&&) noexcept = default;
    // Releases the sub-emitter table, then the collision planes, then the wind sources.
    ~ParticleUpdateJob();

    // Fills the sub-emitter table from the system's sub-emitters module (empty when it is off), the
    // entries without child records. Touches no storage: the preparation of the children and of this
    // system's birth accumulators is ParticleUpdateJobPrepareSubEmitters'.
    void BuildSubEmitterTable(ParticleSystem& system);

    ParticleSystem* system = nullptr;
    ParticleSystemParameters* parameters = nullptr;
    ParticleSystemState* state = nullptr;
    float deltaTime = 0.0f;
    ParticleFrameTime time;
    // The world-collision budget handed to UpdateSystem.
    int32_t collisionBudget = 0;
    uint32_t flags = 0;
    // Particles the emission of this update asked for.
    uint32_t emissionRequested = 0;
    ParticleStepObserver stepObserver = nullptr;
    void* stepObserverData = nullptr;
    // The sub-emitter table: every usable sub-emitter once per (system, type), grouped by type in type
    // order and by instance ID within a type, in one block; subEmitters[type] is the run of that type.
    // Never the system itself (its own storage is the one being walked).
    SubEmitterTableStorage subEmitterStorage;
    uint32_t subEmitterCount = 0;
    SubEmitterTypeRange subEmitters[kSubEmitterTypeCount];
    // The count of death entries: the one load the removal of a particle makes.
    uint32_t deathSubEmitterCount = 0;
    // The collision planes of this update, from the live plane transforms in reference order.
    dynamic_array<CollisionPlane> collisionPlanes{kMemTempJobAlloc};
    // The wind sources of this update and the time their pulses were taken at.
    dynamic_array<WindSourceRecord, 16> windSources{kMemTempJobAlloc};
    float windPulseTime = 0.0f;
};
