#pragma once

// "System.Collections.Generic.Dictionary`2": a hash map from K to V with chained buckets over one
// entries array. Entries are appended in insertion order; a removed entry joins a free list (most
// recently removed first) and the next add takes it, so enumeration (entries in array order, free
// ones skipped) shows insertion order until a removal, after which re-added keys take the freed
// places. Sizes are primes from Collections.h. Every change (add, set, remove, clear) bumps the
// version, and an enumerator raises InvalidOperationException on its next MoveNext after a change.
//
// Keys that are references may not be null (ArgumentNullException). Single-threaded (Collections.h).

#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/Runtime.h"

#include <cstdint>
#include <type_traits>

namespace scripting
{
// The open definitions "Dictionary`2" and its nested "Entry".
struct DictionaryDefinition : Object
{
    SCRIPTING_OBJECT(DictionaryDefinition, Object)
};
struct DictionaryEntryDefinition : Object
{
    SCRIPTING_OBJECT(DictionaryEntryDefinition, Object)
};

namespace collections
{
// Registers the closed value type of a hashed collection's slot (not listed in any image).
ClassRecord* RegisterSlotClass(const char* name, ClassRecord* definition, std::size_t size,
                               ClassDescriber describe);
// Marks the end of a bucket chain and of the free list.
inline constexpr std::int32_t kNoEntry = -1;
// Hash code of a free entry; live entries hold non-negative hash codes.
inline constexpr std::int32_t kFreeEntryHash = -1;
inline constexpr std::int32_t kHashCodeMask = 0x7FFFFFFF;
} // namespace collections

template <class K, class V>
struct DictionaryEntry
{
    std::int32_t m_HashCode; // kFreeEntryHash when free
    std::int32_t m_Next;     // next entry in the bucket chain, or in the free list
    K m_Key;
    V m_Value;
};

template <class K, class V>
struct ManagedClassOf<DictionaryEntry<K, V>>
{
    using Entry = DictionaryEntry<K, V>;
    static void Describe(ClassBuilder<Entry>& builder)
    {
#define SCRIPTING_MEMBERS_REGISTER
#include "ScriptingRuntime/DictionaryEntry.members.inc"
    }
    static ClassRecord* Get()
    {
        static ClassRecord* const record =
            collections::RegisterSlotClass("Entry", DictionaryEntryDefinition::ManagedClass(), sizeof(Entry),
                                           &ClassBuilder<Entry>::template DescribeThunk<&Describe>);
        return record;
    }
};

template <class K, class V>
struct Dictionary : Object
{
    SCRIPTING_GENERIC_INSTANCE(Dictionary, Object, DictionaryDefinition)
    using Entry = DictionaryEntry<K, V>;
    using KeyComparer = collections::EqualityComparer<K>;

#define SCRIPTING_MEMBERS_DECLARE
#include "ScriptingRuntime/Dictionary.members.inc"
    // Native only (not a managed field): the multiplier that turns "hash % bucket count" into two
    // multiplications, kept with m_Buckets.
    std::uint64_t m_BucketMultiplier;

    static Dictionary* New(std::int32_t capacity = 0)
    {
        if (capacity < 0)
            collections::RaiseArgumentOutOfRange("capacity", collections::kNegativeCapacityMessage);
        auto* dictionary = static_cast<Dictionary*>(ObjectNew(ManagedClass()));
        if (dictionary == nullptr)
            Raise(ExceptionNew(OutOfMemoryException::ManagedClass(), nullptr));
        dictionary->m_FreeList = collections::kNoEntry;
        if (capacity > 0)
            dictionary->Initialize(capacity);
        return dictionary;
    }

    // Index of the key's entry, or -1.
    std::int32_t FindEntry(K key)
    {
        collections::RequireKey(key);
        if (m_Buckets == nullptr)
            return -1;
        const std::int32_t hash = KeyComparer::Hash(key) & collections::kHashCodeMask;
        const Entry* entries = Entries();
        for (std::int32_t i = Buckets()[BucketOf(hash)] - 1; i >= 0; i = entries[i].m_Next)
            if (Matches(entries[i], hash, key))
                return i;
        return -1;
    }

    // hash % bucket count, exactly, for every 32-bit hash and bucket count.
    static std::uint64_t BucketMultiplierFor(std::uint32_t count)
    {
        return ~std::uint64_t(0) / count + 1;
    }
    static std::int32_t Modulo(std::uint32_t hash, std::uint64_t multiplier, std::uint32_t count)
    {
        const std::uint64_t low = multiplier * hash;
        return static_cast<std::int32_t>((static_cast<unsigned __int128>(low) * count) >> 64);
    }

    // Walks the live entries in entries-array order; raises on MoveNext once the dictionary changed.
    struct Enumerator
    {
        Dictionary* m_Dictionary;
        std::int32_t m_Index;
        std::int32_t m_Version;
        K m_Key;
        V m_Value;

        bool MoveNext()
        {
            if (m_Version != m_Dictionary->m_Version)
                collections::RaiseCollectionModified();
            while (m_Index < m_Dictionary->m_Count)
            {
                const Entry& entry = m_Dictionary->Entries()[m_Index++];
                if (entry.m_HashCode >= 0)
                {
                    m_Key = entry.m_Key;
                    m_Value = entry.m_Value;
                    return true;
                }
            }
            m_Key = K{};
            m_Value = V{};
            return false;
        }
        K Key() const { return m_Key; }
        V Value() const { return m_Value; }
    };
    Enumerator GetEnumerator()
    {
        return Enumerator{this, 0, m_Version, K{}, V{}};
    }

    static void Describe(ClassBuilder<Dictionary>& builder)
    {
        builder.GenericArguments({collections::ElementClassOf<K>(), collections::ElementClassOf<V>()});
#define SCRIPTING_MEMBERS_REGISTER
#include "ScriptingRuntime/Dictionary.members.inc"
    }

private:
    // Integral and enum keys are equal exactly when their values are, and equal values have equal
    // hash codes; a bucket chain holds live entries only. So for them the key alone decides, without
    // the stored hash code's load and compare; other keys check the hash code before the comparer.
    static bool Matches(const Entry& entry, std::int32_t hash, const K& key)
    {
        if constexpr (std::is_integral_v<K> || std::is_enum_v<K>)
            return entry.m_Key == key;
        else
            return entry.m_HashCode == hash && KeyComparer::Equals(entry.m_Key, key);
    }

    std::int32_t* Buckets()
    {
        return ArrayData<std::int32_t>(m_Buckets);
    }
    Entry* Entries()
    {
        return ArrayData<Entry>(m_Entries);
    }
    std::int32_t BucketOf(std::int32_t hash) const
    {
        return Modulo(static_cast<std::uint32_t>(hash), m_BucketMultiplier,
                      static_cast<std::uint32_t>(m_Buckets->m_Length));
    }

    void Initialize(std::int32_t capacity)
    {
        const std::int32_t size = collections::HashPrimeAtLeast(capacity);
        m_Buckets = collections::NewStorage(Int32Class(), static_cast<std::size_t>(size));
        m_Entries = collections::NewStorage(ManagedClassOf<Entry>::Get(), static_cast<std::size_t>(size));
        m_BucketMultiplier = BucketMultiplierFor(static_cast<std::uint32_t>(size));
        m_FreeList = collections::kNoEntry;
    }

    void Resize()
    {
        const std::int32_t size = collections::HashExpandedSize(m_Count);
        Array* buckets = collections::NewStorage(Int32Class(), static_cast<std::size_t>(size));
        Array* entriesArray =
            collections::NewStorage(ManagedClassOf<Entry>::Get(), static_cast<std::size_t>(size));
        Entry* entries = ArrayData<Entry>(entriesArray);
        std::memcpy(static_cast<void*>(entries), Entries(),
                    sizeof(Entry) * static_cast<std::size_t>(m_Count));
        std::int32_t* heads = ArrayData<std::int32_t>(buckets);
        const std::uint64_t multiplier = BucketMultiplierFor(static_cast<std::uint32_t>(size));
        for (std::int32_t i = 0; i < m_Count; ++i)
        {
            if (entries[i].m_HashCode < 0)
                continue;
            std::int32_t& head = heads[Modulo(static_cast<std::uint32_t>(entries[i].m_HashCode), multiplier,
                                              static_cast<std::uint32_t>(size))];
            entries[i].m_Next = head - 1;
            head = i + 1;
        }
        m_Buckets = buckets;
        m_Entries = entriesArray;
        m_BucketMultiplier = multiplier;
    }

    void Insert(K key, V value, bool add)
    {
        collections::RequireKey(key);
        if (m_Buckets == nullptr)
            Initialize(0);
        const std::int32_t hash = KeyComparer::Hash(key) & collections::kHashCodeMask;
        for (std::int32_t i = Buckets()[BucketOf(hash)] - 1; i >= 0; i = Entries()[i].m_Next)
        {
            Entry& entry = Entries()[i];
            if (!Matches(entry, hash, key))
                continue;
            if (add)
                collections::RaiseDuplicateKey();
            entry.m_Value = value;
            ++m_Version;
            return;
        }
        std::int32_t index;
        if (m_FreeCount > 0)
        {
            index = m_FreeList;
            m_FreeList = Entries()[index].m_Next;
            --m_FreeCount;
        }
        else
        {
            if (m_Count == static_cast<std::int32_t>(m_Entries->m_Length))
                Resize();
            index = m_Count++;
        }
        std::int32_t& head = Buckets()[BucketOf(hash)];
        Entries()[index] = Entry{hash, head - 1, key, value};
        head = index + 1;
        ++m_Version;
    }
};

template <class K, class V>
void Dictionary<K, V>::Construct()
{
    m_FreeList = collections::kNoEntry;
}

template <class K, class V>
std::int32_t Dictionary<K, V>::GetCount() const
{
    return m_Count - m_FreeCount;
}

template <class K, class V>
V Dictionary<K, V>::Get(MemberParam<K> key)
{
    const std::int32_t index = FindEntry(key);
    if (index < 0)
        collections::RaiseKeyNotFound();
    return Entries()[index].m_Value;
}

template <class K, class V>
void Dictionary<K, V>::Set(MemberParam<K> key, MemberParam<V> value)
{
    Insert(key, value, false);
}

template <class K, class V>
void Dictionary<K, V>::Add(MemberParam<K> key, MemberParam<V> value)
{
    Insert(key, value, true);
}

template <class K, class V>
bool Dictionary<K, V>::TryGetValue(MemberParam<K> key, MemberParam<V&> value)
{
    const std::int32_t index = FindEntry(key);
    value = index >= 0 ? Entries()[index].m_Value : V{};
    return index >= 0;
}

template <class K, class V>
bool Dictionary<K, V>::ContainsKey(MemberParam<K> key)
{
    return FindEntry(key) >= 0;
}

template <class K, class V>
bool Dictionary<K, V>::Remove(MemberParam<K> key)
{
    collections::RequireKey(key);
    if (m_Buckets == nullptr)
        return false;
    const std::int32_t hash = KeyComparer::Hash(key) & collections::kHashCodeMask;
    std::int32_t* bucket = Buckets() + BucketOf(hash);
    Entry* entries = Entries();
    std::int32_t previous = collections::kNoEntry;
    for (std::int32_t i = *bucket - 1; i >= 0; previous = i, i = entries[i].m_Next)
    {
        if (!Matches(entries[i], hash, key))
            continue;
        if (previous < 0)
            *bucket = entries[i].m_Next + 1;
        else
            entries[previous].m_Next = entries[i].m_Next;
        entries[i] = Entry{collections::kFreeEntryHash, m_FreeList, K{}, V{}};
        m_FreeList = i;
        ++m_FreeCount;
        ++m_Version;
        return true;
    }
    return false;
}

template <class K, class V>
void Dictionary<K, V>::Clear()
{
    if (m_Count == 0)
        return;
    std::memset(static_cast<void*>(Buckets()), 0, sizeof(std::int32_t) * ArrayLength(m_Buckets));
    std::memset(static_cast<void*>(Entries()), 0, sizeof(Entry) * static_cast<std::size_t>(m_Count));
    m_Count = 0;
    m_FreeList = collections::kNoEntry;
    m_FreeCount = 0;
    ++m_Version;
}

template <class K, class V>
ClassRecord* Dictionary<K, V>::ManagedClass()
{
    static ClassRecord* const record = ClassBuilder<Dictionary>::RegisterObjectClass(
        "System.Collections.Generic", "Dictionary`2", kCorlibFileName, nullptr, ClassKind::kClass,
        &ClassBuilder<Dictionary>::template DescribeThunk<&Dictionary::Describe>);
    return record;
}
} // namespace scripting
