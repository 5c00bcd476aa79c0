// Scene features beyond touch reports: regions and the region broad phase, sleeping and the
// statistics, kinematic targets, controllers and the geometry queries.

#include "External/PhysicsKit/tests/KitTestSupport.h"
#include "PhysicsKit/KitRigidBodyExt.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace PhysicsKitTests
{
// A cut of 8 on a span of 500 makes 8 x 8 = 64 regions, each 62.5 wide in X and Z, while Y keeps
// its full height because axis 1 is named as up. The kit is started by hand here, without the
// fixture, so the allocator and error recorder must outlive the release at the end.
TEST(KitRegionTest, SplitGivesAnNByNGridAcrossTheUpAxis)
{
    CountingAllocator allocator;
    RecordingErrors errors;
    KitFoundation* foundation = CreateKitFoundation(kKitVersion, allocator, errors);
    const KitBounds3 bounds{{-250, -250, -250}, {250, 250, 250}};
    std::vector<KitBounds3> regions;
    ASSERT_EQ(KitCreateRegionsFromWorldBounds(regions, bounds, 8, 1), 64u);
    ASSERT_EQ(regions.size(), 64u);
    double area = 0;
    for (const KitBounds3& r : regions)
    {
        EXPECT_EQ(r.minimum.y, -250.0f);
        EXPECT_EQ(r.maximum.y, 250.0f);
        EXPECT_NEAR(r.maximum.x - r.minimum.x, 62.5f, 1e-3f);
        // The footprints summing to 500 x 500 rules out gaps and overlaps that the count and the
        // widths alone would let through.
        area += double(r.maximum.x - r.minimum.x) * double(r.maximum.z - r.minimum.z);
    }
    EXPECT_NEAR(area, 500.0 * 500.0, 1.0);
    EXPECT_TRUE(errors.take().empty());

    // The accepted range is 1 to 16 per side, 16 giving the largest grid of 16 x 16 = 256. Both 17
    // and 0 return 0 regions and report one error apiece.
    struct Row
    {
        std::uint32_t subdivisions;
        std::uint32_t expected;
    };
    for (const Row row : {Row{1, 1}, Row{16, 256}, Row{17, 0}, Row{0, 0}})
    {
        EXPECT_EQ(KitCreateRegionsFromWorldBounds(regions, bounds, row.subdivisions, 1), row.expected)
            << row.subdivisions;
        EXPECT_EQ(errors.take().size(), row.expected == 0 ? 1u : 0u) << row.subdivisions;
    }
    // Bounds without extent are refused too, even though the subdivision count of 2 is a good one.
    EXPECT_EQ(KitCreateRegionsFromWorldBounds(regions, {{0, 0, 0}, {0, 0, 0}}, 2, 1), 0u);
    EXPECT_EQ(errors.take().size(), 1u);
    foundation->release();
}

// Adds nothing to the fixture; it gives these tests their own suite name. Each test therefore
// begins with a running scene and one worker thread.
class KitSceneTest : public KitFixture
{
};

// Checks that pairs are neither lost nor doubled when the world is cut into regions, with more
// bodies than the broad phase first made room for.
TEST_F(KitSceneTest, RegionBroadPhaseKeepsReportingContacts)
{
    // SetUp has already built a scene with the default broad phase, and the type is chosen when a
    // scene is created, so the whole kit is taken down and built again. Stop also checks here that
    // the first kit returned its memory.
    Stop();
    foundation = CreateKitFoundation(kKitVersion, allocator, errors);
    physics = CreateKitPhysics(kKitVersion, *foundation, {});
    material = physics->createMaterial(0.5f, 0.5f, 0.0f);
    dispatcher = std::make_unique<ThreadDispatcher>(2);
    KitSceneDesc desc(physics->getTolerancesScale());
    desc.gravity = {0, -9.81f, 0};
    desc.cpuDispatcher = dispatcher.get();
    desc.filterShader = ReportingShader;
    desc.simulationEventCallback = &events;
    desc.broadPhaseType = KitBroadPhaseType::kMultiBoxPruning;
    scene = physics->createScene(desc);
    ASSERT_NE(scene, nullptr);
    // The ground's top is at y 0.5, so boxes of half size 0.5 centred at y 1 begin exactly in
    // touch with it and need no time to fall.
    KitRigidStatic* ground = physics->createRigidStatic(At(0, 0, 0));
    ground->createShape(KitGeometry::Box({50, 0.5f, 50}), *material);
    scene->addActor(*ground);
    // This box and the ground enter the scene before any region exists, so the regions added next
    // must pick up objects that are already there.
    Box(0, 1.0f, 0);
    std::vector<KitBounds3> regions;
    KitCreateRegionsFromWorldBounds(regions, {{-100, -100, -100}, {100, 100, 100}}, 8, 1);
    for (const KitBounds3& r : regions)
    {
        // 0xFFFFFFFF is the index returned for a refused region.
        EXPECT_NE(scene->addBroadPhaseRegion({r, nullptr}), 0xFFFFFFFFu);
    }
    EXPECT_EQ(scene->getNbBroadPhaseRegions(), 64u);
    // Enough bodies to outgrow the sweep's first capacity.
    for (int i = 0; i < 80; ++i)
    {
        // Ten boxes to a row, 3 apart in X from -15 to 12 and in Z from 5 to 26. They are 1 wide,
        // so none touches another and each can pair with the ground alone.
        Box(float(i % 10) * 3 - 15, 1.0f, float(i / 10) * 3 + 5);
    }
    Step();
    // One pair for the first box and 80 for the rest. The regions are 25 wide, so the ground spans
    // many of them and a box at x 0 straddles a border; a pair met in two regions must still be
    // reported once.
    EXPECT_EQ(events.contacts.size(), 81u);
    for (const ContactEvent& e : events.contacts)
    {
        EXPECT_EQ(e.events, std::uint32_t(kNotifyTouchFound));
    }
    EXPECT_TRUE(errors.take().empty());
}

// Indices are handed out in order from 0 to 255. The two refused additions each report an error
// and leave the count at 256.
TEST_F(KitSceneTest, RegionsPastTheLimitAreRefused)
{
    for (int i = 0; i < 256; ++i)
    {
        ASSERT_EQ(scene->addBroadPhaseRegion({{{float(i), 0, 0}, {float(i) + 1, 1, 1}}, nullptr}),
                  std::uint32_t(i));
    }
    EXPECT_EQ(scene->addBroadPhaseRegion({{{0, 0, 0}, {1, 1, 1}}, nullptr}), 0xFFFFFFFFu);
    EXPECT_EQ(scene->addBroadPhaseRegion({{{0, 0, 0}, {0, 1, 1}}, nullptr}), 0xFFFFFFFFu);
    EXPECT_EQ(errors.take().size(), 2u);
    EXPECT_EQ(scene->getNbBroadPhaseRegions(), 256u);
}

// The body counts are right before the first step, and a kinematic body is counted apart from the
// dynamic ones. The box starts exactly on the plane, so its rest begins at once.
TEST_F(KitSceneTest, RestingBodySleepsAndStatisticsCountIt)
{
    Plane();
    KitRigidDynamic* box = Box(0, 0.5f, 0);
    KitRigidDynamic* kinematic = Box(5, 3, 0);
    kinematic->setRigidBodyFlag(kKinematic, true);
    KitSimulationStatistics stats;
    scene->getSimulationStatistics(stats);
    EXPECT_EQ(stats.nbStaticBodies, 1u);
    EXPECT_EQ(stats.nbDynamicBodies, 1u);
    EXPECT_EQ(stats.nbKinematicBodies, 1u);
    EXPECT_EQ(stats.nbActiveDynamicBodies, 1u);
    int steps = 0;
    // The cap of 600 steps, 10 seconds of simulated time, turns a body that never sleeps into a
    // failed check instead of an endless loop.
    while (!box->isSleeping() && steps < 600)
    {
        Step();
        ++steps;
    }
    EXPECT_TRUE(box->isSleeping());
    // Not before 0.4 s of rest.
    EXPECT_GE(steps, 24);
    scene->getSimulationStatistics(stats);
    EXPECT_EQ(stats.nbActiveDynamicBodies, 0u);
    box->wakeUp();
    EXPECT_FALSE(box->isSleeping());
}

// Wake and sleep reports: each change once, at the first results that see it; a new actor's first
// results and kinematic actors report nothing; a removed actor is forgotten.
TEST_F(KitSceneTest, WakeAndSleepAreReportedOnceWhenTheResultsSeeThem)
{
    Plane();
    KitRigidDynamic* resting = Box(0, 0.5f, 0);
    KitRigidDynamic* held = Box(4, 0.5f, 0);
    KitRigidDynamic* kinematic = Box(8, 3, 0);
    kinematic->setRigidBodyFlag(kKinematic, true);
    Step();
    EXPECT_TRUE(events.woken.empty()) << "a new actor's first results only note its state";
    EXPECT_TRUE(events.slept.empty());

    // Put to sleep between steps, so the change is reported by the next results and not by the
    // call itself.
    held->putToSleep();
    Step();
    EXPECT_EQ(events.slept, std::vector<KitRigidActor*>{held});
    EXPECT_TRUE(events.woken.empty());
    events.clear();

    int steps = 0;
    while (!resting->isSleeping() && steps < 600)
    {
        Step();
        ++steps;
    }
    ASSERT_TRUE(resting->isSleeping());
    // The list was cleared after the first report, so a second one for the held box, asleep all
    // through this loop, would show up here as well.
    EXPECT_EQ(events.slept, std::vector<KitRigidActor*>{resting}) << "once, however long it rests";
    EXPECT_TRUE(events.woken.empty());
    events.clear();
    Step();
    EXPECT_TRUE(events.slept.empty());

    // Woken in the opposite order to the one they were added in, so the check below can tell scene
    // order from call order.
    held->wakeUp();
    resting->wakeUp();
    Step();
    EXPECT_EQ(events.woken, (std::vector<KitRigidActor*>{resting, held})) << "in scene order";
    events.clear();

    // Removed while asleep and added back awake: a newcomer again.
    held->putToSleep();
    scene->removeActor(*held);
    // This step runs without the actor, giving the scene results in which it is gone. If its
    // sleeping state were still remembered, the wake after adding it back would be reported.
    Step();
    scene->addActor(*held);
    held->wakeUp();
    Step();
    EXPECT_TRUE(std::find(events.woken.begin(), events.woken.end(), held) == events.woken.end());
    EXPECT_TRUE(std::find(events.slept.begin(), events.slept.end(), held) == events.slept.end());
    EXPECT_TRUE(std::find(events.woken.begin(), events.woken.end(), kinematic) == events.woken.end());
}

namespace
{
// Puts the three moments in ascending order, so the comparison does not depend on which axis of
// the mass frame carries which moment.
std::vector<float> Sorted(const KitVec3& v)
{
    std::vector<float> values{v.x, v.y, v.z};
    std::sort(values.begin(), values.end());
    return values;
}
} // namespace

// A box of half extents (1, 2, 3) and mass 6 has moments 26, 20 and 10 about its centre; moved up by
// one and taken about the origin, the two axes across the move gain m * 1. A body of trigger shapes
// alone has no mass frame unless those shapes are asked for.
TEST_F(KitSceneTest, MassFrameFollowsTheShapesAndAFixedCentre)
{
    // The moments are listed in ascending order to match Sorted. For the box, the moment about X
    // is 6 / 3 * (2^2 + 3^2) = 26; taken one unit away it gains 6 * 1^2 and becomes 32, as 10
    // becomes 16, while the moment about Y stays 20.
    struct Case
    {
        const char* what;
        KitVec3 offset;
        bool fixCentre;
        KitVec3 centre;
        std::vector<float> moments;
    };
    const Case cases[] = {
        {"centred", {0, 0, 0}, false, {0, 0, 0}, {10, 20, 26}},
        {"moved up", {0, 1, 0}, false, {0, 1, 0}, {10, 20, 26}},
        {"moved up, taken about the origin", {0, 1, 0}, true, {0, 0, 0}, {16, 20, 32}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        KitRigidDynamic* body = physics->createRigidDynamic(At(0, 0, 0));
        KitTransform local;
        local.p = c.offset;
        ASSERT_NE(body->createShape(KitBoxGeometry{{1, 2, 3}}, *material, local), nullptr);
        const KitVec3 origin{0, 0, 0};
        // A null centre lets the shapes decide where the centre of mass lies; a given one is kept,
        // and the moments are taken about it.
        ASSERT_TRUE(KitRigidBodyExt::setMassAndUpdateInertia(*body, 6.0f, c.fixCentre ? &origin : nullptr));
        EXPECT_FLOAT_EQ(body->getMass(), 6.0f);
        EXPECT_NEAR(body->getCMassLocalPose().p.y, c.centre.y, 1e-5f);
        const std::vector<float> moments = Sorted(body->getMassSpaceInertiaTensor());
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(moments[i], c.moments[i], 1e-3f) << i;
        // These bodies never join the scene, and Stop releases just the actors the scene holds, so
        // the test must release them itself or the memory check at shut-down fails.
        body->release();
    }

    KitRigidDynamic* sensor = physics->createRigidDynamic(At(0, 0, 0));
    ASSERT_NE(sensor->createShape(KitSphereGeometry{1.0f}, *material, {}, kTriggerShape | kSceneQueryShape),
              nullptr);
    // A mass that differs from the 9 asked for below, so a refused call can be seen to have left
    // it alone.
    sensor->setMass(2.0f);
    EXPECT_FALSE(KitRigidBodyExt::setMassAndUpdateInertia(*sensor, 9.0f));
    EXPECT_FLOAT_EQ(sensor->getMass(), 2.0f) << "nothing set";
    // The last argument lets shapes that do not simulate count. With mass 9 and radius 1 the
    // moment is 0.4 * 9 * 1 = 3.6.
    ASSERT_TRUE(KitRigidBodyExt::setMassAndUpdateInertia(*sensor, 9.0f, nullptr, true));
    // A solid sphere: 2/5 m r^2.
    EXPECT_NEAR(sensor->getMassSpaceInertiaTensor().x, 3.6f, 1e-3f);
    sensor->release();
}

// A push at a point off the centre of mass moves the body and turns it about the arm's cross
// product; at the centre it only moves it.
TEST_F(KitSceneTest, ForceAtAPointAlsoTurnsTheBody)
{
    // The sign of turnY picks the check; its size is not compared. Off centre the arm is (1, 0,
    // 0), and its cross product with the push (0, 0, 5) is (0, -5, 0), hence a negative turn about
    // Y and none about X or Z.
    struct Case
    {
        const char* what;
        KitVec3 point;
        float turnY;
    };
    for (const Case& c : {Case{"off centre", {11, 20, 0}, -1.0f}, Case{"at the centre", {10, 20, 0}, 0.0f}})
    {
        SCOPED_TRACE(c.what);
        // High up with nothing around it, so no contact can add a turn of its own.
        KitRigidDynamic* body = Box(10, 20, 0);
        KitRigidBodyExt::addForceAtPos(*body, {0, 0, 5}, c.point, KitForceMode::kImpulse);
        Step();
        EXPECT_GT(body->getLinearVelocity().z, 0.0f);
        const KitVec3 w = body->getAngularVelocity();
        if (c.turnY < 0.0f)
            EXPECT_LT(w.y, -0.1f);
        else
            EXPECT_NEAR(w.y, 0.0f, 1e-5f);
        EXPECT_NEAR(w.x, 0.0f, 1e-5f);
        EXPECT_NEAR(w.z, 0.0f, 1e-5f);
        // The next case puts its body in the same place, so this one has to leave the scene first
        // or the two would overlap.
        scene->removeActor(*body);
        body->release();
    }
}

// The typed geometries read back only from a shape of their own kind, the output left as it was
// otherwise.
TEST_F(KitSceneTest, TypedGeometriesReadBackOnlyTheirOwnKind)
{
    KitRigidDynamic* body = physics->createRigidDynamic(At(0, 0, 0));
    KitShape* sphere = body->createShape(KitSphereGeometry{0.75f}, *material);
    KitShape* capsule = body->createShape(KitCapsuleGeometry{0.5f, 1.25f}, *material);
    KitShape* box = body->createShape(KitBoxGeometry{{1, 2, 3}}, *material);
    ASSERT_NE(sphere, nullptr);
    ASSERT_NE(capsule, nullptr);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(sphere->getGeometryType(), KitGeometryType::kSphere);
    EXPECT_EQ(capsule->getGeometryType(), KitGeometryType::kCapsule);
    EXPECT_EQ(box->getGeometryType(), KitGeometryType::kBox);
    for (KitShape* shape : {sphere, capsule, box})
    {
        // Every output starts at -1, a value none of the shapes holds, so a getter that writes
        // before it refuses is caught.
        KitSphereGeometry s{-1.0f};
        KitCapsuleGeometry c{-1.0f, -1.0f};
        KitBoxGeometry b{{-1, -1, -1}};
        KitConvexMeshGeometry convex;
        KitTriangleMeshGeometry triangles;
        EXPECT_EQ(shape->getSphereGeometry(s), shape == sphere);
        EXPECT_EQ(shape->getCapsuleGeometry(c), shape == capsule);
        EXPECT_EQ(shape->getBoxGeometry(b), shape == box);
        EXPECT_FALSE(shape->getConvexMeshGeometry(convex));
        EXPECT_FALSE(shape->getTriangleMeshGeometry(triangles));
        EXPECT_EQ(convex.convexMesh, nullptr);
        EXPECT_EQ(triangles.triangleMesh, nullptr);
        EXPECT_EQ(s.radius, shape == sphere ? 0.75f : -1.0f);
        EXPECT_EQ(c.radius, shape == capsule ? 0.5f : -1.0f);
        EXPECT_EQ(c.halfHeight, shape == capsule ? 1.25f : -1.0f);
        EXPECT_EQ(b.halfExtents.z, shape == box ? 3.0f : -1.0f);
    }
    // Written back through the tagged geometry the typed record turns into.
    KitBoxGeometry grown;
    ASSERT_TRUE(box->getBoxGeometry(grown));
    grown.halfExtents.y = 5.0f;
    box->setGeometry(grown);
    EXPECT_EQ(box->getGeometry().halfExtents.y, 5.0f);
    body->release();
}

// Sleeping and static objects keep their bounds between steps, so every move that does not wake
// them must still reach the broad phase: boxes falling onto a sleeping box moved into their way
// without waking, onto a moved static box and onto a sliding box put to sleep land on them.
TEST_F(KitSceneTest, ObjectsMovedWithoutWakingStillCollideWhereTheyNowAre)
{
    // All three landing places differ from where the objects lay when their bounds were first
    // taken: the sleeper goes from x -10 to 0, the block from -30 to 10, and the slider stops some
    // way past 15.
    Plane();
    KitRigidDynamic* sleeper = Box(-10, 0.5f, 0);
    KitRigidStatic* block = physics->createRigidStatic(At(-30, 0.5f, 0));
    block->createShape(KitGeometry::Box({0.5f, 0.5f, 0.5f}), *material);
    scene->addActor(*block);
    int steps = 0;
    while (!sleeper->isSleeping() && steps < 600)
    {
        Step();
        ++steps;
    }
    ASSERT_TRUE(sleeper->isSleeping());

    // The false argument moves the body without waking it; the assertion below makes sure the case
    // under test has really been set up.
    sleeper->setGlobalPose(At(0, 0.5f, 0), false);
    block->setGlobalPose(At(10, 0.5f, 0));
    ASSERT_TRUE(sleeper->isSleeping()) << "the move must not wake it";
    // A sliding box put to sleep wherever it has got to.
    KitRigidDynamic* slider = Box(15, 0.5f, 0);
    slider->setLinearVelocity({30.0f, 0.0f, 0.0f});
    for (int i = 0; i < 6; ++i)
    {
        Step();
    }
    slider->putToSleep();
    const float stoppedAt = slider->getGlobalPose().p.x;
    // Six steps at about 30 a second cover just under 3 units, so the box must be well clear of
    // its start at 15. A smaller move could let a landing succeed on outdated bounds.
    ASSERT_GT(stoppedAt, 17.0f);

    std::vector<KitRigidDynamic*> falling;
    for (float x : {0.0f, 10.0f, stoppedAt})
    {
        falling.push_back(Box(x, 3.0f, 0));
    }
    // The drop from 3 to 1.5 takes about 0.55 s, or 33 steps, so 120 steps leave time to settle.
    for (int i = 0; i < 120; ++i)
    {
        Step();
    }
    for (KitRigidDynamic* body : falling)
    {
        // A box resting on another has its centre at 1 + 0.5 = 1.5. One that missed would fall
        // through to the plane and end at 0.5.
        EXPECT_NEAR(body->getGlobalPose().p.y, 1.5f, 0.05f)
            << "the box at x " << body->getGlobalPose().p.x << " must rest on the one moved below it";
    }
    EXPECT_NEAR(sleeper->getGlobalPose().p.x, 0.0f, 0.05f);
    EXPECT_NEAR(slider->getGlobalPose().p.x, stoppedAt, 0.2f) << "the landing box may nudge it";
    EXPECT_TRUE(errors.take().empty());
}

TEST_F(KitSceneTest, KinematicTargetIsReachedOverTheStepAndPushesBodies)
{
    KitRigidDynamic* pusher = Box(0, 0.5f, 0);
    pusher->setRigidBodyFlag(kKinematic, true);
    // The faces start 0.2 apart, at 0.5 and 0.7, so at 0.05 a step the pusher reaches the box
    // after four steps. There is no ground in this test, which is why gravity is turned off for
    // the pushed box.
    KitRigidDynamic* pushed = Box(1.2f, 0.5f, 0);
    pushed->setActorFlag(kDisableGravity, true);
    KitTransform target;
    // No target has been set yet, so there is none to read.
    EXPECT_FALSE(pusher->getKinematicTarget(target));
    for (int i = 1; i <= 30; ++i)
    {
        // The target is set anew before each step, and the body must stand on it when that step's
        // results are in.
        pusher->setKinematicTarget(At(0.05f * float(i), 0.5f, 0));
        Step();
        EXPECT_NEAR(pusher->getGlobalPose().p.x, 0.05f * float(i), 1e-4f);
    }
    EXPECT_GT(pushed->getGlobalPose().p.x, 1.6f) << "the kinematic body pushes the dynamic one";
    EXPECT_NEAR(pushed->getGlobalPose().p.y, 0.5f, 0.05f) << "gravity is off for it";
    // A target on a dynamic body is refused.
    pushed->setKinematicTarget(At(0, 0, 0));
    const std::vector<ReportedError> reported = errors.take();
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].code, KitErrorCode::kInvalidOperation);
}

// The owner pointer must be readable from both the controller and its actor, so a query or contact
// that finds the actor can be led back to the owner.
TEST_F(KitSceneTest, ControllerIsAKinematicCapsuleActorCarryingItsOwner)
{
    KitControllerManager* manager = KitCreateControllerManager(*scene);
    ASSERT_NE(manager, nullptr);
    int owner = 7;
    KitControllerDesc desc;
    desc.position = {1, 2, 3};
    desc.radius = 0.4f;
    desc.height = 1.8f;
    desc.userData = &owner;
    KitController* controller = manager->createController(desc);
    ASSERT_NE(controller, nullptr);
    KitRigidDynamic* actor = controller->getActor();
    EXPECT_TRUE(actor->isKinematic());
    EXPECT_EQ(actor->getScene(), scene);
    EXPECT_EQ(actor->userData, &owner);
    EXPECT_EQ(controller->getUserData(), &owner);
    KitShape* shape = nullptr;
    ASSERT_EQ(actor->getShapes(&shape, 1), 1u);
    EXPECT_EQ(shape->getGeometryType(), KitGeometryType::kCapsule);
    const KitBounds3 bounds =
        KitGeometryQuery::getWorldBounds(shape->getGeometry(), shape->getGlobalPose(), 1.0f);
    // The height covers the part between the two round ends, so the full size is 1.8 + 2 * 0.4 =
    // 2.6.
    EXPECT_NEAR(bounds.maximum.y - bounds.minimum.y, 1.8f + 0.8f, 0.02f) << "standing along Y";
    desc.radius = -1;
    // The refused controller reports one error and is not counted by the manager.
    EXPECT_EQ(manager->createController(desc), nullptr);
    EXPECT_EQ(errors.take().size(), 1u);
    EXPECT_EQ(manager->getNbControllers(), 1u);
    manager->release();
    // Releasing the manager takes its controllers and their actors out of the scene.
    EXPECT_EQ(scene->getNbActors(), 0u);
}

// These queries work on plain geometries and poses, so neither a foundation nor a scene is
// created.
TEST(KitQueryTest, GeometryQueriesAnswerForEachKind)
{
    const KitGeometry box = KitGeometry::Box({1, 1, 1});
    const KitTransform at = At(0, 0, 5);
    KitQueryHit hit;
    // The box spans z 4 to 6, so the ray meets its near face at 4 with the normal pointing back at
    // the origin. A reach of 3.5 stops short of it.
    ASSERT_TRUE(KitGeometryQuery::raycast({0, 0, 0}, {0, 0, 1}, 10, box, at, hit));
    EXPECT_NEAR(hit.distance, 4.0f, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);
    EXPECT_FALSE(KitGeometryQuery::raycast({0, 0, 0}, {0, 0, 1}, 3.5f, box, at, hit));
    EXPECT_FALSE(KitGeometryQuery::raycast({0, 0, 0}, {0, 1, 0}, 100, box, at, hit));

    ASSERT_TRUE(KitGeometryQuery::sweep({0, 0, 1}, 10, KitGeometry::Sphere(0.5f), At(0, 0, 0), box, at, hit));
    // The sphere's surface leads its centre by 0.5, so it touches after 4 - 0.5 = 3.5.
    EXPECT_NEAR(hit.distance, 3.5f, 0.02f);
    ASSERT_TRUE(
        KitGeometryQuery::sweep({0, 0, 1}, 10, KitGeometry::Sphere(0.5f), At(0, 0, 4.2f), box, at, hit));
    EXPECT_EQ(hit.distance, 0.0f) << "an initial overlap is a hit at 0";

    KitTransform turned = at;
    const float s = std::sqrt(0.5f);
    // This turn exchanges the box's X and Z extents, so the 4 units along X end up along Z.
    turned.q = {0, s, 0, s};
    const KitBounds3 bounds = KitGeometryQuery::getWorldBounds(KitGeometry::Box({2, 1, 1}), turned, 1.0f);
    EXPECT_NEAR(bounds.maximum.x - bounds.minimum.x, 2.0f, 1e-3f);
    EXPECT_NEAR(bounds.maximum.z - bounds.minimum.z, 4.0f, 1e-3f);

    KitVec3 closest;
    // A true distance and not its square, which would be 16. A point inside the box gives exactly
    // 0.
    EXPECT_NEAR(KitGeometryQuery::pointDistance({0, 0, 0}, box, at, &closest), 4.0f, 1e-3f);
    EXPECT_NEAR(closest.z, 4.0f, 1e-3f);
    EXPECT_EQ(KitGeometryQuery::pointDistance({0, 0, 5}, box, at), 0.0f);

    KitVec3 direction;
    float depth = 0;
    // The sphere's lowest point is at 0.75 - 1 = -0.25, so it must move 0.25 along +Y to come
    // clear. Centred at 3 it does not reach the plane, and the query returns false.
    ASSERT_TRUE(KitGeometryQuery::computePenetration(direction, depth, KitGeometry::Sphere(1),
                                                     At(0, 0.75f, 0), KitGeometry::Plane(), At(0, 0, 0)));
    EXPECT_NEAR(direction.y, 1.0f, 1e-3f);
    EXPECT_NEAR(depth, 0.25f, 0.01f);
    EXPECT_FALSE(KitGeometryQuery::computePenetration(direction, depth, KitGeometry::Sphere(1), At(0, 3, 0),
                                                      KitGeometry::Plane(), At(0, 0, 0)));
}

} // namespace PhysicsKitTests
