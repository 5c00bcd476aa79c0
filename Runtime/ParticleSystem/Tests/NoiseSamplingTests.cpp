/*
 * Checks the gradient noise samplers in one, two and three dimensions, which return slopes for
 * four lanes at a time. A double-precision version of the noise value is built from the shared
 * tables, and its finite differences are compared with the sampled slopes. The four-lane versions
 * must also give the bits of their scalar references, on random and on extreme inputs. Positions
 * are laid out by coordinate, four u, then four v, then four w; results hold four slopes along u,
 * then four along v.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <set>

#include "Runtime/ParticleSystem/Tests/ParticleReference.h"
#include "Runtime/ParticleSystem/modules/NoiseSampling.h"

namespace
{
using namespace particle_reference;

// ---- The noise value itself, in double precision, from the tables ------------------------------------

double Fade(double a)
{
    return a * a * a * (a * (a * 6.0 - 15.0) + 10.0);
}

// Splits a finite coordinate into a lattice index from 0 to 255 and a fraction. It does not call
// NoiseLatticeIndex, so a mistake there cannot hide in the reference.
void Cell(double x, int& index, double& fraction)
{
    const double i = std::floor(x);
    fraction = x - i;
    // fmod keeps the sign of its first argument, hence the added 256 and second fmod: -1 becomes
    // 255, and 0 becomes 256 and then 0 again.
    index = int(std::fmod(std::fmod(i, 256.0) + 256.0, 256.0));
}

double Noise1(double u)
{
    int I;
    double a;
    Cell(u, I, a);
    const double g0 = kNoiseGradients1D[kNoisePermutation[I] & 1];
    const double g1 = kNoiseGradients1D[kNoisePermutation[I + 1] & 1];
    // Each end of the cell contributes a ramp that is zero at its own lattice point, so the noise
    // is zero at whole coordinates. The result is not normalised; the comparison applies that
    // factor.
    const double q0 = g0 * a, q1 = g1 * (a - 1.0);
    return q0 + Fade(a) * (q1 - q0);
}

double Noise2(double u, double v)
{
    int I, J;
    double a, b;
    Cell(u, I, a);
    Cell(v, J, b);
    auto q = [&](int di, int dj)
    {
        // The hash of the first coordinate is added to the second before the next lookup, so the
        // order of the coordinates matters. The index reaches at most 255 + 255 + 1 = 511, the
        // last entry of the doubled table.
        const int h = kNoisePermutation[kNoisePermutation[I + di] + J + dj] & 7;
        return kNoiseGradients2D[h][0] * (a - di) + kNoiseGradients2D[h][1] * (b - dj);
    };
    const double fa = Fade(a), fb = Fade(b);
    const double x0 = q(0, 0) + fa * (q(1, 0) - q(0, 0));
    const double x1 = q(0, 1) + fa * (q(1, 1) - q(0, 1));
    return x0 + fb * (x1 - x0);
}

double Noise3(double u, double v, double w)
{
    int I, J, K;
    double a, b, e;
    Cell(u, I, a);
    Cell(v, J, b);
    Cell(w, K, e);
    auto q = [&](int di, int dj, int dk)
    {
        const int h = kNoisePermutation[kNoisePermutation[kNoisePermutation[I + di] + J + dj] + K + dk] & 15;
        return kNoiseGradients3D[h][0] * (a - di) + kNoiseGradients3D[h][1] * (b - dj) +
               kNoiseGradients3D[h][2] * (e - dk);
    };
    const double fa = Fade(a), fb = Fade(b), fe = Fade(e);
    double layer[2];
    for (int dk = 0; dk < 2; ++dk)
    {
        // Blends along u, then v, and finally between the two w layers, with each corner's ramp
        // measured from that corner.
        const double x0 = q(0, 0, dk) + fa * (q(1, 0, dk) - q(0, 0, dk));
        const double x1 = q(0, 1, dk) + fa * (q(1, 1, dk) - q(0, 1, dk));
        layer[dk] = x0 + fb * (x1 - x0);
    }
    return layer[0] + fe * (layer[1] - layer[0]);
}

TEST(NoiseSampling, ThePermutationIsDoubledAndComplete)
{
    std::set<int32_t> seen;
    for (int i = 0; i < 256; ++i)
    {
        seen.insert(kNoisePermutation[i]);
        EXPECT_EQ(kNoisePermutation[i + 256], kNoisePermutation[i]) << i;
    }
    // 256 different values with 0 as the smallest and 255 as the largest mean that each value
    // occurs once. A repeated value would favour some gradients over others.
    EXPECT_EQ(seen.size(), 256u);
    EXPECT_EQ(*seen.begin(), 0);
    EXPECT_EQ(*seen.rbegin(), 255);
    EXPECT_EQ(kNoisePermutation[0], 151);
    EXPECT_EQ(kNoisePermutation[3], 91);
    EXPECT_EQ(kNoisePermutation[254], 156);
    EXPECT_EQ(kNoisePermutation[255], 180);
    EXPECT_EQ(kNoiseGradients3D[13][0], -1.0f);
    EXPECT_EQ(kNoiseGradients3D[14][2], 1.0f);
}

TEST(NoiseSampling, LatticeIndicesForEveryInput)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        float x;
        int32_t index;
        // The index is the floor modulo 256 and the fraction is never negative: -257.5 has floor
        // -258, which gives 254 and 0.5. Floats from 2^31 upwards are multiples of 256, so the
        // large inputs come out at index 0, while 16777218, which is 2^24 + 2, gives 2.
        float fraction;
    } cases[] = {
        {0.0f, 0, 0.0f},
        {-0.25f, 255, 0.75f},
        {3.5f, 3, 0.5f},
        {255.5f, 255, 0.5f},
        {256.0f, 0, 0.0f},
        {-256.0f, 0, 0.0f},
        {-257.5f, 254, 0.5f},
        // Beyond the 32-bit range: whole floats, their index as a wide integer would give it.
        {3.0e9f, int32_t(uint64_t(3.0e9) & 255u), 0.0f},
        {-3.0e9f, int32_t(uint64_t(int64_t(-3.0e9)) & 255u), 0.0f},
        {1.0e30f, 0, 0.0f},
        {16777218.0f, 2, 0.0f},
    };
    for (const auto& c : cases)
    {
        // Starts at a value no fraction can have, so a call that failed to write it would show.
        float fraction = -1.0f;
        EXPECT_EQ(NoiseLatticeIndex(c.x, fraction), c.index) << c.x;
        EXPECT_EQ(fraction, c.fraction) << c.x;
    }
    float fraction = 0.0f;
    // NaN and infinities have no lattice cell and must give index 0. The fraction is not checked
    // for them.
    EXPECT_EQ(NoiseLatticeIndex(nan, fraction), 0);
    EXPECT_EQ(NoiseLatticeIndex(inf, fraction), 0);
    EXPECT_EQ(NoiseLatticeIndex(-inf, fraction), 0);
    // Any of these through the samplers reads inside the tables.
    const float position[12] = {nan, inf, -inf, 1e38f, nan, 3e9f, -3e9f, 0.5f, inf, nan, 1e20f, -1e20f};
    const float frequency[4] = {1.0f, 1e5f, 1e5f, 1.0f};
    float out[8];
    GradientNoiseDerivatives1D(out, position, frequency);
    GradientNoiseDerivatives2D(out, position, frequency);
    GradientNoiseDerivatives3D(out, position, frequency);
}

TEST(NoiseSampling, OnALatticePointTheOneDimensionalSlopeIsTheGradient)
{
    const float position[12] = {0.0f, 1.0f, -7.0f, 200.0f, 9, 9, 9, 9, 9, 9, 9, 9};
    const float frequency[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float out[8];
    GradientNoiseDerivatives1D(out, position, frequency);
    for (int lane = 0; lane < 4; ++lane)
    {
        float fraction;
        const int32_t I = NoiseLatticeIndex(position[lane], fraction);
        // At a fraction of 0 both the fade and its slope are 0, so the far end of the cell adds
        // nothing and the slope is the near gradient, times the normalising factor of 2.
        EXPECT_EQ(out[lane], 2.0f * kNoiseGradients1D[kNoisePermutation[I] & 1]) << lane;
        // One dimension has no second coordinate, and the v half of the output must be written as
        // zero, not left alone.
        EXPECT_EQ(out[4 + lane], 0.0f);
    }
}

TEST(NoiseSampling, DerivativesMatchFiniteDifferencesOfTheNoise)
{
    RefRandom r(21);
    const double h = 1e-4;
    double worst[3] = {0, 0, 0};
    for (int trial = 0; trial < 2000; ++trial)
    {
        float position[12], frequency[4];
        for (float& p : position)
            p = float((r.Next01() - 0.5) * 40.0);
        for (float& f : frequency)
            f = float(0.25 + r.Next01() * 3.0);
        float d1[8], d2[8], d3[8];
        GradientNoiseDerivatives1D(d1, position, frequency);
        GradientNoiseDerivatives2D(d2, position, frequency);
        GradientNoiseDerivatives3D(d3, position, frequency);
        for (int lane = 0; lane < 4; ++lane)
        {
            const double f = frequency[lane];
            // The products are taken in double while the sampler works in float; that rounding is
            // part of what the tolerance allows for.
            const double u = double(position[lane]) * f, v = double(position[4 + lane]) * f,
                         w = double(position[8 + lane]) * f;
            // Central differences in lattice units, times f and the normalisation (2, √2, 1).
            const double n1 = (Noise1(u + h) - Noise1(u - h)) / (2 * h) * 2.0 * f;
            const double n2u = (Noise2(u + h, v) - Noise2(u - h, v)) / (2 * h) * std::sqrt(2.0) * f;
            const double n2v = (Noise2(u, v + h) - Noise2(u, v - h)) / (2 * h) * std::sqrt(2.0) * f;
            const double n3u = (Noise3(u + h, v, w) - Noise3(u - h, v, w)) / (2 * h) * f;
            const double n3v = (Noise3(u, v + h, w) - Noise3(u, v - h, w)) / (2 * h) * f;
            // Relative to the slope's own scale (a few times f).
            const double scale = 4.0 * f;
            worst[0] = std::max(worst[0], std::fabs(d1[lane] - n1) / scale);
            worst[1] = std::max(
                {worst[1], std::fabs(d2[lane] - n2u) / scale, std::fabs(d2[4 + lane] - n2v) / scale});
            worst[2] = std::max(
                {worst[2], std::fabs(d3[lane] - n3u) / scale, std::fabs(d3[4 + lane] - n3v) / scale});
        }
    }
    EXPECT_LT(worst[0], 1e-3);
    EXPECT_LT(worst[1], 1e-3);
    EXPECT_LT(worst[2], 1e-3);
}

TEST(NoiseSampling, FourLanesGiveTheBitsOfTheScalarReference)
{
    RefRandom r(5);
    for (int trial = 0; trial < 5000; ++trial)
    {
        float position[12], frequency[4], scale[4], multiplier[4];
        for (float& p : position)
            p = float((r.Next01() - 0.5) * (trial % 3 == 0 ? 1e6 : 50.0));
        for (int lane = 0; lane < 4; ++lane)
        {
            frequency[lane] = float(r.Next01() * 8.0);
            scale[lane] = float(1.0 + r.Next01() * 3.0);
            multiplier[lane] = float(r.Next01());
        }
        float a[8], b[8];
        GradientNoiseDerivatives1D(a, position, frequency);
        GradientNoiseDerivatives1DReference(b, position, frequency);
        // memcmp also tells -0.0 from 0.0. ASSERT ends the test at the first difference, so one
        // fault does not fill the log with thousands of trials.
        ASSERT_EQ(std::memcmp(a, b, sizeof a), 0) << trial;
        GradientNoiseDerivatives2D(a, position, frequency);
        GradientNoiseDerivatives2DReference(b, position, frequency);
        ASSERT_EQ(std::memcmp(a, b, sizeof a), 0) << trial;
        GradientNoiseDerivatives3D(a, position, frequency);
        GradientNoiseDerivatives3DReference(b, position, frequency);
        ASSERT_EQ(std::memcmp(a, b, sizeof a), 0) << trial;
        // Runs through 1 to 4 octaves. As the wide positions come every third trial, each octave
        // count meets both position ranges.
        const int32_t octaves = 1 + trial % 4;
        FractalNoiseDerivatives3D(a, position, frequency, octaves, scale, multiplier);
        FractalNoiseDerivatives3DReference(b, position, frequency, octaves, scale, multiplier);
        ASSERT_EQ(std::memcmp(a, b, sizeof a), 0) << trial;
    }
}

// The four-lane lattice step (its floor, the reduction modulo 256 and the conversion) against the
// one-lane one on the inputs where they could part: whole floats, halves, the 2^23 edge, values past
// the 32-bit range, signed zeros, infinities and NaN. Every lane gives the reference's bits (a NaN
// result on both sides counts as equal).
TEST(NoiseSampling, FourLanesGiveTheReferenceBitsOnEdgeInputs)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float edges[] = {0.0f,        -0.0f,      -0.25f,      0.75f,         -1.0f,
                           255.0f,      255.5f,     256.0f,      -256.5f,       8388607.5f,
                           -8388607.5f, 8388608.0f, -8388609.0f, 16777215.0f,   2147483648.0f,
                           -3e9f,       1e30f,      -1e30f,      1e-30f,        -1e-30f,
                           inf,         -inf,       nan,         3.4028235e38f, -3.4028235e38f};
    constexpr size_t kEdges = sizeof edges / sizeof edges[0];
    const float one[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const float scale[4] = {2.0f, 2.0f, 2.0f, 2.0f};
    const float half[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    auto same = [](const float* a, const float* b)
    {
        // Bits are compared except where both sides are NaN, since the sign and payload of a NaN
        // can depend on the order of the operands.
        for (int k = 0; k < 8; ++k)
            if (!(std::isnan(a[k]) && std::isnan(b[k])) && std::memcmp(&a[k], &b[k], sizeof(float)) != 0)
                return false;
        return true;
    };
    for (size_t first = 0; first < kEdges; ++first)
    {
        // Each edge in every coordinate of lane 0, beside three other edges in the other lanes.
        float position[12];
        for (int k = 0; k < 12; ++k)
            position[k] = edges[(first + size_t(k) * 7) % kEdges];
        float a[8], b[8];
        GradientNoiseDerivatives1D(a, position, one);
        GradientNoiseDerivatives1DReference(b, position, one);
        EXPECT_TRUE(same(a, b)) << "1D, first edge " << edges[first];
        GradientNoiseDerivatives2D(a, position, one);
        GradientNoiseDerivatives2DReference(b, position, one);
        EXPECT_TRUE(same(a, b)) << "2D, first edge " << edges[first];
        GradientNoiseDerivatives3D(a, position, one);
        GradientNoiseDerivatives3DReference(b, position, one);
        EXPECT_TRUE(same(a, b)) << "3D, first edge " << edges[first];
        // The second and third octaves multiply by 2 and 4, so the largest finite float overflows
        // to infinity here even though the first octave is finite.
        FractalNoiseDerivatives3D(a, position, one, 3, scale, half);
        FractalNoiseDerivatives3DReference(b, position, one, 3, scale, half);
        EXPECT_TRUE(same(a, b)) << "3D fractal, first edge " << edges[first];
    }
}

TEST(NoiseSampling, OctaveSums)
{
    const float position[12] = {0.3f, -1.7f, 5.2f, 9.9f, 2.2f, 0.1f, -3.3f, 4.4f, 1.5f, -0.6f, 7.7f, 0.05f};
    const float frequency[4] = {1.0f, 0.5f, 2.0f, 1.5f};
    // The frequencies above times the octave scale of 2, so one plain sample at these stands for
    // the second octave.
    const float twice[4] = {2.0f, 1.0f, 4.0f, 3.0f};
    const float scale[4] = {2.0f, 2.0f, 2.0f, 2.0f};
    const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const float half[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    float single[8], fine[8], fractal[8];
    // Multiplier 0 over four octaves: the first octave alone.
    GradientNoiseDerivatives3D(single, position, frequency);
    // The later octaves have weight 0, so the sum of the weights is 1 and the division changes
    // nothing; the results can be compared exactly.
    FractalNoiseDerivatives3D(fractal, position, frequency, 4, scale, zero);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(fractal[k], single[k]) << k;
    // Two octaves at half amplitude and twice the frequency: (N(f) + ½ N(2f)) / 1.5.
    GradientNoiseDerivatives3D(fine, position, twice);
    FractalNoiseDerivatives3D(fractal, position, frequency, 2, scale, half);
    for (int k = 0; k < 8; ++k)
        EXPECT_NEAR(fractal[k], (single[k] + 0.5f * fine[k]) / 1.5f, 1e-6f) << k;
    // One octave asked for: no sum at all.
    FractalNoiseDerivatives2D(fractal, position, frequency, 1, scale, half);
    GradientNoiseDerivatives2D(single, position, frequency);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(fractal[k], single[k]) << k;
    // Asking for 0 octaves still gives the first one, not zero and not a division by an empty
    // weight sum.
    FractalNoiseDerivatives1D(fractal, position, frequency, 0, scale, half);
    GradientNoiseDerivatives1D(single, position, frequency);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(fractal[k], single[k]) << k;
}
} // namespace
