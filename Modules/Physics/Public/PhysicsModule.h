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
