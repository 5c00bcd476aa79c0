#pragma once
// IphoneNewLabelAllocator: a thin layer over the system heap with no header of its own. It serves
// global new and delete (label NewDelete) and is the memory manager's bootstrap allocator, which
// serves everything before the label map exists.
//
// A tracking allocator records the start of every block it hands out in a pointer registry, so it
// answers OwnsPointer and BlockSize for its own blocks only and asks the system heap for a size only
// for a known block start. An untracking one is the plain system heap of sanitizer builds: it cannot
// tell its blocks from others and takes every non-null pointer for its own.
//
// A tracking allocator made with Blocks::kSizeClasses (global new and delete in the label map) serves
// blocks of up to kMaxSizeClassBlock bytes at alignment 16 from a size-class heap of its own
// (SizeClassHeap.h), whose blocks it answers for in the same way; the rest come from the system heap,
// and its freed large blocks are kept for the next request they fit (RetainedSystemBlocks.h), counted
// as reserved until FrameMaintenance(true) or its destruction.
//
// Threads: any thread; the system heap and the sharded registry are thread-safe. It keeps no byte
// counters; its bookkeeping bytes are the registry's nodes.

#include <cstddef>

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/PointerRegistry.h"
#include "Runtime/Allocator/RetainedSystemBlocks.h"
#include "Runtime/Allocator/SizeClassHeap.h"

class IphoneNewLabelAllocator : public BaseAllocator
{
public:
    enum class Tracking
    {
        kTrackBlocks,
        kPlainSystemHeap,
    };

    enum class Blocks
    {
        kSystemHeap,
        kSizeClasses, // tracking allocators only
    };

    explicit IphoneNewLabelAllocator(const char* name, Tracking tracking = Tracking::kTrackBlocks,
                                     Blocks blocks = Blocks::kSystemHeap);
    ~IphoneNewLabelAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* block, size_t size, size_t alignment) override;
    void Deallocate(void* block) override;
    bool FreeIfOwned(void* block) override;
    // True for the start of a live block of this allocator (any non-null pointer when untracking).
    bool OwnsPointer(const void* pointer) override;
    // The usable size of a live block; 0 for a pointer that is not one.
    size_t BlockSize(const void* block) override;
    size_t GetBookKeepingMemorySize() const override { return m_Registry.GetNodeBytes(); }
    size_t GetReservedMemorySize() const override { return m_ReservedBytes + m_Retained.GetBytes(); }
    // With cleanup, the kept large blocks go back to the system heap.
    void FrameMaintenance(bool cleanup) override;

    bool IsTracking() const { return m_Tracking == Tracking::kTrackBlocks; }
    bool HasRegistryRoot() const { return m_Registry.HasRoot(); }

private:
    void* AllocateSystemBlock(size_t size, size_t alignment);
    void* ReallocateUntracked(void* block, size_t size, size_t alignment);

    Tracking m_Tracking;
    ShardedPointerRegistry m_Registry;
    SizeClassHeap* m_Small = nullptr;
    RetainedSystemBlocks m_Retained; // used with size classes only
};
