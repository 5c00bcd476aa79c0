/*
 * Exercises the managed math functions on ordinary values and on the edges where they raise a
 * managed exception or follow a floating-point rule. A call expected to raise is wrapped in a
 * lambda for Caught, whose result is checked for null before its class, message or parameter name
 * is read. Signed zeros and NaN get their own checks, since == cannot tell 0.0 from -0.0 and never
 * matches NaN.
 */
#include "TestSupport.h"

#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace scripting;

TEST(ManagedMath, AbsOfTheMinimumIntegerRaisesOverflow)
{
    EXPECT_EQ(MathAbs(std::int32_t(-5)), 5);
    // The lowest value that still has a positive counterpart: -2147483647 gives 2147483647. One
    // lower has none, hence the exceptions below.
    EXPECT_EQ(MathAbs(std::numeric_limits<std::int32_t>::min() + 1),
              std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(MathAbs(std::int64_t(-7)), 7);
    EXPECT_EQ(MathAbs(-0.0), 0.0);
    // The equality above would also hold for -0.0, so the sign bit needs its own check.
    EXPECT_FALSE(std::signbit(MathAbs(-0.0)));
    for (Exception* exception : {Caught([] { MathAbs(std::numeric_limits<std::int32_t>::min()); }),
                                 Caught([] { MathAbs(std::numeric_limits<std::int64_t>::min()); })})
    {
        ASSERT_NE(exception, nullptr);
        EXPECT_EQ(ObjectGetClass(exception), OverflowException::ManagedClass());
        EXPECT_EQ(Utf8(ExceptionGetMessage(exception)),
                  "Negating the minimum value of a twos complement number is invalid.");
    }
}

TEST(ManagedMath, RoundGoesToEvenUnlessAskedOtherwise)
{
    struct Case
    {
        double value;
        double toEven;
        double awayFromZero;
    };
    // The two modes part only at exact midpoints: 2.5 gives 2 or 3, while 1.5 gives 2 in both. The
    // last value is 2^52 + 1, where a double has no fraction bits left; adding one half and
    // flooring would turn it into 4503599627370498.
    const Case cases[] = {
        {0.5, 0.0, 1.0},
        {1.5, 2.0, 2.0},
        {2.5, 2.0, 3.0},
        {-2.5, -2.0, -3.0},
        {2.4, 2.0, 2.0},
        {2.6, 3.0, 3.0},
        {-0.4, -0.0, -0.0},
        {1e300, 1e300, 1e300},
        {4503599627370497.0, 4503599627370497.0, 4503599627370497.0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(MathRound(c.value), c.toEven) << c.value;
        EXPECT_EQ(MathRound(c.value, MidpointRounding::kAwayFromZero), c.awayFromZero) << c.value;
    }
    EXPECT_TRUE(std::signbit(MathRound(-0.4)));
    EXPECT_TRUE(std::isnan(MathRound(std::nan(""))));
    EXPECT_EQ(MathRound(1.125, 2), 1.12); // 112.5 exactly: goes to even
    // 1.125 is exact in binary, so this is a true midpoint and 112.5 goes up to 113.
    EXPECT_EQ(MathRound(1.125, 2, MidpointRounding::kAwayFromZero), 1.13);
    // One value on each side of the accepted range of 0 to 15 digits.
    for (std::int32_t digits : {-1, 16})
    {
        Exception* exception = Caught([digits] { MathRound(1.0, digits); });
        ASSERT_NE(exception, nullptr);
        EXPECT_EQ(ObjectGetClass(exception), ArgumentOutOfRangeException::ManagedClass());
        EXPECT_EQ(Utf8(ExceptionGetParamName(exception)), "digits");
    }
}

TEST(ManagedMath, MinMaxClampAndSign)
{
    EXPECT_EQ(MathMin(std::int32_t(3), std::int32_t(-4)), -4);
    EXPECT_EQ(MathMax(std::int64_t(3), std::int64_t(-4)), 3);
    // NaN wins whichever side it is on: second argument here, first in the next line.
    EXPECT_TRUE(std::isnan(MathMin(1.0, std::nan(""))));
    EXPECT_TRUE(std::isnan(MathMax(std::nanf(""), 1.0f)));
    EXPECT_EQ(MathClamp(std::int32_t(12), std::int32_t(0), std::int32_t(10)), 10);
    EXPECT_EQ(MathClamp(-1.5, 0.0, 1.0), 0.0);
    EXPECT_EQ(MathClamp(0.25f, 0.0f, 1.0f), 0.25f);

    // With a minimum of 5 above a maximum of 3 no result can satisfy both bounds, so the call
    // raises and does not pick one.
    Exception* clamp = Caught([] { MathClamp(std::int32_t(1), std::int32_t(5), std::int32_t(3)); });
    ASSERT_NE(clamp, nullptr);
    EXPECT_EQ(ObjectGetClass(clamp), ArgumentException::ManagedClass());
    EXPECT_EQ(Utf8(ExceptionGetMessage(clamp)), "'5' cannot be greater than 3.");

    EXPECT_EQ(MathSign(-3.5), -1);
    EXPECT_EQ(MathSign(0.0f), 0);
    // Narrowing this value to 32 bits would leave 0, so the sign has to come from the full width.
    EXPECT_EQ(MathSign(std::numeric_limits<std::int64_t>::min()), -1);
    Exception* sign = Caught([] { MathSign(std::nan("")); });
    ASSERT_NE(sign, nullptr);
    EXPECT_EQ(ObjectGetClass(sign), ArithmeticException::ManagedClass());
}

TEST(ManagedMath, FloorCeilingSqrtPow)
{
    // Negative input tells floor from truncation, which would give -1.
    EXPECT_EQ(MathFloor(-1.5), -2.0);
    EXPECT_EQ(MathCeiling(-1.5), -1.0);
    EXPECT_EQ(MathCeiling(1.0000001), 2.0);
    EXPECT_EQ(MathSqrt(16.0), 4.0);
    EXPECT_TRUE(std::isnan(MathSqrt(-1.0)));
    EXPECT_EQ(MathPow(2.0, 10.0), 1024.0);
    EXPECT_EQ(MathPow(0.0, 0.0), 1.0);
}
