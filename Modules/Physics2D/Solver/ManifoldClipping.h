#pragma once
// The clipping and face-separation helpers of the polygon manifolds, inline so that the routines in
// ManifoldPolygons.cpp and ManifoldEdgePolygon.cpp compile them into their own loops; the public
// b2ClipToHalfPlane, b2MaxFaceSeparation and b2SelectIncidentEdge call these.

#include <cstdint>

#include "Modules/Physics2D/Solver/ContactManifold.h"
#include "Modules/Physics2D/Solver/PolygonShape.h"

namespace Solver2D::ManifoldDetail
{

inline int32_t Next(int32_t i, int32_t count)
{
    return i + 1 < count ? i + 1 : 0;
}

inline int32_t BoundedCount(const b2PolygonShape& polygon)
{
    int32_t count = polygon.pointCount;
    return count < 0 ? 0 : (count > kMaxPolygonPoints ? kMaxPolygonPoints : count);
}

inline int32_t ClipToHalfPlane(b2ClipPoint out[2], const b2ClipPoint in[2], const b2Vector2& normal,
                               float offset, int32_t vertexIndexA)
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

inline float MaxFaceSeparation(int32_t& faceIndex, const b2PolygonShape& polygon1, const b2Pose& pose1,
                               const b2PolygonShape& polygon2, const b2Pose& pose2)
{
    const int32_t count1 = BoundedCount(polygon1);
    const int32_t count2 = BoundedCount(polygon2);
    const b2Pose pose = RelativePose(pose2, pose1); // polygon 1 in polygon 2's frame
    const b2Vector2* points2 = polygon2.points;
    int32_t bestIndex = 0;
    float best = -kSolverMaxFloat;
    for (int32_t i = 0; i < count1; ++i)
    {
        const b2Vector2 n = Rotate(pose.rotation, polygon1.normals[i]);
        const b2Vector2 v = Apply(pose, polygon1.points[i]);
        float si = kSolverMaxFloat;
        for (int32_t j = 0; j < count2; ++j)
        {
            float s = Dot(n, points2[j] - v);
            if (s < si)
                si = s;
        }
        if (si > best)
        {
            best = si;
            bestIndex = i;
        }
    }
    faceIndex = bestIndex;
    return best;
}

inline void SelectIncidentEdge(b2ClipPoint out[2], const b2PolygonShape& polygon1, const b2Pose& pose1,
                               int32_t face1, const b2PolygonShape& polygon2, const b2Pose& pose2)
{
    int32_t count2 = BoundedCount(polygon2);
    // The reference normal in polygon 2's frame.
    b2Vector2 normal = InverseRotate(pose2.rotation, Rotate(pose1.rotation, polygon1.normals[face1]));
    int32_t index = 0;
    float least = kSolverMaxFloat;
    for (int32_t i = 0; i < count2; ++i)
    {
        // Ties go to the later face. Written as two selects, not a branch: the incident face is close
        // to random from pair to pair, and a branch on it is mispredicted about half the time. The
        // strict test for the value gives the same number (equal values, or +0 for -0).
        const float d = Dot(normal, polygon2.normals[i]);
        const int32_t take = int32_t(d <= least);
        index += take * (i - index);
        least = d < least ? d : least;
    }
    int32_t next = Next(index, count2);
    out[0].point = Apply(pose2, polygon2.points[index]);
    out[0].key = {static_cast<uint8_t>(face1), static_cast<uint8_t>(index), kFeatureFace, kFeatureVertex};
    out[1].point = Apply(pose2, polygon2.points[next]);
    out[1].key = {static_cast<uint8_t>(face1), static_cast<uint8_t>(next), kFeatureFace, kFeatureVertex};
}

} // namespace Solver2D::ManifoldDetail
