// The edge/polygon manifold. An edge with neighbours (a chain child) keeps the polygon from catching
// on the joints: the neighbour situation decides which side of the edge is in front and the range of
// polygon faces that may serve as the contact normal.

#include "Modules/Physics2D/Solver/EdgeShape.h"
#include "Modules/Physics2D/Solver/ManifoldClipping.h"
#include "Modules/Physics2D/Solver/Manifolds.h"
#include "Modules/Physics2D/Solver/PolygonShape.h"

namespace Solver2D
{

namespace
{
constexpr float kAngularSlop = 0.034906588f; // 2 degrees
constexpr float kRelativeTolerance = 0.98f;
constexpr float kAbsoluteTolerance = 0.001f;

// Turns the direction a quarter turn clockwise: (1,0) gives (0,-1). The front of an edge is
// therefore on the right when going from start to end. The result is a unit vector only if the
// input is.
b2Vector2 RightNormal(const b2Vector2& unitDirection)
{
    return {unitDirection.y, -unitDirection.x};
}

// Holds the limits for both sides, so that ChooseSide can fill one row per neighbour case and pick
// the side once at the end.
struct Limits
{
    bool front;
    b2Vector2 lowerFront, upperFront;
    b2Vector2 lowerBack, upperBack;
};

// The front side and the admissible normal range for the edge's neighbour situation.
void ChooseSide(b2EdgePolygonContext& ctx, bool hasBefore, bool hasAfter, float offset0, float offset1,
                float offset2, bool convex1, bool convex2)
{
    const b2Vector2 N0 = ctx.normal0, N1 = ctx.normal1, N2 = ctx.normal2;
    // The offsets are the centroid's signed distances from the three edge lines; a centroid
    // exactly on a line counts as in front.
    bool o0 = offset0 >= 0.0f, o1 = offset1 >= 0.0f, o2 = offset2 >= 0.0f;
    Limits l;
    if (hasBefore && hasAfter)
    {
        // At a convex joint, being in front of either edge is enough and the front limit opens out
        // to the neighbour's normal. At a joint that is not convex, the centroid must be in front
        // of both edges and the front limit closes to N1, leaving the rest to the neighbour.
        if (convex1 && convex2)
            l = {o0 || o1 || o2, N0, N2, -N1, -N1};
        else if (convex1)
            l = {o0 || (o1 && o2), N0, N1, -N2, -N1};
        else if (convex2)
            l = {o2 || (o0 && o1), N1, N2, -N1, -N0};
        else
            l = {o0 && o1 && o2, N1, N1, -N2, -N0};
    }
    else if (hasBefore)
    {
        if (convex1)
            l = {o0 || o1, N0, -N1, N1, -N1};
        else
            l = {o0 && o1, N1, -N1, N1, -N0};
    }
    else if (hasAfter)
    {
        if (convex2)
            l = {o1 || o2, -N1, N2, -N1, N1};
        else
            l = {o1 && o2, -N1, N1, -N2, N1};
    }
    else
    {
        // With no neighbours both limits oppose the chosen normal, so the range test in
        // PolygonAxis admits every polygon face.
        l = {o1, -N1, -N1, N1, N1};
    }
    ctx.front = l.front;
    ctx.normal = l.front ? N1 : -N1;
    ctx.lowerLimit = l.front ? l.lowerFront : l.lowerBack;
    ctx.upperLimit = l.front ? l.upperFront : l.upperBack;
}

// Finds the polygon point lying deepest against the chosen side of the edge. Points that are not
// numbers never lower the separation, so it stays at the maximum and the caller reports no
// contact.
b2SeparatingAxis EdgeAxis(const b2EdgePolygonContext& ctx)
{
    b2SeparatingAxis axis;
    axis.kind = kAxisEdge;
    axis.index = ctx.front ? 0 : 1;
    axis.separation = kSolverMaxFloat;
    for (int32_t i = 0; i < ctx.pointCount; ++i)
    {
        float s = Dot(ctx.normal, ctx.points[i] - ctx.start);
        if (s < axis.separation)
            axis.separation = s;
    }
    return axis;
}

// Measures, for each polygon face, how far outside it the nearer end of the edge lies, and keeps
// the largest value among faces whose normal is admissible. The kind stays kAxisUnknown when every
// face is refused.
b2SeparatingAxis PolygonAxis(const b2EdgePolygonContext& ctx)
{
    b2SeparatingAxis axis;
    axis.kind = kAxisUnknown;
    axis.index = -1;
    axis.separation = -kSolverMaxFloat;
    b2Vector2 perp{-ctx.normal.y, ctx.normal.x};
    for (int32_t i = 0; i < ctx.pointCount; ++i)
    {
        b2Vector2 n = -ctx.normals[i];
        float s = std::fmin(Dot(n, ctx.points[i] - ctx.start), Dot(n, ctx.points[i] - ctx.end));
        // This comes before the range test because a separating face proves there is no contact
        // even if it may not serve as the contact normal.
        if (s > ctx.radius)
            return {kAxisPolygon, i, s};
        const b2Vector2& limit = Dot(n, perp) >= 0.0f ? ctx.upperLimit : ctx.lowerLimit;
        // Refuses a normal that leans further from ctx.normal than the limit on its side. With the
        // limit equal to ctx.normal, Dot(n, ctx.normal) must be at least about 0.965.
        if (!(Dot(n - limit, ctx.normal) >= -kAngularSlop))
            continue;
        if (s > axis.separation)
            axis = {kAxisPolygon, i, s};
    }
    return axis;
}

// Brings the polygon into the edge's frame, where all later tests run. ChooseSide must come last,
// since it reads the normals and offsets computed here.
void BuildContext(b2EdgePolygonContext& ctx, const b2EdgeShape& edgeA, const b2Pose& poseA,
                  const b2PolygonShape& polygonB, const b2Pose& poseB)
{
    ctx.relativePose = RelativePose(poseA, poseB);
    ctx.centroid = Apply(ctx.relativePose, polygonB.centroid);
    ctx.pointCount =
        polygonB.pointCount < 0
            ? 0
            : (polygonB.pointCount > kMaxPolygonPoints ? kMaxPolygonPoints : polygonB.pointCount);
    for (int32_t i = 0; i < ctx.pointCount; ++i)
    {
        ctx.points[i] = Apply(ctx.relativePose, polygonB.points[i]);
        ctx.normals[i] = Rotate(ctx.relativePose.rotation, polygonB.normals[i]);
    }
    ctx.radius = polygonB.radius + edgeA.radius;
    ctx.before = edgeA.before;
    ctx.start = edgeA.start;
    ctx.end = edgeA.end;
    ctx.after = edgeA.after;

    b2Vector2 edge1 = Normalized(ctx.end - ctx.start);
    ctx.normal1 = RightNormal(edge1);
    float offset1 = Dot(ctx.normal1, ctx.centroid - ctx.start);
    float offset0 = 0.0f, offset2 = 0.0f;
    bool convex1 = false, convex2 = false;
    ctx.normal0 = ctx.normal2 = {};
    if (edgeA.hasBefore)
    {
        b2Vector2 edge0 = Normalized(ctx.start - ctx.before);
        ctx.normal0 = RightNormal(edge0);
        // A left turn is convex as seen from the front: directions (1,0) then (0,1) give a cross
        // product of 1. A straight joint passes here but not in the strict test at the end, though
        // the two normals then coincide.
        convex1 = Cross(edge0, edge1) >= 0.0f;
        offset0 = Dot(ctx.normal0, ctx.centroid - ctx.before);
    }
    if (edgeA.hasAfter)
    {
        b2Vector2 edge2 = Normalized(ctx.after - ctx.end);
        ctx.normal2 = RightNormal(edge2);
        convex2 = Cross(edge1, edge2) > 0.0f;
        offset2 = Dot(ctx.normal2, ctx.centroid - ctx.end);
    }
    ChooseSide(ctx, edgeA.hasBefore, edgeA.hasAfter, offset0, offset1, offset2, convex1, convex2);
}
} // namespace

void b2ManifoldEdgePolygon(b2ContactManifold& manifold, const b2EdgeShape& edgeA, const b2Pose& poseA,
                           const b2PolygonShape& polygonB, const b2Pose& poseB)
{
    manifold.pointCount = 0;
    b2EdgePolygonContext ctx;
    BuildContext(ctx, edgeA, poseA, polygonB, poseB);
    if (ctx.pointCount < 1)
        return;

    b2SeparatingAxis edgeAxis = EdgeAxis(ctx);
    if (!(edgeAxis.separation <= ctx.radius))
        return;
    b2SeparatingAxis polygonAxis = PolygonAxis(ctx);
    if (polygonAxis.kind != kAxisUnknown && polygonAxis.separation > ctx.radius)
        return;
    // The polygon's face must win by a margin, which keeps the choice from flickering between
    // nearly equal axes. For an edge separation of -0.01 the bar is -0.0088: -0.008 wins, -0.009
    // does not.
    bool polygonPrimary =
        polygonAxis.kind != kAxisUnknown &&
        polygonAxis.separation > kRelativeTolerance * edgeAxis.separation + kAbsoluteTolerance;

    b2ClipPoint incident[2];
    int32_t i1, i2;
    b2Vector2 p1, p2, refNormal;
    if (!polygonPrimary)
    {
        manifold.kind = kManifoldFaceA;
        // The incident face is the one whose normal most opposes the edge's normal; ties keep the
        // earlier face.
        int32_t best = 0;
        float least = kSolverMaxFloat;
        for (int32_t i = 0; i < ctx.pointCount; ++i)
        {
            float d = Dot(ctx.normal, ctx.normals[i]);
            if (d < least)
            {
                least = d;
                best = i;
            }
        }
        int32_t next = best + 1 < ctx.pointCount ? best + 1 : 0;
        incident[0] = {ctx.points[best], {0, static_cast<uint8_t>(best), kFeatureFace, kFeatureVertex}};
        incident[1] = {ctx.points[next], {0, static_cast<uint8_t>(next), kFeatureFace, kFeatureVertex}};
        if (ctx.front)
        {
            i1 = 0;
            i2 = 1;
            p1 = ctx.start;
            p2 = ctx.end;
            refNormal = ctx.normal1;
        }
        else
        {
            // The ends are swapped so that refNormal is still the right-hand normal of p1 to p2,
            // which the side planes below rely on.
            i1 = 1;
            i2 = 0;
            p1 = ctx.end;
            p2 = ctx.start;
            refNormal = -ctx.normal1;
        }
    }
    else
    {
        manifold.kind = kManifoldFaceB;
        b2FeatureKey key{0, static_cast<uint8_t>(polygonAxis.index), kFeatureVertex, kFeatureFace};
        incident[0] = {ctx.start, key};
        incident[1] = {ctx.end, key};
        i1 = polygonAxis.index;
        i2 = i1 + 1 < ctx.pointCount ? i1 + 1 : 0;
        p1 = ctx.points[i1];
        p2 = ctx.points[i2];
        refNormal = ctx.normals[i1];
    }

    // sideNormal1 points from p2 back towards p1. For p1 = (0,0), p2 = (4,0) and refNormal =
    // (0,-1) it is (-1,0), so the two clips keep x >= 0 and then x <= 4.
    b2Vector2 sideNormal1{refNormal.y, -refNormal.x};
    b2Vector2 sideNormal2 = -sideNormal1;
    b2ClipPoint first[2], clipped[2];
    if (ManifoldDetail::ClipToHalfPlane(first, incident, sideNormal1, Dot(sideNormal1, p1), i1) < 2)
        return;
    if (ManifoldDetail::ClipToHalfPlane(clipped, first, sideNormal2, Dot(sideNormal2, p2), i2) < 2)
        return;

    if (!polygonPrimary)
    {
        manifold.localNormal = refNormal;
        manifold.localPoint = p1;
    }
    else
    {
        // ctx.normals and ctx.points are in the edge's frame, so the polygon's own values are
        // stored for a face on B.
        manifold.localNormal = polygonB.normals[i1];
        manifold.localPoint = polygonB.points[i1];
    }
    int32_t count = 0;
    for (int32_t i = 0; i < 2; ++i)
    {
        // Clipping bounds the points only sideways; this drops those beyond the combined radius,
        // leaving zero, one or two.
        if (!(Dot(refNormal, clipped[i].point - p1) <= ctx.radius))
            continue;
        b2ManifoldContactPoint& point = manifold.points[count++];
        if (!polygonPrimary)
        {
            // Contact points are stored in the frame of the shape that does not own the reference
            // face: B's here, A's in the other branch, where no transform is needed.
            point.localPoint = InverseApply(ctx.relativePose, clipped[i].point);
            point.key = clipped[i].key;
        }
        else
        {
            point.localPoint = clipped[i].point;
            point.key = clipped[i].key.Swapped();
        }
    }
    manifold.pointCount = count;
}

} // namespace Solver2D
