#pragma once
// The interface framework's 3D physics queries over Physics (PhysicsQueryCache's raycast3D,
// raycastAll3D and raycastInto3D): each asks the physics module's query and hands its hits over as
// the interface's hit records (the collider as its component, null once gone; point, normal,
// distance). A program that links this area has them provided to the cache from its static
// initialisers, so the physics raycasters and the graphic raycaster's blocking test find the
// scene's colliders; one that does not keeps them null.
//
// raycastInto3D fills the caller's array from the all-hits query, as many hits as it holds, and
// answers the number written.
//
// Threads: the main thread (the raycasters' casts).

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.UI/EventSystem/PhysicsQueryCache.h"
#include "ScriptingRuntime/CoreClasses.h"

namespace RazezAraruz::EventSystems
{
bool PhysicsRaycast3D(Ray ray, RaycastHit& hit, float maxDistance, std::int32_t layerMask);
scripting::Array* PhysicsRaycastAll3D(Ray ray, float maxDistance, std::int32_t layerMask);
std::int32_t PhysicsRaycastInto3D(Ray ray, scripting::Array* results, float maxDistance,
                                  std::int32_t layerMask);

// Registers the three with the cache (what the static initialiser provides, for a runtime that is up).
void RegisterPhysicsUIQueries();
} // namespace RazezAraruz::EventSystems
