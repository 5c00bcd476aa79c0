// The manifolds that involve a circle: circle/circle, polygon/circle and edge/circle.

#include "Modules/Physics2D/Solver/CircleShape.h"
#include "Modules/Physics2D/Solver/EdgeShape.h"
#include "Modules/Physics2D/Solver/Manifolds.h"
#include "Modules/Physics2D/Solver/PolygonShape.h"

namespace Solver2D
{

namespace
{
// Turns the zero count set on entry to each routine into exactly one point, so call it only after
// the distance tests pass. localPoint is in shape A's frame, pointOnB in circle B's.
void SetSinglePoint(b2ContactManifold& manifold, b2ManifoldKind kind, const b2Vector2& localNormal,
                    const b2Vector2& localPoint, const b2Vector2& pointOnB, b2FeatureKey key)
{
    manifold.kind = kind;
    manifold.localNormal = localNormal;
    manifold.localPoint = localPoint;
    manifold.pointCount = 1;
    manifold.points[0].localPoint = pointOnB;
    manifold.points[0].key = key;
}
} // namespace

void b2ManifoldCircles(b2ContactManifold& manifold, const b2CircleShape& circleA, const b2Pose& poseA,
                       const b2CircleShape& circleB, const b2Pose& poseB)
{
    manifold.pointCount = 0;
    b2Vector2 pA = Apply(poseA, circleA.center);
    b2Vector2 pB = Apply(poseB, circleB.center);
    float r = circleA.radius + circleB.radius;
    // The negated test also returns when the distance is not a number. Touching counts as contact:
    // radii 1 and 0.5 give a limit of 2.25, so centres 1.5 apart still get a point.
    if (!(DistanceSquared(pA, pB) <= r * r))
        return;
    SetSinglePoint(manifold, kManifoldCircles, {}, circleA.center, circleB.center, {});
}

void b2ManifoldPolygonCircle(b2ContactManifold& manifold, const b2PolygonShape& polygonA, const b2Pose& poseA,
                             const b2CircleShape& circleB, const b2Pose& poseB)
{
    manifold.pointCount = 0;
    int32_t count = polygonA.pointCount > kMaxPolygonPoints ? kMaxPolygonPoints : polygonA.pointCount;
    if (count <= 0)
        return;
    // In the polygon's frame the stored normals and points can be used without transforming them.
    b2Vector2 c = InverseApply(poseA, Apply(poseB, circleB.center));
    float r = polygonA.radius + circleB.radius;

    int32_t best = 0;
    float separation = -kSolverMaxFloat;
    for (int32_t i = 0; i < count; ++i)
    {
        float s = Dot(polygonA.normals[i], c - polygonA.points[i]);
        if (s > r)
            return;
        if (s > separation)
        {
            separation = s;
            best = i;
        }
    }
    // Every separation not a number: nothing to report.
    if (!(separation > -kSolverMaxFloat))
        return;
    b2Vector2 p1 = polygonA.points[best];
    b2Vector2 p2 = polygonA.points[best + 1 < count ? best + 1 : 0];

    // A centre inside the polygon takes the face normal directly. Past this branch c is off the
    // face line, so c - p1 and c - p2 are never zero vectors when normalised.
    if (separation < kSolverEpsilon)
    {
        SetSinglePoint(manifold, kManifoldFaceA, polygonA.normals[best], 0.5f * (p1 + p2), circleB.center,
                       {});
        return;
    }
    float u1 = Dot(c - p1, p2 - p1);
    float u2 = Dot(c - p2, p1 - p2);
    if (u1 <= 0.0f)
    {
        // The face tests alone are too generous at a corner: with r = 1, a centre 0.9 outside both
        // faces of a square corner passes the loop, yet its squared distance to the corner is
        // 1.62.
        if (DistanceSquared(c, p1) > r * r)
            return;
        SetSinglePoint(manifold, kManifoldFaceA, Normalized(c - p1), p1, circleB.center, {});
    }
    else if (u2 <= 0.0f)
    {
        if (DistanceSquared(c, p2) > r * r)
            return;
        SetSinglePoint(manifold, kManifoldFaceA, Normalized(c - p2), p2, circleB.center, {});
    }
    else
    {
        b2Vector2 m = 0.5f * (p1 + p2);
        if (Dot(c - m, polygonA.normals[best]) > r)
            return;
        SetSinglePoint(manifold, kManifoldFaceA, polygonA.normals[best], m, circleB.center, {});
    }
}

void b2ManifoldEdgeCircle(b2ContactManifold& manifold, const b2EdgeShape& edgeA, const b2Pose& poseA,
                          const b2CircleShape& circleB, const b2Pose& poseB)
{
    manifold.pointCount = 0;
    b2Vector2 q = InverseApply(poseA, Apply(poseB, circleB.center));
    b2Vector2 a = edgeA.start;
    b2Vector2 b = edgeA.end;
    b2Vector2 e = b - a;
    // u and v are the unscaled weights of a and b for the nearest point on the line. With a =
    // (0,0), b = (4,0), q = (1,2), u = 12 and v = 4, so p = (12a + 4b) / 16 = (1,0).
    float u = Dot(e, b - q);
    float v = Dot(e, q - a);
    float r = edgeA.radius + circleB.radius;

    if (v <= 0.0f)
    {
        if (DistanceSquared(q, a) > r * r)
            return;
        // A positive product puts the circle back alongside the preceding edge; skipping it here
        // avoids two contacts at one joint. Exactly zero stays with this edge.
        if (edgeA.hasBefore && Dot(a - edgeA.before, a - q) > 0.0f)
            return; // the neighbour owns this region
        SetSinglePoint(manifold, kManifoldCircles, {}, a, circleB.center,
                       {0, 0, kFeatureVertex, kFeatureVertex});
        return;
    }
    if (u <= 0.0f)
    {
        if (DistanceSquared(q, b) > r * r)
            return;
        if (edgeA.hasAfter && Dot(edgeA.after - b, q - b) > 0.0f)
            return;
        // Index 1 here and 0 at the start keep the two end contacts distinct when impulses are
        // carried over by key.
        SetSinglePoint(manifold, kManifoldCircles, {}, b, circleB.center,
                       {1, 0, kFeatureVertex, kFeatureVertex});
        return;
    }
    float ee = Dot(e, e);
    if (!(ee > 0.0f))
        return;
    b2Vector2 p = (1.0f / ee) * (u * a + v * b);
    if (!(DistanceSquared(q, p) <= r * r))
        return;
    // Circles collide with both sides of the edge, so the normal is turned towards the centre.
    b2Vector2 n{-e.y, e.x};
    if (Dot(n, q - a) < 0.0f)
        n = -n;
    Normalize(n);
    SetSinglePoint(manifold, kManifoldFaceA, n, a, circleB.center, {0, 0, kFeatureFace, kFeatureVertex});
}

} // namespace Solver2D
