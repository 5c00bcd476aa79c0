// Internal calls of RazezAraruz.MonoBehaviour. Instance members check their receiver, the static ones
// their first argument, before any string is converted; method names reach the engine as text, or as
// null for a null managed string (the engine's name rules decide what a null name matches). The rest
// is the engine's: coroutine starts and stops log their failures, nothing here raises past the checks.

#include "Runtime/Export/MonoBehaviourIcalls.h"

#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingHelpers.h"
#include "Runtime/Scripting/ScriptingApi.h"

MonoBehaviour& ScriptBehaviourOrThrow(ScriptingObjectPtr wrapper)
{
    Object* native = EngineObjectReceiverOrThrow(wrapper);
    if (!IsObjectMonoBehaviour(native)) [[unlikely]]
        ThrowArgumentException("%s", kNotAScriptBehaviourMessage);
    return *static_cast<MonoBehaviour*>(native);
}

namespace
{
ScriptingStringPtr NewStringOf(const core::string& text)
{
    return NewManagedStringWithLength(text.c_str(), text.size());
}

void MonoBehaviour_StopCoroutine(ScriptingObjectPtr self, ScriptingStringPtr methodName)
{
    MonoBehaviour& behaviour = ScriptBehaviourOrThrow(self);
    MarshalledString name(methodName);
    MonoBehaviourStopCoroutine(behaviour, name.CStrOrNull());
}

void MonoBehaviour_StopAllCoroutines(ScriptingObjectPtr self)
{
    MonoBehaviourStopAllCoroutines(ScriptBehaviourOrThrow(self));
}

bool MonoBehaviour_get_useGUILayout(ScriptingObjectPtr self)
{
    return MonoBehaviourGetUseGUILayout(ScriptBehaviourOrThrow(self));
}
void MonoBehaviour_set_useGUILayout(ScriptingObjectPtr self, bool value)
{
    MonoBehaviourSetUseGUILayout(ScriptBehaviourOrThrow(self), value);
}

void MonoBehaviour_Internal_CancelInvokeAll(ScriptingObjectPtr self)
{
    CancelInvokeAll(ScriptBehaviourOrThrow(self));
}
bool MonoBehaviour_Internal_IsInvokingAll(ScriptingObjectPtr self)
{
    return IsInvokingAll(ScriptBehaviourOrThrow(self));
}

void MonoBehaviour_InvokeDelayed(ScriptingObjectPtr self, ScriptingStringPtr methodName, float time,
                                 float repeatRate)
{
    MonoBehaviour& behaviour = ScriptBehaviourOrThrow(self);
    MarshalledString name(methodName);
    InvokeDelayed(behaviour, name.CStrOrNull(), time, repeatRate);
}
void MonoBehaviour_CancelInvoke(ScriptingObjectPtr self, ScriptingStringPtr methodName)
{
    MonoBehaviour& behaviour = ScriptBehaviourOrThrow(self);
    MarshalledString name(methodName);
    CancelInvoke(behaviour, name.CStrOrNull());
}
bool MonoBehaviour_IsInvoking(ScriptingObjectPtr self, ScriptingStringPtr methodName)
{
    MonoBehaviour& behaviour = ScriptBehaviourOrThrow(self);
    MarshalledString name(methodName);
    return IsInvoking(behaviour, name.CStrOrNull());
}

// A null or destroyed object raises rather than answering false.
bool MonoBehaviour_IsObjectMonoBehaviour(ScriptingObjectPtr object)
{
    return IsObjectMonoBehaviour(ManagedRefToNativeOrThrow(object));
}

ScriptingObjectPtr MonoBehaviour_StartCoroutineManaged(ScriptingObjectPtr self, ScriptingStringPtr methodName,
                                                       ScriptingObjectPtr value)
{
    MonoBehaviour& behaviour = ScriptBehaviourOrThrow(self);
    MarshalledString name(methodName);
    return MonoBehaviourStartCoroutineManaged(behaviour, name.CStrOrNull(), value);
}
ScriptingObjectPtr MonoBehaviour_StartCoroutineManaged2(ScriptingObjectPtr self,
                                                        ScriptingObjectPtr enumerator)
{
    return MonoBehaviourStartCoroutineManaged2(ScriptBehaviourOrThrow(self), enumerator);
}

// A null routine, or one without a record, does nothing.
void MonoBehaviour_StopCoroutineManaged(ScriptingObjectPtr self, ScriptingObjectPtr routine)
{
    MonoBehaviour& behaviour = ScriptBehaviourOrThrow(self);
    if (Coroutine* coroutine = CoroutineFromManaged(routine))
        MonoBehaviourStopCoroutineManaged(behaviour, coroutine);
}
// The enumerator is compared by identity.
void MonoBehaviour_StopCoroutineFromEnumeratorManaged(ScriptingObjectPtr self, ScriptingObjectPtr enumerator)
{
    MonoBehaviourStopCoroutineFromEnumerator(ScriptBehaviourOrThrow(self), enumerator);
}

ScriptingStringPtr MonoBehaviour_GetScriptClassName(ScriptingObjectPtr self)
{
    return NewStringOf(MonoBehaviourGetScriptClassName(ScriptBehaviourOrThrow(self)));
}
// Coroutine.ReleaseCoroutine, the managed handle's finaliser: the engine's record freed.
void Coroutine_ReleaseCoroutine(void* record)
{
    ReleaseCoroutineFromManaged(static_cast<Coroutine*>(record));
}
} // namespace

#define SCRIPTING_MEMBERS_ENTRIES CoreModuleCoroutine
#include "Managed/RazezAraruz.CoreModule/CoreModuleCoroutine.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES CoreModuleMonoBehaviour
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.members.inc"
