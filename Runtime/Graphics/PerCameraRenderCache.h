#pragma once
// The per-camera render cache: what a camera's renders keep from one render to the next, under the
// camera's instance ID. An entry is a list of items in the order they were added, each an object and
// the function that gives it back (a pooled texture, a buffer a render loop made for that camera).
// Trimming an entry to n releases its oldest items until at most n remain; 0 empties it.
//
// Cameras trim their entry after each render and when they leave the render manager, and drop it in
// their clean-up; a player-loop step trims every entry to empty once a frame.
//
// Threads: main thread only (it is reached from camera renders and the player loop).

#include <cstddef>
#include <cstdint>

#include "Runtime/Utilities/DynamicArray.h"

struct PerCameraRenderCacheItem
{
    void* object = nullptr;
    void (*release)(void* object) = nullptr;
};

class PerCameraRenderCacheEntry
{
public:
    void Add(const PerCameraRenderCacheItem& item) { m_Items.push_back(item); }
    size_t GetCount() const { return m_Items.size(); }
    const PerCameraRenderCacheItem& GetItem(size_t index) const { return m_Items[index]; }
    // Releases the oldest items until at most `size` remain.
    void Trim(size_t size);

private:
    dynamic_array<PerCameraRenderCacheItem> m_Items{kMemRenderer};
};

class PerCameraRenderCache
{
public:
    PerCameraRenderCache() = default;
    ~PerCameraRenderCache() { Clear(); }
    PerCameraRenderCache(const PerCameraRenderCache&) = delete;
    PerCameraRenderCache& operator=(const PerCameraRenderCache&) = delete;

    PerCameraRenderCacheEntry& GetOrCreate(int32_t cameraInstanceID);
    PerCameraRenderCacheEntry* Find(int32_t cameraInstanceID);
    // Releases the camera's items and forgets its entry.
    void Drop(int32_t cameraInstanceID);
    // Trims the camera's entry (nothing when it has none).
    void Trim(int32_t cameraInstanceID, size_t size);
    void TrimAll(size_t size);
    size_t GetEntryCount() const { return m_Entries.size(); }
    // Drops every entry.
    void Clear();

private:
    struct Slot
    {
        int32_t cameraInstanceID = 0;
        PerCameraRenderCacheEntry* entry = nullptr;
    };
    // Few cameras exist at once: a list searched in order. Entries are allocated one by one so a
    // reference stays valid while other cameras join.
    dynamic_array<Slot> m_Entries{kMemRenderer};
};

PerCameraRenderCache& GetPerCameraRenderCache();
