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
// word derived from the block's address, its size and this stack. A free or reallocation verifies the
// check word before it trusts the header, so a pointer into the middle of a block (whose "header" is
// the caller's data) is refused and logged instead of corrupting the block's owner. In address-
// sanitizer builds the memory no live block covers is poisoned (AllocatorPoisoning.h), so a use of a
// freed temporary block is reported even though the stack still holds the memory.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/AllocatorPoisoning.h"
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryLabels.h"

class MemoryManager;

// Largest stack block: offsets and sizes in the block header are 32-bit, the size shifted by one.
inline constexpr size_t kMaxStackBlockSize = size_t(1) << 30;
inline constexpr size_t kStackHeaderSize = 16;
// Blocks are aligned to at least this; a requested alignment that is not a multiple of it is raised.
inline constexpr size_t kStackMinAlignment = 8;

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
    size_t GetBlockSizeBytes() const { return m_BlockSize; }
    MemLabelId GetFallbackLabel() const { return m_FallbackLabel; }
    MemoryManager* GetManager() const { return m_Manager; }
    void SetManager(MemoryManager* manager) { m_Manager = manager; }
    bool IsEmpty() const { return m_Top == nullptr; }
    // True when the pointer lies inside the stack's own block (not in a fallback block).
    bool IsInsideBlock(const void* pointer) const;

    // The common cases, inlined into the allocation entry points for the calling thread's stack:
    // a request at the manager's 16-byte alignment that fits in the block, and the free of the top
    // block. Null or false sends the caller down the full path, which handles everything else with
    // the same result.
    void* TryAllocateFast(size_t size)
    {
        constexpr uintptr_t kAlign = 16;
        constexpr size_t kHeaderRoom = kStackHeaderSize; // already a multiple of the alignment
        const uintptr_t start = (reinterpret_cast<uintptr_t>(m_FreeArea) + kAlign - 1) & ~(kAlign - 1);
        const uintptr_t end = reinterpret_cast<uintptr_t>(m_Block) + m_BlockSize;
        if (m_Block == nullptr || size > m_BlockSize || start >= end ||
            end - start < ((size + kHeaderRoom + kAlign - 1) & ~(kAlign - 1)))
            return nullptr;
        char* block = reinterpret_cast<char*>(start + kHeaderRoom);
        UnpoisonAllocatorRange(reinterpret_cast<char*>(start), kHeaderRoom + size);
        WriteHeader(block, OffsetOf(m_Top), size);
        SetTop(block);
        CountAllocation(size);
        return block;
    }
    bool TryFreeTop(void* block)
    {
        // The top is always a live block: popping removes freed tops.
        if (block == nullptr || block != m_Top)
            return false;
        CountFree(SizeOf(m_Top));
        PoisonAllocatorRange(m_Top, SizeOf(m_Top));
        // The block leaves the stack, so its freed flag is never read again.
        PopFrom(PreviousTop(m_Top));
        return true;
    }

private:
    struct Header
    {
        uint32_t previousTop;  // offset of the previous top from the block start; 0 = the stack was empty
        uint32_t sizeAndFreed; // requested size << 1 | freed flag
        uint64_t check;        // CheckWord(block, size)
    };
    static constexpr uint32_t kFreedFlag = 1;

    uint64_t CheckWord(const char* block, size_t size) const
    {
        const uint64_t mixed = (reinterpret_cast<uintptr_t>(block) ^ m_CheckSeed) * 0x9E3779B97F4A7C15ull;
        return (mixed ^ (mixed >> 29)) + size * 0xBF58476D1CE4E5B9ull;
    }
    void WriteHeader(char* block, uint32_t previousTop, size_t size)
    {
        HeaderOf(block) = Header{previousTop, static_cast<uint32_t>(size << 1), CheckWord(block, size)};
    }

    static Header& HeaderOf(const char* block)
    {
        return *reinterpret_cast<Header*>(const_cast<char*>(block) - kStackHeaderSize);
    }
    static size_t SizeOf(const char* block) { return HeaderOf(block).sizeAndFreed >> 1; }
    // The counters are written by the owning thread only; other threads read them for statistics.
    static size_t LoadCounter(const size_t& counter)
    {
        return std::atomic_ref<size_t>(const_cast<size_t&>(counter)).load(std::memory_order_relaxed);
    }
    static void StoreCounter(size_t& counter, size_t value)
    {
        std::atomic_ref<size_t>(counter).store(value, std::memory_order_relaxed);
    }
    void CountAllocation(size_t size)
    {
        const size_t used = LoadCounter(m_UsedBytes) + size;
        StoreCounter(m_UsedBytes, used);
        if (used > LoadCounter(m_PeakUsedBytes))
            StoreCounter(m_PeakUsedBytes, used);
        StoreCounter(m_NumAllocations, LoadCounter(m_NumAllocations) + 1);
    }
    void CountFree(size_t size)
    {
        StoreCounter(m_UsedBytes, LoadCounter(m_UsedBytes) - size);
        StoreCounter(m_NumAllocations, LoadCounter(m_NumAllocations) - 1);
    }
    char* PreviousTop(const char* block) const
    {
        const uint32_t offset = HeaderOf(block).previousTop;
        return offset != 0 ? m_Block + offset : nullptr;
    }
    uint32_t OffsetOf(const char* block) const
    {
        return block != nullptr ? static_cast<uint32_t>(block - m_Block) : 0;
    }
    // Every change of the top, or of the top's size, goes through here so the free area stays right.
    void SetTop(char* top)
    {
        m_Top = top;
        m_FreeArea = top != nullptr ? top + SizeOf(top) : m_Block;
    }
    // Makes top the top, first popping it and every block below it that is marked freed.
    void PopFrom(char* top)
    {
        while (top != nullptr && (HeaderOf(top).sizeAndFreed & kFreedFlag) != 0)
            top = PreviousTop(top);
        SetTop(top);
    }
    void Pop() { PopFrom(m_Top); }
    char* FreeAreaStart() const;
    bool IsLiveBlock(const char* block) const;
    void ResizeBlock(size_t size);
    void* ReallocateInside(char* block, size_t size, size_t alignment);
    void CountResize(size_t oldSize, size_t newSize);

    MemoryManager& Manager() const;
    BaseAllocator* FallbackAllocator() const;
    void* FallbackAllocate(size_t size, size_t alignment);
    void* FallbackReallocate(void* block, size_t size, size_t alignment);
    void FallbackDeallocate(void* block);

    char* m_Block = nullptr;
    size_t m_BlockSize = 0;
    size_t m_DesiredBlockSize = 0;
    MemLabelId m_FallbackLabel;
    char* m_Top = nullptr;
    char* m_FreeArea = nullptr; // end of the top block, or the block start when the stack is empty
    MemoryManager* m_Manager;
    uint64_t m_CheckSeed; // differs per stack, so a header copied from another stack does not pass
};
