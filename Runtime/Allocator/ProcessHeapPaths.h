#pragma once
// The common case of the process-wide memory manager's Allocate and Free, inline for the two units
// whose entry points serve it before they reach the manager: MemoryManager.cpp (the labelled entry
// points of MemoryMacros.h) and NewDelete.cpp (global new and delete, so each operator is the fast
// path itself with the manager's path as its one tail call).
//
// The case served: a block of 1 to kMaxSizeClassBlock bytes at the default alignment under a built-in
// label whose allocator keeps size classes, from the calling thread's cache of that heap, for a thread
// with a live-count slot of its own; and the free of a live block of that heap into the same cache.
// No call, no lock, no locked instruction. Null (or false, with nothing changed) sends the request to
// the manager, which serves everything else (the thread's first block of a heap, a cache run dry,
// other sizes, alignments and labels) and reports bad frees.
//
// Only MemoryManager.cpp writes the table and the counts pointer: the table while the process-wide
// manager's label map is in force (start-up to shutdown), the counts pointer from a thread's attach
// to its detach.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Allocator/SizeClassHeap.h"

namespace ProcessHeapDetail
{
inline constexpr size_t kServedAlignment = 16;

// A built-in label's size classes in the process-wide manager (null when it has none) with the heap's
// slot, so the thread's cache is reached without a load from the heap itself.
struct ProcessLabelHeap
{
    std::atomic<SizeClassHeap*> heap;
    std::atomic<uint32_t> slot;
};
extern constinit ProcessLabelHeap s_ProcessLabelHeaps[kMemLabelCount];
// The calling thread's own live-count slot of the process-wide manager, or null.
extern constinit thread_local std::atomic<int64_t>* t_ProcessLabelCounts;

inline void AddToOwnCount(std::atomic<int64_t>& live, int64_t delta)
{
    live.store(live.load(std::memory_order_relaxed) + delta, std::memory_order_relaxed);
}

inline void* AllocateProcessSmall(size_t size, size_t alignment, uint32_t id)
{
    if (size - 1 >= kMaxSizeClassBlock || alignment > kServedAlignment || id >= uint32_t(kMemLabelCount))
        return nullptr;
    std::atomic<int64_t>* counts = t_ProcessLabelCounts;
    if (counts == nullptr)
        return nullptr;
    SizeClassHeap* heap = s_ProcessLabelHeaps[id].heap.load(std::memory_order_acquire);
    if (heap == nullptr)
        return nullptr;
    void* block = heap->AllocateCached(size, s_ProcessLabelHeaps[id].slot.load(std::memory_order_relaxed));
    if (block != nullptr)
        AddToOwnCount(counts[id], 1);
    return block;
}

// True when the pointer was a live block of the label's size classes and went to the calling thread's
// cache (which gives a batch back to its class when the list grew too long).
inline bool FreeProcessSmall(void* pointer, uint32_t id)
{
    if (id >= uint32_t(kMemLabelCount))
        return false;
    std::atomic<int64_t>* counts = t_ProcessLabelCounts;
    if (counts == nullptr)
        return false;
    SizeClassHeap* heap = s_ProcessLabelHeaps[id].heap.load(std::memory_order_acquire);
    if (heap == nullptr)
        return false;
    size_t sizeClass = 0;
    SizeClassThreadCache* cache =
        heap->FreeCached(pointer, sizeClass, s_ProcessLabelHeaps[id].slot.load(std::memory_order_relaxed));
    if (cache == nullptr)
        return false;
    AddToOwnCount(counts[id], -1);
    if (SizeClassHeap::IsOverfull(*cache, sizeClass)) [[unlikely]]
        heap->TrimCache(*cache, sizeClass);
    return true;
}
} // namespace ProcessHeapDetail
