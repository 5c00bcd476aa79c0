/*
 * Drives the per-frame update of the listed particle systems and holds the job body that simulates
 * one of them. BeginUpdateAll schedules a job per system, with sub-emitters chained behind their
 * parents, and EndUpdateAll waits for those jobs, then culls or retires systems on the main
 * thread. Jobs work on the live state and storage through pointers, so a pending job must be
 * completed before the main thread touches its system. UpdateImmediate runs the same body without
 * the queue. Inside a job, UpdateSystem turns the frame delta into step sizes, ParticleStepLoop
 * repeats them and SimulateStep moves, ages and removes particles.
 */
#include "Runtime/ParticleSystem/ParticleSystemManager.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Jobs/JobBatchDispatcher.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/ParticleSystem/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleOptionalArrays.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSubEmitters.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemParameters.h"
#include "Runtime/ParticleSystem/ParticleSystemProcedural.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/ParticleSystem/ParticleSystemSpawn.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/ParticleSystem/ParticleSystemTransforms.h"
#include "Runtime/ParticleSystem/modules/TriggerRecords.h"

namespace
{
// Null before ParticleSystemManagerCreate and after ParticleSystemManagerDestroy; the per-frame
// entry points test for that and return without work.
ParticleSystemManager* gParticleSystemManager = nullptr;

constexpr const char* kPrecisionError =
    "Precision issue while prewarming particle system - 'Duration' or 'Start "
    "Lifetime' is likely a too large value.";

// Counts whole seconds, so two seedings within the same second give the same value.
uint32_t ParticleSeedFromWallClock()
{
    return static_cast<uint32_t>(std::time(nullptr));
}

// Zero and negative values give 0 and others go up to the next multiple of four: 5 becomes 8, 8
// stays 8. The sum is done in 64 bits because adding 3 near INT32_MAX would overflow; such values
// end at 2147483644, the largest int32 multiple of four.
int32_t RoundUpToFour(int32_t value)
{
    if (value <= 0)
        return 0;
    const int64_t rounded = (static_cast<int64_t>(value) + 3) & ~int64_t{3};
    return static_cast<int32_t>(std::min<int64_t>(rounded, INT32_MAX & ~3));
}

// The storage counts in size_t while budgets are int32, so a larger count is clamped instead of
// wrapping to a negative number.
int32_t ParticleCountOf(const ParticleSystem& system)
{
    const size_t count = system.GetParticles().GetParticleCount();
    return static_cast<int32_t>(std::min<size_t>(count, INT32_MAX));
}

// A system without a game object counts as inactive.
bool ActiveInHierarchy(const ParticleSystem& system)
{
    GameObject* gameObject = system.GetGameObjectPtr();
    return gameObject != nullptr && GameObjectIsActiveInHierarchy(*gameObject);
}

// The same test decides who gets a query budget, whose job is waited for in ScheduleAll and whose
// forces FlushColliderForces applies. These uses must agree: the flush reads job results without
// waiting, relying on the wait made under this condition.
bool UsesWorldCollision(const ParticleSystem& system)
{
    const CollisionModule& collision = system.GetModules().collision;
    return collision.enabled && collision.type == kParticleCollisionWorld;
}

// Before particle jobs query the 3D world (collision or trigger tests), transforms moved since the
// last physics step are pushed to it once, on the main thread.
void SyncPhysicsTransformsForQueries(ParticleSystemManager& manager)
{
    IPhysics* physics = GetIPhysics();
    if (physics == nullptr)
        return;
    for (size_t i = 0; i < manager.GetCount(); ++i)
    {
        const ParticleSystem& system = *manager.GetSystem(i);
        const ParticleModuleSet& modules = system.GetModules();
        const bool worldQueries =
            UsesWorldCollision(system) && modules.collision.collisionMode != kParticleCollision2D;
        const bool queries3D = worldQueries || modules.trigger.enabled;
        // One sync serves the whole physics world, so the search ends at the first system that
        // needs it. Systems that collide in 2D mode and have no trigger module do not cause one.
        if (queries3D)
        {
            physics->AutoSyncTransforms();
            return;
        }
    }
}

// A system's job delta: this frame's delta (unscaled when the system asks) while playing, else 0.
float JobDeltaTime(const ParticleSystem& system, const ParticleFrameTime& time, float timeFactor)
{
    if (system.GetState().playState != kParticlePlayStatePlaying)
        return 0.0f;
    const float dt = system.GetParameters().useUnscaledTime ? time.unscaledDeltaTime : time.deltaTime;
    return timeFactor * dt;
}

// The job points at the system's live parameters and state, but the delta and the collision budget
// are copied here. Budgets must therefore be handed out before jobs are built, as ScheduleAll
// does.
void BuildJob(ParticleUpdateJob& job, ParticleSystem& system, float dt, const ParticleFrameTime& time)
{
    job.system = &system;
    job.parameters = &system.GetParameters();
    job.state = &system.GetState();
    job.deltaTime = dt;
    job.time = time;
    job.collisionBudget = system.collisionBudget;
    job.BuildSubEmitterTable(system);
}

// Main thread, before a job is scheduled or run at once: the emitter's transforms and the rigid body
// that may drive its velocity.
void PrepareJob(ParticleSystem& system, const ParticleFrameTime& time)
{
    ParticleSystemRefreshTransforms(system);
    UpdateRigidbodyVelocitySource(system, system.GetParameters(), system.GetState(), time.playerRunning);
}

// Main thread, once the transforms are fresh: the module data the job reads of the scene.
void PrepareJobModules(ParticleSystem& system, ParticleUpdateJob& job)
{
    // The surface a shape emits from is held (and its texels read) until the update has ended.
    ShapeModule& shape = system.GetModules().shape;
    // Needs the worldToLocal that PrepareJob has just refreshed; with a stale matrix the shape
    // would be prepared for the emitter's earlier placement. EndSystemUpdate releases what is
    // taken here.
    if (shape.enabled)
        shape.PrepareEmission(system.GetState().worldToLocal);
    CollisionModule& collision = system.GetModules().collision;
    if (collision.enabled)
    {
        CollisionModulePrepareStep(collision, job);
        CollisionModuleTransformPlanes(collision, job);
    }
    if (system.GetModules().externalForces.enabled)
    {
        ExternalForcesPrepare(job);
        ExternalForcesFillSources(job);
    }
    if (system.GetModules().lights.enabled)
        LightsModuleUpdateTemplate(system.GetModules().lights, system);
}

// Entry point of a scheduled job, also called directly when there is no job queue. It owns the
// record and deletes it, so the scheduler must not touch the job after handing it over.
void ParticleUpdateJobRun(void* userData)
{
    ParticleUpdateJob* job = static_cast<ParticleUpdateJob*>(userData);
    UpdateSystem(*job, job->flags, job->collisionBudget);
    DeleteWithLabel(job, kMemTempJobAlloc);
}

// Emission stops; the particles live on, and a system with none left is cleared at once.
void StopEmittingFromStep(ParticleUpdateJob& job, ParticleStorage& storage)
{
    ParticleSystemState& s = *job.state;
    s.needsRestart = true;
    s.stopEmitting = true;
    s.stopTime = job.time.now;
    // With particles left the system stays in the playing state, so its jobs keep a non-zero delta
    // and the rest can age out. FinishSystems retires it once the count reaches 0.
    if (storage.GetParticleCount() == 0)
    {
        ParticleStorageClear(storage);
        s.playState = kParticlePlayStateStopped;
    }
}

// Returns null when the system has no game object, so callers test the result before using it.
ParticleSystemRenderer* RendererOfSystem(const ParticleSystem& system)
{
    const GameObject* gameObject = system.GetGameObjectPtr();
    if (gameObject == nullptr)
        return nullptr;
    return static_cast<ParticleSystemRenderer*>(
        GameObjectQueryComponent(*gameObject, ParticleSystemRenderer::GetClassRuntimeType()));
}

// The end of a system's update on the main thread, once its job has completed.
void EndSystemUpdate(ParticleSystem& system)
{
    system.GetModules().shape.ReleaseEmission();
    ParticleSystemSendScriptMessages(system);
    // Cameras take the particle lights through the engine's extra-light stage.
    if (system.GetModules().lights.enabled)
        RegisterParticleLightsCallback();
    ParticleSystemState& s = system.GetState();
    s.previousEmitterPosition = s.emitterPosition;
}

// Waits for the system's job and clears the pending mark, without running EndSystemUpdate.
// Repeated calls are harmless, since the second finds nothing pending. A job run at once leaves a
// fence without a group, which has nothing to wait for.
void CompleteJob(ParticleSystem& system)
{
    if (!system.jobPending)
        return;
    system.jobPending = false;
    if (system.jobFence.group != nullptr)
        SyncFence(system.jobFence);
}
} // namespace

// ---- Clocks ----------------------------------------------------------------------------------------

ParticleFrameTime ParticleFrameTimeFromTimeManager()
{
    ParticleFrameTime time;
    time.playerRunning = IsPlaying();
    const TimeManager* manager = GetTimeManagerPtr();
    // Without a time manager the clock keeps the defaults of ParticleFrameTime; playerRunning is
    // already set by then.
    if (manager == nullptr)
        return time;
    time.deltaTime = manager->GetDeltaTime();
    time.unscaledDeltaTime = manager->GetUnscaledDeltaTime();
    time.fixedDeltaTime = manager->GetFixedDeltaTime();
    // The fixed step is a setting of real time; the time scale does not reach it.
    time.unscaledFixedDeltaTime = manager->GetFixedDeltaTime();
    time.maximumParticleDeltaTime = manager->GetMaximumParticleDeltaTime();
    time.now = manager->GetCurTime();
    return time;
}

// ---- The manager -----------------------------------------------------------------------------------

ParticleSystemManager::ParticleSystemManager(ParticleSeedSource seedSource)
    : rendererFenceList(kMemManager), m_Systems(kMemManager)
{
    m_Systems.reserve(32);
    RandomSeed(m_Random, 0);
    SetSeedSource(seedSource);
}

// The list does not own the systems. Their index is reset because Add takes an index of 0 or more
// as already listed, and would refuse them in a later manager.
ParticleSystemManager::~ParticleSystemManager()
{
    for (ParticleSystem* system : m_Systems)
        system->activeIndex = -1;
}

void ParticleSystemManager::SetSeedSource(ParticleSeedSource seedSource)
{
    RandomSeed(m_Random, seedSource != nullptr ? seedSource() : ParticleSeedFromWallClock());
}

// Keeps the invariant that m_Systems[activeIndex] is the system itself, with -1 meaning not
// listed. Adding a listed system does nothing. If the list cannot grow, the system stays unlisted
// and keeps its negative index.
void ParticleSystemManager::Add(ParticleSystem& system)
{
    if (system.activeIndex >= 0)
        return;
    // Capacity doubles, so a long run of additions reallocates rarely: 32 grows to 64, then to
    // 128.
    if (m_Systems.size() == m_Systems.capacity())
        m_Systems.reserve(m_Systems.empty() ? 1 : m_Systems.capacity() * 2);
    if (!m_Systems.push_back(&system))
    {
        ErrorStringMsg("The particle update list could not grow to %zu systems", m_Systems.size() + 1);
        return;
    }
    system.activeIndex = static_cast<int32_t>(m_Systems.size() - 1);
}

// Removes in constant time by moving the last entry into the gap, so list order is not kept.
// Removing A from A, B, C leaves C, B, with C now at index 0. Loops that remove while walking must
// visit the same position again.
void ParticleSystemManager::Remove(ParticleSystem& system)
{
    const int32_t index = system.activeIndex;
    // Checks the slot as well as the index, so a stale index cannot remove some other system.
    if (index < 0 || static_cast<size_t>(index) >= m_Systems.size() || m_Systems[index] != &system)
        return;
    ParticleSystem* last = m_Systems.back();
    m_Systems[index] = last;
    last->activeIndex = index;
    m_Systems.pop_back();
    // Has to come after the index of the moved entry is written: when the system is itself the
    // last entry, both writes hit the same field and -1 must win.
    system.activeIndex = -1;
}

ParticleSystemManager* GetParticleSystemManagerPtr()
{
    return gParticleSystemManager;
}

// Calling it again keeps the existing manager and its list; a non-null seed source then just
// reseeds the random generator.
void ParticleSystemManagerCreate(ParticleSeedSource seedSource)
{
    if (gParticleSystemManager == nullptr)
        gParticleSystemManager = NEW_WITH_LABEL(ParticleSystemManager, kMemManager)(seedSource);
    else if (seedSource != nullptr)
        gParticleSystemManager->SetSeedSource(seedSource);
}

void ParticleSystemManagerDestroy()
{
    DeleteWithLabel(gParticleSystemManager, kMemManager);
    gParticleSystemManager = nullptr;
}

// ---- Per frame -------------------------------------------------------------------------------------

void ShareCollisionBudget(ParticleCollisionShare* shares, size_t count, int32_t budget)
{
    size_t sharing = 0;
    for (size_t i = 0; i < count; ++i)
    {
        shares[i].budget = shares[i].quality == 0 ? std::max(shares[i].particleCount, 0) : 0;
        if (shares[i].quality != 0)
            ++sharing;
    }
    if (sharing == 0)
        return;
    int32_t left = std::max(budget, 0);
    // The division rounds down and can give 0, as with a budget of 4 for five systems. The second
    // pass then hands the 4 to the earliest entries that have particles.
    const int32_t share = std::max(left / static_cast<int32_t>(sharing), 0);
    for (size_t i = 0; i < count; ++i)
    {
        if (shares[i].quality == 0)
            continue;
        const int32_t take = std::min(share, std::max(shares[i].particleCount, 0));
        shares[i].budget = take;
        left = std::max(left - take, 0);
    }
    for (size_t i = 0; i < count; ++i)
    {
        if (shares[i].quality == 0)
            continue;
        // The first pass never gives more than the particle count, so the difference is not
        // negative and a satisfied system takes 0 here.
        const int32_t take = std::min(std::max(shares[i].particleCount, 0) - shares[i].budget, left);
        shares[i].budget += take;
        left = std::max(left - take, 0);
    }
}

// Sets collisionBudget for each listed system, to 0 where no queries are due this frame. Must run
// before BuildJob copies the value into the job.
void ParticleCollisionBudgetUpdate(ParticleSystemManager& manager, int32_t raycastBudget)
{
    const size_t count = manager.GetCount();
    dynamic_array<ParticleCollisionShare> shares(kMemTempAlloc);
    dynamic_array<ParticleSystem*> sharing(kMemTempAlloc);
    for (size_t i = 0; i < count; ++i)
    {
        ParticleSystem& system = *manager.GetSystem(i);
        const int32_t quality = system.GetModules().collision.quality;
        // The skip cycle restarts just when the quality changes. At quality 2 the countdown starts
        // at 4 and drops by one per call, so queries are due on the fifth call and then on one
        // call in five. Other qualities have interval 0 and are due on each call.
        if (quality != system.collisionQuality)
        {
            system.collisionSkipInterval = quality == 2 ? 4 : 0;
            system.collisionSkipCountdown = system.collisionSkipInterval;
            system.collisionQuality = quality;
        }
        system.collisionBudget = 0;
        const bool needsQueries =
            UsesWorldCollision(system) && system.collisionSkipCountdown == 0 && ActiveInHierarchy(system);
        if (needsQueries)
        {
            if (quality == 0)
                system.collisionBudget = ParticleCountOf(system);
            else if (shares.push_back({quality, ParticleCountOf(system), 0}))
                sharing.push_back(&system);
        }
        // Moves on even for inactive systems or ones without world collision, so the cycle depends
        // on calls, not on whether queries were made.
        if (system.collisionSkipCountdown == 0)
            system.collisionSkipCountdown = system.collisionSkipInterval;
        else
            --system.collisionSkipCountdown;
    }
    // The two lists are paired by index. If one of them could not grow, the pairs no longer match
    // and the sharing systems keep the budget of 0 set above.
    if (sharing.size() != shares.size())
        return;
    ShareCollisionBudget(shares.data(), shares.size(), raycastBudget);
    for (size_t i = 0; i < sharing.size(); ++i)
        sharing[i]->collisionBudget = shares[i].budget;
}

namespace
{
constexpr const char* kSubEmitterNotChild = "Sub-emitters must be children of the system that spawns them";

bool Contains(const dynamic_array<ParticleSystem*>& systems, const ParticleSystem* system)
{
    return std::find(systems.begin(), systems.end(), system) != systems.end();
}

// A sub-emitter list that leads back into itself is walked once round: the system met again is not
// entered and is reported, once a frame.
void ReportSubEmitterCycle(dynamic_array<ParticleSystem*>& reported, ParticleSystem& system)
{
    // The list is shared by the marking walks and the scheduling of one ScheduleAll call, so a
    // ring found from several starting points logs one error per system.
    if (Contains(reported, &system))
        return;
    reported.push_back(&system);
    ErrorStringObject(system.GetInstanceID(), "%s", kSubEmitterNotChild);
}

// Collects the sub-emitters of a listed system into marked: its own, and below each one that is not
// listed itself, theirs.
void MarkSubEmitters(ParticleSystem& system, dynamic_array<ParticleSystem*>& met,
                     dynamic_array<ParticleSystem*>& reported, dynamic_array<ParticleSystem*>& marked)
{
    const SubModule& sub = system.GetModules().sub;
    if (!sub.enabled)
        return;
    for (const SubEmitterData& data : sub.subEmitters)
    {
        ParticleSystem* child = data.emitter;
        if (child == nullptr || child == &system)
            continue;
        if (Contains(met, child))
        {
            // Met before in this walk: a second parent shares it, or the list leads back to itself.
            if (child == met[0])
                ReportSubEmitterCycle(reported, *child);
            continue;
        }
        if (!met.push_back(child))
            continue;
        if (!Contains(marked, child))
            marked.push_back(child);
        // A listed child gets its own walk from ScheduleAll, so descending into it here would
        // repeat that work.
        if (child->activeIndex < 0)
            MarkSubEmitters(*child, met, reported, marked);
    }
}

// Adds the system and every system below it through sub-emitter lists, each once.
void CollectSubEmitterTree(ParticleSystem& system, dynamic_array<ParticleSystem*>& reached)
{
    // Testing before descending also ends the recursion on a ring. A system that could not be
    // stored is not entered either.
    if (Contains(reached, &system) || !reached.push_back(&system))
        return;
    const SubModule& sub = system.GetModules().sub;
    if (!sub.enabled)
        return;
    for (const SubEmitterData& data : sub.subEmitters)
        if (ParticleSystem* child = data.emitter)
            CollectSubEmitterTree(*child, reached);
}

// One system's job of this frame, after its parent's job when it has one.
struct ScheduledEntry
{
    ParticleSystem* system = nullptr;
    // Owned by the entry until the job is run or scheduled. Null marks an entry that was dropped
    // or already handed over; it keeps its place because other entries refer to it by index.
    ParticleUpdateJob* job = nullptr;
    ParticleSystem* parent = nullptr;
    // The entry of the parent in the root's list (-1 for the root).
    ptrdiff_t parentEntry = -1;
    int depth = 0;
};

// Whether the entry at index lies below a system in the chain of its parents.
bool HasAncestor(const dynamic_array<ScheduledEntry>& entries, size_t index, const ParticleSystem* ancestor)
{
    for (ptrdiff_t e = entries[index].parentEntry; e >= 0; e = entries[size_t(e)].parentEntry)
        if (entries[size_t(e)].system == ancestor)
            return true;
    return false;
}

// path: the systems from the root down to parent, each entered once.
void AddSubEmitterEntries(dynamic_array<ScheduledEntry>& entries, size_t firstOfRoot, size_t parentEntry,
                          dynamic_array<ParticleSystem*>& path, dynamic_array<ParticleSystem*>& reported,
                          const ParticleFrameTime& time, float timeFactor)
{
    // Held as a pointer target and a copied depth, not as a reference into entries: the push_back
    // calls and the recursion below can grow the array and move its elements.
    ParticleSystem& parent = *entries[parentEntry].system;
    const int parentDepth = entries[parentEntry].depth;
    const SubModule& sub = parent.GetModules().sub;
    if (!sub.enabled)
        return;
    for (const SubEmitterData& data : sub.subEmitters)
    {
        ParticleSystem* child = data.emitter;
        if (child == nullptr)
            continue;
        // A child already on the path from the root is a ring; it is reported and not entered,
        // which bounds the recursion.
        if (Contains(path, child))
        {
            ReportSubEmitterCycle(reported, *child);
            continue;
        }
        // Leaves at most one live entry per system in this root's list, at its deepest position.
        // If the root lists A and then B, and B lists A, then A is first entered at depth 1. It is
        // met again at depth 2, so the first record is dropped and A runs after B. Had B come
        // first, the depth 2 entry would stay.
        bool onPath = false;
        for (size_t i = firstOfRoot; i < entries.size(); ++i)
        {
            ScheduledEntry& earlier = entries[i];
            if (earlier.system != child || earlier.job == nullptr)
                continue;
            if (earlier.depth < parentDepth + 1 && i != firstOfRoot)
            {
                // The deeper position wins: the earlier record is dropped and its entry skipped.
                DeleteWithLabel(earlier.job, kMemTempJobAlloc);
                earlier.job = nullptr;
            }
            else
            {
                onPath = true;
            }
        }
        if (onPath)
            continue;
        ScheduledEntry entry;
        entry.system = child;
        entry.parent = &parent;
        entry.parentEntry = ptrdiff_t(parentEntry);
        entry.depth = parentDepth + 1;
        entry.job = NEW_WITH_LABEL(ParticleUpdateJob, kMemTempJobAlloc)();
        BuildJob(*entry.job, *child, JobDeltaTime(*child, time, timeFactor), time);
        if (!entries.push_back(entry) || !path.push_back(child))
        {
            // Either push may have failed. If the entry went in but the path could not grow, the
            // entry is taken out again, so that the list does not keep a pointer to the job
            // deleted next.
            if (entries.size() > 0 && entries.back().job == entry.job)
                entries.pop_back();
            DeleteWithLabel(entry.job, kMemTempJobAlloc);
            continue;
        }
        AddSubEmitterEntries(entries, firstOfRoot, entries.size() - 1, path, reported, time, timeFactor);
        // Siblings must not see this child on their path, or a child shared by two of them would
        // be reported as a ring.
        path.pop_back();
    }
}

// Each entry's sub-emitter lists keep only the children scheduled below it in this root's list, each
// with its record: any other child may run beside the parent's job, which must not write into it.
void ResolveSubEmitterJobs(dynamic_array<ScheduledEntry>& entries)
{
    for (size_t e = 0; e < entries.size(); ++e)
    {
        ParticleUpdateJob* job = entries[e].job;
        if (job == nullptr)
            continue;
        for (const SubEmitterTypeRange& range : job->subEmitters)
        {
            for (SubEmitterEntry& item : range)
            {
                // Stays null when no live entry below this one matches. Since a system has at most
                // one live entry in the list, the match is unique.
                item.childJob = nullptr;
                for (size_t c = 0; c < entries.size(); ++c)
                    if (entries[c].system == item.child && entries[c].job != nullptr &&
                        HasAncestor(entries, c, entries[e].system))
                        item.childJob = entries[c].job;
            }
        }
        ParticleUpdateJobDropUnscheduledSubEmitters(*job);
    }
}

// A sub-emitter plays without emitting while its parent runs.
void StartSubEmitter(ParticleSystemManager& manager, ParticleSystem& system, double now)
{
    ParticleSystemState& s = system.GetState();
    if (s.playState != kParticlePlayStatePlaying)
    {
        s.playState = kParticlePlayStatePlaying;
        s.stopEmitting = true;
        s.firstUpdatePending = true;
        manager.Add(system);
    }
    s.stopEmitting = true;
    s.stopTime = now;
}
} // namespace

void ScheduleAll(ParticleSystemManager& manager, const ParticleFrameTime& time, float timeFactor)
{
    // Systems that are sub-emitters of a listed system are updated from their parent's job chain.
    const size_t count = manager.GetCount();
    // The mark is rebuilt on each call, so a system taken out of a sub-emitter list since the last
    // one counts as independent again.
    for (size_t i = 0; i < count; ++i)
        manager.GetSystem(i)->GetState().isSubEmitterChild = false;
    dynamic_array<ParticleSystem*> reported(kMemTempAlloc);
    dynamic_array<ParticleSystem*> walk(kMemTempAlloc);
    dynamic_array<ParticleSystem*> marked(kMemTempAlloc);
    for (size_t i = 0; i < count; ++i)
    {
        walk.resize(0);
        walk.push_back(manager.GetSystem(i));
        MarkSubEmitters(*manager.GetSystem(i), walk, reported, marked);
    }
    // Roots are the listed systems that no other listed system reaches as a sub-emitter. This copy
    // is also what the scheduling loop walks, so systems that StartSubEmitter adds to the manager
    // meanwhile do not disturb it.
    dynamic_array<ParticleSystem*> roots(kMemTempAlloc);
    dynamic_array<ParticleSystem*> reached(kMemTempAlloc);
    for (size_t i = 0; i < count; ++i)
        if (!Contains(marked, manager.GetSystem(i)))
            roots.push_back(manager.GetSystem(i));
    for (ParticleSystem* root : roots)
        CollectSubEmitterTree(*root, reached);
    // Listed systems that are sub-emitters only of one another form a ring no root reaches: the
    // first of each such ring in list order runs as its root.
    for (size_t i = 0; i < count; ++i)
    {
        ParticleSystem* system = manager.GetSystem(i);
        if (Contains(reached, system))
            continue;
        // The ring's chosen root is taken out of marked, so it does not receive the child state
        // below; that state would suppress its stop action.
        if (ParticleSystem** at = std::find(marked.begin(), marked.end(), system); at != marked.end())
            marked.erase(at);
        roots.push_back(system);
        CollectSubEmitterTree(*system, reached);
    }
    for (ParticleSystem* child : marked)
    {
        MarkSubEmitterChildState(child->GetState());
    }

    const QualitySettings* quality = GetQualitySettingsPtr();
    const QualitySetting* level = quality != nullptr ? quality->GetCurrent() : nullptr;
    // Comes before the jobs are built, because BuildJob copies each system's budget. Without
    // quality settings the raycast budget falls back to 4.
    ParticleCollisionBudgetUpdate(manager, level != nullptr ? level->particleRaycastBudget : 4);

    // Work behind the manager's fences has to end before new jobs start changing particles.
    WaitForManagerJobs();
    SyncPhysicsTransformsForQueries(manager);
    const double now = time.now;

    const bool haveJobs = GetJobQueue() != nullptr;
    JobBatchDispatcher batch;
    if (haveJobs)
        JobBatchDispatcherInit(batch, JobBatchFlags::kNone, kParticleJobBatchSize);
    dynamic_array<JobFence> waitList(kMemTempAlloc);
    dynamic_array<ScheduledEntry> entries(kMemTempAlloc);
    // Outside a running player the jobs use fixed steps, for which ComputeStepSize gives 0.02
    // seconds.
    const uint32_t flags = time.playerRunning ? 0u : kParticleUpdateFixedStep;
    for (ParticleSystem* root : roots)
    {
        entries.resize(0);
        ScheduledEntry first;
        first.system = root;
        first.job = NEW_WITH_LABEL(ParticleUpdateJob, kMemTempJobAlloc)();
        BuildJob(*first.job, *root, JobDeltaTime(*root, time, timeFactor), time);
        if (!entries.push_back(first))
        {
            DeleteWithLabel(first.job, kMemTempJobAlloc);
            continue;
        }
        walk.resize(0);
        walk.push_back(root);
        AddSubEmitterEntries(entries, 0, 0, walk, reported, time, timeFactor);
        ResolveSubEmitterJobs(entries);

        // Parents stand before their children in the list, so the parent's fence is already set
        // when a child's dependency is read from it.
        for (size_t e = 0; e < entries.size(); ++e)
        {
            ScheduledEntry& entry = entries[e];
            if (entry.job == nullptr)
                continue;
            ParticleSystem& system = *entry.system;
            // The child's job was built before this call, so a sub-emitter that was not yet
            // playing has a delta of 0 in this job and gets its first real one on the next frame.
            if (e != 0)
                StartSubEmitter(manager, system, now);
            // The children this job writes into: one already scheduled elsewhere this frame has two
            // parents, and finishes before this one starts.
            for (const SubEmitterTypeRange& range : entry.job->subEmitters)
            {
                for (const SubEmitterEntry& item : range)
                {
                    if (!item.child->jobPending)
                        continue;
                    ErrorStringObject(system.GetInstanceID(), "%s", kSubEmitterNotChild);
                    CompleteJob(*item.child);
                }
            }
            // The system may still have a job from an earlier root or update. It must end before
            // the transforms and module data it reads are changed.
            CompleteJob(system);
            ParticleUpdateJobPrepareSubEmitters(*entry.job);
            PrepareJob(system, time);
            PrepareJobModules(system, *entry.job);
            entry.job->flags = flags;
            ParticleUpdateJob* job = entry.job;
            // Ownership passes to ParticleUpdateJobRun, which deletes the record; clearing the
            // pointer keeps this loop from using it again.
            entry.job = nullptr;
            if (!haveJobs)
            {
                // Run at once, but finished at the sync like a scheduled job: the end of the update
                // (messages, the previous emitter position) runs there.
                system.jobPending = true;
                system.jobFence = JobFence();
                ParticleUpdateJobRun(job);
                continue;
            }
            const JobFence dependency = entry.parent != nullptr ? entry.parent->jobFence : JobFence();
            system.jobPending = true;
            ScheduleJobWithDependency(batch, system.jobFence, &ParticleUpdateJobRun, job, dependency);
            // These systems are finished before the function returns. FlushColliderForces depends
            // on it, because it reads the forces their jobs collected without waiting itself.
            if (system.GetModules().trigger.enabled || UsesWorldCollision(system))
                waitList.push_back(system.jobFence);
        }
    }
    if (!haveJobs)
        return;
    // The batch is kicked before the waiting starts, since a fence of a job that was never
    // released to the workers could not complete.
    JobBatchDispatcherKick(batch);
    for (size_t i = waitList.size(); i-- > 0;)
        SyncFence(waitList[i]);
    JobBatchDispatcherTeardown(batch);
}

void FinishSystems(ParticleSystemManager& manager, const ParticleFrameTime& time)
{
    // The index advances just for systems that stay listed, because removal and culling put
    // another entry into the current position.
    for (size_t i = 0; i < manager.GetCount();)
    {
        ParticleSystem& system = *manager.GetSystem(i);
        ParticleSystemSyncJobs(system, false, time);
        ParticleSystemState& s = system.GetState();
        // Both conditions are needed: an emitting system may be empty for a moment between bursts,
        // and one that has stopped may still have particles to finish.
        if (system.GetParticles().GetParticleCount() == 0 && s.stopEmitting)
        {
            s.playState = kParticlePlayStateStopped;
            LightsModuleRecycleNodes(system.GetModules().lights);
            // The removal moves the last entry into this position, which is visited next.
            manager.Remove(system);
            // The stop action runs after the removal, so it finds the system already stopped and
            // off the list. Sub-emitters are excluded because their parent decides when they run,
            // and nothing happens outside a running player.
            if (system.GetParameters().stopAction != kParticleStopActionNone && !s.isSubEmitterChild &&
                time.playerRunning)
                ParticleSystemRunStopAction(system);
            continue;
        }
        ParticleSystemRenderer* renderer = RendererOfSystem(system);
        // A system whose renderer is in the scene but seen by no camera is culled at the end of its
        // update, as its renderer's becoming invisible would cull it; it leaves the list (the last
        // entry moves into this position, which is visited next).
        if (renderer != nullptr && !s.culled && renderer->TakesPartInParticleCulling() &&
            !renderer->IsVisible() && system.TryCull(time))
        {
            renderer->OnParticleSystemUpdated(true);
            continue;
        }
        // The particles moved: the renderer's bounds follow them.
        if (renderer != nullptr)
            renderer->OnParticleSystemUpdated(true);
        ++i;
    }
}

void FlushColliderForces(ParticleSystemManager& manager)
{
    for (size_t i = 0; i < manager.GetCount(); ++i)
    {
        ParticleSystem& system = *manager.GetSystem(i);
        if (!UsesWorldCollision(system))
            continue;
        // Systems with world collision have finished their jobs within the scheduling.
        dynamic_array<ParticleColliderForce>& forces = system.GetState().pendingColliderForces;
        if (forces.empty())
            continue;
        if (system.GetModules().collision.collisionMode == kParticleCollision2D)
        {
            if (IPhysics2D* physics = GetPhysicsManager2D())
                physics->ApplyParticleForces(forces);
        }
        else if (IRaycast* raycast = GetIRaycast())
        {
            raycast->AddForcesAtPositions(forces);
        }
        // Emptied even when no physics interface took the forces, so they do not pile up and get
        // applied on a later frame.
        forces.resize(0);
    }
}

void UpdateTransformsAll(ParticleSystemManager& manager)
{
    for (size_t i = 0; i < manager.GetCount(); ++i)
    {
        ParticleSystem& system = *manager.GetSystem(i);
        ParticleSystemState& s = system.GetState();
        // The flag is cleared even without a renderer, so the lookup is not repeated on each
        // frame.
        if (!s.rendererNeedsRefresh)
            continue;
        if (ParticleSystemRenderer* renderer = RendererOfSystem(system))
            renderer->RefreshParticleData();
        s.rendererNeedsRefresh = false;
    }
}

// First half of the frame. The forces are flushed last because ScheduleAll has by then waited for
// the systems with world collision; the remaining jobs may run on until EndUpdateAll.
void BeginUpdateAll()
{
    ParticleSystemManager* manager = GetParticleSystemManagerPtr();
    if (manager == nullptr)
        return;
    const ParticleFrameTime time = ParticleFrameTimeFromTimeManager();
    UpdateTransformsAll(*manager);
    ScheduleAll(*manager, time, 1.0f);
    FlushColliderForces(*manager);
}

void EndUpdateAll()
{
    ParticleSystemManager* manager = GetParticleSystemManagerPtr();
    if (manager != nullptr)
        FinishSystems(*manager, ParticleFrameTimeFromTimeManager());
}

void UpdateAllComplete()
{
    BeginUpdateAll();
    EndUpdateAll();
}

void ParticleSystemSyncJobs(ParticleSystem& system, bool waitForManager)
{
    // With no job of the system and nothing of the manager's to wait for there is nothing to do;
    // the frame's clock is read only when there is (animated writes come here once per value).
    if (!system.jobPending && (!waitForManager || !ParticleManagerJobsPending()))
        return;
    ParticleSystemSyncJobs(system, waitForManager, ParticleFrameTimeFromTimeManager());
}

void ParticleSystemSyncJobs(ParticleSystem& system, bool waitForManager, const ParticleFrameTime& time)
{
    // Read before CompleteJob clears it: it tells whether an update has really ended here, so that
    // EndSystemUpdate does not run again for a system that was already synchronized.
    const bool wasPending = system.jobPending;
    CompleteJob(system);
    const float dt = system.GetParameters().useUnscaledTime ? time.unscaledDeltaTime : time.deltaTime;
    if (dt == 0.0f)
        return;
    if (wasPending)
        EndSystemUpdate(system);
    if (waitForManager)
        WaitForManagerJobs();
}

void WaitForManagerJobs()
{
    ParticleSystemManager* manager = GetParticleSystemManagerPtr();
    if (manager == nullptr)
        return;
    for (JobFence& fence : manager->rendererFences)
    {
        if (fence.group != nullptr)
            SyncFence(fence);
    }
    for (size_t i = manager->rendererFenceList.size(); i-- > 0;)
        SyncFence(manager->rendererFenceList[i]);
    // The listed fences are finished, so the list is emptied; otherwise the next call would wait
    // for them again.
    manager->rendererFenceList.resize(0);
}

void SyncAllSystems()
{
    ParticleSystemManager* manager = GetParticleSystemManagerPtr();
    if (manager == nullptr)
        return;
    // The clock is read once for the whole loop and the manager's own fences are left alone.
    const ParticleFrameTime time = ParticleFrameTimeFromTimeManager();
    for (size_t i = 0; i < manager->GetCount(); ++i)
        ParticleSystemSyncJobs(*manager->GetSystem(i), false, time);
}

// ---- The job body ----------------------------------------------------------------------------------

void UpdateImmediate(ParticleSystem& system, float dt, uint32_t flags, int32_t collisionBudget,
                     const ParticleFrameTime& time, ParticleStepObserver observer, void* observerData)
{
    CompleteJob(system);
    PrepareJob(system, time);
    ParticleUpdateJob job;
    const bool playing = system.GetState().playState == kParticlePlayStatePlaying;
    BuildJob(job, system, playing ? dt : 0.0f, time);
    PrepareJobModules(system, job);
    // The sub-emitters are written from this thread: their own jobs finish first.
    for (const SubEmitterTypeRange& range : job.subEmitters)
        for (const SubEmitterEntry& entry : range)
            CompleteJob(*entry.child);
    ParticleUpdateJobPrepareSubEmitters(job);
    job.stepObserver = observer;
    job.stepObserverData = observerData;
    UpdateSystem(job, flags, collisionBudget);
    EndSystemUpdate(system);
}

float ComputeStepSize(bool fixedTimeStep, bool useUnscaledTime, float dt, const ParticleFrameTime& time)
{
    if (fixedTimeStep)
    {
        if (!time.playerRunning)
            return 0.02f;
        return useUnscaledTime ? time.unscaledFixedDeltaTime : time.fixedDeltaTime;
    }
    const float maximum = time.maximumParticleDeltaTime;
    // The delta is cut into equal steps no longer than the maximum, so no short remainder is left.
    // With dt 0.1 and maximum 0.03, ceil gives 4 steps of 0.025. A maximum of 0 or less turns the
    // split off, and a non-finite dt is returned as it is.
    if (maximum > 0.0f && maximum < dt && std::isfinite(dt))
    {
        const float steps = std::ceil(dt / maximum);
        return dt / steps;
    }
    return dt;
}

// Body of one update, on a worker or on the calling thread. Time not consumed by the step loop
// stays in timeToSimulate for the next update.
void UpdateSystem(ParticleUpdateJob& job, uint32_t flags, int32_t collisionBudget)
{
    ParticleSystem& system = *job.system;
    const ParticleSystemParameters& p = *job.parameters;
    ParticleSystemState& s = *job.state;
    ParticleStorage& storage = system.GetParticles();
    const ParticleModuleSet& modules = system.GetModules();

    s.collisionQueryBudget = RoundUpToFour(collisionBudget);
    if (s.firstUpdatePending)
    {
        // Makes the first update start from rest, so the way from an old position to the place
        // where the system was started does not count as emitter motion.
        s.previousEmitterPosition = s.emitterPosition;
        if (s.time == 0.0f && s.cullTime == 0.0)
        {
            // A local generator seeded from the system's own seed draws the delay, so the same
            // seed gives the same delay and no other random state moves. Negative results become
            // 0.
            XorshiftRandom random;
            RandomSeed(random, p.randomSeed);
            s.startDelayRemaining =
                std::max(MinMaxCurveEvaluate(p.startDelay, 0.0f, RandomFloat01(random)), 0.0f);
        }
        s.firstUpdatePending = false;
    }
    const float dt = job.deltaTime;
    if (!std::isfinite(dt))
    {
        ErrorStringObject(system.GetInstanceID(), "A particle system update was given a non-finite time (%g)",
                          static_cast<double>(dt));
        return;
    }
    if (dt > 0.0001f)
        UpdateEmitterVelocity(s, dt);

    // Events from the previous update are dropped here, before the early return below, so an
    // update too short to simulate does not leave them standing.
    storage.collisionEvents.resize(0);
    ParticleArrayRequests requests;
    requests.forced3DRotation = s.forced3DRotation;
    requests.forced3DSize = s.forced3DSize;
    ParticleSystemUpdateOptionalArrays(storage, modules, requests);

    // A negative simulation speed counts as 0, so time stands still instead of running backwards.
    const float sdt = dt * std::max(p.simulationSpeed, 0.0f);
    const float step =
        ComputeStepSize((flags & kParticleUpdateFixedStep) != 0, p.useUnscaledTime, sdt, job.time);
    // Written as a negated comparison so that NaN also returns; a direct test for a smaller step
    // would let it through.
    if (!(step >= kParticleMinimumStep))
        return;
    s.timeToSimulate += sdt;

    const EmissionModule& emission = modules.emission;
    // Distance emission is worked out once per update over the whole scaled delta, not once per
    // step.
    if (!s.stopEmitting && emission.enabled && emission.rateOverDistance.scalar > 0.0f)
    {
        float t = s.time + sdt;
        // The end time wraps when looping and stops at the length otherwise: at time 4.9 with a
        // delta of 0.3 and length 5 it is 0.2 or 5.
        t = p.looping ? std::fmod(t, p.lengthInSec) : std::min(t, p.lengthInSec);
        const float velocity[3] = {s.emitterVelocity.x, s.emitterVelocity.y, s.emitterVelocity.z};
        const uint32_t count =
            EmissionModuleEmitOverDistance(s.emissionState, emission, velocity, t, sdt, p.lengthInSec);
        job.emissionRequested += count;
        if ((flags & kParticleUpdateProcedural) == 0)
            SpawnFromEmission(job, storage, t, sdt, 0, count, 0.0f);
    }

    ParticleStepLoop(job, storage, step, flags);
    if ((flags & kParticleUpdateProcedural) != 0)
        ProceduralUpdate(job, storage);
    else if (!ParticleSystemNeedsSizesDuringStep(modules))
        ApplySizeModules(system, storage, 0, storage.GetParticleCount());
    UpdateBounds(system, storage, s);
}

// Consumes timeToSimulate step by step: time advances, existing particles are simulated, then new
// ones are emitted, so those do not go through the regular simulation of the step that spawned
// them.
void ParticleStepLoop(ParticleUpdateJob& job, ParticleStorage& storage, float step, uint32_t flags)
{
    const ParticleSystemParameters& p = *job.parameters;
    ParticleSystemState& s = *job.state;
    const EmissionModule& emission = job.system->GetModules().emission;
    const bool fixed = (flags & kParticleUpdateFixedStep) != 0;
    const bool procedural = (flags & kParticleUpdateProcedural) != 0;

    if (!std::isfinite(s.timeToSimulate) || !std::isfinite(step) || step <= 0.0f)
    {
        ErrorStringObject(job.system->GetInstanceID(),
                          "A particle system was given a non-finite time to simulate; nothing is simulated");
        s.timeToSimulate = 0.0f;
        return;
    }
    // In fixed mode a remainder shorter than a step waits for later updates: 0.05 seconds at a
    // step of 0.02 gives two steps and keeps 0.01. In variable mode the time is used up to within
    // kParticleStepEpsilon.
    const float threshold = fixed ? step : kParticleStepEpsilon;
    if (s.timeToSimulate < threshold)
        return;

    // Start time of the whole update, kept because s.time changes in the loop; the start delay is
    // counted down just in updates that began at time 0.
    const float t0 = s.time;
    const float length = p.lengthInSec;
    for (;;)
    {
        const float remaining = s.timeToSimulate;
        float f;
        // Long backlogs, such as prewarming, use coarse steps first to limit their number. With 12
        // seconds left, a step of 0.02 and length 5, steps are 1 second down to 10 left, then 0.2
        // down to 5, then 0.02. A regular step larger than the coarse one is kept.
        if (remaining > 10.0f)
            f = step > 1.0f ? step : std::min(1.0f, length);
        else if (remaining > 5.0f)
            f = step > 0.2f ? step : std::min(0.2f, length);
        else
            f = std::min(step, remaining);

        float emissionStart;
        if (s.startDelayRemaining < f)
        {
            emissionStart = s.time;
            // System time moves on just by what the delay leaves of the step: a delay of 0.01 in a
            // step of 0.02 advances it by 0.01.
            s.AdvanceTime(p, f - s.startDelayRemaining);
        }
        else
        {
            emissionStart = s.time + kParticleStepEpsilon;
        }

        // Counts the regular steps still to come after this one: 0.06 seconds left at a step of
        // 0.02 gives 2.
        const float pendingSteps = std::max(s.timeToSimulate / f - 1.0f, 0.0f);
        if (!p.looping && s.time >= length && !s.stopEmitting)
            StopEmittingFromStep(job, storage);

        // The walks of the shape's radius and arc advance once per regular step.
        ShapeModule& shape = job.system->GetModules().shape;
        if (shape.enabled)
            shape.AdvanceProgress(p.lengthInSec, s.time, f);
        if (procedural)
            AgeProceduralBatches(s, f);
        else
            SimulateStep(job, storage, 0, f);

        uint32_t emitted = 0;
        if (!s.stopEmitting)
        {
            float e = f;
            if (t0 == 0.0f)
            {
                const float delayLeft = s.startDelayRemaining - e;
                // Only the part of the step after the delay may emit. A delay of 0.05 with a step
                // of 0.02 emits nothing and leaves 0.03; a delay of 0.01 leaves 0.01 seconds to
                // emit in. Once the delay is 0, e is the whole step.
                e = std::max(-delayLeft, 0.0f);
                s.startDelayRemaining = std::max(delayLeft, 0.0f);
            }
            if (e > 0.0f && emission.enabled)
            {
                uint32_t continuous = 0;
                emitted =
                    EmissionModuleEmit(s.emissionState, continuous, emission, emissionStart, s.time, length);
                job.emissionRequested += emitted;
                if (procedural)
                    RecordProceduralBatch(*job.system, s.time, e, continuous, emitted);
                else
                    SpawnFromEmission(job, storage, s.time, e, continuous, emitted, pendingSteps);
            }
        }
        if (job.stepObserver != nullptr)
            job.stepObserver(job.stepObserverData, f, s.time, emitted);

        const float before = s.timeToSimulate;
        s.timeToSimulate -= f;
        // Subtracting a small step from a very large float can leave it unchanged, and the loop
        // would then never end.
        if (!(s.timeToSimulate < before))
        {
            // The step vanished against the time left: end the loop instead of spinning.
            ErrorStringObject(job.system->GetInstanceID(), "%s", kPrecisionError);
            s.timeToSimulate = 0.0f;
            break;
        }
        if (!(s.timeToSimulate >= (fixed ? f : kParticleStepEpsilon)))
            break;
    }
}

// Must name each module that RunPreIntegrationModules lets write animated velocity. SimulateStep
// takes false as permission to ignore and clear those arrays, so the motion of a module left out
// here would be lost.
bool ParticleSystemAnimatesVelocity(const ParticleModuleSet& modules)
{
    return modules.velocity.enabled || modules.noise.enabled || modules.inheritVelocity.enabled ||
           modules.force.enabled || modules.externalForces.enabled || modules.clampVelocity.enabled;
}

// Prepares the velocities and rotation speeds of particles first to end - 1 for the integration
// that follows. Order matters: the main module clears animated velocity when asked, the velocity
// modules then work on it, and the clamp comes after them so that it limits their combined result.
void RunPreIntegrationModules(ParticleUpdateJob& job, ParticleStorage& storage, size_t first, size_t end,
                              float dt, int mainStep, bool clearAnimatedVelocity)
{
    const ParticleModuleSet& modules = job.system->GetModules();
    // The main module runs every step, whatever its switch says; a local or custom space turns
    // gravity by its world-to-local rotation.
    const ParticleSystemParameters& p = *job.parameters;
    InitialModuleSystemView view;
    view.time = job.state->time;
    view.lengthInSec = p.lengthInSec;
    view.worldSpace = p.moveWithTransform == kParticleSimulationSpaceWorld;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            view.worldToLocal[row * 3 + column] = job.state->worldToLocal.Get(row, column);
    view.clearAnimatedVelocity = clearAnimatedVelocity;
    const bool rotationModule = modules.rotation.enabled || modules.rotationBySpeed.enabled;
    InitialModuleUpdate(modules.initial, view, storage, first, end, dt, rotationModule);
    const float directionThreshold = modules.initial.randomizeRotationDirection;
    if (modules.rotation.enabled)
        modules.rotation.Update(storage, first, end, directionThreshold);
    ParticleModuleSet& writable = job.system->GetModules();
    // One delta per lane of a four-wide vector, aligned to 16 bytes for modules that process four
    // particles at a time.
    alignas(16) const float deltaTimes[4] = {dt, dt, dt, dt};
    if (modules.velocity.enabled)
        modules.velocity.Update(p, *job.state, storage, first, end, deltaTimes);
    if (modules.noise.enabled)
        NoiseModuleUpdate(writable.noise, p, storage, uint32_t(first), uint32_t(end), job.state->time,
                          deltaTimes, mainStep);
    if (modules.inheritVelocity.enabled)
        InheritVelocityModuleUpdate(modules.inheritVelocity, p, *job.state, storage, first, end);
    if (modules.force.enabled)
        ForceModuleUpdate(writable.force, p, *job.state, storage, first, end, dt);
    if (modules.externalForces.enabled)
        ExternalForcesModuleUpdate(modules.externalForces, job, storage, first, end, deltaTimes);
    if (modules.clampVelocity.enabled)
        ClampVelocityModuleUpdate(modules.clampVelocity, p, *job.state, storage, first, end, dt);
    if (modules.rotationBySpeed.enabled)
        modules.rotationBySpeed.Update(storage, first, end, directionThreshold);
    if (modules.customData.enabled)
        CustomDataModuleUpdate(modules.customData, storage, first, end);
}

// Simulates the particles from first to the end for dt: modules, ageing, motion, removal, then the
// modules that need the new positions. A non-zero first limits a step to recently added particles
// and leaves the older ones as they are.
void SimulateStep(ParticleUpdateJob& job, ParticleStorage& storage, size_t first, float dt, int mainStep)
{
    const ParticleModuleSet& modules = job.system->GetModules();
    const size_t count = storage.GetParticleCount();
    if (first >= count)
        return;

    // Without a module that writes animated velocities in this step, they are cleared in the
    // integration pass instead of a pass of their own (and add nothing to the motion).
    const bool fusedClear = !ParticleSystemAnimatesVelocity(modules);
    RunPreIntegrationModules(job, storage, first, count, dt, mainStep, !fusedClear);
    ParticleModuleSet& writable = job.system->GetModules();

    float* age = storage.agePercent.data();
    const float* invLifetime = storage.invStartLifetime.data();
    uint32_t dead = 0;
    for (size_t i = first; i < count; ++i)
    {
        // Age is a percentage of the lifetime: 2 seconds of life and a step of 0.02 add 0.5 * 0.02
        // * 100 = 1. A particle at exactly 100 is still alive, as only ages above 100 count as
        // dead. The cap keeps an aged particle that is kept for its trail from growing without
        // limit.
        const float a = std::min(age[i] + invLifetime[i] * dt * 100.0f, kParticleMaxAgePercent);
        age[i] = a;
        dead += a > 100.0f ? 1u : 0u;
    }

    const TrailModule& trail = modules.trail;
    const bool keepForTrails =
        trail.enabled && trail.mode == kTrailModePerParticle && !trail.dieWithParticles;
    // Dead particles that stay for their trails must stop moving, or the trail's end would drift
    // on. Their velocities are cleared after the modules ran and before the integration, since the
    // modules may write them anew in each step.
    if (keepForTrails)
    {
        for (size_t i = first; i < count; ++i)
        {
            if (age[i] > 100.0f)
            {
                for (int axis = 0; axis < 3; ++axis)
                {
                    storage.velocity[axis][i] = 0.0f;
                    storage.animatedVelocity[axis][i] = 0.0f;
                }
            }
        }
    }
    for (int axis = 0; axis < 3; ++axis)
    {
        float* position = storage.position[axis].data();
        const float* velocity = storage.velocity[axis].data();
        float* animated = storage.animatedVelocity[axis].data();
        if (fusedClear)
        {
            // The animated velocity is left out of the sum, since it may still hold values from a
            // step when such a module was enabled; it is zeroed in the same pass.
            const float* multiplier = storage.usesSpeedMultiplier ? storage.speedMultiplier.data() : nullptr;
            for (size_t i = first; i < count; ++i)
            {
                const float move = velocity[i] * dt;
                position[i] += multiplier != nullptr ? move * multiplier[i] : move;
                animated[i] = 0.0f;
            }
        }
        else if (storage.usesSpeedMultiplier)
        {
            const float* multiplier = storage.speedMultiplier.data();
            for (size_t i = first; i < count; ++i)
                position[i] += (velocity[i] + animated[i]) * dt * multiplier[i];
        }
        else
        {
            for (size_t i = first; i < count; ++i)
                position[i] += (velocity[i] + animated[i]) * dt;
        }
    }
    if (storage.usesRotationalSpeed)
    {
        // Without 3D rotation just axis 2 is integrated.
        const int firstAxis = storage.uses3DRotation ? 0 : 2;
        for (int axis = firstAxis; axis < 3; ++axis)
        {
            float* rotation = storage.rotation[axis].data();
            const float* speed = storage.rotationalSpeed[axis].data();
            for (size_t i = first; i < count; ++i)
                rotation[i] += speed[i] * dt;
        }
    }
    // Removal changes the particle count, so count is stale from here on and the code below asks
    // the storage again.
    if (dead > 0)
        RemoveDeadParticles(&job, storage, first, nullptr, keepForTrails);
    if (modules.collision.enabled)
    {
        alignas(16) const float deltaTimes[4] = {dt, dt, dt, dt};
        CollisionModuleUpdate(writable.collision, job, storage, first, deltaTimes);
        // Particles the collisions killed leave at the end of the step.
        RemoveDeadParticles(&job, storage, first, nullptr, keepForTrails);
    }
    if (modules.lights.enabled)
        LightsModuleUpdate(writable.lights, job, storage);
    // Particles the triggers kill stay until the next step's removal, like those aged to 100.
    if (modules.trigger.enabled)
        TriggerModuleStep(modules.trigger, job, storage, first, dt);
    // Trails record after the particles moved. The clock is the system's own time: the catch-up
    // steps of particles a sub-emitter event spawned late do not advance it again.
    if (trail.KeepsParticlePaths())
        writable.trail.UpdateTrails(job, storage, first, mainStep != 0 ? dt : 0.0f);
    else if (storage.usesTrails)
        TrailStoreClear(storage.trails);
    // Sizes are refreshed for the survivors after both removals, when a module needs them within
    // the step.
    if (ParticleSystemNeedsSizesDuringStep(modules))
        ApplySizeModules(*job.system, storage, first, storage.GetParticleCount());
    // Comes last, so birth sub-emitters work with the particles that are still stored and with
    // their positions after motion and collisions.
    if (modules.sub.enabled)
    {
        alignas(16) const float deltaTimes[4] = {dt, dt, dt, dt};
        modules.sub.UpdateBirthEmitters(job, storage, first, storage.GetParticleCount(), deltaTimes);
    }
}
