#pragma once

// Queries against one geometry at a pose, without a scene: ray casts, sweeps of a convex geometry,
// world bounds, the distance from a point and the penetration of two geometries. Any thread; each
// call is independent.

#include "PhysicsKit/KitSceneQuery.h"
#include "PhysicsKit/KitTypes.h"

#include <cstdint>

namespace PhysicsKit
{
struct KitQueryHit
{
    KitVec3 position;
    KitVec3 normal;
    float distance = 0.0f;
};

// The single-geometry queries, as one class of static operations.
class KitGeometryQuery
{
public:
    // The nearest hit of the ray within a positive finite `maxDistance`, meshes hit from either side
    // (the ray cast below); `direction` must be unit length.
    static bool raycast(const KitVec3& origin, const KitVec3& direction, float maxDistance,
                        const KitGeometry& geometry, const KitTransform& pose, KitQueryHit& hit);
    // A ray cast against one geometry, tested as a scene ray cast tests each shape: the hit flags
    // choose the fields reported (kHitPosition, kHitNormal, kHitDistance, kHitUV) and whether
    // triangle meshes are hit from behind (kHitMeshBothSides); a ray from inside a convex geometry hits
    // at 0; a triangle-mesh hit carries its kit face index and barycentric u and v. The nearest hit
    // within `maxDistance` (any finite or infinite distance) goes to `hits`, at most `maxHits` (one is
    // all a single geometry gives): the number written. Bad input writes nothing.
    static std::uint32_t raycast(const KitVec3& origin, const KitVec3& unitDirection, float maxDistance,
                                 const KitGeometry& geometry, const KitTransform& pose,
                                 std::uint32_t hitFlags, std::uint32_t maxHits, KitRaycastHit* hits);
    // Moves convex geometry `geometry0` (sphere, capsule, box or convex mesh) from `pose0` along the
    // unit `direction` up to `distance`; the first hit on `geometry1`. An initial overlap is a hit at 0.
    static bool sweep(const KitVec3& direction, float distance, const KitGeometry& geometry0,
                      const KitTransform& pose0, const KitGeometry& geometry1, const KitTransform& pose1,
                      KitQueryHit& hit);
    static KitBounds3 getWorldBounds(const KitGeometry& geometry, const KitTransform& pose,
                                     float inflation = 1.01f);
    // Distance from the point to a convex geometry (0 inside); negative (reported) for other types.
    static float pointDistance(const KitVec3& point, const KitGeometry& geometry, const KitTransform& pose,
                               KitVec3* closestPoint = nullptr);
    // True when the geometries overlap; then `direction` * `depth` separates the first from the second.
    static bool computePenetration(KitVec3& direction, float& depth, const KitGeometry& geometry0,
                                   const KitTransform& pose0, const KitGeometry& geometry1,
                                   const KitTransform& pose1);
};

} // namespace PhysicsKit
