#pragma once

// "System.Collections.Generic.HashSet`1": a set of T over the same bucket/slot scheme as Dictionary.h.
// Slots are taken in order; a removed slot joins a free list (most recent first) that the next add
// takes from, so enumeration (slots in order, free ones skipped) shows the re-added value in the freed
// place. When the last element is removed the set starts over from its first slot. Adds and removals
// that change the set, and clears, bump the version; enumerators raise on their next MoveNext after a
// change. Null references are valid elements. Single-threaded (Collections.h).

#include "ScriptingRuntime/Dictionary.h"
#include "ScriptingRuntime/MemberTable.h"

#include <cstdint>

namespace scripting
{
struct HashSetDefinition : Object
{
    SCRIPTING_OBJECT(HashSetDefinition, Object)
};
struct HashSetSlotDefinition : Object
{
    SCRIPTING_OBJECT(HashSetSlotDefinition, Object)
};

template <class T>
struct HashSetSlot
{
    std::int32_t m_HashCode; // kFreeEntryHash when free
    std::int32_t m_Next;     // next slot in the bucket chain, or in the free list
    T m_Value;
};

template <class T>
struct ManagedClassOf<HashSetSlot<T>>
{
    using Slot = HashSetSlot<T>;
    static void Describe(ClassBuilder<Slot>& builder)
    {
#define SCRIPTING_MEMBERS_REGISTER
#include "ScriptingRuntime/HashSetSlot.members.inc"
    }
    static ClassRecord* Get()
    {
        static ClassRecord* const record =
            collections::RegisterSlotClass("Slot", HashSetSlotDefinition::ManagedClass(), sizeof(Slot),
                                           &ClassBuilder<Slot>::template DescribeThunk<&Describe>);
        return record;
    }
};

template <class T>
struct HashSet : Object
{
    SCRIPTING_GENERIC_INSTANCE(HashSet, Object, HashSetDefinition)
    using Slot = HashSetSlot<T>;
    using Comparer = collections::EqualityComparer<T>;

#define SCRIPTING_MEMBERS_DECLARE
#include "ScriptingRuntime/HashSet.members.inc"

    static HashSet* New()
    {
        auto* set = static_cast<HashSet*>(ObjectNew(ManagedClass()));
        if (set == nullptr)
            Raise(ExceptionNew(OutOfMemoryException::ManagedClass(), nullptr));
        set->m_FreeList = collections::kNoEntry;
        return set;
    }

    struct Enumerator
    {
        HashSet* m_Set;
        std::int32_t m_Index;
        std::int32_t m_Version;
        T m_Current;

        bool MoveNext()
        {
            if (m_Version != m_Set->m_Version)
                collections::RaiseCollectionModified();
            while (m_Index < m_Set->m_LastIndex)
            {
                const Slot& slot = m_Set->Slots()[m_Index++];
                if (slot.m_HashCode >= 0)
                {
                    m_Current = slot.m_Value;
                    return true;
                }
            }
            m_Current = T{};
            return false;
        }
        T Current() const { return m_Current; }
    };
    Enumerator GetEnumerator()
    {
        return Enumerator{this, 0, m_Version, T{}};
    }

    static void Describe(ClassBuilder<HashSet>& builder)
    {
        builder.GenericArguments({collections::ElementClassOf<T>()});
#define SCRIPTING_MEMBERS_REGISTER
#include "ScriptingRuntime/HashSet.members.inc"
    }

private:
    std::int32_t* Buckets()
    {
        return ArrayData<std::int32_t>(m_Buckets);
    }
    Slot* Slots()
    {
        return ArrayData<Slot>(m_Slots);
    }
    static std::int32_t Hash(const T& value)
    {
        return Comparer::Hash(value) & collections::kHashCodeMask;
    }
    std::int32_t BucketOf(std::int32_t hash) const
    {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(hash) %
                                         static_cast<std::uint32_t>(m_Buckets->m_Length));
    }

    std::int32_t Find(const T& value, std::int32_t hash)
    {
        if (m_Buckets == nullptr)
            return -1;
        const Slot* slots = Slots();
        for (std::int32_t i = Buckets()[BucketOf(hash)] - 1; i >= 0; i = slots[i].m_Next)
            if (slots[i].m_HashCode == hash && Comparer::Equals(slots[i].m_Value, value))
                return i;
        return -1;
    }

    void Initialize()
    {
        const std::int32_t size = collections::HashPrimeAtLeast(0);
        m_Buckets = collections::NewStorage(Int32Class(), static_cast<std::size_t>(size));
        m_Slots = collections::NewStorage(ManagedClassOf<Slot>::Get(), static_cast<std::size_t>(size));
        m_FreeList = collections::kNoEntry;
    }

    void Resize()
    {
        const std::int32_t size = collections::HashExpandedSize(m_LastIndex);
        Array* buckets = collections::NewStorage(Int32Class(), static_cast<std::size_t>(size));
        Array* slotsArray =
            collections::NewStorage(ManagedClassOf<Slot>::Get(), static_cast<std::size_t>(size));
        Slot* slots = ArrayData<Slot>(slotsArray);
        std::memcpy(static_cast<void*>(slots), Slots(), sizeof(Slot) * static_cast<std::size_t>(m_LastIndex));
        std::int32_t* heads = ArrayData<std::int32_t>(buckets);
        for (std::int32_t i = 0; i < m_LastIndex; ++i)
        {
            if (slots[i].m_HashCode < 0)
                continue;
            std::int32_t& head =
                heads[static_cast<std::uint32_t>(slots[i].m_HashCode) % static_cast<std::uint32_t>(size)];
            slots[i].m_Next = head - 1;
            head = i + 1;
        }
        m_Buckets = buckets;
        m_Slots = slotsArray;
    }
};

template <class T>
void HashSet<T>::Construct()
{
    m_FreeList = collections::kNoEntry;
}

template <class T>
std::int32_t HashSet<T>::GetCount() const
{
    return m_Count;
}

template <class T>
bool HashSet<T>::Add(MemberParam<T> value)
{
    if (m_Buckets == nullptr)
        Initialize();
    const std::int32_t hash = Hash(value);
    if (Find(value, hash) >= 0)
        return false;
    std::int32_t index;
    if (m_FreeList >= 0 && m_LastIndex > 0 && m_Count < m_LastIndex)
    {
        index = m_FreeList;
        m_FreeList = Slots()[index].m_Next;
    }
    else
    {
        if (m_LastIndex == static_cast<std::int32_t>(m_Slots->m_Length))
            Resize();
        index = m_LastIndex++;
    }
    std::int32_t& head = Buckets()[BucketOf(hash)];
    Slots()[index] = Slot{hash, head - 1, value};
    head = index + 1;
    ++m_Count;
    ++m_Version;
    return true;
}

template <class T>
bool HashSet<T>::Remove(MemberParam<T> value)
{
    if (m_Buckets == nullptr)
        return false;
    const std::int32_t hash = Hash(value);
    std::int32_t* bucket = Buckets() + BucketOf(hash);
    Slot* slots = Slots();
    std::int32_t previous = collections::kNoEntry;
    for (std::int32_t i = *bucket - 1; i >= 0; previous = i, i = slots[i].m_Next)
    {
        if (slots[i].m_HashCode != hash || !Comparer::Equals(slots[i].m_Value, value))
            continue;
        if (previous < 0)
            *bucket = slots[i].m_Next + 1;
        else
            slots[previous].m_Next = slots[i].m_Next;
        slots[i] = Slot{collections::kFreeEntryHash, m_FreeList, T{}};
        m_FreeList = i;
        ++m_Version;
        if (--m_Count == 0)
        {
            m_LastIndex = 0;
            m_FreeList = collections::kNoEntry;
        }
        return true;
    }
    return false;
}

template <class T>
bool HashSet<T>::Contains(MemberParam<T> value)
{
    return Find(value, Hash(value)) >= 0;
}

template <class T>
void HashSet<T>::Clear()
{
    if (m_LastIndex > 0)
    {
        std::memset(static_cast<void*>(Buckets()), 0, sizeof(std::int32_t) * ArrayLength(m_Buckets));
        std::memset(static_cast<void*>(Slots()), 0, sizeof(Slot) * static_cast<std::size_t>(m_LastIndex));
    }
    m_Count = 0;
    m_LastIndex = 0;
    m_FreeList = collections::kNoEntry;
    ++m_Version;
}

template <class T>
ClassRecord* HashSet<T>::ManagedClass()
{
    static ClassRecord* const record = ClassBuilder<HashSet>::RegisterObjectClass(
        "System.Collections.Generic", "HashSet`1", kCorlibFileName, nullptr, ClassKind::kClass,
        &ClassBuilder<HashSet>::template DescribeThunk<&HashSet::Describe>);
    return record;
}
} // namespace scripting
