// The target-position body and the look-at aim on real components: the body takes the follow
// target's (or its camera's output) position and leaves the orientation; the aim looks at the
// state's look-at point, with the shortest arc straight along the up axis, and leaves the state
// alone without a target, with the camera at the point, or when disabled.

#include <gtest/gtest.h>

#include <string>

#include "Managed/Vevazuraduz/Components/LookAtTargetAim.h"
#include "Managed/Vevazuraduz/Components/TargetPositionBody.h"
#include "Managed/Vevazuraduz/Pipeline/PipelineHost.h"
#include "Managed/Vevazuraduz/Pipeline/Tests/PipelineTestFixture.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "Tests/Engine/WarmUpRun.h"
#include "Tests/LogCapture.h"

namespace enginetests
{
namespace
{
using RazezAraruz::Quaternion;
using RazezAraruz::Transform;
using Vevazuraduz::CameraState;
using Vevazuraduz::LookAtTargetAim;
using Vevazuraduz::PipelineStage;
using Vevazuraduz::TargetPositionBody;
using Vevazuraduz::Vector3;

// Builds a StageTestCamera in the engine, puts a body or an aim component on a child object under
// it, and checks what that component does to a CameraState. The state is both input and result: a
// test fills it in by hand, passes it to RunApplyStage and reads it back. Targets reach the
// component through its camera, by set_Follow and set_LookAt. The aim cases share one
// parameterized test, whose fixture derives from this one to get the same teardown.
class SimpleStageTest : public PipelineTest
{
protected:
    void TearDown() override
    {
        // The marker the body requires is added by the engine with the body.
        Track(static_cast<::Object*>(FindMonoScriptByClass(Vevazuraduz::PipelineHost::ManagedClass())));
        // The base teardown runs last, so the marker's script has been tracked by the time it
        // starts.
        PipelineTest::TearDown();
    }
};

// Makes the same kinds of calls as the tests but expects nothing; a component that could not be
// added is skipped.
class SimpleStageWarmUp : public WarmUpRun<SimpleStageTest>
{
protected:
    void Exercise() override
    {
        LogCapture capture;
        StageTestCamera* camera = Add<StageTestCamera>(*NewGameObject("warm camera"));
        if (camera == nullptr)
            return;
        camera->set_Follow(NewTransform("warm target"));
        camera->set_LookAt(camera->get_Follow());
        CameraState state = CameraState::get_Default();
        if (TargetPositionBody* body = AddUnder<TargetPositionBody>(camera, "warm body"))
            body->RunApplyStage(state, 0.1f);
        (void)GetScriptRequiredComponents(TargetPositionBody::ManagedClass());
        if (LookAtTargetAim* aim = AddUnder<LookAtTargetAim>(camera, "warm aim"))
            aim->RunApplyStage(state, 0.1f);
    }
};
void WarmUpSimpleStages()
{
    SimpleStageWarmUp warm;
    warm.Run();
}
// The initializer is what matters: it registers the warm-up while statics are set up, and nothing
// reads the value afterwards, hence maybe_unused.
[[maybe_unused]] const bool g_SimpleStageWarmUp = AddTestWarmUp(&WarmUpSimpleStages);

// One state goes through four steps in order: no target, a plain target, a camera as target, a
// disabled body. The two target steps expect a position other than the one already there, so a
// body that did nothing would fail them.
TEST_F(SimpleStageTest, TheBodyTakesTheFollowPositionAndLeavesTheOrientation)
{
    StageTestCamera* camera = Add<StageTestCamera>(*NewGameObject("Camera"));
    ASSERT_NE(camera, nullptr);
    TargetPositionBody* body = AddUnder<TargetPositionBody>(camera, "Pipeline");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->Stage(), PipelineStage::Body);
    // The engine's query of required components names the marker.
    scripting::Array* required = GetScriptRequiredComponents(TargetPositionBody::ManagedClass());
    ASSERT_NE(required, nullptr);
    ASSERT_GE(scripting::ArrayLength(required), 1u);
    EXPECT_EQ(scripting::ClassFromSystemType(scripting::ArrayData<scripting::Object*>(required)[0]),
              Vevazuraduz::PipelineHost::ManagedClass());
    const Quaternion turned = Quaternion::Euler(0.0f, 70.0f, 0.0f);
    CameraState state = CameraState::get_Default();
    state.BasePosition = Vector3{1, 2, 3};
    state.BaseOrientation = turned;

    body->RunApplyStage(state, 0.1f);
    EXPECT_LT(Distance(state.BasePosition, Vector3{1, 2, 3}), 1e-6f) << "no follow target";

    Transform* target = NewTransform("Target");
    target->set_position(Vector3{-4, 0, 9});
    camera->set_Follow(target);
    // The target is reached in full both with this negative step and with the 0.1 further down, so
    // the body applies no damping.
    body->RunApplyStage(state, -1.0f);
    EXPECT_LT(Distance(state.BasePosition, Vector3{-4, 0, 9}), 1e-5f);
    EXPECT_LT(AngleBetween(state.BaseOrientation, turned), 1e-3f);

    StageTestCamera* targetCamera = Add<StageTestCamera>(*NewGameObject("Target camera"));
    ASSERT_NE(targetCamera, nullptr);
    targetCamera->m_TestState = CameraState::get_Default();
    targetCamera->m_TestState.BasePosition = Vector3{5, 5, 5};
    // The output position is base plus adjustment, (5, 5, 5) + (0, 1, 0) = (5, 6, 5); taking only
    // the base would miss by 1.
    targetCamera->m_TestState.PositionAdjustment = Vector3{0, 1, 0};
    camera->set_Follow(targetCamera->get_transform());
    body->RunApplyStage(state, 0.1f);
    EXPECT_LT(Distance(state.BasePosition, Vector3{5, 6, 5}), 1e-5f) << "the target camera's output position";

    // The follow target stays set, so only the disabled flag can keep the body from writing (5, 6,
    // 5) over the zero position.
    body->set_enabled(false);
    state.BasePosition = Vector3{0, 0, 0};
    body->RunApplyStage(state, 0.1f);
    EXPECT_LT(Distance(state.BasePosition, Vector3{0, 0, 0}), 1e-6f);
}

// Where the camera is, where the point is, and the expected forward afterwards (zero: unchanged).
struct LookCase
{
    const char* name;
    Vector3 camera;
    Vector3 point;
    bool hasTarget;
    bool enabled;
    Vector3 forward;
};

class LookAtTargetAimTest : public SimpleStageTest, public ::testing::WithParamInterface<LookCase>
{
};

TEST_P(LookAtTargetAimTest, TheAimLooksAtThePointOrLeavesTheOrientation)
{
    const LookCase& c = GetParam();
    StageTestCamera* camera = Add<StageTestCamera>(*NewGameObject("Camera"));
    ASSERT_NE(camera, nullptr);
    LookAtTargetAim* aim = AddUnder<LookAtTargetAim>(camera, "Pipeline");
    ASSERT_NE(aim, nullptr);
    EXPECT_EQ(aim->Stage(), PipelineStage::Aim);
    // The new transform is never moved to the case's point, so the expected forward has to come
    // from the state's LookAtPoint.
    if (c.hasTarget)
        camera->set_LookAt(NewTransform("Target"));
    aim->set_enabled(c.enabled);
    // Yawed and rolled away from the identity, so an aim that reset the orientation would not pass
    // as unchanged.
    const Quaternion before = Quaternion::Euler(0.0f, -20.0f, 10.0f);
    CameraState state = CameraState::get_Default();
    state.BasePosition = c.camera;
    state.LookAtPoint = c.point;
    state.BaseOrientation = before;
    aim->RunApplyStage(state, 0.1f);

    const bool unchanged = c.forward.x == 0.0f && c.forward.y == 0.0f && c.forward.z == 0.0f;
    if (unchanged)
    {
        EXPECT_LT(AngleBetween(state.BaseOrientation, before), 1e-3f) << c.name;
        return;
    }
    const Vector3 forward = state.BaseOrientation * Vector3{0, 0, 1};
    EXPECT_LT(Distance(forward, c.forward), 1e-4f) << c.name;
    const Vector3 up = state.BaseOrientation * Vector3{0, 1, 0};
    // A steep view tilts up away from the vertical; straight up it lies along -z, where up.y is 0
    // and the check would fail. Of the present cases only "ahead" gets here.
    if (std::fabs(c.forward.y) < 0.5f)
    {
        EXPECT_GT(up.y, 0.0f) << c.name << ": the look rotation keeps the state's up";
    }
}
// The last two cases repeat the geometry of the first with one flag cleared, so that flag alone
// accounts for the unchanged orientation. In "behind and below" the direction is (0, -5, -5),
// which normalizes to -0.7071068 in y and z.
INSTANTIATE_TEST_SUITE_P(
    Cases, LookAtTargetAimTest,
    ::testing::Values(
        LookCase{"ahead", {0, 0, 0}, {10, 0, 0}, true, true, {1, 0, 0}},
        LookCase{"behind and below", {0, 5, 0}, {0, 0, -5}, true, true, {0, -0.7071068f, -0.7071068f}},
        // Straight up: the shortest arc from forward, so forward is up and up is -z.
        LookCase{"straight up", {0, 0, 0}, {0, 7, 0}, true, true, {0, 1, 0}},
        LookCase{"at the point", {1, 1, 1}, {1, 1, 1.00001f}, true, true, {0, 0, 0}},
        LookCase{"no target", {0, 0, 0}, {10, 0, 0}, false, true, {0, 0, 0}},
        LookCase{"disabled", {0, 0, 0}, {10, 0, 0}, true, false, {0, 0, 0}}),
    [](const ::testing::TestParamInfo<LookCase>& info)
    {
        // GoogleTest accepts only letters, digits and underscores in these names, so "behind and
        // below" becomes behind_and_below.
        std::string name = info.param.name;
        for (char& ch : name)
            if (ch == ' ' || ch == '-')
                ch = '_';
        return name;
    });

TEST_F(SimpleStageTest, StraightUpTheAimUsesTheShortestArcWithoutRollCorrection)
{
    StageTestCamera* camera = Add<StageTestCamera>(*NewGameObject("Camera"));
    ASSERT_NE(camera, nullptr);
    LookAtTargetAim* aim = AddUnder<LookAtTargetAim>(camera, "Pipeline");
    ASSERT_NE(aim, nullptr);
    camera->set_LookAt(NewTransform("Target"));
    CameraState state = CameraState::get_Default();
    state.BasePosition = Vector3{0, 0, 0};
    state.LookAtPoint = Vector3{0, 3, 0};
    aim->RunApplyStage(state, 0.1f);
    // The 90° pitch about x taking forward to up carries up to -z.
    EXPECT_LT(Distance(state.BaseOrientation * Vector3{0, 1, 0}, Vector3{0, 0, -1}), 1e-4f);
    // Right is the axis of that pitch and stays where it was; an added roll about the view
    // direction would swing it round.
    EXPECT_LT(Distance(state.BaseOrientation * Vector3{1, 0, 0}, Vector3{1, 0, 0}), 1e-4f);
}
} // namespace
} // namespace enginetests
