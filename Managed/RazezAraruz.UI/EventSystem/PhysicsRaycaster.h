#pragma once
// The physics raycasters: pointer events for scene objects with colliders.
//
// - PhysicsRaycaster ("RazezAraruz.EventSystems.PhysicsRaycaster", menu "Event/Physics Raycaster"):
//   casts the pointer's ray from its camera (the camera on its object, else the main camera)
//   against 3D colliders on the layers of hitMask that the camera renders, within the camera's
//   depth range along its view axis. A pointer outside the camera's pixel rectangle casts nothing.
//   Hits come nearest first, each at its hit distance with depth, sorting layer and order 0.
// - Physics2DRaycaster ("RazezAraruz.EventSystems.Physics2DRaycaster", menu "Event/Physics 2D
//   Raycaster"): the same ray against 2D colliders (no pixel-rectangle test); hits keep the query's
//   order, each at its distance from the camera with the sorting layer and order of the sprite
//   renderer on its object (0 without one), so the event system puts the upper sprite first.
//
// maxHits 0 asks the physics query for every hit (a new array per cast); above 0 it is the size of
// a hit buffer made once per change of maxHits and reused, so steady casting allocates nothing; a
// negative maxHits casts nothing. Hits whose collider is gone are left out. The queries come from
// the PhysicsQueryCache: without a physics module there are no hits.
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.UI/EventSystem/RaycasterBase.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz::EventSystems
{
inline constexpr const char* kPhysicsRaycasterMenuPath = "Event/Physics Raycaster";
inline constexpr const char* kPhysics2DRaycasterMenuPath = "Event/Physics 2D Raycaster";
// cameraDepth without a camera.
inline constexpr std::int32_t kNoCameraDepth = 16777215;

struct PhysicsRaycaster : RaycasterBase
{
    SCRIPTING_OBJECT(PhysicsRaycaster, RaycasterBase)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/EventSystem/PhysicsRaycaster.members.inc"

    // The camera's ray through the pointer and the query length: the camera's depth range over the
    // ray's z (infinite for a ray across the view axis). False without a camera.
    bool PointerRay(PointerEventRecord* record, Ray& ray, float& distance);
};

struct Physics2DRaycaster : PhysicsRaycaster
{
    SCRIPTING_OBJECT(Physics2DRaycaster, PhysicsRaycaster)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/EventSystem/Physics2DRaycaster.members.inc"
};
} // namespace RazezAraruz::EventSystems
