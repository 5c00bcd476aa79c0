/*
 * Projects small in-memory cube faces onto nine spherical harmonics coefficients for each of three
 * colour channels and compares the result with values worked out by hand. A byte or float buffer
 * is wrapped in an ImageReference, which SphericalHarmonicsAddCubemapFace adds into a
 * SphericalHarmonicsL2 together with the face's three axes and an sRGB flag. The call accumulates,
 * so a whole cube is built by six calls on the same probe, and a refused face must leave the probe
 * as it was.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Graphics/CubemapSphericalHarmonics.h"

namespace
{
constexpr double kPi = 3.14159265358979323846;

struct Frame
{
    Vector3f column, row, center;
};
// Ordered by center as +X, -X, +Y, -Y, +Z, -Z. The column and row axes lie in the plane of the
// face, so each entry spans one side of the cube around the origin.
const Frame kFaces[6] = {
    {{0, 0, -1}, {0, -1, 0}, {1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {-1, 0, 0}},
    {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},   {{1, 0, 0}, {0, 0, -1}, {0, -1, 0}},
    {{1, 0, 0}, {0, -1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
};

// Alpha comes first in memory, then red, green and blue, which is the byte order the ARGB32 faces
// below rely on. Rows are packed, so a face of size 8 has a row length of 32 bytes.
std::vector<uint8_t> Argb(int size, uint8_t r, uint8_t g, uint8_t b)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(size_t(size) * size_t(size) * 4);
    for (int i = 0; i < size * size; ++i)
        for (const uint8_t channel : {uint8_t(255), r, g, b})
            bytes.push_back(channel);
    return bytes;
}

TEST(CubemapSphericalHarmonics, OneTexelProjectsItsFaceCentre)
{
    std::vector<uint8_t> texel = Argb(1, 255, 51, 0);
    const ImageReference face = ImageReferenceInit(1, 1, 4, kTexFormatARGB32, texel.data());
    SphericalHarmonicsL2 probe;
    SphericalHarmonicsAddCubemapFace(probe, face, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, false);
    // Direction (0, 0, 1), weight 4 of a weight sum 4: basis x colour x normalisation x 4 pi / 6.
    const double basis[9] = {0.2820948, 0, 0.4886025, 0, 0, 0, 0.9461747 * (2.0 / 3.0), 0, 0};
    const double colour[3] = {1.0, 0.2, 0.0};
    const double normalisation[9] = {0.2820948,  -0.3257350, 0.3257350,  -0.3257350, 0.2731371,
                                     -0.2731371, 0.0788479,  -0.2731371, 0.1365685};
    // For red and the constant term this gives 1.0 * 0.2820948 * 0.2820948 * 4 pi / 6, about
    // 0.16667, which is a sixth of the 1.0 that a full white cube reaches.
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 9; ++k)
            EXPECT_NEAR(probe.sh[c][k], colour[c] * basis[k] * normalisation[k] * 4 * kPi / 6, 1e-5)
                << c << " " << k;
}

TEST(CubemapSphericalHarmonics, SixWhiteFacesGiveTheSameConstantInEveryChannel)
{
    std::vector<uint8_t> white = Argb(8, 255, 255, 255);
    const ImageReference face = ImageReferenceInit(8, 8, 32, kTexFormatARGB32, white.data());
    SphericalHarmonicsL2 probe;
    for (const Frame& frame : kFaces)
        SphericalHarmonicsAddCubemapFace(probe, face, frame.column, frame.row, frame.center, false);
    // A uniform white sphere: the constant term is Y0^2 x 4 pi = 1; the directional terms cancel.
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_NEAR(probe.sh[c][0], 1.0f, 1e-4f) << c;
        for (int k = 1; k < 9; ++k)
            EXPECT_NEAR(probe.sh[c][k], 0.0f, 1e-4f) << c << " " << k;
    }
}

TEST(CubemapSphericalHarmonics, SRGBTexelsAreLinearisedAndFloatFacesRead)
{
    std::vector<uint8_t> grey = Argb(1, 128, 128, 128);
    SphericalHarmonicsL2 encoded, plain;
    const ImageReference face = ImageReferenceInit(1, 1, 4, kTexFormatARGB32, grey.data());
    SphericalHarmonicsAddCubemapFace(encoded, face, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, true);
    SphericalHarmonicsAddCubemapFace(plain, face, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, false);
    const double c = 128.0 / 255.0;
    // Dividing the two probes cancels the basis, weight and normalisation, leaving the linearised
    // grey over the plain grey: about 0.216 / 0.502 = 0.43.
    EXPECT_NEAR(encoded.sh[0][0] / plain.sh[0][0], std::pow((c + 0.055) / 1.055, 2.4) / c, 1e-4);

    float argb[4] = {1.0f, 2.0f, 0.5f, 0.25f}; // values above 1 stay as they are without sRGB
    SphericalHarmonicsL2 floats;
    const ImageReference floatFace = ImageReferenceInit(1, 1, 16, kTexFormatARGBFloat, argb);
    SphericalHarmonicsAddCubemapFace(floats, floatFace, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, false);
    // Red is the second float and blue the fourth, so the ratio is 2.0 / 0.25 = 8. Clamping red to
    // 1 would give 4.
    EXPECT_NEAR(floats.sh[0][0] / floats.sh[2][0], 8.0, 1e-4);
}

TEST(CubemapSphericalHarmonics, OtherFormatsAndEmptyFacesAddNothing)
{
    std::vector<uint8_t> bytes = Argb(2, 10, 20, 30);
    const ImageReference faces[] = {
        ImageReferenceInit(2, 2, 8, kTexFormatRGBA32, bytes.data()),
        ImageReferenceInit(0, 0, 0, kTexFormatARGB32, bytes.data()),
        ImageReferenceInit(2, 1, 8, kTexFormatARGB32, bytes.data()), // not square
        ImageReferenceInit(2, 2, 4, kTexFormatARGB32, bytes.data()), // rows shorter than the face
    };
    for (const ImageReference& face : faces)
    {
        SphericalHarmonicsL2 probe;
        // A value already in the probe shows that a refused face neither clears nor rescales what
        // earlier faces added.
        probe.sh[1][4] = 0.5f;
        SphericalHarmonicsAddCubemapFace(probe, face, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, false);
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 9; ++k)
                ASSERT_EQ(probe.sh[c][k], c == 1 && k == 4 ? 0.5f : 0.0f);
    }
}
} // namespace
