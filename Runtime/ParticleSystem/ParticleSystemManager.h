#pragma once
// The particle manager and the per-frame update: the list of systems to update, one update job per
// system and frame, the job body that cuts a system's delta time into steps and the step itself.
//
// Begin-update-all (main thread) shares out the world-collision budget and schedules the jobs on the
// job system's workers; end-update-all completes them and finishes systems whose particles are
// gone. A job writes only its own system's storage and state; every main-thread operation that reads
// or changes a system first completes its job (ParticleSystemSyncJobs).
//
// The time inputs of an update come from the time manager (ParticleFrameTimeFromTimeManager); the
// job body takes them as a value, so a tool or a test can run it on a clock of its own.

#include <cstdint>

#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleUpdateJob.h"
#include "Runtime/Utilities/DynamicArray.h"

class ParticleSystem;
struct ParticleModuleSet;
struct ParticleStorage;
struct ParticleSystemParameters;
struct ParticleSystemState;

// UpdateSystem and the step loop: bit 0 a fixed time step, bit 1 procedural mode.
inline constexpr uint32_t kParticleUpdateFixedStep = 1u << 0;
inline constexpr uint32_t kParticleUpdateProcedural = 1u << 1;

// Up to this many update jobs are submitted together.
inline constexpr int kParticleJobBatchSize = 100;
// The smallest step the job body simulates, and the time left over that ends the step loop.
inline constexpr float kParticleMinimumStep = 0.00001f;
inline constexpr float kParticleStepEpsilon = 0.000001f;

// The source of the seed of the manager's generator: the wall-clock time in seconds by default.
using ParticleSeedSource = uint32_t (*)();

class ParticleSystemManager
{
public:
    explicit ParticleSystemManager(ParticleSeedSource seedSource = nullptr);
    ~ParticleSystemManager();
    ParticleSystemManager(const ParticleSystemManager&) = delete;
    ParticleSystemManager& operator=(const ParticleSystemManager&) = delete;

    // Appends the system and stores its position as its active index; a listed system stays.
    void Add(ParticleSystem& system);
    // Moves the last entry into the freed position; the removed system's index becomes -1.
    void Remove(ParticleSystem& system);
    size_t GetCount() const { return m_Systems.size(); }
    ParticleSystem* GetSystem(size_t i) const { return m_Systems[i]; }

    // The next value of the manager's generator, for new random seeds.
    uint32_t NextRandomSeed() { return RandomStep(m_Random); }
    // Reseeds the generator from the source (null: the wall clock).
    void SetSeedSource(ParticleSeedSource seedSource);

    // Fences the renderer's geometry jobs leave for WaitForManagerJobs.
    JobFence rendererFences[3];
    dynamic_array<JobFence> rendererFenceList;

private:
    dynamic_array<ParticleSystem*> m_Systems;
    XorshiftRandom m_Random{};
};

// The process' manager: made by ParticleSystemManagerCreate at start-up (the class initializer),
// null before and after. Creating it again only reseeds it from a given source.
ParticleSystemManager* GetParticleSystemManagerPtr();
void ParticleSystemManagerCreate(ParticleSeedSource seedSource = nullptr);
void ParticleSystemManagerDestroy();

// Whether WaitForManagerJobs would wait for anything. Inline: every script setter asks it first.
inline bool ParticleManagerJobsPending()
{
    const ParticleSystemManager* manager = GetParticleSystemManagerPtr();
    if (manager == nullptr)
        return false;
    for (const JobFence& fence : manager->rendererFences)
    {
        if (fence.group != nullptr)
            return true;
    }
    return !manager->rendererFenceList.empty();
}

// Per frame, main thread.
void BeginUpdateAll();
void EndUpdateAll();
void UpdateAllComplete();
// Main thread, first in BeginUpdateAll: a system whose settings changed what its renderer derives
// from them (rendererNeedsRefresh) has the renderer refreshed. The emitter transforms themselves are
// refreshed per system just before its job is built.
void UpdateTransformsAll(ParticleSystemManager& manager);
// The parts of BeginUpdateAll on given clocks.
void ScheduleAll(ParticleSystemManager& manager, const ParticleFrameTime& time, float timeFactor);
void FinishSystems(ParticleSystemManager& manager, const ParticleFrameTime& time);
// Main thread, after the scheduling: hands the forces world collisions queued for rigid bodies to
// the physics of each system's collision mode and empties the lists.
void FlushColliderForces(ParticleSystemManager& manager);

// Completes the system's pending job; unless the frame's delta is 0, runs the end of its update on
// the main thread. waitForManager: then WaitForManagerJobs.
void ParticleSystemSyncJobs(ParticleSystem& system, bool waitForManager);
void ParticleSystemSyncJobs(ParticleSystem& system, bool waitForManager, const ParticleFrameTime& time);
void WaitForManagerJobs();
void SyncAllSystems();

// The job body on the main thread: dt is used only while the system plays.
void UpdateImmediate(ParticleSystem& system, float dt, uint32_t flags, int32_t collisionBudget,
                     const ParticleFrameTime& time, ParticleStepObserver observer = nullptr,
                     void* observerData = nullptr);
// The job body.
void UpdateSystem(ParticleUpdateJob& job, uint32_t flags, int32_t collisionBudget);
// The step of a frame: the fixed delta (0.02 while the player does not run) with fixedTimeStep,
// else dt cut evenly so that no step exceeds the maximum particle delta.
float ComputeStepSize(bool fixedTimeStep, bool useUnscaledTime, float dt, const ParticleFrameTime& time);
// Consumes the state's time to simulate in steps of at most `step`.
void ParticleStepLoop(ParticleUpdateJob& job, ParticleStorage& storage, float step, uint32_t flags);
// One step over particles first..count-1: the modules in their order, integration, removal.
// mainStep 0: a catch-up step of newborn particles only (the noise field does not scroll).
void SimulateStep(ParticleUpdateJob& job, ParticleStorage& storage, size_t first, float dt, int mainStep = 1);
// The modules that act before integration, in their order, over particles [first, end) with the
// time step dt: main (always), rotation, velocity over lifetime, noise, inherit velocity, force,
// external forces, limit velocity, rotation by speed, custom data. The step and a newborn's first
// partial step (its own lived time) share it. clearAnimatedVelocity: the main module clears the
// animated velocities (false when the caller's integration pass does it).
void RunPreIntegrationModules(ParticleUpdateJob& job, ParticleStorage& storage, size_t first, size_t end,
                              float dt, int mainStep, bool clearAnimatedVelocity);
// Whether a module enabled in the set writes animated velocities during a step (velocity over
// lifetime, noise, inherit velocity, force, external forces, limit velocity).
bool ParticleSystemAnimatesVelocity(const ParticleModuleSet& modules);

// The world-collision budget of one frame over systems wanting queries: quality 0 takes its
// particle count; the others share `budget` evenly, then what is left in list order.
struct ParticleCollisionShare
{
    int32_t quality = 0;
    int32_t particleCount = 0;
    int32_t budget = 0;
};
void ShareCollisionBudget(ParticleCollisionShare* shares, size_t count, int32_t budget);
// Updates every listed system's collision countdown and budget (quality budget from the settings).
void ParticleCollisionBudgetUpdate(ParticleSystemManager& manager, int32_t raycastBudget);
