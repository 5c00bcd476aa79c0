#pragma once
// b2IslandGroup: islands of the task-parallel discrete solve gathered until their estimated cost
// is worth a chain of jobs, then solved on the job system while the calling thread searches the
// next islands. The chain runs twelve tasks, each after the one scheduled before it has finished:
//   1 body velocities (ranged over bodies)        7 stored impulses (ranged over contacts)
//   2 contact rows built (ranged over contacts)   8 position integration (one job)
//   3 velocity rows prepared (ranged)             9 position iterations (one job, island by island)
//   4 warm start (one job)                       10 write-back of the non-static bodies (ranged)
//   5 joint preparation (one job)                11 impulse records (ranged over contacts)
//   6 velocity iterations (one job)              12 sleep tests (ranged over whole islands)
// A task with nothing to do is not scheduled (no contacts: none of 2, 3, 4, 7, 11; no warm start:
// no 4; no listener: no 11; no sleeping: no 12).
//
// Islands of a group share no moving body, so running a phase over the whole group does to each
// island what the one-thread solve does to it alone. Every island keeps its own convergence test
// (task 9 iterates each island's rows and joints until that island is within tolerance) and its
// own sleep decision (task 12 never splits an island between jobs), so a group gives the bits the
// one-thread solve gives island by island, whatever islands share it and however many workers there
// are. Static bodies may sit in several groups at once; no job writes one (the calling thread
// settles their sweep and rest state before the first group that holds them starts). Nothing a job
// does reaches the body flags: the calling thread puts the islands that passed their sleep test to
// sleep when every group has finished, after their impulse reports.
//
// The slices of bodies, contacts, joints, positions, velocities and impulse records are the calling
// thread's. The constraint rows come from one of the world's lane allocators, which a group holds
// alone: the calling thread waits for the group that used the lane before and takes its rows back
// before pushing the new group's. The lanes are a few more than the workers, so the memory stays
// bounded however many groups a solve makes and the wait is seldom a real one.
//
// Each chain job checks, when it starts, that every job of the task before it has finished; a
// chain wired out of order shows as a counted and logged fault instead of silently racing.

#include <atomic>
#include <cstdint>

#include "Modules/Physics2D/Solver/ContactConstraintSolver.h"
#include "Modules/Physics2D/Solver/FrameStackAllocator.h"
#include "Modules/Physics2D/Solver/IslandSolver.h"
#include "Modules/Physics2D/Solver/RangedTask.h"
#include "Runtime/Jobs/JobBatchDispatcher.h"

namespace Solver2D
{

class b2IslandGroup;

// One island's place in its group's slices, and what its solve decided.
struct b2IslandRange
{
    int32_t bodyStart = 0;
    int32_t bodyCount = 0;
    int32_t contactStart = 0;
    int32_t contactCount = 0;
    int32_t jointStart = 0;
    int32_t jointCount = 0;
    int32_t recordCount = 0;
    bool positionSolved = false;
    bool restedLongEnough = false;
};

// The tasks of a group's chain, one bit each, in chain order.
enum b2IslandGroupTask : uint32_t
{
    kGroupTaskVelocities = 1u << 0,
    kGroupTaskContactRows = 1u << 1,
    kGroupTaskVelocityRows = 1u << 2,
    kGroupTaskWarmStart = 1u << 3,
    kGroupTaskJointPreparation = 1u << 4,
    kGroupTaskVelocityIterations = 1u << 5,
    kGroupTaskStoreImpulses = 1u << 6,
    kGroupTaskIntegratePositions = 1u << 7,
    kGroupTaskPositionIterations = 1u << 8,
    kGroupTaskWritePoses = 1u << 9,
    kGroupTaskPostSolveRecords = 1u << 10,
    kGroupTaskSleep = 1u << 11,
};
inline constexpr int32_t kGroupTaskCount = 12;

// A task's place in its chain: how many of its jobs are still to finish, and the task scheduled
// before it.
struct b2ChainLink
{
    std::atomic<int32_t> unfinished{0};
    const b2ChainLink* predecessor = nullptr;
};

// A task of a group's chain split into batches of its items; Schedule adds it to the group's
// dispatcher after the dependency and returns its fence, or returns the dependency unchanged when
// the task has nothing to do.
class b2BatchRangedTask : public b2Task
{
public:
    b2BatchRangedTask(b2IslandGroup* group_, int32_t minPerJob_, uint32_t bit_);
    virtual void Execute(int32_t batch) = 0;
    virtual int32_t ItemCount() const = 0;
    virtual bool Wanted() const { return true; }
    JobFence Schedule(JobFence dependency, const b2ChainLink* predecessor);
    // The batch split and the job of batchCount invocations after the dependency; the dependency
    // itself when there is nothing to do (no items, not wanted or no batch).
    JobFence ScheduleBatches(JobFence dependency);
    // The job body: the order check, Execute, then the completion count.
    void RunBatch(int32_t batch);

    JobFence fence;
    b2IslandGroup* group = nullptr;
    int32_t minPerJob = 1;
    int32_t batchCount = 0;
    uint32_t bit = 0;
    b2ChainLink link;
    JobBatchRange ranges[kMaxJobBatches] = {};
};

// A task of a group's chain that runs as one job.
class b2BatchTask : public b2Task
{
public:
    b2BatchTask(b2IslandGroup* group_, uint32_t bit_) : group(group_), bit(bit_) {}
    virtual void Execute() = 0;
    virtual bool Wanted() const { return true; }
    JobFence Schedule(JobFence dependency, const b2ChainLink* predecessor);
    void Run();

    JobFence fence;
    b2IslandGroup* group = nullptr;
    uint32_t bit = 0;
    b2ChainLink link;
};

#define B2_GROUP_RANGED_TASK(Name)                                                                           \
    class Name final : public b2BatchRangedTask                                                              \
    {                                                                                                        \
    public:                                                                                                  \
        explicit Name(b2IslandGroup* group_);                                                                \
        void Execute(int32_t batch) override;                                                                \
        int32_t ItemCount() const override;                                                                  \
        bool Wanted() const override;                                                                        \
    }
#define B2_GROUP_SINGLE_TASK(Name)                                                                           \
    class Name final : public b2BatchTask                                                                    \
    {                                                                                                        \
    public:                                                                                                  \
        explicit Name(b2IslandGroup* group_);                                                                \
        void Execute() override;                                                                             \
        bool Wanted() const override;                                                                        \
    }

B2_GROUP_RANGED_TASK(b2SolveDiscreteIslandVelocitiesTask);
B2_GROUP_RANGED_TASK(b2InitializeContactSolverTask);
B2_GROUP_RANGED_TASK(b2InitializeVelocityConstraintsTask);
B2_GROUP_SINGLE_TASK(b2WarmStartContactSolverTask);
B2_GROUP_SINGLE_TASK(b2InitializeVelocityJointConstraintsTask);
B2_GROUP_SINGLE_TASK(b2SolveVelocityConstraintsTask);
B2_GROUP_RANGED_TASK(b2StoreConstraintImpulsesTask);
B2_GROUP_SINGLE_TASK(b2SolveDiscreteIslandIntegratePosesTask);
B2_GROUP_SINGLE_TASK(b2SolvePositionConstraintsTask);
B2_GROUP_RANGED_TASK(b2SolveDiscreteIslandWritePosesTask);
B2_GROUP_RANGED_TASK(b2ReportPostSolveTask);
// Ranged over the group's islands, so that no island's decision is split between jobs.
B2_GROUP_RANGED_TASK(b2SolveDiscreteIslandBodySleepTask);

#undef B2_GROUP_RANGED_TASK
#undef B2_GROUP_SINGLE_TASK

// The index passes run when a group is launched, each a ranged task on the job queue: the
// contacts' and the joints' group-local solver indices from their bodies' island indices (the two
// together), then every body of the group back to island index -1.
class b2PrepareDiscreteIslandContactIndexTask final : public b2RangedTask
{
public:
    b2PrepareDiscreteIslandContactIndexTask(b2PhysicsWorld* world_, b2Contact** items_, int32_t count_);
    void Execute(int32_t batch) override;
    int32_t ItemCount() const override { return count; }
    b2Contact** items = nullptr;
    int32_t count = 0;
};

class b2PrepareDiscreteIslandJointIndexTask final : public b2RangedTask
{
public:
    b2PrepareDiscreteIslandJointIndexTask(b2PhysicsWorld* world_, b2Joint** items_, int32_t count_);
    void Execute(int32_t batch) override;
    int32_t ItemCount() const override { return count; }
    b2Joint** items = nullptr;
    int32_t count = 0;
};

class b2PrepareDiscreteIslandBodyIndexTask final : public b2RangedTask
{
public:
    b2PrepareDiscreteIslandBodyIndexTask(b2PhysicsWorld* world_, b2RigidBody** items_, int32_t count_);
    void Execute(int32_t batch) override;
    int32_t ItemCount() const override { return count; }
    b2RigidBody** items = nullptr;
    int32_t count = 0;
};

class b2IslandGroup
{
public:
    // The slices are the calling thread's and outlive the group; islands are moved in.
    // records_ may be null (no listener: no reports); lane is the group's constraint-row allocator,
    // which no other group uses until this one's rows are released.
    b2IslandGroup(int32_t bodyCount_, int32_t contactCount_, int32_t jointCount_, b2RigidBody** bodies_,
                  b2Contact** contacts_, b2Joint** joints_, b2SolverPosition* positions_,
                  b2SolverVelocity* velocities_, b2PostSolveRecord* records_, const b2StepInfo& step_,
                  b2PhysicsWorld* world_, dynamic_array<b2IslandRange>&& islands_,
                  b2FrameStackAllocator* lane);
    ~b2IslandGroup();
    b2IslandGroup(const b2IslandGroup&) = delete;
    b2IslandGroup& operator=(const b2IslandGroup&) = delete;

    // Runs the index passes, then schedules the chain and starts it.
    void Launch();
    void Wait();
    // Calling thread, after Wait: the constraint rows back to the lane (once).
    void ReleaseRows();
    // Calling thread, after Wait: each island's impulse reports, then its sleep.
    void Finish(b2ContactListener* listener);
    // A contact solver over the group's rows (none when the rows could not be had).
    b2ContactConstraintSolver ContactSolver();
    // A chain job of a task whose predecessor has not finished: counted (any thread).
    void NoteOrderFault() { orderFaults.fetch_add(1, std::memory_order_relaxed); }

    const b2Vector2* gravity = nullptr;
    bool positionSolved = false;
    b2RigidBody** bodies = nullptr;
    b2Contact** contacts = nullptr;
    b2Joint** joints = nullptr;
    b2SolverPosition* positions = nullptr;
    b2SolverVelocity* velocities = nullptr;
    b2ContactPositionRow* positionConstraints = nullptr;
    b2ContactVelocityRow* velocityConstraints = nullptr;
    b2PostSolveRecord* postSolveRecords = nullptr;
    b2StepInfo step;
    int32_t bodyCount = 0;
    int32_t jointCount = 0;
    int32_t contactCount = 0;
    bool allowSleep = true;
    b2PhysicsWorld* world = nullptr;
    dynamic_array<b2IslandRange> islands;
    b2FrameStackAllocator* stackAllocator = nullptr;
    JobBatchDispatcher dispatcher;
    JobFence fence;
    // The tasks Launch scheduled (b2IslandGroupTask bits) and the jobs that started too early.
    uint32_t scheduledTasks = 0;
    std::atomic<int32_t> orderFaults{0};

    b2SolveDiscreteIslandVelocitiesTask velocitiesTask;
    b2InitializeContactSolverTask contactRowsTask;
    b2InitializeVelocityConstraintsTask velocityRowsTask;
    b2WarmStartContactSolverTask warmStartTask;
    b2InitializeVelocityJointConstraintsTask jointPreparationTask;
    b2SolveVelocityConstraintsTask velocityIterationsTask;
    b2StoreConstraintImpulsesTask storeImpulsesTask;
    b2SolveDiscreteIslandIntegratePosesTask integratePosesTask;
    b2SolvePositionConstraintsTask positionIterationsTask;
    b2SolveDiscreteIslandWritePosesTask writePosesTask;
    b2ReportPostSolveTask postSolveTask;
    b2SolveDiscreteIslandBodySleepTask sleepTask;
};

// The first strictly smallest impact fraction over the bullet contacts, found by jobs. The
// calling thread first walks the contacts in order, doing every test and sweep alignment of the
// one-thread search and noting for each contact that needs a query its aligned sweeps; each job
// then runs the queries of its range on those copies and keeps its range's first minimum; Reduce
// takes the first strictly smaller minimum over the batches in order, which is the contact the
// one-thread search picks, ties included.
class b2FindMinimumContactTask final : public b2RangedTask
{
public:
    enum Kind : uint8_t
    {
        kSkip,
        kCached,
        kQuery,
    };
    struct Item
    {
        b2MotionSweep sweepA;
        b2MotionSweep sweepB;
        float alpha0 = 0.0f;
        Kind kind = kSkip;
    };

    b2FindMinimumContactTask(b2PhysicsWorld* world_, b2Contact** items_, int32_t count_);
    // The calling thread's pass over the contacts (tests, cached times, sweep alignment).
    void Prepare();
    void Execute(int32_t batch) override;
    int32_t ItemCount() const override { return count; }
    // True when no contact is left to solve (none found, or the earliest beyond the step's end).
    bool Reduce();

    b2Contact** contacts = nullptr;
    int32_t count = 0;
    dynamic_array<Item> items;
    b2Contact* minContact[kMaxJobBatches] = {};
    float minFraction[kMaxJobBatches] = {};
    b2Contact* resultContact = nullptr;
    float resultFraction = 1.0f;
};

} // namespace Solver2D
