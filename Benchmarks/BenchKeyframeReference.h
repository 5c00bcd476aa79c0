#pragma once
// The benchmarks' plain curve reference: the key pair found with upper_bound and one cubic Hermite
// segment, the values held before the first key and after the last (no wrap modes, no weights).

#include <algorithm>

#include "Runtime/Math/AnimationCurve.h"

inline float KeyframeReferenceEvaluate(const AnimationCurve& curve, float t)
{
    const auto& keys = curve.m_Curve;
    const auto* it = std::upper_bound(keys.begin(), keys.end(), t,
                                      [](float time, const Keyframe& k) { return time < k.time; });
    if (it == keys.begin())
        return keys.front().value;
    if (it == keys.end())
        return keys.back().value;
    const Keyframe& l = *(it - 1);
    const Keyframe& r = *it;
    const float dx = r.time - l.time;
    const float u = (t - l.time) / dx;
    const float u2 = u * u, u3 = u2 * u;
    return (2 * u3 - 3 * u2 + 1) * l.value + (u3 - 2 * u2 + u) * dx * l.outSlope + (3 * u2 - 2 * u3) * r.value +
           (u3 - u2) * dx * r.inSlope;
}
