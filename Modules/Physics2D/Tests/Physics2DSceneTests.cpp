// The 2D manager, rigidbodies and colliders over the world: the world and its ground body, the step's
// refusals, bodies falling and stacking on a static box with their poses written back, the depth
// buckets, transform edits synchronised (the interpolation write is not an edit), interpolation
// and extrapolation, the twist composition, and the rigidbody and collider rules.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Modules/Physics2D/Solver/ContactListener.h"
#include "Modules/Physics2D/Solver/PolygonShape.h"
#include "Modules/Physics2D/Tests/Physics2DTestSupport.h"
#include "Runtime/Interfaces/ModuleMessageIdentifiers.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/RootMotionData.h"
#include "Tests/LogCapture.h"

namespace
{
// Drives the 2D manager in steps of 0.02 seconds and compares views of the same body: the
// component's getters, the solver body's pose and velocity, and the transform written back after
// the step. A collider with no Rigidbody2D above it lands on the manager's ground body, so static
// scenery needs only a box. Script edits of a transform reach the solver at the next Simulate,
// while UpdatePosesAt writes interpolated poses between steps. The tests of stored data write one
// object and read it into another through RoundTrip.
constexpr float kStep = 0.02f;
// Radians in one degree. MoveRotation and GetAngularVelocity speak degrees while the solver body
// keeps radians, so the checks convert with this.
constexpr float kRadians = 0.017453292f;

// The axis must have unit length, or the result is not a unit quaternion. A quaternion holds half
// the angle: 90 degrees about z gives about (0, 0, 0.7071, 0.7071).
Quaternionf AxisAngle(const Vector3f& axis, float degrees)
{
    const float h = 0.5f * degrees * kRadians;
    const float s = std::sin(h);
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(h));
}

// The world corners of a collider's first polygon.
std::vector<Vector2f> WorldCorners(const Collider2D& collider)
{
    std::vector<Vector2f> out;
    // A collider without shapes, or one whose first shape is not a polygon, gives an empty list,
    // which ExpectBounds then reports as a failure.
    if (collider.GetShapes().empty())
        return out;
    const Solver2D::b2BodyShape& shape = *collider.GetShapes()[0];
    if (shape.shape == nullptr || shape.shape->type != Solver2D::kPolygonShape)
        return out;
    const auto& polygon = *static_cast<const Solver2D::b2PolygonShape*>(shape.shape);
    for (int32_t i = 0; i < polygon.pointCount; ++i)
    {
        // The points are stored in the frame of the body that carries the shape, so the body's
        // current pose has to be applied to get world coordinates.
        const Solver2D::b2Vector2 p = Solver2D::Apply(shape.body->pose, polygon.points[i]);
        out.push_back(Vector2f(p.x, p.y));
    }
    return out;
}

// Compares the box around the corners with the expected one to within 1e-4. The assertion on an
// empty list leaves only this helper, so the calling test goes on after it.
void ExpectBounds(const std::vector<Vector2f>& corners, float minX, float minY, float maxX, float maxY,
                  const char* what)
{
    ASSERT_FALSE(corners.empty()) << what;
    // The limits start inside out, so the first corner sets all four of them.
    float lx = 1e9f, ly = 1e9f, hx = -1e9f, hy = -1e9f;
    for (const Vector2f& c : corners)
    {
        lx = std::min(lx, c.x);
        ly = std::min(ly, c.y);
        hx = std::max(hx, c.x);
        hy = std::max(hy, c.y);
    }
    EXPECT_NEAR(lx, minX, 1e-4f) << what;
    EXPECT_NEAR(ly, minY, 1e-4f) << what;
    EXPECT_NEAR(hx, maxX, 1e-4f) << what;
    EXPECT_NEAR(hy, maxY, 1e-4f) << what;
}

using Physics2DManagerTest = Physics2DTest;

TEST_F(Physics2DManagerTest, TheWorldStartsWithItsGroundBodyAndAnEmptyWorldIsNotStepped)
{
    ASSERT_NE(Manager().GetWorld(), nullptr);
    EXPECT_EQ(GetPhysicsManager2D(), static_cast<IPhysics2D*>(&Manager()));
    EXPECT_EQ(Manager().GetWorld()->bodyCount, 1);
    ASSERT_NE(Manager().GetGroundBody(), nullptr);
    EXPECT_EQ(Manager().GetGroundBody()->type, Solver2D::kStaticBody);
    EXPECT_FALSE(Manager().GetGroundBody()->IsAwake());
    const Physics2DChangeHandles& h = Manager().GetChangeHandles();
    for (int32_t handle : {h.rigidbodyT, h.rigidbodyR, h.rigidbodyS, h.rigidbodyAnim, h.colliders,
                           h.rigidbodyParent, h.colliderParent})
        EXPECT_GE(handle, 0);
    EXPECT_TRUE(Manager().IsWorldEmpty());
    {
        // This capture has a scope of its own, so it is gone before the second one below starts to
        // count.
        LogCapture log;
        EXPECT_TRUE(Manager().Simulate(kStep));
        EXPECT_TRUE(Manager().Simulate(-0.01f)) << "an empty world answers before the time is checked";
        EXPECT_EQ(log.entries().size(), 0u);
    }
    // Neither call above counts as a step, although both answered true: with nothing to simulate
    // the manager returns early.
    EXPECT_EQ(Manager().GetStepCounter(), 0);

    // A rigidbody makes the world non-empty even without a collider, so the same negative time now
    // gets as far as the check and is refused.
    Add<Rigidbody2D>(*MakeObject("body", Vector3f(0, 3, 0)));
    EXPECT_FALSE(Manager().IsWorldEmpty());
    LogCapture log;
    EXPECT_FALSE(Manager().Simulate(-0.01f));
    EXPECT_EQ(log.Count("Physics2D.Simulate(...) was called with a negative time.  This is not supported "
                        "therefore the simulation was not run."),
              1u);
    EXPECT_EQ(Manager().GetStepCounter(), 0);
    EXPECT_TRUE(Manager().Simulate(kStep));
    EXPECT_EQ(Manager().GetStepCounter(), 1);
    EXPECT_FLOAT_EQ(Manager().GetStepDelta(), kStep);

    // A world that holds nothing but the ground body is rebuilt with the settings' gravity.
    Solver2D::b2PhysicsWorld* before = Manager().GetWorld();
    // The body added above is still in the world, so this call has to leave the world alone; a
    // replacement would take away the solver body that the component points to.
    PhysicsManager2D::RecreateWorldIfEmpty();
    EXPECT_EQ(Manager().GetWorld(), before) << "the world holds a body";
}

// Calls Simulate from within a contact report, that is, while the outer Simulate is still running.
// It counts the reports, so the test can demand one logged refusal for each of these calls.
struct SimulateFromReport : Solver2D::b2ContactListener
{
    PhysicsManager2D* manager = nullptr;
    int reports = 0;
    // Starts as true, so false at the end can come only from a nested call that was refused.
    bool result = true;
    void OnContactBegin(Solver2D::b2Contact&) override
    {
        ++reports;
        result = manager->Simulate(kStep);
    }
};

TEST_F(Physics2DManagerTest, ASimulateFromAContactReportIsRefused)
{
    Transform* ground = MakeObject("ground");
    AddBox(*ground, Vector2f(10, 1));
    // The box's lower face starts at y = 0.7 and the ground's top is at 0.5. Falling 0.2 units
    // takes about 0.2 seconds, some ten steps, well within the 60 the loop allows.
    Transform* box = MakeObject("box", Vector3f(0, 1.2f, 0));
    Add<Rigidbody2D>(*box);
    AddBox(*box, Vector2f(1, 1));
    SimulateFromReport listener;
    listener.manager = &Manager();
    Manager().GetWorld()->SetContactListener(&listener);
    LogCapture log;
    // Stops after the first step that brings a report. The outer step still has to answer true,
    // even though the call nested in it is refused.
    for (int i = 0; i < 60 && listener.reports == 0; ++i)
        EXPECT_TRUE(Manager().Simulate(kStep));
    // Takes the listener off the world while it still exists, as it is a local of this test and
    // the world holds only a pointer to it.
    Manager().GetWorld()->SetContactListener(nullptr);
    ASSERT_GT(listener.reports, 0);
    EXPECT_FALSE(listener.result);
    EXPECT_EQ(
        log.Count("Physics2D.Simulate(...) was called from a physics callback.  This is not supported as "
                  "it can cause many side effects therefore the simulation was not run."),
        size_t(listener.reports));
    // The nested refusal must not upset the outer step's own bookkeeping: once that step is over
    // the flag is down again.
    EXPECT_FALSE(Manager().IsSimulating());
}

TEST_F(Physics2DManagerTest, BoxesFallAndStackOnAStaticBoxAndTheirTransformsFollow)
{
    Transform* ground = MakeObject("ground", Vector3f(0, -0.5f, 0));
    // A box one unit high centred at y = -0.5 has its top at 0, so the three centres should come
    // to rest near 0.5, 1.5 and 2.5.
    BoxCollider2D* floor = AddBox(*ground, Vector2f(20, 1));
    EXPECT_EQ(floor->GetBody(), Manager().GetGroundBody()) << "a collider without a rigidbody is static";
    const float starts[] = {2.0f, 4.0f, 6.5f};
    std::vector<Transform*> boxes;
    std::vector<Rigidbody2D*> bodies;
    for (float y : starts)
    {
        // All three share x = 0.05, so they fall straight onto one another. The depth of 3 means
        // nothing to the 2D solver and has to survive the write-back.
        Transform* t = MakeObject("box", Vector3f(0.05f, y, 3.0f));
        bodies.push_back(Add<Rigidbody2D>(*t));
        AddBox(*t, Vector2f(1, 1));
        boxes.push_back(t);
    }
    // These 400 steps are 8 simulated seconds: time for the highest box to fall, for the stack to
    // settle and for the bodies to fall asleep, which the last check requires.
    for (int i = 0; i < 400; ++i)
        ASSERT_TRUE(Manager().Simulate(kStep));
    for (size_t i = 0; i < boxes.size(); ++i)
    {
        const Vector3f p = boxes[i]->GetPosition();
        // Each box rests on the one below; the shapes' skins leave a gap of a few hundredths.
        EXPECT_NEAR(p.y, 0.5f + float(i), 0.05f) << "box " << i;
        EXPECT_NEAR(p.x, 0.05f, 0.02f) << "box " << i;
        EXPECT_FLOAT_EQ(p.z, 3.0f) << "the transform keeps its z";
        const Solver2D::b2RigidBody* body = bodies[i]->GetBody();
        // Written back every step while awake; the step a body fell asleep in is not written.
        EXPECT_NEAR(p.x, body->pose.position.x, 1e-3f) << "the write-back";
        EXPECT_NEAR(p.y, body->pose.position.y, 1e-3f) << "the write-back";
        EXPECT_TRUE(bodies[i]->IsSleeping()) << "box " << i << " settled";
    }
}

// A body's bucket is the number of its ancestors in the hierarchy, up to 63. A body below 70 links
// shares the last bucket with one below 63.
TEST_F(Physics2DManagerTest, BodiesGoToTheBucketOfTheirDepthAndDeepOnesToTheLast)
{
    struct Case
    {
        int depth;
        int bucket;
    };
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{63, 63}, Case{70, 63}})
    {
        Transform* parent = nullptr;
        // Each link becomes the parent of the next, so the body ends up with c.depth ancestors. At
        // depth 0 the loop does not run and the null parent makes the body a root.
        for (int d = 0; d < c.depth; ++d)
            parent = MakeObject("link", Vector3f(0, 0, 0), Vector3f(1, 1, 1), parent);
        Rigidbody2D* body =
            Add<Rigidbody2D>(*MakeObject("body", Vector3f(0, 5, 0), Vector3f(1, 1, 1), parent));
        // The list is circular: the walk starts behind the head and ends when it comes round to
        // it. The null check ends it on a list that is not linked.
        Rigidbody2DListNode& bucket = Manager().GetBucket(c.bucket);
        bool found = false;
        for (Rigidbody2DListNode* n = bucket.next; n != nullptr && n != &bucket; n = n->next)
            found = found || n->owner == body;
        EXPECT_TRUE(found) << "depth " << c.depth;
    }
}

// The order matters because writing the parent's pose also moves the child's transform. If the
// child were handled first, its body would lag behind the place its parent has just given it.
TEST_F(Physics2DManagerTest, ParentAndChildBodiesWriteBackShallowFirst)
{
    // A kinematic child of a moving dynamic body follows the transform its parent moved.
    Transform* parent = MakeObject("parent", Vector3f(0, 5, 0));
    Rigidbody2D* parentBody = Add<Rigidbody2D>(*parent);
    Transform* child = MakeObject("child", Vector3f(2, 5, 0), Vector3f(1, 1, 1), parent);
    Rigidbody2D* childBody = Add<Rigidbody2D>(*child);
    childBody->SetBodyType(int32_t(RigidbodyType2D::kKinematic));
    EXPECT_EQ(childBody->GetParentRigidbody(), parentBody);
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(Manager().Simulate(kStep));
    // Twenty steps are 0.4 seconds, in which free fall covers about 0.8 units. The parent is then
    // near y = 4.2, clearly under the bound of 4.9.
    const float fallen = parent->GetPosition().y;
    EXPECT_LT(fallen, 4.9f);
    EXPECT_NEAR(child->GetPosition().y, fallen, 1e-4f) << "the child's transform moved with its parent";
    EXPECT_NEAR(childBody->GetBody()->pose.position.y, fallen, 1e-4f) << "and its body follows the transform";
}

// Each body remembers the nearest rigidbody above it, so a removal has to make the bodies below
// look again. The plain object in the chain has no body and must be searched through, not stopped
// at.
TEST_F(Physics2DManagerTest, ARemovedParentBodyIsNoLongerTheParentOfTheBodiesBelow)
{
    Transform* top = MakeObject("top", Vector3f(0, 5, 0));
    Rigidbody2D* topBody = Add<Rigidbody2D>(*top);
    Transform* middle = MakeObject("middle", Vector3f(1, 5, 0), Vector3f(1, 1, 1), top);
    Rigidbody2D* middleBody = Add<Rigidbody2D>(*middle);
    Transform* plain = MakeObject("plain", Vector3f(2, 5, 0), Vector3f(1, 1, 1), middle);
    Transform* bottom = MakeObject("bottom", Vector3f(3, 5, 0), Vector3f(1, 1, 1), plain);
    Rigidbody2D* bottomBody = Add<Rigidbody2D>(*bottom);
    bottomBody->SetBodyType(int32_t(RigidbodyType2D::kKinematic));
    ASSERT_EQ(middleBody->GetParentRigidbody(), topBody);
    ASSERT_EQ(bottomBody->GetParentRigidbody(), middleBody) << "through a game object without a body";
    // The middle body is removed: the bottom one now hangs on the top body. Then the top one goes:
    // the middle component (still there, without a body) is its nearest, and the middle has none.
    middleBody->Deactivate(DeactivationMode::kComponentRemoved);
    EXPECT_EQ(bottomBody->GetParentRigidbody(), topBody);
    topBody->Deactivate(DeactivationMode::kComponentRemoved);
    EXPECT_EQ(bottomBody->GetParentRigidbody(), middleBody);
    EXPECT_EQ(middleBody->GetParentRigidbody(), nullptr);
    // Steps once with the changed links in place. Of the three bodies only the bottom one still
    // takes part in the simulation.
    ASSERT_TRUE(Manager().Simulate(kStep));
}

// ComposeTwistRotation swaps the turn about z for the given angle, in radians, and leaves alone
// how far the object leans out of the plane. The write-back needs this, as the solver knows only
// the turn.
TEST_F(Physics2DManagerTest, TheTwistCompositionKeepsTiltAndSetsTheTurn)
{
    struct Case
    {
        Quaternionf q;
        float angle;
    };
    // The third case mixes a tilt with a turn that has to be replaced. The last one negates its
    // quaternion, which still stands for the same rotation, so the sign must not change the
    // result.
    const Case cases[] = {
        {Quaternionf::identity(), 1.0f},
        {AxisAngle(Vector3f(1, 0, 0), 30.0f), 0.5f},
        {AxisAngle(Vector3f(0, 1, 0), -40.0f) * AxisAngle(Vector3f(0, 0, 1), 70.0f), -2.0f},
        {-AxisAngle(Vector3f(0, 0, 1), 45.0f), 0.0f},
    };
    for (const Case& c : cases)
    {
        const Quaternionf r = ComposeTwistRotation(c.q, c.angle);
        EXPECT_NEAR(TwistAngle(r), c.angle, 1e-5f);
        const Vector3f tiltBefore = RotateVector(c.q, Vector3f(0, 0, 1));
        const Vector3f tiltAfter = RotateVector(r, Vector3f(0, 0, 1));
        // Compares the squared sideways part of the rotated z axis rather than x and y one by one:
        // a new turn about z swings the lean to another direction but keeps its size. For 30
        // degrees about x that part is 0.5 * 0.5 = 0.25.
        EXPECT_NEAR(tiltAfter.x * tiltAfter.x + tiltAfter.y * tiltAfter.y,
                    tiltBefore.x * tiltBefore.x + tiltBefore.y * tiltBefore.y, 1e-5f)
            << "the tilt away from z stays";
        EXPECT_NEAR(tiltAfter.z, tiltBefore.z, 1e-5f);
    }
    // A tilted falling body keeps its tilt through the write-back.
    Transform* t = MakeObject("tilted", Vector3f(0, 5, 0));
    t->SetRotation(AxisAngle(Vector3f(1, 0, 0), 30.0f));
    Rigidbody2D* body = Add<Rigidbody2D>(*t);
    // One radian per second over ten steps is about 0.2 radians, so the write-back has a real turn
    // to combine with the tilt.
    body->GetBody()->angularVelocity = 1.0f;
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(Manager().Simulate(kStep));
    const Vector3f axis = RotateVector(t->GetRotation(), Vector3f(0, 0, 1));
    // The z part of the turned axis is the cosine of the tilt, about 0.866 for 30 degrees,
    // whatever the turn about z has become.
    EXPECT_NEAR(axis.z, std::cos(30.0f * kRadians), 1e-4f);
    EXPECT_NEAR(TwistAngle(t->GetRotation()), body->GetBody()->sweep.endAngle, 1e-4f);
}

TEST_F(Physics2DManagerTest, TheInterpolationWriteIsNotAnEditButAScriptMoveIs)
{
    Transform* t = MakeObject("interpolated", Vector3f(0, 10, 0));
    Rigidbody2D* body = Add<Rigidbody2D>(*t);
    // Mode 1 blends between the last two steps; mode 2, used in the next test, moves on from the
    // last step with the body's velocity.
    body->SetInterpolate(1);
    // Two steps are run so that the record holds two different poses and there is something to
    // blend.
    ASSERT_TRUE(Manager().Simulate(kStep));
    ASSERT_TRUE(Manager().Simulate(kStep));
    ASSERT_EQ(Manager().GetPoseRecords().size(), 1u);
    // y1 is the pose after the first step. y2 is the pose after the second, which the write-back
    // has put on the transform.
    const float y1 = body->GetPoseRecord().previousPosition.y;
    const float y2 = t->GetPosition().y;
    ASSERT_LT(y2, y1);
    // Half-way between the last two steps.
    Manager().UpdatePosesAt(Manager().GetStepTime() + 0.5 * kStep);
    EXPECT_NEAR(t->GetPosition().y, 0.5f * (y1 + y2), 1e-5f);
    EXPECT_NEAR(t->GetPosition().y, y2, 0.01f) << "within the 0.0001 rule's reach for this small step";
    const float speed = body->GetVelocity().y;
    // This step has to start from the solver's pose at y2. If the blended position written above
    // were taken for an edit, the body would be thrown back by half a step.
    ASSERT_TRUE(Manager().Simulate(kStep));
    const float y3 = body->GetBody()->pose.position.y;
    // The solver changes the velocity first and then moves with the new one: gravity adds -9.81 *
    // 0.02, about -0.196, and the result acts for 0.02 seconds.
    EXPECT_NEAR(y3, y2 + (speed - 9.81f * kStep) * kStep, 1e-4f) << "the body went on from its own pose";

    // A script move of more than 0.0001 is a teleport.
    t->SetPosition(Vector3f(4, y3 + 0.5f, 0));
    ASSERT_TRUE(Manager().Simulate(kStep));
    // The body was put at y3 + 0.5 and has since fallen for one step, a few hundredths at most, so
    // the bound of 0.4 leaves room for that.
    EXPECT_GT(body->GetBody()->pose.position.y, y3 + 0.4f);
    EXPECT_NEAR(body->GetBody()->pose.position.x, 4.0f, 1e-5f);
}

TEST_F(Physics2DManagerTest, ExtrapolationMovesOnWithTheVelocity)
{
    Transform* t = MakeObject("extrapolated", Vector3f(0, 10, 0));
    Rigidbody2D* body = Add<Rigidbody2D>(*t);
    body->SetInterpolate(2);
    ASSERT_TRUE(Manager().Simulate(kStep));
    ASSERT_TRUE(Manager().Simulate(kStep));
    const float y = t->GetPosition().y;
    const float vy = body->GetVelocity().y;
    ASSERT_LT(vy, 0.0f);
    // Asks for a time 0.01 seconds past the last step. The pose goes on from the newest one by vy
    // * 0.01 rather than being blended with the one before.
    Manager().UpdatePosesAt(Manager().GetStepTime() + 0.01);
    EXPECT_NEAR(t->GetPosition().y, y + vy * 0.01f, 1e-5f);
    // No step delta yet (a fresh world) or no record: nothing moves.
    Transform* plain = MakeObject("plain", Vector3f(3, 10, 0));
    Add<Rigidbody2D>(*plain);
    Manager().UpdatePosesAt(Manager().GetStepTime() + 0.01);
    EXPECT_FLOAT_EQ(plain->GetPosition().y, 10.0f);
}

TEST_F(Physics2DManagerTest, ThePoseJobsOnAWorkerSaveAndInterpolateEveryRecord)
{
    // One record a batch: the six records run as six job iterations on the worker.
    settings->m_JobOptions.m_InterpolationPosesPerJob = 1;
    // The workers have to exist before the first Simulate, since the saving of poses during the
    // step is under test as well as the later interpolation.
    JobSystemCreateWithWorkers(1);
    struct Watched
    {
        Transform* transform;
        Rigidbody2D* body;
    };
    std::vector<Watched> bodies;
    for (int i = 0; i < 6; ++i)
    {
        // Each body gets its own x and its own height, so a pose saved to or read from the wrong
        // record would show in the checks.
        Transform* t = MakeObject("pose job", Vector3f(3.0f * float(i), 10.0f + float(i), 0));
        Rigidbody2D* body = Add<Rigidbody2D>(*t);
        body->SetInterpolate(i % 3 == 2 ? 2 : 1); // every third extrapolates
        bodies.push_back({t, body});
    }
    // A body without interpolation must not get a record; the count checked below stays at the six
    // watched ones.
    Add<Rigidbody2D>(*MakeObject("not interpolated", Vector3f(-5, 10, 0)));
    ASSERT_TRUE(Manager().Simulate(kStep));
    ASSERT_TRUE(Manager().Simulate(kStep));
    ASSERT_EQ(Manager().GetPoseRecords().size(), bodies.size());
    // A quarter of a step past the last one. An interpolating body then stands at 0.75 of its
    // previous pose plus 0.25 of its current one; an extrapolating body has moved on by its
    // velocity times 0.005 seconds.
    const double at = Manager().GetStepTime() + 0.25 * kStep;
    std::vector<Vector2f> expected;
    for (const Watched& w : bodies)
    {
        const RigidbodyPoseRecord& record = w.body->GetPoseRecord();
        ASSERT_TRUE(record.hasPose) << "the save job gave every interpolated record its pose";
        ASSERT_LT(record.currentPosition.y, record.previousPosition.y)
            << "the previous pose is the one before";
        if (w.body->GetInterpolate() == 1)
            expected.push_back(Vector2f(record.currentPosition.x, 0.75f * record.previousPosition.y +
                                                                      0.25f * record.currentPosition.y));
        else
            expected.push_back(Vector2f(record.currentPosition.x,
                                        record.currentPosition.y + w.body->GetVelocity().y * 0.25f * kStep));
    }
    Manager().UpdatePosesAt(at);
    for (size_t i = 0; i < bodies.size(); ++i)
    {
        EXPECT_NEAR(bodies[i].transform->GetPosition().x, expected[i].x, 1e-5f) << i;
        EXPECT_NEAR(bodies[i].transform->GetPosition().y, expected[i].y, 1e-5f) << i;
    }
    JobSystemDestroy();
}

using Rigidbody2DTest = Physics2DTest;

TEST_F(Rigidbody2DTest, MoveRotationTakesTheShortestTurnAndIsRefusedForStaticBodies)
{
    Rigidbody2D* body = Add<Rigidbody2D>(*MakeObject("turning", Vector3f(0, 0, 0)));
    body->SetGravityScale(0.0f);
    struct Case
    {
        float degrees;
        float turn;
    };
    // The turn is the target angle brought into the half circle on either side of zero: 360
    // becomes 0 and 190 becomes 190 - 360 = -170, so the body goes the short way round.
    for (const Case c : {Case{360.0f, 0.0f}, Case{190.0f, -170.0f}, Case{-90.0f, -90.0f}, Case{10.0f, 10.0f}})
    {
        // The expected turns are measured from angle zero, so each case has to start there and not
        // where the case before ended.
        body->ResetPose();
        // Gives the body a spin of its own, which MoveRotation has to set aside during the step
        // and give back afterwards.
        body->GetBody()->angularVelocity = 0.25f;
        body->MoveRotation(c.degrees);
        // The turn is made by a velocity that covers it in exactly one step. For -170 degrees that
        // is about -2.967 radians over 0.02 seconds, or -148.35 radians per second.
        EXPECT_NEAR(body->GetBody()->angularVelocity, c.turn * kRadians / kStep, 1e-3f) << c.degrees;
        // Damping is off while the turn is under way, since it would slow the body and leave it
        // short of the target. The usual 0.05 is back after the step.
        EXPECT_FLOAT_EQ(body->GetBody()->angularDamping, 0.0f);
        // 57.29578 converts radians to degrees, so the getter should give about 14.32, the body's
        // own spin, and not the large temporary velocity.
        EXPECT_NEAR(body->GetAngularVelocity(), 0.25f * 57.29578f, 1e-3f) << "the saved velocity is reported";
        ASSERT_TRUE(Manager().Simulate(kStep));
        EXPECT_NEAR(body->GetBody()->sweep.endAngle, c.turn * kRadians, 1e-3f) << c.degrees;
        EXPECT_NEAR(body->GetBody()->angularVelocity, 0.25f, 1e-5f) << "restored after the step";
        EXPECT_FLOAT_EQ(body->GetBody()->angularDamping, 0.05f);
    }
    body->SetBodyType(int32_t(RigidbodyType2D::kStatic));
    LogCapture log;
    body->MoveRotation(45.0f);
    EXPECT_EQ(log.Count("Cannot use 'MoveRotation' on a static body."), 1u);
}

TEST_F(Rigidbody2DTest, RootMotionMovesKinematicBodiesAndDrivesDynamicOnes)
{
    // Checked before anything else, as each part of this test relies on the message having its
    // number.
    ASSERT_NE(kOnAnimatorMoveBuiltin.messageID, kMessageIDNotNumbered);
    // Passes the address of the motion through the message's integer field. The receiver therefore
    // writes didApply into the caller's own object, where the checks and a second send can see it.
    const auto send = [](Rigidbody2D& body, RootMotionData& motion)
    {
        MessageData data;
        data.data = reinterpret_cast<intptr_t>(&motion);
        GameObjectSendMessage(*body.GetGameObjectPtr(), kOnAnimatorMoveBuiltin, data);
    };
    // A quarter turn about z, stored with a negative w: the sign rule gives +90 degrees.
    const Quaternionf quarter = AxisAngle(Vector3f(0, 0, 1), 90.0f);
    const Quaternionf negated(-quarter.x, -quarter.y, -quarter.z, -quarter.w);

    Rigidbody2D* kinematic = Add<Rigidbody2D>(*MakeObject("kinematic", Vector3f(1, 2, 0)));
    kinematic->SetBodyType(int32_t(RigidbodyType2D::kKinematic));
    RootMotionData motion;
    // Only x and y reach the body: 1 + 0.5 = 1.5 and 2 - 0.25 = 1.75. The 3 along z has no
    // counterpart in the plane.
    motion.deltaPosition = Vector3f(0.5f, -0.25f, 3.0f);
    motion.targetRotation = negated;
    send(*kinematic, motion);
    EXPECT_TRUE(motion.didApply);
    EXPECT_NEAR(kinematic->GetBody()->pose.position.x, 1.5f, 1e-6f);
    EXPECT_NEAR(kinematic->GetBody()->pose.position.y, 1.75f, 1e-6f);
    EXPECT_NEAR(kinematic->GetBody()->sweep.endAngle, 90.0f * kRadians, 1e-5f);
    // Applied motion is not applied again; a static body takes none.
    send(*kinematic, motion);
    // The first send set didApply. Had the second one been applied too, the body would now be at x
    // = 2.
    EXPECT_NEAR(kinematic->GetBody()->pose.position.x, 1.5f, 1e-6f);
    Rigidbody2D* still = Add<Rigidbody2D>(*MakeObject("static", Vector3f(-4, 0, 0)));
    still->SetBodyType(int32_t(RigidbodyType2D::kStatic));
    RootMotionData unused;
    // Were this motion applied, the static body would move from x = -4 to -3.
    unused.deltaPosition = Vector3f(1, 1, 0);
    send(*still, unused);
    EXPECT_FALSE(unused.didApply);
    EXPECT_FLOAT_EQ(still->GetBody()->pose.position.x, -4.0f);

    // A dynamic body with no frame time: no root-motion speed, half its own upward speed kept by the
    // gravity weight, half of gravity cancelled by a force, and the turn through MoveRotation.
    Rigidbody2D* dynamic = Add<Rigidbody2D>(*MakeObject("dynamic", Vector3f(8, 0, 0)));
    dynamic->SetMass(2.0f);
    dynamic->SetVelocity(Vector2f(2, 3));
    RootMotionData drive;
    drive.deltaPosition = Vector3f(0.4f, 0.4f, 0);
    drive.targetRotation = quarter;
    drive.gravityWeight = 0.5f;
    // Read before the message, so the check below measures only what the message adds to the
    // body's force.
    const float before = dynamic->GetBody()->force.y;
    send(*dynamic, drive);
    EXPECT_TRUE(drive.didApply);
    // With no frame time the 0.4 units of motion cannot be turned into a speed, so the body's own
    // 2 along x is replaced by zero.
    EXPECT_NEAR(dynamic->GetBody()->linearVelocity.x, 0.0f, 1e-6f);
    EXPECT_NEAR(dynamic->GetBody()->linearVelocity.y, 1.5f, 1e-6f);
    // The upward force that cancels half the gravity on a mass of 2 is 0.5 * 2 * 9.81 = 9.81.
    EXPECT_NEAR(dynamic->GetBody()->force.y - before, 0.5f * 2.0f * 9.81f, 1e-4f);
    // A quarter turn made in one step, as in the MoveRotation test: about 1.571 radians over 0.02
    // seconds, or 78.5 radians per second.
    EXPECT_NEAR(dynamic->GetBody()->angularVelocity, 90.0f * kRadians / kStep, 1e-3f);
    EXPECT_TRUE(dynamic->GetBody()->IsAwake());
}

TEST_F(Rigidbody2DTest, RefreshingAStaticBodysContactsWakesTheBodiesOnIt)
{
    Transform* groundObject = MakeObject("ground", Vector3f(0, -0.5f, 0));
    Rigidbody2D* ground = Add<Rigidbody2D>(*groundObject);
    ground->SetBodyType(int32_t(RigidbodyType2D::kStatic));
    AddBox(*groundObject, Vector2f(10, 1));
    Transform* boxObject = MakeObject("resting", Vector3f(0, 0.5f, 0));
    Rigidbody2D* resting = Add<Rigidbody2D>(*boxObject);
    AddBox(*boxObject, Vector2f(1, 1));
    // Gives the box up to 20 simulated seconds to come to rest; the loop ends as soon as it
    // sleeps, and the assertion after it catches the case where it never did.
    for (int i = 0; i < 1000 && !resting->IsSleeping(); ++i)
        ASSERT_TRUE(Manager().Simulate(kStep));
    ASSERT_TRUE(resting->IsSleeping()) << "the box came to rest on the ground";
    // The refresh reaches the resting box through the contacts of the ground, so they must still
    // be there after the box has fallen asleep.
    ASSERT_NE(ground->GetBody()->contactList, nullptr);
    ground->RefreshContacts();
    EXPECT_FALSE(resting->IsSleeping()) << "a static body's refresh wakes the bodies it touches";
    EXPECT_FALSE(ground->GetBody()->IsAwake()) << "a static body stays at rest";
    // Without an enabled collider with shapes a static body's refresh wakes nobody.
    for (int i = 0; i < 1000 && !resting->IsSleeping(); ++i)
        ASSERT_TRUE(Manager().Simulate(kStep));
    ASSERT_TRUE(resting->IsSleeping());
    dynamic_array<Collider2D*> colliders;
    ASSERT_EQ(ground->GetAttachedColliders(colliders), 1u);
    // Written straight to the field, not through a setter, so the change itself rebuilds nothing
    // and wakes nobody; what follows is due to RefreshContacts alone.
    colliders[0]->m_UsedByEffector = true;
    ground->RefreshContacts();
    EXPECT_TRUE(resting->IsSleeping()) << "a collider used by an effector is passed over";
    // A dynamic body's refresh wakes itself.
    resting->RefreshContacts();
    EXPECT_FALSE(resting->IsSleeping());
}

// A body that starts asleep, made from code with its collider, is still asleep after its awake.
TEST_F(Rigidbody2DTest, ABodyMadeAsleepStaysAsleepThroughItsAwake)
{
    Transform* t = MakeObject("asleep", Vector3f(0, 3, 0));
    // With no rigidbody there yet, the box starts on the ground body and moves to the new body
    // when that awakes. This move must not wake the body either.
    AddBox(*t, Vector2f(1, 1));
    // Put together by hand, because the sleeping mode has to be set before the component is
    // attached and awakened.
    Rigidbody2D* body = Make<Rigidbody2D>();
    body->Reset();
    body->m_SleepingMode = 2;
    ASSERT_TRUE(GameObjectAddComponentInternal(t->GetGameObject(), body));
    body->AwakeFromLoad(kAwakeFromCode);
    ASSERT_NE(body->GetBody(), nullptr);
    EXPECT_TRUE(body->IsSleeping());
}

TEST_F(Rigidbody2DTest, MassGravityScaleAndSleepingFollowTheirRules)
{
    Rigidbody2D* body = Add<Rigidbody2D>(*MakeObject("body", Vector3f(0, 0, 0)));
    struct MassCase
    {
        float in, out;
    };
    // Masses are held between 0.0001 and 1e6. A mass of zero would otherwise leave the solver
    // dividing by it.
    for (const MassCase c : {MassCase{0.0f, 0.0001f}, MassCase{2e6f, 1e6f}, MassCase{3.0f, 3.0f}})
    {
        body->SetMass(c.in);
        EXPECT_FLOAT_EQ(body->GetMass(), c.out);
        EXPECT_FLOAT_EQ(body->GetBody()->mass, c.out) << "the owner's mass decides";
    }
    // Sets the flag on the field alone, so no mass is computed from the shapes and the 3 from the
    // last case is still there for the check below.
    body->m_UseAutoMass = true;
    {
        LogCapture log;
        body->SetMass(7.0f);
        EXPECT_EQ(log.Count("Mass cannot be set on the rigid-body when it is using auto-mass."), 1u);
        EXPECT_FLOAT_EQ(body->GetMass(), 3.0f);
    }
    body->m_UseAutoMass = false;

    // A change within 1e-6 is no change: the sleeping body stays asleep.
    body->SetSleeping(true);
    // The sum rounds to the next float above 1, so the value does differ from the stored one, but
    // by far less than 1e-6.
    body->SetGravityScale(1.0f + 1e-7f);
    EXPECT_TRUE(body->IsSleeping());
    body->SetGravityScale(2.0f);
    EXPECT_FALSE(body->IsSleeping());
    EXPECT_FLOAT_EQ(body->GetBody()->gravityScale, 2.0f);
    // The scale is held between -1e6 and 1e6. Negative values are allowed, so the sign is kept.
    body->SetGravityScale(-5e6f);
    EXPECT_FLOAT_EQ(body->GetGravityScale(), -1e6f);

    // A layer change wakes the body.
    body->SetSleeping(true);
    ASSERT_TRUE(body->IsSleeping());
    ASSERT_TRUE(GameObjectSetLayer(body->GetGameObject(), 5));
    EXPECT_FALSE(body->IsSleeping()) << "OnLayersChanged";

    // Sleeping mode 2 starts asleep and holds; mode 0 never sleeps.
    Rigidbody2D* held = Make<Rigidbody2D>();
    held->Reset();
    // Set before the object gets the component and before the awake, which is when the solver body
    // takes the mode over.
    held->m_SleepingMode = 2;
    ASSERT_TRUE(GameObjectAddComponentInternal(MakeObject("held", Vector3f(5, 5, 0))->GetGameObject(), held));
    held->AwakeFromLoad(kAwakeFromCode);
    EXPECT_TRUE(held->IsSleeping());
    EXPECT_NE(held->GetBody()->flags & Solver2D::kBodyHoldAsleep, 0);
    held->SetSleepingMode(0);
    EXPECT_FALSE(held->IsSleeping());
    EXPECT_EQ(held->GetBody()->flags & Solver2D::kBodyAutoSleep, 0);
}

TEST_F(Rigidbody2DTest, TypeChangesAndConsistencyChecks)
{
    Rigidbody2D* body = Add<Rigidbody2D>(*MakeObject("body", Vector3f(0, 0, 0)));
    body->SetVelocity(Vector2f(3, 1));
    body->SetBodyType(int32_t(RigidbodyType2D::kStatic));
    EXPECT_EQ(body->GetBody()->type, Solver2D::kStaticBody);
    EXPECT_FLOAT_EQ(body->GetVelocity().x, 0.0f) << "a static body reports no velocity";
    EXPECT_FLOAT_EQ(body->GetAngularVelocity(), 0.0f);
    EXPECT_EQ(body->GetParentRigidbody(), nullptr);
    body->AddForce(Vector2f(10, 0), true);
    EXPECT_FLOAT_EQ(body->GetBody()->linearVelocity.x, 0.0f) << "forces reach dynamic bodies only";
    body->SetBodyType(int32_t(RigidbodyType2D::kDynamic));
    // With true the push is an impulse and the velocity changes at once, without a step. The
    // result of 2, not 5, also shows that the 3 set before the body became static is gone.
    body->AddForce(Vector2f(2, 0), true);
    EXPECT_FLOAT_EQ(body->GetBody()->linearVelocity.x, 2.0f) << "an impulse over a mass of 1";

    struct Case
    {
        const char* what;
        int32_t interpolate, sleeping, detection, type;
        float gravity;
        int32_t interpolateOut, sleepingOut, detectionOut, typeOut;
        float gravityOut;
    };
    // An enum out of range falls back to its default, not to the nearest end: interpolation to 0,
    // sleeping to 1, detection and type to 0. The gravity scale is clamped instead, so -2e6
    // becomes -1e6.
    const Case cases[] = {
        {"in range", 2, 0, 1, 3, 5.0f, 2, 0, 1, 3, 5.0f},
        {"negative enums", -1, -1, -1, -1, -2e6f, 0, 1, 0, 0, -1e6f},
        {"too large", 3, 3, 2, 4, 2e6f, 0, 1, 0, 0, 1e6f},
    };
    for (const Case& c : cases)
    {
        Rigidbody2D* stored = Make<Rigidbody2D>();
        stored->Reset();
        stored->m_Interpolate = c.interpolate;
        stored->m_SleepingMode = c.sleeping;
        stored->m_CollisionDetection = c.detection;
        stored->m_BodyType = c.type;
        stored->m_GravityScale = c.gravity;
        // The same bad mass and drag go into each case. The mass rises to its smallest allowed
        // value and the drag to zero.
        stored->m_Mass = -1.0f;
        stored->m_LinearDrag = -3.0f;
        stored->CheckConsistency();
        EXPECT_EQ(stored->m_Interpolate, c.interpolateOut) << c.what;
        EXPECT_EQ(stored->m_SleepingMode, c.sleepingOut) << c.what;
        EXPECT_EQ(stored->m_CollisionDetection, c.detectionOut) << c.what;
        EXPECT_EQ(stored->m_BodyType, c.typeOut) << c.what;
        EXPECT_FLOAT_EQ(stored->m_GravityScale, c.gravityOut) << c.what;
        EXPECT_FLOAT_EQ(stored->m_Mass, 0.0001f) << c.what;
        EXPECT_FLOAT_EQ(stored->m_LinearDrag, 0.0f) << c.what;
    }
    // Type 3 passes the consistency check above and is kept as it is stored; the solver gets a
    // static body for it.
    EXPECT_EQ(MapBodyType2D(3), Solver2D::kStaticBody);
}

TEST_F(Rigidbody2DTest, AFreezeInXKeepsTheBodyOnItsLine)
{
    Rigidbody2D* body = Add<Rigidbody2D>(*MakeObject("frozen", Vector3f(1.5f, 5, 0)));
    // A spin given before the constraints are set, so the freeze has to stop a turn under way and
    // not merely keep a new one out.
    body->GetBody()->angularVelocity = 3.0f;
    body->SetConstraints(kFreezePositionX2D | kFreezeRotation2D);
    body->SetVelocity(Vector2f(4, 0));
    // Fifty steps are one second. Free fall covers nearly 5 units in that time, so the body ends
    // well below the bound of 3, while its x speed of 4 would have carried it far off the line.
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(Manager().Simulate(kStep));
    EXPECT_NEAR(body->GetTransformPtr()->GetPosition().x, 1.5f, 0.01f);
    EXPECT_LT(body->GetTransformPtr()->GetPosition().y, 3.0f) << "it still falls";
    EXPECT_NEAR(body->GetBody()->sweep.endAngle, 0.0f, 1e-5f) << "rotation is frozen";
}

// Older rigidbody forms: version 3 stored the kinematic switch, version 1 the fixed angle as well.
class OldRigidbody2D : public Component
{
    DECLARE_OBJECT_CLASS(OldRigidbody2D, Component)
    DECLARE_OBJECT_TRANSFER(OldRigidbody2D)
public:
    OldRigidbody2D(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    // One value for the whole class, which Transfer reads; a test sets it before each round trip
    // to choose the form that is written.
    static int16_t version;
    bool kinematic = true;
    bool fixedAngle = true;
};
int16_t OldRigidbody2D::version = 3;

IMPLEMENT_OBJECT_CLASS(OldRigidbody2D, 90050, "", kObjectClassNone)

template <class TransferFunction>
void OldRigidbody2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The number written here tells the Rigidbody2D that reads the data which older fields to look
    // for.
    transfer.SetVersion(version);
    float mass = 2.5f;
    transfer.Transfer(mass, "m_Mass");
    transfer.Transfer(kinematic, "m_IsKinematic");
    // Written for version 1 only, so in version 3 data the field is not there at all and cannot
    // turn into a constraint.
    if (version <= 1)
        transfer.Transfer(fixedAngle, "m_FixedAngle");
    transfer.Align();
}

IMPLEMENT_OBJECT_TRANSFER(OldRigidbody2D)

class Rigidbody2DStoredTest : public Physics2DTest
{
protected:
    void RegisterTestClasses() override { ASSERT_TRUE(OldRigidbody2D::RegisterClass("Core")); }
};

TEST_F(Rigidbody2DStoredTest, OlderVersionsReadTheKinematicSwitchAndTheFixedAngle)
{
    struct Case
    {
        int16_t version;
        bool kinematic, fixedAngle;
        int32_t type, constraints;
    };
    // The kinematic switch becomes body type 1 when set and 0 when not. The second case sets the
    // fixed angle under version 3, which does not write it, so the constraints stay 0.
    const Case cases[] = {{3, true, false, 1, 0},
                          {3, false, true, 0, 0},
                          {1, true, true, 1, kFreezeRotation2D},
                          {1, false, false, 0, 0}};
    for (const Case& c : cases)
    {
        OldRigidbody2D::version = c.version;
        OldRigidbody2D* old = Make<OldRigidbody2D>();
        old->kinematic = c.kinematic;
        old->fixedAngle = c.fixedAngle;
        Rigidbody2D* loaded = Make<Rigidbody2D>();
        loaded->Reset();
        // Starts from the opposite of the expected type, so a reader that ignored the kinematic
        // switch would leave the wrong value behind.
        loaded->m_BodyType = c.kinematic ? 0 : 1;
        RoundTrip(*old, *loaded, "Rigidbody2D");
        EXPECT_EQ(loaded->m_BodyType, c.type) << "version " << c.version;
        EXPECT_EQ(loaded->m_Constraints, c.constraints) << "version " << c.version;
        EXPECT_FLOAT_EQ(loaded->m_Mass, 2.5f);
    }
    // The current form keeps every field.
    Rigidbody2D* body = Make<Rigidbody2D>();
    body->Reset();
    body->m_BodyType = 1;
    body->m_GravityScale = -2.0f;
    body->m_Constraints = kFreezePositionY2D;
    body->m_Interpolate = 2;
    body->m_UseAutoMass = true;
    Rigidbody2D* copy = Make<Rigidbody2D>();
    // Puts the copy at its defaults, so each of the unusual values checked below must have come
    // through the stored data.
    copy->Reset();
    RoundTrip(*body, *copy, "Rigidbody2D");
    EXPECT_EQ(copy->m_BodyType, 1);
    EXPECT_FLOAT_EQ(copy->m_GravityScale, -2.0f);
    EXPECT_EQ(copy->m_Constraints, kFreezePositionY2D);
    EXPECT_EQ(copy->m_Interpolate, 2);
    EXPECT_TRUE(copy->m_UseAutoMass);
}

using Collider2DTest = Physics2DTest;

TEST_F(Collider2DTest, ShapesAreBuiltInTheFrameOfTheBodyThatCarriesThem)
{
    // Without a rigidbody: world coordinates on the ground body, scale 2 at (5, 2).
    Transform* loose = MakeObject("loose", Vector3f(5, 2, 0), Vector3f(2, 2, 1));
    BoxCollider2D* looseBox = AddBox(*loose, Vector2f(1, 1));
    EXPECT_EQ(looseBox->GetBody(), Manager().GetGroundBody());
    ExpectBounds(WorldCorners(*looseBox), 4, 1, 6, 3, "on the ground body");
    // m03 is the matrix's x translation and m00 its x scale. On the ground body the translation is
    // the collider's world position.
    EXPECT_NEAR(looseBox->GetColliderTransform().m03, 5.0f, 1e-5f);

    // On a rigidbody at (5, 2) with scale 2: its own box and a child's at local (1, 0).
    Transform* carrier = MakeObject("carrier", Vector3f(-5, 2, 0), Vector3f(2, 2, 1));
    Rigidbody2D* body = Add<Rigidbody2D>(*carrier);
    body->SetGravityScale(0.0f);
    BoxCollider2D* own = AddBox(*carrier, Vector2f(1, 1));
    // MakeObject takes world positions, so below a carrier at x = -5 with a scale of 2 this child
    // sits at local x = 1. Times the scale, that is the 2 units from the body that the matrix has
    // to show.
    Transform* child = MakeObject("child", Vector3f(-3, 2, 0), Vector3f(1, 1, 1), carrier);
    BoxCollider2D* childBox = AddBox(*child, Vector2f(1, 1));
    EXPECT_EQ(own->GetBody(), body->GetBody());
    EXPECT_EQ(childBox->GetBody(), body->GetBody());
    EXPECT_NEAR(childBox->GetColliderTransform().m03, 2.0f, 1e-5f)
        << "the body's scale stays in the geometry";
    EXPECT_NEAR(childBox->GetColliderTransform().m00, 2.0f, 1e-5f);
    ExpectBounds(WorldCorners(*own), -6, 1, -4, 3, "the body's own box");
    ExpectBounds(WorldCorners(*childBox), -4, 1, -2, 3, "the child's box");
    EXPECT_FLOAT_EQ(childBox->GetBodyScale().x, 2.0f);
    // The body counts its own box and the child's, since both are carried by it.
    dynamic_array<Collider2D*> attached;
    EXPECT_EQ(body->GetAttachedColliders(attached), 2u);
}

TEST_F(Collider2DTest, ARebuiltColliderWakesWhatRestsOnIt)
{
    Transform* platformObject = MakeObject("platform", Vector3f(0, -0.5f, 0));
    BoxCollider2D* platform = AddBox(*platformObject, Vector2f(10, 1));
    Transform* boxObject = MakeObject("resting", Vector3f(0, 0.5f, 0));
    Rigidbody2D* resting = Add<Rigidbody2D>(*boxObject);
    AddBox(*boxObject, Vector2f(1, 1));
    for (int i = 0; i < 1000 && !resting->IsSleeping(); ++i)
        ASSERT_TRUE(Manager().Simulate(kStep));
    ASSERT_TRUE(resting->IsSleeping());
    // The platform narrows to nothing under the box: the box wakes and falls.
    platform->SetOffset(Vector2f(20, 0));
    // The offset moved the platform from x = -5..5 to 15..25. The wake is checked before any step,
    // so it has to come from the rebuild itself.
    EXPECT_FALSE(resting->IsSleeping());
    // Half a second of free fall covers more than a unit, which takes the box from y = 0.5 past
    // the platform's old top at 0.
    for (int i = 0; i < 25; ++i)
        ASSERT_TRUE(Manager().Simulate(kStep));
    EXPECT_LT(resting->GetBody()->pose.position.y, 0.0f) << "nothing holds it up any more";
}

TEST_F(Collider2DTest, GroundCollidersMoveToANewAncestorBodyAndBack)
{
    Transform* parent = MakeObject("parent", Vector3f(0, 3, 0));
    Transform* child = MakeObject("child", Vector3f(1, 3, 0), Vector3f(1, 1, 1), parent);
    BoxCollider2D* box = AddBox(*child, Vector2f(1, 1));
    ASSERT_EQ(box->GetBody(), Manager().GetGroundBody());
    // The child has no body of its own, so adding one to its parent has to take the box off the
    // ground body.
    Rigidbody2D* body = Add<Rigidbody2D>(*parent);
    EXPECT_EQ(box->GetBody(), body->GetBody()) << "the new rigidbody takes the collider below it";
    // The old shape must be gone from the ground body. A shape left behind would stay as an
    // invisible obstacle at the old place.
    EXPECT_EQ(Manager().GetGroundBody()->shapeCount, 0);
    // The geometry is now stored relative to the new body at (0, 3), yet the world corners have to
    // come out the same as before the move.
    ExpectBounds(WorldCorners(*box), 0.5f, 2.5f, 1.5f, 3.5f, "same place on the new body");
    body->Deactivate(DeactivationMode::kComponentRemoved);
    EXPECT_EQ(body->GetBody(), nullptr);
    EXPECT_EQ(box->GetBody(), Manager().GetGroundBody()) << "back on the ground body";
    ExpectBounds(WorldCorners(*box), 0.5f, 2.5f, 1.5f, 3.5f, "same place on the ground body");
}

TEST_F(Collider2DTest, BoxGeometryRulesAndTheRebuilds)
{
    Transform* t = MakeObject("box", Vector3f(0, 0, 0));
    Rigidbody2D* body = Add<Rigidbody2D>(*t);
    body->SetGravityScale(0.0f);
    BoxCollider2D* box = AddBox(*t, Vector2f(1, 1));
    struct Case
    {
        Vector2f size;
        bool built;
    };
    // Both sides have to be large enough, so 2 by 0.001 builds nothing. The good size between two
    // bad ones shows that a failed box recovers, with its error code back at 0, and that a built
    // one loses its shapes again.
    for (const Case c : {Case{Vector2f(0, 0), false}, Case{Vector2f(2, 0.001f), false},
                         Case{Vector2f(2, 1), true}, Case{Vector2f(-1, 1), false}})
    {
        box->SetSize(c.size);
        EXPECT_EQ(!box->GetShapes().empty(), c.built) << c.size.x << "," << c.size.y;
        EXPECT_EQ(box->GetShapeErrorCode(), c.built ? 0 : 1) << c.size.x << "," << c.size.y;
    }
    // Stored values: a non-finite size is (1, 1), a zero one the smallest box, which builds nothing.
    struct Stored
    {
        Vector2f size;
        float radius;
        Vector2f sizeOut;
        float radiusOut;
        bool built;
    };
    // The size and the radius are mended separately. One NaN side resets the whole size, a side of
    // -3 only rises to 0.0001, and the radius is held between 0 and 1e6 with NaN turned into 0.
    for (const Stored c : {Stored{Vector2f(std::nanf(""), 2), -1.0f, Vector2f(1, 1), 0.0f, true},
                           Stored{Vector2f(0, 0), 2e6f, Vector2f(0.0001f, 0.0001f), 1e6f, false},
                           Stored{Vector2f(2, -3), std::nanf(""), Vector2f(2, 0.0001f), 0.0f, false}})
    {
        box->m_Size = c.size;
        box->m_EdgeRadius = c.radius;
        box->CheckConsistency();
        EXPECT_FLOAT_EQ(box->m_Size.x, c.sizeOut.x);
        EXPECT_FLOAT_EQ(box->m_Size.y, c.sizeOut.y);
        EXPECT_FLOAT_EQ(box->m_EdgeRadius, c.radiusOut);
        // The fields were written directly and the consistency check only corrects them, so the
        // shapes are rebuilt by hand here.
        box->RecreateShapesSlot();
        EXPECT_EQ(!box->GetShapes().empty(), c.built) << c.size.x << "," << c.size.y;
    }
    box->m_EdgeRadius = 0.0f;
    // A box beyond 1e6 from the origin is not built.
    Transform* far = MakeObject("far", Vector3f(2e6f, 0, 0));
    BoxCollider2D* farBox = AddBox(*far, Vector2f(1, 1));
    EXPECT_TRUE(farBox->GetShapes().empty());
    EXPECT_EQ(farBox->GetShapeErrorCode(), 1);

    box->SetSize(Vector2f(1, 1));
    box->SetEdgeRadius(0.51f);
    ASSERT_EQ(box->GetShapes().size(), 1u);
    // The solver shape's radius is the edge radius plus a skin of 0.01, here 0.52 in all.
    EXPECT_NEAR(box->GetShapes()[0]->shape->radius, 0.51f + 0.01f, 1e-6f);

    // An offset change of at most 1e-5 keeps the shapes; a larger one rebuilds them.
    const Solver2D::b2BodyShape* before = box->GetShapes()[0];
    box->SetOffset(Vector2f(0.000005f, 0));
    // The same pointer means that the shapes were left alone.
    EXPECT_EQ(box->GetShapes()[0], before);
    box->SetOffset(Vector2f(0.5f, 0));
    // The corners do not include the shape's radius, so the edge radius of 0.51 set above does not
    // widen these bounds.
    ExpectBounds(WorldCorners(*box), 0, -0.5f, 1, 0.5f, "offset 0.5");

    // Density reaches the shapes only on a dynamic auto-mass body.
    {
        LogCapture log;
        box->SetDensity(3.0f);
        EXPECT_EQ(
            log.Count("Density cannot be set on the collider unless it is attached to a dynamic rigid-body "
                      "that is using auto-mass."),
            1u);
        EXPECT_FLOAT_EQ(box->GetDensity(), 1.0f);
    }
    body->m_UseAutoMass = true;
    // The flag was set on the field alone, so a rebuild is needed before the body's mass follows
    // from the density.
    box->RecreateShapesSlot();
    const float massAtOne = body->GetBody()->mass;
    box->SetDensity(3.0f);
    // The shape stays the same, so the mass grows in step with the density and its area, edge
    // radius included, drops out of the comparison.
    EXPECT_NEAR(body->GetBody()->mass, 3.0f * massAtOne, 1e-4f);

    // A collider moved by a script is rebuilt at the next step.
    Transform* loose = MakeObject("loose", Vector3f(10, 0, 0));
    BoxCollider2D* looseBox = AddBox(*loose, Vector2f(1, 1));
    loose->SetPosition(Vector3f(20, 0, 0));
    ASSERT_TRUE(Manager().Simulate(kStep));
    ExpectBounds(WorldCorners(*looseBox), 19.5f, -0.5f, 20.5f, 0.5f, "rebuilt after the move");
    EXPECT_TRUE(looseBox->OverlapPoint(Vector2f(20.2f, 0.1f)));
    // The old place has to be empty, which shows that the shape was moved and not added a second
    // time.
    EXPECT_FALSE(looseBox->OverlapPoint(Vector2f(10, 0)));
}

// The first box form stored its offset as "m_Center".
class OldBoxCollider2D : public Behaviour
{
    DECLARE_OBJECT_CLASS(OldBoxCollider2D, Behaviour)
    DECLARE_OBJECT_TRANSFER(OldBoxCollider2D)
public:
    OldBoxCollider2D(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    Vector2f center;

protected:
    // Both overrides do nothing, as this class only supplies data to be written and has no part in
    // the physics world.
    void RegisterWithManagers() override {}
    void UnregisterFromManagers() override {}
};

IMPLEMENT_OBJECT_CLASS(OldBoxCollider2D, 90061, "", kObjectClassNone)

template <class TransferFunction>
void OldBoxCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    // The size is written under the name the current form still uses, so reading back the 3 shows
    // that the shared fields survive beside the renamed one.
    Vector2f size(3, 4);
    transfer.Transfer(size, "m_Size");
    transfer.Transfer(center, "m_Center");
}

IMPLEMENT_OBJECT_TRANSFER(OldBoxCollider2D)

class Collider2DStoredTest : public Physics2DTest
{
protected:
    void RegisterTestClasses() override { ASSERT_TRUE(OldBoxCollider2D::RegisterClass("Core")); }
};

TEST_F(Collider2DStoredTest, AVersionOneBoxReadsItsOffsetFromItsCentre)
{
    struct Case
    {
        Vector2f center;
        Vector2f offset;
    };
    // The stored centre becomes the offset. A NaN in one component resets both, so the valid 1
    // beside it is dropped as well.
    for (const Case c :
         {Case{Vector2f(1.5f, -2), Vector2f(1.5f, -2)}, Case{Vector2f(std::nanf(""), 1), Vector2f(0, 0)}})
    {
        OldBoxCollider2D* old = Make<OldBoxCollider2D>();
        old->center = c.center;
        BoxCollider2D* loaded = Make<BoxCollider2D>();
        loaded->Reset();
        // A value that neither case expects, so an offset the reader left untouched would fail the
        // checks.
        loaded->m_Offset = Vector2f(9, 9);
        RoundTrip(*old, *loaded, "BoxCollider2D");
        EXPECT_FLOAT_EQ(loaded->m_Offset.x, c.offset.x);
        EXPECT_FLOAT_EQ(loaded->m_Offset.y, c.offset.y);
        EXPECT_FLOAT_EQ(loaded->m_Size.x, 3.0f);
    }
    // The current form keeps the collider's fields and the tiling property.
    BoxCollider2D* box = Make<BoxCollider2D>();
    box->Reset();
    box->m_Offset = Vector2f(0.25f, 0.5f);
    box->m_Density = 4.0f;
    box->m_IsTrigger = true;
    box->m_EdgeRadius = 0.2f;
    box->m_SpriteTilingProperty.drawMode = 2;
    box->m_SpriteTilingProperty.newSize = Vector2f(3, 2);
    box->m_AutoTiling = true;
    BoxCollider2D* copy = Make<BoxCollider2D>();
    copy->Reset();
    RoundTrip(*box, *copy, "BoxCollider2D");
    EXPECT_FLOAT_EQ(copy->m_Offset.y, 0.5f);
    EXPECT_FLOAT_EQ(copy->m_Density, 4.0f);
    EXPECT_TRUE(copy->m_IsTrigger);
    EXPECT_FLOAT_EQ(copy->m_EdgeRadius, 0.2f);
    EXPECT_EQ(copy->m_SpriteTilingProperty.drawMode, 2);
    EXPECT_FLOAT_EQ(copy->m_SpriteTilingProperty.newSize.x, 3.0f);
    EXPECT_TRUE(copy->m_AutoTiling);
}
} // namespace

namespace
{
TEST_F(Collider2DTest, TheCarryingBodyIsFoundUpwardsPassingTheSkippedOne)
{
    Transform* root = MakeObject("root", Vector3f(0, 0, 0));
    Rigidbody2D* rootBody = Add<Rigidbody2D>(*root);
    Transform* middle = MakeObject("middle", Vector3f(0, 1, 0), Vector3f(1, 1, 1), root);
    Rigidbody2D* middleBody = Add<Rigidbody2D>(*middle);
    Transform* leaf = MakeObject("leaf", Vector3f(0, 2, 0), Vector3f(1, 1, 1), middle);
    BoxCollider2D* box = AddBox(*leaf, Vector2f(1, 1));
    struct Case
    {
        const Rigidbody2D* skip;
        const Rigidbody2D* found;
    };
    // With nothing skipped the nearest body wins. Skipping the middle one leads on to the root,
    // and skipping the root changes nothing, because the middle one is met first.
    for (const Case c : {Case{nullptr, middleBody}, Case{middleBody, rootBody}, Case{rootBody, middleBody}})
        EXPECT_EQ(Rigidbody2D::FindRigidbodyFor(leaf->GetGameObject(), c.skip), c.found);
    EXPECT_EQ(box->GetBody(), middleBody->GetBody());
    EXPECT_EQ(middleBody->GetParentRigidbody(), rootBody);
    // The nearest body goes inactive with its object: the collider below it goes too.
    GameObjectSetActive(middle->GetGameObject(), false);
    EXPECT_EQ(middleBody->GetBody(), nullptr);
    // The leaf is inactive along with its parent, so its box loses its shapes instead of moving up
    // to the root's body.
    EXPECT_TRUE(box->GetShapes().empty());
    GameObjectSetActive(middle->GetGameObject(), true);
    EXPECT_NE(middleBody->GetBody(), nullptr);
    EXPECT_EQ(box->GetBody(), middleBody->GetBody()) << "back on its body after activation";

    // A stored used-by-composite flag stays on a class that can feed a composite and is cleared on
    // one that cannot (a composite itself).
    box->m_UsedByComposite = true;
    box->CheckConsistency();
    EXPECT_TRUE(box->m_UsedByComposite);
    CompositeCollider2D* composite = Make<CompositeCollider2D>();
    composite->Reset();
    composite->m_UsedByComposite = true;
    composite->CheckConsistency();
    EXPECT_FALSE(composite->m_UsedByComposite);
}
} // namespace
