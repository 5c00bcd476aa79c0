// The vector and rotation helpers: angles exact at 0 and 180 and signed by the reference normal, the
// up-respecting interpolation keeping the horizon level (and falling back when looking along up),
// pitch and yaw applied and recovered, the 2-D segment parameter, the Bezier derivative against a
// finite difference, and the rectangle inflation. Rotations go through the engine's bindings.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "Managed/Vevazuraduz/Utilities/VectorHelpers.h"
#include "Tests/Engine/EngineTestEnvironment.h"

namespace enginetests
{
namespace
{
using Vevazuraduz::Quaternion;
using Vevazuraduz::Rect;
using Vevazuraduz::Vector2;
using Vevazuraduz::Vector3;
using Vevazuraduz::VectorHelpers;

class VectorHelpersTest : public DomainTest
{
};

struct AngleCase
{
    Vector3 from;
    Vector3 to;
    Vector3 normal;
    float unsignedAngle;
    float signedAngle;
};

TEST_F(VectorHelpersTest, AnglesAreExactAtTheEndsAndSignedByTheNormal)
{
    const std::vector<AngleCase> cases = {
        {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, 180.0f, 180.0f},
        {{1, 0, 0}, {1, 0, 0}, {0, 1, 0}, 0.0f, 0.0f},
        {{3, 0, 0}, {3, 0, 0}, {0, 1, 0}, 0.0f, 0.0f},
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}, 90.0f, -90.0f},
        {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}, 90.0f, 90.0f},
        // A zero dot product with the normal counts as positive.
        {{1, 0, 0}, {0, 0, 1}, {1, 0, 0}, 90.0f, 90.0f},
        {{1, 0, 0}, {1, 1, 0}, {0, 0, 1}, 45.0f, 45.0f},
    };
    for (const AngleCase& c : cases)
    {
        EXPECT_NEAR(VectorHelpers::AngleBetween(c.from, c.to), c.unsignedAngle, 1e-4f);
        EXPECT_NEAR(VectorHelpers::SignedAngle(c.from, c.to, c.normal), c.signedAngle, 1e-4f);
    }
    // Nearly parallel vectors keep a small, non-zero angle (the atan2 form).
    const float tiny = VectorHelpers::AngleBetween(Vector3{1, 0, 0}, Vector3{1, 1e-4f, 0});
    EXPECT_GT(tiny, 0.0f);
    EXPECT_NEAR(tiny, 1e-4f * 57.29578f, 1e-6f);
}

TEST_F(VectorHelpersTest, UpRespectingSlerpKeepsTheHorizonLevel)
{
    const Vector3 up{0, 1, 0};
    const Quaternion a = Quaternion::Euler(30.0f, 0.0f, 0.0f);
    const Quaternion b = Quaternion::Euler(-20.0f, 120.0f, 0.0f);
    for (float t : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f})
    {
        const Quaternion q = VectorHelpers::UpRespectingSlerp(a, b, t, up);
        // The camera's right axis stays horizontal: no roll during the blend.
        const Vector3 right = q * Vector3{1, 0, 0};
        EXPECT_NEAR(right.y, 0.0f, 1e-5f) << "t " << t;
    }
    EXPECT_NEAR(RazezAraruz::Quaternion::Angle(VectorHelpers::UpRespectingSlerp(a, b, 0.0f, up), a), 0.0f,
                0.05f);
    EXPECT_NEAR(RazezAraruz::Quaternion::Angle(VectorHelpers::UpRespectingSlerp(a, b, 1.0f, up), b), 0.0f,
                0.05f);
    // t is clamped.
    EXPECT_NEAR(RazezAraruz::Quaternion::Angle(VectorHelpers::UpRespectingSlerp(a, b, 3.0f, up), b), 0.0f,
                0.05f);
}

TEST_F(VectorHelpersTest, UpRespectingSlerpLookingStraightDownFallsBackToSlerp)
{
    const Vector3 up{0, 1, 0};
    const Quaternion a = Quaternion::Euler(90.0f, 0.0f, 0.0f);
    const Quaternion b = Quaternion::Euler(90.0f, 80.0f, 0.0f);
    for (float t : {0.2f, 0.5f, 0.9f})
    {
        const Quaternion expected = RazezAraruz::math::Slerp(a, b, t);
        const Quaternion q = VectorHelpers::UpRespectingSlerp(a, b, t, up);
        EXPECT_TRUE(q.Equals(expected)) << "t " << t;
    }
}

TEST_F(VectorHelpersTest, UpRespectingVectorSlerpTurnsDirectionAndLerpsLength)
{
    const Vector3 up{0, 1, 0};
    const Vector3 r = VectorHelpers::UpRespectingVectorSlerp(Vector3{2, 0, 0}, Vector3{0, 0, 4}, 0.5f, up);
    EXPECT_NEAR(r.get_magnitude(), 3.0f, 1e-4f);
    EXPECT_NEAR(VectorHelpers::AngleBetween(r, Vector3{1, 0, 1}), 0.0f, 0.05f);
    // A vector shorter than 0.0001 gives the plain linear interpolation.
    const Vector3 l = VectorHelpers::UpRespectingVectorSlerp(Vector3{0, 0, 0}, Vector3{0, 0, 4}, 0.25f, up);
    EXPECT_TRUE(l.Equals(Vector3{0, 0, 1}));
}

TEST_F(VectorHelpersTest, PitchYawToTargetRecoversWhatApplyPitchYawTurned)
{
    const Vector3 up{0, 1, 0};
    struct Case
    {
        Quaternion start;
        Vector2 pitchYaw;
    };
    const std::vector<Case> cases = {
        {Quaternion::get_identity(), {10.0f, 30.0f}},
        {Quaternion::get_identity(), {-35.0f, -120.0f}},
        {Quaternion::Euler(0.0f, 45.0f, 0.0f), {20.0f, 60.0f}},
        {Quaternion::Euler(15.0f, -70.0f, 0.0f), {5.0f, 170.0f}},
    };
    for (const Case& c : cases)
    {
        const Quaternion turned = VectorHelpers::ApplyPitchYaw(c.start, c.pitchYaw, up);
        const Vector3 direction = turned * Vector3{0, 0, 1};
        const Vector2 back = VectorHelpers::GetPitchYawToTarget(c.start, direction, up);
        // Turning the start by the recovered angles looks along the same direction.
        const Quaternion again = VectorHelpers::ApplyPitchYaw(c.start, back, up);
        EXPECT_NEAR(VectorHelpers::AngleBetween(again * Vector3{0, 0, 1}, direction), 0.0f, 0.05f)
            << c.pitchYaw.x << ", " << c.pitchYaw.y;
    }
    // From the identity the angles are recovered as given.
    const Vector2 back = VectorHelpers::GetPitchYawToTarget(
        Quaternion::get_identity(),
        VectorHelpers::ApplyPitchYaw(Quaternion::get_identity(), Vector2{10.0f, 30.0f}, up) *
            Vector3{0, 0, 1},
        up);
    EXPECT_NEAR(back.x, 10.0f, 0.01f);
    EXPECT_NEAR(back.y, 30.0f, 0.01f);
    const Vector2 zero = VectorHelpers::GetPitchYawToTarget(Quaternion::get_identity(), Vector3{0, 0, 0}, up);
    EXPECT_EQ(zero.x, 0.0f);
    EXPECT_EQ(zero.y, 0.0f);
}

TEST_F(VectorHelpersTest, PitchYawToTargetLookingAlongUpHasAYawReference)
{
    // Looking straight down: the yaw is measured from the engine's down projected onto the plane.
    const Vector3 up{0, 1, 0};
    const Quaternion down = Quaternion::Euler(90.0f, 0.0f, 0.0f);
    const Vector2 pitchYaw = VectorHelpers::GetPitchYawToTarget(down, Vector3{1, 0, 0}, up);
    EXPECT_TRUE(std::isfinite(pitchYaw.x) && std::isfinite(pitchYaw.y));
    const Quaternion turned = VectorHelpers::ApplyPitchYaw(down, pitchYaw, up);
    EXPECT_NEAR(VectorHelpers::AngleBetween(turned * Vector3{0, 0, 1}, Vector3{1, 0, 0}), 0.0f, 0.05f);
}

TEST_F(VectorHelpersTest, ClosestPointOnSegmentClampsAndRefusesShortSegments)
{
    struct Case
    {
        Vector2 p, s0, s1;
        float expected;
    };
    const std::vector<Case> cases = {
        {{5, 1}, {0, 0}, {4, 0}, 1.0f},      {{-3, 2}, {0, 0}, {4, 0}, 0.0f}, {{1, 7}, {0, 0}, {4, 0}, 0.25f},
        {{1, 1}, {0, 0}, {0.005f, 0}, 0.0f}, {{2, 2}, {1, 1}, {3, 3}, 0.5f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(VectorHelpers::ClosestPointOnSegment(c.p, c.s0, c.s1), c.expected, 1e-6f);
}

TEST_F(VectorHelpersTest, ScalarBezierTangentIsTheDerivative)
{
    const float p[4] = {0.5f, 2.0f, -1.0f, 3.0f};
    auto curve = [&](double t)
    {
        const double u = 1.0 - t;
        return u * u * u * p[0] + 3 * u * u * t * p[1] + 3 * u * t * t * p[2] + t * t * t * p[3];
    };
    for (double t : {0.1, 0.3, 0.5, 0.8})
    {
        const double h = 1e-5;
        const double numeric = (curve(t + h) - curve(t - h)) / (2 * h);
        EXPECT_NEAR(VectorHelpers::ScalarBezierTangent(static_cast<float>(t), p[0], p[1], p[2], p[3]),
                    numeric, 1e-3);
    }
    // t is clamped: beyond 1 the derivative is the one at 1.
    EXPECT_EQ(VectorHelpers::ScalarBezierTangent(4.0f, p[0], p[1], p[2], p[3]),
              VectorHelpers::ScalarBezierTangent(1.0f, p[0], p[1], p[2], p[3]));
}

TEST_F(VectorHelpersTest, SmallHelpers)
{
    EXPECT_TRUE(VectorHelpers::AbsComponents(Vector3{-1, 2, -3}).Equals(Vector3{1, 2, 3}));
    EXPECT_TRUE(VectorHelpers::ProjectOntoPlane(Vector3{1, 2, 3}, Vector3{0, 1, 0}).Equals(Vector3{1, 0, 3}));
    EXPECT_TRUE(VectorHelpers::AlmostZero(Vector3{0, 9e-5f, 0}));
    EXPECT_FALSE(VectorHelpers::AlmostZero(Vector3{0, 1e-4f, 0}));
    Rect r{};
    r.Construct(1, 2, 10, 20);
    const Rect inflated = VectorHelpers::InflateRect(r, Vector2{3, 4});
    EXPECT_EQ(inflated.get_xMin(), -2.0f);
    EXPECT_EQ(inflated.get_yMin(), -2.0f);
    EXPECT_EQ(inflated.get_width(), 16.0f);
    EXPECT_EQ(inflated.get_height(), 28.0f);
}
} // namespace
} // namespace enginetests
