// The modelling package's vector, normal and plane math, with the best-fit plane checked against
// the covariance's smallest eigenvector and the triangle area against half the cross product.

#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "Managed/ZuvEvovado/Math/GeometryMath.h"
#include "Managed/ZuvEvovado/Records/Tests/RecordsTestSupport.h"

namespace zuvevovadotests
{
namespace
{
using RazezAraruz::Color;
using RazezAraruz::Vector2;
using RazezAraruz::Vector3;
using RazezAraruz::Vector4;
using ZuvEvovado::GeometryMath;
using ZuvEvovado::ModelVertex;

::testing::AssertionResult Near3(Vector3 actual, Vector3 expected, float tolerance)
{
    // Written as "within tolerance" tests so that a NaN component fails. A tolerance of 0 asks for
    // equal components.
    if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance &&
        std::fabs(actual.z - expected.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") vs (" << expected.x << ", "
           << expected.y << ", " << expected.z << ")";
}

TEST(GeometryMath, MaxOfThreeIsTheLargestEvenOnTies)
{
    const struct
    {
        // Covers a tie in each pair of positions and the single largest value in each position,
        // since a chain of strict comparisons can fall through on a tie.
        float a, b, c, max;
    } cases[] = {
        {2, 2, 1, 2}, {1, 2, 2, 2}, {2, 1, 2, 2},     {3, 1, 2, 3},
        {1, 3, 2, 3}, {1, 2, 3, 3}, {-1, -1, -5, -1}, {0, 0, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GeometryMath::Max(c.a, c.b, c.c), c.max) << c.a << " " << c.b << " " << c.c;
    EXPECT_EQ(GeometryMath::Max(1.0f, 4.0f), 4.0f);
    EXPECT_EQ(GeometryMath::Max(4.0f, 1.0f), 4.0f);
}

TEST(GeometryMath, DifferencesCrossesAndDistances)
{
    const Vector3 a{1, 2, 3};
    const Vector3 b{-2, 0.5f, 4};
    Vector3 out{};
    GeometryMath::Difference(a, b, out);
    // The difference is the second argument minus the first: -2 - 1 = -3, 0.5 - 2 = -1.5 and 4 - 3
    // = 1.
    EXPECT_TRUE(Near3(out, Vector3{-3, -1.5f, 1}, 0));
    GeometryMath::Cross(a, b, out);
    const Vector3 reference = Vector3::Cross(a, b);
    // The product is (6.5, -10, 4.5), and these inputs involve no rounding in floats, so a
    // tolerance of 0 is fair.
    EXPECT_TRUE(Near3(out, reference, 0));
    float x = 0, y = 0, z = 0;
    GeometryMath::Cross(a, b, x, y, z);
    EXPECT_TRUE(Near3(Vector3{x, y, z}, reference, 0));
    EXPECT_FLOAT_EQ(GeometryMath::SqrDistance(a, b), 9 + 2.25f + 1);
    EXPECT_FLOAT_EQ(GeometryMath::Secant(0.5f), 1.0f / std::cos(0.5f));
}

TEST(GeometryMath, NormalsOfTrianglesAndPolygons)
{
    // p3 lies off the plane z = 0 of the other three, so it would tilt the normal if it took part.
    const Vector3 p0{0, 0, 0}, p1{1, 0, 0}, p2{0, 1, 0}, p3{5, 5, 5};
    EXPECT_TRUE(Near3(GeometryMath::TriangleNormal(p0, p1, p2), Vector3{0, 0, 1}, 1e-6f));
    // A degenerate triangle has a zero cross product; the result must stay zero instead of turning
    // into NaN through a division by its length.
    EXPECT_TRUE(Near3(GeometryMath::TriangleNormal(p0, p1, Vector3{2, 0, 0}), Vector3{0, 0, 0}, 0))
        << "collinear";
    const std::vector<Vector3> three = {p0, p1, p2};
    const std::vector<Vector3> four = {p0, p1, p2, p3};
    EXPECT_TRUE(Near3(GeometryMath::Normal(three), GeometryMath::TriangleNormal(p0, p1, p2), 0));
    EXPECT_TRUE(Near3(GeometryMath::Normal(four), GeometryMath::TriangleNormal(p0, p1, p2), 0))
        << "first three";
    const std::vector<Vector3> two = {p0, p1};
    // Too few points for a triangle give the zero vector here, while the vertex overload below
    // raises.
    EXPECT_TRUE(Near3(GeometryMath::Normal(two), Vector3{0, 0, 0}, 0));
    // Two triangles facing +z and +x: the mean of their normals, normalised.
    const std::vector<Vector3> six = {p0, p1, p2, p0, Vector3{0, 1, 0}, Vector3{0, 0, 1}};
    // The mean of (0, 0, 1) and (1, 0, 0) is (0.5, 0, 0.5); normalised, its components are 1 /
    // sqrt(2).
    const float h = 1.0f / std::sqrt(2.0f);
    EXPECT_TRUE(Near3(GeometryMath::Normal(six), Vector3{h, 0, h}, 1e-6f));

    // The second and third corners are stored swapped, so the stored order faces -z while both
    // triangles of the index list face +z. This shows which order a call has used.
    std::vector<ModelVertex> vertices(4);
    vertices[0].position = p0;
    vertices[1].position = p2;
    vertices[2].position = p1;
    vertices[3].position = Vector3{1, 1, 0};
    const std::vector<std::int32_t> indexes = {0, 2, 1, 2, 3, 1};
    EXPECT_TRUE(Near3(GeometryMath::Normal(vertices, indexes), Vector3{0, 0, 1}, 1e-6f));
    EXPECT_TRUE(Near3(GeometryMath::Normal(vertices), Vector3{0, 0, -1}, 1e-6f))
        << "the first three as stored";
    const std::vector<std::int32_t> none;
    // An empty index list is no error and gives zero, unlike the short vertex list that follows.
    EXPECT_TRUE(Near3(GeometryMath::Normal(vertices, none), Vector3{0, 0, 0}, 0)) << "empty index list";
    const std::vector<ModelVertex> short2(2);
    EXPECT_EQ(RaisedClass([&] { (void)GeometryMath::Normal(short2); }), "IndexOutOfRangeException");
    const std::vector<std::int32_t> outside = {0, 1, 9};
    EXPECT_EQ(RaisedClass([&] { (void)GeometryMath::Normal(vertices, outside); }),
              "IndexOutOfRangeException");
}

TEST(GeometryMath, TheBestPlaneOfTheXZSquare)
{
    const std::vector<Vector3> square = {{0, 2, 0}, {1, 2, 0}, {1, 2, 1}, {0, 2, 1}};
    const RazezAraruz::Plane plane = GeometryMath::FindBestPlane(square);
    // A plane fit has no preferred side, so the normal may point up or down and only its magnitude
    // is compared.
    EXPECT_NEAR(std::fabs(plane.m_Normal.y), 1.0f, 1e-6f);
    EXPECT_NEAR(plane.m_Normal.x, 0.0f, 1e-6f);
    EXPECT_NEAR(plane.m_Normal.z, 0.0f, 1e-6f);
    // The plane is stored so that dot(normal, point) + distance = 0: for the normal (0, 1, 0) the
    // distance is -2.
    EXPECT_NEAR(Vector3::Dot(plane.m_Normal, Vector3{0.5f, 2, 0.5f}) + plane.m_Distance, 0.0f, 1e-6f)
        << "through the centre";
    // The listed points only.
    std::vector<Vector3> mixed = square;
    // Far below the square's plane, so the fit would tilt if the index list were ignored.
    mixed.push_back(Vector3{9, -4, 7});
    const std::vector<std::int32_t> listed = {0, 1, 2, 3};
    EXPECT_NEAR(std::fabs(GeometryMath::FindBestPlane(mixed, listed).m_Normal.y), 1.0f, 1e-6f);
    // Index 0 is valid and 7 is past the five points, so the check has to reach beyond the first
    // entry.
    const std::vector<std::int32_t> outside = {0, 7};
    EXPECT_EQ(RaisedClass([&] { (void)GeometryMath::FindBestPlane(mixed, outside); }),
              "IndexOutOfRangeException");
}

TEST(GeometryMath, TheBestPlaneAgreesWithTheCovariancesSmallestEigenvector)
{
    std::mt19937 random(45117);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::normal_distribution<float> noise(0.0f, 0.002f);
    for (int round = 0; round < 1000; ++round)
    {
        // A random plane; points spread well along two directions in it, a little noise off it.
        Eigen::Vector3d normal(unit(random), unit(random), unit(random));
        // A very short draw is replaced by a fixed direction before normalising.
        if (normal.norm() < 0.2)
            normal = Eigen::Vector3d(0.3, 1.0, -0.2);
        normal.normalize();
        // u and v are perpendicular unit vectors within the plane, which makes the spreads used
        // below true lengths.
        const Eigen::Vector3d u = normal.unitOrthogonal();
        const Eigen::Vector3d v = normal.cross(u);
        const Eigen::Vector3d origin(unit(random) * 5, unit(random) * 5, unit(random) * 5);
        std::vector<Vector3> points;
        for (int i = 0; i < 24; ++i)
        {
            // Points reach 3 units along u and 2 along v, against a noise of 0.002 along the
            // normal. The smallest eigenvalue is thus far from the other two and its eigenvector
            // is well defined.
            const Eigen::Vector3d p =
                origin + u * (unit(random) * 3) + v * (unit(random) * 2) + normal * noise(random);
            points.push_back(
                Vector3{static_cast<float>(p.x()), static_cast<float>(p.y()), static_cast<float>(p.z())});
        }
        Eigen::Vector3d centroid = Eigen::Vector3d::Zero();
        // Works from the points already rounded to float, so that the reference and the tested fit
        // see the same input.
        for (const Vector3& p : points)
            centroid += Eigen::Vector3d(p.x, p.y, p.z);
        centroid /= static_cast<double>(points.size());
        Eigen::Matrix3d covariance = Eigen::Matrix3d::Zero();
        for (const Vector3& p : points)
        {
            const Eigen::Vector3d d = Eigen::Vector3d(p.x, p.y, p.z) - centroid;
            // The sum is not divided by the number of points: that would scale the eigenvalues but
            // leave the eigenvectors as they are.
            covariance += d * d.transpose();
        }
        const Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> solver(covariance);
        Eigen::Vector3d expected = solver.eigenvectors().col(0); // ascending eigenvalues
        const RazezAraruz::Plane plane = GeometryMath::FindBestPlane(points);
        const Eigen::Vector3d actual(plane.m_Normal.x, plane.m_Normal.y, plane.m_Normal.z);
        // An eigenvector's sign is arbitrary, so it is turned to the tested normal's side before
        // the components are compared.
        if (expected.dot(actual) < 0)
            expected = -expected;
        ASSERT_LT((actual - expected).cwiseAbs().maxCoeff(), 1e-4) << "round " << round;
        // The best-fit plane passes through the centroid, so the plane equation there must give
        // about 0.
        ASSERT_NEAR(actual.dot(centroid) + plane.m_Distance, 0.0, 1e-4) << "round " << round;
    }
}

TEST(GeometryMath, TriangleAreaIsHalfTheCrossProduct)
{
    std::mt19937 random(6);
    std::uniform_real_distribution<float> coordinate(-10.0f, 10.0f);
    for (int round = 0; round < 2000; ++round)
    {
        Vector3 p[3];
        for (Vector3& point : p)
            point = Vector3{coordinate(random), coordinate(random), coordinate(random)};
        const Eigen::Vector3d a(p[0].x, p[0].y, p[0].z), b(p[1].x, p[1].y, p[1].z), c(p[2].x, p[2].y, p[2].z);
        // Half the length of the cross product of two sides, in double, serves as the reference.
        const double expected = 0.5 * (b - a).cross(c - a).norm();
        // Heron's form in single precision loses digits on thin triangles: relative to the sides.
        const double scale = std::max({(b - a).squaredNorm(), (c - a).squaredNorm(), (c - b).squaredNorm()});
        // The scale is the longest side squared, which has the unit of an area, so the bound grows
        // with the triangle.
        EXPECT_NEAR(GeometryMath::TriangleArea(p[0], p[1], p[2]), expected, 1e-3 * scale) << round;
    }
    const std::vector<Vector3> square = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {2, 2, 0}};
    // Splits the 2 by 2 square along one diagonal into two triangles of area 2 each.
    const std::vector<std::int32_t> triangles = {0, 1, 2, 1, 3, 2};
    EXPECT_NEAR(GeometryMath::PolygonArea(square, triangles), 4.0f, 1e-5f);
}

TEST(GeometryMath, CardinalAxesExtremesAndCentres)
{
    const struct
    {
        // A negative direction counts as cardinal, and so does a stray component under the 0.001
        // tolerance. Two large components do not, nor does the zero vector, which has no
        // direction.
        Vector3 v;
        bool cardinal;
    } axes[] = {{{0, 3, 0}, true},
                {{0, 0, -2}, true},
                {{5, 0.0001f, 0}, true},
                {{1, 1, 0}, false},
                {{0, 0, 0}, false}};
    for (const auto& c : axes)
        EXPECT_EQ(GeometryMath::IsCardinalAxis(c.v, 0.001f), c.cardinal)
            << c.v.x << " " << c.v.y << " " << c.v.z;

    const std::vector<Vector2> values = {{3, -1}, {-2, 4}, {0, 0}, {7, 2}};
    // The extremes are taken per component: (-2, -1) combines the second and first entries and is
    // not itself in the list.
    const Vector2 smallest = GeometryMath::SmallestVector2(values);
    const Vector2 largest = GeometryMath::LargestVector2(values);
    EXPECT_EQ(smallest.x, -2);
    EXPECT_EQ(smallest.y, -1);
    EXPECT_EQ(largest.x, 7);
    EXPECT_EQ(largest.y, 4);
    // Lists (0, 0) and (3, -1) only, so the largest x is 3 and not the 7 of the unlisted entry.
    const std::vector<std::int32_t> some = {2, 0};
    EXPECT_EQ(GeometryMath::SmallestVector2(values, some).y, -1);
    EXPECT_EQ(GeometryMath::LargestVector2(values, some).x, 3);
    const std::vector<Vector2> none;
    const std::vector<std::int32_t> noIndexes;
    const std::vector<std::int32_t> outside = {9};
    // An empty list has no extreme and raises, whereas BoundsCenter of an empty list below is
    // zero.
    EXPECT_EQ(RaisedClass([&] { (void)GeometryMath::SmallestVector2(none); }), "IndexOutOfRangeException");
    EXPECT_EQ(RaisedClass([&] { (void)GeometryMath::LargestVector2(values, noIndexes); }),
              "IndexOutOfRangeException");
    EXPECT_EQ(RaisedClass([&] { (void)GeometryMath::LargestVector2(values, outside); }),
              "IndexOutOfRangeException");

    const std::vector<Vector3> points = {{1, -2, 0}, {3, 4, -6}, {2, 0, 2}};
    // Halfway between the extremes, not the mean: y runs from -2 to 4 and gives 1, where the mean
    // would be 2/3.
    EXPECT_TRUE(Near3(GeometryMath::BoundsCenter(points), Vector3{2, 1, -2}, 0));
    EXPECT_TRUE(Near3(GeometryMath::BoundsCenter({}), Vector3{0, 0, 0}, 0));
}

TEST(GeometryMath, AveragesOfListsAndOfListedElements)
{
    const std::vector<Vector3> points = {{1, 2, 3}, {3, 2, 1}, {5, 5, 5}};
    // Leaves out (5, 5, 5), which moves the mean from (3, 3, 3) to (2, 2, 2).
    const std::vector<std::int32_t> first2 = {0, 1};
    EXPECT_TRUE(Near3(GeometryMath::Average(points), Vector3{3, 3, 3}, 1e-6f));
    EXPECT_TRUE(Near3(GeometryMath::Average(points, first2), Vector3{2, 2, 2}, 1e-6f));
    const std::vector<Vector2> flat = {{1, 1}, {3, 5}};
    EXPECT_FLOAT_EQ(GeometryMath::Average(flat).y, 3);
    const std::vector<Vector4> fours = {{1, 2, 3, 4}, {3, 2, 1, 0}};
    EXPECT_FLOAT_EQ(GeometryMath::Average(fours).w, 2);
    const std::vector<Color> colors = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 0}};
    const std::vector<std::int32_t> last2 = {1, 2};
    const Color mean = GeometryMath::Average(colors);
    EXPECT_FLOAT_EQ(mean.r, 1.0f / 3.0f);
    // Alpha is averaged like the other channels: (1 + 1 + 0) / 3.
    EXPECT_FLOAT_EQ(mean.a, 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(GeometryMath::Average(colors, last2).b, 0.5f);
    // An empty list does not raise: the mean of nothing is NaN, so callers have to check for
    // emptiness themselves.
    EXPECT_TRUE(std::isnan(GeometryMath::Average(std::vector<Vector3>{}).x));
    EXPECT_TRUE(std::isnan(GeometryMath::Average(std::vector<Color>{}).g));
    EXPECT_TRUE(std::isnan(GeometryMath::Average(points, std::vector<std::int32_t>{}).z));
    // 3 is one past the last of the three elements in both lists, the nearest index that must be
    // refused.
    const std::vector<std::int32_t> outside = {0, 3};
    EXPECT_EQ(RaisedClass([&] { (void)GeometryMath::Average(points, outside); }), "IndexOutOfRangeException");
    EXPECT_EQ(RaisedClass([&] { (void)GeometryMath::Average(colors, outside); }), "IndexOutOfRangeException");
}

TEST(GeometryMath, ApproximateComparisons)
{
    EXPECT_TRUE(GeometryMath::Approx(1.0f, 1.05f, 0.1f));
    EXPECT_TRUE(GeometryMath::Approx(1.0f, 1.05f, -0.1f)) << "the delta's magnitude";
    EXPECT_FALSE(GeometryMath::Approx(1.0f, 1.2f, 0.1f));
    EXPECT_TRUE(GeometryMath::Approx2(Vector2{1, 2}, Vector2{1.01f, 1.99f}, 0.02f));
    // One component outside the tolerance is enough to fail: x and y are equal and z is off by
    // 0.5.
    EXPECT_FALSE(GeometryMath::Approx3(Vector3{1, 2, 3}, Vector3{1, 2, 3.5f}, 0.1f));
    EXPECT_TRUE(GeometryMath::Approx4(Vector4{1, 2, 3, 4}, Vector4{1, 2, 3, 4.05f}, 0.1f));
    // Only alpha differs, so this shows that it takes part in the comparison.
    EXPECT_FALSE(GeometryMath::ApproxColor(Color{1, 1, 1, 1}, Color{1, 1, 1, 0.5f}, 0.1f));
}

TEST(GeometryMath, WrapClampMasksAndSums)
{
    const struct
    {
        // Both bounds belong to the range: 0 to 3 has four values, so 5 wraps to 5 - 4 = 1 and -7
        // to -7 + 8 = 1. The range 1 to 3 has three, so 0 wraps to 3. The int32 limits end in 8
        // and 7, which over ten values gives -8 + 10 = 2 and 7.
        std::int32_t value, lower, upper, wrapped;
    } wraps[] = {
        {-1, 0, 3, 3},
        {5, 0, 3, 1},
        {4, 1, 3, 1},
        {0, 1, 3, 3},
        {-7, 0, 3, 1},
        {2, 0, 3, 2},
        {std::numeric_limits<std::int32_t>::min(), 0, 9, 2},
        {std::numeric_limits<std::int32_t>::max(), 0, 9, 7},
    };
    for (const auto& c : wraps)
        EXPECT_EQ(GeometryMath::Wrap(c.value, c.lower, c.upper), c.wrapped) << c.value;
    EXPECT_EQ(GeometryMath::Clamp(7, 0, 5), 5);
    EXPECT_EQ(GeometryMath::Clamp(-2, 0, 5), 0);
    EXPECT_EQ(GeometryMath::Clamp(3, 0, 5), 3);

    // The threshold applies to the magnitude, so 0.001 becomes 0 under 0.01. The signed mask keeps
    // the sign of -2 as -1, while ToMask below gives 1.
    EXPECT_TRUE(Near3(GeometryMath::ToSignedMask(Vector3{0.5f, -2, 0.001f}, 0.01f), Vector3{1, -1, 0}, 0));
    EXPECT_TRUE(Near3(GeometryMath::ToMask(Vector3{0.5f, -2, 0.001f}, 0.01f), Vector3{1, 1, 0}, 0));
    const Vector2 mask = GeometryMath::ToMask(Vector2{-0.02f, 0.005f}, 0.01f);
    EXPECT_EQ(mask.x, 1);
    EXPECT_EQ(mask.y, 0);
    EXPECT_TRUE(Near3(GeometryMath::Abs(Vector3{-1, 2, -0.5f}), Vector3{1, 2, 0.5f}, 0));
    // Each magnitude is truncated before adding: 1 + 2 + 0 = 3. Adding first would give 4.6 and so
    // 4.
    EXPECT_EQ(GeometryMath::SumTruncated(Vector3{1.9f, -2.5f, 0.2f}), 3);
    // These components have no int32 value, and a plain cast of them would be undefined in C++.
    // The sum is discarded, because the test only asks that the call raises nothing.
    EXPECT_EQ(RaisedClass(
                  [] {
                      (void)GeometryMath::SumTruncated(Vector3{1e30f, std::nanf(""), -1e30f});
                  }),
              "");
}
} // namespace
} // namespace zuvevovadotests
