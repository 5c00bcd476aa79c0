/*
 * Finds the cell around a position, computes its blend weights and packs blended spherical
 * harmonics into texels. The walk weighs a cell, then crosses the face opposite the smallest
 * weight until no weight is negative or a stop rule applies. Inner cells use a linear map; outer
 * cells solve a polynomial for the distance along the hull rays and take barycentric weights
 * there. The grid job does this for each point and hands the found cell on as the next start, so
 * the items of a batch must be done in order.
 */
#include "Runtime/Camera/LightProbeInterpolation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Runtime/Camera/LightProbeData.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Jobs/JobQueue.h"

namespace
{
// Row i of a column-stored matrix times (d, constant).
float MatrixRow(const float* m, int i, const Vector3f& d, float constant)
{
    return m[i] * d.x + m[3 + i] * d.y + m[6 + i] * d.z + constant;
}

bool IsProbe(const LightProbeTetrahedralization& t, int32_t index)
{
    return index >= 0 && uint32_t(index) < t.probeCount && t.positions != nullptr;
}

Vector4f InnerWeights(const LightProbeTetrahedralization& t, const LightProbeTetrahedron& cell,
                      const Vector3f& p)
{
    // The offset is taken from the fourth probe, so a position on it gives d = 0 and weights (0,
    // 0, 0, 1). The last weight is the remainder, which makes the four sum to 1.
    const Vector3f d = p - t.positions[cell.indices[3]];
    const float w0 = MatrixRow(cell.matrix, 0, d, 0.0f);
    const float w1 = MatrixRow(cell.matrix, 1, d, 0.0f);
    const float w2 = MatrixRow(cell.matrix, 2, d, 0.0f);
    return Vector4f(w0, w1, w2, 1.0f - w0 - w1 - w2);
}

// The hull triangle is slid out along its rays by s, the distance that brings its plane to p, and
// the weights are those of p in the moved triangle. The caller must have checked the indices and
// rays. A position behind the face gets (0, 0, 0, -1), whose smallest weight sends the walk to
// neighbour 3.
Vector4f OuterWeights(const LightProbeTetrahedralization& t, const LightProbeTetrahedron& cell,
                      const Vector3f& p)
{
    const Vector3f& a = t.positions[cell.indices[0]];
    const Vector3f& b = t.positions[cell.indices[1]];
    const Vector3f& c = t.positions[cell.indices[2]];
    // On the probes' side of the hull face: go back across it.
    if (Dot(Cross(b - a, c - a), p - a) < 0.0f)
        return Vector4f(0.0f, 0.0f, 0.0f, -1.0f);

    const float* m = cell.matrix;
    const double ca = MatrixRow(m, 0, p, m[9]);
    const double cb = MatrixRow(m, 1, p, m[10]);
    const double cc = MatrixRow(m, 2, p, m[11]);
    const double root = cell.indices[3] == kLightProbeOuterCubic ? LightProbeSolveCubic(ca, cb, cc)
                                                                 : LightProbeSolveQuadratic(ca, cb, cc);
    const float s = float(root);
    const Vector3f weights = LightProbeTriangleBarycentric(a + t.hullRays[cell.indices[0]] * s,
                                                           b + t.hullRays[cell.indices[1]] * s,
                                                           c + t.hullRays[cell.indices[2]] * s, p);
    return Vector4f(weights.x, weights.y, weights.z, 0.0f);
}

bool AllNonNegative(const Vector4f& w)
{
    // Zero counts as inside, so a position on a shared face ends the walk in whichever of the
    // cells is reached first.
    return w.x >= 0.0f && w.y >= 0.0f && w.z >= 0.0f && w.w >= 0.0f;
}

// The neighbour opposite the smallest weight (the earlier one on ties).
int SmallestWeight(const Vector4f& w)
{
    // The comparisons are strict, so an equal weight passes the choice on to a later index: (-0.5,
    // -0.5, 1, 1) gives 1.
    if (w.x < w.y && w.x < w.z && w.x < w.w)
        return 0;
    if (w.y < w.z && w.y < w.w)
        return 1;
    if (w.z < w.w)
        return 2;
    return 3;
}

void StoreVectors(const Vector4f vectors[3], const Vector4f& occlusion, const LightProbeGridItem& item,
                  Vector4f* texels, uint32_t texelCount)
{
    for (uint32_t i = 0; i < kLightProbeGridSlotCount; ++i)
    {
        // Each slot is tested by itself, so one slot out of range loses one vector while the
        // others are still written.
        if (item.slots[i] < texelCount)
            texels[item.slots[i]] = i < 3 ? vectors[i] : occlusion;
    }
}

void RunGridBatch(void* userData, unsigned index)
{
    LightProbeGridJob(static_cast<LightProbeGridJobData*>(userData), index);
}
} // namespace

bool LightProbeCellWeights(const LightProbeTetrahedralization& t, const LightProbeTetrahedron& cell,
                           const Vector3f& position, Vector4f& weights)
{
    if (!IsProbe(t, cell.indices[0]) || !IsProbe(t, cell.indices[1]) || !IsProbe(t, cell.indices[2]))
        return false;
    const int32_t fourth = cell.indices[3];
    // Tested before IsProbe, which would reject these negative markers.
    if (fourth == kLightProbeOuterCubic || fourth == kLightProbeOuterQuadratic)
    {
        if (t.hullRays == nullptr)
            return false;
        weights = OuterWeights(t, cell, position);
        return true;
    }
    if (!IsProbe(t, fourth))
        return false;
    weights = InnerWeights(t, cell, position);
    return true;
}

Vector4f FindTetrahedronAndWeights(const LightProbeTetrahedralization& t, const Vector3f& position,
                                   int32_t& cell)
{
    Vector4f weights(0.0f, 0.0f, 0.0f, 0.0f);
    const int64_t count = t.tetrahedronCount;
    if (count == 0 || t.tetrahedra == nullptr)
        return weights;
    if (cell < 0 || cell >= count)
        cell = 0;

    // The two cells visited last. In a walk 5, 9, 5 the third step finds twoBack = 5 and stops
    // with the weights of cell 5.
    int32_t previous = -1;
    int32_t twoBack = -1;
    for (int64_t step = 0; step < count; ++step)
    {
        const LightProbeTetrahedron& current = t.tetrahedra[cell];
        if (!LightProbeCellWeights(t, current, position, weights))
        {
            // A cell that cannot be evaluated: stay with the last cell that could.
            if (previous >= 0)
                cell = previous;
            return weights;
        }
        if (AllNonNegative(weights) || cell == twoBack)
            return weights;
        const int32_t next = current.neighbors[SmallestWeight(weights)];
        // The last step keeps the cell its weights belong to, so the caller never blends one cell's
        // probes with another cell's weights.
        if (next < 0 || next >= count || step + 1 == count)
            return weights;
        twoBack = previous;
        previous = cell;
        cell = next;
    }
    return weights;
}

Vector3f LightProbeTriangleBarycentric(const Vector3f& a, const Vector3f& b, const Vector3f& c,
                                       const Vector3f& position)
{
    const Vector3f normal = Cross(b - a, c - a);
    const float area = Dot(normal, normal);
    // `area` is the squared length of the cross product; the negated test also catches NaN.
    if (!(area > 1e-20f))
        return Vector3f(1.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f);
    // The dot product with the normal discards the offset from the plane. For a = (0, 0, 0), b =
    // (1, 0, 0), c = (0, 1, 0) and position (0.25, 0.25, 5), u = 0.5 and v = 0.25, leaving 0.25
    // for c.
    const float u = Dot(normal, Cross(c - b, position - b)) / area;
    const float v = Dot(normal, Cross(a - c, position - c)) / area;
    return Vector3f(u, v, 1.0f - u - v);
}

double LightProbeSolveCubic(double a, double b, double c)
{
    // Substituting t = x - s removes the square term and leaves x^3 + 3qx + 2h = 0; a positive d
    // means a single real root.
    const double s = a / 3.0;
    const double q = b / 3.0 - s * s;
    const double h = c / 2.0 + (s * s * s - s * b / 2.0);
    const double d = q * q * q + h * h;
    if (d > 0.0)
    {
        const double u = std::cbrt(std::sqrt(d) - h);
        // u vanishes only with q = 0, where the depressed cubic is x^3 = -2h.
        const double x = u != 0.0 ? u - q / u : std::cbrt(-2.0 * h);
        return x - s;
    }
    // The real roots come from cosines. For t^3 - 6t^2 + 11t - 6, s = -2, q = -1/3 and h = 0, so
    // phi is pi/2 and the loop yields 3, 1 and 2; 1 is returned.
    const double m = 2.0 * std::sqrt(-q);
    const double denominator = std::sqrt(-q * q * q);
    // Rounding can push the ratio just past 1, where acos gives NaN. With q = 0 the division is
    // skipped and the three roots coincide at -s.
    const double cosine = denominator > 0.0 ? std::clamp(-h / denominator, -1.0, 1.0) : 1.0;
    const double phi = std::acos(cosine);
    double smallestNonNegative = -1.0;
    double largest = -HUGE_VAL;
    for (int k = 0; k < 3; ++k)
    {
        const double root = m * std::cos((phi + 2.0 * std::numbers::pi * k) / 3.0) - s;
        largest = std::max(largest, root);
        if (root >= 0.0 && (smallestNonNegative < 0.0 || root < smallestNonNegative))
            smallestNonNegative = root;
    }
    return smallestNonNegative >= 0.0 ? smallestNonNegative : largest;
}

double LightProbeSolveQuadratic(double a, double b, double c)
{
    // A vanishing a leaves the line b t + c = 0, and dividing by 2a would blow up.
    if (std::fabs(a) < 0.00001)
        return std::fabs(b) > 1e-12 ? -c / b : 0.0;
    const double discriminant = b * b - 4.0 * a * c;
    if (discriminant < 0.0)
        return 0.0;
    return (std::sqrt(discriminant) - b) / (2.0 * a);
}

bool LightProbeUsesAlphaFirstTexels()
{
    return GraphicsCapsIsFormatSupported(GetGraphicsCaps(), kGraphicsFormatA32R32G32B32SFloat, 0, 0);
}

void LightProbeSHToShaderConstants(const SphericalHarmonicsL2& sh, bool alphaFirst, Vector4f out[3])
{
    for (size_t row = 0; row < kSHChannelCount; ++row)
    {
        const float* c = sh.sh[row];
        out[row] =
            alphaFirst ? Vector4f(c[3], c[1], c[2], c[0] - c[6]) : Vector4f(c[0] - c[6], c[3], c[1], c[2]);
    }
}

void LightProbeSHToShaderConstants(const SphericalHarmonicsL2& sh, Vector4f out[3])
{
    LightProbeSHToShaderConstants(sh, LightProbeUsesAlphaFirstTexels(), out);
}

void LightProbeGridJob(LightProbeGridJobData* data, unsigned batchIndex)
{
    // The product is 64-bit so that a large batch index cannot wrap round to an existing item.
    // With 130 items, batch 2 covers items 128 and 129, and batch 3 returns at once.
    const uint64_t first = uint64_t(batchIndex) * kLightProbeGridBatchSize;
    if (data == nullptr || data->items == nullptr || first >= data->itemCount)
        return;
    const uint64_t end = std::min<uint64_t>(first + kLightProbeGridBatchSize, data->itemCount);
    const LightProbeData* probes = data->context.probes;
    int32_t cell = -1;
    for (uint64_t i = first; i < end; ++i)
    {
        const LightProbeGridItem& item = data->items[i];
        SphericalHarmonicsL2 sh;
        Vector4f occlusion(1.0f, 1.0f, 1.0f, 1.0f);
        Vector4f weights(0.0f, 0.0f, 0.0f, 0.0f);
        if (probes != nullptr)
        {
            // Must come first: it sets the cell and weights that the occlusion and both SH
            // evaluations of this point read.
            weights = probes->Interpolate(item.position, cell);
            occlusion = probes->EvaluateOcclusion(cell, weights);
            probes->EvaluateCombinedSH(cell, weights, sh);
        }
        // Keeps occlusion in the same component order as the SH vectors. It is done once here
        // because both outputs store the result.
        if (!data->alphaFirst)
            occlusion = Vector4f(occlusion.w, occlusion.x, occlusion.y, occlusion.z);
        Vector4f vectors[3];
        LightProbeSHToShaderConstants(sh, data->alphaFirst, vectors);
        if (data->combined != nullptr)
            StoreVectors(vectors, occlusion, item, data->combined, data->texelCount);
        if (data->realtime == nullptr)
            continue;
        SphericalHarmonicsL2 realtime;
        if (probes != nullptr)
            probes->EvaluateRealtimeSH(cell, weights, realtime);
        LightProbeSHToShaderConstants(realtime, data->alphaFirst, vectors);
        StoreVectors(vectors, occlusion, item, data->realtime, data->texelCount);
    }
}

void LightProbeGridRun(LightProbeGridJobData& data)
{
    const uint32_t batches = LightProbeGridBatchCount(data.itemCount);
    if (batches == 0)
        return;
    if (GetJobQueue() == nullptr)
    {
        for (uint32_t i = 0; i < batches; ++i)
            LightProbeGridJob(&data, i);
        return;
    }
    JobFence fence;
    ScheduleJobForEach(fence, RunGridBatch, &data, batches, nullptr);
    // The jobs hold a pointer to the caller's data, so the wait must finish before this returns.
    SyncFence(fence);
}
