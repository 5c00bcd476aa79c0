/*
 * Checks a random generator with four 32-bit state words, its four-lane variant, the int, float
 * and sphere draws built on it, and the process-wide state. Many tests copy the state before a
 * draw and step the copy, which predicts the result and shows how many steps the draw took. States
 * written out by hand force the extreme draws.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <ctime>

#include "Runtime/Math/Random.h"

namespace
{
TEST(Random, SeedZeroGivesTheChainedWords)
{
    RandomState s;
    RandomSeed(s, 0);
    EXPECT_EQ(s.x, 0u);
    EXPECT_EQ(s.y, 1u);
    // The words fit a chain in which the next is the previous times 1812433253 plus 1, modulo
    // 2^32: 0 gives 1, and 1 gives 1812433254.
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
    // After three steps the original w has moved through z and y into x.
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
            // With bounds -5 and 5 the step gives 3701687786, whose remainder modulo 10 is 6, so r
            // is 1. The width is computed in 64 bits because INT32_MAX - INT32_MIN does not fit in
            // 32 signed bits.
            EXPECT_EQ(int64_t(r) - c.min, int64_t(w % uint32_t(int64_t(c.max) - c.min)));
        }
        else
        {
            EXPECT_LE(r, c.min);
            EXPECT_GT(r, c.max);
            // Reversed bounds count down from min, which stays inclusive while max stays
            // exclusive: 7 and -3 give 7 - 6 = 1.
            EXPECT_EQ(int64_t(c.min) - r, int64_t(w % uint32_t(int64_t(c.min) - c.max)));
        }
    }
    RandomState s{1, 2, 3, 4};
    EXPECT_EQ(RandomRangeInt(s, 9, 9), 9);
    EXPECT_EQ(s.w, 4u) << "an empty range takes no step";
}

TEST(Random, X4SeedLanesMatchTheChainedRule)
{
    for (uint32_t seed : {0u, 1u, 12345u, 0x80000000u, 0xFFFFFFFFu})
    {
        RandomX4State lanes;
        RandomX4Seed(lanes, &seed);
        for (uint32_t i = 0; i < 4; ++i)
        {
            RandomState expected;
            // The lane seed wraps modulo 2^32, which the largest seed exercises for the later
            // lanes.
            RandomSeed(expected, seed + kRandomX4LaneSeedStep * i);
            EXPECT_EQ(lanes.x[i], expected.x) << seed << " lane " << i;
            EXPECT_EQ(lanes.y[i], expected.y) << seed << " lane " << i;
            EXPECT_EQ(lanes.z[i], expected.z) << seed << " lane " << i;
            EXPECT_EQ(lanes.w[i], expected.w) << seed << " lane " << i;
        }
    }
}

TEST(Random, X4StepAdvancesFourIndependentGenerators)
{
    const uint32_t seed = 987654321u;
    RandomX4State lanes;
    RandomX4Seed(lanes, &seed);
    RandomState scalar[4];
    for (uint32_t i = 0; i < 4; ++i)
        RandomSeed(scalar[i], seed + kRandomX4LaneSeedStep * i);
    for (int step = 0; step < 20; ++step)
    {
        uint32_t output[4];
        RandomX4Step(lanes, output);
        for (int i = 0; i < 4; ++i)
            ASSERT_EQ(output[i], RandomStep(scalar[i])) << "step " << step << " lane " << i;
    }
    EXPECT_EQ(lanes.x[2], scalar[2].x);
}

TEST(Random, Float01Edges)
{
    // With x = 0 the step is w ^ (w >> 19); this w makes the low 23 output bits all ones.
    RandomState ones{0u, 5u, 6u, 0x007FFFF0u};
    RandomState probe = ones;
    ASSERT_EQ(RandomStep(probe) & 0x7FFFFFu, 0x7FFFFFu);
    EXPECT_EQ(RandomFloat01(ones), 1.0f);

    RandomState zeros{0u, 5u, 6u, 0u};
    EXPECT_EQ(RandomFloat01(zeros), 0.0f);

    RandomState s;
    RandomSeed(s, 42);
    for (int i = 0; i < 1000; ++i)
    {
        RandomState copy = s;
        const uint32_t word = RandomStep(copy);
        const float v = RandomFloat01(s);
        // The factor is about 1 / (2^23 - 1), not 1 / 2^23, so the largest 23-bit value reaches
        // exactly 1 and the range includes both ends.
        EXPECT_EQ(v, float(word & 0x7FFFFFu) * 1.1920930e-7f);
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 1.0f);
    }
}

TEST(Random, RangeFloatWeightsMinByTheDraw)
{
    RandomState ones{0u, 5u, 6u, 0x007FFFF0u};
    EXPECT_EQ(RandomRangeFloat(ones, -3.0f, 7.0f), -3.0f) << "v = 1 gives min";
    RandomState zeros{0u, 5u, 6u, 0u};
    EXPECT_EQ(RandomRangeFloat(zeros, -3.0f, 7.0f), 7.0f) << "v = 0 gives max";

    RandomState s;
    RandomSeed(s, 7);
    RandomState copy = s;
    const float v = RandomFloat01(copy);
    // The draw weights min, so larger draws land nearer to min: v = 0.25 would give 0.5 + 3 = 3.5.
    EXPECT_FLOAT_EQ(RandomRangeFloat(s, 2.0f, 4.0f), v * 2.0f + (1.0f - v) * 4.0f);
}

TEST(Random, InsideUnitSphere)
{
    RandomState s;
    RandomSeed(s, 99);
    float largest = 0.0f;
    for (int i = 0; i < 2000; ++i)
    {
        RandomState before = s;
        const Vector3f p = RandomInsideUnitSphere(s);
        largest = std::fmax(largest, Magnitude(p));
        // A fixed cost of three steps rules out rejection sampling, where the number of steps
        // would vary and shift the draws that follow.
        for (int k = 0; k < 3; ++k)
            RandomStep(before);
        ASSERT_EQ(before.w, s.w) << "three steps per point";
    }
    EXPECT_LE(largest, 1.0f + 1e-6f);
    EXPECT_GT(largest, 0.9f) << "points reach out to the surface";
}

uint32_t FixedSeed()
{
    return 20240611u;
}

TEST(Random, GlobalStateUsesTheInjectedSeedSource)
{
    // Installed before the global state is read, so that its words can be predicted from
    // FixedSeed.
    const RandomSeedSource previous = SetRandomSeedSource(&FixedSeed);
    RandomState expected;
    RandomSeed(expected, FixedSeed());
    const RandomState* global = GetGlobalRandom();
    EXPECT_EQ(global, GetGlobalRandom()) << "one process-wide state";
    EXPECT_EQ(global->x, expected.x);
    EXPECT_EQ(global->w, expected.w);
    EXPECT_EQ(RandomStep(*GetGlobalRandom()), RandomStep(expected));

    // Puts the earlier source back for other tests, and checks that the setter returns the one it
    // replaces.
    EXPECT_EQ(SetRandomSeedSource(previous), &FixedSeed);
    // Reading the clock before and after brackets the seed, so a second ticking over during the
    // test does no harm.
    const uint32_t before = uint32_t(std::time(nullptr));
    const uint32_t seed = RandomSeedFromTime();
    EXPECT_GE(seed, before);
    EXPECT_LE(seed, uint32_t(std::time(nullptr)));
}
} // namespace
