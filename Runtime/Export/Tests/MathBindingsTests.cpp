/*
 * Pins the managed math functions to worked values, to the engine's own routines and to round
 * trips through their inverses. Exact comparison is used where the result must match bit for bit,
 * and a tolerance where rounding enters. The random tests work on the one global generator: they
 * save its state, drive it through the managed class, compare it with a private RandomState put
 * through the same steps, and write the saved state back at the end.
 */
#include "Runtime/Export/MathBindings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMatrix4x4.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Runtime/Math/Random.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"

namespace enginetests
{
namespace
{
class MathBindings : public DomainTest
{
};

uint32_t FloatBits(float value)
{
    // Copying the bytes is the defined way to see a float's bits; reading it through a uint32_t
    // pointer would break the aliasing rules.
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

TEST_F(MathBindings, PowersOfTwoInUnsignedArithmetic)
{
    // Results are unsigned 32-bit values held as int32_t, so 2^31 appears as INT32_MIN. For 47 the
    // neighbours are 32 (15 away) and 64 (17 away), so the closest is 32.
    struct Case
    {
        int32_t value;
        int32_t next;
        int32_t closest;
    };
    const Case cases[] = {
        {0, 0, 0},
        {1, 1, 1},
        {5, 8, 4},
        {47, 64, 32},
        {48, 64, 64}, // the tie between 32 and 64 goes up
        {1 << 30, 1 << 30, 1 << 30},
        {(1 << 30) + 1, INT32_MIN, 1 << 30}, // next is 2^31 (as its bits); 2^30 is closer
        {INT32_MAX, INT32_MIN, INT32_MIN},
        {-1, 0, 0}, // 0xFFFFFFFF: next wraps to 0, and so does the closest
        {INT32_MIN, INT32_MIN, INT32_MIN},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Mathf_NextPowerOfTwo(c.value), c.next) << c.value;
        EXPECT_EQ(RazezAraruz::Mathf::ClosestPowerOfTwo(c.value), c.closest) << c.value;
    }
}

TEST_F(MathBindings, TheEdgeCaseTable)
{
    EXPECT_EQ(RazezAraruz::Mathf::GammaToLinearSpace(1.0f), 1.0f);
    EXPECT_EQ(Mathf_GammaToLinearSpace(0.04045f), 0.04045f / 12.92f) << "the linear branch";
    // 0.5 is above the linear limit and takes the offset power curve; 2.0 on the next line is
    // above 1 and takes a plain power of 2.2.
    EXPECT_FLOAT_EQ(Mathf_GammaToLinearSpace(0.5f), std::pow((0.5f + 0.055f) / 1.055f, 2.4f));
    EXPECT_FLOAT_EQ(Mathf_GammaToLinearSpace(2.0f), std::pow(2.0f, 2.2f));
    // Comparing bits means that even the neighbouring float value fails.
    EXPECT_EQ(FloatBits(kBindingsLengthEpsilon), 0x3727C5ACu);

    // The inverse is the conjugate, not divided by the squared length.
    const RazezAraruz::Quaternion inverse = RazezAraruz::math::Inverse(RazezAraruz::Quaternion{1, 2, 3, 4});
    // The squared length of (1, 2, 3, 4) is 30, so a divided inverse would show x as -1/30 instead
    // of -1.
    EXPECT_EQ(inverse.x, -1.0f);
    EXPECT_EQ(inverse.y, -2.0f);
    EXPECT_EQ(inverse.z, -3.0f);
    EXPECT_EQ(inverse.w, 4.0f);

    // Lerp between q and -q gives q for every t.
    const float h = std::sqrt(0.5f);
    const RazezAraruz::Quaternion q{0, h, 0, h};
    // Without a sign flip for the opposite quaternion, t = 1 would end on -q and y would be -h.
    for (float t : {0.0f, 0.3f, 1.0f, 2.0f})
    {
        const RazezAraruz::Quaternion r =
            RazezAraruz::math::Lerp(q, RazezAraruz::Quaternion{0, -h, 0, -h}, t);
        EXPECT_NEAR(r.y, h, 1e-6f) << t;
        EXPECT_NEAR(r.w, h, 1e-6f) << t;
    }

    // A zero forward logs and gives the identity; forward parallel to up turns z into forward.
    {
        // The capture has to exist before the call, since the message is counted from what it
        // collected.
        LogCapture capture;
        const RazezAraruz::Quaternion identity =
            RazezAraruz::math::LookRotation(RazezAraruz::Vector3{0, 0, 0}, RazezAraruz::Vector3{0, 1, 0});
        EXPECT_EQ(identity.w, 1.0f);
        EXPECT_EQ(capture.Count("Look rotation viewing vector is zero"), 1u);
    }
    const RazezAraruz::Quaternion up =
        RazezAraruz::math::LookRotation(RazezAraruz::Vector3{0, 2, 0}, RazezAraruz::Vector3{0, 1, 0});
    // Rotating the z axis shows where forward lands: at y = 1, although the forward passed in has
    // length 2.
    const Vector3f z = RotateVector(Quaternionf(up.x, up.y, up.z, up.w), Vector3f(0, 0, 1));
    EXPECT_NEAR(z.y, 1.0f, 1e-5f);

    // Slerp clamps t; the unclamped form does not.
    const RazezAraruz::Quaternion a{0, 0, 0, 1};
    const RazezAraruz::Quaternion b{0, h, 0, h};
    // b is a quarter turn about y. Clamped, t = 2 stops at b with y = h, about 0.707; unclamped,
    // it goes on to a half turn, where y is 1.
    EXPECT_NEAR(RazezAraruz::math::Slerp(a, b, 2.0f).y, h, 1e-6f);
    EXPECT_GT(RazezAraruz::math::SlerpUnclamped(a, b, 2.0f).y, 0.99f);

    // AngleAxis with a zero axis is the identity.
    EXPECT_EQ(RazezAraruz::math::AngleAxis(90.0f, RazezAraruz::Vector3{0, 0, 0}).w, 1.0f);
    // Half of 180 degrees has sine 1, so y equals the axis length used: 1 once (0, 3, 0) is
    // normalised, 3 if it were not.
    EXPECT_NEAR(RazezAraruz::math::AngleAxis(180.0f, RazezAraruz::Vector3{0, 3, 0}).y, 1.0f, 1e-6f);

    // OrthoNormalize: unit normal, tangent made perpendicular; a tangent along the normal takes a
    // perpendicular of its own.
    struct OrthoCase
    {
        RazezAraruz::Vector3 normal;
        RazezAraruz::Vector3 tangent;
    };
    const OrthoCase orthoCases[] = {
        {{0, 3, 0}, {1, 1, 0}}, {{0, 0, 2}, {0, 0, 5}}, {{1, 1, 1}, {-1, 2, 0.5f}}};
    // The case is taken by value because OrthoNormalize rewrites both vectors in place and the
    // table is const. In the first case the normal becomes (0, 1, 0) and the tangent (1, 1, 0)
    // loses its y part, giving (1, 0, 0).
    for (OrthoCase c : orthoCases)
    {
        RazezAraruz::math::OrthoNormalize(c.normal, c.tangent);
        const Vector3f n(c.normal.x, c.normal.y, c.normal.z);
        const Vector3f t(c.tangent.x, c.tangent.y, c.tangent.z);
        EXPECT_NEAR(Magnitude(n), 1.0f, 1e-5f);
        EXPECT_NEAR(Magnitude(t), 1.0f, 1e-5f);
        EXPECT_NEAR(Dot(n, t), 0.0f, 1e-5f);
    }

    // Euler angles in radians round-trip through the quaternion.
    const RazezAraruz::Vector3 angles{0.3f, -0.7f, 1.1f};
    // Each angle is within a quarter turn of zero (about 1.571), so the same triple can come back
    // rather than an equivalent one.
    const RazezAraruz::Vector3 back = RazezAraruz::math::ToEulerRad(RazezAraruz::math::FromEulerRad(angles));
    EXPECT_NEAR(back.x, angles.x, 1e-5f);
    EXPECT_NEAR(back.y, angles.y, 1e-5f);
    EXPECT_NEAR(back.z, angles.z, 1e-5f);

    // A near-zero quaternion converts as the identity.
    const RazezAraruz::Vector3 euler = RazezAraruz::math::ToEulerRad(RazezAraruz::Quaternion{0, 0, 0, 1e-7f});
    EXPECT_EQ(euler.x, 0.0f);
    EXPECT_EQ(euler.y, 0.0f);
    EXPECT_EQ(euler.z, 0.0f);
}

TEST_F(MathBindings, MatricesRoundTrip)
{
    const RazezAraruz::Matrix4x4 trs = RazezAraruz::math::TRS(
        RazezAraruz::Vector3{1, 2, 3}, RazezAraruz::Quaternion{0, 0, 0, 1}, RazezAraruz::Vector3{2, 2, 2});
    // m03 is the x translation and m00 the x scale. Undoing x' = 2x + 1 gives x = 0.5x' - 0.5,
    // which are the two inverse entries checked below.
    EXPECT_EQ(trs.m03, 1.0f);
    EXPECT_EQ(trs.m00, 2.0f);
    const RazezAraruz::Matrix4x4 inverse = RazezAraruz::math::Inverse(trs);
    EXPECT_FLOAT_EQ(inverse.m00, 0.5f);
    EXPECT_FLOAT_EQ(inverse.m03, -0.5f);
    const RazezAraruz::FrustumPlanes planes =
        RazezAraruz::math::DecomposeProjection(RazezAraruz::math::Ortho(-1, 2, -3, 4, 0.5f, 10));
    EXPECT_NEAR(planes.left, -1.0f, 1e-5f);
    EXPECT_NEAR(planes.top, 4.0f, 1e-5f);
    EXPECT_NEAR(planes.zFar, 10.0f, 1e-4f);
}

TEST_F(MathBindings, InitStateSeedsTheGlobalGeneratorSoDrawsRepeat)
{
    RandomState& state = *GetGlobalRandom();
    const RandomState saved = state;
    // Negative seeds are taken as their unsigned bits, so -1 seeds like 0xFFFFFFFF.
    for (const int32_t seed : {0, 204, -1, std::numeric_limits<int32_t>::min()})
    {
        SCOPED_TRACE(seed);
        RandomState expected;
        RandomSeed(expected, static_cast<uint32_t>(seed));
        RazezAraruz::Random::InitState(seed);
        // The whole state is compared, so a difference in any word shows even before a number is
        // drawn.
        EXPECT_EQ(std::memcmp(&state, &expected, sizeof(expected)), 0);
        float first[4];
        for (float& value : first)
            value = RazezAraruz::Random::get_value();
        RazezAraruz::Random::InitState(seed);
        for (const float value : first)
            EXPECT_EQ(RazezAraruz::Random::get_value(), value);
    }
    RazezAraruz::Random::InitState(1);
    const float one = RazezAraruz::Random::get_value();
    RazezAraruz::Random::InitState(2);
    EXPECT_NE(RazezAraruz::Random::get_value(), one) << "another seed, another sequence";
    state = saved;
}

TEST_F(MathBindings, RandomDrawsFromTheGlobalGenerator)
{
    RandomState& state = *GetGlobalRandom();
    const RandomState saved = state;
    RandomState copy = saved;
    // copy has to take the same steps as the global state, in the same order, or each later
    // comparison is off.
    EXPECT_EQ(RazezAraruz::Random::get_value(), RandomFloat01(copy));
    EXPECT_EQ(RazezAraruz::Random::RandomRangeInt(3, 3), 3);
    EXPECT_EQ(std::memcmp(&state, &copy, sizeof(copy)), 0) << "min == max takes no step";
    const int32_t drawn = RazezAraruz::Random::RandomRangeInt(10, 20);
    EXPECT_EQ(drawn, RandomRangeInt(copy, 10, 20));

    // Range is inclusive: a unit float of 0 gives max, of 1 gives min (v·min + (1 − v)·max).
    state = RandomState{0, 0, 0, 0}; // every output 0
    EXPECT_EQ(RazezAraruz::Random::Range(2.0f, 5.0f), 5.0f);

    const RazezAraruz::Vector3 inside = RazezAraruz::Random::get_insideUnitSphere();
    EXPECT_LE(inside.x * inside.x + inside.y * inside.y + inside.z * inside.z, 1.0f + 1e-5f);
    // Four unit floats of 0 give (1, 1, 1, 1), divided by its length.
    const RazezAraruz::Quaternion rotation = RazezAraruz::Random::get_rotation();
    EXPECT_FLOAT_EQ(rotation.x, 0.5f);
    EXPECT_FLOAT_EQ(rotation.w, 0.5f);
    // The all-zero state is replaced first, so the loop below sees varied rotations.
    state = saved;
    for (int i = 0; i < 8; ++i)
    {
        const RazezAraruz::Quaternion r = RazezAraruz::Random::get_rotation();
        EXPECT_GE(r.w, 0.0f);
        EXPECT_NEAR(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w, 1.0f, 1e-5f);
    }
    state = saved;
}
} // namespace
} // namespace enginetests
