// The follow-zoom extension on a real camera: 11.42° for width 2 at distance 10, the field-of-view
// limits for far and near targets, a missing look-at point, stages other than the body, the reset
// frame's previous value taken from the lens, damping on the width, and validation.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Managed/Vevazuraduz/Extensions/FollowZoom.h"
#include "Managed/Vevazuraduz/Pipeline/Tests/PipelineTestFixture.h"
#include "Tests/Engine/WarmUpRun.h"
#include "Tests/LogCapture.h"

namespace enginetests
{
namespace
{
using Vevazuraduz::CameraState;
using Vevazuraduz::FollowZoom;
using Vevazuraduz::PipelineStage;
using Vevazuraduz::Vector3;

constexpr double kRadiansToDegrees = 180.0 / 3.14159265358979323846;

class FollowZoomTest : public PipelineTest
{
protected:
    struct Rig
    {
        StageTestCamera* camera = nullptr;
        FollowZoom* zoom = nullptr;
    };
    Rig NewRig()
    {
        Rig rig;
        ::GameObject* object = NewGameObject("Camera");
        rig.camera = Add<StageTestCamera>(*object);
        if (rig.camera == nullptr)
            return rig;
        rig.camera->m_TestState = CameraState::get_Default();
        rig.zoom = Add<FollowZoom>(*object);
        return rig;
    }
    // The lens after one callback with the look-at point at distance d in front of the camera.
    static float Run(Rig& rig, float d, PipelineStage stage, float deltaTime, float fov = 40.0f)
    {
        CameraState state = CameraState::get_Default();
        state.Lens.FieldOfView = fov;
        state.LookAtPoint = Vector3{0.0f, 0.0f, d};
        rig.zoom->PostStageCallback(rig.camera, stage, state, deltaTime);
        return state.Lens.FieldOfView;
    }
};

class FollowZoomWarmUp : public WarmUpRun<FollowZoomTest>
{
protected:
    void Exercise() override
    {
        LogCapture capture;
        Rig rig = NewRig();
        if (rig.zoom != nullptr)
            (void)FollowZoomTest::Run(rig, 10.0f, PipelineStage::Body, -1.0f);
    }
};
void WarmUpFollowZoom()
{
    FollowZoomWarmUp warm;
    warm.Run();
}
[[maybe_unused]] const bool g_FollowZoomWarmUp = AddTestWarmUp(&WarmUpFollowZoom);

TEST_F(FollowZoomTest, TheFieldOfViewKeepsTheWidthAtTheLookAtDistanceWithinItsLimits)
{
    struct Case
    {
        float distance;
        double expected;
    };
    const Case cases[] = {
        {10.0f, 2.0 * std::atan(0.1) * kRadiansToDegrees}, // 11.42°
        {4.0f, 2.0 * std::atan(0.25) * kRadiansToDegrees},
        {1000.0f, 3.0},  // far: the minimum
        {0.5f, 60.0},    // near: the maximum
        {0.00005f, 60.0} // at the camera: 179 clamped
    };
    for (const Case& c : cases)
    {
        Rig rig = NewRig();
        ASSERT_NE(rig.zoom, nullptr);
        EXPECT_NEAR(Run(rig, c.distance, PipelineStage::Body, -1.0f), c.expected, 1e-4) << c.distance;
    }
    Rig rig = NewRig();
    ASSERT_NE(rig.zoom, nullptr);
    EXPECT_NEAR(Run(rig, 10.0f, PipelineStage::Body, -1.0f), 11.4212f, 1e-3f);
}

TEST_F(FollowZoomTest, WithoutALookAtPointTheWidestAllowedFieldOfViewIsTaken)
{
    Rig rig = NewRig();
    ASSERT_NE(rig.zoom, nullptr);
    CameraState state = CameraState::get_Default();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    state.LookAtPoint = Vector3{nan, nan, nan};
    ASSERT_FALSE(state.get_HasLookAtPoint());
    rig.zoom->PostStageCallback(rig.camera, PipelineStage::Body, state, 0.1f);
    EXPECT_EQ(state.Lens.FieldOfView, 60.0f);
}

TEST_F(FollowZoomTest, OtherStagesLeaveTheLensAndAResetTakesThePreviousValueFromIt)
{
    Rig rig = NewRig();
    ASSERT_NE(rig.zoom, nullptr);
    for (const PipelineStage stage : {PipelineStage::Aim, PipelineStage::Noise, PipelineStage::Final})
        EXPECT_EQ(Run(rig, 10.0f, stage, 0.1f, 33.0f), 33.0f) << static_cast<int>(stage);
    // A reset frame's aim stage records 30° as the previous value; a body stage after it damps from
    // the width 30° gives at distance 10 towards the width 2.
    (void)Run(rig, 10.0f, PipelineStage::Aim, -1.0f, 30.0f);
    const float damped = Run(rig, 10.0f, PipelineStage::Body, 0.1f, 30.0f);
    EXPECT_LT(damped, 30.0f - 0.1f);
    EXPECT_GT(damped, 11.43f);
}

TEST_F(FollowZoomTest, DampingWorksOnTheWidthSeenAtTheNewDistance)
{
    Rig rig = NewRig();
    ASSERT_NE(rig.zoom, nullptr);
    const float first = Run(rig, 10.0f, PipelineStage::Body, -1.0f);
    // At 20 the previous 11.42° sees width 4; the wanted width is 2; damping goes part of the way.
    const float next = Run(rig, 20.0f, PipelineStage::Body, 0.1f);
    const double atWanted = 2.0 * std::atan(2.0 / 40.0) * kRadiansToDegrees;
    EXPECT_LT(next, first - 0.01f);
    EXPECT_GT(next, atWanted + 0.01);
    // Without damping the wanted width is taken at once.
    rig.zoom->m_Damping = 0.0f;
    EXPECT_NEAR(Run(rig, 20.0f, PipelineStage::Body, 0.1f), atWanted, 1e-4);
}

TEST_F(FollowZoomTest, ANewExtensionHasItsDefaultsAndValidationClampsInOrder)
{
    Rig rig = NewRig();
    ASSERT_NE(rig.zoom, nullptr);
    FollowZoom* z = rig.zoom;
    EXPECT_EQ(z->m_Width, 2.0f);
    EXPECT_EQ(z->m_Damping, 1.0f);
    EXPECT_EQ(z->m_MinFOV, 3.0f);
    EXPECT_EQ(z->m_MaxFOV, 60.0f);
    z->m_Width = -4.0f;
    z->m_MaxFOV = 400.0f;
    z->m_MinFOV = 200.0f;
    z->OnValidate();
    EXPECT_EQ(z->m_Width, 0.0f);
    EXPECT_EQ(z->m_MaxFOV, 179.0f);
    EXPECT_EQ(z->m_MinFOV, 179.0f);
    z->m_MaxFOV = 0.0f;
    z->m_MinFOV = 50.0f;
    z->OnValidate();
    EXPECT_EQ(z->m_MaxFOV, 1.0f);
    EXPECT_EQ(z->m_MinFOV, 1.0f);
}
} // namespace
} // namespace enginetests
