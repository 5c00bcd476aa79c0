/*
 * Answers point, ray, bounds and mass questions for a capsule. The first three pass the axis ends,
 * radius and pose to shared capsule helpers, while the mass is worked out here from a rectangle
 * along the axis plus two half discs. Nothing is cached, so a change to start, end or radius
 * counts from the next call.
 */
#include "Modules/Physics2D/Solver/CapsuleShape.h"

#include <new>

#include "Modules/Physics2D/Solver/SegmentRay.h"
#include "Modules/Physics2D/Solver/SmallBlockAllocator.h"
#include "Modules/Physics2D/Solver/SolverSettings.h"

namespace Solver2D
{

b2CapsuleShape::b2CapsuleShape() : b2Shape(kCapsuleShape, GetSolverSettings().contactOffset) {}

b2Shape* b2CapsuleShape::Duplicate(b2SmallBlockAllocator& allocator) const
{
    void* memory = allocator.Allocate(sizeof(b2CapsuleShape));
    return memory != nullptr ? new (memory) b2CapsuleShape(*this) : nullptr;
}

bool b2CapsuleShape::ContainsPoint(const b2Pose& pose, const b2Vector2& point) const
{
    return b2CapsuleContainsPoint(pose, point, start, end, radius);
}

bool b2CapsuleShape::CastRay(b2RayHit& hit, const b2RayQuery& query, const b2Pose& pose, int32_t) const
{
    return b2CapsuleCastRay(hit, query, pose, start, end, radius);
}

// The unnamed flag is ignored: the radius goes into the box either way.
void b2CapsuleShape::ComputeBounds(b2Bounds& bounds, const b2Pose& pose, int32_t, bool) const
{
    b2CapsuleBounds(bounds, pose, start, end, radius);
}

void b2CapsuleShape::ComputeShapeMass(b2ShapeMass& mass, float density) const
{
    float r = radius;
    float length = Length(end - start);
    // For length 2, radius 0.5 and density 1 the rectangle gives 2 and the caps about 0.785;
    // coincident ends leave just the disc.
    float boxMass = density * 2.0f * length * r;
    float capMass = density * kSolverPi * r * r;
    mass.mass = boxMass + capMass;
    mass.center = 0.5f * (start + end);
    mass.area = 2.0f * length * r + kSolverPi * r * r;
    mass.rotationalInertia = boxMass * (length * length + r * r) / 12.0f +
                             capMass * (length * length / 4.0f + r * r / 2.0f) +
                             mass.mass * LengthSquared(mass.center);
}

} // namespace Solver2D
