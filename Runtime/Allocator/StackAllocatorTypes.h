#pragma once
// The bump state of a thread's temporary stack: the part of StackAllocator that the allocation entry
// points inline into their callers (MemoryMacros.h), apart from the allocator class so that every
// includer of the entry points sees only this small record. StackAllocator owns one and keeps every
// other path (alignment, reallocation, out-of-order frees, checks, fallback) out of line.
//
// Layout of a live block: a 16-byte header in front of it holds the previous top as a 32-bit offset
// from the block start (0 = none; no block starts at offset 0), the requested size shifted left by
// one with bit 0 as the freed flag, and a check word derived from the block's address, those two
// fields and the stack's seed. A block leaving the stack has its check word cleared, so a stale
// pointer to it never passes for a live block, even where a later block has left its header intact.
//
// The free area starts at a 16-byte boundary at or above the top block's end: the next header may
// go there. A pop moves it back to where the lowest popped block's header began (to the block start
// when the stack empties), so the padding below an aligned block stays unused until the block below
// it is popped too.
//
// Speed: a bump and a pop each carry one short chain through memory from call to call (the free
// area and the packed counter word), so the inline paths keep those to one addition each; the size
// rounding, the header and the check word hang off the chain.
//
// Threads: only the owning thread changes the record. The counters are also read by other threads
// for statistics, so they are stored and loaded as relaxed atomics. The record fills a cache line of
// its own, so threads' stacks never share one.

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/AllocatorPoisoning.h"

// Largest stack block: offsets and sizes in the block header are 32-bit, the size shifted by one.
inline constexpr size_t kMaxStackBlockSize = size_t(1) << 30;
inline constexpr size_t kStackHeaderSize = 16;
// Blocks are aligned to at least this; a requested alignment that is not a multiple of it is raised.
inline constexpr size_t kStackMinAlignment = 8;
// The alignment the inline path serves (the memory manager's default), and that of the free area.
inline constexpr size_t kStackFastAlignment = 16;

// Little-endian: previousTop and sizeAndFreed also read and write as one 64-bit word, previousTop in
// the low half.
struct StackBlockHeader
{
    uint32_t previousTop;  // offset of the previous top from the block start; 0 = the stack was empty
    uint32_t sizeAndFreed; // requested size << 1 | freed flag
    uint64_t check;        // CheckWord(block, previousTop, size)
};
static_assert(sizeof(StackBlockHeader) == kStackHeaderSize, "the stack header is 16 bytes");
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the stack header's first word is little-endian");

struct alignas(64) StackAllocatorState
{
    static constexpr uint32_t kFreedFlag = 1;
    // The live counters share one word: used bytes below bit 32, the number of live blocks above. A
    // stack block holds at most kMaxStackBlockSize bytes, so neither half can overflow into the other.
    static constexpr uint64_t kCountOne = uint64_t(1) << 32;
    static constexpr uint64_t kUsedMask = kCountOne - 1;

    char* freeArea = nullptr; // 16-byte aligned; the block start when the stack is empty
    char* limit = nullptr;    // end of the block
    char* top = nullptr;      // the topmost live block, or the block start (offset 0) when the stack is empty
    char* block = nullptr;
    uint64_t checkSeed = 0; // differs per stack, so a header copied from another stack does not pass
    uint64_t counts = 0;    // used bytes | live blocks << 32
    size_t peakUsedBytes = 0;
    size_t blockSize = 0;

    // A request of 1 to kMaxStackBlockSize bytes at kStackFastAlignment that fits in the block: bumped
    // and counted. Null sends the caller down the full path, which serves everything else (a size of 0
    // too, as 1) with the same result.
    void* TryAllocateFast(size_t size)
    {
        char* const start = freeArea;
        // Header and size rounded up to the alignment; the size bound keeps the sum from wrapping.
        // A stack without a block has a null limit, so nothing fits.
        const size_t need = (size + kStackHeaderSize + kStackFastAlignment - 1) & ~(kStackFastAlignment - 1);
        if (size - 1 >= kMaxStackBlockSize ||
            reinterpret_cast<uintptr_t>(start) + need > reinterpret_cast<uintptr_t>(limit))
            return nullptr;
        char* result = start + kStackHeaderSize;
        freeArea = start + need;
        UnpoisonAllocatorRange(start, kStackHeaderSize + size);
        WriteHeader(result, OffsetOf(top), size);
        top = result;
        CountAllocation(size);
        return result;
    }

    // The free of the top block. False for any other pointer. A freed block just below the top is
    // popped with it out of line.
    bool TryFreeTop(void* pointer)
    {
        // The top is always a live block (popping removes freed tops), unless the stack is empty and
        // the top is the block start, which is no block.
        if (pointer != top || pointer == block)
            return false;
        char* const freed = static_cast<char*>(pointer);
        StackBlockHeader& header = HeaderOf(freed);
        const uint64_t first = FirstWord(header);
        const size_t size = static_cast<size_t>(first >> 33);
        const uint32_t below = static_cast<uint32_t>(first);
        CountFree(size);
        PoisonAllocatorRange(freed, size);
        header.check = 0; // the block leaves the stack
        if (below == 0)
        {
            top = block;
            freeArea = block;
            return true;
        }
        freeArea = freed - kStackHeaderSize;
        char* const newTop = block + below;
        if ((HeaderOf(newTop).sizeAndFreed & kFreedFlag) != 0)
            PopFreedFrom(below);
        else
            top = newTop;
        return true;
    }

    // The header's first 64 bits: previousTop in the low half, sizeAndFreed in the high half.
    static uint64_t FirstWord(const StackBlockHeader& header)
    {
        uint64_t first;
        __builtin_memcpy(&first, &header, sizeof(first));
        return first;
    }
    static uint64_t FirstWord(uint32_t previousTop, size_t size)
    {
        return uint64_t(previousTop) | uint64_t(size) << 33;
    }
    // Any change to the header's offset or size, or the header at another address or in another
    // stack, changes the check word (the freed flag is left out).
    uint64_t CheckWord(const char* at, uint32_t previousTop, size_t size) const
    {
        return FirstWord(previousTop, size) ^ reinterpret_cast<uintptr_t>(at) ^ checkSeed;
    }
    bool HasValidCheck(const char* at) const
    {
        const StackBlockHeader& header = HeaderOf(at);
        return header.check == CheckWord(at, header.previousTop, header.sizeAndFreed >> 1);
    }
    void WriteHeader(char* at, uint32_t previousTop, size_t size)
    {
        // The first two fields go in as one 64-bit word (the layout FirstWord reads).
        const uint64_t first = FirstWord(previousTop, size);
        StackBlockHeader& header = HeaderOf(at);
        __builtin_memcpy(&header, &first, sizeof(first));
        header.check = CheckWord(at, previousTop, size);
    }
    static StackBlockHeader& HeaderOf(const char* at)
    {
        return *reinterpret_cast<StackBlockHeader*>(const_cast<char*>(at) - kStackHeaderSize);
    }
    static size_t SizeOf(const char* at) { return HeaderOf(at).sizeAndFreed >> 1; }
    // The offset of a live block, or 0 for the top of an empty stack.
    uint32_t OffsetOf(const char* at) const { return static_cast<uint32_t>(at - block); }
    bool IsEmpty() const { return top == block; }
    static char* AlignedEnd(const char* at, size_t size)
    {
        const uintptr_t end = reinterpret_cast<uintptr_t>(at) + size;
        return reinterpret_cast<char*>((end + kStackFastAlignment - 1) & ~uintptr_t(kStackFastAlignment - 1));
    }

    // Makes the live top block's end the start of the free area (after the top grew or shrank).
    void SetTopEnd() { freeArea = AlignedEnd(top, SizeOf(top)); }
    // Pops the block at this offset from the block start (0 = none, the stack empties) and every
    // block below it that is marked freed, then makes the first live one the top. Out of line.
    void PopFreedFrom(uint32_t offset);

    // Counters: written by the owning thread only, read by any.
    static uint64_t LoadCounter(const uint64_t& counter)
    {
        return __atomic_load_n(&counter, __ATOMIC_RELAXED);
    }
    static void StoreCounter(uint64_t& counter, uint64_t value)
    {
        __atomic_store_n(&counter, value, __ATOMIC_RELAXED);
    }
    size_t UsedBytes() const { return static_cast<size_t>(LoadCounter(counts) & kUsedMask); }
    size_t LiveBlocks() const { return static_cast<size_t>(LoadCounter(counts) >> 32); }
    size_t PeakUsedBytes() const { return static_cast<size_t>(LoadCounter(peakUsedBytes)); }
    // The change to the counter word is formed first, so the word itself takes one addition from
    // call to call. The compiler would otherwise fold the constant in after the load.
    static uint64_t CounterChange(size_t size)
    {
        uint64_t change = size + kCountOne;
        __asm__("" : "+r"(change));
        return change;
    }
    void CountAllocation(size_t size)
    {
        const uint64_t now = counts + CounterChange(size);
        StoreCounter(counts, now);
        if ((now & kUsedMask) > peakUsedBytes)
            StoreCounter(peakUsedBytes, now & kUsedMask);
    }
    void CountFree(size_t size) { StoreCounter(counts, counts - CounterChange(size)); }
    // The used bytes of a live block change from oldSize to newSize.
    void CountResize(size_t oldSize, size_t newSize)
    {
        const uint64_t now = counts - oldSize + newSize;
        StoreCounter(counts, now);
        if ((now & kUsedMask) > peakUsedBytes)
            StoreCounter(peakUsedBytes, now & kUsedMask);
    }
};

// A stack without a block, for a thread that has none: nothing fits in it and no pointer is its top,
// so the inline paths decline everything without a test of their own. Nothing writes it.
extern constinit StackAllocatorState s_NoThreadStack;
