#include "Modules/Physics/Public/PhysXRaycast.h"

#include <cmath>

#include "Modules/Physics/Public/Collider.h"
#include "Modules/Physics/Public/PhysicsManager.h"
#include "Modules/Physics/Public/PhysicsQuery.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Geometry/Intersection.h"

namespace
{
PhysXRaycast* s_Raycast = nullptr;
}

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
    if (GetIRaycast() == s_Raycast)
        SetIRaycast(nullptr);
    DeleteWithLabel(s_Raycast, kMemPhysics);
    s_Raycast = nullptr;
}

PhysXRaycast* PhysXRaycast::Get()
{
    return s_Raycast;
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

GameObject* PhysXRaycast::RaycastFirstGameObject(const Ray& ray, float distance, uint32_t layerMask)
{
    PhysicsManager* manager = GetPhysicsManager();
    const float length = Magnitude(ray.direction);
    if (manager == nullptr || !(length > 1e-45f) || !std::isfinite(length))
        return nullptr;
    QueryRay query;
    query.origin = ray.origin;
    query.direction = ray.direction / length;
    RaycastHit hit;
    if (!manager->GetPhysicsQuery().Raycast(query, distance, hit, layerMask, 0))
        return nullptr;
    auto* collider =
        dynamic_cast<Collider*>(InstanceIDToObjectLocked(hit.collider, InstanceIDLockMode::kLocked));
    return collider != nullptr ? collider->GetGameObjectPtr() : nullptr;
}
