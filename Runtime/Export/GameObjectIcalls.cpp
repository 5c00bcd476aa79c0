// Internal calls of RazezAraruz.GameObject, Component and Behaviour. Every instance member checks its
// receiver first (engine-object form: a null or destroyed wrapper raises NullReferenceException);
// the component queries' exceptions are raised after the query, once nothing of the call is left to
// free. Coroutine.ReleaseCoroutine is with MonoBehaviour's coroutine calls (MonoBehaviourIcalls.cpp).

#include "Runtime/Export/GameObjectIcalls.h"

#include <cstdint>
#include <cstring>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/GameObjectPrimitives.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/ComponentQuery.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingHelpers.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingTypeMaps.h"
#include "ScriptingRuntime/ClassEngineData.h"

// ---- Helpers ----

GameObject* CreateGameObjectWithName(const char* name)
{
    return CreateGameObjectWithComponents(name != nullptr ? name : kDefaultGameObjectName, "Transform",
                                          nullptr);
}

namespace
{
// The script of the class in the scripting manager's list, made (and listed) when there is none.
Object* ScriptForClass(ScriptingClassPtr klass)
{
    if (MonoScript* script = FindMonoScriptByClass(klass))
        return script;
    return CreateMonoScriptForClass(klass);
}
} // namespace

ScriptingObjectPtr AddComponentChecked(GameObject& gameObject, ScriptingObjectPtr systemType)
{
    const int32_t gameObjectID = gameObject.GetInstanceID();
    ScriptingClassPtr klass = systemType != nullptr ? ScriptingClassFromSystemType(systemType) : nullptr;
    if (klass == nullptr)
    {
        LogStringWithMode(kLogModeWarning, __LINE__, gameObjectID, "%s",
                          "AddComponent asking for invalid type");
        return nullptr;
    }
    ScriptingClassPtr monoBehaviourClass = GetCoreScriptingClasses().monoBehaviour;
    if (klass == monoBehaviourClass)
    {
        ErrorStringObject(gameObjectID, "AddComponent with MonoBehaviour is not allowed. Create a class that "
                                        "derives from MonoBehaviour and add it instead.");
        return nullptr;
    }

    core::string error(kMemString);
    Component* added = nullptr;
    if (monoBehaviourClass != nullptr && ScriptingClassHasParent(klass, monoBehaviourClass))
    {
        Object* script = ScriptForClass(klass);
        added = AddComponent(gameObject, MonoBehaviour::GetClassRuntimeType(), script, &error);
    }
    else
    {
        const char* className = ScriptingClassGetName(klass);
        const RuntimeTypeRecord* type = FindRuntimeTypeByName(className);
        if (type == nullptr)
        {
            LogStringWithMode(kLogModeWarning, __LINE__, gameObjectID,
                              "AddComponent asking for \"%s\" which is not a Durez engine type.", className);
            return nullptr;
        }
        added = AddComponent(gameObject, type, nullptr, &error);
    }
    if (added != nullptr)
        return ManagedObjectForNative(added);
    if (!error.empty())
    {
        // Adding may have destroyed the game object (a script's Awake, say): no context then.
        const Object* context = InstanceIDMapFind(gameObjectID);
        LogStringWithMode(kLogModeLog, __LINE__, context != nullptr ? gameObjectID : 0, "%s", error.c_str());
    }
    return nullptr;
}

ScriptingObjectPtr GameObjectTransformWrapper(GameObject& gameObject)
{
    return ManagedObjectForNative(GameObjectGetTransform(gameObject));
}

namespace
{
// The engine-data word: the native-type maps' stamp in the high half; in the low half the type's
// runtime index (bits 0-15) and its descendant count (bits 16-31), the range a component's type index
// is tested against. The stamp is never 0, so a word whose high half is the stamp is always a stored
// range (and its count at least 1): one comparison tells whether the word can be used.
static_assert(kMaxRuntimeTypeCount < 0xFFFF, "a type index and a descendant count fit 16 bits each");
constexpr uint64_t RememberedWord(uint32_t stamp, const RuntimeTypeRecord& type)
{
    return static_cast<uint64_t>(stamp) << 32 | static_cast<uint64_t>(type.descendantCount) << 16 |
           static_cast<uint64_t>(type.runtimeTypeIndex);
}

struct RememberedRange
{
    uint32_t first = 0;
    uint32_t count = 0;
};

// A class without a native type that the queries match as a script class (neither an interface nor
// a value type) is remembered too: the stamp with a low half of 0 (no native range has a count of 0).
constexpr uint64_t RememberedScriptWord(uint32_t stamp)
{
    return static_cast<uint64_t>(stamp) << 32;
}

// True, with the range, while the maps have not changed since the word was stored.
inline bool RememberedTypeRange(ScriptingClassPtr klass, RememberedRange& range)
{
    const uint64_t word = scripting::ClassGetEngineData(klass);
    if (static_cast<uint32_t>(word >> 32) != g_NativeTypeMapsStamp.load(std::memory_order_relaxed))
        return false;
    range.first = static_cast<uint32_t>(word & 0xFFFF);
    range.count = static_cast<uint32_t>(word >> 16) & 0xFFFF;
    return range.count != 0;
}

// Whether the class is remembered as a script class under the current maps.
inline bool RememberedScriptClass(ScriptingClassPtr klass)
{
    return scripting::ClassGetEngineData(klass) ==
           RememberedScriptWord(g_NativeTypeMapsStamp.load(std::memory_order_relaxed));
}

// The search, remembered when it finds a type with an index (the stamp is read before it, so a change
// of the maps meanwhile only makes the next call search again).
const RuntimeTypeRecord* SearchAndRememberNativeType(const ScriptingManager& manager, ScriptingClassPtr klass)
{
    const uint32_t stamp = g_NativeTypeMapsStamp.load(std::memory_order_relaxed);
    const RuntimeTypeRecord* native = ScriptingClassToNativeType(manager, klass);
    if (native != nullptr && native->HasAssignedIndex() && native->runtimeTypeIndex < kMaxRuntimeTypeCount &&
        native->descendantCount >= 1 && native->descendantCount <= kMaxRuntimeTypeCount)
        scripting::ClassSetEngineData(klass, RememberedWord(stamp, *native));
    return native;
}

// Remembers the class as a script class when the queries match it as one (neither an interface nor
// a value type) and it has no native type under the maps of `stamp`.
void RememberScriptClass(ScriptingClassPtr klass, uint32_t stamp)
{
    if (!ScriptingClassIsInterface(klass) && !ScriptingClassIsValueType(klass))
        scripting::ClassSetEngineData(klass, RememberedScriptWord(stamp));
}

// The first script behaviour whose script class is the class or derives from it (the component
// query's script match): one walk comparing class records.
inline Component* FirstScriptOfClass(const GameObject& gameObject, ScriptingClassPtr klass)
{
    const uint32_t behaviourIndex = MonoBehaviour::GetClassRuntimeType()->runtimeTypeIndex;
    for (const ComponentPair& pair : gameObject.GetComponentList())
    {
        if (pair.typeIndex != behaviourIndex || pair.component == nullptr ||
            pair.component->GetInstanceID() == 0)
            continue;
        const MonoScriptCache* cache = static_cast<const MonoBehaviour*>(pair.component)->GetScriptCache();
        for (ScriptingClassPtr script = cache != nullptr ? cache->m_Class : nullptr; script != nullptr;
             script = script->m_Parent)
            if (script == klass)
                return pair.component;
    }
    return nullptr;
}

// GameObjectQueryComponent over a remembered range: the first component whose type is in it.
inline Component* FirstComponentInRange(const GameObject& gameObject, RememberedRange range)
{
    for (const ComponentPair& pair : gameObject.GetComponentList())
        if (pair.typeIndex - range.first < range.count)
            return pair.component;
    return nullptr;
}
} // namespace

const RuntimeTypeRecord* NativeTypeOfClassCached(const ScriptingManager& manager, ScriptingClassPtr klass)
{
    RememberedRange range;
    if (RememberedTypeRange(klass, range))
        return GetRuntimeTypeByIndex(range.first);
    return SearchAndRememberNativeType(manager, klass);
}

void StoreComponentFastPathResult(void* slotEnd, ScriptingObjectPtr component)
{
    if (slotEnd == nullptr)
        return;
    unsigned char* slot = static_cast<unsigned char*>(slotEnd) - kComponentFastPathSlotSize;
    *reinterpret_cast<ScriptingObjectPtr*>(slot) = component;
}

namespace
{
GameObject& SelfGameObject(ScriptingObjectPtr self)
{
    return *EngineObjectReceiverOrThrow<GameObject>(self);
}
Component& SelfComponent(ScriptingObjectPtr self)
{
    return *EngineObjectReceiverOrThrow<Component>(self);
}
Behaviour& SelfBehaviour(ScriptingObjectPtr self)
{
    return *EngineObjectReceiverOrThrow<Behaviour>(self);
}

ComponentQuery SingleQuery(GameObject& gameObject, ScriptingObjectPtr systemType)
{
    ComponentQuery query;
    query.gameObject = &gameObject;
    query.systemType = systemType;
    query.singleResult = true;
    query.useSearchTypeAsArrayElementType = true;
    return query;
}

// A result list left empty: size 0, version up, as a query that found nothing leaves it.
void EmptyResultList(ScriptingObjectPtr list)
{
    if (list == nullptr)
        return;
    ScriptingClassPtr listClass = ScriptingObjectGetClass(list);
    ScriptingFieldPtr sizeField =
        FindListItemsField(listClass) != nullptr ? ScriptingClassGetFieldByName(listClass, "_size") : nullptr;
    ScriptingFieldPtr versionField =
        sizeField != nullptr ? ScriptingClassGetFieldByName(listClass, "_version") : nullptr;
    if (versionField == nullptr)
    {
        ErrorString("GetComponents: the result list is not a generic list");
        return;
    }
    unsigned char* base = reinterpret_cast<unsigned char*>(list);
    *reinterpret_cast<int32_t*>(base + ManagedFieldOffset(sizeField)) = 0;
    ++*reinterpret_cast<int32_t*>(base + ManagedFieldOffset(versionField));
}

// ---- GameObject ----

// A kind from script: values outside the enumeration give null without a message.
GameObject* CreatePrimitiveGameObject(int32_t type)
{
    if (type < static_cast<int32_t>(PrimitiveType::kSphere) ||
        type > static_cast<int32_t>(PrimitiveType::kQuad))
        return nullptr;
    return CreatePrimitive(static_cast<PrimitiveType>(type));
}
ScriptingObjectPtr GameObject_CreatePrimitive(int32_t type)
{
    return ManagedObjectForNative(CreatePrimitiveGameObject(type));
}

ScriptingObjectPtr GameObject_GetComponent(ScriptingObjectPtr self, ScriptingObjectPtr systemType)
{
    ComponentQuery query = SingleQuery(SelfGameObject(self), systemType);
    query.includeInactive = true;
    return GetComponentsImplementationOrThrow(query);
}

// The typed lookup of both fast paths: an engine component type (remembered per class) is one walk of
// the component list and the existing wrapper; any other type (a script class, an interface, a null
// type) takes the general query, which raises for a null type.
ScriptingObjectPtr TypedComponentLookup(GameObject& gameObject, ScriptingObjectPtr systemType)
{
    ScriptingClassPtr klass =
        scripting::SystemTypeGetClassUnchecked(static_cast<const scripting::SystemType*>(systemType));
    if (klass != nullptr) [[likely]]
    {
        RememberedRange range;
        if (RememberedTypeRange(klass, range)) [[likely]]
            return ManagedObjectForNative(FirstComponentInRange(gameObject, range));
        if (const ScriptingManager* manager = GetScriptingManager())
        {
            const uint32_t stamp = g_NativeTypeMapsStamp.load(std::memory_order_relaxed);
            if (const RuntimeTypeRecord* native = SearchAndRememberNativeType(*manager, klass))
                return ManagedObjectForNative(GameObjectQueryComponent(gameObject, native));
            // The typed query's next calls walk the behaviours without classifying the class again.
            RememberScriptClass(klass, stamp);
        }
    }
    ComponentQuery query = SingleQuery(gameObject, systemType);
    query.includeInactive = true;
    return GetComponentsImplementationOrThrow(query);
}

// The common case of TypedComponentLookup without a call: a remembered type and either no such
// component or one whose wrapper exists. False leaves the rest (searches, new wrappers, errors) to
// TypedComponentLookup, which repeats the walk.
inline bool RememberedComponentLookup(const GameObject& gameObject, ScriptingObjectPtr systemType,
                                      ScriptingObjectPtr& found)
{
    ScriptingClassPtr klass =
        scripting::SystemTypeGetClassUnchecked(static_cast<const scripting::SystemType*>(systemType));
    if (klass == nullptr) [[unlikely]]
        return false;
    RememberedRange range;
    Component* component;
    if (RememberedTypeRange(klass, range)) [[likely]]
        component = FirstComponentInRange(gameObject, range);
    else if (RememberedScriptClass(klass))
        component = FirstScriptOfClass(gameObject, klass);
    else
        return false;
    if (component == nullptr)
    {
        found = nullptr;
        return true;
    }
    void* kept = __atomic_load_n(&component->GetScriptingReference().wrapper, __ATOMIC_ACQUIRE);
    found = static_cast<ScriptingObjectPtr>(kept);
    return kept != nullptr;
}

// The slot the fast path answers in: the reference just before the given address.
inline void StoreInSlot(void* slotEnd, ScriptingObjectPtr component)
{
    if (slotEnd != nullptr) [[likely]]
        std::memcpy(static_cast<unsigned char*>(slotEnd) - kComponentFastPathSlotSize, &component,
                    sizeof(component));
}

// The fast paths' general form: the slot is cleared first, so a raise (receiver or type) leaves null
// in it. Out of line, so that the remembered case stays a leaf.
[[gnu::noinline]] void GameObjectFastPathGeneral(ScriptingObjectPtr self, ScriptingObjectPtr systemType,
                                                 void* slotEnd)
{
    StoreInSlot(slotEnd, nullptr);
    GameObject& gameObject = SelfGameObject(self);
    StoreInSlot(slotEnd, TypedComponentLookup(gameObject, systemType));
}

void GameObject_GetComponentFastPath(ScriptingObjectPtr self, ScriptingObjectPtr systemType, void* slotEnd)
{
    ScriptingObjectPtr found;
    if (const Object* native = NativePtrFromManagedObject(self)) [[likely]]
        if (RememberedComponentLookup(*static_cast<const GameObject*>(native), systemType, found))
            return StoreInSlot(slotEnd, found);
    GameObjectFastPathGeneral(self, systemType, slotEnd);
}

ScriptingObjectPtr GameObject_GetComponentInChildren(ScriptingObjectPtr self, ScriptingObjectPtr systemType,
                                                     bool includeInactive)
{
    ComponentQuery query = SingleQuery(SelfGameObject(self), systemType);
    query.recursive = true;
    query.includeInactive = includeInactive;
    return GetComponentsImplementationOrThrow(query);
}

ScriptingObjectPtr GameObject_GetComponentInParent(ScriptingObjectPtr self, ScriptingObjectPtr systemType)
{
    ComponentQuery query = SingleQuery(SelfGameObject(self), systemType);
    query.recursive = true;
    query.includeInactive = false;
    query.direction = ComponentQueryDirection::kUpward;
    return GetComponentsImplementationOrThrow(query);
}

// Null when the list was filled.
ScriptingArrayPtr GameObject_GetComponentsInternal(ScriptingObjectPtr self, ScriptingObjectPtr systemType,
                                                   bool useSearchTypeAsArrayReturnType, bool recursive,
                                                   bool includeInactive, bool reverse,
                                                   ScriptingObjectPtr resultList)
{
    ComponentQuery query;
    query.gameObject = &SelfGameObject(self);
    query.systemType = systemType;
    query.resultList = resultList;
    query.recursive = recursive;
    query.singleResult = false;
    query.includeInactive = includeInactive;
    query.direction = reverse ? ComponentQueryDirection::kUpward : ComponentQueryDirection::kDownward;
    query.useSearchTypeAsArrayElementType = useSearchTypeAsArrayReturnType;
    return reinterpret_cast<ScriptingArrayPtr>(GetComponentsImplementationOrThrow(query));
}

ScriptingObjectPtr GameObject_Internal_AddComponentWithType(ScriptingObjectPtr self,
                                                            ScriptingObjectPtr systemType)
{
    return AddComponentChecked(*static_cast<GameObject*>(ManagedRefToNativeOrThrow(self)), systemType);
}

ScriptingObjectPtr GameObject_get_transform(ScriptingObjectPtr self)
{
    return GameObjectTransformWrapper(*static_cast<GameObject*>(ManagedRefToNativeOrThrow(self)));
}

int32_t GameObject_get_layer(ScriptingObjectPtr self)
{
    return static_cast<int32_t>(SelfGameObject(self).GetLayer());
}
// A negative layer is out of range like 32 (logged, nothing changes).
void GameObject_set_layer(ScriptingObjectPtr self, int32_t layer)
{
    GameObjectSetLayer(SelfGameObject(self), static_cast<uint32_t>(layer));
}

void GameObject_SetActive(ScriptingObjectPtr self, bool value)
{
    GameObjectSetActive(SelfGameObject(self), value);
}
bool GameObject_get_activeSelf(ScriptingObjectPtr self)
{
    return SelfGameObject(self).IsSelfActive();
}
bool GameObject_get_activeInHierarchy(ScriptingObjectPtr self)
{
    return GameObjectIsActiveInHierarchy(SelfGameObject(self));
}

ScriptingStringPtr GameObject_get_tag(ScriptingObjectPtr self)
{
    const core::string& name = TagManagerTagToString(SelfGameObject(self).GetTag());
    if (name.empty())
        ThrowManagedException(NewDurezException("%s", "GameObject has undefined tag!"));
    return NewManagedStringWithLength(name.c_str(), name.size());
}

void GameObject_set_tag(ScriptingObjectPtr self, ScriptingStringPtr tag)
{
    GameObject& gameObject = SelfGameObject(self);
    MarshalledString name(tag);
    const int32_t value = TagToID(name.CStr(), &gameObject);
    if (value != kUndefinedTag)
        GameObjectSetTag(gameObject, static_cast<uint16_t>(value));
}

bool GameObject_CompareTag(ScriptingObjectPtr self, ScriptingStringPtr tag)
{
    GameObject& gameObject = SelfGameObject(self);
    MarshalledString name(tag);
    const int32_t value = TagToID(name.CStr(), &gameObject);
    return value != kUndefinedTag && static_cast<uint32_t>(value) == gameObject.GetTag();
}

// The options do not change the sending: no receiver is neither logged nor raised.
void GameObject_SendMessage(ScriptingObjectPtr self, ScriptingStringPtr methodName, ScriptingObjectPtr value,
                            int32_t /*options*/)
{
    GameObject& gameObject = *static_cast<GameObject*>(ManagedRefToNativeOrThrow(self));
    MarshalledString name(methodName);
    // Borrowed, not copied (the marshalled text lives to the end of the call), with its terminator:
    // the name ends at its first NUL, and a borrowed text that holds one is sent in place.
    ScriptingSendMessageString(gameObject, core::string::borrow(name.CStr(), name.Size() + 1), value);
}

void GameObject_Internal_CreateGameObject(ScriptingObjectPtr wrapper, ScriptingStringPtr name)
{
    MarshalledString text(name);
    GameObject* gameObject = CreateGameObjectWithName(text.CStrOrNull());
    if (gameObject != nullptr && wrapper != nullptr)
        BindManagedWrapper(wrapper, gameObject);
}

// ---- Component ----

ScriptingObjectPtr Component_get_transform(ScriptingObjectPtr self)
{
    Component& component = *static_cast<Component*>(ManagedRefToNativeOrThrow(self));
    GameObject* gameObject = component.GetGameObjectPtr();
    if (gameObject == nullptr)
        ThrowManagedException(NewDurezException("%s", "The component is not attached to any game object!"));
    return GameObjectTransformWrapper(*gameObject);
}

ScriptingObjectPtr Component_get_gameObject(ScriptingObjectPtr self)
{
    Component& component = *static_cast<Component*>(ManagedRefToNativeOrThrow(self));
    return ManagedObjectForNative(component.GetGameObjectPtr());
}

// As the game object's fast path; a detached component raises NullReferenceException.
[[gnu::noinline]] void ComponentFastPathGeneral(ScriptingObjectPtr self, ScriptingObjectPtr systemType,
                                                void* slotEnd)
{
    StoreInSlot(slotEnd, nullptr);
    GameObject* gameObject = SelfComponent(self).GetGameObjectPtr();
    if (gameObject == nullptr)
        ThrowManagedException(NewNullReferenceException());
    StoreInSlot(slotEnd, TypedComponentLookup(*gameObject, systemType));
}

void Component_GetComponentFastPath(ScriptingObjectPtr self, ScriptingObjectPtr systemType, void* slotEnd)
{
    ScriptingObjectPtr found;
    if (Object* native = NativePtrFromManagedObject(self)) [[likely]]
        if (const GameObject* gameObject = static_cast<Component*>(native)->GetGameObjectPtr())
            if (RememberedComponentLookup(*gameObject, systemType, found))
                return StoreInSlot(slotEnd, found);
    ComponentFastPathGeneral(self, systemType, slotEnd);
}

// A detached component has nothing to list: the list is left empty and nothing is raised (a null type
// still raises the query's type error).
void Component_GetComponentsForListInternal(ScriptingObjectPtr self, ScriptingObjectPtr systemType,
                                            ScriptingObjectPtr resultList)
{
    Component& component = *static_cast<Component*>(ManagedRefToNativeOrThrow(self));
    ComponentQuery query;
    query.gameObject = component.GetGameObjectPtr();
    query.systemType = systemType;
    query.resultList = resultList;
    query.includeInactive = true;
    query.useSearchTypeAsArrayElementType = false;
    if (query.gameObject == nullptr && systemType != nullptr)
    {
        EmptyResultList(resultList);
        return;
    }
    GetComponentsImplementationOrThrow(query);
}

// ---- Behaviour ----

bool Behaviour_get_enabled(ScriptingObjectPtr self)
{
    return SelfBehaviour(self).GetEnabled();
}
void Behaviour_set_enabled(ScriptingObjectPtr self, bool value)
{
    SelfBehaviour(self).SetEnabled(value);
}
bool Behaviour_get_isActiveAndEnabled(ScriptingObjectPtr self)
{
    return SelfBehaviour(self).IsAddedToManager();
}
} // namespace

#define SCRIPTING_MEMBERS_ENTRIES CoreModuleBehaviour
#include "Managed/RazezAraruz.CoreModule/CoreModuleBehaviour.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES CoreModuleComponent
#include "Managed/RazezAraruz.CoreModule/CoreModuleComponent.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES CoreModuleGameObject
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.members.inc"
