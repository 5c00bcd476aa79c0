#pragma once
// The attributes that describe script classes and methods to the authoring tool: the menu entry that
// creates a data asset of a ScriptableObject class, and a method's entry in a component's context
// menu. Nothing in the player reads them beyond building them when a class's attributes are asked
// for (CoreModuleMonoBehaviour.cpp).

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
// Fields in this order: the menu path, the default file name, the place among the menu's entries.
struct CreateAssetMenuAttribute : scripting::Attribute
{
    SCRIPTING_OBJECT(CreateAssetMenuAttribute, scripting::Attribute)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleCreateAssetMenuAttribute.members.inc"
};

// The priority of a context-menu entry made without one.
inline constexpr std::int32_t kContextMenuDefaultPriority = 1000000;

// Fields in this order: the menu item's name, whether the method validates the item rather than
// running it, and its priority.
struct ContextMenu : scripting::Attribute
{
    SCRIPTING_OBJECT(ContextMenu, scripting::Attribute)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleContextMenu.members.inc"
};
} // namespace RazezAraruz
