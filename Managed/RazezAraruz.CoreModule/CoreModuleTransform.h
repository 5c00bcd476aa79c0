#pragma once
// RazezAraruz.Transform and its child enumerator (the class nested in Transform as "Enumerator"). The
// members call their internal calls (CoreModuleTransform.cpp); Space is in CoreModuleTypes.h and the
// value types the members take are in CoreModuleVectors.h. The enumerator walks the children by index
// through get_childCount and GetChild, reading the count on every step, so children added or removed
// during the walk change it.
//
// Threads: the main thread, as every transform member.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace scripting
{
struct IEnumerator;
} // namespace scripting

namespace RazezAraruz
{
// The members call their internal calls (CoreModuleTransform.cpp); a destroyed transform raises
// NullReferenceException from any of them. The Euler and direction properties, Rotate, Translate,
// Find and the child enumerator (CoreModuleTransform.h) are computed here over those calls.
struct Transform : Component
{
    SCRIPTING_OBJECT(Transform, Component)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.members.inc"
};

// The warning of Transform.set_parent on a rect transform (logged with the transform as context).
inline constexpr const char* kRectTransformParentWarning =
    "The parent of a RectTransform was set through the parent property, which keeps its world "
    "placement; SetParent(parent, false) keeps its local placement instead.";

struct TransformEnumerator : scripting::Object
{
    SCRIPTING_OBJECT(TransformEnumerator, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransformEnumerator.members.inc"
};
} // namespace RazezAraruz
