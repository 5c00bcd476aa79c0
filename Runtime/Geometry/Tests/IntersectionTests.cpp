/*
 * Checks the box, sphere, ray, triangle and polygon-clipping queries against answers worked out by
 * hand. Each test builds its own shapes, so the tests share just the two constants and the
 * comparison helper. Many cases come in pairs on either side of a boundary, such as a sphere
 * radius of 2 against 2.01, and so fix whether a query is strict or inclusive. Output arguments
 * are often preset to marker values or reused by the next call, so the order of statements inside
 * a test matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Tests/LogCapture.h"

namespace
{
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The tolerance is absolute and applies to each component; a NaN on one side fails the check.
void ExpectNear(const Vector3f& a, const Vector3f& b, float eps = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
} // namespace

TEST(AABB, TouchingBoxesStrictAndInclusive)
{
    // The second constructor argument is a half-size, so a spans -1 to 1 and touching spans 1 to 3
    // in x. They share just the face x = 1.
    const AABB a(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    const AABB touching(Vector3f(2, 0, 0), Vector3f(1, 1, 1));
    const AABB overlapping(Vector3f(1.5f, 0.5f, 0), Vector3f(1, 1, 1));
    EXPECT_FALSE(IntersectAABBAABB(a, touching));
    EXPECT_TRUE(IntersectAABBAABBInclusive(a, touching));
    EXPECT_TRUE(IntersectMinMaxAABB(MinMaxAABB(a.GetMin(), a.GetMax()),
                                    MinMaxAABB(touching.GetMin(), touching.GetMax())));
    EXPECT_TRUE(IntersectAABBAABB(a, overlapping));
    const AABB apart(Vector3f(2.1f, 0, 0), Vector3f(1, 1, 1));
    EXPECT_FALSE(IntersectAABBAABBInclusive(a, apart));
    // NaN never intersects.
    EXPECT_FALSE(IntersectAABBAABBInclusive(a, AABB(Vector3f(kNaN, 0, 0), Vector3f(1, 1, 1))));

    // The 9s are markers that a successful call must overwrite. The result takes the larger
    // minimum and the smaller maximum: in y, max(0, -1) = 0 and min(2, 1) = 1.
    MinMaxAABB out(Vector3f(9, 9, 9), Vector3f(9, 9, 9));
    EXPECT_TRUE(IntersectionMinMaxAABB(MinMaxAABB(Vector3f(0, 0, 0), Vector3f(2, 2, 2)),
                                       MinMaxAABB(Vector3f(1, -1, 1), Vector3f(3, 1, 3)), out));
    EXPECT_EQ(out.min, Vector3f(1, 0, 1));
    EXPECT_EQ(out.max, Vector3f(2, 1, 2));
    // Disjoint boxes must leave the earlier output alone, so it is copied before the failing call.
    const MinMaxAABB kept = out;
    EXPECT_FALSE(IntersectionMinMaxAABB(MinMaxAABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)),
                                        MinMaxAABB(Vector3f(5, 5, 5), Vector3f(6, 6, 6)), out));
    EXPECT_EQ(out.min, kept.min);

    // The first argument is the inner box. It spans 0 to 1 in x and may share the face x = 1 with
    // a; moved by 0.1 it reaches 1.1 and is no longer contained.
    EXPECT_TRUE(AABBContainsAABB(AABB(Vector3f(0.5f, 0, 0), Vector3f(0.5f, 1, 1)), a));
    EXPECT_FALSE(AABBContainsAABB(AABB(Vector3f(0.6f, 0, 0), Vector3f(0.5f, 1, 1)), a));
}

TEST(AABB, TransformsAgree)
{
    Matrix4x4f m;
    Quaternionf q;
    QuaternionFromEuler(q, Vector3f(0.3f, 1.1f, -0.4f), 4);
    Matrix4x4fSetTRS(m, Vector3f(1, 2, 3), q, Vector3f(2, 0.5f, 1));
    const AABB box(Vector3f(0.5f, -1, 2), Vector3f(1, 2, 3));
    AABB fast, slow;
    TransformAABB(box, m, fast);
    TransformAABBSlow(box, m, slow);
    ExpectNear(fast.m_Center, slow.m_Center);
    ExpectNear(fast.m_Extent, slow.m_Extent);
    MinMaxAABB mm;
    TransformMinMaxAABB(MinMaxAABB(box.GetMin(), box.GetMax()), m, mm);
    ExpectNear(mm.min, slow.GetMin());

    // Only the centre is compared after the round trip. Each rotation wraps the turned box in a
    // new axis-aligned one, so the extent can grow and need not return to (1, 2, 3).
    AABB rotated, back;
    TransformAABBByPositionRotation(AABB(Vector3f(1, 0, 0), Vector3f(1, 2, 3)), Vector3f(5, 0, 0), q,
                                    rotated);
    InverseTransformAABB(rotated, Vector3f(5, 0, 0), q, back);
    ExpectNear(back.m_Center, Vector3f(1, 0, 0));

    // The box runs from (-0.5, -3, -1) to (1.5, 1, 5). Corner 1 differs from the minimum in x
    // alone and corner 2 in y alone, so the vertex order is part of what is checked.
    Vector3f corners[8];
    AABBGetVertices(box, corners);
    EXPECT_EQ(corners[0], box.GetMin());
    EXPECT_EQ(corners[7], box.GetMax());
    EXPECT_EQ(corners[1], Vector3f(1.5f, -3, -1));
    EXPECT_EQ(corners[2], Vector3f(-0.5f, 1, -1));
}

TEST(Intersection, SphereTests)
{
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    // From x = 3 the nearest face is x = 1, so the squared distance is 2 * 2 = 4. A point inside
    // gives 0.
    EXPECT_EQ(CalculateSqrDistancePointAABB(Vector3f(3, 0, 0), box), 4.0f);
    EXPECT_EQ(CalculateSqrDistancePointAABB(Vector3f(0.5f, 0, 0), box), 0.0f);
    EXPECT_FALSE(IntersectAABBSphere(box, Sphere(Vector3f(3, 0, 0), 2.0f))) << "touching is outside (strict)";
    EXPECT_TRUE(IntersectAABBSphere(box, Sphere(Vector3f(3, 0, 0), 2.01f)));

    // Uniform and non-uniform scale agree with testing the world-space box.
    Matrix4x4f m;
    // The world box spans 8 to 12 in x, so the sphere centre at 13.5 is 1.5 away: radius 2 reaches
    // it, radius 1 does not.
    Matrix4x4fSetTRS(m, Vector3f(10, 0, 0), Quaternionf(0, 0, 0, 1), Vector3f(2, 2, 2));
    EXPECT_TRUE(
        IntersectTransformedAABBSphere(box, m, kUniformScaleTransform, Sphere(Vector3f(13.5f, 0, 0), 2.0f)));
    EXPECT_FALSE(
        IntersectTransformedAABBSphere(box, m, kUniformScaleTransform, Sphere(Vector3f(13.5f, 0, 0), 1.0f)));
    // The world box now spans 6 to 14 in x but still -1 to 1 in y. The two centres are 0.5 and 1.5
    // away, against a radius of 1.
    Matrix4x4fSetTRS(m, Vector3f(10, 0, 0), Quaternionf(0, 0, 0, 1), Vector3f(4, 1, 1));
    EXPECT_TRUE(IntersectTransformedAABBSphere(box, m, kNonUniformScaleTransform,
                                               Sphere(Vector3f(14.5f, 0, 0), 1.0f)));
    EXPECT_FALSE(IntersectTransformedAABBSphere(box, m, kNonUniformScaleTransform,
                                                Sphere(Vector3f(10, 2.5f, 0), 1.0f)));
    // A sheared box.
    Matrix4x4fSetIdentity(m);
    // Adds y to x, so at y = 1 the box spans 0 to 2 in x. The centre at 1.5 is then inside, while
    // the unsheared box would be 0.5 away, out of reach for a radius of 0.2.
    m.Get(0, 1) = 1.0f;
    EXPECT_TRUE(IntersectTransformedAABBSphere(box, m, kNonUniformScaleTransform,
                                               Sphere(Vector3f(1.5f, 1, 0), 0.2f)));
    EXPECT_FALSE(IntersectTransformedAABBSphere(box, m, kNonUniformScaleTransform,
                                                Sphere(Vector3f(-2.5f, 1, 0), 0.2f)));
}

TEST(Intersection, RayAndSegmentAgainstPlanes)
{
    const Plane floor(0, 1, 0, 0);
    // A nearly parallel ray counts as a miss and must leave this marker unchanged.
    float t = -7.0f;
    EXPECT_FALSE(IntersectRayPlane(Ray(Vector3f(0, 1, 0), Vector3f(1, 1e-7f, 0)), floor, t));
    EXPECT_EQ(t, -7.0f);
    EXPECT_FALSE(IntersectRayPlane(Ray(Vector3f(0, 0, 0), Vector3f(0, -1, 0)), floor, t)) << "t = 0 misses";
    // t is measured in lengths of the direction vector, which is not normalized: from y = 2 with
    // direction -2 the hit is at t = 1.
    EXPECT_TRUE(IntersectRayPlane(Ray(Vector3f(0, 2, 0), Vector3f(0, -2, 0)), floor, t));
    EXPECT_EQ(t, 1.0f);
    EXPECT_FALSE(IntersectRayPlaneFrontFacing(Ray(Vector3f(0, -2, 0), Vector3f(0, 1, 0)), floor, t));
    EXPECT_FALSE(IntersectRayPlane(Ray(Vector3f(kNaN, 0, 0), Vector3f(kNaN, 1, 0)), floor, t));

    // The planes lie at y = 0, 1, 0 and 0, the last one facing down. From y = 3 the nearest is y =
    // 1, at distance 2.
    const Plane planes[] = {Plane(0, 1, 0, 0), Plane(0, 1, 0, -1), Plane(0, 1, 0, 0), Plane(0, -1, 0, 0)};
    int index = 5;
    EXPECT_EQ(RaycastNearestPlane(Ray(Vector3f(0, 3, 0), Vector3f(0, -1, 0)), planes, 4, index), 2.0f);
    EXPECT_EQ(index, 1);
    // The index counts from the pointer passed in, so the answer is 0 and not 2.
    EXPECT_EQ(RaycastNearestPlane(Ray(Vector3f(0, 3, 0), Vector3f(0, -1, 0)), planes + 2, 1, index), 3.0f);
    EXPECT_EQ(index, 0);
    const Plane ties[] = {Plane(0, 1, 0, -1), Plane(0, 2, 0, -2)};
    RaycastNearestPlane(Ray(Vector3f(0, 3, 0), Vector3f(0, -1, 0)), ties, 2, index);
    EXPECT_EQ(index, 0) << "ties keep the first plane";
    // A miss gives -1 both as the distance and as the index.
    EXPECT_EQ(RaycastNearestPlane(Ray(Vector3f(0, 3, 0), Vector3f(0, 1, 0)), planes, 4, index), -1.0f);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(RaycastNearestPlane(Ray(), planes, 0, index), -1.0f);

    Vector3f hit;
    EXPECT_EQ(IntersectSegmentPlane(Vector3f(0, 1, 0), Vector3f(0, -3, 0), floor, hit), 1);
    EXPECT_EQ(hit, Vector3f(0, 0, 0));
    EXPECT_EQ(IntersectSegmentPlane(Vector3f(0, 1, 0), Vector3f(0, 0.5f, 0), floor, hit), 0);

    Vector2f p;
    EXPECT_EQ(IntersectSegmentLine2D(Vector2f(0, 0), Vector2f(2, 0), Vector2f(1, 5), Vector2f(1, 6), p), 1)
        << "the second pair is an infinite line";
    EXPECT_FLOAT_EQ(p.x, 1.0f);
    EXPECT_EQ(IntersectSegmentLine2D(Vector2f(0, 0), Vector2f(2, 0), Vector2f(3, 5), Vector2f(3, 6), p), 0);
    EXPECT_EQ(IntersectSegmentLine2D(Vector2f(0, 0), Vector2f(2, 0), Vector2f(0, 1), Vector2f(1, 1), p), 0);
}

TEST(Intersection, RayTriangle)
{
    const Vector3f a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    EXPECT_FLOAT_EQ(TriangleArea(a, b, c), 0.5f);
    float t = 0.0f;
    EXPECT_TRUE(IntersectRayTriangleDistance(Ray(Vector3f(0.2f, 0.2f, 5), Vector3f(0, 0, -2)), a, b, c, t));
    EXPECT_FLOAT_EQ(t, 2.5f);
    EXPECT_TRUE(IntersectRayTriangle(Ray(Vector3f(0.2f, 0.2f, -5), Vector3f(0, 0, 1)), a, b, c))
        << "two-sided";
    // 0.8 + 0.8 = 1.6 is more than 1, so the point lies beyond the slanted edge.
    EXPECT_FALSE(IntersectRayTriangle(Ray(Vector3f(0.8f, 0.8f, 5), Vector3f(0, 0, -1)), a, b, c));
    EXPECT_FALSE(IntersectRayTriangle(Ray(Vector3f(0.2f, 0.2f, 5), Vector3f(0, 0, 1)), a, b, c)) << "behind";
    EXPECT_FALSE(IntersectRayTriangle(Ray(Vector3f(0.2f, 0.2f, 5), Vector3f(0, 0, -1)), a, b, a))
        << "degenerate";
    EXPECT_FALSE(IntersectRayTriangle(Ray(Vector3f(kNaN, 0.2f, 5), Vector3f(0, 0, -1)), a, b, c));
}

TEST(Intersection, ClipPolygonByPlane)
{
    const Vector3f square[4] = {Vector3f(-1, -1, 0), Vector3f(1, -1, 0), Vector3f(1, 1, 0),
                                Vector3f(-1, 1, 0)};
    Vector3f out[8], cap[8];
    uint8_t outCount = 9, capCount = 0;
    EXPECT_FALSE(ClipPolygonByPlane(2, square, Plane(1, 0, 0, 0), outCount, out, 8, capCount, cap, 8));
    EXPECT_EQ(outCount, 0);

    ASSERT_TRUE(ClipPolygonByPlane(4, square, Plane(1, 0, 0, 5), outCount, out, 8, capCount, cap, 8));
    ASSERT_EQ(outCount, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(out[i], square[(i + 1) % 4]) << "wholly inside comes back rotated by one";
    EXPECT_EQ(capCount, 0);

    // The side the normal points to is kept. The two corners at x = 1 stay, and the crossings (0,
    // -1) and (0, 1) are added to both the polygon and the cap.
    ASSERT_TRUE(ClipPolygonByPlane(4, square, Plane(1, 0, 0, 0), outCount, out, 8, capCount, cap, 8));
    EXPECT_EQ(outCount, 4);
    EXPECT_EQ(capCount, 2);
    for (int i = 0; i < outCount; ++i)
        EXPECT_GE(out[i].x, 0.0f);
    EXPECT_EQ(cap[0].x, 0.0f);

    EXPECT_FALSE(ClipPolygonByPlane(4, square, Plane(1, 0, 0, -5), outCount, out, 8, capCount, cap, 8));

    // Buffers that cannot take the result are refused, not overrun.
    LogCapture capture;
    // The cap count is an input too, since new points are appended after it. The limit of 4 is
    // refused although the cut square has just 4 vertices, so callers need spare room.
    capCount = 0;
    EXPECT_FALSE(ClipPolygonByPlane(4, square, Plane(1, 0, 0, 0), outCount, out, 4, capCount, cap, 8));
    EXPECT_EQ(outCount, 0);
    // With 7 of 8 cap slots taken, the two crossings do not fit.
    capCount = 7;
    EXPECT_FALSE(ClipPolygonByPlane(4, square, Plane(1, 0, 0, 0), outCount, out, 8, capCount, cap, 8));
    EXPECT_EQ(capture.Count("too small"), 2u);

    // NaN vertices give a defined, bounded result.
    const Vector3f bad[3] = {Vector3f(kNaN, 0, 0), Vector3f(kInf, 1, 0), Vector3f(-kInf, 2, 0)};
    capCount = 0;
    // The return value is ignored; what counts is that three vertices give at most 3 + 1.
    ClipPolygonByPlane(3, bad, Plane(1, 0, 0, 0), outCount, out, 8, capCount, cap, 8);
    EXPECT_LE(outCount, 4);
}
