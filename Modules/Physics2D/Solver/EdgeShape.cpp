/*
 * Implements a line segment shape mostly by passing its two end points to the shared capsule
 * routines. Ray casts choose between a capsule and the bare segment by comparing the radius with
 * contactOffset.
 */
#include "Modules/Physics2D/Solver/EdgeShape.h"

#include <new>

#include "Modules/Physics2D/Solver/SegmentRay.h"
#include "Modules/Physics2D/Solver/SmallBlockAllocator.h"
#include "Modules/Physics2D/Solver/SolverSettings.h"

namespace Solver2D
{

b2EdgeShape::b2EdgeShape() : b2Shape(kEdgeShape, GetSolverSettings().contactOffset) {}

b2Shape* b2EdgeShape::Duplicate(b2SmallBlockAllocator& allocator) const
{
    // The copy is built in place in the allocator's block, so it must go back to an allocator and
    // not to delete. Null means the allocation failed.
    void* memory = allocator.Allocate(sizeof(b2EdgeShape));
    return memory != nullptr ? new (memory) b2EdgeShape(*this) : nullptr;
}

float b2EdgeShape::GetRoundingRadius() const
{
    return b2SkinnedRoundingRadius(radius);
}

bool b2EdgeShape::ContainsPoint(const b2Pose& pose, const b2Vector2& point) const
{
    // The edge's point test uses its whole radius.
    return b2CapsuleContainsPoint(pose, point, start, end, radius);
}

bool b2EdgeCastRay(b2RayHit& hit, const b2RayQuery& query, const b2Pose& pose, const b2Vector2& start,
                   const b2Vector2& end, float radius)
{
    float offset = GetSolverSettings().contactOffset;
    // With a radius of 0.05 and an offset of 0.01 the ray meets a capsule of radius 0.04. A radius
    // equal to the offset, as the constructor sets it, takes the segment test.
    if (radius > offset)
        return b2CapsuleCastRay(hit, query, pose, start, end, radius - offset);
    b2Vector2 from = InverseApply(pose, query.from);
    b2Vector2 to = InverseApply(pose, query.to);
    if (!b2RayCrossesSegment(hit, from, to, start, end))
        return false;
    // The crossing was found in the edge's local frame, so its normal has to be turned back to
    // world space.
    hit.normal = Rotate(pose.rotation, hit.normal);
    return true;
}

bool b2EdgeShape::CastRay(b2RayHit& hit, const b2RayQuery& query, const b2Pose& pose, int32_t) const
{
    return b2EdgeCastRay(hit, query, pose, start, end, radius);
}

void b2EdgeShape::ComputeBounds(b2Bounds& bounds, const b2Pose& pose, int32_t, bool withRadius) const
{
    b2CapsuleBounds(bounds, pose, start, end, withRadius ? GetRoundingRadius() : 0.0f);
}

void b2EdgeShape::ComputeShapeMass(b2ShapeMass& mass, float) const
{
    // A segment encloses no area, so density plays no part.
    mass.mass = 0.0f;
    mass.center = 0.5f * (start + end);
    mass.rotationalInertia = 0.0f;
    mass.area = 0.0f;
}

} // namespace Solver2D
