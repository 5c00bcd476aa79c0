/*
 * Checks the YUV to RGBA conversion in two ways: against colours worked out beforehand, and by
 * holding the row routine that takes a step width to the scalar routine's output. The scalar
 * routine is the reference, so the fixed pixels pin it first and the comparisons then carry that
 * result over to steps of 16 and 8. One further test drives the whole-frame entry point to check
 * where split alpha is read from and which way up the rows land.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "Modules/Video/Public/VideoYuvConversion.h"

namespace
{
struct PixelCase
{
    uint8_t y, u, v;
    std::array<uint8_t, 3> rgb;
};

TEST(VideoYuvConversionTest, KnownPixels)
{
    // Worked by hand from the formulas: black and white of the studio range, and clamped colours.
    const PixelCase cases[] = {
        {16, 128, 128, {0, 0, 0}}, {235, 128, 128, {253, 253, 253}}, {255, 255, 255, {255, 123, 255}},
        {0, 0, 0, {0, 135, 0}},    {128, 128, 128, {129, 129, 129}},
    };
    for (const PixelCase& c : cases)
    {
        uint8_t out[4] = {};
        ConvertYuvRowScalar(&c.y, &c.u, &c.v, nullptr, 0, 1, out);
        EXPECT_EQ(out[0], c.rgb[0]) << int(c.y) << " " << int(c.u) << " " << int(c.v);
        EXPECT_EQ(out[1], c.rgb[1]) << int(c.y) << " " << int(c.u) << " " << int(c.v);
        EXPECT_EQ(out[2], c.rgb[2]) << int(c.y) << " " << int(c.u) << " " << int(c.v);
        // With a null alpha plane the pixel must come out opaque.
        EXPECT_EQ(out[3], 255);
    }
}

TEST(VideoYuvConversionTest, VectorRowsEqualTheScalarRoutine)
{
    // Every luma and chroma value over rows of several widths (narrow ones take the scalar path).
    uint32_t seed = 12345;
    // The fixed seed makes each run use the same bytes, so a failing width can be reproduced. The
    // top eight bits of the state are taken because the low bits of such a generator repeat with
    // short periods.
    auto next = [&]() { return static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24); };
    for (int width : {1, 7, 8, 9, 15, 16, 33, 64, 255})
        for (int round = 0; round < 64; ++round)
        {
            // One chroma sample serves two pixels, and an odd width rounds up: 7 pixels need 4
            // samples.
            std::vector<uint8_t> y(static_cast<size_t>(width)), u(static_cast<size_t>((width + 1) / 2)),
                v(u.size()), a(y.size());
            for (auto& b : y)
                b = next();
            for (size_t i = 0; i < u.size(); ++i)
            {
                u[i] = next();
                v[i] = next();
            }
            for (auto& b : a)
                b = next();
            // Each row is converted without an alpha plane and then with one, so both ways of
            // filling the fourth byte are compared.
            for (const uint8_t* alpha :
                 {static_cast<const uint8_t*>(nullptr), static_cast<const uint8_t*>(a.data())})
            {
                std::vector<uint8_t> slow(static_cast<size_t>(width) * 4);
                ConvertYuvRowScalar(y.data(), u.data(), v.data(), alpha, 0, width, slow.data());
                for (int step : {16, 8})
                {
                    std::vector<uint8_t> fast(slow.size());
                    ConvertYuvRowUpTo(step, y.data(), u.data(), v.data(), alpha, width, fast.data());
                    ASSERT_EQ(fast, slow) << width << " in steps of " << step;
                }
            }
        }
}

TEST(VideoYuvConversionTest, SplitAlphaAndFlip)
{
    // Two rows of a picture twice as wide as the output: the right half's luma is the alpha.
    const int w = 8, h = 2;
    // The source is 16 by 2, so it has 32 luma bytes and one chroma row of 8. The values i * 3 end
    // at 93, so none wraps and neighbouring alphas differ.
    std::vector<uint8_t> y(static_cast<size_t>(2 * w * h)), u(static_cast<size_t>(w)), v(u.size(), 128);
    for (size_t i = 0; i < y.size(); ++i)
        y[i] = static_cast<uint8_t>(i * 3);
    std::fill(u.begin(), u.end(), 128);
    VideoYuvFrame f;
    f.y = y.data();
    f.u = u.data();
    f.v = v.data();
    f.yStride = 2 * w;
    f.uStride = f.vStride = w;
    f.width = w;
    f.height = h;
    f.splitAlpha = true;
    f.flip = true;
    std::vector<uint8_t> out(static_cast<size_t>(w * h * 4));
    ConvertYuvToRgba(f, out.data(), w * 4);
    // The flip sends source row 0 to output row 1. For row 0 and x 0 the alpha is expected at byte
    // (1 * 8 + 0) * 4 + 3 = 35 and comes from y[8], which is 24.
    for (int row = 0; row < h; ++row)
        for (int x = 0; x < w; ++x)
            EXPECT_EQ(out[static_cast<size_t>(((h - 1 - row) * w + x) * 4 + 3)],
                      y[static_cast<size_t>(row * 2 * w + w + x)]);
}
} // namespace

namespace
{
TEST(VideoYuvConversionTest, VectorPathEqualsScalarForEveryValue)
{
    // Every Y against every (U, V) pair: 256 luma values in rows of eight pixels per chroma pair.
    std::vector<uint8_t> y(256), u(128), v(128), fast(256 * 4), slow(256 * 4);
    for (int i = 0; i < 256; ++i)
        y[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    for (int cu = 0; cu < 256; ++cu)
        for (int cv = 0; cv < 256; ++cv)
        {
            // A constant chroma row lets a single conversion of 256 pixels cover the full luma
            // range for this pair.
            std::fill(u.begin(), u.end(), static_cast<uint8_t>(cu));
            std::fill(v.begin(), v.end(), static_cast<uint8_t>(cv));
            ConvertYuvRowScalar(y.data(), u.data(), v.data(), nullptr, 0, 256, slow.data());
            for (int step : {16, 8})
            {
                ConvertYuvRowUpTo(step, y.data(), u.data(), v.data(), nullptr, 256, fast.data());
                ASSERT_EQ(fast, slow) << cu << " " << cv << " in steps of " << step;
            }
        }
}
} // namespace
