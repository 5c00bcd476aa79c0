// The builder's light-probe tetrahedralisation over hand-made probe sets: a single tetrahedron and
// a cube cut into six, checked through the engine's own cell walk (points inside reconstructed from
// their weights, points placed on a hull triangle pushed out along its rays found with the weights
// they were made from), the hull rays of the cube's corners, the neighbours both ways, the probes
// object's acceptance of the cells; and every refused set of tetrahedra with its message.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Camera/LightProbeData.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tools/PlayerDataBuilder/PlayerDataLightProbeCells.h"

namespace
{
using Tetrahedra = std::vector<std::array<int32_t, 4>>;

const std::vector<Vector3f> kCorner = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

// The unit cube's corners (bit 0 x, bit 1 y, bit 2 z) and its six cells around the diagonal 0-7.
std::vector<Vector3f> CubeProbes(float size)
{
    std::vector<Vector3f> out;
    for (int i = 0; i < 8; ++i)
        out.push_back(Vector3f(float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)) * size);
    return out;
}
Tetrahedra CubeCells()
{
    return {{0, 1, 3, 7}, {0, 1, 5, 7}, {0, 2, 3, 7}, {0, 2, 6, 7}, {0, 4, 5, 7}, {0, 4, 6, 7}};
}

LightProbeTetrahedralization View(const std::vector<Vector3f>& positions, const LightProbeCells& cells)
{
    LightProbeTetrahedralization view;
    view.tetrahedra = cells.cells.data();
    view.tetrahedronCount = uint32_t(cells.cells.size());
    view.hullRays = cells.hullRays.data();
    view.positions = positions.data();
    view.probeCount = uint32_t(positions.size());
    return view;
}

float Weight(const Vector4f& w, int i)
{
    return i == 0 ? w.x : (i == 1 ? w.y : (i == 2 ? w.z : w.w));
}

// Every neighbour link is answered by a link back, and inner cells meet outer cells only through
// their hull faces.
void ExpectNeighboursBothWays(const LightProbeCells& cells)
{
    for (size_t c = 0; c < cells.cells.size(); ++c)
        for (int i = 0; i < 4; ++i)
        {
            const int32_t n = cells.cells[c].neighbors[i];
            ASSERT_GE(n, 0) << "cell " << c << " slot " << i;
            ASSERT_LT(size_t(n), cells.cells.size());
            int links = 0;
            for (int j = 0; j < 4; ++j)
                links += cells.cells[size_t(n)].neighbors[j] == int32_t(c);
            EXPECT_EQ(links, 1) << "cell " << c << " to " << n;
        }
}

// Points inside: the walk from every start ends in an inner cell whose weights are non-negative,
// add up to 1 and put the point back together.
void ExpectInsidePointsRebuilt(const std::vector<Vector3f>& positions, const LightProbeCells& cells,
                               const std::vector<Vector3f>& points)
{
    const LightProbeTetrahedralization view = View(positions, cells);
    for (const Vector3f& point : points)
        for (int32_t start = -1; start < int32_t(cells.cells.size()); ++start)
        {
            int32_t cell = start;
            const Vector4f w = FindTetrahedronAndWeights(view, point, cell);
            ASSERT_GE(cell, 0);
            ASSERT_LT(size_t(cell), cells.innerCellCount)
                << "point " << point.x << "," << point.y << "," << point.z;
            Vector3f rebuilt(0, 0, 0);
            float sum = 0;
            for (int i = 0; i < 4; ++i)
            {
                EXPECT_GE(Weight(w, i), -1e-5f);
                sum += Weight(w, i);
                rebuilt = rebuilt + positions[size_t(cells.cells[size_t(cell)].indices[i])] * Weight(w, i);
            }
            EXPECT_NEAR(sum, 1.0f, 1e-5f);
            EXPECT_NEAR(rebuilt.x, point.x, 1e-4f);
            EXPECT_NEAR(rebuilt.y, point.y, 1e-4f);
            EXPECT_NEAR(rebuilt.z, point.z, 1e-4f);
        }
}

// Points outside: for each outer cell, a point made from chosen weights on its triangle pushed out
// along the rays by t is found in that cell with those weights, from every start.
void ExpectOuterPointsFound(const std::vector<Vector3f>& positions, const LightProbeCells& cells)
{
    const LightProbeTetrahedralization view = View(positions, cells);
    const float kWeights[][3] = {{0.2f, 0.3f, 0.5f}, {0.6f, 0.25f, 0.15f}, {1.0f / 3, 1.0f / 3, 1.0f / 3}};
    const float kPush[] = {0.05f, 0.5f, 2.0f};
    for (size_t c = cells.innerCellCount; c < cells.cells.size(); ++c)
    {
        const LightProbeTetrahedron& outer = cells.cells[c];
        for (const auto& beta : kWeights)
            for (const float t : kPush)
            {
                Vector3f point(0, 0, 0);
                for (int i = 0; i < 3; ++i)
                {
                    const size_t probe = size_t(outer.indices[i]);
                    point = point + (positions[probe] + cells.hullRays[probe] * t) * beta[i];
                }
                for (int32_t start : {-1, 0, int32_t(c)})
                {
                    int32_t cell = start;
                    const Vector4f w = FindTetrahedronAndWeights(view, point, cell);
                    ASSERT_EQ(cell, int32_t(c)) << "push " << t << " from " << start;
                    for (int i = 0; i < 3; ++i)
                        EXPECT_NEAR(Weight(w, i), beta[i], 2e-3f) << "cell " << c << " push " << t;
                    EXPECT_EQ(w.w, 0.0f);
                }
            }
    }
}

TEST(PlayerDataLightProbeCells, OneTetrahedronHasFourOuterCellsAroundIt)
{
    LightProbeCells cells;
    std::string error;
    ASSERT_TRUE(BuildLightProbeCells(kCorner, {{0, 1, 2, 3}}, cells, error)) << error;
    ASSERT_EQ(cells.innerCellCount, 1u);
    ASSERT_EQ(cells.cells.size(), 5u);
    ASSERT_EQ(cells.hullRays.size(), 4u);
    const Vector3f centre(0.25f, 0.25f, 0.25f);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(Magnitude(cells.hullRays[i]), 1.0f, 1e-5f);
        EXPECT_GT(Dot(cells.hullRays[i], kCorner[i] - centre), 0.0f) << "ray " << i << " points inwards";
    }
    for (size_t c = 1; c < 5; ++c)
    {
        const LightProbeTetrahedron& outer = cells.cells[c];
        EXPECT_TRUE(outer.indices[3] == kLightProbeOuterCubic ||
                    outer.indices[3] == kLightProbeOuterQuadratic);
        EXPECT_EQ(outer.neighbors[3], 0);
        // Wound away from the probes.
        const Vector3f a = kCorner[size_t(outer.indices[0])];
        const Vector3f normal =
            Cross(kCorner[size_t(outer.indices[1])] - a, kCorner[size_t(outer.indices[2])] - a);
        EXPECT_LT(Dot(normal, centre - a), 0.0f) << "cell " << c;
    }
    ExpectNeighboursBothWays(cells);
    ExpectInsidePointsRebuilt(kCorner, cells, {{0.1f, 0.1f, 0.1f}, {0.7f, 0.1f, 0.1f}, {0.2f, 0.5f, 0.25f}});
    ExpectOuterPointsFound(kCorner, cells);
}

TEST(PlayerDataLightProbeCells, ACubeOfSixCellsHasDiagonalCornerRaysAndTwelveOuterCells)
{
    for (const float size : {1.0f, 4.0f})
    {
        const std::vector<Vector3f> probes = CubeProbes(size);
        LightProbeCells cells;
        std::string error;
        ASSERT_TRUE(BuildLightProbeCells(probes, CubeCells(), cells, error)) << error;
        ASSERT_EQ(cells.innerCellCount, 6u);
        ASSERT_EQ(cells.cells.size(), 18u);
        // Each corner's faces meet at right angles, so its ray is the corner's diagonal out of the
        // cube whatever way the faces were cut.
        const Vector3f centre = Vector3f(0.5f, 0.5f, 0.5f) * size;
        for (size_t i = 0; i < 8; ++i)
        {
            const Vector3f diagonal = Normalize(probes[i] - centre);
            EXPECT_NEAR(cells.hullRays[i].x, diagonal.x, 1e-5f) << "corner " << i;
            EXPECT_NEAR(cells.hullRays[i].y, diagonal.y, 1e-5f) << "corner " << i;
            EXPECT_NEAR(cells.hullRays[i].z, diagonal.z, 1e-5f) << "corner " << i;
        }
        ExpectNeighboursBothWays(cells);
        std::vector<Vector3f> inside;
        for (int x = 0; x < 3; ++x)
            for (int y = 0; y < 3; ++y)
                for (int z = 0; z < 3; ++z)
                    inside.push_back(
                        Vector3f(0.15f + 0.35f * float(x), 0.1f + 0.4f * float(y), 0.2f + 0.3f * float(z)) *
                        size);
        ExpectInsidePointsRebuilt(probes, cells, inside);
        ExpectOuterPointsFound(probes, cells);

        // The engine's probes take the cells as they are.
        LightProbeData data;
        std::vector<SphericalHarmonicsL2> baked(probes.size());
        LightProbeSetData set;
        set.positions = probes.data();
        set.coefficients = baked.data();
        set.probeCount = probes.size();
        set.tetrahedra = cells.cells.data();
        set.tetrahedronCount = cells.cells.size();
        set.hullRays = cells.hullRays.data();
        set.hullRayCount = cells.hullRays.size();
        EXPECT_TRUE(data.SetProbes(set));
    }
}

TEST(PlayerDataLightProbeCells, NoTetrahedraMakeNoCells)
{
    LightProbeCells cells;
    cells.hullRays.resize(3);
    std::string error;
    ASSERT_TRUE(BuildLightProbeCells(CubeProbes(1.0f), {}, cells, error));
    EXPECT_TRUE(cells.cells.empty());
    EXPECT_TRUE(cells.hullRays.empty());
    EXPECT_EQ(cells.innerCellCount, 0u);
}

TEST(PlayerDataLightProbeCells, UnsoundTetrahedraAreRefusedWithTheirProblem)
{
    std::vector<Vector3f> flat = kCorner;
    flat[3] = Vector3f(0.5f, 0.5f, 0.0f);
    // Two cells on the corner tetrahedron's face (1, 2, 3), one of them folded back inside.
    std::vector<Vector3f> five = kCorner;
    five.push_back(Vector3f(1, 1, 1));
    std::vector<Vector3f> dented = kCorner;
    dented.push_back(Vector3f(0.3f, 0.3f, 0.3f)); // inside the corner tetrahedron, past face 1-2-3
    std::vector<Vector3f> notch = CubeProbes(1.0f);
    struct Case
    {
        const char* name;
        std::vector<Vector3f> probes;
        Tetrahedra tetrahedra;
        const char* message;
    };
    const Case cases[] = {
        {"index past the probes", kCorner, {{0, 1, 2, 4}}, "tetrahedron 0 names probe 4 among 4 probes"},
        {"negative index", kCorner, {{0, -1, 2, 3}}, "tetrahedron 0 names probe -1 among 4 probes"},
        {"repeated probe", kCorner, {{0, 1, 1, 3}}, "tetrahedron 0 names probe 1 twice"},
        {"flat", flat, {{0, 1, 2, 3}}, "tetrahedron 0 (probes 0, 1, 2 and 3) is flat"},
        {"face shared thrice",
         five,
         {{0, 1, 2, 3}, {4, 1, 2, 3}, {4, 1, 2, 3}},
         "the face of probes 1, 2 and 3 is shared by more than two tetrahedra"},
        {"overlapping",
         five,
         {{0, 1, 2, 3}, {0, 1, 2, 3}},
         "the tetrahedra overlap or leave gaps: their volumes add up to 0.333333, the hull holds 0.000000"},
        {"not convex",
         dented,
         {{0, 1, 2, 4}, {0, 1, 3, 4}},
         "the tetrahedra do not fill a convex hull: probe 3 lies outside the hull face of probes "},
        // Two cells of the cube that touch along the diagonal only: the hull is pinched there.
        {"hull not closed",
         notch,
         {{0, 1, 3, 7}, {0, 4, 6, 7}},
         "the hull of the tetrahedra is not closed at the edge of probes 0 and 7"},
    };
    for (const Case& c : cases)
    {
        LightProbeCells cells;
        cells.hullRays.resize(2);
        std::string error;
        EXPECT_FALSE(BuildLightProbeCells(c.probes, c.tetrahedra, cells, error)) << c.name;
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << c.name << ": " << error;
        EXPECT_TRUE(cells.cells.empty()) << c.name;
        EXPECT_TRUE(cells.hullRays.empty()) << c.name;
    }
}

TEST(PlayerDataLightProbeCells, TooManyTetrahedraAreRefusedBeforeAnyWork)
{
    const Tetrahedra many(kMaxLightProbeCellTetrahedra + 1, std::array<int32_t, 4>{0, 1, 2, 3});
    LightProbeCells cells;
    std::string error;
    EXPECT_FALSE(BuildLightProbeCells(kCorner, many, cells, error));
    EXPECT_EQ(error, "lists " + std::to_string(kMaxLightProbeCellTetrahedra + 1) + " tetrahedra, more than " +
                         std::to_string(kMaxLightProbeCellTetrahedra));
}
} // namespace
