// The solver against Debian's Box2D as an oracle on 10,000 seeded cases per behaviour: mass data,
// the world manifolds of circle/circle, polygon/circle and sharp polygon/polygon pairs, GJK distance
// and time of impact. The oracle lives in Box2DOracle.cpp, which includes nothing of ours; both sides
// read the same plain float arrays (shape [radius, count, points...], pose [x, y, angle]).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "Modules/Physics2D/Solver/CircleShape.h"
#include "Modules/Physics2D/Solver/Distance.h"
#include "Modules/Physics2D/Solver/Manifolds.h"
#include "Modules/Physics2D/Solver/PolygonShape.h"
#include "Modules/Physics2D/Solver/SolverSettings.h"
#include "Modules/Physics2D/Solver/TimeOfImpact.h"

// Fills out with four floats in the order the mass test reads them: mass, centre x, centre y,
// rotational inertia. The caller provides the room.
extern "C" void OracleBox2DMass(const float* shapeData, float density, float* out);
// Returns the number of contact points and fills eight floats: the normal at 0 and 1, two points
// at 2 to 5, their separations at 6 and 7. For the second point (k = 1) that means 4, 5 and 7. The
// test reads them only when both sides report the same positive count.
extern "C" int OracleBox2DWorldManifold(const float* shapeA, const float* poseA, const float* shapeB,
                                        const float* poseB, float* out);
// The returned distance is compared with a query that has useRadii set, so it has to include the
// shapes' radii. The test gives out room for four floats and does not read them.
extern "C" float OracleBox2DDistance(const float* shapeA, const float* poseA, const float* shapeB,
                                     const float* poseB, float* out);
// Each sweep is nine floats in the order SweepData writes them. The returned state is compared as
// a number with our impact state, so the numbering has to agree on both sides.
extern "C" int OracleBox2DImpact(const float* shapeA, const float* sweepA, const float* shapeB,
                                 const float* sweepB, float maxFraction, float* fraction);

using namespace Solver2D;

namespace
{
// The coverage checks at the end of the tests are fractions of this: a tenth is 1000 cases, a
// twentieth 500.
constexpr int kCases = 10000;

enum class Kind
{
    kCircle,
    kPolygon
};

struct ShapeData
{
    // The points are x, y pairs from index 2 on, so the size is 2 + 2 * count. A circle of radius
    // 1 centred at (0.2, -0.1) is {1, 1, 0.2, -0.1}.
    std::vector<float> data; // radius, count, points

    // A count of exactly 1 makes a circle and any other count a polygon. The caller owns the
    // result and has to keep it alive while a query is bound to it.
    std::unique_ptr<b2Shape> Build() const
    {
        int count = static_cast<int>(data[1]);
        if (count == 1)
        {
            auto circle = std::make_unique<b2CircleShape>();
            circle->radius = data[0];
            circle->center = {data[2], data[3]};
            return circle;
        }
        auto polygon = std::make_unique<b2PolygonShape>();
        std::vector<b2Vector2> points;
        for (int i = 0; i < count; ++i)
            points.push_back({data[2 + 2 * i], data[3 + 2 * i]});
        polygon->SetFromPoints(points.data(), count);
        // Set after SetFromPoints, so that the radius in the data is the one that stands, the same
        // value the oracle receives.
        polygon->radius = data[0];
        return polygon;
    }
};

// Detects the fallback by its result, the square from -1 to 1. The shape must be a polygon, as the
// cast is unchecked. A random draw that happened to form this very square would be turned away
// too, which costs just one more draw.
bool TakesTheBoxFallback(const ShapeData& s)
{
    auto shape = s.Build();
    const auto& polygon = static_cast<const b2PolygonShape&>(*shape);
    const b2Vector2 box[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    if (polygon.pointCount != 4)
        return false;
    for (int i = 0; i < 4; ++i)
        if (!(polygon.points[i] == box[i]))
            return false;
    return true;
}

// All draws of a test come from one generator, so each value depends on how many were taken before
// it. An added, removed or reordered draw changes the later cases of that test; the other tests
// have their own seeds and keep theirs.
class CaseMaker
{
public:
    explicit CaseMaker(uint32_t seed) : rng(seed) {}

    // The standard fixes the output of mt19937 but not the algorithm of the distributions, so a
    // case number from a failure names the same case only with the same standard library.
    float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }

    ShapeData Shape(Kind kind)
    {
        ShapeData s;
        if (kind == Kind::kCircle)
        {
            // A braced list is evaluated from left to right, which fixes the order of the draws:
            // radius, centre x, centre y. The same draws as function arguments would have no fixed
            // order.
            s.data = {Uniform(0.05f, 1.5f), 1.0f, Uniform(-0.5f, 0.5f), Uniform(-0.5f, 0.5f)};
            return s;
        }
        // The oracle asserts on points without a hull (welded or collinear), where ours takes the box
        // fallback: such draws are drawn again.
        do
        {
            // Both ends are included: 3 to 8 points. They fall anywhere in a square of side 2 *
            // extent, in no particular order, and go to both sides as drawn. A redraw replaces
            // s.data as a whole, with a new count and extent.
            int count = std::uniform_int_distribution<int>(3, 8)(rng);
            float extent = Uniform(0.2f, 2.0f);
            s.data = {GetSolverSettings().contactOffset, static_cast<float>(count)};
            for (int i = 0; i < 2 * count; ++i)
                s.data.push_back(Uniform(-extent, extent));
        } while (TakesTheBoxFallback(s));
        return s;
    }

    // around shifts x alone. The angle stays just inside half a turn either way.
    std::vector<float> Pose(float around = 0.0f, float spread = 5.0f)
    {
        return {around + Uniform(-spread, spread), Uniform(-spread, spread), Uniform(-3.1f, 3.1f)};
    }

    // Keeps the second shape within reach of the first on each axis, so that a useful share of the
    // pairs meet. The angle is drawn afresh and does not follow the first pose.
    std::vector<float> Near(const std::vector<float>& pose, float reach)
    {
        return {pose[0] + Uniform(-reach, reach), pose[1] + Uniform(-reach, reach), Uniform(-3.1f, 3.1f)};
    }

    std::mt19937 rng;
};

b2Pose ToPose(const std::vector<float>& p)
{
    return {{p[0], p[1]}, b2Rotation::FromAngle(p[2])};
}

// The tolerance is absolute while |b| is at most 1 and relative above that: with 1e-5, an expected
// 0.2 allows 1e-5 and an expected 50 allows 5e-4. b sets the scale, so the oracle's value goes
// there. A NaN on either side makes the comparison false and counts as a mismatch.
bool Close(float a, float b, float tolerance)
{
    return std::fabs(a - b) <= tolerance * std::max(1.0f, std::fabs(b));
}

TEST(Solver2DDifferentialTests, MassDataOfPolygonsAndCircles)
{
    CaseMaker maker(9001);
    int mismatches = 0;
    for (int i = 0; i < kCases; ++i)
    {
        ShapeData s = maker.Shape(i % 2 == 0 ? Kind::kPolygon : Kind::kCircle);
        float density = maker.Uniform(0.1f, 5.0f);
        float expected[4];
        OracleBox2DMass(s.data.data(), density, expected);
        b2ShapeMass mass;
        s.Build()->ComputeShapeMass(mass, density);
        // The scale of the case for the centre: the shape's own size.
        bool same = Close(mass.mass, expected[0], 1e-5f) && Close(mass.center.x, expected[1], 1e-5f) &&
                    Close(mass.center.y, expected[2], 1e-5f) &&
                    Close(mass.rotationalInertia, expected[3], 1e-5f);
        // Every mismatch is counted but only the first five are printed. The increment sits behind
        // !same, so matching cases leave the count alone.
        if (!same && ++mismatches <= 5)
            ADD_FAILURE() << "case " << i << ": mass " << mass.mass << " vs " << expected[0] << ", centre ("
                          << mass.center.x << ", " << mass.center.y << ") vs (" << expected[1] << ", "
                          << expected[2] << "), inertia " << mass.rotationalInertia << " vs " << expected[3];
    }
    EXPECT_EQ(mismatches, 0);
}

// One row per pair of kinds. In a mixed pair the polygon has to be a: the test looks at a first,
// and a circle there leads to a cast of b to a circle.
struct ManifoldPairCase
{
    const char* name;
    Kind a;
    Kind b;
    uint32_t seed;
};

class Solver2DDifferentialManifoldTest : public ::testing::TestWithParam<ManifoldPairCase>
{
};

TEST_P(Solver2DDifferentialManifoldTest, WorldManifoldsMatchTheOracle)
{
    const ManifoldPairCase& c = GetParam();
    CaseMaker maker(c.seed);
    int mismatches = 0, touching = 0;
    for (int i = 0; i < kCases; ++i)
    {
        ShapeData sa = maker.Shape(c.a), sb = maker.Shape(c.b);
        std::vector<float> pa = maker.Pose(), pb = maker.Near(pa, 3.0f);
        float expected[8] = {};
        int expectedCount =
            OracleBox2DWorldManifold(sa.data.data(), pa.data(), sb.data.data(), pb.data(), expected);
        // Ends the test for this pair at once instead of counting a mismatch, because a negative
        // count is no manifold to compare with.
        ASSERT_GE(expectedCount, 0);

        std::unique_ptr<b2Shape> a = sa.Build(), b = sb.Build();
        b2Pose poseA = ToPose(pa), poseB = ToPose(pb);
        b2ContactManifold manifold;
        if (c.a == Kind::kCircle)
            b2ManifoldCircles(manifold, static_cast<b2CircleShape&>(*a), poseA,
                              static_cast<b2CircleShape&>(*b), poseB);
        else if (c.b == Kind::kCircle)
            b2ManifoldPolygonCircle(manifold, static_cast<b2PolygonShape&>(*a), poseA,
                                    static_cast<b2CircleShape&>(*b), poseB);
        else
            b2ManifoldPolygons(manifold, static_cast<b2PolygonShape&>(*a), poseA,
                               static_cast<b2PolygonShape&>(*b), poseB);
        // The counts have to agree before anything else is compared, since the loop below indexes
        // both sides with expectedCount.
        bool same = manifold.pointCount == expectedCount;
        if (same && expectedCount > 0)
        {
            ++touching;
            b2WorldContactManifold world;
            // Takes the same poses and radii the manifold was computed with; others would move the
            // points and separations.
            world.Build(manifold, poseA, a->radius, poseB, b->radius);
            same = Close(world.normal.x, expected[0], 1e-5f) && Close(world.normal.y, expected[1], 1e-5f);
            // Points are compared index by index, so the same two points in swapped order are a
            // mismatch.
            for (int k = 0; k < expectedCount; ++k)
                same = same && Close(world.points[k].x, expected[2 + 2 * k], 1e-5f) &&
                       Close(world.points[k].y, expected[3 + 2 * k], 1e-5f) &&
                       Close(world.separations[k], expected[6 + k], 1e-5f);
        }
        if (!same && ++mismatches <= 5)
            ADD_FAILURE() << c.name << " case " << i << ": " << manifold.pointCount << " points vs "
                          << expectedCount;
    }
    EXPECT_EQ(mismatches, 0) << c.name;
    // The cases reach the contact paths, not only the early outs.
    EXPECT_GT(touching, kCases / 10) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, Solver2DDifferentialManifoldTest,
    ::testing::Values(ManifoldPairCase{"circles", Kind::kCircle, Kind::kCircle, 9002},
                      ManifoldPairCase{"polygon-circle", Kind::kPolygon, Kind::kCircle, 9003},
                      ManifoldPairCase{"polygons", Kind::kPolygon, Kind::kPolygon, 9004}));

TEST(Solver2DDifferentialTests, GjkDistanceMatchesTheOracle)
{
    CaseMaker maker(9005);
    int mismatches = 0, separated = 0;
    for (int i = 0; i < kCases; ++i)
    {
        // The two remainders give every combination within six cases: 0 is circle/circle, 3
        // circle/polygon, 2 and 4 polygon/circle, 1 and 5 polygon/polygon.
        ShapeData sa = maker.Shape(i % 3 == 0 ? Kind::kCircle : Kind::kPolygon);
        ShapeData sb = maker.Shape(i % 2 == 0 ? Kind::kCircle : Kind::kPolygon);
        std::vector<float> pa = maker.Pose(), pb = maker.Near(pa, 6.0f);
        float points[4];
        float expected = OracleBox2DDistance(sa.data.data(), pa.data(), sb.data.data(), pb.data(), points);

        std::unique_ptr<b2Shape> a = sa.Build(), b = sb.Build();
        b2DistanceQuery query;
        query.shapeA.Bind(*a, 0);
        query.shapeB.Bind(*b, 0);
        query.poseA = ToPose(pa);
        query.poseB = ToPose(pb);
        query.useRadii = true;
        // A new cache for each case, so that no result depends on the pair before it.
        b2WitnessCache cache;
        b2DistanceResult result;
        b2GjkDistance(result, cache, query);
        separated += expected > 0.0f;
        if (!Close(result.distance, expected, 1e-5f) && ++mismatches <= 5)
            ADD_FAILURE() << "case " << i << ": " << result.distance << " vs " << expected;
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(separated, kCases / 10);
}

// The order is local centre, start centre, end centre, start angle, end angle, start fraction;
// ToSweep reads the same indices. x, y and a0 are drawn first because the end values are offsets
// from them. A body moves up to 12 on each axis and turns up to 4 radians, more than half a turn.
// The start fraction is 0 in every case.
std::vector<float> SweepData(CaseMaker& maker)
{
    float x = maker.Uniform(-5, 5), y = maker.Uniform(-5, 5);
    float a0 = maker.Uniform(-3, 3);
    return {maker.Uniform(-0.3f, 0.3f),
            maker.Uniform(-0.3f, 0.3f),
            x,
            y,
            x + maker.Uniform(-12.0f, 12.0f),
            y + maker.Uniform(-12.0f, 12.0f),
            a0,
            a0 + maker.Uniform(-4.0f, 4.0f),
            0.0f};
}

b2MotionSweep ToSweep(const std::vector<float>& s)
{
    b2MotionSweep sweep;
    sweep.localCenter = {s[0], s[1]};
    sweep.startCenter = {s[2], s[3]};
    sweep.endCenter = {s[4], s[5]};
    sweep.startAngle = s[6];
    sweep.endAngle = s[7];
    sweep.startFraction = s[8];
    return sweep;
}

TEST(Solver2DDifferentialTests, TimeOfImpactMatchesTheOracle)
{
    CaseMaker maker(9006);
    int mismatches = 0;
    int states[5] = {};
    for (int i = 0; i < kCases; ++i)
    {
        ShapeData sa = maker.Shape(i % 3 == 0 ? Kind::kCircle : Kind::kPolygon);
        ShapeData sb = maker.Shape(i % 2 == 0 ? Kind::kCircle : Kind::kPolygon);
        std::vector<float> wa = SweepData(maker), wb = SweepData(maker);
        // Every fourth case shortens the interval, so that stopping at a limit below 1 is compared
        // as well.
        float maxFraction = i % 4 == 0 ? maker.Uniform(0.2f, 1.0f) : 1.0f;
        float expectedFraction = 0.0f;
        int expectedState = OracleBox2DImpact(sa.data.data(), wa.data(), sb.data.data(), wb.data(),
                                              maxFraction, &expectedFraction);

        std::unique_ptr<b2Shape> a = sa.Build(), b = sb.Build();
        b2ImpactQuery query;
        query.shapeA.Bind(*a, 0);
        query.shapeB.Bind(*b, 0);
        query.sweepA = ToSweep(wa);
        query.sweepB = ToSweep(wb);
        query.maxFraction = maxFraction;
        b2ImpactResult result;
        b2ComputeImpactTime(result, query);
        // These two checks keep the oracle's state inside the five counters before it is used as
        // an index.
        ASSERT_GE(expectedState, 0);
        ASSERT_LT(expectedState, 5);
        ++states[expectedState];
        // Fractions lie between 0 and 1, so a plain absolute tolerance does; it is ten times wider
        // than the 1e-5 of the other tests.
        bool same = result.state == expectedState && std::fabs(result.fraction - expectedFraction) <= 1e-4f;
        if (!same && ++mismatches <= 5)
            ADD_FAILURE() << "case " << i << ": state " << result.state << " at " << result.fraction << " vs "
                          << expectedState << " at " << expectedFraction;
    }
    EXPECT_EQ(mismatches, 0);
    // Both the touching and the separated outcomes are reached.
    EXPECT_GT(states[kImpactTouching], kCases / 20);
    EXPECT_GT(states[kImpactSeparated], kCases / 20);
}

} // namespace
