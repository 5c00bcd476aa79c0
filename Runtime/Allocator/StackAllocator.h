#pragma once
// StackAllocator: one thread's temporary memory. A single block taken from the system heap serves
// requests last in, first out by bumping a top pointer; a block freed out of order is only marked,
// and is popped together with the top once everything above it is gone. Requests that do not fit go
// to the fallback label (the temporary job label on the main thread, the overflow label elsewhere);
// such blocks lie outside the stack's block and go back to the fallback label when freed.
//
// Ownership and threads: TLSAllocator binds one stack to each engine thread and destroys it when the
// thread detaches; only the owning thread may allocate from or free into it, so it takes no lock.
// The statistics counters are written by the owner only and may be read from any thread.
//
// Each live block has a 16-byte header in front of it: the previous top as a 32-bit offset from the
// block start (0 = none; no block starts at offset 0), the requested size shifted left by one with
// bit 0 as the freed flag (that is why a stack block is limited to kMaxStackBlockSize), and a check
// word derived from the block's address, the other two fields and this stack. A free or reallocation
// verifies the check word before it trusts the header, so a pointer into the middle of a block (whose
// "header" is the caller's data) is refused and logged instead of corrupting the block's owner; a
// block leaving the stack has its check word cleared, so a stale pointer to it is refused as well,
// even once a later block covers its old header without writing over it. In address-
// sanitizer builds the memory no live block covers is poisoned (AllocatorPoisoning.h), so a use of a
// freed temporary block is reported even though the stack still holds the memory.

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Allocator/StackAllocatorTypes.h"

class MemoryManager;

class StackAllocator : public BaseAllocator
{
public:
    // fallbackLabel serves what does not fit (it cannot be TempAlloc itself); manager is the memory
    // manager that serves it, null for the process-wide one.
    StackAllocator(size_t blockSize, MemLabelId fallbackLabel, const char* name,
                   MemoryManager* manager = nullptr);
    ~StackAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* block, size_t size, size_t alignment) override;
    // Blocks outside the stack's own block go to the fallback label.
    void Deallocate(void* block) override;
    // True when the block was the stack's or the fallback allocator's, and is now freed.
    bool FreeIfOwned(void* block) override;
    // True for a pointer into the block while the stack holds blocks.
    bool OwnsPointer(const void* pointer) override;
    size_t BlockSize(const void* block) override;
    // Resizes the block to the desired size when the stack is empty (and retries a block that could
    // not be allocated before).
    void FrameMaintenance(bool cleanup) override;

    size_t GetAllocatedMemorySize() const override;
    size_t GetReservedMemorySize() const override;
    size_t GetPeakAllocatedMemorySize() const override;
    size_t GetBookKeepingMemorySize() const override;
    size_t GetNumberOfAllocations() const override;

    // The block takes this size at the next FrameMaintenance that finds the stack empty.
    void SetDesiredBlockSize(size_t size);
    size_t GetDesiredBlockSize() const { return m_DesiredBlockSize; }
    size_t GetBlockSizeBytes() const { return m_State.blockSize; }
    MemLabelId GetFallbackLabel() const { return m_FallbackLabel; }
    MemoryManager* GetManager() const { return m_Manager; }
    void SetManager(MemoryManager* manager) { m_Manager = manager; }
    bool IsEmpty() const { return m_State.IsEmpty(); }
    // True when the pointer lies inside the stack's own block (not in a fallback block).
    bool IsInsideBlock(const void* pointer) const;

    // The common cases (a request at the manager's 16-byte alignment that fits in the block, the free
    // of the top block), inlined into the allocation entry points through the bump state. Null or
    // false sends the caller down the full path, which handles everything else with the same result.
    void* TryAllocateFast(size_t size) { return m_State.TryAllocateFast(size); }
    bool TryFreeTop(void* block) { return m_State.TryFreeTop(block); }
    StackAllocatorState* GetState() { return &m_State; }

private:
    using Header = StackBlockHeader;
    static constexpr uint32_t kFreedFlag = StackAllocatorState::kFreedFlag;

    void WriteHeader(char* block, uint32_t previousTop, size_t size)
    {
        m_State.WriteHeader(block, previousTop, size);
    }
    static Header& HeaderOf(const char* block) { return StackAllocatorState::HeaderOf(block); }
    static size_t SizeOf(const char* block) { return StackAllocatorState::SizeOf(block); }
    void CountAllocation(size_t size) { m_State.CountAllocation(size); }
    void CountFree(size_t size) { m_State.CountFree(size); }
    uint32_t OffsetOf(const char* block) const { return m_State.OffsetOf(block); }
    char* FreeAreaStart() const;
    bool IsLiveBlock(const char* block) const;
    void ResizeBlock(size_t size);
    void* ReallocateInside(char* block, size_t size, size_t alignment);

    MemoryManager& Manager() const;
    BaseAllocator* FallbackAllocator() const;
    void* FallbackAllocate(size_t size, size_t alignment);
    void* FallbackReallocate(void* block, size_t size, size_t alignment);
    void FallbackDeallocate(void* block);

    // The block, its top and free area, the check seed and the live counters (the base class's
    // m_UsedBytes, m_PeakUsedBytes and m_NumAllocations are not used).
    StackAllocatorState m_State;
    size_t m_DesiredBlockSize = 0;
    MemLabelId m_FallbackLabel;
    MemoryManager* m_Manager;
};
