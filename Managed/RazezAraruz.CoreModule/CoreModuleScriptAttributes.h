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
    scripting::String* menuName;
    scripting::String* fileName;
    std::int32_t order;

    void Construct();
    // The menu path and file name given at once: class records carry constructor arguments only
    // (no named property arguments), so a class that states its menu entry uses this form.
    void Construct(scripting::String* menu, scripting::String* file);
    scripting::String* get_menuName() { return menuName; }
    void set_menuName(scripting::String* value) { menuName = value; }
    scripting::String* get_fileName() { return fileName; }
    void set_fileName(scripting::String* value) { fileName = value; }
    std::int32_t get_order() { return order; }
    void set_order(std::int32_t value) { order = value; }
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
