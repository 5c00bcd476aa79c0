// The easing library: end points, a value inside each curve, and the shape that makes each one
// (the bounce's arcs, the ease-ins' slow start).

#include <gtest/gtest.h>

#include <cmath>

#include "Game/Services/Easing.h"

namespace gametests
{
namespace
{
using Game::Easing;

struct Curve
{
    const char* name;
    float (*ease)(float, float, float);
    float atStart; // value at t = 0 for a = 2, b = 6
    float middle;  // value at t = 0.5
};

// a = 2, b = 6 (span 4). Middle values from the formulas: cubic in 4 × 0.125; cubic out 4 × 0.875;
// sine in 4 × (1 − cos(π/4)); circular in −4 × (√0.75 − 1); expo in 4 × 2⁻⁵; bounce 4 × (7.5625 ×
// (0.5 − 1.5/2.75)² + 0.75).
const Curve kCurves[] = {
    {"CubicIn", &Easing::CubicIn, 2.0f, 2.5f},
    {"CubicOut", &Easing::CubicOut, 2.0f, 5.5f},
    {"SineIn", &Easing::SineIn, 2.0f, 2.0f + 4.0f * (1.0f - 0.70710678f)},
    {"CircIn", &Easing::CircIn, 2.0f, 2.0f - 4.0f * (0.8660254f - 1.0f)},
    {"ExpoIn", &Easing::ExpoIn, 2.0f + 4.0f / 1024.0f, 2.0f + 4.0f / 32.0f},
    {"BounceOut", &Easing::BounceOut, 2.0f, 2.0f + 4.0f * (7.5625f * 0.0020661157f + 0.75f)},
};

TEST(Easing, EndPointsAndMiddles)
{
    for (const Curve& curve : kCurves)
    {
        EXPECT_NEAR(curve.ease(2.0f, 6.0f, 0.0f), curve.atStart, 1e-6f) << curve.name;
        EXPECT_NEAR(curve.ease(2.0f, 6.0f, 1.0f), 6.0f, 1e-5f) << curve.name;
        EXPECT_NEAR(curve.ease(2.0f, 6.0f, 0.5f), curve.middle, 1e-5f) << curve.name;
        EXPECT_NEAR(curve.ease(3.0f, 3.0f, 0.37f), 3.0f, 1e-6f) << curve.name << ": no span, no motion";
    }
}

TEST(Easing, EaseInsStartSlowerThanLinear)
{
    for (auto* ease : {&Easing::CubicIn, &Easing::SineIn, &Easing::CircIn, &Easing::ExpoIn})
        for (float t : {0.1f, 0.3f, 0.6f, 0.9f})
            EXPECT_LT(ease(0.0f, 1.0f, t), t) << t;
    EXPECT_GT(Easing::CubicOut(0.0f, 1.0f, 0.3f), 0.3f);
}

TEST(Easing, BounceOutTouchesTheTargetBetweenItsArcs)
{
    // Each arc ends where the next begins, close below 1 (the ball lands and rises again).
    for (float boundary : {1.0f / 2.75f, 2.0f / 2.75f, 2.5f / 2.75f})
    {
        const float before = Easing::BounceOut(0.0f, 1.0f, std::nextafter(boundary, 0.0f));
        const float after = Easing::BounceOut(0.0f, 1.0f, boundary);
        EXPECT_NEAR(before, 1.0f, 1e-4f) << boundary;
        EXPECT_NEAR(after, 1.0f, 1e-4f) << boundary;
    }
    // Between the landings it dips: lowest in the middle of the second arc.
    EXPECT_NEAR(Easing::BounceOut(0.0f, 1.0f, 1.5f / 2.75f), 0.75f, 1e-6f);
    EXPECT_NEAR(Easing::BounceOut(0.0f, 1.0f, 2.25f / 2.75f), 0.9375f, 1e-6f);
    EXPECT_NEAR(Easing::BounceOut(0.0f, 1.0f, 2.625f / 2.75f), 0.984375f, 1e-6f);
    // Falling from 4 to 2 (a drop of the ball's height): same shape, reversed span.
    EXPECT_NEAR(Easing::BounceOut(4.0f, 2.0f, 1.5f / 2.75f), 4.0f - 2.0f * 0.75f, 1e-5f);
}
} // namespace
} // namespace gametests
