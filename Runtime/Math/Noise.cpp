/*
 * Splits both coordinates into a lattice cell and an offset, hashes the four corners of the cell
 * through the doubled permutation table, and blends the corner gradients with fade weights.
 * PerlinNoise only rescales what PerlinNoise2D returns, so it shares the handling of bad input.
 * The table is built at compile time and needs no set-up call.
 */
#include "Runtime/Math/Noise.h"

#include <array>
#include <cmath>
#include <cstdint>

#include "Runtime/Logging/LogAssert.h"

namespace
{
// The published permutation of the improved-noise reference.
constexpr uint8_t kReferencePermutation[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,
    69,  142, 8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,
    94,  252, 219, 203, 117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136,
    171, 168, 68,  175, 74,  165, 71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122,
    60,  211, 133, 230, 220, 105, 92,  41,  55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161,
    1,   216, 80,  73,  209, 76,  132, 187, 208, 89,  18,  169, 200, 196, 135, 130, 116, 188, 159, 86,
    164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250, 124, 123, 5,   202, 38,  147, 118, 126,
    255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189, 28,  42,  223, 183, 170, 213,
    119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,   129, 22,  39,  253,
    19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,  242, 193,
    238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,
    222, 114, 67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};

constexpr int kLatticePeriod = 256;

constexpr std::array<int, kNoisePermutationSize> BuildPermutationTable()
{
    std::array<int, kNoisePermutationSize> table{};
    for (int i = 0; i < kNoisePermutationSize; ++i)
        table[i] = kReferencePermutation[i % kLatticePeriod];
    return table;
}

constexpr std::array<int, kNoisePermutationSize> kPermutation = BuildPermutationTable();
// The managed mapping of the core range to about [0, 1].
constexpr float kManagedOffset = 0.69f;
constexpr float kManagedScale = 1.483f;

float Fade(float t)
{
    // The weight runs from 0 to 1 with zero first and second derivatives at both ends, which keeps
    // the noise smooth across cell borders. t = 0.5 gives 0.125 · (0.5 · (3 − 15) + 10) = 0.5.
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

float Lerp(float t, float a, float b)
{
    return a + t * (b - a);
}

// The low four bits of the hash pick a gradient; the result is its dot product with the offset (a,
// b). Bits 0 and 1 flip the signs of the two terms: h = 5 gives −a, h = 12 gives b + a, h = 14
// gives b − a.
float Grad(int hash, float a, float b)
{
    const int h = hash & 15;
    const float g1 = h < 8 ? a : b;
    const float g2 = h < 4 ? b : (h == 12 || h == 14 ? a : 0.0f);
    return ((h & 1) ? -g1 : g1) + ((h & 2) ? -g2 : g2);
}

// The lattice cell of a non-negative finite coordinate, modulo 256, and the offset inside it.
// trunc(x) is exact in float; fmod of it is exact too, so no integer conversion can overflow.
void SplitCoordinate(float x, int& cell, float& fraction)
{
    // For example, 300.25 gives cell 44 and fraction 0.25.
    const float whole = std::trunc(x);
    cell = static_cast<int>(std::fmod(whole, static_cast<float>(kLatticePeriod)));
    fraction = x - whole;
}
} // namespace

const int* GetNoisePermutation()
{
    return kPermutation.data();
}

float PerlinNoise2D(float x, float y)
{
    // Must precede the split: an infinite coordinate would give a NaN remainder there, and
    // converting that to int is undefined.
    if (!std::isfinite(x) || !std::isfinite(y))
    {
        ErrorStringMsg("Noise coordinates must be finite (got %f, %f).", double(x), double(y));
        return 0.0f;
    }
    int X, Y;
    float fx, fy;
    SplitCoordinate(std::fabs(x), X, fx);
    SplitCoordinate(std::fabs(y), Y, fy);
    const float u = Fade(std::fmin(fx, 1.0f));
    const float v = Fade(std::fmin(fy, 1.0f));
    const int* p = kPermutation.data();
    // X, Y and the table entries are at most 255, so A and B reach at most 510 and the lookups at
    // A + 1 and B + 1 stay within index 511.
    const int A = p[X] + Y, B = p[X + 1] + Y;
    const int AA = p[A], AB = p[A + 1], BA = p[B], BB = p[B + 1];
    return Lerp(v, Lerp(u, Grad(p[AA], fx, fy), Grad(p[BA], fx - 1.0f, fy)),
                Lerp(u, Grad(p[AB], fx, fy - 1.0f), Grad(p[BB], fx - 1.0f, fy - 1.0f)));
}

// Integer coordinates, and rejected non-finite ones, give 0.69 / 1.483, about 0.465.
float PerlinNoise(float x, float y)
{
    return (PerlinNoise2D(x, y) + kManagedOffset) / kManagedScale;
}
