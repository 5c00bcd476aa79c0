#pragma once
// The managed 3D physics module, "RazezAraruz.PhysicsModule.dll": the collider and body classes the
// engine's physics components are wrapped in (Collider with BoxCollider, SphereCollider,
// CapsuleCollider and MeshCollider, and Rigidbody; engine objects without managed fields), and the
// records the native module fills for scripts: Collision (what a collision message's handler
// receives) with its ContactPoint array, and ControllerColliderHit.
//
// Collision: the native side makes one per delivery, seen from the receiving side: the other side's
// body and collider, the other side's velocity minus the receiver's, the pair's summed impulse and
// one ContactPoint per contact whose normal points from the other side towards the receiver.
// ContactPoint keeps the two colliders as instance IDs (36 bytes), resolved when read.
//
// Linking: like the core module, an OBJECT library whose classes register from static initialisers
// (link the area's closure, `ManagedPhysicsModule`).
//
// Threads: the main thread (script code).

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/RazezAraruz.PhysicsModule/PhysicsModuleManagedNames.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
inline constexpr const char* kPhysicsModuleFileName = "RazezAraruz.PhysicsModule.dll";

struct Collider : Component
{
    SCRIPTING_OBJECT(Collider, Component)
};

struct BoxCollider : Collider
{
    SCRIPTING_OBJECT(BoxCollider, Collider)
};

struct SphereCollider : Collider
{
    SCRIPTING_OBJECT(SphereCollider, Collider)
};

struct CapsuleCollider : Collider
{
    SCRIPTING_OBJECT(CapsuleCollider, Collider)
};

struct MeshCollider : Collider
{
    SCRIPTING_OBJECT(MeshCollider, Collider)
};

struct Rigidbody : Component
{
    SCRIPTING_OBJECT(Rigidbody, Component)
};

// One contact of a collision, as the receiving side sees it.
struct ContactPoint
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.PhysicsModule/ContactPoint.members.inc"
};
static_assert(sizeof(ContactPoint) == 36, "the native physics module writes 36-byte contact points");

struct Collision : scripting::Object
{
    SCRIPTING_OBJECT(Collision, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.PhysicsModule/Collision.members.inc"
};

struct ControllerColliderHit : scripting::Object
{
    SCRIPTING_OBJECT(ControllerColliderHit, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.PhysicsModule/ControllerColliderHit.members.inc"
};
} // namespace RazezAraruz

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ContactPoint)
