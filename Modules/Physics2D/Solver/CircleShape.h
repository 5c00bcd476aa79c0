/*
 * Declares the disc as one child behind the b2Shape interface, adding only a center to the
 * inherited radius.
 */
#pragma once
// b2CircleShape: a disc of the shape's radius around center (local frame); radius 0 at construction.

#include "Modules/Physics2D/Solver/Shape.h"

namespace Solver2D
{

class b2CircleShape final : public b2Shape
{
public:
    // With radius 0 the area and mass come out zero, so the radius has to be set before mass is
    // asked for.
    b2CircleShape() : b2Shape(kCircleShape, 0.0f) {}

    b2Shape* Duplicate(b2SmallBlockAllocator& allocator) const override;
    int32_t CountChildren() const override { return 1; }
    bool ContainsPoint(const b2Pose& pose, const b2Vector2& point) const override;
    bool CastRay(b2RayHit& hit, const b2RayQuery& query, const b2Pose& pose,
                 int32_t childIndex) const override;
    void ComputeBounds(b2Bounds& bounds, const b2Pose& pose, int32_t childIndex,
                       bool withRadius) const override;
    void ComputeShapeMass(b2ShapeMass& mass, float density) const override;
    // The core is a bare point, so the entire radius is rounding.
    float GetRoundingRadius() const override { return radius; }

    b2Vector2 center;
};

} // namespace Solver2D
