#include "Runtime/Mono/MonoBehaviourScriptBinding.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingManager.h"

namespace
{
MonoScript* AsScript(Object* object)
{
    return object != nullptr && object->Is<MonoScript>() ? static_cast<MonoScript*>(object) : nullptr;
}

Object* FindScriptByClassName(const char* className)
{
    ScriptingManager* manager = GetScriptingManager();
    return manager != nullptr && className != nullptr
               ? FindMonoScriptByClassName(manager->m_Scripts, className)
               : nullptr;
}

Object* FindScriptForClass(ScriptingClassPtr klass)
{
    return klass != nullptr ? FindMonoScriptByClass(klass) : nullptr;
}

bool IsScriptKnown(Object* script)
{
    ScriptingManager* manager = GetScriptingManager();
    if (manager == nullptr || AsScript(script) == nullptr)
        return false;
    for (const MonoScriptReference& reference : manager->m_Scripts)
        if (reference.GetInstanceID() == script->GetInstanceID())
            return true;
    return false;
}

// The script kind is the validity code: 0 valid, -1 not built, -3 not found, -4 abstract, -5 interface,
// -6 generic; the others (scriptable objects, not derived, missing) are not script behaviour classes.
int32_t ScriptValidityCode(Object* script)
{
    MonoScript* monoScript = AsScript(script);
    return static_cast<int32_t>(monoScript != nullptr ? MonoScriptGetScriptKind(*monoScript)
                                                      : ScriptKind::kMissing);
}

const char* ScriptName(Object* script)
{
    MonoScript* monoScript = AsScript(script);
    return monoScript != nullptr ? monoScript->GetScriptClassName().c_str() : nullptr;
}

ScriptingClassPtr ScriptClass(Object* script)
{
    MonoScript* monoScript = AsScript(script);
    return monoScript != nullptr ? MonoScriptGetClass(*monoScript) : nullptr;
}

ScriptingClassPtr BehaviourClass(Component* behaviour)
{
    return behaviour != nullptr && behaviour->IsScriptedBehaviour()
               ? MonoBehaviourGetScriptClass(*static_cast<MonoBehaviour*>(behaviour))
               : nullptr;
}

bool ClassDerivesFrom(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    return ScriptingClassIsSubclassOf(klass, base);
}

void BindScriptToNewComponent(Component* component, Object* script, ScriptingClassPtr klass)
{
    if (component == nullptr || !component->IsScriptedBehaviour())
        return;
    MonoBehaviour& behaviour = *static_cast<MonoBehaviour*>(component);
    if (MonoScript* monoScript = AsScript(script))
        MonoBehaviourSetScript(behaviour, PPtr<MonoScript>(monoScript), nullptr);
    else
        MonoBehaviourSetScriptClass(behaviour, klass, nullptr);
}

bool IsBehaviourBeingDestroyed(Component* behaviour)
{
    return behaviour != nullptr && behaviour->IsScriptedBehaviour() &&
           static_cast<MonoBehaviour*>(behaviour)->IsDestroying();
}

AddComponentScriptServices MakeAddComponentServices()
{
    AddComponentScriptServices services;
    services.findScriptByClassName = &FindScriptByClassName;
    services.findScriptForClass = &FindScriptForClass;
    services.isScriptKnown = &IsScriptKnown;
    services.getScriptValidityCode = &ScriptValidityCode;
    services.getScriptName = &ScriptName;
    services.getScriptClass = &ScriptClass;
    services.getBehaviourClass = &BehaviourClass;
    services.getManagedCounterpart = &ClassForNativeType;
    services.classDerivesFrom = &ClassDerivesFrom;
    services.getClassName = &ScriptingClassGetName;
    services.getClassNamespace = &ScriptingClassGetNamespace;
    services.bindScriptToNewComponent = &BindScriptToNewComponent;
    services.isBehaviourBeingDestroyed = &IsBehaviourBeingDestroyed;
    return services;
}
const AddComponentScriptServices kAddComponentServices = MakeAddComponentServices();

bool IsScriptableKind(ScriptKind kind)
{
    return kind == ScriptKind::kScriptableObject || kind == ScriptKind::kScriptableObjectLike;
}

// The script asset of the reference without loading it, or null.
MonoScript* ResolvedScriptNoLoad(PPtr<MonoScript> script)
{
    if (script.IsNull())
        return nullptr;
    Object* object = FindObjectInInstanceIDMap(script.GetInstanceID());
    return object != nullptr && object->Is<MonoScript>() ? static_cast<MonoScript*>(object) : nullptr;
}
} // namespace

bool MonoBehaviourCanAssignScript(const MonoBehaviour& behaviour, PPtr<MonoScript> script)
{
    MonoScript* resolved = script.Get();
    if (resolved == nullptr)
        return true;
    const ScriptKind kind = MonoScriptGetScriptKind(*resolved);
    if (behaviour.GetGameObjectPtr() != nullptr)
        return !IsScriptableKind(kind);
    if (behaviour.GetScriptPPtr().IsNull())
        return true;
    if (IsScriptableKind(MonoBehaviourGetScriptKind(behaviour)))
        return kind != ScriptKind::kBehaviour;
    return !IsScriptableKind(kind);
}

void MonoBehaviourSetScript(MonoBehaviour& behaviour, PPtr<MonoScript> script, ScriptingObjectPtr instance)
{
    if (script.GetInstanceID() == behaviour.GetScriptPPtr().GetInstanceID())
    {
        MonoBehaviourCheckMissingScript(behaviour);
        return;
    }
    behaviour.SetScriptPPtrInternal(MonoBehaviourCanAssignScript(behaviour, script) ? script
                                                                                    : PPtr<MonoScript>());
    MonoScript* resolved = behaviour.GetScriptPPtr().Get();
    MonoBehaviourSetScriptClassAndRebuild(
        behaviour, resolved != nullptr ? MonoScriptGetClass(*resolved) : nullptr, instance);
}

void MonoBehaviourSetScriptClass(MonoBehaviour& behaviour, ScriptingClassPtr klass,
                                 ScriptingObjectPtr instance)
{
    if (klass == nullptr)
    {
        MonoBehaviourCheckMissingScript(behaviour);
        return;
    }
    if (MonoScript* script = FindMonoScriptForInstantiation(klass))
    {
        MonoBehaviourSetScript(behaviour, PPtr<MonoScript>(script), instance);
        return;
    }
    MonoBehaviourSetScriptClassAndRebuild(behaviour, klass, instance);
}

void MonoBehaviourCopyScriptFrom(MonoBehaviour& behaviour, const MonoBehaviour& source)
{
    if (MonoScript* script = source.GetScriptPPtr().Get())
    {
        MonoBehaviourSetScript(behaviour, PPtr<MonoScript>(script), nullptr);
        return;
    }
    MonoBehaviourSetScriptClass(behaviour, MonoBehaviourGetScriptClass(source), nullptr);
}

void MonoBehaviourSetScriptClassAndRebuild(MonoBehaviour& behaviour, ScriptingClassPtr klass,
                                           ScriptingObjectPtr instance)
{
    const int32_t id = behaviour.GetInstanceID();
    const bool wasAdded = behaviour.IsAddedToManager();
    if (wasAdded)
    {
        // Leave the managers (OnDisable of the old script) before the instance changes.
        behaviour.SyncManagerRegistration(false);
        if (FindObjectInInstanceIDMap(id) != &behaviour)
            return;
    }
    MonoBehaviourRebuildMonoInstance(behaviour, klass, instance,
                                     ResolvedScriptNoLoad(behaviour.GetScriptPPtr()));
    if (wasAdded && FindObjectInInstanceIDMap(id) == &behaviour)
    {
        GameObject* gameObject = behaviour.GetGameObjectPtr();
        behaviour.SyncManagerRegistration(gameObject != nullptr &&
                                          GameObjectIsActiveInHierarchy(*gameObject));
    }
}

void MonoBehaviourReleaseMonoInstance(MonoBehaviour& behaviour)
{
    if (behaviour.GetInstance() != nullptr)
        behaviour.SetCachedScriptingObject(nullptr);
    behaviour.SetMethodsInternal(nullptr);
    ReleaseScriptCache(behaviour.GetScriptCache());
    behaviour.SetScriptCacheInternal(nullptr);
}

void MonoBehaviourAcquireScriptCache(MonoBehaviour& behaviour, ScriptingClassPtr klass, MonoScript* script)
{
    if (behaviour.GetScriptCache() != nullptr)
        return;
    MonoScriptCache* cache = script != nullptr ? AcquireScriptCache(MonoScriptGetClass(*script), &behaviour,
                                                                    script->GetExecutionOrder())
                                               : AcquireScriptCache(klass, &behaviour, 0);
    if (cache == nullptr)
        return;
    // The behaviour's own reference (a new cache's first one is the map's).
    RetainScriptCache(cache);
    behaviour.SetScriptCacheInternal(cache);
}

void MonoBehaviourRebuildMonoInstance(MonoBehaviour& behaviour, ScriptingClassPtr klass,
                                      ScriptingObjectPtr instance, MonoScript* script)
{
    MonoBehaviourReleaseMonoInstance(behaviour);
    MonoBehaviourAcquireScriptCache(behaviour, klass, script);
    MonoScriptCache* cache = behaviour.GetScriptCache();
    const ScriptKind kind = cache != nullptr ? cache->m_ScriptKind : ScriptKind::kMissing;
    if (!IsValidScriptKind(kind))
    {
        if (IsPlaying())
        {
            const core::string name = MonoBehaviourGetScriptFullClassName(behaviour);
            const core::string message = GetScriptKindErrorMessage(kind, name.c_str());
            LogStringWithMode(kLogModeWarning, __LINE__, behaviour.GetInstanceID(), "%s", message.c_str());
        }
        return;
    }
    if (cache->m_Methods.size() < static_cast<size_t>(kScriptMethodFixedCount))
    {
        ErrorStringObject(behaviour.GetInstanceID(), "The script cache of '%s' has no method table.",
                          MonoBehaviourGetScriptFullClassName(behaviour).c_str());
        return;
    }
    behaviour.SetMethodsInternal(cache->m_Methods.data());
    if (instance != nullptr)
    {
        BindManagedWrapper(instance, &behaviour);
        return;
    }
    ScriptingExceptionPtr exception = nullptr;
    NewManagedWrapperConstructed(cache->m_Class, &behaviour, &exception);
    if (exception != nullptr)
        LogManagedException(exception, behaviour.GetInstanceID());
    // A constructor that raised leaves its instance bound.
    if (behaviour.GetInstance() == nullptr && IsPlaying())
    {
        const core::string name = MonoBehaviourGetScriptFullClassName(behaviour);
        LogStringWithMode(kLogModeWarning, __LINE__, behaviour.GetInstanceID(), kCouldNotInstantiateWarning,
                          name.c_str());
    }
}

void MonoBehaviourCheckMissingScript(const MonoBehaviour& behaviour)
{
    if (!IsPlaying())
        return;
    MonoScriptCache* cache = behaviour.GetScriptCache();
    if (cache != nullptr && cache->m_Class != nullptr)
        return;
    GameObject* gameObject = behaviour.GetGameObjectPtr();
    const char* name = gameObject != nullptr ? gameObject->GetName() : nullptr;
    LogStringWithMode(kLogModeWarning, __LINE__, behaviour.GetInstanceID(), kMissingScriptWarning,
                      name != nullptr ? name : "<null>");
}

core::string MonoBehaviourGetScriptFullClassName(const MonoBehaviour& behaviour)
{
    LockObjectTable();
    MonoScript* script = ResolvedScriptNoLoad(behaviour.GetScriptPPtr());
    core::string name;
    if (script != nullptr)
        name = MonoScriptGetScriptFullClassName(*script);
    UnlockObjectTable();
    if (script != nullptr)
        return name;
    if (ScriptingClassPtr klass = MonoBehaviourGetScriptClass(behaviour))
    {
        const char* nameSpace = ScriptingClassGetNamespace(klass);
        if (nameSpace != nullptr && nameSpace[0] != '\0')
        {
            name.assign(nameSpace);
            name.append(".");
        }
        name.append(ScriptingClassGetName(klass));
    }
    return name;
}

void MonoBehaviourSetUpProduced(Object& object, int32_t scriptInstanceID, Object* script)
{
    if (!object.IsScriptedBehaviour())
        return;
    MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(object);
    behaviour.SetScriptPPtrInternal(PPtr<MonoScript>::FromInstanceID(scriptInstanceID));
    MonoScript* monoScript =
        script != nullptr && script->Is<MonoScript>() ? static_cast<MonoScript*>(script) : nullptr;
    MonoBehaviourRebuildMonoInstance(
        behaviour, monoScript != nullptr ? MonoScriptGetClass(*monoScript) : nullptr, nullptr, monoScript);
}

void InstallMonoBehaviourAddComponentServices()
{
    InstallAddComponentScriptServices(&kAddComponentServices);
}

void RemoveMonoBehaviourAddComponentServices()
{
    if (GetAddComponentScriptServices() == &kAddComponentServices)
        InstallAddComponentScriptServices(nullptr);
}

void ResetAndAwakeFromScript(Object& object, bool awake)
{
    object.Reset();
    object.PostReset();
    if (awake)
        object.AwakeFromLoad(kAwakeAfterAddOrClone);
}
