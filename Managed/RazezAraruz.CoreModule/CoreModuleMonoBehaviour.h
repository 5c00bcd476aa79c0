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

    void Invoke(scripting::String* methodName, float time);
    // A repeat rate of 0 is a single call; one in (0, 0.00001] or below 0 raises DurezException.
    void InvokeRepeating(scripting::String* methodName, float time, float repeatRate);
    void CancelInvoke();
    void CancelInvoke(scripting::String* methodName);
    bool IsInvoking();
    bool IsInvoking(scripting::String* methodName);

    // A null or empty name, or a null enumerator or handle, raises NullReferenceException; a
    // receiver the engine does not take for a script behaviour raises ArgumentException. The
    // answer is the running coroutine's handle, or null when it ended at once or could not start.
    Coroutine* StartCoroutine(scripting::String* methodName);
    Coroutine* StartCoroutine(scripting::String* methodName, scripting::Object* value);
    Coroutine* StartCoroutine(scripting::IEnumerator* routine);
    Coroutine* StartCoroutine_Auto(scripting::IEnumerator* routine) { return StartCoroutine(routine); }
    void StopCoroutine(scripting::IEnumerator* routine);
    void StopCoroutine(Coroutine* routine);
    void StopCoroutine(scripting::String* methodName);
    void StopAllCoroutines();

    bool get_useGUILayout();
    void set_useGUILayout(bool value);
    scripting::String* GetScriptClassName();
    // Debug.Log of the message's text.
    static void print(scripting::Object* message);
};

// A script object that is not a component. Its constructor binds it to a new native object when it
// was made with `new` (a warning: CreateInstance is the way); CreateInstance makes the native object
// first (CoreModuleMonoBehaviour.cpp).
struct ScriptableObject : Object
{
    SCRIPTING_OBJECT(ScriptableObject, Object)
    // Runs RazezAraruz.Object's static initialisation first.
    void Construct();
    // Null for a null type.
    static ScriptableObject* CreateInstance(scripting::SystemType* type);
    // The class by name ("Namespace.Name", optionally ", Assembly"): an unknown name logs an error and
    // gives null.
    static ScriptableObject* CreateInstance(scripting::String* className);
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
