// Geometry queries over Bullet's single-object ray and convex casts, GJK/EPA and a temporary
// collision world for penetration against concave geometry.

#include "PhysicsKit/KitGeometryQuery.h"

#include "src/KitInternal.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

#include <memory>

namespace PhysicsKit
{
namespace
{
// Answers one-off questions about single pieces of geometry: ray hit, sweep, bounds, point
// distance and overlap. The ray goes to the overload that takes flags; apart from the box case of
// pointDistance, the other queries build temporary Bullet shapes and ask Bullet. ShapeHolder ties
// such a shape to its scope, so early returns free it too. Inputs are validated before a shape is
// built, because an invalid geometry yields a null one. sweep first runs computePenetration to
// catch a start that already overlaps, and casts only when there is none.
struct ShapeHolder
{
    explicit ShapeHolder(const KitGeometry& geometry) : shape(CreateBulletShape(geometry)) {}
    ~ShapeHolder() { DestroyBulletShape(shape); }
    // A copy would destroy the same shape a second time.
    ShapeHolder(const ShapeHolder&) = delete;
    ShapeHolder& operator=(const ShapeHolder&) = delete;
    btCollisionShape* shape;
};

// Reports under the caller's name, so the message tells which query refused.
bool ValidInputs(const KitGeometry& geometry, const KitTransform& pose, const char* call)
{
    if (!geometry.IsValid() || !IsValidPose(pose))
    {
        KIT_REPORT(KitErrorCode::kInvalidParameter, "%s: the geometry or pose is not valid", call);
        return false;
    }
    return true;
}

// Guards the casts to btConvexShape in sweep and pointDistance: Bullet's concave shapes do not
// derive from that class, so casting one would be undefined.
bool IsConvexType(KitGeometryType type)
{
    return type == KitGeometryType::kSphere || type == KitGeometryType::kCapsule ||
           type == KitGeometryType::kBox || type == KitGeometryType::kConvexMesh;
}
} // namespace

bool KitGeometryQuery::raycast(const KitVec3& origin, const KitVec3& direction, float maxDistance,
                               const KitGeometry& geometry, const KitTransform& pose, KitQueryHit& hit)
{
    // Zero, negative, infinite and NaN lengths count as a miss without a report.
    if (!IsFinite(maxDistance) || maxDistance <= 0.0f)
    {
        return false;
    }
    KitRaycastHit found;
    // Asks for one hit at most. On a miss the caller's hit keeps its old values.
    if (KitGeometryQuery::raycast(origin, direction, maxDistance, geometry, pose,
                                  kHitPosition | kHitNormal | kHitDistance | kHitMeshBothSides, 1,
                                  &found) == 0)
    {
        return false;
    }
    hit.position = found.position;
    hit.normal = found.normal;
    hit.distance = found.distance;
    return true;
}

bool KitGeometryQuery::sweep(const KitVec3& direction, float distance, const KitGeometry& geometry0,
                             const KitTransform& pose0, const KitGeometry& geometry1,
                             const KitTransform& pose1, KitQueryHit& hit)
{
    // Only the moving geometry has to be convex; the target may be concave. ValidInputs reports
    // its refusals, while a concave mover, a non-finite direction or a bad distance returns false
    // without a report.
    if (!ValidInputs(geometry0, pose0, "KitGeometryQuery::sweep") ||
        !ValidInputs(geometry1, pose1, "KitGeometryQuery::sweep") || !IsConvexType(geometry0.type) ||
        !IsFinite(direction) || !IsFinite(distance) || distance < 0.0f)
    {
        return false;
    }
    // The end point is scaled from this vector: a direction of length 2 would carry the shape
    // twice as far as asked, and the hit distance below would come out halved.
    if (!IsUnitLength(direction))
    {
        KIT_REPORT(KitErrorCode::kInvalidParameter,
                   "KitGeometryQuery::sweep: the direction is not of unit length");
        return false;
    }
    KitVec3 normal;
    float depth = 0.0f;
    // A starting overlap counts as a hit at distance 0, with the normal set against the motion and
    // the mover's own origin as the position. The direction and depth found here are not passed
    // on.
    if (KitGeometryQuery::computePenetration(normal, depth, geometry0, pose0, geometry1, pose1))
    {
        hit.position = pose0.p;
        hit.normal = {-direction.x, -direction.y, -direction.z};
        hit.distance = 0.0f;
        return true;
    }
    ShapeHolder moving(geometry0);
    ShapeHolder target(geometry1);
    btCollisionObject object;
    object.setCollisionShape(target.shape);
    object.setWorldTransform(ToBullet(pose1));
    const btTransform from = ToBullet(pose0);
    btTransform to = from;
    // Only the origin moves; the rotation of pose0 is kept for the whole sweep.
    to.setOrigin(from.getOrigin() + ToBullet(direction) * distance);
    btCollisionWorld::ClosestConvexResultCallback result(from.getOrigin(), to.getOrigin());
    // No parent wrapper and no part or triangle index (-1), as the target is one whole object that
    // belongs to no world.
    btCollisionObjectWrapper wrapper(nullptr, target.shape, &object, object.getWorldTransform(), -1, -1);
    btCollisionWorld::objectQuerySingleInternal(static_cast<btConvexShape*>(moving.shape), from, to, &wrapper,
                                                result, 0.0f);
    if (!result.hasHit())
    {
        return false;
    }
    hit.position = FromBullet(result.m_hitPointWorld);
    hit.normal = FromBullet(result.m_hitNormalWorld.normalized());
    // The fraction runs from 0 at the start to 1 at the end: 0.25 of a sweep of 8 gives 2.
    hit.distance = float(result.m_closestHitFraction) * distance;
    return true;
}

KitBounds3 KitGeometryQuery::getWorldBounds(const KitGeometry& geometry, const KitTransform& pose,
                                            float inflation)
{
    // Refused input gets this box of no size at the pose's position.
    KitBounds3 bounds{pose.p, pose.p};
    if (!ValidInputs(geometry, pose, "KitGeometryQuery::getWorldBounds") || !IsFinite(inflation))
    {
        return bounds;
    }
    ShapeHolder holder(geometry);
    btVector3 mn;
    btVector3 mx;
    holder.shape->getAabb(ToBullet(pose), mn, mx);
    const btVector3 centre = (mn + mx) * 0.5f;
    // inflation is a factor about the centre, not a margin: 1 keeps Bullet's box, and 1.5 turns
    // 0..2 on an axis into -0.5..2.5.
    const btVector3 half = (mx - mn) * 0.5f * inflation;
    bounds.minimum = FromBullet(centre - half);
    bounds.maximum = FromBullet(centre + half);
    return bounds;
}

// Returns 0 for a point inside or on the surface, and -1 when the input is refused. closestPoint
// may be null and is left unwritten on a refusal.
float KitGeometryQuery::pointDistance(const KitVec3& point, const KitGeometry& geometry,
                                      const KitTransform& pose, KitVec3* closestPoint)
{
    if (!ValidInputs(geometry, pose, "KitGeometryQuery::pointDistance") || !IsFinite(point))
    {
        return -1.0f;
    }
    if (!IsConvexType(geometry.type))
    {
        KIT_REPORT(KitErrorCode::kInvalidParameter,
                   "KitGeometryQuery::pointDistance: the geometry must be convex");
        return -1.0f;
    }
    if (geometry.type == KitGeometryType::kBox)
    {
        // Exact, with sharp corners (Bullet's box rounds them by its margin).
        const btTransform frame = ToBullet(pose);
        // In the box's own frame the closest point is a clamp on each axis. With half extents of
        // 1, local (3, 0.5, 0) clamps to (1, 0.5, 0), so the distance is 2.
        const btVector3 local = frame.invXform(ToBullet(point));
        const btVector3 half = ToBullet(geometry.halfExtents);
        btVector3 clamped = local;
        clamped.setMax(-half);
        clamped.setMin(half);
        const float outside = float((local - clamped).length());
        // Inside, the clamp changes nothing, so the caller's point is given back as it came,
        // without the rounding of a trip through the frame.
        if (closestPoint != nullptr)
        {
            *closestPoint = outside > 0.0f ? FromBullet(frame * clamped) : point;
        }
        return outside;
    }
    ShapeHolder holder(geometry);
    btGjkEpaSolver2::sResults results;
    const btScalar signedDistance = btGjkEpaSolver2::SignedDistance(
        ToBullet(point), 0.0f, static_cast<btConvexShape*>(holder.shape), ToBullet(pose), results);
    // The solver's distance is negative inside the shape; it is flattened to 0, and the point is
    // its own closest point.
    if (signedDistance <= 0.0f)
    {
        if (closestPoint != nullptr)
        {
            *closestPoint = point;
        }
        return 0.0f;
    }
    // The first witness lies on the shape, in world space.
    if (closestPoint != nullptr)
    {
        *closestPoint = FromBullet(results.witnesses[0]);
    }
    return float(signedDistance);
}

// Returns false, with direction and depth left as they were, when no overlap is found. Otherwise
// direction has length 1 and depth is positive.
bool KitGeometryQuery::computePenetration(KitVec3& direction, float& depth, const KitGeometry& geometry0,
                                          const KitTransform& pose0, const KitGeometry& geometry1,
                                          const KitTransform& pose1)
{
    if (!ValidInputs(geometry0, pose0, "KitGeometryQuery::computePenetration") ||
        !ValidInputs(geometry1, pose1, "KitGeometryQuery::computePenetration"))
    {
        return false;
    }
    ShapeHolder a(geometry0);
    ShapeHolder b(geometry1);
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadPhase;
    // The world is there for its pair algorithms; the two objects are tested without being added
    // to it. Declared after the parts it points to, it is destroyed before them.
    btCollisionWorld world(&dispatcher, &broadPhase, &configuration);
    btCollisionObject objectA;
    objectA.setCollisionShape(a.shape);
    objectA.setWorldTransform(ToBullet(pose0));
    btCollisionObject objectB;
    objectB.setCollisionShape(b.shape);
    objectB.setWorldTransform(ToBullet(pose1));

    struct Deepest : btCollisionWorld::ContactResultCallback
    {
        // Bullet may hand the pair over in either order; this tells which object is geometry0's,
        // so that the normal gets the right sign.
        const btCollisionObject* first = nullptr;
        // Starting at 0 lets only negative distances count, so shapes that just touch do not
        // penetrate. Of -0.1, -0.3 and -0.2 the -0.3 is kept.
        btScalar distance = 0;
        btVector3 normal{0, 0, 0};
        bool found = false;
        btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* wrapper0, int, int,
                                 const btCollisionObjectWrapper*, int, int) override
        {
            if (point.getDistance() < distance)
            {
                distance = point.getDistance();
                // The normal points from body 1 towards body 0: it pushes body 0 out.
                normal = wrapper0->getCollisionObject() == first ? point.m_normalWorldOnB
                                                                 : -point.m_normalWorldOnB;
                found = true;
            }
            return 0;
        }
    } result;
    result.first = &objectA;
    world.contactPairTest(&objectA, &objectB, result);
    if (!result.found)
    {
        return false;
    }
    direction = FromBullet(result.normal.normalized());
    depth = -float(result.distance);
    return true;
}

} // namespace PhysicsKit
