#pragma once
// RazezAraruz.Component and RazezAraruz.GameObject, with the frame record of the component fast path
// (the kinds their members take, PrimitiveType and SendMessageOptions, are in CoreModuleTypes.h).
// The members are thin callers of internal calls (CoreModuleGameObject.cpp); the generic
// GetComponent<T> calls its fast path inline.
//
// Threads: the main thread, as every scene-graph member.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/InternalCallSlot.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"
#include "ScriptingRuntime/RuntimeLayout.h"

namespace scripting
{
template <class T>
struct List;
} // namespace scripting

namespace RazezAraruz
{
// The generic GetComponent's frame record: the fast path is given the address one reference past
// `component` and stores its answer in the reference-sized slot just before it. A managed reference
// is 8 bytes here, so the slot is that wide on both sides.
struct ComponentFastPathSlot
{
    Component* component;
    void* onePointerFurther;

    // The address one reference past the slot's start, taken from the whole record.
    void* End() { return reinterpret_cast<unsigned char*>(this) + scripting::kReferenceSize; }
};
static_assert(offsetof(ComponentFastPathSlot, onePointerFurther) == scripting::kReferenceSize,
              "the slot ends where the passed address starts");

// The members call their internal calls (CoreModuleGameObject.cpp). A detached component has no game
// object: get_transform raises DurezException, get_gameObject answers null, and every member that
// goes through the game object raises NullReferenceException. The generic members are one shared
// body each, given the class of T.
struct Component : Object
{
    SCRIPTING_OBJECT(Component, Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleComponent.members.inc"

    // The generic GetComponent<T>: the fast path, its answer stored in a slot on this frame. A
    // missing T is a plain null: no exception, no cast, no allocation.
    Component* GetComponentFastPathOf(scripting::SystemType* type)
    {
        ComponentFastPathSlot slot{nullptr, nullptr};
        s_GetComponentFastPath(this, type, scripting::IntPtr{slot.End()});
        return slot.component;
    }
    template <class T>
    T* GetComponent()
    {
        return static_cast<T*>(GetComponentFastPathOf(TypeOfCached<T>()));
    }
    template <class T>
    T* GetComponentInChildren()
    {
        return static_cast<T*>(
            StrictCast(GetComponentInChildren(SystemTypeOf(T::ManagedClass()), false), T::ManagedClass()));
    }
    template <class T>
    T* GetComponentInParent()
    {
        return static_cast<T*>(
            StrictCast(GetComponentInParent(SystemTypeOf(T::ManagedClass())), T::ManagedClass()));
    }
    // The list forms fill the caller's list; the array forms answer a new T array.
    template <class T>
    void GetComponents(scripting::List<T*>* results)
    {
        GetComponentsForList(T::ManagedClass(), results);
    }
    template <class T>
    scripting::Array* GetComponents();
    template <class T>
    scripting::Array* GetComponentsInChildren(bool includeInactive);
    template <class T>
    scripting::Array* GetComponentsInChildren()
    {
        return GetComponentsInChildren<T>(false);
    }
    template <class T>
    void GetComponentsInChildren(bool includeInactive, scripting::List<T*>* results);
    template <class T>
    void GetComponentsInChildren(scripting::List<T*>* results)
    {
        GetComponentsInChildren<T>(false, results);
    }
    template <class T>
    void GetComponentsInParent(bool includeInactive, scripting::List<T*>* results);

    void GetComponentsForList(scripting::ClassRecord* klass, scripting::Object* results);
    // The component's game object; NullReferenceException when it has none.
    GameObject& OwnerOrThrow();
    static scripting::SystemType* SystemTypeOf(scripting::ClassRecord* klass);
    // The System.Type of T, kept after the first use: the class record holds it for the process
    // through a strong handle and objects never move, so a plain pointer to it stays valid.
    template <class T>
    static scripting::SystemType* TypeOfCached()
    {
        static constinit std::atomic<scripting::SystemType*> s_Type{nullptr};
        scripting::SystemType* type = s_Type.load(std::memory_order_relaxed);
        if (type == nullptr) [[unlikely]]
        {
            type = SystemTypeOf(T::ManagedClass());
            s_Type.store(type, std::memory_order_relaxed);
        }
        return type;
    }
    static Component* StrictCast(Component* component, scripting::ClassRecord* klass);
};

// The members call their internal calls (CoreModuleGameObject.cpp); a destroyed game object raises
// NullReferenceException from any instance member. The component queries pass the arguments of
// GetComponentsInternal as QueryComponents lists them; the generic members are one shared body each.
struct GameObject : Object
{
    SCRIPTING_OBJECT(GameObject, Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.members.inc"

    // The generic GetComponent<T>: the fast path, its answer stored in a slot on this frame. A
    // missing T is a plain null: no exception, no cast, no allocation.
    Component* GetComponentFastPathOf(scripting::SystemType* type)
    {
        ComponentFastPathSlot slot{nullptr, nullptr};
        s_GetComponentFastPath(this, type, scripting::IntPtr{slot.End()});
        return slot.component;
    }
    template <class T>
    T* GetComponent()
    {
        return static_cast<T*>(GetComponentFastPathOf(Component::TypeOfCached<T>()));
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive)
    {
        return static_cast<T*>(Component::StrictCast(
            GetComponentInChildren(Component::SystemTypeOf(T::ManagedClass()), includeInactive),
            T::ManagedClass()));
    }
    template <class T>
    T* GetComponentInChildren()
    {
        return GetComponentInChildren<T>(false);
    }
    template <class T>
    scripting::Array* GetComponents()
    {
        return QueryComponents(T::ManagedClass(), true, false, true, false, nullptr);
    }
    template <class T>
    void GetComponents(scripting::List<T*>* results)
    {
        QueryComponents(T::ManagedClass(), false, false, true, false, results);
    }
    template <class T>
    scripting::Array* GetComponentsInChildren(bool includeInactive)
    {
        return QueryComponents(T::ManagedClass(), true, true, includeInactive, false, nullptr);
    }
    template <class T>
    scripting::Array* GetComponentsInChildren()
    {
        return GetComponentsInChildren<T>(false);
    }
    template <class T>
    void GetComponentsInChildren(bool includeInactive, scripting::List<T*>* results)
    {
        QueryComponents(T::ManagedClass(), true, true, includeInactive, false, results);
    }
    template <class T>
    void GetComponentsInParent(bool includeInactive, scripting::List<T*>* results)
    {
        QueryComponents(T::ManagedClass(), true, true, includeInactive, true, results);
    }
    // AddComponent(type of T) when it is a T, else null (no exception).
    template <class T>
    T* AddComponent()
    {
        return static_cast<T*>(AddComponentOf(T::ManagedClass()));
    }

    // GetComponentsInternal of the class: with a result list, the list is filled and the answer is
    // null; otherwise the new array, strictly cast to T[] (typedArray) or Component[].
    scripting::Array* QueryComponents(scripting::ClassRecord* klass, bool typedArray, bool recursive,
                                      bool includeInactive, bool towardParents,
                                      scripting::Object* resultList);
    Component* AddComponentOf(scripting::ClassRecord* klass);
};

// Component's generic members that go through the game object.
template <class T>
scripting::Array* Component::GetComponents()
{
    return OwnerOrThrow().GetComponents<T>();
}
template <class T>
scripting::Array* Component::GetComponentsInChildren(bool includeInactive)
{
    return OwnerOrThrow().GetComponentsInChildren<T>(includeInactive);
}
template <class T>
void Component::GetComponentsInChildren(bool includeInactive, scripting::List<T*>* results)
{
    OwnerOrThrow().GetComponentsInChildren<T>(includeInactive, results);
}
template <class T>
void Component::GetComponentsInParent(bool includeInactive, scripting::List<T*>* results)
{
    OwnerOrThrow().GetComponentsInParent<T>(includeInactive, results);
}
} // namespace RazezAraruz
