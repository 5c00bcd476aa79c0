/*
 * Recycles device buffers through a multimap keyed by byte size. A release files the buffer under
 * its own desc.size, and a later acquire of that size takes it out before the device is asked for
 * a new one. The mutex guards the map alone; device calls run outside it.
 */
#include "Runtime/Shaders/ConstantBufferPool.h"

#include <atomic>
#include <map>
#include <mutex>

#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
std::mutex g_PoolMutex;
std::multimap<uint32_t, GfxBuffer*> g_FreeBuffers; // by size
std::atomic<bool> g_PerMaterialMode{false};
} // namespace

GfxBuffer* ConstantBufferPoolAcquire(uint32_t size)
{
    if (size == 0)
        return nullptr;
    {
        std::lock_guard<std::mutex> lock(g_PoolMutex);
        // Only an exact size matches: with one 256-byte buffer free, a request for 128 still
        // creates a new buffer.
        const auto found = g_FreeBuffers.find(size);
        if (found != g_FreeBuffers.end())
        {
            GfxBuffer* buffer = found->second;
            g_FreeBuffers.erase(found);
            return buffer;
        }
    }
    GfxBufferDesc desc;
    desc.size = size;
    return GetGfxDevice().CreateBuffer(desc);
}

void ConstantBufferPoolRelease(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    std::lock_guard<std::mutex> lock(g_PoolMutex);
    g_FreeBuffers.emplace(buffer->desc.size, buffer);
}

void ConstantBufferPoolClear(GfxDevice& device)
{
    std::multimap<uint32_t, GfxBuffer*> buffers;
    {
        std::lock_guard<std::mutex> lock(g_PoolMutex);
        // Swapping empties the pool under the lock, so the deletions below do not hold up other
        // threads.
        buffers.swap(g_FreeBuffers);
    }
    for (const auto& entry : buffers)
        device.DeleteBuffer(entry.second);
}

size_t ConstantBufferPoolFreeCount()
{
    std::lock_guard<std::mutex> lock(g_PoolMutex);
    return g_FreeBuffers.size();
}

bool GetPerMaterialConstantBufferMode()
{
    return g_PerMaterialMode.load(std::memory_order_relaxed);
}

void SetPerMaterialConstantBufferMode(bool enabled)
{
    g_PerMaterialMode.store(enabled, std::memory_order_relaxed);
}
