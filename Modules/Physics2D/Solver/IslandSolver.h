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

#include "Modules/Physics2D/Solver/SolverStep.h"

namespace Solver2D
{

class b2Contact;
class b2ContactConstraintSolver;
class b2ContactListener;
class b2FrameStackAllocator;
class b2Joint;
class b2PhysicsWorld;
struct b2RigidBody;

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
    void IntegratePositions(float dt);
    bool usable = true;
};

} // namespace Solver2D
