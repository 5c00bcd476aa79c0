#pragma once
// b2EdgeShape: the segment start -> end (local frame) with optional neighbouring points before and
// after, which the edge/circle and edge/polygon routines use to keep contacts off the joints of a
// chain. Built with the solver's contactOffset as its radius.

#include "Modules/Physics2D/Solver/Shape.h"

namespace Solver2D
{

class b2EdgeShape final : public b2Shape
{
public:
    b2EdgeShape();

    b2Shape* Duplicate(b2SmallBlockAllocator& allocator) const override;
    int32_t CountChildren() const override { return 1; }
    bool ContainsPoint(const b2Pose& pose, const b2Vector2& point) const override;
    bool CastRay(b2RayHit& hit, const b2RayQuery& query, const b2Pose& pose,
                 int32_t childIndex) const override;
    void ComputeBounds(b2Bounds& bounds, const b2Pose& pose, int32_t childIndex,
                       bool withRadius) const override;
    void ComputeShapeMass(b2ShapeMass& mass, float density) const override;
    float GetRoundingRadius() const override;

    b2Vector2 start;
    b2Vector2 end;
    b2Vector2 before;
    b2Vector2 after;
    bool hasBefore = false;
    bool hasAfter = false;
};

// The edge ray cast shared with the chain's children: a capsule cast of the part of the radius above
// contactOffset, or the two-sided crossing test of the bare segment.
bool b2EdgeCastRay(b2RayHit& hit, const b2RayQuery& query, const b2Pose& pose, const b2Vector2& start,
                   const b2Vector2& end, float radius);

} // namespace Solver2D
