/*
 * Simulates one island of bodies, contacts and joints, working on position and velocity arrays
 * indexed by a body's slot in the island rather than on the bodies themselves. The caller adds the
 * members, then caches the slots in contacts and joints, then calls Solve or SolveImpact. Solve
 * copies body state into the arrays, lets b2SolveIslandConstraints change them, writes the result
 * back, reports impulses and tests for sleep. The phases are free functions that work on what they
 * are passed plus the solver settings, so they can also run on a slice of larger arrays.
 */
#include "Modules/Physics2D/Solver/IslandSolver.h"

#include <algorithm>
#include <cmath>

#include "Modules/Physics2D/Solver/Contact.h"
#include "Modules/Physics2D/Solver/ContactConstraintSolver.h"
#include "Modules/Physics2D/Solver/ContactListener.h"
#include "Modules/Physics2D/Solver/FrameStackAllocator.h"
#include "Modules/Physics2D/Solver/Joint.h"
#include "Modules/Physics2D/Solver/PhysicsWorld.h"
#include "Modules/Physics2D/Solver/SolverSettings.h"

namespace Solver2D
{

namespace
{
// Sizes are kept to a multiple of 8 bytes so that every block the solvers push stays aligned for
// pointers whatever was pushed before it.
template <class T>
T* PushArray(b2FrameStackAllocator& allocator, int32_t count)
{
    // Adding 7 and clearing the low three bits rounds up: three 12-byte elements need 36 bytes and
    // take 40. The 64-bit product keeps a large count from wrapping before the limit test.
    const int64_t bytes = (static_cast<int64_t>(sizeof(T)) * std::max(count, 0) + 7) & ~int64_t(7);
    if (bytes > INT32_MAX)
        return nullptr;
    // The block is raw memory in which no constructor has run, so an entry must be assigned before
    // it is read.
    return static_cast<T*>(allocator.Push(static_cast<int32_t>(bytes)));
}
} // namespace

b2IslandSolver::b2IslandSolver(int32_t bodyCapacity_, int32_t contactCapacity_, int32_t jointCapacity_,
                               b2FrameStackAllocator* stackAllocator_, b2ContactListener* listener_,
                               b2PhysicsWorld* world_)
    : stackAllocator(stackAllocator_), listener(listener_), world(world_),
      bodyCapacity(std::max(bodyCapacity_, 0)), contactCapacity(std::max(contactCapacity_, 0)),
      jointCapacity(std::max(jointCapacity_, 0))
{
    // Each push is attempted even after an earlier one failed, which is why the destructor tests
    // every pointer separately. Changing this order means changing the destructor too.
    bodies = PushArray<b2RigidBody*>(*stackAllocator, bodyCapacity);
    contacts = PushArray<b2Contact*>(*stackAllocator, contactCapacity);
    joints = PushArray<b2Joint*>(*stackAllocator, jointCapacity);
    velocities = PushArray<b2SolverVelocity>(*stackAllocator, bodyCapacity);
    positions = PushArray<b2SolverPosition>(*stackAllocator, bodyCapacity);
    // One missing array disables the whole island: the add operations then refuse and both solves
    // return at once, so later code need not test single pointers.
    usable = bodies != nullptr && contacts != nullptr && joints != nullptr && velocities != nullptr &&
             positions != nullptr;
}

b2IslandSolver::~b2IslandSolver()
{
    // The allocator is a stack, so the last block pushed goes first. A null pointer was never
    // pushed and is skipped without disturbing the order of the rest.
    if (positions != nullptr)
        stackAllocator->Pop(positions);
    if (velocities != nullptr)
        stackAllocator->Pop(velocities);
    if (joints != nullptr)
        stackAllocator->Pop(joints);
    if (contacts != nullptr)
        stackAllocator->Pop(contacts);
    if (bodies != nullptr)
        stackAllocator->Pop(bodies);
}

bool b2IslandSolver::AddBody(b2RigidBody* body)
{
    if (!usable || bodyCount >= bodyCapacity)
        return false;
    // The slot number also addresses the body's entries in positions and velocities. It stays on
    // the body only until CacheBodyIndices has copied it.
    body->islandIndex = bodyCount;
    bodies[bodyCount++] = body;
    return true;
}

bool b2IslandSolver::AddContact(b2Contact* contact)
{
    if (!usable || contactCount >= contactCapacity)
        return false;
    contacts[contactCount++] = contact;
    return true;
}

bool b2IslandSolver::AddJoint(b2Joint* joint)
{
    if (!usable || jointCount >= jointCapacity)
        return false;
    joints[jointCount++] = joint;
    return true;
}

void b2IslandSolver::CacheBodyIndices()
{
    // Call this after the last body is added and before solving, because a contact or joint copies
    // whatever index its bodies hold at this moment.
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
    // The reset has to come last, since both loops above read the index. Contacts and joints keep
    // their own copies, so nothing is lost.
    for (int32_t i = 0; i < bodyCount; ++i)
        bodies[i]->islandIndex = -1;
}

void b2IntegrateBodyVelocity(const b2RigidBody& body, const b2Vector2& gravity, float dt,
                             b2SolverPosition& position, b2SolverVelocity& velocity)
{
    position = {body.sweep.endCenter, body.sweep.endAngle};
    b2Vector2 v = body.linearVelocity;
    float w = body.angularVelocity;
    // Bodies of other types keep their velocity unchanged, whatever force or gravity is set.
    if (body.type == kDynamicBody)
    {
        // Gravity is an acceleration and is not scaled by mass, while the force is.
        v += dt * (body.gravityScale * gravity + body.inverseMass * body.force);
        // Dividing by 1 + dt * damping never flips the sign for non-negative damping. With dt 0.02
        // and damping 5 the factor is 1 / 1.1, about 0.91; a damping of 100 still gives 1 / 3,
        // where 1 - dt * damping would give -1.
        v *= 1.0f / (1.0f + dt * body.linearDamping);
        w += dt * body.inverseInertia * body.torque;
        w *= 1.0f / (1.0f + dt * body.angularDamping);
    }
    velocity = {v, w};
}

void b2IntegrateSolverPositions(b2SolverPosition* positions, b2SolverVelocity* velocities, int32_t count,
                                float dt)
{
    const b2SolverSettings& settings = GetSolverSettings();
    for (int32_t i = 0; i < count; ++i)
    {
        b2Vector2 v = velocities[i].linear;
        float w = velocities[i].angular;
        const b2Vector2 translation = dt * v;
        const float translationSquared = LengthSquared(translation);
        // The limit applies to the distance moved in one step, not to the speed. If it were 2, a
        // velocity of 400 with dt 0.02 would move 8, so the velocity is scaled by 2 / 8 to 100 and
        // the body moves 2.
        if (translationSquared > settings.maxTranslationSpeedSquared)
            v *= settings.maxTranslationSpeed / std::sqrt(translationSquared);
        const float rotation = dt * w;
        if (rotation * rotation > settings.maxRotationSpeedSquared)
            w *= settings.maxRotationSpeed / std::fabs(rotation);
        positions[i].center += dt * v;
        positions[i].angle += dt * w;
        // The limited velocity is stored, so a body that hit a limit also leaves the step slower.
        velocities[i] = {v, w};
    }
}

void b2WriteBackBody(b2RigidBody& body, const b2SolverPosition& position, const b2SolverVelocity& velocity)
{
    body.sweep.endCenter = position.center;
    body.sweep.endAngle = position.angle;
    body.linearVelocity = velocity.linear;
    body.angularVelocity = velocity.angular;
    // The solver moves the centre of mass, but the pose holds the body's origin, so the rotation
    // must be set before the position. With the centre at (3, 2), a local centre of (1, 0) and a
    // quarter turn, the rotated offset is (0, 1) and the origin lands at (3, 1).
    body.pose.rotation = b2Rotation::FromAngle(body.sweep.endAngle);
    body.pose.position = body.sweep.endCenter - Rotate(body.pose.rotation, body.sweep.localCenter);
}

bool b2SolveIslandConstraints(b2IslandConstraints& island, const b2StepInfo& step)
{
    // Joints and the contact solver get the same arrays, so each works on the velocities the other
    // has just changed.
    b2SolverContext context{step, island.positions, island.velocities};
    b2ContactSolverDesc desc{
        island.world,         step, island.contacts, island.contactCount, island.positions, island.velocities,
        island.stackAllocator};
    b2ContactConstraintSolver solver(desc);
    b2Joint** joints = island.joints;
    const int32_t jointCount = island.jointCount;
    solver.InitializeVelocityConstraints();
    if (step.warmStarting)
        solver.WarmStart();
    // Preparation can itself apply the previous step's impulses, as b2BoundedRows::Prepare does,
    // so it runs once and before the iterations.
    for (int32_t i = 0; i < jointCount; ++i)
        joints[i]->PrepareVelocityStep(context);
    for (int32_t k = 0; k < step.velocityIterations; ++k)
    {
        // Contacts are solved after the joints, so they have the last word on the velocities in
        // each iteration.
        for (int32_t i = 0; i < jointCount; ++i)
            joints[i]->SolveVelocityStep(context);
        solver.SolveVelocityConstraints();
    }
    solver.StoreConstraintImpulses();

    // Contacts and joints index the whole arrays, but only this island's range is advanced: a
    // start of 10 and a count of 4 moves entries 10 to 13.
    b2IntegrateSolverPositions(island.positions + island.bodyStart, island.velocities + island.bodyStart,
                               island.bodyCount, step.dt);

    const bool positionSolved = b2SolveIslandPositions(solver, 0, solver.GetCount(), joints, jointCount,
                                                       context, step.positionIterations);

    island.recordCount = 0;
    if (island.records != nullptr)
    {
        const b2ContactVelocityRow* rows = solver.GetVelocityRows();
        // The records array needs room for every solver row. A row names its contact through
        // contactIndex, which indexes the island's contacts.
        for (int32_t i = 0; i < solver.GetCount(); ++i)
            b2FillPostSolveRecord(island.records[island.recordCount++], island.contacts[rows[i].contactIndex],
                                  rows[i]);
    }
    return positionSolved;
}

bool b2SolveIslandPositions(b2ContactConstraintSolver& solver, int32_t contactBegin, int32_t contactEnd,
                            b2Joint** joints, int32_t jointCount, const b2SolverContext& context,
                            int32_t iterations)
{
    for (int32_t k = 0; k < iterations; ++k)
    {
        const bool contactsOkay = solver.SolvePositionConstraints(contactBegin, contactEnd);
        bool jointsOkay = true;
        // The call stands left of && so that every joint is corrected even after one has failed;
        // the other order would skip the remaining joints.
        for (int32_t i = 0; i < jointCount; ++i)
            jointsOkay = joints[i]->SolvePositionStep(context) && jointsOkay;
        if (contactsOkay && jointsOkay)
            return true;
    }
    // Also reached with zero iterations, so such a step never counts as converged.
    return false;
}

void b2FillPostSolveRecord(b2PostSolveRecord& record, b2Contact* contact, const b2ContactVelocityRow& row)
{
    record.contact = contact;
    // Solve passes records in raw stack memory, so the whole impulse is assigned before the loop
    // fills the first pointCount entries.
    record.impulse = b2PostSolveImpulse();
    record.impulse.count = row.pointCount;
    for (int32_t j = 0; j < row.pointCount; ++j)
    {
        record.impulse.normalImpulses[j] = row.points[j].normalImpulse;
        record.impulse.tangentImpulses[j] = row.points[j].tangentImpulse;
    }
}

bool b2IslandRestedLongEnough(b2RigidBody* const* bodies, int32_t count, float dt)
{
    const b2SolverSettings& settings = GetSolverSettings();
    const float linearTolSq = settings.linearSleepTolerance * settings.linearSleepTolerance;
    const float angularTolSq = settings.angularSleepTolerance * settings.angularSleepTolerance;
    // Starts high so that the first non-static body sets the minimum. An island of static bodies
    // alone keeps this value.
    float minSleepTime = kSolverMaxFloat;
    for (int32_t i = 0; i < count; ++i)
    {
        b2RigidBody& body = *bodies[i];
        if (body.type == kStaticBody)
            continue;
        // One restless body pulls the minimum to 0, but the loop goes on so that the other timers
        // still advance. With timers of 0.6 and 0.3 and a time to sleep of 0.5, the minimum of 0.3
        // keeps both awake.
        if ((body.flags & kBodyAutoSleep) == 0 ||
            body.angularVelocity * body.angularVelocity > angularTolSq ||
            LengthSquared(body.linearVelocity) > linearTolSq)
        {
            body.sleepTime = 0.0f;
            minSleepTime = 0.0f;
        }
        else
        {
            body.sleepTime += dt;
            minSleepTime = std::min(minSleepTime, body.sleepTime);
        }
    }
    return minSleepTime >= settings.timeToSleep;
}

void b2StopBody(b2RigidBody& body)
{
    body.sleepTime = 0.0f;
    body.linearVelocity = {};
    body.angularVelocity = 0.0f;
    // Force and torque left here would be applied by b2IntegrateBodyVelocity when the body is next
    // solved.
    body.force = {};
    body.torque = 0.0f;
}

void b2IslandSolver::Solve(const b2StepInfo& step, const b2Vector2& gravity, bool allowSleep)
{
    if (!usable)
        return;
    for (int32_t i = 0; i < bodyCount; ++i)
    {
        b2RigidBody& body = *bodies[i];
        b2IntegrateBodyVelocity(body, gravity, step.dt, positions[i], velocities[i]);
        // The old end becomes the new start, so after write-back the sweep spans this step's
        // motion.
        body.sweep.startCenter = body.sweep.endCenter;
        body.sweep.startAngle = body.sweep.endAngle;
    }

    // Pushed before the contact solver exists and popped after it is gone, which keeps the stack
    // order. If the push fails, the step runs without reports.
    b2PostSolveRecord* records = nullptr;
    if (listener != nullptr && contactCount > 0)
        records = PushArray<b2PostSolveRecord>(*stackAllocator, contactCount);
    b2IslandConstraints constraints;
    constraints.world = world;
    constraints.stackAllocator = stackAllocator;
    constraints.contacts = contacts;
    constraints.contactCount = contactCount;
    constraints.joints = joints;
    constraints.jointCount = jointCount;
    constraints.positions = positions;
    constraints.velocities = velocities;
    constraints.bodyStart = 0;
    constraints.bodyCount = bodyCount;
    constraints.records = records;
    const bool positionSolved = b2SolveIslandConstraints(constraints, step);

    for (int32_t i = 0; i < bodyCount; ++i)
    {
        if (bodies[i]->type != kStaticBody)
            b2WriteBackBody(*bodies[i], positions[i], velocities[i]);
    }

    // Reporting waits until every body is written back, so the listener sees the finished poses
    // and velocities.
    if (records != nullptr)
    {
        for (int32_t i = 0; i < constraints.recordCount; ++i)
            listener->OnPostSolve(*records[i].contact, records[i].impulse);
        stackAllocator->Pop(records);
    }

    if (!allowSleep)
        return;
    // The rest test stands first because it also advances the sleep timers, which must happen even
    // when the positions did not converge.
    if (b2IslandRestedLongEnough(bodies, bodyCount, step.dt) && positionSolved)
    {
        for (int32_t i = 0; i < bodyCount; ++i)
        {
            b2RigidBody& body = *bodies[i];
            body.flags = static_cast<uint16_t>(body.flags & ~kBodyAwake);
            b2StopBody(body);
        }
    }
}

void b2IslandSolver::SolveImpact(const b2StepInfo& subStep, int32_t indexA, int32_t indexB)
{
    if (!usable)
        return;
    // Velocities are taken as they are; unlike in Solve, no gravity, force or damping is added.
    for (int32_t i = 0; i < bodyCount; ++i)
    {
        const b2RigidBody& body = *bodies[i];
        positions[i] = {body.sweep.endCenter, body.sweep.endAngle};
        velocities[i] = {body.linearVelocity, body.angularVelocity};
    }
    b2ContactSolverDesc desc{world, subStep, contacts, contactCount, positions, velocities, stackAllocator};
    b2ContactConstraintSolver solver(desc);
    // Positions are corrected before velocities here, the reverse of Solve, and joints take no
    // part.
    for (int32_t k = 0; k < subStep.positionIterations; ++k)
    {
        if (solver.SolveImpactPositionConstraints(indexA, indexB))
            break;
    }
    // The two impact bodies restart their sweep from the corrected positions. An index outside the
    // island is skipped, such as -1, or 4 with four bodies.
    for (int32_t index : {indexA, indexB})
    {
        if (index < 0 || index >= bodyCount)
            continue;
        bodies[index]->sweep.startCenter = positions[index].center;
        bodies[index]->sweep.startAngle = positions[index].angle;
    }
    // Runs after the position correction so that the velocity rows are set up from the corrected
    // positions.
    solver.InitializeVelocityConstraints();
    for (int32_t k = 0; k < subStep.velocityIterations; ++k)
        solver.SolveVelocityConstraints();

    // False means no body was touched, so the serial path must do all the work.
    if (!IntegrateImpactParallel(subStep.dt))
    {
        b2IntegrateSolverPositions(positions, velocities, bodyCount, subStep.dt);
        for (int32_t i = 0; i < bodyCount; ++i)
            b2WriteBackBody(*bodies[i], positions[i], velocities[i]);
    }
    // The solver is still alive, so its rows are read directly and no records are needed.
    ReportImpulses(solver);
}

void b2IslandSolver::ReportImpulses(const b2ContactConstraintSolver& solver)
{
    if (listener == nullptr)
        return;
    const b2ContactVelocityRow* rows = solver.GetVelocityRows();
    for (int32_t i = 0; i < solver.GetCount(); ++i)
    {
        const b2ContactVelocityRow& vc = rows[i];
        b2PostSolveImpulse impulse;
        impulse.count = vc.pointCount;
        for (int32_t j = 0; j < vc.pointCount; ++j)
        {
            impulse.normalImpulses[j] = vc.points[j].normalImpulse;
            impulse.tangentImpulses[j] = vc.points[j].tangentImpulse;
        }
        listener->OnPostSolve(*contacts[vc.contactIndex], impulse);
    }
}

} // namespace Solver2D
