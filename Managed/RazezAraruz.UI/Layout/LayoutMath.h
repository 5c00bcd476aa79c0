#pragma once
// The arithmetic the layout components share.
//
// - Clamp(v, lo, hi): lo when v < lo, else hi when v > hi, else v (lo wins when lo > hi).
// - Lerp(a, b, t): a + (b - a) * t with t clamped to [0, 1].
// - FloorToInt and CeilToInt saturate: a value beyond the 32-bit range gives the nearest end of it
//   and NaN gives 0, where a plain conversion would be undefined.
//
// Threads: any.

#include <cmath>
#include <cstdint>
#include <limits>

namespace RazezAraruz::UI::layoutmath
{
template <class T>
constexpr T Clamp(T value, T lo, T hi)
{
    if (value < lo)
        return lo;
    if (value > hi)
        return hi;
    return value;
}

inline float Clamp01(float value)
{
    return Clamp(value, 0.0f, 1.0f);
}

inline float Lerp(float a, float b, float t)
{
    return a + (b - a) * Clamp01(t);
}

inline std::int32_t SaturatedInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

inline std::int32_t FloorToInt(float value)
{
    return SaturatedInt(std::floor(static_cast<double>(value)));
}

inline std::int32_t CeilToInt(float value)
{
    return SaturatedInt(std::ceil(static_cast<double>(value)));
}
} // namespace RazezAraruz::UI::layoutmath
