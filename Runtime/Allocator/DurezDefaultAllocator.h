#pragma once
// DurezDefaultAllocator<LowLevel>: the general-purpose allocator behind almost every memory label.
// Each block is one system-heap block with a small header in front of the user pointer; the
// allocator records every live user pointer in a pointer registry, so it can tell whether a pointer
// is its own (the memory manager asks when a block is freed under another label than its own).
// LowLevel is the system heap it draws from (LowLevelAllocator: malloc, realloc, free); tests pass
// one that fails on demand.
//
// Block layout (the system block starts at R, the caller gets U = R + P + 8):
//   P = (alignment - 1) & -(R + 8), the padding that makes U aligned;
//   when P != 0: the P - 8 bytes from R are filled with 0xAB and the word at U - 16 holds P;
//   the word at U - 8 is the header: bit 0 set when P != 0, the requested size above it.
// The system block is size + alignment + 7 bytes. The statistics count a fixed 23 bytes of
// overhead per block (the overhead at alignment 16), plus the registry's nodes as bookkeeping.
//
// Threads: every operation may be called from any thread. The registry is sharded by address with
// one lock per shard, and each shard keeps the byte counts of its blocks (so threads do not share a
// counter); system-heap calls run outside every lock. The peak is the sum of the shards' peaks.
//
// Large blocks: a freed system block of RetainedSystemBlocks' kept sizes is kept for the next request
// it fits instead of going back to the system heap (RetainedSystemBlocks.h); kept blocks count as
// reserved, not used, and FrameMaintenance(true) and the destructor return them.
//
// Size classes: an allocator made with DefaultAllocatorBlocks::kSizeClasses serves requests of up to
// kMaxSizeClassBlock bytes at alignment 16 from a SizeClassHeap of its own (regions of fixed-size
// slots with per-thread caches, ownership answered per region; see SizeClassHeap.h) and only the rest
// from the system heap as above. The ownership answers, the refusals of foreign, interior and freed
// pointers and the statistics are the same either way. The memory manager makes its allocators this
// way unless the build serves every label from the plain system heap (the sanitizer builds).

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/PointerRegistry.h"
#include "Runtime/Allocator/RetainedSystemBlocks.h"
#include "Runtime/Allocator/SizeClassHeap.h"
#include "Runtime/Logging/LogAssert.h"

// The system heap as the default allocator sees it.
struct LowLevelAllocator
{
    static void* Malloc(size_t size);
    static void* Realloc(void* block, size_t size);
    static void Free(void* block);
};

struct DefaultAllocatorLayout
{
    static constexpr size_t kHeaderBytes = sizeof(size_t);
    // Every user pointer is aligned at least to a registry slot, so two live blocks never share one.
    static constexpr size_t kMinAlignment = PointerRegistryLayout::kSlotSize;
    static constexpr size_t kOverheadPerBlock = kMinAlignment + kHeaderBytes - 1;
    static constexpr unsigned char kPaddingFill = 0xAB;

    // What the header words of a live block say.
    struct Block
    {
        unsigned char* raw;
        size_t padding;
        size_t size;
    };

    // Raises the alignment to the minimum; false when it is not a power of two.
    static bool NormaliseAlignment(size_t& alignment);
    // The system block length for a request; false when it does not fit in a size_t.
    static bool SystemLength(size_t size, size_t alignment, size_t& length);
    static size_t PaddingFor(const void* raw, size_t alignment);
    // Writes fill, padding word and header into a system block; returns the user pointer.
    static void* LayOut(void* raw, size_t size, size_t alignment);
    static Block Inspect(const void* user);
    static size_t BlockBytes(const void* user) { return Inspect(user).size; }
};

inline bool DefaultAllocatorLayout::NormaliseAlignment(size_t& alignment)
{
    if (alignment < kMinAlignment)
        alignment = kMinAlignment;
    return (alignment & (alignment - 1)) == 0;
}

inline bool DefaultAllocatorLayout::SystemLength(size_t size, size_t alignment, size_t& length)
{
    const size_t overhead = alignment + kHeaderBytes - 1;
    // The header keeps the size above its flag bit.
    if (size > (SIZE_MAX >> 1) || size > SIZE_MAX - overhead)
        return false;
    length = size + overhead;
    return true;
}

inline size_t DefaultAllocatorLayout::PaddingFor(const void* raw, size_t alignment)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(raw) + kHeaderBytes;
    return (alignment - 1) & (0 - address);
}

inline void* DefaultAllocatorLayout::LayOut(void* raw, size_t size, size_t alignment)
{
    unsigned char* bytes = static_cast<unsigned char*>(raw);
    const size_t padding = PaddingFor(raw, alignment);
    if (padding != 0)
    {
        // The system heap returns blocks aligned to at least a word, so a non-zero padding has room
        // for the padding word.
        if (padding > kHeaderBytes)
            memset(bytes, kPaddingFill, padding - kHeaderBytes);
        memcpy(bytes + padding - kHeaderBytes, &padding, sizeof(padding));
    }
    const size_t header = (size << 1) | (padding != 0 ? 1 : 0);
    memcpy(bytes + padding, &header, sizeof(header));
    return bytes + padding + kHeaderBytes;
}

inline DefaultAllocatorLayout::Block DefaultAllocatorLayout::Inspect(const void* user)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(user);
    size_t header = 0;
    memcpy(&header, bytes - kHeaderBytes, sizeof(header));
    size_t padding = 0;
    if ((header & 1) != 0)
        memcpy(&padding, bytes - 2 * kHeaderBytes, sizeof(padding));
    Block block;
    block.raw = const_cast<unsigned char*>(bytes) - kHeaderBytes - padding;
    block.padding = padding;
    block.size = header >> 1;
    return block;
}

enum class DefaultAllocatorBlocks
{
    kSystemHeap,  // every block from the system heap, each recorded in the pointer registry
    kSizeClasses, // small blocks from a size-class heap, the rest as above
};

template <class LowLevel>
class DurezDefaultAllocator : public BaseAllocator
{
public:
    // With kSizeClasses and no heap slot left (kMaxSizeClassHeaps), the allocator serves everything
    // from the system heap. regions replaces where the size-class regions come from (tests).
    explicit DurezDefaultAllocator(const char* name,
                                   DefaultAllocatorBlocks blocks = DefaultAllocatorBlocks::kSystemHeap,
                                   const SizeClassRegionSource* regions = nullptr)
        : BaseAllocator(name),
          m_Small(blocks == DefaultAllocatorBlocks::kSizeClasses ? SizeClassHeap::Create(regions) : nullptr)
    {
        m_SizeClasses = m_Small;
    }
    ~DurezDefaultAllocator() override
    {
        m_Retained.Release(&LowLevel::Free);
        SizeClassHeap::Destroy(m_Small);
    }
    DurezDefaultAllocator(const DurezDefaultAllocator&) = delete;
    DurezDefaultAllocator& operator=(const DurezDefaultAllocator&) = delete;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* block, size_t size, size_t alignment) override;
    void Deallocate(void* block) override;
    bool FreeIfOwned(void* block) override;
    // True when the pointer lies in the 16-byte slot of a live block's user pointer.
    bool OwnsPointer(const void* pointer) override;
    // The requested size of a live block; 0 for a pointer that is not one of its blocks.
    size_t BlockSize(const void* block) override;

    size_t GetAllocatedMemorySize() const override
    {
        return m_Registry.GetUsedBytes() + (m_Small != nullptr ? m_Small->GetUsedBytes() : 0);
    }
    size_t GetReservedMemorySize() const override;
    size_t GetPeakAllocatedMemorySize() const override
    {
        return m_Registry.GetPeakBytes() + (m_Small != nullptr ? m_Small->GetPeakBytes() : 0);
    }
    size_t GetBookKeepingMemorySize() const override;
    // With cleanup, the kept large blocks go back to the system heap.
    void FrameMaintenance(bool cleanup) override
    {
        if (cleanup)
            m_Retained.Release(&LowLevel::Free);
    }
    size_t GetNumberOfAllocations() const override
    {
        return m_Registry.GetCount() + (m_Small != nullptr ? m_Small->GetCount() : 0);
    }

    // Whether the registry holds any node (false once every block is freed).
    bool HasRegistryRoot() const { return m_Registry.HasRoot(); }
    // The size-class heap, null when every block comes from the system heap.
    const SizeClassHeap* GetSizeClassHeap() const { return m_Small; }

private:
    static bool IsSlotAligned(const void* pointer);
    bool IsBlockStart(const void* pointer) const;
    void* ReallocateSmall(void* block, size_t size, size_t alignment);

    ShardedPointerRegistry m_Registry{&DefaultAllocatorLayout::BlockBytes};
    SizeClassHeap* m_Small;
    RetainedSystemBlocks m_Retained;
};

template <class LowLevel>
bool DurezDefaultAllocator<LowLevel>::IsSlotAligned(const void* pointer)
{
    return (reinterpret_cast<uintptr_t>(pointer) & (DefaultAllocatorLayout::kMinAlignment - 1)) == 0;
}

template <class LowLevel>
bool DurezDefaultAllocator<LowLevel>::IsBlockStart(const void* pointer) const
{
    return pointer != nullptr && IsSlotAligned(pointer) && m_Registry.Contains(pointer);
}

template <class LowLevel>
void* DurezDefaultAllocator<LowLevel>::Allocate(size_t size, size_t alignment)
{
    size_t length = 0;
    if (!DefaultAllocatorLayout::NormaliseAlignment(alignment) ||
        !DefaultAllocatorLayout::SystemLength(size, alignment, length))
        return nullptr;
    if (m_Small != nullptr && SizeClassHeap::Serves(size, alignment))
    {
        // A heap that cannot map a region leaves the request to the system heap.
        if (void* block = m_Small->Allocate(size))
            return block;
    }
    void* raw = length >= RetainedSystemBlocks::kMinRetainedBytes
                    ? m_Retained.Take(size, alignment, DefaultAllocatorLayout::kHeaderBytes)
                    : nullptr;
    if (raw == nullptr)
        raw = LowLevel::Malloc(length);
    if (raw == nullptr)
        return nullptr;
    void* user = DefaultAllocatorLayout::LayOut(raw, size, alignment);
    if (!m_Registry.Add(user, size))
    {
        LowLevel::Free(raw);
        return nullptr;
    }
    return user;
}

// Unregisters the block first, so its address is not claimed while the system heap may already
// hand it to another thread; a failed reallocation registers it again and leaves it as it was.
template <class LowLevel>
void* DurezDefaultAllocator<LowLevel>::Reallocate(void* block, size_t size, size_t alignment)
{
    if (block == nullptr)
        return Allocate(size, alignment);
    if (m_Small != nullptr && SizeClassHeap::InAnyRegion(block))
        return ReallocateSmall(block, size, alignment);
    size_t length = 0;
    if (!DefaultAllocatorLayout::NormaliseAlignment(alignment) ||
        !DefaultAllocatorLayout::SystemLength(size, alignment, length))
        return nullptr;
    if (!IsSlotAligned(block) || !m_Registry.Detach(block))
    {
        ErrorStringMsg("Reallocating memory pointer %p not owned by allocator %s; returning null", block,
                       m_Name);
        return nullptr;
    }
    const DefaultAllocatorLayout::Block old = DefaultAllocatorLayout::Inspect(block);
    const size_t kept = old.size < size ? old.size : size;
    // The system block keeps the old data at the old padding until it is moved below, even when
    // the new alignment asks for less padding.
    const size_t oldEnd = old.padding + DefaultAllocatorLayout::kHeaderBytes + kept;
    unsigned char* raw =
        static_cast<unsigned char*>(LowLevel::Realloc(old.raw, length > oldEnd ? length : oldEnd));
    if (raw == nullptr)
    {
        m_Registry.Reattach(block);
        return nullptr;
    }
    const size_t padding = DefaultAllocatorLayout::PaddingFor(raw, alignment);
    if (padding != old.padding)
        memmove(raw + padding + DefaultAllocatorLayout::kHeaderBytes,
                raw + old.padding + DefaultAllocatorLayout::kHeaderBytes, kept);
    // The detached slot is still counted, so recording the new block first never frees nodes both
    // paths share (the very slot when the block stayed in place).
    void* user = DefaultAllocatorLayout::LayOut(raw, size, alignment);
    if (!m_Registry.Add(user, size))
        ErrorStringMsg("Allocator %s could not record reallocated block %p; it will not be freed", m_Name,
                       user);
    m_Registry.ReleaseDetached(block, old.size);
    return user;
}

// A block of the size-class heap stays where it is while it fits its slot; otherwise it moves to
// wherever Allocate puts the new size, and the old block is freed only once the copy is made.
template <class LowLevel>
void* DurezDefaultAllocator<LowLevel>::ReallocateSmall(void* block, size_t size, size_t alignment)
{
    if (!m_Small->IsLiveBlock(block))
    {
        ErrorStringMsg("Reallocating memory pointer %p not owned by allocator %s; returning null", block,
                       m_Name);
        return nullptr;
    }
    size_t normalised = alignment;
    if (!DefaultAllocatorLayout::NormaliseAlignment(normalised))
        return nullptr;
    if (SizeClassHeap::Serves(size, normalised) && m_Small->ResizeInPlace(block, size))
        return block;
    const size_t old = m_Small->BlockSize(block);
    void* moved = Allocate(size, alignment);
    if (moved == nullptr)
        return nullptr;
    memcpy(moved, block, old < size ? old : size);
    m_Small->Free(block);
    return moved;
}

template <class LowLevel>
bool DurezDefaultAllocator<LowLevel>::OwnsPointer(const void* pointer)
{
    if (m_Small != nullptr)
    {
        const uintptr_t slot =
            reinterpret_cast<uintptr_t>(pointer) & ~uintptr_t(DefaultAllocatorLayout::kMinAlignment - 1);
        const SizeClassLookup found = m_Small->Classify(reinterpret_cast<const void*>(slot));
        if (found != SizeClassLookup::kNotInRegions)
            return found == SizeClassLookup::kLive;
    }
    return m_Registry.Contains(pointer);
}

template <class LowLevel>
bool DurezDefaultAllocator<LowLevel>::FreeIfOwned(void* block)
{
    if (m_Small != nullptr)
    {
        const SizeClassLookup freed = m_Small->TryFree(block);
        if (freed != SizeClassLookup::kNotInRegions)
            return freed == SizeClassLookup::kLive;
    }
    if (block == nullptr || !IsSlotAligned(block) || !m_Registry.Remove(block))
        return false;
    // Read before the registry can hand the address out again: the block is ours alone until freed.
    const DefaultAllocatorLayout::Block freed = DefaultAllocatorLayout::Inspect(block);
    if (!m_Retained.Keep(freed.raw, freed.padding + DefaultAllocatorLayout::kHeaderBytes + freed.size))
        LowLevel::Free(freed.raw);
    return true;
}

template <class LowLevel>
void DurezDefaultAllocator<LowLevel>::Deallocate(void* block)
{
    if (block == nullptr)
        return;
    if (!FreeIfOwned(block))
        ErrorStringMsg("Freeing memory pointer %p not owned by allocator %s; ignored", block, m_Name);
}

template <class LowLevel>
size_t DurezDefaultAllocator<LowLevel>::BlockSize(const void* block)
{
    if (m_Small != nullptr && SizeClassHeap::InAnyRegion(block))
        return m_Small->BlockSize(block);
    return IsBlockStart(block) ? DefaultAllocatorLayout::Inspect(block).size : 0;
}

template <class LowLevel>
size_t DurezDefaultAllocator<LowLevel>::GetReservedMemorySize() const
{
    // Both kinds of block are accounted the same way: their bytes and the fixed overhead per block
    // (the size-class heap's mapped regions are reported by the heap itself), plus the kept blocks.
    return GetAllocatedMemorySize() + GetNumberOfAllocations() * DefaultAllocatorLayout::kOverheadPerBlock +
           m_Retained.GetBytes();
}

template <class LowLevel>
size_t DurezDefaultAllocator<LowLevel>::GetBookKeepingMemorySize() const
{
    return GetNumberOfAllocations() * DefaultAllocatorLayout::kOverheadPerBlock + m_Registry.GetNodeBytes();
}

extern template class DurezDefaultAllocator<LowLevelAllocator>;
