/*
 * Gathers connected bodies into islands, packs islands into groups by estimated cost and solves
 * each group as a chain of jobs. SolveDiscreteParallel searches on the calling thread and launches
 * a group once it's big enough, so early groups solve while later islands are still being found.
 * Tasks of a group hand data on through its positions, velocities and contact rows, each waiting
 * on the fence of the task before it. When all groups are done, Finish reports impulses and puts
 * rested islands to sleep in creation order.
 */
#include "Modules/Physics2D/Solver/IslandGroup.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Modules/Physics2D/Solver/Contact.h"
#include "Modules/Physics2D/Solver/ContactListener.h"
#include "Modules/Physics2D/Solver/Joint.h"
#include "Modules/Physics2D/Solver/PhysicsWorld.h"
#include "Modules/Physics2D/Solver/SolverMemory.h"
#include "Modules/Physics2D/Solver/SolverSettings.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"

namespace Solver2D
{

namespace
{
void RunRangedBatch(void* userData, unsigned index)
{
    static_cast<b2BatchRangedTask*>(userData)->RunBatch(static_cast<int32_t>(index));
}

void RunSingle(void* userData)
{
    static_cast<b2BatchTask*>(userData)->Run();
}

// Checks the order but doesn't enforce it; the fences do that. A predecessor with batches still
// unfinished is only counted, and the count is logged after the step. The acquire load pairs with
// the release in the predecessor's fetch_sub.
void CheckPredecessor(b2IslandGroup& group, const b2ChainLink& link)
{
    if (link.predecessor != nullptr && link.predecessor->unfinished.load(std::memory_order_acquire) != 0)
        group.NoteOrderFault();
}

template <class T>
T* PushArray(b2FrameStackAllocator& allocator, int64_t count)
{
    // The frame allocator doesn't round, so sizes are rounded up to 8 here to keep the next block
    // aligned: three items of 12 bytes take 40 bytes, not 36. A negative count becomes 0, and a
    // size beyond 32 bits returns null instead of being cut by the cast.
    const int64_t bytes = (static_cast<int64_t>(sizeof(T)) * std::max<int64_t>(count, 0) + 7) & ~int64_t(7);
    if (bytes > INT32_MAX)
        return nullptr;
    return static_cast<T*>(allocator.Push(static_cast<int32_t>(bytes)));
}

template <class T>
bool SameBits(const T& a, const T& b)
{
    // Compares bits, not values: 0.0 and -0.0 count as different, which costs at most an extra
    // write, while a NaN equals its own copy and isn't rewritten for ever. T must have no padding
    // for this to be meaningful.
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

void ClearFlag(b2RigidBody& body, uint16_t flag)
{
    body.flags = static_cast<uint16_t>(body.flags & ~flag);
}

// A static body brought to the state the one-thread search and solve leave it in (asleep, at rest,
// its sweep restarted), writing only what differs: once it is in that state a later island's
// search only reads it while earlier groups' jobs read it too.
void SettleStaticBody(b2RigidBody& body)
{
    const b2Vector2 zero{};
    if (body.IsAwake() || body.sleepTime != 0.0f || !SameBits(body.linearVelocity, zero) ||
        body.angularVelocity != 0.0f || !SameBits(body.force, zero) || body.torque != 0.0f)
        b2WakeBody(body);
    if (!SameBits(body.sweep.startCenter, body.sweep.endCenter))
        body.sweep.startCenter = body.sweep.endCenter;
    if (!SameBits(body.sweep.startAngle, body.sweep.endAngle))
        body.sweep.startAngle = body.sweep.endAngle;
}

bool IsSensorContact(const b2Contact& contact)
{
    return contact.bodyShapeA->isSensor || contact.bodyShapeB->isSensor;
}
} // namespace

// At least 1, because ScheduleBatches casts it to size_t, where a negative number would turn into
// a huge one.
b2BatchRangedTask::b2BatchRangedTask(b2IslandGroup* group_, int32_t minPerJob_, uint32_t bit_)
    : group(group_), minPerJob(std::max(minPerJob_, 1)), bit(bit_)
{
}

JobFence b2BatchRangedTask::Schedule(JobFence dependency, const b2ChainLink* predecessor)
{
    link.predecessor = predecessor;
    return ScheduleBatches(dependency);
}

// Returns the dependency itself when there is nothing to run. Launch relies on that to recognise a
// skipped task and to chain the next one to the task before it.
JobFence b2BatchRangedTask::ScheduleBatches(JobFence dependency)
{
    const int32_t n = ItemCount();
    batchCount = 0;
    if (n < 1 || !Wanted())
        return dependency;
    JobFenceClear(fence);
    batchCount = ConfigureJobBatches(ranges, static_cast<size_t>(n), static_cast<size_t>(minPerJob));
    if (batchCount < 1)
        return dependency;
    // Set before the batches are scheduled, since each batch takes one off when it ends and the
    // next task expects to read 0.
    link.unfinished.store(batchCount, std::memory_order_relaxed);
    JobBatchDispatcherScheduleJob(group->dispatcher, fence, RunRangedBatch, this,
                                  static_cast<unsigned>(batchCount), nullptr, dependency);
    return fence;
}

void b2BatchRangedTask::RunBatch(int32_t batch)
{
    CheckPredecessor(*group, link);
    Execute(batch);
    // Must stay the last step of the batch: reading 0 tells the next task that all of this task's
    // writes are done.
    link.unfinished.fetch_sub(1, std::memory_order_acq_rel);
}

// Runs the task as a single job. This suits work whose items touch the same body slots, such as
// joints and contacts sharing a body, where batches would race and the result would depend on
// timing.
JobFence b2BatchTask::Schedule(JobFence dependency, const b2ChainLink* predecessor)
{
    if (!Wanted())
        return dependency;
    JobFenceClear(fence);
    link.predecessor = predecessor;
    link.unfinished.store(1, std::memory_order_relaxed);
    ScheduleJobWithDependency(group->dispatcher, fence, RunSingle, this, dependency);
    return fence;
}

void b2BatchTask::Run()
{
    CheckPredecessor(*group, link);
    Execute();
    link.unfinished.fetch_sub(1, std::memory_order_acq_rel);
}

// 1: the start of the step for the group's bodies.
b2SolveDiscreteIslandVelocitiesTask::b2SolveDiscreteIslandVelocitiesTask(b2IslandGroup* group_)
    : b2BatchRangedTask(group_, ReadJobOptions().islandSolverBodiesPerJob, kGroupTaskVelocities)
{
}

int32_t b2SolveDiscreteIslandVelocitiesTask::ItemCount() const
{
    return group->bodyCount;
}

bool b2SolveDiscreteIslandVelocitiesTask::Wanted() const
{
    return true;
}

// Slot i of positions and velocities belongs to body i of this group alone. A static body can be
// listed in several groups whose jobs overlap in time, which is why its own sweep isn't written
// here.
void b2SolveDiscreteIslandVelocitiesTask::Execute(int32_t batch)
{
    const JobBatchRange& range = ranges[batch];
    b2IslandGroup& g = *group;
    for (uint32_t i = range.start; i < range.start + range.count; ++i)
    {
        b2RigidBody& body = *g.bodies[i];
        b2IntegrateBodyVelocity(body, *g.gravity, g.step.dt, g.positions[i], g.velocities[i]);
        // A static body's sweep was restarted by the calling thread.
        if (body.type != kStaticBody)
        {
            body.sweep.startCenter = body.sweep.endCenter;
            body.sweep.startAngle = body.sweep.endAngle;
        }
    }
}

// 2: the contact rows of the batch (row i is the group's contact i).
b2InitializeContactSolverTask::b2InitializeContactSolverTask(b2IslandGroup* group_)
    : b2BatchRangedTask(group_, ReadJobOptions().islandSolverContactsPerJob, kGroupTaskContactRows)
{
}

int32_t b2InitializeContactSolverTask::ItemCount() const
{
    return group->contactCount;
}

// Rows are missing when the group has no contacts or its lane had no room for them. The contact
// tasks then drop out of the chain, while bodies and joints are still solved.
bool b2InitializeContactSolverTask::Wanted() const
{
    return group->velocityConstraints != nullptr;
}

void b2InitializeContactSolverTask::Execute(int32_t batch)
{
    const JobBatchRange& range = ranges[batch];
    const auto begin = static_cast<int32_t>(range.start);
    group->ContactSolver().BuildRows(begin, begin + static_cast<int32_t>(range.count));
}

// 3: the velocity rows of the batch (normals, masses, restitution bias).
b2InitializeVelocityConstraintsTask::b2InitializeVelocityConstraintsTask(b2IslandGroup* group_)
    : b2BatchRangedTask(group_, ReadJobOptions().islandSolverContactsPerJob, kGroupTaskVelocityRows)
{
}

int32_t b2InitializeVelocityConstraintsTask::ItemCount() const
{
    return group->contactCount;
}

bool b2InitializeVelocityConstraintsTask::Wanted() const
{
    return group->velocityConstraints != nullptr;
}

void b2InitializeVelocityConstraintsTask::Execute(int32_t batch)
{
    const JobBatchRange& range = ranges[batch];
    const auto begin = static_cast<int32_t>(range.start);
    group->ContactSolver().InitializeVelocityConstraints(begin, begin + static_cast<int32_t>(range.count));
}

// 4: the previous step's impulses applied, every contact in order.
b2WarmStartContactSolverTask::b2WarmStartContactSolverTask(b2IslandGroup* group_)
    : b2BatchTask(group_, kGroupTaskWarmStart)
{
}

bool b2WarmStartContactSolverTask::Wanted() const
{
    return group->step.warmStarting && group->contactCount > 0 && group->velocityConstraints != nullptr;
}

void b2WarmStartContactSolverTask::Execute()
{
    group->ContactSolver().WarmStart();
}

// 5: every joint prepared for the velocity iterations.
b2InitializeVelocityJointConstraintsTask::b2InitializeVelocityJointConstraintsTask(b2IslandGroup* group_)
    : b2BatchTask(group_, kGroupTaskJointPreparation)
{
}

bool b2InitializeVelocityJointConstraintsTask::Wanted() const
{
    return true;
}

// Runs after the contacts' warm start and before the first iteration. Preparing a joint can itself
// change velocities, as b2DistanceJoint does with its kept impulse, so joints sharing a body must
// go one after another.
void b2InitializeVelocityJointConstraintsTask::Execute()
{
    b2IslandGroup& g = *group;
    b2SolverContext context{g.step, g.positions, g.velocities};
    for (int32_t i = 0; i < g.jointCount; ++i)
        g.joints[i]->PrepareVelocityStep(context);
}

// 6: the velocity iterations, each the joints and then the contacts.
b2SolveVelocityConstraintsTask::b2SolveVelocityConstraintsTask(b2IslandGroup* group_)
    : b2BatchTask(group_, kGroupTaskVelocityIterations)
{
}

bool b2SolveVelocityConstraintsTask::Wanted() const
{
    return true;
}

void b2SolveVelocityConstraintsTask::Execute()
{
    b2IslandGroup& g = *group;
    b2SolverContext context{g.step, g.positions, g.velocities};
    b2ContactConstraintSolver solver = g.ContactSolver();
    for (int32_t k = 0; k < g.step.velocityIterations; ++k)
    {
        // Contacts come second in each iteration, so they have the last word where a joint and a
        // contact disagree. Changing the order changes the simulation's results.
        for (int32_t i = 0; i < g.jointCount; ++i)
            g.joints[i]->SolveVelocityStep(context);
        solver.SolveVelocityConstraints();
    }
}

// 7: the solved impulses back into the contacts' manifolds for the next step.
b2StoreConstraintImpulsesTask::b2StoreConstraintImpulsesTask(b2IslandGroup* group_)
    : b2BatchRangedTask(group_, ReadJobOptions().islandSolverContactsPerJob, kGroupTaskStoreImpulses)
{
}

int32_t b2StoreConstraintImpulsesTask::ItemCount() const
{
    return group->contactCount;
}

bool b2StoreConstraintImpulsesTask::Wanted() const
{
    return group->velocityConstraints != nullptr;
}

void b2StoreConstraintImpulsesTask::Execute(int32_t batch)
{
    const JobBatchRange& range = ranges[batch];
    const auto begin = static_cast<int32_t>(range.start);
    group->ContactSolver().StoreConstraintImpulses(begin, begin + static_cast<int32_t>(range.count));
}

// 8: positions advanced by the solved velocities.
b2SolveDiscreteIslandIntegratePosesTask::b2SolveDiscreteIslandIntegratePosesTask(b2IslandGroup* group_)
    : b2BatchTask(group_, kGroupTaskIntegratePositions)
{
}

bool b2SolveDiscreteIslandIntegratePosesTask::Wanted() const
{
    return group->bodyCount > 0;
}

// Belongs between the velocity and the position iterations: it moves the bodies by the final
// velocities, and the position iterations then correct the places reached.
void b2SolveDiscreteIslandIntegratePosesTask::Execute()
{
    b2IslandGroup& g = *group;
    b2IntegrateSolverPositions(g.positions, g.velocities, g.bodyCount, g.step.dt);
}

// 9: the position iterations, island by island, each stopping at its own convergence.
b2SolvePositionConstraintsTask::b2SolvePositionConstraintsTask(b2IslandGroup* group_)
    : b2BatchTask(group_, kGroupTaskPositionIterations)
{
}

bool b2SolvePositionConstraintsTask::Wanted() const
{
    return true;
}

void b2SolvePositionConstraintsTask::Execute()
{
    b2IslandGroup& g = *group;
    b2SolverContext context{g.step, g.positions, g.velocities};
    b2ContactConstraintSolver solver = g.ContactSolver();
    bool allSolved = true;
    for (b2IslandRange& island : g.islands)
    {
        // Each island passes only its own contacts and joints, so one that converges early stops
        // without waiting for its neighbours in the group. Finish later reads positionSolved,
        // because an island that didn't converge must stay awake.
        island.positionSolved = b2SolveIslandPositions(
            solver, island.contactStart, island.contactStart + island.contactCount,
            g.joints + island.jointStart, island.jointCount, context, g.step.positionIterations);
        allSolved = allSolved && island.positionSolved;
    }
    g.positionSolved = allSolved;
}

// 10: poses, sweeps and velocities of the non-static bodies.
b2SolveDiscreteIslandWritePosesTask::b2SolveDiscreteIslandWritePosesTask(b2IslandGroup* group_)
    : b2BatchRangedTask(group_, ReadJobOptions().islandSolverBodiesPerJob, kGroupTaskWritePoses)
{
}

int32_t b2SolveDiscreteIslandWritePosesTask::ItemCount() const
{
    return group->bodyCount;
}

bool b2SolveDiscreteIslandWritePosesTask::Wanted() const
{
    return true;
}

// Static bodies are skipped because another group's jobs may be reading the same body at this
// moment.
void b2SolveDiscreteIslandWritePosesTask::Execute(int32_t batch)
{
    const JobBatchRange& range = ranges[batch];
    b2IslandGroup& g = *group;
    for (uint32_t i = range.start; i < range.start + range.count; ++i)
    {
        if (g.bodies[i]->type != kStaticBody)
            b2WriteBackBody(*g.bodies[i], g.positions[i], g.velocities[i]);
    }
}

// 11: one impulse record per contact, reported by the calling thread after every group.
b2ReportPostSolveTask::b2ReportPostSolveTask(b2IslandGroup* group_)
    : b2BatchRangedTask(group_, ReadJobOptions().islandSolverContactsPerJob, kGroupTaskPostSolveRecords)
{
}

int32_t b2ReportPostSolveTask::ItemCount() const
{
    return group->contactCount;
}

bool b2ReportPostSolveTask::Wanted() const
{
    return group->postSolveRecords != nullptr && group->velocityConstraints != nullptr;
}

void b2ReportPostSolveTask::Execute(int32_t batch)
{
    const JobBatchRange& range = ranges[batch];
    b2IslandGroup& g = *group;
    for (uint32_t i = range.start; i < range.start + range.count; ++i)
    {
        // Records are stored by row number, which lets Finish find an island's records from its
        // contactStart.
        const b2ContactVelocityRow& row = g.velocityConstraints[i];
        b2FillPostSolveRecord(g.postSolveRecords[i], g.contacts[row.contactIndex], row);
    }
}

// 12: the sleep tests of whole islands; batches hold about as many bodies as a body job.
b2SolveDiscreteIslandBodySleepTask::b2SolveDiscreteIslandBodySleepTask(b2IslandGroup* group_)
    : b2BatchRangedTask(group_, 1, kGroupTaskSleep)
{
}

int32_t b2SolveDiscreteIslandBodySleepTask::ItemCount() const
{
    return static_cast<int32_t>(group->islands.size());
}

bool b2SolveDiscreteIslandBodySleepTask::Wanted() const
{
    return group->allowSleep && group->bodyCount > 0;
}

// Comes after the write-back because it works on the bodies themselves and not on the solver
// arrays. It only notes the outcome; Finish clears the awake flags later on the calling thread.
void b2SolveDiscreteIslandBodySleepTask::Execute(int32_t batch)
{
    const JobBatchRange& range = ranges[batch];
    b2IslandGroup& g = *group;
    for (uint32_t i = range.start; i < range.start + range.count; ++i)
    {
        b2IslandRange& island = g.islands[i];
        island.restedLongEnough =
            b2IslandRestedLongEnough(g.bodies + island.bodyStart, island.bodyCount, g.step.dt);
    }
}

b2PrepareDiscreteIslandContactIndexTask::b2PrepareDiscreteIslandContactIndexTask(b2PhysicsWorld* world_,
                                                                                 b2Contact** items_,
                                                                                 int32_t count_)
    : b2RangedTask(world_, ReadJobOptions().clearFlagsPerJob), items(items_), count(count_)
{
}

// Copies the bodies' group indices into the contact so that the solver can find their position and
// velocity slots. It has to run before the body indices are reset, and before the search gives a
// shared static body an index in another group.
void b2PrepareDiscreteIslandContactIndexTask::Execute(int32_t batch)
{
    const JobBatchRange& range = ranges[batch];
    for (uint32_t i = range.start; i < range.start + range.count; ++i)
    {
        b2Contact* contact = items[i];
        contact->solverIndexA = contact->bodyShapeA->body->islandIndex;
        contact->solverIndexB = contact->bodyShapeB->body->islandIndex;
    }
}

b2PrepareDiscreteIslandJointIndexTask::b2PrepareDiscreteIslandJointIndexTask(b2PhysicsWorld* world_,
                                                                             b2Joint** items_, int32_t count_)
    : b2RangedTask(world_, ReadJobOptions().clearFlagsPerJob), items(items_), count(count_)
{
}

void b2PrepareDiscreteIslandJointIndexTask::Execute(int32_t batch)
{
    const JobBatchRange& range = ranges[batch];
    for (uint32_t i = range.start; i < range.start + range.count; ++i)
    {
        b2Joint* joint = items[i];
        joint->solverIndexA = joint->bodyA->islandIndex;
        joint->solverIndexB = joint->bodyB->islandIndex;
    }
}

b2PrepareDiscreteIslandBodyIndexTask::b2PrepareDiscreteIslandBodyIndexTask(b2PhysicsWorld* world_,
                                                                           b2RigidBody** items_,
                                                                           int32_t count_)
    : b2RangedTask(world_, ReadJobOptions().clearFlagsPerJob), items(items_), count(count_)
{
}

// The search takes -1 to mean that a static body isn't in the current group yet. Without this
// reset, the next group touching the same ground would not list it, and its contacts would carry
// an index from the wrong group.
void b2PrepareDiscreteIslandBodyIndexTask::Execute(int32_t batch)
{
    const JobBatchRange& range = ranges[batch];
    for (uint32_t i = range.start; i < range.start + range.count; ++i)
        items[i]->islandIndex = -1;
}

b2IslandGroup::b2IslandGroup(int32_t bodyCount_, int32_t contactCount_, int32_t jointCount_,
                             b2RigidBody** bodies_, b2Contact** contacts_, b2Joint** joints_,
                             b2SolverPosition* positions_, b2SolverVelocity* velocities_,
                             b2PostSolveRecord* records_, const b2StepInfo& step_, b2PhysicsWorld* world_,
                             dynamic_array<b2IslandRange>&& islands_, b2FrameStackAllocator* lane)
    : gravity(&world_->gravity), bodies(bodies_), contacts(contacts_), joints(joints_), positions(positions_),
      velocities(velocities_), postSolveRecords(records_), step(step_), bodyCount(bodyCount_),
      jointCount(jointCount_), contactCount(contactCount_), allowSleep(world_->allowSleep), world(world_),
      islands(std::move(islands_)), stackAllocator(lane), velocitiesTask(this), contactRowsTask(this),
      velocityRowsTask(this), warmStartTask(this), jointPreparationTask(this), velocityIterationsTask(this),
      storeImpulsesTask(this), integratePosesTask(this), positionIterationsTask(this), writePosesTask(this),
      postSolveTask(this), sleepTask(this)
{
    // Jobs are collected without being submitted on the way; Launch kicks them once the whole
    // chain is scheduled.
    JobBatchDispatcherInit(dispatcher, JobBatchFlags::kNoDefaultDependency, kJobBatchNeverAutoSubmit);
    if (contactCount > 0 && stackAllocator != nullptr)
    {
        // Failure is logged by the memory manager; the contacts then go unsolved this step.
        positionConstraints = PushArray<b2ContactPositionRow>(*stackAllocator, contactCount);
        // The second array is tried only if the first succeeded, and a failure gives the first one
        // back. So a non-null velocityConstraints means that both arrays exist, and the tasks need
        // to test only that one.
        velocityConstraints = positionConstraints != nullptr
                                  ? PushArray<b2ContactVelocityRow>(*stackAllocator, contactCount)
                                  : nullptr;
        if (velocityConstraints == nullptr)
            ReleaseRows();
    }
}

b2IslandGroup::~b2IslandGroup()
{
    ReleaseRows();
    JobBatchDispatcherTeardown(dispatcher);
}

// Pops in reverse push order, as the lane demands. Clearing the pointers makes a second call do
// nothing, which matters because a group may be released early for its lane's next user and is
// released again by its destructor.
void b2IslandGroup::ReleaseRows()
{
    if (velocityConstraints != nullptr)
        stackAllocator->Pop(velocityConstraints);
    if (positionConstraints != nullptr)
        stackAllocator->Pop(positionConstraints);
    velocityConstraints = nullptr;
    positionConstraints = nullptr;
}

// Tasks that need a solver build their own over the same row arrays, so what one task computes
// reaches the next through those arrays and not through the solver object.
b2ContactConstraintSolver b2IslandGroup::ContactSolver()
{
    b2ContactSolverDesc desc{world, step, contacts, contactCount, positions, velocities, stackAllocator};
    return b2ContactConstraintSolver(desc, positionConstraints, velocityConstraints);
}

// Fixes the solver indices, then schedules the chain. The index work is finished on the way
// because the calling thread goes on to search for the next group and reuses the islandIndex of
// static bodies.
void b2IslandGroup::Launch()
{
    {
        b2PrepareDiscreteIslandContactIndexTask contactIndex(world, contacts, contactCount);
        b2PrepareDiscreteIslandJointIndexTask jointIndex(world, joints, jointCount);
        b2RangedTask::RunBatches(contactIndex, false);
        b2RangedTask::RunBatches(jointIndex, false);
        // Both waits must come before the body indices are reset, since these two tasks read them.
        contactIndex.Wait();
        jointIndex.Wait();
        b2PrepareDiscreteIslandBodyIndexTask bodyIndex(world, bodies, bodyCount);
        b2RangedTask::RunBatches(bodyIndex, true);
    }
    // Without rows no record is filled in, so a count of 0 keeps Finish from reporting them.
    const bool haveRows = velocityConstraints != nullptr;
    for (b2IslandRange& island : islands)
        island.recordCount = haveRows && postSolveRecords != nullptr ? island.contactCount : 0;

    // A group of islands of one body each needs no more than one sleep job per body job.
    const int32_t islandCount = static_cast<int32_t>(islands.size());
    // Turns a batch size in bodies into one in islands. With 50 bodies per job, 200 islands and
    // 400 bodies, it gives 50 * 200 / 400 = 25 islands, which hold about 50 bodies. A single
    // island of 1,000 bodies gives 0, which the clamp raises to 1.
    const int64_t perJob =
        static_cast<int64_t>(std::max(velocitiesTask.minPerJob, 1)) * islandCount / std::max(bodyCount, 1);
    sleepTask.minPerJob = static_cast<int32_t>(std::clamp<int64_t>(perJob, 1, std::max(islandCount, 1)));

    JobFence last;
    const b2ChainLink* previous = nullptr;
    scheduledTasks = 0;
    // An unchanged fence means that the task had nothing to do. It is then left out of
    // scheduledTasks and of the chain: in a group without contacts, jointPreparationTask follows
    // velocitiesTask directly.
    auto add = [&](auto& task)
    {
        const JobFence next = task.Schedule(last, previous);
        if (next == last)
            return;
        scheduledTasks |= task.bit;
        previous = &task.link;
        last = next;
    };
    // The order of these calls is the order of execution. Moving one means checking what it reads:
    // the rows need the integrated velocities, and the stored impulses need the finished
    // iterations.
    add(velocitiesTask);
    add(contactRowsTask);
    add(velocityRowsTask);
    add(warmStartTask);
    add(jointPreparationTask);
    add(velocityIterationsTask);
    add(storeImpulsesTask);
    add(integratePosesTask);
    add(positionIterationsTask);
    add(writePosesTask);
    add(postSolveTask);
    add(sleepTask);
    fence = last;
    JobBatchDispatcherKick(dispatcher);
}

void b2IslandGroup::Wait()
{
    // This is the fence of the last task scheduled, and each task depends on the one before, so it
    // covers the whole chain.
    SyncFence(fence);
}

// Runs on the calling thread once the jobs of all groups have ended, so the listener is never
// called from a job. Impulses are reported before the island's bodies are stopped.
void b2IslandGroup::Finish(b2ContactListener* listener)
{
    for (const b2IslandRange& island : islands)
    {
        if (listener != nullptr && postSolveRecords != nullptr)
        {
            const b2PostSolveRecord* records = postSolveRecords + island.contactStart;
            for (int32_t i = 0; i < island.recordCount; ++i)
                listener->OnPostSolve(*records[i].contact, records[i].impulse);
        }
        // An island sleeps as a whole or not at all: sleeping must be allowed, its bodies must
        // have rested long enough and its position iterations must have converged.
        if (!allowSleep || !island.restedLongEnough || !island.positionSolved)
            continue;
        for (int32_t i = island.bodyStart; i < island.bodyStart + island.bodyCount; ++i)
        {
            b2RigidBody& body = *bodies[i];
            // Static bodies were already settled by the search and may belong to other groups too.
            if (body.type == kStaticBody)
                continue;
            ClearFlag(body, kBodyAwake);
            b2StopBody(body);
        }
    }
}

// The index counts groups in creation order within the latest parallel step, as the lists are
// cleared at its start. An index out of range gives 0, the same as a group with no tasks.
uint32_t b2PhysicsWorld::GetIslandGroupTasks(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= islandGroupTasks.size())
        return 0;
    return islandGroupTasks[index];
}

b2IslandGroupSize b2PhysicsWorld::GetIslandGroupSize(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= islandGroupSizes.size())
        return {};
    return islandGroupSizes[index];
}

// All buffers are taken before the search and keep their addresses until the end, so launched
// groups can work on their slices while the search fills later ones. A failed allocation of any
// needed buffer skips the whole solve.
void b2PhysicsWorld::SolveDiscreteParallel(const b2StepInfo& step)
{
    ClearIslandFlagsParallel();
    islandGroupSizes.clear();
    islandGroupTasks.clear();

    const b2SolverJobOptions options = ReadJobOptions();
    // Counts both lists, because the search follows the bodies' links whichever list holds the
    // contact. With 10 bodies, 12 contacts and 2 joints, the body buffer gets room for 24 entries.
    const int64_t contactTotal =
        static_cast<int64_t>(contacts.contacts.size()) + static_cast<int64_t>(contacts.bulletContacts.size());
    // A static body repeats only in a group other than its first, and each repetition is due to a
    // contact or a joint, so these capacities are never reached.
    const int64_t bodyCapacity = static_cast<int64_t>(bodyCount) + contactTotal + jointCount;
    // A static body may be pushed once per island of a group, so the stack gets the same room.
    const int64_t stackCapacity = bodyCapacity;

    // The buffers are pushed in this order and popped in the opposite order at the end of the
    // function; a new one has to be added in both places.
    b2RigidBody** bodyBuffer = PushArray<b2RigidBody*>(stackAllocator, std::max<int64_t>(bodyCapacity, 1));
    b2Contact** contactBuffer = PushArray<b2Contact*>(stackAllocator, std::max<int64_t>(contactTotal, 1));
    b2Joint** jointBuffer = PushArray<b2Joint*>(stackAllocator, std::max(jointCount, 1));
    b2SolverPosition* positionBuffer =
        PushArray<b2SolverPosition>(stackAllocator, std::max<int64_t>(bodyCapacity, 1));
    b2SolverVelocity* velocityBuffer =
        PushArray<b2SolverVelocity>(stackAllocator, std::max<int64_t>(bodyCapacity, 1));
    // One impulse record per contact, in the contact buffer's order, when there is a listener.
    b2PostSolveRecord* recordBuffer =
        contacts.listener != nullptr
            ? PushArray<b2PostSolveRecord>(stackAllocator, std::max<int64_t>(contactTotal, 1))
            : nullptr;
    b2RigidBody** stack = PushArray<b2RigidBody*>(stackAllocator, std::max<int64_t>(stackCapacity, 1));
    // A few more lanes than workers: as many groups solve at once as the workers can take.
    const int32_t laneCount = std::clamp(2 * JobQueueGetThreadCount() + 2, 2, 34);

    dynamic_array<b2IslandGroup*> groups(kMemTempJobAlloc);
    const bool usable = bodyBuffer != nullptr && contactBuffer != nullptr && jointBuffer != nullptr &&
                        positionBuffer != nullptr && velocityBuffer != nullptr && stack != nullptr &&
                        (contacts.listener == nullptr || recordBuffer != nullptr);
    if (usable)
    {
        // The current group's slices start at these offsets; b, c and j count what it holds.
        int64_t bodyBase = 0, contactBase = 0, jointBase = 0;
        int32_t b = 0, c = 0, j = 0;
        dynamic_array<b2IslandRange> islands(kMemTempJobAlloc);

        // Resets the indices as Launch would have done, so that a later group can list the same
        // static bodies. The other bodies keep kBodyInIsland and therefore don't seed a new island
        // in this step.
        auto dropCurrent = [&]()
        {
            // Logged by the memory manager; these islands stay unsolved this step.
            for (int32_t i = 0; i < b; ++i)
                bodyBuffer[bodyBase + i]->islandIndex = -1;
            islands.clear();
            bodyBase += b;
            contactBase += c;
            jointBase += j;
            b = c = j = 0;
        };
        auto launch = [&]()
        {
            // Groups take the lanes in turn. With 16 lanes, group 20 gets lane 4, last used by
            // group 20 - 16 = 4, which is the one looked up below. This works because dropped
            // groups never enter the list.
            const size_t lane = groups.size() % static_cast<size_t>(laneCount);
            while (islandGroupLanes.size() <= lane)
            {
                // Lanes are created on first use and stay in islandGroupLanes for later steps, as
                // each carries a 102,400-byte buffer. If the list can't grow, the new lane is
                // destroyed and freed, and the current group is dropped.
                void* block = b2SolverAlloc(sizeof(b2FrameStackAllocator), kSolverLabel);
                if (block == nullptr)
                    break;
                auto* allocator = new (block) b2FrameStackAllocator(kSolverLabel);
                if (!islandGroupLanes.push_back(allocator))
                {
                    allocator->~b2FrameStackAllocator();
                    b2SolverFree(block, kSolverLabel);
                    break;
                }
            }
            void* memory = islandGroupLanes.size() > lane
                               ? b2SolverAlloc(sizeof(b2IslandGroup), kMemTempJobAlloc)
                               : nullptr;
            if (memory == nullptr)
            {
                dropCurrent();
                return;
            }
            // The lane's previous group is done with its rows before this one's go on the lane.
            if (groups.size() >= static_cast<size_t>(laneCount))
            {
                b2IslandGroup* previous = groups[groups.size() - static_cast<size_t>(laneCount)];
                // The wait must come before the release: the previous group's jobs may still be
                // using the rows, and the new group's constructor is about to push its own onto
                // the same lane.
                previous->Wait();
                previous->ReleaseRows();
            }
            // The group gets its own stretch of each shared buffer. The stretches don't overlap,
            // so groups can write them at the same time without locks.
            auto* group = new (memory)
                b2IslandGroup(b, c, j, bodyBuffer + bodyBase, contactBuffer + contactBase,
                              jointBuffer + jointBase, positionBuffer + bodyBase, velocityBuffer + bodyBase,
                              recordBuffer != nullptr ? recordBuffer + contactBase : nullptr, step, this,
                              std::move(islands), islandGroupLanes[lane]);
            // The island count is read from the group because the local list has just been moved
            // into it. The local list then gets a fresh array before it's used again.
            islandGroupSizes.push_back({static_cast<int32_t>(group->islands.size()), b, c, j});
            islands = dynamic_array<b2IslandRange>(kMemTempJobAlloc);
            group->Launch();
            islandGroupTasks.push_back(group->scheduledTasks);
            groups.push_back(group);
            // The next group starts right behind this one's slices, which its jobs are now using.
            bodyBase += b;
            contactBase += c;
            jointBase += j;
            b = c = j = 0;
        };

        for (size_t seedIndex = 0; seedIndex < movingBodies.size(); ++seedIndex)
        {
            b2RigidBody* seed = movingBodies[seedIndex];
            const uint16_t needed = kBodyAwake | kBodyActive;
            // A seed must be awake and active and not yet reached from an earlier seed. Sleeping
            // bodies enter only when the search reaches them from an awake one.
            if ((seed->flags & needed) != needed || (seed->flags & kBodyInIsland) != 0)
                continue;

            b2RigidBody** groupBodies = bodyBuffer + bodyBase;
            b2Contact** groupContacts = contactBuffer + contactBase;
            b2Joint** groupJoints = jointBuffer + jointBase;
            const int64_t bodyRoom = bodyCapacity - bodyBase;
            const int64_t contactRoom = contactTotal - contactBase;
            const int64_t jointRoom = static_cast<int64_t>(jointCount) - jointBase;

            b2IslandRange island;
            // These starts count from the beginning of the group's slices, not from the beginning
            // of the shared buffers.
            island.bodyStart = b;
            island.contactStart = c;
            island.jointStart = j;

            int64_t stackCount = 0;
            stack[stackCount++] = seed;
            // The flag is set on pushing, not on popping, so a body reached by several links goes
            // on the stack only once.
            seed->flags |= kBodyInIsland;
            while (stackCount > 0)
            {
                b2RigidBody* body = stack[--stackCount];
                // The search ends at static bodies and doesn't follow their links. Two stacks of
                // boxes on the same ground therefore form two islands, which can converge and fall
                // asleep separately.
                if (body->type == kStaticBody)
                {
                    // Already in this group through an earlier island: not added again. Its island
                    // flag goes at once; pushing it again within this island only drops it again.
                    if (body->islandIndex != -1)
                    {
                        ClearFlag(*body, kBodyInIsland);
                        continue;
                    }
                    if (b < bodyRoom)
                    {
                        body->islandIndex = b;
                        groupBodies[b++] = body;
                    }
                    SettleStaticBody(*body);
                    continue;
                }
                if (b < bodyRoom)
                {
                    // The index is the body's place in the group, not in the island, because it
                    // also selects its slots in the group's positions and velocities.
                    body->islandIndex = b;
                    groupBodies[b++] = body;
                }
                b2WakeBody(*body);
                for (b2ContactLink* link = body->contactList; link != nullptr; link = link->next)
                {
                    b2Contact* contact = link->contact;
                    // A contact can be met from either of its bodies, so the flag makes sure it's
                    // taken once. Contacts that are skipped here don't carry the search to the
                    // other body.
                    if ((contact->flags & kContactIsland) != 0 || !contact->IsTouching() ||
                        !contact->IsEnabled())
                        continue;
                    if (IsSensorContact(*contact))
                        continue;
                    // With no dynamic body on either side, no impulse could move anything, so the
                    // pair neither adds a row nor joins two islands.
                    if (contact->bodyShapeA->body->type != kDynamicBody &&
                        contact->bodyShapeB->body->type != kDynamicBody)
                        continue;
                    if (c < contactRoom)
                        groupContacts[c++] = contact;
                    contact->flags |= kContactIsland;
                    b2RigidBody* other = link->other;
                    if ((other->flags & kBodyInIsland) == 0 && stackCount < stackCapacity)
                    {
                        stack[stackCount++] = other;
                        other->flags |= kBodyInIsland;
                    }
                }
                for (b2JointLink* link = body->jointList; link != nullptr; link = link->next)
                {
                    if (link->joint->inIsland)
                        continue;
                    b2RigidBody* other = link->other;
                    // A joint to an inactive body is left out altogether, since that body gets no
                    // slot in the group.
                    if (!other->IsActive())
                        continue;
                    if (j < jointRoom)
                        groupJoints[j++] = link->joint;
                    link->joint->inIsland = true;
                    if ((other->flags & kBodyInIsland) == 0 && stackCount < stackCapacity)
                    {
                        stack[stackCount++] = other;
                        other->flags |= kBodyInIsland;
                    }
                }
            }
            island.bodyCount = b - island.bodyStart;
            island.contactCount = c - island.contactStart;
            island.jointCount = j - island.jointStart;
            islands.push_back(island);
            // Frees the static bodies for the next island. The others keep the flag, which stops
            // later seeds from collecting them again.
            for (int32_t i = island.bodyStart; i < b; ++i)
            {
                if (groupBodies[i]->type == kStaticBody)
                    ClearFlag(*groupBodies[i], kBodyInIsland);
            }

            // The cost covers the whole group so far, not just the new island. With scales of 1,
            // 10 and 10, a group of 20 bodies, 30 contacts and 2 joints costs 20 + 300 + 20 = 340.
            // The test comes after a complete island, so no island is split and a group may exceed
            // the threshold.
            const int64_t cost = static_cast<int64_t>(b) * options.islandSolverBodyCostScale +
                                 static_cast<int64_t>(c) * options.islandSolverContactCostScale +
                                 static_cast<int64_t>(j) * options.islandSolverJointCostScale;
            if (cost >= options.islandSolverCostThreshold)
                launch();
        }
        // Launches what is left over, however small its cost.
        if (b > 0)
            launch();
    }

    // Every group is waited for, reported and put to sleep in creation order.
    for (b2IslandGroup* group : groups)
        group->Wait();
    // This is a second loop because Finish stops bodies and calls the listener, which must not
    // happen while another group's jobs are still running.
    for (b2IslandGroup* group : groups)
    {
        const int32_t faults = group->orderFaults.load(std::memory_order_relaxed);
        if (faults > 0)
        {
            islandChainOrderFaults += faults;
            ErrorStringMsg("2D island group: %d jobs started before the task before them finished", faults);
        }
        group->Finish(contacts.listener);
        // The group was built with placement new, so its destructor is called by hand, giving back
        // rows and dispatcher before the memory goes.
        group->~b2IslandGroup();
        b2SolverFree(group, kMemTempJobAlloc);
    }
    groups.clear();

    // Pops in reverse push order. A failed push left no entry on the stack, so its null pointer is
    // skipped.
    if (stack != nullptr)
        stackAllocator.Pop(stack);
    if (recordBuffer != nullptr)
        stackAllocator.Pop(recordBuffer);
    if (velocityBuffer != nullptr)
        stackAllocator.Pop(velocityBuffer);
    if (positionBuffer != nullptr)
        stackAllocator.Pop(positionBuffer);
    if (jointBuffer != nullptr)
        stackAllocator.Pop(jointBuffer);
    if (contactBuffer != nullptr)
        stackAllocator.Pop(contactBuffer);
    if (bodyBuffer != nullptr)
        stackAllocator.Pop(bodyBuffer);
    if (!usable)
        return;

    // Shapes are brought up to date with the moved bodies first, so that the search for new
    // contacts sees where they are now.
    SynchronizeShapesParallel();
    FindNewContactsParallel();
}

} // namespace Solver2D
