#pragma once
// Independent references for the particle module tests: xorshift128 written out again, and piecewise
// linear curves whose values and integrals are known exactly in double precision.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "Runtime/Math/AnimationCurve.h"

namespace particle_reference
{
struct RefRandom
{
    uint32_t x, y, z, w;
    explicit RefRandom(uint32_t seed)
    {
        x = seed;
        y = x * 1812433253u + 1u;
        z = y * 1812433253u + 1u;
        w = z * 1812433253u + 1u;
    }
    uint32_t Next()
    {
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }
    double Next01() { return double(Next() & 0x7FFFFFu) / 8388607.0; }
};

// A piecewise linear curve: keys whose slopes are those of their neighbouring segments.
struct LinearKeys
{
    std::vector<double> times;
    std::vector<double> values;
    double At(double t) const
    {
        if (t <= times.front())
            return values.front();
        for (size_t k = 1; k < times.size(); ++k)
            if (t <= times[k])
                return values[k - 1] +
                       (values[k] - values[k - 1]) * (t - times[k - 1]) / (times[k] - times[k - 1]);
        return values.back();
    }
    // ∫₀ᵗ and ∫₀ᵗ∫₀ˢ of the curve, exactly, segment by segment (the keys span 0 to 1).
    void Integrals(double t, double& first, double& second) const
    {
        first = 0.0;
        second = 0.0;
        for (size_t k = 1; k < times.size() && times[k - 1] < t; ++k)
        {
            const double a = times[k - 1];
            const double h = std::min(t, times[k]) - a;
            const double slope = (values[k] - values[k - 1]) / (times[k] - a);
            second += first * h + values[k - 1] * h * h / 2.0 + slope * h * h * h / 6.0;
            first += values[k - 1] * h + slope * h * h / 2.0;
        }
    }
};

inline void SetLinearKeys(AnimationCurve& curve, const LinearKeys& keys)
{
    std::vector<Keyframe> frames(keys.times.size());
    for (size_t k = 0; k < frames.size(); ++k)
    {
        frames[k].time = float(keys.times[k]);
        frames[k].value = float(keys.values[k]);
        const double before =
            k > 0 ? (keys.values[k] - keys.values[k - 1]) / (keys.times[k] - keys.times[k - 1]) : 0.0;
        const double after = k + 1 < frames.size()
                                 ? (keys.values[k + 1] - keys.values[k]) / (keys.times[k + 1] - keys.times[k])
                                 : 0.0;
        frames[k].inSlope = float(k > 0 ? before : after);
        frames[k].outSlope = float(k + 1 < frames.size() ? after : before);
    }
    ASSERT_TRUE(AnimationCurveSetKeys(curve, frames.data(), frames.size()));
}

} // namespace particle_reference
