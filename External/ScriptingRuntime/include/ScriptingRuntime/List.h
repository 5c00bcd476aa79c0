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

    Array* m_Items;         // T[], null until the first growth
    std::int32_t m_Size;    // elements in use
    std::int32_t m_Version; // bumped by every change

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

    std::int32_t GetCount() const { return m_Size; }
    std::int32_t GetCapacity() const { return static_cast<std::int32_t>(ArrayLength(m_Items)); }

    void SetCapacity(std::int32_t capacity)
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

    T* Data() { return m_Items != nullptr ? ArrayData<T>(m_Items) : nullptr; }

    T GetItem(std::int32_t index)
    {
        CheckIndex(index, m_Size);
        return Data()[index];
    }

    void SetItem(std::int32_t index, T value)
    {
        CheckIndex(index, m_Size);
        Data()[index] = value;
        ++m_Version;
    }

    void Add(T value)
    {
        if (m_Size == GetCapacity())
            Grow(m_Size + 1);
        Data()[m_Size++] = value;
        ++m_Version;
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

    void Insert(std::int32_t index, T value)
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

    void RemoveAt(std::int32_t index)
    {
        CheckIndex(index, m_Size);
        T* data = Data();
        --m_Size;
        std::memmove(data + index, data + index + 1, sizeof(T) * static_cast<std::size_t>(m_Size - index));
        data[m_Size] = T{}; // drop the reference so the collector can reclaim it
        ++m_Version;
    }

    std::int32_t IndexOf(T value)
    {
        T* data = Data();
        for (std::int32_t i = 0; i < m_Size; ++i)
            if (collections::EqualityComparer<T>::Equals(data[i], value))
                return i;
        return -1;
    }

    bool Contains(T value) { return IndexOf(value) >= 0; }

    bool Remove(T value)
    {
        const std::int32_t index = IndexOf(value);
        if (index < 0)
            return false;
        RemoveAt(index);
        return true;
    }

    void Clear()
    {
        if (m_Size > 0)
            std::memset(static_cast<void*>(Data()), 0, sizeof(T) * static_cast<std::size_t>(m_Size));
        m_Size = 0;
        ++m_Version;
    }

    // Walks the list front to back; raises on MoveNext once the list has changed.
    using Enumerator = collections::VersionedEnumerator<List, T>;
    Enumerator GetEnumerator() { return Enumerator::Begin(this); }

    static void Describe(ClassBuilder<List>& builder)
    {
        builder.GenericArguments({collections::ElementClassOf<T>()});
        builder.template Field<&List::m_Items>("_items", kFieldPrivate);
        builder.template Field<&List::m_Size>("_size", kFieldPrivate);
        builder.template Field<&List::m_Version>("_version", kFieldPrivate);
        builder.template Method<&List::GetCount>("get_Count");
        builder.template Method<&List::GetCapacity>("get_Capacity");
        builder.template Method<&List::SetCapacity>("set_Capacity");
        builder.template Method<&List::GetItem>("get_Item");
        builder.template Method<&List::SetItem>("set_Item");
        builder.template Method<&List::Add>("Add");
        builder.template Method<&List::Insert>("Insert");
        builder.template Method<&List::RemoveAt>("RemoveAt");
        builder.template Method<&List::Remove>("Remove");
        builder.template Method<&List::IndexOf>("IndexOf");
        builder.template Method<&List::Contains>("Contains");
        builder.template Method<&List::Clear>("Clear");
    }

private:
    friend Enumerator;
    T EnumeratedAt(std::int32_t taken) { return Data()[taken]; }

    static void CheckIndex(std::int32_t index, std::int32_t limit)
    {
        if (index < 0 || index >= limit)
            collections::RaiseArgumentOutOfRange("index", collections::kIndexOutOfRangeMessage);
    }

    void Grow(std::int32_t minimum) { SetCapacity(collections::GrowCapacity(GetCapacity(), minimum)); }
};

template <class T>
ClassRecord* List<T>::ManagedClass()
{
    static ClassRecord* const record = ClassBuilder<List>::RegisterObjectClass(
        "System.Collections.Generic", "List`1", kCorlibFileName, nullptr, ClassKind::kClass,
        &ClassBuilder<List>::template DescribeThunk<&List::Describe>);
    return record;
}
} // namespace scripting
