// The composer on real components, its screen positions checked by projecting the target through an
// ideal pinhole camera built here from the state's pose and lens: zero zones and damping hold the
// target at the composition point in every frame, a jump out of the soft zone lands on its edge at
// once, the dead zone turns nothing, a target at the camera keeps the last orientation, a target
// straight up or down stops the pitch a degree short, the orthographic lens's angular field, the
// zone rectangles' setters, the look-ahead and a warp of the look-at target, the predictor's
// release, and the whole path through a brain onto the engine camera.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/Vevazuraduz/Components/Composer.h"
#include "Managed/Vevazuraduz/Components/Transposer.h"
#include "Managed/Vevazuraduz/Components/VevazuraduzVirtualCamera.h"
#include "Managed/Vevazuraduz/Core/RedarudizedAdude.h"
#include "Managed/Vevazuraduz/Pipeline/PipelineHost.h"
#include "Managed/Vevazuraduz/Pipeline/Tests/PipelineTestFixture.h"
#include "Managed/Vevazuraduz/Utilities/ScreenTextLayout.h"
#include "Managed/Vevazuraduz/Utilities/VectorHelpers.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Math/Matrix4x4.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"
#include "Tests/Engine/WarmUpRun.h"
#include "Tests/LogCapture.h"

namespace enginetests
{
// A composer whose tracked point is the look-at point one unit higher, through the composer's slot.
struct RaisedComposer : Vevazuraduz::Composer
{
    SCRIPTING_OBJECT(RaisedComposer, Vevazuraduz::Composer)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Pipeline/Tests/RaisedComposer.members.inc"
    int m_Calls = 0;
};
RazezAraruz::Vector3 RaisedComposer::ComputeRaisedPoint(RazezAraruz::Vector3 lookAt)
{
    ++m_Calls;
    return RazezAraruz::Vector3{lookAt.x, lookAt.y + 1.0f, lookAt.z};
}
#define SCRIPTING_MEMBERS_DEFINE RaisedComposer
#include "Managed/Vevazuraduz/Pipeline/Tests/RaisedComposer.members.inc"

namespace
{
using RazezAraruz::Quaternion;
using RazezAraruz::Rect;
using RazezAraruz::Transform;
using RazezAraruz::Vector2;
using Vevazuraduz::CameraState;
using Vevazuraduz::Composer;
using Vevazuraduz::PipelineStage;
using Vevazuraduz::Vector3;

constexpr double kPi = 3.14159265358979323846;

// Where a world point is seen on the screen of a pinhole camera at the state's position, turned by
// its orientation, with its vertical field of view and aspect: x from 0 at the left to 1 at the
// right, y as the composer's guides measure it, from 0 at the top to 1 at the bottom; z the depth.
Vector3 Project(const CameraState& state, Vector3 point)
{
    const Vector3 local = Quaternion::Inverse(state.BaseOrientation) * (point - state.get_AdjustedPosition());
    const double tanHalf = std::tan(state.Lens.FieldOfView * kPi / 360.0);
    const double aspect = state.Lens.get_Aspect();
    return Vector3{static_cast<float>(0.5 + 0.5 * (local.x / local.z) / (tanHalf * aspect)),
                   static_cast<float>(0.5 - 0.5 * (local.y / local.z) / tanHalf), local.z};
}
// The angle between two rotations in degrees, accurate near 0 (2 atan2 of the difference's and the
// sum's lengths, of the nearer sign).
double Turn(Quaternion a, Quaternion b)
{
    const double dot = double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z + double(a.w) * b.w;
    const double sign = dot < 0.0 ? -1.0 : 1.0;
    const double dx = a.x - sign * b.x, dy = a.y - sign * b.y, dz = a.z - sign * b.z, dw = a.w - sign * b.w;
    const double sx = a.x + sign * b.x, sy = a.y + sign * b.y, sz = a.z + sign * b.z, sw = a.w + sign * b.w;
    return 4.0 *
           std::atan2(std::sqrt(dx * dx + dy * dy + dz * dz + dw * dw),
                      std::sqrt(sx * sx + sy * sy + sz * sz + sw * sw)) *
           180.0 / kPi;
}
// The forward's angle from up, degrees.
float AngleFromUp(Quaternion orientation)
{
    const Vector3 forward = orientation * Vector3{0, 0, 1};
    return static_cast<float>(std::acos(std::fmax(-1.0, std::fmin(1.0, forward.y))) * 180.0 / kPi);
}

class ComposerTest : public PipelineTest
{
protected:
    struct Rig
    {
        StageTestCamera* camera = nullptr;
        Composer* aim = nullptr;
        Transform* target = nullptr;
        CameraState state;
    };
    Rig NewRig()
    {
        Rig rig;
        rig.camera = Add<StageTestCamera>(*NewGameObject("Camera"));
        if (rig.camera == nullptr)
            return rig;
        rig.camera->m_TestState = CameraState::get_Default();
        rig.aim = AddUnder<Composer>(rig.camera, "Pipeline");
        rig.target = NewTransform("Subject");
        rig.camera->set_LookAt(rig.target);
        rig.state = CameraState::get_Default();
        rig.state.Lens.FieldOfView = 40.0f;
        rig.state.Lens.SensorSize = Vector2{16.0f, 9.0f};
        return rig;
    }
    static void NoZones(Composer* aim)
    {
        aim->m_DeadZoneWidth = aim->m_DeadZoneHeight = 0.0f;
        aim->m_HorizontalDamping = aim->m_VerticalDamping = 0.0f;
    }
    // One update as the camera runs it: the look-at point from the target, the prepare pass, the stage.
    static void Step(Rig& rig, float deltaTime)
    {
        rig.state.LookAtPoint = rig.target->get_position();
        rig.aim->RunPrepareState(rig.state);
        rig.aim->RunApplyStage(rig.state, deltaTime);
    }
    static Vector3 Seen(Rig& rig) { return Project(rig.state, rig.aim->get_TrackedPoint()); }
};

class ComposerWarmUp : public WarmUpRun<ComposerTest>
{
protected:
    void Exercise() override
    {
        LogCapture capture;
        Rig rig = NewRig();
        if (rig.aim == nullptr)
            return;
        rig.target->set_position(Vector3{1, 2, 10});
        Step(rig, -1.0f);
        Step(rig, 0.1f);
    }
};
void WarmUpComposer()
{
    ComposerWarmUp warm;
    warm.Run();
}
[[maybe_unused]] const bool g_ComposerWarmUp = AddTestWarmUp(&WarmUpComposer);

TEST_F(ComposerTest, ANewComposerHasTheDocumentedDefaultsAndNeedsALookAtTarget)
{
    Rig rig = NewRig();
    ASSERT_NE(rig.aim, nullptr);
    const Composer* c = rig.aim;
    EXPECT_LT(Distance(c->m_TrackedObjectOffset, Vector3{0, 0, 0}), 1e-7f);
    EXPECT_EQ(c->m_LookaheadTime, 0.0f);
    EXPECT_EQ(c->m_LookaheadSmoothing, 10.0f);
    EXPECT_FALSE(c->m_LookaheadIgnoreY);
    EXPECT_EQ(c->m_HorizontalDamping, 0.5f);
    EXPECT_EQ(c->m_VerticalDamping, 0.5f);
    EXPECT_EQ(c->m_ScreenX, 0.5f);
    EXPECT_EQ(c->m_ScreenY, 0.5f);
    EXPECT_EQ(c->m_DeadZoneWidth, 0.0f);
    EXPECT_EQ(c->m_DeadZoneHeight, 0.0f);
    EXPECT_EQ(c->m_SoftZoneWidth, 0.8f);
    EXPECT_EQ(c->m_SoftZoneHeight, 0.8f);
    EXPECT_EQ(c->m_BiasX, 0.0f);
    EXPECT_EQ(c->m_BiasY, 0.0f);
    EXPECT_EQ(rig.aim->Stage(), PipelineStage::Aim);
    EXPECT_TRUE(rig.aim->IsValid());
    rig.camera->set_LookAt(nullptr);
    EXPECT_FALSE(rig.aim->IsValid());

    // Without a look-at target (or point) the state stands.
    rig.state.BaseOrientation = Quaternion::Euler(0.0f, 30.0f, 0.0f);
    rig.state.LookAtPoint = Vector3{5, 0, 5};
    rig.aim->RunApplyStage(rig.state, -1.0f);
    EXPECT_LT(Turn(rig.state.BaseOrientation, Quaternion::Euler(0.0f, 30.0f, 0.0f)), 1e-4f);
}

// The composition point is held in angle: the target's yaw about up is the angle at which the
// screen fraction x is seen across the horizontal field, its pitch (positive below the view axis)
// the angle of y across the vertical one. Where the camera does not pitch, or the point is on the vertical
// centre line, that is also exactly where a pinhole camera shows the target.
TEST_F(ComposerTest, ZeroZonesAndDampingHoldTheTargetAtTheScreenPointEveryFrame)
{
    const struct
    {
        Vector2 point;
        bool rising;   // the target climbs, so the camera pitches
        bool onScreen; // the pinhole projection must match too
    } cases[] = {{{0.5f, 0.5f}, true, true},  {{0.5f, 0.75f}, true, true}, {{0.5f, 0.1f}, true, true},
                 {{0.3f, 0.5f}, false, true}, {{0.9f, 0.5f}, false, true}, {{0.3f, 0.7f}, true, false},
                 {{0.8f, 0.2f}, true, false}};
    for (const auto& c : cases)
    {
        Rig rig = NewRig();
        ASSERT_NE(rig.aim, nullptr);
        NoZones(rig.aim);
        rig.aim->m_ScreenX = c.point.x;
        rig.aim->m_ScreenY = c.point.y;
        rig.state.BasePosition = Vector3{0, 1, -3};
        const double tanHalfV = std::tan(rig.state.Lens.FieldOfView * kPi / 360.0);
        const double tanHalfH = tanHalfV * rig.state.Lens.get_Aspect();
        const double yaw = std::atan((2.0 * c.point.x - 1.0) * tanHalfH) * 180.0 / kPi;
        const double pitch = std::atan((2.0 * c.point.y - 1.0) * tanHalfV) * 180.0 / kPi;
        for (int frame = 0; frame < 12; ++frame)
        {
            const float height = c.rising ? 1.0f + 0.3f * frame : 1.0f;
            rig.target->set_position(Vector3{3.0f * std::sin(frame * 0.7f), height, 8.0f + frame});
            rig.state.BasePosition = rig.state.BasePosition + Vector3{0.2f, 0.0f, 0.1f};
            Step(rig, frame == 0 ? -1.0f : 1.0f / 60.0f);
            const std::string label = std::to_string(c.point.x) + "," + std::to_string(c.point.y) +
                                      " frame " + std::to_string(frame);
            const Vector2 seenAngles = Vevazuraduz::VectorHelpers::GetPitchYawToTarget(
                rig.state.BaseOrientation, rig.aim->get_TrackedPoint() - rig.state.get_AdjustedPosition(),
                rig.state.UpVector);
            EXPECT_NEAR(seenAngles.y, yaw, 0.01) << label;
            EXPECT_NEAR(seenAngles.x, pitch, 0.01) << label;
            const Vector3 seen = Seen(rig);
            EXPECT_GT(seen.z, 0.0f) << label;
            if (c.onScreen)
            {
                EXPECT_NEAR(seen.x, c.point.x, 1e-4f) << label;
                EXPECT_NEAR(seen.y, c.point.y, 1e-4f) << label;
            }
        }
    }
}

// A reset frame turns at once to the angular centre of the dead zone: the mean of the angles at
// which its two edges are seen (the screen point itself when the zone has no width).
TEST_F(ComposerTest, AResetFrameCentresTheTargetInTheDeadZoneWhateverTheDamping)
{
    const struct
    {
        float screenX, deadWidth;
    } cases[] = {{0.4f, 0.3f}, {0.4f, 0.0f}, {0.7f, 0.5f}};
    for (const auto& c : cases)
    {
        Rig rig = NewRig();
        ASSERT_NE(rig.aim, nullptr);
        rig.aim->m_DeadZoneWidth = c.deadWidth;
        rig.aim->m_HorizontalDamping = rig.aim->m_VerticalDamping = 20.0f;
        rig.aim->m_ScreenX = c.screenX;
        rig.target->set_position(Vector3{-6, 0, 2});
        Step(rig, -1.0f);
        const double tanHalfH =
            std::tan(rig.state.Lens.FieldOfView * kPi / 360.0) * rig.state.Lens.get_Aspect();
        const auto edge = [&](double x) { return std::atan((2.0 * x - 1.0) * tanHalfH) * 180.0 / kPi; };
        const double yaw = (edge(c.screenX - c.deadWidth / 2.0) + edge(c.screenX + c.deadWidth / 2.0)) / 2.0;
        const Vector2 seen = Vevazuraduz::VectorHelpers::GetPitchYawToTarget(
            rig.state.BaseOrientation, rig.aim->get_TrackedPoint(), rig.state.UpVector);
        EXPECT_NEAR(seen.y, yaw, 0.01) << c.screenX << " " << c.deadWidth;
        EXPECT_NEAR(seen.x, 0.0, 0.01) << c.screenX << " " << c.deadWidth;
        if (c.deadWidth == 0.0f)
        {
            EXPECT_NEAR(Seen(rig).x, c.screenX, 1e-4f);
        }
    }
}

TEST_F(ComposerTest, AJumpOutOfTheSoftZoneLandsOnItsEdgeAtOnceThenDamps)
{
    // Soft zone 0.4 wide around the centre: its edges are at 0.3 and 0.7.
    const struct
    {
        float jumpX;
        float edge;
    } cases[] = {{6.0f, 0.7f}, {-6.0f, 0.3f}};
    for (const auto& c : cases)
    {
        Rig rig = NewRig();
        ASSERT_NE(rig.aim, nullptr);
        rig.aim->m_SoftZoneWidth = 0.4f;
        rig.aim->m_HorizontalDamping = 20.0f;
        rig.target->set_position(Vector3{0, 0, 10});
        Step(rig, -1.0f);
        ASSERT_NEAR(Seen(rig).x, 0.5f, 1e-4f);
        rig.target->set_position(Vector3{c.jumpX, 0, 10});
        EXPECT_GT(std::fabs(Project(rig.state, rig.target->get_position()).x - 0.5f), 0.3f)
            << "out of the zone";
        // A paused frame damps nothing: the target lands exactly on the edge.
        Step(rig, 0.0f);
        EXPECT_NEAR(Seen(rig).x, c.edge, 1e-4f) << c.jumpX;
        EXPECT_NEAR(Seen(rig).y, 0.5f, 1e-4f) << c.jumpX;
        // A running frame after a further jump: on the edge less one damped step towards the centre.
        rig.target->set_position(Vector3{c.jumpX * 2.0f, 0, 10});
        Step(rig, 1.0f / 60.0f);
        EXPECT_LT(std::fabs(Seen(rig).x - 0.5f), std::fabs(c.edge - 0.5f) + 1e-5f) << c.jumpX;
        EXPECT_NEAR(Seen(rig).x, c.edge, 2e-3f) << c.jumpX;
        // Inside the soft zone it moves towards the centre at the damping rate: a little, not all.
        const float before = std::fabs(Seen(rig).x - 0.5f);
        Step(rig, 1.0f / 60.0f);
        const float after = std::fabs(Seen(rig).x - 0.5f);
        EXPECT_LT(after, before - 1e-5f) << c.jumpX;
        EXPECT_GT(after, 0.5f * before) << c.jumpX;
    }
}

TEST_F(ComposerTest, ATargetInsideTheDeadZoneTurnsNothing)
{
    // Dead zone 0.4 by 0.4 around the centre, no damping: targets seen within it keep the camera's
    // orientation; one beyond the zone's right edge is brought back to that edge.
    const struct
    {
        Vector3 position;
        bool turns;
    } cases[] = {
        {{1.5f, 0, 10}, false}, {{0, -1.0f, 10}, false}, {{-1.0f, 0.8f, 10}, false}, {{4.0f, 0, 10}, true}};
    for (const auto& c : cases)
    {
        Rig rig = NewRig();
        ASSERT_NE(rig.aim, nullptr);
        NoZones(rig.aim);
        rig.aim->m_DeadZoneWidth = rig.aim->m_DeadZoneHeight = 0.4f;
        rig.target->set_position(Vector3{0, 0, 10});
        Step(rig, -1.0f);
        const Quaternion before = rig.state.BaseOrientation;
        rig.target->set_position(c.position);
        Step(rig, 1.0f / 60.0f);
        const std::string label = std::to_string(c.position.x) + "," + std::to_string(c.position.y);
        if (c.turns)
        {
            EXPECT_GT(Turn(rig.state.BaseOrientation, before), 0.1f) << label;
            EXPECT_NEAR(Seen(rig).x, 0.7f, 1e-4f) << label;
        }
        else
        {
            EXPECT_LT(Turn(rig.state.BaseOrientation, before), 1e-3f) << label;
        }
    }
}

TEST_F(ComposerTest, ATargetAtTheCameraKeepsLastFramesOrientation)
{
    Rig rig = NewRig();
    ASSERT_NE(rig.aim, nullptr);
    NoZones(rig.aim);
    rig.target->set_position(Vector3{5, 0, 5});
    Step(rig, -1.0f);
    const Quaternion aimed = rig.state.BaseOrientation;
    ASSERT_GT(Turn(aimed, Quaternion::get_identity()), 10.0f);

    // History: the state gets the previous orientation back whatever it held.
    rig.target->set_position(Vector3{0, 0, 0.00005f});
    rig.state.BaseOrientation = Quaternion::Euler(0.0f, -70.0f, 0.0f);
    Step(rig, 1.0f / 60.0f);
    EXPECT_LT(Turn(rig.state.BaseOrientation, aimed), 1e-4f);

    // A reset frame leaves the state untouched.
    const Quaternion untouched = Quaternion::Euler(10.0f, 20.0f, 0.0f);
    rig.state.BaseOrientation = untouched;
    Step(rig, -1.0f);
    EXPECT_LT(Turn(rig.state.BaseOrientation, untouched), 1e-4f);
}

TEST_F(ComposerTest, ATargetStraightAboveOrBelowStopsThePitchADegreeShort)
{
    const struct
    {
        Vector3 position;
        bool above;
    } cases[] = {{{0, 10, 0}, true}, {{0, -10, 0}, false}, {{0, 10, 0.01f}, true}};
    for (const auto& c : cases)
    {
        for (float deltaTime : {-1.0f, 1.0f / 60.0f})
        {
            Rig rig = NewRig();
            ASSERT_NE(rig.aim, nullptr);
            NoZones(rig.aim);
            rig.target->set_position(Vector3{0, 0, 10});
            Step(rig, -1.0f);
            rig.target->set_position(c.position);
            Step(rig, deltaTime);
            const float fromUp = AngleFromUp(rig.state.BaseOrientation);
            const std::string label = std::to_string(c.position.y) + " dt " + std::to_string(deltaTime);
            if (c.above)
            {
                EXPECT_GE(fromUp, 1.0f - 1e-3f) << label;
                EXPECT_LT(fromUp, 60.0f) << label << ": still turned towards the target";
            }
            else
            {
                EXPECT_LE(fromUp, 179.0f + 1e-3f) << label;
                EXPECT_GT(fromUp, 120.0f) << label << ": still turned towards the target";
            }
        }
    }
}

TEST_F(ComposerTest, AnOrthographicLensTakesItsFieldFromTheSizeAtTheTargetsDistance)
{
    // Screen y 0.8 (measured downwards) puts the target at atan(0.6 · size / distance) below the
    // view axis.
    const struct
    {
        float size;
        float distance;
    } cases[] = {{5.0f, 10.0f}, {5.0f, 20.0f}, {2.0f, 4.0f}};
    for (const auto& c : cases)
    {
        Rig rig = NewRig();
        ASSERT_NE(rig.aim, nullptr);
        NoZones(rig.aim);
        rig.aim->m_ScreenY = 0.8f;
        rig.state.Lens.Orthographic = true;
        rig.state.Lens.OrthographicSize = c.size;
        rig.target->set_position(Vector3{0, 0, c.distance});
        Step(rig, -1.0f);
        const Vector3 local = Quaternion::Inverse(rig.state.BaseOrientation) * rig.target->get_position();
        const double expected = -std::atan(0.6 * c.size / c.distance);
        EXPECT_NEAR(std::atan2(local.y, local.z), expected, 1e-4) << c.size << " at " << c.distance;
        EXPECT_NEAR(local.x, 0.0f, 1e-4f);
    }
}

TEST_F(ComposerTest, TheZoneRectanglesSettersKeepTheZonesConsistent)
{
    Rig rig = NewRig();
    ASSERT_NE(rig.aim, nullptr);
    Composer* c = rig.aim;
    c->m_DeadZoneWidth = 0.2f;
    c->m_DeadZoneHeight = 0.1f;
    Rect dead = c->get_DeadZoneRect();
    EXPECT_NEAR(dead.get_x(), 0.4f, 1e-6f);
    EXPECT_NEAR(dead.get_y(), 0.45f, 1e-6f);
    EXPECT_NEAR(dead.get_width(), 0.2f, 1e-6f);

    const struct
    {
        Rect rect;
        float deadW, screenX, softW;
    } deadCases[] = {
        {Rect{0.1f, 0.2f, 0.4f, 0.2f}, 0.4f, 0.3f, 0.8f},  // inside the soft zone
        {Rect{0.0f, 0.0f, 0.9f, 0.3f}, 0.9f, 0.45f, 0.9f}, // wider: the soft zone widens
        {Rect{0.8f, 0.0f, 1.5f, 0.3f}, 1.0f, 1.0f, 1.0f},  // clamped to the screen
    };
    for (const auto& d : deadCases)
    {
        c->m_SoftZoneWidth = 0.8f;
        c->set_DeadZoneRect(d.rect);
        EXPECT_NEAR(c->m_DeadZoneWidth, d.deadW, 1e-6f) << d.rect.get_width();
        EXPECT_NEAR(c->m_ScreenX, d.screenX, 1e-6f) << d.rect.get_width();
        EXPECT_NEAR(c->m_SoftZoneWidth, d.softW, 1e-6f) << d.rect.get_width();
    }

    c->m_ScreenX = 0.5f;
    c->m_ScreenY = 0.5f;
    c->m_DeadZoneWidth = 0.4f;
    c->m_DeadZoneHeight = 0.2f;
    const struct
    {
        Rect rect;
        float softW, deadW, biasX;
    } softCases[] = {
        {Rect{0.1f, 0.1f, 0.8f, 0.8f}, 0.8f, 0.4f, 0.0f},           // centred: no bias
        {Rect{0.2f, 0.1f, 0.8f, 0.8f}, 0.8f, 0.4f, 0.25f},          // shifted 0.1 of a free 0.4
        {Rect{0.45f, 0.1f, 0.1f, 0.8f}, 0.1f, 0.1f, 0.0f},          // narrower: the dead zone narrows, bias 0
        {Rect{-1.5f, 0.1f, 2.5f, 0.8f}, 2.0f, 0.1f, -0.75f / 1.9f}, // clamped width
        {Rect{-2.5f, 0.1f, 2.5f, 0.8f}, 2.0f, 0.1f, -0.5f},         // bias clamped
    };
    for (const auto& s : softCases)
    {
        c->set_SoftGuideRect(s.rect);
        EXPECT_NEAR(c->m_SoftZoneWidth, s.softW, 1e-6f) << s.rect.get_x() << " " << s.rect.get_width();
        EXPECT_NEAR(c->m_DeadZoneWidth, s.deadW, 1e-6f) << s.rect.get_x() << " " << s.rect.get_width();
        EXPECT_NEAR(c->m_BiasX, s.biasX, 1e-5f) << s.rect.get_x() << " " << s.rect.get_width();
    }
    // The getter gives back what the setter took while the bias is within range.
    c->m_SoftZoneWidth = 0.8f;
    c->m_DeadZoneWidth = 0.4f;
    c->set_SoftGuideRect(Rect{0.15f, 0.1f, 0.8f, 0.8f});
    EXPECT_NEAR(c->get_SoftGuideRect().get_x(), 0.15f, 1e-6f);
}

TEST_F(ComposerTest, TheOffsetIsInTheTargetsFrameAndPrepareReplacesTheLookAtPoint)
{
    Rig rig = NewRig();
    ASSERT_NE(rig.aim, nullptr);
    rig.aim->m_TrackedObjectOffset = Vector3{1, 0, 0};
    rig.target->set_position(Vector3{0, 0, 10});
    rig.target->set_rotation(Quaternion::Euler(0.0f, 90.0f, 0.0f));
    rig.state.LookAtPoint = rig.target->get_position();
    rig.aim->RunPrepareState(rig.state);
    EXPECT_LT(Distance(rig.state.LookAtPoint, Vector3{0, 0, 9}), 1e-4f);
    EXPECT_LT(Distance(rig.aim->get_TrackedPoint(), Vector3{0, 0, 9}), 1e-4f);

    // A state without a look-at point keeps it.
    CameraState none = CameraState::get_Default();
    ASSERT_FALSE(none.get_HasLookAtPoint());
    rig.aim->RunPrepareState(none);
    EXPECT_FALSE(none.get_HasLookAtPoint());
}

// The tracked point is a virtual member: the prepare pass uses a subclass's
// replacement, while the composer's own one adds the offset.
TEST_F(ComposerTest, APrepassCallsTheTrackedPointOfTheComposersClass)
{
    StageTestCamera* camera = Add<StageTestCamera>(*NewGameObject("Camera"));
    ASSERT_NE(camera, nullptr);
    camera->m_TestState = CameraState::get_Default();
    auto* raised = AddUnder<RaisedComposer>(camera, "Pipeline");
    ASSERT_NE(raised, nullptr);
    Transform* target = NewTransform("Subject");
    camera->set_LookAt(target);
    raised->m_TrackedObjectOffset = Vector3{5, 0, 0};
    CameraState state = CameraState::get_Default();
    state.LookAtPoint = Vector3{0, 0, 10};
    raised->RunPrepareState(state);
    EXPECT_EQ(raised->m_Calls, 1);
    EXPECT_LT(Distance(state.LookAtPoint, Vector3{0, 1, 10}), 1e-6f);
    // Called directly, the member also goes through the slot.
    EXPECT_LT(Distance(raised->ComputeTrackedPoint(Vector3{1, 1, 1}), Vector3{1, 2, 1}), 1e-6f);
    EXPECT_EQ(raised->m_Calls, 2);
}

TEST_F(ComposerTest, LookAheadLeadsAMovingTargetAndAWarpMovesTheHistoryWithIt)
{
    // Two composers see the same target path; the second's target jumps by (0, 0, 10) half way
    // and is reported warped. Its tracked point must stay the first's plus the jump.
    Rig plain = NewRig();
    Rig warped = NewRig();
    ASSERT_NE(plain.aim, nullptr);
    ASSERT_NE(warped.aim, nullptr);
    for (Rig* rig : {&plain, &warped})
    {
        rig->aim->m_LookaheadTime = 0.5f;
        rig->aim->m_LookaheadSmoothing = 3.0f;
    }
    const Vector3 jump{0, 0, 10};
    for (int frame = 0; frame < 40; ++frame)
    {
        RunFrame(1.0 / 60.0);
        const Vector3 path{frame * 0.1f, 0, 20};
        plain.target->set_position(path);
        warped.target->set_position(frame >= 20 ? path + jump : path);
        if (frame == 20)
            warped.aim->RunOnTargetWarped(warped.target, jump);
        const float deltaTime = frame == 0 ? -1.0f : 1.0f / 60.0f;
        Step(plain, deltaTime);
        Step(warped, deltaTime);
        const Vector3 expected =
            frame >= 20 ? plain.aim->get_TrackedPoint() + jump : plain.aim->get_TrackedPoint();
        EXPECT_LT(Distance(warped.aim->get_TrackedPoint(), expected), 1e-3f) << frame;
    }
    // Moving along +x at 6 units a second, the point aimed at is ahead of the target.
    EXPECT_GT(plain.aim->get_TrackedPoint().x, plain.target->get_position().x + 1.0f);
    EXPECT_NEAR(plain.aim->get_TrackedPoint().y, 0.0f, 1e-3f);
}

TEST_F(ComposerTest, DestroyingAComposerReleasesItsPredictor)
{
    Rig rig = NewRig();
    ASSERT_NE(rig.aim, nullptr);
    Step(rig, -1.0f);
    ASSERT_TRUE(rig.aim->HasPredictor());
    const std::size_t held = Composer::PredictorCount();
    RazezAraruz::Object::DestroyImmediate(rig.aim);
    EXPECT_EQ(Composer::PredictorCount(), held - 1);
}
} // namespace
} // namespace enginetests

namespace enginetests
{
namespace
{
class ComposerBrainTest : public ComposerTest
{
public:
    ::GameObject* NewObject(const char* name) { return NewGameObject(name); }
    RazezAraruz::GameObject* WrapperOf(::GameObject* native) { return Wrapper(native); }
    template <class T>
    T* AddTo(::GameObject& object)
    {
        return Add<T>(object);
    }
    void Frame(double seconds) { RunFrame(seconds); }

protected:
    void TearDown() override
    {
        // The script records of what the camera and the brain add themselves.
        for (scripting::ClassRecord* klass :
             {Vevazuraduz::PipelineHost::ManagedClass(), Vevazuraduz::Transposer::ManagedClass(),
              Composer::ManagedClass(), Vevazuraduz::ScreenTextHost::ManagedClass()})
            Track(static_cast<::Object*>(FindMonoScriptByClass(klass)));
        ComposerTest::TearDown();
    }
};

// Where the engine camera shows a world point: its own world-to-clip matrix, x from the left and y
// from the bottom of the viewport.
Vector2 EngineViewport(::Camera& camera, Vector3 p)
{
    const Matrix4x4f& m = camera.GetWorldToClipMatrix();
    float clip[4];
    for (int row = 0; row < 4; ++row)
        clip[row] = m.Get(row, 0) * p.x + m.Get(row, 1) * p.y + m.Get(row, 2) * p.z + m.Get(row, 3);
    return Vector2{0.5f + 0.5f * clip[0] / clip[3], 0.5f + 0.5f * clip[1] / clip[3]};
}

// The whole path: a brain on an engine camera and a standard camera following a runner with a
// damped transposer and a composer without zones or damping; in every frame the engine camera shows
// the runner at the composer's point (its y measured downwards, so the viewport's 1 - y). Returns
// the worst distance on screen and how far the camera lagged behind the runner's offset point.
struct BrainRun
{
    float worstX = 0, worstY = 0, lag = 0;
    bool made = false;
};
// Where the runner is at a frame: a weave along x (the first test's), or the camera sample's runner,
// which moves 1.5 units a second along x from (-4, 0.5, 0) (Samples.LapRunner, speed 1.5).
Vector3 WeavingRunner(int frame)
{
    return Vector3{-4.0f + 0.1f * frame, 0.5f, 0.3f * std::sin(frame * 0.2f)};
}
Vector3 SampleRunner(int frame)
{
    return Vector3{-4.0f + 1.5f * static_cast<float>(frame + 1) / 60.0f, 0.5f, 0.0f};
}

BrainRun RunThroughBrain(ComposerBrainTest& test, Vector2 point, int frames,
                         Vector3 (*runnerAt)(int) = &WeavingRunner)
{
    BrainRun run;
    ::GameObject* brainObject = test.NewObject("Brain");
    RazezAraruz::Camera* output = test.WrapperOf(brainObject)->AddComponent<RazezAraruz::Camera>();
    auto* brain = test.AddTo<Vevazuraduz::RedarudizedAdude>(*brainObject);
    auto* camera = test.AddTo<Vevazuraduz::VevazuraduzVirtualCamera>(*test.NewObject("Follow"));
    if (brain == nullptr || output == nullptr || camera == nullptr)
        return run;
    brain->m_UpdateMode = Vevazuraduz::BrainUpdateMode::LateUpdate;
    Transform* runner = test.WrapperOf(test.NewObject("Runner"))->get_transform();
    runner->set_position(Vector3{-4, 0.5f, 0});
    camera->set_Follow(runner);
    camera->set_LookAt(runner);
    auto* body = camera->AddPipelineComponentOf<Vevazuraduz::Transposer>();
    auto* aim = camera->AddPipelineComponentOf<Composer>();
    if (body == nullptr || aim == nullptr)
        return run;
    run.made = true;
    body->m_OffsetFromTarget = Vector3{0, 2, -6};
    aim->m_DeadZoneWidth = aim->m_DeadZoneHeight = 0.0f;
    aim->m_HorizontalDamping = aim->m_VerticalDamping = 0.0f;
    aim->m_ScreenX = point.x;
    aim->m_ScreenY = point.y;
    ::Camera& engineCamera = *static_cast<::Camera*>(NativePtrFromManagedObject(output));
    for (int frame = 0; frame < frames; ++frame)
    {
        runner->set_position(runnerAt(frame));
        test.Frame(1.0 / 60.0);
        const Vector2 seen = EngineViewport(engineCamera, runner->get_position());
        run.worstX = std::fmax(run.worstX, std::fabs(seen.x - point.x));
        run.worstY = std::fmax(run.worstY, std::fabs(seen.y - (1.0f - point.y)));
    }
    run.lag = Distance(camera->State().BasePosition, runner->get_position() + Vector3{0, 2, -6});
    RazezAraruz::Object::DestroyImmediate(test.WrapperOf(brainObject));
    RazezAraruz::Object::DestroyImmediate(camera->get_gameObject());
    RazezAraruz::Object::DestroyImmediate(runner->get_gameObject());
    return run;
}

class ComposerBrainWarmUp : public WarmUpRun<ComposerBrainTest>
{
protected:
    void Exercise() override
    {
        LogCapture capture;
        (void)RunThroughBrain(*this, Vector2{0.5f, 0.5f}, 3);
    }
};
void WarmUpComposerBrain()
{
    ComposerBrainWarmUp warm;
    warm.Run();
}
[[maybe_unused]] const bool g_ComposerBrainWarmUp = AddTestWarmUp(&WarmUpComposerBrain);

TEST_F(ComposerBrainTest, ZeroZonesKeepTheRunnerAtTheComposersPointInTheEngineCamera)
{
    // On the vertical centre line the hold is exact on screen whatever the camera's pitch (off it,
    // the composer holds the angles, which a pitched camera shows a little off the point).
    const Vector2 points[] = {{0.5f, 0.5f}, {0.5f, 0.3f}, {0.5f, 0.7f}};
    for (const Vector2 point : points)
    {
        SCOPED_TRACE(std::to_string(point.y));
        LogCapture capture;
        const BrainRun run = RunThroughBrain(*this, point, 60);
        ASSERT_TRUE(run.made);
        EXPECT_LT(run.worstX, 1e-4f);
        EXPECT_LT(run.worstY, 1e-4f);
        // The camera lagged behind the runner (damped), so the aim did turn.
        EXPECT_GT(run.lag, 1e-3f);
    }
}

// The camera sample's runner over the sample's 600 frames, seen by a camera with the sample's follow
// body and zero zones and damping: held at the composer's point in every frame.
TEST_F(ComposerBrainTest, ZeroZonesHoldTheSamplesRunnerEveryFrameOfTheSample)
{
    const Vector2 points[] = {{0.5f, 0.5f}, {0.5f, 0.25f}, {0.5f, 0.8f}};
    for (const Vector2 point : points)
    {
        SCOPED_TRACE(std::to_string(point.y));
        LogCapture capture;
        const BrainRun run = RunThroughBrain(*this, point, 600, &SampleRunner);
        ASSERT_TRUE(run.made);
        EXPECT_LT(run.worstX, 1e-4f);
        EXPECT_LT(run.worstY, 1e-4f);
        EXPECT_GT(run.lag, 1e-3f);
    }
}
} // namespace
} // namespace enginetests

SCRIPTING_CLASS(enginetests::RaisedComposer, "ExportFixture", "RaisedComposer",
                enginetests::kExportTestAssembly)
{
    using namespace enginetests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Pipeline/Tests/RaisedComposer.members.inc"
}
