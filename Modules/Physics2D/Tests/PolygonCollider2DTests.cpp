// Polygon colliders: the convex decomposition of their paths (odd winding, welding, the error codes,
// the far and non-finite points), the convexity check, the path setters and getters (any index
// outside the paths reads empty), the stored form with its older name, the integer paths and their
// union, the box fitted around a polygon, and a polygon body falling onto a box.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Modules/Physics2D/ColliderClipperPaths.h"
#include "Modules/Physics2D/PolygonDecomposition.h"
#include "Modules/Physics2D/Tests/Physics2DTestSupport.h"
#include "Tests/LogCapture.h"

namespace
{
// With this step, the 300 steps allowed in the falling test make at most 6 seconds of simulated
// time.
constexpr float kStep = 0.02f;
// The decomposition takes this distance as it is, while TransformPathPoints and
// ValidateConvexPolygon take its square, 0.0025 * 0.0025 = 6.25e-06. Passing the wrong one changes
// the welding by orders of magnitude.
constexpr float kWeld = 0.0025f;

using Path = std::vector<Vector2f>;

// The signed shoelace area of a closed path.
double PathArea(const Path& path)
{
    double area = 0.0;
    for (size_t i = 0; i < path.size(); ++i)
    {
        const Vector2f& a = path[i];
        // The index wraps so that the last point joins the first and the path is closed. An empty
        // path never enters the loop, so there is no modulo by zero and the area is 0.
        const Vector2f& b = path[(i + 1) % path.size()];
        area += double(a.x) * double(b.y) - double(a.y) * double(b.x);
    }
    // Counter-clockwise paths come out positive and clockwise ones negative: Square(0, 0, 1, 1)
    // gives 1. Callers that want a plain size take fabs.
    return 0.5 * area;
}

// Only the first pointCount entries of the piece are read. The sign is kept, so a positive result
// also proves that the piece winds counter-clockwise.
double PieceArea(const Solver2D::b2PolygonShape& piece)
{
    Path path;
    for (int32_t i = 0; i < piece.pointCount; ++i)
        path.push_back(Vector2f(piece.points[i].x, piece.points[i].y));
    return PathArea(path);
}

// The signed areas are added, so an overlap counts twice and a clockwise piece is subtracted.
// Either would move the sum away from the expected area.
double TotalArea(const std::vector<Solver2D::b2PolygonShape>& pieces)
{
    double area = 0.0;
    for (const Solver2D::b2PolygonShape& piece : pieces)
        area += PieceArea(piece);
    return area;
}

// Each path keeps its position, and an empty one stays as an empty entry, so the indices match
// those of the input.
dynamic_array<Polygon2DPath> PathsOf(const std::vector<Path>& paths)
{
    dynamic_array<Polygon2DPath> out(kMemTempAlloc);
    for (const Path& path : paths)
    {
        Polygon2DPath converted(kMemTempAlloc);
        converted.assign(path.data(), path.data() + path.size());
        out.push_back(converted);
    }
    return out;
}

// The corners start at (x0, y0) and run counter-clockwise when x0 < x1 and y0 < y1. The integer
// path test relies on this order when it reads single corners.
Path Square(float x0, float y0, float x1, float y1)
{
    return {Vector2f(x0, y0), Vector2f(x1, y0), Vector2f(x1, y1), Vector2f(x0, y1)};
}

class PolygonCollider2DTest : public Physics2DTest
{
protected:
    // The points go straight into m_Points before the component is added and woken, so the tests
    // find the shapes already built when this returns.
    PolygonCollider2D* AddPolygon(Transform& transform, const std::vector<Path>& paths)
    {
        PolygonCollider2D* polygon = Make<PolygonCollider2D>();
        polygon->Reset();
        // The count has to be set first, because GetPath(i) below fills a path that must already
        // exist.
        Polygon2DSetPathCount(polygon->m_Points, paths.size());
        for (size_t i = 0; i < paths.size(); ++i)
            polygon->m_Points.GetPath(i).assign(paths[i].data(), paths[i].data() + paths[i].size());
        // This is an EXPECT because googletest's ASSERT macros return without a value and cannot
        // be used in a function that returns a pointer.
        EXPECT_TRUE(GameObjectAddComponentInternal(transform.GetGameObject(), polygon));
        polygon->AwakeFromLoad(kAwakeFromCode);
        return polygon;
    }
};

// The decomposition's outcome for path sets: the area the pieces cover (the odd-winding area of the
// input, worked out from the paths) and the error code.
TEST(PolygonDecompositionTest, PiecesCoverTheOddWindingAreaOfThePaths)
{
    // The L is a 3 x 1 bar with a 1 x 2 column on its left end, so its area is 3 + 2 = 5. It is
    // concave, so no single convex piece can cover it.
    const Path lShape = {Vector2f(0, 0), Vector2f(3, 0), Vector2f(3, 1),
                         Vector2f(1, 1), Vector2f(1, 3), Vector2f(0, 3)};
    const Path outer = Square(0, 0, 4, 4);
    const Path hole = Square(1, 1, 2, 2);
    // A bow tie: two triangles of area 1 meeting at (1, 1).
    const Path bowTie = {Vector2f(0, 0), Vector2f(2, 2), Vector2f(2, 0), Vector2f(0, 2)};
    // Twelve points on a circle: more than one solver polygon holds.
    Path circle;
    // The step is a twelfth of a turn in radians. The twelve triangles from the centre have an
    // area of 0.5 * 2 * 2 * sin(30 degrees) = 1 each, so the expected area is about 12.
    for (int i = 0; i < 12; ++i)
        circle.push_back(
            Vector2f(2.0f * std::cos(float(i) * 0.5235988f), 2.0f * std::sin(float(i) * 0.5235988f)));
    struct Case
    {
        const char* name;
        std::vector<Path> paths;
        double area;
        int32_t errorCode;
        // This is a lower bound, since the same area can be cut into convex pieces in several
        // ways. The test fixes the area covered, not the exact cut.
        size_t leastPieces;
    };
    // The bow tie's area is written out as 2.0 because PathArea gives 0 for it: its two triangles
    // wind in opposite directions and cancel. The square with a hole expects 16 - 1 = 15.
    const Case cases[] = {
        {"square", {Square(0, 0, 1, 1)}, 1.0, 0, 1},
        {"L shape", {lShape}, std::fabs(PathArea(lShape)), 0, 2},
        {"square with a hole", {outer, hole}, std::fabs(PathArea(outer)) - std::fabs(PathArea(hole)), 0, 2},
        {"bow tie", {bowTie}, 2.0, 0, 2},
        {"twelve-point circle", {circle}, std::fabs(PathArea(circle)), 0, 2},
        {"clockwise square", {{Vector2f(0, 0), Vector2f(0, 1), Vector2f(1, 1), Vector2f(1, 0)}}, 1.0, 0, 1},
    };
    for (const Case& c : cases)
    {
        std::vector<Solver2D::b2PolygonShape> pieces;
        int32_t errorCode = 0;
        EXPECT_TRUE(DecomposePolygonPaths(pieces, PathsOf(c.paths), ColliderMatrix2D(), Vector2f(0, 0), kWeld,
                                          errorCode))
            << c.name;
        EXPECT_EQ(errorCode, c.errorCode) << c.name;
        EXPECT_GE(pieces.size(), c.leastPieces) << c.name;
        EXPECT_NEAR(TotalArea(pieces), c.area, 1e-4) << c.name;
        for (const Solver2D::b2PolygonShape& piece : pieces)
        {
            EXPECT_LE(piece.pointCount, Solver2D::kMaxPolygonPoints) << c.name;
            EXPECT_GT(PieceArea(piece), 0.0) << c.name << ": pieces wind counter-clockwise";
            EXPECT_FLOAT_EQ(piece.radius, GetDefaultContactOffset2D()) << c.name;
        }
    }
}

// The offset is added before the matrix is applied. The corner (0, 0) goes to 2 * (0 + 1) + 5 = 7
// in x and 2 * 0 + 2 = 2 in y; adding the offset last would give x = 6. Scaling both axes by 2
// makes the area 4.
TEST(PolygonDecompositionTest, TheMatrixAndOffsetPlaceThePiecesAndFarPointsEndAPath)
{
    // Scale 2 about the origin, then move by (5, 2); the offset (1, 0) is in the collider's space.
    ColliderMatrix2D matrix;
    matrix.m00 = 2.0f;
    matrix.m11 = 2.0f;
    matrix.m03 = 5.0f;
    matrix.m13 = 2.0f;
    std::vector<Solver2D::b2PolygonShape> pieces;
    int32_t errorCode = 0;
    ASSERT_TRUE(DecomposePolygonPaths(pieces, PathsOf({Square(0, 0, 1, 1)}), matrix, Vector2f(1, 0), kWeld,
                                      errorCode));
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_NEAR(TotalArea(pieces), 4.0, 1e-4);
    // The lowest x and y are searched for because the point a piece starts from is not part of
    // what is tested. The start values only need to exceed the coordinates.
    float lowX = 1e9f, lowY = 1e9f;
    for (int32_t i = 0; i < pieces[0].pointCount; ++i)
    {
        lowX = std::min(lowX, pieces[0].points[i].x);
        lowY = std::min(lowY, pieces[0].points[i].y);
    }
    EXPECT_NEAR(lowX, 2.0f * 1.0f + 5.0f, 1e-5f);
    EXPECT_NEAR(lowY, 2.0f, 1e-5f);

    // TransformPathPoints: small components flushed to 0, welded neighbours dropped, the path ended at
    // the first far or non-finite point.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        Path points;
        std::vector<Solver2D::b2Vector2> kept;
    };
    // In the first case 1e-7 becomes 0, and (0.001, 1) then lies 0.001 from the kept point, under
    // the weld distance of 0.0025, so it goes. In the other two the points after the bad one are
    // finite and near, yet they are lost too, because the path stops there.
    const Case cases[] = {
        {"flush and weld",
         {Vector2f(1e-7f, 1), Vector2f(0.001f, 1), Vector2f(1, 1), Vector2f(1, 0)},
         {{0, 1}, {1, 1}, {1, 0}}},
        {"far point ends the path",
         {Vector2f(0, 0), Vector2f(1, 0), Vector2f(2e6f, 0), Vector2f(0, 1)},
         {{0, 0}, {1, 0}}},
        {"non-finite point ends the path", {Vector2f(0, 0), Vector2f(nan, 0), Vector2f(0, 1)}, {{0, 0}}},
    };
    for (const Case& c : cases)
    {
        // A point yields at most one output point, so a buffer as long as the input is enough.
        // Entries from the returned count onwards are not part of the result and are not compared.
        std::vector<Solver2D::b2Vector2> out(c.points.size());
        const size_t kept = TransformPathPoints(c.points.data(), c.points.size(), ColliderMatrix2D(),
                                                Vector2f(0, 0), kWeld * kWeld, out.data());
        // This must stop the test on a mismatch, because the loop below indexes the expected
        // points by the returned count.
        ASSERT_EQ(kept, c.kept.size()) << c.name;
        for (size_t i = 0; i < kept; ++i)
        {
            EXPECT_FLOAT_EQ(out[i].x, c.kept[i].x) << c.name << " " << i;
            EXPECT_FLOAT_EQ(out[i].y, c.kept[i].y) << c.name << " " << i;
        }
    }
    // A path whose points all lie beyond reach makes no contour and so no piece.
    pieces.clear();
    EXPECT_FALSE(DecomposePolygonPaths(pieces, PathsOf({Square(2e6f, 0, 2e6f + 1, 1)}), ColliderMatrix2D(),
                                       Vector2f(0, 0), kWeld, errorCode));
    // The list was emptied before the call, so the piece left from the first decomposition cannot
    // be mistaken for a result of this one.
    EXPECT_TRUE(pieces.empty());
}

TEST(PolygonDecompositionTest, ThinPiecesAreDroppedWithErrorTwo)
{
    // A square with a spike thinner than the weld distance: the square's pieces stay, the spike's go.
    const Path spiked = {Vector2f(0, 0),      Vector2f(1, 0), Vector2f(1, 0.5f), Vector2f(3, 0.5005f),
                         Vector2f(1, 0.501f), Vector2f(1, 1), Vector2f(0, 1)};
    std::vector<Solver2D::b2PolygonShape> pieces;
    int32_t errorCode = 0;
    // A dropped piece does not make the call fail: it returns true while the error code is 2.
    // Callers have to look at both to know whether the whole input was covered.
    EXPECT_TRUE(DecomposePolygonPaths(pieces, PathsOf({spiked}), ColliderMatrix2D(), Vector2f(0, 0), kWeld,
                                      errorCode));
    // The spike is 2 long and 0.001 high at its base, below the weld distance of 0.0025. Its area
    // is only 0.5 * 2 * 0.001 = 0.001, so the error code is the clear sign that it was dropped.
    EXPECT_EQ(errorCode, 2);
    EXPECT_NEAR(TotalArea(pieces), 1.0, 1e-3);
}

// A new piece is the hull of its points with the radius given; the points' order and repeats do not
// matter, and what is no polygon becomes the unit box, still with that radius.
TEST(PolygonDecompositionTest, ANewPieceIsTheHullOfItsPointsWithTheGivenRadius)
{
    struct Case
    {
        const char* name;
        std::vector<Solver2D::b2Vector2> points;
        float radius;
        int32_t pointCount;
        Solver2D::b2Vector2 centroid;
        float halfWidth;
    };
    // The inner point (1, 1) is not on the hull, so five points give four corners. Two points give
    // a box from -1 to 1 around the origin instead of one around their own middle (4, 4), which
    // shows that the input is discarded while the radius 0.5 stays.
    const Case cases[] = {
        {"square", {{0, 0}, {2, 0}, {2, 2}, {0, 2}}, 0.01f, 4, {1, 1}, 1.0f},
        {"clockwise square", {{0, 2}, {2, 2}, {2, 0}, {0, 0}}, 0.25f, 4, {1, 1}, 1.0f},
        {"square with an inner point", {{0, 0}, {2, 0}, {1, 1}, {2, 2}, {0, 2}}, 0.0f, 4, {1, 1}, 1.0f},
        {"two points", {{3, 3}, {5, 5}}, 0.5f, 4, {0, 0}, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Solver2D::b2PolygonShape piece =
            NewPolygonShape(c.points.data(), static_cast<int32_t>(c.points.size()), c.radius);
        EXPECT_EQ(piece.radius, c.radius);
        ASSERT_EQ(piece.pointCount, c.pointCount);
        EXPECT_NEAR(piece.centroid.x, c.centroid.x, 1e-5f);
        EXPECT_NEAR(piece.centroid.y, c.centroid.y, 1e-5f);
        for (int32_t i = 0; i < piece.pointCount; ++i)
        {
            // Each expected shape is an axis-aligned square, so each corner lies halfWidth from
            // the centroid on both axes. Comparing distances keeps the check independent of the
            // corner the hull starts with.
            EXPECT_NEAR(std::fabs(piece.points[i].x - c.centroid.x), c.halfWidth, 1e-5f) << i;
            EXPECT_NEAR(std::fabs(piece.points[i].y - c.centroid.y), c.halfWidth, 1e-5f) << i;
        }
    }
}

TEST(ValidateConvexPolygonTest, TheSolverChecksAreMadeBeforehand)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    using Points = std::vector<Solver2D::b2Vector2>;
    struct Case
    {
        const char* name;
        Points points;
        bool accepted;
    };
    // The nine points are refused although two of them lie on straight edges and the hull has only
    // seven corners, so the limit applies to the points given. In the welded case the pairs are
    // 0.001 and about 0.0014 apart, both under 0.0025, which leaves two points.
    const Case cases[] = {
        {"triangle", {{0, 0}, {1, 0}, {0, 1}}, true},
        {"clockwise square", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, true},
        {"a point in the middle of an edge", {{0, 0}, {0.5f, 0}, {1, 0}, {1, 1}, {0, 1}}, true},
        {"a point inside (the hull is taken)", {{0, 0}, {1, 0}, {0.3f, 0.3f}, {1, 1}, {0, 1}}, true},
        {"two points", {{0, 0}, {1, 0}}, false},
        {"nine points", {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {3, 2}, {2, 3}, {1, 3}, {0, 2}, {-1, 1}}, false},
        {"all on a line", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, false},
        {"welded to two points", {{0, 0}, {0.001f, 0}, {1, 0}, {1.001f, 0.001f}}, false},
        {"area below the limit", {{0, 0}, {0.01f, 0}, {0, 0.00001f}}, false},
        {"a non-finite point", {{0, 0}, {1, 0}, {nan, 1}}, false},
        {"the zero box",
         {{-0.00005f, -0.00005f}, {0.00005f, -0.00005f}, {0.00005f, 0.00005f}, {-0.00005f, 0.00005f}},
         false},
    };
    // The last argument is the squared weld distance, the same value as kWeld * kWeld.
    for (const Case& c : cases)
        EXPECT_EQ(ValidateConvexPolygon(c.points.data(), int32_t(c.points.size()), 6.25e-06f), c.accepted)
            << c.name;
    // A null pointer is refused even with a count that would be enough for a triangle.
    EXPECT_FALSE(ValidateConvexPolygon(nullptr, 3, 6.25e-06f));
}

TEST(ColliderClipperPathsTest, PathsAreScaledToIntegersUnitedAndScaledBack)
{
    // Two unit squares overlapping by half: their union is one path of area 1.5.
    ColliderIntPaths2D integers;
    ColliderMatrix2D matrix;
    ToClipperPaths(PathsOf({Square(0, 0, 1, 1), Square(0.5f, 0, 1.5f, 1)}), integers, matrix, Vector2f(0, 0));
    // The conversion keeps the order of paths and points, so integers[0][1] is the first square's
    // (1, 0) and integers[1][0] is the second square's (0.5, 0).
    ASSERT_EQ(integers.size(), 2u);
    ASSERT_EQ(integers[0].size(), 4u);
    EXPECT_EQ(integers[0][1].x, int64_t(1.0 * kColliderIntegerScale));
    EXPECT_EQ(integers[1][0].x, int64_t(0.5 * kColliderIntegerScale));
    ColliderIntPaths2D united;
    ASSERT_TRUE(ClipperUnion(integers, united));
    ASSERT_EQ(united.size(), 1u);
    Polygon2D back(kMemTempAlloc);
    FromClipperPaths(united, kColliderFromIntegerScale, back);
    ASSERT_EQ(back.GetPathCount(), 1u);
    const Polygon2DPath& path = back.GetPath(0);
    // The union covers 1 + 1 - 0.5 = 1.5. The absolute value is taken because the winding of the
    // united path is not what is tested.
    EXPECT_NEAR(std::fabs(PathArea(Path(path.begin(), path.end()))), 1.5, 1e-5);

    // The matrix and offset apply as matrix(p + offset); a far or non-finite point ends its path.
    matrix.m00 = 2.0f;
    matrix.m13 = 3.0f;
    integers.clear();
    const float inf = std::numeric_limits<float>::infinity();
    ToClipperPaths(
        PathsOf({{Vector2f(1, 1), Vector2f(2e6f, 0), Vector2f(1, 2)}, {Vector2f(0, 0), Vector2f(inf, 0)}}),
        integers, matrix, Vector2f(0.5f, 0));
    // A path cut short keeps its place in the output: the first is left with one point although
    // (1, 2) follows the far point, and the second keeps only (0, 0).
    ASSERT_EQ(integers.size(), 2u);
    ASSERT_EQ(integers[0].size(), 1u);
    // The point (1, 1) gives x = 2 * (1 + 0.5) = 3 and y = 1 + 3 = 4. Adding the offset after the
    // matrix would give x = 2.5.
    EXPECT_EQ(integers[0][0].x, int64_t(3.0 * kColliderIntegerScale));
    EXPECT_EQ(integers[0][0].y, int64_t(4.0 * kColliderIntegerScale));
    EXPECT_EQ(integers[1].size(), 1u);
    // Separate squares stay two paths; paths of fewer than three points add nothing.
    ToClipperPaths(PathsOf({Square(0, 0, 1, 1), Square(3, 0, 4, 1)}), integers, ColliderMatrix2D(),
                   Vector2f(0, 0));
    ASSERT_TRUE(ClipperUnion(integers, united));
    // The output still held the single path of the first union when it was passed in, so a count
    // of 2 also shows that ClipperUnion replaces its output instead of appending.
    EXPECT_EQ(united.size(), 2u);
}

TEST_F(PolygonCollider2DTest, ShapesFollowPathZeroAndTheErrorCodes)
{
    Transform* t = MakeObject("polygon", Vector3f(0, 0, 0));
    struct Case
    {
        const char* name;
        std::vector<Path> paths;
        bool built;
        int32_t errorCode;
    };
    // Path 0 decides whether anything is built: with two points there it gives error 1, even
    // though path 1 is a good square. In the small triangle the farthest corner is about 0.0022
    // from the first, under 0.0025, so no polygon remains. Error 2 comes with shapes, error 1
    // without.
    const Case cases[] = {
        {"no path", {}, false, 1},
        {"path 0 of two points before a good path",
         {{Vector2f(0, 0), Vector2f(1, 0)}, Square(0, 0, 1, 1)},
         false,
         1},
        {"empty path 0", {{}}, false, 1},
        {"a square", {Square(0, 0, 1, 1)}, true, 0},
        {"a triangle within the weld distance",
         {{Vector2f(0, 0), Vector2f(0.001f, 0), Vector2f(0.002f, 0.001f)}},
         false,
         1},
        {"a square with a spike thinner than the weld",
         {{Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 0.5f), Vector2f(3, 0.5005f), Vector2f(1, 0.501f),
           Vector2f(1, 1), Vector2f(0, 1)}},
         true,
         2},
    };
    PolygonCollider2D* polygon = AddPolygon(*t, {});
    for (const Case& c : cases)
    {
        // Going through a count of 0 discards the previous case's paths, so each case starts from
        // new ones.
        Polygon2DSetPathCount(polygon->m_Points, 0);
        Polygon2DSetPathCount(polygon->m_Points, c.paths.size());
        for (size_t i = 0; i < c.paths.size(); ++i)
            polygon->m_Points.GetPath(i).assign(c.paths[i].data(), c.paths[i].data() + c.paths[i].size());
        // Writing to m_Points directly bypasses the setters, so the rebuild has to be asked for
        // here.
        polygon->RecreateShapesSlot();
        EXPECT_EQ(!polygon->GetShapes().empty(), c.built) << c.name;
        EXPECT_EQ(polygon->GetShapeErrorCode(), c.errorCode) << c.name;
    }
    // Non-finite points become (0, 0) at the consistency check: the triangle keeps its other corners.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The first point has a finite y of 5, so the test can tell that the whole point becomes (0,
    // 0) and not just its bad coordinate. The result is the triangle (0, 0), (2, 0), (2, 2), which
    // is one piece.
    const Path withNaN = {Vector2f(nan, 5), Vector2f(2, 0), Vector2f(2, 2)};
    ASSERT_TRUE(polygon->SetPoints(withNaN.data(), withNaN.size()));
    EXPECT_FLOAT_EQ(polygon->GetPoints()[0].x, 0.0f);
    EXPECT_FLOAT_EQ(polygon->GetPoints()[0].y, 0.0f);
    ASSERT_EQ(polygon->GetShapes().size(), 1u);
    EXPECT_EQ(polygon->GetShapeErrorCode(), 0);
    polygon->m_Points.GetPath(0)[1] = Vector2f(std::numeric_limits<float>::infinity(), 0);
    // SetPoints above made this check itself. The infinite value was written straight into the
    // path, so here the check has to be called by hand.
    polygon->CheckConsistency();
    EXPECT_FLOAT_EQ(polygon->GetPoints()[1].x, 0.0f);
}

TEST_F(PolygonCollider2DTest, PointAndPathAccessorsKeepToTheirRules)
{
    Transform* t = MakeObject("polygon", Vector3f(0, 0, 0));
    PolygonCollider2D* polygon = AddPolygon(*t, {Square(0, 0, 1, 1), Square(2, 0, 3, 1)});
    ASSERT_EQ(polygon->GetShapes().size(), 2u);
    // Empty arrays change nothing.
    EXPECT_FALSE(polygon->SetPoints(nullptr, 0));
    EXPECT_EQ(polygon->GetPathCount(), 2u);
    const Path none;
    EXPECT_FALSE(polygon->SetPath(1, none.data(), 0));
    EXPECT_EQ(polygon->GetPath(1).size(), 4u);
    // Any index outside the paths reads empty, a negative one included.
    for (int index : {-1, -1000, 2, 1 << 30})
        EXPECT_TRUE(polygon->GetPath(index).empty()) << index;
    // The refused calls left path 1 as it was: it still starts at the second square's corner (2,
    // 0).
    EXPECT_FLOAT_EQ(polygon->GetPath(1)[0].x, 2.0f);
    // A bad index for SetPath is refused with the polygon's message.
    const Path triangle = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1)};
    // Index 2 equals the path count, so SetPath replaces existing paths only and cannot append
    // one.
    for (int index : {-1, 2})
    {
        // A new capture for each index makes the count cover one call.
        LogCapture log;
        EXPECT_FALSE(polygon->SetPath(index, triangle.data(), triangle.size())) << index;
        EXPECT_EQ(log.Count("Failed setting path. Index is out of bounds."), 1u) << index;
        EXPECT_EQ(polygon->GetPathCount(), 2u);
    }
    // Replacing path 1 rebuilds: a triangle of area 0.5 replaces the second square.
    ASSERT_TRUE(polygon->SetPath(1, triangle.data(), triangle.size()));
    EXPECT_EQ(polygon->GetPath(1).size(), 3u);
    // The triangle covers the half of the square below x + y = 1. Points there are inside both
    // paths, an even count, so they are cut out and the triangle (1, 0), (1, 1), (0, 1) remains as
    // one convex piece.
    EXPECT_EQ(polygon->GetShapes().size(), 1u)
        << "the triangle lies inside the first square: odd winding cuts it";
    // SetPoints makes one path.
    const Path square = Square(-1, -1, 1, 1);
    ASSERT_TRUE(polygon->SetPoints(square.data(), square.size()));
    EXPECT_EQ(polygon->GetPathCount(), 1u);
    EXPECT_EQ(polygon->GetPoints().size(), 4u);
    EXPECT_TRUE(polygon->OverlapPoint(Vector2f(0.9f, -0.9f)));
    EXPECT_FALSE(polygon->OverlapPoint(Vector2f(1.5f, 0)));
    // The polygon message replaces path 0 only.
    Polygon2D message(kMemTempAlloc);
    Polygon2DSetPoints(message, triangle.data(), triangle.size());
    polygon->OnPolygonChangedSlot(message);
    EXPECT_EQ(polygon->GetPoints().size(), 3u);
    // The point was inside the square set before, but 0.9 + 0.9 is more than 1, so it lies beyond
    // the triangle's long edge. This shows that the shapes were rebuilt and not only the stored
    // points.
    EXPECT_FALSE(polygon->OverlapPoint(Vector2f(0.9f, 0.9f)));
    // Composite outline: one integer path in the body's frame.
    ColliderIntPaths2D outline;
    EXPECT_TRUE(polygon->GetCompositePathsSlot(outline, ColliderMatrix2D()));
    ASSERT_EQ(outline.size(), 1u);
    EXPECT_EQ(outline[0].size(), 3u);
    EXPECT_EQ(polygon->GetCompositeUsageSlot(), CompositeUsage2D::kPaths);
}

TEST_F(PolygonCollider2DTest, ABoxFitsAroundAPolygonAndKeepsItsSizeWithinTolerance)
{
    Transform* t = MakeObject("box", Vector3f(0, 0, 0));
    BoxCollider2D* box = AddBox(*t, Vector2f(1, 1));
    Polygon2D polygon(kMemTempAlloc);
    Polygon2DSetPathCount(polygon, 2);
    const Path a = {Vector2f(-1, 2), Vector2f(3, 2), Vector2f(3, 5)};
    const Path b = {Vector2f(0, 1), Vector2f(std::numeric_limits<float>::quiet_NaN(), 9)};
    polygon.GetPath(0).assign(a.data(), a.data() + a.size());
    polygon.GetPath(1).assign(b.data(), b.data() + b.size());
    // The box takes the bounds of both paths: x from -1 to 3 and y from 1, found in the second
    // path, to 5. That gives the centre (1, 3) and the size 4 x 4. The NaN point is skipped as a
    // whole; counting its y of 9 would raise the top.
    box->OnPolygonChangedSlot(polygon);
    EXPECT_FLOAT_EQ(box->GetOffset().x, 1.0f);
    EXPECT_FLOAT_EQ(box->GetOffset().y, 3.0f);
    EXPECT_FLOAT_EQ(box->GetSize().x, 4.0f);
    EXPECT_FLOAT_EQ(box->GetSize().y, 4.0f);
    // A change of at most 1e-5 keeps the shapes; a larger one rebuilds them.
    ASSERT_EQ(box->GetShapes().size(), 1u);
    // The shape's address is kept to tell whether the next size change leaves the same shape in
    // place.
    const Solver2D::b2BodyShape* before = box->GetShapes()[0];
    box->SetSize(Vector2f(4.000005f, 4.0f));
    EXPECT_EQ(box->GetShapes()[0], before);
    // The stored size stays at 4 too. The requested value differs by about 5e-6, more than this
    // comparison tolerates at 4, so storing it would fail here.
    EXPECT_FLOAT_EQ(box->GetSize().x, 4.0f);
    box->SetSize(Vector2f(-2.0f, 4.0f));
    // A negative size is raised to the minimum of 0.0001; its sign is not dropped to give 2.
    EXPECT_FLOAT_EQ(box->GetSize().x, 0.0001f);
    EXPECT_EQ(box->GetCompositeUsageSlot(), CompositeUsage2D::kShapes);
}

TEST_F(PolygonCollider2DTest, APolygonBodyFallsOntoABoxAndWeighsItsArea)
{
    // The ground box is 1 high and centred at -0.5, which puts its top at y = 0.
    Transform* ground = MakeObject("ground", Vector3f(0, -0.5f, 0));
    AddBox(*ground, Vector2f(20, 1));
    Transform* t = MakeObject("falling", Vector3f(0, 3, 0));
    Rigidbody2D* body = Add<Rigidbody2D>(*t);
    body->m_UseAutoMass = true;
    // The L is a 2 x 1 bar with a 1 x 1 square on its left half, an area of 3, so a density of 2
    // gives a mass of 6. Its centre of mass is at x = -1/6, well over the base from -1 to 1, so it
    // lands without tipping.
    const Path lShape = {Vector2f(-1, -1), Vector2f(1, -1), Vector2f(1, 0),
                         Vector2f(0, 0),   Vector2f(0, 1),  Vector2f(-1, 1)};
    PolygonCollider2D* polygon = AddPolygon(*t, {lShape});
    ASSERT_GE(polygon->GetShapes().size(), 2u);
    polygon->SetDensity(2.0f);
    EXPECT_NEAR(body->GetBody()->mass, 2.0 * std::fabs(PathArea(lShape)), 1e-3);
    // The loop ends as soon as the body sleeps. If it never does, the step limit ends the loop and
    // the check after it fails.
    for (int i = 0; i < 300 && !body->IsSleeping(); ++i)
        ASSERT_TRUE(Manager().Simulate(kStep));
    EXPECT_TRUE(body->IsSleeping());
    // The L's lowest edge rests on the ground's top (0) within the contact offsets.
    EXPECT_NEAR(t->GetPosition().y, 1.0f, 0.05f);
    EXPECT_NEAR(t->GetPosition().x, 0.0f, 0.05f);
}

// The stored form before the rename kept the points as "m_Poly".
class OldPolygonCollider2D : public Behaviour
{
    DECLARE_OBJECT_CLASS(OldPolygonCollider2D, Behaviour)
    DECLARE_OBJECT_TRANSFER(OldPolygonCollider2D)
public:
    OldPolygonCollider2D(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    Polygon2D points{kMemTempAlloc};

protected:
    // Both overrides are empty, so this class takes no part in the managers and serves only as a
    // source of stored data.
    void RegisterWithManagers() override {}
    void UnregisterFromManagers() override {}
};

IMPLEMENT_OBJECT_CLASS(OldPolygonCollider2D, 90060, "", kObjectClassNone)

struct OldStoredPolygon
{
    // This is a reference, so a transfer works on the owner's polygon directly and the wrapper can
    // be a short-lived local.
    Polygon2D& polygon;
    static const char* GetTypeString() { return "Polygon2D"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The paths sit one level below the polygon's own name, so the old form nests "m_Paths"
        // inside "m_Poly".
        transfer.Transfer(polygon.GetPaths(), "m_Paths");
    }
};

template <class TransferFunction>
void OldPolygonCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    OldStoredPolygon stored{points};
    transfer.Transfer(stored, "m_Poly");
}

IMPLEMENT_OBJECT_TRANSFER(OldPolygonCollider2D)

class PolygonCollider2DStoredTest : public Physics2DTest
{
protected:
    // The old class has to be registered before Make can be used on it, so this fixture does it
    // where the others do not need to.
    void RegisterTestClasses() override { ASSERT_TRUE(OldPolygonCollider2D::RegisterClass("Core")); }
};

TEST_F(PolygonCollider2DStoredTest, PathsRoundTripAndTheOlderNameLoads)
{
    OldPolygonCollider2D* old = Make<OldPolygonCollider2D>();
    const Path triangle = {Vector2f(0, 0), Vector2f(2, 0), Vector2f(0, 2)};
    Polygon2DSetPoints(old->points, triangle.data(), triangle.size());
    PolygonCollider2D* loaded = Make<PolygonCollider2D>();
    loaded->Reset();
    // The old object is the source and a real polygon collider the target, so the triangle can
    // arrive only if the loader accepts "m_Poly" for its points.
    RoundTrip(*old, *loaded, "PolygonCollider2D");
    ASSERT_EQ(loaded->GetPathCount(), 1u);
    ASSERT_EQ(loaded->GetPoints().size(), 3u);
    EXPECT_FLOAT_EQ(loaded->GetPoints()[1].x, 2.0f);

    PolygonCollider2D* polygon = Make<PolygonCollider2D>();
    polygon->Reset();
    polygon->m_Offset = Vector2f(0.5f, 0.25f);
    polygon->m_AutoTiling = true;
    polygon->m_SpriteTilingProperty.drawMode = 1;
    // The middle path is left empty on purpose. It has to survive the round trip, since dropping
    // it would move path 2 to index 1.
    Polygon2DSetPathCount(polygon->m_Points, 3);
    polygon->m_Points.GetPath(0).assign(triangle.data(), triangle.data() + triangle.size());
    polygon->m_Points.GetPath(2).push_back(Vector2f(7, 8));
    PolygonCollider2D* copy = Make<PolygonCollider2D>();
    copy->Reset();
    RoundTrip(*polygon, *copy, "PolygonCollider2D");
    ASSERT_EQ(copy->GetPathCount(), 3u);
    EXPECT_EQ(copy->GetPath(0).size(), 3u);
    EXPECT_TRUE(copy->GetPath(1).empty());
    ASSERT_EQ(copy->GetPath(2).size(), 1u);
    EXPECT_FLOAT_EQ(copy->GetPath(2)[0].y, 8.0f);
    EXPECT_FLOAT_EQ(copy->m_Offset.x, 0.5f);
    EXPECT_TRUE(copy->m_AutoTiling);
    EXPECT_EQ(copy->m_SpriteTilingProperty.drawMode, 1);
    // Reset clears the paths.
    copy->Reset();
    EXPECT_EQ(copy->GetPathCount(), 0u);
}
} // namespace
