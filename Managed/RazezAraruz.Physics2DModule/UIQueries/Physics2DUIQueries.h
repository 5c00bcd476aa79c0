#pragma once
// The interface framework's 2D physics queries over Physics2D (PhysicsQueryCache's raycast2D,
// rayIntersectAll2D and rayIntersectInto2D): each asks the 2D module's query and hands its hits over
// as the interface's 2D hit records (the collider as its component, null once gone; point, normal,
// distance). A program that links this area has them provided to the cache from its static
// initialisers, so the 2D physics raycaster and the graphic raycaster's 2D blocking test find the
// scene's 2D colliders; one that does not keeps them null.
//
// The interface keeps its own 2D record (another layout: a component reference instead of the
// module's instance ID, no centroid or fraction), so the hits are converted here rather than shared.
// rayIntersectInto2D fills the caller's array from the all-hits query, as many hits as it holds, and
// answers the number written.
//
// Threads: the main thread (the raycasters' casts).

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.UI/EventSystem/PhysicsQueryCache.h"
#include "ScriptingRuntime/CoreClasses.h"

namespace RazezAraruz::EventSystems
{
RaycastHit2D PhysicsRaycast2D(Vector2 origin, Vector2 direction, float maxDistance, std::int32_t layerMask);
scripting::Array* PhysicsRayIntersectAll2D(Ray ray, float maxDistance, std::int32_t layerMask);
std::int32_t PhysicsRayIntersectInto2D(Ray ray, scripting::Array* results, float maxDistance,
                                       std::int32_t layerMask);

// Registers the three with the cache (what the static initialiser provides, for a runtime that is up).
void RegisterPhysics2DUIQueries();
} // namespace RazezAraruz::EventSystems
