#include "Runtime/Camera/LightProbeInterpolation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "Runtime/Camera/LightProbeData.h"
#include "Runtime/Camera/Tests/LightProbeTestCells.h"
#include "Runtime/Jobs/JobQueue.h"

using lightprobetest::Cells;
using lightprobetest::MakeInnerCell;
using lightprobetest::MakeOuterCell;

namespace
{
// Probes at the origin and the three unit points, and (1, 1, 1): cell 0 is the corner tetrahedron
// (1, 2, 3, 0), cell 1 lies across its face x + y + z = 1, (1, 2, 3, 4).
Cells TwoCells()
{
    Cells cells;
    cells.positions = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1),
                       Vector3f(1, 1, 1)};
    cells.tetrahedra.push_back(MakeInnerCell(cells.positions, 1, 2, 3, 0));
    cells.tetrahedra.push_back(MakeInnerCell(cells.positions, 1, 2, 3, 4));
    cells.tetrahedra[0].neighbors[3] = 1;
    cells.tetrahedra[1].neighbors[3] = 0;
    return cells;
}

// The corner tetrahedron closed by four outer cells, one per face, wound outwards; the hull rays
// point away from the centroid, so the outer cells are cubics.
Cells ClosedHull()
{
    Cells cells;
    cells.positions = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
    const Vector3f centroid(0.25f, 0.25f, 0.25f);
    for (const Vector3f& p : cells.positions)
        cells.hullRays.push_back(Normalize(p - centroid));
    cells.tetrahedra.push_back(MakeInnerCell(cells.positions, 0, 1, 2, 3));
    // Faces opposite each vertex of cell 0, wound so that (B - A) x (C - A) points outwards.
    const int32_t faces[4][3] = {{1, 2, 3}, {0, 3, 2}, {0, 1, 3}, {0, 2, 1}};
    for (int f = 0; f < 4; ++f)
    {
        cells.tetrahedra.push_back(
            MakeOuterCell(cells, faces[f][0], faces[f][1], faces[f][2], kLightProbeOuterCubic));
        cells.tetrahedra[0].neighbors[f] = 1 + f;
        cells.tetrahedra.back().neighbors[3] = 0;
    }
    // Outer cells meet along the hull's edges: the neighbour opposite a triangle vertex is the outer
    // cell sharing the other two.
    for (int f = 0; f < 4; ++f)
    {
        for (int v = 0; v < 3; ++v)
        {
            const int32_t e0 = faces[f][(v + 1) % 3], e1 = faces[f][(v + 2) % 3];
            for (int g = 0; g < 4; ++g)
            {
                if (g == f)
                    continue;
                int shared = 0;
                for (int k = 0; k < 3; ++k)
                    shared += (faces[g][k] == e0 || faces[g][k] == e1) ? 1 : 0;
                if (shared == 2)
                    cells.tetrahedra[size_t(1 + f)].neighbors[v] = 1 + g;
            }
        }
    }
    return cells;
}

float Sum(const Vector4f& w)
{
    return w.x + w.y + w.z + w.w;
}

bool AllAtLeast(const Vector4f& w, float bound)
{
    return w.x >= bound && w.y >= bound && w.z >= bound && w.w >= bound;
}

// The position the weights of an outer cell stand for lies on the moved triangle: p - sum(w P) is
// parallel to sum(w r) with a non-negative factor.
void ExpectOnMovedTriangle(const Cells& cells, const LightProbeTetrahedron& cell, const Vector4f& w,
                           const Vector3f& p)
{
    const float weights[3] = {w.x, w.y, w.z};
    Vector3f base(0, 0, 0), ray(0, 0, 0);
    for (int i = 0; i < 3; ++i)
    {
        base += cells.positions[size_t(cell.indices[i])] * weights[i];
        ray += cells.hullRays[size_t(cell.indices[i])] * weights[i];
    }
    const Vector3f offset = p - base;
    EXPECT_NEAR(Magnitude(Cross(offset, ray)), 0.0f, 1e-3f * (1.0f + Magnitude(offset)));
    EXPECT_GE(Dot(offset, ray), -1e-4f);
}

struct JobSystemScope
{
    explicit JobSystemScope(int workers) { JobSystemCreateWithWorkers(workers); }
    ~JobSystemScope() { JobSystemDestroy(); }
};
} // namespace

// A cached cell of -1 or past the cells restarts at 0; a valid one is where the walk starts.
TEST(LightProbeSearch, TheCachedCellIsWhereTheWalkStarts)
{
    const Cells cells = TwoCells();
    struct Case
    {
        int32_t hint;
        Vector3f position;
        int32_t expectedCell;
    } cases[] = {
        {-1, Vector3f(0.1f, 0.1f, 0.1f), 0},   {2, Vector3f(0.1f, 0.1f, 0.1f), 0},
        {1000, Vector3f(0.1f, 0.1f, 0.1f), 0}, {-1, Vector3f(0.6f, 0.6f, 0.6f), 1},
        {1, Vector3f(0.6f, 0.6f, 0.6f), 1},    {1, Vector3f(0.1f, 0.1f, 0.1f), 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "hint " << c.hint << " expected " << c.expectedCell);
        int32_t cell = c.hint;
        const Vector4f w = FindTetrahedronAndWeights(cells.View(), c.position, cell);
        EXPECT_EQ(cell, c.expectedCell);
        EXPECT_TRUE(AllAtLeast(w, 0.0f));
        EXPECT_NEAR(Sum(w), 1.0f, 1e-5f);
    }
    // (0.1, 0.1, 0.1) in the corner cell: weights of probes 1, 2, 3 are its coordinates.
    int32_t cell = -1;
    const Vector4f w = FindTetrahedronAndWeights(cells.View(), Vector3f(0.1f, 0.2f, 0.3f), cell);
    EXPECT_NEAR(w.x, 0.1f, 1e-6f);
    EXPECT_NEAR(w.y, 0.2f, 1e-6f);
    EXPECT_NEAR(w.z, 0.3f, 1e-6f);
    EXPECT_NEAR(w.w, 0.4f, 1e-6f);
}

// A point on the shared face has a zero weight and stays in the first cell that holds it.
TEST(LightProbeSearch, APointOnASharedFaceStopsInTheFirstCell)
{
    const Cells cells = TwoCells();
    int32_t cell = 0;
    const Vector4f w = FindTetrahedronAndWeights(cells.View(), Vector3f(0.25f, 0.25f, 0.5f), cell);
    EXPECT_EQ(cell, 0);
    EXPECT_EQ(w.w, 0.0f);
    EXPECT_FLOAT_EQ(w.x, 0.25f);
    EXPECT_FLOAT_EQ(w.z, 0.5f);
}

// Outside the hull the walk ends in an outer cell whose triangle, moved along the rays, holds the
// point; from an outer cell a point on the probes' side goes back to the inner cell.
TEST(LightProbeSearch, OuterCellsHoldPointsOutsideAndSendInnerPointsBack)
{
    const Cells cells = ClosedHull();
    struct Case
    {
        Vector3f position;
        int32_t hint;
        int32_t expectedCell; // -1: any outer cell
    } cases[] = {
        {Vector3f(1.0f, 1.0f, 1.0f), 0, 1},  {Vector3f(0.3f, 0.3f, 3.0f), 0, 1},
        {Vector3f(-2.0f, 0.2f, 0.2f), 0, 2}, {Vector3f(0.2f, -2.0f, 0.2f), 0, 3},
        {Vector3f(0.2f, 0.2f, -2.0f), 0, 4}, {Vector3f(-3.0f, -3.0f, 0.1f), 0, -1},
        {Vector3f(0.1f, 0.1f, 0.1f), 1, 0},  {Vector3f(0.1f, 0.2f, 0.3f), 4, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.position.x << ", " << c.position.y << ", " << c.position.z);
        int32_t cell = c.hint;
        const Vector4f w = FindTetrahedronAndWeights(cells.View(), c.position, cell);
        ASSERT_GE(cell, 0);
        if (c.expectedCell >= 0)
        {
            EXPECT_EQ(cell, c.expectedCell);
        }
        EXPECT_TRUE(AllAtLeast(w, -1e-5f)) << w.x << " " << w.y << " " << w.z << " " << w.w;
        EXPECT_NEAR(Sum(w), 1.0f, 1e-4f);
        if (cell > 0)
        {
            EXPECT_EQ(w.w, 0.0f);
            ExpectOnMovedTriangle(cells, cells.tetrahedra[size_t(cell)], w, c.position);
        }
    }
    // The inner-side test alone: an outer cell answers (0, 0, 0, -1) for a point inside.
    Vector4f w;
    ASSERT_TRUE(LightProbeCellWeights(cells.View(), cells.tetrahedra[1], Vector3f(0.1f, 0.1f, 0.1f), w));
    EXPECT_EQ(w.w, -1.0f);
    EXPECT_EQ(w.x, 0.0f);
}

// With rays all along the face normal the cubic term vanishes: the quadratic kind (here linear)
// gives the distance along the normal, and the weights are those of the point's projection.
TEST(LightProbeSearch, ParallelRaysSolveTheLinearCase)
{
    Cells cells;
    cells.positions = {Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(0, 2, 0)};
    cells.hullRays.assign(3, Vector3f(0, 0, 1));
    cells.tetrahedra.push_back(MakeOuterCell(cells, 0, 1, 2, kLightProbeOuterQuadratic));
    Vector4f w;
    ASSERT_TRUE(LightProbeCellWeights(cells.View(), cells.tetrahedra[0], Vector3f(0.5f, 0.5f, 4.0f), w));
    EXPECT_NEAR(w.x, 0.5f, 1e-5f);
    EXPECT_NEAR(w.y, 0.25f, 1e-5f);
    EXPECT_NEAR(w.z, 0.25f, 1e-5f);
    EXPECT_EQ(w.w, 0.0f);
}

// Two cells that each send the walk to the other: it stops at the second visit of the first cell
// with that cell's weights.
TEST(LightProbeSearch, TwoCellsPointingAtEachOtherStopTheWalk)
{
    Cells cells = TwoCells();
    // Unreached cells lift the step limit to ten: a walk that kept going would end its tenth step in
    // cell 1.
    for (int i = 0; i < 8; ++i)
        cells.tetrahedra.push_back(cells.tetrahedra[0]);
    for (int i = 0; i < 4; ++i)
    {
        cells.tetrahedra[0].neighbors[i] = 1;
        cells.tetrahedra[1].neighbors[i] = 0;
    }
    const Vector3f p(-1.0f, -1.0f, -1.0f);
    int32_t cell = 0;
    const Vector4f w = FindTetrahedronAndWeights(cells.View(), p, cell);
    EXPECT_EQ(cell, 0);
    Vector4f first;
    ASSERT_TRUE(LightProbeCellWeights(cells.View(), cells.tetrahedra[0], p, first));
    EXPECT_EQ(w.x, first.x);
    EXPECT_EQ(w.w, first.w);
}

// The step limit (one per cell) keeps the cell whose weights are returned.
TEST(LightProbeSearch, TheStepLimitKeepsTheCellOfTheWeights)
{
    Cells cells = TwoCells();
    for (int i = 0; i < 4; ++i)
    {
        cells.tetrahedra[0].neighbors[i] = 1;
        cells.tetrahedra[1].neighbors[i] = 0;
    }
    const Vector3f p(-1.0f, -1.0f, -1.0f);
    int32_t cell = 0;
    const Vector4f w = FindTetrahedronAndWeights(cells.View(), p, cell);
    Vector4f expected;
    ASSERT_TRUE(LightProbeCellWeights(cells.View(), cells.tetrahedra[size_t(cell)], p, expected));
    EXPECT_EQ(w.x, expected.x);
    EXPECT_EQ(w.y, expected.y);
    EXPECT_EQ(w.w, expected.w);
}

// Stored indices the walk cannot follow end it with the last weights: a neighbour outside the
// cells, a cell that names a probe outside the probes, an outer cell without hull rays.
TEST(LightProbeSearch, IndicesThatCannotBeFollowedEndTheWalk)
{
    const Vector3f outside(0.7f, 0.7f, 0.7f); // in cell 1, reached from cell 0 across face 3
    struct Case
    {
        const char* name;
        void (*damage)(Cells&);
        int32_t expectedCell;
        bool zeroWeights;
    } cases[] = {
        {"neighbour past the cells", [](Cells& c) { c.tetrahedra[0].neighbors[3] = 7; }, 0, false},
        {"negative neighbour", [](Cells& c) { c.tetrahedra[0].neighbors[3] = -5; }, 0, false},
        {"probe past the probes", [](Cells& c) { c.tetrahedra[1].indices[2] = 99; }, 0, false},
        {"negative probe", [](Cells& c) { c.tetrahedra[1].indices[0] = -1; }, 0, false},
        {"outer cell without rays", [](Cells& c) { c.tetrahedra[1].indices[3] = kLightProbeOuterCubic; }, 0,
         false},
        {"first cell unusable", [](Cells& c) { c.tetrahedra[0].indices[1] = 1 << 30; }, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Cells cells = TwoCells();
        c.damage(cells);
        int32_t cell = 0;
        const Vector4f w = FindTetrahedronAndWeights(cells.View(), outside, cell);
        EXPECT_EQ(cell, c.expectedCell);
        if (c.zeroWeights)
        {
            EXPECT_EQ(Sum(w), 0.0f);
            continue;
        }
        // The weights of cell 0 for the point.
        Vector4f first;
        ASSERT_TRUE(LightProbeCellWeights(TwoCells().View(), TwoCells().tetrahedra[0], outside, first));
        EXPECT_EQ(w.x, first.x);
        EXPECT_EQ(w.w, first.w);
        EXPECT_LT(w.w, 0.0f);
    }
}

// Over a grid of 4,096 cells the walk from the previous cell finds the same cell a full scan finds,
// for points moving in small steps and for points far apart.
TEST(LightProbeSearch, TheWalkAgreesWithAFullScan)
{
    const Cells cells = lightprobetest::MakeGrid(8, 8, 11, 1.0f, 4096);
    ASSERT_EQ(cells.tetrahedra.size(), 4096u);
    const LightProbeTetrahedralization view = cells.View();
    std::minstd_rand engine(7);
    auto random = [&] { return float(engine() % 1000000u) / 1e6f; };
    int32_t cell = -1;
    Vector3f p(4.0f, 4.0f, 4.0f);
    for (int i = 0; i < 2000; ++i)
    {
        if (i % 100 == 0)
            p = Vector3f(0.05f + 7.9f * random(), 0.05f + 7.9f * random(), 0.05f + 9.9f * random());
        else
            p = Vector3f(std::clamp(p.x + 0.2f * (random() - 0.5f), 0.01f, 7.99f),
                         std::clamp(p.y + 0.2f * (random() - 0.5f), 0.01f, 7.99f),
                         std::clamp(p.z + 0.2f * (random() - 0.5f), 0.01f, 9.99f));
        const Vector4f w = FindTetrahedronAndWeights(view, p, cell);
        ASSERT_TRUE(AllAtLeast(w, -1e-5f)) << i;
        Vector4f expected;
        const int32_t scanned = lightprobetest::BruteForceFind(view, p, expected, 1e-5f);
        ASSERT_GE(scanned, 0);
        // A point on a face lies in two cells; either way the weights rebuild the point.
        if (scanned != cell)
        {
            EXPECT_NEAR(std::min({w.x, w.y, w.z, w.w}), 0.0f, 1e-4f) << i;
        }
        const LightProbeTetrahedron& t = view.tetrahedra[size_t(cell)];
        const Vector3f rebuilt = view.positions[t.indices[0]] * w.x + view.positions[t.indices[1]] * w.y +
                                 view.positions[t.indices[2]] * w.z + view.positions[t.indices[3]] * w.w;
        ASSERT_NEAR(Magnitude(rebuilt - p), 0.0f, 1e-4f) << i;
        EXPECT_NEAR(Sum(w), 1.0f, 1e-4f);
    }
}

TEST(LightProbeSearch, CubicAndQuadraticRoots)
{
    struct Cubic
    {
        double a, b, c, root;
    } cubics[] = {
        {-6.0, 11.0, -6.0, 1.0}, // 1, 2, 3: the smallest non-negative
        {0.0, -7.0, -6.0, 3.0},  // -1, -2, 3
        {6.0, 11.0, 6.0, -1.0},  // -1, -2, -3: the largest
        {0.0, 0.0, -8.0, 2.0},   // one real root, the depressed cubic x^3 = 8
        {0.0, 1.0, -2.0, 1.0},   // (t - 1)(t^2 + t + 2)
        {-6.5, 11.0, -4.0, 0.5}, // 0.5, 2, 4
        {-4.0, 2.25, 2.25, 1.5}, // -0.5, 1.5, 3
    };
    for (const Cubic& c : cubics)
        EXPECT_NEAR(LightProbeSolveCubic(c.a, c.b, c.c), c.root, 1e-9) << c.a << " " << c.b << " " << c.c;
    struct Quadratic
    {
        double a, b, c, root;
    } quadratics[] = {
        {1.0, -3.0, 2.0, 2.0},                            // (t - 1)(t - 2)
        {0.0, 2.0, -4.0, 2.0},                            // linear
        {0.000001, 2.0, -4.0, 2.0}, {0.0, 0.0, 5.0, 0.0}, // no equation
        {1.0, 0.0, 1.0, 0.0},                             // no real root
        {-1.0, 0.0, 4.0, -2.0},                           // the branch (sqrt(D) - b) / 2a
    };
    for (const Quadratic& q : quadratics)
        EXPECT_NEAR(LightProbeSolveQuadratic(q.a, q.b, q.c), q.root, 1e-9) << q.a << " " << q.b << " " << q.c;
}

TEST(LightProbeSearch, ShaderConstantsFollowTheTexelOrder)
{
    SphericalHarmonicsL2 sh;
    for (size_t row = 0; row < kSHChannelCount; ++row)
        for (size_t i = 0; i < kSHCoefficientCount; ++i)
            sh.sh[row][i] = float(row * 10 + i + 1);
    Vector4f alphaFirst[3], plain[3];
    LightProbeSHToShaderConstants(sh, true, alphaFirst);
    LightProbeSHToShaderConstants(sh, false, plain);
    for (int row = 0; row < 3; ++row)
    {
        const float* c = sh.sh[row];
        EXPECT_EQ(alphaFirst[row].x, c[3]);
        EXPECT_EQ(alphaFirst[row].y, c[1]);
        EXPECT_EQ(alphaFirst[row].z, c[2]);
        EXPECT_EQ(alphaFirst[row].w, c[0] - c[6]);
        EXPECT_EQ(plain[row].x, c[0] - c[6]);
        EXPECT_EQ(plain[row].y, c[3]);
        EXPECT_EQ(plain[row].z, c[1]);
        EXPECT_EQ(plain[row].w, c[2]);
    }
}

namespace
{
// A probe set over a 3 x 3 x 3 cube grid with distinct coefficients, occlusion and realtime values.
struct GridProbes
{
    Cells cells = lightprobetest::MakeGrid(3, 3, 3, 2.0f, 1000);
    std::vector<SphericalHarmonicsL2> baked, realtime;
    std::vector<Vector4f> occlusion;
    LightProbeData data;

    GridProbes()
    {
        const size_t n = cells.positions.size();
        baked.resize(n), realtime.resize(n), occlusion.resize(n);
        for (size_t i = 0; i < n; ++i)
        {
            for (size_t k = 0; k < kSHCoefficientCount; ++k)
            {
                baked[i].sh[0][k] = float(i) + 0.1f * float(k);
                baked[i].sh[1][k] = float(i % 5) - 0.2f * float(k);
                baked[i].sh[2][k] = 1.0f + 0.01f * float(i * k);
                realtime[i].sh[0][k] = 0.5f * float(k);
                realtime[i].sh[2][k] = float(i) * 0.03f;
            }
            occlusion[i] = Vector4f(float(i) / float(n), 1.0f, 0.5f, 0.25f);
        }
        LightProbeSetData set;
        set.positions = cells.positions.data();
        set.coefficients = baked.data();
        set.occlusion = occlusion.data();
        set.probeCount = n;
        set.tetrahedra = cells.tetrahedra.data();
        set.tetrahedronCount = cells.tetrahedra.size();
        EXPECT_TRUE(data.SetProbes(set));
        EXPECT_TRUE(SetLightProbesRealtimeData(data, realtime.data(), n));
    }
};

struct GridRun
{
    std::vector<LightProbeGridItem> items;
    std::vector<Vector4f> combined, realtime;
};

GridRun RunGrid(const LightProbeData* probes, bool alphaFirst)
{
    GridRun run;
    for (int i = 0; i < 300; ++i)
    {
        LightProbeGridItem item;
        item.position =
            Vector3f(0.1f + 0.019f * float(i), 5.9f - 0.017f * float(i), 0.2f + 0.0185f * float(i));
        for (uint32_t s = 0; s < kLightProbeGridSlotCount; ++s)
            item.slots[s] = uint32_t(i) * kLightProbeGridSlotCount + s;
        run.items.push_back(item);
    }
    run.combined.assign(run.items.size() * kLightProbeGridSlotCount, Vector4f(-9, -9, -9, -9));
    run.realtime = run.combined;
    LightProbeGridJobData job;
    job.context.probes = probes;
    job.items = run.items.data();
    job.itemCount = uint32_t(run.items.size());
    job.combined = run.combined.data();
    job.realtime = run.realtime.data();
    job.texelCount = uint32_t(run.combined.size());
    job.alphaFirst = alphaFirst;
    LightProbeGridRun(job);
    return run;
}

bool SameTexels(const std::vector<Vector4f>& a, const std::vector<Vector4f>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].z != b[i].z || a[i].w != b[i].w)
            return false;
    return true;
}
} // namespace

// Each point's texels are the blend of its cell's probes converted to shader vectors, the
// occlusion in the texel order, the realtime part alone in the second array.
TEST(LightProbeGridJob, TexelsAreTheBlendedProbesOfEachPoint)
{
    GridProbes probes;
    for (bool alphaFirst : {true, false})
    {
        SCOPED_TRACE(alphaFirst);
        const GridRun run = RunGrid(&probes.data, alphaFirst);
        for (size_t i = 0; i < run.items.size(); i += 37)
        {
            const Vector3f& p = run.items[i].position;
            Vector4f expected;
            const int32_t cell =
                lightprobetest::BruteForceFind(probes.data.GetTetrahedralization(), p, expected);
            ASSERT_GE(cell, 0);
            const LightProbeTetrahedron& t = probes.cells.tetrahedra[size_t(cell)];
            const float w[4] = {expected.x, expected.y, expected.z, expected.w};
            SphericalHarmonicsL2 sum, rt;
            Vector4f occ(0, 0, 0, 0);
            for (int v = 0; v < 4; ++v)
            {
                const size_t probe = size_t(t.indices[v]);
                for (size_t row = 0; row < 3; ++row)
                    for (size_t k = 0; k < kSHCoefficientCount; ++k)
                    {
                        sum.sh[row][k] +=
                            w[v] * (probes.baked[probe].sh[row][k] + probes.realtime[probe].sh[row][k]);
                        rt.sh[row][k] += w[v] * probes.realtime[probe].sh[row][k];
                    }
                occ = Vector4f(
                    occ.x + w[v] * probes.occlusion[probe].x, occ.y + w[v] * probes.occlusion[probe].y,
                    occ.z + w[v] * probes.occlusion[probe].z, occ.w + w[v] * probes.occlusion[probe].w);
            }
            Vector4f vectors[3], rtVectors[3];
            LightProbeSHToShaderConstants(sum, alphaFirst, vectors);
            LightProbeSHToShaderConstants(rt, alphaFirst, rtVectors);
            const Vector4f* texels = &run.combined[i * kLightProbeGridSlotCount];
            const Vector4f* rtTexels = &run.realtime[i * kLightProbeGridSlotCount];
            for (int row = 0; row < 3; ++row)
            {
                EXPECT_NEAR(texels[row].x, vectors[row].x, 1e-3f);
                EXPECT_NEAR(texels[row].w, vectors[row].w, 1e-3f);
                EXPECT_NEAR(rtTexels[row].y, rtVectors[row].y, 1e-3f);
                EXPECT_NEAR(rtTexels[row].z, rtVectors[row].z, 1e-3f);
            }
            const Vector4f o = alphaFirst ? occ : Vector4f(occ.w, occ.x, occ.y, occ.z);
            EXPECT_NEAR(texels[3].x, o.x, 1e-4f);
            EXPECT_NEAR(texels[3].y, o.y, 1e-4f);
            EXPECT_NEAR(texels[3].w, o.w, 1e-4f);
            EXPECT_NEAR(rtTexels[3].x, o.x, 1e-4f);
        }
    }
}

// Without probes every point gets zero coefficients and no occlusion; slots outside the texels are
// skipped.
TEST(LightProbeGridJob, NoProbesAndBadSlots)
{
    const GridRun run = RunGrid(nullptr, true);
    for (size_t i = 0; i < run.items.size(); ++i)
    {
        EXPECT_EQ(run.combined[i * 4].x, 0.0f);
        EXPECT_EQ(run.combined[i * 4 + 3].x, 1.0f);
    }
    LightProbeGridItem item;
    item.slots[0] = 0, item.slots[1] = 1, item.slots[2] = 5, item.slots[3] = 1u << 31;
    Vector4f texels[2] = {Vector4f(-1, -1, -1, -1), Vector4f(-1, -1, -1, -1)};
    LightProbeGridJobData job;
    job.items = &item;
    job.itemCount = 1;
    job.combined = texels;
    job.texelCount = 2;
    LightProbeGridJob(&job, 0);
    LightProbeGridJob(&job, 1); // past the items: nothing
    EXPECT_EQ(texels[0].x, 0.0f);
    EXPECT_EQ(texels[1].x, 0.0f);
}

// The texels are the same whether the batches ran inline, on one worker or on four.
TEST(LightProbeGridJob, TheSameTexelsAtOneAndFourWorkers)
{
    GridProbes probes;
    const GridRun inlineRun = RunGrid(&probes.data, true);
    EXPECT_EQ(LightProbeGridBatchCount(uint32_t(inlineRun.items.size())), 5u);
    for (int workers : {1, 4})
    {
        SCOPED_TRACE(workers);
        JobSystemScope jobs(workers);
        const GridRun run = RunGrid(&probes.data, true);
        EXPECT_TRUE(SameTexels(run.combined, inlineRun.combined));
        EXPECT_TRUE(SameTexels(run.realtime, inlineRun.realtime));
    }
}
