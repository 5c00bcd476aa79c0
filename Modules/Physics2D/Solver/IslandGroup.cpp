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

namespace Solver2D
{

namespace
{
void RunRangedBatch(void* userData, unsigned index)
{
    static_cast<b2BatchRangedTask*>(userData)->Execute(static_cast<int32_t>(index));
}

void RunSingle(void* userData)
{
    static_cast<b2BatchTask*>(userData)->Execute();
}

template <class T>
T* PushArray(b2FrameStackAllocator& allocator, int64_t count)
{
    const int64_t bytes = (static_cast<int64_t>(sizeof(T)) * std::max<int64_t>(count, 0) + 7) & ~int64_t(7);
    if (bytes > INT32_MAX)
        return nullptr;
    return static_cast<T*>(allocator.Push(static_cast<int32_t>(bytes)));
}

template <class T>
bool SameBits(const T& a, const T& b)
{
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

b2BatchRangedTask::b2BatchRangedTask(b2IslandGroup* group_, int32_t minPerJob_)
    : group(group_), minPerJob(std::max(minPerJob_, 1))
{
}

JobFence b2BatchRangedTask::Schedule(JobFence dependency)
{
    const int32_t n = ItemCount();
    batchCount = 0;
    if (n < 1)
        return dependency;
    JobFenceClear(fence);
    batchCount = ConfigureJobBatches(ranges, static_cast<size_t>(n), static_cast<size_t>(minPerJob));
    if (batchCount < 1)
        return dependency;
    JobBatchDispatcherScheduleJob(group->dispatcher, fence, RunRangedBatch, this,
                                  static_cast<unsigned>(batchCount), nullptr, dependency);
    return fence;
}

JobFence b2BatchTask::Schedule(JobFence dependency)
{
    if (!Wanted())
        return dependency;
    JobFenceClear(fence);
    ScheduleJobWithDependency(group->dispatcher, fence, RunSingle, this, dependency);
    return fence;
}

b2SolveDiscreteIslandVelocitiesTask::b2SolveDiscreteIslandVelocitiesTask(b2IslandGroup* group_)
    : b2BatchRangedTask(group_, ReadJobOptions().islandSolverBodiesPerJob)
{
}

int32_t b2SolveDiscreteIslandVelocitiesTask::ItemCount() const
{
    return group->bodyCount;
}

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

void b2SolveIslandConstraintsTask::Execute()
{
    b2IslandGroup& g = *group;
    for (b2IslandRange& island : g.islands)
    {
        b2IslandConstraints constraints;
        constraints.world = g.world;
        constraints.stackAllocator = g.stackAllocator;
        constraints.contacts = g.contacts + island.contactStart;
        constraints.contactCount = island.contactCount;
        constraints.joints = g.joints + island.jointStart;
        constraints.jointCount = island.jointCount;
        constraints.positions = g.positions;
        constraints.velocities = g.velocities;
        constraints.bodyStart = island.bodyStart;
        constraints.bodyCount = island.bodyCount;
        constraints.records = g.postSolveRecords != nullptr ? g.postSolveRecords + island.contactStart : nullptr;
        island.positionSolved = b2SolveIslandConstraints(constraints, g.step);
        island.recordCount = constraints.recordCount;
    }
}

b2SolveDiscreteIslandWritePosesTask::b2SolveDiscreteIslandWritePosesTask(b2IslandGroup* group_)
    : b2BatchRangedTask(group_, ReadJobOptions().islandSolverBodiesPerJob)
{
}

int32_t b2SolveDiscreteIslandWritePosesTask::ItemCount() const
{
    return group->bodyCount;
}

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

bool b2SolveDiscreteIslandBodySleepTask::Wanted() const
{
    return group->allowSleep && group->bodyCount > 0;
}

void b2SolveDiscreteIslandBodySleepTask::Execute()
{
    b2IslandGroup& g = *group;
    for (b2IslandRange& island : g.islands)
        island.restedLongEnough = b2IslandRestedLongEnough(g.bodies + island.bodyStart, island.bodyCount, g.step.dt);
}

b2IslandGroup::b2IslandGroup(int32_t bodyCount_, int32_t contactCount_, int32_t jointCount_, b2RigidBody** bodies_,
                             b2Contact** contacts_, b2Joint** joints_, b2SolverPosition* positions_,
                             b2SolverVelocity* velocities_, b2PostSolveRecord* records_, const b2StepInfo& step_,
                             b2PhysicsWorld* world_, dynamic_array<b2IslandRange>&& islands_,
                             b2FrameStackAllocator* lane)
    : gravity(&world_->gravity), bodies(bodies_), contacts(contacts_), joints(joints_), positions(positions_),
      velocities(velocities_), postSolveRecords(records_), step(step_), bodyCount(bodyCount_),
      jointCount(jointCount_), contactCount(contactCount_), allowSleep(world_->allowSleep), world(world_),
      islands(std::move(islands_)), stackAllocator(lane), velocitiesTask(this), constraintsTask(this),
      writePosesTask(this), sleepTask(this)
{
    JobBatchDispatcherInit(dispatcher, JobBatchFlags::kNoDefaultDependency, kJobBatchNeverAutoSubmit);
}

b2IslandGroup::~b2IslandGroup()
{
    JobBatchDispatcherTeardown(dispatcher);
}

void b2IslandGroup::Launch(JobFence laneDependency)
{
    for (int32_t i = 0; i < contactCount; ++i)
    {
        b2Contact* contact = contacts[i];
        contact->solverIndexA = contact->bodyShapeA->body->islandIndex;
        contact->solverIndexB = contact->bodyShapeB->body->islandIndex;
    }
    for (int32_t i = 0; i < jointCount; ++i)
    {
        b2Joint* joint = joints[i];
        joint->solverIndexA = joint->bodyA->islandIndex;
        joint->solverIndexB = joint->bodyB->islandIndex;
    }
    for (int32_t i = 0; i < bodyCount; ++i)
        bodies[i]->islandIndex = -1;

    JobFence last = laneDependency;
    last = velocitiesTask.Schedule(last);
    last = constraintsTask.Schedule(last);
    last = writePosesTask.Schedule(last);
    last = sleepTask.Schedule(last);
    fence = last;
    JobBatchDispatcherKick(dispatcher);
}

void b2IslandGroup::Wait()
{
    SyncFence(fence);
}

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
        if (!allowSleep || !island.restedLongEnough || !island.positionSolved)
            continue;
        for (int32_t i = island.bodyStart; i < island.bodyStart + island.bodyCount; ++i)
        {
            b2RigidBody& body = *bodies[i];
            if (body.type == kStaticBody)
                continue;
            ClearFlag(body, kBodyAwake);
            b2StopBody(body);
        }
    }
}

b2IslandGroupSize b2PhysicsWorld::GetIslandGroupSize(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= islandGroupSizes.size())
        return {};
    return islandGroupSizes[index];
}

void b2PhysicsWorld::SolveDiscreteParallel(const b2StepInfo& step)
{
    ClearIslandFlagsParallel();
    islandGroupSizes.clear();

    const b2SolverJobOptions options = ReadJobOptions();
    const int64_t contactTotal =
        static_cast<int64_t>(contacts.contacts.size()) + static_cast<int64_t>(contacts.bulletContacts.size());
    // A static body repeats only in a group other than its first, and each repetition is due to a
    // contact or a joint, so these capacities are never reached.
    const int64_t bodyCapacity = static_cast<int64_t>(bodyCount) + contactTotal + jointCount;
    // A static body may be pushed once per island of a group, so the stack gets the same room.
    const int64_t stackCapacity = bodyCapacity;

    b2RigidBody** bodyBuffer = PushArray<b2RigidBody*>(stackAllocator, std::max<int64_t>(bodyCapacity, 1));
    b2Contact** contactBuffer = PushArray<b2Contact*>(stackAllocator, std::max<int64_t>(contactTotal, 1));
    b2Joint** jointBuffer = PushArray<b2Joint*>(stackAllocator, std::max(jointCount, 1));
    b2SolverPosition* positionBuffer =
        PushArray<b2SolverPosition>(stackAllocator, std::max<int64_t>(bodyCapacity, 1));
    b2SolverVelocity* velocityBuffer =
        PushArray<b2SolverVelocity>(stackAllocator, std::max<int64_t>(bodyCapacity, 1));
    // One impulse record per contact, in the contact buffer's order, when there is a listener.
    b2PostSolveRecord* recordBuffer = contacts.listener != nullptr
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

        auto dropCurrent = [&]() {
            // Logged by the memory manager; these islands stay unsolved this step.
            for (int32_t i = 0; i < b; ++i)
                bodyBuffer[bodyBase + i]->islandIndex = -1;
            islands.clear();
            bodyBase += b;
            contactBase += c;
            jointBase += j;
            b = c = j = 0;
        };
        auto launch = [&]() {
            const size_t lane = groups.size() % static_cast<size_t>(laneCount);
            while (islandGroupLanes.size() <= lane)
            {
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
            void* memory = islandGroupLanes.size() > lane ? b2SolverAlloc(sizeof(b2IslandGroup), kMemTempJobAlloc)
                                                          : nullptr;
            if (memory == nullptr)
            {
                dropCurrent();
                return;
            }
            auto* group = new (memory) b2IslandGroup(
                b, c, j, bodyBuffer + bodyBase, contactBuffer + contactBase, jointBuffer + jointBase,
                positionBuffer + bodyBase, velocityBuffer + bodyBase,
                recordBuffer != nullptr ? recordBuffer + contactBase : nullptr, step, this, std::move(islands),
                islandGroupLanes[lane]);
            islandGroupSizes.push_back({static_cast<int32_t>(group->islands.size()), b, c, j});
            islands = dynamic_array<b2IslandRange>(kMemTempJobAlloc);
            // The lane's previous group finishes before this one's rows go on the same allocator.
            const JobFence after = groups.size() >= static_cast<size_t>(laneCount)
                                       ? groups[groups.size() - static_cast<size_t>(laneCount)]->fence
                                       : JobFence();
            group->Launch(after);
            groups.push_back(group);
            bodyBase += b;
            contactBase += c;
            jointBase += j;
            b = c = j = 0;
        };

        for (size_t seedIndex = 0; seedIndex < movingBodies.size(); ++seedIndex)
        {
            b2RigidBody* seed = movingBodies[seedIndex];
            const uint16_t needed = kBodyAwake | kBodyActive;
            if ((seed->flags & needed) != needed || (seed->flags & kBodyInIsland) != 0)
                continue;

            b2RigidBody** groupBodies = bodyBuffer + bodyBase;
            b2Contact** groupContacts = contactBuffer + contactBase;
            b2Joint** groupJoints = jointBuffer + jointBase;
            const int64_t bodyRoom = bodyCapacity - bodyBase;
            const int64_t contactRoom = contactTotal - contactBase;
            const int64_t jointRoom = static_cast<int64_t>(jointCount) - jointBase;

            b2IslandRange island;
            island.bodyStart = b;
            island.contactStart = c;
            island.jointStart = j;

            int64_t stackCount = 0;
            stack[stackCount++] = seed;
            seed->flags |= kBodyInIsland;
            while (stackCount > 0)
            {
                b2RigidBody* body = stack[--stackCount];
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
                    body->islandIndex = b;
                    groupBodies[b++] = body;
                }
                b2WakeBody(*body);
                for (b2ContactLink* link = body->contactList; link != nullptr; link = link->next)
                {
                    b2Contact* contact = link->contact;
                    if ((contact->flags & kContactIsland) != 0 || !contact->IsTouching() || !contact->IsEnabled())
                        continue;
                    if (IsSensorContact(*contact))
                        continue;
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
            for (int32_t i = island.bodyStart; i < b; ++i)
            {
                if (groupBodies[i]->type == kStaticBody)
                    ClearFlag(*groupBodies[i], kBodyInIsland);
            }

            const int64_t cost = static_cast<int64_t>(b) * options.islandSolverBodyCostScale +
                                 static_cast<int64_t>(c) * options.islandSolverContactCostScale +
                                 static_cast<int64_t>(j) * options.islandSolverJointCostScale;
            if (cost >= options.islandSolverCostThreshold)
                launch();
        }
        if (b > 0)
            launch();
    }

    // Every group is waited for, reported and put to sleep in creation order.
    for (b2IslandGroup* group : groups)
        group->Wait();
    for (b2IslandGroup* group : groups)
    {
        group->Finish(contacts.listener);
        group->~b2IslandGroup();
        b2SolverFree(group, kMemTempJobAlloc);
    }
    groups.clear();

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

    SynchronizeShapesParallel();
    FindNewContactsParallel();
}

} // namespace Solver2D
