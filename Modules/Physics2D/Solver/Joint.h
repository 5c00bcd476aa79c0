#pragma once
// b2Joint: the abstract base of the joints that constrain two bodies. The world makes one from a
// description through Make (the kind number picks the class; numbers without a class make nothing),
// threads its two links into the bodies' joint lists and frees it through Release. The island
// solver caches the two bodies' island indices in solverIndexA/B before it calls the three solver
// operations; every kind reads and writes the island's arrays only through those indices.

#include <cstddef>
#include <cstdint>

#include "Modules/Physics2D/Solver/SolverStep.h"

namespace Solver2D
{

class b2Joint;
class b2SmallBlockAllocator;
struct b2RigidBody;

enum b2JointKind : int32_t
{
    kUnknownJoint = 0,
    kRevoluteJoint = 1,
    kPrismaticJoint = 2,
    kDistanceJoint = 3,
    kPulleyJoint = 4,
    kMouseJoint = 5,
    kWheelJoint = 7,
    kWeldJoint = 8,
    kFrictionJoint = 9,
    kRopeJoint = 10,
    kMotorJoint = 11,
};

// Graph edge between a body and a joint.
struct b2JointLink
{
    b2RigidBody* other = nullptr;
    b2Joint* joint = nullptr;
    b2JointLink* prev = nullptr;
    b2JointLink* next = nullptr;
};

struct b2JointDesc
{
    int32_t kind = kUnknownJoint;
    void* userData = nullptr;
    b2RigidBody* bodyA = nullptr;
    b2RigidBody* bodyB = nullptr;
    bool collideConnected = false;
};

class b2Joint
{
public:
    virtual b2Vector2 WorldAnchorA() const = 0;
    virtual b2Vector2 WorldAnchorB() const = 0;
    virtual b2Vector2 ReactionForce(float inverseDt) const = 0;
    virtual float ReactionTorque(float inverseDt) const = 0;
    virtual void MoveOrigin(const b2Vector2& /*newOrigin*/) {}
    virtual ~b2Joint() = default;
    virtual void PrepareVelocityStep(const b2SolverContext& context) = 0;
    virtual void SolveVelocityStep(const b2SolverContext& context) = 0;
    virtual bool SolvePositionStep(const b2SolverContext& context) = 0;

    // The joint of the description's kind in the allocator, or null for a kind without a class,
    // a description without two bodies, or an allocator that cannot serve it.
    static b2Joint* Make(const b2JointDesc& desc, b2SmallBlockAllocator& allocator);
    static void Release(b2Joint* joint, b2SmallBlockAllocator& allocator);

    int32_t kind = kUnknownJoint;
    b2Joint* previous = nullptr;
    b2Joint* next = nullptr;
    b2JointLink linkA; // in body A's list; its other body is B
    b2JointLink linkB; // in body B's list; its other body is A
    b2RigidBody* bodyA = nullptr;
    b2RigidBody* bodyB = nullptr;
    int32_t solverIndexA = -1;
    int32_t solverIndexB = -1;
    bool inIsland = false;
    bool collideConnected = false;
    void* userData = nullptr;

protected:
    explicit b2Joint(const b2JointDesc& desc);
    b2Joint(const b2Joint&) = delete;
    b2Joint& operator=(const b2Joint&) = delete;
};

// The object size of a kind's class (what Make allocates and Release frees); 0 for kinds without one.
size_t b2JointObjectSize(int32_t kind);

} // namespace Solver2D
