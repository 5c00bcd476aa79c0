// System.Math. Rounding to a number of digits scales by a power of ten, rounds and scales back,
// leaving values too large to have a fraction untouched.

#include "ScriptingRuntime/ManagedMath.h"

#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/NumberFormat.h"

#include <cmath>
#include <limits>
#include <string>

namespace scripting
{
namespace
{
// Implements absolute value, minimum, maximum, clamping, rounding, powers and sign for managed
// code, with overloads per numeric type. Where the rule is the same for several types, the
// overloads forward to small templates. NaN is handled explicitly where a plain comparison would
// hide it: it wins in minimum and maximum, and raises in the sign functions. Invalid arguments
// raise managed exceptions instead of returning a code. No state is kept between calls.
template <class T>
T AbsInteger(T value)
{
    // The minimum has no positive counterpart: for 32 bits, -2147483648 would need 2147483648, one
    // more than the maximum, so negating it would overflow.
    if (value == std::numeric_limits<T>::min())
        Raise(ExceptionNew(OverflowException::ManagedClass(), kNegateMinimumMessage));
    return value < 0 ? -value : value;
}

template <class T>
std::string TextOf(T value)
{
    std::string text;
    // The formatter is picked at compile time; a type that is neither float nor double is taken to
    // be an integer.
    if constexpr (std::is_same_v<T, float>)
        FormatSingle(value, "", text);
    else if constexpr (std::is_same_v<T, double>)
        FormatDouble(value, "", text);
    else
        FormatInteger(value, 64, "", text);
    return text;
}

template <class T>
T Clamp(T value, T min, T max)
{
    // Equal bounds are accepted and pin the result. A NaN bound also gets through, because
    // comparisons with NaN are false, and then sets no limit on its side.
    if (min > max)
    {
        const std::string message = "'" + TextOf(min) + "' cannot be greater than " + TextOf(max) + ".";
        Raise(ExceptionNewArgument(message.c_str(), nullptr));
    }
    if (value < min)
        return min;
    if (value > max)
        return max;
    return value;
}

template <class T>
T MinFloating(T a, T b)
{
    // Without this test the result would depend on argument order: a < b ? a : b yields b whenever
    // either is NaN, so (NaN, 1) would give 1 but (1, NaN) would give NaN.
    if (std::isnan(a) || std::isnan(b))
        return std::numeric_limits<T>::quiet_NaN();
    return a < b ? a : b;
}

template <class T>
T MaxFloating(T a, T b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::numeric_limits<T>::quiet_NaN();
    return a > b ? a : b;
}

template <class T>
std::int32_t SignOf(T value)
{
    // NaN would come out as 0 here, since both comparisons are false; the floating overloads of
    // MathSign reject it first.
    return value > 0 ? 1 : (value < 0 ? -1 : 0);
}

// Values at or above 2^52 have no fraction left to round.
constexpr double kNoFractionAbove = 4503599627370496.0;
} // namespace

std::int32_t MathAbs(std::int32_t value)
{
    return AbsInteger(value);
}
std::int64_t MathAbs(std::int64_t value)
{
    return AbsInteger(value);
}
float MathAbs(float value)
{
    return std::fabs(value);
}
double MathAbs(double value)
{
    return std::fabs(value);
}

std::int32_t MathMin(std::int32_t a, std::int32_t b)
{
    return a < b ? a : b;
}
std::int64_t MathMin(std::int64_t a, std::int64_t b)
{
    return a < b ? a : b;
}
float MathMin(float a, float b)
{
    return MinFloating(a, b);
}
double MathMin(double a, double b)
{
    return MinFloating(a, b);
}
std::int32_t MathMax(std::int32_t a, std::int32_t b)
{
    return a > b ? a : b;
}
std::int64_t MathMax(std::int64_t a, std::int64_t b)
{
    return a > b ? a : b;
}
float MathMax(float a, float b)
{
    return MaxFloating(a, b);
}
double MathMax(double a, double b)
{
    return MaxFloating(a, b);
}

std::int32_t MathClamp(std::int32_t value, std::int32_t min, std::int32_t max)
{
    return Clamp(value, min, max);
}
std::int64_t MathClamp(std::int64_t value, std::int64_t min, std::int64_t max)
{
    return Clamp(value, min, max);
}
float MathClamp(float value, float min, float max)
{
    return Clamp(value, min, max);
}
double MathClamp(double value, double min, double max)
{
    return Clamp(value, min, max);
}

double MathFloor(double value)
{
    return std::floor(value);
}

double MathCeiling(double value)
{
    return std::ceil(value);
}

double MathRound(double value, MidpointRounding mode)
{
    if (!std::isfinite(value) || std::fabs(value) >= kNoFractionAbove)
        return value;
    if (mode == MidpointRounding::kAwayFromZero)
        return std::round(value);
    // Ties go to the even neighbour.
    const double floor = std::floor(value);
    // The fraction is measured from the floor, so it lies in 0 to 1 for negative values too. 2.5
    // has floor 2, which is even, and stays 2; 3.5 goes to 4; -2.5 has floor -3, which is odd, and
    // goes to -2.
    const double fraction = value - floor;
    double result = floor;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(floor, 2.0) != 0.0))
        result = floor + 1.0;
    return std::copysign(result, value); // keeps -0.0 for small negative values
}

double MathRound(double value, std::int32_t digits, MidpointRounding mode)
{
    if (digits < 0 || digits > kMaxRoundingDigits)
    {
        auto* exception = static_cast<ArgumentException*>(
            ExceptionNew(ArgumentOutOfRangeException::ManagedClass(), kRoundingDigitsMessage));
        // The parameter name is filled in only when the object really is of the requested class,
        // because the cast above does not check it.
        if (exception != nullptr && exception->m_Class == ArgumentOutOfRangeException::ManagedClass())
            exception->m_ParamName = StringNew("digits");
        Raise(exception);
    }
    if (!std::isfinite(value) || std::fabs(value) >= kNoFractionAbove)
        return value;
    const double power = std::pow(10.0, digits);
    const double scaled = value * power;
    // Scaling can overflow or use up all fraction bits even when the value itself passed the test
    // above: 1e15 with 3 digits scales to 1e18, so it is returned as it came.
    if (!std::isfinite(scaled) || std::fabs(scaled) >= kNoFractionAbove)
        return value;
    // 2.125 with 2 digits scales to 212.5; ties to even give 212 and so 2.12, away from zero gives
    // 213 and so 2.13.
    return MathRound(scaled, mode) / power;
}

double MathSqrt(double value)
{
    return std::sqrt(value);
}

double MathPow(double x, double y)
{
    return std::pow(x, y);
}

std::int32_t MathSign(std::int32_t value)
{
    return SignOf(value);
}
std::int32_t MathSign(std::int64_t value)
{
    return SignOf(value);
}
std::int32_t MathSign(float value)
{
    if (std::isnan(value))
        Raise(ExceptionNew(ArithmeticException::ManagedClass(), kSignOfNaNMessage));
    return SignOf(value);
}
std::int32_t MathSign(double value)
{
    if (std::isnan(value))
        Raise(ExceptionNew(ArithmeticException::ManagedClass(), kSignOfNaNMessage));
    return SignOf(value);
}
} // namespace scripting
