#pragma once
// The managed 2D physics module, "RazezAraruz.Physics2DModule.dll": the classes the engine's 2D
// components are wrapped in (Collider2D, BoxCollider2D, PolygonCollider2D, CompositeCollider2D,
// Rigidbody2D; engine objects without managed fields) and the records the native module fills for
// scripts: Collision2D (what a 2D collision message's handler receives) with its 64 inline
// ContactPoint2D, and ContactFilter2D (what the 2D queries take).
//
// The 2D queries (Physics2D) and the collider, body and material members cross to the native module
// through internal calls (Runtime/Export/Physics2D); RaycastHit2D is the 36-byte record those
// queries write, block-copied between the sides. It lives in the C++ namespace Queries2D with the
// Physics2D class, apart from the interface assembly's record of the same managed name.
//
// Collision2D: the native side makes one per delivery, seen from the receiving collider, and copies
// its 3620-byte record behind the header from m_Collider on: the other collider, the receiving one
// and their bodies as instance IDs (resolved when read), the other body's velocity minus the
// receiver's, enabled, the point count and the points, whose normals point from the other collider
// towards the receiving one.
//
// Linking: like the core module, an OBJECT library whose classes register from static initialisers
// (link the area's closure, `ManagedPhysics2DModule`).
//
// Threads: the main thread (script code).

#include <cstddef>
#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.Physics2DModule/Physics2DModuleManagedNames.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
inline constexpr const char* kPhysics2DModuleFileName = "RazezAraruz.Physics2DModule.dll";

struct PhysicsMaterial2D : Object
{
    SCRIPTING_OBJECT(PhysicsMaterial2D, Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Physics2DModule/PhysicsMaterial2D.members.inc"
};

struct Collider2D : Behaviour
{
    SCRIPTING_OBJECT(Collider2D, Behaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Physics2DModule/Collider2D.members.inc"
};

struct BoxCollider2D : Collider2D
{
    SCRIPTING_OBJECT(BoxCollider2D, Collider2D)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Physics2DModule/BoxCollider2D.members.inc"
};

struct PolygonCollider2D : Collider2D
{
    SCRIPTING_OBJECT(PolygonCollider2D, Collider2D)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Physics2DModule/PolygonCollider2D.members.inc"
};

struct CompositeCollider2D : Collider2D
{
    SCRIPTING_OBJECT(CompositeCollider2D, Collider2D)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Physics2DModule/CompositeCollider2D.members.inc"
};

struct Rigidbody2D : Component
{
    SCRIPTING_OBJECT(Rigidbody2D, Component)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Physics2DModule/Rigidbody2D.members.inc"
};

// One contact point of a 2D collision, as the receiving collider sees it.
struct ContactPoint2D
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Physics2DModule/ContactPoint2D.members.inc"
};
static_assert(sizeof(ContactPoint2D) == 56, "the native 2D module writes 56-byte contact points");

// The points a Collision2D carries inline.
struct CachedContactPoints2D
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Physics2DModule/CachedContactPoints2D.members.inc"
};
static_assert(sizeof(CachedContactPoints2D) == 64 * 56);

struct Collision2D : scripting::Object
{
    SCRIPTING_OBJECT(Collision2D, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Physics2DModule/Collision2D.members.inc"
};
// A managed class is not standard-layout (its header comes from the base), but its fields are laid
// out in order as for any single-inheritance class, which is what the record copy relies on.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(Collision2D, m_ReusedContacts) - offsetof(Collision2D, m_Collider) == 32);
static_assert(offsetof(Collision2D, m_LegacyContactArray) - offsetof(Collision2D, m_Collider) == 3616);
#pragma GCC diagnostic pop

struct ContactFilter2D
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Physics2DModule/ContactFilter2D.members.inc"
};
static_assert(sizeof(ContactFilter2D) == 28, "the native 2D queries read a 28-byte filter");

namespace Queries2D
{
// One hit of a 2D query (36 bytes, written whole by the native side).
struct RaycastHit2D
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Physics2DModule/RaycastHit2D.members.inc"
};
static_assert(sizeof(RaycastHit2D) == 36, "the native 2D queries write 36-byte hits");

// The static 2D scene queries.
struct Physics2D : scripting::Object
{
    SCRIPTING_OBJECT(Physics2D, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Physics2DModule/Physics2D.members.inc"
};
} // namespace Queries2D
} // namespace RazezAraruz

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ContactPoint2D)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::CachedContactPoints2D)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ContactFilter2D)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Queries2D::RaycastHit2D)
