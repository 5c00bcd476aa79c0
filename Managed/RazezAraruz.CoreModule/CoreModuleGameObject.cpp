// RazezAraruz.GameObject, Component and Behaviour: every member is a thin caller of its internal call
// (or of another member); the receiver checks are the native side's. The PrimitiveType and
// SendMessageOptions enums register here too.

#include <cstddef>
#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleManagedNames.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace RazezAraruz
{
namespace
{
using scripting::Array;
using scripting::String;
using scripting::SystemType;

// ---- GameObject ----

// ---- Component ----

// ---- Behaviour ----

GameObject& OwnerOf(Component* component)
{
    // The Component forwarders below come through here, so a component with no game object raises
    // NullReferenceException before the forwarded call starts.
    return component->OwnerOrThrow();
}

// A query's array strictly cast to an array of the element class (null stays null).
Array* CastToArrayOf(Array* array, scripting::ClassRecord* elementClass)
{
    // The 1 is the array rank: with Component as the element class, the target of the cast is
    // Component[].
    return static_cast<Array*>(
        scripting::ObjectCastChecked(array, scripting::ArrayClassOf(elementClass, 1), nullptr));
}
} // namespace

// ---- GameObject ----

void GameObject::Construct()
{
    // Shares the internal call of the named forms and passes a null name.
    RazezAraruz::GameObject::s_Internal_CreateGameObject(this, nullptr);
}
void GameObject::ConstructWithName(String* name)
{
    RazezAraruz::GameObject::s_Internal_CreateGameObject(this, name);
}
void GameObject::ConstructWithComponents(String* name, Array* componentTypes)
{
    // The game object has to exist before AddComponent can run on it. A null array therefore
    // raises NullReferenceException after the creation call, while an empty array simply adds
    // nothing.
    RazezAraruz::GameObject::s_Internal_CreateGameObject(this, name);
    if (componentTypes == nullptr)
        scripting::RaiseNullReference();
    // Types are added in array order, and each element is handed to AddComponent as it stands,
    // with no null test here.
    for (std::size_t i = 0; i < scripting::ArrayLength(componentTypes); ++i)
        AddComponent(static_cast<SystemType*>(scripting::ArrayGetReference(componentTypes, i)));
}
Component* GameObject::GetComponentInChildren(SystemType* type)
{
    // The false is includeInactive, the same default that the generic form without arguments uses.
    return RazezAraruz::GameObject::s_GetComponentInChildren(this, type, false);
}
Array* GameObject::GetComponents(SystemType* type)
{
    // After the type come typedArray false, recursive false, includeInactive true, towardParents
    // false and no result list. As typedArray is false, the answer is cast to Component[] whatever
    // type was asked for.
    return CastToArrayOf(
        RazezAraruz::GameObject::s_GetComponentsInternal(this, type, false, false, true, false, nullptr),
        Component::ManagedClass());
}
void GameObject::GetComponents(SystemType* type, scripting::Object* results)
{
    // The same query as the array form, but the answers go into the caller's list, so the returned
    // value is dropped.
    RazezAraruz::GameObject::s_GetComponentsInternal(this, type, false, false, true, false, results);
}
Array* GameObject::GetComponentsInChildren(SystemType* type, bool includeInactive)
{
    // Recursive is true here, and the caller decides about inactive objects; towardParents stays
    // false, so the search goes down the hierarchy.
    return CastToArrayOf(RazezAraruz::GameObject::s_GetComponentsInternal(this, type, false, true,
                                                                          includeInactive, false, nullptr),
                         Component::ManagedClass());
}
Array* GameObject::GetComponentsInParent(SystemType* type, bool includeInactive)
{
    // Differs from the children query in one argument: towardParents is true, which turns the
    // recursive search upwards.
    return CastToArrayOf(RazezAraruz::GameObject::s_GetComponentsInternal(this, type, false, true,
                                                                          includeInactive, true, nullptr),
                         Component::ManagedClass());
}
Array* GameObject::QueryComponents(scripting::ClassRecord* klass, bool typedArray, bool recursive,
                                   bool includeInactive, bool towardParents, scripting::Object* resultList)
{
    // Shared body of the generic queries. GetComponents<T>() arrives with typedArray true,
    // recursive false, includeInactive true, towardParents false and no list; its list form passes
    // typedArray false and the list.
    Array* found = RazezAraruz::GameObject::s_GetComponentsInternal(this, Component::SystemTypeOf(klass),
                                                                    typedArray, recursive, includeInactive,
                                                                    towardParents, resultList);
    // With a list the results are already in it, so there is no array to cast.
    if (resultList != nullptr)
        return nullptr;
    // The element class has to agree with the typedArray flag sent above: true gives an array of
    // klass, false gives Component[].
    return CastToArrayOf(found, typedArray ? klass : Component::ManagedClass());
}
Component* GameObject::AddComponentOf(scripting::ClassRecord* klass)
{
    // The instance test answers null on a mismatch instead of raising, which is what lets
    // AddComponent<T> cast the pointer statically afterwards.
    return static_cast<Component*>(
        scripting::ObjectIsInstance(AddComponent(Component::SystemTypeOf(klass)), klass));
}

// ---- Component ----

scripting::SystemType* Component::SystemTypeOf(scripting::ClassRecord* klass)
{
    // TypeOfCached keeps this answer per T; the other generic forms ask again on each call.
    return scripting::ClassGetSystemType(klass);
}
Component* Component::StrictCast(Component* component, scripting::ClassRecord* klass)
{
    // The generic child and parent lookups rely on this check before their static_cast to T*. The
    // fast path of GetComponent<T> does not pass through it.
    return static_cast<Component*>(scripting::ObjectCastChecked(component, klass, nullptr));
}
GameObject& Component::OwnerOrThrow()
{
    GameObject* gameObject = RazezAraruz::Component::s_get_gameObject(this);
    // The null test must come before the dereference below, since callers receive a reference and
    // cannot test it themselves.
    if (gameObject == nullptr)
        scripting::RaiseNullReference();
    return *gameObject;
}
void Component::GetComponentsForList(scripting::ClassRecord* klass, scripting::Object* results)
{
    // Passes the component itself to its own internal call, so OwnerOrThrow plays no part in this
    // list form, unlike in the array forms.
    RazezAraruz::Component::s_GetComponentsForListInternal(this, SystemTypeOf(klass), results);
}
Component* Component::GetComponent(SystemType* type)
{
    // Goes through the game object, whereas the generic GetComponent<T> calls the component's own
    // fast path directly.
    return OwnerOf(this).GetComponent(type);
}
Component* Component::GetComponentInChildren(SystemType* type)
{
    // Spells out includeInactive as false, matching GameObject's overload that takes just a type.
    return OwnerOf(this).GetComponentInChildren(type, false);
}
Component* Component::GetComponentInChildren(SystemType* type, bool includeInactive)
{
    return OwnerOf(this).GetComponentInChildren(type, includeInactive);
}
Component* Component::GetComponentInParent(SystemType* type)
{
    return OwnerOf(this).GetComponentInParent(type);
}
Array* Component::GetComponents(SystemType* type)
{
    // Inherits the choices of the GameObject query: inactive components are included and the array
    // is a Component[].
    return OwnerOf(this).GetComponents(type);
}
Array* Component::GetComponentsInChildren(SystemType* type, bool includeInactive)
{
    return OwnerOf(this).GetComponentsInChildren(type, includeInactive);
}
Array* Component::GetComponentsInParent(SystemType* type, bool includeInactive)
{
    return OwnerOf(this).GetComponentsInParent(type, includeInactive);
}
String* Component::get_tag()
{
    return OwnerOf(this).get_tag();
}
void Component::set_tag(String* tag)
{
    // The tag is kept by the game object, so setting it through one component changes what its
    // sibling components read.
    OwnerOf(this).set_tag(tag);
}
bool Component::CompareTag(String* tag)
{
    return OwnerOf(this).CompareTag(tag);
}
void Component::SendMessage(String* methodName, scripting::Object* value, SendMessageOptions options)
{
    OwnerOf(this).SendMessage(methodName, value, options);
}

// ---- Behaviour ----

} // namespace RazezAraruz

using namespace RazezAraruz;

SCRIPTING_VALUE_TYPE(RazezAraruz::PrimitiveType, "RazezAraruz", "PrimitiveType", kCoreModuleFileName)
{
    // Sphere is 0, so a zeroed PrimitiveType reads as Sphere.
    builder.Value("Sphere", 0);
    builder.Value("Capsule", 1);
    builder.Value("Cylinder", 2);
    builder.Value("Cube", 3);
    builder.Value("Plane", 4);
    builder.Value("Quad", 5);
}
SCRIPTING_VALUE_TYPE(RazezAraruz::SendMessageOptions, "RazezAraruz", "SendMessageOptions",
                     kCoreModuleFileName)
{
    // RequireReceiver is 0, so zeroed options mean that a receiver is required.
    builder.Value("RequireReceiver", 0);
    builder.Value("DontRequireReceiver", 1);
}

namespace RazezAraruz
{
// The macro names the class whose bodies the next include defines, so the two must be changed
// together. The list is included inside the namespace because the class name is given unqualified.
#define SCRIPTING_MEMBERS_DEFINE Component
#include "Managed/RazezAraruz.CoreModule/CoreModuleComponent.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::Component, "RazezAraruz", "Component", kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleComponent.members.inc"
}
namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE Behaviour
#include "Managed/RazezAraruz.CoreModule/CoreModuleBehaviour.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::Behaviour, "RazezAraruz", "Behaviour", kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleBehaviour.members.inc"
}

namespace RazezAraruz
{
// Bodies of GameObject's members.
auto GameObject::get_gameObject() -> GameObject*
{
    return this;
}

#define SCRIPTING_MEMBERS_DEFINE GameObject
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::GameObject, "RazezAraruz", "GameObject", kCoreModuleFileName)
{
    // GameObject is sealed, while Component and Behaviour set no flags in their blocks and stay
    // open as base classes.
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.members.inc"
}
