#pragma once
// RetainedSystemBlocks: large system-heap blocks an allocator keeps after their free, for the next
// request they fit. The system heap hands blocks of these sizes back to the system, so a table that
// grows and is torn down again and again would otherwise fault its arrays in on every cycle. Each
// block is known by its start and the bytes from there that it surely holds (at most twice what a
// request needs, so a small request never pins a big block). Kept blocks are the owner's reserve:
// it counts them as reserved, not used, and hands them back with Release. Sanitizer builds keep none,
// so the sanitizer sees every free.
//
// Threads: any; one lock around the list, taken only for blocks of the kept sizes.

#include <atomic>
#include <cstddef>

#include "Runtime/Allocator/SanitizerFeatures.h"
#include "Runtime/Threads/Mutex.h"

class RetainedSystemBlocks
{
public:
    static constexpr size_t kMinRetainedBytes = size_t(64) << 10;
    static constexpr size_t kMaxRetainedBytes = size_t(16) << 20;
    static constexpr size_t kRetainedBudget = size_t(32) << 20;
#if defined(ENGINE_ADDRESS_SANITIZER) || defined(ENGINE_THREAD_SANITIZER)
    static constexpr size_t kMaxRetainedBlocks = 0;
#else
    static constexpr size_t kMaxRetainedBlocks = 16;
#endif

    // A kept block that holds size bytes at the alignment after a header of headerBytes (and the
    // padding that aligns what follows it), taken out of the list; the smallest such, and none more
    // than twice the bytes needed. Null when none fits.
    void* Take(size_t size, size_t alignment, size_t headerBytes);
    // Keeps the block when it is of a kept size and the budget allows; false when the caller frees it.
    bool Keep(void* raw, size_t bytes);
    // Hands every kept block to release.
    void Release(void (*release)(void*));
    size_t GetBytes() const
    {
        return m_Bytes.load(std::memory_order_relaxed);
    }

private:
    struct Entry
    {
        void* raw;
        size_t bytes;
    };
    Mutex m_Lock;
    size_t m_Count = 0;
    std::atomic<size_t> m_Bytes{0};
    Entry m_Entries[kMaxRetainedBlocks > 0 ? kMaxRetainedBlocks : 1] = {};
};
