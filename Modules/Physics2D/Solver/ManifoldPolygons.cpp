// The polygon/polygon manifolds: sharp polygons (clipping widened by the radii) and rounded ones
// (clipping held to the reference face, with a point-to-point fallback), used for capsules, rounded
// chain children and polygons whose radius rounds them.

#include "Modules/Physics2D/Solver/ManifoldClipping.h"
#include "Modules/Physics2D/Solver/Manifolds.h"
#include "Modules/Physics2D/Solver/PolygonShape.h"

namespace Solver2D
{

namespace
{
constexpr float kFlipTolerance = 0.0005f;

// Steps shared by both routines: the reference face, the incident edge and the clip frame.
struct ReferenceFace
{
    const b2PolygonShape* polygon1;
    const b2PolygonShape* polygon2;
    b2Pose pose1;
    b2Pose pose2;
    bool flip;
    int32_t i1, i2;
    b2Vector2 localNormal;
    b2Vector2 planePoint;
    b2Vector2 normal;  // world
    b2Vector2 tangent; // world
    b2Vector2 r1, r2;  // world
    b2ClipPoint incident[2];
};

bool FindReferenceFace(ReferenceFace& face, const b2PolygonShape& polygonA, const b2Pose& poseA,
                       const b2PolygonShape& polygonB, const b2Pose& poseB, float r)
{
    if (polygonA.pointCount < 1 || polygonB.pointCount < 1)
        return false;
    int32_t edgeA = 0;
    float sA = ManifoldDetail::MaxFaceSeparation(edgeA, polygonA, poseA, polygonB, poseB);
    if (!(sA <= r))
        return false;
    int32_t edgeB = 0;
    float sB = ManifoldDetail::MaxFaceSeparation(edgeB, polygonB, poseB, polygonA, poseA);
    if (!(sB <= r))
        return false;

    // The roles are picked by index rather than by a branch: whether a pair flips is close to
    // random from pair to pair.
    face.flip = sB > sA + kFlipTolerance;
    const int32_t first = face.flip ? 1 : 0;
    const b2PolygonShape* const polygons[2] = {&polygonA, &polygonB};
    const b2Pose* const poses[2] = {&poseA, &poseB};
    const int32_t edges[2] = {edgeA, edgeB};
    face.polygon1 = polygons[first];
    face.polygon2 = polygons[1 - first];
    face.pose1 = *poses[first];
    face.pose2 = *poses[1 - first];
    face.i1 = edges[first];
    int32_t count1 =
        face.polygon1->pointCount > kMaxPolygonPoints ? kMaxPolygonPoints : face.polygon1->pointCount;
    face.i2 = face.i1 + 1 < count1 ? face.i1 + 1 : 0;

    ManifoldDetail::SelectIncidentEdge(face.incident, *face.polygon1, face.pose1, face.i1, *face.polygon2,
                                       face.pose2);

    b2Vector2 localR1 = face.polygon1->points[face.i1];
    b2Vector2 localR2 = face.polygon1->points[face.i2];
    b2Vector2 localTangent = Normalized(localR2 - localR1);
    face.localNormal = {localTangent.y, -localTangent.x};
    face.planePoint = 0.5f * (localR1 + localR2);
    face.tangent = Rotate(face.pose1.rotation, localTangent);
    face.normal = {face.tangent.y, -face.tangent.x};
    face.r1 = Apply(face.pose1, localR1);
    face.r2 = Apply(face.pose1, localR2);
    return true;
}

// Clips the incident edge between the two side planes; false when fewer than two points remain.
bool ClipIncident(b2ClipPoint clipped[2], const ReferenceFace& face, float sideOffset1, float sideOffset2)
{
    b2ClipPoint first[2];
    if (ManifoldDetail::ClipToHalfPlane(first, face.incident, -face.tangent, sideOffset1, face.i1) < 2)
        return false;
    return ManifoldDetail::ClipToHalfPlane(clipped, first, face.tangent, sideOffset2, face.i2) >= 2;
}

// Writes the clipped points within r of the reference face; returns their number.
int32_t EmitFacePoints(b2ContactManifold& manifold, const ReferenceFace& face, const b2ClipPoint clipped[2],
                       float r)
{
    manifold.kind = face.flip ? kManifoldFaceB : kManifoldFaceA;
    manifold.localNormal = face.localNormal;
    manifold.localPoint = face.planePoint;
    float frontOffset = Dot(face.normal, face.r1);
    int32_t count = 0;
    // Each clip point is written to the next free slot and counted only when it is close enough:
    // whether it is varies from pair to pair, and a branch on it would often be mispredicted. A slot
    // past the count holds nothing anyone reads.
    for (int32_t i = 0; i < 2; ++i)
    {
        b2ManifoldContactPoint& point = manifold.points[count];
        point.localPoint = InverseApply(face.pose2, clipped[i].point);
        point.key = face.flip ? clipped[i].key.Swapped() : clipped[i].key;
        count += int32_t(Dot(face.normal, clipped[i].point) - frontOffset <= r);
    }
    manifold.pointCount = count;
    return count;
}
} // namespace

void b2ManifoldPolygons(b2ContactManifold& manifold, const b2PolygonShape& polygonA, const b2Pose& poseA,
                        const b2PolygonShape& polygonB, const b2Pose& poseB)
{
    manifold.pointCount = 0;
    float r = polygonA.radius + polygonB.radius;
    ReferenceFace face;
    if (!FindReferenceFace(face, polygonA, poseA, polygonB, poseB, r))
        return;
    float sideOffset1 = r - Dot(face.tangent, face.r1);
    float sideOffset2 = r + Dot(face.tangent, face.r2);
    b2ClipPoint clipped[2];
    if (!ClipIncident(clipped, face, sideOffset1, sideOffset2))
        return;
    EmitFacePoints(manifold, face, clipped, r);
}

void b2ManifoldRoundedPolygons(b2ContactManifold& manifold, const b2PolygonShape& polygonA,
                               const b2Pose& poseA, const b2PolygonShape& polygonB, const b2Pose& poseB)
{
    manifold.pointCount = 0;
    float r = polygonA.radius + polygonB.radius;
    ReferenceFace face;
    if (!FindReferenceFace(face, polygonA, poseA, polygonB, poseB, r))
        return;
    // The clip keeps the incident edge within the reference face's own extent.
    float sideOffset1 = -Dot(face.tangent, face.r1);
    float sideOffset2 = Dot(face.tangent, face.r2);
    b2ClipPoint clipped[2];
    if (ClipIncident(clipped, face, sideOffset1, sideOffset2) &&
        EmitFacePoints(manifold, face, clipped, r) > 0)
        return;

    // Point-to-point fallback between the nearest ends.
    manifold.pointCount = 0;
    b2Vector2 e0 = face.incident[0].point;
    b2Vector2 e1 = face.incident[1].point;
    float m11 = std::fmin(DistanceSquared(e0, face.r1), DistanceSquared(e1, face.r1));
    float m12 = std::fmin(DistanceSquared(e0, face.r2), DistanceSquared(e1, face.r2));
    b2Vector2 reference = m11 < m12 ? face.r1 : face.r2;
    b2Vector2 incident = DistanceSquared(e0, reference) < DistanceSquared(e1, reference) ? e0 : e1;
    float smallest = m11 < m12 ? m11 : m12;
    if (!(smallest <= r * r))
        return;
    b2Vector2 onPolygon1 = InverseApply(face.pose1, reference);
    b2Vector2 onPolygon2 = InverseApply(face.pose2, incident);
    manifold.kind = kManifoldCircles;
    manifold.localNormal = {};
    manifold.localPoint = face.flip ? onPolygon2 : onPolygon1;
    manifold.points[0].localPoint = face.flip ? onPolygon1 : onPolygon2;
    manifold.points[0].key = {};
    manifold.pointCount = 1;
}

} // namespace Solver2D
