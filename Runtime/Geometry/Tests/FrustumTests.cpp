/*
 * Checks plane culling, frustum corners and slices, bounding spheres, clip-space bounds and shadow
 * caster volumes against small hand-worked geometry. The culling tests share the planes of a cube
 * around the origin, while the corner, sphere and clip-space tests share one perspective matrix.
 * The four-lane plane layout is compared with plane-by-plane tests on pseudo-random boxes and
 * spheres, so a change in the result of one must be matched in the other.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "Runtime/Geometry/Frustum.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Tests/LogCapture.h"

namespace
{
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The six inward planes of the box [-1, 1]^3.
void CubePlanes(Plane out[6])
{
    // Plane 0 measures x + 1, which is zero at x = -1 and positive towards the inside.
    out[0] = Plane(1, 0, 0, 1);
    out[1] = Plane(-1, 0, 0, 1);
    out[2] = Plane(0, 1, 0, 1);
    out[3] = Plane(0, -1, 0, 1);
    out[4] = Plane(0, 0, 1, 1);
    out[5] = Plane(0, 0, -1, 1);
}

// There is no view transform, so the camera sits at the origin looking down -z, with its near
// plane at 0.5 and its far plane at 50. Visible points therefore have negative z in these tests.
Matrix4x4f ViewProjection()
{
    Matrix4x4f projection;
    Matrix4x4SetPerspective(projection, 60.0f, 1.5f, 0.5f, 50.0f);
    return projection;
}
} // namespace

TEST(Frustum, PlaneTestsAndMask)
{
    Plane planes[6];
    CubePlanes(planes);
    // The box spans x from 1.0 to 2.0 and just touches the plane at x = 1, which counts as
    // intersecting; moved by 0.1 it starts at 1.1 and is rejected.
    EXPECT_TRUE(IntersectAABBFrustum(AABB(Vector3f(1.5f, 0, 0), Vector3f(0.5f, 0.5f, 0.5f)), planes));
    EXPECT_FALSE(IntersectAABBFrustum(AABB(Vector3f(1.6f, 0, 0), Vector3f(0.5f, 0.5f, 0.5f)), planes));
    EXPECT_TRUE(IntersectAABBPlanes(AABB(Vector3f(100, 0, 0), Vector3f()), planes, 0));

    // Mask 0b101 tests planes 0 and 2 only: a box far along -x... is refused by plane 0,
    const AABB left(Vector3f(-5, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
    const AABB right(Vector3f(5, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
    const AABB below(Vector3f(0, -5, 0), Vector3f(0.5f, 0.5f, 0.5f));
    EXPECT_FALSE(IntersectAABBPlaneMask(left, planes, 0b101));
    EXPECT_TRUE(IntersectAABBPlaneMask(right, planes, 0b101)) << "plane 1 is not tested";
    EXPECT_FALSE(IntersectAABBPlaneMask(below, planes, 0b101));
    EXPECT_TRUE(IntersectAABBPlaneMask(left, planes, 0));

    // The point is 10 behind the first plane and 1 behind the second; the expected result is 1,
    // not the larger distance.
    const Plane two[2] = {Plane(1, 0, 0, 0), Plane(0, 1, 0, 0)};
    EXPECT_EQ(DistanceOutsidePlanes(Vector3f(-10, -1, 0), two, 2), 1.0f);
    EXPECT_EQ(DistanceOutsidePlanes(Vector3f(1, 1, 0), two, 2), 0.0f);
}

TEST(Frustum, SoAMatchesScalar)
{
    Plane planes[6];
    CubePlanes(planes);
    PlanesSoA soa;
    // Six planes round up to eight lanes, two blocks of four. The two spare lanes repeat the last
    // plane, so they cannot change a result.
    EXPECT_EQ(PreparePlanesSoA(planes, 6, soa), 8);
    for (int lane = 2; lane < 4; ++lane)
    {
        EXPECT_EQ(soa.blocks[1][lane], planes[5].normal.x);
        EXPECT_EQ(soa.blocks[1][8 + lane], planes[5].normal.z);
        EXPECT_EQ(soa.blocks[1][12 + lane], planes[5].distance);
    }
    EXPECT_EQ(soa.blocks[0][1], planes[1].normal.x);
    EXPECT_EQ(PreparePlanesSoA(planes, 0, soa), 0);
    EXPECT_EQ(PrepareOptimizedPlanes(planes, 5, soa), 8);
    EXPECT_EQ(PrepareOptimizedPlanes(planes, 4, soa), 4);
    // The preceding calls left a four-plane table in soa, so the six planes are packed again
    // before the comparison.
    PreparePlanesSoA(planes, 6, soa);

    std::mt19937 random(7);
    std::uniform_real_distribution<float> position(-3.0f, 3.0f), size(0.0f, 1.5f);
    for (int i = 0; i < 500; ++i)
    {
        const AABB box(Vector3f(position(random), position(random), position(random)),
                       Vector3f(size(random), size(random), size(random)));
        EXPECT_EQ(IntersectAABBPlanesSoA(box, soa, 8), IntersectAABBFrustum(box, planes)) << i;
        const Sphere sphere(box.m_Center, box.m_Extent.x);
        // Negating the less-than keeps a sphere that exactly touches a plane inside.
        bool scalar = true;
        for (const Plane& p : planes)
            scalar = scalar && !(p.GetDistanceToPoint(sphere.center) < -sphere.radius);
        EXPECT_EQ(IntersectSpherePlanesSoA(sphere, soa, 8), scalar) << i;
    }
    // Which answer a NaN centre gives is left open; the two versions just have to agree.
    const AABB nanBox(Vector3f(kNaN, 0, 0), Vector3f(1, 1, 1));
    EXPECT_EQ(IntersectAABBPlanesSoA(nanBox, soa, 8), IntersectAABBFrustum(nanBox, planes));

    LogCapture capture;
    Plane many[kPlanesSoAMaxPlanes + 1];
    EXPECT_EQ(PreparePlanesSoA(many, kPlanesSoAMaxPlanes + 1, soa), 0);
    EXPECT_TRUE(capture.Contains("exceed"));
}

TEST(Frustum, CornersFromInverseMatrix)
{
    Matrix4x4f inverse;
    ASSERT_TRUE(Matrix4x4Invert(ViewProjection(), inverse));
    Vector3f corners[8];
    GetFrustumCornersFromInverseMatrix(inverse, corners);
    EXPECT_NEAR(corners[0].z, -0.5f, 1e-4f);
    EXPECT_NEAR(corners[6].z, -50.0f, 1e-2f);
    EXPECT_LT(corners[0].x, corners[1].x);
    EXPECT_LT(corners[1].y, corners[2].y);

    // A matrix whose bottom row gives W = 0 for corner (+1, +1, +1) only.
    Matrix4x4f m;
    // W becomes x + y + z - 3, which is 0 at (1, 1, 1) and -2 or less at the other corners.
    Matrix4x4fSetIdentity(m);
    m.Get(3, 0) = 1.0f;
    m.Get(3, 1) = 1.0f;
    m.Get(3, 2) = 1.0f;
    m.Get(3, 3) = -3.0f;
    GetFrustumCornersFromInverseMatrix(m, corners);
    EXPECT_EQ(corners[6], Vector3f::zero());
    for (int k = 0; k < 8; ++k)
        EXPECT_TRUE(IsFinite(corners[k])) << k;

    Vector3f slice[8];
    // A slice from 0 to 1 is the whole frustum, so the far corner must come back exactly.
    GetFrustumSliceCorners(corners, 0.0f, 1.0f, slice);
    EXPECT_EQ(slice[4], corners[4]);
    Vector3f pyramid[5];
    Matrix4x4SetTranslate(m, Vector3f(1, 2, 3));
    GetSpotPyramidPoints(10.0f, 2.0f, m, pyramid);
    EXPECT_EQ(pyramid[0], Vector3f(1, 2, 3));
    // At range 10 the half-width is 10 / 2 = 5, so the base corners lie 5 to either side of the
    // apex in x and y, and 10 further along z.
    EXPECT_EQ(pyramid[1], Vector3f(-4, -3, 13));
    EXPECT_EQ(pyramid[3], Vector3f(6, 7, 13));
}

TEST(Frustum, Spheres)
{
    // The four points lie at distance 1 from the origin, which makes the unit sphere the expected
    // answer.
    const Vector3f tetra[4] = {Vector3f(1, 0, 0), Vector3f(-1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
    Vector3f center;
    float radius;
    ASSERT_TRUE(CalculateCircumsphere(tetra, center, radius));
    EXPECT_NEAR(Magnitude(center), 0.0f, 1e-5f);
    EXPECT_NEAR(radius, 1.0f, 1e-5f);

    // Coplanar points have no circumsphere: a finite sphere around all four instead.
    const Vector3f flat[4] = {Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(0, 2, 0), Vector3f(2, 2, 0)};
    EXPECT_FALSE(CalculateCircumsphere(flat, center, radius));
    EXPECT_TRUE(IsFinite(center));
    for (const Vector3f& p : flat)
        EXPECT_LE(Magnitude(p - center), radius + 1e-5f);
    const Vector3f huge[4] = {Vector3f(3e38f, 0, 0), Vector3f(-3e38f, 0, 0), Vector3f(0, kInf, 0),
                              Vector3f(kNaN, 0, 1)};
    CalculateCircumsphere(huge, center, radius); // defined, whatever it is

    Matrix4x4f inverse;
    ASSERT_TRUE(Matrix4x4Invert(ViewProjection(), inverse));
    Vector3f corners[8], slice[8];
    GetFrustumCornersFromInverseMatrix(inverse, corners);
    GetFrustumSliceCorners(corners, 0.0f, 0.1f, slice);
    CalculateFrustumSliceBoundingSphere(slice, center, radius);
    for (int k : {0, 3, 5, 7})
        EXPECT_LE(Magnitude(slice[k] - center), radius * 1.0001f) << k;
}

TEST(Frustum, ClipSpaceBoundsOfPolygons)
{
    const Matrix4x4f vp = ViewProjection();
    const Vector3f inFront[4] = {Vector3f(-1, -1, -10), Vector3f(1, -1, -10), Vector3f(1, 1, -10),
                                 Vector3f(-1, 1, -10)};
    const uint8_t four[1] = {4};
    MinMaxAABB bounds;
    ASSERT_TRUE(CalculateClipSpaceBoundsOfPolygons(inFront, four, 1, vp, bounds));
    EXPECT_FALSE(bounds.IsEmpty());
    EXPECT_NEAR(bounds.min.x, -bounds.max.x, 1e-5f);
    EXPECT_GE(bounds.min.x, -1.0f);

    const Vector3f behind[4] = {Vector3f(-1, -1, 10), Vector3f(1, -1, 10), Vector3f(1, 1, 10),
                                Vector3f(-1, 1, 10)};
    // The call succeeds even though nothing is in front of the camera; the inverted infinite
    // bounds mark the empty result.
    ASSERT_TRUE(CalculateClipSpaceBoundsOfPolygons(behind, four, 1, vp, bounds));
    EXPECT_EQ(bounds.min, Vector3f(kInf, kInf, kInf));
    EXPECT_EQ(bounds.max, Vector3f(-kInf, -kInf, -kInf));

    // Crossing the camera plane is clipped, not divided by zero.
    const Vector3f crossing[3] = {Vector3f(0, 0, -10), Vector3f(0, 1, 10), Vector3f(1, 0, 10)};
    const uint8_t three[1] = {3};
    ASSERT_TRUE(CalculateClipSpaceBoundsOfPolygons(crossing, three, 1, vp, bounds));
    EXPECT_TRUE(IsFinite(bounds.min));

    // Beyond the limits is refused.
    LogCapture capture;
    Vector3f many[9 * 3];
    uint8_t counts[9] = {3, 3, 3, 3, 3, 3, 3, 3, 3};
    EXPECT_FALSE(CalculateClipSpaceBoundsOfPolygons(many, counts, 9, vp, bounds));
    // The bounds held a finite minimum from the triangle above, so this shows that a refusal
    // resets them.
    EXPECT_TRUE(bounds.IsEmpty());
    Vector3f big[63];
    const uint8_t sixtyThree[1] = {63};
    EXPECT_FALSE(CalculateClipSpaceBoundsOfPolygons(big, sixtyThree, 1, vp, bounds));
    EXPECT_EQ(capture.Count("exceed the limits"), 2u);
}

TEST(Frustum, ShadowCasterVolumePoints)
{
    Vector3f corners[8];
    AABBGetVertices(AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), corners);
    // AABBGetVertices orders by bits; reorder into the frustum corner order.
    const Vector3f ordered[8] = {corners[0], corners[1], corners[3], corners[2],
                                 corners[4], corners[5], corners[7], corners[6]};
    const MinMaxAABB scene(Vector3f(-10, -10, -10), Vector3f(10, 10, 10));
    dynamic_array<Vector3f> points;
    CollectShadowCasterVolumePoints(ordered, Vector3f(0, -1, 0), scene, points);
    ASSERT_FALSE(points.empty());
    bool reachesTop = false;
    for (const Vector3f& p : points)
    {
        EXPECT_TRUE(p.x >= -10.001f && p.x <= 10.001f && p.y >= -10.001f && p.y <= 10.001f)
            << p.x << " " << p.y;
        // The light travels down -y, so going back towards it raises points from the box top at y
        // = 1 to the scene top at y = 10.
        reachesTop = reachesTop || std::fabs(p.y - 10.0f) < 1e-3f;
    }
    EXPECT_TRUE(reachesTop) << "points are extended back towards the light to the scene's edge";

    // A volume outside the scene leaves the output as it was.
    dynamic_array<Vector3f> untouched;
    // The single existing point shows that the call neither clears nor appends.
    untouched.push_back(Vector3f(1, 2, 3));
    const MinMaxAABB far(Vector3f(50, 50, 50), Vector3f(60, 60, 60));
    CollectShadowCasterVolumePoints(ordered, Vector3f(0, -1, 0), far, untouched);
    EXPECT_EQ(untouched.size(), 1u);
}
