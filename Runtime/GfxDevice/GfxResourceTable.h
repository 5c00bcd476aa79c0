#pragma once
// SimpleLock, the counter-and-semaphore lock of the resource tables, and the resource table keyed
// by texture ID (1024 chunks of 1024 entries, made on first write): the global texture map through
// which devices find their native texture records, and the texture-ID generator (IDs from 11; freed
// IDs handed out again before new ones). Any thread: writes and the generator take the lock; reads
// of a present entry do not.

#include <atomic>
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Threads/Semaphore.h"

class SimpleLock
{
public:
    void Lock()
    {
        if (m_Count.fetch_add(1, std::memory_order_acquire) >= 1)
            m_Semaphore.WaitForSignal();
    }
    void Unlock()
    {
        if (m_Count.fetch_sub(1, std::memory_order_release) >= 2)
            m_Semaphore.Signal();
    }

private:
    std::atomic<int32_t> m_Count{0};
    Semaphore m_Semaphore;
};

inline constexpr uint32_t kResourceTableChunkCount = 1024;
inline constexpr uint32_t kResourceTableChunkSize = 1024;

class ResourceTable
{
public:
    explicit ResourceTable(bool keepChunks = false) : m_KeepChunks(keepChunks) {}
    ~ResourceTable();
    ResourceTable(const ResourceTable&) = delete;
    ResourceTable& operator=(const ResourceTable&) = delete;

    // Stores value under id (null removes it). Ids outside the table are refused (logged).
    void UpdateResource(int32_t id, void* value);
    // Null for an id without a value or outside the table.
    void* GetResource(int32_t id) const;
    // Frees every chunk.
    void Clear();

private:
    std::atomic<void**> m_Chunks[kResourceTableChunkCount] = {};
    bool m_KeepChunks;
    SimpleLock m_Lock;
};

ResourceTable& GetGlobalTextureMap();
void ClearGlobalTextureMap();

// The process-wide texture-ID generator.
TextureID AllocTextureID();
void ReleaseTextureID(TextureID id);
// Empties the pool and frees its storage (the next ID is 11 again); process shut-down and tests.
void ResetTextureIDPool();
