#pragma once
// The managed names of the types the 2D physics module's member tables name before their
// definitions (ScriptingRuntime/ManagedTypeName.h). One line per type; forward declarations only.

#include "Managed/RazezAraruz.CoreModule/CoreModuleManagedNames.h"
#include "ScriptingRuntime/ManagedTypeName.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz
{
struct Collider2D;
struct Rigidbody2D;
struct ContactPoint2D;
struct CachedContactPoints2D;
struct Collision2D;
} // namespace RazezAraruz

#if !defined(SCRIPTING_NAMED_RazezAraruz__Collider2D)
#define SCRIPTING_NAMED_RazezAraruz__Collider2D
SCRIPTING_MANAGED_NAME(RazezAraruz::Collider2D, "RazezAraruz.Collider2D")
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
