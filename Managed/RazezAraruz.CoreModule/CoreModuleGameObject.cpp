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
#include "Runtime/Definitions/GameObjectCalls.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace RazezAraruz
{
namespace detail
{
SCRIPTING_INTERNAL_CALL(g_GameObjectGetComponentFastPath, icall::GameObject::GetComponentFastPath,
                        void(GameObject*, scripting::SystemType*, void*));
} // namespace detail

namespace
{
using scripting::Array;
using scripting::String;
using scripting::SystemType;

// ---- GameObject ----
SCRIPTING_INTERNAL_CALL(g_CreatePrimitive, icall::GameObject::CreatePrimitive, GameObject*(PrimitiveType));
SCRIPTING_INTERNAL_CALL(g_GameObjectGetComponent, icall::GameObject::GetComponent,
                        Component*(GameObject*, SystemType*));
SCRIPTING_INTERNAL_CALL(g_GetComponentInChildren, icall::GameObject::GetComponentInChildren,
                        Component*(GameObject*, SystemType*, bool));
SCRIPTING_INTERNAL_CALL(g_GetComponentInParent, icall::GameObject::GetComponentInParent,
                        Component*(GameObject*, SystemType*));
SCRIPTING_INTERNAL_CALL(g_GetComponentsInternal, icall::GameObject::GetComponentsInternal,
                        Array*(GameObject*, SystemType*, bool, bool, bool, bool, scripting::Object*));
SCRIPTING_INTERNAL_CALL(g_AddComponentWithType, icall::GameObject::Internal_AddComponentWithType,
                        Component*(GameObject*, SystemType*));
SCRIPTING_INTERNAL_CALL(g_GameObjectGetTransform, icall::GameObject::get_transform, Transform*(GameObject*));
SCRIPTING_INTERNAL_CALL(g_GetLayer, icall::GameObject::get_layer, std::int32_t(GameObject*));
SCRIPTING_INTERNAL_CALL(g_SetLayer, icall::GameObject::set_layer, void(GameObject*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_SetActive, icall::GameObject::SetActive, void(GameObject*, bool));
SCRIPTING_INTERNAL_CALL(g_GetActiveSelf, icall::GameObject::get_activeSelf, bool(GameObject*));
SCRIPTING_INTERNAL_CALL(g_GetActiveInHierarchy, icall::GameObject::get_activeInHierarchy, bool(GameObject*));
SCRIPTING_INTERNAL_CALL(g_GetTag, icall::GameObject::get_tag, String*(GameObject*));
SCRIPTING_INTERNAL_CALL(g_SetTag, icall::GameObject::set_tag, void(GameObject*, String*));
SCRIPTING_INTERNAL_CALL(g_CompareTag, icall::GameObject::CompareTag, bool(GameObject*, String*));
SCRIPTING_INTERNAL_CALL(g_SendMessage, icall::GameObject::SendMessage,
                        void(GameObject*, String*, scripting::Object*, SendMessageOptions));
SCRIPTING_INTERNAL_CALL(g_InternalCreateGameObject, icall::GameObject::Internal_CreateGameObject,
                        void(GameObject*, String*));

// ---- Component ----

// ---- Behaviour ----

GameObject& OwnerOf(Component* component)
{
    return component->OwnerOrThrow();
}

// A query's array strictly cast to an array of the element class (null stays null).
Array* CastToArrayOf(Array* array, scripting::ClassRecord* elementClass)
{
    return static_cast<Array*>(
        scripting::ObjectCastChecked(array, scripting::ArrayClassOf(elementClass, 1), nullptr));
}
} // namespace

// ---- GameObject ----

void GameObject::Construct()
{
    g_InternalCreateGameObject(this, nullptr);
}
void GameObject::ConstructWithName(String* name)
{
    g_InternalCreateGameObject(this, name);
}
void GameObject::ConstructWithComponents(String* name, Array* componentTypes)
{
    g_InternalCreateGameObject(this, name);
    if (componentTypes == nullptr)
        scripting::RaiseNullReference();
    for (std::size_t i = 0; i < scripting::ArrayLength(componentTypes); ++i)
        AddComponent(static_cast<SystemType*>(scripting::ArrayGetReference(componentTypes, i)));
}
GameObject* GameObject::CreatePrimitive(PrimitiveType type)
{
    return g_CreatePrimitive(type);
}
Component* GameObject::GetComponent(SystemType* type)
{
    return g_GameObjectGetComponent(this, type);
}
Component* GameObject::GetComponentInChildren(SystemType* type)
{
    return g_GetComponentInChildren(this, type, false);
}
Component* GameObject::GetComponentInChildren(SystemType* type, bool includeInactive)
{
    return g_GetComponentInChildren(this, type, includeInactive);
}
Component* GameObject::GetComponentInParent(SystemType* type)
{
    return g_GetComponentInParent(this, type);
}
Array* GameObject::GetComponents(SystemType* type)
{
    return CastToArrayOf(g_GetComponentsInternal(this, type, false, false, true, false, nullptr),
                         Component::ManagedClass());
}
void GameObject::GetComponents(SystemType* type, scripting::Object* results)
{
    g_GetComponentsInternal(this, type, false, false, true, false, results);
}
Array* GameObject::GetComponentsInChildren(SystemType* type, bool includeInactive)
{
    return CastToArrayOf(g_GetComponentsInternal(this, type, false, true, includeInactive, false, nullptr),
                         Component::ManagedClass());
}
Array* GameObject::GetComponentsInParent(SystemType* type, bool includeInactive)
{
    return CastToArrayOf(g_GetComponentsInternal(this, type, false, true, includeInactive, true, nullptr),
                         Component::ManagedClass());
}
Array* GameObject::QueryComponents(scripting::ClassRecord* klass, bool typedArray, bool recursive,
                                   bool includeInactive, bool towardParents, scripting::Object* resultList)
{
    Array* found = g_GetComponentsInternal(this, Component::SystemTypeOf(klass), typedArray, recursive,
                                           includeInactive, towardParents, resultList);
    if (resultList != nullptr)
        return nullptr;
    return CastToArrayOf(found, typedArray ? klass : Component::ManagedClass());
}
Component* GameObject::AddComponent(SystemType* componentType)
{
    return g_AddComponentWithType(this, componentType);
}
Component* GameObject::AddComponentOf(scripting::ClassRecord* klass)
{
    return static_cast<Component*>(
        scripting::ObjectIsInstance(AddComponent(Component::SystemTypeOf(klass)), klass));
}
Transform* GameObject::get_transform()
{
    return g_GameObjectGetTransform(this);
}
std::int32_t GameObject::get_layer()
{
    return g_GetLayer(this);
}
void GameObject::set_layer(std::int32_t layer)
{
    g_SetLayer(this, layer);
}
void GameObject::SetActive(bool value)
{
    g_SetActive(this, value);
}
bool GameObject::get_activeSelf()
{
    return g_GetActiveSelf(this);
}
bool GameObject::get_activeInHierarchy()
{
    return g_GetActiveInHierarchy(this);
}
String* GameObject::get_tag()
{
    return g_GetTag(this);
}
void GameObject::set_tag(String* tag)
{
    g_SetTag(this, tag);
}
bool GameObject::CompareTag(String* tag)
{
    return g_CompareTag(this, tag);
}
void GameObject::SendMessage(String* methodName, scripting::Object* value, SendMessageOptions options)
{
    g_SendMessage(this, methodName, value, options);
}

// ---- Component ----

scripting::SystemType* Component::SystemTypeOf(scripting::ClassRecord* klass)
{
    return scripting::ClassGetSystemType(klass);
}
Component* Component::StrictCast(Component* component, scripting::ClassRecord* klass)
{
    return static_cast<Component*>(scripting::ObjectCastChecked(component, klass, nullptr));
}
GameObject& Component::OwnerOrThrow()
{
    GameObject* gameObject = RazezAraruz::Component::s_get_gameObject(this);
    if (gameObject == nullptr)
        scripting::RaiseNullReference();
    return *gameObject;
}
void Component::GetComponentsForList(scripting::ClassRecord* klass, scripting::Object* results)
{
    RazezAraruz::Component::s_GetComponentsForListInternal(this, SystemTypeOf(klass), results);
}
Component* Component::GetComponent(SystemType* type)
{
    return OwnerOf(this).GetComponent(type);
}
Component* Component::GetComponentInChildren(SystemType* type)
{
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
    builder.Value("RequireReceiver", 0);
    builder.Value("DontRequireReceiver", 1);
}

namespace RazezAraruz
{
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

SCRIPTING_CLASS(RazezAraruz::Behaviour, "RazezAraruz", "Behaviour", kCoreModuleFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleBehaviour.members.inc"
} SCRIPTING_CLASS(RazezAraruz::GameObject, "RazezAraruz", "GameObject", kCoreModuleFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
    builder.Constructor<&GameObject::Construct>();
    builder.Constructor<&GameObject::ConstructWithName>();
    builder.Constructor<&GameObject::ConstructWithComponents>();
    SCRIPTING_METHOD(CreatePrimitive);
    SCRIPTING_OVERLOAD(GetComponent, Component * (scripting::SystemType*));
    builder.Method<static_cast<Component* (GameObject::*)(scripting::SystemType*)>(
        &GameObject::GetComponentInChildren)>("GetComponentInChildren");
    builder.Method<static_cast<Component* (GameObject::*)(scripting::SystemType*, bool)>(
        &GameObject::GetComponentInChildren)>("GetComponentInChildren");
    SCRIPTING_METHOD(GetComponentInParent);
    builder.Method<static_cast<scripting::Array* (GameObject::*)(scripting::SystemType*)>(
        &GameObject::GetComponents)>("GetComponents");
    builder.Method<static_cast<void (GameObject::*)(scripting::SystemType*, scripting::Object*)>(
        &GameObject::GetComponents)>("GetComponents");
    builder.Method<static_cast<scripting::Array* (GameObject::*)(scripting::SystemType*, bool)>(
        &GameObject::GetComponentsInChildren)>("GetComponentsInChildren");
    builder.Method<static_cast<scripting::Array* (GameObject::*)(scripting::SystemType*, bool)>(
        &GameObject::GetComponentsInParent)>("GetComponentsInParent");
    SCRIPTING_OVERLOAD(AddComponent, Component * (scripting::SystemType*));
    SCRIPTING_METHOD(get_transform);
    SCRIPTING_METHOD(get_gameObject);
    SCRIPTING_METHOD(get_layer);
    SCRIPTING_METHOD(set_layer);
    SCRIPTING_METHOD(SetActive);
    SCRIPTING_METHOD(get_activeSelf);
    SCRIPTING_METHOD(get_activeInHierarchy);
    SCRIPTING_METHOD(get_tag);
    SCRIPTING_METHOD(set_tag);
    SCRIPTING_METHOD(CompareTag);
    SCRIPTING_METHOD(SendMessage);
}
