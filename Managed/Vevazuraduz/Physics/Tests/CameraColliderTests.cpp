// The camera collider on the engine's 3-D physics: pulling in front of a wall, walking round it
// keeping the height or round a pillar keeping the distance, the ignored tag looked through, the
// minimum-distance push with and without a radius, the occlusion hold and the distance smoothing
// on the level clock, transparent layers, a camera inside a box, the walk's helpers (the near-
// parallel step, the ray clipped to bounds) and the shot score's factors.

#include <gtest/gtest.h>

#include <cmath>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.h"
#include "Managed/Vevazuraduz/Components/VevazuraduzVirtualCamera.h"
#include "Managed/Vevazuraduz/Physics/CameraCollider.h"
#include "Managed/Vevazuraduz/Physics/Tests/PhysicsCameraFixture.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/Engine/WarmUpRun.h"

namespace enginetests
{
namespace
{
namespace RA = RazezAraruz;
using Vevazuraduz::CameraCollider;
using Vevazuraduz::CameraState;
using Vevazuraduz::ColliderExtraState;
using Vevazuraduz::ObstacleStrategy;
using Vevazuraduz::PipelineStage;
using Vevazuraduz::Vector3;
using Vevazuraduz::VevazuraduzVirtualCamera;

[[maybe_unused]] const bool g_PhysicsLoaded = AddTestAssembly(RazezAraruz::kPhysicsModuleFileName);

constexpr uint16_t kPlayerTag = 6;

class CameraColliderTest : public PhysicsCameraTest
{
protected:
    // The shared radius probe lives in this test's physics world: it goes with it.
    void TearDown() override
    {
        CameraCollider::DestroyCameraRadiusProbe();
        PhysicsCameraTest::TearDown();
    }
    struct Rig
    {
        VevazuraduzVirtualCamera* camera = nullptr;
        CameraCollider* collider = nullptr;
    };
    Rig NewRig()
    {
        Rig rig;
        ::GameObject* object = NewGameObject("Camera");
        rig.camera = Add<VevazuraduzVirtualCamera>(*object);
        rig.collider = Add<CameraCollider>(*object);
        return rig;
    }
    // A state at `position` looking at `lookAt` (orientation towards it).
    static CameraState StateAt(Vector3 position, Vector3 lookAt)
    {
        CameraState state = CameraState::get_Default();
        state.BasePosition = position;
        state.LookAtPoint = lookAt;
        state.BaseOrientation = RA::Quaternion::LookRotation(lookAt - position, Vector3{0.0f, 1.0f, 0.0f});
        return state;
    }
    // Where the body-stage callback leaves a camera at `position`.
    static Vector3 Corrected(Rig& rig, Vector3 position, Vector3 lookAt, float deltaTime = -1.0f)
    {
        CameraState state = StateAt(position, lookAt);
        rig.collider->PostStageCallback(rig.camera, PipelineStage::Body, state, deltaTime);
        return state.get_AdjustedPosition();
    }
    ::GameObject* Wall(const Vector3f& position, const Vector3f& size, uint16_t tag = 0)
    {
        ::GameObject* wall = NewBox("Wall", position, size, false);
        GameObjectSetTag(*wall, tag);
        return wall;
    }
};

void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-3f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class CameraColliderWarmUp : public WarmUpRun<CameraColliderTest>
{
protected:
    void Exercise() override
    {
        Rig rig = NewRig();
        if (rig.collider == nullptr)
            return;
        Wall(Vector3f(0, 0, -5), Vector3f(10, 10, 1));
        (void)CameraColliderTest::Corrected(rig, Vector3{0, 0, -10}, Vector3{0, 0, 0});
        CameraState state = StateAt(Vector3{0, 0, -10}, Vector3{0, 0, 0});
        rig.collider->PostStageCallback(rig.camera, PipelineStage::Aim, state, 0.1f);
        (void)rig.collider->get_LastWalkPaths();
    }
};
void WarmUpCameraCollider()
{
    CameraColliderWarmUp warm;
    warm.Run();
}
[[maybe_unused]] const bool g_CameraColliderWarmUp = AddTestWarmUp(&WarmUpCameraCollider);

TEST_F(CameraColliderTest, PullForwardPutsTheCameraJustInFrontOfTheWall)
{
    Rig rig = NewRig();
    ASSERT_NE(rig.collider, nullptr);
    rig.collider->m_Strategy = ObstacleStrategy::PullForward;
    rig.collider->m_CameraRadius = 0.0f;
    Wall(Vector3f(0, 0, -5), Vector3f(10, 10, 1));
    // The wall's face towards the target is at z = -4.5; the camera stops 0.001 short of it.
    ExpectNear(Corrected(rig, Vector3{0, 1, -10}, Vector3{0, 1, 0}), Vector3{0, 1, -4.499f});
    EXPECT_TRUE(rig.collider->WasCameraMoved(rig.camera));
    // A clear line of sight moves nothing.
    ExpectNear(Corrected(rig, Vector3{0, 1, -4}, Vector3{0, 1, 0}), Vector3{0, 1, -4});
    EXPECT_FALSE(rig.collider->WasCameraMoved(rig.camera));
    // A distance limit shorter than the way to the wall looks no further.
    rig.collider->m_DistanceLimit = 3.0f;
    ExpectNear(Corrected(rig, Vector3{0, 1, -10}, Vector3{0, 1, 0}), Vector3{0, 1, -10});
    // Collide mask equal to the transparent layers: no correction.
    rig.collider->m_DistanceLimit = 0.0f;
    rig.collider->m_TransparentLayers = RA::LayerMask::FromInt(1);
    ExpectNear(Corrected(rig, Vector3{0, 1, -10}, Vector3{0, 1, 0}), Vector3{0, 1, -10});
    // Switched off, the camera stays where its body put it.
    rig.collider->m_TransparentLayers = RA::LayerMask::FromInt(0);
    rig.collider->m_AvoidObstacles = false;
    ExpectNear(Corrected(rig, Vector3{0, 1, -10}, Vector3{0, 1, 0}), Vector3{0, 1, -10});
}

TEST_F(CameraColliderTest, AnIgnoredTagIsLookedThroughButAnUntaggedWallBehindItIsNot)
{
    Rig rig = NewRig();
    ASSERT_NE(rig.collider, nullptr);
    rig.collider->m_Strategy = ObstacleStrategy::PullForward;
    rig.collider->m_CameraRadius = 0.0f;
    rig.collider->m_IgnoreTag = scripting::StringNew("Player");
    Wall(Vector3f(0, 0, -3), Vector3f(10, 10, 1), kPlayerTag);
    ExpectNear(Corrected(rig, Vector3{0, 0, -10}, Vector3{0, 0, 0}), Vector3{0, 0, -10});
    // An untagged wall nearer the camera than the tagged one.
    Wall(Vector3f(0, 0, -7), Vector3f(10, 10, 1));
    ExpectNear(Corrected(rig, Vector3{0, 0, -10}, Vector3{0, 0, 0}), Vector3{0, 0, -6.499f});
}

// The camera above the target: pulled in front of the wall it walks up the wall's face, along the
// line of sight projected onto the face, and stops in its own starting height.
TEST_F(CameraColliderTest, KeepHeightWalksAlongTheWallBackToTheStartingHeight)
{
    Rig rig = NewRig();
    ASSERT_NE(rig.collider, nullptr);
    rig.collider->m_Strategy = ObstacleStrategy::KeepHeight;
    rig.collider->m_CameraRadius = 0.0f;
    Wall(Vector3f(0.5f, 0, -5), Vector3f(4, 20, 1));
    const Vector3 lookAt{0, 0, 0};
    struct Case
    {
        Vector3 start;
    };
    for (const Case c : {Case{{1, 5, -10}}, Case{{-1, 3, -10}}, Case{{0.5f, 6, -10}}})
    {
        SCOPED_TRACE(c.start.y);
        const Vector3 end = Corrected(rig, c.start, lookAt);
        EXPECT_NEAR(end.y, c.start.y, 1e-3f) << "never higher or lower than it started";
        EXPECT_NEAR(end.z, -4.499f, 1e-3f) << "in front of the wall";
        // The walk followed the face: x changed by the push direction's share.
        const Vector3 push = c.start - lookAt;
        const float pulledY = c.start.y * 4.499f / 10.0f;
        EXPECT_NEAR(end.x, c.start.x * 4.499f / 10.0f + (c.start.y - pulledY) * push.x / push.y, 1e-3f);
        CameraState state = StateAt(end, lookAt);
        rig.collider->PostStageCallback(rig.camera, PipelineStage::Aim, state, 0.1f);
        EXPECT_FALSE(rig.collider->IsTargetHidden(rig.camera));
    }
}

// Off the axis behind a pillar: the camera walks along the pillar's face past its edge, then back
// out along the line from the target until its distance equals the starting distance.
TEST_F(CameraColliderTest, KeepDistanceWalksRoundAPillarBackToItsDistance)
{
    Rig rig = NewRig();
    ASSERT_NE(rig.collider, nullptr);
    rig.collider->m_Strategy = ObstacleStrategy::KeepDistance;
    rig.collider->m_CameraRadius = 0.0f;
    Wall(Vector3f(0.2f, 0, -5), Vector3f(1, 10, 1));
    const Vector3 lookAt{0, 0, 0};
    for (const Vector3 start : {Vector3{1, 0, -10}, Vector3{-0.5f, 0, -10}})
    {
        SCOPED_TRACE(start.x);
        const Vector3 end = Corrected(rig, start, lookAt);
        EXPECT_GT((end - start).get_magnitude(), 0.1f) << "the camera moved";
        EXPECT_NEAR((end - lookAt).get_magnitude(), (start - lookAt).get_magnitude(), 2e-3f);
        EXPECT_NEAR(end.y, 0.0f, 1e-4f);
        CameraState state = StateAt(end, lookAt);
        rig.collider->PostStageCallback(rig.camera, PipelineStage::Aim, state, 0.1f);
        EXPECT_FALSE(rig.collider->IsTargetHidden(rig.camera));
    }
}

// A wall square across the line of sight leaves no direction to walk: the camera stays pulled in
// front of it.
TEST_F(CameraColliderTest, AWallSquareAcrossTheLineOfSightOnlyPullsForward)
{
    Rig rig = NewRig();
    ASSERT_NE(rig.collider, nullptr);
    rig.collider->m_CameraRadius = 0.0f;
    Wall(Vector3f(0, 0, -5), Vector3f(10, 10, 1));
    for (ObstacleStrategy strategy : {ObstacleStrategy::KeepHeight, ObstacleStrategy::KeepDistance})
    {
        rig.collider->m_Strategy = strategy;
        ExpectNear(Corrected(rig, Vector3{0, 0, -10}, Vector3{0, 0, 0}), Vector3{0, 0, -4.499f});
    }
}

TEST_F(CameraColliderTest, ACameraTooCloseToTheTargetIsPushedOutToTheMinimumDistance)
{
    Rig rig = NewRig();
    ASSERT_NE(rig.collider, nullptr);
    struct Case
    {
        float radius;
        float expected;
    };
    // Without a radius the line-of-sight push alone; with one the radius step keeps 0.001 more.
    for (const Case c : {Case{0.0f, 0.1f}, Case{0.1f, 0.101f}})
    {
        SCOPED_TRACE(c.radius);
        rig.collider->m_CameraRadius = c.radius;
        const Vector3 end = Corrected(rig, Vector3{0, 0, -0.05f}, Vector3{0, 0, 0});
        ExpectNear(end, Vector3{0, 0, -c.expected}, 1e-5f);
    }
}

// With transparent layers set the radius step also looks for an obstacle the camera is wholly
// inside; either way a camera inside a box ends outside it with the target in sight.
TEST_F(CameraColliderTest, ACameraInsideABoxEndsOutsideIt)
{
    Rig rig = NewRig();
    ASSERT_NE(rig.collider, nullptr);
    rig.collider->m_Strategy = ObstacleStrategy::PullForward;
    rig.collider->m_CameraRadius = 0.2f;
    rig.collider->m_TransparentLayers = RA::LayerMask::FromInt(4);
    Wall(Vector3f(0, 0, -10), Vector3f(4, 4, 4));
    const Vector3 lookAt{0, 0, 0};
    const Vector3 end = Corrected(rig, Vector3{0, 0, -10}, lookAt);
    EXPECT_GT(end.z, -8.0f) << "in front of the box's face towards the target";
    CameraState state = StateAt(end, lookAt);
    rig.collider->PostStageCallback(rig.camera, PipelineStage::Aim, state, -1.0f);
    EXPECT_FALSE(rig.collider->IsTargetHidden(rig.camera));
}

TEST_F(CameraColliderTest, AnOcclusionIsHeldUntilItHasLastedTheMinimumTime)
{
    Rig rig = NewRig();
    ASSERT_NE(rig.collider, nullptr);
    rig.collider->m_Strategy = ObstacleStrategy::PullForward;
    rig.collider->m_CameraRadius = 0.0f;
    rig.collider->m_MinimumOcclusionTime = 0.5f;
    const Vector3 start{0, 0, -10};
    const Vector3 lookAt{0, 0, 0};
    ExpectNear(Corrected(rig, start, lookAt, 0.1f), start);
    // A wall crossing for 0.3 s: no correction.
    ::GameObject* wall = Wall(Vector3f(0, 0, -5), Vector3f(10, 10, 1));
    const float began = RA::Time::get_timeSinceLevelLoad();
    while (RA::Time::get_timeSinceLevelLoad() - began < 0.3f - 1e-4f)
    {
        ExpectNear(Corrected(rig, start, lookAt, 0.1f), start);
        RunFrame(0.1);
    }
    DestroyObjectImmediately(wall, true);
    ExpectNear(Corrected(rig, start, lookAt, 0.1f), start);
    // A longer one is corrected from 0.5 s on.
    Wall(Vector3f(0, 0, -5), Vector3f(10, 10, 1));
    const float second = RA::Time::get_timeSinceLevelLoad();
    bool corrected = false;
    for (int frame = 0; frame < 20 && !corrected; ++frame)
    {
        const Vector3 end = Corrected(rig, start, lookAt, 0.1f);
        const float held = RA::Time::get_timeSinceLevelLoad() - second;
        corrected = std::fabs(end.z + 4.499f) < 1e-3f;
        if (!corrected)
        {
            ExpectNear(end, start);
            EXPECT_LT(held, 0.5f + 1e-4f);
        }
        else
        {
            EXPECT_GE(held, 0.5f - 1e-4f);
        }
        RunFrame(0.1);
    }
    EXPECT_TRUE(corrected);
}

TEST_F(CameraColliderTest, SmoothingHoldsTheNearestDistanceForItsTime)
{
    Rig rig = NewRig();
    ASSERT_NE(rig.collider, nullptr);
    rig.collider->m_Strategy = ObstacleStrategy::PullForward;
    rig.collider->m_CameraRadius = 0.0f;
    rig.collider->m_SmoothingTime = 1.0f;
    const Vector3 start{0, 0, -10};
    const Vector3 lookAt{0, 0, 0};
    ::GameObject* wall = Wall(Vector3f(0, 0, -5), Vector3f(10, 10, 1));
    ExpectNear(Corrected(rig, start, lookAt, 0.1f), Vector3{0, 0, -4.499f});
    DestroyObjectImmediately(wall, true);
    const float cleared = RA::Time::get_timeSinceLevelLoad();
    // The occlusion is gone, but the nearest distance is held for 1 s.
    for (int frame = 0; frame < 30; ++frame)
    {
        RunFrame(0.1);
        const float since = RA::Time::get_timeSinceLevelLoad() - cleared;
        const Vector3 end = Corrected(rig, start, lookAt, 0.1f);
        if (since < 1.0f - 1e-3f)
            ExpectNear(end, Vector3{0, 0, -4.499f});
        else if (since > 1.0f + 0.2f)
            ExpectNear(end, start);
    }
}

TEST_F(CameraColliderTest, TheShotScoreTakesTheObstructionDisplacementAndDistanceFactors)
{
    Rig rig = NewRig();
    ASSERT_NE(rig.collider, nullptr);
    rig.collider->m_Strategy = ObstacleStrategy::PullForward;
    rig.collider->m_CameraRadius = 0.0f;
    // Obscured 0.2, displaced 0.8, both 0.16.
    struct Case
    {
        const char* what;
        bool wall;
        bool avoid;
        float score;
    };
    const Case cases[] = {
        {"clear", false, true, 1.0f},
        {"obscured, not moved", true, false, 0.2f},
        {"moved, clear after", true, true, 0.8f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ::GameObject* wall = c.wall ? Wall(Vector3f(0, 0, -5), Vector3f(10, 10, 1)) : nullptr;
        rig.collider->m_AvoidObstacles = c.avoid;
        CameraState state = StateAt(Vector3{0, 0, -10}, Vector3{0, 0, 0});
        rig.collider->PostStageCallback(rig.camera, PipelineStage::Body, state, -1.0f);
        rig.collider->PostStageCallback(rig.camera, PipelineStage::Aim, state, -1.0f);
        EXPECT_NEAR(state.ShotScore, c.score, 1e-5f);
        if (wall != nullptr)
            DestroyObjectImmediately(wall, true);
    }
    // Both: moved, and the target still behind a second wall nearer to it than the minimum distance
    // lets the line of sight see... simplest: a target off screen after the move.
    rig.collider->m_AvoidObstacles = true;
    ::GameObject* wall = Wall(Vector3f(0, 0, -5), Vector3f(10, 10, 1));
    CameraState state = StateAt(Vector3{0, 0, -10}, Vector3{0, 0, 0});
    state.BaseOrientation = RA::Quaternion::LookRotation(Vector3{0, 0, -1}, Vector3{0, 1, 0}); // looking away
    rig.collider->PostStageCallback(rig.camera, PipelineStage::Body, state, -1.0f);
    rig.collider->PostStageCallback(rig.camera, PipelineStage::Aim, state, -1.0f);
    EXPECT_NEAR(state.ShotScore, 0.16f, 1e-5f);
    EXPECT_TRUE(rig.collider->IsTargetHidden(rig.camera));
    DestroyObjectImmediately(wall, true);

    // The optimal-distance boost, target straight ahead.
    rig.collider->m_OptimalTargetDistance = 10.0f;
    struct Boost
    {
        float distance;
        float factor;
    };
    for (const Boost b : {Boost{10, 1.2f}, Boost{5, 1.0f}, Boost{3, 1.0f}, Boost{7.5f, 1.1f}, Boost{25, 1.1f},
                          Boost{40, 1.0f}, Boost{55, 1.0f}})
    {
        SCOPED_TRACE(b.distance);
        CameraState s = StateAt(Vector3{0, 0, 0}, Vector3{0, 0, b.distance});
        rig.collider->PostStageCallback(rig.camera, PipelineStage::Body, s, -1.0f);
        rig.collider->PostStageCallback(rig.camera, PipelineStage::Aim, s, -1.0f);
        EXPECT_NEAR(s.ShotScore, b.factor, 1e-5f);
    }
}

TEST_F(CameraColliderTest, OffscreenTargetsAreFoundForBothLensKinds)
{
    Rig rig = NewRig();
    ASSERT_NE(rig.collider, nullptr);
    struct Case
    {
        const char* what;
        bool orthographic;
        Vector3 lookAt;
        bool offscreen;
    };
    // Camera at the origin looking along +Z, field of view 40 (half 20), aspect 1, size 5.
    const Case cases[] = {
        {"ahead", false, {0, 0, 10}, false},
        {"19 degrees up", false, {0, std::tan(19.0f * 3.14159265f / 180.0f) * 10.0f, 10}, false},
        {"21 degrees up", false, {0, std::tan(21.0f * 3.14159265f / 180.0f) * 10.0f, 10}, true},
        {"21 degrees right", false, {std::tan(21.0f * 3.14159265f / 180.0f) * 10.0f, 0, 10}, true},
        {"behind", false, {0, 0, -10}, true},
        {"orthographic inside", true, {4.9f, -4.9f, 10}, false},
        {"orthographic above", true, {0, 5.1f, 10}, true},
        {"orthographic right", true, {5.1f, 0, 10}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CameraState state = CameraState::get_Default();
        state.LookAtPoint = c.lookAt;
        state.Lens.FieldOfView = 40.0f;
        state.Lens.Orthographic = c.orthographic;
        state.Lens.OrthographicSize = 5.0f;
        state.Lens.SensorSize = RA::Vector2{1.0f, 1.0f};
        rig.collider->PostStageCallback(rig.camera, PipelineStage::Aim, state, -1.0f);
        EXPECT_EQ(rig.collider->IsTargetHidden(rig.camera), c.offscreen);
    }
}

// The walk's step length: up to the start plane for KeepHeight (shortened within 0.1 degrees of
// parallel, down to 0), the whole remaining distance for KeepDistance; and the ray clipped where it
// leaves the obstacle's bounds.
TEST_F(CameraColliderTest, TheWalksStepsStopAtThePlaneAndTheObstaclesFarSide)
{
    Rig rig = NewRig();
    ASSERT_NE(rig.collider, nullptr);
    RA::Plane plane{};
    plane.Construct(Vector3{0, 1, 0}, Vector3{0, 0, 0});
    const Vector3 lookAt{0, 0, -1000};
    const auto ray = [](float degreesDown)
    {
        const float r = degreesDown * 3.14159265358979f / 180.0f;
        RA::Ray made{};
        made.Construct(Vector3{0, 0.01f, 0}, Vector3{std::cos(r), -std::sin(r), 0});
        return made;
    };
    struct Case
    {
        ObstacleStrategy strategy;
        float degreesDown;
        double expected;
    };
    const double toPlane02 = 0.01 / std::sin(0.2 * 3.14159265358979 / 180.0);
    const double toPlane005 = 0.01 / std::sin(0.05 * 3.14159265358979 / 180.0);
    const Case cases[] = {
        {ObstacleStrategy::KeepHeight, 0.2f, toPlane02},
        {ObstacleStrategy::KeepHeight, 0.05f, toPlane005 * 0.5},
        {ObstacleStrategy::KeepHeight, 0.0f, 0.0},
        {ObstacleStrategy::KeepHeight, -5.0f, 0.0}, // away from the plane
        {ObstacleStrategy::KeepDistance, 0.05f, 1000.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << int(c.strategy) << " at " << c.degreesDown);
        rig.collider->m_Strategy = c.strategy;
        const float distance = rig.collider->PushBackDistance(ray(c.degreesDown), plane, 2000.0f, lookAt);
        EXPECT_NEAR(distance, c.expected, 1e-3 * (1.0 + c.expected));
    }
    // Already at the target distance: no step.
    rig.collider->m_Strategy = ObstacleStrategy::KeepDistance;
    EXPECT_EQ(rig.collider->PushBackDistance(ray(1.0f), plane, 1000.0f, lookAt), 0.0f);

    RA::Bounds bounds{};
    bounds.Construct(Vector3{0, 0, 0}, Vector3{2, 2, 2});
    RA::Ray along{};
    along.Construct(Vector3{-5, 0, 0}, Vector3{1, 0, 0});
    EXPECT_NEAR(CameraCollider::ClipRayToBounds(along, 10.0f, bounds), 6.0f, 1e-4f);
    EXPECT_NEAR(CameraCollider::ClipRayToBounds(along, 3.0f, bounds), 3.0f, 1e-4f);
    RA::Ray diagonal{};
    diagonal.Construct(Vector3{-5, -5, 0}, Vector3{1, 1, 0});
    EXPECT_NEAR(CameraCollider::ClipRayToBounds(diagonal, 20.0f, bounds), 6.0f * std::sqrt(2.0f), 1e-3f);
}

TEST_F(CameraColliderTest, ValidationRaisesTheLimits)
{
    Rig rig = NewRig();
    ASSERT_NE(rig.collider, nullptr);
    CameraCollider* c = rig.collider;
    EXPECT_EQ(c->m_CollideAgainst.get_value(), 1);
    EXPECT_EQ(c->m_Strategy, ObstacleStrategy::KeepHeight);
    EXPECT_EQ(c->m_MaximumEffort, 4);
    EXPECT_FLOAT_EQ(c->m_MinimumDistanceFromTarget, 0.1f);
    EXPECT_FLOAT_EQ(c->m_CameraRadius, 0.1f);
    EXPECT_TRUE(c->m_AvoidObstacles);
    c->m_DistanceLimit = -1.0f;
    c->m_MinimumOcclusionTime = -1.0f;
    c->m_CameraRadius = -1.0f;
    c->m_OptimalTargetDistance = -1.0f;
    c->m_MinimumDistanceFromTarget = 0.0f;
    c->OnValidate();
    EXPECT_EQ(c->m_DistanceLimit, 0.0f);
    EXPECT_EQ(c->m_MinimumOcclusionTime, 0.0f);
    EXPECT_EQ(c->m_CameraRadius, 0.0f);
    EXPECT_EQ(c->m_OptimalTargetDistance, 0.0f);
    EXPECT_FLOAT_EQ(c->m_MinimumDistanceFromTarget, 0.01f);
    EXPECT_EQ(c->get_LastWalkPaths()->GetCount(), 0);
}
} // namespace
} // namespace enginetests
