#pragma once

// The solver's small shared pieces: the nine real spherical-harmonic functions (bands 0 to 2),
// the irradiance an SH radiance environment gives a surface, the fixed direction sets the
// precompute and the solver agree on, and the two output texel encodings.
//
// Units: the solver works in shader units, where a white surface facing light of colour c shows
// c. EnvironmentIrradiance divides the cosine-weighted integral by π, so a uniform environment
// of radiance L answers L for every normal.
//
// Threads: pure functions; the direction sets are built once, on first use (thread-safe).

#include <array>
#include <cstdint>
#include <vector>

namespace GIKit
{
inline constexpr float kGeoPi = 3.14159265358979323846f;

struct GeoVec3
{
    float x = 0, y = 0, z = 0;
};

// The nine real SH functions at a unit direction, in the order Y00, Y1-1, Y10, Y11, Y2-2, Y2-1,
// Y20, Y21, Y22.
void EvaluateSH9(const GeoVec3& direction, float out[9]);

// An environment given as radiance SH: coefficients[k * 3 + channel].
struct SHEnvironment
{
    float coefficients[27] = {};
};

// The radiance SH of an environment cube: 6 faces of resolution × resolution RGBA float texels,
// faces +X, -X, +Y, -Y, +Z, -Z one after another, rows top to bottom, each texel weighted by the
// solid angle it covers. A uniform cube of radiance L projects to L·√(4π) in Y00 and 0 elsewhere.
// Nothing (all zero) for a null cube or a resolution below 1.
SHEnvironment ProjectEnvironmentCube(const float* cube, int32_t resolution);

// (1/π) ∫ L(ω) max(0, n·ω) dω for the environment's band-limited radiance, per channel.
void EnvironmentIrradiance(const SHEnvironment& environment, const GeoVec3& normal, float rgb[3]);

// Count directions spread evenly over the sphere (a spiral), the same for every call.
std::vector<GeoVec3> MakeSphereDirections(uint32_t count);
// The 64 directions the visibility blobs are stored in (built once, in static storage).
const std::array<GeoVec3, 64>& VisibilityDirections();
// The stored distance of a visibility direction that leaves the scene.
inline constexpr float kVisibilityMiss = 1e30f;
// Index of the visibility direction nearest to a unit direction.
uint32_t NearestVisibilityDirection(const GeoVec3& direction);

// Shared-exponent RGB: 9-bit mantissas at bits 0, 9, 18, a 5-bit exponent (bias 15) at bit 27.
// Negative and NaN channels pack as 0, large ones as the largest value.
uint32_t EncodeRGB9E5(float r, float g, float b);
// RGBM with range 5 into 4 bytes (R, G, B, M): colour = rgb × m × 5.
uint32_t EncodeRGBM5(float r, float g, float b);
} // namespace GIKit
