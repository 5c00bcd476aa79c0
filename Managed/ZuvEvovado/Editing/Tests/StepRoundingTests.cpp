// Grid rounding of values: halves to the even multiple, vectors per component, negative steps,
// a zero step, and agreement with the C library's round-half-to-even over exact quarter values.

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <random>

#include "Managed/ZuvEvovado/Editing/StepRounding.h"

namespace
{
using RazezAraruz::Vector3;
using ZuvEvovado::StepRounding;

struct RoundCase
{
    float value;
    float step;
    float expected;
};

TEST(StepRoundingTest, FloatsRoundToTheNearestMultipleWithHalvesToEven)
{
    const RoundCase cases[] = {
        {2.5f, 1.0f, 2.0f},  {3.5f, 1.0f, 4.0f},   {-2.5f, 1.0f, -2.0f}, {-3.5f, 1.0f, -4.0f},
        {0.74f, 0.5f, 0.5f}, {0.76f, 0.5f, 1.0f},  {1.25f, 0.5f, 1.0f},  {1.75f, 0.5f, 2.0f},
        {0.5f, 1.0f, 0.0f},  {-0.5f, 1.0f, 0.0f},  {1.5f, 1.0f, 2.0f},   {-1.5f, 1.0f, -2.0f},
        {2.4f, 1.0f, 2.0f},  {-2.6f, 1.0f, -3.0f}, {7.0f, 2.0f, 8.0f},   {5.0f, 2.0f, 4.0f},
        {0.0f, 0.25f, 0.0f}, {2.5f, -1.0f, 2.0f},  {3.5f, -1.0f, 4.0f},  {0.76f, -0.5f, 1.0f},
    };
    for (const RoundCase& c : cases)
        EXPECT_FLOAT_EQ(StepRounding::RoundToStep(c.value, c.step), c.expected)
            << c.value << " by " << c.step;
}

TEST(StepRoundingTest, VectorsRoundEachComponentAlone)
{
    const Vector3 r = StepRounding::RoundToStep(Vector3{0.3f, -0.3f, 1.26f}, 0.25f);
    EXPECT_FLOAT_EQ(r.x, 0.25f);
    EXPECT_FLOAT_EQ(r.y, -0.25f);
    EXPECT_FLOAT_EQ(r.z, 1.25f);
    const Vector3 halves = StepRounding::RoundToStep(Vector3{2.5f, 3.5f, -2.5f}, 1.0f);
    EXPECT_FLOAT_EQ(halves.x, 2.0f);
    EXPECT_FLOAT_EQ(halves.y, 4.0f);
    EXPECT_FLOAT_EQ(halves.z, -2.0f);
}

TEST(StepRoundingTest, AZeroStepGivesNotANumber)
{
    EXPECT_TRUE(std::isnan(StepRounding::RoundToStep(1.0f, 0.0f)));
    const Vector3 r = StepRounding::RoundToStep(Vector3{1, 2, 3}, 0.0f);
    EXPECT_TRUE(std::isnan(r.x) && std::isnan(r.y) && std::isnan(r.z));
}

// Exact eighths (halves among them) against the C library's nearest-even rounding, at steps 1 and a
// power of two (where value / step stays exact).
TEST(StepRoundingTest, AgreesWithNearestEvenRoundingOnExactValues)
{
    ASSERT_EQ(std::fegetround(), FE_TONEAREST);
    std::mt19937 random(205);
    std::uniform_int_distribution<std::int32_t> eighths(-800000, 800000);
    for (int i = 0; i < 4000; ++i)
    {
        const float value = static_cast<float>(eighths(random)) / 8.0f;
        EXPECT_EQ(StepRounding::RoundToStep(value, 1.0f), static_cast<float>(std::nearbyint(double(value))))
            << value;
        EXPECT_EQ(StepRounding::RoundToStep(value, 0.25f),
                  static_cast<float>(std::nearbyint(double(value) * 4.0) / 4.0))
            << value;
        EXPECT_EQ(StepRounding::RoundHalfToEven(value), static_cast<float>(std::nearbyint(double(value))))
            << value;
    }
}
} // namespace
