#pragma once

// The rigid-body extensions: the mass frame of a dynamic actor from its shapes, and a force applied
// at a world point. A body's mass, centre of mass and principal inertia follow from its shapes at
// uniform density: spheres, capsules (along local X), boxes and convex hulls (with their scale) are
// integrated exactly; a triangle mesh contributes the solid box of its local bounds; planes and
// invalid geometries contribute nothing. Main thread, outside a step.

#include "PhysicsKit/KitTypes.h"

namespace PhysicsKit
{
class KitRigidActor;
class KitRigidDynamic;

// The mass frame in the actor's frame: centre of mass, rotation of the principal axes and the
// principal moments of inertia.
struct KitMassProperties
{
    KitVec3 centerOfMass;
    KitQuat inertiaRotation;
    KitVec3 principalInertia{1.0f, 1.0f, 1.0f};
};

class KitRigidBodyExt
{
public:
    // The mass frame of `mass` spread over the actor's simulation shapes (and its trigger and
    // query-only shapes too with `includeNonSimShapes`). `massLocalPose`, when set, replaces the
    // computed centre of mass and the tensor is taken about it. False (`out` unchanged) when no
    // counted shape has a volume.
    static bool computeMassProperties(const KitRigidActor& actor, float mass, const KitVec3* massLocalPose,
                                      KitMassProperties& out, bool includeNonSimShapes = false);
    // Sets the body's mass, centre-of-mass pose and principal inertia from computeMassProperties;
    // false, and nothing set, when it gives none.
    static bool setMassAndUpdateInertia(KitRigidDynamic& body, float mass,
                                        const KitVec3* massLocalPose = nullptr,
                                        bool includeNonSimShapes = false);
    // The force (in the mode given) at the body's centre of mass plus its torque about it for a
    // force acting at the world point `position`.
    static void addForceAtPos(KitRigidDynamic& body, const KitVec3& force, const KitVec3& position,
                              KitForceMode mode = KitForceMode::kForce, bool wakeup = true);
};

} // namespace PhysicsKit
