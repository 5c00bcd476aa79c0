/*
 * Keeps one heap-allocated entry per camera in a list searched linearly, and hands cached objects
 * back through the release function stored with each. Every release runs through the entry's Trim,
 * whether it starts from a trim, a Drop or Clear. Release functions may call back into the cache,
 * so items and slots are unlinked before any release function runs.
 */
#include "Runtime/Graphics/PerCameraRenderCache.h"

#include "Runtime/Allocator/MemoryMacros.h"

void PerCameraRenderCacheEntry::Trim(size_t size)
{
    if (m_Items.size() <= size)
        return;
    // New items are appended, so the oldest sit at the front: trimming 5 items to 2 releases the
    // first 3.
    const size_t released = m_Items.size() - size;
    // Copied out first: a release function may add to or trim this entry again.
    dynamic_array<PerCameraRenderCacheItem> old(kMemTempAlloc);
    old.assign(m_Items.begin(), m_Items.begin() + released);
    m_Items.erase(m_Items.begin(), m_Items.begin() + released);
    if (m_Items.empty())
        m_Items.clear(); // frees the storage
    // Only the local copy is touched from here on, so the loop still works if a release function
    // drops this very entry.
    for (const PerCameraRenderCacheItem& item : old)
        if (item.release != nullptr)
            item.release(item.object);
}

PerCameraRenderCacheEntry* PerCameraRenderCache::Find(int32_t cameraInstanceID)
{
    for (Slot& slot : m_Entries)
        if (slot.cameraInstanceID == cameraInstanceID)
            return slot.entry;
    return nullptr;
}

PerCameraRenderCacheEntry& PerCameraRenderCache::GetOrCreate(int32_t cameraInstanceID)
{
    if (PerCameraRenderCacheEntry* entry = Find(cameraInstanceID))
        return *entry;
    PerCameraRenderCacheEntry* entry = NEW_WITH_LABEL(PerCameraRenderCacheEntry, kMemRenderer)();
    m_Entries.push_back(Slot{cameraInstanceID, entry});
    return *entry;
}

void PerCameraRenderCache::Drop(int32_t cameraInstanceID)
{
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        if (m_Entries[i].cameraInstanceID != cameraInstanceID)
            continue;
        PerCameraRenderCacheEntry* entry = m_Entries[i].entry;
        // The slot goes first, so a release function that looks this camera up no longer finds the
        // entry about to be deleted.
        m_Entries.erase(m_Entries.begin() + i);
        entry->Trim(0);
        DeleteWithLabel(entry, kMemRenderer);
        // clear() frees the storage: with no cameras left the cache holds nothing.
        if (m_Entries.empty())
            m_Entries.clear();
        return;
    }
}

void PerCameraRenderCache::Trim(int32_t cameraInstanceID, size_t size)
{
    if (PerCameraRenderCacheEntry* entry = Find(cameraInstanceID))
        entry->Trim(size);
}

void PerCameraRenderCache::TrimAll(size_t size)
{
    // By index: a release may drop or add entries.
    for (size_t i = 0; i < m_Entries.size(); ++i)
        m_Entries[i].entry->Trim(size);
}

void PerCameraRenderCache::Clear()
{
    // Reads the last slot afresh on each pass, so entries added by a release function are dropped
    // too.
    while (!m_Entries.empty())
        Drop(m_Entries.back().cameraInstanceID);
}

PerCameraRenderCache& GetPerCameraRenderCache()
{
    static PerCameraRenderCache cache;
    return cache;
}
