#include "Modules/Physics2D/Solver/ContactManifold.h"

#include "Modules/Physics2D/Solver/PolygonShape.h"

namespace Solver2D
{

namespace
{
int32_t Next(int32_t i, int32_t count)
{
    return i + 1 < count ? i + 1 : 0;
}

int32_t BoundedCount(const b2PolygonShape& polygon)
{
    int32_t count = polygon.pointCount;
    return count < 0 ? 0 : (count > kMaxPolygonPoints ? kMaxPolygonPoints : count);
}
} // namespace

void b2WorldContactManifold::Build(const b2ContactManifold& manifold, const b2Pose& poseA, float radiusA,
                                   const b2Pose& poseB, float radiusB)
{
    int32_t count = manifold.pointCount > 2 ? 2 : manifold.pointCount;
    if (count <= 0)
        return;
    switch (manifold.kind)
    {
        case kManifoldCircles:
        {
            normal = {1.0f, 0.0f};
            b2Vector2 pA = Apply(poseA, manifold.localPoint);
            b2Vector2 pB = Apply(poseB, manifold.points[0].localPoint);
            if (DistanceSquared(pA, pB) > kSolverEpsilonSquared)
                normal = Normalized(pB - pA);
            b2Vector2 cA = pA + radiusA * normal;
            b2Vector2 cB = pB - radiusB * normal;
            points[0] = 0.5f * (cA + cB);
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
            normal = -normal;
            break;
        }
    }
}

int32_t b2ClipToHalfPlane(b2ClipPoint out[2], const b2ClipPoint in[2], const b2Vector2& normal, float offset,
                          int32_t vertexIndexA)
{
    int32_t kept = 0;
    float d0 = Dot(normal, in[0].point) - offset;
    float d1 = Dot(normal, in[1].point) - offset;
    if (d0 <= 0.0f)
        out[kept++] = in[0];
    if (d1 <= 0.0f)
        out[kept++] = in[1];
    if (d0 * d1 < 0.0f && kept < 2)
    {
        float t = d0 / (d0 - d1);
        out[kept].point = in[0].point + t * (in[1].point - in[0].point);
        out[kept].key.indexOnA = static_cast<uint8_t>(vertexIndexA);
        out[kept].key.indexOnB = in[0].key.indexOnB;
        out[kept].key.kindOnA = kFeatureVertex;
        out[kept].key.kindOnB = kFeatureFace;
        ++kept;
    }
    return kept;
}

float b2MaxFaceSeparation(int32_t& faceIndex, const b2PolygonShape& polygon1, const b2Pose& pose1,
                          const b2PolygonShape& polygon2, const b2Pose& pose2)
{
    int32_t count1 = BoundedCount(polygon1);
    int32_t count2 = BoundedCount(polygon2);
    b2Pose pose = RelativePose(pose2, pose1); // polygon 1 in polygon 2's frame
    faceIndex = 0;
    float best = -kSolverMaxFloat;
    for (int32_t i = 0; i < count1; ++i)
    {
        b2Vector2 n = Rotate(pose.rotation, polygon1.normals[i]);
        b2Vector2 v = Apply(pose, polygon1.points[i]);
        float si = kSolverMaxFloat;
        for (int32_t j = 0; j < count2; ++j)
        {
            float s = Dot(n, polygon2.points[j] - v);
            if (s < si)
                si = s;
        }
        if (si > best)
        {
            best = si;
            faceIndex = i;
        }
    }
    return best;
}

void b2SelectIncidentEdge(b2ClipPoint out[2], const b2PolygonShape& polygon1, const b2Pose& pose1,
                          int32_t face1, const b2PolygonShape& polygon2, const b2Pose& pose2)
{
    int32_t count2 = BoundedCount(polygon2);
    // The reference normal in polygon 2's frame.
    b2Vector2 normal = InverseRotate(pose2.rotation, Rotate(pose1.rotation, polygon1.normals[face1]));
    int32_t index = 0;
    float least = kSolverMaxFloat;
    for (int32_t i = 0; i < count2; ++i)
    {
        float d = Dot(normal, polygon2.normals[i]);
        if (d <= least)
        {
            least = d;
            index = i;
        }
    }
    int32_t next = Next(index, count2);
    out[0].point = Apply(pose2, polygon2.points[index]);
    out[0].key = {static_cast<uint8_t>(face1), static_cast<uint8_t>(index), kFeatureFace, kFeatureVertex};
    out[1].point = Apply(pose2, polygon2.points[next]);
    out[1].key = {static_cast<uint8_t>(face1), static_cast<uint8_t>(next), kFeatureFace, kFeatureVertex};
}

} // namespace Solver2D
