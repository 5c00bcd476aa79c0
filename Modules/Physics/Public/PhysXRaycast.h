#pragma once
// PhysXRaycast: the 3D physics module's ray-cast service, the module interface other modules (the
// particle system's collision and trigger modules, the input's mouse events) query through
// GetIRaycast. The module creates it when the physics manager class starts, before the kit, and
// destroys it at the class's clean-up. RaycastFirstGameObject answers through the physics
// manager's PhysicsQuery::Raycast (triggers as the manager's setting says); RaycastAny through its
// any-hit PhysicsQuery::RaycastTest, which reads the kit scene only (the kit lets any threads query
// at once while nothing steps) once the caller has switched automatic transform sync off; the
// particle queries keep the interface's answers (nothing hit, nothing overlapping).
//
// Main thread for Create and Destroy and the transform-sync members.

#include "Runtime/Interfaces/ModuleInterfaces.h"

class PhysXRaycast : public IRaycast
{
public:
    // Creates the service and registers it as the ray-cast interface (nothing when it exists).
    static void Create();
    // Unregisters it (only when it is still the registered interface) and destroys it.
    static void Destroy();
    static PhysXRaycast* Get();

    // The game object of the closest collider hit (the ray's direction is normalised first; a
    // direction of no length, or no manager, hits nothing).
    GameObject* RaycastFirstGameObject(const Ray& ray, float distance, uint32_t layerMask) override;
    // The same rule for the direction; whether anything is hit (no manager: nothing).
    bool RaycastAny(const Ray& ray, float distance, uint32_t layerMask) override;
    // The manager's m_AutoSyncTransforms (false without a manager) and its sync.
    bool GetAutoSyncTransforms() const override;
    void SetAutoSyncTransforms(bool value) override;
    void SyncTransformsIfAutoSync() override;
};
