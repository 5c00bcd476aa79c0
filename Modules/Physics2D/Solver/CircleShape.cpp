/*
 * Answers the shape queries for a disc. Point, ray and bounds queries first move center into world
 * space, then need only distances from it, while the mass stays in the local frame.
 */
#include "Modules/Physics2D/Solver/CircleShape.h"

#include <new>

#include "Modules/Physics2D/Solver/SmallBlockAllocator.h"

namespace Solver2D
{

b2Shape* b2CircleShape::Duplicate(b2SmallBlockAllocator& allocator) const
{
    void* memory = allocator.Allocate(sizeof(b2CircleShape));
    return memory != nullptr ? new (memory) b2CircleShape(*this) : nullptr;
}

bool b2CircleShape::ContainsPoint(const b2Pose& pose, const b2Vector2& point) const
{
    b2Vector2 c = Apply(pose, center);
    return DistanceSquared(point, c) <= radius * radius;
}

bool b2CircleShape::CastRay(b2RayHit& hit, const b2RayQuery& query, const b2Pose& pose, int32_t) const
{
    b2Vector2 c = Apply(pose, center);
    b2Vector2 s = query.from - c;
    float b = LengthSquared(s) - radius * radius;
    b2Vector2 r = query.to - query.from;
    float cc = Dot(s, r);
    float rr = LengthSquared(r);
    float sigma = cc * cc - rr * b;
    // Rejects a ray too short to have a direction and a line that misses the disc, before the
    // square root needs sigma >= 0; the negated test also catches NaN.
    if (rr < kSolverEpsilon || !(sigma >= 0.0f))
        return false;
    // a is the entry fraction times rr. From (-3, 0) to (3, 0) against a unit disc at the origin,
    // cc = -18, rr = 36, b = 8 and sigma = 36, so a = 12 and the fraction is 1/3. A ray starting
    // inside gets a negative a and misses.
    float a = -(cc + std::sqrt(sigma));
    if (!(a >= 0.0f && a <= query.maxFraction * rr))
        return false;
    hit.fraction = a / rr;
    hit.normal = Normalized(s + hit.fraction * r);
    return true;
}

void b2CircleShape::ComputeBounds(b2Bounds& bounds, const b2Pose& pose, int32_t, bool) const
{
    b2Vector2 c = Apply(pose, center);
    bounds.lower = {c.x - radius, c.y - radius};
    bounds.upper = {c.x + radius, c.y + radius};
}

void b2CircleShape::ComputeShapeMass(b2ShapeMass& mass, float density) const
{
    mass.area = kSolverPi * radius * radius;
    mass.mass = density * mass.area;
    mass.center = center;
    // The center term moves the inertia from the disc's middle to the local origin.
    mass.rotationalInertia = mass.mass * (0.5f * radius * radius + LengthSquared(center));
}

} // namespace Solver2D
