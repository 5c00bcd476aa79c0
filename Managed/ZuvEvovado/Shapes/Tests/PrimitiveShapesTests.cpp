// The ready-made shapes on the engine: counts against the builders' formulas, outward winding by
// brute force on every closed shape, and the geometry against analytic values.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/ZuvEvovado/Model/ModelledMesh.h"
#include "Managed/ZuvEvovado/Model/Tests/ModelTestSupport.h"
#include "Managed/ZuvEvovado/Records/Tests/RecordsTestSupport.h"
#include "Managed/ZuvEvovado/Shapes/PrimitiveFactory.h"
#include "Managed/ZuvEvovado/Shapes/Tests/ShapeTestSupport.h"
#include "Managed/ZuvEvovado/Topology/SmoothGrouping.h"
#include "Managed/ZuvEvovado/Vertices/Tests/MeshArraysTestSupport.h"
#include "Tests/Engine/WarmUpRun.h"
#include "Tests/LogCapture.h"

namespace zuvevovadotests
{
namespace
{
using ZuvEvovado::EditableMesh;
using ZuvEvovado::MeshFace;
using ZuvEvovado::PlaneAxis;
using ZuvEvovado::PrimitiveFactory;

// The call matters, not the value: the initialiser adds the assembly during static initialisation,
// before the tests run.
[[maybe_unused]] const bool g_PhysicsLoaded =
    enginetests::AddTestAssembly(RazezAraruz::kPhysicsModuleFileName);

class PrimitiveShapesTest : public ModelFixture
{
protected:
    // A null is recorded as a failure but still returned, so a test that dereferences the result
    // needs an ASSERT_NE of its own.
    EditableMesh* Made(EditableMesh* model)
    {
        EXPECT_NE(model, nullptr);
        return Keep(model);
    }
    static std::size_t Positions(EditableMesh& m) { return m.Data().positions.size(); }
    static std::size_t Faces(EditableMesh& m) { return m.Data().faces.size(); }
    static std::string Name(EditableMesh& m) { return NameOf(m.get_gameObject()); }
    // Every face index inside the positions, and the engine mesh holding one vertex per position.
    static void ExpectConsistent(EditableMesh& m)
    {
        for (const MeshFace& face : m.Data().faces)
            for (const std::int32_t i : *face.Indexes())
            {
                // An ASSERT leaves this helper only, and the calling test goes on. The lower bound
                // goes first because the cast below would turn -1 into a huge unsigned value.
                ASSERT_GE(i, 0);
                ASSERT_LT(static_cast<std::size_t>(i), Positions(m));
            }
        RazezAraruz::Mesh* mesh = ZuvEvovado::ModelledMesh::GetMesh(m);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(static_cast<std::size_t>(mesh->get_vertexCount()), Positions(m));
    }
    static void ExpectClosedAndOutward(EditableMesh& m)
    {
        const std::vector<Triangle> triangles = TrianglesOf(m);
        ASSERT_FALSE(triangles.empty());
        // The sign of the total volume shows the winding as a whole; a few flipped triangles could
        // hide in a positive sum, so the next check looks for them singly.
        EXPECT_GT(SignedVolume(triangles), 0.0) << Name(m);
        const std::vector<std::size_t> inward = InwardTriangles(triangles);
        // The streamed message is evaluated only when the expectation fails, so front() is never
        // called on an empty list.
        EXPECT_TRUE(inward.empty()) << Name(m) << ": " << inward.size() << " triangles face inward, first "
                                    << inward.front();
    }
};

// The default material, the component's script, the smoothing and the runtime's exceptions made
// once before the first test.
class PrimitiveShapesWarmUp : public enginetests::WarmUpRun<PrimitiveShapesTest>
{
protected:
    void Exercise() override
    {
        // Small inputs keep this cheap: zero refinements give the 20 faces of the icosahedron, and
        // a 3 by 3 torus has 9.
        EditableMesh* model = Keep(PrimitiveFactory::MakeGeodesicSphere(1.0f, 0, true, false));
        if (model == nullptr)
            return;
        (void)Keep(PrimitiveFactory::MakeTorus(3, 3, 1.0f, 0.2f, true, 360.0f, 360.0f, false));
        // The pointers lead into the model's face vector, so they hold only while no face is added
        // or removed.
        std::vector<MeshFace*> all;
        for (MeshFace& face : model->Data().faces)
            all.push_back(&face);
        ZuvEvovado::SmoothGrouping::SmoothFacesByAngle(*model, all, 60.0f, nullptr);
        (void)LiveModels();
        (void)RaisedClass([] { (void)PrimitiveFactory::MakeCone(1.0f, 1.0f, -1); });
    }
};
void WarmUpPrimitiveShapes()
{
    PrimitiveShapesWarmUp warm;
    warm.Run();
}
[[maybe_unused]] const bool g_PrimitiveShapesWarmUpAdded = enginetests::AddTestWarmUp(&WarmUpPrimitiveShapes);

// The shapes that enclose a solid, each checked by rays and by its volume.
struct ClosedCase
{
    // Shown in the trace, since several cases share one object name.
    const char* label;
    const char* name;
    // Deferred so that each shape is made inside the loop, under the trace of its own case.
    std::function<EditableMesh*()> make;
};

TEST_F(PrimitiveShapesTest, EveryClosedShapeFacesOutward)
{
    // The second entry of a kind changes proportions, splits, side parity or welding; the split
    // cylinder has 2 + 1 = 3 rows.
    const std::vector<ClosedCase> cases = {
        {"prism", "Prism",
         [] {
             return PrimitiveFactory::MakePrism(Vector3{1.0f, 1.0f, 1.0f});
         }},
        {"flat prism", "Prism",
         [] {
             return PrimitiveFactory::MakePrism(Vector3{2.0f, 0.5f, 3.0f});
         }},
        {"cylinder", "Cylinder", [] { return PrimitiveFactory::MakeCylinder(8, 1.0f, 2.0f, 0, 1); }},
        {"split cylinder", "Cylinder", [] { return PrimitiveFactory::MakeCylinder(12, 0.5f, 3.0f, 2, -1); }},
        {"cone", "Cone", [] { return PrimitiveFactory::MakeCone(1.0f, 2.0f, 8); }},
        {"odd cone", "Cone", [] { return PrimitiveFactory::MakeCone(0.5f, 1.0f, 7); }},
        {"icosahedron", "Sphere", [] { return PrimitiveFactory::MakeGeodesicSphere(1.0f, 0, false, false); }},
        {"sphere", "Sphere", [] { return PrimitiveFactory::MakeGeodesicSphere(0.5f, 2, true, false); }},
        {"torus", "Torus",
         [] { return PrimitiveFactory::MakeTorus(12, 16, 1.0f, 0.3f, true, 360.0f, 360.0f, false); }},
    };
    for (const ClosedCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        EditableMesh* model = Made(c.make());
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(Name(*model), c.name);
        ExpectConsistent(*model);
        ExpectClosedAndOutward(*model);
    }
}

TEST_F(PrimitiveShapesTest, TheTablesDescribeAnOutwardIcosahedronAndCube)
{
    // Every icosahedron triangle's normal points away from the centre, and each edge is shared by
    // exactly two triangles in opposite directions (a closed, consistently wound hull).
    std::map<std::pair<int, int>, int> edges;
    for (std::size_t f = 0; f < 20; ++f)
    {
        Triangle t;
        std::array<int, 3> ids{};
        for (std::size_t k = 0; k < 3; ++k)
        {
            // The face table is flat, three corner numbers a triangle: face 4 reads entries 12 to
            // 14.
            ids[k] = PrimitiveFactory::kIcosahedronFaces[3 * f + k];
            const Vector3 p = PrimitiveFactory::kIcosahedronCorners[static_cast<std::size_t>(ids[k])];
            t[k] = Vec{p.x, p.y, p.z};
        }
        // The hull is centred on the origin, so the sum of a triangle's corners points outward and
        // a positive dot product means outward winding.
        EXPECT_GT(NormalOf(t).Dot(t[0] + t[1] + t[2]), 0.0) << "face " << f;
        for (std::size_t k = 0; k < 3; ++k)
            ++edges[{ids[k], ids[(k + 1) % 3]}];
    }
    // 20 triangles with 3 directed edges each. A direction used twice would merge two keys and
    // drop the size below 60.
    EXPECT_EQ(edges.size(), 60u);
    for (const auto& [edge, count] : edges)
    {
        EXPECT_EQ(count, 1);
        EXPECT_EQ(edges.count({edge.second, edge.first}), 1u);
    }
    // Each cube side: four distinct corners on one side, both quad triangles facing out of it.
    for (std::size_t side = 0; side < 6; ++side)
    {
        std::array<Vec, 4> q;
        for (std::size_t k = 0; k < 4; ++k)
        {
            const Vector3 p = PrimitiveFactory::kCubeCorners[static_cast<std::size_t>(
                PrimitiveFactory::kCubeFaceCorners[4 * side + k])];
            q[k] = Vec{p.x, p.y, p.z};
        }
        // The two triangles share the diagonal q[1]-q[2] and run along it in opposite directions,
        // which gives both the same facing.
        for (const Triangle& t : {Triangle{q[0], q[1], q[2]}, Triangle{q[1], q[3], q[2]}})
        {
            const Vec n = NormalOf(t);
            const Vec centre = (t[0] + t[1] + t[2]) * (1.0 / 3.0);
            EXPECT_NEAR(n.Length(), 1.0, 1e-9) << "side " << side; // half of a unit square, twice
            EXPECT_GT(n.Dot(centre), 0.0) << "side " << side;
        }
    }
}

TEST_F(PrimitiveShapesTest, PlaneCornersAndAxes)
{
    EditableMesh* plane = Made(PrimitiveFactory::MakePlane(1.0f, 1.0f, 0, 0, PlaneAxis::PlusY));
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(Name(*plane), "Plane");
    const std::vector<Vector3> expected = {
        {-0.5f, 0.0f, -0.5f}, {-0.5f, 0.0f, 0.5f}, {0.5f, 0.0f, -0.5f}, {0.5f, 0.0f, 0.5f}};
    ASSERT_EQ(Positions(*plane), 4u);
    for (std::size_t i = 0; i < 4; ++i)
    {
        // Exact comparison works here: 0.5 has an exact float form, and -0 compares equal to 0.
        EXPECT_EQ(plane->Data().positions[i].x, expected[i].x) << i;
        EXPECT_EQ(plane->Data().positions[i].y, expected[i].y) << i;
        EXPECT_EQ(plane->Data().positions[i].z, expected[i].z) << i;
    }
    ASSERT_EQ(Faces(*plane), 1u);
    EXPECT_EQ(*plane->Data().faces[0].Indexes(), (ZuvEvovado::IndexList{0, 1, 2, 1, 3, 2}));

    // Each axis: a 4 x 2 plane of 3 x 2 quads faces its axis on every triangle, and its width and
    // height lie along the listed world axes.
    struct AxisCase
    {
        PlaneAxis axis;
        Vec facing;
        int widthAxis; // 0 x, 1 y, 2 z
        int heightAxis;
    };
    // Width and height run at right angles to the facing, and opposite axes swap the two, which
    // reverses the winding.
    const AxisCase cases[] = {
        {PlaneAxis::PlusX, {1, 0, 0}, 1, 2}, {PlaneAxis::MinusX, {-1, 0, 0}, 2, 1},
        {PlaneAxis::PlusY, {0, 1, 0}, 2, 0}, {PlaneAxis::MinusY, {0, -1, 0}, 0, 2},
        {PlaneAxis::PlusZ, {0, 0, 1}, 0, 1}, {PlaneAxis::MinusZ, {0, 0, -1}, 1, 0},
    };
    for (const AxisCase& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.axis));
        EditableMesh* model = Made(PrimitiveFactory::MakePlane(4.0f, 2.0f, 2, 1, c.axis));
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(Faces(*model), 6u);
        // Two width splits make 3 columns and one height split 2 rows: 6 quads with 4 positions
        // each.
        EXPECT_EQ(Positions(*model), 24u);
        ExpectConsistent(*model);
        for (const Triangle& t : TrianglesOf(*model))
        {
            const Vec n = NormalOf(t);
            // The dot product equals the full length only when the normal runs along the axis in
            // the same sense; a flipped triangle would give minus the length.
            EXPECT_NEAR(n.Dot(c.facing), n.Length(), 1e-9);
        }
        std::array<double, 3> low{1e9, 1e9, 1e9};
        std::array<double, 3> high{-1e9, -1e9, -1e9};
        for (const Vector3 p : model->Data().positions)
            for (int a = 0; a < 3; ++a)
            {
                const double v = a == 0 ? p.x : a == 1 ? p.y : p.z;
                low[static_cast<std::size_t>(a)] = std::min(low[static_cast<std::size_t>(a)], v);
                high[static_cast<std::size_t>(a)] = std::max(high[static_cast<std::size_t>(a)], v);
            }
        // Width 4 and height 2 differ so that swapped axes would fail.
        EXPECT_NEAR(high[static_cast<std::size_t>(c.widthAxis)] - low[static_cast<std::size_t>(c.widthAxis)],
                    4.0, 1e-6);
        EXPECT_NEAR(high[static_cast<std::size_t>(c.heightAxis)] -
                        low[static_cast<std::size_t>(c.heightAxis)],
                    2.0, 1e-6);
    }

    // The value 6 selects no axis: the counts stay those of a 2 by 2 plane, 4 * 4 = 16 positions,
    // while every position lies at the origin.
    EditableMesh* nowhere = Made(PrimitiveFactory::MakePlane(3.0f, 3.0f, 1, 1, static_cast<PlaneAxis>(6)));
    ASSERT_NE(nowhere, nullptr);
    EXPECT_EQ(Positions(*nowhere), 16u);
    for (const Vector3 p : nowhere->Data().positions)
        EXPECT_TRUE(p.x == 0.0f && p.y == 0.0f && p.z == 0.0f);

    EditableMesh* alias = Made(PrimitiveFactory::MakePlaneAlias(2.0f, 1.0f, 1, 0, PlaneAxis::MinusY));
    ASSERT_NE(alias, nullptr);
    EXPECT_EQ(Faces(*alias), 2u);
    EXPECT_EQ(Name(*alias), "Plane");

    // Both splits below zero: positive counts, no quads; the unfilled faces are dropped (logged).
    {
        LogCapture capture;
        const std::size_t before = LiveModels();
        // (-2 + 1) * (-9 + 1) * 4 = 32, so two negative factors pass the size check even though no
        // quad is filled in.
        EditableMesh* none = Made(PrimitiveFactory::MakePlane(1.0f, 1.0f, -2, -9, PlaneAxis::PlusZ));
        ASSERT_NE(none, nullptr);
        EXPECT_EQ(Positions(*none), 32u);
        EXPECT_EQ(Faces(*none), 0u);
        EXPECT_EQ(LiveModels(), before + 1);
    }
    // A split of -1 makes the column count zero, so the model is created with nothing in it and
    // nothing is raised.
    EditableMesh* empty = Made(PrimitiveFactory::MakePlane(1.0f, 1.0f, -1, 3, PlaneAxis::PlusZ));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(Faces(*empty), 0u);
    EXPECT_EQ(Positions(*empty), 0u);
}

TEST_F(PrimitiveShapesTest, PrismStandsOnTheGroundWithItsRidgeAtTheHeight)
{
    EditableMesh* prism = Made(PrimitiveFactory::MakePrism(Vector3{1.0f, 1.0f, 1.0f}));
    ASSERT_NE(prism, nullptr);
    ASSERT_EQ(Positions(*prism), 18u);
    ASSERT_EQ(Faces(*prism), 5u);
    // Triangles per face, in face order: the two single triangles are the ends and the others are
    // quads. In positions that is 3 + 4 + 3 + 4 + 4 = 18.
    const std::vector<std::size_t> triangleCounts = {1, 2, 1, 2, 2};
    for (std::size_t f = 0; f < 5; ++f)
        EXPECT_EQ(prism->Data().faces[f].Indexes()->size(), 3 * triangleCounts[f]) << f;
    EXPECT_EQ(*prism->Data().faces[0].Indexes(), (ZuvEvovado::IndexList{2, 1, 0}));
    for (const Vector3 p : prism->Data().positions)
    {
        // Heights are 0 or 1 and nothing between, so any threshold inside the range separates the
        // ridge from the base.
        if (p.y > 0.5f)
        {
            EXPECT_EQ(p.y, 1.0f);
            EXPECT_EQ(p.x, 0.0f);
        }
        else
        {
            EXPECT_EQ(p.y, 0.0f);
            EXPECT_EQ(std::fabs(p.x), 0.5f);
        }
        EXPECT_EQ(std::fabs(p.z), 0.5f);
    }
    // Each face covers exactly its own positions.
    const std::vector<std::vector<int>> own = {
        {0, 1, 2}, {3, 4, 5, 6}, {7, 8, 9}, {10, 11, 12, 13}, {14, 15, 16, 17}};
    for (std::size_t f = 0; f < 5; ++f)
    {
        std::vector<int> distinct(prism->Data().faces[f].Indexes()->begin(),
                                  prism->Data().faces[f].Indexes()->end());
        // std::unique drops adjacent repeats only, hence the sort; a quad lists 6 indexes for 4
        // positions.
        std::sort(distinct.begin(), distinct.end());
        distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
        EXPECT_EQ(distinct, own[f]) << f;
    }
}

TEST_F(PrimitiveShapesTest, CylinderSidesAreEvenAndHeldTo64)
{
    struct Case
    {
        std::int32_t sides, splits;
        std::size_t n;
    };
    // 7 sides round up to 8, 100 are cut to 64, 6 stay as they are, and 0 is accepted and gives an
    // empty model.
    for (const Case c : {Case{7, 0, 8}, Case{100, 0, 64}, Case{6, 3, 6}, Case{0, 2, 0}})
    {
        SCOPED_TRACE(c.sides);
        EditableMesh* model = Made(PrimitiveFactory::MakeCylinder(c.sides, 2.0f, 3.0f, c.splits, 5));
        ASSERT_NE(model, nullptr);
        const std::size_t rows = static_cast<std::size_t>(c.splits) + 1;
        // A side has 4 positions in each row, and the two caps together take 6 for each side: 6
        // sides with 3 splits give 96 + 36 = 132.
        EXPECT_EQ(Positions(*model), c.n * rows * 4 + 6 * c.n);
        EXPECT_EQ(Faces(*model), c.n * rows + 2 * c.n);
        ExpectConsistent(*model);
        // Side faces come first and carry the requested group; the cap faces after them have group
        // 0.
        for (std::size_t f = 0; f < Faces(*model); ++f)
            EXPECT_EQ(model->Data().faces[f].SmoothGroup(), f < c.n * rows ? 5 : 0) << f;
        for (const Vector3 p : model->Data().positions)
        {
            const float r = std::sqrt(p.x * p.x + p.z * p.z);
            // A position is on the rim or exactly at a cap's centre, the one place where r is 0.
            EXPECT_TRUE(std::fabs(r - 2.0f) < 1e-5f || r == 0.0f) << r;
            EXPECT_TRUE(p.y >= 0.0f && p.y <= 3.0f + 1e-6f) << p.y;
        }
    }
    EditableMesh* hard = Made(PrimitiveFactory::MakeCylinder(4, 1.0f, 1.0f, 0, -1));
    ASSERT_NE(hard, nullptr);
    EXPECT_EQ(hard->Data().faces[0].SmoothGroup(), -1);
    EXPECT_EQ(hard->Data().faces[0].m_ElementGroupId, -1);
    // Four sides in one row fill faces 0 to 3, so face 4 is the first cap face.
    EXPECT_EQ(hard->Data().faces[4].m_ElementGroupId, 0);
}

TEST_F(PrimitiveShapesTest, ConeAlternatesSideAndBase)
{
    EditableMesh* cone = Made(PrimitiveFactory::MakeCone(1.0f, 2.0f, 8));
    ASSERT_NE(cone, nullptr);
    // Each of the 8 sides adds a slope and a base triangle, 6 positions in all.
    EXPECT_EQ(Positions(*cone), 48u);
    ASSERT_EQ(Faces(*cone), 16u);
    // Every cone face is one triangle, so the triangle numbers below are face numbers too.
    const std::vector<Triangle> triangles = TrianglesOf(*cone);
    for (std::size_t f = 0; f < 16; ++f)
    {
        const Vec n = NormalOf(triangles[f]);
        if (f % 2 == 0)
            EXPECT_GT(n.y, 0.0) << f; // a side leans up and out
        else
            EXPECT_NEAR(n.y, -n.Length(), 1e-9) << f; // the base faces down
    }
    EditableMesh* empty = Made(PrimitiveFactory::MakeCone(1.0f, 1.0f, 0));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(Faces(*empty), 0u);
}

TEST_F(PrimitiveShapesTest, NegativeCountsFailBeforeAnyObject)
{
    // Taken before the first failing call; the closing comparison then covers the whole series.
    const std::size_t before = LiveModels();
    // The maker runs inside a lambda so that RaisedClass can catch what it raises and return the
    // class name.
    EXPECT_EQ(RaisedClass([] { (void)PrimitiveFactory::MakeCylinder(-3, 1.0f, 1.0f, 0, 0); }),
              "OverflowException");
    // -5 splits mean -4 rows, which makes the count negative although the side count is fine.
    EXPECT_EQ(RaisedClass([] { (void)PrimitiveFactory::MakeCylinder(4, 1.0f, 1.0f, -5, 0); }),
              "OverflowException");
    EXPECT_EQ(RaisedClass([] { (void)PrimitiveFactory::MakeCone(1.0f, 1.0f, -1); }), "OverflowException");
    // Here -18 sides times -17 rows is a positive 306, yet the call must still fail.
    EXPECT_EQ(RaisedClass([] { (void)PrimitiveFactory::MakeCylinder(-18, 1.0f, 1.0f, -18, 0); }),
              "OverflowException");
    EXPECT_EQ(RaisedClass([] { (void)PrimitiveFactory::MakePlane(1.0f, 1.0f, -3, 0, PlaneAxis::PlusY); }),
              "OverflowException");
    // Positions the coincidence test cannot round (not a number, or beyond its range) fail before
    // the object is made rather than leaving a half-built one behind.
    EXPECT_EQ(RaisedClass([] { (void)PrimitiveFactory::MakeCone(std::nanf(""), 1.0f, 4); }),
              "OverflowException");
    EXPECT_EQ(RaisedClass(
                  [] {
                      (void)PrimitiveFactory::MakePrism(Vector3{3e9f, 1.0f, 1.0f});
                  }),
              "OverflowException");
    EXPECT_EQ(RaisedClass(
                  [] {
                      (void)PrimitiveFactory::MakeCube(Vector3{1.0f, std::nanf(""), 1.0f});
                  }),
              "OverflowException");
    EXPECT_EQ(RaisedClass([] { (void)PrimitiveFactory::MakeDoorway(3e9f, 1.0f, 1.0f, 1.0f, 1.0f); }),
              "OverflowException");
    EXPECT_EQ(RaisedClass([] { (void)PrimitiveFactory::MakeGeodesicSphere(std::nanf(""), 1, false, false); }),
              "OverflowException");
    // Welded, the grouping's own rounding is the check.
    EXPECT_EQ(RaisedClass([] { (void)PrimitiveFactory::MakeGeodesicSphere(std::nanf(""), 1, true, false); }),
              "OverflowException");
    EXPECT_EQ(RaisedClass([] { (void)PrimitiveFactory::MakeGeodesicSphere(3e9f, 0, true, false); }),
              "OverflowException");
    // Ten sides over -1 rows: the arrays are long enough to allocate but shorter than the caps.
    EXPECT_EQ(RaisedClass([] { (void)PrimitiveFactory::MakeCylinder(10, 1.0f, 1.0f, -2, 0); }),
              "IndexOutOfRangeException");
    EXPECT_EQ(LiveModels(), before);
}

TEST_F(PrimitiveShapesTest, GeodesicSphereCountsRadiusAndGroups)
{
    EditableMesh* welded = Made(PrimitiveFactory::MakeGeodesicSphere(0.5f, 2, true, false));
    ASSERT_NE(welded, nullptr);
    EXPECT_EQ(Name(*welded), "Sphere");
    // Two refinements split each of the 20 faces into 16, giving 320 faces and 960 unshared
    // positions. Welding groups them into the 10 * 16 + 2 = 162 corners of the sphere.
    EXPECT_EQ(Positions(*welded), 960u);
    EXPECT_EQ(Faces(*welded), 320u);
    EXPECT_EQ(welded->Data().positionGroups.size(), 162u);
    // The squares are summed in double so that the check adds no float rounding of its own.
    for (const Vector3 p : welded->Data().positions)
        EXPECT_NEAR(std::sqrt(double(p.x) * p.x + double(p.y) * p.y + double(p.z) * p.z), 0.5, 1e-6);
    for (const MeshFace& face : welded->Data().faces)
    {
        // With the last argument false the faces use unit fitting; the sphere made with true,
        // further down, keeps its coordinates as manual ones.
        EXPECT_EQ(face.UvSettings().fitMode, ZuvEvovado::UVFitMode::FitUnit);
        EXPECT_FALSE(face.m_UvIsManual);
    }

    // Smoothed across the welded groups, every normal is its position's direction: the smoothed
    // normal averages the faces about a corner, which leans off the radius by less than the faces'
    // own spread, shrinking as the sphere is refined.
    struct SmoothCase
    {
        std::int32_t refinements;
        double tolerance;
    };
    for (const SmoothCase c : {SmoothCase{2, 2e-2}, SmoothCase{4, 6e-3}})
    {
        // The sphere already checked serves the first case; the second has 20 * 256 = 5120 faces.
        EditableMesh* sphere =
            c.refinements == 2 ? welded
                               : Made(PrimitiveFactory::MakeGeodesicSphere(0.5f, c.refinements, true, false));
        ASSERT_NE(sphere, nullptr);
        std::vector<MeshFace*> all;
        for (MeshFace& face : sphere->Data().faces)
            all.push_back(&face);
        ZuvEvovado::SmoothGrouping::SmoothFacesByAngle(*sphere, all, 60.0f, nullptr);
        // With a 60 degree limit the whole sphere falls into one smoothing group, numbered above
        // 0.
        for (const MeshFace* face : all)
            EXPECT_EQ(face->SmoothGroup(), all.front()->SmoothGroup());
        EXPECT_GT(all.front()->SmoothGroup(), 0);
        // The order counts: the groups are set first, then the engine mesh is rebuilt and filled,
        // so the normals read back are the smoothed ones.
        ZuvEvovado::ModelledMesh::BuildEngineMesh(*sphere);
        ZuvEvovado::ModelledMesh::UpdateMeshData(*sphere, ZuvEvovado::MeshDataSteps::AllSteps);
        const std::vector<Vector3> normals =
            VectorOf<Vector3>(ZuvEvovado::ModelledMesh::GetMesh(*sphere)->get_normals());
        ASSERT_EQ(normals.size(), Positions(*sphere));
        double worst = 0;
        for (std::size_t i = 0; i < normals.size(); ++i)
        {
            // The sphere is centred on the origin, so a position's direction is the true normal
            // there.
            const Vector3 expected = sphere->Data().positions[i].get_normalized();
            worst = std::max({worst, std::fabs(double(normals[i].x) - expected.x),
                              std::fabs(double(normals[i].y) - expected.y),
                              std::fabs(double(normals[i].z) - expected.z)});
        }
        EXPECT_LT(worst, c.tolerance) << c.refinements;
        // And each equals the normalised sum of the unit normals of the faces about its corner,
        // found by hand over the welded groups.
        std::vector<Vec> sums(normals.size());
        // Brute force: each group scans all faces, and a face counts once if at least one of its
        // indexes is in the group.
        for (const ZuvEvovado::SharedVertexGroup& group : sphere->Data().positionGroups)
        {
            Vec sum;
            const auto members = group.Indices();
            for (const MeshFace* face : all)
            {
                const ZuvEvovado::IndexList& ix = *face->Indexes();
                if (std::none_of(ix.begin(), ix.end(),
                                 [&](std::int32_t i)
                                 { return std::find(members.begin(), members.end(), i) != members.end(); }))
                    continue;
                Triangle t;
                for (std::size_t k = 0; k < 3; ++k)
                {
                    const Vector3 q = sphere->Data().positions[static_cast<std::size_t>(ix[k])];
                    t[k] = Vec{q.x, q.y, q.z};
                }
                const Vec n = NormalOf(t);
                // Dividing by the length gives each face equal weight, whatever its area.
                sum = sum + n * (1.0 / n.Length());
            }
            for (const std::int32_t i : members)
                sums[static_cast<std::size_t>(i)] = sum * (1.0 / sum.Length());
        }
        double byHand = 0;
        for (std::size_t i = 0; i < normals.size(); ++i)
            byHand = std::max({byHand, std::fabs(double(normals[i].x) - sums[i].x),
                               std::fabs(double(normals[i].y) - sums[i].y),
                               std::fabs(double(normals[i].z) - sums[i].z)});
        // Much tighter than the tolerance against the radius, because this compares the same
        // averaging rather than an ideal sphere.
        EXPECT_LT(byHand, 1e-5) << c.refinements;
    }

    EditableMesh* loose = Made(PrimitiveFactory::MakeGeodesicSphere(2.0f, 1, false, true));
    ASSERT_NE(loose, nullptr);
    // One refinement gives 80 faces and 240 positions; unwelded, each position is a group of its
    // own.
    ASSERT_EQ(loose->Data().positionGroups.size(), 240u);
    for (std::size_t i = 0; i < 240; ++i)
    {
        const auto indices = loose->Data().positionGroups[i].Indices();
        EXPECT_EQ(ZuvEvovado::IndexList(indices.begin(), indices.end()),
                  (ZuvEvovado::IndexList{static_cast<std::int32_t>(i)}));
    }
    for (const MeshFace& face : loose->Data().faces)
    {
        EXPECT_EQ(face.UvSettings().fitMode, ZuvEvovado::UVFitMode::Keep);
        EXPECT_TRUE(face.m_UvIsManual);
    }
    // A negative refinement count is treated as none and leaves the 20 base faces.
    EditableMesh* unrefined = Made(PrimitiveFactory::MakeGeodesicSphere(1.0f, -2, true, true));
    ASSERT_NE(unrefined, nullptr);
    EXPECT_EQ(Faces(*unrefined), 20u);
}

TEST_F(PrimitiveShapesTest, SubdivisionKeepsCornersAndPushesMidpointsOut)
{
    const std::vector<Vector3> triangle = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const std::vector<Vector3> split = PrimitiveFactory::SubdivideSphereTriangles(triangle, 1.0f);
    // One triangle becomes four, 12 corners in all. The original corners are found at 0, 4 and 11,
    // and two of the midpoints at 1 and 5.
    ASSERT_EQ(split.size(), 12u);
    // The midpoint of (1, 0, 0) and (0, 1, 0) is (0.5, 0.5, 0); scaled out to radius 1, both
    // components become 1 / sqrt(2), about 0.7071.
    const float h = 1.0f / std::sqrt(2.0f);
    EXPECT_EQ(split[0].x, 1.0f);
    EXPECT_EQ(split[4].y, 1.0f);
    EXPECT_EQ(split[11].z, 1.0f);
    EXPECT_NEAR(split[1].x, h, 1e-6);
    EXPECT_NEAR(split[1].y, h, 1e-6);
    EXPECT_NEAR(split[5].y, h, 1e-6);
    EXPECT_NEAR(split[5].z, h, 1e-6);
    // A degenerate pair (opposite corners) normalises to the zero vector.
    const std::vector<Vector3> opposite = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}};
    const std::vector<Vector3> flat = PrimitiveFactory::SubdivideSphereTriangles(opposite, 3.0f);
    // The midpoint is the origin itself, so scaling to radius 3 must leave zero and not a NaN from
    // a zero length.
    EXPECT_EQ(flat[1].x, 0.0f);
    EXPECT_EQ(flat[1].y, 0.0f);
    EXPECT_EQ(flat[1].z, 0.0f);
}

TEST_F(PrimitiveShapesTest, TorusCountsAndClamps)
{
    struct Case
    {
        std::int32_t cross, sweep;
        std::size_t e, m;
    };
    // Both counts gain one point for the closing position: 12 and 16 give 13 and 17.
    // Cross-sections below 3 sides are raised to 3, and the sweep is held between 4 and 128
    // points.
    for (const Case c : {Case{12, 16, 13, 17}, Case{1, 3, 4, 4}, Case{3, 500, 4, 128}, Case{-9, 0, 4, 4}})
    {
        SCOPED_TRACE(c.cross);
        // The smooth flag follows the cross count, so the first case runs smooth (group 1) and the
        // others hard (group -1).
        EditableMesh* torus = Made(
            PrimitiveFactory::MakeTorus(c.cross, c.sweep, 1.0f, 0.25f, c.cross > 5, 360.0f, 360.0f, false));
        ASSERT_NE(torus, nullptr);
        EXPECT_EQ(Name(*torus), "Torus");
        // For 13 and 17 points: 16 ring segments of 12 quads, 192 faces with 4 positions each, 768
        // in all.
        EXPECT_EQ(Positions(*torus), 2 * (c.m - 1) * (2 * c.e - 2));
        EXPECT_EQ(Faces(*torus), (c.m - 1) * (c.e - 1));
        ExpectConsistent(*torus);
        for (const MeshFace& face : torus->Data().faces)
            EXPECT_EQ(face.SmoothGroup(), c.cross > 5 ? 1 : -1);
    }
    // The cross-section's centre lies R - t from the axis; a tube wider than the torus is held to
    // R - 0.001.
    for (const float tube : {0.25f, 5.0f})
    {
        EditableMesh* torus =
            Made(PrimitiveFactory::MakeTorus(16, 8, 2.0f, tube, true, 360.0f, 360.0f, true));
        ASSERT_NE(torus, nullptr);
        // A tube of 5 is cut to 1.999, which puts the section's centre at x = 0.001.
        const float t = std::min(tube, 2.0f - 0.001f);
        // The first ring lies in the XY plane.
        for (std::size_t i = 0; i < 2 * 17 - 2; ++i)
        {
            const Vector3 p = torus->Data().positions[i];
            EXPECT_EQ(p.z, 0.0f);
            const double d = double(p.x) - (2.0 - t);
            EXPECT_NEAR(std::sqrt(d * d + double(p.y) * p.y), t, 1e-4);
        }
        EXPECT_TRUE(torus->Data().faces[0].m_UvIsManual);
    }
    // Half a sweep ends at -X (rotation about +Y by 180 degrees).
    EditableMesh* half = Made(PrimitiveFactory::MakeTorus(8, 4, 1.0f, 0.2f, false, 180.0f, 360.0f, false));
    ASSERT_NE(half, nullptr);
    const Vector3 last = half->Data().positions.back();
    // The section's centre lies at x = -0.8 after the half turn, so the ring spans -1 to -0.6 and
    // -0.5 leaves room for rounding.
    EXPECT_LT(last.x, -0.5f);
    EXPECT_NEAR(last.z, 0.0f, 1e-5);
}

TEST_F(PrimitiveShapesTest, TorusRingRepeatsInnerPoints)
{
    const std::vector<Vector3> ring =
        PrimitiveFactory::MakeTorusRing(4, 1.0f, 180.0f, RazezAraruz::Quaternion::get_identity(), 3.0f);
    ASSERT_EQ(ring.size(), 6u);
    // Four points over 180 degrees stand 60 apart, so 3 + cos gives 4, 3.5, 2.5 and 2; the inner
    // two appear twice because neighbouring segments each hold their own.
    const float xs[] = {4.0f, 3.5f, 3.5f, 2.5f, 2.5f, 2.0f};
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_NEAR(ring[i].x, xs[i], 1e-5) << i;
    EXPECT_EQ(ring[1].y, ring[2].y);
    EXPECT_EQ(ring[3].y, ring[4].y);
}
} // namespace
} // namespace zuvevovadotests
