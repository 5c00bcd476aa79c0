#pragma once
// ThreadsafeLinearAllocator: a lock-free bump allocator over a list of large blocks, shared by all
// threads, for memory that lives a few frames at most (the job temporary labels; other units embed
// instances of their own). A block is reused once all of its allocations are freed; blocks go back to
// the system only in the destructor. Requests too large for a block, or made while every block is
// full and no more may be created, are served by the overflow label (TempOverflow).
//
// Threads: Allocate, Reallocate, Deallocate and OwnsPointer may be called from any thread without a
// lock; the mutex serialises only adding or switching blocks. FrameMaintenance is called once per
// frame from one thread; it ages allocations and warns about those older than four frames.
//
// Each block's used bytes and live allocations share one 64-bit atomic word, so a block is reset for
// reuse only when no allocation has reached it since it was seen empty.
//
// In sanitizer builds (AllocatorPoisoning.h) a block's bytes are poisoned until handed out, and a
// freed allocation's whole 8-byte granules (its header always spans one) until its block is reset and
// they are handed out again: a late use is reported, and a stale free or realloc is refused and
// logged (its header is poisoned). Granules shared with a neighbour stay usable.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Threads/Mutex.h"

class MemoryManager;

// A block header keeps the block index in 8 bits.
inline constexpr int kMaxLinearBlocks = 256;
// Sizes and offsets inside a block are 32-bit.
inline constexpr size_t kMaxLinearBlockSize = size_t(1) << 30;
// The 12 bytes in front of every block handed out: size, offset and block word, frame and guard.
inline constexpr size_t kLinearHeaderSize = 12;
// The header's offset field has 23 bits and must hold alignment + 11.
inline constexpr size_t kMaxLinearAlignment = size_t(1) << 22;
// Header words are 32-bit, so blocks are aligned to at least 4.
inline constexpr size_t kMinLinearAlignment = 4;
inline constexpr uint32_t kLinearFrameCount = 4;

class ThreadsafeLinearAllocator : public BaseAllocator
{
public:
    // maxBlocks is clamped to 1..kMaxLinearBlocks, blockSize to kMaxLinearBlockSize. manager serves the
    // overflow label, null for the process-wide one.
    ThreadsafeLinearAllocator(size_t blockSize, int maxBlocks, bool warnOnOldAllocations, const char* name,
                              MemoryManager* manager = nullptr);
    ~ThreadsafeLinearAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* block, size_t size, size_t alignment) override;
    void Deallocate(void* block) override;
    bool FreeIfOwned(void* block) override;
    bool OwnsPointer(const void* pointer) override;
    size_t BlockSize(const void* block) override;
    void FrameMaintenance(bool cleanup) override;

    // Used bytes of the blocks that hold live allocations; reserved: blocks times the block size.
    size_t GetAllocatedMemorySize() const override;
    size_t GetReservedMemorySize() const override;

    int GetBlockCount() const { return m_NumBlocks.load(); }
    // -1 while every block is full and no more may be created.
    int GetCurrentBlockIndex() const { return m_CurrentBlock.load(); }
    int GetOverflowAllocationCount() const { return m_NumOverflowAllocations.load(); }
    size_t GetBlockSizeBytes() const { return m_BlockSize; }

private:
    struct Block
    {
        char* start = nullptr;
        // live allocations << 32 | used bytes
        std::atomic<uint64_t> state{0};
    };
    struct Header;

    bool AddBlock(int full);
    bool TryResetBlock(int index);
    void SwitchFullBlock(int full);
    void* AllocateInBlocks(size_t size, size_t alignment, size_t need);
    void* AllocateOverflow(size_t size, size_t alignment, size_t need);
    static uintptr_t UserAddressOf(const char* raw, size_t alignment);
    void* WriteHeader(char* raw, size_t size, size_t alignment, uint32_t blockWord);
    bool HeaderIsLive(const char* block) const;
    bool IsOverflowBlock(const char* block) const;
    bool IsInsideBlocks(const char* pointer) const;
    bool OverflowLabelOwns(const void* pointer) const;
    bool Release(void* block);
    void ReleaseInBlock(int index);
    size_t NormalizeAlignment(size_t alignment) const;
    MemoryManager& Manager() const;

    Block* m_Blocks = nullptr;
    std::atomic<int> m_CurrentBlock{-1};
    std::atomic<int> m_NumBlocks{0};
    std::atomic<int> m_NumOverflowAllocations{0};
    size_t m_BlockSize;
    int m_MaxBlocks;
    Mutex m_Mutex;
    std::atomic<uint32_t> m_FrameIndex{0};
    std::atomic<int32_t> m_FrameAllocations[kLinearFrameCount] = {};
    bool m_WarnOnOldAllocations;
    MemoryManager* m_Manager;
};
