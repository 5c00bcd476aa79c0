// The solver's five shapes: point tests, ray casts, bounds, mass, the polygon's hull and fallbacks,
// the chain's loop and children, and copies in the small-block allocator.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Modules/Physics2D/Solver/CapsuleShape.h"
#include "Modules/Physics2D/Solver/ChainShape.h"
#include "Modules/Physics2D/Solver/CircleShape.h"
#include "Modules/Physics2D/Solver/EdgeShape.h"
#include "Modules/Physics2D/Solver/PolygonShape.h"
#include "Modules/Physics2D/Solver/SegmentRay.h"
#include "Modules/Physics2D/Solver/SmallBlockAllocator.h"
#include "Modules/Physics2D/Solver/SolverMemory.h"
#include "Modules/Physics2D/Solver/SolverSettings.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Tests/LogCapture.h"

using namespace Solver2D;

namespace
{
// Value-initialised, so it stands for no translation and no turn; with it a shape's local
// coordinates can be read directly as world coordinates.
const b2Pose kIdentity{};

// Recognises the fallback polygon by exact comparison, including which corner comes first. The
// fallback starts at (-1, -1), while a computed hull starts at its largest x, so a 2 by 2 square
// that went through the hull would not pass here.
bool IsUnitBox(const b2PolygonShape& p)
{
    // Counter-clockwise from the lower left. Face i runs from point i to point i + 1, which is why
    // the normals below go down, right, up, left.
    const b2Vector2 expected[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    if (p.pointCount != 4 || !(p.centroid == b2Vector2{0, 0}))
        return false;
    for (int i = 0; i < 4; ++i)
        if (!(p.points[i] == expected[i]))
            return false;
    return p.normals[0] == b2Vector2{0, -1} && p.normals[1] == b2Vector2{1, 0} &&
           p.normals[2] == b2Vector2{0, 1} && p.normals[3] == b2Vector2{-1, 0};
}

// Takes half extents, so Box(1, 1) is 2 by 2. The corners go through the hull, which may reorder
// them; callers should not rely on points[0] being the lower-left corner.
b2PolygonShape Box(float hx, float hy)
{
    b2PolygonShape p;
    const b2Vector2 corners[4] = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
    p.SetFromPoints(corners, 4);
    return p;
}

TEST(Solver2DShapeTests, RadiiAtConstruction)
{
    float offset = GetSolverSettings().contactOffset;
    EXPECT_EQ(b2CircleShape().radius, 0.0f);
    EXPECT_EQ(b2EdgeShape().radius, offset);
    EXPECT_EQ(b2PolygonShape().radius, offset);
    EXPECT_EQ(b2ChainShape().radius, offset);
    EXPECT_EQ(b2CapsuleShape().radius, offset);
    // Only the part above the offset rounds a polygon, edge or chain.
    b2PolygonShape rounded;
    rounded.radius = 0.05f;
    // 0.05 less an offset of 0.01 leaves 0.04, so this expectation depends on the default
    // contactOffset as well as on the subtraction.
    EXPECT_NEAR(rounded.GetRoundingRadius(), 0.04f, 1e-7f);
    // A radius equal to the offset comes back whole rather than as zero, so a zero result cannot
    // be used to recognise an unrounded polygon.
    EXPECT_EQ(b2PolygonShape().GetRoundingRadius(), offset);
    b2CapsuleShape capsule;
    capsule.radius = 0.5f;
    // A capsule's radius is its real surface, so nothing is subtracted for the offset.
    EXPECT_EQ(capsule.GetRoundingRadius(), 0.5f);
}

struct PointCase
{
    b2Vector2 point;
    bool inside;
};

class Solver2DCircleContainsTest : public ::testing::TestWithParam<PointCase>
{
};

TEST_P(Solver2DCircleContainsTest, UnitCircleAtOrigin)
{
    b2CircleShape circle;
    circle.radius = 1.0f;
    EXPECT_EQ(circle.ContainsPoint(kIdentity, GetParam().point), GetParam().inside);
}

// The boundary counts as inside. On the diagonal, 0.7 gives a squared distance of 0.98 and is in,
// while 0.71 gives 1.0082 and is out.
INSTANTIATE_TEST_SUITE_P(Points, Solver2DCircleContainsTest,
                         ::testing::Values(PointCase{{1.0f, 0.0f}, true}, PointCase{{1.0001f, 0.0f}, false},
                                           PointCase{{0.0f, -1.0f}, true}, PointCase{{0.7f, 0.7f}, true},
                                           PointCase{{0.71f, 0.71f}, false}));

TEST(Solver2DShapeTests, CircleRayHitsFrontAndMissesBeyondMaxFraction)
{
    b2CircleShape circle;
    circle.radius = 1.0f;
    circle.center = {1.0f, 0.0f};
    b2Pose pose{{2.0f, 0.0f}, {}}; // centre at (3, 0)
    b2RayHit hit;
    ASSERT_TRUE(circle.CastRay(hit, {{-1.0f, 0.0f}, {7.0f, 0.0f}, 1.0f}, pose, 0));
    // The ray is 8 long and meets the front of the circle at x = 2, 3 units from its start. The
    // fraction is a share of the whole start-to-end length, whatever maxFraction is.
    EXPECT_NEAR(hit.fraction, 3.0f / 8.0f, 1e-6f);
    EXPECT_NEAR(hit.normal.x, -1.0f, 1e-6f);
    // The same hit at 0.375 lies past the limit of 0.3, so the cast reports a miss.
    EXPECT_FALSE(circle.CastRay(hit, {{-1.0f, 0.0f}, {7.0f, 0.0f}, 0.3f}, pose, 0));
    // Starting inside: the near root is behind the start.
    EXPECT_FALSE(circle.CastRay(hit, {{3.0f, 0.0f}, {7.0f, 0.0f}, 1.0f}, pose, 0));
    // A ray of no length.
    EXPECT_FALSE(circle.CastRay(hit, {{-1.0f, 0.0f}, {-1.0f, 0.0f}, 1.0f}, pose, 0));
}

TEST(Solver2DShapeTests, CapsuleRayStartingInsideMisses)
{
    b2CapsuleShape capsule;
    capsule.start = {-1.0f, 0.0f};
    capsule.end = {1.0f, 0.0f};
    capsule.radius = 0.5f;
    b2RayHit hit;
    // The start is 0.2 from the axis and the radius is 0.5, so the ray only leaves through the
    // side; leaving is not a hit.
    EXPECT_FALSE(capsule.CastRay(hit, {{0.0f, 0.2f}, {0.0f, 5.0f}, 1.0f}, kIdentity, 0));
    // Here the start is inside the end cap, 0.3 beyond the axis end at x = 1, and the ray only
    // leaves through the cap at x = 1.5.
    EXPECT_FALSE(capsule.CastRay(hit, {{1.3f, 0.0f}, {5.0f, 0.0f}, 1.0f}, kIdentity, 0));
}

TEST(Solver2DShapeTests, CapsuleRayBesideTheAxisLineHitsOnlyTheEndCap)
{
    b2CapsuleShape capsule;
    capsule.start = {-1.0f, 0.0f};
    capsule.end = {1.0f, 0.0f};
    capsule.radius = 0.5f;
    b2RayHit hit;
    // Within r of the axis line but beyond the end: the side test is skipped; the cap at (1, 0) is hit.
    ASSERT_TRUE(capsule.CastRay(hit, {{4.0f, 0.3f}, {0.0f, 0.3f}, 1.0f}, kIdentity, 0));
    // At height 0.3 the cap of radius 0.5 around (1, 0) reaches sqrt(0.25 - 0.09) = 0.4 to the
    // right, so the hit is at x = 1.4 and the fraction is 2.6 / 4 = 0.65.
    float expectedX = 1.0f + std::sqrt(0.25f - 0.09f);
    EXPECT_NEAR(4.0f - 4.0f * hit.fraction, expectedX, 1e-5f);
    // The normal points from the cap centre to the hit: (0.4, 0.3) divided by the radius 0.5 gives
    // (0.8, 0.6).
    EXPECT_NEAR(hit.normal.x, 0.8f, 1e-5f);
    EXPECT_NEAR(hit.normal.y, 0.6f, 1e-5f);
    // From above the side: the side segment at y = 0.5 is hit, normal straight up.
    ASSERT_TRUE(capsule.CastRay(hit, {{0.25f, 3.0f}, {0.25f, -3.0f}, 1.0f}, kIdentity, 0));
    // From y = 3 down to the side at 0.5 is 2.5 of the ray's 6 units.
    EXPECT_NEAR(hit.fraction, 2.5f / 6.0f, 1e-6f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-6f);
    // From below, the other side.
    ASSERT_TRUE(capsule.CastRay(hit, {{-0.25f, -3.0f}, {-0.25f, 3.0f}, 1.0f}, kIdentity, 0));
    EXPECT_NEAR(hit.normal.y, -1.0f, 1e-6f);
}

TEST(Solver2DShapeTests, UnroundedEdgeReportsCrossingBeyondMaxFraction)
{
    b2EdgeShape edge;
    edge.start = {-1.0f, 0.0f};
    edge.end = {1.0f, 0.0f};
    // The segment crosses the ray at 0.75 of its length; the crossing test does not read maxFraction.
    b2RayHit hit;
    ASSERT_TRUE(edge.CastRay(hit, {{0.0f, 3.0f}, {0.0f, -1.0f}, 0.5f}, kIdentity, 0));
    // The ray drops 4 units and reaches y = 0 after 3. The reported fraction is therefore larger
    // than the 0.5 passed in, and code that shortens its rays cannot assume otherwise for an
    // unrounded edge.
    EXPECT_NEAR(hit.fraction, 0.75f, 1e-6f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-6f);
    // From the other side the normal still faces the start.
    ASSERT_TRUE(edge.CastRay(hit, {{0.0f, -3.0f}, {0.0f, 1.0f}, 0.5f}, kIdentity, 0));
    EXPECT_NEAR(hit.normal.y, -1.0f, 1e-6f);
    // A body turned a quarter: the edge runs along y at x = 5 and the normal is in world axes.
    b2Pose turned{{5.0f, 0.0f}, b2Rotation::FromAngle(kSolverPi / 2)};
    // The pose rotates first and then translates, so the edge runs from (5, -1) to (5, 1). The ray
    // from x = 8 to x = 4 covers 3 of its 4 units before reaching it.
    ASSERT_TRUE(edge.CastRay(hit, {{8.0f, 0.5f}, {4.0f, 0.5f}, 1.0f}, turned, 0));
    EXPECT_NEAR(hit.fraction, 0.75f, 1e-5f);
    EXPECT_NEAR(hit.normal.x, 1.0f, 1e-5f);
    EXPECT_NEAR(hit.normal.y, 0.0f, 1e-5f);
    // A miss beside the segment.
    EXPECT_FALSE(edge.CastRay(hit, {{2.0f, 3.0f}, {2.0f, -1.0f}, 1.0f}, kIdentity, 0));
}

TEST(Solver2DShapeTests, RoundedEdgeCastsAsACapsuleOfTheExtraRadius)
{
    b2EdgeShape edge;
    edge.start = {-1.0f, 0.0f};
    edge.end = {1.0f, 0.0f};
    // Adding the offset makes the rounding radius, the part above the offset, exactly 0.25.
    edge.radius = GetSolverSettings().contactOffset + 0.25f;
    b2RayHit hit;
    ASSERT_TRUE(edge.CastRay(hit, {{0.0f, 3.0f}, {0.0f, -1.0f}, 1.0f}, kIdentity, 0));
    // The surface is at y = 0.25, so the fraction is 2.75 / 4 = 0.6875. That is also why the next
    // cast, limited to 0.5, misses.
    EXPECT_NEAR(3.0f - 4.0f * hit.fraction, 0.25f, 1e-5f);
    // A capsule cast respects maxFraction.
    EXPECT_FALSE(edge.CastRay(hit, {{0.0f, 3.0f}, {0.0f, -1.0f}, 0.5f}, kIdentity, 0));
    // The point test uses the whole radius.
    EXPECT_TRUE(edge.ContainsPoint(kIdentity, {0.0f, 0.255f}));
    // The whole radius is 0.26, so 0.255 is in and 0.265 is out. The point test thus reaches one
    // offset further than the ray cast, whose surface is at 0.25.
    EXPECT_FALSE(edge.ContainsPoint(kIdentity, {0.0f, 0.265f}));
}

// One input for SetFromPoints. The expected count is read only when no fallback is expected, so
// fallback rows leave it at 0; the name labels failure messages.
struct HullCase
{
    const char* name;
    std::vector<b2Vector2> input;
    bool fallback;
    int expectedCount;
};

class Solver2DSetFromPointsTest : public ::testing::TestWithParam<HullCase>
{
};

TEST_P(Solver2DSetFromPointsTest, HullOrFallback)
{
    const HullCase& c = GetParam();
    b2PolygonShape polygon;
    // A radius unlike the default shows that SetFromPoints leaves it alone, on the fallback path
    // as well as for a real hull.
    polygon.radius = 0.3f;
    polygon.SetFromPoints(c.input.data(), static_cast<int32_t>(c.input.size()));
    EXPECT_EQ(polygon.radius, 0.3f) << c.name;
    if (c.fallback)
    {
        EXPECT_TRUE(IsUnitBox(polygon)) << c.name;
        return;
    }
    // Stops the test on a mismatch, since the checks below describe faces of the expected hull
    // only.
    ASSERT_EQ(polygon.pointCount, c.expectedCount) << c.name;
    for (int i = 0; i < polygon.pointCount; ++i)
    {
        // The last face closes the outline from the last point back to the first.
        int next = (i + 1) % polygon.pointCount;
        b2Vector2 e = polygon.points[next] - polygon.points[i];
        EXPECT_NEAR(Length(polygon.normals[i]), 1.0f, 1e-6f) << c.name;
        EXPECT_NEAR(Dot(polygon.normals[i], e), 0.0f, 1e-5f) << c.name;
        // Counter-clockwise and convex: every point lies on the inner side of every face.
        for (int k = 0; k < polygon.pointCount; ++k)
            EXPECT_LE(Dot(polygon.normals[i], polygon.points[k] - polygon.points[i]), 1e-5f) << c.name;
    }
    // The radius of 0.3 rounds the polygon by 0.29, so this accepts a centroid slightly outside
    // the faces too. The exact position is checked in
    // HullStartsAtLargestXAndCentroidIsTheAreaCentre.
    EXPECT_TRUE(polygon.ContainsPoint(kIdentity, polygon.centroid)) << c.name;
}

// The fallback is expected when fewer than three points remain after welding, when the points
// enclose no area, or when a coordinate is not finite. Clockwise input is turned round, and inner
// points and edge midpoints are dropped. In the ten-point row the cut to eight comes before the
// hull is built, otherwise the far points (5, 5) and (-5, -5) would become corners.
INSTANTIATE_TEST_SUITE_P(
    Inputs, Solver2DSetFromPointsTest,
    ::testing::Values(
        HullCase{"two points", {{0, 0}, {1, 0}}, true, 0},
        HullCase{"three with two welded", {{0, 0}, {0.001f, 0}, {0, 1}}, true, 0},
        HullCase{"collinear", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, true, 0},
        HullCase{
            "not finite", {{0, 0}, {1, 0}, {std::numeric_limits<float>::quiet_NaN(), 1}, {0, 1}}, true, 0},
        HullCase{"infinite", {{0, 0}, {1, 0}, {std::numeric_limits<float>::infinity(), 1}, {0, 1}}, true, 0},
        HullCase{"triangle clockwise", {{0, 0}, {0, 1}, {1, 0}}, false, 3},
        HullCase{"square with an inner point", {{-1, -1}, {1, -1}, {0, 0}, {1, 1}, {-1, 1}}, false, 4},
        HullCase{"square with an edge midpoint", {{-1, -1}, {0, -1}, {1, -1}, {1, 1}, {-1, 1}}, false, 4},
        HullCase{"ten points keep the first eight",
                 {{2, 0},
                  {1.4f, 1.4f},
                  {0, 2},
                  {-1.4f, 1.4f},
                  {-2, 0},
                  {-1.4f, -1.4f},
                  {0, -2},
                  {1.4f, -1.4f},
                  {5, 5},
                  {-5, -5}},
                 false,
                 8}));

// Looks at the extents, because a count of eight alone does not say which input points were kept.
TEST(Solver2DShapeTests, TenPointsIgnoreTheLastTwo)
{
    b2Vector2 ten[10] = {{2, 0},         {1.4f, 1.4f}, {0, 2},        {-1.4f, 1.4f}, {-2, 0},
                         {-1.4f, -1.4f}, {0, -2},      {1.4f, -1.4f}, {5, 5},        {-5, -5}};
    b2PolygonShape polygon;
    polygon.SetFromPoints(ten, 10);
    b2Bounds bounds;
    // The last argument leaves the radius out, so the bounds are those of the bare points and can
    // be compared exactly: 2, where the ignored point (5, 5) would give 5.
    polygon.ComputeBounds(bounds, kIdentity, 0, false);
    EXPECT_EQ(bounds.upper.x, 2.0f);
    EXPECT_EQ(bounds.lower.y, -2.0f);
}

TEST(Solver2DShapeTests, HullStartsAtLargestXAndCentroidIsTheAreaCentre)
{
    b2PolygonShape polygon;
    const b2Vector2 triangle[3] = {{0, 0}, {3, 0}, {0, 3}};
    polygon.SetFromPoints(triangle, 3);
    ASSERT_EQ(polygon.pointCount, 3);
    // The first input point is (0, 0), so this shows the hull choosing its own starting corner.
    EXPECT_EQ(polygon.points[0], (b2Vector2{3, 0}));
    // The area centre of a triangle is the average of its corners, (0 + 3 + 0) / 3 = 1 on each
    // axis.
    EXPECT_NEAR(polygon.centroid.x, 1.0f, 1e-6f);
    EXPECT_NEAR(polygon.centroid.y, 1.0f, 1e-6f);
}

TEST(Solver2DShapeTests, BoxMassAndRotationalInertia)
{
    b2PolygonShape box = Box(1.0f, 1.0f);
    b2ShapeMass mass;
    // The second argument is the density; at 1 the mass equals the 2 by 2 area.
    box.ComputeShapeMass(mass, 1.0f);
    EXPECT_NEAR(mass.mass, 4.0f, 1e-6f);
    EXPECT_NEAR(mass.area, 4.0f, 1e-6f);
    EXPECT_NEAR(mass.center.x, 0.0f, 1e-6f);
    EXPECT_NEAR(mass.center.y, 0.0f, 1e-6f);
    // A w x h plate about its centre: m (w^2 + h^2) / 12.
    EXPECT_NEAR(mass.rotationalInertia, 4.0f * 8.0f / 12.0f, 1e-5f);

    // Moved off the origin, the parallel axis adds m d^2.
    const b2Vector2 moved[4] = {{2, -1}, {4, -1}, {4, 1}, {2, 1}};
    // The same object is filled again; its earlier points are replaced, not added to.
    box.SetFromPoints(moved, 4);
    box.ComputeShapeMass(mass, 2.0f);
    EXPECT_NEAR(mass.mass, 8.0f, 1e-5f);
    EXPECT_NEAR(mass.center.x, 3.0f, 1e-5f);
    // The inertia is taken about the shape's local origin, not its mass centre: 8 * 8 / 12 = 5.33
    // for the plate itself plus 8 * 3 * 3 = 72 for the distance, about 77.33.
    EXPECT_NEAR(mass.rotationalInertia, 8.0f * 8.0f / 12.0f + 8.0f * 9.0f, 1e-3f);
}

TEST(Solver2DShapeTests, SegmentPolygonHasNoMassAndFacesBothWays)
{
    b2PolygonShape segment;
    // Gives a polygon of two points whose two faces lie back to back: face 0 runs from start to
    // end and face 1 returns, so the normals are opposite.
    segment.SetAsSegment({0, 0}, {2, 0});
    EXPECT_EQ(segment.pointCount, 2);
    EXPECT_EQ(segment.centroid, (b2Vector2{1, 0}));
    EXPECT_EQ(segment.normals[0], (b2Vector2{0, -1}));
    EXPECT_EQ(segment.normals[1], (b2Vector2{0, 1}));
    b2ShapeMass mass;
    segment.ComputeShapeMass(mass, 1.0f);
    EXPECT_EQ(mass.mass, 0.0f);
    // The area is zero, so a centre found by dividing by it would not be finite.
    EXPECT_TRUE(std::isfinite(mass.center.x));
}

TEST(Solver2DShapeTests, CircleAndCapsuleMass)
{
    b2CircleShape circle;
    circle.radius = 2.0f;
    circle.center = {1.0f, 0.0f};
    b2ShapeMass mass;
    circle.ComputeShapeMass(mass, 0.5f);
    EXPECT_NEAR(mass.area, kSolverPi * 4.0f, 1e-5f);
    EXPECT_NEAR(mass.mass, 0.5f * kSolverPi * 4.0f, 1e-5f);
    // A disc has m * r * r / 2 about its centre, and the centre is 1 from the origin: m * (2 + 1),
    // again about the shape's origin.
    EXPECT_NEAR(mass.rotationalInertia, mass.mass * (0.5f * 4.0f + 1.0f), 1e-4f);

    b2CapsuleShape capsule;
    capsule.start = {0, 0};
    capsule.end = {2, 0};
    capsule.radius = 0.5f;
    capsule.ComputeShapeMass(mass, 1.0f);
    // A 2 x 1 rectangle and two half discs.
    EXPECT_NEAR(mass.area, 2.0f + kSolverPi * 0.25f, 1e-5f);
    EXPECT_NEAR(mass.mass, mass.area, 1e-5f);
    EXPECT_EQ(mass.center, (b2Vector2{1, 0}));
    // The mass centre is 1 from the origin, so the distance term alone is m * 1. The capsule's own
    // inertia must make the total larger.
    EXPECT_GT(mass.rotationalInertia, mass.mass * 1.0f);
}

TEST(Solver2DShapeTests, RoundedPolygonContainsAndBoundsUseTheExtraRadius)
{
    b2PolygonShape box = Box(1.0f, 1.0f);
    box.radius = 0.05f;
    b2Pose pose{{10.0f, 0.0f}, {}};
    // The face is at x = 11 and the rounding radius is 0.05 - 0.01 = 0.04, so the surface is at
    // 11.04; the two probes lie 0.001 on either side of it.
    EXPECT_TRUE(box.ContainsPoint(pose, {11.039f, 0.0f}));
    EXPECT_FALSE(box.ContainsPoint(pose, {11.041f, 0.0f}));
    EXPECT_TRUE(box.ContainsPoint(pose, {10.0f, 1.0399f}));
    b2Bounds bounds;
    // The last argument includes the radius, which for a polygon means only the part above the
    // offset: 11.04, not 11.05.
    box.ComputeBounds(bounds, pose, 0, true);
    EXPECT_NEAR(bounds.upper.x, 11.04f, 1e-5f);
    EXPECT_NEAR(bounds.lower.y, -1.04f, 1e-5f);
    box.ComputeBounds(bounds, pose, 0, false);
    EXPECT_EQ(bounds.upper.x, 11.0f);
    // Without rounding the skin is not part of the point test.
    box.radius = GetSolverSettings().contactOffset;
    // The point is 0.005 outside the face, within the 0.01 skin, and still does not count. A point
    // on the face itself does.
    EXPECT_FALSE(box.ContainsPoint(pose, {11.005f, 0.0f}));
    EXPECT_TRUE(box.ContainsPoint(pose, {11.0f, 0.0f}));
}

TEST(Solver2DShapeTests, PolygonRayCasts)
{
    b2PolygonShape box = Box(1.0f, 1.0f);
    // An eighth of a turn makes the box a diamond with its corners sqrt(2) from the centre, so the
    // ray along the x axis meets the left corner, where two faces join.
    b2Pose turned{{0.0f, 0.0f}, b2Rotation::FromAngle(kSolverPi / 4)};
    b2RayHit hit;
    ASSERT_TRUE(box.CastRay(hit, {{-5.0f, 0.0f}, {5.0f, 0.0f}, 1.0f}, turned, 0));
    EXPECT_NEAR(-5.0f + 10.0f * hit.fraction, -std::sqrt(2.0f), 1e-5f);
    // The hit face's normal in world axes: the diamond's lower-left or upper-left face.
    EXPECT_NEAR(hit.normal.x, -std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(std::fabs(hit.normal.y), std::sqrt(0.5f), 1e-5f);
    // The corner is hit at about (5 - 1.414) / 10 = 0.359, past this limit.
    EXPECT_FALSE(box.CastRay(hit, {{-5.0f, 0.0f}, {5.0f, 0.0f}, 0.3f}, turned, 0));
    EXPECT_FALSE(box.CastRay(hit, {{-5.0f, 3.0f}, {5.0f, 3.0f}, 1.0f}, turned, 0));
    // From inside there is no entering face.
    EXPECT_FALSE(box.CastRay(hit, {{0.0f, 0.0f}, {5.0f, 0.0f}, 1.0f}, kIdentity, 0));

    box.radius = GetSolverSettings().contactOffset + 0.5f;
    ASSERT_TRUE(box.CastRay(hit, {{-5.0f, 0.0f}, {5.0f, 0.0f}, 1.0f}, kIdentity, 0));
    // Half a unit of rounding moves the left face from x = -1 to -1.5, a fraction of 0.35.
    EXPECT_NEAR(-5.0f + 10.0f * hit.fraction, -1.5f, 1e-5f);
    EXPECT_NEAR(hit.normal.x, -1.0f, 1e-5f);
    // Past the corner the rounded cap decides.
    ASSERT_TRUE(box.CastRay(hit, {{-5.0f, 1.3f}, {5.0f, 1.3f}, 1.0f}, kIdentity, 0));
    // The ray passes 0.3 above the corner (-1, 1), where the cap of radius 0.5 reaches 0.4 to the
    // left: the hit is at x = -1.4.
    EXPECT_NEAR(-5.0f + 10.0f * hit.fraction, -1.0f - std::sqrt(0.25f - 0.09f), 1e-4f);
}

TEST(Solver2DShapeTests, ClosedLoopChildrenAndNeighbours)
{
    const b2Vector2 square[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    b2ChainShape chain;
    ASSERT_TRUE(chain.MakeClosedLoop(square, 4));
    // The loop stores its first point again at the end, so child i can join points i and i + 1
    // without wrapping, and four corners give four children.
    EXPECT_EQ(chain.pointCount, 5);
    EXPECT_EQ(chain.CountChildren(), 4);
    // The stored neighbours skip the repeated point: before the first point comes the last corner,
    // and after the closing point comes the second one.
    EXPECT_EQ(chain.before, square[3]);
    EXPECT_EQ(chain.after, square[1]);
    b2EdgeShape edge;
    // Child 3 is the closing segment. Its following point comes from the chain's own neighbour,
    // since no stored point is left after it.
    chain.ExtractChildEdge(3, edge);
    EXPECT_EQ(edge.start, square[3]);
    EXPECT_EQ(edge.end, square[0]);
    EXPECT_TRUE(edge.hasBefore);
    EXPECT_EQ(edge.before, square[2]);
    EXPECT_TRUE(edge.hasAfter);
    EXPECT_EQ(edge.after, square[1]);
    // At the other end, child 0 takes its preceding point from the chain's neighbour.
    chain.ExtractChildEdge(0, edge);
    EXPECT_EQ(edge.before, square[3]);
    EXPECT_EQ(edge.after, square[2]);
    EXPECT_EQ(edge.radius, chain.radius);

    // Fewer than three points change nothing.
    EXPECT_FALSE(chain.MakeClosedLoop(square, 2));
    // The refused call leaves the earlier loop in place, so a caller can keep using the chain
    // after a failure.
    EXPECT_EQ(chain.pointCount, 5);
}

TEST(Solver2DShapeTests, OpenChainEndsTakeTheChainsNeighbours)
{
    const b2Vector2 run[3] = {{0, 0}, {1, 0}, {2, 0}};
    b2ChainShape chain;
    ASSERT_TRUE(chain.MakeOpenChain(run, 3));
    b2EdgeShape edge;
    chain.ExtractChildEdge(0, edge);
    EXPECT_FALSE(edge.hasBefore);
    EXPECT_TRUE(edge.hasAfter);
    chain.before = {-1, 1};
    // The neighbour point and its flag are separate fields, and both are set before the child is
    // extracted. An edge extracted earlier is a filled-in copy, so the child is extracted again.
    chain.hasBefore = true;
    chain.ExtractChildEdge(0, edge);
    EXPECT_TRUE(edge.hasBefore);
    EXPECT_EQ(edge.before, (b2Vector2{-1, 1}));
    chain.ExtractChildEdge(1, edge);
    EXPECT_FALSE(edge.hasAfter);
    // A child that does not exist reads nothing.
    b2RayHit hit;
    // Two children exist, so index 7 is out of range and the cast misses; the same ray against
    // child 0 hits.
    EXPECT_FALSE(chain.CastRay(hit, {{0.5f, 1}, {0.5f, -1}, 1.0f}, kIdentity, 7));
    EXPECT_TRUE(chain.CastRay(hit, {{0.5f, 1}, {0.5f, -1}, 1.0f}, kIdentity, 0));
    b2Bounds bounds;
    chain.ComputeBounds(bounds, kIdentity, -1, true);
    // An index below zero gives bounds of no extent, even with the radius asked for.
    EXPECT_EQ(bounds.lower, bounds.upper);
    b2ShapeMass mass;
    // A value other than zero beforehand shows that the call writes the mass. A chain has none,
    // whatever the density.
    mass.mass = 5.0f;
    chain.ComputeShapeMass(mass, 3.0f);
    EXPECT_EQ(mass.mass, 0.0f);
    EXPECT_EQ(mass.area, 0.0f);
}

TEST(Solver2DShapeTests, ChainRefusesAnUnboundedPointCount)
{
    const b2Vector2 run[3] = {{0, 0}, {1, 0}, {2, 0}};
    b2ChainShape chain;
    LogCapture capture;
    // The array holds three points, so the count has to be refused before any point is read;
    // otherwise the copy would run past the array.
    EXPECT_FALSE(chain.MakeOpenChain(run, b2ChainShape::kMaxChainPoints + 1));
    EXPECT_FALSE(chain.MakeClosedLoop(run, -5));
    // The two refused calls together log this text once.
    EXPECT_EQ(capture.Count("is not a chain"), 1u);
    EXPECT_EQ(chain.pointCount, 0);
    EXPECT_EQ(chain.CountChildren(), 0);
}

TEST(Solver2DShapeTests, RoundedChainContainsNearItsSegments)
{
    const b2Vector2 run[3] = {{0, 0}, {1, 0}, {1, 1}};
    b2ChainShape chain;
    ASSERT_TRUE(chain.MakeOpenChain(run, 3));
    // At the default radius a chain contains no point here, not even one 0.005 from a segment.
    EXPECT_FALSE(chain.ContainsPoint(kIdentity, {0.5f, 0.005f}));
    chain.radius = GetSolverSettings().contactOffset + 0.1f;
    EXPECT_TRUE(chain.ContainsPoint(kIdentity, {0.5f, 0.09f}));
    EXPECT_TRUE(chain.ContainsPoint(kIdentity, {1.09f, 0.5f}));
    EXPECT_FALSE(chain.ContainsPoint(kIdentity, {0.5f, 0.11f}));
    b2Bounds bounds;
    chain.ComputeBounds(bounds, kIdentity, 1, true);
    // Child 1 runs from (1, 0) to (1, 1). Its bounds grow by the 0.1 above the offset, not by the
    // whole radius of 0.11.
    EXPECT_NEAR(bounds.lower.x, 0.9f, 1e-6f);
    EXPECT_NEAR(bounds.upper.y, 1.1f, 1e-6f);
}

TEST(Solver2DShapeTests, DuplicatesAreDeepCopiesInTheAllocator)
{
    // Counted before the inner scope opens. The allocator and the originals, including the chain
    // with its own points, are gone when the scope ends, so the final comparison shows both leaks
    // and double frees as a changed count.
    int64_t before = GetMemoryManager().GetLiveAllocationCount(kSolverLabel);
    {
        b2SmallBlockAllocator allocator(kSolverLabel);
        const b2Vector2 run[4] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}};
        b2ChainShape chain;
        ASSERT_TRUE(chain.MakeOpenChain(run, 4));
        chain.radius = 0.2f;
        b2CircleShape circle;
        circle.radius = 0.75f;
        circle.center = {1, 2};
        b2PolygonShape box = Box(0.5f, 2.0f);
        b2CapsuleShape capsule;
        capsule.end = {0, 3};
        b2EdgeShape edge;
        edge.end = {4, 0};
        edge.hasAfter = true;
        edge.after = {5, 1};

        const b2Shape* originals[5] = {&circle, &edge, &box, &chain, &capsule};
        for (const b2Shape* original : originals)
        {
            // The copy belongs to the caller, who must return it through b2DestroyShape to the
            // same allocator while that allocator is alive.
            b2Shape* copy = original->Duplicate(allocator);
            ASSERT_NE(copy, nullptr);
            EXPECT_EQ(copy->type, original->type);
            EXPECT_EQ(copy->radius, original->radius);
            b2Bounds a, b;
            original->ComputeBounds(a, kIdentity, 0, true);
            copy->ComputeBounds(b, kIdentity, 0, true);
            // Exact equality with the radius included compares the geometry and rounding of any
            // shape type without a case for each.
            EXPECT_EQ(a.lower, b.lower);
            EXPECT_EQ(a.upper, b.upper);
            if (copy->type == kChainShape)
            {
                auto* chainCopy = static_cast<b2ChainShape*>(copy);
                // Two shapes sharing one array would release it twice and would see each other's
                // changes.
                EXPECT_NE(chainCopy->points, chain.points);
                EXPECT_EQ(chainCopy->pointCount, 4);
                EXPECT_EQ(chainCopy->points[3], run[3]);
            }
            b2DestroyShape(copy, allocator);
        }
    }
    EXPECT_EQ(GetMemoryManager().GetLiveAllocationCount(kSolverLabel), before);
}

TEST(Solver2DShapeTests, SegmentHelpers)
{
    // The point is projected on the segment and clamped to its ends: 0.5 stays, -2 becomes the
    // start and 9 becomes the end.
    EXPECT_EQ(b2ClosestPointOnSegment({0.5f, 3}, {0, 0}, {1, 0}), (b2Vector2{0.5f, 0}));
    EXPECT_EQ(b2ClosestPointOnSegment({-2, 1}, {0, 0}, {1, 0}), (b2Vector2{0, 0}));
    EXPECT_EQ(b2ClosestPointOnSegment({9, 1}, {0, 0}, {1, 0}), (b2Vector2{1, 0}));
    // A segment of no length returns its single point, where projecting would divide by zero.
    EXPECT_EQ(b2ClosestPointOnSegment({9, 1}, {2, 2}, {2, 2}), (b2Vector2{2, 2}));

    b2RayHit hit;
    // Front side only: the segment (0,0) -> (1,0) faces -y.
    EXPECT_TRUE(b2RayHitsSegmentFront(hit, {{0.5f, -1}, {0.5f, 1}, 1.0f}, {0, 0}, {1, 0}));
    EXPECT_NEAR(hit.fraction, 0.5f, 1e-6f);
    EXPECT_EQ(hit.normal, (b2Vector2{0, -1}));
    // The same line travelled from the back side is not a hit.
    EXPECT_FALSE(b2RayHitsSegmentFront(hit, {{0.5f, 1}, {0.5f, -1}, 1.0f}, {0, 0}, {1, 0}));
    // The crossing is at 0.5, past the limit of 0.4; unlike the unrounded edge cast, this helper
    // respects maxFraction.
    EXPECT_FALSE(b2RayHitsSegmentFront(hit, {{0.5f, -1}, {0.5f, 1}, 0.4f}, {0, 0}, {1, 0}));
    // The slop admits a hit just past an end.
    EXPECT_TRUE(b2RayHitsSegmentFront(hit, {{1.000005f, -1}, {1.000005f, 1}, 1.0f}, {0, 0}, {1, 0}));
    // An overshoot of 0.000005 on a unit segment is admitted and one of 0.0001 is not, so the slop
    // lies between them. It lets a ray aimed at a joint hit a face despite float rounding.
    EXPECT_FALSE(b2RayHitsSegmentFront(hit, {{1.0001f, -1}, {1.0001f, 1}, 1.0f}, {0, 0}, {1, 0}));
}

} // namespace
