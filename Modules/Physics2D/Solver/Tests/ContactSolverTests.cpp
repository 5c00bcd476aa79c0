// The contact constraint solver on contacts of small worlds: the block solver's impulses, the
// ill-conditioned two-point drop, the strict restitution threshold, the separation tolerances of
// both position passes, the per-point correction limit and warm starting.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Modules/Physics2D/Solver/ContactConstraintSolver.h"
#include "Modules/Physics2D/Solver/ContactListener.h"
#include "Modules/Physics2D/Solver/SolverSettings.h"
#include "Modules/Physics2D/Solver/Tests/WorldTestScenes.h"

using namespace Solver2DTest;

namespace
{
// One touching contact between a static ground (island index 0) and a dynamic body (index 1),
// with the island arrays the solver reads.
struct SolverScene
{
    // Owns the bodies and the contact that the raw pointers below refer to, so those are valid
    // only as long as the scene lives.
    std::unique_ptr<b2PhysicsWorld> world = MakeWorld();
    b2PolygonShape groundShape = Box(5.0f, 0.5f);
    b2RigidBody* ground = nullptr;
    b2RigidBody* body = nullptr;
    b2Contact* contact = nullptr;
    b2SolverPosition positions[2];
    b2SolverVelocity velocities[2];
    b2StepInfo step;

    // Builds the pair, lets the world find the contact, then fills the island arrays by hand. When
    // no contact is found it returns early with contact null and the arrays at their defaults, so
    // the tests assert on contact before they use the rest.
    SolverScene(const b2Shape& shape, b2Vector2 where, float restitution = 0.0f)
    {
        ground = AddBody(*world, groundShape, {.type = kStaticBody});
        body = AddBody(*world, shape, {.position = where, .restitution = restitution});
        world->Step(0.0f, 8, 3); // finds and refreshes the contact without solving
        contact = ContactBetween(*ground, *body);
        if (contact == nullptr)
            return;
        ground->islandIndex = 0;
        body->islandIndex = 1;
        // The contact may hold the two bodies in either order, so each index is taken from the
        // contact's own shapes instead of assuming that A is the ground.
        contact->solverIndexA = contact->bodyShapeA->body->islandIndex;
        contact->solverIndexB = contact->bodyShapeB->body->islandIndex;
        for (b2RigidBody* b : {ground, body})
        {
            // Needs the island indices set above: they choose the slot, ground in 0 and body in 1.
            positions[b->islandIndex] = {b->sweep.endCenter, b->sweep.endAngle};
            velocities[b->islandIndex] = {b->linearVelocity, b->angularVelocity};
        }
        step.dt = 1.0f / 60.0f;
        step.inverseDt = 60.0f;
        // A ratio of 1 leaves stored impulses unscaled unless a test sets another.
        step.dtRatio = 1.0f;
        step.velocityIterations = 8;
        step.positionIterations = 3;
        step.warmStarting = true;
    }
    // Describes an island of one contact. The solver works on the scene's own arrays, so a test
    // can change positions or velocities after building the solver and read the results back from
    // the scene.
    b2ContactSolverDesc Desc()
    {
        return {world.get(), step, &contact, 1, positions, velocities, &world->stackAllocator};
    }
};

TEST(ContactSolver2D, TheBlockSolverKeepsBothImpulsesNonNegative)
{
    b2PolygonShape box = Box(0.5f, 0.5f);
    // The box's bottom lies at 0.995 - 0.5 = 0.495, just under the ground's top at 0.5, so the two
    // touch along a face and give two points.
    SolverScene scene(box, {0.0f, 0.995f});
    ASSERT_NE(scene.contact, nullptr);
    ASSERT_EQ(scene.contact->manifold.pointCount, 2);
    scene.velocities[1] = {{0.3f, -4.0f}, 2.0f}; // falling, sliding and spinning onto the ground
    b2ContactConstraintSolver solver(scene.Desc());
    solver.InitializeVelocityConstraints();
    ASSERT_EQ(solver.velocityConstraints[0].pointCount, 2);
    // Checked after every pass and not only the last, so an impulse that dips below zero on the
    // way is caught too.
    for (int i = 0; i < 10; ++i)
    {
        solver.SolveVelocityConstraints();
        EXPECT_GE(solver.velocityConstraints[0].points[0].normalImpulse, 0.0f);
        EXPECT_GE(solver.velocityConstraints[0].points[1].normalImpulse, 0.0f);
    }
    // Rules out a solver that meets the checks above by applying no impulse at all.
    EXPECT_GT(solver.velocityConstraints[0].points[0].normalImpulse +
                  solver.velocityConstraints[0].points[1].normalImpulse,
              0.0f);
    // The points no longer approach each other.
    const b2ContactVelocityRow& vc = solver.velocityConstraints[0];
    for (int j = 0; j < 2; ++j)
    {
        const b2SolverVelocity& v = scene.velocities[1];
        // Velocity of a point on a spinning body: linear plus angular cross arm, which in 2D is
        // {-w * r.y, w * r.x}. The ground is static, so nothing is subtracted for it.
        const b2Vector2 pointVelocity =
            v.linear + b2Vector2{-v.angular * vc.points[j].rB.y, v.angular * vc.points[j].rB.x};
        // The normal's direction depends on which body is A; the sign makes a positive value mean
        // moving away from the ground.
        const float approach =
            Dot(pointVelocity, vc.normal) * (scene.contact->bodyShapeA->body == scene.ground ? 1.0f : -1.0f);
        // The small negative margin allows for rounding and for what the iterations leave over.
        EXPECT_GT(approach, -1e-3f) << j;
    }
}

// Keeps the impulse count of each post-solve callback in call order, so entry 0 belongs to the
// first solve seen.
struct CountRecorder : b2ContactListener
{
    std::vector<int32_t> counts;
    void OnPostSolve(b2Contact&, const b2PostSolveImpulse& impulse) override
    {
        counts.push_back(impulse.count);
    }
};

TEST(ContactSolver2D, AnIllConditionedPairOfPointsIsSolvedWithThePointOneOnly)
{
    struct Case
    {
        float halfWidth;
        int32_t expectedCount;
    };
    // A needle: its two points are so close that the 2 x 2 system is ill-conditioned.
    const Case cases[] = {{0.004f, 1}, {0.5f, 2}};
    // The wide box is the control: the same scene with well separated points must keep both.
    for (const Case& c : cases)
    {
        b2PolygonShape shape = Box(c.halfWidth, 1.0f);
        SolverScene scene(shape, {0.0f, 1.495f});
        ASSERT_NE(scene.contact, nullptr);
        // Two points in the manifold are required first, so that a count of 1 below shows the
        // solver dropping a point and not the collision finding only one.
        ASSERT_EQ(scene.contact->manifold.pointCount, 2);
        CountRecorder recorder;
        // Attached after the scene's own zero-length step, so the first recorded count comes from
        // the step below.
        scene.world->SetContactListener(&recorder);
        scene.world->Step(1.0f / 60.0f, 8, 3);
        ASSERT_FALSE(recorder.counts.empty());
        EXPECT_EQ(recorder.counts[0], c.expectedCount) << c.halfWidth;
    }
}

TEST(ContactSolver2D, RestitutionNeedsAnApproachStrictlyFasterThanTheThreshold)
{
    const float threshold = GetSolverSettings().velocityThreshold;
    struct Case
    {
        float approach;
        bool biased;
    };
    // With the default threshold of 1 the approaches are 1, 1.5 and 0.5. The first sits exactly on
    // the threshold and must not bounce.
    const Case cases[] = {{threshold, false}, {1.5f * threshold, true}, {0.5f * threshold, false}};
    b2CircleShape ball = Circle(0.5f);
    for (const Case& c : cases)
    {
        SolverScene scene(ball, {0.0f, 0.995f}, 1.0f);
        ASSERT_NE(scene.contact, nullptr);
        // Must be set before InitializeVelocityConstraints, which derives the bias from the
        // approach speed.
        scene.velocities[1] = {{0.0f, -c.approach}, 0.0f};
        b2ContactConstraintSolver solver(scene.Desc());
        solver.InitializeVelocityConstraints();
        const float bias = solver.velocityConstraints[0].points[0].velocityBias;
        if (c.biased)
        {
            // With restitution 1 the bias is the whole approach speed, 1.5 at the default
            // threshold.
            EXPECT_FLOAT_EQ(bias, c.approach);
        }
        else
        {
            EXPECT_EQ(bias, 0.0f) << c.approach;
        }
    }
}

TEST(ContactSolver2D, PositionPassesSucceedAtTheirToleranceExactly)
{
    struct Case
    {
        bool impact;
        float radius;
        bool solved;
    };
    // The radii give separations of -0.015 and -0.016 for the ordinary pass, and -0.0075 and
    // -0.008 for the impact pass. The first of each pair lies on the tolerance and passes; the
    // second lies just beyond it and fails.
    const Case cases[] = {
        {false, 0.0075f, true}, {false, 0.008f, false}, {true, 0.00375f, true}, {true, 0.004f, false}};
    b2CircleShape ball = Circle(0.5f);
    for (const Case& c : cases)
    {
        SolverScene scene(ball, {0.0f, 0.995f});
        ASSERT_NE(scene.contact, nullptr);
        b2ContactConstraintSolver solver(scene.Desc());
        // Two coincident centres with these radii: the separation is exactly minus twice the radius.
        b2ContactPositionRow& row = solver.positionConstraints[0];
        row.type = kManifoldCircles;
        // With the local points and local centres all zero, each circle's centre is simply its
        // body's position, so the real contact's geometry has no part in the result.
        row.localPoint = {};
        row.localPoints[0] = {};
        row.localCenterA = row.localCenterB = {};
        row.radiusA = row.radiusB = c.radius;
        scene.positions[0] = scene.positions[1] = {{0.0f, 0.0f}, 0.0f};
        const bool solved =
            c.impact ? solver.SolveImpactPositionConstraints(0, 1) : solver.SolvePositionConstraints();
        EXPECT_EQ(solved, c.solved) << c.impact << " " << c.radius;
    }
}

TEST(ContactSolver2D, OnePositionIterationCorrectsAtMostTheMaximum)
{
    b2CircleShape ball = Circle(0.5f);
    SolverScene scene(ball, {0.0f, 0.995f});
    ASSERT_NE(scene.contact, nullptr);
    b2ContactConstraintSolver solver(scene.Desc());
    // Push the ball deep into the ground: 1.5 units of overlap.
    scene.positions[1].center = {0.0f, -0.5f};
    const b2Vector2 before = scene.positions[1].center;
    // One pass cannot clear so deep an overlap, so it must report failure.
    EXPECT_FALSE(solver.SolvePositionConstraints());
    const float moved = Length(scene.positions[1].center - before);
    // By default that is 0.2 of the 1.5 units, so the limit and not the depth decides the move.
    EXPECT_NEAR(moved, GetSolverSettings().maxLinearCorrection, 1e-5f);
    EXPECT_EQ(scene.positions[0].center, scene.ground->sweep.endCenter); // the ground does not move
}

TEST(ContactSolver2D, WarmStartingScalesStoredImpulsesByTheStepRatio)
{
    b2PolygonShape box = Box(0.5f, 0.5f);
    for (bool warm : {true, false})
    {
        SolverScene scene(box, {0.0f, 0.995f});
        ASSERT_NE(scene.contact, nullptr);
        scene.contact->manifold.points[0].normalImpulse = 2.0f;
        scene.contact->manifold.points[0].tangentImpulse = -1.0f;
        // The step is changed before the solver is built, because the impulses are already scaled
        // when the constructor returns; the test calls no other solver method.
        scene.step.warmStarting = warm;
        scene.step.dtRatio = 0.5f;
        b2ContactConstraintSolver solver(scene.Desc());
        const b2ContactVelocityPoint& p = solver.velocityConstraints[0].points[0];
        // Stored 2 and -1 times the ratio 0.5 give 1 and -0.5, which floats hold exactly, so plain
        // equality is enough. Without warm starting the stored values are ignored.
        EXPECT_EQ(p.normalImpulse, warm ? 1.0f : 0.0f);
        EXPECT_EQ(p.tangentImpulse, warm ? -0.5f : 0.0f);
    }
}

TEST(ContactSolver2D, StoredImpulsesReachTheManifoldAndTheRowsArePopped)
{
    b2PolygonShape box = Box(0.5f, 0.5f);
    SolverScene scene(box, {0.0f, 0.995f});
    ASSERT_NE(scene.contact, nullptr);
    // A falling body needs a real impulse to stop it, so the comparison below is not just between
    // zeros.
    scene.velocities[1] = {{0.0f, -2.0f}, 0.0f};
    const int32_t entries = scene.world->stackAllocator.GetEntryCount();
    {
        b2ContactConstraintSolver solver(scene.Desc());
        // Building the solver pushes two blocks on the world's stack allocator.
        EXPECT_EQ(scene.world->stackAllocator.GetEntryCount(), entries + 2);
        solver.InitializeVelocityConstraints();
        solver.SolveVelocityConstraints();
        // Copies the impulses back to the manifold, where the next step's warm start finds them.
        solver.StoreConstraintImpulses();
        for (int j = 0; j < solver.velocityConstraints[0].pointCount; ++j)
            EXPECT_EQ(scene.contact->manifold.points[j].normalImpulse,
                      solver.velocityConstraints[0].points[j].normalImpulse);
    }
    // The inner scope has ended, so the solver's destructor must have popped both blocks and
    // brought the count back to its starting value.
    EXPECT_EQ(scene.world->stackAllocator.GetEntryCount(), entries);
}
} // namespace
