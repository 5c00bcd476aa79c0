#pragma once
// PhysXRaycast: the 3D physics module's ray-cast service, the module interface other modules (the
// particle system's collision and trigger modules, the input's mouse events) query through
// GetIRaycast. The module creates it when the physics manager class starts, before the kit, and
// destroys it at the class's clean-up. RaycastFirstGameObject answers through the physics
// manager's PhysicsQuery::Raycast (triggers as the manager's setting says); the particle queries
// keep the interface's answers (nothing hit, nothing overlapping).
//
// Main thread for Create and Destroy.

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
};
