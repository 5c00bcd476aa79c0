// The screen-framing body on real components: the reset placement behind the target, the target
// held at the screen point with zero zones, the dead zone, the soft-zone jump and the unlimited soft
// zone, the depth dead zone and its 0.01 floor, orthographic framing, a warp, validation, the
// rectangle accessors; and group framing: the framed span in each mode and adjustment, ZoomOnly,
// DollyOnly, orthographic zoom, the dolly limits, size 0.5, horizontal against vertical, a group
// reaching behind the camera, and an empty group. Expected values are worked out here from the
// camera's final pose and lens, not read back from the body.

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "Managed/Vevazuraduz/Body/FramingBody.h"
#include "Managed/Vevazuraduz/Pipeline/PipelineHost.h"
#include "Managed/Vevazuraduz/Pipeline/Tests/PipelineTestFixture.h"
#include "Managed/Vevazuraduz/Pipeline/VevazuraduzTargetGroup.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "Tests/Engine/WarmUpRun.h"
#include "Tests/LogCapture.h"

namespace enginetests
{
namespace
{
using RazezAraruz::Bounds;
using RazezAraruz::Quaternion;
using RazezAraruz::Rect;
using RazezAraruz::Transform;
using RazezAraruz::Vector2;
using Vevazuraduz::AdjustmentMode;
using Vevazuraduz::CameraState;
using Vevazuraduz::FramingBody;
using Vevazuraduz::FramingMode;
using Vevazuraduz::PipelineStage;
using Vevazuraduz::Vector3;
using Vevazuraduz::VevazuraduzTargetGroup;

// Double precision keeps the expected values more exact than the float results they are compared
// with. Multiplying degrees by kPi / 360 gives half the angle in radians, the form each tangent
// below needs.
constexpr double kPi = 3.14159265358979323846;

// The target as the camera sees it: position in camera axes, relative to the camera.
Vector3 InCameraAxes(const CameraState& state, Vector3 world)
{
    // The subtraction comes first and the inverse rotation second, so z of the result is the depth
    // along the view axis, not the straight distance to the point.
    return Quaternion::Inverse(state.BaseOrientation) * (world - state.BasePosition);
}
// The screen fractions (0..1 left to right, top to bottom) of a point for a state's lens.
Vector2 ScreenOf(const CameraState& state, Vector3 world)
{
    // Half the view's height grows with depth under perspective and is constant under an
    // orthographic lens. With a 40° field of view at depth 10 it is 3.64, so at 16:9 a point 3 to
    // the right lands at 0.5 + 3 / 12.94 = 0.73. A perspective point must lie in front of the
    // camera: depth 0 divides by zero.
    const Vector3 p = InCameraAxes(state, world);
    const double aspect = state.Lens.get_Aspect();
    const double half = state.Lens.Orthographic ? state.Lens.OrthographicSize
                                                : std::tan(state.Lens.FieldOfView * kPi / 360.0) * p.z;
    // y is subtracted because camera y points up while screen fractions grow downwards.
    return Vector2{static_cast<float>(0.5 + p.x / (2.0 * half * aspect)),
                   static_cast<float>(0.5 - p.y / (2.0 * half))};
}

// Builds a camera with a framing body and a follow target, and plays frames through Step. The
// rig's state stands for what the camera carries from one frame to the next, so a test reads
// either the state Step returns or rig.state afterwards.
class FramingBodyTest : public PipelineTest
{
protected:
    void TearDown() override
    {
        // The marker the stage requires is added by the engine with the stage.
        Track(static_cast<::Object*>(FindMonoScriptByClass(Vevazuraduz::PipelineHost::ManagedClass())));
        // Runs last, so the marker is already tracked when the base class tears down. The override
        // has to call it itself.
        PipelineTest::TearDown();
    }
    // The pointers stay null when a component can't be added. NewRig fills them in the order
    // camera, body, target, so a non-null body also proves the camera.
    struct Rig
    {
        StageTestCamera* camera = nullptr;
        FramingBody* body = nullptr;
        Transform* target = nullptr;
        // The input of the next Step. Change its lens or orientation here to have the body see it.
        CameraState state;
    };
    // The body goes on a child named "Pipeline" under the camera, and the target is followed from
    // the start. The orientation is fixed by the caller, since the body is expected to move the
    // camera without turning it.
    Rig NewRig(Quaternion orientation = Quaternion::get_identity())
    {
        Rig rig;
        rig.camera = Add<StageTestCamera>(*NewGameObject("Camera"));
        if (rig.camera == nullptr)
            return rig;
        rig.state = CameraState::get_Default();
        rig.state.BaseOrientation = orientation;
        // Fixes the aspect at 16 / 9 = 1.778, on which the widths and screen fractions below
        // depend.
        rig.state.Lens.SensorSize = Vector2{16.0f, 9.0f};
        // This is a copy. A test that changes rig.state.Lens later has to assign it again if the
        // camera itself must report the new lens.
        rig.camera->m_TestState = rig.state;
        rig.body = AddUnder<FramingBody>(rig.camera, "Pipeline");
        rig.target = NewTransform("Target");
        rig.camera->set_Follow(rig.target);
        return rig;
    }
    // One update from the rig's state (orientation and lens kept); returns the result.
    static CameraState Step(Rig& rig, float deltaTime)
    {
        // The body works on a copy, and then the position and the lens alone are written back. The
        // look-at point it fills in is therefore not fed into the next frame. A negative deltaTime
        // makes a reset frame, which the tests run first to get a known starting pose.
        CameraState state = rig.state;
        rig.body->RunApplyStage(state, deltaTime);
        rig.state.BasePosition = state.BasePosition;
        rig.state.Lens = state.Lens;
        return state;
    }
    // With zones of zero size the target's allowed area shrinks to the screen point, and without
    // damping one step reaches it, so exact positions can be expected. The depth dead zone and the
    // screen point keep their values.
    static void NoZonesNoDamping(FramingBody* body)
    {
        body->m_DampingX = body->m_DampingY = body->m_DampingZ = 0.0f;
        body->m_DeadZoneWidth = body->m_DeadZoneHeight = 0.0f;
        body->m_SoftZoneWidth = body->m_SoftZoneHeight = 0.0f;
    }
    // Gives every member weight 1 and the same radius; radius 0 makes the members plain points,
    // whose span can be worked out by hand. An empty list gives a zero-length array, not a null
    // one. Returns null if the component can't be added.
    VevazuraduzTargetGroup* NewGroup(const std::vector<Vector3>& positions, float radius)
    {
        VevazuraduzTargetGroup* group = Add<VevazuraduzTargetGroup>(*NewGameObject("Group"));
        if (group == nullptr)
            return nullptr;
        scripting::Array* array = scripting::ArrayNew(
            scripting::ManagedClassOf<VevazuraduzTargetGroup::Target>::Get(), positions.size(), nullptr);
        auto* data = scripting::ArrayData<VevazuraduzTargetGroup::Target>(array);
        for (std::size_t i = 0; i < positions.size(); ++i)
        {
            Transform* member = NewTransform("Member");
            member->set_position(positions[i]);
            data[i].target = member;
            data[i].weight = 1.0f;
            data[i].radius = radius;
        }
        group->m_Members = array;
        // Has to follow the assignment of the members: the group's transform is what the camera
        // follows, and it must reflect them before the first Step.
        group->RefreshGroupTransform();
        return group;
    }
};

// Runs the main paths once ahead of the tests: a reset frame, a damped frame and the query of
// required components. It checks nothing and returns quietly if the rig can't be built.
class FramingBodyWarmUp : public WarmUpRun<FramingBodyTest>
{
protected:
    void Exercise() override
    {
        LogCapture capture;
        Rig rig = NewRig();
        if (rig.body == nullptr)
            return;
        VevazuraduzTargetGroup* group = NewGroup({Vector3{-1, 0, 5}, Vector3{1, 0, 5}}, 0.5f);
        // If the group is missing, the rig goes on following its single target, so both steps
        // still run.
        if (group != nullptr)
            rig.camera->set_Follow(group->get_transform());
        (void)Step(rig, -1.0f);
        (void)Step(rig, 0.1f);
        (void)GetScriptRequiredComponents(FramingBody::ManagedClass());
    }
};
void WarmUpFramingBody()
{
    FramingBodyWarmUp warm;
    warm.Run();
}
// The variable exists for its initializer, which registers the warm-up during static
// initialization; nothing reads it, hence the attribute.
[[maybe_unused]] const bool g_FramingBodyWarmUp = AddTestWarmUp(&WarmUpFramingBody);

TEST_F(FramingBodyTest, ANewBodyHasTheDocumentedDefaults)
{
    Rig rig = NewRig();
    ASSERT_NE(rig.body, nullptr);
    FramingBody* b = rig.body;
    // Exact comparison is right here, as these are stored constants and not computed results.
    EXPECT_EQ(b->Stage(), PipelineStage::Body);
    EXPECT_EQ(b->m_CameraDistance, 10.0f);
    EXPECT_EQ(b->m_DeadZoneWidth, 0.1f);
    EXPECT_EQ(b->m_SoftZoneHeight, 0.8f);
    EXPECT_EQ(b->m_GroupFramingMode, FramingMode::HorizontalAndVertical);
    EXPECT_EQ(b->m_AdjustmentMode, AdjustmentMode::DollyThenZoom);
    EXPECT_EQ(b->m_GroupFramingSize, 0.8f);
    EXPECT_EQ(b->m_MaxDollyIn, 5000.0f);
    EXPECT_EQ(b->m_MinimumFOV, 3.0f);
    EXPECT_EQ(b->m_MaximumFOV, 60.0f);
    EXPECT_EQ(b->m_MaximumOrthoSize, 100.0f);
    EXPECT_TRUE(b->IsValid());
    // A body with nothing to follow must report itself invalid, even though the component is
    // otherwise complete.
    rig.camera->set_Follow(nullptr);
    EXPECT_FALSE(b->IsValid());
    // The engine's query of required components names the pipeline marker.
    scripting::Array* required = GetScriptRequiredComponents(FramingBody::ManagedClass());
    // Both assertions stop the test before element 0 is read from a null or empty array.
    ASSERT_NE(required, nullptr);
    ASSERT_GE(scripting::ArrayLength(required), 1u);
    // The array holds type objects, so the element is turned back into its class before the
    // comparison.
    EXPECT_EQ(scripting::ClassFromSystemType(scripting::ArrayData<scripting::Object*>(required)[0]),
              Vevazuraduz::PipelineHost::ManagedClass());
}

TEST_F(FramingBodyTest, AResetFramePlacesTheCameraTenUnitsBehindWithTheTargetCentred)
{
    const Quaternion turns[] = {Quaternion::get_identity(), Quaternion::Euler(0.0f, 90.0f, 0.0f),
                                Quaternion::Euler(25.0f, -40.0f, 0.0f)};
    for (const Quaternion& turn : turns)
    {
        // A new rig for each turn keeps the body's memory of the previous frame out of the next
        // case.
        Rig rig = NewRig(turn);
        ASSERT_NE(rig.body, nullptr);
        rig.target->set_position(Vector3{1, 2, 3});
        const CameraState state = Step(rig, -1.0f);
        // The camera stands 10 units, the default distance, against its own forward direction. The
        // identity gives (1, 2, −7); a 90° turn about y makes forward +x and gives (−9, 2, 3).
        const Vector3 expected = Vector3{1, 2, 3} - (turn * Vector3{0, 0, 1}) * 10.0f;
        EXPECT_LT(Distance(state.BasePosition, expected), 1e-4f);
        EXPECT_LT(AngleBetween(state.BaseOrientation, turn), 0.1f);
        // No look-at point before: the follow position becomes it.
        EXPECT_LT(Distance(state.LookAtPoint, Vector3{1, 2, 3}), 1e-6f);
    }
}

TEST_F(FramingBodyTest, ZeroZonesAndDampingHoldTheTargetAtTheScreenPointAtTheDistance)
{
    Rig rig = NewRig(Quaternion::Euler(10.0f, 30.0f, 0.0f));
    ASSERT_NE(rig.body, nullptr);
    // The zones are cleared before the reset frame, so the first placement already uses the
    // off-centre screen point.
    NoZonesNoDamping(rig.body);
    rig.body->m_ScreenX = 0.3f;
    rig.body->m_ScreenY = 0.7f;
    rig.body->m_CameraDistance = 7.0f;
    (void)Step(rig, -1.0f);
    for (int frame = 1; frame <= 6; ++frame)
    {
        // Moves the target on all three axes at once, about (1.5, 1.29, −0.8) in frame 1, so a
        // mix-up between axes under the tilted view would show.
        const Vector3 position{frame * 1.5f, std::sin(frame * 0.7f) * 2.0f, frame * -0.8f};
        rig.target->set_position(position);
        const CameraState state = Step(rig, 0.1f);
        // The camera distance is a depth along the view axis. As the target is off centre, its
        // straight distance from the camera is more than 7.
        EXPECT_NEAR(InCameraAxes(state, position).z, 7.0f, 1e-4f) << frame;
        const Vector2 screen = ScreenOf(state, position);
        EXPECT_NEAR(screen.x, 0.3f, 1e-4f) << frame;
        EXPECT_NEAR(screen.y, 0.7f, 1e-4f) << frame;
    }
}

TEST_F(FramingBodyTest, ATargetInsideTheDeadZoneLeavesTheCameraWhereItWas)
{
    Rig rig = NewRig();
    ASSERT_NE(rig.body, nullptr);
    const Vector3 start = Step(rig, -1.0f).BasePosition;
    // The dead zone is 0.1 of the screen: 0.04 of the view's width at depth 10 stays inside it.
    const double halfHeight = std::tan(rig.state.Lens.FieldOfView * kPi / 360.0) * 10.0;
    // Twice the half height times the aspect is the view's width at depth 10. A centred zone of
    // width 0.1 reaches 0.05 to each side, so an offset of 0.04 is within it.
    const float inside = static_cast<float>(0.04 * 2.0 * halfHeight * rig.state.Lens.get_Aspect());
    // Half of that offset downwards is 0.02 × 1.778 = 0.036 of the view's height, because the
    // height is the shorter side.
    rig.target->set_position(Vector3{inside, -inside / 2.0f, 0.0f});
    EXPECT_LT(Distance(Step(rig, 0.1f).BasePosition, start), 1e-5f);
    // Past it the camera follows, damped: it moves, but less than the target beyond the zone.
    const float beyond = static_cast<float>(0.2 * 2.0 * halfHeight * rig.state.Lens.get_Aspect());
    rig.target->set_position(Vector3{beyond, 0.0f, 0.0f});
    // The near edge of the zone, 0.05 of the width. An undamped follow would move by 0.2 − 0.05 =
    // 0.15 of the width; the last check asks for less than that.
    const float edge = static_cast<float>(0.05 * 2.0 * halfHeight * rig.state.Lens.get_Aspect());
    const float moved = Step(rig, 0.1f).BasePosition.x - start.x;
    EXPECT_GT(moved, 1e-3f);
    EXPECT_LT(moved, beyond - edge);
}

// In view widths: the target jumps 1.5, the soft zone reaches 0.4 from the centre and the dead
// zone 0.05. The part beyond the soft zone is 1.1, and the whole way to the dead zone is 1.45.
TEST_F(FramingBodyTest, AJumpPastTheSoftZoneMovesAtOnceToItsEdgeAndDampsTheRest)
{
    for (const bool unlimited : {false, true})
    {
        Rig rig = NewRig();
        ASSERT_NE(rig.body, nullptr);
        // A damping time a thousand times longer than the 0.02 s frame makes the damped share
        // tiny, so it can't be confused with the immediate part.
        rig.body->m_DampingX = rig.body->m_DampingY = rig.body->m_DampingZ = 20.0f;
        rig.body->m_UnlimitedSoftZone = unlimited;
        const Vector3 start = Step(rig, -1.0f).BasePosition;
        const double width =
            2.0 * std::tan(rig.state.Lens.FieldOfView * kPi / 360.0) * 10.0 * rig.state.Lens.get_Aspect();
        const float jump = static_cast<float>(1.5 * width);
        const float softEdge = static_cast<float>(0.4 * width);
        const float deadEdge = static_cast<float>(0.05 * width);
        rig.target->set_position(Vector3{jump, 0.0f, 0.0f});
        const float moved = Step(rig, 0.02f).BasePosition.x - start.x;
        const float hard = jump - softEdge;
        const float whole = jump - deadEdge;
        if (!unlimited)
        {
            // The hard part at once, the rest damped by 20 s over 0.02 s: a small share of it.
            EXPECT_GT(moved, hard - 1e-3f);
            // The remaining 0.35 widths are damped, and at most a twentieth of them may be
            // covered: the move stays below about 1.118 widths.
            EXPECT_LT(moved, hard + 0.05f * (whole - hard));
            // Step has already written the new position into rig.state. The soft edge on screen is
            // 0.5 + 0.4 = 0.9, with a little room for rounding.
            EXPECT_LE(ScreenOf(CameraState(rig.state), rig.target->get_position()).x, 0.9f + 1e-3f);
        }
        else
        {
            EXPECT_GT(moved, 0.0f);
            // Without a soft limit the full 1.45 widths are damped, so the move stays below 0.073
            // widths, far from the 1.1 of the other case.
            EXPECT_LT(moved, 0.05f * whole);
        }
    }
}

struct DepthCase
{
    // Depth of the target in front of the camera before the step, and the camera's expected
    // movement; a negative move backs away from a target that is too near.
    float depth;
    float expectedMove; // along the view axis, zero damping
};

TEST_F(FramingBodyTest, TheDepthDeadZoneHoldsFromEightToTwelveAndFifteenGivesThree)
{
    const DepthCase cases[] = {{8.0f, 0.0f}, {10.0f, 0.0f}, {12.0f, 0.0f}, {15.0f, 3.0f}, {5.0f, -3.0f}};
    for (const DepthCase& c : cases)
    {
        Rig rig = NewRig();
        ASSERT_NE(rig.body, nullptr);
        NoZonesNoDamping(rig.body);
        // A depth zone of 4 is centred on the distance of 10, so depths 8 to 12 need no move.
        // Depth 15 closes in by 3 to reach 12, and depth 5 backs off by 3 to reach 8.
        rig.body->m_DeadZoneDepth = 4.0f;
        const Vector3 start = Step(rig, -1.0f).BasePosition;
        // The reset frame leaves the camera at z −10, so subtracting 10 turns the wanted depth
        // into a world position: depth 15 is z 5.
        rig.target->set_position(Vector3{0.0f, 0.0f, c.depth - 10.0f});
        EXPECT_NEAR(Step(rig, 0.1f).BasePosition.z - start.z, c.expectedMove, 1e-4f) << c.depth;
    }
}

TEST_F(FramingBodyTest, ADepthDeadZoneBeyondTwiceTheDistanceKeepsTheFloorAtOneHundredth)
{
    Rig rig = NewRig();
    ASSERT_NE(rig.body, nullptr);
    NoZonesNoDamping(rig.body);
    rig.body->m_DeadZoneDepth = 30.0f; // min would be 10 − 15 < 0.01; max 25
    const Vector3 start = Step(rig, -1.0f).BasePosition;
    // 0.005 in front of the camera: pulled back to 0.01.
    rig.target->set_position(Vector3{0.0f, 0.0f, start.z + 0.005f});
    const CameraState state = Step(rig, 0.1f);
    // The tolerance is well below the 0.005 the camera has to move, so a camera that stayed still
    // would fail.
    EXPECT_NEAR(InCameraAxes(state, rig.target->get_position()).z, 0.01f, 1e-4f);
    // 20 in front: inside the zone, no move.
    const Vector3 held = state.BasePosition;
    rig.target->set_position(Vector3{0.0f, 0.0f, held.z + 20.0f});
    EXPECT_NEAR(Step(rig, 0.1f).BasePosition.z, held.z, 1e-4f);
}

TEST_F(FramingBodyTest, AnOrthographicLensFramesByItsSizeWhateverTheDepth)
{
    for (const float depth : {4.0f, 30.0f})
    {
        Rig rig = NewRig();
        ASSERT_NE(rig.body, nullptr);
        NoZonesNoDamping(rig.body);
        // Set on the rig's state before the reset frame, so every step of this test sees the
        // orthographic lens.
        rig.state.Lens.Orthographic = true;
        rig.state.Lens.OrthographicSize = 5.0f;
        rig.body->m_ScreenX = 0.25f;
        rig.body->m_ScreenY = 0.4f;
        // The distance changes between the runs while the expected x and y do not: an orthographic
        // view has the same size at each depth.
        rig.body->m_CameraDistance = depth;
        (void)Step(rig, -1.0f);
        rig.target->set_position(Vector3{2.0f, 1.0f, 0.5f});
        const CameraState state = Step(rig, 0.1f);
        const Vector3 local = InCameraAxes(state, rig.target->get_position());
        const float aspect = state.Lens.get_Aspect();
        // The view is 10 high and 17.78 wide. Screen x 0.25 is a quarter of the width left of
        // centre, −4.44; screen y 0.4 is a tenth of the height above it, +1.
        EXPECT_NEAR(local.x, 2.0f * 5.0f * aspect * (0.25f - 0.5f), 1e-4f) << depth;
        EXPECT_NEAR(local.y, 2.0f * 5.0f * (0.5f - 0.4f), 1e-4f) << depth;
    }
}

TEST_F(FramingBodyTest, AWarpOfTheFollowTargetMovesTheCameraWithItUndamped)
{
    Rig rig = NewRig();
    ASSERT_NE(rig.body, nullptr);
    rig.body->m_DampingX = rig.body->m_DampingY = rig.body->m_DampingZ = 5.0f;
    rig.target->set_position(Vector3{1, 0, 0});
    const Vector3 start = Step(rig, -1.0f).BasePosition;
    const Vector3 delta{40.0f, -3.0f, 12.0f};
    rig.target->set_position(Vector3{1, 0, 0} + delta);
    // The notice has to reach the body before the next step. It shifts the body's remembered
    // positions along with the target; otherwise the jump would look like ordinary motion and be
    // damped over 5 s.
    rig.body->RunOnTargetWarped(rig.target, delta);
    EXPECT_LT(Distance(Step(rig, 0.1f).BasePosition, start + delta), 1e-4f);
    // A warp of another transform changes nothing.
    Transform* other = NewTransform("Other");
    // The body must match the warped transform against its own follow target. The target has not
    // moved since, so the same pose is expected again.
    rig.body->RunOnTargetWarped(other, Vector3{100, 0, 0});
    EXPECT_LT(Distance(Step(rig, 0.1f).BasePosition, start + delta), 1e-4f);
}

// Each minimum has to be clamped before its maximum, because the maximum is then raised to the
// corrected minimum. The orthographic maximum of −1 ends at 0.01, the value its minimum of 0 was
// raised to.
TEST_F(FramingBodyTest, ValidationRunsItsClampsInOrder)
{
    Rig rig = NewRig();
    ASSERT_NE(rig.body, nullptr);
    FramingBody* b = rig.body;
    b->m_CameraDistance = -3.0f;
    b->m_DeadZoneDepth = -1.0f;
    b->m_GroupFramingSize = 0.0f;
    b->m_MaxDollyIn = -2.0f;
    b->m_MaxDollyOut = -4.0f;
    b->m_MinimumDistance = -1.0f;
    b->m_MaximumDistance = -5.0f;
    b->m_MinimumFOV = 0.5f;
    b->m_MaximumFOV = 200.0f;
    b->m_MinimumOrthoSize = 0.0f;
    b->m_MaximumOrthoSize = -1.0f;
    b->OnValidate();
    EXPECT_EQ(b->m_CameraDistance, 0.01f);
    EXPECT_EQ(b->m_DeadZoneDepth, 0.0f);
    EXPECT_EQ(b->m_GroupFramingSize, 0.001f);
    EXPECT_EQ(b->m_MaxDollyIn, 0.0f);
    EXPECT_EQ(b->m_MaxDollyOut, 0.0f);
    EXPECT_EQ(b->m_MinimumDistance, 0.0f);
    EXPECT_EQ(b->m_MaximumDistance, 0.0f);
    EXPECT_EQ(b->m_MinimumFOV, 1.0f);
    EXPECT_EQ(b->m_MaximumFOV, 179.0f);
    EXPECT_EQ(b->m_MinimumOrthoSize, 0.01f);
    EXPECT_EQ(b->m_MaximumOrthoSize, 0.01f);
    // The maximum field of view follows a raised minimum.
    b->m_MinimumFOV = 70.0f;
    b->m_MaximumFOV = 50.0f;
    b->OnValidate();
    EXPECT_EQ(b->m_MaximumFOV, 70.0f);
}

TEST_F(FramingBodyTest, TheRectangleAccessorsKeepTheZonesConsistent)
{
    Rig rig = NewRig();
    ASSERT_NE(rig.body, nullptr);
    FramingBody* b = rig.body;
    Rect dead{};
    // Covers x 0.1 to 1.0 and y 0.2 to 0.5, so the screen point becomes the centre (0.55, 0.35).
    dead.Construct(0.1f, 0.2f, 0.9f, 0.3f);
    b->set_DeadZoneRect(dead);
    EXPECT_NEAR(b->m_ScreenX, 0.55f, 1e-6f);
    EXPECT_NEAR(b->m_ScreenY, 0.35f, 1e-6f);
    EXPECT_NEAR(b->m_SoftZoneWidth, 0.9f, 1e-6f); // raised to the dead zone
    // The soft height stays at 0.8, since the dead zone's 0.3 already fits inside it.
    EXPECT_NEAR(b->m_SoftZoneHeight, 0.8f, 1e-6f);
    // Reading back rebuilds the rectangle from centre and size: 0.55 − 0.45 = 0.1.
    const Rect back = b->get_DeadZoneRect();
    EXPECT_NEAR(back.get_x(), 0.1f, 1e-6f);
    EXPECT_NEAR(back.get_height(), 0.3f, 1e-6f);

    Rect soft{};
    // The centre is (0.95, 0.25). The soft zone can't be centred on the screen point, so the
    // difference is stored as a bias, a fraction of the free space between the two zones.
    soft.Construct(0.2f, 0.0f, 1.5f, 0.5f);
    b->set_SoftGuideRect(soft);
    EXPECT_NEAR(b->m_SoftZoneWidth, 1.5f, 1e-6f);
    EXPECT_NEAR(b->m_DeadZoneHeight, 0.3f, 1e-6f);
    // Free width 0.6: bias (0.2 + 0.75 − 0.55) / 0.6, clamped to 0.5.
    EXPECT_NEAR(b->m_BiasX, 0.5f, 1e-6f);
    // Free height 0.2: (0 + 0.25 − 0.35) / 0.2 = −0.5.
    EXPECT_NEAR(b->m_BiasY, -0.5f, 1e-5f);
    const Rect guide = b->get_SoftGuideRect();
    // The x bias was clamped from 0.67 to 0.5, so the guide comes back at 0.55 − 0.75 + 0.3 = 0.1
    // and not at the 0.2 that was set.
    EXPECT_NEAR(guide.get_x(), 0.55f - 0.75f + 0.5f * 0.6f, 1e-6f);
}

TEST_F(FramingBodyTest, ScreenRectsBecomeCameraPlaneUnitsWithYTurnedUp)
{
    Rect r{};
    r.Construct(0.25f, 0.1f, 0.5f, 0.2f); // x 0.25..0.75, y 0.1..0.3 (screen, downwards)
    // Size 3 and aspect 2 give a view 6 high and 12 wide. The result spans x −3 to 3 and y 1.2 to
    // 2.4; the screen's upper edge, 0.1, becomes the larger y.
    const Rect o = FramingBody::ScreenRectToOrtho(r, 3.0f, 2.0f);
    EXPECT_NEAR(o.get_xMin(), 2 * 3 * 2 * (0.25f - 0.5f), 1e-5f);
    EXPECT_NEAR(o.get_xMax(), 2 * 3 * 2 * (0.75f - 0.5f), 1e-5f);
    EXPECT_NEAR(o.get_yMax(), 2 * 3 * (0.9f - 0.5f), 1e-5f);
    EXPECT_NEAR(o.get_yMin(), 2 * 3 * (0.7f - 0.5f), 1e-5f);
    // The offset runs from the nearest edge to the point: −4 is 1 left of −3, and 5 is 2.6 above
    // 2.4. Depth is dropped, so z is 0 whatever the input.
    const Vector3 d = FramingBody::OffsetIntoOrthoRect(Vector3{-4.0f, 5.0f, 9.0f}, o);
    EXPECT_NEAR(d.x, -4.0f - o.get_xMin(), 1e-5f);
    EXPECT_NEAR(d.y, 5.0f - o.get_yMax(), 1e-5f);
    EXPECT_EQ(d.z, 0.0f);
    // A point between the edges on both axes gives exactly zero, which is what holds the camera
    // still inside a zone.
    const Vector3 inside = FramingBody::OffsetIntoOrthoRect(Vector3{0.0f, 1.5f, 0.0f}, o);
    EXPECT_EQ(inside.x, 0.0f);
    EXPECT_EQ(inside.y, 0.0f);
}

// Group framing. The span of the two members on screen, in fractions of the width and the height.
Vector2 SpanOf(const CameraState& state, Vector3 a, Vector3 b)
{
    // Both points are projected with the same final pose and lens; absolute differences make their
    // order irrelevant.
    const Vector2 sa = ScreenOf(state, a);
    const Vector2 sb = ScreenOf(state, b);
    return Vector2{std::fabs(sa.x - sb.x), std::fabs(sa.y - sb.y)};
}

struct GroupCase
{
    const char* name;
    FramingMode mode;
    AdjustmentMode adjustment;
    bool orthographic;
    // Used for the dolly limit in both directions.
    float maxDolly;
    bool vertical; // members one above the other instead of side by side
};
// GoogleTest finds this function by the argument's type and prints the name when a case fails,
// instead of the raw bytes.
void PrintTo(const GroupCase& c, std::ostream* os)
{
    *os << c.name;
}

class FramingBodyGroupTest : public FramingBodyTest, public ::testing::WithParamInterface<GroupCase>
{
};

TEST_P(FramingBodyGroupTest, TwoPointMembersAtOneDepthSpanTheFramingSizeAfterSettling)
{
    const GroupCase& c = GetParam();
    Rig rig = NewRig();
    ASSERT_NE(rig.body, nullptr);
    // The vertical pair is half as far apart as the horizontal one. With radius 0 the group's
    // bounds are exactly the span of a and b.
    const Vector3 a = c.vertical ? Vector3{0.0f, -1.5f, 20.0f} : Vector3{-3.0f, 0.0f, 20.0f};
    const Vector3 b = c.vertical ? Vector3{0.0f, 1.5f, 20.0f} : Vector3{3.0f, 0.0f, 20.0f};
    VevazuraduzTargetGroup* group = NewGroup({a, b}, 0.0f);
    ASSERT_NE(group, nullptr);
    rig.camera->set_Follow(group->get_transform());
    rig.body->m_GroupFramingMode = c.mode;
    rig.body->m_AdjustmentMode = c.adjustment;
    rig.body->m_MaxDollyIn = rig.body->m_MaxDollyOut = c.maxDolly;
    // A wide range of fields of view keeps the lens limits from deciding the result. The
    // horizontal zoom at depth 10, for example, needs a view 6 / 0.8 = 7.5 wide, 4.22 high, which
    // is about 23.8°.
    rig.body->m_MinimumFOV = 1.0f;
    rig.body->m_MaximumFOV = 120.0f;
    rig.state.Lens.Orthographic = c.orthographic;
    // The camera has to report the changed lens as well as the state passed to the stage.
    rig.camera->m_TestState = rig.state;
    // Read before the first Step, because Step writes the resulting lens back into rig.state.
    const float startFov = rig.state.Lens.FieldOfView;
    (void)Step(rig, -1.0f);
    CameraState state;
    // 300 frames of 0.1 s are 30 s, time for the default damping to die out; the state of the last
    // frame is the one examined.
    for (int frame = 0; frame < 300; ++frame)
        state = Step(rig, 0.1f);
    const Vector2 span = SpanOf(state, a, b);
    const float framed = c.vertical ? span.y : span.x;
    EXPECT_NEAR(framed, 0.8f, 0.008f) << c.name;
    if (c.adjustment == AdjustmentMode::DollyOnly && !c.orthographic)
    {
        // Exact equality, because a pure dolly must leave the field of view untouched and not
        // merely close.
        EXPECT_EQ(state.Lens.FieldOfView, startFov) << c.name;
    }
    if (c.adjustment == AdjustmentMode::ZoomOnly || c.orthographic)
    {
        // When the lens does all the framing, the camera keeps the default distance of 10 from the
        // group.
        EXPECT_NEAR(InCameraAxes(state, group->get_transform()->get_position()).z, 10.0f, 1e-3f) << c.name;
    }
}
// The combined mode gets a small dolly limit of 2 or 3, so the lens must supply whatever the dolly
// can't. The last case shows that an orthographic lens changes its size even under DollyOnly,
// since moving closer would not change the picture.
INSTANTIATE_TEST_SUITE_P(
    Modes, FramingBodyGroupTest,
    ::testing::Values(
        GroupCase{"horizontal dolly", FramingMode::Horizontal, AdjustmentMode::DollyOnly, false, 5000.0f,
                  false},
        GroupCase{"horizontal zoom", FramingMode::Horizontal, AdjustmentMode::ZoomOnly, false, 5000.0f,
                  false},
        GroupCase{"horizontal both", FramingMode::Horizontal, AdjustmentMode::DollyThenZoom, false, 2.0f,
                  false},
        GroupCase{"vertical dolly", FramingMode::Vertical, AdjustmentMode::DollyOnly, false, 5000.0f, true},
        GroupCase{"vertical zoom", FramingMode::Vertical, AdjustmentMode::ZoomOnly, false, 5000.0f, true},
        GroupCase{"vertical both", FramingMode::Vertical, AdjustmentMode::DollyThenZoom, false, 2.0f, true},
        GroupCase{"both wide dolly", FramingMode::HorizontalAndVertical, AdjustmentMode::DollyOnly, false,
                  5000.0f, false},
        GroupCase{"both tall zoom", FramingMode::HorizontalAndVertical, AdjustmentMode::ZoomOnly, false,
                  5000.0f, true},
        GroupCase{"both both", FramingMode::HorizontalAndVertical, AdjustmentMode::DollyThenZoom, false, 3.0f,
                  false},
        GroupCase{"orthographic dolly only still zooms", FramingMode::Horizontal, AdjustmentMode::DollyOnly,
                  true, 5000.0f, false}),
    [](const ::testing::TestParamInfo<GroupCase>& info)
    {
        // GoogleTest accepts letters, digits and underscores in these names and requires them to
        // be unique. A new case with other punctuation, or a repeated name, would break the suite.
        std::string name = info.param.name;
        for (char& ch : name)
            if (ch == ' ')
                ch = '_';
        return name;
    });

TEST_F(FramingBodyTest, TheDollyNeverPassesItsLimitsAndZoomOnlyNeverDollies)
{
    struct LimitCase
    {
        AdjustmentMode adjustment;
        float maxIn;
        float maxOut;
        float spread; // half the members' spacing: small wants a dolly in, large one out
    };
    const LimitCase cases[] = {{AdjustmentMode::DollyOnly, 1.5f, 2.5f, 0.5f},
                               {AdjustmentMode::DollyOnly, 1.5f, 2.5f, 30.0f},
                               {AdjustmentMode::DollyThenZoom, 0.0f, 0.0f, 30.0f},
                               {AdjustmentMode::ZoomOnly, 5000.0f, 5000.0f, 0.5f}};
    for (const LimitCase& c : cases)
    {
        Rig rig = NewRig();
        ASSERT_NE(rig.body, nullptr);
        VevazuraduzTargetGroup* group = NewGroup({Vector3{-c.spread, 0, 10}, Vector3{c.spread, 0, 10}}, 0.0f);
        ASSERT_NE(group, nullptr);
        rig.camera->set_Follow(group->get_transform());
        rig.body->m_AdjustmentMode = c.adjustment;
        rig.body->m_MaxDollyIn = c.maxIn;
        rig.body->m_MaxDollyOut = c.maxOut;
        // Without depth damping, five frames are enough for the dolly to reach its limit.
        rig.body->m_DampingZ = 0.0f;
        (void)Step(rig, -1.0f);
        CameraState state;
        for (int frame = 0; frame < 5; ++frame)
            state = Step(rig, 0.1f);
        const float depth = InCameraAxes(state, group->get_transform()->get_position()).z;
        // The depth correction holds 10; the dolly may change it by at most its limits.
        EXPECT_GE(depth, 10.0f - c.maxIn - 1e-3f) << c.maxIn << " " << c.spread;
        EXPECT_LE(depth, 10.0f + c.maxOut + 1e-3f) << c.maxOut << " " << c.spread;
        if (c.adjustment == AdjustmentMode::DollyOnly)
        {
            // Keeps the two bounds above from being met by a camera that did not dolly at all;
            // both limits, 1.5 and 2.5, allow more than 1.
            EXPECT_GT(std::fabs(depth - 10.0f), 1.0f) << c.spread; // it did dolly, up to a limit
        }
    }
}

TEST_F(FramingBodyTest, FramingSizeHalfMakesTheGroupFillHalfTheScreen)
{
    Rig rig = NewRig();
    ASSERT_NE(rig.body, nullptr);
    const Vector3 a{-2.0f, 0.0f, 15.0f};
    const Vector3 b{2.0f, 0.0f, 15.0f};
    VevazuraduzTargetGroup* group = NewGroup({a, b}, 0.0f);
    ASSERT_NE(group, nullptr);
    rig.camera->set_Follow(group->get_transform());
    rig.body->m_GroupFramingMode = FramingMode::Horizontal;
    rig.body->m_AdjustmentMode = AdjustmentMode::ZoomOnly;
    // The members are 4 apart, so the view must be 8 wide at depth 10: 4.5 high, or about 25.4°.
    // That lies within the default limits of 3° and 60°, which are left as they are.
    rig.body->m_GroupFramingSize = 0.5f;
    (void)Step(rig, -1.0f);
    CameraState state;
    for (int frame = 0; frame < 300; ++frame)
        state = Step(rig, 0.1f);
    EXPECT_NEAR(SpanOf(state, a, b).x, 0.5f, 0.005f);
}

TEST_F(FramingBodyTest, HeightOfAWideGroupDependsOnTheModeAndTheAspect)
{
    Rig rig = NewRig();
    ASSERT_NE(rig.body, nullptr);
    rig.state.Lens.SensorSize = Vector2{9.0f, 16.0f}; // narrow: aspect 0.5625
    // GetGroupFramingHeight receives just the box, and no step is run, so the narrow lens has to
    // reach the body through the camera.
    rig.camera->m_TestState = rig.state;
    Bounds wide{};
    wide.Construct(Vector3{0, 0, 10}, Vector3{8.0f, 2.0f, 1.0f});
    rig.body->m_GroupFramingMode = FramingMode::Vertical;
    EXPECT_NEAR(rig.body->GetGroupFramingHeight(wide), 2.0f, 1e-6f);
    rig.body->m_GroupFramingMode = FramingMode::Horizontal;
    // A width counts as the height of a view that would just contain it: 8 / 0.5625 = 14.22.
    EXPECT_NEAR(rig.body->GetGroupFramingHeight(wide), 8.0f / 0.5625f, 1e-4f);
    rig.body->m_GroupFramingMode = FramingMode::HorizontalAndVertical;
    // The combined mode takes the larger of the two needs, 14.22 from the width against 2 from the
    // height.
    EXPECT_NEAR(rig.body->GetGroupFramingHeight(wide), 8.0f / 0.5625f, 1e-4f);
    Bounds tall{};
    tall.Construct(Vector3{0, 0, 10}, Vector3{0.5f, 6.0f, 1.0f});
    // Here the height wins: the width needs only 0.5 / 0.5625 = 0.89.
    EXPECT_NEAR(rig.body->GetGroupFramingHeight(tall), 6.0f, 1e-6f);
}

TEST_F(FramingBodyTest, TheDollyAmountMeetsTheWantedDistanceAtTheNearFace)
{
    Rig rig = NewRig();
    ASSERT_NE(rig.body, nullptr);
    Bounds box{};
    box.Construct(Vector3{0, 0, 20}, Vector3{4.0f, 4.0f, 2.0f});
    // A height of 4 fills a 40° view at distance 5.495. That distance is measured from the near
    // face, 1 in front of the centre, so the dolly is 20 − 6.495 = 13.505, positive towards the
    // group.
    const double wanted = 4.0 / (2.0 * std::tan(40.0 * kPi / 360.0));
    EXPECT_NEAR(rig.body->GetDollyAmount(box, 4.0f, 40.0f, false), 20.0 - (1.0 + wanted), 1e-4);
    // At the near face the height shrinks by (c − ez) / c.
    const double nearWanted = (19.0 / 20.0) * 4.0 / (2.0 * std::tan(40.0 * kPi / 360.0));
    // The smaller height needs a distance of just 5.22, so the camera may go further in: 13.78.
    EXPECT_NEAR(rig.body->GetDollyAmount(box, 4.0f, 40.0f, true), 20.0 - (1.0 + nearWanted), 1e-4);
    // A zero box wants the minimum distance.
    Bounds none{};
    none.Construct(Vector3{0, 0, 5}, Vector3{0, 0, 0});
    EXPECT_NEAR(rig.body->GetDollyAmount(none, 0.0f, 40.0f, false), 5.0f - 1.0f, 1e-6f);
}

TEST_F(FramingBodyTest, AGroupReachingBehindTheCameraIsMeasuredAtTheAngleLimit)
{
    Rig rig = NewRig();
    ASSERT_NE(rig.body, nullptr);
    // With radius 1 the group reaches from z −4 to 7, on both sides of an observer at the origin,
    // where no perspective size can be measured directly.
    VevazuraduzTargetGroup* group = NewGroup({Vector3{0, 0, -3}, Vector3{0, 0, 6}}, 1.0f);
    ASSERT_NE(group, nullptr);
    Vector3 observer{0, 0, 0};
    Vector3 shift{};
    const Bounds box =
        rig.body->GetScreenSpaceGroupBounds(group, observer, Quaternion::get_identity(), shift);
    EXPECT_EQ(shift.z, 0.0f);
    const Vector3 size = box.get_size();
    const float d = box.get_center().z;
    // The tangent at 89.5° is about 114.6, large but finite; at 90° it would have no bound.
    const double tanLimit = std::tan(89.5 * kPi / 180.0);
    // The size runs into the hundreds, so the tolerance is relative, with a small absolute part.
    EXPECT_NEAR(size.x, 2.0 * d * tanLimit, std::fabs(2.0 * d * tanLimit) * 1e-4 + 1e-4);
    EXPECT_NEAR(size.y, size.x, std::fabs(size.x) * 1e-5 + 1e-5);
    EXPECT_NEAR(size.z, (6.0f + 1.0f) - (-3.0f - 1.0f), 1e-4f);
}

TEST_F(FramingBodyTest, AnEmptyGroupGivesTheMinimumLensAndNoCrash)
{
    Rig rig = NewRig();
    ASSERT_NE(rig.body, nullptr);
    VevazuraduzTargetGroup* group = NewGroup({}, 0.0f);
    ASSERT_NE(group, nullptr);
    rig.camera->set_Follow(group->get_transform());
    // Zooming alone makes the lens carry the whole result for a group of size zero.
    rig.body->m_AdjustmentMode = AdjustmentMode::ZoomOnly;
    (void)Step(rig, -1.0f);
    const CameraState state = Step(rig, 0.1f);
    // Both lens sizes fall to their minimum, the orthographic one too although the lens is in
    // perspective. Equality is exact because a clamp returns the limit itself.
    EXPECT_EQ(state.Lens.FieldOfView, rig.body->m_MinimumFOV);
    EXPECT_EQ(state.Lens.OrthographicSize, rig.body->m_MinimumOrthoSize);
    // A division by the group's zero size would show up here as an infinity or NaN.
    EXPECT_TRUE(std::isfinite(state.BasePosition.x) && std::isfinite(state.BasePosition.z));
}

TEST_F(FramingBodyTest, GroupBoundsAreKeptInTheViewTheyWereMeasuredIn)
{
    Rig rig = NewRig();
    ASSERT_NE(rig.body, nullptr);
    const Vector3 a{-3.0f, 0.0f, 20.0f};
    const Vector3 b{3.0f, 0.0f, 20.0f};
    VevazuraduzTargetGroup* group = NewGroup({a, b}, 0.0f);
    ASSERT_NE(group, nullptr);
    rig.camera->set_Follow(group->get_transform());
    rig.body->m_AdjustmentMode = AdjustmentMode::ZoomOnly;
    (void)Step(rig, -1.0f);
    (void)Step(rig, 0.1f);
    const Bounds box = rig.body->get_LastGroupBounds();
    // The box is stored in the axes of the view that measured it, and the matrix from the same
    // frame leads back to world space. Box and matrix have to be read as a pair; the members'
    // midpoint comes out only if they match.
    const Vector3 mid = rig.body->get_LastGroupBoundsMatrix().MultiplyPoint3x4(box.get_center());
    EXPECT_LT(Distance(mid, Vector3{0.0f, 0.0f, 20.0f}), 1e-4f);
    // The width is measured in world units, 3 + 3 with radius 0, and not as a share of the screen.
    EXPECT_NEAR(box.get_size().x, 6.0f, 1e-4f);
}
} // namespace
} // namespace enginetests
