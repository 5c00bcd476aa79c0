#pragma once
// AssetReference: a value handle on a 32-bit asset identifier (0 = none) whose lifetime is counted
// in one process-wide table, AssetReferenceStorage, so that the assets' owner can tell which
// identifiers are still held. Animation mixer playables hold such handles.
//
// The storage is a runtime static (area "Managers") that the loading system registers with
// RegisterAssetReferenceStorage() at start-up; until then, or when it cannot be created, handles
// still work as values and counting is skipped (logged once per handle operation).
//
// While it exists, a storage takes part in the unused-asset collection: its hook (registered in the
// engine-wide garbage-collection callbacks, see UnusedAssetMarker.h) marks every instance ID that a
// handle holds, so the referenced objects survive the collection.
// Threads: the table has no lock; handles are created, copied and destroyed on the main thread.

#include <cstddef>
#include <cstdint>

#include "Runtime/Utilities/HashTable.h"

class UnusedAssetMarker;

class AssetReferenceStorage
{
public:
    // Registers the collection hook; the destructor unregisters it.
    AssetReferenceStorage();
    ~AssetReferenceStorage();
    AssetReferenceStorage(const AssetReferenceStorage&) = delete;
    AssetReferenceStorage& operator=(const AssetReferenceStorage&) = delete;
    // Finds id (inserting it with count 0) and increments its count. Returns false when the table
    // cannot grow (logged).
    bool AddReference(int32_t id);
    // Decrements id's count; at 0 the entry is erased (its slot marked deleted). An id that holds
    // no reference is logged and ignored.
    void Release(int32_t id);
    // The count of id, 0 when absent.
    int32_t GetReferenceCount(int32_t id) const;
    size_t GetEntryCount() const { return m_Counts.size(); }
    // Marks every instance ID that holds a reference, in table order (the collection hook).
    void MarkReferencedObjects(UnusedAssetMarker& marker) const;

private:
    HashTable<int32_t, int32_t> m_Counts;
};

// Registers the storage's runtime static (idempotent). Called by the loading system's start-up.
void RegisterAssetReferenceStorage();
// The storage once registered and creatable, else null.
AssetReferenceStorage* GetAssetReferenceStorage();
// Destroys the storage (its collection hook leaves the engine-wide callbacks); the next use creates
// it again. Handles still alive must not be released against the new one: call it with none left.
void ReleaseAssetReferenceStorage();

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
