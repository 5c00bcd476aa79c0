#pragma once

// "System.Collections.Generic.List`1": a growable array of T. The backing array comes first, then the
// element count, so native helpers can fill a list in place (the array's length is the capacity).
// Growth: capacity 4 on the first add to an empty list, then doubling. Every change bumps the version,
// and an enumerator raises InvalidOperationException on its next MoveNext after a change.
//
// One closed class record per element type, made on first use and found through the "List`1"
// definition. Single-threaded, like every collection (see Collections.h).

#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/Runtime.h"

#include <cstdint>

namespace scripting
{
// The open definition "List`1".
struct ListDefinition : Object
{
    SCRIPTING_OBJECT(ListDefinition, Object)
};

template <class T>
struct List : Object
{
    SCRIPTING_GENERIC_INSTANCE(List, Object, ListDefinition)

#define SCRIPTING_MEMBERS_DECLARE
#include "ScriptingRuntime/List.members.inc"

    // A new list with room for `capacity` elements; a negative capacity raises.
    static List* New(std::int32_t capacity = 0)
    {
        if (capacity < 0)
            collections::RaiseArgumentOutOfRange("capacity", collections::kNegativeCapacityMessage);
        auto* list = static_cast<List*>(ObjectNew(ManagedClass()));
        if (list == nullptr)
            Raise(ExceptionNew(OutOfMemoryException::ManagedClass(), nullptr));
        if (capacity > 0)
            list->m_Items = collections::NewStorage(collections::ElementClassOf<T>(), capacity);
        return list;
    }

    T* Data()
    {
        return m_Items != nullptr ? ArrayData<T>(m_Items) : nullptr;
    }

    // Makes room for `count` more elements at the end (zero until written) and answers the first of
    // them; one capacity check for a batch of adds.
    T* AddSlots(std::int32_t count)
    {
        if (count < 0 || count > INT32_MAX - m_Size)
            collections::RaiseArgumentOutOfRange("count", collections::kNegativeCapacityMessage);
        if (count > GetCapacity() - m_Size)
            Grow(m_Size + count);
        T* first = Data() + m_Size;
        m_Size += count;
        ++m_Version;
        return first;
    }

    // Walks the list front to back; raises on MoveNext once the list has changed.
    using Enumerator = collections::VersionedEnumerator<List, T>;
    Enumerator GetEnumerator()
    {
        return Enumerator::Begin(this);
    }

    static void Describe(ClassBuilder<List>& builder)
    {
        builder.GenericArguments({collections::ElementClassOf<T>()});
#define SCRIPTING_MEMBERS_REGISTER
#include "ScriptingRuntime/List.members.inc"
    }

private:
    friend Enumerator;
    T EnumeratedAt(std::int32_t taken)
    {
        return Data()[taken];
    }

    static void CheckIndex(std::int32_t index, std::int32_t limit)
    {
        if (index < 0 || index >= limit)
            collections::RaiseArgumentOutOfRange("index", collections::kIndexOutOfRangeMessage);
    }

    void Grow(std::int32_t minimum)
    {
        SetCapacity(collections::GrowCapacity(GetCapacity(), minimum));
    }
};

template <class T>
std::int32_t List<T>::GetCount() const
{
    return m_Size;
}

template <class T>
std::int32_t List<T>::GetCapacity() const
{
    return static_cast<std::int32_t>(ArrayLength(m_Items));
}

template <class T>
void List<T>::SetCapacity(std::int32_t capacity)
{
    if (capacity < m_Size)
        collections::RaiseArgumentOutOfRange("value", collections::kCapacityBelowCountMessage);
    if (capacity == GetCapacity())
        return;
    Array* items =
        capacity > 0 ? collections::NewStorage(collections::ElementClassOf<T>(), capacity) : nullptr;
    if (m_Size > 0)
        std::memcpy(ArrayData<T>(items), Data(), sizeof(T) * static_cast<std::size_t>(m_Size));
    m_Items = items;
}

template <class T>
T List<T>::GetItem(std::int32_t index)
{
    CheckIndex(index, m_Size);
    return Data()[index];
}

template <class T>
void List<T>::SetItem(std::int32_t index, MemberParam<T> value)
{
    CheckIndex(index, m_Size);
    Data()[index] = value;
    ++m_Version;
}

template <class T>
void List<T>::Add(MemberParam<T> value)
{
    if (m_Size == GetCapacity())
        Grow(m_Size + 1);
    Data()[m_Size++] = value;
    ++m_Version;
}

template <class T>
void List<T>::Insert(std::int32_t index, MemberParam<T> value)
{
    CheckIndex(index, m_Size + 1);
    if (m_Size == GetCapacity())
        Grow(m_Size + 1);
    T* data = Data();
    std::memmove(data + index + 1, data + index, sizeof(T) * static_cast<std::size_t>(m_Size - index));
    data[index] = value;
    ++m_Size;
    ++m_Version;
}

template <class T>
void List<T>::RemoveAt(std::int32_t index)
{
    CheckIndex(index, m_Size);
    T* data = Data();
    --m_Size;
    std::memmove(data + index, data + index + 1, sizeof(T) * static_cast<std::size_t>(m_Size - index));
    data[m_Size] = T{}; // drop the reference so the collector can reclaim it
    ++m_Version;
}

template <class T>
bool List<T>::Remove(MemberParam<T> value)
{
    const std::int32_t index = IndexOf(value);
    if (index < 0)
        return false;
    RemoveAt(index);
    return true;
}

template <class T>
std::int32_t List<T>::IndexOf(MemberParam<T> value)
{
    T* data = Data();
    for (std::int32_t i = 0; i < m_Size; ++i)
        if (collections::EqualityComparer<T>::Equals(data[i], value))
            return i;
    return -1;
}

template <class T>
bool List<T>::Contains(MemberParam<T> value)
{
    return IndexOf(value) >= 0;
}

template <class T>
void List<T>::Clear()
{
    if (m_Size > 0)
        std::memset(static_cast<void*>(Data()), 0, sizeof(T) * static_cast<std::size_t>(m_Size));
    m_Size = 0;
    ++m_Version;
}

template <class T>
ClassRecord* List<T>::ManagedClass()
{
    static ClassRecord* const record = ClassBuilder<List>::RegisterObjectClass(
        "System.Collections.Generic", "List`1", kCorlibFileName, nullptr, ClassKind::kClass,
        &ClassBuilder<List>::template DescribeThunk<&List::Describe>);
    return record;
}
} // namespace scripting
