#pragma once
// The managed names of the types the physics module's member tables name before their definitions
// (ScriptingRuntime/ManagedTypeName.h): the module's engine classes and its records. One line per
// type; forward declarations only. The enumerations the internal calls take are integer aliases
// here (Enums::, as the core module's), named as the managed enumerations.

#include "Managed/RazezAraruz.CoreModule/CoreModuleManagedNames.h"
#include "ScriptingRuntime/ManagedTypeName.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz
{
struct Collider;
struct Rigidbody;
struct ContactPoint;
struct Collision;
struct RaycastHit;
struct PhysicMaterial;
struct MeshCollider;
} // namespace RazezAraruz

namespace RazezAraruz::Enums
{
SCRIPTING_MANAGED_ENUM(QueryTriggerInteraction, std::int32_t)
SCRIPTING_MANAGED_ENUM(PhysicMaterialCombine, std::int32_t)
SCRIPTING_MANAGED_ENUM(MeshColliderCookingOptions, std::int32_t)
} // namespace RazezAraruz::Enums

#if !defined(SCRIPTING_NAMED_RazezAraruz__Collider)
#define SCRIPTING_NAMED_RazezAraruz__Collider
SCRIPTING_MANAGED_NAME(RazezAraruz::Collider, "RazezAraruz.Collider")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Rigidbody)
#define SCRIPTING_NAMED_RazezAraruz__Rigidbody
SCRIPTING_MANAGED_NAME(RazezAraruz::Rigidbody, "RazezAraruz.Rigidbody")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__ContactPoint)
#define SCRIPTING_NAMED_RazezAraruz__ContactPoint
SCRIPTING_MANAGED_NAME(RazezAraruz::ContactPoint, "RazezAraruz.ContactPoint")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Collision)
#define SCRIPTING_NAMED_RazezAraruz__Collision
SCRIPTING_MANAGED_NAME(RazezAraruz::Collision, "RazezAraruz.Collision")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__RaycastHit)
#define SCRIPTING_NAMED_RazezAraruz__RaycastHit
SCRIPTING_MANAGED_NAME(RazezAraruz::RaycastHit, "RazezAraruz.RaycastHit")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__PhysicMaterial)
#define SCRIPTING_NAMED_RazezAraruz__PhysicMaterial
SCRIPTING_MANAGED_NAME(RazezAraruz::PhysicMaterial, "RazezAraruz.PhysicMaterial")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__MeshCollider)
#define SCRIPTING_NAMED_RazezAraruz__MeshCollider
SCRIPTING_MANAGED_NAME(RazezAraruz::MeshCollider, "RazezAraruz.MeshCollider")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Enums__QueryTriggerInteraction)
#define SCRIPTING_NAMED_RazezAraruz__Enums__QueryTriggerInteraction
SCRIPTING_MANAGED_NAME(RazezAraruz::Enums::QueryTriggerInteraction, "RazezAraruz.QueryTriggerInteraction")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Enums__PhysicMaterialCombine)
#define SCRIPTING_NAMED_RazezAraruz__Enums__PhysicMaterialCombine
SCRIPTING_MANAGED_NAME(RazezAraruz::Enums::PhysicMaterialCombine, "RazezAraruz.PhysicMaterialCombine")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Enums__MeshColliderCookingOptions)
#define SCRIPTING_NAMED_RazezAraruz__Enums__MeshColliderCookingOptions
SCRIPTING_MANAGED_NAME(RazezAraruz::Enums::MeshColliderCookingOptions,
                       "RazezAraruz.MeshColliderCookingOptions")
#endif
