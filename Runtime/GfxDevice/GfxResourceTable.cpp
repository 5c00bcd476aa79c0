#include "Runtime/GfxDevice/GfxResourceTable.h"

#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/RuntimeStatic.h"

ResourceTable::~ResourceTable()
{
    if (!m_KeepChunks)
        Clear();
}

void ResourceTable::UpdateResource(int32_t id, void* value)
{
    if (id < 0 || uint32_t(id) >= kResourceTableChunkCount * kResourceTableChunkSize)
    {
        ErrorStringMsg("UpdateResource: resource id %d is outside the table", id);
        return;
    }
    const uint32_t chunk = uint32_t(id) / kResourceTableChunkSize;
    m_Lock.Lock();
    void** entries = m_Chunks[chunk].load(std::memory_order_relaxed);
    if (entries == nullptr && value != nullptr)
    {
        entries =
            static_cast<void**>(MALLOC_ALIGNED(kMemGfxDevice, sizeof(void*) * kResourceTableChunkSize, 16));
        for (uint32_t i = 0; i < kResourceTableChunkSize; ++i)
            entries[i] = nullptr;
        m_Chunks[chunk].store(entries, std::memory_order_release);
    }
    if (entries != nullptr)
        __atomic_store_n(&entries[uint32_t(id) % kResourceTableChunkSize], value, __ATOMIC_RELEASE);
    m_Lock.Unlock();
}

void* ResourceTable::GetResource(int32_t id) const
{
    if (id < 0 || uint32_t(id) >= kResourceTableChunkCount * kResourceTableChunkSize)
        return nullptr;
    void** entries = m_Chunks[uint32_t(id) / kResourceTableChunkSize].load(std::memory_order_acquire);
    return entries != nullptr
               ? __atomic_load_n(&entries[uint32_t(id) % kResourceTableChunkSize], __ATOMIC_ACQUIRE)
               : nullptr;
}

void ResourceTable::Clear()
{
    m_Lock.Lock();
    for (std::atomic<void**>& chunk : m_Chunks)
    {
        void** entries = chunk.exchange(nullptr, std::memory_order_acq_rel);
        if (entries != nullptr)
            FreeWithLabel(entries, kMemGfxDevice);
    }
    m_Lock.Unlock();
}

ResourceTable& GetGlobalTextureMap()
{
    static ResourceTable map;
    return map;
}

void ClearGlobalTextureMap()
{
    GetGlobalTextureMap().Clear();
}

namespace
{
// Freed indices first (last freed, first handed out), then new ones; the free list grows in steps
// of 1024. Each handed-out index has a flag telling whether it is free, so a release of an ID that was
// never handed out or is free already cannot put it in the list twice (two textures would then get
// the same ID).
struct TextureIDPool
{
    SimpleLock lock;
    dynamic_array<uint32_t> freeIndices{kMemGfxDevice};
    dynamic_array<uint8_t> isFree{kMemGfxDevice};
    uint32_t next = 0;
};

// Made on first use and never destroyed: textures released at exit, after the pool was made (a pool of
// render textures held by a static), still reach live free lists; the shut-down release empties them.
TextureIDPool& Pool()
{
    alignas(TextureIDPool) static unsigned char storage[sizeof(TextureIDPool)];
    static TextureIDPool* const pool = new (storage) TextureIDPool();
    return *pool;
}

void ResetPoolAtShutdown(void*)
{
    ResetTextureIDPool();
}

// Empties the pool at the runtime-static release of shut-down.
struct TextureIDPoolCleanup
{
    TextureIDPoolCleanup() { RegisterRuntimeStatic(&record, nullptr, &ResetPoolAtShutdown, 0, nullptr); }
    ~TextureIDPoolCleanup() { UnregisterRuntimeStatic(&record); }
    RuntimeStaticRecord record;
} s_TextureIDPoolCleanup;
} // namespace

TextureID AllocTextureID()
{
    TextureIDPool& pool = Pool();
    pool.lock.Lock();
    uint32_t index;
    if (!pool.freeIndices.empty())
    {
        index = pool.freeIndices.back();
        pool.freeIndices.pop_back();
        pool.isFree[index] = 0;
    }
    else
    {
        if (pool.isFree.size() == pool.isFree.capacity())
            pool.isFree.reserve(pool.isFree.capacity() + 1024);
        if (!pool.isFree.push_back(0))
        {
            pool.lock.Unlock();
            ErrorString("CreateTextureID: no memory for another texture ID");
            return 0;
        }
        index = pool.next++;
    }
    pool.lock.Unlock();
    return TextureID(index) + kFirstTextureID;
}

void ReleaseTextureID(TextureID id)
{
    if (id < kFirstTextureID)
        return;
    const uint32_t index = uint32_t(id - kFirstTextureID);
    TextureIDPool& pool = Pool();
    pool.lock.Lock();
    if (index >= pool.next || pool.isFree[index] != 0)
    {
        pool.lock.Unlock();
        ErrorStringMsg("FreeTextureID: texture ID %d is not in use; not freed again", int(id));
        return;
    }
    if (pool.freeIndices.size() == pool.freeIndices.capacity())
        pool.freeIndices.reserve(pool.freeIndices.capacity() + 1024);
    pool.freeIndices.push_back(index);
    pool.isFree[index] = 1;
    pool.lock.Unlock();
}

void ResetTextureIDPool()
{
    TextureIDPool& pool = Pool();
    pool.lock.Lock();
    pool.freeIndices = dynamic_array<uint32_t>(kMemGfxDevice);
    pool.isFree = dynamic_array<uint8_t>(kMemGfxDevice);
    pool.next = 0;
    pool.lock.Unlock();
}
