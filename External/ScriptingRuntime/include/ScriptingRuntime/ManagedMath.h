#pragma once

// System.Math for managed code: absolute values, minimum and maximum, clamping, rounding (to even by
// default, as the class library does), square roots, powers and signs. Integer overflow and invalid
// arguments raise the class library's exceptions: Abs of the most negative integer raises
// OverflowException, Clamp with min above max raises ArgumentException, Sign of NaN raises
// ArithmeticException, rounding to more than 15 digits raises ArgumentOutOfRangeException. Pure
// functions, callable from any attached thread.

#include <cstdint>

namespace scripting
{
inline constexpr const char* kNegateMinimumMessage =
    "Negating the minimum value of a twos complement number is invalid.";
inline constexpr const char* kSignOfNaNMessage =
    "Function does not accept floating point Not-a-Number values.";
inline constexpr const char* kRoundingDigitsMessage = "Rounding digits must be between 0 and 15, inclusive.";
// Fractional digits Round accepts.
inline constexpr int kMaxRoundingDigits = 15;

enum class MidpointRounding : std::int32_t
{
    kToEven = 0,
    kAwayFromZero = 1,
};

std::int32_t MathAbs(std::int32_t value);
std::int64_t MathAbs(std::int64_t value);
float MathAbs(float value);
double MathAbs(double value);

std::int32_t MathMin(std::int32_t a, std::int32_t b);
std::int64_t MathMin(std::int64_t a, std::int64_t b);
float MathMin(float a, float b); // NaN if either is NaN
double MathMin(double a, double b);
std::int32_t MathMax(std::int32_t a, std::int32_t b);
std::int64_t MathMax(std::int64_t a, std::int64_t b);
float MathMax(float a, float b);
double MathMax(double a, double b);

std::int32_t MathClamp(std::int32_t value, std::int32_t min, std::int32_t max);
std::int64_t MathClamp(std::int64_t value, std::int64_t min, std::int64_t max);
float MathClamp(float value, float min, float max);
double MathClamp(double value, double min, double max);

double MathFloor(double value);
double MathCeiling(double value);
double MathRound(double value, MidpointRounding mode = MidpointRounding::kToEven);
double MathRound(double value, std::int32_t digits, MidpointRounding mode = MidpointRounding::kToEven);
double MathSqrt(double value);
double MathPow(double x, double y);

std::int32_t MathSign(std::int32_t value);
std::int32_t MathSign(std::int64_t value);
std::int32_t MathSign(float value);
std::int32_t MathSign(double value);
} // namespace scripting
