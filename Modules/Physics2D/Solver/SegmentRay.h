#pragma once
// The segment and capsule geometry the shapes share: the closest point on a segment, the one-sided
// and two-sided segment ray tests, and the capsule point test, ray cast and bounds that edges,
// chains, capsules and rounded polygons are built from.

#include "Modules/Physics2D/Solver/Shape.h"

namespace Solver2D
{

// Slop of the one-sided segment test: 100 kSolverEpsilon.
inline constexpr float kSegmentRaySlop = 1.1920929e-05f;

b2Vector2 b2ClosestPointOnSegment(const b2Vector2& point, const b2Vector2& a, const b2Vector2& b);

// The ray hits segment p -> q from the side its normal (d.y, -d.x) faces, within maxFraction.
bool b2RayHitsSegmentFront(b2RayHit& hit, const b2RayQuery& query, const b2Vector2& p, const b2Vector2& q);

// Any crossing of the segment from -> to with a -> b (maxFraction is not read); the normal faces
// the ray's start.
bool b2RayCrossesSegment(b2RayHit& hit, const b2Vector2& from, const b2Vector2& to, const b2Vector2& a,
                         const b2Vector2& b);

// Capsule with axis start -> end (local frame) and radius r.
bool b2CapsuleContainsPoint(const b2Pose& pose, const b2Vector2& point, const b2Vector2& start,
                            const b2Vector2& end, float r);
bool b2CapsuleCastRay(b2RayHit& hit, const b2RayQuery& query, const b2Pose& pose, const b2Vector2& start,
                      const b2Vector2& end, float r);
void b2CapsuleBounds(b2Bounds& bounds, const b2Pose& pose, const b2Vector2& start, const b2Vector2& end,
                     float r);

} // namespace Solver2D
