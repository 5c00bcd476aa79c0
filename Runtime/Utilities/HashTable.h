#pragma once
// HashTable: the engine's open-addressing hash table, one template for maps (a key and a value per slot) and
// sets (Value = void). The object model keeps its tables in it: objects by instance ID, types by class ID and
// by name, objects by type, the activation table, the function table.
//
// Each slot holds a 32-bit stored hash (the key's hash with its two low bits cleared), the key and the value,
// all inside one slot array of power-of-two length allocated under the table's memory label. Two stored-hash
// values are reserved: kHashTableEmptyHash and kHashTableDeletedHash. A key's first slot is (stored hash &
// mask) / StepUnit, so StepUnit (4 or 8) chooses which hash bits place a key and thereby fixes the iteration
// order; probing is triangular (offsets 1, 2, 3, ...). The load, counting deleted slots, never exceeds two
// thirds: m_FreeSlots counts the never-used slots that insertions may still take before the table must be
// rebuilt.
//
// A table that owns no slot array points at a shared constant empty slot, so construction allocates nothing
// and a lookup in an empty table ends at its first probe.
//
// Differences from std::unordered_map worth knowing:
//   - clear() frees the slot array and returns the table to its constructed state;
//   - erase leaves a deleted marker that only a later insertion on the same probe path, a rebuild or
//     RehashInPlace reclaims; erase never moves other entries, so iterators stay valid across it;
//   - an insertion that rebuilds moves every entry, so iterators and pointers into the table become
//     invalid; entries are move-constructed into the new array and the old ones destroyed;
//   - map iterators expose the slot itself (it->first, it->second); do not change `first`.
//
// Not thread-safe: the owner serialises access (the object tables are guarded by their lock).

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <new>
#include <type_traits>
#include <utility>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Utilities/HashFunctions.h"

inline constexpr uint32_t kHashTableEmptyHash = 0xFFFFFFFFu;
inline constexpr uint32_t kHashTableDeletedHash = 0xFFFFFFFEu;
inline constexpr uint32_t kHashTableStoredHashMask = ~3u;
// Slot count of the first array a table allocates on insertion.
inline constexpr size_t kHashTableInitialSlotCount = 64;
// The mask, (slot count - 1) * step unit, is a 32-bit field: it bounds the slot count at 2^32 / step unit
// (2^30 slots with unit 4, 2^29 with unit 8). Growth past that fails with an error.
inline constexpr size_t HashTableMaxSlotCount(uint32_t stepUnit)
{
    return (size_t(UINT32_MAX) + 1) / stepUnit;
}

// Error reports shared by every instantiation (HashTable.cpp).
void HashTableReportGrowthLimit(size_t maxSlotCount, size_t count);
void HashTableReportOutOfMemory(size_t slotCount, size_t slotSize);
void HashTableReportInvalidMask(uint32_t mask, uint32_t stepUnit);
void HashTableReportTooSmall(size_t slotCount, size_t count);

// Placeholder member that keeps a vacant slot constant-initialisable.
struct HashTableVacant
{
};

template <class Key, class Value>
struct HashTableSlot
{
    uint32_t hash;
    // `first` and `second` are constructed only while hash holds a live stored hash; the table constructs
    // and destroys them, the slot's own destructor never does.
    union
    {
        HashTableVacant vacantKey;
        Key first;
    };
    union
    {
        HashTableVacant vacantValue;
        Value second;
    };

    constexpr HashTableSlot() : hash(kHashTableEmptyHash), vacantKey(), vacantValue() {}
    ~HashTableSlot() {}
};

template <class Key>
struct HashTableSlot<Key, void>
{
    uint32_t hash;
    union
    {
        HashTableVacant vacantKey;
        Key first;
    };

    constexpr HashTableSlot() : hash(kHashTableEmptyHash), vacantKey() {}
    ~HashTableSlot() {}
};

struct HashTableDefaultEqual
{
    template <class A, class B>
    bool operator()(const A& a, const B& b) const
    {
        return a == b;
    }
};

template <class Key, class Value, class Hash = DefaultHash<Key>, class Equal = HashTableDefaultEqual,
          uint32_t StepUnit = 4, int32_t DefaultLabelId = kMemHashMapId>
class HashTable
{
    static_assert(StepUnit == 4 || StepUnit == 8, "the step unit is 4 or 8");

public:
    using Slot = HashTableSlot<Key, Value>;
    static constexpr bool kIsSet = std::is_void_v<Value>;
    static constexpr uint32_t kStepUnit = StepUnit;
    static constexpr size_t kMaxSlotCount = HashTableMaxSlotCount(StepUnit);

    using key_type = Key;
    using mapped_type = Value;
    using value_type = std::conditional_t<kIsSet, Key, Slot>;
    using size_type = size_t;

    template <bool Const>
    class Iterator;
    using iterator = Iterator<false>;
    using const_iterator = Iterator<true>;

    explicit HashTable(MemLabelId label = MemLabelId{DefaultLabelId}) : m_Label(label) {}
    ~HashTable() { ClearAndFree(); }
    HashTable(const HashTable&) = delete;
    HashTable& operator=(const HashTable&) = delete;
    // The slot array, and the label it was allocated under, travel with a move.
    HashTable(HashTable&& other) noexcept : m_Label(other.m_Label) { swap(other); }
    HashTable& operator=(HashTable&& other) noexcept
    {
        if (this != &other)
        {
            ClearAndFree();
            swap(other);
        }
        return *this;
    }
    void swap(HashTable& other) noexcept
    {
        std::swap(m_Slots, other.m_Slots);
        std::swap(m_Mask, other.m_Mask);
        std::swap(m_Count, other.m_Count);
        std::swap(m_FreeSlots, other.m_FreeSlots);
        std::swap(m_Label, other.m_Label);
        std::swap(m_Hash, other.m_Hash);
        std::swap(m_Equal, other.m_Equal);
    }

    // ---- Core operations ----

    // The entry's position, or end().
    iterator Find(const Key& key) { return MakeIterator(const_cast<Slot*>(FindSlot(key))); }
    const_iterator Find(const Key& key) const { return MakeIterator(FindSlot(key)); }

    // Finds the key or inserts it with a value-initialised (zero) value; a missing key first rebuilds the
    // table when no never-used slot is left. When the table cannot grow (error logged) a deleted slot on
    // the key's path is still taken; otherwise the result is {end(), false}.
    std::pair<iterator, bool> FindOrInsert(const Key& key) { return EmplaceIterator(key); }
    std::pair<iterator, bool> FindOrInsert(Key&& key) { return EmplaceIterator(std::move(key)); }

    // 1 when an entry was removed, 0 otherwise. Never rebuilds or frees.
    size_t Erase(const Key& key)
    {
        Slot* slot = const_cast<Slot*>(FindSlot(key));
        if (slot == End())
            return 0;
        EraseSlot(slot);
        return 1;
    }

    // Rebuilds with the given mask: (slot count - 1) * StepUnit for a power-of-two slot count. Fails with a
    // logged error for a mask of another form or one too small for the live entries under the two-thirds
    // rule. Mask 0 on an empty table releases the slot array.
    bool Reserve(uint32_t mask)
    {
        if (!IsValidMask(mask))
        {
            HashTableReportInvalidMask(mask, StepUnit);
            return false;
        }
        const size_t slotCount = SlotCountForMask(mask);
        if (PoolSize(slotCount) < m_Count)
        {
            HashTableReportTooSmall(slotCount, m_Count);
            return false;
        }
        if (mask == 0)
        {
            ClearAndFree();
            return true;
        }
        return Rebuild(mask);
    }

    // Drops every deleted marker without allocating: the live entries are re-placed within the same slot
    // array, each on the first free slot of its probe path, and every never-used slot is given back to the
    // free-slot budget. Iterators and pointers into the table become invalid.
    void RehashInPlace()
    {
        if (!OwnsSlotArray() || GetDeletedCount() == 0)
            return;
        Slot* const slots = m_Slots;
        const size_t slotCount = SlotArrayLength();
        // Deleted slots become empty; live ones are marked pending (a stored hash never has bit 0 set).
        for (size_t i = 0; i < slotCount; ++i)
        {
            if (slots[i].hash == kHashTableDeletedHash)
                slots[i].hash = kHashTableEmptyHash;
            else if (slots[i].hash != kHashTableEmptyHash)
                slots[i].hash |= kPendingBit;
        }
        // Each pass places one entry for good, on the first slot of its path that is empty or still
        // pending; placed slots are never touched again, so no entry ends up behind an empty slot.
        for (size_t i = 0; i < slotCount; ++i)
        {
            while (slots[i].hash != kHashTableEmptyHash && (slots[i].hash & kPendingBit) != 0)
            {
                const uint32_t hash = slots[i].hash & kHashTableStoredHashMask;
                Slot* target = FirstVacantOrPendingOnPath(slots, m_Mask, hash);
                if (target == slots + i)
                    slots[i].hash = hash;
                else if (target->hash == kHashTableEmptyHash)
                {
                    MoveEntry(slots[i], *target);
                    target->hash = hash;
                    slots[i].hash = kHashTableEmptyHash;
                }
                else
                {
                    SwapEntries(slots[i], *target);
                    const uint32_t displaced = target->hash;
                    target->hash = hash;
                    slots[i].hash = displaced;
                }
            }
        }
        m_FreeSlots = uint32_t(PoolSize(slotCount) - m_Count);
    }

    // Deleted markers in the slot array: slots that neither hold an entry nor count as never used.
    size_t GetDeletedCount() const
    {
        return OwnsSlotArray() ? PoolSize(SlotArrayLength()) - m_Count - m_FreeSlots : 0;
    }

    // Destroys every entry, frees the slot array (never the shared empty slot) and returns the table to its
    // constructed state, keeping its label.
    void ClearAndFree()
    {
        DestroyEntries();
        ReleaseSlotArray();
        m_Slots = SharedEmptySlot();
        m_Mask = 0;
        m_Count = 0;
        m_FreeSlots = 0;
    }

    // ---- Container interface ----

    iterator find(const Key& key) { return Find(key); }
    const_iterator find(const Key& key) const { return Find(key); }
    bool contains(const Key& key) const { return FindSlot(key) != End(); }

    // Inserts when the key is absent; an existing entry is left unchanged. Fails as FindOrInsert.
    template <class K, class V>
    requires(!kIsSet) std::pair<iterator, bool> insert(K&& key, V&& value)
    {
        return EmplaceIterator(std::forward<K>(key), std::forward<V>(value));
    }
    template <class K>
    requires kIsSet std::pair<iterator, bool> insert(K&& key)
    {
        return EmplaceIterator(std::forward<K>(key));
    }

    // The value of the key, inserted with a zero value when absent (as FindOrInsert). If the table cannot
    // grow (error logged) the reference is to a per-thread scratch value that belongs to no entry.
    template <class V = Value>
    requires(!kIsSet) V& operator[](const Key& key) { return SubscriptInsert(key); }
    template <class V = Value>
    requires(!kIsSet) V& operator[](Key&& key) { return SubscriptInsert(std::move(key)); }

    size_t erase(const Key& key) { return Erase(key); }
    // Erases the entry at a valid, dereferenceable position; returns the next entry's position.
    iterator erase(const_iterator position)
    {
        Slot* slot = m_Slots + (position.GetSlot() - m_Slots);
        EraseSlot(slot);
        return MakeIterator(slot + 1);
    }

    // Makes room for `count` entries in total without a rebuild. Never shrinks.
    bool reserve(size_t count)
    {
        if (count <= size_t(m_Count) + m_FreeSlots)
            return true;
        size_t slotCount = OwnsSlotArray() ? SlotArrayLength() : 1;
        while (PoolSize(slotCount) < count && slotCount <= kMaxSlotCount)
            slotCount *= 2;
        if (slotCount > kMaxSlotCount)
        {
            HashTableReportGrowthLimit(kMaxSlotCount, count);
            return false;
        }
        return Reserve(MaskForSlotCount(slotCount));
    }

    void clear() { ClearAndFree(); }
    size_t size() const { return m_Count; }
    bool empty() const { return m_Count == 0; }

    iterator begin() { return MakeIterator(m_Slots); }
    iterator end() { return MakeIterator(End()); }
    const_iterator begin() const { return MakeIterator(static_cast<const Slot*>(m_Slots)); }
    const_iterator end() const { return MakeIterator(static_cast<const Slot*>(End())); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    // ---- Inspection ----

    uint32_t GetMask() const { return m_Mask; }
    uint32_t GetFreeSlots() const { return m_FreeSlots; }
    MemLabelId GetMemoryLabel() const { return m_Label; }
    bool OwnsSlotArray() const { return m_Slots != SharedEmptySlot(); }
    // Slots in the owned array; 0 while the table points at the shared empty slot.
    size_t bucket_count() const { return OwnsSlotArray() ? SlotArrayLength() : 0; }
    const Slot* GetSlotArray() const { return m_Slots; }

private:
    static constexpr size_t kSlotAlignment = alignof(Slot) < 4 ? 4 : alignof(Slot);
    static constinit inline const Slot s_SharedEmptySlot{};

    static Slot* SharedEmptySlot() { return const_cast<Slot*>(&s_SharedEmptySlot); }
    static constexpr size_t SlotCountForMask(uint32_t mask) { return size_t(mask / StepUnit) + 1; }
    static constexpr uint32_t MaskForSlotCount(size_t slotCount)
    {
        return uint32_t((slotCount - 1) * StepUnit);
    }
    // Entries a table of this many slots may hold: floor(2 * slots / 3).
    static constexpr size_t PoolSize(size_t slotCount) { return 2 * slotCount / 3; }
    static constexpr bool IsValidMask(uint32_t mask)
    {
        const size_t slots = SlotCountForMask(mask);
        return mask % StepUnit == 0 && (slots & (slots - 1)) == 0;
    }

    size_t SlotArrayLength() const { return SlotCountForMask(m_Mask); }
    Slot* End() const { return m_Slots + SlotArrayLength(); }
    uint32_t StoredHash(const Key& key) const { return uint32_t(m_Hash(key)) & kHashTableStoredHashMask; }

    iterator MakeIterator(Slot* slot) { return iterator(slot, End()); }
    const_iterator MakeIterator(const Slot* slot) const { return const_iterator(slot, End()); }

    // Most keys sit on the first or second slot of their path. Those two are examined together and
    // the candidate chosen by a select rather than a branch, so a collision on the first slot costs
    // no misprediction; everything else takes the full probe loop.
    const Slot* FindSlot(const Key& key) const
    {
        const uint32_t hash = StoredHash(key);
        const uint32_t slotMask = m_Mask / StepUnit;
        const uint32_t first = (hash & m_Mask) / StepUnit;
        const uint32_t second = (first + 1) & slotMask;
        const Slot* slot0 = m_Slots + first;
        const Slot* slot1 = m_Slots + second;
        // Branch-free select of the first slot when its hash matches, else the second.
        const uint32_t useSecond = 0u - uint32_t(slot0->hash != hash);
        const Slot* candidate = m_Slots + (first ^ ((first ^ second) & useSecond));
        if (candidate->hash == hash && m_Equal(candidate->first, key))
            return candidate;
        // An entry never lies beyond an empty slot of its path.
        if ((slot0->hash == kHashTableEmptyHash) | (slot1->hash == kHashTableEmptyHash))
            return End();
        return FindSlotOnPath(key, hash);
    }

    const Slot* FindSlotOnPath(const Key& key, uint32_t hash) const
    {
        const uint32_t slotMask = m_Mask / StepUnit;
        uint32_t index = (hash & m_Mask) / StepUnit;
        for (uint32_t step = 1;; ++step)
        {
            const Slot* slot = m_Slots + index;
            if (slot->hash == hash && m_Equal(slot->first, key))
                return slot;
            if (slot->hash == kHashTableEmptyHash)
                return End();
            index = (index + step) & slotMask;
        }
    }

    struct Probe
    {
        Slot* found;
        Slot* vacant; // first deleted slot on the path, else the empty slot that ended it
    };

    Probe ProbeFor(const Key& key, uint32_t hash) const
    {
        const uint32_t slotMask = m_Mask / StepUnit;
        uint32_t index = (hash & m_Mask) / StepUnit;
        Slot* deleted = nullptr;
        for (uint32_t step = 1;; ++step)
        {
            Slot* slot = m_Slots + index;
            if (slot->hash == hash && m_Equal(slot->first, key))
                return {slot, nullptr};
            if (slot->hash == kHashTableEmptyHash)
                return {nullptr, deleted != nullptr ? deleted : slot};
            if (slot->hash == kHashTableDeletedHash && deleted == nullptr)
                deleted = slot;
            index = (index + step) & slotMask;
        }
    }

    static Slot* FirstEmptyOnPath(Slot* slots, uint32_t mask, uint32_t hash)
    {
        const uint32_t slotMask = mask / StepUnit;
        uint32_t index = (hash & mask) / StepUnit;
        for (uint32_t step = 1; slots[index].hash != kHashTableEmptyHash; ++step)
            index = (index + step) & slotMask;
        return slots + index;
    }

    static constexpr uint32_t kPendingBit = 1u;

    // For RehashInPlace: the first slot on the path that is empty or holds an entry not yet placed.
    static Slot* FirstVacantOrPendingOnPath(Slot* slots, uint32_t mask, uint32_t hash)
    {
        const uint32_t slotMask = mask / StepUnit;
        uint32_t index = (hash & mask) / StepUnit;
        for (uint32_t step = 1;; ++step)
        {
            const uint32_t stored = slots[index].hash;
            if (stored == kHashTableEmptyHash || (stored & kPendingBit) != 0)
                return slots + index;
            index = (index + step) & slotMask;
        }
    }

    // Moves the entry of `from` into the vacant `to` and destroys the moved-from entry; hashes untouched.
    static void MoveEntry(Slot& from, Slot& to)
    {
        ::new (static_cast<void*>(&to.first)) Key(std::move(from.first));
        if constexpr (!kIsSet)
            ::new (static_cast<void*>(&to.second)) Value(std::move(from.second));
        DestroyEntry(&from);
    }

    static void SwapEntries(Slot& a, Slot& b)
    {
        Key key(std::move(a.first));
        a.first = std::move(b.first);
        b.first = std::move(key);
        if constexpr (!kIsSet)
        {
            Value value(std::move(a.second));
            a.second = std::move(b.second);
            b.second = std::move(value);
        }
    }

    // Probes first and applies the rebuild rule only for a missing key, so a key that refers to an entry
    // of this table is never read after a rebuild moved it. The arguments of an insertion that adds a key
    // must not refer into the table.
    template <class K, class... Args>
    std::pair<Slot*, bool> Emplace(K&& key, Args&&... args)
    {
        const uint32_t hash = StoredHash(key);
        Probe probe = ProbeFor(key, hash);
        if (probe.found != nullptr)
            return {probe.found, false};
        if (m_FreeSlots == 0 && RebuildForInsertion())
            probe.vacant = FirstEmptyOnPath(m_Slots, m_Mask, hash);
        return {Occupy(probe.vacant, hash, std::forward<K>(key), std::forward<Args>(args)...), true};
    }

    template <class K, class... Args>
    std::pair<iterator, bool> EmplaceIterator(K&& key, Args&&... args)
    {
        const std::pair<Slot*, bool> result = Emplace(std::forward<K>(key), std::forward<Args>(args)...);
        if (result.first == nullptr)
            return {end(), false};
        return {MakeIterator(result.first), result.second};
    }

    template <class K>
    auto& SubscriptInsert(K&& key)
    {
        Slot* slot = Emplace(std::forward<K>(key)).first;
        if (slot == nullptr)
            return FailedInsertionValue();
        return slot->second;
    }

    // Constructs an entry in a vacant slot. Taking a never-used slot spends one free slot; with none left
    // (the table could not grow) only a deleted slot may be taken.
    template <class K, class... Args>
    Slot* Occupy(Slot* slot, uint32_t hash, K&& key, Args&&... args)
    {
        if (slot->hash == kHashTableEmptyHash)
        {
            if (m_FreeSlots == 0)
                return nullptr;
            --m_FreeSlots;
        }
        ::new (static_cast<void*>(&slot->first)) Key(std::forward<K>(key));
        if constexpr (!kIsSet)
            ::new (static_cast<void*>(&slot->second)) Value(std::forward<Args>(args)...);
        slot->hash = hash;
        ++m_Count;
        return slot;
    }

    void EraseSlot(Slot* slot)
    {
        DestroyEntry(slot);
        slot->hash = kHashTableDeletedHash;
        --m_Count;
    }

    static void DestroyEntry(Slot* slot)
    {
        slot->first.~Key();
        if constexpr (!kIsSet)
            slot->second.~Value();
    }

    static constexpr bool kTrivialEntries =
        std::is_trivially_destructible_v<Key> && (kIsSet || std::is_trivially_destructible_v<Value>);

    void DestroyEntries()
    {
        if constexpr (!kTrivialEntries)
        {
            if (m_Count == 0)
                return;
            for (Slot *slot = m_Slots, *end = End(); slot != end; ++slot)
            {
                if (slot->hash < kHashTableDeletedHash)
                    DestroyEntry(slot);
            }
        }
    }

    void ReleaseSlotArray()
    {
        if (OwnsSlotArray())
            FreeWithLabel(m_Slots, m_Label);
    }

    // The rebuild rule of an insertion that found no never-used slot: an empty table grows to the initial
    // size; a table less than a third live is rebuilt at its size (purging deleted slots); otherwise the slot
    // count doubles.
    bool RebuildForInsertion()
    {
        const size_t slotCount = SlotArrayLength();
        size_t newSlotCount = slotCount * 2;
        if (m_Mask == 0)
            newSlotCount = kHashTableInitialSlotCount;
        else if (2 * size_t(m_Count) < PoolSize(slotCount))
            newSlotCount = slotCount;
        if (newSlotCount > kMaxSlotCount)
        {
            HashTableReportGrowthLimit(kMaxSlotCount, m_Count);
            return false;
        }
        return Rebuild(MaskForSlotCount(newSlotCount));
    }

    bool Rebuild(uint32_t newMask)
    {
        const size_t slotCount = SlotCountForMask(newMask);
        Slot* slots = nullptr;
        if (slotCount <= SIZE_MAX / sizeof(Slot))
            slots = static_cast<Slot*>(AllocateWithLabel(slotCount * sizeof(Slot), kSlotAlignment, m_Label,
                                                         kAllocateOptionReturnNullIfOutOfMemory, __FILE__,
                                                         __LINE__));
        if (slots == nullptr)
        {
            HashTableReportOutOfMemory(slotCount, sizeof(Slot));
            return false;
        }
        for (size_t i = 0; i < slotCount; ++i)
            ::new (static_cast<void*>(slots + i)) Slot();
        MoveEntriesTo(slots, newMask);
        ReleaseSlotArray();
        m_Slots = slots;
        m_Mask = newMask;
        m_FreeSlots = uint32_t(PoolSize(slotCount) - m_Count);
        return true;
    }

    // Moves every live entry to the first empty slot of its probe path in the new array and destroys the
    // moved-from entry.
    void MoveEntriesTo(Slot* slots, uint32_t mask)
    {
        if (m_Count == 0)
            return;
        for (Slot *from = m_Slots, *end = End(); from != end; ++from)
        {
            if (from->hash >= kHashTableDeletedHash)
                continue;
            Slot* to = FirstEmptyOnPath(slots, mask, from->hash);
            ::new (static_cast<void*>(&to->first)) Key(std::move(from->first));
            if constexpr (!kIsSet)
                ::new (static_cast<void*>(&to->second)) Value(std::move(from->second));
            to->hash = from->hash;
            DestroyEntry(from);
        }
    }

    template <class V = Value>
    static V& FailedInsertionValue()
    {
        static thread_local V scratch{};
        scratch = V();
        return scratch;
    }

    Slot* m_Slots = SharedEmptySlot();
    uint32_t m_Mask = 0;      // (slot count - 1) * StepUnit; 0 while on the shared empty slot
    uint32_t m_Count = 0;     // live entries
    uint32_t m_FreeSlots = 0; // never-used slots insertions may still take before a rebuild
    MemLabelId m_Label;
    [[no_unique_address]] Hash m_Hash;
    [[no_unique_address]] Equal m_Equal;
};

template <class Key, class Value, class Hash, class Equal, uint32_t StepUnit, int32_t DefaultLabelId>
template <bool Const>
class HashTable<Key, Value, Hash, Equal, StepUnit, DefaultLabelId>::Iterator
{
    using SlotPointer = std::conditional_t<Const, const Slot*, Slot*>;

public:
    using iterator_category = std::forward_iterator_tag;
    using difference_type = ptrdiff_t;
    using value_type = HashTable::value_type;
    using reference = std::conditional_t<kIsSet, const Key&, std::conditional_t<Const, const Slot&, Slot&>>;
    using pointer = std::remove_reference_t<reference>*;

    Iterator() = default;
    Iterator(SlotPointer slot, SlotPointer end) : m_Slot(slot), m_End(end) { SkipVacant(); }
    operator Iterator<true>() const requires(!Const) { return Iterator<true>(m_Slot, m_End); }

    reference operator*() const
    {
        if constexpr (kIsSet)
            return m_Slot->first;
        else
            return *m_Slot;
    }
    pointer operator->() const { return &**this; }
    Iterator& operator++()
    {
        ++m_Slot;
        SkipVacant();
        return *this;
    }
    Iterator operator++(int)
    {
        Iterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const Iterator& other) const { return m_Slot == other.m_Slot; }

    SlotPointer GetSlot() const { return m_Slot; }

private:
    void SkipVacant()
    {
        while (m_Slot != m_End && m_Slot->hash >= kHashTableDeletedHash)
            ++m_Slot;
    }

    SlotPointer m_Slot = nullptr;
    SlotPointer m_End = nullptr;
};

template <class Key, class Value, class Hash = DefaultHash<Key>, class Equal = HashTableDefaultEqual,
          uint32_t StepUnit = 4, int32_t DefaultLabelId = kMemHashMapId>
using HashMap = HashTable<Key, Value, Hash, Equal, StepUnit, DefaultLabelId>;

template <class Key, class Hash = DefaultHash<Key>, class Equal = HashTableDefaultEqual,
          uint32_t StepUnit = 4, int32_t DefaultLabelId = kMemHashMapId>
using HashSet = HashTable<Key, void, Hash, Equal, StepUnit, DefaultLabelId>;
