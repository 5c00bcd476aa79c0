/*
 * Re-expresses a contact manifold stored in the bodies' own frames as world points, a normal from
 * A to B and separations, at whatever poses the caller passes. Build reads the local data
 * according to the manifold's kind and places every contact point midway between the two rounded
 * surfaces. The three free functions hand their arguments straight on to the ManifoldDetail
 * helpers.
 */
#include "Modules/Physics2D/Solver/ContactManifold.h"

#include <cmath>

#include "Modules/Physics2D/Solver/ManifoldClipping.h"

namespace Solver2D
{

void b2WorldContactManifold::Build(const b2ContactManifold& manifold, const b2Pose& poseA, float radiusA,
                                   const b2Pose& poseB, float radiusB)
{
    // The output arrays hold two entries, so a larger count is cut to 2.
    int32_t count = manifold.pointCount > 2 ? 2 : manifold.pointCount;
    if (count <= 0)
        return;
    switch (manifold.kind)
    {
        case kManifoldCircles:
        {
            // Stands when the two centres coincide and their difference gives no direction to
            // normalise.
            normal = {1.0f, 0.0f};
            b2Vector2 pA = Apply(poseA, manifold.localPoint);
            b2Vector2 pB = Apply(poseB, manifold.points[0].localPoint);
            if (DistanceSquared(pA, pB) > kSolverEpsilonSquared)
                normal = Normalized(pB - pA);
            b2Vector2 cA = pA + radiusA * normal;
            b2Vector2 cB = pB - radiusB * normal;
            points[0] = 0.5f * (cA + cB);
            // With centres 1.5 apart and both radii 1, the surfaces lie at 1 and 0.5 along the
            // normal: separation -0.5, point at 0.75.
            separations[0] = Dot(cB - cA, normal);
            break;
        }
        case kManifoldFaceA:
        {
            normal = Rotate(poseA.rotation, manifold.localNormal);
            b2Vector2 planePoint = Apply(poseA, manifold.localPoint);
            for (int32_t i = 0; i < count; ++i)
            {
                b2Vector2 clip = Apply(poseB, manifold.points[i].localPoint);
                // Drops the clip point onto A's face plane and then raises it by A's radius. A
                // clip point 0.02 above the plane with radii of 0.01 puts both surfaces at 0.01,
                // giving separation 0.
                b2Vector2 cA = clip + (radiusA - Dot(clip - planePoint, normal)) * normal;
                b2Vector2 cB = clip - radiusB * normal;
                points[i] = 0.5f * (cA + cB);
                separations[i] = Dot(cB - cA, normal);
            }
            break;
        }
        case kManifoldFaceB:
        {
            normal = Rotate(poseB.rotation, manifold.localNormal);
            b2Vector2 planePoint = Apply(poseB, manifold.localPoint);
            for (int32_t i = 0; i < count; ++i)
            {
                b2Vector2 clip = Apply(poseA, manifold.points[i].localPoint);
                b2Vector2 cB = clip + (radiusB - Dot(clip - planePoint, normal)) * normal;
                b2Vector2 cA = clip - radiusA * normal;
                points[i] = 0.5f * (cA + cB);
                separations[i] = Dot(cA - cB, normal);
            }
            // The loop needs B's outward normal, so the turn to the A-to-B direction has to wait
            // until the separations are done.
            normal = -normal;
            break;
        }
    }
}

int32_t b2ClipToHalfPlane(b2ClipPoint out[2], const b2ClipPoint in[2], const b2Vector2& normal, float offset,
                          int32_t vertexIndexA)
{
    return ManifoldDetail::ClipToHalfPlane(out, in, normal, offset, vertexIndexA);
}

float b2MaxFaceSeparation(int32_t& faceIndex, const b2PolygonShape& polygon1, const b2Pose& pose1,
                          const b2PolygonShape& polygon2, const b2Pose& pose2)
{
    return ManifoldDetail::MaxFaceSeparation(faceIndex, polygon1, pose1, polygon2, pose2);
}

void b2SelectIncidentEdge(b2ClipPoint out[2], const b2PolygonShape& polygon1, const b2Pose& pose1,
                          int32_t face1, const b2PolygonShape& polygon2, const b2Pose& pose2)
{
    ManifoldDetail::SelectIncidentEdge(out, polygon1, pose1, face1, polygon2, pose2);
}

} // namespace Solver2D
