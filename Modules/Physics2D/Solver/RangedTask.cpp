/*
 * Splits loops over bodies, contacts and proxies into batches that run as jobs. RunBatches fills
 * the ranges and schedules one Execute per batch; an Execute handles its own range and puts what
 * it cannot apply in parallel into per-batch lists or contact flags. After the fence is synced,
 * RefreshGathered, ApplyDeferred, Merge or MergeNewContacts applies those results on the calling
 * thread, where contacts are made or destroyed, proxies shifted and listeners called. A task
 * therefore has to outlive its jobs, and its results may be read only after Wait.
 */
#include "Modules/Physics2D/Solver/RangedTask.h"

#include <algorithm>

#include "Modules/Physics2D/Solver/BodyRecords.h"
#include "Modules/Physics2D/Solver/Contact.h"
#include "Modules/Physics2D/Solver/ContactFilter.h"
#include "Modules/Physics2D/Solver/ContactListener.h"
#include "Modules/Physics2D/Solver/IslandSolver.h"
#include "Modules/Physics2D/Solver/PhysicsWorld.h"
#include "Modules/Physics2D/Solver/Shape.h"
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

// Returns whether jobs were scheduled. With wait false the caller must call Wait before using the
// results or letting the task go, since the jobs hold a pointer to it.
bool b2RangedTask::RunBatches(b2RangedTask& task, bool wait)
{
    const int32_t n = task.ItemCount();
    // Reset before the early returns, so that Wait and the merge loops, which go by batchCount,
    // find nothing to do when no job was scheduled.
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

// The array of body pointers is passed on as void** so that one base can hold bodies or contacts.
// Execute casts each element back, so the array must really hold b2RigidBody pointers.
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

b2ClearContinuousFlagsTask::b2ClearContinuousFlagsTask(b2PhysicsWorld* world_, void** items_, int32_t count_)
    : b2RangedTask(world_, ReadJobOptions().clearFlagsPerJob), items(items_), count(count_)
{
}

b2ClearContinuousBodyIslandFlagsTask::b2ClearContinuousBodyIslandFlagsTask(b2PhysicsWorld* world_,
                                                                           b2RigidBody** items_, int32_t count_)
    : b2ClearContinuousFlagsTask(world_, reinterpret_cast<void**>(items_), count_)
{
}

void b2ClearContinuousBodyIslandFlagsTask::Execute(int32_t batch)
{
    const JobBatchRange& range = ranges[batch];
    for (uint32_t i = range.start; i < range.start + range.count; ++i)
    {
        auto* body = static_cast<b2RigidBody*>(items[i]);
        body->flags = static_cast<uint16_t>(body->flags & ~(kBodyInIsland | kBodyHoldAsleep));
        body->sweep.startFraction = 0.0f;
        body->islandIndex = -1;
    }
}

b2ClearContinuousContactIslandFlagsTask::b2ClearContinuousContactIslandFlagsTask(b2PhysicsWorld* world_,
                                                                                 b2Contact** items_, int32_t count_)
    : b2ClearContinuousFlagsTask(world_, reinterpret_cast<void**>(items_), count_)
{
}

void b2ClearContinuousContactIslandFlagsTask::Execute(int32_t batch)
{
    const JobBatchRange& range = ranges[batch];
    for (uint32_t i = range.start; i < range.start + range.count; ++i)
    {
        auto* contact = static_cast<b2Contact*>(items[i]);
        // The solver indices, impact count and impact time are reset together with the valid flag,
        // so an impact found earlier is not taken for a current one.
        contact->solverIndexA = contact->solverIndexB = -1;
        contact->flags &= ~(kContactIsland | kContactImpactValid);
        contact->impactCount = 0;
        contact->impactTime = 1.0f;
    }
}

b2SolveContinuousIslandIntegrationPositionsTask::b2SolveContinuousIslandIntegrationPositionsTask(
    b2PhysicsWorld* world_, b2RigidBody** bodies_, b2SolverPosition* positions_, b2SolverVelocity* velocities_,
    int32_t count_, float dt_)
    : b2RangedTask(world_, ReadJobOptions().islandSolverBodiesPerJob), bodies(bodies_), positions(positions_),
      velocities(velocities_), count(count_), dt(dt_)
{
}

void b2SolveContinuousIslandIntegrationPositionsTask::Execute(int32_t batch)
{
    const JobBatchRange& range = ranges[batch];
    // The pointers are shifted to the range, while the loop below indexes the full arrays, so
    // bodies, positions and velocities must share one order. A range with start 64 and count 32
    // integrates elements 64 to 95. The write-back comes second because it passes on the
    // integrated values.
    b2IntegrateSolverPositions(positions + range.start, velocities + range.start,
                               static_cast<int32_t>(range.count), dt);
    for (uint32_t i = range.start; i < range.start + range.count; ++i)
        b2WriteBackBody(*bodies[i], positions[i], velocities[i]);
}

b2UpdateTriggerContactsTask::b2UpdateTriggerContactsTask(b2PhysicsWorld* world_, b2Contact** items_,
                                                         int32_t count_)
    : b2RangedTask(world_, ReadJobOptions().updateTriggerContactsPerJob), items(items_), count(count_)
{
    for (dynamic_array<b2Contact*>& list : gathered)
        list = dynamic_array<b2Contact*>(kMemTempJobAlloc);
}

// Picks the sensor contacts that need a refresh but does not refresh them, because Refresh takes
// the listener and is left to RefreshGathered. A contact is kept when it is enabled, has a sensor
// on at least one side and has an awake, non-static body.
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

// Has to run after Wait. The batches are walked in index order, so the order of refreshes does not
// depend on which job ended first.
void b2UpdateTriggerContactsTask::RefreshGathered()
{
    for (int32_t b = 0; b < batchCount; ++b)
    {
        for (b2Contact* contact : gathered[b])
            contact->Refresh(world->contacts.listener);
        gathered[b].clear();
    }
}

namespace
{
bool IsFiniteBounds(const b2Bounds& b)
{
    return IsFinite(b.lower) && IsFinite(b.upper);
}

// An awake static body does not count, so a sleeping dynamic body resting on static ground is
// inactive.
bool EitherBodyActive(const b2Contact& contact)
{
    const b2RigidBody& bodyA = *contact.bodyShapeA->body;
    const b2RigidBody& bodyB = *contact.bodyShapeB->body;
    return (bodyA.IsAwake() && bodyA.type != kStaticBody) || (bodyB.IsAwake() && bodyB.type != kStaticBody);
}

// The strict separation of the two proxies' fat boxes.
bool FatBoundsApart(const b2ContactTracker& tracker, const b2Contact& contact)
{
    const b2BodyShape* shapeA = contact.bodyShapeA;
    const b2BodyShape* shapeB = contact.bodyShapeB;
    const b2Bounds& a = tracker.broadPhase.GetFatBounds(shapeA->proxies[contact.childIndexA].proxyId);
    const b2Bounds& b = tracker.broadPhase.GetFatBounds(shapeB->proxies[contact.childIndexB].proxyId);
    // Boxes that just touch are not apart: with a.upper.x = 2 and b.lower.x = 2 the difference is
    // 0, and the contact is kept.
    return b.lower.x - a.upper.x > 0.0f || b.lower.y - a.upper.y > 0.0f || a.lower.x - b.upper.x > 0.0f ||
           a.lower.y - b.upper.y > 0.0f;
}
} // namespace

b2ContactsCollideTask::b2ContactsCollideTask(b2PhysicsWorld* world_, b2Contact** items_, int32_t count_)
    : b2RangedTask(world_, ReadJobOptions().collideContactsPerJob), items(items_), count(count_)
{
}

// Decides what should happen to each contact and notes it as flags on that contact for
// ApplyDeferred. Contacts in different batches can share a body, so waking bodies, calling the
// listener and destroying contacts are left to the calling thread.
void b2ContactsCollideTask::Execute(int32_t batch)
{
    const b2ContactTracker& tracker = world->contacts;
    const bool reports = tracker.listener != nullptr;
    const JobBatchRange& range = ranges[batch];
    for (uint32_t i = range.start; i < range.start + range.count; ++i)
    {
        b2Contact* contact = items[i];
        contact->flags &= ~(kContactPendingMask | kContactCollideSkipped);
        b2BodyShape* shapeA = contact->bodyShapeA;
        b2BodyShape* shapeB = contact->bodyShapeB;
        // Filtering comes before the activity test, so a contact that is now rejected gets
        // released even when both bodies are asleep.
        if ((contact->flags & kContactRefilter) != 0)
        {
            if (!shapeB->body->CanCollideWith(*shapeA->body) ||
                (tracker.filter != nullptr && !tracker.filter->AcceptContact(*shapeA, *shapeB)))
            {
                contact->flags |= kContactReleasePending;
                continue;
            }
            contact->flags &= ~kContactRefilter;
        }
        if (!EitherBodyActive(*contact))
        {
            contact->flags |= kContactCollideSkipped;
            continue;
        }
        if (FatBoundsApart(tracker, *contact))
        {
            contact->flags |= kContactReleasePending;
            continue;
        }
        contact->RefreshDeferred(reports);
    }
}

void b2ContactsCollideTask::ApplyDeferred(dynamic_array<b2Contact*>& array)
{
    b2ContactTracker& tracker = world->contacts;
    // The walk is bounded by the number of contacts the jobs covered, not by the current size,
    // since contacts appended during callbacks were not examined by them. The size check also ends
    // it if the array has become shorter.
    int32_t remaining = count;
    int32_t i = 0;
    while (i < remaining && static_cast<size_t>(i) < array.size())
    {
        b2Contact* contact = array[i];
        // The marks are copied and cleared first, because the contact may be destroyed below and a
        // listener should not see leftover marks.
        const uint32_t marks = contact->flags & (kContactPendingMask | kContactCollideSkipped);
        contact->flags &= ~(kContactPendingMask | kContactCollideSkipped);
        if ((marks & kContactReleasePending) != 0)
        {
            tracker.DestroyContact(contact);
            // The index stays put while remaining drops, which relies on DestroyContact taking the
            // entry out of the array and another one filling its place. With 5 contacts and i = 2,
            // index 2 is examined again and the end moves to 4.
            --remaining;
            continue;
        }
        if ((marks & kContactCollideSkipped) != 0)
        {
            // Both bodies were at rest when the job looked; an earlier contact may have woken one.
            if (EitherBodyActive(*contact))
            {
                if (FatBoundsApart(tracker, *contact))
                {
                    tracker.DestroyContact(contact);
                    --remaining;
                    continue;
                }
                contact->Refresh(tracker.listener);
            }
            ++i;
            continue;
        }
        if ((marks & kContactWakePending) != 0)
        {
            b2WakeBody(*contact->bodyShapeA->body);
            b2WakeBody(*contact->bodyShapeB->body);
        }
        if (tracker.listener != nullptr)
        {
            if ((marks & kContactBeginPending) != 0)
                tracker.listener->OnContactBegin(*contact);
            // Events go out in a fixed order: begin, pre-solve, end. Pre-solve passes the previous
            // manifold, so the listener can compare it with the contact's current one.
            if ((marks & kContactPreSolvePending) != 0)
                tracker.listener->OnPreSolve(*contact, contact->previousManifold.manifold);
            if ((marks & kContactEndPending) != 0)
                tracker.listener->OnContactEnd(*contact);
        }
        ++i;
    }
}

b2SynchronizeFixturesTask::b2SynchronizeFixturesTask(b2PhysicsWorld* world_, b2RigidBody** items_,
                                                     int32_t count_)
    : b2SynchronizeFixturesTask(world_, items_, count_, ReadJobOptions().syncDiscreteFixturesPerJob)
{
}

b2SynchronizeContinuousFixturesTask::b2SynchronizeContinuousFixturesTask(b2PhysicsWorld* world_,
                                                                         b2RigidBody** items_, int32_t count_)
    : b2SynchronizeFixturesTask(world_, items_, count_, ReadJobOptions().syncContinuousFixturesPerJob)
{
}

b2SynchronizeFixturesTask::b2SynchronizeFixturesTask(b2PhysicsWorld* world_, b2RigidBody** items_,
                                                     int32_t count_, int32_t minPerJob_)
    : b2RangedTask(world_, minPerJob_), items(items_), count(count_),
      broadPhase(&world_->contacts.broadPhase)
{
    for (dynamic_array<b2MoveRecord>& list : moves)
        list = dynamic_array<b2MoveRecord>(kMemTempJobAlloc);
}

// Computes a box around the start and end poses for each proxy of the bodies in islands, and
// records the proxies that left their fat box. The tree is only read here; changing it through
// ShiftProxy waits for Merge.
void b2SynchronizeFixturesTask::Execute(int32_t batch)
{
    const JobBatchRange& range = ranges[batch];
    dynamic_array<b2MoveRecord>& list = moves[batch];
    list.clear();
    list.reserve(range.count);
    for (uint32_t i = range.start; i < range.start + range.count; ++i)
    {
        b2RigidBody* body = items[i];
        // The flag must still be set at this point, so the task has to run before the tasks above
        // that clear kBodyInIsland.
        if ((body->flags & kBodyInIsland) == 0)
            continue;
        b2Pose start;
        start.rotation = b2Rotation::FromAngle(body->sweep.startAngle);
        // The sweep tracks the centre of mass, so the body origin is found by taking off the
        // rotated local centre: at angle 0, centre (5, 0) and local centre (1, 0) give (4, 0).
        start.position = body->sweep.startCenter - Rotate(start.rotation, body->sweep.localCenter);
        const b2Vector2 displacement = body->pose.position - start.position;
        for (b2BodyShape* s = body->shapeList; s != nullptr; s = s->next)
        {
            for (int32_t p = 0; p < s->proxyCount; ++p)
            {
                b2ShapeProxy& proxy = s->proxies[p];
                b2Bounds bounds1;
                b2Bounds bounds2;
                s->shape->ComputeBounds(bounds1, start, proxy.childIndex, true);
                s->shape->ComputeBounds(bounds2, body->pose, proxy.childIndex, true);
                // Covering both poses lets the broad phase find partners at either end: a box from
                // 0 to 1 that moves by 4 gives 0 to 5.
                const b2Bounds bounds = Union(bounds1, bounds2);
                // A pose that turned non-finite leaves the proxy where it was.
                if (!IsFiniteBounds(bounds))
                    continue;
                proxy.bounds = bounds;
                // A proxy still inside its fat box needs no tree change, though its new bounds are
                // stored all the same. The record points at the proxy, which must stay in place
                // until Merge.
                if (broadPhase->GetTree().IsLeafId(proxy.proxyId) &&
                    !Contains(broadPhase->GetFatBounds(proxy.proxyId), bounds))
                    list.push_back({&proxy, displacement});
            }
        }
    }
}

namespace
{
void SortMovesByProxyId(void* userData)
{
    auto* list = static_cast<dynamic_array<b2MoveRecord>*>(userData);
    std::sort(list->begin(), list->end(),
              [](const b2MoveRecord& a, const b2MoveRecord& b)
              { return a.proxy->proxyId < b.proxy->proxyId; });
}
} // namespace

// With consistencySorting, the records of all batches are gathered in the first list and sorted by
// proxy id, so the order of tree changes does not depend on how the bodies were split; the last
// loop then finds the other lists empty. Without it, batches are applied in index order.
void b2SynchronizeFixturesTask::Merge(bool consistencySorting)
{
    if (batchCount < 1)
        return;
    if (consistencySorting)
    {
        dynamic_array<b2MoveRecord>& all = moves[0];
        for (int32_t b = 1; b < batchCount; ++b)
        {
            for (const b2MoveRecord& record : moves[b])
                all.push_back(record);
            moves[b].clear();
        }
        if (all.empty())
            return;
        JobFence sorted;
        ScheduleJobWithFence(sorted, SortMovesByProxyId, &all);
        SyncFence(sorted);
    }
    for (int32_t b = 0; b < batchCount; ++b)
    {
        for (const b2MoveRecord& record : moves[b])
            broadPhase->ShiftProxy(record.proxy->proxyId, record.proxy->bounds, record.displacement);
        moves[b].clear();
    }
}

b2FindNewContactsTask::b2FindNewContactsTask(b2PhysicsWorld* world_)
    : b2RangedTask(world_, ReadJobOptions().newContactsPerJob)
{
    const dynamic_array<int32_t>& buffer = world_->contacts.broadPhase.GetMoves();
    // The move buffer is borrowed, not copied, so it must not grow until the jobs are done; the
    // task has to be built after the last proxy move.
    moves = buffer.data();
    count = static_cast<int32_t>(buffer.size());
    for (int32_t b = 0; b < kMaxJobBatches; ++b)
    {
        pairs[b] = dynamic_array<b2ProxyPair>(kMemTempJobAlloc);
        candidates[b] = dynamic_array<b2CandidatePair>(kMemTempJobAlloc);
    }
}

void b2ProxyPairQuery(const b2BoundsTree& tree, int32_t query, dynamic_array<b2ProxyPair>& pairs)
{
    if (!tree.IsLeafId(query))
        return;
    tree.VisitOverlaps(
        [&pairs, query](int32_t leaf)
        {
            // Ids are stored smaller first, so the pair found from query 7 and from query 3 is {3,
            // 7} both times. The query's own leaf is left out.
            if (leaf != query)
                pairs.push_back({std::min(leaf, query), std::max(leaf, query)});
            return true;
        },
        tree.GetFatBounds(query));
}

void b2FindNewContactsTask::Execute(int32_t batch)
{
    const b2ContactTracker& tracker = world->contacts;
    const b2BoundsTree& tree = tracker.broadPhase.GetTree();
    const JobBatchRange& range = ranges[batch];
    dynamic_array<b2ProxyPair>& found = pairs[batch];
    dynamic_array<b2CandidatePair>& kept = candidates[batch];
    found.clear();
    kept.clear();
    found.reserve(range.count);
    for (uint32_t i = range.start; i < range.start + range.count; ++i)
    {
        const int32_t query = moves[i];
        if (query != -1)
            b2ProxyPairQuery(tree, query, found);
    }
    // Sorting puts equal pairs side by side. If 3 and 7 both moved, {3, 7} can be found twice, yet
    // WantsPair is asked once and at most one candidate is kept. Duplicates across batches remain
    // for MergeNewContacts.
    b2SortProxyPairs(found.data(), found.size());
    for (size_t i = 0; i < found.size();)
    {
        const b2ProxyPair pair = found[i];
        auto* proxyA = static_cast<b2ShapeProxy*>(tree.GetUserData(pair.proxyA));
        auto* proxyB = static_cast<b2ShapeProxy*>(tree.GetUserData(pair.proxyB));
        if (tracker.WantsPair(proxyA, proxyB))
            kept.push_back({proxyA, proxyB});
        ++i;
        while (i < found.size() && found[i].proxyA == pair.proxyA && found[i].proxyB == pair.proxyB)
            ++i;
    }
}

namespace
{
void SortCandidates(void* userData)
{
    auto* list = static_cast<dynamic_array<b2CandidatePair>*>(userData);
    std::sort(list->begin(), list->end(),
              [](const b2CandidatePair& a, const b2CandidatePair& b)
              {
                  // Proxy ids are compared rather than pointers, because addresses can vary
                  // between runs and would change the order in which contacts are made.
                  if (a.proxyA->proxyId != b.proxyA->proxyId)
                      return a.proxyA->proxyId < b.proxyA->proxyId;
                  return a.proxyB->proxyId < b.proxyB->proxyId;
              });
}
} // namespace

// Makes the contacts here because the jobs only read the tracker. The two branches drop duplicates
// across batches in different ways: sorting makes them adjacent, while the unsorted branch asks
// the tracker before each pair.
void b2FindNewContactsTask::MergeNewContacts(bool consistencySorting)
{
    b2ContactTracker& tracker = world->contacts;
    if (consistencySorting && batchCount > 0)
    {
        dynamic_array<b2CandidatePair>& all = candidates[0];
        for (int32_t b = 1; b < batchCount; ++b)
        {
            for (const b2CandidatePair& pair : candidates[b])
                all.push_back(pair);
            candidates[b].clear();
        }
        if (!all.empty())
        {
            JobFence sorted;
            ScheduleJobWithFence(sorted, SortCandidates, &all);
            SyncFence(sorted);
        }
        for (size_t i = 0; i < all.size();)
        {
            const b2CandidatePair pair = all[i];
            tracker.MakePair(pair.proxyA, pair.proxyB);
            ++i;
            while (i < all.size() && all[i].proxyA == pair.proxyA && all[i].proxyB == pair.proxyB)
                ++i;
        }
        all.clear();
    }
    else
    {
        for (int32_t b = 0; b < batchCount; ++b)
        {
            for (const b2CandidatePair& pair : candidates[b])
            {
                // Another batch may have found the same pair and made its contact already.
                if (!tracker.HasContact(pair.proxyA, pair.proxyB))
                    tracker.MakePair(pair.proxyA, pair.proxyB);
            }
            candidates[b].clear();
        }
    }
    // Runs even when no batch did, and comes last because the task's moves pointer refers to this
    // buffer; the task must not be run again afterwards.
    tracker.broadPhase.ClearMoves();
}

} // namespace Solver2D
