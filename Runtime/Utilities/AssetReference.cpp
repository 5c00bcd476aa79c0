/*
 * Counts the live handles on each nonzero asset ID and reports the held IDs to the unused-asset
 * collection. Handles add a count when created and drop it when destroyed or given another ID,
 * looking up the storage each time. The storage must be registered before the first counted
 * handle, or that handle's count is missing when it is dropped.
 */
#include "Runtime/Utilities/AssetReference.h"

#include <atomic>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/GlobalCallbacks.h"
#include "Runtime/Utilities/LazyStatic.h"
#include "Runtime/Utilities/UnusedAssetMarker.h"

namespace
{
RuntimeStatic<AssetReferenceStorage>* g_AssetReferenceStorage = nullptr;

AssetReferenceStorage* StorageForHandles()
{
    AssetReferenceStorage* storage = GetAssetReferenceStorage();
    static std::atomic<bool> s_Reported{false};
    // exchange returns the previous value, so only the first call that finds no storage logs.
    if (storage == nullptr && !s_Reported.exchange(true))
        ErrorStringMsg("AssetReferenceStorage is not registered; asset references are not counted");
    return storage;
}

void Acquire(int32_t id)
{
    // ID 0 means no asset, so empty handles never touch the storage or trigger its message.
    if (id == 0)
        return;
    if (AssetReferenceStorage* storage = StorageForHandles())
        storage->AddReference(id);
}

void Drop(int32_t id)
{
    if (id == 0)
        return;
    if (AssetReferenceStorage* storage = StorageForHandles())
        storage->Release(id);
}

void MarkAssetReferencesForCollection(void* userData, UnusedAssetMarker* marker)
{
    // userData is the storage that registered itself in its constructor.
    if (marker != nullptr)
        static_cast<const AssetReferenceStorage*>(userData)->MarkReferencedObjects(*marker);
}
} // namespace

AssetReferenceStorage::AssetReferenceStorage() : m_Counts(kMemManager)
{
    GlobalCallbacksGet()[kGlobalCallbackGarbageCollection].RegisterWith(&MarkAssetReferencesForCollection, this);
}

AssetReferenceStorage::~AssetReferenceStorage()
{
    // Must name the same function and pointer as the registration, or the hook would outlive the
    // storage.
    GlobalCallbacksGet()[kGlobalCallbackGarbageCollection].UnregisterWith(&MarkAssetReferencesForCollection, this);
}

void AssetReferenceStorage::MarkReferencedObjects(UnusedAssetMarker& marker) const
{
    for (const auto& entry : m_Counts)
    {
        if (entry.second > 0)
            marker.MarkInstanceIDAsUsed(entry.first);
    }
}

bool AssetReferenceStorage::AddReference(int32_t id)
{
    auto found = m_Counts.FindOrInsert(id);
    // The end iterator here means that no entry could be inserted.
    if (found.first == m_Counts.end())
    {
        ErrorStringMsg("AssetReferenceStorage could not record asset %d", id);
        return false;
    }
    ++found.first->second;
    return true;
}

void AssetReferenceStorage::Release(int32_t id)
{
    auto found = m_Counts.Find(id);
    if (found == m_Counts.end() || found->second <= 0)
    {
        ErrorStringMsg("AssetReferenceStorage released asset %d, which holds no reference", id);
        return;
    }
    // Erasing at 0 keeps only held IDs in the table.
    if (--found->second == 0)
        m_Counts.Erase(id);
}

int32_t AssetReferenceStorage::GetReferenceCount(int32_t id) const
{
    auto found = m_Counts.Find(id);
    return found == m_Counts.end() ? 0 : found->second;
}

void RegisterAssetReferenceStorage()
{
    // The record unregisters itself at process exit.
    static RuntimeStatic<AssetReferenceStorage> s_Storage(kMemManager, "Managers", "AssetReferenceStorage");
    // The static is built on the first call; later calls store the same address.
    g_AssetReferenceStorage = &s_Storage;
}

void ReleaseAssetReferenceStorage()
{
    if (g_AssetReferenceStorage != nullptr)
        g_AssetReferenceStorage->Release();
}

AssetReferenceStorage* GetAssetReferenceStorage()
{
    return g_AssetReferenceStorage != nullptr ? g_AssetReferenceStorage->Get() : nullptr;
}

AssetReference::AssetReference(int32_t id) : m_ID(id)
{
    Acquire(m_ID);
}

AssetReference::AssetReference(const AssetReference& other) : m_ID(other.m_ID)
{
    Acquire(m_ID);
}

AssetReference& AssetReference::operator=(const AssetReference& other)
{
    // Assigning between two handles on ID 7 leaves its count at 2, without a needless drop and
    // add.
    if (this == &other || m_ID == other.m_ID)
        return *this;
    // The old ID must be dropped before m_ID is overwritten.
    Drop(m_ID);
    m_ID = other.m_ID;
    Acquire(m_ID);
    return *this;
}

AssetReference::~AssetReference()
{
    Drop(m_ID);
}
