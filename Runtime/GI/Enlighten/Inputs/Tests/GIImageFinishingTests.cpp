// Finishing of the GI albedo and emission images: dilation with and without ids, the border
// neighbourhoods, box downsampling, the half-float twins, the work buffers on both sides of the
// stack limit (against a plain reference written here) and the refused arguments.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GI/Enlighten/Inputs/GIImageFinishing.h"
#include "Runtime/Math/Half.h"
#include "Tests/LogCapture.h"

namespace
{
using Bytes = std::vector<uint8_t>;
using Halves = std::vector<uint16_t>;

// Texels are found at (y × width + x) × 4 in tightly packed rows, so width must be the image's
// own. After a downsample that is the halved width.
void SetTexel(Bytes& image, int32_t width, int32_t x, int32_t y, std::array<uint8_t, 4> texel)
{
    std::memcpy(&image[size_t(y * width + x) * 4], texel.data(), 4);
}

std::array<uint8_t, 4> Texel(const Bytes& image, int32_t width, int32_t x, int32_t y)
{
    std::array<uint8_t, 4> texel;
    std::memcpy(texel.data(), &image[size_t(y * width + x) * 4], 4);
    return texel;
}

// Values go through FloatToHalf, so one that a half cannot hold exactly reads back rounded; the
// tests either use exact values or round their expectation the same way.
void SetHalfTexel(Halves& image, int32_t width, int32_t x, int32_t y, std::array<float, 4> texel)
{
    for (int32_t c = 0; c < 4; ++c)
        image[size_t(y * width + x) * 4 + c] = FloatToHalf(texel[c]);
}

std::array<float, 4> HalfTexel(const Halves& image, int32_t width, int32_t x, int32_t y)
{
    std::array<float, 4> texel;
    for (int32_t c = 0; c < 4; ++c)
        texel[c] = HalfToFloat(image[size_t(y * width + x) * 4 + c]);
    return texel;
}

// A deterministic scatter of covered and empty texels.
Bytes PatternImage(int32_t width, int32_t height, uint32_t seed)
{
    // Starts zeroed, so green, blue and alpha of an empty texel stay 0 and only its red is
    // written.
    Bytes image(size_t(width) * height * 4, 0);
    uint32_t state = seed;
    for (size_t i = 0; i < size_t(width) * height; ++i)
    {
        // Unsigned arithmetic wraps, so a seed gives the same image on every run.
        state = state * 1664525u + 1013904223u;
        // The top four bits take 16 values and 5 of them pass: 5 / 16, or 31%.
        if ((state >> 28) < 5) // about a third covered
        {
            image[i * 4 + 0] = uint8_t(state >> 8);
            image[i * 4 + 1] = uint8_t(state >> 13);
            image[i * 4 + 2] = uint8_t(state >> 18);
            // The remainder is 0 to 254, so alpha is 1 to 255 and a texel meant as covered never
            // comes out empty.
            image[i * 4 + 3] = uint8_t(1 + ((state >> 3) % 255));
        }
        else
        {
            image[i * 4 + 0] = uint8_t(state >> 9); // colour under alpha 0 must not leak
        }
    }
    return image;
}

// The plain reference: every texel clips its 3 × 3 neighbourhood by bounds tests.
Bytes ReferenceFinish(const Bytes& image, int32_t width, int32_t height, int32_t downsampleCount,
                      int32_t dilationCount, const std::vector<uint32_t>* ids)
{
    Bytes a = image;
    // Zeroed like the work buffers of the code under test, because texels that no neighbour fills
    // show what this buffer held.
    Bytes b(image.size(), 0);
    for (int32_t pass = 0; pass < dilationCount; ++pass)
    {
        for (int32_t y = 0; y < height; ++y)
        {
            for (int32_t x = 0; x < width; ++x)
            {
                const size_t at = size_t(y * width + x);
                // Coverage is read from a alone while results go to b, so a texel filled in this
                // pass cannot feed another until the next one. That limits growth to one ring a
                // pass.
                if (a[at * 4 + 3] != 0)
                {
                    std::memcpy(&b[at * 4], &a[at * 4], 4);
                    continue;
                }
                float sum[4] = {0, 0, 0, 0};
                int32_t used = 0;
                // Visits the neighbours row by row from the top-left, the order
                // GetClippedNeighbourOffsets lists them in; float sums can change in their last
                // bits with the order, and the comparison is exact.
                for (int32_t ny = y - 1; ny <= y + 1; ++ny)
                    for (int32_t nx = x - 1; nx <= x + 1; ++nx)
                    {
                        if (nx < 0 || ny < 0 || nx >= width || ny >= height)
                            continue;
                        const size_t n = size_t(ny * width + nx);
                        // The centre is part of the loop but has alpha 0 here, so this test drops
                        // it. Ids are compared with the centre's own, never between neighbours.
                        if (a[n * 4 + 3] == 0 || (ids != nullptr && (*ids)[n] != (*ids)[at]))
                            continue;
                        const float alpha = float(a[n * 4 + 3]) / 255.0f;
                        for (int32_t c = 0; c < 3; ++c)
                            sum[c] += alpha * (float(a[n * 4 + c]) / 255.0f);
                        sum[3] += alpha;
                        ++used;
                    }
                // Leaves b's bytes alone: zeros in the first pass, the input's own bytes in the
                // second, because the buffers have changed places by then.
                if (used == 0)
                    continue;
                // Colour is divided by the sum of the alphas, alpha by the number of texels used.
                // The sums are float and the scaling to 255 is double, then cut off; other
                // precisions could move a byte by one.
                for (int32_t c = 0; c < 3; ++c)
                    b[at * 4 + c] = uint8_t(std::trunc(255.0 * double(sum[c] / sum[3])));
                b[at * 4 + 3] = uint8_t(std::trunc(255.0 * double(sum[3] / float(used))));
            }
        }
        // Makes this pass's result the next one's source, and leaves the latest image in a when
        // the loop ends.
        std::swap(a, b);
    }
    int32_t w = width;
    int32_t h = height;
    for (int32_t step = 0; step < downsampleCount; ++step)
    {
        // Halves into a fresh buffer, so unlike the in-place version it cannot overwrite texels it
        // has yet to read.
        Bytes half(size_t(w / 2) * (h / 2) * 4);
        for (int32_t y = 0; y < h / 2; ++y)
            for (int32_t x = 0; x < w / 2; ++x)
                for (int32_t c = 0; c < 4; ++c)
                {
                    // The bytes are widened before adding, so the sum reaches at most 4 × 255 =
                    // 1020 without wrapping, and dividing by 4 drops the remainder.
                    const uint32_t s = a[size_t((2 * y) * w + 2 * x) * 4 + c] +
                                       a[size_t((2 * y) * w + 2 * x + 1) * 4 + c] +
                                       a[size_t((2 * y + 1) * w + 2 * x) * 4 + c] +
                                       a[size_t((2 * y + 1) * w + 2 * x + 1) * 4 + c];
                    half[size_t(y * (w / 2) + x) * 4 + c] = uint8_t(s / 4);
                }
        a = half;
        w /= 2;
        h /= 2;
    }
    a.resize(size_t(w) * h * 4);
    return a;
}
} // namespace

TEST(GIImageFinishing, NoDilationAndNoDownsampleCopyTheImageAndAFinishOtherThanOneCopiesAsIs)
{
    const Bytes image = PatternImage(8, 6, 7);
    // Filled with a pattern, not zeros, so that bytes the call fails to write show up in the
    // comparison.
    Bytes out(image.size(), 0xCD);
    ASSERT_TRUE(FinishAlbedoImage(image.data(), 8, 6, out.data(), 0, 0, 1, nullptr));
    EXPECT_EQ(out, image);

    // finish 0 ignores the counts; a dilation would have filled empty texels.
    Bytes copied(image.size(), 0xCD);
    // One halving would have left only 4 × 3 texels; equality over the full 8 × 6 shows that
    // neither step ran.
    ASSERT_TRUE(FinishAlbedoImage(image.data(), 8, 6, copied.data(), 1, 3, 0, nullptr));
    EXPECT_EQ(copied, image);

    Halves halves(8 * 6 * 4);
    // Multiples of a quarter from 0 to 1.5, all exact in a half.
    for (size_t i = 0; i < halves.size(); ++i)
        halves[i] = FloatToHalf(float(i % 7) * 0.25f);
    Halves halfOut(halves.size(), 0xFFFF);
    ASSERT_TRUE(FinishEmissionImage(halves.data(), 8, 6, halfOut.data(), 0, 0, 1, nullptr));
    EXPECT_EQ(halfOut, halves);
    Halves halfCopied(halves.size(), 0xFFFF);
    // Finish 2 takes the copying path as 0 does; only 1 finishes.
    ASSERT_TRUE(FinishEmissionImage(halves.data(), 8, 6, halfCopied.data(), 2, 2, 2, nullptr));
    EXPECT_EQ(halfCopied, halves);
}

TEST(GIImageFinishing, OneCoveredTexelSpreadsToItsEightNeighboursAndNoFurtherInOnePass)
{
    Bytes image(4 * 4 * 4, 0);
    SetTexel(image, 4, 1, 1, {200, 100, 50, 255});
    Bytes out(image.size(), 0xCD);
    ASSERT_TRUE(DilateAndDownsampleRGBA32(image.data(), 4, 4, 0, 1, out.data(), nullptr));
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
        {
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            // The eight neighbours of (1, 1) and the texel itself. Each filled one has a single
            // covered neighbour, so the weighted mean is that texel's exact value, alpha included.
            const bool near = x <= 2 && y <= 2;
            const std::array<uint8_t, 4> expected =
                near ? std::array<uint8_t, 4>{200, 100, 50, 255} : std::array<uint8_t, 4>{0, 0, 0, 0};
            EXPECT_EQ(Texel(out, 4, x, y), expected);
        }

    // A second pass reaches the far row and column.
    ASSERT_TRUE(DilateAndDownsampleRGBA32(image.data(), 4, 4, 0, 2, out.data(), nullptr));
    // (3, 3) touches only (2, 2) of the texels the first pass covered, so it takes the value on
    // unchanged.
    EXPECT_EQ(Texel(out, 4, 3, 3), (std::array<uint8_t, 4>{200, 100, 50, 255}));
}

TEST(GIImageFinishing, NeighboursAverageByTheirAlphaAndTheAlphaByTheirCount)
{
    // (255, 0, 0, 255) and (0, 0, 255, 51) beside the empty texel (1, 0) of a 3 × 1 image.
    Bytes image(3 * 1 * 4, 0);
    SetTexel(image, 3, 0, 0, {255, 0, 0, 255});
    SetTexel(image, 3, 2, 0, {0, 0, 255, 51});
    Bytes out(image.size(), 0);
    ASSERT_TRUE(DilateAndDownsampleRGBA32(image.data(), 3, 1, 0, 1, out.data(), nullptr));
    // 1 + 0.2 = 1.2, the total weight of the two neighbours.
    const float sumAlpha = 1.0f + 51.0f / 255.0f;
    // Red is 1 / 1.2 × 255 = 212.5, cut to 212; blue is 0.2 / 1.2 × 255 = 42.5, cut to 42; alpha
    // is the plain mean 0.6 × 255 = 153. The faint neighbour thus tints the colour little but
    // counts fully in the alpha.
    const std::array<uint8_t, 4> expected = {uint8_t(255.0 * (1.0f / sumAlpha)), 0,
                                             uint8_t(255.0 * ((51.0f / 255.0f) / sumAlpha)),
                                             uint8_t(255.0 * (sumAlpha / 2.0f))};
    EXPECT_EQ(expected, (std::array<uint8_t, 4>{212, 0, 42, 153}));
    EXPECT_EQ(Texel(out, 3, 1, 0), expected);
    EXPECT_EQ(Texel(out, 3, 0, 0), (std::array<uint8_t, 4>{255, 0, 0, 255}));
    EXPECT_EQ(Texel(out, 3, 2, 0), (std::array<uint8_t, 4>{0, 0, 255, 51}));

    // The same pair through the neighbour average itself.
    const int32_t offsets[] = {-1, 0, 1};
    std::array<uint8_t, 4> target = {9, 9, 9, 9};
    // Four bytes in is texel (1, 0), and the offsets count texels from there. Offset 0 is the
    // empty centre itself, which adds nothing.
    AverageNeighboursRGBA32(image.data() + 4, target.data(), offsets, 3);
    EXPECT_EQ(target, expected);
    // No covered neighbour leaves the target as it was.
    const int32_t self[] = {0};
    // Four different bytes, so that writing any single channel would be noticed.
    target = {9, 8, 7, 6};
    AverageNeighboursRGBA32(image.data() + 4, target.data(), self, 1);
    EXPECT_EQ(target, (std::array<uint8_t, 4>{9, 8, 7, 6}));
}

TEST(GIImageFinishing, AnIdMapLetsOnlyNeighboursOfTheTexelsOwnIdFillIt)
{
    // 3 × 3, the centre empty; (0, 0) red of id 1, (2, 2) blue of id 2.
    Bytes image(3 * 3 * 4, 0);
    SetTexel(image, 3, 0, 0, {255, 0, 0, 255});
    SetTexel(image, 3, 2, 2, {0, 0, 255, 255});
    struct Case
    {
        const char* name;
        uint32_t centreId;
        std::array<uint8_t, 4> centre;
    };
    const Case cases[] = {
        {"other ids only", 3, {0, 0, 0, 0}},
        {"the red one's id", 1, {255, 0, 0, 255}},
        {"the blue one's id", 2, {0, 0, 255, 255}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Laid out row by row: index 0 is the red texel, 4 the centre and 8 the blue one. The
        // empty texels around them have id 9, which no covered texel shares, so they must stay
        // unfilled.
        std::vector<uint32_t> ids = {1, 9, 9, 9, c.centreId, 9, 9, 9, 2};
        Bytes out(image.size(), 0);
        ASSERT_TRUE(DilateAndDownsampleRGBA32(image.data(), 3, 3, 0, 1, out.data(), ids.data()));
        EXPECT_EQ(Texel(out, 3, 1, 1), c.centre);
        // Checks the other eight texels as well, not just the centre.
        EXPECT_EQ(out, ReferenceFinish(image, 3, 3, 0, 1, &ids));
    }
    // Without the map both count.
    Bytes out(image.size(), 0);
    ASSERT_TRUE(DilateAndDownsampleRGBA32(image.data(), 3, 3, 0, 1, out.data(), nullptr));
    // Two neighbours of full alpha: red and blue are each 1 / 2 × 255 = 127.5, cut to 127, while
    // the mean alpha stays 255.
    EXPECT_EQ(Texel(out, 3, 1, 1), (std::array<uint8_t, 4>{127, 0, 127, 255}));
}

TEST(GIImageFinishing, BorderTexelsTakeTheirClippedNeighbourhoodsInRowOrder)
{
    // With a 4-texel-wide image, a version that stepped rows by the width would give offsets of 4
    // where 7 is expected.
    const int32_t s = 7; // a stride wider than the image
    struct Case
    {
        int32_t x, y;
        std::vector<int32_t> offsets;
    };
    // One interior texel, then the four edges, then the four corners. The lists include offset 0,
    // the texel itself, and their order counts because whole vectors are compared.
    const Case cases[] = {
        {2, 1, {-s - 1, -s, -s + 1, -1, 0, 1, s - 1, s, s + 1}},
        {1, 0, {-1, 0, 1, s - 1, s, s + 1}},
        {1, 2, {-s - 1, -s, -s + 1, -1, 0, 1}},
        {0, 1, {-s, -s + 1, 0, 1, s, s + 1}},
        {3, 1, {-s - 1, -s, -1, 0, s - 1, s}},
        {0, 0, {0, 1, s, s + 1}},
        {3, 0, {-1, 0, s - 1, s}},
        {0, 2, {-s, -s + 1, 0, 1}},
        {3, 2, {-s - 1, -s, -1, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        int32_t offsets[9];
        const int32_t count = GetClippedNeighbourOffsets(c.x, c.y, 4, 3, s, offsets);
        EXPECT_EQ(std::vector<int32_t>(offsets, offsets + count), c.offsets);
    }
    // A one-texel-wide image never reaches sideways.
    int32_t offsets[9];
    // Here the texel lies on all four borders at once, so only its own offset remains.
    EXPECT_EQ(GetClippedNeighbourOffsets(0, 0, 1, 1, 1, offsets), 1);
    EXPECT_EQ(offsets[0], 0);
}

TEST(GIImageFinishing, CoveredTexelsNeverChangeAndEveryPassMatchesThePlainReference)
{
    struct Case
    {
        int32_t width, height, downsample, dilation;
        uint32_t seed;
    };
    // 4 × 4 and 10 × 6 stay on the stack; 64 × 32 and 128 × 128 take TempAlloc.
    const Case cases[] = {
        {4, 4, 0, 1, 1},     {10, 6, 1, 2, 2}, {64, 32, 1, 1, 3},
        {128, 128, 2, 3, 4}, {1, 1, 0, 2, 5},  {2, 5, 0, 3, 6},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const Bytes image = PatternImage(c.width, c.height, c.seed);
        // Passing no id map lets every covered neighbour count.
        const Bytes expected = ReferenceFinish(image, c.width, c.height, c.downsample, c.dilation, nullptr);
        Bytes out(expected.size(), 0xCD);
        ASSERT_TRUE(FinishAlbedoImage(image.data(), c.width, c.height, out.data(), c.downsample, c.dilation,
                                      1, nullptr));
        EXPECT_EQ(out, expected);

        Bytes dilated(image.size(), 0);
        // Run again without downsampling, so that a texel keeps its index and can be compared with
        // the input directly.
        ASSERT_TRUE(DilateAndDownsampleRGBA32(image.data(), c.width, c.height, 0, c.dilation, dilated.data(),
                                              nullptr));
        for (size_t i = 0; i < size_t(c.width) * c.height; ++i)
        {
            // Covered texels are compared byte for byte after all the passes; empty ones may have
            // been filled and are left to the reference comparison above.
            if (image[i * 4 + 3] != 0)
            {
                ASSERT_EQ(std::memcmp(&dilated[i * 4], &image[i * 4], 4), 0) << "texel " << i;
            }
        }
    }
}

TEST(GIImageFinishing, DownsamplingSumsFourBytesAndShiftsByTwoInPlace)
{
    // 4 × 2: the left block's red holds 1, 2, 3, 5; the right one's 255s and a 0.
    Bytes image(4 * 2 * 4, 0);
    SetTexel(image, 4, 0, 0, {1, 10, 0, 255});
    SetTexel(image, 4, 1, 0, {2, 10, 0, 255});
    SetTexel(image, 4, 0, 1, {3, 10, 0, 255});
    // Alpha 0, yet its 5 and 11 still enter the sums: the box is a plain mean per channel with no
    // weighting by coverage.
    SetTexel(image, 4, 1, 1, {5, 11, 0, 0});
    SetTexel(image, 4, 2, 0, {255, 0, 0, 255});
    SetTexel(image, 4, 3, 0, {255, 0, 0, 255});
    SetTexel(image, 4, 2, 1, {255, 0, 0, 255});
    SetTexel(image, 4, 3, 1, {0, 0, 0, 255});
    DownsampleRGBA32(image.data(), 4, 2, 4);
    // Read with width 2, since output rows lie half the stride apart. Red is 11 >> 2 = 2, green 41
    // >> 2 = 10 and alpha 765 >> 2 = 191.
    EXPECT_EQ(Texel(image, 2, 0, 0), (std::array<uint8_t, 4>{2, 10, 0, 191}));
    EXPECT_EQ(Texel(image, 2, 1, 0), (std::array<uint8_t, 4>{191, 0, 0, 255}));
}

TEST(GIImageFinishing, TheHalfFloatTwinsSpreadAverageAndDownsampleInFloat)
{
    // One covered texel spreads, keeping its value exactly.
    Halves image(4 * 4 * 4, 0);
    // All four values are exact in a half and 12 lies above 1, so a twin that clamped or went
    // through bytes would fail.
    SetHalfTexel(image, 4, 1, 1, {3.5f, 0.25f, 12.0f, 1.0f});
    Halves out(image.size(), 0);
    ASSERT_TRUE(DilateAndDownsampleRGBAHalf(image.data(), 4, 4, 0, 1, out.data(), nullptr));
    EXPECT_EQ(HalfTexel(out, 4, 0, 2), (std::array<float, 4>{3.5f, 0.25f, 12.0f, 1.0f}));
    // Two columns from the covered texel, out of reach of a single pass.
    EXPECT_EQ(HalfTexel(out, 4, 3, 1), (std::array<float, 4>{0, 0, 0, 0}));

    // Two neighbours of alpha 1 and 0.25 weight their colours by alpha.
    Halves pair(3 * 4, 0);
    SetHalfTexel(pair, 3, 0, 0, {2.0f, 0.0f, 0.0f, 1.0f});
    SetHalfTexel(pair, 3, 2, 0, {0.0f, 0.0f, 4.0f, 0.25f});
    Halves pairOut(pair.size(), 0);
    ASSERT_TRUE(DilateAndDownsampleRGBAHalf(pair.data(), 3, 1, 0, 1, pairOut.data(), nullptr));
    // The weights are 1 and 0.25, so red is 2 × 1 / 1.25 = 1.6, blue 4 × 0.25 / 1.25 = 0.8 and
    // alpha 1.25 / 2 = 0.625. The round trip through a half matters because 1.6 and 0.8 are not
    // exact in one.
    const std::array<float, 4> expected = {HalfToFloat(FloatToHalf(2.0f / 1.25f)), 0.0f,
                                           HalfToFloat(FloatToHalf(1.0f / 1.25f)),
                                           HalfToFloat(FloatToHalf(0.625f))};
    EXPECT_EQ(HalfTexel(pairOut, 3, 1, 0), expected);

    // The id-checking twin refuses a neighbour of another id.
    const std::vector<uint32_t> ids = {1, 2, 2};
    // The centre has id 2, so only the right texel counts: blue is 4 × 0.25 / 0.25 = 4, and its
    // alpha of 0.25 is kept.
    ASSERT_TRUE(DilateAndDownsampleRGBAHalf(pair.data(), 3, 1, 0, 1, pairOut.data(), ids.data()));
    EXPECT_EQ(HalfTexel(pairOut, 3, 1, 0), (std::array<float, 4>{0.0f, 0.0f, 4.0f, 0.25f}));

    // 1, 2, 3, 5 average to 2.75 in float (the bytes' shift would give 2).
    Halves block(2 * 2 * 4, 0);
    SetHalfTexel(block, 2, 0, 0, {1, 0, 0, 1});
    SetHalfTexel(block, 2, 1, 0, {2, 0, 0, 1});
    SetHalfTexel(block, 2, 0, 1, {3, 0, 0, 1});
    SetHalfTexel(block, 2, 1, 1, {5, 0, 0, 0});
    Halves small(4, 0);
    ASSERT_TRUE(FinishEmissionImage(block.data(), 2, 2, small.data(), 1, 0, 1, nullptr));
    // Alpha is averaged over all four texels too, the empty one included: 3 / 4 = 0.75.
    EXPECT_EQ(HalfTexel(small, 1, 0, 0), (std::array<float, 4>{2.75f, 0.0f, 0.0f, 0.75f}));
}

TEST(GIImageFinishing, BadArgumentsLogTheirReasonAndLeaveTheDestinationUntouched)
{
    const Bytes image = PatternImage(6, 6, 9);
    struct Case
    {
        const char* name;
        const uint8_t* image;
        int32_t width, height, downsample, dilation;
        const char* message;
    };
    // Each row breaks a single rule, so its message shows which check refused it. 6 × 6 halves
    // once to 3 × 3, which is odd, so 2 fails. A count of 40 exceeds the bits of a 32-bit int and
    // has to be refused before any shift by it.
    const Case cases[] = {
        {"no image", nullptr, 6, 6, 0, 1, "no image or no destination"},
        {"zero width", image.data(), 0, 6, 0, 1, "outside 1 to 8192"},
        {"too tall", image.data(), 6, 9000, 0, 1, "outside 1 to 8192"},
        {"negative dilation", image.data(), 6, 6, 0, -1, "negative downsample"},
        {"negative downsample", image.data(), 6, 6, -2, 0, "negative downsample"},
        {"odd after one halving", image.data(), 6, 6, 2, 1, "does not halve evenly 2 times"},
        {"a shift past the int", image.data(), 6, 6, 40, 0, "does not halve evenly 40 times"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        Bytes out(6 * 6 * 4, 0xCD);
        EXPECT_FALSE(
            FinishAlbedoImage(c.image, c.width, c.height, out.data(), c.downsample, c.dilation, 1, nullptr));
        // Counted before the emission call below, which logs into the same capture.
        EXPECT_EQ(log.Count(c.message), 1u);
        EXPECT_EQ(log.Count("Cannot finish the GI albedo image"), 1u);
        // The whole buffer must keep its fill, so refusal has to come before the first write.
        EXPECT_EQ(out, Bytes(6 * 6 * 4, 0xCD));

        Halves halves(6 * 6 * 4, 0);
        Halves halfOut(6 * 6 * 4, 0xABCD);
        // The case's image pointer only decides whether the halves are passed at all; the emission
        // twin needs texels of its own type.
        EXPECT_FALSE(FinishEmissionImage(c.image != nullptr ? halves.data() : nullptr, c.width, c.height,
                                         halfOut.data(), c.downsample, c.dilation, 1, nullptr));
        EXPECT_EQ(log.Count("Cannot finish the GI emission image"), 1u);
        EXPECT_EQ(halfOut, Halves(6 * 6 * 4, 0xABCD));
    }
    LogCapture log;
    // Finish 0 with valid sizes: the missing destination is refused on the plain copying path as
    // well, not only when finishing.
    EXPECT_FALSE(FinishAlbedoImage(image.data(), 6, 6, nullptr, 0, 0, 0, nullptr));
    EXPECT_EQ(log.Count("no image or no destination"), 1u);
}
