/*
 * Ties C++ types of the 2D physics module to the managed names under which member tables refer to
 * them, before the types are complete. Each type is first forward declared and then given its name
 * by SCRIPTING_MANAGED_NAME, in that order, since the macro's argument has to be a known type. A
 * guard macro per type keeps a name from being given twice when another header names the same type
 * under the same guard. Physics2DModule.h includes this ahead of its own definitions, so its
 * member tables can mention a class that is defined further down.
 */
#pragma once
// The managed names of the types the 2D physics module's member tables name before their
// definitions (ScriptingRuntime/ManagedTypeName.h). One line per type; forward declarations only.

#include "Managed/RazezAraruz.CoreModule/CoreModuleManagedNames.h"
#include "ScriptingRuntime/ManagedTypeName.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz
{
// Pointers and names need no more than these incomplete types; their layouts come with the
// definitions in Physics2DModule.h.
struct Collider2D;
struct BoxCollider2D;
struct Rigidbody2D;
struct ContactPoint2D;
struct CachedContactPoints2D;
struct Collision2D;
struct ContactFilter2D;
struct PhysicsMaterial2D;
struct PolygonCollider2D;
struct CompositeCollider2D;
namespace Queries2D
{
// Has to be declared in the same namespace as its definition, or the name below would attach to a
// different type.
struct RaycastHit2D;
}
} // namespace RazezAraruz

#if !defined(SCRIPTING_NAMED_RazezAraruz__Collider2D)
#define SCRIPTING_NAMED_RazezAraruz__Collider2D
// The guard spells the qualified C++ name with double underscores for the scope marks. A new type
// needs its forward declaration, its own guard and this line.
SCRIPTING_MANAGED_NAME(RazezAraruz::Collider2D, "RazezAraruz.Collider2D")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__BoxCollider2D)
#define SCRIPTING_NAMED_RazezAraruz__BoxCollider2D
SCRIPTING_MANAGED_NAME(RazezAraruz::BoxCollider2D, "RazezAraruz.BoxCollider2D")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Rigidbody2D)
#define SCRIPTING_NAMED_RazezAraruz__Rigidbody2D
SCRIPTING_MANAGED_NAME(RazezAraruz::Rigidbody2D, "RazezAraruz.Rigidbody2D")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__ContactPoint2D)
#define SCRIPTING_NAMED_RazezAraruz__ContactPoint2D
SCRIPTING_MANAGED_NAME(RazezAraruz::ContactPoint2D, "RazezAraruz.ContactPoint2D")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__CachedContactPoints2D)
#define SCRIPTING_NAMED_RazezAraruz__CachedContactPoints2D
SCRIPTING_MANAGED_NAME(RazezAraruz::CachedContactPoints2D, "RazezAraruz.CachedContactPoints2D")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Collision2D)
#define SCRIPTING_NAMED_RazezAraruz__Collision2D
SCRIPTING_MANAGED_NAME(RazezAraruz::Collision2D, "RazezAraruz.Collision2D")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__ContactFilter2D)
#define SCRIPTING_NAMED_RazezAraruz__ContactFilter2D
SCRIPTING_MANAGED_NAME(RazezAraruz::ContactFilter2D, "RazezAraruz.ContactFilter2D")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__PhysicsMaterial2D)
#define SCRIPTING_NAMED_RazezAraruz__PhysicsMaterial2D
SCRIPTING_MANAGED_NAME(RazezAraruz::PhysicsMaterial2D, "RazezAraruz.PhysicsMaterial2D")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__PolygonCollider2D)
#define SCRIPTING_NAMED_RazezAraruz__PolygonCollider2D
SCRIPTING_MANAGED_NAME(RazezAraruz::PolygonCollider2D, "RazezAraruz.PolygonCollider2D")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__CompositeCollider2D)
#define SCRIPTING_NAMED_RazezAraruz__CompositeCollider2D
SCRIPTING_MANAGED_NAME(RazezAraruz::CompositeCollider2D, "RazezAraruz.CompositeCollider2D")
#endif
// The 2D module's hit record; the interface assembly has a record of the same managed name and
// another layout, so this one lives in its own C++ namespace.
#if !defined(SCRIPTING_NAMED_RazezAraruz__Queries2D__RaycastHit2D)
#define SCRIPTING_NAMED_RazezAraruz__Queries2D__RaycastHit2D
SCRIPTING_MANAGED_NAME(RazezAraruz::Queries2D::RaycastHit2D, "RazezAraruz.RaycastHit2D")
#endif
