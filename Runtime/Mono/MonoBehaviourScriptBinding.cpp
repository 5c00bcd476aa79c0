#include "Runtime/Mono/MonoBehaviourScriptBinding.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingHelpers.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Threads/CurrentThread.h"
#include "ScriptingRuntime/ManagedArray.h"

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

// The attribute queries of adding components, through the attribute helper object.
ScriptingClassPtr DisallowMultipleClass(ScriptingClassPtr klass)
{
    return klass != nullptr ? GetParentTypeDisallowingMultipleInclusion(GetAttributeHelperObject(), klass)
                            : nullptr;
}

// The answer's empty entries (a single attribute's unnamed types) and types without a class are left
// out: only classes to add reach the add-component step.
void RequiredComponentClasses(ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& out)
{
    ScriptingArrayPtr types = GetScriptRequiredComponents(klass);
    const size_t count = scripting::ArrayLength(types);
    for (size_t i = 0; i < count; ++i)
        if (ScriptingClassPtr required = ScriptingClassFromSystemType(scripting::ArrayGetReference(types, i)))
            out.push_back(required);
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
    services.getDisallowMultipleClass = &DisallowMultipleClass;
    services.getRequiredComponentClasses = &RequiredComponentClasses;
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

// The class's shared cache with the behaviour's own reference (AcquireAndRetainScriptCache, so any
// thread may call it); nothing when the behaviour has one.
void AcquireCacheForClass(MonoBehaviour& behaviour, ScriptingClassPtr klass, int32_t executionOrder)
{
    if (behaviour.GetScriptCache() != nullptr)
        return;
    behaviour.SetScriptCacheInternal(AcquireAndRetainScriptCache(klass, &behaviour, executionOrder));
}

// The method table of the behaviour's cache and its instance: the given one bound, else a new one
// constructed. A cache of a negative kind or without a table leaves the behaviour without both.
void BindInstanceForCache(MonoBehaviour& behaviour, ScriptingObjectPtr instance)
{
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

// The class a produced behaviour's script stands for. On the main thread its cache's. On the loading
// thread the script's cache may be rebuilt meanwhile (the main thread awakes the scripts of an
// operation it integrates), so the class comes from the script's stored names, a look-up in the
// runtime's own locked tables; a script whose names do not lead to a class (one made for a class of
// an assembly the manager does not list) falls back to its cache's class.
ScriptingClassPtr ProducedScriptClass(const MonoScript& script)
{
    if (IsMainThread())
        return MonoScriptGetClass(script);
    ScriptingClassPtr klass = FindManagedClassSilent(
        script.GetAssemblyName().c_str(), script.GetNameSpace().c_str(), script.GetScriptClassName().c_str());
    return klass != nullptr ? klass : MonoScriptGetClass(script);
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
    if (script != nullptr)
        AcquireCacheForClass(behaviour, MonoScriptGetClass(*script), script->GetExecutionOrder());
    else
        AcquireCacheForClass(behaviour, klass, 0);
}

void MonoBehaviourRebuildMonoInstance(MonoBehaviour& behaviour, ScriptingClassPtr klass,
                                      ScriptingObjectPtr instance, MonoScript* script)
{
    MonoBehaviourReleaseMonoInstance(behaviour);
    MonoBehaviourAcquireScriptCache(behaviour, klass, script);
    BindInstanceForCache(behaviour, instance);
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
    MonoBehaviourReleaseMonoInstance(behaviour);
    AcquireCacheForClass(behaviour, monoScript != nullptr ? ProducedScriptClass(*monoScript) : nullptr,
                         monoScript != nullptr ? monoScript->GetExecutionOrder() : 0);
    BindInstanceForCache(behaviour, nullptr);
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

ScriptingArrayPtr GetScriptRequiredComponents(ScriptingClassPtr klass)
{
    return klass != nullptr ? GetRequiredComponents(GetAttributeHelperObject(), klass) : nullptr;
}

MonoBehaviour* AddScriptBehaviourOfClass(GameObject& gameObject, ScriptingClassPtr klass, bool enabled,
                                         int32_t* madeID)
{
    if (madeID != nullptr)
        *madeID = 0;
    auto* behaviour = static_cast<MonoBehaviour*>(ProduceObjectFromType(
        nullptr, MonoBehaviour::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
    if (behaviour == nullptr)
        return nullptr;
    const int32_t id = behaviour->GetInstanceID();
    if (madeID != nullptr)
        *madeID = id;
    if (!GameObjectAddComponentInternal(gameObject, behaviour))
        return nullptr;
    if (!enabled)
        behaviour->SetEnabled(false);
    MonoBehaviourSetScriptClass(*behaviour, klass, nullptr);
    if (FindObjectInInstanceIDMap(id) == nullptr)
        return nullptr;
    behaviour->Reset();
    behaviour->PostReset();
    behaviour->AwakeFromLoad(kAwakeAfterAddOrClone);
    return FindObjectInInstanceIDMap(id) != nullptr ? behaviour : nullptr;
}
