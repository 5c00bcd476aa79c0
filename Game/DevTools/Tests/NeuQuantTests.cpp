// The colour quantiser: how it samples, what its palette holds, and that mapping finds the nearest
// entry (checked against a plain search over the palette).

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Game/DevTools/NeuQuant.h"

namespace devtoolstests
{
namespace
{
using Game::NeuQuant;

// Makes three bytes per pixel, the same for the same seed. The first channel climbs from 0, the
// second is noise between 64 and 127, the third falls from 255: pixel 50 of 100 has 127 in the
// first and 155 in the third.
std::vector<std::uint8_t> Picture(std::size_t pixels, std::uint32_t seed)
{
    std::vector<std::uint8_t> bytes(pixels * 3);
    std::uint32_t x = seed;
    for (std::size_t i = 0; i < pixels; ++i)
    {
        x = x * 1664525u + 1013904223u;
        // A smooth gradient with noise, like a rendered frame.
        bytes[3 * i] = static_cast<std::uint8_t>((i * 255) / pixels);
        bytes[3 * i + 1] = static_cast<std::uint8_t>((x >> 24) / 4 + 64);
        bytes[3 * i + 2] = static_cast<std::uint8_t>(255 - (i * 200) / pixels);
    }
    return bytes;
}

// Sums the absolute differences of the three channels, with entries stored as three bytes each.
// Entry (200, 30, 40) against (198, 33, 40) gives 2 + 3 + 0 = 5.
int Distance(const std::uint8_t* palette, int entry, int c0, int c1, int c2)
{
    return std::abs(palette[3 * entry] - c0) + std::abs(palette[3 * entry + 1] - c1) +
           std::abs(palette[3 * entry + 2] - c2);
}

// A factor of 10 is asked for, but a picture this small is read in full: the factor drops to 1 and
// the step is 3 bytes, one pixel.
TEST(NeuQuant, SmallPictureLearnsFromEveryPixelWithStepThree)
{
    const std::vector<std::uint8_t> picture = Picture(100, 1); // a 10 × 10 frame, 300 bytes
    NeuQuant quantiser(picture.data(), picture.size(), 10);
    quantiser.Learn();
    EXPECT_EQ(quantiser.GetSampleFactor(), 1);
    EXPECT_EQ(quantiser.GetLearnStep(), 3);
}

// The step is a prime number of pixels times 3 bytes, so it stays on pixel boundaries. A prime
// that divides the length would keep returning to the same pixels: 499 * 4 pixels walked in steps
// of 499 touch only 4 of them. The last case has both 499 and 491 as factors, which leaves the
// third prime.
TEST(NeuQuant, LargePictureStepsByTheFirstPrimeNotDividingIt)
{
    struct Case
    {
        std::size_t pixels;
        std::int32_t step;
    };
    const Case cases[] = {
        {512 * 512, 3 * NeuQuant::prime1},
        {499 * 4, 3 * NeuQuant::prime2},
        {499 * 491, 3 * NeuQuant::prime3},
    };
    for (const Case& c : cases)
    {
        // A flat picture will do, since the expected step depends on the length alone.
        const std::vector<std::uint8_t> picture(c.pixels * 3, 100);
        NeuQuant quantiser(picture.data(), picture.size(), 10);
        quantiser.Learn();
        EXPECT_EQ(quantiser.GetSampleFactor(), 10) << c.pixels;
        EXPECT_EQ(quantiser.GetLearnStep(), c.step) << c.pixels;
    }
}

TEST(NeuQuant, TwoColoursAreInThePaletteExactly)
{
    std::vector<std::uint8_t> picture;
    for (int i = 0; i < 64 * 64; ++i)
    {
        // The first 20 of 64 rows, 1280 of 4096 pixels, take one colour and the rest the other.
        const bool first = (i / 64) < 20;
        picture.insert(picture.end(), {static_cast<std::uint8_t>(first ? 200 : 10),
                                       static_cast<std::uint8_t>(first ? 30 : 220),
                                       static_cast<std::uint8_t>(first ? 40 : 90)});
    }
    NeuQuant quantiser(picture.data(), picture.size(), 10);
    const auto palette = quantiser.Process();
    for (const auto& colour : {std::array<int, 3>{200, 30, 40}, std::array<int, 3>{10, 220, 90}})
    {
        const int index = quantiser.Map(colour[0], colour[1], colour[2]);
        // The range is asserted before Distance() uses the index, which would otherwise read
        // outside the palette.
        ASSERT_GE(index, 0);
        ASSERT_LT(index, 256);
        EXPECT_EQ(Distance(palette.data(), index, colour[0], colour[1], colour[2]), 0);
    }
}

TEST(NeuQuant, MapFindsTheNearestPaletteEntry)
{
    const std::vector<std::uint8_t> picture = Picture(128 * 128, 7);
    NeuQuant quantiser(picture.data(), picture.size(), 1);
    const auto palette = quantiser.Process();
    std::uint32_t x = 99;
    for (int probe = 0; probe < 2000; ++probe)
    {
        x = x * 1664525u + 1013904223u;
        const int c0 = static_cast<int>(x >> 24);
        const int c1 = static_cast<int>((x >> 16) & 0xFF);
        const int c2 = static_cast<int>((x >> 8) & 0xFF);
        // Starts above the largest possible distance, 3 * 255 = 765.
        int best = 1 << 30;
        for (int e = 0; e < 256; ++e)
            best = std::min(best, Distance(palette.data(), e, c0, c1, c2));
        const int index = quantiser.Map(c0, c1, c2);
        ASSERT_GE(index, 0);
        // Compares distances, not indices, because two entries can be equally near and either is a
        // right answer.
        EXPECT_EQ(Distance(palette.data(), index, c0, c1, c2), best) << c0 << " " << c1 << " " << c2;
    }
}

// Two separate quantisers must agree, so neither chance nor state left by the first may enter the
// result.
TEST(NeuQuant, SamePictureGivesTheSamePalette)
{
    const std::vector<std::uint8_t> picture = Picture(200 * 150, 3);
    NeuQuant a(picture.data(), picture.size(), 10);
    NeuQuant b(picture.data(), picture.size(), 10);
    EXPECT_EQ(a.Process(), b.Process());
}

TEST(NeuQuant, DegeneratePicturesDoNotReadPastTheirBytes)
{
    // No bytes, a partial pixel, a null picture: the palette is the untrained ramp, nothing read.
    const std::uint8_t twoBytes[2] = {1, 2};
    NeuQuant none(nullptr, 300, 10);
    NeuQuant partial(twoBytes, sizeof(twoBytes), 10);
    const auto p1 = none.Process();
    const auto p2 = partial.Process();
    EXPECT_EQ(p1, p2);
    // Byte 300 is the first channel of entry 100, which holds its own index in the untrained ramp.
    EXPECT_EQ(p1[3 * 100], 100);
}
} // namespace
} // namespace devtoolstests
