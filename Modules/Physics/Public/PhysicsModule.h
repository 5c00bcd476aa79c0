#pragma once
// The module-wide state of 3D physics: the three kit adaptors and the completion task (constructed
// with the unit, destroyed at exit), and the kit objects the module starts and stops. The kit part
// of the start-up (foundation, physics object, extensions, cooking) and of the shut-down is here;
// the scene belongs to the physics manager's start-up.
//
// Threads: main thread; the getters may be read from any thread while the kit runs.

#include "Modules/Physics/Public/CompletionTask.h"
#include "Modules/Physics/Public/NovodexAllocator.h"
#include "PhysicsKit/KitCooking.h"
#include "PhysicsKit/KitFoundation.h"
#include "PhysicsKit/KitPhysics.h"
#include "PhysicsKit/KitScene.h"
#include "Runtime/Geometry/AABB.h"

// The log mode of the start-up failures (an error of the error class).
inline constexpr uint32_t kPhysicsStartUpErrorMode = 0x8011;

NovodexAllocator& GetPhysicsAllocator();
ErrorStream& GetPhysicsErrorStream();
PhysxJobDispatcher& GetPhysicsJobDispatcher();
CompletionTask& GetPhysicsCompletionTask();

PhysicsKit::KitFoundation* GetPhysicsFoundation();
// The kit physics object: wherever physics speaks of the kit running, this is set.
PhysicsKit::KitPhysics* GetPhysicsSDK();
PhysicsKit::KitCooking* GetPhysicsCooking();
PhysicsKit::KitScene* GetPhysicsScene();
void SetPhysicsScene(PhysicsKit::KitScene* scene);

// The transform-change systems the scene registers while it exists (-1 when not registered):
// "gColliderChangeHandle_S" (scale), "gColliderChangeHandle_TR" (position and rotation),
// "gBodyChangeHandleT", "gBodyChangeHandleR", "gBodyPhysicsAnimationHandle" (change type 6) and the
// hierarchy-change system "gColliderHierarchyChangeHandle" (parent changes), and the polled
// "gColliderClosestPointHandle" (world position, rotation and scale of a collider's transform):
// it never lists a hierarchy; Collider::ClosestPoint reads and clears its bit to know whether the
// point it gave last still holds.
struct PhysicsChangeHandles
{
    int32_t colliderScale = -1;
    int32_t colliderPositionRotation = -1;
    int32_t bodyPosition = -1;
    int32_t bodyRotation = -1;
    int32_t bodyPhysicsAnimation = -1;
    int32_t colliderHierarchy = -1;
    int32_t colliderClosestPoint = -1;
};
const PhysicsChangeHandles& GetPhysicsChangeHandles();

// The cooking parameters of the module's cooking interface.
PhysicsKit::KitCookingParams GetModuleCookingParams();

// Creates the foundation (error level without debug and performance warnings), the physics object,
// the optional modules, the extensions and the cooking interface. "Couldn't load physics" or
// "PxInitExtensions failed!" (mode 0x8011) stop it: what was made is released again and false
// returned, the kit stays stopped. True when the kit runs (also when it ran already).
bool StartPhysicsKit();
// Releases the cooking interface, closes the extensions, releases the kit's first material, the
// physics object and the foundation. The scene must be gone.
void StopPhysicsKit();

// The scene with the given settings: continuous collision always, adaptive force, the kinematic
// pair kinds of `contactPairsMode` (bit 0 kinematic-kinematic, bit 1 kinematic-static) and the
// persistent contact manifold as asked; broad-phase type 1 splits `bounds` into subdivisions x
// subdivisions regions (Y up). The kit's first material becomes 1.0, 1.0, 0.01 (created when
// missing). The new scene is the module's scene; the controller manager follows it and the six
// transform-change systems are registered for it.
PhysicsKit::KitScene* CreatePhysicsScene(bool adaptiveForce, bool persistentContacts, int32_t broadphaseType,
                                         int32_t contactPairsMode, const AABB& bounds, int32_t subdivisions);
// Unregisters the scene's transform-change systems and releases the module's scene (nothing
// without one).
void ReleasePhysicsScene();

// The physics manager class's initialisation: the older field names, the ray-cast service, the kit,
// the default scene (no adaptive force, persistent contacts, broad-phase 0, no kinematic pairs,
// empty bounds, one subdivision), the controller manager, the three player-loop slots and the
// scene reset in the after-scene-unload callbacks (added once however often the module starts).
// The kit failing stops it after the ray-cast service (the module stays stopped).
void InitializePhysicsModule();
// The class's clean-up: the ray-cast service, then, while the kit runs, controllers, the kit
// materials of every physic material, the scene and the kit.
void CleanupPhysicsModule();
