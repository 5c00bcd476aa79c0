// The transposer on real components: the reset frame's snap in each offset space, exact frames with
// zero damping, a paused frame, damping that lags but never overshoots, the effective offset and
// damping of FollowWorldUp with its validation, the rotation on assignment, a 350° turn damped as
// −10°, a zero offset measured in the state's orientation, a warp, and the angle damping per space.

#include <gtest/gtest.h>

#include <cmath>

#include "Managed/Vevazuraduz/Components/Transposer.h"
#include "Managed/Vevazuraduz/Pipeline/Tests/PipelineTestFixture.h"
#include "Tests/Engine/WarmUpRun.h"
#include "Tests/LogCapture.h"

namespace enginetests
{
namespace
{
using RazezAraruz::Quaternion;
using RazezAraruz::Transform;
using Vevazuraduz::CameraState;
using Vevazuraduz::OffsetSpace;
using Vevazuraduz::PipelineStage;
using Vevazuraduz::Transposer;
using Vevazuraduz::Vector3;

// Runs the transposer frame by frame on a small rig and checks the positions it writes. Step hands
// RunApplyStage a fresh default state each time, so whatever carries over between frames is held
// by the transposer or its camera, not by that state. A negative time step makes a reset frame
// that snaps to the goal; tests of later behaviour take one first, then move the target and step
// by 0.1. Tests that need the state itself call RunApplyStage directly.
class TransposerTest : public PipelineTest
{
protected:
    // The body is added only after the camera has been made, so a test that finds body non-null
    // can use the other two pointers as well.
    struct Rig
    {
        StageTestCamera* camera = nullptr;
        Transposer* body = nullptr;
        Transform* target = nullptr;
    };
    Rig NewRig(OffsetSpace space, Vector3 offset)
    {
        Rig rig;
        rig.camera = Add<StageTestCamera>(*NewGameObject("Camera"));
        if (rig.camera == nullptr)
            return rig;
        rig.camera->m_TestState = CameraState::get_Default();
        rig.body = AddUnder<Transposer>(rig.camera, "Pipeline");
        rig.target = NewTransform("Target");
        rig.camera->set_Follow(rig.target);
        if (rig.body != nullptr)
        {
            rig.body->m_OffsetSpace = space;
            rig.body->m_OffsetFromTarget = offset;
        }
        return rig;
    }
    static Vector3 Step(Transposer* body, float deltaTime)
    {
        CameraState state = CameraState::get_Default();
        body->RunApplyStage(state, deltaTime);
        return state.BasePosition;
    }
    // Clears the position damping only; angle damping has its own fields, so a test can turn that
    // on by itself.
    static void NoDamping(Transposer* body) { body->m_DampingX = body->m_DampingY = body->m_DampingZ = 0.0f; }
};

class TransposerWarmUp : public WarmUpRun<TransposerTest>
{
protected:
    void Exercise() override
    {
        LogCapture capture;
        Rig rig = NewRig(OffsetSpace::FollowWorldUp, Vector3{0, 2, -6});
        if (rig.body == nullptr)
            return;
        (void)Step(rig.body, -1.0f);
        (void)Step(rig.body, 0.1f);
    }
};
void WarmUpTransposer()
{
    TransposerWarmUp warm;
    warm.Run();
}
[[maybe_unused]] const bool g_TransposerWarmUp = AddTestWarmUp(&WarmUpTransposer);

TEST_F(TransposerTest, ANewTransposerHasTheDocumentedDefaults)
{
    Rig rig = NewRig(OffsetSpace::TargetWithWorldUp, Vector3{0, 0, -10});
    ASSERT_NE(rig.body, nullptr);
    // NewRig writes the space and offset of its own body, so the defaults are read from a second
    // transposer that nothing has touched.
    Transposer* fresh = AddUnder<Transposer>(rig.camera, "Second");
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->m_OffsetSpace, OffsetSpace::TargetWithWorldUp);
    EXPECT_LT(Distance(fresh->m_OffsetFromTarget, Vector3{0, 0, -10}), 1e-7f);
    EXPECT_LT(Distance(fresh->GetPositionDamping(), Vector3{1, 1, 1}), 1e-7f);
    EXPECT_EQ(fresh->m_AngleDampingX, 0.0f);
    EXPECT_EQ(fresh->Stage(), PipelineStage::Body);
}

// The snap of a reset frame: target at (1, 2, 3) turned (pitch 30, yaw 90, roll 20), offset (0, 2, −6).
struct SnapCase
{
    OffsetSpace space;
    Quaternion frame; // the offset's frame
};

TEST_F(TransposerTest, AResetFrameSnapsToTargetPlusOffsetInItsFrame)
{
    // The three angles are non-zero so that the frames come apart: without roll, for example,
    // TargetNoRoll and TargetFull would be the same.
    const Quaternion turn = Quaternion::Euler(30.0f, 90.0f, 20.0f);
    const Vector3 up{0, 1, 0};
    // The second frame tips the turned up axis back to world up by the shortest arc. In World the
    // offset is not turned, so the goal is (1, 2, 3) + (0, 2, -6) = (1, 4, -3). FollowWorldUp is
    // not listed because its frame depends on where the camera is, not on the target's rotation.
    const SnapCase cases[] = {
        {OffsetSpace::TargetOnAssign, turn},
        {OffsetSpace::TargetWithWorldUp, Quaternion::FromToRotation(turn * up, up) * turn},
        {OffsetSpace::TargetNoRoll, Quaternion::LookRotation(turn * Vector3{0, 0, 1}, up)},
        {OffsetSpace::TargetFull, turn},
        {OffsetSpace::World, Quaternion::get_identity()},
    };
    for (const SnapCase& c : cases)
    {
        // A new rig for each space, so no history from the previous case can reach this one.
        Rig rig = NewRig(c.space, Vector3{0, 2, -6});
        ASSERT_NE(rig.body, nullptr);
        rig.target->set_position(Vector3{1, 2, 3});
        rig.target->set_rotation(turn);
        CameraState state = CameraState::get_Default();
        // The position damping is still at its default of 1 here; the negative step is what makes
        // the camera arrive at once.
        rig.body->RunApplyStage(state, -1.0f);
        const Vector3 expected = Vector3{1, 2, 3} + c.frame * Vector3{0, 2, -6};
        EXPECT_LT(Distance(state.BasePosition, expected), 1e-4f) << static_cast<int>(c.space);
        EXPECT_LT(Distance(state.UpVector, c.frame * up), 1e-4f) << static_cast<int>(c.space);
        EXPECT_LT(Distance(rig.body->GetUndampedCameraPosition(up), expected), 1e-4f)
            << static_cast<int>(c.space);
    }
}

TEST_F(TransposerTest, WithoutDampingEveryFrameIsExactAndAPausedFrameHolds)
{
    Rig rig = NewRig(OffsetSpace::TargetFull, Vector3{1, 2, -6});
    ASSERT_NE(rig.body, nullptr);
    NoDamping(rig.body);
    (void)Step(rig.body, -1.0f);
    for (int frame = 1; frame <= 5; ++frame)
    {
        rig.target->set_position(Vector3{frame * 2.0f, 0, frame * -1.0f});
        rig.target->set_rotation(Quaternion::Euler(0.0f, frame * 15.0f, 0.0f));
        const Vector3 expected = rig.target->get_position() + rig.target->get_rotation() * Vector3{1, 2, -6};
        EXPECT_LT(Distance(Step(rig.body, 0.1f), expected), 1e-4f) << frame;
    }

    Rig damped = NewRig(OffsetSpace::World, Vector3{0, 0, -10});
    ASSERT_NE(damped.body, nullptr);
    const Vector3 start = Step(damped.body, -1.0f);
    damped.target->set_position(Vector3{5, 0, 0});
    // The target is already 5 away, so a camera that holds still here does so because of the zero
    // step; the next step of 0.1 then starts to close the gap.
    EXPECT_LT(Distance(Step(damped.body, 0.0f), start), 1e-6f) << "a step of 0 moves nothing";
    const Vector3 lagging = Step(damped.body, 0.1f);
    EXPECT_GT(lagging.x, 0.0f);
    EXPECT_LT(lagging.x, 5.0f) << "damping lags without overshoot";
}

TEST_F(TransposerTest, FollowWorldUpIgnoresXAndKeepsZBehind)
{
    Rig rig = NewRig(OffsetSpace::FollowWorldUp, Vector3{3, 2, 5});
    ASSERT_NE(rig.body, nullptr);
    EXPECT_LT(Distance(rig.body->GetEffectiveOffset(), Vector3{0, 2, -5}), 1e-7f);
    EXPECT_EQ(rig.body->GetPositionDamping().x, 0.0f);
    EXPECT_LT(Distance(rig.body->GetAngleDamping(), Vector3{0, 0, 0}), 1e-7f);
    rig.body->OnValidate();
    EXPECT_LT(Distance(rig.body->m_OffsetFromTarget, Vector3{0, 2, -5}), 1e-7f);

    // The frame looks along the horizontal direction from the camera's state to the target.
    rig.camera->m_TestState.BasePosition = Vector3{0, 10, -20};
    // Seen from (0, 10, -20), the target lies along +z once height is left out, so the frame is
    // the identity and the offset is used as it is. That position comes from the camera's
    // m_TestState, since Step's own state is a default one.
    rig.target->set_position(Vector3{0, 0, 0});
    EXPECT_LT(Distance(Step(rig.body, -1.0f), Vector3{0, 2, -5}), 1e-4f);
    rig.camera->m_TestState.BasePosition = Vector3{0, 3, 0};
    EXPECT_LT(Distance(Step(rig.body, -1.0f), Vector3{0, 2, -5}), 1e-4f) << "straight above: the identity";
}

TEST_F(TransposerTest, TargetOnAssignIgnoresLaterTurnsUntilANewTarget)
{
    Rig rig = NewRig(OffsetSpace::TargetOnAssign, Vector3{0, 0, -10});
    ASSERT_NE(rig.body, nullptr);
    NoDamping(rig.body);
    // With a yaw of 90° forward is +x, so 10 behind the target is (-10, 0, 0); following the later
    // turn to 180° would give (0, 0, 10).
    rig.target->set_rotation(Quaternion::Euler(0.0f, 90.0f, 0.0f));
    EXPECT_LT(Distance(Step(rig.body, -1.0f), Vector3{-10, 0, 0}), 1e-4f);
    rig.target->set_rotation(Quaternion::Euler(0.0f, 180.0f, 0.0f));
    EXPECT_LT(Distance(Step(rig.body, 0.1f), Vector3{-10, 0, 0}), 1e-4f) << "the turn is ignored";
    Transform* other = NewTransform("Other");
    other->set_rotation(Quaternion::Euler(0.0f, -90.0f, 0.0f));
    // Assigning the new target is enough to capture its rotation: the next step is an ordinary
    // 0.1, not a reset.
    rig.camera->set_Follow(other);
    EXPECT_LT(Distance(Step(rig.body, 0.1f), Vector3{10, 0, 0}), 1e-4f) << "re-captured on assignment";
}

TEST_F(TransposerTest, ATurnOf350DegreesIsDampedAsMinus10)
{
    Rig rig = NewRig(OffsetSpace::TargetFull, Vector3{0, 0, -10});
    ASSERT_NE(rig.body, nullptr);
    NoDamping(rig.body);
    // Yaw becomes the one damped motion, so the position shows how far it has turned.
    rig.body->m_AngleDampingY = 1.0f;
    (void)Step(rig.body, -1.0f);
    rig.target->set_rotation(Quaternion::Euler(0.0f, 350.0f, 0.0f));
    const Vector3 position = Step(rig.body, 0.1f);
    // A damped yaw between −10° and 0° puts the camera a little to +x behind the target.
    EXPECT_GT(position.x, 0.0f);
    // The full -10° would give x = 10 · sin 10° ≈ 1.74 and z ≈ -9.85, so the damped yaw must stay
    // short of that; turning the long way would start towards -x.
    EXPECT_LT(position.x, 10.0f * std::sin(10.0f * 0.01745329f));
    EXPECT_LT(position.z, -9.8f);
}

TEST_F(TransposerTest, AZeroOffsetDampsInTheStatesOrientation)
{
    Rig rig = NewRig(OffsetSpace::World, Vector3{0, 0, 0});
    ASSERT_NE(rig.body, nullptr);
    rig.body->m_DampingX = 20.0f;
    rig.body->m_DampingY = 0.0f;
    rig.body->m_DampingZ = 0.0f;
    (void)Step(rig.body, -1.0f);
    rig.target->set_position(Vector3{10, 0, 10});
    Vector3 position = Step(rig.body, 0.1f);
    EXPECT_NEAR(position.z, 10.0f, 1e-4f) << "undamped along the state's forward";
    EXPECT_LT(position.x, 1.0f) << "heavily damped along the state's right";

    // Turned 90°: the state's right is world -z, so now z lags and x follows.
    Rig turned = NewRig(OffsetSpace::World, Vector3{0, 0, 0});
    ASSERT_NE(turned.body, nullptr);
    // The transposer takes this orientation from its camera's state, as Step passes a default one.
    // Forward turns to +x, which is why x now arrives undamped.
    turned.camera->m_TestState.BaseOrientation = Quaternion::Euler(0.0f, 90.0f, 0.0f);
    turned.body->m_DampingX = 20.0f;
    turned.body->m_DampingY = 0.0f;
    turned.body->m_DampingZ = 0.0f;
    (void)Step(turned.body, -1.0f);
    turned.target->set_position(Vector3{10, 0, 10});
    position = Step(turned.body, 0.1f);
    EXPECT_NEAR(position.x, 10.0f, 1e-3f);
    EXPECT_LT(position.z, 1.0f);
}

TEST_F(TransposerTest, AWarpMovesTheHistoryWithTheTarget)
{
    Rig rig = NewRig(OffsetSpace::World, Vector3{0, 2, -6});
    ASSERT_NE(rig.body, nullptr);
    (void)Step(rig.body, -1.0f);
    rig.target->set_position(Vector3{0, 0, 10});
    // The warp reports the same move the transform made: the stored history shifts by 10 too, and
    // the goal (0, 2, -6) + (0, 0, 10) is met in one step although damping is still on.
    rig.body->RunOnTargetWarped(rig.target, Vector3{0, 0, 10});
    EXPECT_LT(Distance(Step(rig.body, 0.1f), Vector3{0, 2, 4}), 1e-4f) << "no damped swoop";
    // Another object's warp changes nothing.
    rig.body->RunOnTargetWarped(NewTransform("Other"), Vector3{0, 0, 100});
    EXPECT_LT(Distance(Step(rig.body, 0.1f), Vector3{0, 2, 4}), 1e-4f);
}

TEST_F(TransposerTest, TheAngleDampingFollowsTheOffsetSpace)
{
    Rig rig = NewRig(OffsetSpace::TargetFull, Vector3{0, 0, -10});
    ASSERT_NE(rig.body, nullptr);
    // Three different values show which axis each space lets through; a 0 in the expected vector
    // marks one that is held back.
    rig.body->m_AngleDampingX = 1.0f;
    rig.body->m_AngleDampingY = 2.0f;
    rig.body->m_AngleDampingZ = 3.0f;
    const struct
    {
        OffsetSpace space;
        Vector3 expected;
    } cases[] = {{OffsetSpace::TargetOnAssign, {0, 0, 0}}, {OffsetSpace::TargetWithWorldUp, {0, 2, 0}},
                 {OffsetSpace::TargetNoRoll, {1, 2, 0}},   {OffsetSpace::TargetFull, {1, 2, 3}},
                 {OffsetSpace::World, {0, 0, 0}},          {OffsetSpace::FollowWorldUp, {0, 0, 0}}};
    for (const auto& c : cases)
    {
        // No frame is run in between, so the damping is worked out from the space at the time of
        // the call.
        rig.body->m_OffsetSpace = c.space;
        EXPECT_LT(Distance(rig.body->GetAngleDamping(), c.expected), 1e-7f) << static_cast<int>(c.space);
    }
}

TEST_F(TransposerTest, WithoutAFollowTargetTheStateIsLeftAlone)
{
    Rig rig = NewRig(OffsetSpace::World, Vector3{0, 2, -6});
    ASSERT_NE(rig.body, nullptr);
    rig.camera->set_Follow(nullptr);
    CameraState state = CameraState::get_Default();
    // Equal neither to the origin nor to the offset, so a write of either by the body would show.
    state.BasePosition = Vector3{7, 7, 7};
    rig.body->RunApplyStage(state, 0.1f);
    EXPECT_LT(Distance(state.BasePosition, Vector3{7, 7, 7}), 1e-7f);
    EXPECT_LT(Distance(rig.body->GetUndampedCameraPosition(Vector3{0, 1, 0}), Vector3{0, 0, 0}), 1e-7f);
    EXPECT_FALSE(rig.body->get_IsValid());
}
} // namespace
} // namespace enginetests
