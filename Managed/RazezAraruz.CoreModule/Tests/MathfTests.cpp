// RazezAraruz.Mathf: rounding, signs, clamping, near-equality, angles, the damped follower and the
// saturating integer conversions, called directly and through the class's method records.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/Runtime.h"

namespace
{
using RazezAraruz::Mathf;
using RazezAraruz::MathfLimits;

// Expected NaN results are checked with SameBits or std::isnan rather than EXPECT_EQ, because
// EXPECT_EQ uses == and NaN is unequal even to itself.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Bit-exact float comparison that lets NaN equal NaN and tells -0 from +0.
::testing::AssertionResult SameBits(float expected, float actual)
{
    // NaN needs its own branch ahead of the == test, which would reject it. Two NaNs match
    // whatever their sign or payload.
    if (std::isnan(expected) && std::isnan(actual))
        return ::testing::AssertionSuccess();
    // 0.0f == -0.0f is true, so the sign bits are compared as well. Without that, a Round(-0.5f)
    // that returned +0 would pass against the expected -0.
    if (expected == actual && std::signbit(expected) == std::signbit(actual))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected " << expected << ", got " << actual;
}

TEST(Mathf, LimitsAreTheFloatConstants)
{
    EXPECT_EQ(MathfLimits::MinNormal, std::numeric_limits<float>::min());
    EXPECT_EQ(MathfLimits::MinDenormal, std::numeric_limits<float>::denorm_min());
    EXPECT_TRUE(MathfLimits::FlushToZero);
    // With FlushToZero set, a denormal would count as zero in arithmetic, so Epsilon has to be the
    // smallest normal float, about 1.2e-38, and not the far smaller denorm_min.
    EXPECT_EQ(Mathf::Epsilon, std::numeric_limits<float>::min()) << "flush to zero picks the normal limit";
}

TEST(Mathf, RoundIsHalfToEvenInDoublePrecision)
{
    struct Case
    {
        float value;
        float rounded;
    };
    // Ties go to the even neighbour: 0.5 gives 0, 1.5 and 2.5 both give 2, and 3.5 gives 4.
    // 8388609 is 2^23 + 1, where floats are already whole numbers; adding 0.5 in single precision
    // would tie and move it to 8388610.
    const Case cases[] = {
        {0.5f, 0.0f},
        {1.5f, 2.0f},
        {2.5f, 2.0f},
        {3.5f, 4.0f},
        {-0.5f, -0.0f},
        {-1.5f, -2.0f},
        {-2.5f, -2.0f},
        {2.4f, 2.0f},
        {2.6f, 3.0f},
        {-2.6f, -3.0f},
        {0.49999997f, 0.0f}, // would reach 1 if the half were added in single precision
        {8388609.0f, 8388609.0f},
        {kNaN, kNaN},
        {kInfinity, kInfinity},
        {-kInfinity, -kInfinity},
    };
    for (const Case& c : cases)
    {
        EXPECT_TRUE(SameBits(c.rounded, Mathf::Round(c.value))) << c.value;
        // Casting NaN or an infinity to an integer is undefined behaviour, so the expected value
        // can only be derived this way for finite rows. The next test covers the others with
        // explicit results.
        if (std::isfinite(c.value))
        {
            EXPECT_EQ(Mathf::RoundToInt(c.value), static_cast<std::int32_t>(c.rounded)) << c.value;
        }
    }
}

// The conversions saturate at the int range and give 0 for NaN, instead of converting out of range.
TEST(Mathf, IntConversionsSaturateAndMapNaNToZero)
{
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    struct Case
    {
        float value;
        std::int32_t ceil, floor, round;
    };
    // 2147483648.0f is 2^31, one more than kMax, so it saturates, while -2^31 is kMin itself and
    // is in range. Floats just below 2^31 are 128 apart, which makes 2^31 - 128 = 2147483520 the
    // last one that converts unchanged.
    const Case cases[] = {
        {-0.5f, 0, -1, 0},
        {0.5f, 1, 0, 0},
        {1.5f, 2, 1, 2},
        {-1.5f, -1, -2, -2},
        {3e9f, kMax, kMax, kMax},
        {-3e9f, kMin, kMin, kMin},
        {2147483648.0f, kMax, kMax, kMax},
        {-2147483648.0f, kMin, kMin, kMin},
        {2147483520.0f, 2147483520, 2147483520, 2147483520}, // the largest float below 2^31
        {kInfinity, kMax, kMax, kMax},
        {-kInfinity, kMin, kMin, kMin},
        {kNaN, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Mathf::CeilToInt(c.value), c.ceil) << c.value;
        EXPECT_EQ(Mathf::FloorToInt(c.value), c.floor) << c.value;
        EXPECT_EQ(Mathf::RoundToInt(c.value), c.round) << c.value;
    }
}

TEST(Mathf, AbsOfTheMostNegativeIntIsItself)
{
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    // Two's complement has no +2147483648, so negating kMin cannot give a positive result and the
    // minimum comes back. One above it, kMin + 1, negates to kMax exactly.
    EXPECT_EQ(Mathf::Abs(kMin), kMin);
    EXPECT_EQ(Mathf::Abs(static_cast<std::int32_t>(-7)), 7);
    EXPECT_EQ(Mathf::Abs(static_cast<std::int32_t>(kMin + 1)), std::numeric_limits<std::int32_t>::max());
    EXPECT_TRUE(SameBits(0.0f, Mathf::Abs(-0.0f)));
    EXPECT_EQ(Mathf::Abs(-2.5f), 2.5f);
}

TEST(Mathf, SignClampAndMinMaxFollowTheirComparisons)
{
    struct SignCase
    {
        float value;
        float sign;
    };
    // Sign has no zero result here: both zeros count as positive. NaN fails the comparison with
    // zero and so lands on the -1 side.
    for (const SignCase& c : {SignCase{0.0f, 1.0f}, SignCase{-0.0f, 1.0f}, SignCase{kNaN, -1.0f},
                              SignCase{-3.0f, -1.0f}, SignCase{5.0f, 1.0f}})
        EXPECT_EQ(Mathf::Sign(c.value), c.sign) << c.value;

    struct Clamp01Case
    {
        float value;
        float clamped;
    };
    // NaN fails both bound comparisons and comes through unchanged. Callers cannot rely on Clamp01
    // to turn NaN into a number in [0, 1].
    for (const Clamp01Case& c : {Clamp01Case{-0.1f, 0.0f}, Clamp01Case{1.5f, 1.0f}, Clamp01Case{0.25f, 0.25f},
                                 Clamp01Case{kNaN, kNaN}})
        EXPECT_TRUE(SameBits(c.clamped, Mathf::Clamp01(c.value))) << c.value;

    EXPECT_EQ(Mathf::Clamp(5.0f, 10.0f, 0.0f), 10.0f) << "min above max: min wins";
    EXPECT_TRUE(std::isnan(Mathf::Clamp(kNaN, 0.0f, 1.0f)));
    EXPECT_EQ(Mathf::ClampInt(5, 10, 0), 10);
    EXPECT_EQ(Mathf::ClampInt(-5, 0, 3), 0);
    // Min is order dependent when NaN is involved. NaN < 1 is false, so b, which is 1, is
    // returned; with the arguments swapped, 1 < NaN is false too and b is now the NaN.
    EXPECT_EQ(Mathf::Min(kNaN, 1.0f), 1.0f) << "a when a < b, else b";
    EXPECT_TRUE(std::isnan(Mathf::Min(1.0f, kNaN)));
    EXPECT_EQ(Mathf::Max(kNaN, 1.0f), 1.0f);
    // Lerp limits the factor 2 to 1 and stops at 10, while the unclamped form extrapolates to 0 +
    // 10 * 2 = 20.
    EXPECT_EQ(Mathf::Lerp(0.0f, 10.0f, 2.0f), 10.0f);
    EXPECT_EQ(Mathf::LerpUnclamped(0.0f, 10.0f, 2.0f), 20.0f);
}

TEST(Mathf, ApproximatelyHasARelativeToleranceAndAnAbsoluteFloor)
{
    struct Case
    {
        float a, b;
        bool near;
    };
    // For large values a relative difference of 5e-7 (0.5 in 1e6) passes and 1e-5 (0.01 in 1000)
    // does not. Next to zero the absolute floor takes over, lying between 9e-38 and 1e-37. A NaN
    // difference fails the comparison, so NaN is not near itself.
    const Case cases[] = {
        {1.0f, 1.000001f, true},   {0.0f, 1e-37f, false}, {0.0f, 9e-38f, true}, {1000.0f, 1000.01f, false},
        {1e6f, 1e6f + 0.5f, true}, {0.0f, 0.0f, true},    {kNaN, kNaN, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Mathf::Approximately(c.a, c.b), c.near) << c.a << " " << c.b;
}

TEST(Mathf, AnglesRepeatAndInverseLerp)
{
    struct Case
    {
        const char* what;
        float actual;
        float expected;
    };
    // DeltaAngle(0, 190) takes 360 off because 190 is above 180, giving -170, while exactly 180
    // stays positive. LerpAngle(350, 10, 0.5) goes half of the short +20 and returns 360, so
    // results are not wrapped back to 0. Equal ends in InverseLerp(3, 3, 10) give 0 instead of a
    // division by zero.
    const Case cases[] = {
        {"DeltaAngle(0, 190)", Mathf::DeltaAngle(0.0f, 190.0f), -170.0f},
        {"DeltaAngle(0, 180)", Mathf::DeltaAngle(0.0f, 180.0f), 180.0f},
        {"DeltaAngle(10, -10)", Mathf::DeltaAngle(10.0f, -10.0f), -20.0f},
        {"LerpAngle(350, 10, 0.5)", Mathf::LerpAngle(350.0f, 10.0f, 0.5f), 360.0f},
        {"LerpAngle(0, 180, 1)", Mathf::LerpAngle(0.0f, 180.0f, 1.0f), 180.0f},
        {"Repeat(-1, 360)", Mathf::Repeat(-1.0f, 360.0f), 359.0f},
        {"Repeat(720, 360)", Mathf::Repeat(720.0f, 360.0f), 0.0f},
        {"Repeat(5.5, 2)", Mathf::Repeat(5.5f, 2.0f), 1.5f},
        {"PingPong(3, 2)", Mathf::PingPong(3.0f, 2.0f), 1.0f},
        {"PingPong(5, 2)", Mathf::PingPong(5.0f, 2.0f), 1.0f},
        {"InverseLerp(3, 3, 10)", Mathf::InverseLerp(3.0f, 3.0f, 10.0f), 0.0f},
        {"InverseLerp(0, 10, 15)", Mathf::InverseLerp(0.0f, 10.0f, 15.0f), 1.0f},
        {"InverseLerp(0, 10, 2.5)", Mathf::InverseLerp(0.0f, 10.0f, 2.5f), 0.25f},
        {"SmoothStep(0, 10, 0.5)", Mathf::SmoothStep(0.0f, 10.0f, 0.5f), 5.0f},
        {"SmoothStep(0, 10, 2)", Mathf::SmoothStep(0.0f, 10.0f, 2.0f), 10.0f},
        {"MoveTowards(0, 10, 3)", Mathf::MoveTowards(0.0f, 10.0f, 3.0f), 3.0f},
        {"MoveTowards(9, 10, 3)", Mathf::MoveTowards(9.0f, 10.0f, 3.0f), 10.0f},
        {"MoveTowards(0, -10, 3)", Mathf::MoveTowards(0.0f, -10.0f, 3.0f), -3.0f},
        {"MoveTowardsAngle(350, 10, 5)", Mathf::MoveTowardsAngle(350.0f, 10.0f, 5.0f), 355.0f},
    };
    // Exact equality is fair here because the inputs and expected results are whole numbers or
    // binary fractions, which a float holds without rounding.
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.what;
    EXPECT_TRUE(std::isnan(Mathf::Repeat(1.0f, 0.0f))) << "length 0 divides by zero; NaN passes the clamp";
}

TEST(Mathf, SmoothDampStepsAndStopsAtTheTarget)
{
    float velocity = 0.0f;
    // The velocity is both input and output, so a caller must keep the same variable from step to
    // step. Starting at rest, one step of 0.02 covers only about 0.0075 of the 10 units, but
    // leaves a velocity of about 0.77 for the next one.
    const float first = Mathf::SmoothDamp(0.0f, 10.0f, velocity, 1.0f, kInfinity, 0.02f);
    EXPECT_NEAR(first, 0.0075f, 0.0001f);
    EXPECT_NEAR(velocity, 0.769f, 0.001f);

    // This step would pass the target: it lands on it and the velocity is cleared.
    velocity = 100.0f;
    EXPECT_EQ(Mathf::SmoothDamp(9.99f, 10.0f, velocity, 0.3f, kInfinity, 0.1f), 10.0f);
    EXPECT_EQ(velocity, 0.0f);

    // maxSpeed bounds the change per smoothTime.
    velocity = 0.0f;
    // With maxSpeed 1 and smoothTime 1 the distance taken into account is limited to 1 instead of
    // 1000. Only the ordering against the unlimited step is checked, so the exact curve is free to
    // change.
    const float limited = Mathf::SmoothDamp(0.0f, 1000.0f, velocity, 1.0f, 1.0f, 0.02f);
    float freeVelocity = 0.0f;
    const float free = Mathf::SmoothDamp(0.0f, 1000.0f, freeVelocity, 1.0f, kInfinity, 0.02f);
    EXPECT_LT(limited, free);
    EXPECT_GT(limited, 0.0f);

    // A zero time step may leave the target with a NaN velocity (the guard divides by it).
    velocity = 0.0f;
    // Position and target are both 10, so the division is 0 / 0. The returned position is fine,
    // but a caller that keeps this velocity carries the NaN into its next step.
    EXPECT_EQ(Mathf::SmoothDamp(10.0f, 10.0f, velocity, 1.0f, kInfinity, 0.0f), 10.0f);
    EXPECT_TRUE(std::isnan(velocity));

    // The angle form takes the short way round: from 350 toward 10 it moves up.
    velocity = 0.0f;
    // The short way is +20, so the follower heads for 370 and its result may pass 360 unwrapped.
    // The long way round would be -340 and give a negative velocity.
    const float angle = Mathf::SmoothDampAngle(350.0f, 10.0f, velocity, 1.0f, kInfinity, 0.02f);
    EXPECT_GT(angle, 350.0f);
    EXPECT_GT(velocity, 0.0f);
}

TEST(Mathf, TranscendentalsNarrowTheDoubleResult)
{
    // The expected value is computed in double and then narrowed, as the single-precision
    // std::sin(1.0f) may differ in the last bit and EXPECT_EQ allows no tolerance.
    EXPECT_EQ(Mathf::Sin(1.0f), static_cast<float>(std::sin(1.0)));
    EXPECT_EQ(Mathf::Atan2(1.0f, 2.0f), static_cast<float>(std::atan2(1.0, 2.0)));
    EXPECT_EQ(Mathf::Log(8.0f, 2.0f), 3.0f);
    EXPECT_EQ(Mathf::Log10(1000.0f), 3.0f);
    EXPECT_EQ(Mathf::Pow(2.0f, 10.0f), 1024.0f);
    EXPECT_EQ(Mathf::Sqrt(2.0f), std::sqrt(2.0f));
    EXPECT_EQ(Mathf::Ceil(-0.5f), -0.0f);
    // The line above cannot tell -0 from +0, since they compare equal; only the sign bit shows
    // that Ceil keeps the sign of -0.5.
    EXPECT_TRUE(std::signbit(Mathf::Ceil(-0.5f)));
}

// The managed layer reaches the members through the class's method records; the by-reference
// velocity of SmoothDamp is written back through its argument.
TEST(Mathf, MembersAreReachableThroughTheirMethodRecords)
{
    scripting::ClassRecord* mathf = Mathf::ManagedClass();
    ASSERT_NE(mathf, nullptr);
    // The count 6 picks the form that takes maxSpeed and deltaTime explicitly, so the result does
    // not depend on a frame time.
    scripting::MethodRecord* smoothDamp = scripting::ClassGetMethodFromName(mathf, "SmoothDamp", 6);
    ASSERT_NE(smoothDamp, nullptr);
    float current = 9.99f, target = 10.0f, velocity = 100.0f, smoothTime = 0.3f, maxSpeed = kInfinity,
          deltaTime = 0.1f;
    // The entries must follow the parameter order. Each value is passed by its address, and for
    // the by-reference velocity that address is the parameter itself, so the callee writes into
    // the local.
    void* arguments[] = {&current, &target, &velocity, &smoothTime, &maxSpeed, &deltaTime};
    scripting::Exception* exception = nullptr;
    scripting::Object* result = scripting::RuntimeInvoke(smoothDamp, nullptr, arguments, 6, &exception);
    ASSERT_EQ(exception, nullptr);
    ASSERT_NE(result, nullptr);
    // The float comes back boxed, so it has to be unboxed before it is read. The inputs repeat the
    // overshooting case, where the result is the target exactly.
    EXPECT_EQ(*static_cast<float*>(scripting::ObjectUnbox(result)), 10.0f);
    EXPECT_EQ(velocity, 0.0f);

    // These members are only looked up by name, not invoked. Abs and Log below are asked for with
    // a parameter count, which pins down one particular form.
    for (const char* name : {"Round", "CeilToInt", "FloorToInt", "RoundToInt", "Sign", "Clamp01", "Repeat",
                             "DeltaAngle", "LerpAngle", "PingPong", "MoveTowards", "Approximately"})
        EXPECT_NE(scripting::ClassGetMethodFromName(mathf, name, scripting::kAnyParameterCount), nullptr)
            << name;
    EXPECT_NE(scripting::ClassGetMethodFromName(mathf, "Abs", 1), nullptr);
    EXPECT_NE(scripting::ClassGetMethodFromName(mathf, "Log", 2), nullptr);
    EXPECT_NE(RazezAraruz::MathfLimits::ManagedClass(), nullptr);
}
} // namespace
