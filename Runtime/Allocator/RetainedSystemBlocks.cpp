/*
 * Parks freed blocks in a small unordered array under one lock: Keep appends, Take removes the
 * best fit, and Release empties it, with the byte total changed only under that lock.
 */
#include "Runtime/Allocator/RetainedSystemBlocks.h"

#include <cstdint>

void* RetainedSystemBlocks::Take(size_t size, size_t alignment, size_t headerBytes)
{
    // Skips the lock when nothing is kept; a stale zero merely costs a reuse.
    if (m_Bytes.load(std::memory_order_relaxed) == 0)
        return nullptr;
    Mutex::AutoLock lock(m_Lock);
    size_t best = m_Count;
    for (size_t i = 0; i < m_Count; ++i)
    {
        const Entry& entry = m_Entries[i];
        const uintptr_t after = reinterpret_cast<uintptr_t>(entry.raw) + headerBytes;
        // The first term is the padding: with alignment 16 and after ending in 8, it adds 8 bytes.
        const size_t needed = ((alignment - 1) & (0 - after)) + headerBytes + size;
        // Halving the entry avoids overflow from doubling needed.
        if (entry.bytes < needed || entry.bytes / 2 > needed)
            continue;
        if (best == m_Count || entry.bytes < m_Entries[best].bytes)
            best = i;
    }
    if (best == m_Count)
        return nullptr;
    void* raw = m_Entries[best].raw;
    m_Bytes.fetch_sub(m_Entries[best].bytes, std::memory_order_relaxed);
    // The last entry fills the gap, since order carries no meaning.
    m_Entries[best] = m_Entries[--m_Count];
    return raw;
}

bool RetainedSystemBlocks::Keep(void* raw, size_t bytes)
{
    if (kMaxRetainedBlocks == 0 || bytes < kMinRetainedBytes || bytes > kMaxRetainedBytes)
        return false;
    Mutex::AutoLock lock(m_Lock);
    if (m_Count == kMaxRetainedBlocks || m_Bytes.load(std::memory_order_relaxed) + bytes > kRetainedBudget)
        return false;
    m_Entries[m_Count++] = Entry{raw, bytes};
    m_Bytes.fetch_add(bytes, std::memory_order_relaxed);
    return true;
}

void RetainedSystemBlocks::Release(void (*release)(void*))
{
    Mutex::AutoLock lock(m_Lock);
    // Runs under the lock, so release must not call back into this object.
    for (size_t i = 0; i < m_Count; ++i)
        release(m_Entries[i].raw);
    m_Count = 0;
    m_Bytes.store(0, std::memory_order_relaxed);
}
