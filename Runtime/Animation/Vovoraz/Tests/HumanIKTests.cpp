#include "Runtime/Animation/Vovoraz/HumanIK.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Animation/Vovoraz/Tests/VovorazPoseTestSupport.h"
#include "Runtime/Animation/Vovoraz/Xform.h"

using namespace vovoraz;
using namespace vovoraz_test;

namespace
{
constexpr float kPi = 3.14159265358979f;
constexpr float kDegree = kPi / 180.0f;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

float AngleBetween(const float3& a, const float3& b)
{
    return std::atan2(Length(Cross(a, b)), Dot(a, b));
}
} // namespace

TEST(LookAtRotation, TurnsTheRayPointOntoTheTargetAboutThePivot)
{
    // Eyes at (0, 1, 0) looking along -y (axis +y, identity frame); the target is 1 away, so the ray point
    // is the origin; the pivot below it.
    const float3 pivot{0, -1, 0, 0}, eyes{0, 1, 0, 0}, target{1, 1, 0, 0}, axis{0, 1, 0, 0};
    const float4 r = LookAtRotation(pivot, eyes, QuatIdentity(), axis, target, 1.0f);
    const float3 u{0, 1, 0, 0}, v = target - pivot;
    EXPECT_TRUE(Near3(QuatRotate(r, u), Normalize(v)));
    EXPECT_NEAR(Dot(r, r), 1.0f, 1e-6f);

    // Half the weight scales the vector part: a turn of 2·atan(tan(θ/2)/2), about the same axis.
    const float full = AngleBetween(u, v);
    const float4 half = LookAtRotation(pivot, eyes, QuatIdentity(), axis, target, 0.5f);
    EXPECT_NEAR(2.0f * std::acos(half.w), 2.0f * std::atan(0.5f * std::tan(0.5f * full)), 1e-5f);
    EXPECT_TRUE(Near3(Normalize(float3{half.x, half.y, half.z, 0}), Normalize(float3{r.x, r.y, r.z, 0})));

    // The frame turns the ray: a frame of a quarter turn about z makes the eyes look along +x; a target
    // there needs no turn.
    const float4 z90 = AxisAngle(0, 0, 1, 0.5f * kPi);
    EXPECT_TRUE(
        Near4(LookAtRotation(pivot, eyes, z90, axis, eyes + float3{2, 0, 0, 0}, 1.0f), QuatIdentity()));
}

TEST(LookAtRotation, DegenerateGeometryTurnsNothing)
{
    const float3 eyes{0, 1, 0, 0}, axis{0, 1, 0, 0};
    struct Case
    {
        const char* what;
        float3 pivot;
        float3 target;
        float weight;
    } cases[] = {
        {"pivot on the target", {3, 1, 0, 0}, {3, 1, 0, 0}, 1.0f},
        {"pivot on the ray point", {0, 0, 0, 0}, {1, 1, 0, 0}, 1.0f},
        // A target 2 above the eyes puts the ray point 2 below them: seen from the eyes, exactly opposite.
        {"opposite directions", {0, 1, 0, 0}, {0, 3, 0, 0}, 1.0f},
        {"NaN target", {0, -1, 0, 0}, {kNaN, 0, 0, 0}, 1.0f},
        {"huge target", {0, -1, 0, 0}, {3e38f, -3e38f, 3e38f, 0}, 1.0f},
        {"NaN weight", {0, -1, 0, 0}, {1, 1, 0, 0}, kNaN},
        {"zero weight", {0, -1, 0, 0}, {1, 1, 0, 0}, 0.0f},
    };
    for (const Case& c : cases)
    {
        const float4 r = LookAtRotation(c.pivot, eyes, QuatIdentity(), axis, c.target, c.weight);
        EXPECT_TRUE(Near4(r, QuatIdentity())) << c.what;
    }
}

TEST(LookAtClampTarget, KeepsTargetsWithinTheAllowedTurnAndPullsInTheOthers)
{
    const float3 eyes{1, 2, 3, 0};
    const float4 z90 = AxisAngle(0, 0, 1, 0.5f * kPi); // looks along +x
    struct Case
    {
        const char* what;
        float4 frame;
        float3 offset; // of the target from the eyes
        float clamp;
        float3 expected; // offset of the result from the eyes
    } cases[] = {
        // The worked example: full clamp, a target 90° off the look direction (-y).
        {"full clamp, 90 off", QuatIdentity(), {1, 0, 0, 0}, 1.0f, {1, -0.5f, 0, 0}},
        {"full clamp, 90 off, turned frame", z90, {0, 2, 0, 0}, 1.0f, {1, 2, 0, 0}},
        {"no clamp", QuatIdentity(), {1, 0, 0, 0}, 0.0f, {1, 0, 0, 0}},
        {"NaN clamp", QuatIdentity(), {1, 0, 0, 0}, kNaN, {1, 0, 0, 0}},
        // c = 0.5 lets 90° through: a target 60° off stays.
        {"half clamp, 60 off",
         QuatIdentity(),
         {std::sin(60 * kDegree), -std::cos(60 * kDegree), 0, 0},
         0.5f,
         {std::sin(60 * kDegree), -std::cos(60 * kDegree), 0, 0}},
        {"straight ahead", z90, {4, 0, 0, 0}, 1.0f, {4, 0, 0, 0}},
        // Straight behind: no shortest turn; moved onto the look direction at its distance.
        {"straight behind", QuatIdentity(), {0, 3, 0, 0}, 0.5f, {0, -3, 0, 0}},
    };
    for (const Case& c : cases)
    {
        const float3 result = LookAtClampTarget(eyes, c.frame, eyes + c.offset, c.clamp);
        EXPECT_TRUE(Near3(result - eyes, c.expected, 1e-5f)) << c.what;
    }

    const float3 example = LookAtClampTarget(eyes, QuatIdentity(), eyes + float3{1, 0, 0, 0}, 1.0f) - eyes;
    EXPECT_NEAR(AngleBetween(example, {0, -1, 0, 0}) / kDegree, 63.43f, 0.005f);
    EXPECT_NEAR(Length(example), 1.118f, 0.0005f);
}

TEST(LookAtClampTarget, APartialClampMovesOnlyTargetsBeyondItsLimit)
{
    // c = 0.5 lets 90° through: 120° off comes nearer the look direction, 80° off stays.
    const float3 eyes{0, 0, 0, 0};
    const float3 far{std::sin(120 * kDegree), -std::cos(120 * kDegree), 0, 0};
    const float3 moved = LookAtClampTarget(eyes, QuatIdentity(), far, 0.5f);
    const float angle = AngleBetween(moved, {0, -1, 0, 0});
    EXPECT_LT(angle, 119.0f * kDegree);
    EXPECT_GT(angle, 60.0f * kDegree);
    const float3 near{std::sin(80 * kDegree), -std::cos(80 * kDegree), 0, 0};
    EXPECT_TRUE(Near3(LookAtClampTarget(eyes, QuatIdentity(), near, 0.5f), near, 1e-5f));
}
