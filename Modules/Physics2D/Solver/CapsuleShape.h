#pragma once
// b2CapsuleShape: the points within radius of the axis start -> end (local frame). Built with the
// solver's contactOffset as its radius; the whole radius rounds it.

#include "Modules/Physics2D/Solver/Shape.h"

namespace Solver2D
{

class b2CapsuleShape final : public b2Shape
{
public:
    b2CapsuleShape();

    b2Shape* Duplicate(b2SmallBlockAllocator& allocator) const override;
    int32_t CountChildren() const override { return 1; }
    bool ContainsPoint(const b2Pose& pose, const b2Vector2& point) const override;
    bool CastRay(b2RayHit& hit, const b2RayQuery& query, const b2Pose& pose,
                 int32_t childIndex) const override;
    void ComputeBounds(b2Bounds& bounds, const b2Pose& pose, int32_t childIndex,
                       bool withRadius) const override;
    void ComputeShapeMass(b2ShapeMass& mass, float density) const override;
    float GetRoundingRadius() const override { return radius; }

    b2Vector2 start;
    b2Vector2 end;
};

} // namespace Solver2D
