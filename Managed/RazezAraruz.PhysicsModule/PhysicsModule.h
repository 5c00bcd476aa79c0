#pragma once
// The managed 3D physics module, "RazezAraruz.PhysicsModule.dll": the collider and body classes the
// engine's physics components are wrapped in (Collider with BoxCollider, SphereCollider, WheelCollider,
// CapsuleCollider and MeshCollider, and Rigidbody; engine objects without managed fields) with the
// properties scripts use, PhysicMaterial, the static scene queries of Physics with the RaycastHit they
// fill, and the records the native module fills for scripts: Collision (what a collision message's
// handler receives) with its ContactPoint array, and ControllerColliderHit.
//
// Physics: every query family has a full form declaring its defaults (+infinity, the default raycast
// layers -5 and UseGlobal; the sphere overlap all layers and UseGlobal) and shorter overloads passing
// them. A ray direction whose length is not above the smallest positive float (1.4e-45; NaN too)
// asks nothing: the tests answer false with a zeroed hit, RaycastAll an empty array, the sweeps 0.
// Ray directions are normalised before the internal call; the capsule sweep's is passed as given.
// Members are wrappers of internal calls resolved once by name (MemberTable.h); "_Injected" calls
// take value types by pointer.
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
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/RazezAraruz.PhysicsModule/PhysicsModuleManagedNames.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
inline constexpr const char* kPhysicsModuleFileName = "RazezAraruz.PhysicsModule.dll";
// The wheel collider's image: its class lives in the vehicles module, not beside the other colliders.
inline constexpr const char* kVehiclesModuleFileName = "RazezAraruz.VehiclesModule.dll";

// The layers the ray and sweep queries see unless told otherwise: every layer but layer 2.
inline constexpr std::int32_t kDefaultRaycastLayers = -5;
inline constexpr std::int32_t kAllLayers = -1;
// A direction of this length or less has none.
inline constexpr float kMinimumDirectionLength = 1.4e-45f;

// Which triggers a query sees; UseGlobal takes the physics settings' choice.
enum class QueryTriggerInteraction : std::int32_t
{
    UseGlobal = 0,
    Ignore = 1,
    Collide = 2,
};
// How two touching materials' values combine (the native module's scripting values).
enum class PhysicMaterialCombine : std::int32_t
{
    Average = 0,
    Multiply = 1,
    Minimum = 2,
    Maximum = 3,
};
// Mesh cooking flags; bit 0 inflates convex meshes.
enum class MeshColliderCookingOptions : std::int32_t
{
    None = 0,
    InflateConvexMesh = 1,
    CookForFasterSimulation = 2,
    EnableMeshCleaning = 4,
    WeldColocatedVertices = 8,
};

// The declared defaults of the query families.
scripting::Object* PhysicsDefaultMaxDistance();
scripting::Object* PhysicsDefaultRaycastLayers();
scripting::Object* PhysicsAllLayers();
scripting::Object* PhysicsDefaultInteraction();

struct PhysicMaterial : Object
{
    SCRIPTING_OBJECT(PhysicMaterial, Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.PhysicsModule/PhysicMaterial.members.inc"
};

// One hit of a query (44 bytes, written whole by the native side).
struct RaycastHit
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.PhysicsModule/RaycastHit.members.inc"
};
static_assert(sizeof(RaycastHit) == 44, "the native queries write 44-byte hits");

struct Collider : Component
{
    SCRIPTING_OBJECT(Collider, Component)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.PhysicsModule/Collider.members.inc"
};

struct BoxCollider : Collider
{
    SCRIPTING_OBJECT(BoxCollider, Collider)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.PhysicsModule/BoxCollider.members.inc"
};

struct SphereCollider : Collider
{
    SCRIPTING_OBJECT(SphereCollider, Collider)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.PhysicsModule/SphereCollider.members.inc"
};

struct WheelCollider : Collider
{
    SCRIPTING_OBJECT(WheelCollider, Collider)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.PhysicsModule/WheelCollider.members.inc"
};

struct CapsuleCollider : Collider
{
    SCRIPTING_OBJECT(CapsuleCollider, Collider)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.PhysicsModule/CapsuleCollider.members.inc"
};

struct MeshCollider : Collider
{
    SCRIPTING_OBJECT(MeshCollider, Collider)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.PhysicsModule/MeshCollider.members.inc"
};

struct Rigidbody : Component
{
    SCRIPTING_OBJECT(Rigidbody, Component)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.PhysicsModule/Rigidbody.members.inc"
};

// The static scene queries.
struct Physics : scripting::Object
{
    SCRIPTING_OBJECT(Physics, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.PhysicsModule/Physics.members.inc"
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
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::RaycastHit)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::QueryTriggerInteraction)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::PhysicMaterialCombine)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::MeshColliderCookingOptions)
