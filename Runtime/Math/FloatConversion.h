#pragma once
// Small float helpers shared by the math library: the engine's angle and length constants,
// approximate comparison, clamping and finiteness tests. Header-only and stateless; any thread.
// Angles are radians throughout the native math library.

#include <cmath>
#include <cstdint>

inline constexpr float kPI = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPI / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPI;
// Shortest length a direction may have and still be normalised or used as an axis.
inline constexpr float kDirectionEpsilon = 0.00001f;

inline float Sqr(float v)
{
    return v * v;
}

inline float Clamp(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

inline float Lerp(float from, float to, float t)
{
    return from + (to - from) * t;
}

inline float Abs(float v)
{
    return std::fabs(v);
}

// True for every value except infinities and NaN.
inline bool IsFinite(float v)
{
    return std::isfinite(v);
}

// |a - b| <= epsilon; false when either is NaN.
inline bool CompareApproximately(float a, float b, float epsilon = 0.000001f)
{
    return std::fabs(a - b) <= epsilon;
}

// Sine and cosine of one angle with a single library call.
inline void SinCos(float angle, float& s, float& c)
{
    ::sincosf(angle, &s, &c);
}

inline float Deg2Rad(float degrees)
{
    return degrees * kDeg2Rad;
}

inline float Rad2Deg(float radians)
{
    return radians * kRad2Deg;
}
