#pragma once
// b2IslandSolver: one island of bodies connected by touching contacts and joints, solved on its own.
// Solve integrates velocities (gravity scale, force, damping), runs the joints and the contact
// solver for the velocity iterations, integrates positions under the translation and rotation
// limits, runs the position iterations, writes the results back, reports impulses and puts a
// resting island to sleep. SolveImpact is the continuous solve's sub-step around two impact bodies.
//
// Its arrays come from the world's stack allocator, pushed bodies, contacts, joints, velocities,
// positions and popped in reverse. A capacity the allocator cannot serve leaves the island empty.

#include <cstdint>

#include "Modules/Physics2D/Solver/ContactListener.h"
#include "Modules/Physics2D/Solver/SolverStep.h"

namespace Solver2D
{

class b2Contact;
class b2ContactConstraintSolver;
struct b2ContactVelocityRow;
class b2ContactListener;
class b2FrameStackAllocator;
class b2Joint;
class b2PhysicsWorld;
struct b2RigidBody;

// A contact's impulses after the velocity iterations, kept until they are reported.
struct b2PostSolveRecord
{
    b2Contact* contact = nullptr;
    b2PostSolveImpulse impulse;
};

// The phases of one island's discrete solve, shared by the island solver and the island groups of
// the task-parallel step so that both compute the same bits.
//
// The start of the step for one body: its solver position from the sweep's end, its velocity with
// gravity, force and damping applied (dynamic bodies only).
void b2IntegrateBodyVelocity(const b2RigidBody& body, const b2Vector2& gravity, float dt,
                             b2SolverPosition& position, b2SolverVelocity& velocity);
// Positions advanced by the velocities, under the translation and rotation limits.
void b2IntegrateSolverPositions(b2SolverPosition* positions, b2SolverVelocity* velocities, int32_t count,
                                float dt);
// A non-static body's pose, sweep end and velocities from its solver records.
void b2WriteBackBody(b2RigidBody& body, const b2SolverPosition& position, const b2SolverVelocity& velocity);

struct b2IslandConstraints
{
    b2PhysicsWorld* world = nullptr;
    b2FrameStackAllocator* stackAllocator = nullptr;
    b2Contact** contacts = nullptr;
    int32_t contactCount = 0;
    b2Joint** joints = nullptr;
    int32_t jointCount = 0;
    b2SolverPosition* positions = nullptr;
    b2SolverVelocity* velocities = nullptr;
    // The island's own bodies within the records (their positions are integrated).
    int32_t bodyStart = 0;
    int32_t bodyCount = 0;
    // When set, one record per solved contact, in contact order; recordCount tells how many.
    b2PostSolveRecord* records = nullptr;
    int32_t recordCount = 0;
};

// Warm start, velocity iterations, position integration and the position iterations of one island;
// true when its contacts and joints converged within the position iterations.
bool b2SolveIslandConstraints(b2IslandConstraints& island, const b2StepInfo& step);
// The position iterations of one island: its contact rows [contactBegin, contactEnd) of the solver
// and its joints, stopping at the first iteration where both are within tolerance (true then).
bool b2SolveIslandPositions(b2ContactConstraintSolver& solver, int32_t contactBegin, int32_t contactEnd,
                            b2Joint** joints, int32_t jointCount, const b2SolverContext& context,
                            int32_t iterations);
// A contact's impulses from its velocity row, for the post-solve report.
void b2FillPostSolveRecord(b2PostSolveRecord& record, b2Contact* contact, const b2ContactVelocityRow& row);

// The sleep test of one island's non-static bodies: sleep times advanced or reset; true when every
// one has rested for the time to sleep.
bool b2IslandRestedLongEnough(b2RigidBody* const* bodies, int32_t count, float dt);
// A body put to rest: sleep time, velocities, force and torque zero (the awake flag is the caller's).
void b2StopBody(b2RigidBody& body);

class b2IslandSolver
{
public:
    b2IslandSolver(int32_t bodyCapacity_, int32_t contactCapacity_, int32_t jointCapacity_,
                   b2FrameStackAllocator* stackAllocator_, b2ContactListener* listener_,
                   b2PhysicsWorld* world_);
    ~b2IslandSolver();
    b2IslandSolver(const b2IslandSolver&) = delete;
    b2IslandSolver& operator=(const b2IslandSolver&) = delete;

    void Clear() { bodyCount = contactCount = jointCount = 0; }
    // The add operations refuse past the capacity (the search never gets there).
    bool AddBody(b2RigidBody* body);
    bool AddContact(b2Contact* contact);
    bool AddJoint(b2Joint* joint);
    void CacheBodyIndices();
    void Solve(const b2StepInfo& step, const b2Vector2& gravity, bool allowSleep);
    void SolveImpact(const b2StepInfo& subStep, int32_t indexA, int32_t indexB);
    void ReportImpulses(const b2ContactConstraintSolver& solver);
    // The impact sub-step's integration and write-back as a task over the bodies, when the job
    // options ask for multithreading and the island has more bodies than one job takes; false
    // (nothing done) otherwise.
    bool IntegrateImpactParallel(float dt);
    bool IsUsable() const { return usable; }

    b2FrameStackAllocator* stackAllocator = nullptr;
    b2ContactListener* listener = nullptr;
    b2PhysicsWorld* world = nullptr;
    b2RigidBody** bodies = nullptr;
    b2Contact** contacts = nullptr;
    b2Joint** joints = nullptr;
    b2SolverPosition* positions = nullptr;
    b2SolverVelocity* velocities = nullptr;
    int32_t bodyCount = 0;
    int32_t jointCount = 0;
    int32_t contactCount = 0;
    int32_t bodyCapacity = 0;
    int32_t contactCapacity = 0;
    int32_t jointCapacity = 0;

private:
    bool usable = true;
};

} // namespace Solver2D
