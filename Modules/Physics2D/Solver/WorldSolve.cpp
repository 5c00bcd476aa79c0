// The world's two single-threaded solve phases: the discrete island solve and the continuous
// solve that sub-steps bullet contacts at their time of impact.

#include <algorithm>

#include "Modules/Physics2D/Solver/Contact.h"
#include "Modules/Physics2D/Solver/Distance.h"
#include "Modules/Physics2D/Solver/IslandGroup.h"
#include "Modules/Physics2D/Solver/IslandSolver.h"
#include "Modules/Physics2D/Solver/SolverSettings.h"
#include "Modules/Physics2D/Solver/Joint.h"
#include "Modules/Physics2D/Solver/PhysicsWorld.h"
#include "Modules/Physics2D/Solver/TimeOfImpact.h"

namespace Solver2D
{

namespace
{
// Capacity of the impact sub-step's island. When either limit is reached, RunContinuous stops
// gathering neighbours instead of growing the island.
constexpr int32_t kImpactIslandBodies = 64;
constexpr int32_t kImpactIslandContacts = 32;
// The skip test is impactCount > 8, so counts 0 to 8 still pass and one contact can be picked nine
// times before the search drops it.
constexpr int32_t kMaxImpactCount = 8;
constexpr int32_t kImpactPositionIterations = 20;
// A first touch later than this counts as no impact. It also keeps 1 - minAlpha above zero, which
// the sub-step needs because it divides by its remaining time.
constexpr float kImpactSearchEnd = 1.0f - 10.0f * kSolverEpsilon;

// Takes one flag or several joined with |. The complement is computed as an int, hence the cast
// back to 16 bits.
void ClearFlag(b2RigidBody& body, uint16_t flag)
{
    body.flags = static_cast<uint16_t>(body.flags & ~flag);
}

// The sweep follows the centre of mass while the pose holds the body's origin, so the rotated
// local centre is subtracted. With localCenter (1, 0), a quarter turn and endCenter (5, 5), the
// origin lands at (5, 4). The rotation has to be set first because the position uses it.
void PoseFromSweep(b2RigidBody& body)
{
    body.pose.rotation = b2Rotation::FromAngle(body.sweep.endAngle);
    body.pose.position = body.sweep.endCenter - Rotate(body.pose.rotation, body.sweep.localCenter);
}

// Moves the body to fraction alpha of its step: the sweep's start goes there and its end with it
// (the rest of the step is what the sub-step integrates), and the pose follows.
void AdvanceBody(b2RigidBody& body, float alpha)
{
    body.sweep.AdvanceTo(alpha);
    // The old end of the sweep is lost here, so a caller that may have to reject the impact copies
    // the sweep beforehand.
    body.sweep.endCenter = body.sweep.startCenter;
    body.sweep.endAngle = body.sweep.startAngle;
    PoseFromSweep(body);
}

// One sensor shape is enough. Both phases use this test to keep such contacts out of their
// islands.
bool IsSensorContact(const b2Contact& contact)
{
    return contact.bodyShapeA->isSensor || contact.bodyShapeB->isSensor;
}

// The two sweeps brought to their common start fraction (the later of the two); returns it.
float AlignSweeps(b2Contact& contact)
{
    b2RigidBody& bodyA = *contact.bodyShapeA->body;
    b2RigidBody& bodyB = *contact.bodyShapeB->body;
    // The earlier sweep is moved forward and the later one stays: with starts 0.3 and 0, the
    // second body goes to 0.3 and 0.3 is returned. This changes the bodies themselves, so the
    // order in which contacts are searched affects the sweeps that later contacts see.
    if (bodyA.sweep.startFraction < bodyB.sweep.startFraction)
        bodyA.sweep.AdvanceTo(bodyB.sweep.startFraction);
    else if (bodyB.sweep.startFraction < bodyA.sweep.startFraction)
        bodyB.sweep.AdvanceTo(bodyA.sweep.startFraction);
    return bodyA.sweep.startFraction;
}

// The fraction at which the contact's two children first touch along the given aligned sweeps.
float ImpactFractionOf(const b2Contact& contact, const b2MotionSweep& sweepA, const b2MotionSweep& sweepB,
                       float alpha0)
{
    b2ImpactQuery query;
    query.shapeA.Bind(contact.GeometryA(), contact.childIndexA);
    query.shapeB.Bind(contact.GeometryB(), contact.childIndexB);
    // Assigned after Bind, so the contact's own radii are the ones the query uses.
    query.shapeA.radius = contact.radiusA;
    query.shapeB.radius = contact.radiusB;
    query.sweepA = sweepA;
    query.sweepB = sweepB;
    query.maxFraction = 1.0f;
    b2ImpactResult result;
    b2ComputeImpactTime(result, query);
    // Every state other than touching is reported as 1, the end of the step, which the searches
    // treat as no impact.
    if (result.state != kImpactTouching)
        return 1.0f;
    // The result is a fraction of what remains after alpha0, so it is scaled back to the whole
    // step: alpha0 0.4 and fraction 0.5 give 0.4 + 0.6 * 0.5 = 0.7.
    return std::min(alpha0 + (1.0f - alpha0) * result.fraction, 1.0f);
}

// The fraction at which the contact's two children first touch, from the sweeps' common start.
float ImpactFraction(b2Contact& contact)
{
    const float alpha0 = AlignSweeps(contact);
    return ImpactFractionOf(contact, contact.bodyShapeA->body->sweep, contact.bodyShapeB->body->sweep, alpha0);
}

// Why a bullet contact takes no part in the search, or whether its cached time stands.
enum class SearchEntry
{
    kSkip,
    kCached,
    kQuery,
};

// Shared by the serial search and the task's Prepare, so both pick from the same candidates. It
// has a side effect: the solver indices are reset even for a contact that is then skipped.
SearchEntry ClassifyForSearch(b2Contact& contact)
{
    contact.solverIndexA = contact.solverIndexB = -1;
    if (!contact.IsEnabled() || contact.impactCount > kMaxImpactCount)
        return SearchEntry::kSkip;
    // Tested before the filters below because the flag is set only after a query, and a contact
    // reaches a query by passing them. The flag is dropped again once a sub-step moves one of its
    // dynamic bodies.
    if ((contact.flags & kContactImpactValid) != 0)
        return SearchEntry::kCached;
    if (IsSensorContact(contact))
        return SearchEntry::kSkip;
    const b2RigidBody& bodyA = *contact.bodyShapeA->body;
    const b2RigidBody& bodyB = *contact.bodyShapeB->body;
    // At least one body must be both awake and non-static; otherwise neither side moves and no
    // time needs computing.
    const bool activeA = bodyA.IsAwake() && bodyA.type != kStaticBody;
    const bool activeB = bodyB.IsAwake() && bodyB.type != kStaticBody;
    if (!activeA && !activeB)
        return SearchEntry::kSkip;
    if (!bodyA.IsBullet() && !bodyB.IsBullet())
        return SearchEntry::kSkip;
    return SearchEntry::kQuery;
}
} // namespace

// Builds islands by flooding out from each awake moving body through touching contacts and joints,
// solving each island before the next is grown. Shapes are synchronized and new contacts sought
// only after all islands are solved.
void b2PhysicsWorld::SolveDiscrete(const b2StepInfo& step)
{
    if (UsesJobs())
    {
        SolveDiscreteParallel(step);
        return;
    }
    int32_t contactTotal = static_cast<int32_t>(contacts.contacts.size() + contacts.bulletContacts.size());
    // Sized for every body, contact and joint in the world, so any single island fits.
    b2IslandSolver island(bodyCount, contactTotal, jointCount, &stackAllocator, contacts.listener, this);

    if (UsesJobs())
    {
        ClearIslandFlagsParallel();
    }
    else
    {
        // The flood relies on these marks starting clear: a leftover one would keep a body,
        // contact or joint out of its island.
        for (b2RigidBody* body = bodyList; body != nullptr; body = body->next)
            ClearFlag(*body, kBodyInIsland | kBodyHoldAsleep);
        for (b2Contact* contact = contacts.contactList; contact != nullptr; contact = contact->next)
            contact->flags &= ~kContactIsland;
        for (b2Joint* joint = jointList; joint != nullptr; joint = joint->next)
            joint->inIsland = false;
    }
    if (!island.IsUsable())
        return;

    // Room for bodyCount entries is enough, since a body is flagged as it is pushed and so enters
    // the stack once per island. The max avoids a zero-sized request in an empty world.
    auto** stack = static_cast<b2RigidBody**>(
        stackAllocator.Push(static_cast<int32_t>(sizeof(b2RigidBody*)) * std::max(bodyCount, 1)));
    if (stack == nullptr)
        return;

    for (size_t seedIndex = 0; seedIndex < movingBodies.size(); ++seedIndex)
    {
        b2RigidBody* seed = movingBodies[seedIndex];
        const uint16_t needed = kBodyAwake | kBodyActive;
        // A body that an earlier island already absorbed must not seed a second one, or it would
        // be integrated twice in the step.
        if ((seed->flags & needed) != needed || (seed->flags & kBodyInIsland) != 0)
            continue;

        island.Clear();
        int32_t stackCount = 0;
        stack[stackCount++] = seed;
        seed->flags |= kBodyInIsland;
        while (stackCount > 0)
        {
            b2RigidBody* body = stack[--stackCount];
            island.AddBody(body);
            // The flood stops at static bodies. Two crates resting apart on the same ground thus
            // form two islands, each containing the ground, rather than one joined through it.
            if (body->type == kStaticBody)
            {
                b2WakeBody(*body);
                continue;
            }
            // A sleeping body reached through a contact or joint is woken, because it is about to
            // be solved with the rest.
            b2WakeBody(*body);
            for (b2ContactLink* link = body->contactList; link != nullptr; link = link->next)
            {
                b2Contact* contact = link->contact;
                if ((contact->flags & kContactIsland) != 0 || !contact->IsTouching() || !contact->IsEnabled())
                    continue;
                if (IsSensorContact(*contact))
                    continue;
                // Without a dynamic body on either side there is nothing for the contact to push.
                if (contact->bodyShapeA->body->type != kDynamicBody &&
                    contact->bodyShapeB->body->type != kDynamicBody)
                    continue;
                island.AddContact(contact);
                // The contact is linked from both of its bodies; the mark stops the other body's
                // list from adding it again.
                contact->flags |= kContactIsland;
                b2RigidBody* other = link->other;
                if ((other->flags & kBodyInIsland) == 0 && stackCount < bodyCount)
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
                // A joint to an inactive body is left out, and the flood does not pass through it.
                if (!other->IsActive())
                    continue;
                island.AddJoint(link->joint);
                link->joint->inIsland = true;
                if ((other->flags & kBodyInIsland) == 0 && stackCount < bodyCount)
                {
                    stack[stackCount++] = other;
                    other->flags |= kBodyInIsland;
                }
            }
        }
        // Has to wait until the flood has finished, when the island's set of bodies is final.
        island.CacheBodyIndices();
        island.Solve(step, gravity, allowSleep);
        for (int32_t i = 0; i < island.bodyCount; ++i)
        {
            b2RigidBody* body = island.bodies[i];
            body->islandIndex = -1;
            // Static bodies lose the mark so that later islands can include them too. Moving
            // bodies keep it, which blocks them as seeds and tells the synchronizing loop below
            // which bodies were solved.
            if (body->type == kStaticBody)
                ClearFlag(*body, kBodyInIsland);
        }
    }
    // Popped before the island, which was given the same allocator earlier, goes out of scope, so
    // blocks are released in reverse order.
    stackAllocator.Pop(stack);

    if (UsesJobs())
    {
        SynchronizeShapesParallel();
    }
    else
    {
        for (size_t i = 0; i < movingBodies.size(); ++i)
        {
            b2RigidBody* body = movingBodies[i];
            if ((body->flags & kBodyInIsland) != 0)
                body->SynchronizeShapes();
        }
    }
    // Comes after the shapes have been synchronized, so that pairs are sought at the solved
    // positions.
    FindNewContacts();
}

void b2PhysicsWorld::SolveContinuous(const b2StepInfo& step)
{
    if (UsesJobs())
        SolveContinuousParallel(step);
    else
        RunContinuous(step, false);
}

void b2PhysicsWorld::SolveContinuousParallel(const b2StepInfo& step)
{
    RunContinuous(step, true);
}

// Each pass finds the earliest impact among the bullet contacts, moves its two bodies there,
// gathers their touching neighbours into a small island and solves the rest of the step for it. It
// ends when no impact remains before the step's end, or after one sub-step when subStepping is
// set. The parallel flag changes how the resets, the search and the shape synchronization run, not
// the order of the passes.
void b2PhysicsWorld::RunContinuous(const b2StepInfo& step, bool parallel)
{
    // The joint capacity is zero: joints take no part in impact sub-steps.
    b2IslandSolver island(kImpactIslandBodies, kImpactIslandContacts, 0, &stackAllocator, contacts.listener,
                          this);
    if (!island.IsUsable())
        return;
    dynamic_array<b2Contact*>& bullets = contacts.bulletContacts;

    // Reset happens only if the previous call finished its search. After a subStepping pause the
    // start fractions, impact counts and cached times must survive, as the next call resumes from
    // them.
    if (stepComplete && parallel)
    {
        b2ClearContinuousBodyIslandFlagsTask moving(this, movingBodies.data(),
                                                    static_cast<int32_t>(movingBodies.size()));
        b2ClearContinuousBodyIslandFlagsTask fixed(this, staticBodies.data(),
                                                   static_cast<int32_t>(staticBodies.size()));
        b2ClearContinuousContactIslandFlagsTask bulletFlags(this, bullets.data(), static_cast<int32_t>(bullets.size()));
        b2RangedTask* tasks[] = {&moving, &fixed, &bulletFlags};
        for (b2RangedTask* task : tasks)
            b2RangedTask::RunBatches(*task, false);
        // The search reads the state being reset, so all three tasks must finish before the first
        // pass.
        for (b2RangedTask* task : tasks)
            task->Wait();
    }
    else if (stepComplete)
    {
        for (b2RigidBody* body = bodyList; body != nullptr; body = body->next)
        {
            ClearFlag(*body, kBodyInIsland);
            body->sweep.startFraction = 0.0f;
            body->islandIndex = -1;
        }
        for (size_t i = 0; i < bullets.size(); ++i)
        {
            b2Contact* contact = bullets[i];
            contact->solverIndexA = contact->solverIndexB = -1;
            contact->flags &= ~(kContactIsland | kContactImpactValid);
            contact->impactCount = 0;
            contact->impactTime = 1.0f;
        }
    }

    // Each pass either ends the search or raises one contact's impactCount, which is bounded by the
    // contact count times 9; the extra bound keeps a pathological world from looping at all.
    for (size_t pass = 0; pass < (bullets.size() + 1) * (kMaxImpactCount + 2) + 16; ++pass)
    {
        b2Contact* minContact = nullptr;
        // Starting at 1 with a strict comparison means that a contact without an impact, whose
        // time is 1, can't be chosen.
        float minAlpha = 1.0f;
        if (parallel)
        {
            b2FindMinimumContactTask search(this, bullets.data(), static_cast<int32_t>(bullets.size()));
            search.Prepare();
            b2RangedTask::RunBatches(search, true);
            if (search.Reduce())
            {
                stepComplete = true;
                break;
            }
            minContact = search.resultContact;
            minAlpha = search.resultFraction;
        }
        else
        {
            for (size_t i = 0; i < bullets.size(); ++i)
            {
                b2Contact* contact = bullets[i];
                const SearchEntry entry = ClassifyForSearch(*contact);
                if (entry == SearchEntry::kSkip)
                    continue;
                float alpha;
                if (entry == SearchEntry::kCached)
                {
                    alpha = contact->impactTime;
                }
                else
                {
                    alpha = ImpactFraction(*contact);
                    contact->impactTime = alpha;
                    // Later passes reuse the stored time until one of the contact's bodies is
                    // moved by a sub-step.
                    contact->flags |= kContactImpactValid;
                }
                if (alpha < minAlpha)
                {
                    minAlpha = alpha;
                    minContact = contact;
                }
            }
            if (minContact == nullptr || minAlpha > kImpactSearchEnd)
            {
                stepComplete = true;
                break;
            }
        }

        b2RigidBody* bodyA = minContact->bodyShapeA->body;
        b2RigidBody* bodyB = minContact->bodyShapeB->body;
        // Copied before AdvanceBody overwrites the ends, so that a rejected impact can be undone.
        const b2MotionSweep backupA = bodyA->sweep;
        const b2MotionSweep backupB = bodyB->sweep;
        AdvanceBody(*bodyA, minAlpha);
        AdvanceBody(*bodyB, minAlpha);

        minContact->Refresh(contacts.listener);
        minContact->flags &= ~kContactImpactValid;
        // Counted even if the impact is rejected below, so every pass that gets this far uses up
        // part of the contact's allowance.
        ++minContact->impactCount;
        // At the impact pose the contact may turn out not to touch, or the refresh may leave it
        // disabled. It is then disabled so that the next pass skips it, and both bodies get back
        // their full motion and end pose.
        if (!minContact->IsEnabled() || !minContact->IsTouching())
        {
            minContact->flags &= ~kContactEnabled;
            bodyA->sweep = backupA;
            bodyB->sweep = backupB;
            PoseFromSweep(*bodyA);
            PoseFromSweep(*bodyB);
            continue;
        }
        b2WakeBody(*bodyA);
        b2WakeBody(*bodyB);

        // The two impact bodies go in first, which is what the 0 and 1 passed to SolveImpact refer
        // to.
        island.Clear();
        island.AddBody(bodyA);
        island.AddBody(bodyB);
        island.AddContact(minContact);
        bodyA->flags |= kBodyInIsland;
        bodyB->flags |= kBodyInIsland;
        minContact->flags |= kContactIsland;

        // Neighbours are gathered one level deep: the contacts of a body added here are not
        // followed in turn.
        for (b2RigidBody* body : {bodyA, bodyB})
        {
            if (body->type != kDynamicBody)
                continue;
            for (b2ContactLink* link = body->contactList; link != nullptr; link = link->next)
            {
                // At capacity the gathering stops and the sub-step runs with what it has.
                if (island.bodyCount == island.bodyCapacity || island.contactCount == island.contactCapacity)
                    break;
                b2Contact* contact = link->contact;
                if ((contact->flags & kContactIsland) != 0)
                    continue;
                b2RigidBody* other = link->other;
                // Between two dynamic bodies, one must be a bullet. Static and kinematic
                // neighbours are accepted either way, so the body can't be pushed through them
                // during the sub-step.
                if (other->type == kDynamicBody && !body->IsBullet() && !other->IsBullet())
                    continue;
                if (IsSensorContact(*contact))
                    continue;
                const b2MotionSweep backup = other->sweep;
                // A body already in the island stands at minAlpha, so it isn't advanced again. In
                // that case the backup equals its current sweep, and restoring it below changes
                // nothing.
                if ((other->flags & kBodyInIsland) == 0)
                {
                    AdvanceBody(*other, minAlpha);
                }
                contact->Refresh(contacts.listener);
                if (!contact->IsEnabled() || !contact->IsTouching())
                {
                    other->sweep = backup;
                    PoseFromSweep(*other);
                    continue;
                }
                contact->flags |= kContactIsland;
                island.AddContact(contact);
                // A second contact with a body already gathered adds the contact but not the body.
                if ((other->flags & kBodyInIsland) != 0)
                    continue;
                other->flags |= kBodyInIsland;
                if (other->type != kStaticBody && !other->IsAwake())
                {
                    other->flags |= kBodyAwake;
                    other->sleepTime = 0.0f;
                }
                island.AddBody(other);
            }
        }

        b2StepInfo subStep;
        // Only the time after the impact is integrated: an impact at 0.25 in a step of 0.02 leaves
        // 0.015.
        subStep.dt = (1.0f - minAlpha) * step.dt;
        subStep.inverseDt = 1.0f / subStep.dt;
        subStep.dtRatio = 1.0f;
        subStep.positionIterations = kImpactPositionIterations;
        subStep.velocityIterations = step.velocityIterations;
        subStep.warmStarting = false;
        island.CacheBodyIndices();
        island.SolveImpact(subStep, 0, 1);

        if (parallel)
        {
            SynchronizeImpactIslandParallel(island.bodies, island.bodyCount);
        }
        else
        {
            for (int32_t i = 0; i < island.bodyCount; ++i)
            {
                b2RigidBody* body = island.bodies[i];
                ClearFlag(*body, kBodyInIsland);
                if (body->type != kDynamicBody)
                    continue;
                body->SynchronizeShapes();
                // The body has moved, so the cached impact times of all its contacts are stale and
                // must be queried again. Clearing the island mark lets the next pass gather these
                // contacts afresh.
                for (b2ContactLink* link = body->contactList; link != nullptr; link = link->next)
                    link->contact->flags &= ~(kContactIsland | kContactImpactValid);
            }
        }
        // The sub-step may have brought shapes near others they had no contact with; these must be
        // known before the next search.
        FindNewContacts();
        // One impact per call: leaving stepComplete false makes the next call continue this step
        // instead of resetting it.
        if (subStepping)
        {
            stepComplete = false;
            break;
        }
    }
}

// Used in a fixed order: Prepare on the calling thread, then the batches, then Reduce.
b2FindMinimumContactTask::b2FindMinimumContactTask(b2PhysicsWorld* world_, b2Contact** items_, int32_t count_)
    : b2RangedTask(world_, ReadJobOptions().findNearestContactsPerJob), contacts(items_), count(count_),
      items(kMemTempJobAlloc)
{
}

// Does the part that changes bodies, classifying contacts and aligning sweeps, before any batch
// runs. Batches can then work from copies without touching a body two contacts share.
void b2FindMinimumContactTask::Prepare()
{
    if (!items.resize(static_cast<size_t>(std::max(count, 0))))
    {
        // Logged by the memory manager: nothing is searched, so the step's impacts end here.
        count = 0;
        return;
    }
    for (int32_t i = 0; i < count; ++i)
    {
        b2Contact& contact = *contacts[i];
        Item& item = items[i];
        const SearchEntry entry = ClassifyForSearch(contact);
        item.kind = entry == SearchEntry::kSkip ? kSkip : entry == SearchEntry::kCached ? kCached : kQuery;
        if (item.kind != kQuery)
            continue;
        // Aligned here in array order, as the one-thread search aligns them, and copied: a later
        // contact may move the same body's sweep start again.
        item.alpha0 = AlignSweeps(contact);
        item.sweepA = contact.bodyShapeA->body->sweep;
        item.sweepB = contact.bodyShapeB->body->sweep;
    }
}

// Writes the cached time and flag of the contacts in its own range, and one result slot for its
// batch, so batches need no lock.
void b2FindMinimumContactTask::Execute(int32_t batch)
{
    const JobBatchRange& range = ranges[batch];
    b2Contact* best = nullptr;
    float bestFraction = 1.0f;
    for (uint32_t i = range.start; i < range.start + range.count; ++i)
    {
        const Item& item = items[i];
        b2Contact* contact = contacts[i];
        float alpha;
        if (item.kind == kSkip)
            continue;
        if (item.kind == kCached)
        {
            alpha = contact->impactTime;
        }
        else
        {
            alpha = ImpactFractionOf(*contact, item.sweepA, item.sweepB, item.alpha0);
            contact->impactTime = alpha;
            contact->flags |= kContactImpactValid;
        }
        // A tie keeps the contact with the lower index, as in the serial search.
        if (alpha < bestFraction)
        {
            bestFraction = alpha;
            best = contact;
        }
    }
    minContact[batch] = best;
    minFraction[batch] = bestFraction;
}

// Takes the earliest of the batch results, with ties going to the lower batch, and returns true
// when the search is over. An empty batch leaves a null contact and is passed over.
bool b2FindMinimumContactTask::Reduce()
{
    resultContact = nullptr;
    resultFraction = 1.0f;
    for (int32_t b = 0; b < batchCount; ++b)
    {
        if (minContact[b] != nullptr && minFraction[b] < resultFraction)
        {
            resultContact = minContact[b];
            resultFraction = minFraction[b];
        }
    }
    return resultContact == nullptr || resultFraction > kImpactSearchEnd;
}

} // namespace Solver2D
