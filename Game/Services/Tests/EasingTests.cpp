// The 32 easing curves and their rates: end points, each rate against a central difference of its
// curve, the cases the curves are known by (bounce, elastic, clamping), and the factories' cached
// delegates.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Game/Services/Easing.h"
#include "Game/Services/Tests/ServicesTestSupport.h"

namespace servicestests
{
namespace
{
using Game::EaseFn;
using Game::EaseType;
using Game::Easing;

// The names come from the macro list GAME_EASE_TYPES, so a curve added there gets its name here
// without a second list to keep. The index is the type's number.
constexpr const char* kNames[Game::kEaseTypeCount] = {
#define EASE_TEST_NAME(Name) #Name,
    GAME_EASE_TYPES(EASE_TEST_NAME)
#undef EASE_TEST_NAME
};

// The cast checks nothing, which lets the factory test pass numbers that name no curve.
EaseType TypeAt(std::int32_t i)
{
    return static_cast<EaseType>(i);
}

TEST(EasingCurves, StartAtTheStartAndEndAtTheEnd)
{
    // Where a curve does not start exactly at 0: the exponential ones start at 2^-10 (in-out: half).
    auto startOf = [](EaseType type)
    {
        switch (type)
        {
            case EaseType::ExpoIn:
                return 1.0f / 1024.0f;
            case EaseType::ExpoInOut:
                return 0.5f / 1024.0f;
            default:
                return 0.0f;
        }
    };
    auto endOf = [](EaseType type)
    {
        // ExpoOut mirrors ExpoIn and so stops 2^-10 short of 1, at about 0.99902; the in-out curve
        // misses by half as much at either end.
        if (type == EaseType::ExpoOut)
            return 1.0f - 1.0f / 1024.0f;
        return type == EaseType::ExpoInOut ? 1.0f - 0.5f / 1024.0f : 1.0f;
    };
    for (std::int32_t i = 0; i < Game::kEaseTypeCount; ++i)
    {
        const EaseFn ease = Easing::ValueFunction(TypeAt(i));
        // Fatal on purpose: the lines below call through the pointer.
        ASSERT_NE(ease, nullptr) << kNames[i];
        // The bounce's last arc ends within a float step of 1.
        EXPECT_NEAR(ease(0.0f, 1.0f, 0.0f), startOf(TypeAt(i)), 2e-7f) << kNames[i];
        EXPECT_NEAR(ease(0.0f, 1.0f, 1.0f), endOf(TypeAt(i)), 2e-7f) << kNames[i];
        EXPECT_NEAR(ease(3.0f, 3.0f, 0.37f), 3.0f, 1e-6f) << kNames[i] << ": no span, no motion";
        // The span scales and the start shifts.
        EXPECT_NEAR(ease(2.0f, 6.0f, 0.41f), 2.0f + 4.0f * ease(0.0f, 1.0f, 0.41f), 1e-4f) << kNames[i];
    }
}

TEST(EasingCurves, EachRateIsTheSlopeOfItsCurve)
{
    // The samples keep clear of the places where pieces of a curve meet, such as 0.5 for the
    // in-out curves or 1 / 2.75 = 0.364 for BounceOut. A difference taken across such a joint
    // would mix two slopes.
    const float samples[] = {0.13f, 0.29f, 0.41f, 0.62f, 0.77f, 0.86f};
    for (std::int32_t i = 0; i < Game::kEaseTypeCount; ++i)
    {
        const EaseFn ease = Easing::ValueFunction(TypeAt(i));
        const EaseFn rate = Easing::RateFunction(TypeAt(i));
        ASSERT_NE(rate, nullptr) << kNames[i];
        for (float v : samples)
        {
            const float h = 1e-3f;
            // Run from 1 to 3, so a rate that forgot to scale by the span would be off by a factor
            // of 2. Near 3 a float step is about 2.4e-7; divided by 2h = 0.002 that is an error
            // near 1.2e-4, well inside the tolerance.
            const double slope = (static_cast<double>(ease(1.0f, 3.0f, v + h)) -
                                  static_cast<double>(ease(1.0f, 3.0f, v - h))) /
                                 (2.0 * h);
            const double got = rate(1.0f, 3.0f, v);
            // Allows 0.02 for slopes up to 1 and 2 % of the slope for steeper ones.
            EXPECT_NEAR(got, slope, 2e-2 * std::max(1.0, std::fabs(slope))) << kNames[i] << " at " << v;
        }
    }
}

TEST(EasingCurves, TheKnownCases)
{
    // At 1 the last arc gives 7.5625 * 0.04545 * 0.04545 = 0.015625, which with 0.984375 makes 1.
    EXPECT_FLOAT_EQ(Easing::BounceOut(0.0f, 1.0f, 1.0f),
                    7.5625f * (1.0f - 0.95454544f) * (1.0f - 0.95454544f) + 0.984375f);
    // The expected value is written as span plus start, to be matched without any tolerance.
    EXPECT_EQ(Easing::ElasticIn(2.0f, 5.0f, 1.0f), (5.0f - 2.0f) + 2.0f) << "exactly";
    EXPECT_EQ(Easing::ElasticOut(2.0f, 5.0f, 0.0f), 2.0f);
    EXPECT_EQ(Easing::ElasticInOut(2.0f, 5.0f, 1.0f), 5.0f);
    // Only Linear and Spring clamp.
    EXPECT_EQ(Easing::Linear(0.0f, 2.0f, 1.5f), 2.0f);
    EXPECT_EQ(Easing::Linear(0.0f, 2.0f, -0.5f), 0.0f);
    // Compared with Spring's own value at 1, so this tests the clamp and not where the curve ends.
    EXPECT_EQ(Easing::Spring(0.0f, 2.0f, 1.5f), Easing::Spring(0.0f, 2.0f, 1.0f));
    EXPECT_FLOAT_EQ(Easing::QuadIn(0.0f, 1.0f, 2.0f), 4.0f) << "extrapolated";
    // The circle takes the square root of 1 - 1.5 * 1.5 = -1.25, which is not a number.
    EXPECT_TRUE(std::isnan(Easing::CircIn(0.0f, 1.0f, 1.5f)));
    // The bounce in is the bounce out turned round.
    EXPECT_FLOAT_EQ(Easing::BounceIn(0.0f, 1.0f, 0.3f), 1.0f - Easing::BounceOut(0.0f, 1.0f, 0.7f));
}

class EasingFactories : public ServicesTest
{
};

TEST_F(EasingFactories, GiveOneCachedDelegatePerTypeAndNullOutside)
{
    for (std::int32_t i = 0; i < Game::kEaseTypeCount; ++i)
    {
        Game::EaseFunction* value = Easing::GetEaseFunction(TypeAt(i));
        Game::EaseFunction* rate = Easing::GetEaseDerivative(TypeAt(i));
        ASSERT_NE(value, nullptr) << kNames[i];
        ASSERT_NE(rate, nullptr) << kNames[i];
        EXPECT_EQ(Easing::GetEaseFunction(TypeAt(i)), value) << "cached";
        // The curve and its rate must not share a cache entry.
        EXPECT_NE(value, rate);
        // Exact equality is right here: the delegate has to run the very function the table gives.
        EXPECT_EQ(value->Invoke(1.0f, 3.0f, 0.3f), Easing::ValueFunction(TypeAt(i))(1.0f, 3.0f, 0.3f))
            << kNames[i];
        EXPECT_EQ(rate->Invoke(1.0f, 3.0f, 0.3f), Easing::RateFunction(TypeAt(i))(1.0f, 3.0f, 0.3f))
            << kNames[i];
        // The delegate's method carries the curve's name, so reordering the list without the
        // functions would show here.
        EXPECT_STREQ(scripting::MethodGetName(value->m_Method), kNames[i]);
    }
    // -1 lies just below the range and 32 just above it, the last curve being number 31.
    for (std::int32_t outside : {-1, 32, 1000})
    {
        EXPECT_EQ(Easing::GetEaseFunction(TypeAt(outside)), nullptr) << outside;
        EXPECT_EQ(Easing::GetEaseDerivative(TypeAt(outside)), nullptr) << outside;
    }
}

TEST_F(EasingFactories, ACombinedDelegateCallsEachFunctionThroughTheRuntime)
{
    Game::EaseFunction* a = Easing::GetEaseFunction(EaseType::QuadIn);
    Game::EaseFunction* b = Easing::GetEaseFunction(EaseType::Linear);
    // Invoking the pair calls QuadIn, which gives 0.5, and then Linear, which gives 1.0; the test
    // expects 1.0, so the order of combining matters.
    auto* both = static_cast<Game::EaseFunction*>(scripting::DelegateCombine(a, b, nullptr));
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(both->Invoke(0.0f, 2.0f, 0.5f), 1.0f) << "the last one's result";
}
} // namespace
} // namespace servicestests
