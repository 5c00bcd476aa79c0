// The planar members of GeometryMath, planar bounds, segment clipping and axis masks, with the
// segment tests checked against exact integer orientation tests and a Liang-Barsky clip over
// 100,000 grid segments.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "Managed/ZuvEvovado/Math/GeometryMath.h"
#include "Managed/ZuvEvovado/Math/LineClipping.h"
#include "Managed/ZuvEvovado/Math/PlanarBounds.h"
#include "Managed/ZuvEvovado/Records/Tests/RecordsTestSupport.h"
#include "Tests/LogCapture.h"

namespace zuvevovadotests
{
namespace
{
using RazezAraruz::Rect;
using RazezAraruz::Vector2;
using RazezAraruz::Vector3;
using ZuvEvovado::AxisMask;
using ZuvEvovado::GeometryMath;
using ZuvEvovado::LineClipping;
using ZuvEvovado::MeshEdge;
using ZuvEvovado::PlanarBounds;

::testing::AssertionResult Near2(Vector2 actual, Vector2 expected, float tolerance = 1e-5f)
{
    // The comparison includes the tolerance itself, so passing 0 asks for exact equality. A NaN
    // coordinate makes the comparison false and therefore counts as a failure.
    if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << actual.x << ", " << actual.y << ") vs (" << expected.x << ", " << expected.y << ")";
}

// The last two arguments are a size, not a far corner: MakeRect(1, -1, 1, 2) spans x from 1 to 2
// and y from -1 to 1.
Rect MakeRect(float x, float y, float w, float h)
{
    Rect rect{};
    rect.m_XMin = x;
    rect.m_YMin = y;
    rect.m_Width = w;
    rect.m_Height = h;
    return rect;
}

TEST(PlanarGeometry, CirclesSpheresAnglesAndTurns)
{
    // Angles are in degrees, counter-clockwise from +x: radius 2 at 90 degrees adds (0, 2) to the
    // centre (1, 1).
    EXPECT_TRUE(Near2(GeometryMath::PointOnCircle(2, 90, Vector2{1, 1}), Vector2{1, 3}));
    // With both angles 0 the whole radius lies along z; with both at 90 it lies along y.
    const Vector3 pole = GeometryMath::PointOnSphere(3, 0, 0);
    EXPECT_NEAR(pole.z, 3, 1e-5);
    const Vector3 side = GeometryMath::PointOnSphere(2, 90, 90);
    EXPECT_NEAR(side.y, 2, 1e-5);
    EXPECT_NEAR(side.x, 0, 1e-5);
    // The unsigned angle, taken the long way round when b lies left of a (b.x - a.x < 0).
    const struct
    {
        Vector2 a, b;
        float angle;
    } turns[] = {{{0, 1}, {1, 0}, 90},
                 {{1, 0}, {0, 1}, 270},
                 {{0, 1}, {-1, 0}, 270},
                 {{1, 0}, {1, 1}, 45},
                 {{1, 0}, {1, 0}, 0}};
    // From (1, 0) to (0, 1) the x difference is -1, so 90 becomes 360 - 90 = 270. From (1, 0) to
    // (1, 1) the difference is 0, which is not negative, so 45 stays.
    for (const auto& c : turns)
        EXPECT_NEAR(GeometryMath::SignedAngle360(c.a, c.b), c.angle, 1e-3) << c.a.x << "," << c.a.y;
    // A positive angle turns clockwise here, the opposite way to PointOnCircle: a quarter turn
    // takes (1, 0) to (0, -1).
    EXPECT_TRUE(Near2(GeometryMath::RotateAroundPoint(Vector2{1, 0}, Vector2{0, 0}, 90), Vector2{0, -1}));
    EXPECT_TRUE(Near2(GeometryMath::RotateAroundPoint(Vector2{2, 1}, Vector2{1, 1}, 180), Vector2{0, 1}));
    // Only the offset from the pivot is scaled: (3, 3) - (1, 1) = (2, 2), times (2, 0.5) is (4,
    // 1), and adding the pivot back gives (5, 2).
    EXPECT_TRUE(
        Near2(GeometryMath::ScaleAroundPoint(Vector2{3, 3}, Vector2{1, 1}, Vector2{2, 0.5f}), Vector2{5, 2}));
    // The result is the direction turned a quarter counter-clockwise and brought to unit length,
    // so (4, 0) gives (0, 1) and not (0, 4). The one-argument form below follows the same rule for
    // (0, -3).
    EXPECT_TRUE(Near2(GeometryMath::Perpendicular(Vector2{0, 0}, Vector2{4, 0}), Vector2{0, 1}));
    EXPECT_TRUE(Near2(GeometryMath::Perpendicular(Vector2{0, -3}), Vector2{1, 0}));
}

TEST(PlanarGeometry, ReflectionAcrossAUnitLine)
{
    // With a unit direction the result is the mirror image.
    EXPECT_TRUE(Near2(GeometryMath::ReflectPoint(Vector2{1, 2}, Vector2{0, 0}, Vector2{1, 0}), Vector2{1, -2},
                      1e-4f));
    EXPECT_TRUE(Near2(GeometryMath::ReflectPoint(Vector2{3, -1}, Vector2{0, 0}, Vector2{1, 0}), Vector2{3, 1},
                      1e-4f));
    // A slanted line exercises both components. The projection of (0, 1) on (0.6, 0.8) is 0.8 *
    // (0.6, 0.8) = (0.48, 0.64); twice that minus the point is (0.96, 0.28).
    EXPECT_TRUE(Near2(GeometryMath::ReflectPoint(Vector2{0, 1}, Vector2{0, 0}, Vector2{0.6f, 0.8f}),
                      Vector2{0.96f, 0.28f}, 1e-4f));
}

TEST(PlanarGeometry, DistancesToSegments)
{
    // The second and third points lie beyond an end, where the distance is to that end and not to
    // the infinite line: (4, 4) to (1, 0) is a 3-4-5 triangle, while the line itself is only 4
    // away.
    const struct
    {
        Vector2 p, s, t;
        float distance;
    } cases[] = {
        {{0, 1}, {-1, 0}, {1, 0}, 1},
        {{-3, 0}, {-1, 0}, {1, 0}, 2},
        {{4, 4}, {-1, 0}, {1, 0}, 5},
        {{3, 4}, {0, 0}, {0, 0}, 5}, // coincident ends: the distance to s
    };
    for (const auto& c : cases)
    {
        EXPECT_NEAR(GeometryMath::DistancePointLineSegment(c.p, c.s, c.t), c.distance, 1e-5);
        // The same figures at a common height of 7 must give the same distances, which ties the
        // Vector3 overload to the planar one.
        EXPECT_NEAR(GeometryMath::DistancePointLineSegment(Vector3{c.p.x, c.p.y, 7}, Vector3{c.s.x, c.s.y, 7},
                                                           Vector3{c.t.x, c.t.y, 7}),
                    c.distance, 1e-5);
    }
}

TEST(PlanarGeometry, NearestPointsOfRays)
{
    // The second ray runs along z through (3, 1), so the closest point to it on the x axis is (3,
    // 0, 0). A y of 0 rather than 1 shows that the result lies on the first ray.
    const Vector3 p = GeometryMath::NearestPointRayRay(Vector3{0, 0, 0}, Vector3{1, 0, 0}, Vector3{3, 1, 5},
                                                       Vector3{0, 0, 1});
    EXPECT_NEAR(p.x, 3, 1e-5);
    EXPECT_NEAR(p.y, 0, 1e-5);
    // Equal directions have no single nearest point; the first ray's own start comes back
    // unchanged, hence the exact comparisons.
    const Vector3 same = GeometryMath::NearestPointRayRay(Vector3{1, 2, 3}, Vector3{0, 1, 0},
                                                          Vector3{9, 9, 9}, Vector3{0, 1, 0});
    EXPECT_EQ(same.x, 1);
    EXPECT_EQ(same.z, 3);
    const Vector3 opposite = GeometryMath::NearestPointRayRay(Vector3{0, 0, 0}, Vector3{1, 0, 0},
                                                              Vector3{0, 1, 0}, Vector3{-1, 0, 0});
    EXPECT_FALSE(std::isfinite(opposite.x)) << "parallel and unequal: no nearest point";
}

TEST(PlanarGeometry, SegmentIntersections)
{
    // The starting value (7, 7) is neither expected result, so a call that left the output alone
    // would be noticed.
    Vector2 at{7, 7};
    EXPECT_TRUE(GeometryMath::GetLineSegmentIntersect(Vector2{0, 0}, Vector2{1, 1}, Vector2{0, 1},
                                                      Vector2{1, 0}, at));
    EXPECT_TRUE(Near2(at, Vector2{0.5f, 0.5f}));
    // The sentinel is set again because the hit above overwrote it. Without this, the next check
    // could not show that a miss also writes to the output.
    at = Vector2{7, 7};
    EXPECT_FALSE(GeometryMath::GetLineSegmentIntersect(Vector2{0, 0}, Vector2{1, 0}, Vector2{0, 1},
                                                       Vector2{1, 1}, at));
    EXPECT_TRUE(Near2(at, Vector2{0, 0}, 0)) << "left as the zero vector";
    EXPECT_FALSE(
        GeometryMath::LineSegmentsIntersect(Vector2{0, 0}, Vector2{2, 0}, Vector2{1, 0}, Vector2{3, 0}))
        << "collinear overlap counts as parallel";
}

// Exact: a crossing of two non-parallel segments with integer ends, ends included.
bool IntegerIntersect(const std::int64_t (&a)[4], const std::int64_t (&b)[4])
{
    // The sign of the cross product says where c lies: 1 to the left of the line from a to b, -1
    // to the right, 0 on it. The grid coordinates used below differ by at most 10, so v stays
    // within 200 and cannot overflow.
    auto orient = [](std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by, std::int64_t cx,
                     std::int64_t cy)
    {
        const std::int64_t v = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
        return (v > 0) - (v < 0);
    };
    // The cross product of the two directions is zero for parallel and collinear segments, and
    // also when either segment has no length. All of these count as no crossing, the same rule
    // LineSegmentsIntersect is held to.
    const std::int64_t den = (a[2] - a[0]) * (b[3] - b[1]) - (a[3] - a[1]) * (b[2] - b[0]);
    if (den == 0)
        return false;
    const int o1 = orient(a[0], a[1], a[2], a[3], b[0], b[1]);
    const int o2 = orient(a[0], a[1], a[2], a[3], b[2], b[3]);
    const int o3 = orient(b[0], b[1], b[2], b[3], a[0], a[1]);
    const int o4 = orient(b[0], b[1], b[2], b[3], a[2], a[3]);
    // Each segment's ends must lie on different sides of the other's line, or on it. For
    // (0,0)-(2,2) against (1,1)-(3,0), o1 is 0 because (1,1) is on the first line, and o3 * o4 is
    // -1 * 1, so the touching end counts as a crossing.
    return o1 * o2 <= 0 && o3 * o4 <= 0;
}

// Exact Liang-Barsky: does the segment keep a point of the closed rectangle? Fractions n/d, d > 0.
bool LiangBarskyTouches(const std::int64_t (&s)[4], std::int64_t x0, std::int64_t y0, std::int64_t x1,
                        std::int64_t y1)
{
    // The kept part of the segment is the range of t from enterN/enterD to leaveN/leaveD. It
    // starts as 0 to 1, the whole segment, and each side of the rectangle can only narrow it.
    std::int64_t enterN = 0, enterD = 1, leaveN = 1, leaveD = 1;
    const std::int64_t dx = s[2] - s[0], dy = s[3] - s[1];
    // One entry per side, in the order left, right, bottom, top: a point at t is within side i
    // when p[i] * t <= q[i].
    const std::int64_t p[4] = {-dx, dx, -dy, dy};
    const std::int64_t q[4] = {s[0] - x0, x1 - s[0], s[1] - y0, y1 - s[1]};
    for (int i = 0; i < 4; ++i)
    {
        // The segment runs parallel to this side, so t cannot change the answer: it is wholly
        // outside when q is negative, and a q of 0 means it lies on the edge and stays. A segment
        // of no length comes here four times and becomes a plain point-in-rectangle test.
        if (p[i] == 0)
        {
            if (q[i] < 0)
                return false;
            continue;
        }
        std::int64_t n = q[i], d = p[i];
        // The sign moves to the numerator because the comparisons below cross-multiply, and a
        // negative denominator would turn them round. The choice between entering and leaving
        // still reads p[i], which keeps its sign.
        if (d < 0)
        {
            n = -n;
            d = -d;
        }
        if (p[i] < 0) // entering: t >= n / d
        {
            if (n * enterD > enterN * d)
            {
                enterN = n;
                enterD = d;
            }
        }
        else if (n * leaveD < leaveN * d) // leaving: t <= n / d
        {
            leaveN = n;
            leaveD = d;
        }
    }
    // Equality counts, so touching at one point is enough. For (-1,1)-(5,1) against x 0 to 3 and y
    // 0 to 2, the range is 1/6 to 4/6, and 1 * 6 <= 4 * 6 holds.
    return enterN * leaveD <= leaveN * enterD;
}

TEST(PlanarGeometry, SegmentTestsAgreeWithExactArithmeticOverGridSegments)
{
    // A fixed seed makes a failing segment come up again on the next run. The standard fixes the
    // engine's sequence but not the distribution's, so another standard library may draw other
    // segments.
    std::mt19937 random(100000);
    // The range reaches past the rectangle on all four sides, yet is small enough for shared ends,
    // parallels and corner hits to come up often. Such small integers convert to float exactly.
    std::uniform_int_distribution<int> coordinate(-4, 6);
    // This must describe the same rectangle as the corners 0, 0, 3, 2 passed to
    // LiangBarskyTouches. Size and far corner agree only because the minimum is 0.
    const Rect rect = MakeRect(0, 0, 3, 2);
    int crossings = 0, touches = 0;
    for (int i = 0; i < 100000; ++i)
    {
        std::int64_t a[4], b[4];
        for (auto& c : a)
            c = coordinate(random);
        for (auto& c : b)
            c = coordinate(random);
        const Vector2 a0{float(a[0]), float(a[1])}, a1{float(a[2]), float(a[3])};
        const Vector2 b0{float(b[0]), float(b[1])}, b1{float(b[2]), float(b[3])};
        const bool cross = IntegerIntersect(a, b);
        crossings += cross;
        ASSERT_EQ(GeometryMath::LineSegmentsIntersect(a0, a1, b0, b1), cross)
            << a[0] << "," << a[1] << "-" << a[2] << "," << a[3] << " vs " << b[0] << "," << b[1] << "-"
            << b[2] << "," << b[3];
        const bool touch = LiangBarskyTouches(a, 0, 0, 3, 2);
        touches += touch;
        ASSERT_EQ(LineClipping::SegmentTouchesRect(rect, a0, a1), touch)
            << a[0] << "," << a[1] << " - " << a[2] << "," << a[3];
    }
    // Both outcomes are well represented, so neither comparison passes trivially.
    EXPECT_GT(crossings, 10000);
    EXPECT_GT(touches, 10000);
    EXPECT_LT(touches, 90000);
}

TEST(PlanarGeometry, PointInPolygonOverEdgePairs)
{
    // Without an index list, points are read two at a time as separate edges, so each corner
    // appears twice: once ending an edge and once starting the next.
    const std::vector<Vector2> square = {{0, 0}, {1, 0}, {1, 0}, {1, 1}, {1, 1}, {0, 1}, {0, 1}, {0, 0}};
    EXPECT_TRUE(GeometryMath::PointInPolygon(square, Vector2{0.5f, 0.5f}));
    EXPECT_FALSE(GeometryMath::PointInPolygon(square, Vector2{1.5f, 0.5f})) << "outside the bounds";
    // An L shape: inside its bounds but in the notch.
    const std::vector<Vector2> corners = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    // The list becomes 0,1, 1,2 and so on up to 5,0; the remainder closes the outline back to the
    // first corner.
    std::vector<std::int32_t> edges;
    for (std::int32_t i = 0; i < 6; ++i)
        edges.insert(edges.end(), {i, (i + 1) % 6});
    EXPECT_TRUE(GeometryMath::PointInPolygon(corners, Vector2{0.5f, 1.5f}, edges));
    // The point (1.5, 1.5) is within the bounds of 0 to 2 on both axes, so a bounds check alone
    // would accept it; the edges have to decide.
    EXPECT_FALSE(GeometryMath::PointInPolygon(corners, Vector2{1.5f, 1.5f}, edges));
    const std::vector<std::int32_t> outside = {0, 9};
    EXPECT_EQ(RaisedClass(
                  [&] {
                      (void)GeometryMath::PointInPolygon(corners, Vector2{0.5f, 0.5f}, outside);
                  }),
              "IndexOutOfRangeException");
}

TEST(PlanarGeometry, AnOddEdgeListLogsAndMissesEveryPoint)
{
    // This is the square from the previous test without its final point. The probe would be inside
    // the closed square, so the false result comes from the odd count.
    const std::vector<Vector2> seven = {{0, 0}, {1, 0}, {1, 0}, {1, 1}, {1, 1}, {0, 1}, {0, 1}};
    LogCapture capture;
    EXPECT_FALSE(GeometryMath::PointInPolygon(seven, Vector2{0.5f, 0.5f}));
    EXPECT_EQ(capture.Count("PointInPolygon: an odd number of edge points (7)"), 1u);
    // The logged number is the length of the list that forms the edges: 3 indexes here, not the 7
    // points.
    const std::vector<std::int32_t> three = {0, 1, 2};
    EXPECT_FALSE(GeometryMath::PointInPolygon(seven, Vector2{0.5f, 0.5f}, three));
    EXPECT_EQ(capture.Count("PointInPolygon: an odd number of edge points (3)"), 1u);
}

TEST(PlanarGeometry, PointInPolygonTakesEachSegmentsEndsByItsIndexes)
{
    // The square's corners once each; the segments name them out of order, so pairing points 2k and
    // 2k + 1 would test other edges.
    const std::vector<Vector2> corners = {{0, 0}, {1, 1}, {1, 0}, {0, 1}};
    const std::vector<MeshEdge> segments = {{0, 2}, {2, 1}, {1, 3}, {3, 0}};
    const PlanarBounds bounds(corners);
    const struct
    {
        Vector2 point;
        bool inside;
    } cases[] = {{{0.5f, 0.5f}, true}, {{0.9f, 0.1f}, true}, {{1.5f, 0.5f}, false}, {{0.5f, -0.5f}, false}};
    // The same corners lifted to a height of 42 must give the same answers, so the Vector3
    // overload tests x and y only.
    std::vector<Vector3> raised;
    for (const Vector2& c : corners)
        raised.push_back(Vector3{c.x, c.y, 42});
    for (const auto& c : cases)
    {
        EXPECT_EQ(GeometryMath::PointInPolygon(corners, bounds, segments, c.point), c.inside) << c.point.x;
        EXPECT_EQ(GeometryMath::PointInPolygon(raised, bounds, segments, c.point), c.inside) << c.point.x;
    }
    // The probe is within the bounds, so a quick rejection cannot hide the bad index: 7 is past
    // the four corners.
    const std::vector<MeshEdge> bad = {{0, 7}};
    EXPECT_EQ(RaisedClass(
                  [&] {
                      (void)GeometryMath::PointInPolygon(corners, bounds, bad, Vector2{0.5f, 0.5f});
                  }),
              "IndexOutOfRangeException");
}

TEST(PlanarGeometry, RectIntersectsSegmentPassesTheClipThrough)
{
    EXPECT_TRUE(GeometryMath::RectIntersectsSegment(0, 0, 1, 1, Vector2{-1, 0.5f}, Vector2{5, 0.5f}));
    EXPECT_FALSE(GeometryMath::RectIntersectsSegment(0, 0, 1, 1, Vector2{-1, 2}, Vector2{2, 5}));
    // The z values run from 9 to -9 and must not affect the planar result.
    EXPECT_TRUE(GeometryMath::RectIntersectsSegment(0, 0, 1, 1, Vector3{-1, 0.5f, 9}, Vector3{5, 0.5f, -9}));
}

TEST(PlanarBounds, BoxesFromPointsCornersAndContainment)
{
    const std::vector<Vector2> points = {{0, 0}, {4, 2}};
    const PlanarBounds box(points);
    EXPECT_TRUE(Near2(box.center(), Vector2{2, 1}, 0));
    EXPECT_TRUE(Near2(box.size(), Vector2{4, 2}, 0));
    EXPECT_TRUE(Near2(box.extents(), Vector2{2, 1}, 0));
    // The corners come row by row with the larger y first: (min x, max y), (max x, max y), then
    // the same pair at min y.
    const auto corners = box.GetCorners();
    const Vector2 expected[] = {{0, 2}, {4, 2}, {0, 0}, {4, 0}};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(Near2(corners[i], expected[i], 0)) << i;
    EXPECT_TRUE(box.ContainsPoint(4, 2));
    EXPECT_FALSE(box.ContainsPoint(4.001f, 2));
    EXPECT_TRUE(box.IntersectsSegment(Vector2{-1, 1}, Vector2{5, 1})) << "crosses with both ends outside";
    EXPECT_FALSE(box.IntersectsSegment(Vector2{-1, 3}, Vector2{5, 3}));
    EXPECT_EQ(box.ToText(), "[center: (2, 1), size: (4, 2)]");

    // The constructor accepts an empty list and gives a box of zero size, whereas Center raises
    // for one further down.
    const std::vector<Vector2> none;
    EXPECT_TRUE(Near2(PlanarBounds(none).size(), Vector2{0, 0}, 0));
    const std::vector<Vector2> many = {{5, 5}, {-1, 0}, {3, 7}, {100, 100}};
    // The indexes pick (-1, 0) and (3, 7), whose middle is (1, 3.5); the other two points must not
    // widen the box.
    const std::vector<std::int32_t> some = {1, 2};
    EXPECT_TRUE(Near2(PlanarBounds(many, some).center(), Vector2{1, 3.5f}, 0));
    // The 3 is a count of leading points. It leaves out (100, 100), so x spans -1 to 5 and y 0 to
    // 7; the count of 9 below exceeds the four points and raises.
    EXPECT_TRUE(Near2(PlanarBounds(many, 3).size(), Vector2{6, 7}, 0));
    const std::vector<MeshEdge> edges = {{0, 1}, {2, 1}};
    EXPECT_TRUE(Near2(PlanarBounds(many, edges).center(), Vector2{2, 3.5f}, 0));
    const std::vector<Vector3> raised = {{5, 5, 1}, {-1, 0, 2}, {3, 7, 3}};
    EXPECT_TRUE(Near2(PlanarBounds(raised, edges).size(), Vector2{6, 7}, 0));
    // With 0, Center covers all four points, the far one included: x from -1 to 100 and y from 0
    // to 100.
    EXPECT_TRUE(Near2(PlanarBounds::Center(many, 0), Vector2{49.5f, 50}, 0));
    EXPECT_TRUE(Near2(PlanarBounds::Center(many, some), Vector2{1, 3.5f}, 0));
    const std::vector<std::int32_t> noIndexes;
    EXPECT_EQ(RaisedClass([&] { (void)PlanarBounds::Center(none, 0); }), "IndexOutOfRangeException");
    EXPECT_EQ(RaisedClass([&] { (void)PlanarBounds::Center(many, noIndexes); }), "IndexOutOfRangeException");
    EXPECT_EQ(RaisedClass([&] { (void)PlanarBounds(many, 9); }), "IndexOutOfRangeException");
}

TEST(PlanarBounds, OverlapIsStrict)
{
    // The two arguments are centre and size, so this box spans -1 to 1 on both axes. The first
    // neighbour starts at x = 1 and only touches; the one centred at 1.9 starts at 0.9 and
    // overlaps.
    const PlanarBounds a(Vector2{0, 0}, Vector2{2, 2});
    EXPECT_FALSE(a.Intersects(PlanarBounds(Vector2{2, 0}, Vector2{2, 2}))) << "touching";
    EXPECT_TRUE(a.Intersects(PlanarBounds(Vector2{1.9f, 0}, Vector2{2, 2})));
    EXPECT_TRUE(a.Intersects(MakeRect(0.5f, 0.5f, 1, 1)));
    EXPECT_FALSE(a.Intersects(MakeRect(1, -1, 1, 2))) << "the rectangle touches the right side";
}

TEST(LineClipping, OutCodesAndTheTableSegments)
{
    const Rect rect = MakeRect(0, 0, 1, 1);
    const struct
    {
        // The code adds 1 for left, 2 for right, 4 for below and 8 for above, so (-1, -1) gives 1
        // + 4 = 5 and (2, 2) gives 2 + 8 = 10. A point on an edge, such as (0, 1), counts as
        // inside.
        float x, y;
        std::int32_t code;
    } codes[] = {{0.5f, 0.5f, 0}, {0, 1, 0},    {-1, 0.5f, 1}, {2, 0.5f, 2},
                 {0.5f, -1, 4},   {0.5f, 2, 8}, {-1, -1, 5},   {2, 2, 10}};
    for (const auto& c : codes)
        EXPECT_EQ(LineClipping::OutCode(rect, c.x, c.y), c.code) << c.x << " " << c.y;
    EXPECT_TRUE(LineClipping::SegmentTouchesRect(rect, Vector2{-1, 0.5f}, Vector2{5, 0.5f}));
    EXPECT_FALSE(LineClipping::SegmentTouchesRect(rect, Vector2{-1, 2}, Vector2{2, 5}));
    // This segment follows y = x + 1 and meets x = 0 at exactly the corner (0, 1). The next is
    // raised by 0.1, reaches x = 0 at 1.1 and misses.
    EXPECT_TRUE(LineClipping::SegmentTouchesRect(rect, Vector2{-1, 0}, Vector2{1, 2}))
        << "through the corner";
    EXPECT_FALSE(LineClipping::SegmentTouchesRect(rect, Vector2{-1, 0.1f}, Vector2{1, 2.1f}))
        << "past the corner";
    // Only the end of the call is tested: the empty class name means nothing was raised, and the
    // returned value is dropped.
    const float inf = INFINITY;
    EXPECT_EQ(RaisedClass(
                  [&] {
                      (void)LineClipping::SegmentTouchesRect(rect, Vector2{-inf, 0.5f}, Vector2{inf, 7});
                  }),
              "")
        << "an infinite segment ends the walk";
}

TEST(AxisMask, InverseProductsAndComparison)
{
    const AxisMask mask{1, 0};
    EXPECT_EQ(mask.Inverse(), (AxisMask{0, 1}));
    // A component of 1 becomes 0 and the 5 becomes 1, so the inverse is not plain subtraction,
    // which would give -4. The extra brackets keep the commas inside the braces from splitting the
    // macro's arguments.
    EXPECT_EQ((AxisMask{5, 1}.Inverse()), (AxisMask{1, 0}));
    // The mask and its inverse split a vector between them: (3, 0) and (0, 2) add back to (3, 2).
    EXPECT_TRUE(Near2(Vector2{3, 2} * mask, Vector2{3, 0}, 0));
    EXPECT_TRUE(Near2(mask.ApplyInverse(Vector2{3, 2}), Vector2{0, 2}, 0));
    EXPECT_EQ(AxisMask::One, (AxisMask{1, 1}));
    EXPECT_NE(AxisMask::One, mask);
    EXPECT_EQ(mask.ToText(), "(1, 0)");
}
} // namespace
} // namespace zuvevovadotests
