#include "Runtime/Mono/ComponentQuery.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingHelpers.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingTypeMaps.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/List.h"

namespace
{
enum class QueryKind
{
    kNothing,   // matches no component
    kNative,    // an engine component type: matched by type range
    kScript,    // a class: script behaviours of it or of a class derived from it
    kInterface, // components whose managed class implements it
};

// What a queried class is, and for each kind of component met so far whether it is of that class,
// kept per thread. A component's kind is its script class when it is a behaviour, else its engine
// type: whether it matches depends on nothing else (its enabled state, its object and its place in
// the list are not part of the answer; the components themselves are read afresh on every query).
// An entry holds while both stamps it was made under are current: the class tables' (a method or an
// interface added to a class, scripts reloaded) and the native-type maps' (a manager built its maps
// or was destroyed). A class record is never freed, so a class pointer names one class for good.
struct ComponentAnswer
{
    uintptr_t key = 0;      // a script class, or an engine type with the low bit set
    uint32_t typeIndex = 0; // the engine type's runtime index when the answer was made
    bool matches = false;
};

struct QueryClassEntry
{
    static constexpr size_t kAnswers = 8;

    ScriptingClassPtr klass = nullptr;
    uint32_t classTablesStamp = 0;
    uint32_t nativeMapsStamp = 0;
    QueryKind kind = QueryKind::kNothing;
    const RuntimeTypeRecord* native = nullptr;
    uint8_t answerCount = 0;
    uint8_t nextReplaced = 0; // once full, answers are replaced in turn
    ComponentAnswer answers[kAnswers];
};

constexpr size_t kQueryClassEntries = 32;

QueryClassEntry& ClassifiedEntry(ScriptingClassPtr klass)
{
    thread_local QueryClassEntry t_Entries[kQueryClassEntries];
    const uintptr_t bits = reinterpret_cast<uintptr_t>(klass);
    QueryClassEntry& entry = t_Entries[((bits >> 4) ^ (bits >> 10)) % kQueryClassEntries];
    const uint32_t classTablesStamp = scripting::ClassTablesStamp();
    const uint32_t nativeMapsStamp = g_NativeTypeMapsStamp.load(std::memory_order_relaxed);
    if (entry.klass == klass && entry.classTablesStamp == classTablesStamp &&
        entry.nativeMapsStamp == nativeMapsStamp) [[likely]]
        return entry;
    entry = QueryClassEntry{};
    entry.klass = klass;
    entry.classTablesStamp = classTablesStamp;
    entry.nativeMapsStamp = nativeMapsStamp;
    const ScriptingManager* manager = GetScriptingManager();
    if (manager != nullptr)
        entry.native = ScriptingClassToNativeType(*manager, klass);
    if (entry.native != nullptr)
        entry.kind = QueryKind::kNative;
    else if (ScriptingClassIsInterface(klass))
        entry.kind = QueryKind::kInterface;
    else if (!ScriptingClassIsValueType(klass))
        entry.kind = QueryKind::kScript;
    return entry;
}

// Matches the components of one query against its class. Nothing a search does runs scripts or
// queries again, so the entry stays in place for the whole search.
struct QueryMatcher
{
    QueryClassEntry& entry;

    bool Matches(Component* component) const
    {
        if (component == nullptr)
            return false;
        const RuntimeTypeRecord* type = component->GetRuntimeType();
        if (entry.kind == QueryKind::kNative)
            return type->IsDerivedFrom(entry.native);
        if (entry.kind == QueryKind::kNothing)
            return false;
        ScriptingClassPtr script = nullptr;
        uintptr_t key;
        uint32_t typeIndex = 0;
        if (component->GetInstanceID() != 0 && type->IsDerivedFrom(MonoBehaviour::GetClassRuntimeType()))
        {
            script = MonoBehaviourGetScriptClass(*static_cast<MonoBehaviour*>(component));
            if (script == nullptr)
                return false;
            key = reinterpret_cast<uintptr_t>(script);
        }
        else
        {
            // Only behaviours are of a script class.
            if (entry.kind == QueryKind::kScript)
                return false;
            key = reinterpret_cast<uintptr_t>(type) | 1u;
            typeIndex = type->runtimeTypeIndex;
        }
        for (uint8_t i = 0; i < entry.answerCount; ++i)
            if (entry.answers[i].key == key && entry.answers[i].typeIndex == typeIndex)
                return entry.answers[i].matches;
        const bool matches = script != nullptr ? ScriptMatches(script) : TypeMatches(type);
        size_t slot = entry.answerCount;
        if (slot < QueryClassEntry::kAnswers)
            ++entry.answerCount;
        else
        {
            slot = entry.nextReplaced;
            entry.nextReplaced = static_cast<uint8_t>((slot + 1) % QueryClassEntry::kAnswers);
        }
        entry.answers[slot] = ComponentAnswer{key, typeIndex, matches};
        return matches;
    }

    bool ScriptMatches(ScriptingClassPtr script) const
    {
        if (entry.kind == QueryKind::kScript)
            return ScriptingClassHasParent(script, entry.klass);
        return ScriptingClassIsSubclassOf(script, entry.klass);
    }

    // An engine component's managed class is that of its nearest mapped type.
    bool TypeMatches(const RuntimeTypeRecord* type) const
    {
        for (; type != nullptr; type = type->base)
            if (ScriptingClassPtr klass = ClassForNativeType(type))
                return ScriptingClassIsSubclassOf(klass, entry.klass);
        return false;
    }
};

// The components a many-result search found, in order: the first kInline on the stack (a game object
// seldom has more), the rest with them on the heap, so the common queries allocate nothing.
class FoundComponents
{
public:
    static constexpr size_t kInline = 16;

    void push_back(Component* component)
    {
        if (m_Size < kInline)
            m_Inline[m_Size] = component;
        else
        {
            if (m_Size == kInline)
                m_Overflow.assign(m_Inline, m_Inline + kInline);
            m_Overflow.push_back(component);
        }
        ++m_Size;
    }
    size_t size() const { return m_Size; }
    Component* operator[](size_t i) const { return m_Size <= kInline ? m_Inline[i] : m_Overflow[i]; }

private:
    Component* m_Inline[kInline];
    dynamic_array<Component*> m_Overflow{kMemTempAlloc};
    size_t m_Size = 0;
};

// A single-result search keeps its answer in `first` and never touches `found`, so the hot single
// queries allocate nothing.
struct Search
{
    const QueryMatcher& matcher;
    bool single;
    FoundComponents& found;
    Component* first = nullptr;

    bool Done() const { return single && first != nullptr; }

    // The game object's components; skipActivity: searched even when not active in the hierarchy.
    void Check(GameObject& gameObject, bool skipActivity)
    {
        if (!skipActivity && !GameObjectIsActiveInHierarchy(gameObject))
            return;
        const GameObjectComponentList& components = gameObject.GetComponentList();
        for (size_t i = 0; i < components.size(); ++i)
        {
            Component* component = components[i].component;
            if (!matcher.Matches(component))
                continue;
            if (single)
            {
                first = component;
                return;
            }
            found.push_back(component);
        }
    }

    void Downward(GameObject& gameObject, bool skipActivity, bool includeInactive)
    {
        Check(gameObject, skipActivity);
        if (Done())
            return;
        Transform* transform = static_cast<Transform*>(GameObjectGetTransform(gameObject));
        if (transform == nullptr)
            return;
        for (size_t i = 0; i < transform->GetChildrenCount() && !Done(); ++i)
        {
            Transform* child = transform->GetChild(i);
            GameObject* childObject = child != nullptr ? child->GetGameObjectPtr() : nullptr;
            if (childObject == nullptr || (!childObject->IsSelfActive() && !includeInactive))
                continue;
            Downward(*childObject, includeInactive, includeInactive);
        }
    }

    void Upward(GameObject& gameObject, bool includeInactive)
    {
        for (GameObject* current = &gameObject; current != nullptr && !Done();)
        {
            Check(*current, includeInactive);
            Transform* transform = static_cast<Transform*>(GameObjectGetTransform(*current));
            Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
            current = parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
        }
    }
};

// Whether the class is corlib's generic list. The same few list classes are filled over and over, so
// the last class that was one is kept per thread while the class tables stay as they are.
bool IsResultListClass(ScriptingClassPtr klass)
{
    thread_local ScriptingClassPtr t_Known = nullptr;
    thread_local uint32_t t_KnownStamp = 0;
    const uint32_t stamp = scripting::ClassTablesStamp();
    if (klass != nullptr && klass == t_Known && stamp == t_KnownStamp)
        return true;
    if (!IsGenericListClass(klass))
        return false;
    t_Known = klass;
    t_KnownStamp = stamp;
    return true;
}

// Writes the wrappers into the list's item array (replaced by an exactly sized one when it is too
// short); the list's size becomes the count and its version goes up. False (logged) when the object
// is not a generic list.
bool FillResultList(ScriptingObjectPtr list, ScriptingClassPtr elementClass, const FoundComponents& found)
{
    // Every closed List`1 has the one layout of scripting::List (items, size, version), whatever its
    // element type, so the fields are reached without looking them up on each query.
    if (!IsResultListClass(ScriptingObjectGetClass(list)))
    {
        ErrorString("GetComponents: the result list is not a generic list");
        return false;
    }
    auto* typed = reinterpret_cast<scripting::List<scripting::Object*>*>(list);
    ScriptingArrayPtr* items = &typed->m_Items;
    int32_t* size = &typed->m_Size;
    int32_t* version = &typed->m_Version;
    if (GetArrayLengthSafe(*items) < found.size())
    {
        // A new array keeps the list's own element class, so the list can still hold any of its type.
        ScriptingClassPtr arrayClass = elementClass;
        if (*items != nullptr)
            if (ScriptingClassPtr existing = scripting::ClassGetElementClass(
                    ScriptingObjectGetClass(reinterpret_cast<ScriptingObjectPtr>(*items))))
                arrayClass = existing;
        ScriptingArrayPtr grown = NewManagedArray(arrayClass, kScriptingReferenceSize, found.size());
        if (grown == nullptr)
            return false;
        *items = grown;
    }
    for (size_t i = 0; i < found.size(); ++i)
        ManagedArraySetReference(*items, i, ManagedObjectForNative(found[i]));
    *size = static_cast<int32_t>(found.size());
    ++*version;
    return true;
}
} // namespace

ScriptingObjectPtr GetComponentsImplementation(const ComponentQuery& query, ScriptingExceptionPtr* exception)
{
    if (exception != nullptr)
        *exception = nullptr;
    ScriptingClassPtr klass =
        query.systemType != nullptr ? ScriptingClassFromSystemType(query.systemType) : nullptr;
    if (klass == nullptr)
    {
        if (exception != nullptr)
            *exception = NewArgumentException("%s", "Type cannot be null.");
        return nullptr;
    }
    if (query.gameObject == nullptr)
    {
        if (exception != nullptr)
            *exception = NewArgumentException("%s", "GameObject cannot be null.");
        return nullptr;
    }

    const QueryMatcher matcher{ClassifiedEntry(klass)};
    FoundComponents found;
    Search search{matcher, query.singleResult, found};
    if (!query.recursive)
        search.Check(*query.gameObject, true);
    else if (query.direction == ComponentQueryDirection::kUpward)
        search.Upward(*query.gameObject, query.includeInactive);
    else
        search.Downward(*query.gameObject, true, query.includeInactive);

    if (query.singleResult)
        return ManagedObjectForNative(search.first);

    ScriptingClassPtr elementClass =
        query.useSearchTypeAsArrayElementType ? klass : GetCoreScriptingClasses().component;
    if (elementClass == nullptr)
        elementClass = klass;
    if (query.resultList != nullptr)
    {
        FillResultList(query.resultList, elementClass, found);
        return nullptr;
    }
    ScriptingArrayPtr array = NewManagedArray(elementClass, kScriptingReferenceSize, found.size());
    if (array == nullptr)
        return nullptr;
    for (size_t i = 0; i < found.size(); ++i)
        ManagedArraySetReference(array, i, ManagedObjectForNative(found[i]));
    return reinterpret_cast<ScriptingObjectPtr>(array);
}

ScriptingObjectPtr GetComponentsImplementationOrThrow(const ComponentQuery& query)
{
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = GetComponentsImplementation(query, &exception);
    if (exception != nullptr)
        ThrowManagedException(exception);
    return result;
}

ScriptingObjectPtr GetComponentFastPath(GameObject& gameObject, ScriptingObjectPtr systemType)
{
    ScriptingClassPtr klass = systemType != nullptr ? ScriptingClassFromSystemType(systemType) : nullptr;
    const ScriptingManager* manager = GetScriptingManager();
    if (klass != nullptr && manager != nullptr)
        if (const RuntimeTypeRecord* native = ScriptingClassToNativeType(*manager, klass))
            return ManagedObjectForNative(GameObjectQueryComponent(gameObject, native));
    ComponentQuery query;
    query.gameObject = &gameObject;
    query.systemType = systemType;
    query.singleResult = true;
    query.includeInactive = true;
    return GetComponentsImplementationOrThrow(query);
}
