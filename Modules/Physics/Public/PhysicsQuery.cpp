/*
 * Answers ray, overlap, sweep, penetration and closest-point questions by turning engine values
 * into kit values, making one kit call and turning the result back. PrepareQuery runs before the
 * kit is asked, so pending transform changes are in place. Scene queries then check their input
 * and use a CastFilter to decide shape by shape what counts. Results return in a kit buffer for a
 * single hit, through callbacks that drain batches of touches, or, for the box overlap, through
 * the filter itself. The collider-level queries skip the filter and test shape geometry at a pose.
 */
#include "Modules/Physics/Public/PhysicsQuery.h"

#include <cmath>
#include <limits>

#include "Modules/Physics/Public/BoxCollider.h"
#include "Modules/Physics/Public/CapsuleCollider.h"
#include "Modules/Physics/Public/Collider.h"
#include "Modules/Physics/Public/PhysicsManager.h"
#include "Modules/Physics/Public/PhysicsModule.h"
#include "Modules/Physics/Public/Rigidbody.h"
#include "Modules/Physics/Public/SphereCollider.h"
#include "PhysicsKit/KitActor.h"
#include "PhysicsKit/KitGeometryQuery.h"
#include "PhysicsKit/KitMesh.h"
#include "PhysicsKit/KitScene.h"
#include "PhysicsKit/KitSceneQuery.h"
#include "PhysicsKit/KitShape.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Transform/Transform.h"

namespace
{
using PhysicsKit::KitQueryHitType;

constexpr uint32_t kQueryStatic = PhysicsKit::kQueryStatic;
constexpr uint32_t kQueryDynamic = PhysicsKit::kQueryDynamic;
constexpr uint32_t kQueryPrefilter = PhysicsKit::kQueryPrefilter;
constexpr uint32_t kQueryPostfilter = PhysicsKit::kQueryPostfilter;
constexpr uint32_t kQueryAnyHit = PhysicsKit::kQueryAnyHit;
constexpr uint32_t kLocationHitFlags =
    PhysicsKit::kHitPosition | PhysicsKit::kHitNormal | PhysicsKit::kHitDistance | PhysicsKit::kHitUV;

PhysicsKit::KitVec3 ToKit(const Vector3f& v)
{
    return {v.x, v.y, v.z};
}

Vector3f FromKit(const PhysicsKit::KitVec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}

PhysicsKit::KitTransform ToKit(const Vector3f& p, const Quaternionf& q)
{
    PhysicsKit::KitTransform pose;
    pose.p = ToKit(p);
    pose.q = {q.x, q.y, q.z, q.w};
    return pose;
}

// Tested on the raw rotation before NormalizeSafe, so a NaN or infinite component ends the query
// instead of reaching a kit pose.
bool IsFiniteQuaternion(const Quaternionf& q)
{
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// The manager, with pending transform changes pushed to the kit; null without manager or scene.
PhysicsManager* PrepareQuery()
{
    PhysicsManager* manager = GetPhysicsManager();
    // A non-null answer also vouches for the scene, which the callers then dereference without a
    // check of their own.
    if (manager == nullptr || GetPhysicsScene() == nullptr)
        return nullptr;
    // Has to come before the kit call, or a query could find shapes where they stood before the
    // latest transform changes.
    manager->AutoSyncTransforms();
    return manager;
}

bool HitTriggers(const PhysicsManager& manager, int32_t triggerInteraction)
{
    if (triggerInteraction == 1)
        return false;
    if (triggerInteraction == 2)
        return true;
    return manager.m_QueriesHitTriggers;
}

uint32_t LocationHitFlags(const PhysicsManager& manager)
{
    return manager.m_QueriesHitBackfaces ? (kLocationHitFlags | PhysicsKit::kHitMeshBothSides)
                                         : kLocationHitFlags;
}

// A ray cast's distance: +infinity becomes the largest finite float.
float RayDistance(float maxDistance)
{
    // ValidRay lets an infinite distance pass, so it is made finite here before the kit sees it;
    // 50 stays 50.
    return maxDistance == std::numeric_limits<float>::infinity() ? std::numeric_limits<float>::max()
                                                                 : maxDistance;
}

// Which shapes a query sees, and as what.
class CastFilter : public PhysicsKit::KitQueryFilterCallback
{
public:
    CastFilter(KitQueryHitType type, uint32_t mask, bool triggers)
        : hitType(type), layerMask(mask), hitTriggers(triggers)
    {
    }

    KitQueryHitType preFilter(const PhysicsKit::KitFilterData& filterData, const PhysicsKit::KitShape* shape,
                              const PhysicsKit::KitRigidActor* actor, uint32_t&) override
    {
        // No query below sets ignoredActor, so it stays null and this test refuses just shapes
        // that arrive without an actor.
        if (actor == ignoredActor)
            return KitQueryHitType::kNone;
        if ((shape->getFlags() & PhysicsKit::kTriggerShape) != 0 && !hitTriggers)
            return KitQueryHitType::kNone;
        if (actor != nullptr && actor->userData != nullptr)
        {
            // userData is read as an Object pointer first; an actor whose object is not a
            // Rigidbody gives null and passes.
            const auto* body = dynamic_cast<const Rigidbody*>(static_cast<const Object*>(actor->userData));
            if (body != nullptr && !body->GetDetectCollisions())
                return KitQueryHitType::kNone;
        }
        // word1 comes from the query's own filter data, not from the shape; zero skips the pair
        // lookup.
        if (filterData.word1 != 0 &&
            PhysicsManager::ColliderPairIgnored(filterData, shape->getQueryFilterData()))
            return KitQueryHitType::kNone;
        // The low byte of word0 holds the layer. Values from 32 up are refused before the shift,
        // which would be undefined for them. With mask 5, layer 2 gives bit 4 and passes, while
        // layer 1 gives bit 2 and is refused.
        const uint32_t layer = shape->getQueryFilterData().word0 & 0xFF;
        if (layer >= 32 || (layerMask & (1u << layer)) == 0)
            return KitQueryHitType::kNone;
        return hitType;
    }

    KitQueryHitType postFilter(const PhysicsKit::KitFilterData&,
                               const PhysicsKit::KitActorShapeHit& hit) override
    {
        // The downcast holds only for hits that carry a distance, so overlaps must not run this
        // version. A NaN distance is refused too, as the comparison is false.
        return static_cast<const PhysicsKit::KitLocationHit&>(hit).distance > 0.0f ? hitType
                                                                                   : KitQueryHitType::kNone;
    }

    KitQueryHitType hitType;
    const PhysicsKit::KitRigidActor* ignoredActor = nullptr;
    uint32_t layerMask;
    bool hitTriggers;
};

// Hands every shape that survives the pre-filter to the collector; keeps nothing.
class PostFilteredUserCollector : public CastFilter
{
public:
    PostFilteredUserCollector(uint32_t mask, bool triggers, ColliderCollector& target)
        : CastFilter(KitQueryHitType::kTouch, mask, triggers), collector(&target)
    {
    }

    // Replaces the base's distance test, which does not fit an overlap hit. Collect runs while the
    // scene's overlap call is still under way; shapes without a collider in userData are passed
    // over.
    KitQueryHitType postFilter(const PhysicsKit::KitFilterData&,
                               const PhysicsKit::KitActorShapeHit& hit) override
    {
        if (hit.shape != nullptr && hit.shape->userData != nullptr)
            collector->Collect(*static_cast<Collider*>(hit.shape->userData));
        // Refusing the hit after collecting it keeps the kit's own buffer empty, so its size does
        // not limit how many colliders are handed over.
        return KitQueryHitType::kNone;
    }

    ColliderCollector* collector;
};

// Every hit, converted batch by batch.
class RaycastCallback : public PhysicsKit::KitRaycastCallback
{
public:
    // The base is built without a buffer because touchBuffer, a member, does not exist yet; the
    // body then points the base at it. touchBuffer must not be resized afterwards, or touches
    // could point at freed memory.
    RaycastCallback()
        : PhysicsKit::KitRaycastCallback(nullptr, 0), hits(kMemTempAlloc), touchBuffer(kMemTempAlloc)
    {
        hits.reserve(kTouchBatchSize);
        touchBuffer.resize(kTouchBatchSize);
        touches = touchBuffer.data();
        maxNbTouches = kTouchBatchSize;
    }

    // Copies each batch into hits, so the batch storage can be used again. 300 hits, for example,
    // can arrive as 128, 128 and 44; returning true asks for the next batch.
    bool processTouches(const PhysicsKit::KitRaycastHit* buffer, uint32_t count) override
    {
        hits.reserve(hits.size() + count);
        for (uint32_t i = 0; i < count; ++i)
        {
            RaycastHit hit;
            ConvertRaycastHit(buffer[i], hit);
            hit.uv = Vector2f(buffer[i].u, buffer[i].v);
            hits.push_back(hit);
        }
        return true;
    }

    dynamic_array<RaycastHit> hits;

private:
    dynamic_array<PhysicsKit::KitRaycastHit> touchBuffer;
};

// Sweep hits written into a caller buffer until it is full.
class SweepCallbackNonAlloc : public PhysicsKit::KitSweepCallback
{
public:
    SweepCallbackNonAlloc(RaycastHit* buffer, size_t size)
        : PhysicsKit::KitSweepCallback(nullptr, 0), results(buffer), capacity(size),
          touchBuffer(kMemTempAlloc)
    {
        touchBuffer.resize(kTouchBatchSize);
        touches = touchBuffer.data();
        maxNbTouches = kTouchBatchSize;
    }

    bool processTouches(const PhysicsKit::KitSweepHit* buffer, uint32_t nbHits) override
    {
        for (uint32_t i = 0; i < nbHits; ++i)
        {
            // Tested before each write, so a batch can be cut in the middle: with capacity 2 and
            // three hits, two are written and the third returns false, which ends the sweep. A
            // batch that fills the buffer exactly still returns true.
            if (count >= capacity)
                return false;
            RaycastHit& out = results[count];
            ConvertRaycastHit(buffer[i], out);
            out.uv = Vector2f(0.0f, 0.0f);
            // Must follow ConvertRaycastHit, which has already written the kit's position into
            // point.
            if (buffer[i].distance <= 0.0f)
                out.point = Vector3f(0.0f, 0.0f, 0.0f);
            ++count;
        }
        return true;
    }

    RaycastHit* results;
    size_t capacity;
    uint32_t count = 0;

private:
    dynamic_array<PhysicsKit::KitSweepHit> touchBuffer;
};

// Overlapping colliders written into a caller buffer until it is full.
class OverlapCallbackNonAlloc : public PhysicsKit::KitOverlapCallback
{
public:
    OverlapCallbackNonAlloc(Collider** buffer, size_t size)
        : PhysicsKit::KitOverlapCallback(nullptr, 0), results(buffer), capacity(size),
          touchBuffer(kMemTempAlloc)
    {
        touchBuffer.resize(kTouchBatchSize);
        touches = touchBuffer.data();
        maxNbTouches = kTouchBatchSize;
    }

    bool processTouches(const PhysicsKit::KitOverlapHit* buffer, uint32_t nbHits) override
    {
        for (uint32_t i = 0; i < nbHits; ++i)
        {
            if (count >= capacity)
                return false;
            // A shape without a collider still takes a slot, as null, so a caller has to check
            // each pointer within count.
            results[count++] =
                buffer[i].shape != nullptr ? static_cast<Collider*>(buffer[i].shape->userData) : nullptr;
        }
        return true;
    }

    Collider** results;
    size_t capacity;
    uint32_t count = 0;

private:
    dynamic_array<PhysicsKit::KitOverlapHit> touchBuffer;
};

// The comparison is false for NaN, so a NaN distance fails, while 0 and +infinity pass. The
// direction's length is not checked.
bool ValidRay(const QueryRay& ray, float maxDistance)
{
    return IsFinite(ray.origin) && IsFinite(ray.direction) && maxDistance >= 0.0f;
}
} // namespace

// Takes the part that ray and sweep hits have in common, which is why uv is left to the caller. A
// hit without a shape or collider gives collider 0 and still fills point, normal and distance.
void ConvertRaycastHit(const PhysicsKit::KitLocationHit& hit, RaycastHit& out)
{
    const auto* collider = hit.shape != nullptr ? static_cast<const Collider*>(hit.shape->userData) : nullptr;
    out.collider = collider != nullptr ? collider->GetInstanceID() : 0;
    out.point = FromKit(hit.position);
    out.normal = FromKit(hit.normal);
    // Changes only for triangle meshes, where the kit's face index is looked up in the remap
    // table: face 5 with remap entry 9 gives faceID 9.
    out.faceID = -1;
    PhysicsKit::KitTriangleMeshGeometry triangles;
    if (hit.shape != nullptr && hit.shape->getTriangleMeshGeometry(triangles))
    {
        // Every kit triangle mesh keeps its remap table; a face past it (which the kit never gives)
        // stays -1.
        const PhysicsKit::KitTriangleMesh* mesh = triangles.triangleMesh;
        if (mesh != nullptr && hit.faceIndex < mesh->getNbTriangles())
            out.faceID = int32_t(mesh->getTrianglesRemap()[hit.faceIndex]);
    }
    out.distance = hit.distance;
}

// The rotation is the shortest turn from the X axis to d: its vector part is X cross d, its w is
// length + d.x, and the whole is normalised. Points (0,0,0) and (0,2,0) give half height 1, centre
// (0,1,0) and (0,0,2,2), which becomes (0,0,0.707,0.707), a quarter turn about Z.
CapsuleGeometryPose CapsuleGeometryFromPoints(const Vector3f& point1, const Vector3f& point2, float radius)
{
    CapsuleGeometryPose out;
    const Vector3f d = point2 - point1;
    const float length = Magnitude(d);
    out.radius = radius;
    out.halfHeight = length * 0.5f;
    out.position = (point1 + point2) * 0.5f;
    // When d points along negative X, the cross product and w both vanish and cannot be
    // normalised, so a half turn about Z is used. Two equal points land here too, where the turn
    // makes no difference to the shape.
    Quaternionf q = length + d.x < 0.0001f ? Quaternionf(0.0f, 0.0f, 1.0f, 0.0f)
                                           : Quaternionf(0.0f, -d.z, d.y, length + d.x);
    const float norm = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (norm > 0.0f)
        q = Quaternionf(q.x / norm, q.y / norm, q.z / norm, q.w / norm);
    out.rotation = q;
    return out;
}

// kBlock with kQueryAnyHit lets the kit stop at the first accepted hit, near or far, since only
// its existence is reported.
bool PhysicsQuery::RaycastTest(const QueryRay& ray, float maxDistance, uint32_t layerMask,
                               int32_t triggerInteraction) const
{
    PhysicsManager* manager = PrepareQuery();
    if (manager == nullptr || !ValidRay(ray, maxDistance))
        return false;
    CastFilter filter(KitQueryHitType::kBlock, layerMask, HitTriggers(*manager, triggerInteraction));
    PhysicsKit::KitHitBuffer<PhysicsKit::KitRaycastHit> buffer;
    const PhysicsKit::KitQueryFilterData data{
        {}, kQueryStatic | kQueryDynamic | kQueryPrefilter | kQueryPostfilter | kQueryAnyHit};
    GetPhysicsScene()->raycast(ToKit(ray.origin), ToKit(ray.direction), RayDistance(maxDistance), buffer, 0,
                               data, &filter);
    return buffer.hasBlock;
}

bool PhysicsQuery::Raycast(const QueryRay& ray, float maxDistance, RaycastHit& hit, uint32_t layerMask,
                           int32_t triggerInteraction) const
{
    PhysicsManager* manager = PrepareQuery();
    if (manager == nullptr || !ValidRay(ray, maxDistance))
        return false;
    // Every accepted shape blocks, so the kit is left with the nearest hit.
    CastFilter filter(KitQueryHitType::kBlock, layerMask, HitTriggers(*manager, triggerInteraction));
    PhysicsKit::KitHitBuffer<PhysicsKit::KitRaycastHit> buffer;
    const PhysicsKit::KitQueryFilterData data{
        {}, kQueryStatic | kQueryDynamic | kQueryPrefilter | kQueryPostfilter};
    GetPhysicsScene()->raycast(ToKit(ray.origin), ToKit(ray.direction), RayDistance(maxDistance), buffer,
                               LocationHitFlags(*manager), data, &filter);
    if (!buffer.hasBlock || buffer.block.shape == nullptr)
        return false;
    ConvertRaycastHit(buffer.block, hit);
    hit.uv = Vector2f(buffer.block.u, buffer.block.v);
    return true;
}

dynamic_array<RaycastHit> PhysicsQuery::RaycastAll(const QueryRay& ray, float maxDistance, uint32_t layerMask,
                                                   int32_t triggerInteraction) const
{
    dynamic_array<RaycastHit> out(kMemTempAlloc);
    PhysicsManager* manager = PrepareQuery();
    if (manager == nullptr || !ValidRay(ray, maxDistance))
        return out;
    RaycastCallback callback;
    // kTouch rather than kBlock: a blocking hit would end the ray and hide everything beyond it.
    CastFilter filter(KitQueryHitType::kTouch, layerMask, HitTriggers(*manager, triggerInteraction));
    const PhysicsKit::KitQueryFilterData data{
        {}, kQueryStatic | kQueryDynamic | kQueryPrefilter | kQueryPostfilter};
    GetPhysicsScene()->raycast(ToKit(ray.origin), ToKit(ray.direction), RayDistance(maxDistance), callback,
                               LocationHitFlags(*manager), data, &filter);
    out.assign(callback.hits.begin(), callback.hits.end());
    return out;
}

uint32_t PhysicsQuery::OverlapSphereNonAlloc(const Vector3f& centre, float radius, Collider** results,
                                             size_t capacity, uint32_t layerMask,
                                             int32_t triggerInteraction) const
{
    PhysicsManager* manager = PrepareQuery();
    // The negated comparison refuses a NaN radius along with negative ones; +infinity passes and
    // is cut to kMaxOverlapRadius below.
    if (manager == nullptr || results == nullptr || capacity == 0 || !IsFinite(centre) || !(radius >= 0.0f))
        return 0;
    OverlapCallbackNonAlloc callback(results, capacity);
    CastFilter filter(KitQueryHitType::kTouch, layerMask, HitTriggers(*manager, triggerInteraction));
    // Without kQueryPostfilter the inherited postFilter, which reads a distance, is not run.
    const PhysicsKit::KitQueryFilterData data{{}, kQueryStatic | kQueryDynamic | kQueryPrefilter};
    // A sphere of radius 0 is not a kit geometry: the smallest one stands for it.
    const float kitRadius = std::max(std::min(radius, kMaxOverlapRadius), kMinPrimitiveSize);
    GetPhysicsScene()->overlap(PhysicsKit::KitGeometry::Sphere(kitRadius),
                               ToKit(centre, Quaternionf::identity()), callback, data, &filter);
    return callback.count;
}

uint32_t PhysicsQuery::CapsuleCastNonAlloc(const Vector3f& point1, const Vector3f& point2, float radius,
                                           const Vector3f& direction, RaycastHit* results, size_t capacity,
                                           float maxDistance, uint32_t layerMask,
                                           int32_t triggerInteraction) const
{
    if (results == nullptr || capacity == 0)
        return 0;
    PhysicsManager* manager = PrepareQuery();
    if (manager == nullptr || !IsFinite(point1) || !IsFinite(point2) || !IsFinite(direction) ||
        !(radius >= 0.0f) || !(maxDistance >= 0.0f))
        return 0;
    SweepCallbackNonAlloc callback(results, capacity);
    const CapsuleGeometryPose capsule = CapsuleGeometryFromPoints(point1, point2, radius);
    CastFilter filter(KitQueryHitType::kTouch, layerMask, HitTriggers(*manager, triggerInteraction));
    // No kQueryPostfilter here: shapes the capsule already overlaps must come through at distance
    // 0, where SweepCallbackNonAlloc clears their point.
    const PhysicsKit::KitQueryFilterData data{{}, kQueryStatic | kQueryDynamic | kQueryPrefilter};
    // Radius and half height 0 are not kit geometries: the smallest sizes stand for them.
    const PhysicsKit::KitGeometry geometry = PhysicsKit::KitGeometry::Capsule(
        std::max(capsule.radius, kMinPrimitiveSize), std::max(capsule.halfHeight, kMinPrimitiveSize));
    GetPhysicsScene()->sweep(geometry, ToKit(capsule.position, capsule.rotation), ToKit(direction),
                             maxDistance, callback, LocationHitFlags(*manager), data, &filter);
    return callback.count;
}

void PhysicsQuery::OverlapBoxCollect(const Vector3f& centre, const Vector3f& halfExtents,
                                     const Quaternionf& rotation, uint32_t layerMask,
                                     int32_t triggerInteraction, ColliderCollector& collector) const
{
    PhysicsManager* manager = PrepareQuery();
    if (manager == nullptr || !IsFinite(centre) || !IsFinite(halfExtents) || !IsFiniteQuaternion(rotation))
        return;
    // The filter does the collecting, so the single slot of the buffer below is enough for any
    // number of colliders.
    PostFilteredUserCollector filter(layerMask, HitTriggers(*manager, triggerInteraction), collector);
    PhysicsKit::KitOverlapBufferN<1> buffer;
    const PhysicsKit::KitQueryFilterData data{
        {}, kQueryStatic | kQueryDynamic | kQueryPrefilter | kQueryPostfilter};
    // Negative half extents count by their size and zero is raised to the minimum: (-1, 0, 2)
    // becomes (1, kMinPrimitiveSize, 2).
    const Vector3f half(std::max(std::fabs(halfExtents.x), kMinPrimitiveSize),
                        std::max(std::fabs(halfExtents.y), kMinPrimitiveSize),
                        std::max(std::fabs(halfExtents.z), kMinPrimitiveSize));
    GetPhysicsScene()->overlap(PhysicsKit::KitGeometry::Box(ToKit(half)),
                               ToKit(centre, NormalizeSafe(rotation)), buffer, data, &filter);
}

// Goes round the scene and CastFilter, so layers, triggers and the detect-collisions switch play
// no part. The sync in PrepareQuery still matters, because the shape's global pose is read after
// it.
bool PhysicsQuery::RaycastCollider(Collider& collider, const QueryRay& ray, float maxDistance,
                                   RaycastHit& hit) const
{
    PhysicsKit::KitShape* shape = collider.GetShape();
    if (shape == nullptr)
        return false;
    PhysicsManager* manager = PrepareQuery();
    if (manager == nullptr || !ValidRay(ray, maxDistance) || shape->getActor() == nullptr)
        return false;
    // The shape alone, at its global pose: one hit at most, and only one past the ray's start.
    PhysicsKit::KitRaycastHit found;
    if (PhysicsKit::KitGeometryQuery::raycast(
            ToKit(ray.origin), ToKit(ray.direction), RayDistance(maxDistance), shape->getGeometry(),
            shape->getGlobalPose(), LocationHitFlags(*manager), 1, &found) == 0 ||
        !(found.distance > 0.0f))
        return false;
    // The geometry query is given only a geometry and a pose, so the shape is filled in by hand;
    // ConvertRaycastHit takes the collider and the mesh face from it.
    found.actor = shape->getActor();
    found.shape = shape;
    ConvertRaycastHit(found, hit);
    hit.uv = Vector2f(found.u, found.v);
    return true;
}

// The shape's local centre is scaled, rotated and added to position; its local axis rotation is
// applied inside rotation. With position (10,0,0), no rotation, centre (0,1,0) and scale (2,3,2)
// the pose sits at (10,3,0). rotation should arrive normalised, as the callers here see to.
void PhysicsQuery::ComputeShapePose(Collider& collider, const Vector3f& position, const Quaternionf& rotation,
                                    Vector3f& posePosition, Quaternionf& poseRotation)
{
    Vector3f centre;
    Quaternionf axis;
    collider.GetShapeOffsetSlot(centre, axis);
    Vector3f scale(1.0f, 1.0f, 1.0f);
    // The scale is the transform's present one, as the arguments carry none; without a game object
    // or transform it stays 1.
    if (GameObject* gameObject = collider.GetGameObjectPtr())
        if (auto* transform = static_cast<Transform*>(GameObjectGetTransform(*gameObject)))
            scale = transform->GetLossyScale();
    posePosition = position + RotateVector(rotation, Scale(centre, scale));
    poseRotation = rotation * axis;
}

// Nothing is moved: the geometries are tested at the given poses, not at the colliders' own. The
// early returns leave direction and distance as they were.
bool PhysicsQuery::ComputePenetration(Collider& colliderA, const Vector3f& positionA,
                                      const Quaternionf& rotationA, Collider& colliderB,
                                      const Vector3f& positionB, const Quaternionf& rotationB,
                                      Vector3f& direction, float& distance) const
{
    if (colliderA.GetShape() == nullptr || colliderB.GetShape() == nullptr)
        return false;
    if (PrepareQuery() == nullptr)
        return false;
    if (!IsFinite(positionA) || !IsFinite(positionB) || !IsFiniteQuaternion(rotationA) ||
        !IsFiniteQuaternion(rotationB))
        return false;
    Vector3f pA;
    Quaternionf qA;
    Vector3f pB;
    Quaternionf qB;
    ComputeShapePose(colliderA, positionA, NormalizeSafe(rotationA), pA, qA);
    ComputeShapePose(colliderB, positionB, NormalizeSafe(rotationB), pB, qB);
    PhysicsKit::KitVec3 kitDirection;
    float depth = 0.0f;
    const bool overlapping = PhysicsKit::KitGeometryQuery::computePenetration(
        kitDirection, depth, colliderA.GetShape()->getGeometry(), ToKit(pA, qA),
        colliderB.GetShape()->getGeometry(), ToKit(pB, qB));
    direction = FromKit(kitDirection);
    distance = depth;
    return overlapping;
}

Vector3f PhysicsQuery::ClosestPoint(Collider& collider, const Vector3f& position, const Quaternionf& rotation,
                                    const Vector3f& point) const
{
    PhysicsKit::KitShape* shape = collider.GetShape();
    // Checked before PrepareQuery, so a triangle mesh gives the warning even when there is no
    // physics scene.
    if (shape != nullptr && shape->getGeometryType() == PhysicsKit::KitGeometryType::kTriangleMesh)
    {
        LogStringWithMode(kLogModeWarning, __LINE__, collider.GetInstanceID(), "%s",
                          kClosestPointUnsupported);
        return point;
    }
    if (shape == nullptr || PrepareQuery() == nullptr || !IsFinite(point) || !IsFinite(position) ||
        !IsFiniteQuaternion(rotation))
        return point;
    Vector3f posePosition;
    Quaternionf poseRotation;
    ComputeShapePose(collider, position, NormalizeSafe(rotation), posePosition, poseRotation);
    PhysicsKit::KitVec3 closest;
    const float distance = PhysicsKit::KitGeometryQuery::pointDistance(
        ToKit(point), shape->getGeometry(), ToKit(posePosition, poseRotation), &closest);
    // For a distance of 0 or less closest is not used and the input point comes back.
    return distance > 0.0f ? FromKit(closest) : point;
}
