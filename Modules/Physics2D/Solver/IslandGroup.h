#pragma once
// b2IslandGroup: islands of the task-parallel discrete solve gathered until their estimated cost
// is worth a chain of jobs, then solved on the job system while the calling thread searches the
// next islands. The chain runs, one task after the other: the body velocities (a ranged task), the
// constraints of each island in turn (warm start, velocity iterations, position integration and
// position iterations with the island's own convergence test), the write-back of the non-static
// bodies (ranged) and, when the world lets bodies sleep, the sleep test of each island.
//
// Every island keeps its own convergence test and its own sleep decision, so a group gives the
// bits the one-thread solve gives island by island, whatever islands share it and however many
// workers there are. Static bodies may sit in several groups at once; no job writes one (the
// calling thread settles their sweep and rest state before the first group that holds them
// starts). Nothing a job does reaches the body flags: the calling thread puts the islands that
// passed their sleep test to sleep when every group has finished, after their impulse reports.
//
// The slices of bodies, contacts, joints, positions, velocities and impulse records are the calling
// thread's. The constraint rows come from one of the world's lane allocators, which a group holds
// alone: the group that used the lane before it has finished before its chain starts. The lanes
// are a few more than the workers, so the memory stays bounded however many groups a solve makes.

#include <cstdint>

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

// A task of a group's chain split into batches of its items; Schedule adds it to the group's
// dispatcher after the dependency and returns its fence, or returns the dependency unchanged when
// the task has nothing to do.
class b2BatchRangedTask : public b2Task
{
public:
    b2BatchRangedTask(b2IslandGroup* group_, int32_t minPerJob_);
    virtual void Execute(int32_t batch) = 0;
    virtual int32_t ItemCount() const = 0;
    JobFence Schedule(JobFence dependency);

    JobFence fence;
    b2IslandGroup* group = nullptr;
    int32_t minPerJob = 1;
    int32_t batchCount = 0;
    JobBatchRange ranges[kMaxJobBatches] = {};
};

// A task of a group's chain that runs as one job.
class b2BatchTask : public b2Task
{
public:
    explicit b2BatchTask(b2IslandGroup* group_) : group(group_) {}
    virtual void Execute() = 0;
    virtual bool Wanted() const { return true; }
    JobFence Schedule(JobFence dependency);

    JobFence fence;
    b2IslandGroup* group = nullptr;
};

class b2SolveDiscreteIslandVelocitiesTask final : public b2BatchRangedTask
{
public:
    explicit b2SolveDiscreteIslandVelocitiesTask(b2IslandGroup* group_);
    void Execute(int32_t batch) override;
    int32_t ItemCount() const override;
};

class b2SolveIslandConstraintsTask final : public b2BatchTask
{
public:
    explicit b2SolveIslandConstraintsTask(b2IslandGroup* group_) : b2BatchTask(group_) {}
    void Execute() override;
};

class b2SolveDiscreteIslandWritePosesTask final : public b2BatchRangedTask
{
public:
    explicit b2SolveDiscreteIslandWritePosesTask(b2IslandGroup* group_);
    void Execute(int32_t batch) override;
    int32_t ItemCount() const override;
};

class b2SolveDiscreteIslandBodySleepTask final : public b2BatchTask
{
public:
    explicit b2SolveDiscreteIslandBodySleepTask(b2IslandGroup* group_) : b2BatchTask(group_) {}
    void Execute() override;
    bool Wanted() const override;
};

class b2IslandGroup
{
public:
    // The slices are the calling thread's and outlive the group; islands are moved in.
    // records_ may be null (no listener: no reports); lane is the group's constraint-row allocator.
    b2IslandGroup(int32_t bodyCount_, int32_t contactCount_, int32_t jointCount_, b2RigidBody** bodies_,
                  b2Contact** contacts_, b2Joint** joints_, b2SolverPosition* positions_,
                  b2SolverVelocity* velocities_, b2PostSolveRecord* records_, const b2StepInfo& step_,
                  b2PhysicsWorld* world_, dynamic_array<b2IslandRange>&& islands_, b2FrameStackAllocator* lane);
    ~b2IslandGroup();
    b2IslandGroup(const b2IslandGroup&) = delete;
    b2IslandGroup& operator=(const b2IslandGroup&) = delete;

    // Caches the group-local solver indices of the contacts and joints, gives the bodies back
    // islandIndex -1, then schedules the chain after the lane's previous group and starts it.
    void Launch(JobFence laneDependency);
    void Wait();
    // Calling thread, after Wait: each island's impulse reports, then its sleep.
    void Finish(b2ContactListener* listener);

    const b2Vector2* gravity = nullptr;
    b2RigidBody** bodies = nullptr;
    b2Contact** contacts = nullptr;
    b2Joint** joints = nullptr;
    b2SolverPosition* positions = nullptr;
    b2SolverVelocity* velocities = nullptr;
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

    b2SolveDiscreteIslandVelocitiesTask velocitiesTask;
    b2SolveIslandConstraintsTask constraintsTask;
    b2SolveDiscreteIslandWritePosesTask writePosesTask;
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
