#pragma once
// The core module's attribute classes, the attribute queries the engine makes through
// AttributeHelperEngine, and EngineStack<T>.
//
// Attributes are listed on a class, field or method record (ClassBuilder::Attribute,
// scripting::AddAttribute) with the arguments of one of their constructors; a class's in its
// registration, a member's by its table row:
//
//     builder.Attribute<RazezAraruz::RequiresComponents>(RazezAraruz::Rigidbody::ManagedClass());
//     builder.Attribute<RazezAraruz::DefaultExecutionOrder>(-5);
//     MEMBER_FIELD_WITH(m_Speed, float, scripting::kFieldPrivate,
//                       scripting::AddAttribute<RazezAraruz::FormerlySerializedAsAttribute>, "m_OldSpeed")
//
// The runtime makes a new instance through that constructor whenever reflection reads them; the
// constructors below are all that runs. A class derived from an attribute whose parameterless
// constructor states its values (SetRequired, SetOrder) works as well.
//
// Apart from the four rules AttributeHelperEngine reads (required components, one per object, runs in
// edit mode, default execution order), no attribute changes behaviour in the player.
//
// Threads: any attached thread; the queries allocate managed memory.

#include <cstdint>

#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectStack.h"
#include "ScriptingRuntime/ObjectTypes.h"
#include "ScriptingRuntime/Registration.h"

namespace RazezAraruz
{
// ---- Class markers ----

// Looked up by name by the native engine in its table of core managed classes.
struct ExcludeFromObjectFactoryAttribute : scripting::Attribute
{
    SCRIPTING_OBJECT(ExcludeFromObjectFactoryAttribute, scripting::Attribute)
};
struct ExcludeFromPresetAttribute : scripting::Attribute
{
    SCRIPTING_OBJECT(ExcludeFromPresetAttribute, scripting::Attribute)
};
// Carried by behaviour classes of the engine's managed packages (interface components, GUI skins).
struct PackageBehaviourAttribute : scripting::Attribute
{
    SCRIPTING_OBJECT(PackageBehaviourAttribute, scripting::Attribute)
};

// ---- Method attributes ----

// The rules a type-driven method follows for the type of its result, by value; the stored rule is
// the value's name (TypeRuleAttribute's text form).
enum class TypeRule : std::int32_t
{
    FirstArgumentType = 0,
    SecondArgumentType = 1,
    TypeNamedByFirstArgument = 2,
    ArrayOfTypeNamedByFirstArgument = 3,
};
// The name of the value, or null for a value without one.
const char* TypeRuleName(TypeRule rule);

struct TypeRuleAttribute : scripting::Attribute
{
    SCRIPTING_OBJECT(TypeRuleAttribute, scripting::Attribute)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypeRuleAttribute.members.inc"
};

// Marks a static method native code calls back; the type is not kept.
struct NativeCallbackAttribute : scripting::Attribute
{
    SCRIPTING_OBJECT(NativeCallbackAttribute, scripting::Attribute)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleNativeCallbackAttribute.members.inc"
};

// ---- Class attributes with data ----

// The component's menu path (such as "Event/Event System") and its place in the menu.
struct ComponentMenuAttribute : scripting::Attribute
{
    SCRIPTING_OBJECT(ComponentMenuAttribute, scripting::Attribute)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleComponentMenuAttribute.members.inc"
};

// ---- Field attributes ----

// The base of the attributes that describe how a field is shown.
struct PropertyAttribute : scripting::Attribute
{
    SCRIPTING_OBJECT(PropertyAttribute, scripting::Attribute)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModulePropertyAttribute.members.inc"
};

inline constexpr float kColorFieldMinBrightness = 0.0f;
inline constexpr float kColorFieldMaxBrightness = 8.0f;
inline constexpr float kColorFieldMinExposureValue = 0.125f;
inline constexpr float kColorFieldMaxExposureValue = 3.0f;

struct ColorFieldAttribute : PropertyAttribute
{
    SCRIPTING_OBJECT(ColorFieldAttribute, PropertyAttribute)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleColorFieldAttribute.members.inc"
};

struct FieldRangeAttribute : PropertyAttribute
{
    SCRIPTING_OBJECT(FieldRangeAttribute, PropertyAttribute)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleFieldRangeAttribute.members.inc"
};

inline constexpr float kFieldSpacingDefaultHeight = 8.0f;

struct FieldSpacingAttribute : PropertyAttribute
{
    SCRIPTING_OBJECT(FieldSpacingAttribute, PropertyAttribute)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleFieldSpacingAttribute.members.inc"
};

struct FieldHeaderAttribute : PropertyAttribute
{
    SCRIPTING_OBJECT(FieldHeaderAttribute, PropertyAttribute)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleFieldHeaderAttribute.members.inc"
};

// Looked up by name by the native engine: a private field it serializes.
struct SerializeField : scripting::Attribute
{
    SCRIPTING_OBJECT(SerializeField, scripting::Attribute)
};

// A serialized field that is not shown (no data).
struct HideInInspector : scripting::Attribute
{
    SCRIPTING_OBJECT(HideInInspector, scripting::Attribute)
};

// RazezAraruz.Serialization: the name under which older data stored the field. Looked up by name by
// the native engine.
struct FormerlySerializedAsAttribute : scripting::Attribute
{
    SCRIPTING_OBJECT(FormerlySerializedAsAttribute, scripting::Attribute)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleFormerlySerializedAsAttribute.members.inc"
};

// ---- The rules the engine reads (AttributeHelperEngine) ----

// RequiresComponents: up to three component types the script behaviour needs on its game object;
// adding the behaviour adds them first. Types not given stay null.
struct RequiresComponents : scripting::Attribute
{
    SCRIPTING_OBJECT(RequiresComponents, scripting::Attribute)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleRequiresComponents.members.inc"

    void SetRequired(scripting::SystemType* type0, scripting::SystemType* type1 = nullptr,
                     scripting::SystemType* type2 = nullptr)
    {
        m_RequiredType0 = type0;
        m_RequiredType1 = type1;
        m_RequiredType2 = type2;
    }
};

// SingleComponentPerObject: a game object holds at most one behaviour of the class that carries it
// (derived classes included).
struct SingleComponentPerObject : scripting::Attribute
{
    SCRIPTING_OBJECT(SingleComponentPerObject, scripting::Attribute)
};

// RunsInEditMode: the behaviour also runs while the scene is edited (nothing in the player asks).
struct RunsInEditMode : scripting::Attribute
{
    SCRIPTING_OBJECT(RunsInEditMode, scripting::Attribute)
};

// DefaultExecutionOrder: the script class's place in the update order when the project's execution
// order table gives it none. Smaller runs first.
struct DefaultExecutionOrder : scripting::Attribute
{
    SCRIPTING_OBJECT(DefaultExecutionOrder, scripting::Attribute)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleDefaultExecutionOrder.members.inc"

    void SetOrder(std::int32_t order)
    {
        m_Order = order;
    }
};

// The engine's attribute queries, invoked by name with a script class. The walks go from the class
// through its bases and stop before MonoBehaviour, whose own attributes never count; each class's
// own attributes are read, not inherited ones, except for the execution order.
struct AttributeHelperEngine : scripting::Object
{
    SCRIPTING_OBJECT(AttributeHelperEngine, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributeHelperEngine.members.inc"
};

// ---- EngineStack<T> ----

// The open definition "RazezAraruz.EngineStack`1".
struct EngineStackDefinition : scripting::ObjectStack
{
    SCRIPTING_OBJECT(EngineStackDefinition, scripting::ObjectStack)
};

// A stack of the core that derives from the class library's non-generic stack and adds nothing: its
// constructor is the stack's own (16 slots, empty). The immediate-mode GUI makes its stacks from it.
template <class T>
struct EngineStack : scripting::ObjectStack
{
    SCRIPTING_GENERIC_INSTANCE(EngineStack, scripting::ObjectStack, EngineStackDefinition)

    static EngineStack* New()
    {
        scripting::Exception* exception = nullptr;
        auto* stack = static_cast<EngineStack*>(scripting::ObjectNewConstructed(ManagedClass(), &exception));
        if (exception != nullptr)
            scripting::Raise(exception);
        if (stack == nullptr)
            scripting::Raise(
                scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
        return stack;
    }

    static void Describe(scripting::ClassBuilder<EngineStack>& builder)
    {
        builder.GenericArguments({scripting::collections::ElementClassOf<T>()});
    }
};

// The image name of the definition, for the instances' records.
const char* EngineStackImageFileName();

template <class T>
scripting::ClassRecord* EngineStack<T>::ManagedClass()
{
    static scripting::ClassRecord* const record = scripting::ClassBuilder<EngineStack>::RegisterObjectClass(
        "RazezAraruz", "EngineStack`1", EngineStackImageFileName(), nullptr, scripting::ClassKind::kClass,
        &scripting::ClassBuilder<EngineStack>::template DescribeThunk<&EngineStack::Describe>);
    return record;
}
} // namespace RazezAraruz

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::TypeRule)
