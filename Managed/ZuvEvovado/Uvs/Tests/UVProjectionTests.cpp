// UV projection: the dominant axis, planar projection (in-plane distances kept, the in-place form
// agreeing with the allocating one), spherical projection against atan2 and asin in double, and
// ordering by angle against an ordering by atan2.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "Managed/ZuvEvovado/Records/Tests/RecordsTestSupport.h"
#include "Managed/ZuvEvovado/Uvs/UVProjection.h"

namespace zuvevovadotests
{
namespace
{
using RazezAraruz::Vector2;
using RazezAraruz::Vector3;
using ZuvEvovado::DominantAxis;
using ZuvEvovado::UVProjection;
using Indices = std::vector<std::int32_t>;

TEST(UvProjection, DominantAxesAndTheirDirections)
{
    // Ties go to the later axis: (1, 1, 0) picks Y and (1, 1, 1) picks Z. The plus direction needs
    // a component above zero, so the zero vector ties on all axes, picks Z and ends at MinusZ.
    const struct
    {
        Vector3 v;
        DominantAxis axis;
    } cases[] = {
        {{0, 0, 0}, DominantAxis::MinusZ},   {{1, 1, 0}, DominantAxis::PlusY},
        {{-2, 1, 1}, DominantAxis::MinusX},  {{3, -1, 2}, DominantAxis::PlusX},
        {{0, -5, 1}, DominantAxis::MinusY},  {{1, 0, 1}, DominantAxis::PlusZ},
        {{1, 1, 1}, DominantAxis::PlusZ},    {{0, 0, -0.1f}, DominantAxis::MinusZ},
        {{-1, -1, 0}, DominantAxis::MinusY},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UVProjection::DominantAxisOf(c.v), c.axis) << c.v.x << " " << c.v.y << " " << c.v.z;
    // Values 0 to 5 must survive the trip from axis to direction and back, which ties the two
    // functions to the same numbering. Value 6 lies outside it and gives the zero vector.
    for (std::int32_t a = 0; a < 6; ++a)
    {
        const Vector3 d = UVProjection::AxisDirectionOf(static_cast<DominantAxis>(a));
        EXPECT_EQ(UVProjection::DominantAxisOf(d), static_cast<DominantAxis>(a)) << a;
        EXPECT_EQ(d.get_sqrMagnitude(), 1.0f) << a;
    }
    EXPECT_EQ(UVProjection::AxisDirectionOf(static_cast<DominantAxis>(6)), (Vector3{0, 0, 0}));
}

TEST(UvProjection, PlanarCasesAxisSixAndIndexFailures)
{
    const std::vector<Vector3> one = {{1, 2, 3}};
    // A null index pointer selects all positions. Looking along Y, the point (1, 2, 3) loses its y
    // and keeps (x, z) = (1, 3).
    const auto up = UVProjection::ProjectOntoPlane(one, Vector3{0, 1, 0}, DominantAxis::PlusY, nullptr);
    ASSERT_EQ(up.size(), 1u);
    EXPECT_EQ(up[0], (Vector2{1, 3}));
    const auto minus = UVProjection::ProjectOntoPlane(one, Vector3{0, 1, 0}, DominantAxis::MinusY, nullptr);
    EXPECT_EQ(minus[0], up[0]) << "the sign of the axis does not re-orient the basis";

    // The allocating form gives zeros for axis 6, while the in-place form tested further down
    // treats the same value like a Z axis. Code that switches between the two forms must allow for
    // this.
    const std::vector<Vector3> points = {{1, 2, 3}, {-4, 5, 0.5f}, {7, -1, 2}};
    for (const Vector2& uv :
         UVProjection::ProjectOntoPlane(points, Vector3{0, 0, 1}, static_cast<DominantAxis>(6), nullptr))
        EXPECT_EQ(uv, (Vector2{0, 0})) << "axis 6 has no reference vector";

    // The output follows the list rather than the positions: entry i belongs to position
    // picked[i], and a repeated index produces a repeated entry, hence three results.
    const Indices picked = {2, 0, 2};
    const auto listed =
        UVProjection::ProjectOntoPlane(points, Vector3{0, 0, 1}, DominantAxis::PlusZ, &picked);
    const auto all = UVProjection::ProjectOntoPlane(points, Vector3{0, 0, 1}, DominantAxis::PlusZ, nullptr);
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0], all[2]);
    EXPECT_EQ(listed[1], all[0]);

    // An empty list is not the same as a null one: with positions present it raises.
    const Indices empty;
    // There are three positions, so 3 is the first index past the end.
    const Indices outside = {3};
    EXPECT_EQ(
        RaisedClass(
            [&] {
                (void)UVProjection::ProjectOntoPlane(points, Vector3{0, 0, 1}, DominantAxis::PlusZ, &empty);
            }),
        "IndexOutOfRangeException");
    EXPECT_EQ(
        RaisedClass(
            [&] {
                (void)UVProjection::ProjectOntoPlane(points, Vector3{0, 0, 1}, DominantAxis::PlusZ, &outside);
            }),
        "IndexOutOfRangeException");
    // With no positions the result is empty even though the same empty list raised above, so the
    // check for positions has to come before any use of the list.
    EXPECT_TRUE(UVProjection::ProjectOntoPlane({}, Vector3{0, 0, 1}, DominantAxis::PlusZ, &empty).empty());
}

// The orientation of the UV axes within the plane is left open, so the test compares distances
// between pairs of points, which do not depend on it, rather than coordinates.
TEST(UvProjection, PlanarProjectionOfAPlanarFaceKeepsEveryInPlaneDistance)
{
    std::mt19937 random(45210);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (int round = 0; round < 500; ++round)
    {
        Vector3 n{unit(random), unit(random), unit(random)};
        // A very short random vector makes a poor normal once its rounding error is scaled up, so
        // a fixed one replaces it.
        if (n.get_sqrMagnitude() < 0.05f)
            n = Vector3{0.2f, -0.7f, 0.4f};
        n = Vector3::Normalize(n);
        // Two directions in the plane, built in double from the normal.
        const double nx = n.x, ny = n.y, nz = n.z;
        // The vector is built from the two components that are not both small. Below 0.9 for nx,
        // its length sqrt(ny² + nz²) is at least about 0.43; from 0.9 up, the other form is at
        // least 0.9 long. Using the first form throughout would divide by nearly zero for normals
        // close to the x axis.
        double ax = 0, ay = 0, az = 0;
        if (std::fabs(nx) < 0.9)
            ax = 0, ay = -nz, az = ny; // n x (1, 0, 0)
        else
            ax = nz, ay = 0, az = -nx; // n x (0, 1, 0)
        const double al = std::sqrt(ax * ax + ay * ay + az * az);
        ax /= al, ay /= al, az /= al;
        // The cross product of the normal and the first direction. Both are of unit length and
        // perpendicular, so this one needs no normalizing.
        const double bx = ny * az - nz * ay, by = nz * ax - nx * az, bz = nx * ay - ny * ax;
        const Vector3 origin{unit(random) * 3, unit(random) * 3, unit(random) * 3};
        std::vector<Vector3> face;
        for (int i = 0; i < 6; ++i)
        {
            // Each point is the origin plus a step along each direction, so all six lie in one
            // plane up to float rounding. Points off the plane would lose distance in the
            // projection.
            const double s = unit(random) * 2, t = unit(random) * 2;
            face.push_back(Vector3{static_cast<float>(origin.x + s * ax + t * bx),
                                   static_cast<float>(origin.y + s * ay + t * by),
                                   static_cast<float>(origin.z + s * az + t * bz)});
        }
        const auto uvs = UVProjection::ProjectOntoPlane(face, n);
        for (std::size_t i = 0; i < face.size(); ++i)
            for (std::size_t j = i + 1; j < face.size(); ++j)
            {
                // Widening before subtracting keeps the expected distance free of further float
                // rounding, which matters at a tolerance of 1e-5.
                const double dx = double(face[i].x) - face[j].x, dy = double(face[i].y) - face[j].y,
                             dz = double(face[i].z) - face[j].z;
                const double du = double(uvs[i].x) - uvs[j].x, dv = double(uvs[i].y) - uvs[j].y;
                ASSERT_NEAR(std::sqrt(du * du + dv * dv), std::sqrt(dx * dx + dy * dy + dz * dz), 1e-5)
                    << "round " << round;
            }
    }
}

TEST(UvProjection, InPlaceWritesEachListedVertexAtItsOwnPlace)
{
    const std::vector<Vector3> positions = {{1, 2, 3}, {-4, 5, 0.5f}, {7, -1, 2}, {0, 0, 9}};
    const Vector3 normal = Vector3::Normalize(Vector3{0.3f, 0.2f, 1});
    // The marker value 42 shows which slots were written.
    std::vector<Vector2> uvs(4, Vector2{42, 42});
    // Results go to the slot of the vertex, not to the position in the list: vertex 2 comes first
    // here but fills uvs[2]. The allocating form would put it in entry 0.
    const Indices face = {2, 0};
    UVProjection::ProjectOntoPlaneInPlace(positions, uvs, face, normal, DominantAxis::PlusZ);
    const auto expected = UVProjection::ProjectOntoPlane(positions, normal, DominantAxis::PlusZ, nullptr);
    EXPECT_EQ(uvs[0], expected[0]);
    EXPECT_EQ(uvs[2], expected[2]);
    EXPECT_EQ(uvs[1], (Vector2{42, 42})) << "unlisted vertices are untouched";
    EXPECT_EQ(uvs[3], (Vector2{42, 42}));
    // uAxis is a static member that can be read after a projection. It must lie in the plane, so
    // its dot product with the normal is zero, and have length 1, or the UVs would be scaled along
    // u.
    EXPECT_NEAR(Vector3::Dot(UVProjection::uAxis, normal), 0.0f, 1e-6f);
    EXPECT_NEAR(UVProjection::uAxis.get_magnitude(), 1.0f, 1e-6f);

    // Axis 6 projects with up as the reference, as a Z or X axis does.
    std::vector<Vector2> six(4), plusZ(4);
    const Indices all = {0, 1, 2, 3};
    UVProjection::ProjectOntoPlaneInPlace(positions, six, all, normal, static_cast<DominantAxis>(6));
    UVProjection::ProjectOntoPlaneInPlace(positions, plusZ, all, normal, DominantAxis::PlusZ);
    EXPECT_EQ(six, plusZ);
    // Equality with plusZ would also hold if both were all zeros, which is what the allocating
    // form gives for axis 6, so a nonzero value is checked as well.
    EXPECT_NE(six[1], (Vector2{0, 0}));

    // An empty list does nothing in the in-place form, whereas the allocating form raises on it.
    std::vector<Vector2> untouched(4, Vector2{1, 1});
    UVProjection::ProjectOntoPlaneInPlace(positions, untouched, {}, normal, DominantAxis::PlusZ);
    EXPECT_EQ(untouched, std::vector<Vector2>(4, Vector2{1, 1}));
    // Index 3 is valid for the four positions but not for the two UVs, so the UV array needs a
    // range check of its own.
    std::vector<Vector2> small(2);
    const Indices far = {3};
    EXPECT_EQ(
        RaisedClass(
            [&]
            { UVProjection::ProjectOntoPlaneInPlace(positions, small, far, normal, DominantAxis::PlusZ); }),
        "IndexOutOfRangeException");
}

TEST(UvProjection, SphereCasesAndAgreementWithTheDoubleFormula)
{
    // The centre of the pair is the origin. For (1, 0, 0) the angle is 0, so u = 0.5; for (-1, 0,
    // 0) it is pi, so u = pi / (2 pi) + 0.5 = 1. Both have height 0, which gives v = 0.5.
    const std::vector<Vector3> pair = {{1, 0, 0}, {-1, 0, 0}};
    const auto both = UVProjection::ProjectOntoSphere(pair, nullptr);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_NEAR(both[0].x, 0.5f, 1e-6f);
    EXPECT_NEAR(both[0].y, 0.5f, 1e-6f);
    EXPECT_NEAR(both[1].x, 1.0f, 1e-6f);
    EXPECT_NEAR(both[1].y, 0.5f, 1e-6f);
    // The only listed point is its own centre, so its offset has zero length and no direction to
    // normalize. The result must still be a finite UV.
    const Indices first = {0};
    const auto alone = UVProjection::ProjectOntoSphere(pair, &first);
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_EQ(alone[0], (Vector2{0.5f, 0.5f})) << "a point at the centre";
    // Unlike the planar projection, an empty list here gives an empty result and does not raise.
    const Indices none;
    EXPECT_TRUE(UVProjection::ProjectOntoSphere(pair, &none).empty());

    std::mt19937 random(2100);
    std::uniform_real_distribution<float> unit(-2.0f, 2.0f);
    for (int round = 0; round < 300; ++round)
    {
        std::vector<Vector3> points(7);
        for (Vector3& p : points)
            p = {unit(random), unit(random), unit(random)};
        const auto uvs = UVProjection::ProjectOntoSphere(points, nullptr);
        // The sphere is centred on the mean of the points, not on the middle of their bounds.
        double cx = 0, cy = 0, cz = 0;
        for (const Vector3& p : points)
            cx += p.x, cy += p.y, cz += p.z;
        cx /= 7, cy /= 7, cz /= 7;
        for (std::size_t i = 0; i < points.size(); ++i)
        {
            double dx = points[i].x - cx, dy = points[i].y - cy, dz = points[i].z - cz;
            // Only the direction from the centre counts, so points at different distances along
            // one ray share a UV.
            const double l = std::sqrt(dx * dx + dy * dy + dz * dz);
            dx /= l, dy /= l, dz /= l;
            const double u = std::atan2(dz, dx) / (2 * 3.14159265358979323846) + 0.5;
            // The negative divisor turns v over: a point straight above the centre gives -0.5 +
            // 0.5 = 0, and one straight below gives 1.
            const double v = std::asin(dy) / -3.14159265358979323846 + 0.5;
            ASSERT_NEAR(uvs[i].x, u, 1e-4) << "round " << round;
            ASSERT_NEAR(uvs[i].y, v, 1e-4) << "round " << round;
        }
    }
}

TEST(UvProjection, SortByAngleRunsClockwiseFromUp)
{
    // These points average to the origin, so their angles can be read off directly: up, right,
    // down, left. Passing false gives exactly the reverse order, which here is also the input
    // order, so the true case is the one that proves sorting happens.
    const std::vector<Vector2> compass = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
    EXPECT_EQ(UVProjection::SortByAngle(compass, true),
              (std::vector<Vector2>{{0, 1}, {1, 0}, {0, -1}, {-1, 0}}));
    EXPECT_EQ(UVProjection::SortByAngle(compass, false),
              (std::vector<Vector2>{{-1, 0}, {0, -1}, {1, 0}, {0, 1}}));
    EXPECT_TRUE(UVProjection::SortByAngle({}, true).empty());

    std::mt19937 random(5);
    std::uniform_real_distribution<float> unit(-3.0f, 3.0f);
    for (int round = 0; round < 200; ++round)
    {
        std::vector<Vector2> points(9);
        for (Vector2& p : points)
            p = {unit(random), unit(random)};
        // Angles are measured about the mean of the points, so adding or removing one point can
        // change the order of the others.
        double cx = 0, cy = 0;
        for (const Vector2& p : points)
            cx += p.x, cy += p.y;
        cx /= 9, cy /= 9;
        // Clockwise from up: atan2 of (x, y) taken into [0, 360).
        auto clockwise = [&](const Vector2& p)
        {
            // Passing x before y measures from up instead of from the right: (0, 1) gives 0 and
            // (1, 0) gives 90. A point to the left gives -90, which becomes 270 and sorts last.
            double a = std::atan2(p.x - cx, p.y - cy) * 180.0 / 3.14159265358979323846;
            return a < 0 ? a + 360.0 : a;
        };
        const auto sorted = UVProjection::SortByAngle(points, true);
        ASSERT_EQ(sorted.size(), points.size());
        // The slack of a thousandth of a degree allows points with almost equal angles to come out
        // in either order, since the reference angles are computed in double.
        for (std::size_t i = 1; i < sorted.size(); ++i)
            ASSERT_LE(clockwise(sorted[i - 1]), clockwise(sorted[i]) + 1e-3) << "round " << round;
        // The angle check alone would accept a result that repeats one point and drops another, so
        // the same points must also all be present.
        ASSERT_TRUE(std::is_permutation(sorted.begin(), sorted.end(), points.begin(), points.end()));
    }
}
} // namespace
} // namespace zuvevovadotests
