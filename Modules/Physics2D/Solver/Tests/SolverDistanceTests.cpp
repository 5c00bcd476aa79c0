// Overlap, GJK distance with its witness cache, and time of impact.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Modules/Physics2D/Solver/CapsuleShape.h"
#include "Modules/Physics2D/Solver/ChainShape.h"
#include "Modules/Physics2D/Solver/CircleShape.h"
#include "Modules/Physics2D/Solver/Distance.h"
#include "Modules/Physics2D/Solver/EdgeShape.h"
#include "Modules/Physics2D/Solver/PolygonShape.h"
#include "Modules/Physics2D/Solver/TimeOfImpact.h"

using namespace Solver2D;

namespace
{
// Tests that leave query.poseA unset expect shape A at the origin without rotation, and so depend
// on the same default pose as this constant.
const b2Pose kIdentity{};

b2Pose At(float x, float y, float angle = 0.0f)
{
    return {{x, y}, b2Rotation::FromAngle(angle)};
}

// hx and hy are half extents, and the corners run counter-clockwise from the lower left. The
// radius is left as the polygon has it, so expectations read box.radius instead of assuming a
// number.
b2PolygonShape Box(float hx, float hy)
{
    b2PolygonShape p;
    const b2Vector2 corners[4] = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
    p.SetFromPoints(corners, 4);
    return p;
}

struct OverlapCase
{
    float distance;
    bool overlap;
};

class Solver2DOverlapTest : public ::testing::TestWithParam<OverlapCase>
{
};

TEST_P(Solver2DOverlapTest, UnitCirclesAtDistance)
{
    b2CircleShape a, b;
    a.radius = b.radius = 1.0f;
    // Run in both argument orders, along x and then along y, so that a result depending on which
    // shape comes first or on the axis would show.
    EXPECT_EQ(b2ShapesOverlap(a, 0, b, 0, kIdentity, At(GetParam().distance, 0.0f)), GetParam().overlap);
    EXPECT_EQ(b2ShapesOverlap(b, 0, a, 0, At(0.0f, GetParam().distance), kIdentity), GetParam().overlap);
}

// The radii add up to 2. A gap of about 1e-6 still counts as overlap and one of about 1e-5 does
// not, so the limit lies slightly above the exact sum.
INSTANTIATE_TEST_SUITE_P(Gaps, Solver2DOverlapTest,
                         ::testing::Values(OverlapCase{2.00001f, false}, OverlapCase{2.000001f, true},
                                           OverlapCase{1.9999f, true}, OverlapCase{0.0f, true},
                                           OverlapCase{3.0f, false}));

TEST(Solver2DDistanceTests, PointAndSegmentEndAtTheFootWithTwoVertices)
{
    b2CircleShape point;
    b2EdgeShape segment;
    segment.start = {-1.0f, 0.0f};
    segment.end = {3.0f, 0.0f};
    b2DistanceQuery query;
    query.shapeA.Bind(segment, 0);
    query.shapeB.Bind(point, 0);
    query.poseA = kIdentity;
    query.poseB = At(0.5f, 2.0f);
    b2WitnessCache cache;
    b2DistanceResult result;
    b2GjkDistance(result, cache, query);
    // The foot (0.5, 0) lies inside the segment, so both ends are needed to express it: 0.625 * -1
    // + 0.375 * 3 = 0.5. At an end of the segment a single vertex would be enough.
    EXPECT_EQ(cache.count, 2);
    EXPECT_NEAR(result.distance, 2.0f, 1e-6f);
    EXPECT_NEAR(result.pointA.x, 0.5f, 1e-6f);
    EXPECT_NEAR(result.pointA.y, 0.0f, 1e-6f);
    EXPECT_NEAR(result.pointB.y, 2.0f, 1e-6f);
    EXPECT_GT(result.iterations, 0);
    EXPECT_LE(result.iterations, kGjkMaxIterations);
}

TEST(Solver2DDistanceTests, RadiiShortenTheDistanceAndMoveThePoints)
{
    b2PolygonShape box = Box(1.0f, 1.0f);
    b2CircleShape circle;
    circle.radius = 0.5f;
    b2DistanceQuery query;
    query.shapeA.Bind(box, 0);
    query.shapeB.Bind(circle, 0);
    query.poseB = At(4.0f, 0.0f);
    query.useRadii = true;
    b2WitnessCache cache;
    b2DistanceResult result;
    b2GjkDistance(result, cache, query);
    // Without radii the gap runs from the box face at 1 to the circle's centre at 4, which is 3.
    // Each radius then shortens it and moves its own point towards the other shape, the circle's
    // from 4 to 3.5.
    EXPECT_NEAR(result.distance, 3.0f - 0.5f - box.radius, 1e-5f);
    EXPECT_NEAR(result.pointA.x, 1.0f + box.radius, 1e-5f);
    EXPECT_NEAR(result.pointB.x, 3.5f, 1e-5f);
    // Overlapping with the radii: both points at their midpoint, distance 0.
    query.poseB = At(1.2f, 0.0f);
    // Clears what the first query stored, so that the second starts without a simplex from the old
    // pose. The gap is now 0.2, less than the circle's radius of 0.5, and the distance has to stop
    // at 0 instead of going negative.
    cache = {};
    b2GjkDistance(result, cache, query);
    EXPECT_EQ(result.distance, 0.0f);
    EXPECT_EQ(result.pointA, result.pointB);
}

TEST(Solver2DDistanceTests, PolygonsAtAnAngle)
{
    b2PolygonShape a = Box(1.0f, 1.0f), b = Box(0.5f, 0.5f);
    b2DistanceQuery query;
    query.shapeA.Bind(a, 0);
    query.shapeB.Bind(b, 0);
    // An eighth of a turn points a corner of B at A. Half its diagonal is about 0.707, which
    // leaves 3 - 0.707 - 1, or about 1.293.
    query.poseB = At(3.0f, 0.0f, kSolverPi / 4);
    b2WitnessCache cache;
    b2DistanceResult result;
    b2GjkDistance(result, cache, query);
    // The diamond's left corner at 3 - 0.5 sqrt 2 faces A's right face.
    EXPECT_NEAR(result.distance, 2.0f - 0.5f * std::sqrt(2.0f), 1e-5f);
    EXPECT_NEAR(result.pointA.x, 1.0f, 1e-5f);
}

// storedMetric plays the part of the value left by an earlier query; the current one is 2. The
// cache is kept while 2 is at most twice and at least half the stored value: 0.99 doubled is 1.98,
// too small, and 4.01 halved is 2.005, too large.
struct CacheCase
{
    float storedMetric;
    bool kept;
};

class Solver2DWitnessCacheTest : public ::testing::TestWithParam<CacheCase>
{
};

// A segment of length 2 (exact in floats) against a point: the cached pair of the segment's two ends
// has the metric 2. A kept cache starts from both ends and stops at once on the repeated support.
TEST_P(Solver2DWitnessCacheTest, MetricChangeOfAtMostDoubleKeepsTheCache)
{
    b2EdgeShape segment;
    segment.start = {-1.0f, 0.0f};
    segment.end = {1.0f, 0.0f};
    b2CircleShape point;
    b2DistanceQuery query;
    query.shapeA.Bind(segment, 0);
    query.shapeB.Bind(point, 0);
    // The point projects to x = 0.25, inside the segment, so the final answer needs both ends
    // whether or not the cache is used.
    query.poseB = At(0.25f, 1.0f);

    b2WitnessCache cache;
    // Names both ends of the segment. indexB is not set, as the point has no vertex other than 0.
    cache.count = 2;
    cache.indexA[0] = 0;
    cache.indexA[1] = 1;
    cache.metric = GetParam().storedMetric;
    b2DistanceResult result;
    b2GjkDistance(result, cache, query);
    // A dropped cache starts again from one vertex and needs a second iteration to bring in the
    // other end. The distance is the same both ways: the cache changes the work, not the answer.
    EXPECT_EQ(result.iterations, GetParam().kept ? 1 : 2) << GetParam().storedMetric;
    EXPECT_NEAR(result.distance, 1.0f, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(Metrics, Solver2DWitnessCacheTest,
                         ::testing::Values(CacheCase{1.0f, true},   // exactly doubled
                                           CacheCase{0.99f, false}, // more than doubled
                                           CacheCase{4.0f, true},   // exactly halved
                                           CacheCase{4.01f, false}, // more than halved
                                           CacheCase{2.0f, true}));

TEST(Solver2DDistanceTests, CacheNamingPointsTheShapesDoNotHaveIsDropped)
{
    b2CircleShape a, b;
    b2DistanceQuery query;
    query.shapeA.Bind(a, 0);
    query.shapeB.Bind(b, 0);
    query.poseB = At(2.0f, 0.0f);
    b2WitnessCache cache;
    cache.count = 3;
    // A circle has one vertex, so neither a count of 3 nor index 200 can come from this pair. The
    // cache has to be turned down before its indices are used to read points; afterwards it holds
    // the one pair of the real result.
    cache.indexA[2] = 200;
    b2DistanceResult result;
    b2GjkDistance(result, cache, query);
    EXPECT_NEAR(result.distance, 2.0f, 1e-6f);
    EXPECT_EQ(cache.count, 1);
}

TEST(Solver2DDistanceTests, SupportShapeBindsEveryKind)
{
    const b2Vector2 run[3] = {{0, 0}, {1, 0}, {2, 1}};
    b2ChainShape chain;
    // Three points make two children, 0 and 1. Child 1 joins run[1] and run[2], and the rest of
    // the test binds it, so a failure here ends the test.
    ASSERT_TRUE(chain.MakeOpenChain(run, 3));
    b2SupportShape support;
    support.Bind(chain, 1);
    EXPECT_EQ(support.count, 2);
    // The two ends of a chain child are placed in the record's own buffer, and points refers to
    // that buffer.
    EXPECT_EQ(support.points, support.buffer);
    EXPECT_EQ(support.points[1], run[2]);
    EXPECT_EQ(support.radius, chain.radius);
    // Along x the two ends project to 1 and 2, so the second wins.
    EXPECT_EQ(support.FindSupportPoint({1, 0}), 1);
    // A child the chain does not have leaves the record as it was.
    b2SupportShape untouched;
    untouched.Bind(chain, 5);
    EXPECT_EQ(untouched.count, 0);
    EXPECT_EQ(untouched.points, nullptr);

    b2CapsuleShape capsule;
    capsule.end = {0, 2};
    capsule.radius = 0.3f;
    support.Bind(capsule, 0);
    EXPECT_EQ(support.count, 2);
    // A capsule is not copied: points refers to the shape itself and reads end as the element
    // after start. The capsule has to outlive the binding, and its two members have to stay
    // adjacent and in this order.
    EXPECT_EQ(support.points, &capsule.start);
    EXPECT_EQ(support.radius, 0.3f);
    // Equal projections: the first wins.
    EXPECT_EQ(support.FindSupportPoint({1, 0}), 0);
}

TEST(Solver2DDistanceTests, TinySegmentKeepsFiniteWeights)
{
    // A segment so short that the sum of its two weights, |e|^2, has an inverse beyond the largest
    // float; found by fuzz_solver2d_geometry with two chain children.
    b2EdgeShape segment;
    segment.start = {0.0f, 0.0f};
    // |e|^2 is 1e-40, which a float can still hold as a subnormal, but its inverse of 1e40 is
    // beyond the largest float, about 3.4e38. Multiplying the weights by that inverse would give
    // infinity.
    segment.end = {1e-20f, 0.0f};
    b2CircleShape point;
    b2DistanceQuery query;
    query.shapeA.Bind(segment, 0);
    query.shapeB.Bind(point, 0);
    query.poseB = At(0.5e-20f, 1.0f);
    b2WitnessCache cache;
    b2DistanceResult result;
    b2GjkDistance(result, cache, query);
    EXPECT_EQ(cache.count, 2);
    ASSERT_TRUE(std::isfinite(result.pointA.x) && std::isfinite(result.pointA.y));
    // The tolerance is a tenth of the segment's length. Either end would be off by 5e-21 and fail,
    // so this really checks for the midpoint.
    EXPECT_NEAR(result.pointA.x, 0.5e-20f, 1e-21f);
    EXPECT_NEAR(result.distance, 1.0f, 1e-6f);
}

TEST(Solver2DDistanceTests, NotANumberEndsWithinTheIterationLimit)
{
    b2PolygonShape box = Box(1.0f, 1.0f);
    // Written straight into the finished polygon, so the NaN reaches the distance code without
    // passing through SetFromPoints.
    box.points[2] = {std::numeric_limits<float>::quiet_NaN(), 1.0f};
    b2DistanceQuery query;
    query.shapeA.Bind(box, 0);
    query.shapeB.Bind(box, 0);
    query.poseB = At(std::numeric_limits<float>::infinity(), 0.0f);
    b2WitnessCache cache;
    b2DistanceResult result;
    b2GjkDistance(result, cache, query);
    // Comparisons with NaN are false, so a stop that rests on progress may not come, and the
    // iteration limit has to end the loop. Only bounds are checked, as no distance is meaningful
    // here; three vertices, a triangle, are the largest simplex in the plane.
    EXPECT_LE(result.iterations, kGjkMaxIterations);
    EXPECT_LE(cache.count, 3);
}

// Leaves the local centre and start fraction at their defaults. Equal from and to with equal
// angles describe a body at rest.
b2MotionSweep Linear(b2Vector2 from, b2Vector2 to, float a0 = 0.0f, float a1 = 0.0f)
{
    b2MotionSweep sweep;
    sweep.startCenter = from;
    sweep.endCenter = to;
    sweep.startAngle = a0;
    sweep.endAngle = a1;
    return sweep;
}

TEST(Solver2DImpactTests, OverlappedTouchingSeparated)
{
    b2PolygonShape box = Box(1.0f, 1.0f);
    b2CircleShape circle;
    circle.radius = 0.5f;
    b2ImpactQuery query;
    query.shapeA.Bind(box, 0);
    query.shapeB.Bind(circle, 0);
    query.sweepA = Linear({0, 0}, {0, 0});
    b2ImpactResult result;

    // The circle's centre starts inside the box, so the overlap is reported at fraction 0,
    // although the sweep then leads out of it.
    query.sweepB = Linear({0.5f, 0}, {5, 0});
    b2ComputeImpactTime(result, query);
    EXPECT_EQ(result.state, kImpactOverlapped);
    EXPECT_EQ(result.fraction, 0.0f);

    query.sweepB = Linear({5, 5}, {6, 8});
    b2ComputeImpactTime(result, query);
    EXPECT_EQ(result.state, kImpactSeparated);
    EXPECT_EQ(result.fraction, 1.0f);

    // The sweeps are still those of the miss above. A miss reports the end of the interval
    // searched, so the fraction becomes 0.6 instead of 1.
    query.maxFraction = 0.6f;
    b2ComputeImpactTime(result, query);
    EXPECT_EQ(result.state, kImpactSeparated);
    EXPECT_EQ(result.fraction, 0.6f);
}

TEST(Solver2DImpactTests, FastCirclePassingAThinBoxStopsAtTheTarget)
{
    b2PolygonShape wall = Box(0.05f, 2.0f);
    b2CircleShape ball;
    ball.radius = 0.25f;
    b2ImpactQuery query;
    query.shapeA.Bind(wall, 0);
    query.shapeB.Bind(ball, 0);
    query.sweepA = Linear({0, 0}, {0, 0});
    // The ball covers 20 units and the wall is 0.1 thick, so neither the start nor the end pose
    // shows the hit. Contact comes with the centre near x = -0.3, at a fraction of about 9.7 / 20
    // = 0.485; at 0.5 the centre would already be in the middle of the wall. The spin changes
    // nothing for a circle turning about its own centre.
    query.sweepB = Linear({-10, 0.3f}, {10, 0.3f}, 0.0f, 3.0f);
    b2ImpactResult result;
    b2ComputeImpactTime(result, query);
    ASSERT_EQ(result.state, kImpactTouching);
    EXPECT_GT(result.fraction, 0.0f);
    EXPECT_LT(result.fraction, 0.5f);

    // The distance at which the sweep should stop, measured without radii: both radii less an
    // allowed penetration of 0.015, and at least 0.005.
    float target = std::fmax(0.005f, wall.radius + ball.radius - 0.015f);
    b2DistanceQuery distance;
    distance.shapeA = query.shapeA;
    distance.shapeB = query.shapeB;
    // Places both shapes at the reported fraction and measures again with GJK, which checks the
    // result without relying on the solver's own account. useRadii stays unset, because target
    // already contains the radii.
    distance.poseA = query.sweepA.PoseAt(result.fraction);
    distance.poseB = query.sweepB.PoseAt(result.fraction);
    b2WitnessCache cache;
    b2DistanceResult closest;
    b2GjkDistance(closest, cache, distance);
    EXPECT_NEAR(closest.distance, target, 2.0f * kImpactTolerance);
}

TEST(Solver2DImpactTests, RotatingBarSweepsIntoABox)
{
    b2PolygonShape bar = Box(2.0f, 0.05f);
    b2PolygonShape box = Box(0.25f, 0.25f);
    b2ImpactQuery query;
    query.shapeA.Bind(bar, 0);
    query.shapeB.Bind(box, 0);
    // The bar turns a quarter turn about its middle. The box's nearest corner in its way is (0.75,
    // 1.25), at about 59 degrees and 1.46 from the pivot, within the bar's half length of 2. Less
    // the bar's half thickness, contact comes at about 57 degrees, a fraction near 0.63. At the
    // end the bar stands upright, clear of the box again, so testing the end poses alone would
    // miss it.
    query.sweepA = Linear({0, 0}, {0, 0}, 0.0f, kSolverPi / 2);
    query.sweepB = Linear({0.5f, 1.5f}, {0.5f, 1.5f});
    b2ImpactResult result;
    b2ComputeImpactTime(result, query);
    ASSERT_EQ(result.state, kImpactTouching);
    EXPECT_GT(result.fraction, 0.1f);
    EXPECT_LT(result.fraction, 1.0f);
}

TEST(Solver2DImpactTests, NonFiniteSweepsEndBounded)
{
    b2PolygonShape box = Box(1.0f, 1.0f);
    b2ImpactQuery query;
    query.shapeA.Bind(box, 0);
    query.shapeB.Bind(box, 0);
    const float inf = std::numeric_limits<float>::infinity();
    query.sweepA = Linear({0, 0}, {inf, 0});
    query.sweepB = Linear({std::nanf(""), 3}, {4, 4}, 0.0f, inf);
    b2ImpactResult result;
    b2ComputeImpactTime(result, query);
    // No particular outcome is expected from such input, only that the call returns and settles on
    // a state.
    EXPECT_NE(result.state, kImpactUnknown);
    // No points bound: nothing to sweep.
    b2ImpactQuery empty;
    // result still holds the state of the call before, so this also shows that the early exit
    // writes its own.
    b2ComputeImpactTime(result, empty);
    EXPECT_EQ(result.state, kImpactFailed);
}

} // namespace
