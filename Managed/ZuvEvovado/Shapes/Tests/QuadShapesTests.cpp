// The quad-list shapes, the cube, the shape dispatch and both stairs on the engine: counts against
// the builders' formulas, the stated facings face by face, outward winding by rays on the closed
// ones, and the stairs' groups and walls.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Managed/ZuvEvovado/Model/Tests/ModelTestSupport.h"
#include "Managed/ZuvEvovado/Records/Tests/RecordsTestSupport.h"
#include "Managed/ZuvEvovado/Shapes/PrimitiveFactory.h"
#include "Managed/ZuvEvovado/Shapes/Tests/ShapeTestSupport.h"
#include "Tests/Engine/WarmUpRun.h"

namespace zuvevovadotests
{
namespace
{
using ZuvEvovado::EditableMesh;
using ZuvEvovado::MeshFace;
using ZuvEvovado::PrimitiveFactory;
using ZuvEvovado::ShapeType;

// The initializer runs before main, so the physics module is registered with the test engine
// before a test body starts. The constant exists only for that side effect, which is why it is
// marked maybe_unused.
[[maybe_unused]] const bool g_PhysicsLoaded =
    enginetests::AddTestAssembly(RazezAraruz::kPhysicsModuleFileName);

// Tests build a model through Made, then read positions and faces straight from Data(). The facing
// helpers turn faces back into triangles, so they check the index order as well as the positions.
class StairsAndQuadShapesTest : public ModelFixture
{
protected:
    // Uses EXPECT because gtest's ASSERT macros need a function that returns void. A null
    // therefore comes back to the caller, and each test repeats the check with ASSERT_NE before it
    // dereferences.
    EditableMesh* Made(EditableMesh* model)
    {
        EXPECT_NE(model, nullptr);
        return Keep(model);
    }
    static std::size_t Positions(EditableMesh& m) { return m.Data().positions.size(); }
    static std::size_t Faces(EditableMesh& m) { return m.Data().faces.size(); }
    static std::string Name(EditableMesh& m) { return NameOf(m.get_gameObject()); }
    static std::vector<Triangle> FaceTriangles(EditableMesh& m, std::size_t face)
    {
        std::vector<Triangle> out;
        const ZuvEvovado::IndexList& ix = *m.Data().faces.at(face).Indexes();
        // Every three indexes make one triangle, so a quad's six give two. Writing the bound as i
        // + 2 < size keeps an empty list from wrapping the unsigned subtraction, and drops a
        // trailing one or two indexes.
        for (std::size_t i = 0; i + 2 < ix.size(); i += 3)
        {
            Triangle t;
            for (std::size_t k = 0; k < 3; ++k)
            {
                // A negative index becomes a huge value in the cast, so at() throws instead of
                // reading outside the list.
                const Vector3 p = m.Data().positions.at(static_cast<std::size_t>(ix[i + k]));
                t[k] = Vec{p.x, p.y, p.z};
            }
            out.push_back(t);
        }
        return out;
    }
    // Every non-degenerate triangle of the face points along `axis`.
    static void ExpectFacing(EditableMesh& m, std::size_t face, Vec axis)
    {
        // The axis must have unit length, since the quotient below is then the cosine of the angle
        // between normal and axis. A tolerance of 1e-5 allows about a quarter of a degree. A face
        // without triangles passes unchecked, so callers also check the face counts.
        for (const Triangle& t : FaceTriangles(m, face))
        {
            const Vec n = NormalOf(t);
            // A triangle with no area has no direction, and dividing by its length would give a
            // meaningless cosine.
            if (n.Length() < 1e-9)
                continue;
            EXPECT_NEAR(n.Dot(axis) / n.Length(), 1.0, 1e-5) << "face " << face;
        }
    }
    static void ExpectClosedAndOutward(EditableMesh& m)
    {
        const std::vector<Triangle> triangles = TrianglesOf(m);
        ASSERT_FALSE(triangles.empty());
        // A positive total volume shows that the surface as a whole is wound outward. It could
        // stay positive with a few flipped triangles, so the ray check after it looks for those
        // one by one.
        EXPECT_GT(SignedVolume(triangles), 0.0) << Name(m);
        const std::vector<std::size_t> inward = InwardTriangles(triangles);
        EXPECT_TRUE(inward.empty()) << Name(m) << ": " << inward.size() << " triangles face inward, first "
                                    << (inward.empty() ? 0 : inward.front());
    }
};

class StairsAndQuadShapesWarmUp : public enginetests::WarmUpRun<StairsAndQuadShapesTest>
{
protected:
    // Runs one call of each kind the tests rely on: the dispatch, stairs with walls, the live
    // model count and a raised managed exception.
    void Exercise() override
    {
        (void)Keep(PrimitiveFactory::MakeShape(ShapeType::Cube));
        (void)Keep(PrimitiveFactory::MakeStairs(Vector3{1, 1, 1}, 2, true));
        (void)LiveModels();
        (void)RaisedClass([] { (void)PrimitiveFactory::MakeStairs(Vector3{1, 1, 1}, -1, false); });
    }
};
void WarmUpStairsAndQuadShapes()
{
    StairsAndQuadShapesWarmUp warm;
    warm.Run();
}
// Registered during static initialization. Within one source file this runs in order of
// definition, so the physics module above has been added by then.
[[maybe_unused]] const bool g_StairsWarmUpAdded = enginetests::AddTestWarmUp(&WarmUpStairsAndQuadShapes);

TEST_F(StairsAndQuadShapesTest, ClosedShapesFaceOutwardByRays)
{
    struct Case
    {
        const char* label;
        // Holding a callable delays the build until the loop runs it, so a failure inside the
        // builder is reported under the label of its own case.
        std::function<EditableMesh*()> make;
    };
    const std::vector<Case> cases = {
        {"cube",
         [] {
             return PrimitiveFactory::MakeCube(Vector3{2.0f, 1.0f, 1.0f});
         }},
        {"tube", [] { return PrimitiveFactory::MakeTube(1.0f, 2.0f, 0.25f, 8, 2); }},
        {"arch", []
         { return PrimitiveFactory::MakeArch(180.0f, 2.0f, 1.0f, 1.0f, 9, true, true, true, true, true); }},
        {"stairs",
         [] {
             return PrimitiveFactory::MakeStairs(Vector3{2.0f, 2.5f, 4.0f}, 6, true);
         }},
        {"one step",
         [] {
             return PrimitiveFactory::MakeStairs(Vector3{1.0f, 1.0f, 1.0f}, 1, true);
         }},
        {"curved stairs",
         [] { return PrimitiveFactory::MakeCurvedStairs(2.0f, 2.5f, 2.0f, 180.0f, 8, true); }},
        {"mirrored curved stairs",
         [] { return PrimitiveFactory::MakeCurvedStairs(1.0f, 1.0f, 1.0f, -90.0f, 4, true); }},
        {"stair run", [] { return PrimitiveFactory::MakeStairRun(4, 2.0f, 2.0f, 3.0f, true, true, false); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        EditableMesh* model = Made(c.make());
        ASSERT_NE(model, nullptr);
        ExpectClosedAndOutward(*model);
    }
}

TEST_F(StairsAndQuadShapesTest, QuadListCounts)
{
    EditableMesh* door = Made(PrimitiveFactory::MakeDoorway(3.0f, 2.5f, 0.5f, 0.75f, 1.0f));
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(Name(*door), "Door");
    // Four positions for each of the 13 faces: five towards +Z, five towards -Z and three lining
    // the opening. There are no outer side or top faces, so the door can't join the closed shapes
    // above.
    EXPECT_EQ(Positions(*door), 52u);
    EXPECT_EQ(Faces(*door), 13u);
    for (std::size_t f = 0; f < 5; ++f)
        ExpectFacing(*door, f, {0, 0, 1});
    for (std::size_t f = 5; f < 10; ++f)
        ExpectFacing(*door, f, {0, 0, -1});
    ExpectFacing(*door, 10, {0, -1, 0});
    // The jamb at the larger x faces -X and the other faces +X, so both look into the opening.
    ExpectFacing(*door, 11, {-1, 0, 0});
    ExpectFacing(*door, 12, {1, 0, 0});
    // The opening: 1.5 wide and 2 high.
    const auto lintel = FaceTriangles(*door, 10);
    // Height 2.5 less 0.5 above the opening gives 2.0. The width below is 3.0 less two legs of
    // 0.75, which is 1.5.
    EXPECT_NEAR(lintel[0][0].y, 2.0, 1e-6);
    const auto right = FaceTriangles(*door, 11);
    const auto left = FaceTriangles(*door, 12);
    EXPECT_NEAR(right[0][0].x - left[0][0].x, 1.5, 1e-6);

    EditableMesh* tube = Made(PrimitiveFactory::MakeTube(1.0f, 2.0f, 0.25f, 8, 2));
    ASSERT_NE(tube, nullptr);
    EXPECT_EQ(Name(*tube), "Pipe");
    EXPECT_EQ(Faces(*tube), 64u);

    EditableMesh* arch =
        Made(PrimitiveFactory::MakeArch(180.0f, 2.0f, 1.0f, 1.0f, 9, true, true, true, true, true));
    ASSERT_NE(arch, nullptr);
    EXPECT_EQ(Name(*arch), "Arch");
    // Nine points bound eight segments: 8 outer, 8 inner and 2 caps make 18, and 8 far with 8 near
    // sides bring it to 34.
    EXPECT_EQ(Faces(*arch), 34u);
    // First pass (outer, inner, caps) before every far and near side.
    for (std::size_t f = 18; f < 34; ++f)
        ExpectFacing(*arch, f, f % 2 == 0 ? Vec{0, 0, 1} : Vec{0, 0, -1});
    EditableMesh* ring =
        Made(PrimitiveFactory::MakeArch(360.0f, 2.0f, 1.0f, 1.0f, 9, true, true, true, true, true));
    ASSERT_NE(ring, nullptr);
    // A full circle has no open ends, so the two caps drop out: 34 - 2 = 32.
    EXPECT_EQ(Faces(*ring), 32u);
    // One point or none bounds no segment. The builder must still return a model, only an empty
    // one, whereas a negative count raises, as checked at the end of this test.
    for (const std::int32_t points : {1, 0})
    {
        EditableMesh* none =
            Made(PrimitiveFactory::MakeArch(90.0f, 2.0f, 1.0f, 1.0f, points, true, true, true, true, true));
        ASSERT_NE(none, nullptr);
        EXPECT_EQ(Faces(*none), 0u);
    }

    EditableMesh* treads = Made(PrimitiveFactory::MakeStairRun(5, 1.0f, 1.0f, 2.0f, true, false, true));
    ASSERT_NE(treads, nullptr);
    EXPECT_EQ(Name(*treads), "Stair Run");
    ASSERT_EQ(Faces(*treads), 10u);
    // Each step adds its riser and then its tread, so even faces look towards -Z and odd ones up.
    for (std::size_t f = 0; f < 10; ++f)
        ExpectFacing(*treads, f, f % 2 == 0 ? Vec{0, 0, -1} : Vec{0, 1, 0});
    EditableMesh* grounded = Made(PrimitiveFactory::MakeStairRun(3, 1.0f, 3.0f, 3.0f, true, true, false));
    ASSERT_NE(grounded, nullptr);
    // Four faces a step (riser, tread, two sides) and one back wall: 3 * 4 + 1 = 13. The sides of
    // step 1, for example, are faces 6 and 7.
    EXPECT_EQ(Faces(*grounded), 13u);
    for (std::size_t step = 0; step < 3; ++step)
        for (const std::size_t f : {4 * step + 2, 4 * step + 3})
        {
            // Starting far above the model makes a side without triangles fail the check for 0
            // instead of passing it.
            double low = 1e9;
            for (const Triangle& t : FaceTriangles(*grounded, f))
                for (const Vec& p : t)
                    low = std::min(low, p.y);
            EXPECT_EQ(low, 0.0) << f;
        }
    ExpectFacing(*grounded, 12, {0, 0, 1});

    EXPECT_EQ(RaisedClass([] { (void)PrimitiveFactory::MakeTube(1.0f, 1.0f, 0.1f, -2, 0); }),
              "OverflowException");
    EXPECT_EQ(
        RaisedClass(
            []
            { (void)PrimitiveFactory::MakeArch(90.0f, 1.0f, 0.1f, 1.0f, -4, true, true, true, true, true); }),
        "OverflowException");
}

TEST_F(StairsAndQuadShapesTest, ShapeDispatchNamesEveryType)
{
    // Pairs of a type's number and its face count. 13 and -4 lie outside the named types and are
    // expected to give the six faces of a cube.
    const std::vector<std::pair<std::int32_t, std::size_t>> expectedFaces = {
        {0, 6},  {1, 35}, {2, 47},  {3, 5},    {4, 40},   {5, 36}, {6, 13}, {7, 64},
        {8, 16}, {9, 1},  {10, 34}, {11, 320}, {12, 192}, {13, 6}, {-4, 6}};
    // Indexed by the type's number, so the order must follow the numbering from 0 to 12.
    const char* names[] = {"Cube", "Stairs", "CurvedStairs", "Prism", "Cylinder", "Plane", "Doorway",
                           "Tube", "Cone",   "Quad",         "Arch",  "Sphere",   "Torus"};
    for (const auto& [type, faces] : expectedFaces)
    {
        SCOPED_TRACE(type);
        EditableMesh* model = Made(PrimitiveFactory::MakeShape(static_cast<ShapeType>(type)));
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(Faces(*model), faces);
        // The dispatch names the object after the type, which can differ from the builder's own
        // name: type 6 gives "Doorway" where MakeDoorway gives "Door", and type 7 "Tube" where
        // MakeTube gives "Pipe". An unnamed value appears as its number, such as "-4".
        EXPECT_EQ(Name(*model), type >= 0 && type <= 12 ? std::string(names[type]) : std::to_string(type));
    }
}

TEST_F(StairsAndQuadShapesTest, CubeSpansItsSize)
{
    EditableMesh* cube = Made(PrimitiveFactory::MakeCube(Vector3{2.0f, 1.0f, 1.0f}));
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(Name(*cube), "Cube");
    // Four positions for each of six faces, so faces don't share corners.
    EXPECT_EQ(Positions(*cube), 24u);
    EXPECT_EQ(Faces(*cube), 6u);
    // The cube is centred on the origin, so each coordinate is half the size: 1 for the width of
    // 2, and 0.5 for the others. These halves are exact in floating point, which allows plain
    // equality.
    for (const Vector3 p : cube->Data().positions)
    {
        EXPECT_EQ(std::fabs(p.x), 1.0f);
        EXPECT_EQ(std::fabs(p.y), 0.5f);
        EXPECT_EQ(std::fabs(p.z), 0.5f);
    }
}

TEST_F(StairsAndQuadShapesTest, StairsCountsGroupsAndBack)
{
    struct Case
    {
        std::int32_t steps;
        bool sides;
        std::size_t positions, faces;
    };
    // Six steps take 12 quads, 48 positions. Each side adds 6 quads and 5 triangles, 39 positions,
    // and the back adds 4: 48 + 78 + 4 = 130 positions and 12 + 22 + 1 = 35 faces. The first step
    // has no triangle.
    for (const Case c : {Case{6, true, 130, 35}, Case{6, false, 48, 12}, Case{1, true, 8 + 8 + 4, 2 + 2 + 1},
                         Case{0, false, 0, 0}})
    {
        SCOPED_TRACE(c.steps);
        EditableMesh* stairs =
            Made(PrimitiveFactory::MakeStairs(Vector3{2.0f, 2.5f, 4.0f}, c.steps, c.sides));
        ASSERT_NE(stairs, nullptr);
        EXPECT_EQ(Name(*stairs), "Stairs");
        EXPECT_EQ(Positions(*stairs), c.positions);
        EXPECT_EQ(Faces(*stairs), c.faces);
        const std::size_t stepFaces = 2 * static_cast<std::size_t>(c.steps);
        for (std::size_t f = 0; f < stepFaces; ++f)
        {
            ExpectFacing(*stairs, f, f % 2 == 0 ? Vec{0, 0, -1} : Vec{0, 1, 0});
            EXPECT_EQ(stairs->Data().faces[f].m_TextureGroupId, -1);
        }
        // Without sides there is no back wall either. Leaving here also keeps the zero-step case
        // away from the unsigned 2 * steps - 1, which would wrap.
        if (!c.sides)
            continue;
        const std::size_t perSide = 2 * static_cast<std::size_t>(c.steps) - 1;
        // With six steps the first side is faces 12 to 22, the second 23 to 33, and the back is
        // 34.
        for (std::size_t f = stepFaces; f < stepFaces + 2 * perSide; ++f)
        {
            const bool first = f < stepFaces + perSide;
            EXPECT_EQ(stairs->Data().faces[f].m_TextureGroupId, first ? 1 : 2) << f;
            ExpectFacing(*stairs, f, first ? Vec{-1, 0, 0} : Vec{1, 0, 0});
        }
        const std::size_t back = Faces(*stairs) - 1;
        EXPECT_EQ(stairs->Data().faces[back].m_TextureGroupId, -1);
        ExpectFacing(*stairs, back, {0, 0, 1});
        for (const Triangle& t : FaceTriangles(*stairs, back))
            for (const Vec& p : t)
            {
                // The back is one wall at the full depth, touching only the ground and the top
                // height, not divided by step.
                EXPECT_EQ(p.z, 4.0);
                EXPECT_TRUE(p.y == 0.0 || p.y == 2.5);
            }
    }
    // One step: each side a single quad from the ground to the step's top.
    EditableMesh* one = Made(PrimitiveFactory::MakeStairs(Vector3{1.0f, 2.0f, 1.0f}, 1, true));
    ASSERT_NE(one, nullptr);
    for (const std::size_t f : {2u, 3u})
    {
        // Six indexes are two triangles, so the side is a quad. With one step, faces 0 and 1 are
        // riser and tread, and 2 and 3 the sides.
        ASSERT_EQ(one->Data().faces[f].Indexes()->size(), 6u);
        double high = 0;
        for (const Triangle& t : FaceTriangles(*one, f))
            for (const Vec& p : t)
                high = std::max(high, p.y);
        EXPECT_EQ(high, 2.0);
    }
    // Taken before the raising calls, so the comparison at the end shows that a failed build
    // leaves no model behind. Zero steps raise here because sides are asked for; without sides the
    // same count gave an empty model above.
    const std::size_t before = LiveModels();
    EXPECT_EQ(RaisedClass(
                  [] {
                      (void)PrimitiveFactory::MakeStairs(Vector3{1, 1, 1}, 0, true);
                  }),
              "OverflowException");
    EXPECT_EQ(RaisedClass(
                  [] {
                      (void)PrimitiveFactory::MakeStairs(Vector3{1, 1, 1}, -2, false);
                  }),
              "OverflowException");
    EXPECT_EQ(RaisedClass([] { (void)PrimitiveFactory::MakeCurvedStairs(1, 1, 1, 90, 0, true); }),
              "OverflowException");
    EXPECT_EQ(LiveModels(), before);
}

TEST_F(StairsAndQuadShapesTest, CurvedStairsCountsWallsAndTreads)
{
    EditableMesh* stairs = Made(PrimitiveFactory::MakeCurvedStairs(2.0f, 2.5f, 2.0f, 180.0f, 8, true));
    ASSERT_NE(stairs, nullptr);
    EXPECT_EQ(Name(*stairs), "Stairs");
    // The steps take 16 * 4 = 64 positions, each wall 8 quads and 7 triangles, 53 in all, and the
    // end wall 4: 64 + 106 + 4 = 174. Faces add up likewise: 16 + 30 + 1 = 47.
    EXPECT_EQ(Positions(*stairs), 174u);
    ASSERT_EQ(Faces(*stairs), 47u);
    const auto& faces = stairs->Data().faces;
    // Each of the 8 steps sweeps 22.5 degrees. The first tread's texture is turned back by half of
    // that, and 360 - 11.25 = 348.75.
    EXPECT_NEAR(faces[1].UvSettings().rotation, 348.75f, 1e-3f);
    for (std::size_t f = 0; f < 16; ++f)
    {
        EXPECT_EQ(faces[f].m_TextureGroupId, -1);
        EXPECT_EQ(faces[f].SmoothGroup(), 0);
        // Treads all look up, but risers turn with the sweep, so of those only the first has its
        // direction checked, after the loop.
        if (f % 2 == 1)
            ExpectFacing(*stairs, f, {0, 1, 0});
    }
    ExpectFacing(*stairs, 0, {0, 0, -1});
    // Inner wall faces 16 ... 30, outer 31 ... 45: step i's quad at 2i - 1 (step 0's at 0), its
    // triangle after it.
    for (std::size_t m = 0; m < 2; ++m)
    {
        const std::size_t first = 16 + 15 * m;
        // The first step's wall quad stays ungrouped, while later steps pair their quad and
        // triangle in one group: 1 to 7 on the inner wall and 9 to 15 on the outer.
        EXPECT_EQ(faces[first].m_TextureGroupId, -1);
        for (std::size_t i = 1; i < 8; ++i)
        {
            const std::size_t quad = first + 2 * i - 1;
            EXPECT_EQ(faces[quad].m_TextureGroupId, static_cast<std::int32_t>(8 * m + i)) << quad;
            EXPECT_EQ(faces[quad + 1].m_TextureGroupId, static_cast<std::int32_t>(8 * m + i)) << quad;
        }
        for (std::size_t f = first; f < first + 15; ++f)
        {
            EXPECT_EQ(faces[f].SmoothGroup(), static_cast<std::int32_t>(m + 1));
            for (const Triangle& t : FaceTriangles(*stairs, f))
            {
                const Vec n = NormalOf(t);
                const Vec c = (t[0] + t[1] + t[2]) * (1.0 / 3.0);
                // The stairs curve around the Y axis, so a triangle's centre, with y ignored,
                // gives the direction away from it. The outer wall's normals must agree with that
                // direction and the inner wall's must oppose it.
                const double radial = n.x * c.x + n.z * c.z;
                EXPECT_TRUE(m == 1 ? radial > 0 : radial < 0) << f;
            }
        }
    }
    EXPECT_EQ(faces[31 + 2 * 3 - 1].m_TextureGroupId, 11);
    // The end wall at 180 degrees: along +X from radius 2 to 4, facing away from the steps (which
    // sweep through z > 0).
    ExpectFacing(*stairs, 46, {0, 0, -1});
    for (const Triangle& t : FaceTriangles(*stairs, 46))
        for (const Vec& p : t)
        {
            EXPECT_GE(p.x, 2.0 - 1e-5);
            EXPECT_LE(p.x, 4.0 + 1e-5);
            EXPECT_NEAR(p.z, 0.0, 1e-5);
        }

    // No inner edge: seven positions a step, triangle treads, the outer wall only.
    EditableMesh* solid = Made(PrimitiveFactory::MakeCurvedStairs(2.0f, 2.0f, 0.0f, 90.0f, 5, true));
    ASSERT_NE(solid, nullptr);
    // A riser of 4 and a triangular tread of 3 make seven a step. The outer wall also takes 4 + 3
    // a step, less the triangle the first step lacks, and the end wall takes 4: 35 + 32 + 4 = 71.
    EXPECT_EQ(Positions(*solid), 7u * 5 + (7u * 5 - 3) + 4);
    EXPECT_EQ(Faces(*solid), 10u + 9u + 1u);
    EXPECT_EQ(solid->Data().faces[1].Indexes()->size(), 3u);
    // The first wall face follows directly after the ten step faces and keeps the outer wall's
    // smoothing group of 2, even though no inner wall comes before it.
    EXPECT_EQ(solid->Data().faces[10].SmoothGroup(), 2);

    // A negative sweep mirrors x and reverses every face.
    EditableMesh* plain = Made(PrimitiveFactory::MakeCurvedStairs(1.0f, 1.0f, 1.0f, 90.0f, 4, true));
    EditableMesh* mirrored = Made(PrimitiveFactory::MakeCurvedStairs(1.0f, 1.0f, 1.0f, -90.0f, 4, true));
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(mirrored, nullptr);
    // Equal counts must hold first, because the loop indexes both lists with the same number.
    ASSERT_EQ(Positions(*plain), Positions(*mirrored));
    for (std::size_t i = 0; i < Positions(*plain); ++i)
    {
        EXPECT_EQ(mirrored->Data().positions[i].x, -plain->Data().positions[i].x);
        EXPECT_EQ(mirrored->Data().positions[i].y, plain->Data().positions[i].y);
        EXPECT_EQ(mirrored->Data().positions[i].z, plain->Data().positions[i].z);
    }
    ASSERT_EQ(Faces(*plain), Faces(*mirrored));
    for (std::size_t f = 0; f < Faces(*plain); ++f)
    {
        // Negating x alone would turn each triangle inside out. Reading the whole index list
        // backwards restores the winding: a, b, c, d, e, f becomes f, e, d, c, b, a, which also
        // swaps the order of a quad's two triangles.
        ZuvEvovado::IndexList reversed = *plain->Data().faces[f].Indexes();
        std::reverse(reversed.begin(), reversed.end());
        EXPECT_EQ(*mirrored->Data().faces[f].Indexes(), reversed) << f;
    }
}
} // namespace
} // namespace zuvevovadotests
