#include "Modules/Physics2D/Solver/RangedTask.h"

#include "Modules/Physics2D/Solver/BodyRecords.h"
#include "Modules/Physics2D/Solver/Contact.h"
#include "Modules/Physics2D/Solver/PhysicsWorld.h"
#include "Modules/Physics2D/Solver/SolverSettings.h"
#include "Runtime/Jobs/JobQueue.h"

namespace Solver2D
{

namespace
{
void RunOneBatch(void* userData, unsigned index)
{
    static_cast<b2RangedTask*>(userData)->Execute(static_cast<int32_t>(index));
}
} // namespace

bool b2RangedTask::RunBatches(b2RangedTask& task, bool wait)
{
    const int32_t n = task.ItemCount();
    task.batchCount = 0;
    if (n < 1)
        return false;
    task.batchCount =
        ConfigureJobBatches(task.ranges, static_cast<size_t>(n), static_cast<size_t>(task.minPerJob));
    if (task.batchCount < 1)
        return false;
    ScheduleJobForEach(task.fence, RunOneBatch, &task, static_cast<unsigned>(task.batchCount), nullptr);
    if (wait)
        task.Wait();
    return true;
}

void b2RangedTask::Wait()
{
    if (batchCount > 0)
        SyncFence(fence);
}

b2ClearBodyForcesTask::b2ClearBodyForcesTask(b2PhysicsWorld* world_, b2RigidBody** items_, int32_t count_)
    : b2RangedTask(world_, ReadJobOptions().clearBodyForcesPerJob), items(items_), count(count_)
{
}

void b2ClearBodyForcesTask::Execute(int32_t batch)
{
    const JobBatchRange& range = ranges[batch];
    for (uint32_t i = range.start; i < range.start + range.count; ++i)
    {
        items[i]->force = {};
        items[i]->torque = 0.0f;
    }
}

b2ClearFlagsTask::b2ClearFlagsTask(b2PhysicsWorld* world_, void** items_, int32_t count_)
    : b2RangedTask(world_, ReadJobOptions().clearFlagsPerJob), items(items_), count(count_)
{
}

b2ClearBodyIslandFlagsTask::b2ClearBodyIslandFlagsTask(b2PhysicsWorld* world_, b2RigidBody** items_,
                                                       int32_t count_)
    : b2ClearFlagsTask(world_, reinterpret_cast<void**>(items_), count_)
{
}

void b2ClearBodyIslandFlagsTask::Execute(int32_t batch)
{
    const JobBatchRange& range = ranges[batch];
    for (uint32_t i = range.start; i < range.start + range.count; ++i)
    {
        auto* body = static_cast<b2RigidBody*>(items[i]);
        body->flags = static_cast<uint16_t>(body->flags & ~(kBodyInIsland | kBodyHoldAsleep));
    }
}

b2ClearContactIslandFlagsTask::b2ClearContactIslandFlagsTask(b2PhysicsWorld* world_, b2Contact** items_,
                                                             int32_t count_)
    : b2ClearFlagsTask(world_, reinterpret_cast<void**>(items_), count_)
{
}

void b2ClearContactIslandFlagsTask::Execute(int32_t batch)
{
    const JobBatchRange& range = ranges[batch];
    for (uint32_t i = range.start; i < range.start + range.count; ++i)
        static_cast<b2Contact*>(items[i])->flags &= ~kContactIsland;
}

b2UpdateTriggerContactsTask::b2UpdateTriggerContactsTask(b2PhysicsWorld* world_, b2Contact** items_,
                                                         int32_t count_)
    : b2RangedTask(world_, ReadJobOptions().updateTriggerContactsPerJob), items(items_), count(count_)
{
    for (dynamic_array<b2Contact*>& list : gathered)
        list = dynamic_array<b2Contact*>(kMemTempJobAlloc);
}

void b2UpdateTriggerContactsTask::Execute(int32_t batch)
{
    const JobBatchRange& range = ranges[batch];
    dynamic_array<b2Contact*>& list = gathered[batch];
    list.clear();
    for (uint32_t i = range.start; i < range.start + range.count; ++i)
    {
        b2Contact* contact = items[i];
        if (!contact->IsEnabled())
            continue;
        if (!contact->bodyShapeA->isSensor && !contact->bodyShapeB->isSensor)
            continue;
        const b2RigidBody& bodyA = *contact->bodyShapeA->body;
        const b2RigidBody& bodyB = *contact->bodyShapeB->body;
        const bool activeA = bodyA.IsAwake() && bodyA.type != kStaticBody;
        const bool activeB = bodyB.IsAwake() && bodyB.type != kStaticBody;
        if (activeA || activeB)
            list.push_back(contact);
    }
}

void b2UpdateTriggerContactsTask::RefreshGathered()
{
    for (int32_t b = 0; b < batchCount; ++b)
    {
        for (b2Contact* contact : gathered[b])
            contact->Refresh(world->contacts.listener);
        gathered[b].clear();
    }
}

} // namespace Solver2D
