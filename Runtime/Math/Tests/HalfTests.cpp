/*
 * Conversions between float and 16-bit half are checked over the full range of halves, at known
 * bit patterns and at rounding edges. The lookup table is then checked at the exponents where its
 * rows change kind. FloatToHalf, once pinned down this way, serves as the reference for
 * FloatToHalfInline.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Math/Half.h"

namespace
{
// NaN means an exponent field of all ones and a nonzero mantissa. 0x7C00 has a zero mantissa and
// is infinity, so it gives false; the sign is ignored.
bool IsHalfNaN(uint16_t h)
{
    return (h & 0x7C00u) == 0x7C00u && (h & 0x03FFu) != 0;
}

TEST(Half, EveryHalfRoundTrips)
{
    // Converting each half to float and back must give it again: this runs every table entry that
    // produces a finite half, normal and denormal.
    for (uint32_t h = 0; h <= 0xFFFFu; ++h)
    {
        // The counter is 32 bits wide because a 16-bit one would wrap after 0xFFFF and never end
        // the loop.
        const uint16_t half = static_cast<uint16_t>(h);
        const float f = HalfToFloat(half);
        // A NaN need only come back as some NaN, so its bits are not compared.
        if (IsHalfNaN(half))
        {
            EXPECT_TRUE(std::isnan(f)) << std::hex << h;
            EXPECT_TRUE(IsHalfNaN(FloatToHalf(f))) << std::hex << h;
            continue;
        }
        ASSERT_EQ(FloatToHalf(f), half) << std::hex << h << " " << f;
    }
}

TEST(Half, KnownValues)
{
    struct Case
    {
        float value;
        uint16_t half;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // 65504 is the largest finite half, and 65520, midway to 65536, already rounds to infinity. At
    // the low end 2^-24 is the smallest denormal: half of it rounds up to 1, a quarter goes to 0,
    // and 1023 units give the largest denormal.
    const Case cases[] = {{1.0f, 0x3C00},
                          {-2.0f, 0xC000},
                          {0.0f, 0x0000},
                          {-0.0f, 0x8000},
                          {65504.0f, 0x7BFF},
                          {65519.99f, 0x7BFF},
                          {65520.0f, 0x7C00},
                          {65536.0f, 0x7C00},
                          {1e10f, 0x7C00},
                          {3e38f, 0x7C00},
                          {-1e10f, 0xFC00},
                          {inf, 0x7C00},
                          {-inf, 0xFC00},
                          {1e-8f, 0x0000},
                          {std::ldexp(1.0f, -24), 0x0001},
                          {std::ldexp(1.0f, -25), 0x0001},
                          {std::ldexp(1.0f, -26), 0x0000},
                          {std::ldexp(1.0f, -14), 0x0400},
                          {std::ldexp(1.0f, -15), 0x0200},
                          {std::ldexp(1023.0f, -24), 0x03FF}};
    for (const Case& c : cases)
        EXPECT_EQ(FloatToHalf(c.value), c.half) << c.value;

    EXPECT_TRUE(IsHalfNaN(FloatToHalf(std::numeric_limits<float>::quiet_NaN())));
    // A NaN whose payload sits only in the low bits, and one with every mantissa bit set.
    for (uint32_t bits : {0x7F800001u, 0xFFFFFFFFu})
    {
        float nan;
        // Copying the bits keeps the exact payload. With 0x7F800001, simply dropping the low
        // mantissa bits would leave infinity.
        std::memcpy(&nan, &bits, sizeof(nan));
        EXPECT_TRUE(IsHalfNaN(FloatToHalf(nan))) << std::hex << bits;
    }
}

TEST(Half, RoundsToNearest)
{
    // Between 1 and the next half (1 + 2^-10): below the midpoint rounds down, at it rounds up.
    const float step = std::ldexp(1.0f, -10);
    EXPECT_EQ(FloatToHalf(1.0f + step * 0.49f), 0x3C00);
    // Ties go up in magnitude, not to even: ties-to-even would give 0x3C00 here.
    EXPECT_EQ(FloatToHalf(1.0f + step * 0.5f), 0x3C01);
    EXPECT_EQ(FloatToHalf(1.0f + step * 0.51f), 0x3C01);
    // Rounding up carries into the exponent.
    EXPECT_EQ(FloatToHalf(std::nextafter(2.0f, 0.0f)), 0x4000);
    // Denormals: 1.5 and 0.5 units of 2^-24.
    EXPECT_EQ(FloatToHalf(std::ldexp(1.5f, -24)), 0x0002);
    EXPECT_EQ(FloatToHalf(std::ldexp(1.4f, -24)), 0x0001);
}

TEST(Half, TableRows)
{
    // Indexed by the raw exponent field, which is the exponent plus 127. Bases hold twice the
    // half's bits: 0x7800 is 2 * 0x3C00, the half for 1.0.
    const HalfFloatTableEntry* table = GetHalfFloatTable();
    struct Row
    {
        int exponent;
        uint16_t base;
        uint8_t shift;
    };
    // Rows on both sides of each change: zero up to -26, denormal from -25 to -15, normal from -14
    // to 15, infinity from 16. Exponent 128 has the infinity base but shift 12, which keeps high
    // mantissa bits for NaN.
    const Row rows[] = {{-127, 0, 24},     {-26, 0, 24},     {-25, 0x001, 23}, {-15, 0x400, 13},
                        {-14, 0x800, 12},  {0, 0x7800, 12},  {15, 0xF000, 12}, {16, 0xF800, 24},
                        {127, 0xF800, 24}, {128, 0xF800, 12}};
    for (const Row& r : rows)
    {
        EXPECT_EQ(table[r.exponent + 127].base, r.base) << r.exponent;
        EXPECT_EQ(table[r.exponent + 127].shift, r.shift) << r.exponent;
    }
}
TEST(Half, TheInlineFormMatchesTheTable)
{
    // Every sign and exponent field with mantissas at the rounding edges and a spread between them.
    const uint32_t mantissas[] = {0,       1,        0xFFF,    0x1000,   0x1001,   0x1FFF,   0x2000,
                                  0x3000,  0x5000,   0x7FF000, 0x7FE000, 0x7FEFFF, 0x7FFFFF, 0x400000,
                                  0x12345, 0x654321, 0x0FFFFF, 0x100000, 0x2AAAAA, 0x555555, 0x7FFFFE};
    size_t mismatches = 0;
    for (uint32_t sign = 0; sign < 2; ++sign)
        for (uint32_t field = 0; field < 256; ++field)
            for (uint32_t m : mantissas)
                for (uint32_t low = 0; low < 64; ++low)
                {
                    // Multiplying by 0x10101 repeats the six bits of low at bits 0, 8 and 16, so
                    // low = 1 flips three separate mantissa bits. With 21 mantissas this makes
                    // 688128 inputs.
                    const uint32_t bits = (sign << 31) | (field << 23) | ((m ^ (low * 0x10101u)) & 0x7FFFFFu);
                    float value;
                    std::memcpy(&value, &bits, 4);
                    // The count goes up only on a mismatch, because && skips it otherwise; the
                    // first five are printed and the rest just counted.
                    if (FloatToHalfInline(value) != FloatToHalf(value) && mismatches++ < 5)
                        ADD_FAILURE() << std::hex << bits << ": " << FloatToHalfInline(value) << " against "
                                      << FloatToHalf(value);
                }
    EXPECT_EQ(mismatches, 0u);
}
} // namespace
