#pragma once
// The bump state of a thread's temporary stack: the part of StackAllocator that the allocation entry
// points inline into their callers (MemoryMacros.h), apart from the allocator class so that every
// includer of the entry points sees only this small record. StackAllocator owns one and keeps every
// other path (alignment, reallocation, out-of-order frees, checks, fallback) out of line.
//
// Layout of a live block: a 16-byte header in front of it holds the previous top as a 32-bit offset
// from the block start (0 = none; no block starts at offset 0), the requested size shifted left by
// one with bit 0 as the freed flag, and a check word derived from the block's address, its size and
// the stack's seed.
//
// Threads: only the owning thread changes the record. The three counters are also read by other
// threads for statistics, so they are stored and loaded as relaxed atomics.

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/AllocatorPoisoning.h"

// Largest stack block: offsets and sizes in the block header are 32-bit, the size shifted by one.
inline constexpr size_t kMaxStackBlockSize = size_t(1) << 30;
inline constexpr size_t kStackHeaderSize = 16;
// Blocks are aligned to at least this; a requested alignment that is not a multiple of it is raised.
inline constexpr size_t kStackMinAlignment = 8;
// The alignment the inline path serves (the memory manager's default).
inline constexpr size_t kStackFastAlignment = 16;

struct StackBlockHeader
{
    uint32_t previousTop;  // offset of the previous top from the block start; 0 = the stack was empty
    uint32_t sizeAndFreed; // requested size << 1 | freed flag
    uint64_t check;        // CheckWord(block, size)
};
static_assert(sizeof(StackBlockHeader) == kStackHeaderSize, "the stack header is 16 bytes");

struct StackAllocatorState
{
    static constexpr uint32_t kFreedFlag = 1;

    char* block = nullptr;
    size_t blockSize = 0;
    char* top = nullptr;      // the topmost live block, or null when the stack is empty
    char* freeArea = nullptr; // end of the top block, or the block start when the stack is empty
    uint64_t checkSeed = 0;   // differs per stack, so a header copied from another stack does not pass
    size_t usedBytes = 0;
    size_t peakUsedBytes = 0;
    size_t numAllocations = 0;

    // A request at kStackFastAlignment that fits in the block: bumped and counted. Null sends the
    // caller down the full path, which serves everything else with the same result.
    void* TryAllocateFast(size_t size)
    {
        constexpr uintptr_t kMask = kStackFastAlignment - 1;
        const uintptr_t start = (reinterpret_cast<uintptr_t>(freeArea) + kMask) & ~kMask;
        const uintptr_t end = reinterpret_cast<uintptr_t>(block) + blockSize;
        // The header room is a multiple of the alignment; the size bound keeps the sums from
        // wrapping. A stack without a block has a block size of 0, so nothing fits.
        const size_t need = (size + kStackHeaderSize + kMask) & ~kMask;
        if (size > kMaxStackBlockSize || start + need > end)
            return nullptr;
        char* result = reinterpret_cast<char*>(start + kStackHeaderSize);
        UnpoisonAllocatorRange(reinterpret_cast<char*>(start), kStackHeaderSize + size);
        WriteHeader(result, OffsetOf(top), size);
        top = result;
        freeArea = result + size;
        CountAllocation(size);
        return result;
    }

    // The free of the top block, with every freed block below it. False for any other pointer.
    bool TryFreeTop(void* pointer)
    {
        // The top is always a live block: popping removes freed tops.
        if (pointer == nullptr || pointer != top)
            return false;
        const StackBlockHeader& header = HeaderOf(top);
        const size_t size = header.sizeAndFreed >> 1;
        CountFree(size);
        PoisonAllocatorRange(top, size);
        // The block leaves the stack, so its freed flag is never read again.
        PopFromOffset(header.previousTop);
        return true;
    }

    uint64_t CheckWord(const char* at, size_t size) const
    {
        // One multiplication mixes the address (keyed by the seed) and the size over all 64 bits.
        return ((reinterpret_cast<uintptr_t>(at) ^ checkSeed) + size * 0xBF58476D1CE4E5B9ull) *
               0x9E3779B97F4A7C15ull;
    }
    void WriteHeader(char* at, uint32_t previousTop, size_t size)
    {
        HeaderOf(at) = StackBlockHeader{previousTop, static_cast<uint32_t>(size << 1), CheckWord(at, size)};
    }
    static StackBlockHeader& HeaderOf(const char* at)
    {
        return *reinterpret_cast<StackBlockHeader*>(const_cast<char*>(at) - kStackHeaderSize);
    }
    static size_t SizeOf(const char* at) { return HeaderOf(at).sizeAndFreed >> 1; }
    char* PreviousTop(const char* at) const
    {
        const uint32_t offset = HeaderOf(at).previousTop;
        return offset != 0 ? block + offset : nullptr;
    }
    uint32_t OffsetOf(const char* at) const { return at != nullptr ? static_cast<uint32_t>(at - block) : 0; }

    // Every change of the top, or of the top's size, goes through here so the free area stays right.
    void SetTop(char* newTop)
    {
        top = newTop;
        freeArea = newTop != nullptr ? newTop + SizeOf(newTop) : block;
    }
    // Makes newTop the top, first popping it and every block below it that is marked freed.
    void PopFrom(char* newTop) { PopFromOffset(OffsetOf(newTop)); }
    // The same for the block at this offset from the block start (0 = none, the stack empties).
    void PopFromOffset(uint32_t offset)
    {
        while (offset != 0 && (HeaderOf(block + offset).sizeAndFreed & kFreedFlag) != 0)
            offset = HeaderOf(block + offset).previousTop;
        if (offset == 0)
        {
            top = nullptr;
            freeArea = block;
            return;
        }
        top = block + offset;
        freeArea = top + SizeOf(top);
    }

    // Counters: written by the owning thread only, read by any.
    static size_t LoadCounter(const size_t& counter) { return __atomic_load_n(&counter, __ATOMIC_RELAXED); }
    static void StoreCounter(size_t& counter, size_t value)
    {
        __atomic_store_n(&counter, value, __ATOMIC_RELAXED);
    }
    void CountAllocation(size_t size)
    {
        const size_t used = usedBytes + size;
        StoreCounter(usedBytes, used);
        if (used > peakUsedBytes)
            StoreCounter(peakUsedBytes, used);
        StoreCounter(numAllocations, numAllocations + 1);
    }
    void CountFree(size_t size)
    {
        StoreCounter(usedBytes, usedBytes - size);
        StoreCounter(numAllocations, numAllocations - 1);
    }
};
