/*
 * Checks the shadow projection functions against values worked out here: face and spot matrices,
 * near and far planes, bounding spheres, sweep distances, range fitting and texel snapping. The
 * matrix tests push known points through the result, or take its planes apart again, so they judge
 * what a matrix does and not only how it is laid out. The sphere tests compare with a slow
 * exhaustive search that shares no code with the functions under test. Tests keep no state between
 * them, and the random ones use fixed seeds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "Runtime/Camera/ShadowProjection.h"
#include "Runtime/Geometry/Frustum.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Tests/LogCapture.h"

namespace
{
constexpr int kShadowCubeFaceCount = 6;
constexpr float kPi = 3.14159265358979f;

// Treats p as a point with w = 1 and returns the homogeneous result undivided, so that callers can
// compare the coordinates with w or check w itself.
Vector4f Transform(const Matrix4x4f& m, const Vector3f& p)
{
    Vector4f out;
    for (int row = 0; row < 4; ++row)
        out[row] = m.Get(row, 0) * p.x + m.Get(row, 1) * p.y + m.Get(row, 2) * p.z + m.Get(row, 3);
    return out;
}

// Divides by w without a guard, so it suits only points whose w is not zero, such as those in
// front of a perspective view.
Vector3f Project(const Matrix4x4f& m, const Vector3f& p)
{
    const Vector4f h = Transform(m, p);
    return Vector3f(h.x / h.w, h.y / h.w, h.z / h.w);
}

// --- An independent minimal-sphere search: every sphere through 2, 3 or 4 of the points. ---
struct SphereD
{
    double x, y, z, r;
};

// Tests containment only: a sphere that is far too large also passes. The sphere tests therefore
// compare the radius separately. The tolerance is an absolute distance in the units of the points.
bool HoldsAll(const SphereD& s, const std::vector<Vector3f>& points, double tolerance)
{
    for (const Vector3f& p : points)
    {
        const double dx = p.x - s.x, dy = p.y - s.y, dz = p.z - s.z;
        if (std::sqrt(dx * dx + dy * dy + dz * dz) > s.r + tolerance)
            return false;
    }
    return true;
}

// Solves the 3×3 system by Cramer's rule; false when singular.
bool Solve3(const double a[3][3], const double b[3], double out[3])
{
    const auto det = [](const double m[3][3])
    {
        return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
               m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    };
    const double d = det(a);
    // Repeated or collinear points give a determinant of zero, or nearly so. The output is left
    // unwritten then, so callers may read it only after a true result.
    if (std::fabs(d) < 1e-12)
        return false;
    for (int column = 0; column < 3; ++column)
    {
        double m[3][3];
        // Cramer's rule: the matrix with one column replaced by b, its determinant divided by that
        // of the original, gives the unknown of that column.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                m[r][c] = c == column ? b[r] : a[r][c];
        out[column] = det(m) / d;
    }
    return true;
}

// The smallest enclosing sphere is fixed by at most four points on its surface, and it is the
// smallest sphere through those points. Trying each pair, triple and quadruple, and keeping the
// smallest candidate that holds all the points, therefore finds it. The cost grows with about the
// fifth power of the count, so keep the sets small: 12 points already give 495 quadruples. An
// empty set returns infinity.
double BruteForceMinimalRadius(const std::vector<Vector3f>& points)
{
    const size_t n = points.size();
    double best = std::numeric_limits<double>::infinity();
    // A candidate's own defining points lie exactly on its surface, so rounding could put them
    // just outside and reject the right sphere if there were no slack.
    const double tolerance = 1e-4;
    const auto consider = [&](const SphereD& s)
    {
        // The radius is compared first because it is cheap; the scan over the points runs only for
        // a candidate that would improve the result.
        if (s.r < best && HoldsAll(s, points, tolerance))
            best = s.r;
    };
    // A single point forms no pair, so the loops below would leave the result at infinity.
    if (n == 1)
        return 0.0;
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j)
        {
            // The smallest sphere through two points is centred at their midpoint. Two equal
            // points give radius 0, which is accepted only if the other points coincide with them
            // too.
            const Vector3f& a = points[i];
            const Vector3f& b = points[j];
            const double cx = (a.x + b.x) / 2.0, cy = (a.y + b.y) / 2.0, cz = (a.z + b.z) / 2.0;
            consider(
                {cx, cy, cz,
                 std::sqrt((a.x - cx) * (a.x - cx) + (a.y - cy) * (a.y - cy) + (a.z - cz) * (a.z - cz))});
            for (size_t k = j + 1; k < n; ++k)
            {
                // The circle through three points: equidistant from all three and in their plane.
                const Vector3f& c = points[k];
                // Work is done in offsets from a, with the floats widened before the subtraction
                // so that the differences are not rounded to float.
                const double u[3] = {double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z};
                const double v[3] = {double(c.x) - a.x, double(c.y) - a.y, double(c.z) - a.z};
                const double normal[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                                          u[0] * v[1] - u[1] * v[0]};
                // With o the centre relative to a, equal distance to a and b means u·o = |u|²/2,
                // and likewise for v. The third row, normal·o = 0, keeps the centre in the plane
                // of the points. For u = (2, 0, 0) and v = (0, 2, 0) the normal is (0, 0, 4) and
                // the right side is (2, 2, 0), so o = (1, 1, 0) and the radius is √2.
                const double rows[3][3] = {
                    {u[0], u[1], u[2]}, {v[0], v[1], v[2]}, {normal[0], normal[1], normal[2]}};
                const double rhs[3] = {(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]) / 2.0,
                                       (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]) / 2.0, 0.0};
                double o[3];
                // Collinear points have a zero normal and so no solution. Skipping them loses
                // nothing, as the pair of outermost points already gives their smallest sphere.
                if (Solve3(rows, rhs, o))
                    consider({a.x + o[0], a.y + o[1], a.z + o[2],
                              std::sqrt(o[0] * o[0] + o[1] * o[1] + o[2] * o[2])});
                for (size_t l = k + 1; l < n; ++l)
                {
                    const Vector3f& d = points[l];
                    const double w[3] = {double(d.x) - a.x, double(d.y) - a.y, double(d.z) - a.z};
                    // The fourth point replaces the plane condition with another equal-distance
                    // equation, which leaves one sphere. Four coplanar points make the system
                    // singular and are skipped; pairs and triples cover them.
                    const double rows4[3][3] = {{u[0], u[1], u[2]}, {v[0], v[1], v[2]}, {w[0], w[1], w[2]}};
                    const double rhs4[3] = {rhs[0], rhs[1], (w[0] * w[0] + w[1] * w[1] + w[2] * w[2]) / 2.0};
                    if (Solve3(rows4, rhs4, o))
                        consider({a.x + o[0], a.y + o[1], a.z + o[2],
                                  std::sqrt(o[0] * o[0] + o[1] * o[1] + o[2] * o[2])});
                }
            }
        }
    return best;
}

} // namespace

TEST(ShadowProjection, CubeFacesLookAlongTheirDirections)
{
    const Vector3f expected[kShadowCubeFaceCount] = {Vector3f(1, 0, 0), Vector3f(-1, 0, 0),
                                                     Vector3f(0, 1, 0), Vector3f(0, -1, 0),
                                                     Vector3f(0, 0, 1), Vector3f(0, 0, -1)};
    for (int face = 0; face < kShadowCubeFaceCount; ++face)
    {
        SCOPED_TRACE(face);
        EXPECT_EQ(GetShadowCubeFaceDirection(face), expected[face]);
        Matrix4x4f rotation;
        GetShadowCubeFaceRotation(face, rotation);
        EXPECT_NEAR(Matrix4x4fDeterminant(rotation), 1.0f, 1e-6f) << "a rotation, not a mirror";
        // The rotated view looks down its negative z axis, so the world direction of the face has
        // to land on (0, 0, -1).
        const Vector3f looked = rotation.MultiplyVector3(expected[face]);
        EXPECT_TRUE(CompareApproximately(looked, Vector3f(0, 0, -1)))
            << looked.x << " " << looked.y << " " << looked.z;
    }
}

TEST(ShadowProjection, PointFacesCoverEveryDirection)
{
    // The light is away from the origin, so a view that leaves out the translation or applies it
    // with the wrong sign fails below.
    const Vector3f light(3.0f, -2.0f, 7.0f);
    Matrix4x4f views[kShadowCubeFaceCount], projections[kShadowCubeFaceCount];
    for (int face = 0; face < kShadowCubeFaceCount; ++face)
    {
        Vector3f direction;
        GetPointShadowFace(face, light, 10.0f, 0.2f, views[face], projections[face], direction);
        EXPECT_EQ(direction, GetShadowCubeFaceDirection(face));
        // Two units along the face direction lie on the view axis, two units ahead.
        const Vector3f ahead = views[face].MultiplyPoint3(light + direction * 2.0f);
        EXPECT_TRUE(CompareApproximately(ahead, Vector3f(0, 0, -2), 1e-5f)) << face;
    }
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (int i = 0; i < 200; ++i)
    {
        const Vector3f direction =
            NormalizeSafe(Vector3f(unit(random), unit(random), unit(random)), Vector3f(1, 0, 0));
        // Five units out stays within the depth range of a face. Even for a diagonal direction the
        // largest component is 5 / √3 = 2.89, well past the near plane of 0.2 and short of the
        // range of 10.
        const Vector3f p = light + direction * 5.0f;
        int inside = 0;
        for (int face = 0; face < kShadowCubeFaceCount; ++face)
        {
            Matrix4x4f viewProjection;
            Matrix4x4fMultiply(projections[face], views[face], viewProjection);
            const Vector4f h = Transform(viewProjection, p);
            // The slack scales with w because the comparison is made before the divide. It lets a
            // point on the seam between two faces count as inside despite rounding.
            const float e = 1e-4f * h.w;
            inside += h.w > 0.0f && std::fabs(h.x) <= h.w + e && std::fabs(h.y) <= h.w + e &&
                      std::fabs(h.z) <= h.w + e;
        }
        // At least one, not exactly one: a direction on a shared edge or corner may be counted by
        // several faces.
        EXPECT_GE(inside, 1) << "direction " << direction.x << " " << direction.y << " " << direction.z;
    }
}

// The expected far plane is 1.01 times the range, as in 5 → 5.05. For the range of 0.1 that would
// be 0.101, in front of the near plane at 0.2, so the last case expects a far plane just beyond
// the near one instead.
TEST(ShadowProjection, LocalLightNearAndFar)
{
    struct Case
    {
        float range, nearPlane, expectedNear, expectedFar;
    };
    const Case cases[] = {
        {5.0f, 0.2f, 0.2f, 5.05f},   // max(0.2, min(0.05, 0.1))
        {50.0f, 0.01f, 0.1f, 50.5f}, // max(0.01, min(0.5, 0.1))
        {5.0f, 0.01f, 0.05f, 5.05f}, // max(0.01, min(0.05, 0.1))
        {0.1f, 0.2f, 0.2f, 0.2003f}, // a range inside the near plane: a thin slab past it
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.range);
        EXPECT_FLOAT_EQ(LocalShadowNearPlane(c.nearPlane, c.range), c.expectedNear);
        Matrix4x4f view, projection;
        Vector3f direction;
        GetPointShadowFace(2, Vector3f(), c.range, c.nearPlane, view, projection, direction);
        FrustumPlanes planes;
        // The planes are recovered from the matrix itself, so the test sees the depth range that
        // the projection really encodes.
        Matrix4x4fDecomposeProjection(projection, planes);
        EXPECT_NEAR(planes.zNear, c.expectedNear, 1e-4f * c.expectedNear);
        // The far plane gets a looser tolerance, since recovering it from a perspective matrix
        // subtracts nearly equal numbers. For the thin slab the tolerance is still about 0.0002,
        // less than its thickness of 0.0003, so a slab of no depth would fail.
        EXPECT_NEAR(planes.zFar, c.expectedFar, 1e-3f * c.expectedFar);
        // Right equal to near means that the tangent of the half angle is 1, which is 45 degrees
        // to each side.
        EXPECT_NEAR(planes.right, planes.zNear, 1e-4f * planes.zNear) << "90 degrees";
        // A perspective matrix divides by far minus near, so equal planes would show up here as
        // infinities or NaNs.
        for (int i = 0; i < 16; ++i)
            EXPECT_TRUE(std::isfinite(projection[i]));
    }
}

TEST(ShadowProjection, ReversedDepthNegatesTheDepthRow)
{
    Matrix4x4f m;
    // Sixteen different values make a swapped, transposed or wrongly negated element visible.
    for (int i = 0; i < 16; ++i)
        m[i] = float(i + 1);
    for (const bool reversed : {false, true})
    {
        Matrix4x4f out;
        ApplyReversedDepth(reversed, m, out);
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                EXPECT_EQ(out.Get(row, column), (reversed && row == 2 ? -1.0f : 1.0f) * m.Get(row, column));
        Matrix4x4f inPlace = m;
        // Input and output are the same object here. The function must give exactly the result of
        // the separate call, hence the zero tolerance.
        ApplyReversedDepth(reversed, inPlace, inPlace);
        EXPECT_TRUE(Matrix4x4fCompareApproximately(inPlace, out, 0.0f));
    }
}

TEST(ShadowProjection, NoShadowMatrixPutsEveryPointAtOneDepth)
{
    for (const bool reversed : {false, true})
    {
        Matrix4x4f m;
        GetNoShadowMatrix(reversed, m);
        for (const Vector3f& p : {Vector3f(0, 0, 0), Vector3f(10, -3, 200), Vector3f(-1e4f, 5, 1)})
        {
            const Vector4f h = Transform(m, p);
            // The position must drop out altogether, leaving w = 1 and a constant depth. The two
            // depths are the same end of the range, since reversing turns a depth d into 1 - d: 0
            // becomes 1.
            EXPECT_EQ(h, Vector4f(0, 0, reversed ? 1.0f : 0.0f, 1.0f));
        }
    }
}

TEST(ShadowProjection, SpotMatrices)
{
    // A spot at (1, 2, 3) looking along +x (its local z).
    Matrix4x4f lightToWorld;
    // The axes form a right-handed set, x cross y giving (1, 0, 0) = z, so the transform is a
    // rotation and a translation without mirroring.
    Matrix4x4fFromAxesAndPosition(lightToWorld, Vector3f(1, 2, 3), Vector3f(0, 0, -1), Vector3f(0, 1, 0),
                                  Vector3f(1, 0, 0));
    Matrix4x4f worldToLight;
    ASSERT_TRUE(Matrix4x4InvertAffine(lightToWorld, worldToLight));
    const float cotangent = 1.0f / std::tan(0.5f * 60.0f * kPi / 180.0f);
    float depth[2] = {};
    for (const bool reversed : {false, true})
    {
        Matrix4x4f view, projection, worldToShadow;
        GetSpotShadowMatrices(worldToLight, 20.0f, 0.3f, cotangent, reversed, view, projection,
                              worldToShadow);
        // The point is five units ahead of the light. The light looks along its local +z but the
        // view looks along -z, so the depth must come out as -5.
        EXPECT_TRUE(CompareApproximately(view.MultiplyPoint3(Vector3f(6, 2, 3)), Vector3f(0, 0, -5), 1e-5f));
        FrustumPlanes planes;
        // The same planes are expected in both passes, so the projection comes back unreversed;
        // only worldToShadow carries the reversed depth.
        Matrix4x4fDecomposeProjection(projection, planes);
        EXPECT_NEAR(planes.zNear, 0.3f, 1e-5f);
        EXPECT_NEAR(planes.zFar, 20.0f, 1e-3f);
        EXPECT_FLOAT_EQ(projection.Get(0, 0), cotangent);
        EXPECT_FLOAT_EQ(projection.Get(1, 1), cotangent);
        // This element and the zero after it make w the distance ahead of the light, 5 for the
        // point used here.
        EXPECT_EQ(projection.Get(3, 2), -1.0f);
        EXPECT_EQ(projection.Get(3, 3), 0.0f);
        // A point on the axis lands at 0.5 and not 0, which shows that worldToShadow includes the
        // step from the -1..1 range to 0..1.
        const Vector3f onAxis = Project(worldToShadow, Vector3f(6, 2, 3));
        EXPECT_NEAR(onAxis.x, 0.5f, 1e-5f);
        EXPECT_NEAR(onAxis.y, 0.5f, 1e-5f);
        // The edge of the cone maps to the edge of the map.
        const Vector3f edge = Project(worldToShadow, Vector3f(6, 2 + 5.0f / cotangent, 3));
        EXPECT_NEAR(edge.y, 1.0f, 1e-4f);
        // The bool serves as the index, so depth[0] holds the plain depth and depth[1] the
        // reversed one. They can be compared only after both passes.
        depth[reversed] = onAxis.z;
    }
    EXPECT_GT(depth[0], 0.0f);
    EXPECT_LT(depth[0], 1.0f);
    EXPECT_NEAR(depth[1], 1.0f - depth[0], 1e-5f) << "reversed depth mirrors the depth range";
}

TEST(ShadowProjection, SweepDistance)
{
    // A plane keeps the points where normal·p + d >= 0, so the first one means x >= -1, and the
    // six together enclose the cube from -1 to 1 on each axis.
    const Plane cube[6] = {Plane(1, 0, 0, 1),  Plane(-1, 0, 0, 1), Plane(0, 1, 0, 1),
                           Plane(0, -1, 0, 1), Plane(0, 0, 1, 1),  Plane(0, 0, -1, 1)};
    // The plane x <= 1 alone, for a ray at 30 degrees to it: t = 1 / sin 30 = 2, and a sphere needs
    // r / tan 30 more to pass it.
    const Plane wall[1] = {Plane(-1, 0, 0, 1)};
    const Vector3f slanted(0.5f, std::sqrt(0.75f), 0.0f);
    struct Case
    {
        const char* name;
        const Plane* planes;
        int count;
        Vector3f center, direction;
        float radius, expected, tolerance;
    };
    // The result is the distance to where the ray leaves the volume, not where it enters. From x =
    // -3 the ray enters the box after 2 and leaves at x = 1 after 4, so 4 is expected. Where there
    // is no exit ahead, the answer is 0: already past the wall, moving away from it for good, or
    // no planes given.
    const Case cases[] = {
        {"from the centre", cube, 6, Vector3f(0, 0, 0), Vector3f(1, 0, 0), 0.0f, 1.0f, 1e-6f},
        {"off centre", cube, 6, Vector3f(0.5f, 0, 0), Vector3f(1, 0, 0), 0.0f, 0.5f, 1e-6f},
        {"from outside, through the box", cube, 6, Vector3f(-3, 0, 0), Vector3f(1, 0, 0), 0.0f, 4.0f, 1e-5f},
        {"outside, moving away", wall, 1, Vector3f(3, 0, 0), Vector3f(1, 0, 0), 1.0f, 0.0f, 0.0f},
        {"never leaving", wall, 1, Vector3f(0, 0, 0), Vector3f(-1, 0, 0), 1.0f, 0.0f, 0.0f},
        {"no planes", cube, 0, Vector3f(0, 0, 0), Vector3f(1, 0, 0), 1.0f, 0.0f, 0.0f},
        {"slanted, no radius", wall, 1, Vector3f(0, 0, 0), slanted, 0.0f, 2.0f, 1e-5f},
        {"slanted, radius 1", wall, 1, Vector3f(0, 0, 0), slanted, 1.0f, 2.0f + std::sqrt(3.0f), 2e-3f},
    };
    for (const Case& c : cases)
    {
        const float d = ShadowSweepDistance(c.direction, c.center, c.radius, c.planes, c.count);
        EXPECT_NEAR(d, c.expected, c.tolerance) << c.name;
    }
    // A null plane array must give 0 even when the count claims six planes.
    EXPECT_EQ(ShadowSweepDistance(Vector3f(1, 0, 0), Vector3f(), 1.0f, nullptr, 6), 0.0f);
}

TEST(ShadowProjection, CapsuleInsideSphere)
{
    // An end is inside when its distance from the sphere's centre plus the capsule radius is
    // strictly less than 4.5. With an end 3 units away, radius 1.4 gives 4.4 and passes, while 1.5
    // gives exactly 4.5 and does not. These values are exact in floating point, so the touching
    // case does not depend on rounding.
    const ShadowSphere sphere{Vector3f(1, 1, 1), 4.5f};
    struct Case
    {
        const char* name;
        ShadowCapsule capsule;
        bool inside;
    };
    const Case cases[] = {
        {"well inside", {Vector3f(1, 1, 1), Vector3f(2, 1, 1), 1.0f}, true},
        {"one end out", {Vector3f(1, 1, 1), Vector3f(7, 1, 1), 0.1f}, false},
        {"radius reaches out", {Vector3f(1, 1, 1), Vector3f(4, 1, 1), 3.0f}, false},
        {"radius just inside", {Vector3f(1, 1, 1), Vector3f(4, 1, 1), 1.4f}, true},
        {"touching", {Vector3f(1, 1, 1), Vector3f(4, 1, 1), 1.5f}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CapsuleInsideSphere(c.capsule, sphere), c.inside) << c.name;
}

TEST(ShadowProjection, MinimalSphereMatchesBruteForce)
{
    // The fixed sets are the degenerate ones: a single point, repeated points, a line, a flat
    // square and a regular tetrahedron.
    std::vector<std::vector<Vector3f>> sets = {
        {Vector3f(1, 2, 3)},
        {Vector3f(1, 2, 3), Vector3f(1, 2, 3), Vector3f(1, 2, 3)},
        {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(2, 0, 0), Vector3f(5, 0, 0)},
        {Vector3f(-1, -1, 0), Vector3f(1, -1, 0), Vector3f(1, 1, 0), Vector3f(-1, 1, 0)},
        {Vector3f(1, 1, 1), Vector3f(1, -1, -1), Vector3f(-1, 1, -1), Vector3f(-1, -1, 1)},
    };
    std::vector<Vector3f> cube;
    // The three low bits of i pick the x, y and z side, so i = 5 gives (3, -2, 10). All eight
    // corners lie on one sphere, which makes the choice of defining points ambiguous.
    for (int i = 0; i < 8; ++i)
        cube.push_back(Vector3f(i & 1 ? 3.0f : -1.0f, i & 2 ? 2.0f : -2.0f, i & 4 ? 10.0f : 9.0f));
    sets.push_back(cube);
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> coordinate(-50.0f, 50.0f);
    // Twelve points must stay within kMaxBoundingSpherePoints, or the function refuses the set and
    // the assertion below fails.
    for (int n = 2; n <= 12; ++n)
        for (int repeat = 0; repeat < 6; ++repeat)
        {
            std::vector<Vector3f> points;
            // The first set of each size is flattened to z = 0, so coplanar points are covered at
            // each count.
            for (int i = 0; i < n; ++i)
                points.push_back(Vector3f(coordinate(random), coordinate(random),
                                          coordinate(random) * (repeat == 0 ? 0.0f : 1.0f)));
            sets.push_back(points);
        }
    for (size_t s = 0; s < sets.size(); ++s)
    {
        SCOPED_TRACE(s);
        const std::vector<Vector3f>& points = sets[s];
        ShadowSphere sphere;
        ASSERT_TRUE(ComputeMinimalBoundingSphere(points.data(), int(points.size()), sphere));
        const double expected = BruteForceMinimalRadius(points);
        // The 1 in the tolerance keeps it usable for the sets whose radius is 0; the other term
        // lets it grow with the size of the sphere.
        EXPECT_NEAR(sphere.radius, expected, 1e-4 * (1.0 + expected));
        // The radius alone says nothing about the centre. The smallest enclosing sphere is unique,
        // so a sphere of that radius that also holds the points must be in the right place.
        EXPECT_TRUE(HoldsAll({sphere.center.x, sphere.center.y, sphere.center.z, sphere.radius}, points,
                             1e-4 * (1.0 + expected)));
    }
}

TEST(ShadowProjection, MinimalSphereRefusesBadInput)
{
    LogCapture capture;
    // One element more than the limit, so the call with an excessive count still describes real
    // storage.
    Vector3f many[kMaxBoundingSpherePoints + 1] = {};
    // Starts with a radius other than 0, so the check after the first refusal proves that the
    // function resets the sphere and does not just leave it alone.
    ShadowSphere sphere{Vector3f(1, 1, 1), 5.0f};
    EXPECT_FALSE(ComputeMinimalBoundingSphere(nullptr, 3, sphere));
    EXPECT_EQ(sphere.radius, 0.0f);
    EXPECT_FALSE(ComputeMinimalBoundingSphere(many, 0, sphere));
    EXPECT_FALSE(ComputeMinimalBoundingSphere(many, -2, sphere));
    EXPECT_FALSE(ComputeMinimalBoundingSphere(many, kMaxBoundingSpherePoints + 1, sphere));
    // Each of the four refusals must log once under the function's name.
    EXPECT_EQ(capture.Count("ComputeMinimalBoundingSphere"), 4u);
    // The limit itself is allowed; only counts above it are refused.
    EXPECT_TRUE(ComputeMinimalBoundingSphere(many, kMaxBoundingSpherePoints, sphere));
}

TEST(ShadowProjection, SliceSphereIsTheMinimalSphere)
{
    struct Case
    {
        float fieldOfView, aspect, f0, f1;
    };
    // Short wide slices (the far face's diagonal holds all), long ones, and those between.
    const Case cases[] = {{60, 1.78f, 0.0f, 0.05f}, {60, 1.78f, 0.0f, 1.0f}, {90, 1.0f, 0.2f, 0.3f},
                          {20, 0.5f, 0.0f, 1.0f},   {120, 2.0f, 0.5f, 1.0f}, {60, 1.0f, 0.01f, 0.2f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fieldOfView);
        Matrix4x4f projection, inverse;
        Matrix4x4SetPerspective(projection, c.fieldOfView, c.aspect, 0.3f, 100.0f);
        ASSERT_TRUE(Matrix4x4Invert(projection, inverse));
        Vector3f corners[8], slice[8];
        GetFrustumCornersFromInverseMatrix(inverse, corners);
        GetFrustumSliceCorners(corners, c.f0, c.f1, slice);
        const ShadowSphere sphere = ComputeShadowSliceSphere(slice);
        const std::vector<Vector3f> points(slice, slice + 8);
        // In a symmetric frustum the centre lies on the axis. At 60 degrees and aspect 1.78, half
        // the far diagonal is about 118 against a length of 99.7, so the sphere is centred on the
        // far face. At 20 degrees and aspect 0.5 it is only about 19.7, so the sphere has to pass
        // through all eight corners.
        const double expected = BruteForceMinimalRadius(points);
        EXPECT_NEAR(sphere.radius, expected, 1e-4 * expected);
        EXPECT_TRUE(HoldsAll({sphere.center.x, sphere.center.y, sphere.center.z, sphere.radius}, points,
                             1e-4 * expected));
    }
}

TEST(ShadowProjection, StableFitRangeShare)
{
    // Field of view 60: l = 0.4 (1 - 60 / 180) = 0.2667; with k = 1.2, s = 0.7838.
    EXPECT_NEAR(StableFitLambda(false, 60.0f), 0.2667f, 1e-4f);
    EXPECT_NEAR(StableFitRangeScale(1.2f, StableFitLambda(false, 60.0f)), 0.7838f, 1e-4f);
    EXPECT_NEAR(100.0f * StableFitRangeScale(1.2f, StableFitLambda(false, 60.0f)), 78.38f, 1e-2f);
    // Orthographic cameras take 0.4 whatever their field of view; the clamp keeps l within 0..0.4.
    for (const float fieldOfView : {0.0f, 60.0f, 179.0f, 400.0f})
        EXPECT_EQ(StableFitLambda(true, fieldOfView), 0.4f) << fieldOfView;
    // The formula gives 0.4 (1 - 400 / 180) = -0.49 here, which is clamped to 0. The next line's
    // 0.4 (1 + 30 / 180) = 0.467 is clamped to 0.4.
    EXPECT_EQ(StableFitLambda(false, 400.0f), 0.0f);
    EXPECT_NEAR(StableFitLambda(false, -30.0f), 0.4f, 1e-6f);
    EXPECT_EQ(StableFitRangeScale(0.0f, 0.3f), 1.0f) << "no corner: the range as it is";

    // k of a projection: the far top-right corner's distance over the far distance.
    struct Case
    {
        float fieldOfView, aspect;
    };
    for (const Case& c : {Case{60, 1}, Case{60, std::sqrt(0.32f)}, Case{90, 1.78f}})
    {
        Matrix4x4f projection;
        Matrix4x4SetPerspective(projection, c.fieldOfView, c.aspect, 0.3f, 200.0f);
        const float t = std::tan(0.5f * c.fieldOfView * kPi / 180.0f);
        // At depth 1 the corner is at (t × aspect, t, 1), and this is its length. The ratio does
        // not depend on the far distance.
        EXPECT_NEAR(StableFitCornerRatio(projection, 200.0f),
                    std::sqrt(t * t * (c.aspect * c.aspect + 1.0f) + 1.0f), 1e-4f);
    }
    Matrix4x4f projection;
    // This aspect is chosen to give a round ratio: t² = 1/3, so the root is of 1.32 / 3 + 1 =
    // 1.44, which is 1.2.
    Matrix4x4SetPerspective(projection, 60.0f, std::sqrt(0.32f), 0.3f, 200.0f);
    EXPECT_NEAR(StableFitCornerRatio(projection, 200.0f), 1.2f, 1e-4f);
    EXPECT_EQ(StableFitCornerRatio(Matrix4x4f{}, 200.0f), 1.0f) << "a singular projection";
}

TEST(ShadowProjection, TexelSnapping)
{
    const Vector3f right(1, 0, 0), up(0, 1, 0);
    struct Case
    {
        Vector3f in, out;
    };
    // Snapping drops the fraction of a texel toward zero and does not round to the nearest.
    // 1000.057 is 0.91 of a texel past 1000 and still goes back to 1000, and -1000.013 goes up to
    // -1000, not down to -1000.0625. The z value stays as it is, since it lies along neither axis.
    const Case cases[] = {
        {Vector3f(1000.013f, 3.0f, 7.5f), Vector3f(1000.0f, 3.0f, 7.5f)},
        {Vector3f(1000.057f, 3.01f, 7.5f), Vector3f(1000.0f, 3.0f, 7.5f)},
        {Vector3f(1000.07f, 3.07f, 7.5f), Vector3f(1000.0625f, 3.0625f, 7.5f)},
        {Vector3f(-1000.013f, -3.01f, 0.0f), Vector3f(-1000.0f, -3.0f, 0.0f)},
        {Vector3f(0.26f, 0.0f, 1.0f), Vector3f(0.25f, 0.0f, 1.0f)},
    };
    for (const Case& c : cases)
    {
        const Vector3f snapped = SnapToShadowTexels(c.in, right, up, 0.0625f, 0.0625f);
        EXPECT_TRUE(CompareApproximately(snapped, c.out, 1e-3f))
            << snapped.x << " " << snapped.y << " " << snapped.z;
    }
    // Tilted axes: the snapped point is a whole number of texels along each, unchanged along the third.
    const Vector3f tiltedRight = Normalize(Vector3f(1, 0, 1));
    const Vector3f tiltedUp(0, 1, 0);
    const Vector3f tiltedForward = Cross(tiltedRight, tiltedUp);
    const Vector3f p(12.345f, -6.789f, 3.21f);
    // Different texel sizes for the two axes would reveal a mix-up between them.
    const Vector3f snapped = SnapToShadowTexels(p, tiltedRight, tiltedUp, 0.2f, 0.3f);
    const float along = Dot(snapped, tiltedRight) / 0.2f;
    const float alongUp = Dot(snapped, tiltedUp) / 0.3f;
    EXPECT_NEAR(along, std::round(along), 1e-3f);
    EXPECT_NEAR(alongUp, std::round(alongUp), 1e-3f);
    EXPECT_NEAR(Dot(snapped, tiltedForward), Dot(p, tiltedForward), 1e-5f);
    // A texel size that is zero or not a number leaves its axis alone.
    EXPECT_EQ(SnapToShadowTexels(p, right, up, 0.0f, std::numeric_limits<float>::quiet_NaN()), p);
}
