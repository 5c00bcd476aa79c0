// The world's phases on the job system: each starts its tasks without waiting, does what only the
// calling thread may do meanwhile, then waits for every task it started.

#include "Modules/Physics2D/Solver/Contact.h"
#include "Modules/Physics2D/Solver/IslandSolver.h"
#include "Modules/Physics2D/Solver/Joint.h"
#include "Modules/Physics2D/Solver/PhysicsWorld.h"
#include "Modules/Physics2D/Solver/RangedTask.h"
#include "Modules/Physics2D/Solver/SolverSettings.h"
#include "Runtime/Jobs/JobQueue.h"

namespace Solver2D
{

// Needs both the option and a job queue. It is asked again on each call, so a changed option takes
// effect at the next phase that checks.
bool b2PhysicsWorld::UsesJobs()
{
    return ReadJobOptions().useMultithreading && GetJobQueue() != nullptr;
}

void b2PhysicsWorld::ClearForcesParallel()
{
    b2ClearBodyForcesTask moving(this, movingBodies.data(), static_cast<int32_t>(movingBodies.size()));
    b2ClearBodyForcesTask fixed(this, staticBodies.data(), static_cast<int32_t>(staticBodies.size()));
    // Both tasks are started before either is waited for, so the two lists can be cleared at the
    // same time. The waits keep the function from returning while its jobs still run.
    b2RangedTask::RunBatches(moving, false);
    b2RangedTask::RunBatches(fixed, false);
    moving.Wait();
    fixed.Wait();
}

void b2PhysicsWorld::ClearIslandFlagsParallel()
{
    b2ClearBodyIslandFlagsTask moving(this, movingBodies.data(), static_cast<int32_t>(movingBodies.size()));
    b2ClearBodyIslandFlagsTask fixed(this, staticBodies.data(), static_cast<int32_t>(staticBodies.size()));
    b2ClearContactIslandFlagsTask touching(this, contacts.contacts.data(),
                                           static_cast<int32_t>(contacts.contacts.size()));
    b2ClearContactIslandFlagsTask bullets(this, contacts.bulletContacts.data(),
                                          static_cast<int32_t>(contacts.bulletContacts.size()));
    b2RangedTask* tasks[] = {&moving, &fixed, &touching, &bullets};
    for (b2RangedTask* task : tasks)
        b2RangedTask::RunBatches(*task, false);
    // The joints form a linked list, which cannot be cut into index ranges as the arrays above
    // can, so the calling thread walks it while the jobs are busy.
    for (b2Joint* joint = jointList; joint != nullptr; joint = joint->next)
        joint->inIsland = false;
    for (b2RangedTask* task : tasks)
        task->Wait();
}

void b2PhysicsWorld::CollideParallel()
{
    if (contacts.contacts.empty() && contacts.bulletContacts.empty())
        return;
    b2ContactsCollideTask touching(this, contacts.contacts.data(),
                                   static_cast<int32_t>(contacts.contacts.size()));
    b2ContactsCollideTask bullets(this, contacts.bulletContacts.data(),
                                  static_cast<int32_t>(contacts.bulletContacts.size()));
    b2RangedTask::RunBatches(touching, false);
    b2RangedTask::RunBatches(bullets, false);
    // Both tasks finish before either's effects: their jobs read awake flags that waking changes.
    touching.Wait();
    bullets.Wait();
    // The deferred effects run on the calling thread, touching contacts first and bullets second,
    // which keeps the order of the two groups fixed however the jobs were scheduled.
    touching.ApplyDeferred(contacts.contacts);
    bullets.ApplyDeferred(contacts.bulletContacts);
}

void b2PhysicsWorld::SynchronizeShapesParallel()
{
    if (movingBodies.empty())
        return;
    b2SynchronizeFixturesTask task(this, movingBodies.data(), static_cast<int32_t>(movingBodies.size()));
    // Passing true makes the call wait for its batches, so Merge starts from complete results
    // without a separate Wait.
    b2RangedTask::RunBatches(task, true);
    task.Merge(ReadJobOptions().useConsistencySorting);
}

void b2PhysicsWorld::SynchronizeImpactIslandParallel(b2RigidBody* const* islandBodies, int32_t islandBodyCount)
{
    // The dynamic bodies (the only ones whose proxies follow a sub-step), still flagged in the island.
    b2RigidBody* dynamicBodies[64];
    // Islands of up to 64 bodies use the array on the call stack; the 65th body moves the list to
    // temporary memory. The size is taken from the whole island, an upper bound, because the
    // dynamic bodies have not been counted yet.
    dynamic_array<b2RigidBody*> many(kMemTempJobAlloc);
    b2RigidBody** items = dynamicBodies;
    if (islandBodyCount > 64)
    {
        if (!many.resize(static_cast<size_t>(islandBodyCount)))
            return;
        items = many.data();
    }
    int32_t dynamicCount = 0;
    for (int32_t i = 0; i < islandBodyCount; ++i)
    {
        // Packs the dynamic bodies to the front in island order: dynamic, static, dynamic gives
        // two entries and a count of 2.
        if (islandBodies[i]->type == kDynamicBody)
            items[dynamicCount++] = islandBodies[i];
    }
    if (dynamicCount > 0)
    {
        b2SynchronizeContinuousFixturesTask task(this, items, dynamicCount);
        b2RangedTask::RunBatches(task, true);
        task.Merge(ReadJobOptions().useConsistencySorting);
    }
    // The flags on the calling thread: a contact may be reached from two of the island's bodies.
    for (int32_t i = 0; i < islandBodyCount; ++i)
    {
        b2RigidBody* body = islandBodies[i];
        // Every body of the island loses its flag, static ones included, and only after the task
        // above has finished with the flagged bodies.
        body->flags = static_cast<uint16_t>(body->flags & ~kBodyInIsland);
        if (body->type != kDynamicBody)
            continue;
        // The body has moved, so a time of impact stored in its contacts no longer holds and must
        // be computed anew. Reaching a contact from both of its bodies clears the same bits twice,
        // with the same result.
        for (b2ContactLink* link = body->contactList; link != nullptr; link = link->next)
            link->contact->flags &= ~(kContactIsland | kContactImpactValid);
    }
}

// False means that nothing has been integrated and the caller still has to do it; true means that
// all the batches have finished.
bool b2IslandSolver::IntegrateImpactParallel(float dt)
{
    if (!b2PhysicsWorld::UsesJobs())
        return false;
    b2SolveContinuousIslandIntegrationPositionsTask task(world, bodies, positions, velocities, bodyCount, dt);
    // An island that fits into a single job gains nothing from being handed out, so a count equal
    // to minPerJob is refused as well.
    if (bodyCount <= task.minPerJob)
        return false;
    b2RangedTask::RunBatches(task, true);
    return true;
}

void b2PhysicsWorld::FindNewContactsParallel()
{
    b2FindNewContactsTask task(this);
    // The task itself knows how much there is to search; with no items neither the batches nor the
    // merge are needed.
    if (task.ItemCount() == 0)
        return;
    b2RangedTask::RunBatches(task, true);
    // Runs on the calling thread after the batches are complete, so what the separate jobs found
    // is brought together in one place.
    task.MergeNewContacts(ReadJobOptions().useConsistencySorting);
}

void b2PhysicsWorld::FindNewContacts()
{
    // The choice between the job path and the serial search is made afresh on each call.
    if (UsesJobs())
        FindNewContactsParallel();
    else
        contacts.FindNewContacts();
}

void b2PhysicsWorld::RefreshTriggersParallel()
{
    b2UpdateTriggerContactsTask touching(this, contacts.contacts.data(),
                                         static_cast<int32_t>(contacts.contacts.size()));
    b2UpdateTriggerContactsTask bullets(this, contacts.bulletContacts.data(),
                                        static_cast<int32_t>(contacts.bulletContacts.size()));
    b2RangedTask::RunBatches(touching, false);
    b2RangedTask::RunBatches(bullets, false);
    touching.Wait();
    // The jobs only gather; the refresh of what a task gathered happens on the calling thread,
    // after that task's own Wait.
    touching.RefreshGathered();
    bullets.Wait();
    bullets.RefreshGathered();
}

} // namespace Solver2D
