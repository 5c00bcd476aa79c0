/*
 * Checks the noise functions by properties that need no stored noise values: zeros at whole
 * coordinates, mirror symmetry, a period of 256 and small changes over small steps. The
 * permutation table is also compared with fixed entries. Non-finite input is checked through the
 * log text as well as the returned 0.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "Runtime/Math/Noise.h"
#include "Tests/LogCapture.h"

namespace
{
TEST(Noise, PermutationTableIsTheReferencePermutationTwice)
{
    const int* p = GetNoisePermutation();
    bool seen[256] = {};
    for (int i = 0; i < 256; ++i)
    {
        ASSERT_GE(p[i], 0);
        ASSERT_LT(p[i], 256);
        // 256 values in range without a repeat must cover 0 to 255, so the first half is a full
        // permutation. The range asserts come first because the value indexes seen.
        EXPECT_FALSE(seen[p[i]]) << "value " << p[i] << " repeats";
        seen[p[i]] = true;
        EXPECT_EQ(p[i + 256], p[i]);
    }
    const int head[] = {151, 160, 137, 91, 90, 15, 131, 13};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(p[i], head[i]);
    EXPECT_EQ(p[254], 156);
    EXPECT_EQ(p[255], 180);
}

TEST(Noise, ZeroAtLatticePoints)
{
    for (float x : {0.0f, 1.0f, 7.0f, -3.0f, 255.0f, 256.0f, 1e6f})
        for (float y : {0.0f, 2.0f, -11.0f, 1e5f})
            EXPECT_EQ(PerlinNoise2D(x, y), 0.0f) << x << ", " << y;
}

TEST(Noise, MirroredAndPeriodic)
{
    std::mt19937 random(73);
    // The offsets added to the quarters keep x and y off whole numbers, where the noise is 0 and
    // the comparisons would prove little.
    std::uniform_int_distribution<int> quarters(0, 4000);
    bool anyNonZero = false;
    for (int i = 0; i < 200; ++i)
    {
        // Quarter steps stay exact when 256 is added.
        const float x = quarters(random) * 0.25f + 0.125f, y = quarters(random) * 0.25f + 0.375f;
        const float n = PerlinNoise2D(x, y);
        anyNonZero = anyNonZero || n != 0.0f;
        EXPECT_GE(n, -1.1f);
        EXPECT_LE(n, 1.1f);
        EXPECT_EQ(PerlinNoise2D(-x, y), n);
        EXPECT_EQ(PerlinNoise2D(x, -y), n);
        EXPECT_EQ(PerlinNoise2D(x + 256.0f, y), n);
        EXPECT_EQ(PerlinNoise2D(x, y + 512.0f), n);
        EXPECT_FLOAT_EQ(PerlinNoise(x, y), (n + 0.69f) / 1.483f);
    }
    EXPECT_TRUE(anyNonZero);
}

TEST(Noise, ContinuousAcrossCells)
{
    for (float x = 0.0f; x < 8.0f; x += 0.01f)
        EXPECT_NEAR(PerlinNoise2D(x + 0.001f, 0.3f), PerlinNoise2D(x, 0.3f), 0.01f) << x;
}

TEST(Noise, HugeCoordinatesReduceModulo256)
{
    // Beyond 2^31 a truncation to int would overflow; the lattice is reduced first instead.
    for (float x : {4294967296.0f, 1e10f, 3e38f})
        EXPECT_EQ(PerlinNoise2D(x, 0.5f), PerlinNoise2D(std::fmod(x, 256.0f), 0.5f)) << x;
    // Floats this large are multiples of 256, so fmod gives 0 and the expected value is the noise
    // at (0.5, 0). The minus sign drops out through the mirror symmetry.
    EXPECT_EQ(PerlinNoise2D(0.5f, -3e38f), PerlinNoise2D(0.5f, std::fmod(3e38f, 256.0f)));
}

TEST(Noise, NonFiniteCoordinatesAreLoggedAndGiveZero)
{
    LogCapture capture;
    const float bad[] = {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                         std::numeric_limits<float>::quiet_NaN()};
    for (float b : bad)
    {
        EXPECT_EQ(PerlinNoise2D(b, 0.5f), 0.0f);
        EXPECT_EQ(PerlinNoise2D(0.5f, b), 0.0f);
    }
    EXPECT_EQ(capture.Count("Noise coordinates must be finite"), 6u);
}
} // namespace
