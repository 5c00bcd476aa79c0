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

// What both paths need for a label: its heap and slot, and the calling thread's live count of it. False
// (the request goes to the manager) for an unknown label, a label without size classes, or a thread
// without counts of its own.
struct ProcessHeapAccess
{
    SizeClassHeap* heap;
    uint32_t slot;
    std::atomic<int64_t>* live;
};

inline bool AccessProcessHeap(uint32_t id, ProcessHeapAccess& access)
{
    if (id >= uint32_t(kMemLabelCount))
        return false;
    std::atomic<int64_t>* counts = t_ProcessLabelCounts;
    if (counts == nullptr)
        return false;
    access.heap = s_ProcessLabelHeaps[id].heap.load(std::memory_order_acquire);
    if (access.heap == nullptr)
        return false;
    access.slot = s_ProcessLabelHeaps[id].slot.load(std::memory_order_relaxed);
    access.live = &counts[id];
    return true;
}

inline void* AllocateProcessSmall(size_t size, size_t alignment, uint32_t id)
{
    ProcessHeapAccess access;
    if (size - 1 >= kMaxSizeClassBlock || alignment > kServedAlignment || !AccessProcessHeap(id, access))
        return nullptr;
    void* block = access.heap->AllocateCached(size, access.slot);
    if (block != nullptr)
        AddToOwnCount(*access.live, 1);
    return block;
}

// True when the pointer was a live block of the label's size classes and went to the calling thread's
// cache (which gives a batch back to its class when the list grew too long).
inline bool FreeProcessSmall(void* pointer, uint32_t id)
{
    ProcessHeapAccess access;
    if (!AccessProcessHeap(id, access))
        return false;
    size_t sizeClass = 0;
    SizeClassThreadCache* cache = access.heap->FreeCached(pointer, sizeClass, access.slot);
    if (cache == nullptr)
        return false;
    AddToOwnCount(*access.live, -1);
    if (SizeClassHeap::IsOverfull(*cache, sizeClass)) [[unlikely]]
        access.heap->TrimCache(*cache, sizeClass);
    return true;
}
} // namespace ProcessHeapDetail
