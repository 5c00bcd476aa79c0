// Pixel access: every format's single-pixel reads and writes, wrapping, bilinear samples, the
// rectangle checks and their messages (in 64 bits), refusals, and block-decoded reads.
#include "Runtime/Graphics/ImagePixelAccess.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Math/Half.h"
#include "Tests/LogCapture.h"

// Pixels are given as bytes in memory order, with 16-bit formats low byte first. Reads widen a
// channel to 8 bits or to 0..1, and writes do the reverse.
TEST(ImagePixelAccessTest, SinglePixels)
{
    const uint8_t alpha = 128;
    // Alpha8 holds no colour, and the read supplies white, not black; alpha is 128 / 255 =
    // 0.50196.
    ColorRGBAf c = ReadPixelColor(&alpha, kTexFormatAlpha8);
    EXPECT_EQ(c.r, 1.0f);
    EXPECT_NEAR(c.a, 0.50196f, 1e-5f);
    const uint8_t r8 = 0;
    // Red is 0 here so that the filled channels stand out: the green, blue and alpha that R8 lacks
    // read as 1.
    c = ReadPixelColor(&r8, kTexFormatR8);
    EXPECT_EQ(c.r, 0.0f);
    EXPECT_EQ(c.g, 1.0f);
    EXPECT_EQ(c.a, 1.0f);
    const uint8_t rgb565[2] = {0x1F, 0xF8};  // r 31, g 0, b 31
    EXPECT_EQ(ReadPixelColor32(rgb565, kTexFormatRGB565), ColorRGBA32(255, 0, 255, 255));
    const uint8_t argb4[2] = {0x21, 0x43};  // a 4, r 3, g 2, b 1
    // A 4-bit value widens by repeating its digit, so 3 becomes 0x33 and F would reach the full
    // 0xFF.
    EXPECT_EQ(ReadPixelColor32(argb4, kTexFormatARGB4444), ColorRGBA32(0x33, 0x22, 0x11, 0x44));
    const uint8_t abgr[4] = {1, 2, 3, 4};
    EXPECT_EQ(ReadPixelColor32(abgr, kTexFormatConvertABGR32), ColorRGBA32(4, 3, 2, 1));

    uint8_t word[2] = {};
    // One bit of alpha is left, the top bit of the high byte. It is set from 128 upwards, and the
    // write of 127 below has to clear the bit that this one set.
    WritePixelColor32(word, ColorRGBA32(0, 0, 0, 128), kTexFormatConvertA1RGB5);
    EXPECT_EQ(word[1] & 0x80, 0x80);
    WritePixelColor32(word, ColorRGBA32(0, 0, 0, 127), kTexFormatConvertA1RGB5);
    EXPECT_EQ(word[1] & 0x80, 0);
    uint8_t lum = 0;
    // The byte write adds three weights that are each cut down, 76 + 149 + 29 = 254, so white
    // falls one short. The float write below reaches 255.
    WritePixelColor32(&lum, ColorRGBA32(255, 255, 255, 255), kTexFormatConvertLuminance8);
    EXPECT_EQ(lum, 254);
    WritePixelColor(&lum, ColorRGBAf(1, 1, 1, 1), kTexFormatConvertLuminance8);
    EXPECT_EQ(lum, 255);
    uint8_t rgb[3];
    // Out-of-range values clamp to 0 and 255, and NaN becomes 0. NaN fails every ordered
    // comparison, so a clamp has to be arranged to catch it.
    WritePixelColor(rgb, ColorRGBAf(-1.0f, NAN, 2.0f, 1), kTexFormatRGB24);
    EXPECT_EQ(rgb[0], 0);
    EXPECT_EQ(rgb[1], 0);
    EXPECT_EQ(rgb[2], 255);
    // Green has six bits: 0.5 * 63 = 31.5 rounds up to 32, while red fills its five bits with 31.
    WritePixelColor(word, ColorRGBAf(1.0f, 0.5f, 0, 1), kTexFormatRGB565);
    EXPECT_EQ(word[0] | (word[1] << 8), (31 << 11) | (32 << 5));
    // Float channels are stored without clamping; ARGB float refuses Color32 writes.
    float f[4];
    WritePixelColor(reinterpret_cast<uint8_t*>(f), ColorRGBAf(2, 3, 4, 5), kTexFormatARGBFloat);
    // Alpha is stored first in this format, so 5 is in front and red follows at index 1. The read
    // below undoes that order.
    EXPECT_EQ(f[0], 5.0f);
    EXPECT_EQ(f[1], 2.0f);
    c = ReadPixelColor(reinterpret_cast<uint8_t*>(f), kTexFormatARGBFloat);
    EXPECT_EQ(c.r, 2.0f);
    EXPECT_EQ(c.a, 5.0f);
    uint16_t h[2];
    // RGHalf drops blue and alpha, and 3.0 is stored as 0x4200. Reading it back as bytes clamps 3
    // to 255, rounds 127.5 to 128 and fills the two missing channels with 255.
    WritePixelColor(reinterpret_cast<uint8_t*>(h), ColorRGBAf(3, 0.5f, 0, 0), kTexFormatRGHalf);
    EXPECT_EQ(h[0], 0x4200);
    EXPECT_EQ(ReadPixelColor32(reinterpret_cast<uint8_t*>(h), kTexFormatRGHalf), ColorRGBA32(255, 128, 255, 255));

    LogCapture capture;
    EXPECT_FALSE(WritePixelColor32(reinterpret_cast<uint8_t*>(f), ColorRGBA32(), kTexFormatARGBFloat));
    EXPECT_FALSE(WritePixelColor(word, ColorRGBAf(), kTexFormatR16));
    EXPECT_EQ(capture.Count("needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats"), 2u);
    // An unsupported read has no failure result: it returns opaque white and logs, with a
    // different message from the writes.
    EXPECT_EQ(ReadPixelColor32(word, kTexFormatYUV16), ColorRGBA32(255, 255, 255, 255));
    EXPECT_EQ(capture.Count("or one of supported compressed formats."), 1u);
}

TEST(ImagePixelAccessTest, WrapAndBilinear)
{
    EXPECT_EQ(WrapPixelCoordinate(-1, 4, PixelWrap::kRepeat), 3);
    // In C++ -9 % 4 is -1, so a repeat has to add the size once more to reach 3.
    EXPECT_EQ(WrapPixelCoordinate(-9, 4, PixelWrap::kRepeat), 3);
    EXPECT_EQ(WrapPixelCoordinate(9, 4, PixelWrap::kClamp), 3);
    // Size 0 must give 0 before the remainder is taken, as dividing by zero is undefined.
    EXPECT_EQ(WrapPixelCoordinate(5, 0, PixelWrap::kRepeat), 0);
    // INT_MIN can't be negated in an int, so the wrap must work on the remainder: -2 + 7 = 5.
    EXPECT_EQ(WrapPixelCoordinate(INT_MIN, 7, PixelWrap::kRepeat), ((INT_MIN % 7) + 7) % 7);
    // 2 x 2 Alpha8: (0.5, 0.5) samples at (1, 1), the bottom-right texel.
    const uint8_t a[4] = {0, 50, 100, 200};
    const ColorRGBAf c = GetImagePixelBilinear(a, 2, 2, kTexFormatAlpha8, PixelWrap::kRepeat, PixelWrap::kRepeat,
                                               0.5f, 0.5f);
    EXPECT_NEAR(c.a, 200 / 255.0f, 1e-6f);
    // 0.25 * 2 = 0.5 lies midway between the texels on both axes, so each of the four counts a
    // quarter: 350 / 4 = 87.5.
    const ColorRGBAf mid = GetImagePixelBilinear(a, 2, 2, kTexFormatAlpha8, PixelWrap::kClamp, PixelWrap::kClamp,
                                                 0.25f, 0.25f);
    EXPECT_NEAR(mid.a, (0 + 50 + 100 + 200) / 4.0f / 255.0f, 1e-5f);
    // These coordinates don't fit an int after scaling. No exact value is expected, just a read
    // that stays inside the image; a NaN would fail the comparison too.
    const ColorRGBAf far = GetImagePixelBilinear(a, 2, 2, kTexFormatAlpha8, PixelWrap::kRepeat, PixelWrap::kRepeat,
                                                 1.0e20f, -3.0e19f);
    EXPECT_GE(far.a, 0.0f);
    EXPECT_EQ(GetImagePixel(a, 2, 2, kTexFormatAlpha8, PixelWrap::kRepeat, PixelWrap::kClamp, 3, 7).a, 200 / 255.0f);
    std::vector<uint8_t> rgba(16, 0);
    // x = -1 repeats to 1 and y = 5 clamps to 1, so the pixel written is the last one, at byte (1
    // * 2 + 1) * 4 = 12.
    SetImagePixel(ImageReferenceInit(2, 2, 8, kTexFormatRGBA32, rgba.data()), -1, 5, PixelWrap::kRepeat,
                  PixelWrap::kClamp, ColorRGBAf(1, 0, 0, 1));
    EXPECT_EQ(rgba[12], 255);
}

TEST(ImagePixelAccessTest, RectangleChecksAndMessages)
{
    std::vector<uint8_t> px(4 * 4 * 4, 9);
    std::vector<ColorRGBAf> out(16);
    struct Case
    {
        int x, y, bw, bh;
        const char* message;
    };
    const Case cases[] = {
        {-1, 0, 2, 2, "Texture rectangle is out of bounds (-1 < 0)"},
        {2, 0, 4, 2, "Texture rectangle is out of bounds (2 + 4 > 4)"},
        {0, -2, 2, 2, "Texture rectangle is out of bounds (-2 < 0)"},
        {-1, 3, 2, 2, "Texture rectangle is out of bounds (3 + 2 > 4)"},  // a later test replaces an earlier one
        {0, 0, 0, 2, "Width and height must be positive"},
        {1, 0, INT_MAX, 1, "Texture rectangle is out of bounds (1 + 2147483647 > 4)"},  // no 32-bit wrap
    };
    for (const Case& c : cases)
    {
        LogCapture capture;
        // The output is refilled with 7 before each case, since a refused read must leave the
        // caller's array as it was.
        out.assign(16, ColorRGBAf(7, 7, 7, 7));
        EXPECT_FALSE(GetImagePixels(px.data(), 4, 4, kTexFormatRGBA32, c.x, c.y, c.bw, c.bh, out.data()));
        EXPECT_EQ(capture.Count(c.message), 1u) << c.message;
        EXPECT_EQ(out[0].r, 7.0f);
    }
    LogCapture capture;
    const std::vector<ColorRGBAf> colors(4, ColorRGBAf(0, 0, 0, 0));
    EXPECT_FALSE(SetImagePixels(px.data(), 4, 4, kTexFormatRGBA32, 0, 0, 2, 2, colors.data(), 3));
    EXPECT_TRUE(capture.Contains("Array size must be at least width*height"));
    // 65536 * 65536 is 2^32, which becomes 0 in 32 bits and would let an array of 4 pass the size
    // check.
    EXPECT_FALSE(SetImagePixels(px.data(), 4, 4, kTexFormatRGBA32, 0, 0, 65536, 65536, colors.data(), 4));
    EXPECT_FALSE(SetImagePixels(px.data(), 4, 4, kTexFormatRGBA32, 3, 3, 2, 2, colors.data(), 4));
    EXPECT_TRUE(capture.Contains("Texture rectangle is out of bounds"));
    EXPECT_FALSE(SetImagePixels(px.data(), 4, 4, kTexFormatBGRA32, 0, 0, 2, 2, colors.data(), 4));
    EXPECT_FALSE(SetImagePixels(px.data(), 4, 4, kTexFormatDXT5, 0, 0, 2, 2, colors.data(), 4));
    EXPECT_EQ(capture.Count("or one of float formats"), 2u);
    // None of the five refused writes above has changed a byte; the checks come before the first
    // pixel is stored.
    EXPECT_EQ(px, std::vector<uint8_t>(64, 9));
    // BGRA32 reads although it cannot be written.
    EXPECT_TRUE(GetImagePixels(px.data(), 4, 4, kTexFormatBGRA32, 1, 1, 2, 2, out.data()));
    // The rectangle needs two colours and four are passed: a longer array is accepted. It covers
    // pixels 1 and 2 of row 2, so pixel 3 must still hold 9.
    ASSERT_TRUE(SetImagePixels(px.data(), 4, 4, kTexFormatRGBA32, 1, 2, 2, 1, colors.data(), 4));
    EXPECT_EQ(px[(2 * 4 + 1) * 4], 0);
    EXPECT_EQ(px[(2 * 4 + 3) * 4], 9);
    std::vector<ColorRGBA32> out32(4);
    // The output is packed by the rectangle's width, so index 2 is the start of its second row.
    // That is row 3 of the image, which the write didn't touch.
    ASSERT_TRUE(GetImagePixels32(px.data(), 4, 4, kTexFormatRGBA32, 1, 2, 2, 2, out32.data()));
    EXPECT_EQ(out32[0], ColorRGBA32(0, 0, 0, 0));
    EXPECT_EQ(out32[2], ColorRGBA32(9, 9, 9, 9));
}

TEST(ImagePixelAccessTest, CompressedLevels)
{
    std::vector<uint8_t> dxt(64, 0);
    std::vector<ColorRGBAf> out(4);
    LogCapture capture;
    EXPECT_FALSE(GetImagePixels(dxt.data(), 8, 8, kTexFormatDXT5, 0, 0, 2, 2, out.data()));
    EXPECT_FALSE(GetImagePixels(dxt.data(), 16, 8, kTexFormatPVRTC4BPP_RGB, 0, 0, 2, 2, out.data()));
    EXPECT_FALSE(GetImagePixels(dxt.data(), 8, 8, kTexFormatEAC_R_SNorm, 0, 0, 2, 2, out.data()));
    EXPECT_FALSE(GetImagePixels(dxt.data(), 8, 8, kTexFormatETC2_RGBACrunched, 0, 0, 2, 2, out.data()));
    EXPECT_EQ(capture.Count("which cannot be partially decompressed (such as Crunch)."), 4u);
    // Zero DXT1 blocks would decode to black, so white shows that the read was refused and
    // returned its fallback colour.
    const ColorRGBAf white = GetImagePixel(dxt.data(), 8, 8, kTexFormatDXT1, PixelWrap::kClamp, PixelWrap::kClamp, 1, 1);
    EXPECT_EQ(white.r, 1.0f);
    EXPECT_EQ(white.a, 1.0f);

    // ETC2 RGBA 12 x 8: reading a rectangle in the second block row decodes only that row; every
    // pixel equals the whole level's decode.
    std::vector<uint8_t> blocks(6 * 16);
    // 12 x 8 pixels are 3 x 2 blocks of 16 bytes. Any varied bytes will do, because two decodes of
    // the same data are compared.
    for (size_t i = 0; i < blocks.size(); ++i)
        blocks[i] = uint8_t(i * 37 + 11);
    std::vector<uint8_t> whole(12 * 8 * 4);
    ASSERT_TRUE(DecompressTextureBlocks(kTexFormatETC2_RGBA, kTexFormatRGBA32, 12, 8, blocks.data(), 12, 8, whole.data()));
    std::vector<ColorRGBA32> rect(5 * 3);
    // The rectangle covers x 3 to 7 and y 5 to 7. It crosses the block edge at x = 4 and starts
    // inside a block, so both offsets have to be right.
    ASSERT_TRUE(GetImagePixels32(blocks.data(), 12, 8, kTexFormatETC2_RGBA, 3, 5, 5, 3, rect.data()));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 5; ++j)
        {
            const uint8_t* p = &whole[size_t(((5 + i) * 12 + 3 + j) * 4)];
            EXPECT_EQ(rect[size_t(i * 5 + j)], ColorRGBA32(p[0], p[1], p[2], p[3])) << i << "," << j;
        }
    // x = 13 repeats to 1 in a level 12 pixels wide, and the added 1 in the index below selects
    // the green byte.
    const ColorRGBAf one = GetImagePixel(blocks.data(), 12, 8, kTexFormatETC2_RGBA, PixelWrap::kRepeat,
                                         PixelWrap::kRepeat, 13, 6);
    EXPECT_EQ(one.g, whole[size_t((6 * 12 + 1) * 4 + 1)] / 255.0f);
}
