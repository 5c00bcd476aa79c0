#pragma once
// The managed names of the types the physics module's member tables name before their definitions
// (ScriptingRuntime/ManagedTypeName.h): the module's engine classes and its records. One line per
// type; forward declarations only.

#include "Managed/RazezAraruz.CoreModule/CoreModuleManagedNames.h"
#include "ScriptingRuntime/ManagedTypeName.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz
{
struct Collider;
struct Rigidbody;
struct ContactPoint;
struct Collision;
} // namespace RazezAraruz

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
