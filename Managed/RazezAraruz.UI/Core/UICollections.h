#pragma once
// The framework's shared collections ("RazezAraruz.UI.Collections"):
//
// - IndexedSet<T>: an ordered set with constant-time membership, lookup of an item's position and
//   removal. The item list defines the order; a map gives each item its position. Removal moves the
//   last item into the freed position (order is not kept). Adding a present item raises the map's
//   duplicate-key error; AddUnique answers false instead. Null items are refused by the map. The set
//   has no enumerator: walk it by position from 0 to Count - 1.
// - InstancePool<T>: released instances wait on a stack for reuse; Acquire constructs a new one when
//   none waits (counted in createdCount). Releasing the instance that is already on top of the
//   stack logs an error and is otherwise ignored: the instance is not pushed a second time, so two
//   later Acquire calls never hand out the same instance.
// - ListPool<T>: one class-wide InstancePool of List<T> per element type, made on first use; a list
//   is cleared when it is released.
//
// Generic managed forms are C++ templates over their element type; each closed class record is made
// on first use. Every collection lives on the collector's heap (a static block holds each pool).
//
// Threads: main thread only.

#include <algorithm>
#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.UI/Core/CoreTexts.h"
#include "Managed/RazezAraruz.UI/EventSystem/UIEvents.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/Dictionary.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StackQueue.h"
#include "ScriptingRuntime/StaticFields.h"

namespace RazezAraruz::UI
{
inline constexpr const char* kUICollectionsNamespace = "RazezAraruz.UI.Collections";

struct IndexedSetDefinition : scripting::Object
{
    SCRIPTING_OBJECT(IndexedSetDefinition, scripting::Object)
};
struct InstancePoolDefinition : scripting::Object
{
    SCRIPTING_OBJECT(InstancePoolDefinition, scripting::Object)
};
struct ListPoolDefinition : scripting::Object
{
    SCRIPTING_OBJECT(ListPoolDefinition, scripting::Object)
};

namespace collectionsdetail
{
[[noreturn]] void RaiseNotSupported(const char* message);
[[noreturn]] void RaiseNotImplemented(const char* message);
} // namespace collectionsdetail

template <class T>
struct IndexedSet : scripting::Object
{
    SCRIPTING_GENERIC_INSTANCE(IndexedSet, scripting::Object, IndexedSetDefinition)

    using IndexMap = scripting::Dictionary<T, std::int32_t>;

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Core/IndexedSet.members.inc"

    static IndexedSet* New()
    {
        auto* set = static_cast<IndexedSet*>(scripting::ObjectNew(ManagedClass()));
        if (set == nullptr)
            scripting::Raise(
                scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
        set->Construct();
        return set;
    }

    void Construct()
    {
        m_List = scripting::List<T>::New();
        m_Dictionary = IndexMap::New();
    }

    // Removes every item the predicate accepts; the item moved into a freed position is tested next.
    template <class Predicate>
    void RemoveAll(Predicate&& accepts)
    {
        std::int32_t i = 0;
        while (i < m_List->m_Size)
        {
            if (accepts(m_List->Data()[i]))
                RemoveAt(i);
            else
                ++i;
        }
    }

    // An unstable sort by `less`; every item then gets its new position.
    template <class Less>
    void Sort(Less&& less)
    {
        T* items = m_List->Data();
        if (items == nullptr)
            return;
        std::sort(items, items + m_List->m_Size, less);
        ++m_List->m_Version;
        for (std::int32_t i = 0; i < m_List->m_Size; ++i)
            m_Dictionary->Set(items[i], i);
    }

    [[noreturn]] void Insert(std::int32_t, T)
    {
        collectionsdetail::RaiseNotSupported(kIndexedSetInsertMessage);
    }
    [[noreturn]] void GetEnumerator()
    {
        collectionsdetail::RaiseNotImplemented(kIndexedSetEnumeratorMessage);
    }

    static void Describe(scripting::ClassBuilder<IndexedSet>& builder)
    {
        builder.GenericArguments({scripting::collections::ElementClassOf<T>()});
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Core/IndexedSet.members.inc"
    }
};

template <class T>
void IndexedSet<T>::Add(scripting::MemberParam<T> item)
{
    m_Dictionary->Add(item, m_List->m_Size);
    m_List->Add(item);
}

template <class T>
bool IndexedSet<T>::AddUnique(scripting::MemberParam<T> item)
{
    if (m_Dictionary->ContainsKey(item))
        return false;
    Add(item);
    return true;
}

template <class T>
bool IndexedSet<T>::Remove(scripting::MemberParam<T> item)
{
    std::int32_t index = -1;
    if (!m_Dictionary->TryGetValue(item, index))
        return false;
    RemoveAt(index);
    return true;
}

template <class T>
void IndexedSet<T>::RemoveAt(std::int32_t index)
{
    T item = m_List->GetItem(index);
    m_Dictionary->Remove(item);
    const std::int32_t last = m_List->m_Size - 1;
    if (index != last)
    {
        T moved = m_List->Data()[last];
        m_List->SetItem(index, moved);
        m_Dictionary->Set(moved, index);
    }
    m_List->RemoveAt(last);
}

template <class T>
void IndexedSet<T>::Clear()
{
    m_List->Clear();
    m_Dictionary->Clear();
}

template <class T>
bool IndexedSet<T>::Contains(scripting::MemberParam<T> item)
{
    return m_Dictionary->ContainsKey(item);
}

template <class T>
std::int32_t IndexedSet<T>::IndexOf(scripting::MemberParam<T> item)
{
    std::int32_t index = -1;
    return m_Dictionary->TryGetValue(item, index) ? index : -1;
}

template <class T>
std::int32_t IndexedSet<T>::get_Count()
{
    return m_List->m_Size;
}

template <class T>
bool IndexedSet<T>::get_IsReadOnly()
{
    return false;
}

template <class T>
T IndexedSet<T>::get_Item(std::int32_t index)
{
    return m_List->GetItem(index);
}

template <class T>
void IndexedSet<T>::set_Item(std::int32_t index, scripting::MemberParam<T> value)
{
    T old = m_List->GetItem(index);
    if (old == value)
        return;
    if (m_Dictionary->ContainsKey(value))
        scripting::collections::RaiseDuplicateKey();
    m_Dictionary->Remove(old);
    m_List->SetItem(index, value);
    m_Dictionary->Add(value, index);
}

template <class T>
void IndexedSet<T>::CopyTo(scripting::Array* array, std::int32_t start)
{
    if (array == nullptr)
        scripting::RaiseArgumentNull("array");
    const std::size_t length = scripting::ArrayLength(array);
    if (start < 0 || static_cast<std::size_t>(start) + static_cast<std::size_t>(m_List->m_Size) > length)
        scripting::collections::RaiseArgumentOutOfRange("arrayIndex",
                                                        scripting::collections::kIndexOutOfRangeMessage);
    for (std::int32_t i = 0; i < m_List->m_Size; ++i)
        scripting::ArrayData<T>(array)[start + i] = m_List->Data()[i];
}

template <class T>
scripting::ClassRecord* IndexedSet<T>::ManagedClass()
{
    static scripting::ClassRecord* const record = scripting::ClassBuilder<IndexedSet>::RegisterObjectClass(
        kUICollectionsNamespace, "IndexedSet`1", kUIFileName, nullptr, scripting::ClassKind::kClass,
        &scripting::ClassBuilder<IndexedSet>::template DescribeThunk<&IndexedSet::Describe>);
    return record;
}

// T is a managed class with a Construct() member (its parameterless constructor) or none.
template <class T>
struct InstancePool : scripting::Object
{
    SCRIPTING_GENERIC_INSTANCE(InstancePool, scripting::Object, InstancePoolDefinition)

    using Action = void (*)(T*);

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Core/InstancePool.members.inc"
    // Plain functions, not managed delegates: the framework's pools pass fixed actions.
    Action m_ActionOnGet;
    Action m_ActionOnRelease;

    static InstancePool* New(Action onGet, Action onRelease)
    {
        auto* pool = static_cast<InstancePool*>(scripting::ObjectNew(ManagedClass()));
        if (pool == nullptr)
            scripting::Raise(
                scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
        pool->m_Stack = scripting::Stack<T*>::New();
        pool->m_ActionOnGet = onGet;
        pool->m_ActionOnRelease = onRelease;
        return pool;
    }

    static void Describe(scripting::ClassBuilder<InstancePool>& builder)
    {
        builder.GenericArguments({T::ManagedClass()});
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Core/InstancePool.members.inc"
    }
};

template <class T>
std::int32_t InstancePool<T>::get_createdCount()
{
    return m_CountAll;
}
template <class T>
std::int32_t InstancePool<T>::get_idleCount()
{
    return m_Stack->m_Size;
}
template <class T>
std::int32_t InstancePool<T>::get_outstandingCount()
{
    return m_CountAll - m_Stack->m_Size;
}
template <class T>
T* InstancePool<T>::Acquire()
{
    T* instance = nullptr;
    if (m_Stack->m_Size == 0)
    {
        instance = static_cast<T*>(scripting::ObjectNew(T::ManagedClass()));
        if (instance == nullptr)
            scripting::Raise(
                scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
        if constexpr (requires(T * t) { t->Construct(); })
            instance->Construct();
        ++m_CountAll;
    }
    else
        instance = m_Stack->Pop();
    if (m_ActionOnGet != nullptr)
        m_ActionOnGet(instance);
    return instance;
}

template <class T>
void InstancePool<T>::Release(scripting::MemberParam<T*> instance)
{
    if (m_Stack->m_Size > 0 && m_Stack->Peek() == instance)
    {
        Debug::LogError(scripting::StringNew(kDoubleReleaseMessage));
        return;
    }
    if (m_ActionOnRelease != nullptr)
        m_ActionOnRelease(instance);
    m_Stack->Push(instance);
}

template <class T>
scripting::ClassRecord* InstancePool<T>::ManagedClass()
{
    static scripting::ClassRecord* const record = scripting::ClassBuilder<InstancePool>::RegisterObjectClass(
        kUICollectionsNamespace, "InstancePool`1", kUIFileName, nullptr, scripting::ClassKind::kClass,
        &scripting::ClassBuilder<InstancePool>::template DescribeThunk<&InstancePool::Describe>);
    return record;
}

template <class T>
struct ListPoolStatics
{
    InstancePool<scripting::List<T>>* s_ListPool;
};

template <class T>
struct ListPool : scripting::Object
{
    SCRIPTING_GENERIC_INSTANCE(ListPool, scripting::Object, ListPoolDefinition)

    static InstancePool<scripting::List<T>>* Pool()
    {
        ListPoolStatics<T>* statics = scripting::StaticsOf<ListPool, ListPoolStatics<T>>();
        if (statics->s_ListPool == nullptr)
            statics->s_ListPool = InstancePool<scripting::List<T>>::New(nullptr, &ClearList);
        return statics->s_ListPool;
    }

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Core/ListPool.members.inc"

    static void Describe(scripting::ClassBuilder<ListPool>& builder)
    {
        builder.GenericArguments({scripting::collections::ElementClassOf<T>()});
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Core/ListPool.members.inc"
    }

private:
    static void ClearList(scripting::List<T>* list)
    {
        list->Clear();
    }
};

template <class T>
scripting::List<T>* ListPool<T>::Acquire()
{
    return Pool()->Acquire();
}
template <class T>
void ListPool<T>::Release(scripting::MemberParam<scripting::List<T>*> list)
{
    Pool()->Release(list);
}

template <class T>
scripting::ClassRecord* ListPool<T>::ManagedClass()
{
    static scripting::ClassRecord* const record = scripting::ClassBuilder<ListPool>::RegisterObjectClass(
        kUICollectionsNamespace, "ListPool`1", kUIFileName, nullptr, scripting::ClassKind::kClass,
        &scripting::ClassBuilder<ListPool>::template DescribeThunk<&ListPool::Describe>);
    return record;
}
} // namespace RazezAraruz::UI
