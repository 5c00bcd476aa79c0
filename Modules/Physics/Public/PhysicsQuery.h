#pragma once
// PhysicsQuery: the 3D scene queries of the physics manager's kit scene: ray casts (any hit, the
// closest hit, every hit), a capsule sweep and a sphere overlap into caller buffers, a box overlap
// handing colliders to a collector, the penetration of two colliders and the closest point on one.
// It is stateless and owned by the physics manager (GetPhysicsManager()->GetPhysicsQuery()).
//
// Which shapes a query sees (CastFilter, in this order): never its ignored actor; triggers only
// when the trigger interaction lets it (0 takes the manager's m_QueriesHitTriggers, 1 never, 2
// always; any other value acts as 0); never the colliders of a body whose detect-collisions switch
// is off; never a collider the query's own collider ignores; only layers set in the mask (layers
// 32 and up never). Ray casts drop hits at distance 0, so a ray that starts inside a shape does
// not report it; the sphere overlap and the capsule sweep keep them (a sweep that starts
// overlapping a shape reports it at distance 0 with point and uv zero). With the manager's
// m_QueriesHitBackfaces the ray casts and sweeps also hit the back faces of triangle meshes.
//
// Every query first pushes pending transform changes to the kit when m_AutoSyncTransforms is on
// (the capsule sweep does nothing at all into an empty buffer). Directions are used as given (the
// caller normalises). Bad input (a non-finite origin, direction, centre or rotation, a negative
// or NaN distance or radius) answers no hit; buffers are never written past their capacity.
//
// Main thread only.

#include <cstddef>
#include <cstdint>

#include "Runtime/Geometry/RaycastHit.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/DynamicArray.h"

class Collider;

namespace PhysicsKit
{
struct KitLocationHit;
}

// A ray: origin and the direction of travel.
struct QueryRay
{
    Vector3f origin{0.0f, 0.0f, 0.0f};
    Vector3f direction{0.0f, 0.0f, 1.0f};
};

// Receives the colliders of PhysicsQuery::OverlapBoxCollect.
class ColliderCollector
{
public:
    virtual void Collect(Collider& collider) = 0;
    virtual ~ColliderCollector() = default;
};

// The largest sphere radius a query takes (the float just below 2^63).
inline constexpr float kMaxOverlapRadius = 9.2233715e18f;
// Hits gathered per batch.
inline constexpr uint32_t kTouchBatchSize = 128;

class PhysicsQuery
{
public:
    bool RaycastTest(const QueryRay& ray, float maxDistance, uint32_t layerMask,
                     int32_t triggerInteraction) const;
    // The closest hit; `hit` is left alone without one.
    bool Raycast(const QueryRay& ray, float maxDistance, RaycastHit& hit, uint32_t layerMask,
                 int32_t triggerInteraction) const;
    // Every hit, in the kit's order (not sorted), under the temporary label.
    dynamic_array<RaycastHit> RaycastAll(const QueryRay& ray, float maxDistance, uint32_t layerMask,
                                         int32_t triggerInteraction) const;
    // How many colliders were written to `results` (at most `capacity`).
    uint32_t OverlapSphereNonAlloc(const Vector3f& centre, float radius, Collider** results, size_t capacity,
                                   uint32_t layerMask, int32_t triggerInteraction) const;
    // How many hits were written to `results` (at most `capacity`).
    uint32_t CapsuleCastNonAlloc(const Vector3f& point1, const Vector3f& point2, float radius,
                                 const Vector3f& direction, RaycastHit* results, size_t capacity,
                                 float maxDistance, uint32_t layerMask, int32_t triggerInteraction) const;
    void OverlapBoxCollect(const Vector3f& centre, const Vector3f& halfExtents, const Quaternionf& rotation,
                           uint32_t layerMask, int32_t triggerInteraction,
                           ColliderCollector& collector) const;
    // Whether the colliders, placed at the given poses, overlap; `direction` and `distance` say how
    // to separate A from B (written whatever the answer once both have shapes).
    bool ComputePenetration(Collider& colliderA, const Vector3f& positionA, const Quaternionf& rotationA,
                            Collider& colliderB, const Vector3f& positionB, const Quaternionf& rotationB,
                            Vector3f& direction, float& distance) const;
    // The point on the collider (at the pose) closest to `point`; `point` itself inside it, for a
    // collider without a shape, and (with the warning) for concave meshes and wheels.
    Vector3f ClosestPoint(Collider& collider, const Vector3f& position, const Quaternionf& rotation,
                          const Vector3f& point) const;

    // Collider::Raycast: the ray against the collider's own shape only.
    bool RaycastCollider(Collider& collider, const QueryRay& ray, float maxDistance, RaycastHit& hit) const;

    // The kit pose of the collider's shape were its transform at `position` and `rotation`.
    static void ComputeShapePose(Collider& collider, const Vector3f& position, const Quaternionf& rotation,
                                 Vector3f& posePosition, Quaternionf& poseRotation);
};

// The capsule of two end points (along the kit capsule's local X): half height, centre, rotation.
struct CapsuleGeometryPose
{
    float radius = 0.0f;
    float halfHeight = 0.0f;
    Vector3f position{0.0f, 0.0f, 0.0f};
    Quaternionf rotation = Quaternionf::identity();
};
CapsuleGeometryPose CapsuleGeometryFromPoints(const Vector3f& point1, const Vector3f& point2, float radius);

// Fills `out` from a kit hit (collider, point, normal, face, distance; not uv).
void ConvertRaycastHit(const PhysicsKit::KitLocationHit& hit, RaycastHit& out);

inline constexpr const char* kClosestPointUnsupported =
    "Physics.ClosestPoint can only be used with a BoxCollider, SphereCollider, CapsuleCollider and a convex "
    "MeshCollider.";
