#pragma once
// AssetReference: a value handle on a 32-bit asset identifier (0 = none) whose lifetime is counted
// in one process-wide table, AssetReferenceStorage, so that the assets' owner can tell which
// identifiers are still held. Animation mixer playables hold such handles.
//
// The storage is a runtime static (area "Managers") that the loading system registers with
// RegisterAssetReferenceStorage() at start-up; until then, or when it cannot be created, handles
// still work as values and counting is skipped (logged once per handle operation).
// Threads: the table has no lock; handles are created, copied and destroyed on the main thread.

#include <cstddef>
#include <cstdint>

#include "Runtime/Utilities/HashTable.h"

class AssetReferenceStorage
{
public:
    AssetReferenceStorage();
    // Finds id (inserting it with count 0) and increments its count. Returns false when the table
    // cannot grow (logged).
    bool AddReference(int32_t id);
    // Decrements id's count; at 0 the entry is erased (its slot marked deleted). An id that holds
    // no reference is logged and ignored.
    void Release(int32_t id);
    // The count of id, 0 when absent.
    int32_t GetReferenceCount(int32_t id) const;
    size_t GetEntryCount() const { return m_Counts.size(); }

private:
    HashTable<int32_t, int32_t> m_Counts;
};

// Registers the storage's runtime static (idempotent). Called by the loading system's start-up.
void RegisterAssetReferenceStorage();
// The storage once registered and creatable, else null.
AssetReferenceStorage* GetAssetReferenceStorage();

class AssetReference
{
public:
    AssetReference() = default;
    explicit AssetReference(int32_t id);
    AssetReference(const AssetReference& other);
    AssetReference& operator=(const AssetReference& other);
    ~AssetReference();

    int32_t GetID() const { return m_ID; }
    bool IsEmpty() const { return m_ID == 0; }

private:
    int32_t m_ID = 0;
};
