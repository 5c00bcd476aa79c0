#pragma once
// Remapper: the two-way map between objects in files, named (file index, path ID), and the positive,
// even instance IDs the persistent manager hands out for them. An ID, once given to a pair, stays
// with it until the mapping is removed (MakeObjectUnpersistent); IDs are never reused in a run.
// A preallocated range maps a whole file's objects arithmetically (first + 2 x path ID) without
// entering them in the maps; it is used while a scene file is read completely.
//
// Ownership: owned by the persistent manager. Threads: not locked itself; every caller holds the
// persistent manager's main mutex.

#include <cstddef>
#include <cstdint>
#include <map>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/MemoryPool.h"

// An object across all files. File index -1 means no file.
struct GlobalIdentifier
{
    int32_t fileIndex = -1;
    int64_t pathID = 0;

    bool operator<(const GlobalIdentifier& o) const
    {
        return fileIndex != o.fileIndex ? fileIndex < o.fileIndex : pathID < o.pathID;
    }
    bool operator==(const GlobalIdentifier& o) const
    {
        return fileIndex == o.fileIndex && pathID == o.pathID;
    }
};

// A batch entry: the identifier filled from the instance ID (0 when the remapper does not know it).
struct BatchRecord
{
    GlobalIdentifier identifier;
    int32_t instanceID = 0;
};

// Map nodes come from one fixed-block pool; a node of either map (tree links plus a 24-byte pair)
// fits one block on a 64-bit process.
inline constexpr size_t kRemapperPoolBlockSize = 64;
inline constexpr size_t kRemapperPoolBubbleSize = 16384;

// std::map allocator over the remapper's pool (single nodes; anything else from the heap).
template <class T>
class RemapperNodeAllocator
{
public:
    using value_type = T;
    explicit RemapperNodeAllocator(MemoryPool* pool) noexcept : m_Pool(pool) {}
    template <class U>
    RemapperNodeAllocator(const RemapperNodeAllocator<U>& other) noexcept : m_Pool(other.GetPool())
    {
    }
    T* allocate(size_t n);
    void deallocate(T* p, size_t n) noexcept;
    MemoryPool* GetPool() const { return m_Pool; }
    template <class U>
    bool operator==(const RemapperNodeAllocator<U>& o) const noexcept
    {
        return m_Pool == o.GetPool();
    }
    template <class U>
    bool operator!=(const RemapperNodeAllocator<U>& o) const noexcept
    {
        return m_Pool != o.GetPool();
    }

private:
    MemoryPool* m_Pool;
};

// The largest instance ID the remapper gives; a pair that would need more gets 0 (logged).
inline constexpr int32_t kMaxPersistentInstanceID = INT32_MAX - 1;

class Remapper
{
public:
    Remapper();
    Remapper(const Remapper&) = delete;
    Remapper& operator=(const Remapper&) = delete;

    // 0 for file index -1, and (logged) when the ID space is used up.
    int32_t GlobalToInstanceID(const GlobalIdentifier& identifier);
    // False and {-1, 0} for an unknown ID.
    bool InstanceIDToGlobal(int32_t instanceID, GlobalIdentifier& output) const;
    void RemoveInstanceID(int32_t instanceID);
    void BatchToGlobal(dynamic_array<BatchRecord>& records, bool sort) const;

    // A range of IDs first .. last (both even) for the objects of one file. Set only when the caller
    // checked that last fits (see CanPreallocate); raises the highest ID to last.
    static bool CanPreallocate(int32_t highestInstanceID, int64_t minPathID, int64_t maxPathID);
    void SetPreallocatedRange(int32_t fileIndex, int32_t first, int32_t last);
    void ClearPreallocatedRange();
    bool HasPreallocatedRange() const { return m_RangeFileIndex != -1; }

    int32_t GetHighestInstanceID() const { return m_HighestInstanceID; }
    void SetHighestInstanceID(int32_t value) { m_HighestInstanceID = value; }
    size_t GetMappedCount() const { return m_IdentifierToID.size(); }
    void Clear();

private:
    template <class K, class V>
    using Map = std::map<K, V, std::less<K>, RemapperNodeAllocator<std::pair<const K, V>>>;

    MemoryPool m_Pool; // before the maps: they free their nodes into it
    Map<GlobalIdentifier, int32_t> m_IdentifierToID;
    Map<int32_t, GlobalIdentifier> m_IDToIdentifier;
    int32_t m_HighestInstanceID = 0;
    int32_t m_RangeFirst = 0;
    int32_t m_RangeLast = 0;
    int32_t m_RangeFileIndex = -1;
};

template <class T>
T* RemapperNodeAllocator<T>::allocate(size_t n)
{
    if (n == 1 && sizeof(T) <= kRemapperPoolBlockSize)
        return static_cast<T*>(m_Pool->Allocate());
    return static_cast<T*>(AllocateWithLabel(n * sizeof(T), alignof(T) < 16 ? 16 : alignof(T),
                                             kMemSerialization, kAllocateOptionNone, __FILE__, __LINE__));
}

template <class T>
void RemapperNodeAllocator<T>::deallocate(T* p, size_t n) noexcept
{
    if (n == 1 && sizeof(T) <= kRemapperPoolBlockSize)
        m_Pool->Deallocate(p);
    else
        FreeWithLabel(p, kMemSerialization);
}
