/*
 * Projects a cube map of radiance onto nine spherical-harmonic coefficients per colour, evaluates
 * irradiance from them, spreads directions over the sphere and packs colours into 32 bits.
 * ProjectEnvironmentCube and EnvironmentIrradiance share EvaluateSH9, so the order of its basis is
 * also the order of the stored coefficients, laid out as k * 3 + channel. VisibilityDirections
 * fixes one set of 64 directions, and an index from NearestVisibilityDirection has meaning only
 * against that set. The two encoders stand alone.
 */
#include "GIKit/SolverMath.h"

#include <algorithm>
#include <cmath>

namespace GIKit
{
void EvaluateSH9(const GeoVec3& d, float out[9])
{
    // The constants assume d has unit length: out[6] is shortened with x² + y² + z² = 1, so a
    // longer or shorter vector would mix the bands. The linear terms run y, z, x.
    out[0] = 0.282094792f;
    out[1] = 0.488602512f * d.y;
    out[2] = 0.488602512f * d.z;
    out[3] = 0.488602512f * d.x;
    out[4] = 1.092548431f * d.x * d.y;
    out[5] = 1.092548431f * d.y * d.z;
    out[6] = 0.315391565f * (3.0f * d.z * d.z - 1.0f);
    out[7] = 1.092548431f * d.x * d.z;
    out[8] = 0.546274215f * (d.x * d.x - d.y * d.y);
}

void EnvironmentIrradiance(const SHEnvironment& environment, const GeoVec3& normal, float rgb[3])
{
    // The clamped-cosine kernel's band factors (π, 2π/3, π/4), divided by π for shader units.
    static constexpr float kBand[9] = {1.0f,  2.0f / 3.0f, 2.0f / 3.0f, 2.0f / 3.0f, 0.25f,
                                       0.25f, 0.25f,       0.25f,       0.25f};
    float basis[9];
    EvaluateSH9(normal, basis);
    for (int c = 0; c < 3; ++c)
    {
        // A constant radiance of 1 projects to 4π × 0.282095 = 3.5449 in coefficient 0, and 3.5449
        // × 0.282095 gives back 1 here.
        float sum = 0.0f;
        for (int k = 0; k < 9; ++k)
            sum += kBand[k] * basis[k] * environment.coefficients[k * 3 + c];
        // Nine terms can undershoot below zero opposite a strong light, so negative sums are cut
        // off. A NaN sum also becomes 0, because the comparison inside std::max fails.
        rgb[c] = std::max(0.0f, sum);
    }
}

namespace
{
// The direction through face coordinates (u, v) in [-1, 1] (v down the rows).
GeoVec3 CubeDirection(int32_t face, float u, float v)
{
    switch (face)
    {
        case 0:
            return GeoVec3{1.0f, -v, -u};
        case 1:
            return GeoVec3{-1.0f, -v, u};
        case 2:
            return GeoVec3{u, 1.0f, v};
        case 3:
            return GeoVec3{u, -1.0f, -v};
        case 4:
            return GeoVec3{u, -v, 1.0f};
        default:
            return GeoVec3{-u, -v, -1.0f};
    }
}

// The solid angle of the face rectangle from the centre to (x, y).
double CornerArea(double x, double y)
{
    // The result carries the sign of x * y, which lets the caller combine four corners by
    // inclusion and exclusion. CornerArea(1, 1) is atan2(1, √3) = π/6.
    return std::atan2(x * y, std::sqrt(x * x + y * y + 1.0));
}
} // namespace

SHEnvironment ProjectEnvironmentCube(const float* cube, int32_t resolution)
{
    SHEnvironment out;
    if (cube == nullptr || resolution < 1)
        return out;
    // Sums are kept in double because many tiny weighted texels are added; they are narrowed to
    // float once at the end.
    double sum[27] = {};
    const double step = 2.0 / double(resolution);
    for (int32_t face = 0; face < 6; ++face)
        for (int32_t y = 0; y < resolution; ++y)
            for (int32_t x = 0; x < resolution; ++x)
            {
                const double u0 = -1.0 + step * x, v0 = -1.0 + step * y;
                const double u1 = u0 + step, v1 = v0 + step;
                // Exact solid angle of the texel, so the weights of all six faces add up to 4π at
                // any resolution. With resolution 1 the four corners give 4 × π/6 = 2π/3 per face.
                const double weight =
                    CornerArea(u0, v0) - CornerArea(u0, v1) - CornerArea(u1, v0) + CornerArea(u1, v1);
                GeoVec3 d = CubeDirection(face, float(0.5 * (u0 + u1)), float(0.5 * (v0 + v1)));
                const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
                d = GeoVec3{d.x / length, d.y / length, d.z / length};
                float basis[9];
                EvaluateSH9(d, basis);
                // Texels are four floats each, stored face by face and row by row; the fourth
                // float is skipped. The size_t casts keep the index from overflowing 32 bits on
                // large cubes.
                const float* texel =
                    cube +
                    ((size_t(face) * size_t(resolution) + size_t(y)) * size_t(resolution) + size_t(x)) * 4;
                for (int k = 0; k < 9; ++k)
                    for (int c = 0; c < 3; ++c)
                        sum[k * 3 + c] += weight * double(basis[k]) * double(texel[c]);
            }
    for (int i = 0; i < 27; ++i)
        out.coefficients[i] = float(sum[i]);
    return out;
}

std::vector<GeoVec3> MakeSphereDirections(uint32_t count)
{
    std::vector<GeoVec3> out(count);
    const float golden = kGeoPi * (3.0f - std::sqrt(5.0f));
    for (uint32_t i = 0; i < count; ++i)
    {
        // Each point takes the middle height of one of count equal slices, which have equal area
        // on a sphere. For count 4 the heights are 0.75, 0.25, -0.25 and -0.75, so the poles are
        // never hit.
        const float z = 1.0f - (2.0f * float(i) + 1.0f) / float(count);
        const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
        const float phi = golden * float(i);
        out[i] = GeoVec3{r * std::cos(phi), r * std::sin(phi), z};
    }
    return out;
}

const std::array<GeoVec3, 64>& VisibilityDirections()
{
    // Built on the first call and shared afterwards; the language makes this initialisation happen
    // once even with several threads.
    static const std::array<GeoVec3, 64> directions = []
    {
        std::array<GeoVec3, 64> out;
        const std::vector<GeoVec3> spread = MakeSphereDirections(64);
        std::copy(spread.begin(), spread.end(), out.begin());
        return out;
    }();
    return directions;
}

uint32_t NearestVisibilityDirection(const GeoVec3& d)
{
    const std::array<GeoVec3, 64>& directions = VisibilityDirections();
    uint32_t best = 0;
    // Lower than any dot product of two unit vectors, so the first direction is accepted. The
    // strict comparison below keeps the lowest index on a tie.
    float bestDot = -2.0f;
    for (uint32_t i = 0; i < directions.size(); ++i)
    {
        const float dot = directions[i].x * d.x + directions[i].y * d.y + directions[i].z * d.z;
        if (dot > bestDot)
        {
            bestDot = dot;
            best = i;
        }
    }
    return best;
}

uint32_t EncodeRGB9E5(float r, float g, float b)
{
    static constexpr float kMax = 65408.0f; // 511/512 × 2^16
    // NaN fails v > 0 and becomes 0 like a negative value; infinity becomes kMax.
    auto clampChannel = [](float v) { return (v > 0.0f) ? std::min(v, kMax) : 0.0f; };
    r = clampChannel(r);
    g = clampChannel(g);
    b = clampChannel(b);
    const float largest = std::max(r, std::max(g, b));
    // Zero keeps exponent 0; otherwise the smallest exponent whose mantissa holds the largest.
    int shared = 0;
    if (largest > 0.0f)
    {
        int exponent = 0;
        std::frexp(largest, &exponent); // largest = f × 2^exponent, f in [0.5, 1)
        shared = std::clamp(std::max(-15, exponent) + 15, 0, 31);
    }
    // The value of one mantissa step. For (1, 0.5, 0) frexp gives exponent 1, so shared is 16, the
    // step is 2^-8 and the mantissas are 256, 128 and 0.
    float scale = std::ldexp(1.0f, shared - 15 - 9);
    // Rounding can push the largest mantissa to 512, which needs a tenth bit. For 0.9999 the step
    // 2^-9 gives 511.95, rounded to 512; doubling the step stores 256 instead.
    if (int(std::floor(largest / scale + 0.5f)) == 512 && shared < 31)
    {
        ++shared;
        scale *= 2.0f;
    }
    auto mantissa = [&](float v) { return uint32_t(std::min(511.0f, std::floor(v / scale + 0.5f))); };
    return mantissa(r) | mantissa(g) << 9 | mantissa(b) << 18 | uint32_t(shared) << 27;
}

uint32_t EncodeRGBM5(float r, float g, float b)
{
    auto clamp01 = [](float v) { return std::clamp(std::isnan(v) ? 0.0f : v, 0.0f, 1.0f); };
    const float rs = clamp01(r / 5.0f), gs = clamp01(g / 5.0f), bs = clamp01(b / 5.0f);
    float m = std::max(std::max(rs, gs), std::max(bs, 1e-6f));
    // The multiplier is rounded up to a whole 255th so that no channel divided by it exceeds 1,
    // and the 1e-6 floor makes black use 1/255 rather than divide by zero. Red 2.5 scales to 0.5,
    // the multiplier becomes 128/255 and the red byte is 254.
    m = std::ceil(m * 255.0f) / 255.0f;
    auto byte = [&](float v) { return uint32_t(std::clamp(std::lround(v / m * 255.0f), 0l, 255l)); };
    return byte(rs) | byte(gs) << 8 | byte(bs) << 16 | uint32_t(std::lround(m * 255.0f)) << 24;
}
} // namespace GIKit
