// Colour conversion against the published sRGB and CIE 1976 formulas computed in double, HSV
// round trips, and the closest named colour against a plain scan in double.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <string>

#include "Managed/ZuvEvovado/Math/ColorConversion.h"
#include "Managed/ZuvEvovado/Records/Tests/RecordsTestSupport.h"

namespace zuvevovadotests
{
namespace
{
using RazezAraruz::Color;
using ZuvEvovado::ColorConversion;
using ZuvEvovado::HsvColorValue;
using ZuvEvovado::LabColorValue;

// Carries either colour space by position: X, Y, Z or L*, a*, b*. For a Lab result the member a
// therefore holds L*, b holds a* and c holds b*.
struct Triple
{
    double a, b, c;
};

// The published sRGB decoding with the four-digit matrix, then CIE 1976 L*a*b* under D65.
Triple ReferenceXyz(double r, double g, double b)
{
    // Channels at or below the cutoff decode along a straight line, the others along the power
    // curve.
    auto linear = [](double c) { return c > 0.04045 ? std::pow((c + 0.055) / 1.055, 2.4) : c / 12.92; };
    // The factor 100 puts white's Y at 100; the row sums 0.9505, 1 and 1.089 then give white as
    // (95.05, 100, 108.9).
    const double R = linear(r) * 100, G = linear(g) * 100, B = linear(b) * 100;
    return {0.4124 * R + 0.3576 * G + 0.1805 * B, 0.2126 * R + 0.7152 * G + 0.0722 * B,
            0.0193 * R + 0.1192 * G + 0.9505 * B};
}

Triple ReferenceLab(Triple xyz)
{
    // The straight piece takes over near zero. For black it returns 16/116, so L* comes out as 116
    // * 16/116 - 16 = 0.
    auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0; };
    const double fx = f(xyz.a / 95.047), fy = f(xyz.b / 100.0), fz = f(xyz.c / 108.883);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

TEST(ColorConversion, RedAndWhiteMatchThePublishedFormulas)
{
    const LabColorValue red = LabColorValue::FromRgb(Color{1, 0, 0, 1});
    EXPECT_NEAR(red.L, 53.233, 0.001);
    EXPECT_NEAR(red.a, 80.109, 0.001);
    EXPECT_NEAR(red.b, 67.220, 0.001);
    const auto white = ColorConversion::RgbToXyz(1, 1, 1);
    EXPECT_NEAR(white.x, 95.05, 0.001);
    EXPECT_NEAR(white.y, 100.00, 0.001);
    EXPECT_NEAR(white.z, 108.90, 0.001);
    const LabColorValue whiteLab = ColorConversion::XyzToLab(white);
    EXPECT_NEAR(whiteLab.L, 100, 0.01);
    EXPECT_NEAR(whiteLab.a, 0, 0.01);
    // White decodes to Z = 108.90 but is divided by 108.883, which leaves b* near -0.01, so this
    // bound is wider. For a*, 95.05 over 95.047 leaves only about 0.005.
    EXPECT_NEAR(whiteLab.b, 0, 0.05);
}

TEST(ColorConversion, XyzAndLabAgreeWithTheDoubleFormulasOverAGrid)
{
    // 21 steps per channel make 9261 colours. Zero is the only step on the straight part of the
    // decoding, as the next one, 0.05, is already past the cutoff.
    for (int r = 0; r <= 20; ++r)
        for (int g = 0; g <= 20; ++g)
            for (int b = 0; b <= 20; ++b)
            {
                const float cr = r / 20.0f, cg = g / 20.0f, cb = b / 20.0f;
                const Triple xyz = ReferenceXyz(cr, cg, cb);
                const auto ours = ColorConversion::RgbToXyz(Color{cr, cg, cb, 1});
                ASSERT_NEAR(ours.x, xyz.a, 1e-3) << r << " " << g << " " << b;
                ASSERT_NEAR(ours.y, xyz.b, 1e-3);
                ASSERT_NEAR(ours.z, xyz.c, 1e-3);
                const Triple lab = ReferenceLab(xyz);
                // Converts the single-precision XYZ while the reference uses its own double one,
                // so these bounds cover the error of both steps. They are wider for a* and b*,
                // whose formulas multiply small differences by 500 and 200.
                const LabColorValue ourLab = ColorConversion::XyzToLab(ours);
                ASSERT_NEAR(ourLab.L, lab.a, 1e-3) << r << " " << g << " " << b;
                ASSERT_NEAR(ourLab.a, lab.b, 2e-3);
                ASSERT_NEAR(ourLab.b, lab.c, 2e-3);
            }
    const LabColorValue scaled = ColorConversion::RgbToLab(255, 0, 0, 255);
    EXPECT_NEAR(scaled.L, 53.233, 0.001) << "components divided first";
}

TEST(ColorConversion, FromSrgbOfAColourAndOfThreeChannelsAgreesWithTheFormula)
{
    const struct
    {
        // The values surround the decoding cutoff: 0.04 is below it, 0.0405 just above, and
        // 0.04045f as near to it as single precision gets.
        float r, g, b;
    } cases[] = {{1, 1, 1}, {0, 0, 0}, {0.04f, 0.5f, 0.9f}, {0.04045f, 0.0405f, 1}, {0.2f, 0.7f, 0.3f}};
    for (const auto& c : cases)
    {
        const Triple expected = ReferenceXyz(c.r, c.g, c.b);
        const ZuvEvovado::XyzColorValue channels = ZuvEvovado::XyzColorValue::FromSrgb(c.r, c.g, c.b);
        const ZuvEvovado::XyzColorValue colour =
            ZuvEvovado::XyzColorValue::FromSrgb(Color{c.r, c.g, c.b, 0.25f});
        EXPECT_NEAR(channels.x, expected.a, 1e-3) << c.r << " " << c.g << " " << c.b;
        EXPECT_NEAR(channels.y, expected.b, 1e-3) << c.r << " " << c.g << " " << c.b;
        EXPECT_NEAR(channels.z, expected.c, 1e-3) << c.r << " " << c.g << " " << c.b;
        // Exact equality, unlike the comparison with the reference: both overloads have to arrive
        // at the same floats. An alpha of 0.25 would show if it scaled the channels.
        EXPECT_EQ(colour.x, channels.x) << "alpha takes no part";
        EXPECT_EQ(colour.y, channels.y);
        EXPECT_EQ(colour.z, channels.z);
    }
    const ZuvEvovado::XyzColorValue white = ZuvEvovado::XyzColorValue::FromSrgb(1, 1, 1);
    EXPECT_NEAR(white.x, 95.05, 0.01);
    EXPECT_NEAR(white.y, 100.0, 0.01);
    EXPECT_NEAR(white.z, 108.9, 0.01);
}

TEST(ColorConversion, HsvOfTheTableColours)
{
    const struct
    {
        // Inputs first, then the expected hue in degrees, saturation and value. Grey and black
        // have no hue and expect 0. For (1, 0, 0.5) red is largest, so the hue is 60 * (0 - 0.5) /
        // 1 = -30, which is brought into range as 330.
        float r, g, b, h, s, v;
    } cases[] = {
        {0.5f, 0.5f, 0.5f, 0, 0, 0.5f}, {0, 0, 0, 0, 0, 0},   {1, 0, 0, 0, 1, 1},  {0, 0, 1, 240, 1, 1},
        {1, 0, 1, 300, 1, 1},           {0, 1, 0, 120, 1, 1}, {1, 1, 0, 60, 1, 1}, {1, 0, 0.5f, 330, 1, 1},
    };
    for (const auto& c : cases)
    {
        const HsvColorValue hsv = ColorConversion::RgbToHsv(c.r, c.g, c.b);
        // The hue runs up to 360, so its bound is looser than those of the two values that end at
        // 1.
        EXPECT_NEAR(hsv.h, c.h, 1e-4) << c.r << " " << c.g << " " << c.b;
        EXPECT_NEAR(hsv.s, c.s, 1e-6);
        EXPECT_NEAR(hsv.v, c.v, 1e-6);
    }
    const Color green = ColorConversion::HsvToRgb(120, 1, 1);
    // A hue of 120 lies exactly on a 60 degree sector border, so no fraction is involved and the
    // channels can be compared exactly.
    EXPECT_EQ(green.r, 0);
    EXPECT_EQ(green.g, 1);
    EXPECT_EQ(green.b, 0);
    EXPECT_EQ(green.a, 1);
    const Color magenta = ColorConversion::HsvToRgb(HsvColorValue(300, 1, 1));
    EXPECT_EQ(magenta.r, 1);
    EXPECT_EQ(magenta.g, 0);
    EXPECT_EQ(magenta.b, 1);
    // With zero saturation the hue of 77 must have no effect and the channels equal the value.
    const Color grey = ColorConversion::HsvToRgb(77, 0, 0.25f);
    EXPECT_EQ(grey.r, 0.25f);
    EXPECT_EQ(grey.b, 0.25f);
    const Color outside = ColorConversion::HsvToRgb(-30, 1, 1);
    EXPECT_EQ(outside.r, 1) << "a sector out of range takes the last form";
}

TEST(ColorConversion, HsvRoundTripsOver4096Colours)
{
    for (int code = 0; code < 4096; ++code)
    {
        // Each channel takes four bits of the code, red lowest, and dividing by 15 reaches both 0
        // and 1. Code 243 gives red 3/15, green 15/15 and blue 0. The greys are among them: their
        // hue is lost, yet they must come back because their saturation is 0.
        const float r = (code & 15) / 15.0f, g = ((code >> 4) & 15) / 15.0f, b = ((code >> 8) & 15) / 15.0f;
        const Color back = ColorConversion::HsvToRgb(ColorConversion::RgbToHsv(r, g, b));
        ASSERT_NEAR(back.r, r, 1e-5) << code;
        ASSERT_NEAR(back.g, g, 1e-5) << code;
        ASSERT_NEAR(back.b, b, 1e-5) << code;
    }
}

TEST(ColorConversion, HsvRecords)
{
    // The fourth argument multiplies saturation and value: 0.5 * 2 = 1 and 0.25 * 2 = 0.5.
    const HsvColorValue scaled(10, 0.5f, 0.25f, 2);
    EXPECT_EQ(scaled.s, 1.0f);
    EXPECT_EQ(scaled.v, 0.5f);
    EXPECT_EQ(scaled.Difference(scaled), 0.0f);
    const HsvColorValue other(190, 0.25f, 1.0f);
    // The expected terms are signed, other minus scaled: saturation 0.25 - 1 = -0.75, value 1 -
    // 0.5 = 0.5, and hue 180 of 360 degrees = 0.5, which add up to 0.25.
    EXPECT_FLOAT_EQ(scaled.Difference(other), -0.75f + 0.5f + 0.5f);
    EXPECT_EQ(HsvColorValue(1.5f, 0, 2).ToText(), "(1.5, 0, 2)");
    EXPECT_EQ(HsvColorValue::FromRgb(Color{0, 0, 1, 1}).h, 240);
}

TEST(ColorConversion, TheNameTableIsTheAlphabeticalWebList)
{
    const auto names = ColorConversion::NamedColors();
    ASSERT_EQ(names.size(), 148u);
    std::set<std::string> distinct;
    for (std::size_t i = 0; i < names.size(); ++i)
    {
        distinct.insert(names[i].name);
        if (i > 0)
        {
            // Strictly less, so a repeated name fails here just as a misplaced one does.
            EXPECT_LT(std::strcmp(names[i - 1].name, names[i].name), 0) << names[i].name;
        }
        for (float c : {names[i].r, names[i].g, names[i].b})
        {
            EXPECT_GE(c, 0.0f);
            EXPECT_LE(c, 1.0f);
            // Two-decimal values have no exact float form, hence a small bound instead of
            // equality.
            EXPECT_NEAR(std::round(c * 100) / 100, c, 1e-6) << "two decimals: " << names[i].name;
        }
    }
    EXPECT_EQ(distinct.size(), 148u);
}

TEST(ColorConversion, TheClosestNameAgreesWithAPlainScanInDouble)
{
    // The fixed seed makes a failing round repeatable.
    std::mt19937 random(45108);
    std::uniform_real_distribution<float> channel(0.0f, 1.0f);
    const auto names = ColorConversion::NamedColors();
    for (int round = 0; round < 300; ++round)
    {
        const Color color{channel(random), channel(random), channel(random), 1};
        const Triple target = ReferenceLab(ReferenceXyz(color.r, color.g, color.b));
        double best = 1e300, second = 1e300;
        const char* expected = nullptr;
        for (const auto& entry : names)
        {
            const Triple lab = ReferenceLab(ReferenceXyz(entry.r, entry.g, entry.b));
            const double d = std::sqrt(std::pow(lab.a - target.a, 2) + std::pow(lab.b - target.b, 2) +
                                       std::pow(lab.c - target.c, 2));
            if (d < best)
            {
                // The old best has to move down before it is overwritten, or the gap tested below
                // would be lost.
                second = best;
                best = d;
                expected = entry.name;
            }
            else if (d < second)
                second = d;
        }
        // A colour listed under two names puts the same distance in best and second, so such
        // rounds are skipped too; the next test covers those ties.
        if (second - best < 1e-2)
            continue; // too close to call in single precision
        EXPECT_STREQ(ColorConversion::ClosestColorName(color), expected) << round;
    }
}

TEST(ColorConversion, AnExactTableColourGetsItsFirstName)
{
    // Where two names share a colour, the one earlier in the alphabetical table is expected.
    const struct
    {
        Color color;
        const char* name;
    } cases[] = {
        {{0, 1, 1, 1}, "aqua"},    // also cyan
        {{1, 0, 1, 1}, "fuchsia"}, // also magenta
        {{0.66f, 0.66f, 0.66f, 1}, "darkgray"},
        {{1, 0, 0, 1}, "red"},
        {{0, 0, 0, 1}, "black"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(ColorConversion::ClosestColorName(c.color), c.name);
    // A NaN channel makes the distances NaN, and these compare false with everything, so no entry
    // can win.
    EXPECT_STREQ(ColorConversion::ClosestColorName(Color{std::nanf(""), 0, 0, 1}), ZuvEvovado::kUnnamedColor)
        << "nothing is nearer than infinity";
    EXPECT_TRUE(ColorConversion::ApproxEqual(1.0f, 1.0f));
    // 1.0000001f is the next float above 1, so the tolerance at 1 is smaller than one float step.
    EXPECT_FALSE(ColorConversion::ApproxEqual(1.0f, 1.0000001f));
}
} // namespace
} // namespace zuvevovadotests
