#pragma once
// Light probe interpolation: the walk through a tetrahedralisation of the probes that finds the cell
// holding a position and the four blend weights, the open cells outside the probes' hull, the
// conversion of blended spherical harmonics into the three vectors the shaders and probe volumes
// read, and the batch job that evaluates the probes on a grid of points.
//
// The tetrahedralisation is stored data (it comes with the baked light probes); the walk never
// follows an index it cannot use: a neighbour outside the cells, or a cell whose probe indices lie
// outside the probes, ends the walk with the last weights it computed. LightProbeData checks every
// index once when the data is given, so walks over its data never meet one.
//
// Threads: the search and the conversions are plain functions over data that does not change while
// they run; the grid job runs on workers, one batch per job, each writing only its items' texels.

#include <cstddef>
#include <cstdint>

#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Math/SphericalHarmonics.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

class LightProbeData;

// The fourth probe index of an open cell built on a hull triangle: the cell's polynomial in the
// distance along the hull rays is a cubic (monic, kLightProbeOuterCubic) or, where the rays make the
// cubic term vanish, a quadratic (kLightProbeOuterQuadratic).
inline constexpr int32_t kLightProbeOuterCubic = -1;
inline constexpr int32_t kLightProbeOuterQuadratic = -2;
// A neighbour index that names no cell.
inline constexpr int32_t kLightProbeNoNeighbor = -1;

// Graphics formats that decide the texel layout of probe volumes: four 32-bit floats with alpha
// first, and the plain RGBA order.
inline constexpr int kGraphicsFormatA32R32G32B32SFloat = 89;
inline constexpr int kGraphicsFormatR32G32B32A32SFloat = 52;

// One cell. Inner cells: probes A, B, C, D and the matrix mapping (p - D) to the first three
// barycentric weights. Outer cells: hull triangle A, B, C (wound so that its normal
// (B - A) x (C - A) points away from the probes), fourth index kLightProbeOuterCubic or
// kLightProbeOuterQuadratic, and the 3 x 4 matrix whose product with (p, 1) gives the polynomial's
// coefficients (a, b, c). Matrices are stored as columns of three: matrix[3 * j + i] is row i,
// column j (columns x, y, z and, for outer cells, the constant). Neighbour i lies opposite vertex i
// (for an outer cell, neighbour 3 is the inner cell across the hull face).
struct LightProbeTetrahedron
{
    int32_t indices[4] = {0, 0, 0, 0};
    int32_t neighbors[4] = {kLightProbeNoNeighbor, kLightProbeNoNeighbor, kLightProbeNoNeighbor,
                            kLightProbeNoNeighbor};
    float matrix[12] = {};
};
static_assert(sizeof(LightProbeTetrahedron) == 80, "a light probe cell is 80 bytes");

// A read-only view of a tetrahedralisation: the cells, one hull ray per probe (may be null when no
// cell is an outer one) and the probe positions.
struct LightProbeTetrahedralization
{
    const LightProbeTetrahedron* tetrahedra = nullptr;
    uint32_t tetrahedronCount = 0;
    const Vector3f* hullRays = nullptr;
    const Vector3f* positions = nullptr;
    uint32_t probeCount = 0;
};

// The number of probes to evaluate (0: none).
inline uint32_t LightProbeCount(const LightProbeTetrahedralization& tetrahedralization)
{
    return tetrahedralization.probeCount;
}

// Walks from the cell in `cell` (restarting at 0 when it is negative or past the cells) to the cell
// that holds the position, at most one step per cell, and returns the weights of its four probes.
// `cell` is always left at the cell whose weights are returned: the walk stops at the containing
// cell, when it comes back to the cell it was at two steps before (the oscillation between two
// cells; the last weights stand), at a neighbour it cannot follow, after as many steps as there are
// cells, or before a cell it cannot evaluate (see LightProbeCellWeights; then at the cell before it,
// or with zero weights when it was the first). No cells: zero weights and `cell` untouched.
Vector4f FindTetrahedronAndWeights(const LightProbeTetrahedralization& tetrahedralization,
                                   const Vector3f& position, int32_t& cell);

// The weights of one cell for a position (outer cells solved as above). False, with `weights`
// untouched, when the cell names a probe outside the probes or an outer cell has no hull rays.
bool LightProbeCellWeights(const LightProbeTetrahedralization& tetrahedralization,
                           const LightProbeTetrahedron& tetrahedron, const Vector3f& position,
                           Vector4f& weights);

// Barycentric coordinates of the position's projection on the triangle's plane (w0 for a, w1 for b,
// w2 for c). A degenerate triangle gives (1/3, 1/3, 1/3).
Vector3f LightProbeTriangleBarycentric(const Vector3f& a, const Vector3f& b, const Vector3f& c,
                                       const Vector3f& position);

// The root the outer cells use: for t^3 + a t^2 + b t + c, the single real root or, with three, the
// smallest non-negative one (the largest when none is); for a t^2 + b t + c, the larger-branch root
// (0 without a real one).
double LightProbeSolveCubic(double a, double b, double c);
double LightProbeSolveQuadratic(double a, double b, double c);

// True when the device samples alpha-first float texels (the texel order of probe constants and
// occlusion then keeps the constant term last).
bool LightProbeUsesAlphaFirstTexels();

// The three shader vectors (red, green, blue) of an SH9 value: (x, y, z, constant - c6) with
// alpha-first texels, else (constant - c6, x, y, z).
void LightProbeSHToShaderConstants(const SphericalHarmonicsL2& sh, bool alphaFirst, Vector4f out[3]);
void LightProbeSHToShaderConstants(const SphericalHarmonicsL2& sh, Vector4f out[3]);

// ---- Probe grid job ----

// What the grid job evaluates: the probes (null: no probes; every point then gets zero coefficients
// and no occlusion, that is (1, 1, 1, 1)).
struct LightProbeEvaluationContext
{
    const LightProbeData* probes = nullptr;
};

inline constexpr uint32_t kLightProbeGridBatchSize = 64;
inline constexpr uint32_t kLightProbeGridSlotCount = 4;

// One grid point: its world position and the texel indices of its red, green and blue vectors and
// its occlusion in the output arrays.
struct LightProbeGridItem
{
    Vector3f position;
    uint32_t slots[kLightProbeGridSlotCount] = {0, 0, 0, 0};
};
static_assert(sizeof(LightProbeGridItem) == 28, "a grid item is 28 bytes");

// The job's data: items in batches of kLightProbeGridBatchSize, the combined (baked and realtime)
// output and the optional realtime-only output, both of texelCount texels. A slot outside the
// texels is skipped (its point is not written).
struct LightProbeGridJobData
{
    LightProbeEvaluationContext context;
    const LightProbeGridItem* items = nullptr;
    uint32_t itemCount = 0;
    Vector4f* combined = nullptr;
    Vector4f* realtime = nullptr;
    uint32_t texelCount = 0;
    bool alphaFirst = false;
};

inline uint32_t LightProbeGridBatchCount(uint32_t itemCount)
{
    return (itemCount + kLightProbeGridBatchSize - 1) / kLightProbeGridBatchSize;
}

// One batch, in item order, each search starting from the cell of the item before (the first from
// cell 0), so a batch's result never depends on which worker ran which batch.
void LightProbeGridJob(LightProbeGridJobData* data, unsigned batchIndex);

// Runs every batch as a job and waits for them (inline without a job system).
void LightProbeGridRun(LightProbeGridJobData& data);
