#pragma once
// b2PolygonShape: a convex polygon of up to 8 counter-clockwise points (local frame), with the unit
// outward normal of each face (points[i] -> points[i + 1]) and its centroid; or a two-point segment
// polygon (SetAsSegment) that the contacts build for capsules and segments. Built with contactOffset
// as its radius; neither setter changes the radius.
//
// SetFromPoints welds points closer than 0.0025, wraps the rest in their convex hull and falls back
// to the 2 x 2 box around the origin for anything that is not a polygon: fewer than 3 distinct points,
// a hull of fewer than 3 points, or a point that is not finite (such a point could keep the hull
// walk from ever returning to its start; the walk is also bounded by the point count).

#include "Modules/Physics2D/Solver/Shape.h"

namespace Solver2D
{

class b2PolygonShape final : public b2Shape
{
public:
    b2PolygonShape();

    void SetFromPoints(const b2Vector2* points, int32_t count);
    void SetAsSegment(const b2Vector2& a, const b2Vector2& b);
    // The box fallback: (-1, -1) to (1, 1).
    void SetAsUnitBox();

    b2Shape* Duplicate(b2SmallBlockAllocator& allocator) const override;
    int32_t CountChildren() const override { return 1; }
    bool ContainsPoint(const b2Pose& pose, const b2Vector2& point) const override;
    bool CastRay(b2RayHit& hit, const b2RayQuery& query, const b2Pose& pose,
                 int32_t childIndex) const override;
    void ComputeBounds(b2Bounds& bounds, const b2Pose& pose, int32_t childIndex,
                       bool withRadius) const override;
    void ComputeShapeMass(b2ShapeMass& mass, float density) const override;
    float GetRoundingRadius() const override;

    b2Vector2 centroid;
    b2Vector2 points[kMaxPolygonPoints];
    b2Vector2 normals[kMaxPolygonPoints];
    int32_t pointCount = 0;

private:
    bool IsRounded() const;
};

} // namespace Solver2D
