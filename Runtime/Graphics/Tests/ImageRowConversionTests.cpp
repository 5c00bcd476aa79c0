// Row conversion: every integer pair against the two steps through ARGB32 for all pixel values,
// hand-worked values of the channel rules, the float matrix and the two bridges, the half and
// RGB9E5 codecs, the luminance table and the texture decode vectors.
#include "Runtime/Graphics/ImageRowConversion.h"
#include "Runtime/Graphics/PixelCodecs.h"
#include "Runtime/Graphics/TextureDecodeValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// Each of these must convert to and from ARGB32, because the pair test below sends every entry
// through that format.
const TextureFormat kIntegerFormats[] = {
    kTexFormatARGB32, kTexFormatConvertLuminance8, kTexFormatAlpha8, kTexFormatRGB565, kTexFormatRGB24,
    kTexFormatConvertA1RGB5, kTexFormatARGB4444, kTexFormatBGR24, kTexFormatConvertABGR32, kTexFormatRGBA4444,
    kTexFormatBGRA32, kTexFormatRGBA32, kTexFormatR8, kTexFormatRG16};

const TextureFormat kFloatFormats[] = {kTexFormatRFloat,     kTexFormatRGFloat, kTexFormatRGBFloat,
                                       kTexFormatRGBAFloat,  kTexFormatARGBFloat, kTexFormatRHalf,
                                       kTexFormatRGHalf,     kTexFormatRGBAHalf, kTexFormatRGB9E5Float};

int Bpp(TextureFormat f)
{
    return GetTextureFormatBytesPerPixel(f);
}

// Converts `count` pixels from `src` in format s into d with a freshly made converter.
std::vector<uint8_t> Convert(TextureFormat s, TextureFormat d, const std::vector<uint8_t>& src, int count,
                             ImageRowConverter (*get)(TextureFormat, TextureFormat) = &GetImageRowConverter)
{
    // The lookup is a parameter so that the same helper serves integer pairs, float pairs and the
    // two bridges between them.
    ImageRowConverter converter = get(s, d);
    EXPECT_TRUE(converter.HasPath()) << s << " -> " << d;
    // One extra byte follows the row as a guard. It must still be 0xCD after the conversion and is
    // removed before the row is returned.
    std::vector<uint8_t> out(size_t(count) * size_t(Bpp(d)) + 1, 0xCD);
    ImageRowJob job;
    job.src = src.data();
    job.dst = out.data();
    job.srcBytesPerPixel = uint8_t(Bpp(s));
    job.dstBytesPerPixel = uint8_t(Bpp(d));
    job.count = count;
    ConvertImageRow(converter, job);
    EXPECT_EQ(out.back(), 0xCD) << "wrote past the row";
    out.pop_back();
    return out;
}

// Every value of a 1- or 2-byte pixel; a spread of 3- and 4-byte values.
std::vector<uint8_t> AllPixels(TextureFormat f, int* count)
{
    std::vector<uint8_t> bytes;
    const int bpp = Bpp(f);
    if (bpp <= 2)
    {
        *count = 1 << (8 * bpp);
        // One byte gives 256 pixels and two give 65536, stored low byte first: 0x1234 becomes
        // 0x34, 0x12.
        for (int v = 0; v < *count; ++v)
            for (int b = 0; b < bpp; ++b)
                bytes.push_back(uint8_t(v >> (8 * b)));
        return bytes;
    }
    *count = 4096;
    // A fixed seed gives the same bytes on every run, so a mismatch can be repeated.
    uint32_t state = 12345;
    for (int i = 0; i < *count; ++i)
        for (int b = 0; b < bpp; ++b)
        {
            // Unsigned arithmetic wraps by definition. The top byte is taken below because the low
            // bits of such a generator repeat after short cycles.
            state = state * 1664525u + 1013904223u;
            // Every byte value appears in every position across the first 256 pixels as well.
            bytes.push_back(i < 256 ? uint8_t(i + 37 * b) : uint8_t(state >> 24));
        }
    return bytes;
}

std::vector<uint8_t> Bytes(std::initializer_list<int> values)
{
    std::vector<uint8_t> out;
    for (int v : values)
        out.push_back(uint8_t(v));
    return out;
}

// The floats are copied as raw memory, in the machine's own byte order, which is how a row of
// float pixels is laid out.
std::vector<uint8_t> Floats(std::initializer_list<float> values)
{
    std::vector<uint8_t> out(values.size() * 4);
    std::memcpy(out.data(), values.begin(), out.size());
    return out;
}
}  // namespace

TEST(ImageRowConversionTest, EveryIntegerPairEqualsTheTwoStepsThroughARGB32)
{
    for (TextureFormat s : kIntegerFormats)
    {
        int count = 0;
        const std::vector<uint8_t> src = AllPixels(s, &count);
        // ARGB32 can serve as the middle step because it has 8 bits per channel, as many as the
        // widest channel in the list, so nothing is lost on the way in.
        const std::vector<uint8_t> hub = Convert(s, kTexFormatARGB32, src, count);
        EXPECT_EQ(Convert(s, s, src, count), src) << "equal formats copy";
        for (TextureFormat d : kIntegerFormats)
        {
            // The pair into ARGB32 is the middle step itself, and equal formats were compared with
            // their source above.
            if (d == kTexFormatARGB32 || d == s)
                continue;
            SCOPED_TRACE(testing::Message() << s << " -> " << d);
            // A direct converter may take any shortcut, but it must fill, widen and round exactly
            // as the two steps do. For RGB565 this is checked on all 65536 values.
            const std::vector<uint8_t> direct = Convert(s, d, src, count);
            const std::vector<uint8_t> twoStep = Convert(kTexFormatARGB32, d, hub, count);
            ASSERT_EQ(direct, twoStep);
        }
    }
}

TEST(ImageRowConversionTest, ByteMovePairsAtEveryRowLength)
{
    // The byte-order pairs convert four pixels at a time with the rest one by one: every length
    // from 0 to 13 gives each pixel its own bytes and writes nothing past the row.
    struct Pair
    {
        TextureFormat s, d;
        int order[4];  // destination byte i takes source byte order[i]; -1 is 255
    };
    const Pair pairs[] = {
        {kTexFormatRGBA32, kTexFormatBGRA32, {2, 1, 0, 3}},
        {kTexFormatBGRA32, kTexFormatRGBA32, {2, 1, 0, 3}},
        {kTexFormatRGB24, kTexFormatRGBA32, {0, 1, 2, -1}},
        {kTexFormatBGR24, kTexFormatBGRA32, {0, 1, 2, -1}},
    };
    for (const Pair& pair : pairs)
        for (int count = 0; count <= 13; ++count)
        {
            // The four spare bytes carry the pattern too, so a pixel built from bytes past the row
            // would get a wrong value.
            std::vector<uint8_t> src(size_t(count) * size_t(Bpp(pair.s)) + 4);
            // 37 is odd, so the pattern doesn't repeat within 256 bytes. The longest source here
            // has 56, so all its bytes differ and a misplaced one is noticed.
            for (size_t i = 0; i < src.size(); ++i)
                src[i] = uint8_t(i * 37 + 11);
            const std::vector<uint8_t> out = Convert(pair.s, pair.d, src, count);
            for (int p = 0; p < count; ++p)
                for (int c = 0; c < 4; ++c)
                {
                    const int from = pair.order[c];
                    // The three-byte sources have no alpha, so the fourth byte must be 255, fully
                    // opaque.
                    const uint8_t want = from < 0 ? uint8_t(255) : src[size_t(p * Bpp(pair.s) + from)];
                    ASSERT_EQ(out[size_t(p * 4 + c)], want) << pair.s << " -> " << pair.d << " count " << count;
                }
        }
}

// Missing channels aren't all filled alike: Alpha8 gives black colour here, where ReadPixelColor
// gives white, while R8 and RG16 fill what they lack with 255.
TEST(ImageRowConversionTest, ChannelRules)
{
    struct Case
    {
        TextureFormat s, d;
        std::vector<uint8_t> in, out;
    };
    // Narrow channels are widened to 8 bits and then cut to the target's size. ARGB4444 0x1A9F
    // drops alpha 1; red A becomes 0xAA and then 0x15, green 9 becomes 0x99 and then 0x26, and
    // blue F ends as 0x1F. Packed as RGB565 that is 0xACDF, stored as 0xDF, 0xAC.
    const Case cases[] = {
        {kTexFormatAlpha8, kTexFormatRGBA32, Bytes({77}), Bytes({0, 0, 0, 77})},
        {kTexFormatAlpha8, kTexFormatARGB32, Bytes({77}), Bytes({77, 0, 0, 0})},
        {kTexFormatR8, kTexFormatRGBA32, Bytes({9}), Bytes({9, 255, 255, 255})},
        {kTexFormatRG16, kTexFormatRGB24, Bytes({9, 10}), Bytes({9, 10, 255})},
        {kTexFormatRGB565, kTexFormatRGB24, Bytes({0x00, 0xF8}), Bytes({255, 0, 0})},
        {kTexFormatRGB565, kTexFormatRGB24, Bytes({0x41, 0x08}), Bytes({8, 8, 8})},
        {kTexFormatRGBA32, kTexFormatConvertA1RGB5, Bytes({255, 0, 0, 200}), Bytes({0x00, 0xFC})},
        {kTexFormatRGBA32, kTexFormatConvertA1RGB5, Bytes({255, 0, 0, 127}), Bytes({0x00, 0x7C})},
        {kTexFormatRGB24, kTexFormatConvertLuminance8, Bytes({255, 255, 255}), Bytes({254})},
        {kTexFormatConvertLuminance8, kTexFormatARGB4444, Bytes({0xA7}), Bytes({0xAA, 0xFA})},
        {kTexFormatARGB4444, kTexFormatRGB565, Bytes({0x9F, 0x1A}), Bytes({0xDF, 0xAC})},
        {kTexFormatRGBA4444, kTexFormatRGBA32, Bytes({0x34, 0x12}), Bytes({0x11, 0x22, 0x33, 0x44})},
        {kTexFormatBGRA32, kTexFormatConvertABGR32, Bytes({1, 2, 3, 4}), Bytes({4, 1, 2, 3})},
        {kTexFormatRGB24, kTexFormatRG16, Bytes({5, 6, 7}), Bytes({5, 6})},
        {kTexFormatConvertA1RGB5, kTexFormatRGBA32, Bytes({0x1F, 0x80}), Bytes({0, 0, 255, 255})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Convert(c.s, c.d, c.in, 1), c.out) << c.s << " -> " << c.d;
}

// An unsupported format on either side yields a converter without a path, not an error, so HasPath
// has to be asked before a row is converted. The list includes a value that is no format at all.
TEST(ImageRowConversionTest, FormatsOutsideTheListsHaveNoPath)
{
    for (TextureFormat outside : {kTexFormatYUV16, kTexFormatR16, kTexFormatDXT1, kTexFormatNone, TextureFormat(-1)})
    {
        EXPECT_FALSE(GetImageRowConverter(outside, kTexFormatRGBA32).HasPath()) << outside;
        EXPECT_FALSE(GetImageRowConverter(kTexFormatRGBA32, outside).HasPath()) << outside;
        EXPECT_FALSE(GetImageRowConverterFloat(outside, kTexFormatRGBAFloat).HasPath()) << outside;
    }
    EXPECT_FALSE(IsIntegerImageFormat(TextureFormat(-1)));  // the list's placeholder never matches
}

TEST(ImageRowConversionTest, FloatToIntegerClampsAndFillsMissingChannels)
{
    // Nine pixels aren't a multiple of four, so a loop that takes four at once also has to handle
    // a rest. The values cover both clamps and NaN.
    const std::vector<uint8_t> row = Floats({0.5f, -1.0f, 2.0f, std::numeric_limits<float>::quiet_NaN(), 0.5f, 0.5f,
                                             0.5f, 0.5f, 1.0f});
    const std::vector<uint8_t> argb =
        Convert(kTexFormatRFloat, kTexFormatARGB32, row, 9, &GetImageRowConverterFloatToInteger);
    // 0.5 * 255 = 127.5 rounds up to 128, -1 clamps to 0, 2 clamps to 255, and NaN becomes 0.
    const int expectedR[9] = {128, 0, 255, 0, 128, 128, 128, 128, 255};
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ(argb[4 * i + 0], 255) << i;
        EXPECT_EQ(argb[4 * i + 1], expectedR[i]) << i;
        EXPECT_EQ(argb[4 * i + 2], 255) << i;
        EXPECT_EQ(argb[4 * i + 3], 255) << i;
    }
    // Into another integer format: two steps through ARGB32.
    EXPECT_EQ(Convert(kTexFormatRGBAFloat, kTexFormatRGB24, Floats({1, 0.25f, 0, 1}), 1,
                      &GetImageRowConverterFloatToInteger),
              Bytes({255, 64, 0}));
}

TEST(ImageRowConversionTest, IntegerToFloatAndTheFloatMatrix)
{
    // The target stores alpha first, so the source's last byte, 102, must come out in front as
    // 0.4, followed by red 1, green 0 and blue 0.2.
    const std::vector<uint8_t> f = Convert(kTexFormatRGBA32, kTexFormatARGBFloat, Bytes({255, 0, 51, 102}), 1,
                                           &GetImageRowConverterIntegerToFloat);
    float argb[4];
    std::memcpy(argb, f.data(), 16);
    EXPECT_FLOAT_EQ(argb[0], 102 * (1.0f / 255.0f));
    EXPECT_FLOAT_EQ(argb[1], 1.0f);
    EXPECT_FLOAT_EQ(argb[2], 0.0f);
    EXPECT_FLOAT_EQ(argb[3], 51 * (1.0f / 255.0f));
    // Missing channels become 1, colour included.
    const std::vector<uint8_t> rgba = Convert(kTexFormatRFloat, kTexFormatRGBAFloat, Floats({0.25f}), 1,
                                              &GetImageRowConverterFloat);
    float c[4];
    std::memcpy(c, rgba.data(), 16);
    EXPECT_EQ(c[0], 0.25f);
    EXPECT_EQ(c[1], 1.0f);
    EXPECT_EQ(c[3], 1.0f);
    // RGB9E5 reaches the others through RGBA float.
    ImageRowConverter viaHub = GetImageRowConverterFloat(kTexFormatRGB9E5Float, kTexFormatRGHalf);
    EXPECT_TRUE(viaHub.twoStep);
    // The largest channel sets the shared exponent: for 2.0 the step is 1/128, and 0.5 is 64 such
    // steps. Both values are exact, so the halves can be compared bit for bit.
    const uint32_t packed = PackRGB9E5(0.5f, 2.0f, 0.0f);
    std::vector<uint8_t> in(4);
    std::memcpy(in.data(), &packed, 4);
    const std::vector<uint8_t> halves = Convert(kTexFormatRGB9E5Float, kTexFormatRGHalf, in, 1, &GetImageRowConverterFloat);
    uint16_t h[2];
    std::memcpy(h, halves.data(), 4);
    // 0x3800 is 0.5 and 0x4000 is 2.0 as halves.
    EXPECT_EQ(h[0], 0x3800);
    EXPECT_EQ(h[1], 0x4000);
    // Every pair of the float list has a path.
    for (TextureFormat s : kFloatFormats)
        for (TextureFormat d : kFloatFormats)
            EXPECT_TRUE(GetImageRowConverterFloat(s, d).HasPath()) << s << " -> " << d;
}

TEST(HalfCodecTest, EveryHalfRoundTrips)
{
    for (uint32_t h = 0; h < 65536; ++h)
    {
        const float f = HalfToFloat(uint16_t(h));
        // An exponent of all ones means infinity when the mantissa is zero and NaN otherwise.
        // Infinities therefore stay in the exact round trip, as do both zeros.
        const bool nan = (h & 0x7C00) == 0x7C00 && (h & 0x3FF) != 0;
        if (nan)
        {
            ASSERT_TRUE(std::isnan(f)) << h;
            // A NaN may come back with a changed mantissa, because the encoder sets an extra bit.
            // What must survive is that it is a NaN, and its sign.
            const uint16_t back = FloatToHalf(f);
            ASSERT_TRUE((back & 0x7C00) == 0x7C00 && (back & 0x3FF) != 0) << h;
            ASSERT_EQ(back & 0x8000, h & 0x8000) << h;
        }
        else
            ASSERT_EQ(FloatToHalf(f), h) << h;
    }
}

TEST(HalfCodecTest, RoundingEdges)
{
    struct Case
    {
        float value;
        uint16_t half;
    };
    // Halves near 1 are 1/1024 apart, so 1 + 1/2048 is a tie and moves up to 0x3C01, where
    // rounding to even would give 0x3C00. Near the top the spacing is 32: 65520 is midway between
    // 65504 and 65536, which no longer fits.
    const Case cases[] = {
        {1.0f, 0x3C00},
        {1.0f + 1.0f / 2048.0f, 0x3C01},          // a tie rounds away from zero
        {-(1.0f + 1.0f / 2048.0f), 0xBC01},
        {1.0f + 1.0f / 4096.0f, 0x3C00},          // below the tie
        {65504.0f, 0x7BFF},
        {65519.0f, 0x7BFF},
        {65520.0f, 0x7C00},                       // rounds up into infinity
        {std::ldexp(1.0f, -24), 0x0001},          // the smallest subnormal
        {std::ldexp(1.0f, -25), 0x0001},          // half of it: a tie, away from zero
        {std::ldexp(1.0f, -26), 0x0000},
        {std::ldexp(1.0f, -14), 0x0400},          // the smallest normal
        {std::numeric_limits<float>::infinity(), 0x7C00},
        {-0.0f, 0x8000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatToHalf(c.value), c.half) << c.value;
    // The usual quiet NaN is 0x7FC00000. Its top mantissa bit becomes 0x200, and the added bit is
    // 0x100, which gives 0x7F00.
    const uint16_t nan = FloatToHalf(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(nan, 0x7F00);  // the top mantissa bits kept, one more set
    // This NaN has just its lowest mantissa bit set, which is lost when 23 bits shrink to 10. It
    // is built from bits because ordinary arithmetic would not produce it.
    uint32_t lowPayload = 0x7F800001;
    float lowNaN;
    std::memcpy(&lowNaN, &lowPayload, 4);
    EXPECT_EQ(FloatToHalf(lowNaN), 0x7D00);  // would be infinity without the extra bit
}

TEST(RGB9E5Test, PackAndUnpack)
{
    float c[4];
    UnpackRGB9E5(PackRGB9E5(1, 1, 1), c);
    EXPECT_EQ(c[0], 1.0f);
    EXPECT_EQ(c[1], 1.0f);
    EXPECT_EQ(c[2], 1.0f);
    // The format stores no alpha, so unpacking supplies 1.
    EXPECT_EQ(c[3], 1.0f);
    // Negative values can't be stored and become 0, without disturbing the 0.5 beside them.
    UnpackRGB9E5(PackRGB9E5(-3, 0.5f, -0.0f), c);
    EXPECT_EQ(c[0], 0.0f);
    EXPECT_EQ(c[1], 0.5f);
    EXPECT_EQ(c[2], 0.0f);
    // The top of the range, and values beyond it, clamp instead of overflowing the exponent.
    for (float big : {65408.0f, 65500.0f, 1.0e9f, std::numeric_limits<float>::infinity()})
    {
        UnpackRGB9E5(PackRGB9E5(big, 1.0f, 0.0f), c);
        // The largest mantissa is 511 and the largest step 128, so 511 * 128 = 65408 is the top of
        // the range, for infinity as well.
        EXPECT_EQ(c[0], 65408.0f) << big;
        EXPECT_EQ(c[1], 0.0f) << big;  // 1 is below the shared exponent's step of 128
    }
    // NaN must become 0 before the largest channel is chosen, or it could spoil the shared
    // exponent. The other two channels come back exact.
    UnpackRGB9E5(PackRGB9E5(std::numeric_limits<float>::quiet_NaN(), 2.0f, 0.25f), c);
    EXPECT_EQ(c[0], 0.0f);
    EXPECT_EQ(c[1], 2.0f);
    EXPECT_EQ(c[2], 0.25f);
    // A mantissa that rounds to 512 moves to the next exponent.
    UnpackRGB9E5(PackRGB9E5(0.9995f, 0, 0), c);
    EXPECT_EQ(c[0], 1.0f);
    // Tiny values use the smallest exponent.
    EXPECT_EQ(PackRGB9E5(std::ldexp(1.0f, -24), 0, 0), 1u);
}

TEST(LuminanceTest, TableWeights)
{
    // Each channel's share is cut down before adding, so white is the sum of the three lines
    // below, 76 + 149 + 29, and not 255.
    EXPECT_EQ(LuminanceFromRGB(255, 255, 255), 254);
    EXPECT_EQ(LuminanceFromRGB(255, 0, 0), 76);
    EXPECT_EQ(LuminanceFromRGB(0, 255, 0), 149);
    EXPECT_EQ(LuminanceFromRGB(0, 0, 255), 29);
    EXPECT_EQ(LuminanceFromRGB(0, 0, 0), 0);
}

TEST(TextureDecodeValuesTest, ByUsageMode)
{
    struct Case
    {
        int mode;
        bool linear;
        TextureDecodeValues v;
    };
    // The linear flag matters for some modes: 34.493244 is 5 raised to 2.2 and 4.5947938 is 2
    // raised to 2.2. Mode 12 gives the same values as mode 0.
    const Case cases[] = {
        {0, false, {1, 1, 0, 0}},       {0, true, {1, 1, 0, 0}},     {2, false, {5, 1, 0, 1}},
        {5, true, {34.493244f, 2.2f, 0, 1}}, {1, false, {2, 1, 0, 0}}, {7, true, {4.5947938f, 1, 0, 0}},
        {4, true, {2, 1, -1, 0}},       {3, true, {1, 1, 0, 0}},     {12, false, {1, 1, 0, 0}},
    };
    for (const Case& c : cases)
    {
        const TextureDecodeValues v = GetTextureDecodeValues(c.mode, c.linear);
        EXPECT_FLOAT_EQ(v.x, c.v.x) << c.mode;
        EXPECT_FLOAT_EQ(v.y, c.v.y) << c.mode;
        EXPECT_FLOAT_EQ(v.z, c.v.z) << c.mode;
        EXPECT_FLOAT_EQ(v.w, c.v.w) << c.mode;
    }
    EXPECT_FLOAT_EQ(GetTextureDecodeValuesScaled(0, false, true, 0.5f).x, std::pow((0.5f + 0.055f) / 1.055f, 2.4f));
    // The mode's factor of 2 is applied before the gamma decode: 2 * 0.25 = 0.5 gives the same
    // result as the line above. Decoding 0.25 first and doubling it would not.
    EXPECT_FLOAT_EQ(GetTextureDecodeValuesScaled(1, true, true, 0.25f).x, std::pow((0.5f + 0.055f) / 1.055f, 2.4f));
    EXPECT_FLOAT_EQ(GetTextureDecodeValuesScaled(9, false, false, 2.0f).x, 10.0f);
    // Here the scale is raised to 2.2 as well, so the result equals (5 * 2) to the power 2.2; the
    // line above stays in gamma space and multiplies plainly, 5 * 2 = 10.
    EXPECT_FLOAT_EQ(GetTextureDecodeValuesScaled(2, true, false, 2.0f).x, 34.493244f * std::pow(2.0f, 2.2f));
    EXPECT_EQ(DecodeGammaToLinear(1.0f), 1.0f);
    // 0.04 lies below the sRGB threshold of 0.04045, so it takes the straight part of the curve, a
    // division by 12.92, and not the power used above.
    EXPECT_FLOAT_EQ(DecodeGammaToLinear(0.04f), 0.04f / 12.92f);
}
