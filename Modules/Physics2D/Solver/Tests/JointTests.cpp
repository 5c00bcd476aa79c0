// Joints: the factory's kinds, fresh joints and their release, the world's joint lists and the
// collide-connected rule, and the wheel joint's rows, warm starting, motor limit, zero masses, Setup
// and the position constraint's frozen coordinate in a running world.

#include <gtest/gtest.h>

#include <cmath>

#include "Modules/Physics2D/Solver/SmallBlockAllocator.h"
#include "Modules/Physics2D/Solver/SolverMemory.h"
#include "Modules/Physics2D/Solver/Tests/WorldTestScenes.h"
#include "Modules/Physics2D/Solver/WheelJoint.h"
#include "Modules/Physics2D/Solver/WorldValidation.h"

using namespace Solver2DTest;

namespace
{
TEST(Joints2D, KindsWithoutAClassMakeNothingAndAllocateNothing)
{
    b2RigidBody a, b;
    // The loop covers zero, two values in between and a negative, so a kind lookup by index must
    // reject both ends of its range as well as gaps.
    for (int32_t kind : {0, 6, 12, -1})
    {
        // A new allocator for each kind keeps the chunk count at zero unless this very call
        // allocates.
        b2SmallBlockAllocator allocator(kSolverLabel);
        b2JointDesc desc;
        desc.kind = kind;
        desc.bodyA = &a;
        desc.bodyB = &b;
        EXPECT_EQ(b2Joint::Make(desc, allocator), nullptr) << kind;
        EXPECT_EQ(allocator.GetChunkCount(), 0) << kind;
    }
    b2SmallBlockAllocator allocator(kSolverLabel);
    b2WheelJointDesc wheel;
    wheel.bodyA = &a;
    wheel.bodyB = &a; // a joint of a body with itself constrains nothing
    EXPECT_EQ(b2Joint::Make(wheel, allocator), nullptr);
    wheel.bodyB = nullptr;
    EXPECT_EQ(b2Joint::Make(wheel, allocator), nullptr);
    EXPECT_EQ(allocator.GetChunkCount(), 0);
    // Only bodyB changes from the refused descriptions, so the success shows that the body pair
    // caused the nulls. The count going to 1 also shows that the earlier zeros were a real
    // measurement.
    wheel.bodyB = &b;
    b2Joint* joint = b2Joint::Make(wheel, allocator);
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(allocator.GetChunkCount(), 1);
    b2Joint::Release(joint, allocator);
}

TEST(Joints2D, AFreshJointIsUnlinkedAndReleaseReturnsItsBlock)
{
    b2RigidBody a, b;
    b2SmallBlockAllocator allocator(kSolverLabel);
    b2WheelJointDesc desc;
    desc.bodyA = &a;
    desc.bodyB = &b;
    desc.collideConnected = true;
    int marker = 0;
    desc.userData = &marker;
    b2Joint* joint = b2Joint::Make(desc, allocator);
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(joint->kind, kWheelJoint);
    // -1 marks a joint that has no slot in an island's arrays yet; 0 would be a valid index.
    EXPECT_EQ(joint->solverIndexA, -1);
    EXPECT_EQ(joint->solverIndexB, -1);
    EXPECT_EQ(joint->previous, nullptr);
    EXPECT_EQ(joint->next, nullptr);
    EXPECT_EQ(joint->linkA.other, nullptr);
    EXPECT_EQ(joint->linkB.joint, nullptr);
    EXPECT_FALSE(joint->inIsland);
    EXPECT_TRUE(joint->collideConnected);
    EXPECT_EQ(joint->userData, &marker);
    // The address is saved as a plain value because the joint must not be touched once it is
    // released.
    void* block = joint;
    b2Joint::Release(joint, allocator);
    // The freed block is the next one of its size class.
    EXPECT_EQ(allocator.Allocate(b2JointObjectSize(kWheelJoint)), block);
}

TEST(Joints2D, WorldJointListsAndTheCollideConnectedRule)
{
    auto world = MakeWorld();
    b2PolygonShape box = Box(0.5f, 0.5f);
    b2RigidBody* a = AddBody(*world, box);
    b2RigidBody* b = AddBody(*world, box, {.position = {0.0f, 0.9f}});
    // Contacts appear during a step, so one has to run before the joint exists; otherwise there
    // would be no contact for the joint to suppress.
    world->Step(1.0f / 60.0f, 8, 3);
    b2Contact* contact = ContactBetween(*a, *b);
    ASSERT_NE(contact, nullptr);

    b2WheelJointDesc desc;
    desc.Setup(a, b, a->pose.position, {1.0f, 0.0f});
    desc.collideConnected = false;
    b2Joint* joint = world->CreateJoint(desc);
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(world->jointCount, 1);
    // Creating the joint does not remove the contact, it only flags it. The pair is already
    // refused by CanCollideWith, but the contact object lives until the next step, after which
    // this pointer must not be used.
    EXPECT_NE(contact->flags & kContactRefilter, 0u);
    EXPECT_FALSE(a->CanCollideWith(*b));
    EXPECT_EQ(b2ValidateWorld(*world), nullptr);
    world->Step(1.0f / 60.0f, 8, 3);
    EXPECT_EQ(ContactBetween(*a, *b), nullptr);

    // Both bodies are put to sleep by hand, so the awake check below can only pass if DestroyJoint
    // woke them.
    a->flags &= ~kBodyAwake;
    b->flags &= ~kBodyAwake;
    world->DestroyJoint(joint);
    EXPECT_EQ(world->jointCount, 0);
    EXPECT_TRUE(a->IsAwake() && b->IsAwake());
    EXPECT_EQ(a->jointList, nullptr);
    EXPECT_EQ(b->jointList, nullptr);
    EXPECT_EQ(b2ValidateWorld(*world), nullptr);
    world->Step(1.0f / 60.0f, 8, 3);
    EXPECT_NE(ContactBetween(*a, *b), nullptr); // found again at once, though neither proxy moved far
}

TEST(Joints2D, SetupStoresTheAxisInBodyAsFrame)
{
    struct Case
    {
        float angleA;
        b2Vector2 axis;
        b2Vector2 expectedLocal;
    };
    // In the second case body A is turned by 90 degrees, so the world axis (1, 0) turned back by
    // 90 degrees becomes (0, -1) in A's frame.
    const Case cases[] = {{0.0f, {1.0f, 0.0f}, {1.0f, 0.0f}},
                          {0.5f * kSolverPi, {1.0f, 0.0f}, {0.0f, -1.0f}}};
    for (const Case& c : cases)
    {
        b2RigidBody a, b;
        a.pose.rotation = b2Rotation::FromAngle(c.angleA);
        a.pose.position = {1.0f, 2.0f};
        b.pose.position = {3.0f, 2.0f};
        b2WheelJointDesc desc;
        desc.Setup(&a, &b, {3.0f, 2.0f}, c.axis);
        EXPECT_NEAR(desc.localAxisA.x, c.expectedLocal.x, 1e-6f);
        EXPECT_NEAR(desc.localAxisA.y, c.expectedLocal.y, 1e-6f);
        // The anchor is given at B's own position, (3, 2), so its offset in B's frame is zero.
        EXPECT_NEAR(desc.localAnchorB.x, 0.0f, 1e-6f);
        b2WheelJoint joint(desc);
        // The second axis is the first turned 90 degrees counter-clockwise, (x, y) to (-y, x): (0,
        // -1) gives (1, 0).
        EXPECT_NEAR(joint.localAxisY.x, -c.expectedLocal.y, 1e-6f);
        EXPECT_NEAR(joint.localAxisY.y, c.expectedLocal.x, 1e-6f);
        // Round trip: the anchor stored in A's frame and carried back through A's pose must land
        // on the point passed to Setup, also when A is rotated.
        EXPECT_NEAR(joint.WorldAnchorA().x, 3.0f, 1e-5f);
        EXPECT_NEAR(joint.WorldAnchorA().y, 2.0f, 1e-5f);
    }
}

// A wheel joint between two free bodies with its island arrays, for driving the rows directly.
struct WheelRig
{
    b2RigidBody a, b;
    b2SolverPosition positions[2];
    b2SolverVelocity velocities[2];
    // The context points at the two arrays inside this same object, so a rig must stay where it
    // was built; a moved one would still refer to the old arrays.
    b2SolverContext context;
    std::unique_ptr<b2WheelJoint> joint;

    explicit WheelRig(float frequency, bool motor = false, float maxTorque = 0.0f)
    {
        for (b2RigidBody* body : {&a, &b})
        {
            body->type = kDynamicBody;
            body->inverseMass = 1.0f;
            body->inverseInertia = 2.0f;
        }
        // B's centre lies 0.5 above the anchor at (1, 0), which gives the spring row a lever arm
        // on B.
        b.pose.position = {1.0f, 0.5f};
        b.sweep.endCenter = b.pose.position;
        b2WheelJointDesc desc;
        desc.Setup(&a, &b, {1.0f, 0.0f}, {1.0f, 0.0f});
        desc.frequency = frequency;
        desc.enableMotor = motor;
        desc.maxMotorTorque = maxTorque;
        desc.motorSpeed = 10.0f;
        joint = std::make_unique<b2WheelJoint>(desc);
        // A fresh joint holds -1 in both indices, so they are set by hand to match the order of
        // the arrays: A in slot 0, B in slot 1.
        joint->solverIndexA = 0;
        joint->solverIndexB = 1;
        positions[0] = {a.pose.position, 0.0f};
        positions[1] = {b.pose.position, 0.0f};
        velocities[0] = {{0.5f, -1.0f}, 0.3f};
        velocities[1] = {{-2.0f, 1.5f}, -1.0f};
        context.step.dt = 1.0f / 60.0f;
        context.step.inverseDt = 60.0f;
        // A ratio other than 1 makes the scaling of stored impulses visible: 4 becomes 2.
        context.step.dtRatio = 0.5f;
        context.step.warmStarting = true;
        context.positions = positions;
        context.velocities = velocities;
    }
};

TEST(Joints2D, WarmStartingNeedsASpringOrAMotor)
{
    struct Case
    {
        float frequency;
        bool motor;
        bool warm;
    };
    // The context allows warm starting in every case, so the first one shows the joint itself
    // dropping its impulse when it has neither spring nor motor.
    const Case cases[] = {{0.0f, false, false}, {2.0f, false, true}, {0.0f, true, true}};
    for (const Case& c : cases)
    {
        WheelRig rig(c.frequency, c.motor, 100.0f);
        rig.joint->impulse = 4.0f;
        rig.joint->springImpulse = c.frequency > 0.0f ? 2.0f : 0.0f;
        rig.joint->motorImpulse = c.motor ? 1.0f : 0.0f;
        rig.joint->PrepareVelocityStep(rig.context);
        // Exact comparison is fine here, since halving 4, 2 and 1 loses nothing in floating point.
        EXPECT_EQ(rig.joint->impulse, c.warm ? 2.0f : 0.0f) << c.frequency << c.motor;
        EXPECT_EQ(rig.joint->springImpulse, c.frequency > 0.0f ? 1.0f : 0.0f);
        EXPECT_EQ(rig.joint->motorImpulse, c.motor ? 0.5f : 0.0f);
    }
}

TEST(Joints2D, TheSpringRowIsSolvedFirst)
{
    WheelRig rig(3.0f);
    rig.joint->PrepareVelocityStep(rig.context);
    ASSERT_NE(rig.joint->sBx, 0.0f); // the anchor is off body B's centre: the rows are coupled
    const b2WheelJoint& j = *rig.joint;
    // Copies taken after the prepare step, which may change the velocities, and before the solve,
    // which overwrites them.
    const b2SolverVelocity vA = rig.velocities[0], vB = rig.velocities[1];
    const float cdot = Dot(j.ax, vB.linear - vA.linear) + j.sBx * vB.angular - j.sAx * vA.angular;
    // The prediction uses velocities no row has touched yet. Since the rows are coupled, solving
    // the line row first would change cdot, and the equality below would fail.
    const float expected = j.springImpulse - j.springMass * (cdot + j.bias + j.gamma * j.springImpulse);
    rig.joint->SolveVelocityStep(rig.context);
    EXPECT_FLOAT_EQ(rig.joint->springImpulse, expected);
    // After the solve body B's anchor no longer moves off the line.
    const b2SolverVelocity wA = rig.velocities[0], wB = rig.velocities[1];
    // The line row has to come last for this to hold, because a spring impulse applied after it
    // would set the anchor moving off the line again.
    const float lineSpeed = Dot(j.ay, wB.linear - wA.linear) + j.sBy * wB.angular - j.sAy * wA.angular;
    EXPECT_NEAR(lineSpeed, 0.0f, 1e-5f);
}

TEST(Joints2D, AMotorWithoutTorqueAppliesNothing)
{
    WheelRig rig(0.0f, true, 0.0f);
    rig.joint->PrepareVelocityStep(rig.context);
    const float relativeBefore = rig.velocities[1].angular - rig.velocities[0].angular;
    // The reference rig starts from the same velocities with its motor off, so equal spins
    // afterwards mean that the motor row added nothing.
    WheelRig free(0.0f, false);
    free.joint->PrepareVelocityStep(free.context);
    rig.joint->SolveVelocityStep(rig.context);
    free.joint->SolveVelocityStep(free.context);
    EXPECT_EQ(rig.joint->motorImpulse, 0.0f);
    EXPECT_FLOAT_EQ(rig.velocities[1].angular, free.velocities[1].angular);
    // The relative spin starts near -1.3 while the motor wants 10, so the zero impulse comes from
    // the torque limit and not from a target already reached.
    EXPECT_NE(relativeBefore, 10.0f);
    // Counter-check with ample torque: the same setup now yields an impulse, so the motor row does
    // run.
    WheelRig driven(0.0f, true, 1000.0f);
    driven.joint->PrepareVelocityStep(driven.context);
    driven.joint->SolveVelocityStep(driven.context);
    EXPECT_NE(driven.joint->motorImpulse, 0.0f);
}

TEST(Joints2D, ZeroMassBodiesGetNoCorrection)
{
    for (float offset : {0.004f, 0.2f})
    {
        WheelRig rig(0.0f);
        // The masses are cleared before the prepare step because the joint takes them over there.
        // Its effective mass must then be 0 rather than the result of dividing by zero.
        for (b2RigidBody* body : {&rig.a, &rig.b})
            body->inverseMass = body->inverseInertia = 0.0f;
        rig.joint->PrepareVelocityStep(rig.context);
        EXPECT_EQ(rig.joint->mass, 0.0f);
        rig.positions[1].center.y += offset; // the anchor's distance from the line
        const b2SolverPosition before = rig.positions[1];
        const bool solved = rig.joint->SolvePositionStep(rig.context);
        EXPECT_EQ(rig.positions[1].center, before.center);
        // The return value reports whether the error is within 0.005, not whether anything was
        // corrected: 0.004 counts as solved, 0.2 does not, though neither moves the body.
        EXPECT_EQ(solved, offset <= 0.005f) << offset;
    }
}

// A box whose x is frozen by a wheel joint to a static ground body, pushed sideways and spun.
uint64_t FrozenXRun(float& xDrift, float& yTravel, float& angle)
{
    // The sideways gravity of 3 and the start velocity of 4 would carry a free box about 5.5 units
    // along x in one second, so the joint has real work to do.
    auto world = MakeWorld({3.0f, -10.0f});
    b2PolygonShape groundShape = Box(0.5f, 0.5f);
    // The ground only serves as the joint's fixed partner; at y = -50 it is far below anything the
    // box reaches in the run.
    b2RigidBody* ground = AddBody(*world, groundShape, {.type = kStaticBody, .position = {0.0f, -50.0f}});
    b2PolygonShape box = Box(0.5f, 0.5f);
    b2RigidBody* body = AddBody(*world, box, {.position = {2.0f, 5.0f}, .velocity = {4.0f, 0.0f}});
    body->angularVelocity = 2.0f;
    b2WheelJointDesc desc = b2PositionConstraintJointDesc(ground, body, true);
    // EXPECT is used because the fatal ASSERT macros need a function returning void, and this one
    // returns the hash.
    EXPECT_NE(world->CreateJoint(desc), nullptr);
    for (int i = 0; i < 60; ++i)
        world->Step(1.0f / 60.0f, 8, 3);
    xDrift = std::fabs(body->sweep.endCenter.x - 2.0f);
    // Positive when the box has moved down from its start at y = 5.
    yTravel = 5.0f - body->sweep.endCenter.y;
    angle = body->sweep.endAngle;
    EXPECT_EQ(b2ValidateWorld(*world), nullptr);
    return HashPoses(*world);
}

TEST(Joints2D, AFrozenXSlidesOnlyAlongYAndRepeatsBitForBit)
{
    float xDrift = 0.0f, yTravel = 0.0f, angle = 0.0f;
    const uint64_t first = FrozenXRun(xDrift, yTravel, angle);
    // The bound is the same 0.005 that the position step accepts as solved.
    EXPECT_LT(xDrift, 0.005f);
    EXPECT_GT(yTravel, 4.0f);          // a second of free fall under gravity 10
    EXPECT_GT(std::fabs(angle), 1.0f); // rotation stays free
    float x2, y2, a2;
    // The second run builds its own world from the same values, so equal hashes show that the
    // result depends on no leftover state or address.
    EXPECT_EQ(FrozenXRun(x2, y2, a2), first);
}
} // namespace
