// MonoBehaviour's script binding (declared in MonoBehaviour.h): how a behaviour gets its script, its
// shared script cache and its managed instance, and the script side of adding components.
//
// Threads: main thread, except MonoBehaviour::SetUpProduced (see MonoBehaviour.h). The object-table
// lock is taken only to resolve m_Script for a name.

#include "Runtime/Mono/MonoBehaviour.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingHelpers.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Threads/CurrentThread.h"
#include "ScriptingRuntime/ManagedArray.h"

namespace
{
// Logged texts.
constexpr const char* kMissingScriptWarning =
    "The referenced script on this Behaviour (Game Object '%s') is missing!";
constexpr const char* kCouldNotInstantiateWarning = "The script behaviour '%s' could not be instantiated!";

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

// A script asset wins over klass, which counts only when script is null or not a MonoScript. The
// null instance makes the behaviour construct its own.
void BindScriptToNewComponent(Component* component, Object* script, ScriptingClassPtr klass)
{
    if (component == nullptr || !component->IsScriptedBehaviour())
        return;
    MonoBehaviour& behaviour = *static_cast<MonoBehaviour*>(component);
    if (MonoScript* monoScript = AsScript(script))
        behaviour.SetScript(PPtr<MonoScript>(monoScript), nullptr);
    else
        behaviour.SetScriptClass(klass, nullptr);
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
    // Entries are appended and duplicates kept: [A, null, B, A] adds A, B, A. What out already
    // holds stays.
    for (size_t i = 0; i < count; ++i)
        if (ScriptingClassPtr required = ScriptingClassFromSystemType(scripting::ArrayGetReference(types, i)))
            out.push_back(required);
}

// Finding scripts, their validity and class, binding a new behaviour, the being-destroyed flag, and
// the attribute queries: the required component classes and the class carrying the
// disallow-multiple attribute.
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
// One table for the whole process, filled during static initialisation. Its address is what gets
// installed, and RemoveAddComponentServices compares against it.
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
    Object* object = InstanceIDMapFind(script.GetInstanceID());
    return object != nullptr && object->Is<MonoScript>() ? static_cast<MonoScript*>(object) : nullptr;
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

// Three cases for a script that resolves. On a game object, everything but the two scriptable
// kinds passes, broken scripts included. Without a game object and without a current script,
// anything passes. Otherwise the current kind decides: a scriptable one refuses only kBehaviour,
// so an abstract class (-4) is accepted, while another kind refuses the scriptable ones.
bool MonoBehaviour::CanAssignScript(PPtr<MonoScript> script) const
{
    MonoScript* resolved = script.Get();
    // A reference that does not resolve is accepted, so SetScript keeps its ID in m_Script instead
    // of clearing it.
    if (resolved == nullptr)
        return true;
    const ScriptKind kind = MonoScriptGetScriptKind(*resolved);
    if (GetGameObjectPtr() != nullptr)
        return !IsScriptableKind(kind);
    if (m_Script.IsNull())
        return true;
    if (IsScriptableKind(MonoBehaviourGetScriptKind(*this)))
        return kind != ScriptKind::kBehaviour;
    return !IsScriptableKind(kind);
}

void MonoBehaviour::SetScript(PPtr<MonoScript> script, ScriptingObjectPtr instance)
{
    // With an unchanged ID nothing is rebuilt, and a passed instance is not bound.
    if (script.GetInstanceID() == m_Script.GetInstanceID())
    {
        CheckMissingScript();
        return;
    }
    // A refused script leaves m_Script null, so the class below is null too and the rebuild drops
    // the old instance and cache.
    m_Script = CanAssignScript(script) ? script : PPtr<MonoScript>();
    MonoScript* resolved = m_Script.Get();
    SetScriptClassAndRebuild(resolved != nullptr ? MonoScriptGetClass(*resolved) : nullptr, instance);
}

void MonoBehaviour::SetScriptClass(ScriptingClassPtr klass, ScriptingObjectPtr instance)
{
    if (klass == nullptr)
    {
        CheckMissingScript();
        return;
    }
    // Going through SetScript records the asset in m_Script and applies its assignment check; the
    // direct rebuild further down leaves m_Script as it was.
    if (MonoScript* script = FindMonoScriptForInstantiation(klass))
    {
        SetScript(PPtr<MonoScript>(script), instance);
        return;
    }
    SetScriptClassAndRebuild(klass, instance);
}

void MonoBehaviour::CopyScriptFrom(const MonoBehaviour& source)
{
    // Only the script is shared: the null instance gives this behaviour a managed object of its
    // own. A source whose script does not resolve still passes on the class it is bound to.
    if (MonoScript* script = source.GetScriptPPtr().Get())
    {
        SetScript(PPtr<MonoScript>(script), nullptr);
        return;
    }
    SetScriptClass(MonoBehaviourGetScriptClass(source), nullptr);
}

void MonoBehaviour::SetScriptClassAndRebuild(ScriptingClassPtr klass, ScriptingObjectPtr instance)
{
    // Read up front because script code run below may destroy this behaviour, after which no
    // member may be touched. The ID is then looked up in the object table, and only a result equal
    // to this allows going on.
    const int32_t id = GetInstanceID();
    const bool wasAdded = IsAddedToManager();
    if (wasAdded)
    {
        // Leave the managers (OnDisable of the old script) before the instance changes.
        SyncManagerRegistration(false);
        if (InstanceIDMapFind(id) != this)
            return;
    }
    RebuildMonoInstance(klass, instance, ResolvedScriptNoLoad(m_Script));
    // Construction can run script code as well, hence the second look-up. A behaviour that was not
    // in the managers before is not put into them here.
    if (wasAdded && InstanceIDMapFind(id) == this)
    {
        GameObject* gameObject = GetGameObjectPtr();
        SyncManagerRegistration(gameObject != nullptr && GameObjectIsActiveInHierarchy(*gameObject));
    }
}

void MonoBehaviour::ReleaseMonoInstance()
{
    if (GetInstance() != nullptr)
        SetCachedScriptingObject(nullptr);
    // Points into the cache's method table, so it is cleared before the cache reference is given
    // up.
    m_Methods = nullptr;
    ReleaseScriptCache(m_ScriptCache);
    // AcquireCacheForClass does nothing while this is set, so without the reset a rebuild would
    // keep the old class.
    m_ScriptCache = nullptr;
}

void MonoBehaviour::AcquireScriptCache(ScriptingClassPtr klass, MonoScript* script)
{
    // The script asset decides class and execution order when there is one, and klass is ignored;
    // a bare class gets order 0.
    if (script != nullptr)
        AcquireCacheForClass(MonoScriptGetClass(*script), script->GetExecutionOrder());
    else
        AcquireCacheForClass(klass, 0);
}

void MonoBehaviour::AcquireCacheForClass(ScriptingClassPtr klass, int32_t executionOrder)
{
    // One retained cache per behaviour: taking another over it would lose the reference that
    // ReleaseMonoInstance gives back.
    if (m_ScriptCache != nullptr)
        return;
    m_ScriptCache = AcquireAndRetainScriptCache(klass, this, executionOrder);
}

// Expects ReleaseMonoInstance and the cache acquisition to have run. The early returns leave
// m_Methods null, as the release set it, and no instance bound.
void MonoBehaviour::BindInstanceForCache(ScriptingObjectPtr instance)
{
    MonoScriptCache* cache = m_ScriptCache;
    const ScriptKind kind = cache != nullptr ? cache->m_ScriptKind : ScriptKind::kMissing;
    if (!IsValidScriptKind(kind))
    {
        if (IsPlaying())
        {
            const core::string name = GetScriptFullClassName();
            const core::string message = GetScriptKindErrorMessage(kind, name.c_str());
            LogStringWithMode(kLogModeWarning, __LINE__, GetInstanceID(), "%s", message.c_str());
        }
        return;
    }
    // The table must hold at least kScriptMethodFixedCount entries, or indexing a fixed method
    // through m_Methods could read past its end. This error is logged even when not playing.
    if (cache->m_Methods.size() < static_cast<size_t>(kScriptMethodFixedCount))
    {
        ErrorStringObject(GetInstanceID(), "The script cache of '%s' has no method table.",
                          GetScriptFullClassName().c_str());
        return;
    }
    // A raw pointer into the cache's array, set before the instance is bound or constructed; it is
    // good only while the cache is retained and the array keeps its storage.
    m_Methods = cache->m_Methods.data();
    if (instance != nullptr)
    {
        BindManagedWrapper(instance, this);
        return;
    }
    ScriptingExceptionPtr exception = nullptr;
    NewManagedWrapperConstructed(cache->m_Class, this, &exception);
    if (exception != nullptr)
        LogManagedException(exception, GetInstanceID());
    // A constructor that raised leaves its instance bound.
    if (GetInstance() == nullptr && IsPlaying())
    {
        const core::string name = GetScriptFullClassName();
        LogStringWithMode(kLogModeWarning, __LINE__, GetInstanceID(), kCouldNotInstantiateWarning,
                          name.c_str());
    }
}

// The order is fixed: the release empties m_ScriptCache so that a new cache can be taken, and the
// binding reads its kind and method table from that cache. This step neither leaves nor rejoins
// the managers; SetScriptClassAndRebuild does that around it.
void MonoBehaviour::RebuildMonoInstance(ScriptingClassPtr klass, ScriptingObjectPtr instance,
                                        MonoScript* script)
{
    ReleaseMonoInstance();
    AcquireScriptCache(klass, script);
    BindInstanceForCache(instance);
}

void MonoBehaviour::CheckMissingScript() const
{
    if (!IsPlaying())
        return;
    // A cache with a class means the script was found, even if its kind is broken, so this warning
    // stays out; BindInstanceForCache reports such kinds.
    if (m_ScriptCache != nullptr && m_ScriptCache->m_Class != nullptr)
        return;
    GameObject* gameObject = GetGameObjectPtr();
    const char* name = gameObject != nullptr ? gameObject->GetName() : nullptr;
    LogStringWithMode(kLogModeWarning, __LINE__, GetInstanceID(), kMissingScriptWarning,
                      name != nullptr ? name : "<null>");
}

core::string MonoBehaviour::GetScriptFullClassName() const
{
    // The name is copied while the lock is held, because the script could go away once it is
    // released. After the unlock the pointer is only compared with null, never followed.
    LockObjectTable();
    MonoScript* script = ResolvedScriptNoLoad(m_Script);
    core::string name;
    if (script != nullptr)
        name = MonoScriptGetScriptFullClassName(*script);
    UnlockObjectTable();
    if (script != nullptr)
        return name;
    // Without a loaded script the name comes from the bound class: namespace Game and class Door
    // give "Game.Door", an empty namespace gives "Door", and no class gives an empty string.
    if (ScriptingClassPtr klass = MonoBehaviourGetScriptClass(*this))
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

void MonoBehaviour::SetUpProduced(Object& object, int32_t scriptInstanceID, Object* script)
{
    if (!object.IsScriptedBehaviour())
        return;
    MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(object);
    // The ID is stored as given, without CanAssignScript and even when script is null, so the
    // reference survives a script that could not be found.
    behaviour.m_Script = PPtr<MonoScript>::FromInstanceID(scriptInstanceID);
    MonoScript* monoScript = AsScript(script);
    behaviour.ReleaseMonoInstance();
    // Takes the class from ProducedScriptClass rather than through AcquireScriptCache, which would
    // ask the script's cache for it on the loading thread too. There is no manager step here.
    behaviour.AcquireCacheForClass(monoScript != nullptr ? ProducedScriptClass(*monoScript) : nullptr,
                                   monoScript != nullptr ? monoScript->GetExecutionOrder() : 0);
    behaviour.BindInstanceForCache(nullptr);
}

void MonoBehaviour::InstallAddComponentServices()
{
    InstallAddComponentScriptServices(&kAddComponentServices);
}

void MonoBehaviour::RemoveAddComponentServices()
{
    // Another table installed in the meantime is left in place.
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
    // Zeroed first, so 0 after a failure means nothing was made and any other value names an
    // object that may still exist.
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
    // Disabled before the class is bound and before waking, so neither step sees the behaviour
    // enabled.
    if (!enabled)
        behaviour->SetEnabled(false);
    behaviour->SetScriptClass(klass, nullptr);
    // Binding runs the script's constructor, which may destroy the behaviour. The saved ID is
    // checked because the pointer could already dangle.
    if (InstanceIDMapFind(id) == nullptr)
        return nullptr;
    behaviour->Reset();
    behaviour->PostReset();
    behaviour->AwakeFromLoad(kAwakeAfterAddOrClone);
    // Waking can run script code too, so the pointer is handed out only if its ID is still in the
    // table.
    return InstanceIDMapFind(id) != nullptr ? behaviour : nullptr;
}
