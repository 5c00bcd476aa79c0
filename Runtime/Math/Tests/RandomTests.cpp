#include <gtest/gtest.h>

#include <climits>

#include "Runtime/Math/Random.h"

namespace
{
TEST(Random, SeedZeroGivesTheChainedWords)
{
    RandomState s;
    RandomSeed(s, 0);
    EXPECT_EQ(s.x, 0u);
    EXPECT_EQ(s.y, 1u);
    EXPECT_EQ(s.z, 1812433254u);
    EXPECT_EQ(s.w, 1900727103u);
}

TEST(Random, StepMatchesTheReferenceSequence)
{
    // The generator's published reference state and its first outputs.
    RandomState s{123456789u, 362436069u, 521288629u, 88675123u};
    EXPECT_EQ(RandomStep(s), 3701687786u);
    EXPECT_EQ(RandomStep(s), 458299110u);
    EXPECT_EQ(RandomStep(s), 2500872618u);
    EXPECT_EQ(s.w, 2500872618u);
    EXPECT_EQ(s.x, 88675123u) << "the words shift down by one per step";
}

TEST(Random, RangeInt)
{
    struct Case
    {
        int32_t min, max;
    };
    const Case cases[] = {{0, 10}, {-5, 5}, {10, 0}, {7, -3}, {INT32_MIN, INT32_MAX}, {INT32_MAX, INT32_MIN},
                          {3, 4}};
    for (const Case& c : cases)
    {
        RandomState s{123456789u, 362436069u, 521288629u, 88675123u};
        RandomState reference = s;
        const uint32_t w = RandomStep(reference);
        const int32_t r = RandomRangeInt(s, c.min, c.max);
        EXPECT_EQ(s.w, w) << "one step";
        if (c.min < c.max)
        {
            EXPECT_GE(r, c.min);
            EXPECT_LT(r, c.max);
            EXPECT_EQ(int64_t(r) - c.min, int64_t(w % uint32_t(int64_t(c.max) - c.min)));
        }
        else
        {
            EXPECT_LE(r, c.min);
            EXPECT_GT(r, c.max);
            EXPECT_EQ(int64_t(c.min) - r, int64_t(w % uint32_t(int64_t(c.min) - c.max)));
        }
    }
    RandomState s{1, 2, 3, 4};
    EXPECT_EQ(RandomRangeInt(s, 9, 9), 9);
    EXPECT_EQ(s.w, 4u) << "an empty range takes no step";
}
} // namespace
