#pragma once
// RazezAraruz.Behaviour, RazezAraruz.MonoBehaviour (the base of script behaviours) and
// RazezAraruz.ScriptableObject. Behaviour's members are in CoreModuleGameObject.cpp, the others' in
// CoreModuleMonoBehaviour.cpp; the values they take are in CoreModuleObject.h.
//
// Threads: the main thread, as every engine-object member.

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace scripting
{
struct IEnumerator;
} // namespace scripting

namespace RazezAraruz
{
struct Behaviour : Component
{
    SCRIPTING_OBJECT(Behaviour, Component)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleBehaviour.members.inc"
};

// The base of script behaviours. Its members check their arguments here and call their internal
// calls (CoreModuleMonoBehaviour.cpp): coroutines by method name, by enumerator and by handle, the Invoke
// family (delayed and repeated calls of methods by name) and the use-GUI-layout switch.
struct MonoBehaviour : Behaviour
{
    SCRIPTING_OBJECT(MonoBehaviour, Behaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.members.inc"
};

// A script object that is not a component. Its constructor binds it to a new native object when it
// was made with `new` (a warning: CreateInstance is the way); CreateInstance makes the native object
// first (CoreModuleMonoBehaviour.cpp).
struct ScriptableObject : Object
{
    SCRIPTING_OBJECT(ScriptableObject, Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleScriptableObject.members.inc"
    // The generic form: the new object strictly cast to T (InvalidCastException naming both types).
    template <class T>
    static T* CreateInstance()
    {
        return static_cast<T*>(
            CastChecked(CreateInstance(Component::SystemTypeOf(T::ManagedClass())), T::ManagedClass()));
    }
    static void CreateScriptableObject(ScriptableObject* self);
    static ScriptableObject* CreateScriptableObjectInstanceFromType(scripting::SystemType* type);
};
} // namespace RazezAraruz
