// The group composer on real components: defaults and validation, a plain composer without a
// group, the orthographic size as the only change, DollyOnly and ZoomOnly framing the group to its
// share of the screen, zero dolly limits holding the distance, the reset frame taking the framing at
// once and damping after it, and the group's bounds from a view. Expected values come from the
// final pose and lens, worked out here.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Managed/Vevazuraduz/Components/GroupComposer.h"
#include "Managed/Vevazuraduz/Pipeline/PipelineHost.h"
#include "Managed/Vevazuraduz/Pipeline/Tests/PipelineTestFixture.h"
#include "Managed/Vevazuraduz/Pipeline/VevazuraduzTargetGroup.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "Tests/Engine/WarmUpRun.h"
#include "Tests/LogCapture.h"

namespace enginetests
{
namespace
{
using RazezAraruz::Bounds;
using RazezAraruz::Matrix4x4;
using RazezAraruz::Quaternion;
using RazezAraruz::Transform;
using RazezAraruz::Vector2;
using Vevazuraduz::AdjustmentMode;
using Vevazuraduz::CameraState;
using Vevazuraduz::Composer;
using Vevazuraduz::FramingMode;
using Vevazuraduz::GroupComposer;
using Vevazuraduz::Vector3;
using Vevazuraduz::VevazuraduzTargetGroup;

constexpr double kPi = 3.14159265358979323846;
// Must match the 16 by 9 sensor size set in NewRig, because the expected sizes and angles below
// are worked out from it.
constexpr float kAspect = 16.0f / 9.0f;

// Screen fractions of a point seen from the state's adjusted position and orientation.
Vector2 ScreenOf(const CameraState& state, Vector3 world)
{
    // A dolly shows up in PositionAdjustment, so the adjusted position is needed to see its
    // effect. For example, with a 40 degree lens and no dolly, a point 3 to the right at depth 20
    // sits 3 / 25.88 = 0.116 right of the centre, at about 0.616.
    const Vector3 p = Quaternion::Inverse(state.BaseOrientation) * (world - state.get_AdjustedPosition());
    const double half = std::tan(state.Lens.FieldOfView * kPi / 360.0) * p.z;
    return Vector2{static_cast<float>(0.5 + p.x / (2.0 * half * state.Lens.get_Aspect())),
                   static_cast<float>(0.5 - p.y / (2.0 * half))};
}

class GroupComposerTest : public PipelineTest
{
protected:
    void TearDown() override
    {
        // The marker the stage requires is added by the engine with the stage.
        Track(static_cast<::Object*>(FindMonoScriptByClass(Vevazuraduz::PipelineHost::ManagedClass())));
        PipelineTest::TearDown();
    }
    // What one test works with. The group stays null when the rig is built without members, and
    // target is then a plain transform; otherwise target is the group's own transform.
    struct Rig
    {
        StageTestCamera* camera = nullptr;
        GroupComposer* aim = nullptr;
        Transform* target = nullptr;
        VevazuraduzTargetGroup* group = nullptr;
        CameraState base; // the state each frame starts from
    };
    // Builds a camera, a group composer under it and something to look at. If the camera cannot be
    // added, the rig comes back with a null aim, which the tests assert on before using it.
    Rig NewRig(const std::vector<Vector3>& members)
    {
        Rig rig;
        rig.camera = Add<StageTestCamera>(*NewGameObject("Camera"));
        if (rig.camera == nullptr)
            return rig;
        rig.base = CameraState::get_Default();
        // The worked distances and angles in the tests start from this 40 degree lens.
        rig.base.Lens.FieldOfView = 40.0f;
        rig.base.Lens.SensorSize = Vector2{16.0f, 9.0f};
        rig.camera->m_TestState = rig.base;
        rig.aim = AddUnder<GroupComposer>(rig.camera, "Pipeline");
        if (members.empty())
        {
            rig.target = NewTransform("Subject");
        }
        else
        {
            rig.group = Add<VevazuraduzTargetGroup>(*NewGameObject("Group"));
            if (rig.group == nullptr)
                return rig;
            scripting::Array* array = scripting::ArrayNew(
                scripting::ManagedClassOf<VevazuraduzTargetGroup::Target>::Get(), members.size(), nullptr);
            auto* data = scripting::ArrayData<VevazuraduzTargetGroup::Target>(array);
            for (std::size_t i = 0; i < members.size(); ++i)
            {
                Transform* member = NewTransform("Member");
                member->set_position(members[i]);
                data[i].target = member;
                data[i].weight = 1.0f;
                data[i].radius = 0.0f;
            }
            rig.group->m_Members = array;
            // Step reads the position of the group's transform, so the transform has to reflect
            // the members before the rig is used.
            rig.group->RefreshGroupTransform();
            rig.target = rig.group->get_transform();
        }
        rig.camera->set_LookAt(rig.target);
        return rig;
    }
    // One frame from the fixed base state, as the camera runs it.
    static CameraState Step(Rig& rig, float deltaTime)
    {
        // Works on a copy, so a dolly or zoom from one frame does not pile up in the next: every
        // frame starts again from the base lens and position.
        CameraState state = rig.base;
        state.LookAtPoint = rig.target->get_position();
        rig.aim->RunPrepareState(state);
        rig.aim->RunApplyStage(state, deltaTime);
        // The orientation is the one result carried over, so a damped turn continues from where
        // the last frame left it.
        rig.base.BaseOrientation = state.BaseOrientation;
        return state;
    }
    // A reset frame with negative delta time, then 30 s in steps of 0.1 s. That is fifteen times
    // the default frame damping of 2 s, enough for the framing to come to rest.
    static CameraState Settle(Rig& rig)
    {
        CameraState state = Step(rig, -1.0f);
        for (int frame = 0; frame < 300; ++frame)
            state = Step(rig, 0.1f);
        return state;
    }
};

// Covers both kinds of frame on a two-member group: one reset and one damped.
class GroupComposerWarmUp : public WarmUpRun<GroupComposerTest>
{
protected:
    void Exercise() override
    {
        LogCapture capture;
        Rig rig = NewRig({Vector3{-1, 0, 10}, Vector3{1, 0, 10}});
        if (rig.aim == nullptr)
            return;
        (void)Step(rig, -1.0f);
        (void)Step(rig, 0.1f);
    }
};
void WarmUpGroupComposer()
{
    GroupComposerWarmUp warm;
    warm.Run();
}
[[maybe_unused]] const bool g_GroupComposerWarmUp = AddTestWarmUp(&WarmUpGroupComposer);

TEST_F(GroupComposerTest, ANewGroupComposerHasTheComposerAndGroupDefaults)
{
    Rig rig = NewRig({});
    ASSERT_NE(rig.aim, nullptr);
    EXPECT_EQ(rig.aim->m_HorizontalDamping, 0.5f); // the composer's own
    EXPECT_EQ(rig.aim->m_SoftZoneWidth, 0.8f);
    EXPECT_EQ(rig.aim->m_GroupFramingSize, 0.8f);
    EXPECT_EQ(rig.aim->m_FramingMode, FramingMode::HorizontalAndVertical);
    EXPECT_EQ(rig.aim->m_FrameDamping, 2.0f);
    EXPECT_EQ(rig.aim->m_AdjustmentMode, AdjustmentMode::DollyThenZoom);
    EXPECT_EQ(rig.aim->m_MaxDollyOut, 5000.0f);
    EXPECT_EQ(rig.aim->m_MinimumDistance, 1.0f);
    EXPECT_EQ(rig.aim->m_MaximumFOV, 60.0f);
    EXPECT_EQ(rig.aim->m_MinimumOrthoSize, 1.0f);
}

TEST_F(GroupComposerTest, ValidationRunsItsClampsInOrder)
{
    Rig rig = NewRig({});
    ASSERT_NE(rig.aim, nullptr);
    GroupComposer* a = rig.aim;
    a->m_GroupFramingSize = -1.0f;
    a->m_MaxDollyIn = -1.0f;
    // The minimum wins when the limits cross: the distance maximum of 3 is raised to 7, and the
    // field of view maximum of 10 to 90.
    a->m_MinimumDistance = 7.0f;
    a->m_MaximumDistance = 3.0f;
    a->m_MinimumFOV = 90.0f;
    a->m_MaximumFOV = 10.0f;
    // This pair depends on the order. The minimum goes from -2 to 0.01 first, and the maximum of 0
    // is then raised to it. Checked against the raw -2, the maximum would have stayed 0.
    a->m_MinimumOrthoSize = -2.0f;
    a->m_MaximumOrthoSize = 0.0f;
    a->OnValidate();
    EXPECT_EQ(a->m_GroupFramingSize, 0.001f);
    EXPECT_EQ(a->m_MaxDollyIn, 0.0f);
    EXPECT_EQ(a->m_MaximumDistance, 7.0f);
    EXPECT_EQ(a->m_MaximumFOV, 90.0f);
    EXPECT_EQ(a->m_MinimumOrthoSize, 0.01f);
    EXPECT_EQ(a->m_MaximumOrthoSize, 0.01f);
}

TEST_F(GroupComposerTest, WithoutAGroupItComposesExactlyAsAComposer)
{
    Rig rig = NewRig({});
    ASSERT_NE(rig.aim, nullptr);
    Composer* plain = AddUnder<Composer>(rig.camera, "Plain");
    ASSERT_NE(plain, nullptr);
    rig.aim->m_DeadZoneWidth = plain->m_DeadZoneWidth = 0.1f;
    rig.aim->m_ScreenX = plain->m_ScreenX = 0.4f;
    // Each aim keeps its own state across all frames, so any difference would carry on into later
    // frames instead of being wiped out.
    CameraState a = rig.base;
    CameraState b = rig.base;
    for (int frame = 0; frame < 20; ++frame)
    {
        rig.target->set_position(Vector3{frame * 0.7f, std::sin(frame * 0.3f), 10.0f + frame});
        // The first frame is a reset, which starts both aims afresh; the later ones are damped.
        const float dt = frame == 0 ? -1.0f : 0.1f;
        for (auto [aim, state] : {std::pair<Composer*, CameraState*>{rig.aim, &a}, {plain, &b}})
        {
            state->LookAtPoint = rig.target->get_position();
            aim->RunPrepareState(*state);
            aim->RunApplyStage(*state, dt);
        }
        // Compared exactly, without a tolerance: with no group the two must do the same
        // arithmetic, not merely come close.
        EXPECT_EQ(a.BaseOrientation.x, b.BaseOrientation.x) << frame;
        EXPECT_EQ(a.BaseOrientation.y, b.BaseOrientation.y) << frame;
        EXPECT_EQ(a.BaseOrientation.w, b.BaseOrientation.w) << frame;
        EXPECT_EQ(a.Lens.FieldOfView, b.Lens.FieldOfView) << frame;
    }
}

TEST_F(GroupComposerTest, AnOrthographicLensOnlyChangesItsSize)
{
    Rig rig = NewRig({Vector3{-3, 0, 20}, Vector3{3, 0, 20}});
    ASSERT_NE(rig.aim, nullptr);
    rig.base.Lens.Orthographic = true;
    const CameraState state = Step(rig, -1.0f);
    // An orthographic view does not change scale with distance, so the framing must come from the
    // size alone and leave the camera where it is.
    EXPECT_LT(Distance(state.PositionAdjustment, Vector3{0, 0, 0}), 1e-6f);
    // Width 6 over the aspect, over the framing size 0.8, halved.
    EXPECT_NEAR(state.Lens.OrthographicSize, 6.0f / kAspect / 0.8f / 2.0f, 1e-4f);
    // A tiny group is held at the minimum size.
    Rig small = NewRig({Vector3{-0.1f, 0, 20}, Vector3{0.1f, 0, 20}});
    ASSERT_NE(small.aim, nullptr);
    small.base.Lens.Orthographic = true;
    // A width of 0.2 would need a size of only about 0.07, so the default minimum of 1 decides the
    // result.
    EXPECT_EQ(Step(small, -1.0f).Lens.OrthographicSize, 1.0f);
}

// The spread is half the group's width, as the members stand at minus and plus this value.
struct SpanCase
{
    AdjustmentMode adjustment;
    float spread;
};

TEST_F(GroupComposerTest, DollyOnlyAndZoomOnlyFrameTheGroupToItsShare)
{
    // At 40 degrees, 0.8 of the screen needs a distance of about 5.8 for spread 3 and 23.2 for
    // spread 12. From 20 away, the dolly is thus tested both inward and outward. The zoom cases
    // need about 12 and 23.8 degrees.
    const SpanCase cases[] = {{AdjustmentMode::DollyOnly, 3.0f},
                              {AdjustmentMode::DollyOnly, 12.0f},
                              {AdjustmentMode::ZoomOnly, 3.0f},
                              {AdjustmentMode::ZoomOnly, 6.0f}};
    for (const SpanCase& c : cases)
    {
        const Vector3 left{-c.spread, 0, 20};
        const Vector3 right{c.spread, 0, 20};
        Rig rig = NewRig({left, right});
        ASSERT_NE(rig.aim, nullptr);
        rig.aim->m_AdjustmentMode = c.adjustment;
        // Wide limits keep both zoom targets clear of the clamps, so the span is decided by the
        // framing size alone.
        rig.aim->m_MinimumFOV = 1.0f;
        rig.aim->m_MaximumFOV = 120.0f;
        const CameraState state = Settle(rig);
        const float span = std::fabs(ScreenOf(state, right).x - ScreenOf(state, left).x);
        EXPECT_NEAR(span, 0.8f, 0.008f) << c.spread;
        // The means not in use must stay untouched: the lens in DollyOnly, the position in
        // ZoomOnly.
        if (c.adjustment == AdjustmentMode::DollyOnly)
            EXPECT_EQ(state.Lens.FieldOfView, 40.0f) << c.spread;
        else
            EXPECT_LT(Distance(state.PositionAdjustment, Vector3{0, 0, 0}), 1e-6f) << c.spread;
    }
}

TEST_F(GroupComposerTest, ZeroDollyLimitsHoldTheDistanceUnlessTheDistanceLimitsSayOtherwise)
{
    for (const float minimum : {1.0f, 25.0f})
    {
        Rig rig = NewRig({Vector3{-8, 0, 20}, Vector3{8, 0, 20}});
        ASSERT_NE(rig.aim, nullptr);
        rig.aim->m_AdjustmentMode = AdjustmentMode::DollyOnly;
        // Left free, the dolly would move in to about 15.5, where the group's width of 16 fills
        // 0.8 of the screen. Zero limits keep it at 20.
        rig.aim->m_MaxDollyIn = rig.aim->m_MaxDollyOut = 0.0f;
        rig.aim->m_MinimumDistance = minimum;
        const CameraState state = Settle(rig);
        const float distance = (Vector3{0, 0, 20} - state.get_AdjustedPosition()).get_magnitude();
        // The distance limits have the last word over the dolly limits: a minimum of 25 pushes the
        // camera back 5 units although no dolly out is allowed, while a minimum of 1 changes
        // nothing.
        EXPECT_NEAR(distance, minimum > 20.0f ? minimum : 20.0f, 1e-3f) << minimum;
    }
}

TEST_F(GroupComposerTest, AResetFrameFramesAtOnceAndLaterChangesAreDamped)
{
    const Vector3 left{-3, 0, 20};
    const Vector3 right{3, 0, 20};
    Rig rig = NewRig({left, right});
    ASSERT_NE(rig.aim, nullptr);
    rig.aim->m_AdjustmentMode = AdjustmentMode::ZoomOnly;
    // With the composer's own damping off, frame damping is what remains to slow the change in the
    // lens.
    rig.aim->m_HorizontalDamping = rig.aim->m_VerticalDamping = 0.0f;
    rig.aim->m_MinimumFOV = 1.0f;
    const CameraState first = Step(rig, -1.0f);
    EXPECT_NEAR(std::fabs(ScreenOf(first, right).x - ScreenOf(first, left).x), 0.8f, 0.008f);
    // The group doubles its width: one 0.1 s frame with 2 s damping moves only part of the way.
    const float before = first.Lens.FieldOfView;
    // The angle at which a width of 12 at depth 20 fills 0.8 of the screen, about 23.8 degrees;
    // the reset frame above ends near 12.
    const double settled = 2.0 * std::atan(12.0 / kAspect / 0.8 / 2.0 / 20.0) * 180.0 / kPi;
    const auto* data = scripting::ArrayData<VevazuraduzTargetGroup::Target>(rig.group->m_Members);
    data[0].target->set_position(Vector3{-6, 0, 20});
    data[1].target->set_position(Vector3{6, 0, 20});
    // Moving the members alone is not enough, as the group's transform has to be brought up to
    // date before the next step.
    rig.group->RefreshGroupTransform();
    const float after = Step(rig, 0.1f).Lens.FieldOfView;
    // The two bounds together show damping: the lens has started to open but is still at least
    // half a degree short of its goal.
    EXPECT_GT(after, before + 0.01f);
    EXPECT_LT(after, settled - 0.5);
}

TEST_F(GroupComposerTest, GroupBoundsFromAViewFaceTheAngularCentre)
{
    Rig rig = NewRig({Vector3{1, 0, 20}, Vector3{5, 0, 20}});
    ASSERT_NE(rig.aim, nullptr);
    Vector3 forward{};
    const Matrix4x4 observer = Matrix4x4::TRS(Vector3{0, 0, 0}, Quaternion::get_identity(), Vector3{1, 1, 1});
    const Bounds box = rig.aim->GetGroupBoundsFromView(rig.group, observer, forward);
    // The members are seen at about 2.9 and 14.0 degrees, so the angular middle is 8.45 degrees.
    // Aiming at the midpoint x = 3 would give 8.53, which the tolerance on forward tells apart.
    const double low = std::atan(1.0 / 20.0);
    const double high = std::atan(5.0 / 20.0);
    const double mid = (low + high) / 2.0;
    EXPECT_NEAR(forward.x, std::sin(mid), 1e-4);
    EXPECT_NEAR(forward.z, std::cos(mid), 1e-4);
    EXPECT_NEAR(box.get_center().z, 20.0f, 1e-4f);
    // The width is measured about the turned view direction: half the angle between the members,
    // projected at depth 20 on both sides, gives about 3.91 and not the 4 units between them.
    EXPECT_NEAR(box.get_size().x, 40.0 * std::tan((high - low) / 2.0), 1e-3);
    EXPECT_NEAR(box.get_size().y, 0.0f, 1e-4f);
}
} // namespace
} // namespace enginetests
