// The radical inverse: the listed values, the first points of radices 2 and 3 against a digit-by-digit
// model in double precision, index 0 and negative indices at 0, and radices below 2 refused.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Managed/PostProcessing/Utilities/HaltonSequence.h"
#include "Managed/PostProcessing/Utilities/Tests/PostProcessingTestSupport.h"

namespace posttests
{
namespace
{
using Vantorel::Post::HaltonSequence;
using HaltonSequenceTest = PostUtilitiesTest;

// The index's digits in the radix, mirrored behind the point.
double RadicalInverse(std::int64_t index, std::int64_t radix)
{
    double result = 0.0;
    double scale = 1.0 / static_cast<double>(radix);
    for (; index > 0; index /= radix, scale /= static_cast<double>(radix))
        result += static_cast<double>(index % radix) * scale;
    return result;
}

TEST_F(HaltonSequenceTest, SamplesAreTheRadicalInverse)
{
    struct Case
    {
        std::int32_t index, radix;
        double expected;
    };
    const std::vector<Case> listed = {
        {1, 2, 0.5}, {2, 2, 0.25}, {3, 2, 0.75}, {1, 3, 1.0 / 3.0}, {4, 3, 4.0 / 9.0}, {0, 2, 0}, {0, 7, 0},
    };
    for (const Case& c : listed)
        EXPECT_NEAR(HaltonSequence::Sample(c.index, c.radix), c.expected, 1e-7) << c.index << " " << c.radix;
    for (std::int32_t radix : {2, 3, 5, 16})
        for (std::int32_t index = 0; index < 1100; ++index)
            ASSERT_NEAR(HaltonSequence::Sample(index, radix), RadicalInverse(index, radix), 1e-6)
                << index << " " << radix;
    EXPECT_NEAR(HaltonSequence::Sample(INT32_MAX, 2), RadicalInverse(INT32_MAX, 2), 1e-6);
    EXPECT_EQ(HaltonSequence::Sample(-5, 2), 0.0f);
}

TEST_F(HaltonSequenceTest, RadicesBelowTwoAreRefused)
{
    for (std::int32_t radix : {1, 0, -3})
    {
        scripting::Exception* raised = Raised([&] { (void)HaltonSequence::Sample(7, radix); });
        ASSERT_NE(raised, nullptr) << radix;
        EXPECT_EQ(raised->m_Class, scripting::ArgumentOutOfRangeException::ManagedClass()) << radix;
    }
}
} // namespace
} // namespace posttests
