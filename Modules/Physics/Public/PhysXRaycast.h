#pragma once
// PhysXRaycast: the 3D physics module's query service, the module interface other modules (the
// particle system's collision and trigger modules, the camera's mouse events) query through
// GetIRaycast. The module creates it when the physics manager class starts, before the kit, and
// destroys it at the class's clean-up. It holds no state: ray casts answer through the physics
// manager's PhysicsQuery, the particle operations through PhysicsQueryService; RaycastAny through
// its any-hit PhysicsQuery::RaycastTest, which reads the kit scene only (the kit lets any threads
// query at once while nothing steps) once the caller has switched automatic transform sync off.
//
// Main thread for Create, Destroy, the ray casts, the forces and the transform-sync members; the
// particle queries and RaycastAny may run in jobs while nothing steps.

#include "Runtime/Geometry/ParticlePhysicsRecords.h"
#include "Runtime/Geometry/RaycastHit.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"

class PhysXRaycast : public IRaycast
{
public:
    // Creates the service and registers it as the ray-cast interface (nothing when it exists).
    static void Create();
    // Unregisters it (only when it is still the registered interface) and destroys it.
    static void Destroy();
    static PhysXRaycast* Get();

    void CollideParticles(const float* step, const ParticleQueryBlock* blocks, size_t blockCount,
                          int32_t particleCount, const ParticleWorldCollisionSettings& settings,
                          dynamic_array<ParticleWorldHit>& hits,
                          dynamic_array<ColliderForceRecord>& forces) override;
    void AddForcesAtPositions(const dynamic_array<ColliderForceRecord>& forces) override;
    void TestParticlesAgainstColliders(ParticleTriggerRecord* blocks, size_t blockCount,
                                       Component* const* colliders, size_t colliderCount) override;
    // The ray's direction is normalised first; one of no length, or no manager, hits nothing.
    bool Raycast(const Ray& ray, float maxDistance, uint32_t layerMask, int32_t triggerInteraction,
                 RaycastHit& hit) override;
    void RaycastAll(const Ray& ray, float maxDistance, uint32_t layerMask, int32_t triggerInteraction,
                    dynamic_array<RaycastHit>& hits) override;
    GameObject* GetHitGameObject(const RaycastHit& hit) override;
    // The same rule for the direction; whether anything is hit (no manager: nothing).
    bool RaycastAny(const Ray& ray, float distance, uint32_t layerMask) override;
    // The manager's m_AutoSyncTransforms (false without a manager) and its sync.
    bool GetAutoSyncTransforms() const override;
    void SetAutoSyncTransforms(bool value) override;
    void SyncTransformsIfAutoSync() override;
};
