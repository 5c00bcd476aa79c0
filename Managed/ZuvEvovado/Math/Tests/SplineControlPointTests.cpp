// Spline control points: moving a point with its handles, the three handle constraints, the curve
// helpers against Bernstein sums in double, and the look direction at ends and in the middle.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "Managed/ZuvEvovado/Math/SplineControlPoint.h"
#include "Managed/ZuvEvovado/Records/Tests/RecordsTestSupport.h"

namespace zuvevovadotests
{
namespace
{
using RazezAraruz::Quaternion;
using RazezAraruz::Vector3;
using ZuvEvovado::SplineControlPoint;
using ZuvEvovado::TangentConstraint;

using D3 = std::array<double, 3>;

::testing::AssertionResult Near(Vector3 a, D3 b, double tolerance = 1e-5)
{
    // The float result is widened and compared in double, so the reference values lose nothing to
    // rounding here.
    if (std::fabs(a.x - b[0]) <= tolerance && std::fabs(a.y - b[1]) <= tolerance &&
        std::fabs(a.z - b[2]) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b[0]
                                         << ", " << b[1] << ", " << b[2] << ")";
}
D3 Of(Vector3 v)
{
    return {v.x, v.y, v.z};
}
D3 Combine(std::initializer_list<std::pair<double, Vector3>> terms)
{
    // The weights and running sums stay in double, which keeps the reference more exact than the
    // float code it is compared with.
    D3 sum{0, 0, 0};
    for (const auto& [w, v] : terms)
        for (int k = 0; k < 3; ++k)
            sum[static_cast<std::size_t>(k)] += w * Of(v)[static_cast<std::size_t>(k)];
    return sum;
}
D3 Unit(D3 v)
{
    // The input must not be the zero vector: the division would give NaN, and Near then fails.
    const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return {v[0] / l, v[1] / l, v[2] / l};
}

SplineControlPoint Point(Vector3 p, Vector3 in, Vector3 out)
{
    // Points in these tests differ only in position and handles; the rotation is the identity
    // throughout.
    return SplineControlPoint(p, in, out, Quaternion::get_identity());
}

TEST(SplineControlPoint, MovingAPointCarriesItsHandles)
{
    // Handles are stored as positions, not as offsets from the point. Moving the point by (0, 3,
    // 0) must therefore add the same step to both, which keeps their offsets of (-1, 0, 0) and (1,
    // 0, 0).
    SplineControlPoint p = Point({1, 2, 3}, {0, 2, 3}, {2, 2, 3});
    p.SetPosition({1, 5, 3});
    EXPECT_EQ(p.position, (Vector3{1, 5, 3}));
    EXPECT_EQ(p.inTangent, (Vector3{0, 5, 3}));
    EXPECT_EQ(p.outTangent, (Vector3{2, 5, 3}));
}

TEST(SplineControlPoint, TheConstraintsMoveTheOtherHandle)
{
    const struct
    {
        TangentConstraint constraint;
        bool movedIn;
        // This is where the handle that was not set should end up. Mirrored negates the moved
        // offset: (0, 3, 0) puts the other at (1, 0, 0) - (0, 3, 0) = (1, -3, 0). SameLength keeps
        // the other's direction and takes the new length: 1 - 3 = -2, or 1 + 4 = 5. The unlisted
        // value 7 acts like Free.
        Vector3 expectedOther;
    } cases[] = {
        // Point at (1, 0, 0), handles in (0, 0, 0) and out (2, 0, 0); the moved handle goes to (1, 3, 0)
        // or (1, 0, 4).
        {TangentConstraint::Mirrored, false, {1, -3, 0}},
        {TangentConstraint::Mirrored, true, {1, 0, -4}},
        {TangentConstraint::SameLength, false, {-2, 0, 0}}, // keeps pointing along -x, length 3
        {TangentConstraint::SameLength, true, {5, 0, 0}},   // along +x, length 4
        {TangentConstraint::Free, false, {0, 0, 0}},
        {static_cast<TangentConstraint>(7), true, {2, 0, 0}},
    };
    for (const auto& c : cases)
    {
        // Each case starts from a fresh point, since setting a handle changes it and would alter
        // the next case's lengths.
        SplineControlPoint p = Point({1, 0, 0}, {0, 0, 0}, {2, 0, 0});
        if (c.movedIn)
        {
            p.SetInTangent({1, 0, 4}, c.constraint);
            // The handle being set is stored as given, so it is compared exactly; the other is
            // computed and gets a tolerance.
            EXPECT_EQ(p.inTangent, (Vector3{1, 0, 4}));
            EXPECT_TRUE(Near(p.outTangent, Of(c.expectedOther))) << static_cast<int>(c.constraint);
        }
        else
        {
            p.SetOutTangent({1, 3, 0}, c.constraint);
            EXPECT_EQ(p.outTangent, (Vector3{1, 3, 0}));
            EXPECT_TRUE(Near(p.inTangent, Of(c.expectedOther))) << static_cast<int>(c.constraint);
        }
    }
    // A handle on the point has no direction to keep.
    SplineControlPoint onPoint = Point({1, 0, 0}, {1, 0, 0}, {2, 0, 0});
    // The new length is 3, but the in handle's offset is zero and cannot be scaled to it, so the
    // handle must stay exactly where it was.
    onPoint.SetOutTangent({4, 0, 0}, TangentConstraint::SameLength);
    EXPECT_EQ(onPoint.inTangent, (Vector3{1, 0, 0}));
}

TEST(SplineControlPoint, CurvePointsAreBernsteinSums)
{
    const SplineControlPoint a = Point({0, 0, 0}, {0, 0, -2}, {0, 1, 2});
    const SplineControlPoint b = Point({3, 0, 1}, {3, 2, 2}, {3, 0, -2});
    // The values -0.5 and 1.5 lie outside the curve and tell the two helpers apart. At 1.5 the
    // quadratic weights are 0.25, -1.5 and 2.25, which carries on past b.
    for (const float t : {0.0f, 0.3f, 0.5f, 1.0f, -0.5f, 1.5f})
    {
        const double q = t, u = 1 - q;
        EXPECT_TRUE(Near(SplineControlPoint::QuadraticPoint(a, b, t),
                         Combine({{u * u, a.position}, {2 * u * q, a.outTangent}, {q * q, b.position}})))
            << "quadratic, not clamped, t " << t;
        // At 1.5 the clamp gives c = 1 and v = 0, leaving b.position alone; at -0.5 it leaves
        // a.position.
        const double c = std::clamp(q, 0.0, 1.0), v = 1 - c;
        EXPECT_TRUE(Near(SplineControlPoint::CubicPoint(a, b, t), Combine({{v * v * v, a.position},
                                                                           {3 * v * v * c, a.outTangent},
                                                                           {3 * v * c * c, b.inTangent},
                                                                           {c * c * c, b.position}})))
            << "cubic, clamped, t " << t;
    }
}

TEST(SplineControlPoint, LookDirectionsFromTheNeighbours)
{
    const std::vector<SplineControlPoint> points = {Point({0, 0, 0}, {0, 0, -2}, {0, 0, 2}),
                                                    Point({3, 0, 0}, {3, 0, 2}, {3, 0, -2}),
                                                    Point({3, 0, 5}, {3, 0, 4}, {3, 0, 6})};
    // These are the quadratic weights at t = 0.1: 0.9 squared, 2 * 0.9 * 0.1 and 0.1 squared. The
    // sample lies just off point i towards j, and it uses i's out handle even when j is the
    // previous point.
    auto quadratic = [&](std::size_t i, std::size_t j) {
        return Combine(
            {{0.81, points[i].position}, {0.18, points[i].outTangent}, {0.01, points[j].position}});
    };
    auto minus = [](D3 x, D3 y) { return D3{x[0] - y[0], x[1] - y[1], x[2] - y[2]}; };
    // The arguments after the index are the next and the previous point, with -1 for none. With
    // only a next point, the direction runs from the point to the sample.
    EXPECT_TRUE(Near(SplineControlPoint::LookDirection(points, 0, 1, -1),
                     Unit(minus(quadratic(0, 1), Of(points[0].position)))));
    // With only a previous point the subtraction is reversed, from the sample to the point. The
    // sample is (2.97, 0, -0.36), so the direction is (0.03, 0, 0.36) before scaling.
    EXPECT_TRUE(Near(SplineControlPoint::LookDirection(points, 1, -1, 0),
                     Unit(minus(Of(points[1].position), quadratic(1, 0)))));
    // In the middle both directions start at the point, and each is brought to unit length before
    // averaging so that the farther sample does not weigh more. The mean is then normalised again.
    const D3 d1 = Unit(minus(quadratic(1, 2), Of(points[1].position)));
    const D3 d2 = Unit(minus(quadratic(1, 0), Of(points[1].position)));
    EXPECT_TRUE(Near(SplineControlPoint::LookDirection(points, 1, 2, 0),
                     Unit(D3{(d1[0] + d2[0]) / 2, (d1[1] + d2[1]) / 2, (d1[2] + d2[2]) / 2})));
    // Three cases must raise: an index equal to the size, a neighbour past the end, and no
    // neighbour on either side.
    EXPECT_EQ(RaisedClass([&] { (void)SplineControlPoint::LookDirection(points, 3, -1, 0); }),
              "IndexOutOfRangeException");
    EXPECT_EQ(RaisedClass([&] { (void)SplineControlPoint::LookDirection(points, 0, 5, -1); }),
              "IndexOutOfRangeException");
    EXPECT_EQ(RaisedClass([&] { (void)SplineControlPoint::LookDirection(points, 0, -1, -1); }),
              "IndexOutOfRangeException")
        << "an end point needs a neighbour";
}
} // namespace
} // namespace zuvevovadotests
