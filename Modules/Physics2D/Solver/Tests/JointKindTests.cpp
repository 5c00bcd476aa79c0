// The joint kinds beyond the wheel joint: each kind's rows on two hand-made bodies (limits, clamps,
// tolerances, degenerate masses and directions), small worlds stepped against Debian's Box2D for the
// kinds it solves the same way, and a limited pendulum in a running world.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Modules/Physics2D/Solver/DistanceJoint.h"
#include "Modules/Physics2D/Solver/FrictionJoint.h"
#include "Modules/Physics2D/Solver/MotorJoint.h"
#include "Modules/Physics2D/Solver/MouseJoint.h"
#include "Modules/Physics2D/Solver/PrismaticJoint.h"
#include "Modules/Physics2D/Solver/PulleyJoint.h"
#include "Modules/Physics2D/Solver/RevoluteJoint.h"
#include "Modules/Physics2D/Solver/RopeJoint.h"
#include "Modules/Physics2D/Solver/SmallBlockAllocator.h"
#include "Modules/Physics2D/Solver/SolverMemory.h"
#include "Modules/Physics2D/Solver/SolverSettings.h"
#include "Modules/Physics2D/Solver/Tests/WorldTestScenes.h"
#include "Modules/Physics2D/Solver/WeldJoint.h"
#include "Modules/Physics2D/Solver/WheelJoint.h"
#include "Modules/Physics2D/Solver/WorldValidation.h"

// Fills out with six floats per step, so the caller must provide 6 * steps of them. The scene is
// the same block of 22 floats that RunAgainstOracle decodes, which means both sides must agree on
// what each index holds. Of the six results, the first three are B's x, y and angle and the next
// two are A's x and y; the sixth is not compared here.
extern "C" void OracleBox2DJointScene(const float* scene, int steps, float dt, float* out);

using namespace Solver2DTest;

namespace
{
// One step length for the hand-made contexts and for the stepped joint worlds. A force bound F
// becomes an impulse bound of kDt * F per step, which is the form the motor, mouse and friction
// checks below use.
constexpr float kDt = 1.0f / 60.0f;

// Two bodies outside any world with their solver arrays; the joint addresses them as 0 and 1.
struct BodyPair
{
    // The joints' body pointers refer to these two members, so the pair has to outlive any joint
    // built from it.
    b2RigidBody a, b;
    b2SolverPosition positions[2];
    b2SolverVelocity velocities[2];
    // Points into the two arrays above. A copied pair would still have its context aimed at the
    // original's arrays, so build each pair in place and do not copy it.
    b2SolverContext context;

    BodyPair(float massA, float inertiaA, float massB, float inertiaB)
    {
        Set(a, massA, inertiaA);
        Set(b, massB, inertiaB);
        // In order: step length, its inverse, a ratio of 1 to the previous step, 8 velocity and 3
        // position iterations, and warm starting on. With a ratio of 1 a carried-over impulse
        // keeps its exact value, which lets a test compare it with EXPECT_EQ.
        context.step = {kDt, 1.0f / kDt, 1.0f, 8, 3, true};
        context.positions = positions;
        context.velocities = velocities;
    }
    static void Set(b2RigidBody& body, float mass, float inertia)
    {
        body.mass = mass;
        // A mass or inertia of zero gives an inverse of zero instead of a division by zero. Such a
        // body takes no velocity or position change from an impulse, so BodyPair(0, 0, 1, 1) means
        // a fixed A and a B that receives the whole correction.
        body.inverseMass = mass > 0.0f ? 1.0f / mass : 0.0f;
        body.inverseInertia = inertia > 0.0f ? 1.0f / inertia : 0.0f;
        body.rotationalInertia = inertia;
    }
    // Writes the solver arrays and the body poses together so that they start out equal. Tests
    // that later assign to positions[] directly leave the poses at the old place; call this again
    // when both have to move.
    void Place(b2Vector2 centerA, float angleA, b2Vector2 centerB, float angleB)
    {
        positions[0] = {centerA, angleA};
        positions[1] = {centerB, angleB};
        a.pose = {centerA, b2Rotation::FromAngle(angleA)};
        b.pose = {centerB, b2Rotation::FromAngle(angleB)};
    }
    // Starts a descriptor of the given kind with both bodies filled in. The const_cast lets
    // helpers that take a const pair, such as LimitedRevolute, still hand out the mutable body
    // pointers a descriptor needs.
    template <class Desc>
    Desc Head() const
    {
        Desc desc;
        desc.bodyA = const_cast<b2RigidBody*>(&a);
        desc.bodyB = const_cast<b2RigidBody*>(&b);
        return desc;
    }
    // Stands in for the island, which would otherwise number the bodies. It has to run before
    // PrepareVelocityStep: the indices start at -1, which is no valid slot in the two-element
    // arrays.
    template <class J>
    void Index(J& joint)
    {
        joint.solverIndexA = 0;
        joint.solverIndexB = 1;
    }
    // Measures between the solver's centres, not the poses, so it follows position iterations. It
    // equals the joint's own length only while both anchors sit at the centres, as they do in the
    // distance and rope tests that use it.
    float Separation() const { return Length(positions[1].center - positions[0].center); }
};

// ---- factory -------------------------------------------------------------------------------

TEST(Joints2D, EveryKindWithAClassIsMadeAndReleasedFromThePooledBlocks)
{
    b2RigidBody a, b;
    // kinds and descs are parallel arrays, so a new kind must be inserted at the same position in
    // both. The ASSERT_EQ on the descriptor's kind catches a mismatch before a joint is made.
    const int32_t kinds[] = {kRevoluteJoint, kPrismaticJoint, kDistanceJoint, kPulleyJoint, kMouseJoint,
                             kWheelJoint,    kWeldJoint,      kFrictionJoint, kRopeJoint,   kMotorJoint};
    b2RevoluteJointDesc revolute;
    b2PrismaticJointDesc prismatic;
    b2DistanceJointDesc distance;
    b2PulleyJointDesc pulley;
    b2MouseJointDesc mouse;
    b2WheelJointDesc wheel;
    b2WeldJointDesc weld;
    b2FrictionJointDesc friction;
    b2RopeJointDesc rope;
    b2MotorJointDesc motor;
    b2JointDesc* descs[] = {&revolute, &prismatic, &distance, &pulley, &mouse,
                            &wheel,    &weld,      &friction, &rope,   &motor};
    for (size_t i = 0; i < std::size(kinds); ++i)
    {
        // A fresh allocator for each kind makes the chunk count of 1 mean that this joint alone
        // caused the allocation.
        b2SmallBlockAllocator allocator(kSolverLabel);
        descs[i]->bodyA = &a;
        descs[i]->bodyB = &b;
        ASSERT_EQ(descs[i]->kind, kinds[i]);
        b2Joint* joint = b2Joint::Make(*descs[i], allocator);
        ASSERT_NE(joint, nullptr) << kinds[i];
        EXPECT_EQ(joint->kind, kinds[i]);
        // The size must be that of the derived class. A kind that reported just the base size
        // would get a block too small for its own fields.
        EXPECT_GT(b2JointObjectSize(kinds[i]), sizeof(b2Joint));
        EXPECT_EQ(joint->solverIndexA, -1);
        EXPECT_EQ(allocator.GetChunkCount(), 1);
        void* block = joint;
        b2Joint::Release(joint, allocator);
        // Asking for the same size again must return the very block that was just released, which
        // shows that Release handed it back to the free blocks of that size.
        EXPECT_EQ(allocator.Allocate(b2JointObjectSize(kinds[i])), block) << kinds[i];
    }
}

// ---- distance and rope -----------------------------------------------------------------------

TEST(Joints2D, DistanceWithCoincidentAnchorsAppliesNothing)
{
    // The centres are 0.003 apart, too close to give a reliable direction, so the joint sets u to
    // zero. Every impulse is applied along u, so neither the length error of almost 1 nor the
    // speed of 3 changes a velocity.
    BodyPair pair(1.0f, 1.0f, 1.0f, 1.0f);
    pair.Place({0.0f, 0.0f}, 0.0f, {0.003f, 0.0f}, 0.0f);
    auto desc = pair.Head<b2DistanceJointDesc>();
    desc.length = 1.0f;
    b2DistanceJoint joint(desc);
    pair.Index(joint);
    pair.velocities[1].linear = {3.0f, 0.0f};
    joint.PrepareVelocityStep(pair.context);
    joint.SolveVelocityStep(pair.context);
    EXPECT_EQ(joint.u, (b2Vector2{}));
    EXPECT_EQ(pair.velocities[1].linear.x, 3.0f);
    EXPECT_EQ(pair.velocities[0].linear.x, 0.0f);
}

// The length error is 5 - 1 = 4, yet the position step reports success at once. A soft joint works
// through gamma and bias in its velocity row; correcting positions as well would remove the
// stretch the spring is meant to act on.
TEST(Joints2D, ASoftDistanceJointAlwaysReportsConvergence)
{
    BodyPair pair(1.0f, 1.0f, 1.0f, 1.0f);
    pair.Place({0.0f, 0.0f}, 0.0f, {5.0f, 0.0f}, 0.0f);
    auto desc = pair.Head<b2DistanceJointDesc>();
    desc.length = 1.0f;
    desc.frequency = 4.0f;
    desc.dampingRatio = 0.5f;
    b2DistanceJoint joint(desc);
    pair.Index(joint);
    joint.PrepareVelocityStep(pair.context);
    EXPECT_GT(joint.gamma, 0.0f);
    EXPECT_NE(joint.bias, 0.0f);
    EXPECT_TRUE(joint.SolvePositionStep(pair.context));
    EXPECT_EQ(pair.positions[1].center.x, 5.0f); // no position correction when soft
}

// The error of 1.0 is removed in slices of at most maxLinearCorrection. With 0.2 per call the
// separation goes 3.0, 2.8, 2.6, 2.4, 2.2, 2.0, and the call after that finds nothing left to
// correct and returns true.
TEST(Joints2D, AOneUnitDistanceErrorTakesSeveralClampedIterations)
{
    BodyPair pair(0.0f, 0.0f, 1.0f, 1.0f); // body A fixed
    pair.Place({0.0f, 0.0f}, 0.0f, {3.0f, 0.0f}, 0.0f);
    auto desc = pair.Head<b2DistanceJointDesc>();
    desc.length = 2.0f;
    b2DistanceJoint joint(desc);
    pair.Index(joint);
    joint.PrepareVelocityStep(pair.context);
    const float maxCorrection = GetSolverSettings().maxLinearCorrection;
    int iterations = 0;
    float previous = pair.Separation();
    // The solve runs in the condition, so the converging call does not enter the body or count as
    // an iteration. The limit of 50 turns a joint that fails to converge into a test failure
    // instead of an endless loop.
    while (!joint.SolvePositionStep(pair.context) && iterations < 50)
    {
        // Each call must remove the full maximum, or whatever is left if that is smaller.
        // Comparing with the previous separation checks every slice, not just the final length.
        EXPECT_NEAR(previous - pair.Separation(), std::fmin(maxCorrection, previous - 2.0f), 1e-5f);
        previous = pair.Separation();
        ++iterations;
    }
    EXPECT_GE(iterations, 5); // 1.0 / 0.2
    EXPECT_LT(iterations, 50);
    EXPECT_NEAR(pair.Separation(), 2.0f, 0.005f);
}

TEST(Joints2D, ASlackRopeResistsOnlySeparationBeyondItsSlack)
{
    struct Case
    {
        float separationSpeed;
        bool resisted;
    };
    // Length 1.5 of max 2: slack 0.5, i.e. 30 units per second at 60 Hz.
    const Case cases[] = {{-5.0f, false}, {10.0f, false}, {29.0f, false}, {45.0f, true}};
    // The rope may use up its slack within the step, so 45 is cut to 30 and not to 0: at 30 units
    // per second B covers exactly the missing 0.5 and ends the step taut. Speeds of -5, 10 and 29
    // stay short of that and must come through unchanged.
    for (const Case& c : cases)
    {
        BodyPair pair(0.0f, 0.0f, 1.0f, 1.0f);
        pair.Place({0.0f, 0.0f}, 0.0f, {1.5f, 0.0f}, 0.0f);
        auto desc = pair.Head<b2RopeJointDesc>();
        desc.maxLength = 2.0f;
        b2RopeJoint joint(desc);
        pair.Index(joint);
        pair.velocities[1].linear = {c.separationSpeed, 0.0f};
        joint.PrepareVelocityStep(pair.context);
        for (int i = 0; i < 8; ++i)
        {
            joint.SolveVelocityStep(pair.context);
            // The accumulated impulse may only pull the bodies together. It is checked after every
            // iteration because a positive value in the middle would mean that the rope had
            // pushed, even if later iterations hid it.
            EXPECT_LE(joint.impulse, 0.0f);
        }
        if (c.resisted)
        {
            // With B's mass of 1 the expected impulse is 30 - 45 = -15.
            EXPECT_LT(joint.impulse, 0.0f) << c.separationSpeed;
            EXPECT_NEAR(pair.velocities[1].linear.x, 30.0f, 1e-3f);
        }
        else
        {
            EXPECT_EQ(joint.impulse, 0.0f) << c.separationSpeed;
            EXPECT_EQ(pair.velocities[1].linear.x, c.separationSpeed);
        }
    }
}

TEST(Joints2D, ARopeStretchedByPointThreeIsCorrectedAtMostTheMaximumPerIteration)
{
    BodyPair pair(0.0f, 0.0f, 1.0f, 1.0f);
    pair.Place({0.0f, 0.0f}, 0.0f, {2.3f, 0.0f}, 0.0f);
    auto desc = pair.Head<b2RopeJointDesc>();
    desc.maxLength = 2.0f;
    b2RopeJoint joint(desc);
    pair.Index(joint);
    joint.PrepareVelocityStep(pair.context);
    // length holds the distance measured by PrepareVelocityStep, not the permitted maximum of 2.0.
    EXPECT_FLOAT_EQ(joint.length, 2.3f);
    // The return value judges the error found before the correction. The first call sees 0.3 and
    // removes 0.2, the second sees 0.1 and removes it all but still returns false, and the third
    // sees no error and returns true.
    EXPECT_FALSE(joint.SolvePositionStep(pair.context));
    EXPECT_NEAR(pair.Separation(), 2.1f, 1e-5f);
    EXPECT_FALSE(joint.SolvePositionStep(pair.context)); // 0.1 still above the slop
    EXPECT_NEAR(pair.Separation(), 2.0f, 1e-5f);
    EXPECT_TRUE(joint.SolvePositionStep(pair.context));
    // A slack rope corrects nothing.
    pair.positions[1].center = {1.0f, 0.0f};
    // At a separation of 1.0 the error is 1.0 - 2.0 = -1.0. A rope counts only positive errors, so
    // this is already converged; a rod would push the body back out.
    EXPECT_TRUE(joint.SolvePositionStep(pair.context));
    EXPECT_EQ(pair.positions[1].center.x, 1.0f);
}

// ---- pulley --------------------------------------------------------------------------------

TEST(Joints2D, APulleyAnchorNearItsGroundPointHasNoDirection)
{
    BodyPair pair(1.0f, 1.0f, 1.0f, 1.0f);
    pair.Place({-2.0f, 4.96f}, 0.0f, {2.0f, 2.0f}, 0.0f);
    auto desc = pair.Head<b2PulleyJointDesc>();
    desc.groundAnchorA = {-2.0f, 5.0f};
    desc.groundAnchorB = {2.0f, 5.0f};
    desc.lengthA = 0.04f;
    desc.lengthB = 3.0f;
    desc.ratio = 2.0f;
    b2PulleyJoint joint(desc);
    pair.Index(joint);
    // The constant is lengthA + ratio * lengthB, here 0.04 + 6 = 6.04. It comes from the
    // descriptor's lengths, so it does not depend on where the bodies happen to be.
    EXPECT_FLOAT_EQ(joint.constant, 0.04f + 2.0f * 3.0f);
    joint.PrepareVelocityStep(pair.context);
    // A's anchor is 0.04 from its ground point, which is treated as having no direction, so that
    // side drops out of the row. B's side is unaffected: from (2, 5) down to (2, 2) gives a unit
    // vector of (0, -1).
    EXPECT_EQ(joint.uA, (b2Vector2{}));
    EXPECT_NEAR(joint.uB.y, -1.0f, 1e-6f);
    // 0.06 away is outside the 0.049999997 band.
    pair.positions[0].center = {-2.0f, 4.94f};
    // Directions are worked out again from the solver positions on every prepare, so moving the
    // centre is enough to bring A's side back.
    joint.PrepareVelocityStep(pair.context);
    EXPECT_NEAR(joint.uA.y, -1.0f, 1e-6f);
}

TEST(Joints2D, MovingTheOriginShiftsPulleyGroundsAndTheMouseTarget)
{
    BodyPair pair(1.0f, 1.0f, 1.0f, 1.0f);
    auto desc = pair.Head<b2PulleyJointDesc>();
    desc.groundAnchorA = {1.0f, 5.0f};
    desc.groundAnchorB = {3.0f, 6.0f};
    desc.lengthA = 2.0f;
    desc.lengthB = 1.0f;
    desc.ratio = 1.5f;
    b2PulleyJoint pulley(desc);
    const float constant = pulley.constant;
    // The move is made through the base type, so the call has to reach the pulley's own handling
    // without the caller knowing the kind.
    b2Joint& asJoint = pulley;
    asJoint.MoveOrigin({10.0f, 0.0f});
    // The new origin is subtracted from every stored world point: 1 - 10 = -9 and 3 - 10 = -7.
    // Lengths do not change when everything shifts together, so the constant must stay exactly the
    // same.
    EXPECT_EQ(pulley.groundAnchorA, (b2Vector2{-9.0f, 5.0f}));
    EXPECT_EQ(pulley.groundAnchorB, (b2Vector2{-7.0f, 6.0f}));
    EXPECT_EQ(pulley.constant, constant);

    auto mouseDesc = pair.Head<b2MouseJointDesc>();
    mouseDesc.target = {1.0f, 2.0f};
    b2MouseJoint mouse(mouseDesc);
    static_cast<b2Joint&>(mouse).MoveOrigin({5.0f, 5.0f});
    EXPECT_EQ(mouse.target, (b2Vector2{-4.0f, -3.0f}));
    // The mouse joint has no separate anchor on A; its world anchor there is the target itself, so
    // the two must agree after the move.
    EXPECT_EQ(mouse.WorldAnchorA(), mouse.target);
    // Kinds that keep nothing in world space ignore the move.
    auto weldDesc = pair.Head<b2WeldJointDesc>();
    weldDesc.localAnchorA = {1.0f, 0.0f};
    b2WeldJoint weld(weldDesc);
    static_cast<b2Joint&>(weld).MoveOrigin({5.0f, 5.0f});
    EXPECT_EQ(weld.localAnchorA, (b2Vector2{1.0f, 0.0f}));
}

// ---- revolute ------------------------------------------------------------------------------

b2RevoluteJointDesc LimitedRevolute(const BodyPair& pair, float lower, float upper)
{
    // The descriptor points at the pair's bodies, so the pair must stay alive as long as any joint
    // made from it. The limits are in radians and apply to B's angle relative to A's; the tests
    // keep A at angle 0, so B's angle can be read against them directly.
    auto desc = pair.Head<b2RevoluteJointDesc>();
    desc.enableLimit = true;
    desc.lowerAngle = lower;
    desc.upperAngle = upper;
    return desc;
}

TEST(Joints2D, ARevoluteRangeBelowTwiceTheSlopLocksTheAngle)
{
    BodyPair pair(0.0f, 0.0f, 1.0f, 1.0f);
    pair.Place({0.0f, 0.0f}, 0.0f, {0.0f, 0.0f}, 0.5f);
    b2RevoluteJoint joint(LimitedRevolute(pair, -0.03f, 0.03f));
    pair.Index(joint);
    joint.PrepareVelocityStep(pair.context);
    // The range from -0.03 to 0.03 is just 0.06 wide. Treating it as two separate limits would let
    // the joint flip between them, so it becomes a single two-sided lock.
    EXPECT_EQ(joint.limitState, kLimitEqual);
    const float maxCorrection = GetSolverSettings().maxAngularCorrection;
    EXPECT_FALSE(joint.SolvePositionStep(pair.context));
    // The lock aims at the lower angle, so the error is 0.5 - (-0.03) = 0.53 and the first call is
    // cut to the maximum correction. The ten calls below remove the rest.
    EXPECT_NEAR(pair.positions[1].angle, 0.5f - maxCorrection, 1e-5f);
    for (int i = 0; i < 10; ++i)
        joint.SolvePositionStep(pair.context);
    EXPECT_NEAR(pair.positions[1].angle, -0.03f, 1e-5f); // locked at the lower angle
    // A spin is stopped by the lock row.
    pair.velocities[1].angular = 4.0f;
    // Preparing again is needed because the position calls have moved B's angle since the limit
    // state and the masses were last computed.
    joint.PrepareVelocityStep(pair.context);
    joint.SolveVelocityStep(pair.context);
    EXPECT_NEAR(pair.velocities[1].angular, 0.0f, 1e-5f);
}

TEST(Joints2D, ARevoluteLimitStartsFromZeroWhenEnteredAndKeepsItsImpulseWhileStaying)
{
    BodyPair pair(0.0f, 0.0f, 1.0f, 1.0f);
    pair.Place({0.0f, 0.0f}, 0.0f, {0.0f, 0.0f}, 0.0f);
    b2RevoluteJoint joint(LimitedRevolute(pair, -0.5f, 0.5f));
    pair.Index(joint);
    // A planted leftover. B's angle of 0 lies inside -0.5 to 0.5, so preparing must find the limit
    // inactive and clear it; otherwise an impulse from an old contact with the limit would be
    // applied to a freely turning joint.
    joint.impulse.z = 7.0f;
    joint.PrepareVelocityStep(pair.context);
    EXPECT_EQ(joint.limitState, kLimitInactive);
    EXPECT_EQ(joint.impulse.z, 0.0f);
    pair.positions[1].angle = -0.6f;
    joint.impulse.z = 3.0f; // stale value from before the limit was reached
    pair.context.step.warmStarting = false;
    joint.PrepareVelocityStep(pair.context);
    EXPECT_EQ(joint.limitState, kLimitAtLower);
    EXPECT_EQ(joint.impulse.z, 0.0f);
    pair.context.step.warmStarting = true;
    pair.velocities[1].angular = -2.0f;
    joint.SolveVelocityStep(pair.context);
    // B spins at -2, further past the lower limit, so the row has to push in the positive
    // direction. With an inertia of 1, stopping that spin takes an impulse of 2.
    const float held = joint.impulse.z;
    EXPECT_GT(held, 0.0f);
    // The state before and after this call is the same, which is what allows the impulse to carry
    // over as the starting value for the next solve.
    joint.PrepareVelocityStep(pair.context); // still at lower: the impulse is kept (dt ratio 1)
    EXPECT_EQ(joint.limitState, kLimitAtLower);
    EXPECT_EQ(joint.impulse.z, held);
}

TEST(Joints2D, RevoluteLimitImpulsesAreOneSided)
{
    struct Case
    {
        float angle;
        float spin;
        int32_t state;
    };
    // Two cases per limit, one spinning back into the range and one spinning further out. The
    // angles lie 0.1 beyond the limits of -0.5 and 0.5, so the state is decided by the angle and
    // not by the spin.
    const Case cases[] = {{-0.6f, 3.0f, kLimitAtLower},
                          {-0.6f, -3.0f, kLimitAtLower},
                          {0.6f, -3.0f, kLimitAtUpper},
                          {0.6f, 3.0f, kLimitAtUpper}};
    for (const Case& c : cases)
    {
        BodyPair pair(0.0f, 0.0f, 1.0f, 1.0f);
        pair.Place({0.0f, 0.0f}, 0.0f, {0.0f, 0.0f}, c.angle);
        b2RevoluteJoint joint(LimitedRevolute(pair, -0.5f, 0.5f));
        pair.Index(joint);
        pair.velocities[1].angular = c.spin;
        joint.PrepareVelocityStep(pair.context);
        ASSERT_EQ(joint.limitState, c.state);
        for (int i = 0; i < 8; ++i)
        {
            joint.SolveVelocityStep(pair.context);
            // The lower limit may only push the angle up and the upper limit only down, so the
            // sign is checked after every iteration and not just at the end.
            if (c.state == kLimitAtLower)
            {
                EXPECT_GE(joint.impulse.z, 0.0f);
            }
            else
            {
                EXPECT_LE(joint.impulse.z, 0.0f);
            }
        }
        // True when the spin leads back into the range. For angle -0.6 and spin 3 both sides are
        // true, and for 0.6 and -3 both are false, so both count as moving away from the limit;
        // 0.6 with spin 3 compares false with true and must be stopped.
        const bool movingAway = (c.state == kLimitAtLower) == (c.spin > 0.0f);
        if (movingAway)
        {
            EXPECT_FLOAT_EQ(pair.velocities[1].angular, c.spin) << c.angle << " " << c.spin;
        }
        else
        {
            EXPECT_NEAR(pair.velocities[1].angular, 0.0f, 1e-4f) << c.angle << " " << c.spin;
        }
    }
}

TEST(Joints2D, JointsBetweenBodiesWithoutRotationalInertia)
{
    // Both inverse inertias are zero, so no impulse can turn either body. The angular rows have
    // nothing to divide by and must switch themselves off without producing infinities.
    BodyPair pair(1.0f, 0.0f, 1.0f, 0.0f);
    pair.Place({0.0f, 0.0f}, 0.0f, {1.0f, 0.0f}, 0.7f);
    auto desc = pair.Head<b2RevoluteJointDesc>();
    desc.enableMotor = true;
    desc.maxMotorTorque = 100.0f;
    desc.motorSpeed = 5.0f;
    desc.enableLimit = true;
    desc.lowerAngle = -0.1f;
    desc.upperAngle = 0.1f;
    b2RevoluteJoint revolute(desc);
    pair.Index(revolute);
    revolute.PrepareVelocityStep(pair.context);
    revolute.SolveVelocityStep(pair.context);
    // The motor and the limit are both enabled, and the angle of 0.7 is past the upper limit of
    // 0.1, yet both stay off because the rotational mass is zero. The point rows still run, hence
    // the finite check on the linear velocity.
    EXPECT_EQ(revolute.limitState, kLimitInactive);
    EXPECT_EQ(revolute.motorImpulse, 0.0f);
    EXPECT_EQ(revolute.motorMass, 0.0f);
    EXPECT_TRUE(std::isfinite(pair.velocities[1].linear.x));

    auto prismaticDesc = pair.Head<b2PrismaticJointDesc>();
    b2PrismaticJoint prismatic(prismaticDesc);
    pair.Index(prismatic);
    prismatic.PrepareVelocityStep(pair.context);
    // This diagonal entry is the sum of the inverse inertias, here 0. It is replaced by 1 so that
    // the two-row system stays invertible and the row across the axis can still be solved.
    EXPECT_EQ(prismatic.K.ey.y, 1.0f);
    pair.velocities[1].linear = {0.0f, 2.0f}; // across the axis
    prismatic.SolveVelocityStep(pair.context);
    // The joint removes relative motion, not motion as such. With equal masses the speed of 2 is
    // shared, leaving both bodies at 1.
    EXPECT_NEAR(pair.velocities[1].linear.y, pair.velocities[0].linear.y, 1e-5f);
    // Without inertia the 0.7 angle cannot be corrected: the step leaves it and reports it.
    EXPECT_FALSE(prismatic.SolvePositionStep(pair.context));
    EXPECT_EQ(pair.positions[1].angle, 0.7f);
}

// ---- prismatic ---------------------------------------------------------------------------------

TEST(Joints2D, PrismaticAxesAreNormalisedUnlessZero)
{
    BodyPair pair(1.0f, 1.0f, 1.0f, 1.0f);
    struct Case
    {
        // The axis given in the descriptor, followed by the expected unit axis and its
        // perpendicular.
        b2Vector2 axis, x, y;
    };
    // The perpendicular is the axis turned a quarter turn to the left: (x, y) becomes (-y, x), so
    // (0, -1) gives (1, 0). The zero axis is kept as zero instead of being divided by its length,
    // and the -0.0 it produces compares equal to 0.
    const Case cases[] = {{{2.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}},
                          {{0.0f, -2.0f}, {0.0f, -1.0f}, {1.0f, 0.0f}},
                          {{0.0f, 0.0f}, {0.0f, 0.0f}, {-0.0f, 0.0f}}};
    for (const Case& c : cases)
    {
        auto desc = pair.Head<b2PrismaticJointDesc>();
        desc.localAxisA = c.axis;
        b2PrismaticJoint joint(desc);
        EXPECT_EQ(joint.localAxisX, c.x);
        EXPECT_EQ(joint.localAxisY, c.y);
        EXPECT_EQ(joint.limitState, kLimitInactive);
        EXPECT_EQ(joint.motorMass, 0.0f);
    }
}

TEST(Joints2D, APrismaticPastItsUpperLimitIsPulledBackAtMostTheMaximum)
{
    BodyPair pair(0.0f, 0.0f, 1.0f, 1.0f);
    pair.Place({0.0f, 0.0f}, 0.0f, {1.3f, 0.0f}, 0.0f);
    auto desc = pair.Head<b2PrismaticJointDesc>();
    desc.enableLimit = true;
    desc.lowerTranslation = -1.0f;
    desc.upperTranslation = 1.0f;
    b2PrismaticJoint joint(desc);
    pair.Index(joint);
    joint.PrepareVelocityStep(pair.context);
    EXPECT_EQ(joint.limitState, kLimitAtUpper);
    // B is 0.3 past the limit. The first call is cut to 0.2 and gives 1.1; the second removes
    // 0.095 of the remaining 0.1 and stops at 1.005. The small remainder keeps the joint at its
    // limit instead of letting it drift in and out, and the third call accepts it.
    EXPECT_FALSE(joint.SolvePositionStep(pair.context));
    EXPECT_NEAR(pair.positions[1].center.x, 1.1f, 1e-5f);
    EXPECT_FALSE(joint.SolvePositionStep(pair.context));
    EXPECT_NEAR(pair.positions[1].center.x, 1.0f + 0.005f, 1e-5f); // aims 0.005 inside... of the error
    EXPECT_TRUE(joint.SolvePositionStep(pair.context));
    // The limit row pushes only inwards.
    pair.velocities[1].linear = {-2.0f, 0.0f};
    joint.PrepareVelocityStep(pair.context);
    joint.SolveVelocityStep(pair.context);
    // B already moves inwards at -2, so the row has nothing to stop. A row that held both ways
    // would bring the speed to 0 here.
    EXPECT_LE(joint.impulse.z, 0.0f);
    EXPECT_NEAR(pair.velocities[1].linear.x, -2.0f, 1e-5f);
}

TEST(Joints2D, APrismaticMotorIsBoundedByItsForce)
{
    BodyPair pair(0.0f, 0.0f, 2.0f, 1.0f);
    pair.Place({0.0f, 0.0f}, 0.0f, {0.5f, 0.0f}, 0.0f);
    auto desc = pair.Head<b2PrismaticJointDesc>();
    desc.enableMotor = true;
    desc.motorSpeed = 10.0f;
    desc.maxMotorForce = 6.0f;
    b2PrismaticJoint joint(desc);
    pair.Index(joint);
    joint.PrepareVelocityStep(pair.context);
    for (int i = 0; i < 8; ++i)
        joint.SolveVelocityStep(pair.context);
    // The motor would need an impulse of 2 * 10 = 20 to reach its speed, but a force of 6 allows
    // just 6 / 60 = 0.1 per step. The bound applies to the accumulated total; if it applied to
    // each iteration, eight of them would add up to 0.8.
    EXPECT_FLOAT_EQ(joint.motorImpulse, kDt * 6.0f);
    // An impulse of 0.1 on a mass of 2 gives a speed of 0.05.
    EXPECT_NEAR(pair.velocities[1].linear.x, kDt * 6.0f / 2.0f, 1e-6f);
    // Multiplying the step's impulse by the inverse step length turns it back into a force: 0.1 *
    // 60 = 6, along the axis.
    EXPECT_NEAR(joint.ReactionForce(1.0f / kDt).x, 6.0f, 1e-4f);
}

// ---- weld ----------------------------------------------------------------------------------

TEST(Joints2D, ASoftWeldIsSoftOnlyInRotation)
{
    BodyPair pair(0.0f, 0.0f, 1.0f, 1.0f);
    pair.Place({0.0f, 0.0f}, 0.0f, {0.1f, 0.0f}, 0.4f);
    auto desc = pair.Head<b2WeldJointDesc>();
    desc.frequency = 2.0f;
    desc.dampingRatio = 0.3f;
    b2WeldJoint joint(desc);
    pair.Index(joint);
    joint.PrepareVelocityStep(pair.context);
    // A positive gamma marks the angular row as a spring, and the bias carries the angle error of
    // 0.4 that the spring works off through velocities.
    EXPECT_GT(joint.gamma, 0.0f);
    EXPECT_GT(joint.bias, 0.0f);
    // The angle is ignored by the position step; the 0.1 point error is corrected.
    bool converged = false;
    for (int i = 0; i < 3 && !converged; ++i)
        converged = joint.SolvePositionStep(pair.context);
    EXPECT_TRUE(converged);
    // A is fixed at the origin with its anchor there, so the world position of B's anchor is
    // itself the point error.
    EXPECT_NEAR(Length(pair.positions[1].center +
                       Rotate(b2Rotation::FromAngle(pair.positions[1].angle), joint.localAnchorB)),
                0.0f, 0.005f);
    EXPECT_NEAR(pair.positions[1].angle, 0.4f, 0.2f); // the angle is left to the spring
    // Rigid: the angle error counts.
    desc.frequency = 0.0f;
    b2WeldJoint rigid(desc);
    pair.Index(rigid);
    // The bodies are placed with coinciding anchors, so the angle error of 0.4 is the one thing
    // left that can make the rigid weld report that it has not converged.
    pair.Place({0.0f, 0.0f}, 0.0f, {0.0f, 0.0f}, 0.4f);
    rigid.PrepareVelocityStep(pair.context);
    EXPECT_FALSE(rigid.SolvePositionStep(pair.context));
}

TEST(Joints2D, AWeldOfFixedRotationBodiesSolvesThePointOnly)
{
    BodyPair pair(0.0f, 0.0f, 1.0f, 0.0f);
    pair.Place({0.0f, 0.0f}, 0.0f, {0.3f, 0.0f}, 0.5f);
    auto desc = pair.Head<b2WeldJointDesc>();
    b2WeldJoint joint(desc);
    pair.Index(joint);
    joint.PrepareVelocityStep(pair.context);
    // Without inertia on either side the angular entry is zero, which leaves a solve for the point
    // alone. The linear entry is 1 because B's mass is 1 and A is fixed.
    EXPECT_EQ(joint.mass.ez.z, 0.0f);
    EXPECT_FLOAT_EQ(joint.mass.ex.x, 1.0f);
    pair.velocities[1] = {{1.0f, -1.0f}, 0.0f};
    joint.SolveVelocityStep(pair.context);
    EXPECT_NEAR(pair.velocities[1].linear.x, 0.0f, 1e-6f);
    EXPECT_NEAR(pair.velocities[1].linear.y, 0.0f, 1e-6f);
    EXPECT_EQ(pair.positions[1].angle, 0.5f);
    // The weld does not cap its point correction per call: the whole 0.3 goes at once, where the
    // distance joint and the rope would take steps of at most their maximum. The angle stays at
    // 0.5 because nothing can turn B.
    joint.SolvePositionStep(pair.context);
    EXPECT_NEAR(pair.positions[1].center.x, 0.0f, 1e-5f); // the point error goes in one step
    EXPECT_EQ(pair.positions[1].angle, 0.5f);
}

// ---- mouse, friction, motor --------------------------------------------------------------------

TEST(Joints2D, MouseSpringFloorsAndDamping)
{
    struct Case
    {
        float mass, inertia, frequency;
    };
    // In order: a frequency of zero on an ordinary body, a body without mass or inertia, and an
    // ordinary spring. The first two would lead to divisions by zero if the joint did not guard
    // against them.
    const Case cases[] = {{1.0f, 0.5f, 0.0f}, {0.0f, 0.0f, 5.0f}, {2.0f, 1.0f, 5.0f}};
    for (const Case& c : cases)
    {
        BodyPair pair(0.0f, 0.0f, c.mass, c.inertia);
        pair.Place({0.0f, 0.0f}, 0.0f, {2.0f, 0.0f}, 0.0f);
        auto desc = pair.Head<b2MouseJointDesc>();
        desc.target = {0.0f, 0.0f};
        desc.frequency = c.frequency;
        desc.dampingRatio = 0.7f;
        desc.maxForce = 1000.0f;
        b2MouseJoint joint(desc);
        pair.Index(joint);
        pair.velocities[1].angular = 1.0f;
        joint.PrepareVelocityStep(pair.context);
        // Preparing scales B's spin by 0.98 directly. This is not an impulse, so it also affects
        // the body without inertia, and it happens again on the second prepare with warm starting
        // off: 1, 0.98, 0.9604.
        EXPECT_FLOAT_EQ(pair.velocities[1].angular, 0.98f);
        pair.context.step.warmStarting = false;
        joint.PrepareVelocityStep(pair.context);
        EXPECT_FLOAT_EQ(pair.velocities[1].angular, 0.98f * 0.98f);
        EXPECT_TRUE(std::isfinite(joint.gamma)) << c.mass;
        EXPECT_TRUE(std::isfinite(joint.beta)) << c.mass;
        joint.SolveVelocityStep(pair.context);
        EXPECT_TRUE(IsFinite(pair.velocities[1].linear));
        // The pull works entirely through velocities, so the position step has nothing to correct
        // and reports success although B is still 2 away from the target.
        EXPECT_TRUE(joint.SolvePositionStep(pair.context));
        if (c.frequency == 0.0f)
        {
            // The 0.0001 Hz floor: a very weak pull, not a rigid one.
            EXPECT_LT(pair.velocities[1].linear.x, 0.0f);
            EXPECT_GT(pair.velocities[1].linear.x, -1e-3f);
        }
        if (c.mass == 0.0f)
        {
            // The inverse mass is zero, so whatever impulse the spring computes does not move the
            // body.
            EXPECT_EQ(pair.velocities[1].linear.x, 0.0f);
        }
    }
}

TEST(Joints2D, TheMouseImpulseIsBoundedByTheForce)
{
    for (float maxForce : {0.0f, 3.0f, 50.0f})
    {
        BodyPair pair(0.0f, 0.0f, 1.0f, 1.0f);
        pair.Place({0.0f, 0.0f}, 0.0f, {10.0f, 5.0f}, 0.0f);
        auto desc = pair.Head<b2MouseJointDesc>();
        desc.target = {0.0f, 0.0f};
        desc.maxForce = maxForce;
        b2MouseJoint joint(desc);
        pair.Index(joint);
        joint.PrepareVelocityStep(pair.context);
        for (int i = 0; i < 8; ++i)
        {
            joint.SolveVelocityStep(pair.context);
            // The bound is on the length of the accumulated vector after every iteration, for
            // example 3 / 60 = 0.05. The factor 1.0001 allows for rounding when the vector is
            // scaled back to the bound.
            EXPECT_LE(Length(joint.impulse), kDt * maxForce * 1.0001f);
        }
        if (maxForce == 0.0f)
        {
            EXPECT_EQ(pair.velocities[1].linear, (b2Vector2{}));
        }
        else
        {
            // The target is about 11.2 away, far enough for the spring to ask for more than even
            // the largest force allows, so the impulse ends exactly on the bound: 50 / 60 = 0.833.
            EXPECT_NEAR(Length(joint.impulse), kDt * maxForce, 1e-5f) << maxForce;
        }
    }
}

TEST(Joints2D, FrictionRowsAreBoundedAndZeroBoundsApplyNothing)
{
    struct Case
    {
        float maxForce, maxTorque;
    };
    // Stopping B takes a linear impulse of 5, the length of (3, 4), and an angular one of 2.
    // Bounds of 1000 allow 1000 / 60 = 16.7 and stop it completely; 2 and 0.5 allow about 0.033
    // and 0.008, so it just slows down.
    const Case cases[] = {{0.0f, 0.0f}, {2.0f, 0.5f}, {1000.0f, 1000.0f}};
    for (const Case& c : cases)
    {
        BodyPair pair(0.0f, 0.0f, 1.0f, 1.0f);
        pair.Place({0.0f, 0.0f}, 0.0f, {1.0f, 0.0f}, 0.0f);
        auto desc = pair.Head<b2FrictionJointDesc>();
        // Puts A's anchor on B's centre at (1, 0). With no lever arm on B the linear and angular
        // rows do not disturb each other, so each bound can be checked separately.
        desc.localAnchorA = {1.0f, 0.0f};
        desc.maxForce = c.maxForce;
        desc.maxTorque = c.maxTorque;
        b2FrictionJoint joint(desc);
        pair.Index(joint);
        pair.velocities[1] = {{3.0f, 4.0f}, 2.0f};
        joint.PrepareVelocityStep(pair.context);
        for (int i = 0; i < 8; ++i)
            joint.SolveVelocityStep(pair.context);
        // The two linear components share one bound on their combined length, so friction is
        // equally strong in every direction.
        EXPECT_LE(Length(joint.rows.linearImpulse), kDt * c.maxForce * 1.0001f);
        EXPECT_LE(std::fabs(joint.rows.angularImpulse), kDt * c.maxTorque * 1.0001f);
        EXPECT_TRUE(joint.SolvePositionStep(pair.context));
        if (c.maxForce == 0.0f)
        {
            EXPECT_EQ(joint.rows.linearImpulse, (b2Vector2{}));
            EXPECT_EQ(joint.rows.angularImpulse, 0.0f);
            EXPECT_EQ(pair.velocities[1].linear, (b2Vector2{3.0f, 4.0f}));
            EXPECT_EQ(pair.velocities[1].angular, 2.0f);
        }
        if (c.maxForce == 1000.0f)
        {
            EXPECT_NEAR(Length(pair.velocities[1].linear), 0.0f, 1e-4f);
            EXPECT_NEAR(pair.velocities[1].angular, 0.0f, 1e-4f);
        }
    }
}

TEST(Joints2D, AMotorWithoutCorrectionIgnoresItsOffsets)
{
    for (float factor : {0.0f, 0.3f})
    {
        BodyPair pair(0.0f, 0.0f, 1.0f, 1.0f);
        pair.Place({0.0f, 0.0f}, 0.0f, {1.0f, 0.0f}, 0.0f);
        auto desc = pair.Head<b2MotorJointDesc>();
        desc.linearOffset = {3.0f, 0.0f};
        desc.angularOffset = 1.0f;
        // These bounds allow an impulse of 1e5 / 60, about 1667, far above the 36 needed below, so
        // the results depend on the correction factor and not on clamping.
        desc.maxForce = 1e5f;
        desc.maxTorque = 1e5f;
        desc.correctionFactor = factor;
        b2MotorJoint joint(desc);
        pair.Index(joint);
        joint.PrepareVelocityStep(pair.context);
        // The errors are current minus wanted: 1 - 3 = -2 along x and 0 - 1 = -1 in angle. They
        // are computed even when the factor is zero, which then multiplies them away.
        EXPECT_FLOAT_EQ(joint.linearError.x, -2.0f);
        EXPECT_FLOAT_EQ(joint.angularError, -1.0f);
        for (int i = 0; i < 8; ++i)
            joint.SolveVelocityStep(pair.context);
        EXPECT_EQ(joint.WorldAnchorB(), pair.b.pose.position);
        if (factor == 0.0f)
        {
            // With a factor of zero the motor aims at no relative velocity, so B stays at rest
            // although it is not at its offset.
            EXPECT_NEAR(Length(pair.velocities[1].linear), 0.0f, 1e-5f);
            EXPECT_NEAR(pair.velocities[1].angular, 0.0f, 1e-5f);
        }
        else
        {
            // Drives 0.3 of the error per step: 0.3 * 2 * 60 units per second towards the offset.
            EXPECT_NEAR(pair.velocities[1].linear.x, 36.0f, 1e-3f);
            // The same rule as for the linear part: 0.3 * 1 * 60 = 18 radians per second.
            EXPECT_NEAR(pair.velocities[1].angular, 18.0f, 1e-3f);
        }
    }
}

TEST(Joints2D, WarmStartingOffStartsEveryKindFromZero)
{
    BodyPair pair(1.0f, 1.0f, 1.0f, 1.0f);
    pair.Place({0.0f, 0.0f}, 0.0f, {1.0f, 0.5f}, 0.2f);
    pair.context.step.warmStarting = false;
    auto distance = pair.Head<b2DistanceJointDesc>();
    b2DistanceJoint d(distance);
    // Leftover impulses are planted in each joint so that a kind which forgot to clear them would
    // be noticed.
    d.impulse = 5.0f;
    auto revolute = pair.Head<b2RevoluteJointDesc>();
    b2RevoluteJoint r(revolute);
    r.impulse = {1.0f, 2.0f, 3.0f};
    r.motorImpulse = 1.0f;
    auto weld = pair.Head<b2WeldJointDesc>();
    b2WeldJoint w(weld);
    w.impulse = {1.0f, 2.0f, 3.0f};
    auto motor = pair.Head<b2MotorJointDesc>();
    b2MotorJoint m(motor);
    m.rows.linearImpulse = {1.0f, 1.0f};
    auto pulley = pair.Head<b2PulleyJointDesc>();
    pulley.groundAnchorA = {0.0f, 3.0f};
    pulley.groundAnchorB = {1.0f, 3.0f};
    b2PulleyJoint p(pulley);
    p.impulse = 2.0f;
    b2Joint* joints[] = {&d, &r, &w, &m, &p};
    // All five joints are prepared on the same pair, one after another, so any impulse that one of
    // them applied would add to the shared velocities.
    for (b2Joint* j : joints)
    {
        j->solverIndexA = 0;
        j->solverIndexB = 1;
        j->PrepareVelocityStep(pair.context);
    }
    EXPECT_EQ(d.impulse, 0.0f);
    EXPECT_EQ(r.impulse.z, 0.0f);
    EXPECT_EQ(r.motorImpulse, 0.0f);
    EXPECT_EQ(w.impulse.x, 0.0f);
    EXPECT_EQ(m.rows.linearImpulse, (b2Vector2{}));
    EXPECT_EQ(p.impulse, 0.0f);
    // Preparing is also where a stored impulse would be applied to the bodies. Zeroed fields alone
    // would not show that; B's linear velocity still being zero does.
    EXPECT_EQ(pair.velocities[1].linear, (b2Vector2{}));
}

// ---- worlds ------------------------------------------------------------------------------------

struct JointScene
{
    const char* name;
    // Read by index: 0 is the kind, 1 the gravity along y, 2 to 4 body A and whether it is
    // dynamic, 5 to 11 body B with its half extents and velocities, 12 to 17 the two anchors and
    // the axis, and 18 to 21 parameters whose meaning depends on the kind.
    float values[22];
};

// Builds the scene in our world, steps it and compares body B and A with the oracle at every step.
void RunAgainstOracle(const JointScene& scene, int steps, float tolerance)
{
    const float* s = scene.values;
    auto world = MakeWorld({0.0f, s[1]});
    b2PolygonShape box = Box(s[7], s[8]);
    b2RigidBody* a = nullptr;
    if (s[4] != 0.0f)
    {
        a = AddBody(*world, box, {.position = {s[2], s[3]}, .allowSleep = false});
    }
    else
    {
        // A fixed A gets no shape, so B can overlap it or swing through it without a contact
        // disturbing the comparison.
        b2RigidBodyDesc desc;
        desc.position = {s[2], s[3]};
        a = world->CreateBody(desc);
    }
    // Sleep is off for the bodies with shapes because a body put to rest stops being integrated,
    // and the comparison covers every step.
    b2RigidBody* b =
        AddBody(*world, box, {.position = {s[5], s[6]}, .allowSleep = false, .velocity = {s[9], s[10]}});
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    b->angularVelocity = s[11];
    const b2Vector2 anchorA{s[12], s[13]}, anchorB{s[14], s[15]}, axis{s[16], s[17]};
    b2Joint* joint = nullptr;
    // The kind is stored as a float among the other values; small whole numbers survive the
    // conversion exactly, so the cast matches the joint constants.
    switch (static_cast<int>(s[0]))
    {
        case kRevoluteJoint:
        {
            b2RevoluteJointDesc desc;
            // Setup takes the anchor in world space, so both bodies must already be at their
            // starting positions.
            desc.Setup(a, b, anchorA);
            desc.enableMotor = s[18] != 0.0f;
            desc.motorSpeed = s[19];
            desc.maxMotorTorque = s[20];
            joint = world->CreateJoint(desc);
            break;
        }
        case kPrismaticJoint:
        {
            b2PrismaticJointDesc desc;
            // The axis is given in world space too, and the scenes pass it with unit length, such
            // as (0.8, -0.6).
            desc.Setup(a, b, anchorA, axis);
            desc.enableMotor = s[18] != 0.0f;
            desc.motorSpeed = s[19];
            desc.maxMotorForce = s[20];
            joint = world->CreateJoint(desc);
            break;
        }
        case kDistanceJoint:
        {
            b2DistanceJointDesc desc;
            desc.bodyA = a;
            desc.bodyB = b;
            // The anchors are given in world space and moved into each body's frame here. The
            // length is then measured between them, so the joint starts without an error to
            // correct.
            desc.localAnchorA = InverseApply(a->pose, anchorA);
            desc.localAnchorB = InverseApply(b->pose, anchorB);
            desc.length = Length(anchorB - anchorA);
            joint = world->CreateJoint(desc);
            break;
        }
        case kPulleyJoint:
        {
            b2PulleyJointDesc desc;
            desc.bodyA = a;
            desc.bodyB = b;
            // The four kind parameters are used up by the two ground points, so the ratio travels
            // in the otherwise unused axis.x. In the pulley scene the measured lengths are 4 and 3
            // and the ratio is 2, giving a constant of 4 + 2 * 3 = 10.
            desc.groundAnchorA = {s[18], s[19]};
            desc.groundAnchorB = {s[20], s[21]};
            desc.localAnchorA = InverseApply(a->pose, anchorA);
            desc.localAnchorB = InverseApply(b->pose, anchorB);
            desc.lengthA = Length(anchorA - desc.groundAnchorA);
            desc.lengthB = Length(anchorB - desc.groundAnchorB);
            desc.ratio = axis.x;
            joint = world->CreateJoint(desc);
            break;
        }
        case kWeldJoint:
        {
            b2WeldJointDesc desc;
            desc.Setup(a, b, anchorA);
            joint = world->CreateJoint(desc);
            break;
        }
        case kFrictionJoint:
        {
            b2FrictionJointDesc desc;
            desc.bodyA = a;
            desc.bodyB = b;
            desc.localAnchorA = InverseApply(a->pose, anchorA);
            // Both sides use anchorA, so the two local anchors start at the same world point;
            // anchorB is not read for this kind.
            desc.localAnchorB = InverseApply(b->pose, anchorA);
            desc.maxForce = s[18];
            desc.maxTorque = s[19];
            joint = world->CreateJoint(desc);
            break;
        }
        case kMotorJoint:
        {
            b2MotorJointDesc desc;
            desc.bodyA = a;
            desc.bodyB = b;
            desc.linearOffset = {s[18], s[19]};
            desc.angularOffset = s[20];
            // The offsets and the correction factor fill the four parameters, so the force and
            // torque bounds are fixed here. They are not part of the scene, so a change to them
            // must be matched by the oracle.
            desc.maxForce = 50.0f;
            desc.maxTorque = 20.0f;
            desc.correctionFactor = s[21];
            joint = world->CreateJoint(desc);
            break;
        }
        // An unlisted kind leaves joint null, and the check after the switch then fails with the
        // scene's name.
        default:
            break;
    }
    ASSERT_NE(joint, nullptr) << scene.name;
    std::vector<float> oracle(6 * steps);
    // The oracle runs the whole scene in advance; the loop below then steps our world and compares
    // each step with its six floats. Both use the same step length.
    OracleBox2DJointScene(s, steps, kDt, oracle.data());
    for (int i = 0; i < steps; ++i)
    {
        world->Step(kDt, 8, 3);
        const float* o = &oracle[6 * i];
        // A fatal check ends the helper at the first step that drifts, since later steps would
        // just repeat the failure. It returns from this function alone, so the calling test still
        // goes on to the next scene.
        ASSERT_NEAR(b->pose.position.x, o[0], tolerance) << scene.name << " step " << i;
        ASSERT_NEAR(b->pose.position.y, o[1], tolerance) << scene.name << " step " << i;
        // The sweep's angle keeps counting past a full turn, which a rotation stored as sine and
        // cosine cannot show. The motor scenes depend on that.
        ASSERT_NEAR(b->sweep.endAngle, o[2], tolerance) << scene.name << " step " << i;
        ASSERT_NEAR(a->pose.position.x, o[3], tolerance) << scene.name << " step " << i;
        ASSERT_NEAR(a->pose.position.y, o[4], tolerance) << scene.name << " step " << i;
    }
    EXPECT_EQ(b2ValidateWorld(*world), nullptr);
}

// kind, g, A (x, y, dynamic), B (x, y), half extents, B velocity (x, y, w), anchor A, anchor B,
// axis, four kind parameters.
const JointScene kOracleScenes[] = {
    {"revolute pendulum", {1, -10, 0, 0, 0, 2, 0, 0.5f, 0.1f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"revolute motor", {1, 0, 0, 0, 0, 0, 0, 0.5f, 0.25f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 3, 2, 0}},
    {"prismatic slope", {2, -10, 0, 0, 0, 1, 1, 0.4f, 0.2f, 0, 0, 0, 1, 1, 0, 0, 0.8f, -0.6f, 0, 0, 0, 0}},
    {"prismatic motor", {2, -10, 0, 0, 0, 0, 1, 0.4f, 0.2f, 0, 0, 0, 0, 1, 0, 0, 1, 0, 1, 2, 30, 0}},
    {"distance pendulum", {3, -10, 0, 0, 0, 1.5f, -1, 0.3f, 0.3f, 0, 0, 1, 0, 0, 1.5f, -1, 0, 0, 0, 0, 0, 0}},
    {"weld cantilever", {8, -10, 0, 0, 0, 1, 0, 1, 0.1f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"pulley", {4, -10, 1, -2, 0, 2, 1, 0.3f, 0.3f, 0, 0, 0, -2, 0, 2, 1, 2, 0, -2, 4, 2, 4}},
    {"friction", {9, 0, 0, 0, 0, 1, 0, 0.3f, 0.3f, 4, -2, 3, 1, 0, 0, 0, 0, 0, 5, 2, 0, 0}},
    {"motor", {11, 0, 0, 0, 0, 1, 0, 0.3f, 0.3f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 1, 0.5f, 0.3f}},
};

TEST(Joints2D, SmallJointWorldsFollowBox2DStepForStep)
{
    // Each scene covers two seconds, 120 steps at 60 Hz, and the tolerance applies to every step,
    // so errors may not build up beyond 0.002.
    for (const JointScene& scene : kOracleScenes)
        RunAgainstOracle(scene, 120, 2e-3f);
}

TEST(Joints2D, ALimitedPendulumSwingsWithinItsLimitFor600Steps)
{
    auto world = MakeWorld();
    b2RigidBodyDesc groundDesc;
    b2RigidBody* ground = world->CreateBody(groundDesc);
    b2PolygonShape bob = Box(0.2f, 0.2f);
    b2RigidBody* body = AddBody(*world, bob, {.position = {2.0f, 0.0f}, .allowSleep = false});
    b2RevoluteJointDesc desc;
    // The hinge is at the origin and the body starts at (2, 0), so it swings on an arm of length 2
    // and its starting angle of 0 is the joint's zero.
    desc.Setup(ground, body, {0.0f, 0.0f});
    desc.enableLimit = true;
    // Released level, it swings down and round to the lower limit, short of the far level.
    desc.lowerAngle = -2.2f;
    // Measured from the release, straight down is about -1.57 and the far level about -3.14, so
    // -2.2 lies on the far side where the swing still has speed when it arrives. The 0.1 above the
    // release keeps the start inside the range.
    desc.upperAngle = 0.1f;
    b2Joint* joint = world->CreateJoint(desc);
    ASSERT_NE(joint, nullptr);
    // highest starts below any angle the pendulum can reach, so the first step replaces it. It is
    // reported in the failure message and not checked itself.
    float lowest = 0.0f, highest = -10.0f;
    bool reachedLimit = false;
    for (int i = 0; i < 600; ++i)
    {
        world->Step(kDt, 8, 3);
        const float angle = body->sweep.endAngle;
        lowest = std::fmin(lowest, angle);
        highest = std::fmax(highest, angle);
        // The limit is enforced with a finite correction per step, so a short overshoot is normal;
        // 0.05 radians is the allowance at either end.
        ASSERT_GE(angle, -2.2f - 0.05f) << i;
        ASSERT_LE(angle, 0.1f + 0.05f) << i;
        // The limit must not be held at the cost of the hinge, so the two anchors have to stay
        // together on every step, including those where the body hits the limit.
        EXPECT_NEAR(Length(joint->WorldAnchorB() - joint->WorldAnchorA()), 0.0f, 0.01f) << i;
        // Without this the bounds above would also pass for a pendulum that hardly moved. Coming
        // within 0.1 of the lower limit once is enough.
        reachedLimit = reachedLimit || lowest < -2.1f;
    }
    EXPECT_TRUE(reachedLimit) << lowest << " " << highest;
    EXPECT_EQ(b2ValidateWorld(*world), nullptr);
}

} // namespace
