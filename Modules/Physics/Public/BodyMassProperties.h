#pragma once
// BodyMassProperties: the mass frame of a dynamic actor from its simulation shapes, for a given total
// mass spread at uniform density: the centre of mass (computed, or one the caller fixes), the
// principal moments of inertia and the rotation of the principal axes, all in the actor's frame.
// Spheres, capsules (along local X), boxes and convex hulls (with their scale) are integrated
// exactly; a triangle mesh contributes the solid box of its local bounds; planes and invalid
// geometries contribute nothing. Trigger and query-only shapes are left out.
//
// Pure computation over the kit's shapes; main thread, outside a step.

#include "PhysicsKit/KitTypes.h"

namespace PhysicsKit
{
class KitRigidActor;
} // namespace PhysicsKit

struct BodyMassProperties
{
    PhysicsKit::KitVec3 centerOfMass;
    PhysicsKit::KitQuat inertiaRotation;
    PhysicsKit::KitVec3 principalInertia{1.0f, 1.0f, 1.0f};
};

// False (and `out` unchanged) when no simulation shape has a volume. `fixedCenter`, when set,
// replaces the computed centre of mass (the tensor is then taken about it).
bool ComputeBodyMassProperties(const PhysicsKit::KitRigidActor& actor, float mass,
                               const PhysicsKit::KitVec3* fixedCenter, BodyMassProperties& out);
