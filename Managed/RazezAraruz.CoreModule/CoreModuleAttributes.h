#pragma once
// The core module's component attributes and the attribute queries the engine makes through
// AttributeHelperEngine.
//
// Attributes here are classes a script class lists (ClassBuilder::Attribute); the runtime makes an
// instance through the attribute class's parameterless constructor whenever they are read. An
// attribute that names something (the components required, an order) is therefore a class of its
// own per use, derived from the attribute below, whose constructor states it:
//
//     struct RequiresRigidbody : RazezAraruz::RequireComponent
//     {
//         SCRIPTING_OBJECT(RequiresRigidbody, RazezAraruz::RequireComponent)
//         void Construct() {
//         SetRequired(scripting::ClassGetSystemType(RazezAraruz::Rigidbody::ManagedClass())); }
//     };
//     SCRIPTING_CLASS(RequiresRigidbody, "Game", "RequiresRigidbody", "Game.dll")
//     {
//         builder.Constructor<&RequiresRigidbody::Construct>();
//     }
//
// Threads: any attached thread; the queries allocate managed memory.

#include <cstdint>

#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/ObjectTypes.h"
#include "ScriptingRuntime/Registration.h"

namespace RazezAraruz
{
// RequireComponent: up to three component types the script behaviour needs on its game object;
// adding the behaviour adds them first. Inherited by derived script classes.
struct RequireComponent : scripting::Attribute
{
    SCRIPTING_OBJECT(RequireComponent, scripting::Attribute)
    scripting::SystemType* m_Type0;
    scripting::SystemType* m_Type1;
    scripting::SystemType* m_Type2;

    void SetRequired(scripting::SystemType* type0, scripting::SystemType* type1 = nullptr,
                     scripting::SystemType* type2 = nullptr)
    {
        m_Type0 = type0;
        m_Type1 = type1;
        m_Type2 = type2;
    }
};

// DisallowMultipleComponent: a game object holds at most one behaviour of the class that carries it
// (derived classes included).
struct DisallowMultipleComponent : scripting::Attribute
{
    SCRIPTING_OBJECT(DisallowMultipleComponent, scripting::Attribute)
};

// DefaultExecutionOrder: the script class's place in the update order when the project's execution
// order table gives it none (0). Smaller runs first.
struct DefaultExecutionOrder : scripting::Attribute
{
    SCRIPTING_OBJECT(DefaultExecutionOrder, scripting::Attribute)
    std::int32_t m_Order;

    void SetOrder(std::int32_t order) { m_Order = order; }
};

// The engine's attribute queries (the AttributeHelperEngine entry points). A null type raises
// ArgumentNullException.
struct AttributeHelperEngine : scripting::Object
{
    SCRIPTING_OBJECT(AttributeHelperEngine, scripting::Object)

    // No script is an editor script in the player.
    static bool CheckIsEditorScript(scripting::SystemType* type);
    // The order of the nearest DefaultExecutionOrder of the class or its bases, else 0.
    static std::int32_t GetDefaultExecutionOrderFor(scripting::SystemType* type);
    // The class itself or the nearest base declaring DisallowMultipleComponent, or null.
    static scripting::SystemType* GetParentTypeDisallowingMultipleInclusion(scripting::SystemType* type);
    // The types every RequireComponent of the class and its bases names (the class's own first, each
    // attribute's types in order, nulls left out), or null when there are none.
    static scripting::Array* GetRequiredComponents(scripting::SystemType* type);
};
} // namespace RazezAraruz
