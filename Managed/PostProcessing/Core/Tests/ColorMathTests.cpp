// The colour utilities against the same formulas in double precision: white balance (neutral at
// (0, 0), the two slopes of the temperature, tint), the colour-wheel conversions with the inverse
// gamma's floor, the log encoding's two branches and its round trip, and the hex packing with its
// clamp of components outside 0 to 1.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "Managed/PostProcessing/Core/ColorMath.h"
#include "Tests/Engine/ScriptedEngineTest.h"

namespace posttests
{
namespace
{
using RazezAraruz::Color;
using RazezAraruz::Vector3;
using RazezAraruz::Vector4;
using Vantorel::Post::ColorMath;

// Reference results stay in double, so the float rounding seen in a comparison comes from
// ColorMath alone.
struct D3
{
    double x, y, z;
};

// Goes from the chromaticity (x, y) to XYZ at Y = 1, then through the matrix to LMS. y is the
// divisor and must not be 0. For (0.31271, 0.32902), X is about 0.9504 and Z about 1.0889, which
// gives about (0.9492, 1.0354, 1.0873), the numerators ModelBalance uses.
D3 ModelLms(double x, double y)
{
    const double X = x / y;
    const double Y = 1.0;
    const double Z = (1.0 - x - y) / y;
    return {0.7328 * X + 0.4296 * Y - 0.1624 * Z, -0.7036 * X + 1.6975 * Y + 0.0061 * Z,
            0.0030 * X + 0.0136 * Y + 0.9834 * Z};
}

D3 ModelBalance(double temperature, double tint, double* chosenX = nullptr)
{
    const double t1 = temperature / 60.0;
    const double t2 = tint / 60.0;
    // Positive temperatures lower x and negative ones raise it at twice the rate: 60 gives
    // 0.26271, -60 gives 0.41271.
    const double x = 0.31271 - t1 * (t1 < 0.0 ? 0.1 : 0.05);
    // Temperature alone slides the white along the illuminant curve; tint then leaves the curve by
    // changing y only, 0.05 for each 60.
    const double y = 2.87 * x - 3.0 * x * x - 0.27509508 + t2 * 0.05;
    if (chosenX != nullptr)
        *chosenX = x;
    const D3 w2 = ModelLms(x, y);
    // The numerators are the LMS of the unshifted white, so each factor is about 1 when nothing
    // moves.
    return {0.949237 / w2.x, 1.03542 / w2.y, 1.08728 / w2.z};
}

void ExpectNear3(Vector3 got, D3 want, double tolerance, const char* what)
{
    // The tolerance is absolute up to a magnitude of 1 and relative above it: 1e-5 against a
    // wanted 1000 allows 0.01, which float results of that size need.
    EXPECT_NEAR(got.x, want.x, tolerance * std::max(1.0, std::abs(want.x))) << what;
    EXPECT_NEAR(got.y, want.y, tolerance * std::max(1.0, std::abs(want.y))) << what;
    EXPECT_NEAR(got.z, want.z, tolerance * std::max(1.0, std::abs(want.z))) << what;
}

class ColorMathTest : public enginetests::ScriptedEngineTest
{
};

TEST_F(ColorMathTest, StandardIlluminantAndLmsFollowTheirFormulas)
{
    for (const double x : {0.26271, 0.31271, 0.41271, 0.5})
        EXPECT_NEAR(ColorMath::StandardIlluminantY(static_cast<float>(x)), 2.87 * x - 3 * x * x - 0.27509508,
                    1e-6)
            << x;
    for (const auto& [x, y] : {std::pair{0.31271, 0.32902}, std::pair{0.4, 0.35}, std::pair{0.25, 0.3}})
        ExpectNear3(ColorMath::CIExyToLMS(static_cast<float>(x), static_cast<float>(y)), ModelLms(x, y), 1e-5,
                    "lms");
}

TEST_F(ColorMathTest, ColorBalanceIsNeutralAtZeroAndFollowsTemperatureAndTint)
{
    // (0, 0): the D65 white over itself.
    const Vector3 neutral = ColorMath::ComputeColorBalance(0.0f, 0.0f);
    // Checked against a plain 1 rather than ModelBalance, so neutrality does not depend on the
    // model.
    EXPECT_NEAR(neutral.x, 1.0f, 1e-3f);
    EXPECT_NEAR(neutral.y, 1.0f, 1e-3f);
    EXPECT_NEAR(neutral.z, 1.0f, 1e-3f);
    struct Case
    {
        // x is the shifted chromaticity expected from the model, written out separately for each
        // case.
        double temperature, tint, x;
    };
    // A negative temperature moves x by 0.1 a unit, a positive one by 0.05.
    for (const Case c : {Case{-60, 0, 0.41271}, Case{60, 0, 0.26271}, Case{0, 60, 0.31271},
                         Case{-30, -45, 0.36271}, Case{100, 100, 0.31271 - 100.0 / 60.0 * 0.05}})
    {
        double x = 0.0;
        const D3 want = ModelBalance(c.temperature, c.tint, &x);
        // Pins the model's own slope before the model judges ColorMath: at temperature -30,
        // 0.31271 + 0.5 * 0.1 = 0.36271.
        EXPECT_NEAR(x, c.x, 1e-9);
        ExpectNear3(
            ColorMath::ComputeColorBalance(static_cast<float>(c.temperature), static_cast<float>(c.tint)),
            want, 1e-4, "balance");
    }
    // Warm and cool move the blue factor in opposite directions.
    EXPECT_LT(ColorMath::ComputeColorBalance(60.0f, 0.0f).z, ColorMath::ComputeColorBalance(-60.0f, 0.0f).z);
}

TEST_F(ColorMathTest, ColorWheelsTakeTheChromaAndTheOffset)
{
    const auto chroma = [](Vector4 v)
    {
        // The three weights add up to 1, so any grey has its own level as luma and no chroma left.
        const double luma = 0.2126 * v.x + 0.7152 * v.y + 0.0722 * v.z;
        return D3{v.x - luma, v.y - luma, v.z - luma};
    };
    for (const Vector4 v : {Vector4{1, 1, 1, 0}, Vector4{1, 0.5f, 0.25f, 0.1f},
                            Vector4{0.2f, 0.2f, 0.2f, -0.3f}, Vector4{0, 1, 0, 0.5f}, Vector4{1, 1, 1, -2}})
    {
        const D3 s = chroma(v);
        ExpectNear3(ColorMath::ColorToLift(v), {s.x + v.w, s.y + v.w, s.z + v.w}, 1e-6, "lift");
        ExpectNear3(ColorMath::ColorToGain(v), {s.x + v.w + 1, s.y + v.w + 1, s.z + v.w + 1}, 1e-6, "gain");
        // The floor applies before the reciprocal, so a zero or negative sum cannot divide by zero
        // or flip the sign. For (1, 0.5, 0.25, 0.1) luma is 0.58825, and red gives 1 / (0.41175 +
        // 1.1), about 0.6615.
        const auto inverse = [&](double c) { return 1.0 / std::max(c + v.w + 1.0, 0.001); };
        ExpectNear3(ColorMath::ColorToInverseGamma(v), {inverse(s.x), inverse(s.y), inverse(s.z)}, 1e-5,
                    "inverse gamma");
    }
    // White has no chroma: lift 0, gain 1; an offset of -2 meets the floor, 1 / 0.001.
    ExpectNear3(ColorMath::ColorToLift(Vector4{1, 1, 1, 0}), {0, 0, 0}, 1e-6, "white lift");
    ExpectNear3(ColorMath::ColorToGain(Vector4{1, 1, 1, 0}), {1, 1, 1}, 1e-6, "white gain");
    const Vector3 floored = ColorMath::ColorToInverseGamma(Vector4{1, 1, 1, -2});
    EXPECT_NEAR(floored.x, 1000.0f, 1e-2f);
    EXPECT_NEAR(floored.y, 1000.0f, 1e-2f);
    EXPECT_NEAR(floored.z, 1000.0f, 1e-2f);
}

TEST_F(ColorMathTest, LogEncodingHasTwoBranchesAndRoundTrips)
{
    const auto encode = [](double x)
    {
        // At the cut the two branches differ by only about 5e-6, less than the 1e-5 allowed below,
        // so it does not matter which side 0.011361 falls on once rounded to float.
        return x > 0.011361 ? 0.244161 * std::log10(5.555556 * x + 0.047996) + 0.386036
                            : 5.301883 * x + 0.092819;
    };
    const auto decode = [](double x)
    {
        // The cut is the encoded value of 0.011361, about 0.15305, so each encoded value is
        // decoded by the branch that made it.
        return x > 0.1530537 ? (std::pow(10.0, (x - 0.386036) / 0.244161) - 0.047996) / 5.555556
                             : (x - 0.092819) / 5.301883;
    };
    EXPECT_NEAR(ColorMath::LinearToLogC(0.0f), 0.092819f, 1e-7f);
    EXPECT_NEAR(ColorMath::LogCToLinear(0.092819f), 0.0f, 1e-7f);
    // The inputs straddle the cut. -0.01 needs the linear branch: 5.555556 * x + 0.047996 is
    // negative there and has no logarithm.
    for (const double x : {-0.01, 0.0, 0.005, 0.011361, 0.0114, 0.18, 1.0, 16.0, 55.0})
    {
        const float encoded = ColorMath::LinearToLogC(static_cast<float>(x));
        EXPECT_NEAR(encoded, encode(x), 1e-5) << x;
        // Decodes the float that was just encoded, so the errors of both directions add up; the
        // tolerance grows with x, to 0.0055 at 55.
        EXPECT_NEAR(ColorMath::LogCToLinear(encoded), x, 1e-4 * std::max(1.0, x)) << x;
    }
    // Covers encoded values that the list above does not produce: 0 decodes to about -0.0175 and 1
    // to about 58.9.
    for (const double y : {0.0, 0.1, 0.1530537, 0.2, 0.5, 0.9, 1.0})
        EXPECT_NEAR(ColorMath::LogCToLinear(static_cast<float>(y)), decode(y),
                    1e-4 * std::max(1.0, decode(y)))
            << y;
}

TEST_F(ColorMathTest, HexPacksTruncatedBytesAndUnpacksThem)
{
    // From the top byte down the order is alpha, red, green, blue.
    EXPECT_EQ(ColorMath::ToHex(Color{1, 0, 0, 1}), 0xFFFF0000u);
    EXPECT_EQ(ColorMath::ToHex(Color{0, 0, 1, 0}), 0x000000FFu);
    // 0.5 * 255 = 127.5 truncates to 127.
    EXPECT_EQ(ColorMath::ToHex(Color{0.5f, 0.25f, 0.75f, 0.5f}), 0x7F7F3FBFu);
    // The bytes are 80, FF, 80, 00, so alpha and green both come back as 128 / 255.
    const Color c = ColorMath::ToRGBA(0x80FF8000u);
    EXPECT_FLOAT_EQ(c.r, 1.0f);
    EXPECT_FLOAT_EQ(c.g, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(c.b, 0.0f);
    EXPECT_FLOAT_EQ(c.a, 128.0f / 255.0f);
    // Packing truncates, so a component that came back slightly under its byte / 255 would lose a
    // whole level; the round trip must be exact.
    for (const std::uint32_t hex : {0x00000000u, 0xFFFFFFFFu, 0x12345678u, 0xDEADBEEFu})
        EXPECT_EQ(ColorMath::ToHex(ColorMath::ToRGBA(hex)), hex) << std::hex << hex;
    // Outside 0 to 1 (and NaN) a component clamps to its byte's ends rather than wrapping.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Red 2.0 and alpha 1.5 go to FF, green -1.0 and the NaN blue to 00.
    EXPECT_EQ(ColorMath::ToHex(Color{2.0f, -1.0f, nan, 1.5f}), 0xFFFF0000u);
}
} // namespace
} // namespace posttests
