/*
 * Pins the numeric results of the L2 spherical-harmonics code: projecting a directional light, the
 * constant tables, summing, packing for shaders and reading packed vectors from a property sheet.
 * Expected values come from products of basis and convolution constants, or from a numbered probe
 * that shows where each coefficient went. Each test builds its own inputs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Runtime/Math/SphericalHarmonics.h"
#include "Runtime/Math/ShaderPropertySheetView.h"
#include "Tests/LogCapture.h"

namespace
{
// 16π / 17 = 50.26548 / 17 = 2.956793, the common factor of the expected light coefficients.
constexpr float kSixteenPiOverSeventeen = 2.956793f;

void ExpectVector(const Vector4f& v, float x, float y, float z, float w)
{
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
    EXPECT_FLOAT_EQ(v.w, w);
}

// Channels 0, 1 and 2 get 1..9, 11..19 and 21..29, so no two entries are equal and a swapped
// channel or coefficient shows up as a wrong number.
SphericalHarmonicsL2 Numbered()
{
    SphericalHarmonicsL2 sh;
    for (size_t c = 0; c < kSHChannelCount; ++c)
        for (size_t k = 0; k < kSHCoefficientCount; ++k)
            sh.sh[c][k] = static_cast<float>(c * 10 + k + 1);
    return sh;
}
} // namespace

// With x = z = 0 and y = 1 only four terms survive: the constant, y, 3z² - 1 and x² - y²; the last
// two are both -1, hence their negative sign.
TEST(SphericalHarmonics, WhiteLightFromAboveFillsTheExpectedCoefficients)
{
    SphericalHarmonicsL2 sh;
    SphericalHarmonicsL2AddDirectionalLight(sh, Vector3f(0, 1, 0), ColorRGBAf{1, 1, 1, 1});
    for (size_t c = 0; c < kSHChannelCount; ++c)
    {
        EXPECT_NEAR(sh.sh[c][0], kSixteenPiOverSeventeen * 0.2820948f * 0.2820948f, 1e-6f);
        EXPECT_NEAR(sh.sh[c][0], 0.2353f, 1e-4f);
        EXPECT_NEAR(sh.sh[c][1], kSixteenPiOverSeventeen * 0.3257350f * 0.4886025f, 1e-6f);
        EXPECT_NEAR(sh.sh[c][1], 0.4706f, 1e-4f);
        // 0.9461747 is the factor of z² alone, so the constant part of 3z² - 1 is a third of it.
        EXPECT_NEAR(sh.sh[c][6], -kSixteenPiOverSeventeen * 0.0788479f * 0.9461747f / 3.0f, 1e-6f);
        // Each of these terms has x or z as a factor, so it must be exactly zero.
        for (size_t k : {2u, 3u, 4u, 5u, 7u})
            EXPECT_EQ(sh.sh[c][k], 0.0f) << k;
        EXPECT_NEAR(sh.sh[c][8], kSixteenPiOverSeventeen * 0.1365685f * -0.5462742f, 1e-6f);
    }
    // The colour scales each channel on its own.
    SphericalHarmonicsL2 red;
    SphericalHarmonicsL2AddDirectionalLight(red, Vector3f(0, 1, 0), ColorRGBAf{2, 0, 0, 1});
    EXPECT_FLOAT_EQ(red.sh[0][1], 2.0f * sh.sh[0][1]);
    EXPECT_EQ(red.sh[1][1], 0.0f);
}

TEST(SphericalHarmonics, ConstantTablesHoldTheirBitPatterns)
{
    // Raw bits are compared because the two tables nearly agree in places: their first entries
    // differ by one unit in the last place, which EXPECT_FLOAT_EQ would accept.
    const uint32_t basisBits[] = {0x3E906EBBu, 0xBEFA2A1Cu, 0x3EFA2A1Cu, 0xBEFA2A1Cu, 0x3F8BD8A1u,
                                  0xBF8BD8A1u, 0x3F723881u, 0xBF8BD8A1u, 0x3F0BD8A1u};
    const uint32_t convolutionBits[] = {0x3E906EBAu, 0xBEA6C6BCu, 0x3EA6C6BCu, 0xBEA6C6BCu, 0x3E8BD8A0u,
                                        0xBE8BD8A0u, 0x3DA17B01u, 0xBE8BD8A0u, 0x3E0BD8A0u};
    for (size_t k = 0; k < kSHCoefficientCount; ++k)
    {
        uint32_t b, c;
        std::memcpy(&b, &SphericalHarmonicsBasisConstants()[k], 4);
        std::memcpy(&c, &SphericalHarmonicsConvolutionFactors()[k], 4);
        EXPECT_EQ(b, basisBits[k]) << k;
        EXPECT_EQ(c, convolutionBits[k]) << k;
    }
}

TEST(SphericalHarmonics, AddAmbientAndWeightedSums)
{
    SphericalHarmonicsL2 sh;
    SphericalHarmonicsL2AddAmbient(sh, ColorRGBAf{0.5f, 0.25f, 2.0f, 1.0f});
    EXPECT_EQ(sh.sh[0][0], 0.5f);
    EXPECT_EQ(sh.sh[1][0], 0.25f);
    EXPECT_EQ(sh.sh[2][0], 2.0f);
    EXPECT_EQ(sh.sh[0][1], 0.0f);

    SphericalHarmonicsL2 sum = Numbered();
    SphericalHarmonicsL2Add(sum, Numbered());
    SphericalHarmonicsL2AddWeighted(sum, Numbered(), 0.5f);
    // Entry [2][8] of the probe is 2 * 10 + 8 + 1 = 29; the start, one full add and one half add
    // give 72.5.
    EXPECT_FLOAT_EQ(sum.sh[2][8], 2.5f * 29.0f);

    SphericalHarmonicsL2 unchanged = Numbered();
    SphericalHarmonicsL2AddWeighted(unchanged, Numbered(), 0.0f);
    const SphericalHarmonicsL2 reference = Numbered();
    EXPECT_EQ(std::memcmp(&unchanged, &reference, sizeof(unchanged)), 0);

    // A zero weight must still multiply: 0 * NaN and 0 * infinity are both NaN, so an early return
    // for weight 0 would fail here.
    SphericalHarmonicsL2 poisoned;
    poisoned.sh[1][4] = std::nanf("");
    poisoned.sh[2][2] = INFINITY;
    SphericalHarmonicsL2 target = Numbered();
    SphericalHarmonicsL2AddWeighted(target, poisoned, 0.0f);
    EXPECT_TRUE(std::isnan(target.sh[1][4]));
    EXPECT_TRUE(std::isnan(target.sh[2][2]));
    EXPECT_EQ(target.sh[0][0], 1.0f);

    SphericalHarmonicsL2Clear(target);
    for (const auto& channel : target.sh)
        for (float v : channel)
            EXPECT_EQ(v, 0.0f);
}

TEST(SphericalHarmonics, PackingLayout)
{
    Vector4f packed[kSHPackedVectorCount];
    SphericalHarmonicsL2PackForShaders(SphericalHarmonicsL2(), packed);
    for (size_t i = 0; i < 6; ++i)
        ExpectVector(packed[i], 0, 0, 0, 0);
    ExpectVector(packed[6], 0, 0, 0, 1);

    SphericalHarmonicsL2PackForShaders(Numbered(), packed);
    // Channel g (coefficients 11..19).
    ExpectVector(packed[1], 14, 12, 13, 11 - 17);
    // Coefficient 6 is split in two: three times it scales z² (3 * 17 = 51), and its constant part
    // is subtracted from coefficient 0 in packed[1].w (11 - 17 = -6).
    ExpectVector(packed[4], 15, 16, 3 * 17, 18);
    ExpectVector(packed[6], 9, 19, 29, 1);
}

TEST(SphericalHarmonics, PackedConstantsFromSheet)
{
    Vector4f packed[kSHPackedVectorCount];
    SphericalHarmonicsGetPackedConstants(packed, nullptr);
    for (size_t i = 0; i < kSHPackedVectorCount; ++i)
        EXPECT_EQ(std::memcmp(&packed[i], &SphericalHarmonicsDefaultPackedConstants()[i], sizeof(Vector4f)),
                  0);
    ExpectVector(packed[6], 0, 0, 0, 1);

    // Slot 0: not a vector range entry; slots 1..4 are vectors: the second packed vector, an empty name,
    // an unrelated built-in and the seventh packed vector.
    const float values[] = {9, 9, 9, 9, 1, 2, 3, 4, 5, 6, 7, 8, -1, -2, -3, -4};
    const int32_t names[] = {ShaderBuiltinVectorNameId(kSHFirstBuiltinVector),
                             ShaderBuiltinVectorNameId(kSHFirstBuiltinVector + 1), kShaderNameEmpty,
                             ShaderBuiltinVectorNameId(3),
                             ShaderBuiltinVectorNameId(kSHFirstBuiltinVector + 6)};
    // Byte offsets into values: 16 is float index 4, so slot 1 yields 1, 2, 3, 4. Slot 0 carries
    // the first packed name but lies outside the range [1, 5), so packed[0] keeps its default.
    const int32_t descriptors[] = {0, 16, 0, 32, 48};
    ShaderPropertySheetView sheet;
    sheet.vectorsBegin = 1;
    sheet.vectorsEnd = 5;
    sheet.names = names;
    sheet.descriptors = descriptors;
    sheet.values = reinterpret_cast<const uint8_t*>(values);
    sheet.valuesSize = sizeof(values);
    SphericalHarmonicsGetPackedConstants(packed, &sheet);
    ExpectVector(packed[0], 0, 0, 0, 0);
    ExpectVector(packed[1], 1, 2, 3, 4);
    ExpectVector(packed[2], 0, 0, 0, 0);
    ExpectVector(packed[6], -1, -2, -3, -4);

    // A value past the end of the buffer is refused.
    const int32_t badDescriptors[] = {0, 16, 0, 32, 56};
    // Offset 56 plus the 16 bytes of a vector is 72, beyond the 64 bytes of values. The refused
    // entry must give the default, not the -1..-4 left by the previous call.
    sheet.descriptors = badDescriptors;
    LogCapture capture;
    SphericalHarmonicsGetPackedConstants(packed, &sheet);
    EXPECT_TRUE(capture.Contains("outside the value buffer"));
    ExpectVector(packed[6], 0, 0, 0, 1);
}
