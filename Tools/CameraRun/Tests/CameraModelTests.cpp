// The camera package's state blend and standard curves against the independent double-precision
// model: 10,000 random state pairs over every flag combination, look-at presence, lens kinds and
// weights, within 1e-4 in positions, lens and look-at points and 0.01 degrees in orientation; and
// the seven curves at 200 points each within 1e-4; the damping, the cosine noise channel and the
// composer's zone angles against the model's, which the model of a standard camera is made of; and
// the framing model's zones worked out by hand.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "Managed/Vevazuraduz/Components/Composer.h"
#include "Managed/Vevazuraduz/Core/BlendDefinition.h"
#include "Managed/Vevazuraduz/Core/CameraState.h"
#include "Managed/Vevazuraduz/Signals/NoiseSettings.h"
#include "Managed/Vevazuraduz/Utilities/Damper.h"
#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tools/CameraRun/CameraModel.h"

namespace enginetests
{
namespace
{
using Vevazuraduz::BlendHintFlags;
using Vevazuraduz::CameraState;
using Vevazuraduz::Quaternion;
using Vevazuraduz::Vector3;

[[maybe_unused]] const bool g_Metadata = AddMetadataWarmUp(Vevazuraduz::kVevazuraduzFileName);
[[maybe_unused]] const bool g_Curves = AddTestWarmUp([] { Vevazuraduz::StandardBlendCurve(1); });

class CameraModelTest : public DomainTest
{
protected:
    std::mt19937 m_Random{20270103u};
    double Uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(m_Random); }
    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_Random); }

    // A random state and its model twin (both from the same float values).
    void RandomState(CameraState& s, cameramodel::State& m)
    {
        s = CameraState::get_Default();
        s.Lens.FieldOfView = static_cast<float>(Below(4) == 0 ? 40.0 : Uniform(20, 90));
        s.Lens.NearClipPlane = static_cast<float>(Uniform(0.05, 1.0));
        s.Lens.FarClipPlane = static_cast<float>(Uniform(100, 5000));
        s.Lens.OrthographicSize = static_cast<float>(Uniform(1, 20));
        s.Lens.Orthographic = Below(5) == 0;
        s.BasePosition = Vector3{static_cast<float>(Uniform(-8, 8)), static_cast<float>(Uniform(0, 4)),
                                 static_cast<float>(Uniform(-8, 8))};
        s.PositionAdjustment =
            Below(3) == 0 ? Vector3{static_cast<float>(Uniform(-1, 1)), 0, static_cast<float>(Uniform(-1, 1))}
                          : Vector3{0, 0, 0};
        if (Below(4) != 0)
            s.LookAtPoint = Vector3{static_cast<float>(Uniform(-3, 3)), static_cast<float>(Uniform(0, 2)),
                                    static_cast<float>(Uniform(-3, 3))};
        const Vector3 aim =
            s.get_HasLookAtPoint() ? s.LookAtPoint - s.get_AdjustedPosition() : Vector3{0, 0, 1};
        Quaternion base = RazezAraruz::math::LookRotation(aim, Vector3{0, 1, 0});
        if (Below(2) == 0 || !s.get_HasLookAtPoint())
            base = Quaternion::Euler(static_cast<float>(Uniform(-60, 60)),
                                     static_cast<float>(Uniform(-180, 180)), 0);
        else
            base = base * Quaternion::Euler(static_cast<float>(Uniform(-5, 5)),
                                            static_cast<float>(Uniform(-5, 5)), 0);
        s.BaseOrientation = base;
        s.OrientationAdjustment = Below(3) == 0 ? Quaternion::Euler(static_cast<float>(Uniform(-3, 3)),
                                                                    static_cast<float>(Uniform(-3, 3)), 0)
                                                : Quaternion::get_identity();
        s.ShotScore = static_cast<float>(Uniform(0, 2));
        static const int kFlags[] = {1, 2, 4, 8, 16, 32};
        int flags = 0;
        for (int flag : kFlags)
            if (Below(6) == 0)
                flags |= flag;
        s.BlendFlags = static_cast<BlendHintFlags>(flags);

        m = cameramodel::State{};
        m.lens.fov = s.Lens.FieldOfView;
        m.lens.nearPlane = s.Lens.NearClipPlane;
        m.lens.farPlane = s.Lens.FarClipPlane;
        m.lens.orthoSize = s.Lens.OrthographicSize;
        m.lens.orthographic = s.Lens.Orthographic;
        m.hasLookAt = s.get_HasLookAtPoint();
        if (m.hasLookAt)
            m.lookAt = {s.LookAtPoint.x, s.LookAtPoint.y, s.LookAtPoint.z};
        m.position = {s.BasePosition.x, s.BasePosition.y, s.BasePosition.z};
        m.positionAdjustment = {s.PositionAdjustment.x, s.PositionAdjustment.y, s.PositionAdjustment.z};
        m.orientation =
            glm::dquat(s.BaseOrientation.w, s.BaseOrientation.x, s.BaseOrientation.y, s.BaseOrientation.z);
        m.orientationAdjustment = glm::dquat(s.OrientationAdjustment.w, s.OrientationAdjustment.x,
                                             s.OrientationAdjustment.y, s.OrientationAdjustment.z);
        m.flags = flags;
        m.score = s.ShotScore;
    }
};

// Blending on a sphere or cylinder between nearly opposite offsets from the look-at points has no
// well-conditioned answer (the arc's side flips with the last bit of the offsets, and the engine's
// vector slerp turns such pairs about a fixed perpendicular): such pairs are left out.
bool OrbitsNearlyOpposite(const CameraState& a, const CameraState& b)
{
    const int flags = static_cast<int>(a.BlendFlags) | static_cast<int>(b.BlendFlags);
    if ((flags & 12) == 0 || !a.get_HasLookAtPoint() || !b.get_HasLookAtPoint())
        return false;
    Vector3 offA = a.BasePosition - a.LookAtPoint;
    Vector3 offB = b.BasePosition - b.LookAtPoint;
    if ((flags & 8) != 0)
    {
        offA.y = 0;
        offB.y = 0;
    }
    const float la = offA.get_magnitude(), lb = offB.get_magnitude();
    return la < 1e-3f || lb < 1e-3f || Vector3::Dot(offA, offB) / (la * lb) < -0.9f;
}

double Distance(Vector3 v, glm::dvec3 m)
{
    return glm::length(glm::dvec3(v.x, v.y, v.z) - m);
}
double Angle(Quaternion q, glm::dquat m)
{
    const glm::dquat p(q.w, q.x, q.y, q.z);
    if (glm::dot(m, m) < 1e-12 || glm::dot(p, p) < 1e-12)
        return glm::dot(m, m) < 1e-12 && glm::dot(p, p) < 1e-12 ? 0.0 : 180.0;
    return cameramodel::AngleBetween(p, m);
}

TEST_F(CameraModelTest, RandomPairsAgreeWithTheModel)
{
    double worstPosition = 0, worstAngle = 0;
    for (int i = 0; i < 10000; ++i)
    {
        CameraState a, b;
        cameramodel::State ma, mb;
        RandomState(a, ma);
        do
            RandomState(b, mb);
        while (OrbitsNearlyOpposite(a, b));
        const double t = Below(10) == 0 ? static_cast<double>(Below(2)) : Uniform(0, 1);
        const CameraState r = CameraState::Lerp(a, b, static_cast<float>(t));
        const cameramodel::State m = cameramodel::Lerp(ma, mb, static_cast<float>(t));
        const std::string at = "pair " + std::to_string(i);
        ASSERT_EQ(static_cast<int>(r.BlendFlags), m.flags) << at;
        ASSERT_EQ(r.get_HasLookAtPoint(), m.hasLookAt) << at;
        ASSERT_NEAR(r.Lens.FieldOfView, m.lens.fov, 1e-4) << at;
        ASSERT_NEAR(r.Lens.NearClipPlane, m.lens.nearPlane, 1e-4) << at;
        ASSERT_NEAR(r.ShotScore, m.score, 1e-4) << at;
        const double position = std::max(Distance(r.BasePosition, m.position),
                                         Distance(r.PositionAdjustment, m.positionAdjustment));
        ASSERT_LE(position, 1e-4) << at << " flags " << static_cast<int>(a.BlendFlags) << " "
                                  << static_cast<int>(b.BlendFlags) << " look " << a.get_HasLookAtPoint()
                                  << b.get_HasLookAtPoint() << " t " << t << " base "
                                  << Distance(r.BasePosition, m.position) << " adj "
                                  << Distance(r.PositionAdjustment, m.positionAdjustment) << " offA "
                                  << Distance(a.BasePosition - a.LookAtPoint, glm::dvec3(0)) << " offB "
                                  << Distance(b.BasePosition - b.LookAtPoint, glm::dvec3(0)) << " dot "
                                  << Vector3::Dot(Vector3::Normalize(a.BasePosition - a.LookAtPoint),
                                                  Vector3::Normalize(b.BasePosition - b.LookAtPoint));
        if (m.hasLookAt)
        {
            ASSERT_LE(Distance(r.LookAtPoint, m.lookAt), 1e-4)
                << at << " fov " << a.Lens.FieldOfView << " " << b.Lens.FieldOfView << " -> "
                << r.Lens.FieldOfView << " / " << m.lens.fov << " flags " << static_cast<int>(a.BlendFlags)
                << " " << static_cast<int>(b.BlendFlags) << " look "
                << Distance(a.LookAtPoint, glm::dvec3(b.LookAtPoint.x, b.LookAtPoint.y, b.LookAtPoint.z))
                << " t " << t;
        }
        ASSERT_LE(Distance(r.UpVector, m.up), 1e-4) << at;
        const double angle = std::max(Angle(r.BaseOrientation, m.orientation),
                                      Angle(r.OrientationAdjustment, m.orientationAdjustment));
        ASSERT_LE(angle, 0.01) << at;
        worstPosition = std::max(worstPosition, position);
        worstAngle = std::max(worstAngle, angle);
    }
    RecordProperty("worst_position", std::to_string(worstPosition));
    RecordProperty("worst_angle", std::to_string(worstAngle));
}

TEST_F(CameraModelTest, StandardCurvesAgreeWithTheModel)
{
    for (int style = 1; style <= 7; ++style)
    {
        Vevazuraduz::BlendDefinition definition{};
        definition.Construct(static_cast<Vevazuraduz::BlendStyle>(style), 1.0f);
        RazezAraruz::AnimationCurve* curve = definition.get_BlendCurve();
        ASSERT_NE(curve, nullptr) << style;
        for (int k = 0; k <= 200; ++k)
        {
            const double t = k / 200.0;
            EXPECT_NEAR(curve->Evaluate(static_cast<float>(t)), cameramodel::StandardCurve(style, t), 1e-4)
                << "style " << style << " at " << t;
        }
        if (style == 7)
            curve->Finalize();
    }
}

TEST_F(CameraModelTest, DampingAndTheCosineChannelAgreeWithTheModel)
{
    // Damping times and steps around the limits (no damping, a paused frame) and within the range.
    const double dampTimes[] = {0.0, 0.00005, 0.1, 0.5, 1.0, 20.0};
    const double steps[] = {-1.0, 0.0, 0.00005, 1.0 / 60.0, 0.1, 2.0};
    const double corrections[] = {-30.0, -0.00005, 0.5, 7.25};
    for (double dampTime : dampTimes)
        for (double step : steps)
            for (double correction : corrections)
            {
                const float engine = Vevazuraduz::Damper::Damp(
                    static_cast<float>(correction), static_cast<float>(dampTime), static_cast<float>(step));
                EXPECT_NEAR(engine, cameramodel::Damp(correction, dampTime, step),
                            1e-4 * (1.0 + std::fabs(correction)))
                    << correction << " over " << dampTime << " in " << step;
            }

    Vevazuraduz::NoiseChannel channel{};
    channel.m_Constant = true;
    for (int i = 0; i < 2000; ++i)
    {
        channel.m_Frequency = static_cast<float>(Uniform(0.0, 5.0));
        channel.m_Amplitude = static_cast<float>(Uniform(-2.0, 2.0));
        const float time = static_cast<float>(Uniform(0.0, 20.0));
        const float offset = static_cast<float>(Uniform(-50.0, 50.0));
        EXPECT_NEAR(channel.Evaluate(time, offset),
                    cameramodel::CosineChannel(channel.m_Frequency, channel.m_Amplitude, offset, time), 1e-4)
            << channel.m_Frequency << " " << channel.m_Amplitude << " " << time << " " << offset;
    }
}

TEST_F(CameraModelTest, TheComposersZoneAnglesAgreeWithTheModel)
{
    // The composer turns a screen rectangle into fractions of the angular field through the inverse
    // projection; the model takes the angles from the field's tangent directly.
    for (int i = 0; i < 2000; ++i)
    {
        const double fovV = Uniform(5.0, 120.0);
        const double aspect = Uniform(0.5, 2.5);
        const double fovH = 2.0 * std::atan(std::tan(fovV * 3.14159265358979323846 / 360.0) * aspect) *
                            360.0 / (2.0 * 3.14159265358979323846);
        const float x = static_cast<float>(Uniform(0.0, 1.0)), y = static_cast<float>(Uniform(0.0, 1.0));
        const float width = static_cast<float>(Uniform(0.0, 1.0 - x)),
                    height = static_cast<float>(Uniform(0.0, 1.0 - y));
        RazezAraruz::Rect rect{};
        rect.Construct(x, y, width, height);
        const RazezAraruz::Rect angular = Vevazuraduz::Composer::ScreenRectToFov(
            rect, static_cast<float>(fovV), static_cast<float>(fovH), static_cast<float>(aspect));
        const std::string label = std::to_string(fovV) + " " + std::to_string(aspect);
        EXPECT_NEAR((angular.get_yMin() - 0.5) * fovV, cameramodel::ScreenFractionAngle(y, fovV), 0.01)
            << label;
        EXPECT_NEAR((angular.get_yMax() - 0.5) * fovV, cameramodel::ScreenFractionAngle(y + height, fovV),
                    0.01)
            << label;
        EXPECT_NEAR((angular.get_xMin() - 0.5) * fovH, cameramodel::ScreenFractionAngle(x, fovH), 0.01)
            << label;
        EXPECT_NEAR((angular.get_xMax() - 0.5) * fovH, cameramodel::ScreenFractionAngle(x + width, fovH),
                    0.01)
            << label;
    }
}
// The framing model's edge cases, each worked out by hand from the camera's view at the target's
// depth: a second step of 1/60 s after the reset frame that placed the camera behind the target.
TEST_F(CameraModelTest, TheFramingModelFollowsItsZones)
{
    const double kDt = 1.0 / 60.0;
    const double halfField = std::tan(30.0 * 3.14159265358979323846 / 180.0); // fov 60: tan 30 degrees
    // The share of a correction that one frame's damping of 1 s leaves applied.
    const double damped = 1.0 - std::pow(100.0, -kDt);
    struct Case
    {
        const char* name;
        double screenX, deadDepth;
        bool unlimited, orthographic;
        glm::dvec3 damping, jump; // the target's move after the reset frame
        glm::dvec3 expected;      // the camera's position after the second step
    };
    // The reset places the camera at target - 10 z with the target at the screen point; at depth 10
    // the half-height is 10 tan 30 (aspect 1), 5 when orthographic. Dead zone 0.1 (edge at 0.05 of the
    // screen from the point), soft zone 0.4 (edge at 0.2).
    const double h = 10.0 * halfField;
    const double dead = 2.0 * h * 0.05, soft = 2.0 * h * 0.2;
    const double move = 4.0 - dead, atOnce = (4.0 - soft) * move / (move + 1e-4);
    const Case cases[] = {
        {"centred reset", 0.5, 0, false, false, {1, 1, 1}, {0, 0, 0}, {0, 0, -10}},
        {"reset off centre", 0.75, 0, false, false, {1, 1, 1}, {0, 0, 0}, {-2.0 * h * 0.25, 0, -10}},
        {"within the depth dead zone", 0.5, 4, false, false, {0, 0, 0}, {0, 0, 1.9}, {0, 0, -10}},
        {"nearer, within it", 0.5, 4, false, false, {0, 0, 0}, {0, 0, -1.9}, {0, 0, -10}},
        {"beyond it", 0.5, 4, false, false, {0, 0, 0}, {0, 0, 5}, {0, 0, -7}},
        {"within the dead zone", 0.5, 100, false, false, {1, 1, 1}, {0.9 * dead, 0, 0}, {0, 0, -10}},
        {"past the soft zone",
         0.5,
         100,
         false,
         false,
         {1, 1, 1},
         {4, 0, 0},
         {atOnce + (move - atOnce) * damped, 0, -10}},
        {"unlimited soft zone", 0.5, 100, true, false, {1, 1, 1}, {4, 0, 0}, {move * damped, 0, -10}},
        {"undamped", 0.5, 100, false, false, {0, 0, 0}, {4, 0, 0}, {move, 0, -10}},
        {"orthographic", 0.5, 100, false, true, {0, 0, 0}, {4, 0, 0}, {4.0 - 2.0 * 5.0 * 0.05, 0, -10}},
        {"upwards", 0.5, 100, false, false, {0, 0, 0}, {0, 4, 0}, {0, move, -10}},
    };
    for (const Case& c : cases)
    {
        cameramodel::FramingFollow framing;
        framing.screenX = c.screenX;
        framing.deadDepth = c.deadDepth;
        framing.softWidth = framing.softHeight = 0.4;
        framing.unlimitedSoftZone = c.unlimited;
        framing.damping = c.damping;
        const glm::dquat ahead{1, 0, 0, 0};
        glm::dvec3 camera = framing.Step({0, 0, 0}, ahead, 60, 1, c.orthographic, 5, -1);
        if (glm::length(c.jump) > 0)
            camera = framing.Step(c.jump, ahead, 60, 1, c.orthographic, 5, kDt);
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(camera[axis], c.expected[axis], 1e-9) << c.name << " axis " << axis;
    }
}

TEST_F(CameraModelTest, TheFramingModelWorksInTheCamerasAxes)
{
    // Turned 90 degrees about up, the camera looks along +x: its right is -z, so a reset puts it
    // 10 behind along -x, and a screen point right of centre moves it towards +z.
    cameramodel::FramingFollow framing;
    framing.screenX = 0.75;
    const glm::dquat turned = cameramodel::AngleAxis(90, {0, 1, 0});
    const glm::dvec3 camera = framing.Step({2, 1, 3}, turned, 60, 2, false, 5, -1);
    const double halfWidth = 10.0 * std::tan(30.0 * 3.14159265358979323846 / 180.0) * 2.0;
    EXPECT_NEAR(camera.x, 2.0 - 10.0, 1e-9);
    EXPECT_NEAR(camera.y, 1.0, 1e-9);
    EXPECT_NEAR(camera.z, 3.0 + 2.0 * halfWidth * 0.25, 1e-9);
}
} // namespace
} // namespace enginetests
