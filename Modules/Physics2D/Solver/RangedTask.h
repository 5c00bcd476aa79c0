#pragma once
// b2RangedTask: one phase of the task-parallel step over an array of items. RunBatches splits the
// items into at most kMaxJobBatches contiguous ranges of at least minPerJob items (the last one may
// be shorter) and runs one job per range on the engine's job system. A job writes only the items of
// its own range; anything shared is applied afterwards on the calling thread. A task with no items
// starts no job. Tasks live on the calling thread's stack for one phase.

#include <cstdint>

#include "Modules/Physics2D/Solver/BroadphaseIndex.h"
#include "Modules/Physics2D/Solver/SolverMath.h"
#include "Modules/Physics2D/Solver/SolverStep.h"

#include "Runtime/Jobs/JobBatchRanges.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Utilities/DynamicArray.h"

namespace Solver2D
{

class b2PhysicsWorld;
struct b2RigidBody;
struct b2ShapeProxy;
class b2Contact;
class b2BroadphaseIndex;

inline constexpr int32_t kMaxJobBatches = kJobMaxBatchCount;

class b2Task
{
public:
    virtual ~b2Task() = default;
};

class b2RangedTask : public b2Task
{
public:
    b2RangedTask(b2PhysicsWorld* world_, int32_t minPerJob_) : world(world_), minPerJob(minPerJob_) {}

    // The job body for the items of ranges[batch].
    virtual void Execute(int32_t batch) = 0;
    virtual int32_t ItemCount() const = 0;

    // Splits and schedules the task's jobs; with wait set, also waits for them. False when the task
    // had no items (nothing was started).
    static bool RunBatches(b2RangedTask& task, bool wait);
    // Waits for the jobs of a task started without waiting (nothing when none were started).
    void Wait();

    JobFence fence;
    b2PhysicsWorld* world = nullptr;
    int32_t minPerJob = 1;
    int32_t batchCount = 0;
    JobBatchRange ranges[kMaxJobBatches] = {};
};

// The forces and torques of the bodies of a body array cleared.
class b2ClearBodyForcesTask final : public b2RangedTask
{
public:
    b2ClearBodyForcesTask(b2PhysicsWorld* world_, b2RigidBody** items_, int32_t count_);
    void Execute(int32_t batch) override;
    int32_t ItemCount() const override { return count; }

    b2RigidBody** items = nullptr;
    int32_t count = 0;
};

// The base of the flag-clearing tasks of the two solves: an array of item pointers.
class b2ClearFlagsTask : public b2RangedTask
{
public:
    b2ClearFlagsTask(b2PhysicsWorld* world_, void** items_, int32_t count_);
    int32_t ItemCount() const override { return count; }

    void** items = nullptr;
    int32_t count = 0;
};

// The island and hold-asleep flags of a body array cleared.
class b2ClearBodyIslandFlagsTask final : public b2ClearFlagsTask
{
public:
    b2ClearBodyIslandFlagsTask(b2PhysicsWorld* world_, b2RigidBody** items_, int32_t count_);
    void Execute(int32_t batch) override;
};

// The island flag of a contact array cleared.
class b2ClearContactIslandFlagsTask final : public b2ClearFlagsTask
{
public:
    b2ClearContactIslandFlagsTask(b2PhysicsWorld* world_, b2Contact** items_, int32_t count_);
    void Execute(int32_t batch) override;
};

// The base of the continuous solve's flag-clearing tasks: an array of item pointers.
class b2ClearContinuousFlagsTask : public b2RangedTask
{
public:
    b2ClearContinuousFlagsTask(b2PhysicsWorld* world_, void** items_, int32_t count_);
    int32_t ItemCount() const override { return count; }

    void** items = nullptr;
    int32_t count = 0;
};

// The continuous solve's resets of a body array: island and hold-asleep flags, start fraction 0,
// no island index.
class b2ClearContinuousBodyIslandFlagsTask final : public b2ClearContinuousFlagsTask
{
public:
    b2ClearContinuousBodyIslandFlagsTask(b2PhysicsWorld* world_, b2RigidBody** items_, int32_t count_);
    void Execute(int32_t batch) override;
};

// The continuous solve's resets of the bullet contacts: no solver indices, neither the island nor
// the impact-valid flag, no impacts, impact time 1.
class b2ClearContinuousContactIslandFlagsTask final : public b2ClearContinuousFlagsTask
{
public:
    b2ClearContinuousContactIslandFlagsTask(b2PhysicsWorld* world_, b2Contact** items_, int32_t count_);
    void Execute(int32_t batch) override;
};

// The impact sub-step's integration and write-back of an island's bodies, each job its own bodies.
class b2SolveContinuousIslandIntegrationPositionsTask final : public b2RangedTask
{
public:
    b2SolveContinuousIslandIntegrationPositionsTask(b2PhysicsWorld* world_, b2RigidBody** bodies_,
                                                    b2SolverPosition* positions_, b2SolverVelocity* velocities_,
                                                    int32_t count_, float dt_);
    void Execute(int32_t batch) override;
    int32_t ItemCount() const override { return count; }

    b2RigidBody** bodies = nullptr;
    b2SolverPosition* positions = nullptr;
    b2SolverVelocity* velocities = nullptr;
    int32_t count = 0;
    float dt = 0.0f;
};

// Gathers the contacts of an array that need a trigger refresh (enabled, a sensor shape, a body
// awake and not static); each job fills only its own batch's list, under the jobs' temporary label.
// RefreshGathered then refreshes them on the calling thread, in batch order and list order.
class b2UpdateTriggerContactsTask final : public b2RangedTask
{
public:
    b2UpdateTriggerContactsTask(b2PhysicsWorld* world_, b2Contact** items_, int32_t count_);
    void Execute(int32_t batch) override;
    int32_t ItemCount() const override { return count; }
    void RefreshGathered();

    b2Contact** items = nullptr;
    int32_t count = 0;
    dynamic_array<b2Contact*> gathered[kMaxJobBatches];
};

// The collide test and refresh of a contact array, one job per batch. A job changes only its own
// contacts: what reaches beyond one (destroying it, waking bodies, the listener's reports) is marked
// by the contact's pending bits, and a contact left alone because neither body was active is marked
// skipped. ApplyDeferred then walks the array on the calling thread in the single-threaded pass's
// own order (a destroyed contact's place taken by the array's last one), applying the marks and
// giving a skipped contact whose body has been woken since its full test there, so the outcome and
// the reports are those of the single-threaded pass whatever the batch split.
class b2ContactsCollideTask final : public b2RangedTask
{
public:
    b2ContactsCollideTask(b2PhysicsWorld* world_, b2Contact** items_, int32_t count_);
    void Execute(int32_t batch) override;
    int32_t ItemCount() const override { return count; }
    // The array the task's items came from, unchanged since the jobs ran.
    void ApplyDeferred(dynamic_array<b2Contact*>& array);

    b2Contact** items = nullptr;
    int32_t count = 0;
};

// A proxy whose new bounds left its fat box in the tree, with its body's displacement this step.
struct b2MoveRecord
{
    b2ShapeProxy* proxy = nullptr;
    b2Vector2 displacement{};
};

// The proxy bounds of the moving bodies solved this step (those with the island flag). A job writes
// the bounds of its own bodies' proxies and records, in its own batch's list, each proxy that left
// its fat box; Merge moves those in the tree on the calling thread, in body order (the
// single-threaded order) or, with consistency sorting, in proxy-id order.
class b2SynchronizeFixturesTask : public b2RangedTask
{
public:
    b2SynchronizeFixturesTask(b2PhysicsWorld* world_, b2RigidBody** items_, int32_t count_);
    void Execute(int32_t batch) override;
    int32_t ItemCount() const override { return count; }
    void Merge(bool consistencySorting);

    b2RigidBody** items = nullptr;
    int32_t count = 0;
    dynamic_array<b2MoveRecord> moves[kMaxJobBatches];
    b2BroadphaseIndex* broadPhase = nullptr;

protected:
    b2SynchronizeFixturesTask(b2PhysicsWorld* world_, b2RigidBody** items_, int32_t count_,
                              int32_t minPerJob_);
};

// The same synchronisation over the dynamic bodies of one time-of-impact island after its
// sub-step, in batches of the continuous solve's size.
class b2SynchronizeContinuousFixturesTask final : public b2SynchronizeFixturesTask
{
public:
    b2SynchronizeContinuousFixturesTask(b2PhysicsWorld* world_, b2RigidBody** items_, int32_t count_);
};

// Two proxies that may become a contact, the smaller id first.
struct b2CandidatePair
{
    b2ShapeProxy* proxyA = nullptr;
    b2ShapeProxy* proxyB = nullptr;
};

// Appends (smaller id, larger id) for every other leaf of `tree` whose fat box overlaps the fat box
// of leaf `query` (a traversal with its own stack). Nothing for a query that is not a leaf.
void b2ProxyPairQuery(const b2BoundsTree& tree, int32_t query, dynamic_array<b2ProxyPair>& pairs);

// The new-contact search over the broad-phase's move buffer. A job queries the tree with the fat box
// of each moved proxy of its range (a traversal of its own), sorts and deduplicates its pairs and
// keeps, in its own list, those that pass the contact tests; nothing is made until every job has
// finished. MergeNewContacts then makes the contacts on the calling thread: with consistency
// sorting in ascending (proxy A id, proxy B id) order, the order of the single-threaded search,
// otherwise in batch order; a pair found by two batches gets one contact either way.
class b2FindNewContactsTask final : public b2RangedTask
{
public:
    explicit b2FindNewContactsTask(b2PhysicsWorld* world_);
    void Execute(int32_t batch) override;
    int32_t ItemCount() const override { return count; }
    void MergeNewContacts(bool consistencySorting);

    const int32_t* moves = nullptr;
    int32_t count = 0;
    dynamic_array<b2ProxyPair> pairs[kMaxJobBatches];
    dynamic_array<b2CandidatePair> candidates[kMaxJobBatches];
};

} // namespace Solver2D
