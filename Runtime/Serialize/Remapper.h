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

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/HashTable.h"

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

// Hash of an identifier for the remapper's flat tables.
struct GlobalIdentifierHash
{
    uint32_t operator()(const GlobalIdentifier& identifier) const
    {
        const uint64_t path = static_cast<uint64_t>(identifier.pathID);
        uint64_t mixed = (path ^ (path >> 32) * 0x9E3779B97F4A7C15ull) + static_cast<uint32_t>(identifier.fileIndex);
        mixed ^= mixed >> 29;
        mixed *= 0xBF58476D1CE4E5B9ull;
        return static_cast<uint32_t>(mixed ^ (mixed >> 32));
    }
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
    // Flat open-addressing tables both ways: no caller walks the mappings in order (a batch that wants
    // file order sorts itself).
    HashTable<GlobalIdentifier, int32_t, GlobalIdentifierHash> m_IdentifierToID;
    HashTable<int32_t, GlobalIdentifier> m_IDToIdentifier;
    int32_t m_HighestInstanceID = 0;
    int32_t m_RangeFirst = 0;
    int32_t m_RangeLast = 0;
    int32_t m_RangeFileIndex = -1;
};
