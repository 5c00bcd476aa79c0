/*
 * Forwards ray and particle queries from other modules to the physics manager's query object and
 * to the free query functions. Ray casts scale the direction to unit length first, so distances
 * are real lengths whatever the size of the caller's vector. Without a physics manager the ray
 * casts report no hit and the sync calls do nothing. Create must run before Get can return the
 * service, and Destroy ends that.
 */
#include "Modules/Physics/Public/PhysXRaycast.h"

#include <cmath>

#include "Modules/Physics/Public/Collider.h"
#include "Modules/Physics/Public/PhysicsManager.h"
#include "Modules/Physics/Public/PhysicsQuery.h"
#include "Modules/Physics/Public/PhysicsQueryService.h"
#include "Modules/Physics/Public/Rigidbody.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Geometry/Intersection.h"

namespace
{
PhysXRaycast* s_Raycast = nullptr;

// The ray with a unit direction; false for a direction of no length or not finite.
bool ToQueryRay(const Ray& ray, QueryRay& query)
{
    const float length = Magnitude(ray.direction);
    // Written as a negated test so that a NaN length fails too. An infinite length would divide
    // finite parts down to zero. A direction (0, 0, 2) passes with length 2 and becomes (0, 0, 1).
    if (!(length > 1e-45f) || !std::isfinite(length))
        return false;
    query.origin = ray.origin;
    query.direction = ray.direction / length;
    return true;
}
} // namespace

void PhysXRaycast::Create()
{
    if (s_Raycast != nullptr)
        return;
    s_Raycast = NEW_WITH_LABEL(PhysXRaycast, kMemPhysics)();
    SetIRaycast(s_Raycast);
}

void PhysXRaycast::Destroy()
{
    if (s_Raycast == nullptr)
        return;
    // Another interface may have been registered since; that one stays. Clearing the entry before
    // the delete keeps GetIRaycast from returning a dead object.
    if (GetIRaycast() == s_Raycast)
        SetIRaycast(nullptr);
    DeleteWithLabel(s_Raycast, kMemPhysics);
    s_Raycast = nullptr;
}

PhysXRaycast* PhysXRaycast::Get()
{
    return s_Raycast;
}

// The leading :: selects the free function; without it the name would find this member and recurse
// without end. The next two methods rely on the same.
void PhysXRaycast::CollideParticles(const float* step, const ParticleQueryBlock* blocks, size_t blockCount,
                                    int32_t particleCount, const ParticleWorldCollisionSettings& settings,
                                    dynamic_array<ParticleWorldHit>& hits,
                                    dynamic_array<ColliderForceRecord>& forces)
{
    ::CollideParticles(step, blocks, blockCount, particleCount, settings, hits, forces);
}

void PhysXRaycast::AddForcesAtPositions(const dynamic_array<ColliderForceRecord>& forces)
{
    ::AddForcesAtPositions(forces);
}

void PhysXRaycast::TestParticlesAgainstColliders(ParticleTriggerRecord* blocks, size_t blockCount,
                                                 Component* const* colliders, size_t colliderCount)
{
    ::TestParticlesAgainstColliders(blocks, blockCount, colliders, colliderCount);
}

bool PhysXRaycast::RaycastAny(const Ray& ray, float distance, uint32_t layerMask)
{
    PhysicsManager* manager = GetPhysicsManager();
    const float length = Magnitude(ray.direction);
    if (manager == nullptr || !(length > 1e-45f) || !std::isfinite(length))
        return false;
    QueryRay query;
    query.origin = ray.origin;
    query.direction = ray.direction / length;
    // Passes 0 as the trigger interaction where the other casts pass the caller's value.
    return manager->GetPhysicsQuery().RaycastTest(query, distance, layerMask, 0);
}

bool PhysXRaycast::GetAutoSyncTransforms() const
{
    const PhysicsManager* manager = GetPhysicsManager();
    return manager != nullptr && manager->m_AutoSyncTransforms;
}

void PhysXRaycast::SetAutoSyncTransforms(bool value)
{
    if (PhysicsManager* manager = GetPhysicsManager())
        manager->m_AutoSyncTransforms = value;
}

void PhysXRaycast::SyncTransformsIfAutoSync()
{
    if (PhysicsManager* manager = GetPhysicsManager())
        manager->AutoSyncTransforms();
}

bool PhysXRaycast::Raycast(const Ray& ray, float maxDistance, uint32_t layerMask, int32_t triggerInteraction,
                           RaycastHit& hit)
{
    PhysicsManager* manager = GetPhysicsManager();
    QueryRay query;
    // On this early return `hit` is left as the caller passed it.
    if (manager == nullptr || !ToQueryRay(ray, query))
        return false;
    return manager->GetPhysicsQuery().Raycast(query, maxDistance, hit, layerMask, triggerInteraction);
}

void PhysXRaycast::RaycastAll(const Ray& ray, float maxDistance, uint32_t layerMask,
                              int32_t triggerInteraction, dynamic_array<RaycastHit>& hits)
{
    PhysicsManager* manager = GetPhysicsManager();
    QueryRay query;
    if (manager == nullptr || !ToQueryRay(ray, query))
        return;
    const dynamic_array<RaycastHit> found =
        manager->GetPhysicsQuery().RaycastAll(query, maxDistance, layerMask, triggerInteraction);
    // Hits are appended to what the list already holds: 2 present and 3 found reserve 5. When the
    // reserve fails, the list gets none of the new hits rather than some.
    if (found.empty() || !hits.reserve(hits.size() + found.size()))
        return;
    for (const RaycastHit& h : found)
        hits.push_back(h);
}

GameObject* PhysXRaycast::GetHitGameObject(const RaycastHit& hit)
{
    // The hit stores an instance ID, not a pointer, so the lookup may give no object or one that
    // is not a collider; the cast turns both into null.
    auto* collider =
        dynamic_cast<Collider*>(InstanceIDToObjectLocked(hit.collider, InstanceIDLockMode::kLocked));
    if (collider == nullptr)
        return nullptr;
    // The body wins over the collider's own object, so a hit on a child collider reports the
    // object that holds the rigidbody.
    if (Rigidbody* body = collider->GetAttachedRigidbodySlot())
        return body->GetGameObjectPtr();
    return collider->GetGameObjectPtr();
}
