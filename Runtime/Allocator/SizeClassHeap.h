#pragma once
// SizeClassHeap: the small blocks of a default allocator (up to kMaxSizeClassBlock bytes at the default
// 16-byte alignment) in 4 MiB regions of fixed-size slots, one size class per region, with a per-thread
// cache of free slots in front of each class.
//
// Ownership is answered per region: every region is registered once in a process-wide map indexed by
// the address shifted by the region size, and the region header names the heap that owns it. Inside a
// region the slots lie at a fixed stride, so a pointer is a block start exactly when its offset is a
// whole number of strides; the slot's 16-byte header then says whether the block is live (the heap's
// live tag) and its requested size. So a pointer into the middle of a block, one past the end of a
// region, a block of another heap, a block already freed, or a system-heap pointer are all told apart
// without any per-block registry, and freeing any of them is refused.
//
// Slot layout: [tag: 8 bytes][requested size: 8 bytes][user bytes: the class capacity]; a free slot
// keeps the free-list link in its first user word and a free tag.
//
// Threads: every operation may be called from any thread. The calling thread's cache serves
// allocations and takes frees with no lock and no locked instruction; a cache that runs dry takes a
// batch from its class (one mutex per class), and one that overflows gives a batch back. A block may
// be freed on another thread than the one that allocated it. The statistics are kept per thread cache
// (written by their thread, read by anyone) and summed on query; the peak is the sum of the caches'
// own peaks, an upper bound. A thread's caches go back to their heaps when the thread exits.
//
// Fast paths: Allocate and TryFree are inline below (the class from a table, the region map, the
// calling thread's cache), so the memory manager's entry points serve the common case in one call;
// everything that takes a lock or attaches a cache is out of line. AllocateCached and FreeCached are
// their parts without any call, for entry points that hand every other case on by a tail call.
// Each class's first slot sits at an offset of its own within the page, so the slots a thread reuses
// most in different classes do not compete for the same cache sets.
//
// Life: a heap may be destroyed while other threads still hold caches of it (they drop them on their
// next use or at their exit, without touching the heap's memory). Its regions are returned to the
// system when no block is live any more; a heap destroyed with live blocks leaves them mapped, so a
// stray later use does not touch unmapped memory. At most kMaxSizeClassHeaps heaps exist at once;
// Create returns null beyond that and the caller serves its blocks another way.

#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>

inline constexpr size_t kMaxSizeClassBlock = 32768;
inline constexpr size_t kSizeClassCount = 44;
inline constexpr size_t kSizeClassHeaderBytes = 16;
inline constexpr size_t kSizeClassRegionBytes = size_t(4) << 20;
inline constexpr size_t kMaxSizeClassHeaps = 31;

// Where regions come from: mmap by default; tests pass one that fails on demand. Map returns a
// kSizeClassRegionBytes block aligned to kSizeClassRegionBytes, or null.
struct SizeClassRegionSource
{
    void* (*map)() = nullptr;
    void (*unmap)(void* region) = nullptr;
};

// What a heap makes of a pointer.
enum class SizeClassLookup
{
    kLive,         // the start of a live block of this heap
    kNotLive,      // in a heap's region, but not a live block of this heap (interior, freed, another heap)
    kNotInRegions, // in no heap's region (the system heap, the stack, ...)
};

class SizeClassHeap;

// What the inline paths below read: the class geometry, the region map and the thread caches. Only
// SizeClassHeap.cpp changes any of it.
namespace SizeClassDetail
{
inline constexpr unsigned kRegionShift = 22;
static_assert(kSizeClassRegionBytes == size_t(1) << kRegionShift, "regions are 4 MiB");
// The region header lives in the first page; slots start after it, at an offset of their own per
// class (a multiple of 64 below 4096), so the first slots of the classes do not all fall in the same
// cache set and their headers do not alias one another at 4 KiB.
inline constexpr size_t kFirstSlotOffset = 4096;
constexpr size_t FirstSlotOffsetOf(size_t sizeClass)
{
    return kFirstSlotOffset + ((sizeClass * 5) % 64) * 64;
}
inline constexpr uint64_t kFreeTag = 0x46524545464C4147ull;
// Whether an offset is a whole number of strides, with one multiplication: with m = 2^40 / stride + 1
// (rounded down, then one added), offset * m = q * 2^40 + (q * e + r * m) for offset = q * stride + r
// and e = stride * m - 2^40 (0 < e <= stride). Below 2^22 the low 40 bits are q * e < m when r is 0
// and at least m otherwise, so the test is "low 40 bits of offset * m below m". The multiplier is kept
// shifted up by 24, which puts those 40 bits at the top of the 64-bit product and leaves the test a
// single comparison against the multiplier itself.
inline constexpr unsigned kStartTestBits = 40;
inline constexpr unsigned kStartTestShift = 64 - kStartTestBits;

// Region map: address >> 22 split into a root index and a leaf index (48-bit user addresses).
inline constexpr unsigned kLeafBits = 10;
inline constexpr size_t kLeafCount = size_t(1) << kLeafBits;
inline constexpr size_t kRootCount = (size_t(1) << (48 - kRegionShift)) >> kLeafBits;

// A leaf entry names the region's base, its owner's heap slot and its size class in one word, so a
// free or an ownership query reads no region header: bits 0-5 the class, 6-10 the slot (kOrphanSlot
// once the heap is gone), bit 11 set for a mapped region; the base is 4 MiB aligned.
inline constexpr uintptr_t kEntryClassMask = 0x3F;
inline constexpr unsigned kEntrySlotShift = 6;
inline constexpr uintptr_t kEntrySlotMask = 0x1F;
inline constexpr uintptr_t kEntryMapped = uintptr_t(1) << 11;
// The bits of an entry that say who owns the region: a mapped region of the heap in that slot has
// exactly OwnerBitsOf(slot) there, an empty entry (0) never does.
inline constexpr uintptr_t kEntryOwnerMask = (kEntrySlotMask << kEntrySlotShift) | kEntryMapped;
constexpr uintptr_t OwnerBitsOf(uint32_t slot)
{
    return (uintptr_t(slot) << kEntrySlotShift) | kEntryMapped;
}
inline constexpr uint32_t kOrphanSlot = 31;
static_assert(kSizeClassCount <= kEntryClassMask + 1 && kMaxSizeClassHeaps <= kOrphanSlot, "entry fields");

struct RegionLeaf
{
    std::atomic<uintptr_t> entries[kLeafCount];
};

// Leaves are never freed: a reader may hold one without a lock.
extern constinit std::atomic<RegionLeaf*> s_RegionRoot[kRootCount];

// Sixteen classes of 16 to 256 bytes, then four per power of two up to kMaxSizeClassBlock.
constexpr size_t CapacityOf(size_t sizeClass)
{
    if (sizeClass < 16)
        return (sizeClass + 1) * 16;
    const size_t k = 8 + (sizeClass - 16) / 4;
    const size_t j = (sizeClass - 16) % 4 + 1;
    return (size_t(1) << k) + j * (size_t(1) << (k - 2));
}

constexpr size_t ComputeClassOf(size_t size)
{
    if (size <= 256)
        return size <= 16 ? 0 : (size + 15) / 16 - 1;
    // 2^k < size <= 2^(k+1): four classes per power of two.
    const unsigned k = 63 - static_cast<unsigned>(std::countl_zero(size - 1));
    const size_t step = size_t(1) << (k - 2);
    const size_t j = (size - (size_t(1) << k) + step - 1) >> (k - 2);
    return 16 + (k - 8) * 4 + (j - 1);
}

struct ClassGeometry
{
    uint64_t startTest; // (2^40 / stride + 1) << kStartTestShift: see kStartTestBits
    uint32_t stride;
    uint32_t firstBlock; // the offset of the first block (past its header) in a region
    uint32_t span;       // slotCount * stride: a block's offset from the first block lies below it
    uint32_t slotCount;
    uint32_t batch;    // blocks moved between a thread cache and its class at a time
    uint32_t overfull; // 2 * batch: a thread cache's list longer than this gives blocks back
};

struct Tables
{
    ClassGeometry geometry[kSizeClassCount];
    // Every capacity is a multiple of 16, so the class of a size is that of its 16-byte units.
    uint8_t classOfUnits[kMaxSizeClassBlock / 16 + 1];
};

constexpr Tables MakeTables()
{
    Tables tables{};
    for (size_t c = 0; c < kSizeClassCount; ++c)
    {
        const uint32_t stride = static_cast<uint32_t>(CapacityOf(c) + kSizeClassHeaderBytes);
        const size_t fit = 16384 / stride;
        const size_t batch = fit < 4 ? 4 : fit > 64 ? 64 : fit;
        const uint32_t slotCount =
            static_cast<uint32_t>((kSizeClassRegionBytes - FirstSlotOffsetOf(c)) / stride);
        tables.geometry[c] =
            ClassGeometry{(((uint64_t(1) << kStartTestBits) / stride) + 1) << kStartTestShift,
                          stride,
                          static_cast<uint32_t>(FirstSlotOffsetOf(c) + kSizeClassHeaderBytes),
                          slotCount * stride,
                          slotCount,
                          static_cast<uint32_t>(batch),
                          static_cast<uint32_t>(2 * batch)};
    }
    for (size_t units = 0; units <= kMaxSizeClassBlock / 16; ++units)
        tables.classOfUnits[units] = static_cast<uint8_t>(ComputeClassOf(units * 16));
    return tables;
}

inline constexpr Tables kTables = MakeTables();

// True when an offset from a class's first block is a slot start: below the span and a whole number
// of strides. An offset that wrapped (a pointer below the first block) is beyond the span.
inline bool IsSlotOffset(const ClassGeometry& geometry, uint64_t offset)
{
    return offset < geometry.span && offset * geometry.startTest < geometry.startTest;
}

// The test above holds for every offset below the span when q * stride + stride stays below the
// multiplier (every low part of a non-start is then at least m, and none wraps past 2^40).
constexpr bool StartTestsAreExact()
{
    for (const ClassGeometry& geometry : kTables.geometry)
    {
        const uint64_t m = geometry.startTest >> kStartTestShift;
        if (geometry.span >= (uint64_t(1) << kRegionShift) || uint64_t(geometry.span) + geometry.stride >= m)
            return false;
    }
    return true;
}
static_assert(StartTestsAreExact(), "the slot-start test needs offsets * strides well below 2^40");

// The leaf entry of the region holding the pointer; 0 when no heap's region holds it.
inline uintptr_t LookUpEntry(const void* pointer)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(pointer);
    // An address at or above 2^48 has a root index past the table.
    const uintptr_t rootIndex = address >> (kRegionShift + kLeafBits);
    if (rootIndex >= kRootCount)
        return 0;
    const RegionLeaf* leaf = s_RegionRoot[rootIndex].load(std::memory_order_acquire);
    if (leaf == nullptr)
        return 0;
    return leaf->entries[(address >> kRegionShift) & (kLeafCount - 1)].load(std::memory_order_acquire);
}

inline uint64_t* HeaderOf(const void* block)
{
    return reinterpret_cast<uint64_t*>(const_cast<char*>(static_cast<const char*>(block)) -
                                       kSizeClassHeaderBytes);
}

inline void*& LinkOf(void* block)
{
    return *static_cast<void**>(block);
}

// Written by the owning thread only, read by statistics queries on any thread.
inline size_t LoadCounter(const size_t& counter)
{
    return std::atomic_ref<size_t>(const_cast<size_t&>(counter)).load(std::memory_order_relaxed);
}

inline void StoreCounter(size_t& counter, size_t value)
{
    std::atomic_ref<size_t>(counter).store(value, std::memory_order_relaxed);
}
} // namespace SizeClassDetail

// A thread's free slots and counts for one heap. Only its thread touches the lists; the counters are
// read by statistics queries on any thread.
struct SizeClassThreadCache
{
    struct List
    {
        void* head;
        uint32_t count;
    };
    // This thread reads it on every operation; the heap clears it (under the heaps lock) when it goes.
    // The owner's live tag and the counts every operation writes share its cache line, so the inline
    // paths read nothing of the heap itself.
    std::atomic<SizeClassHeap*> owner{nullptr};
    uint64_t liveTag = 0; // the owner's, set with it
    size_t usedBytes = 0; // modulo 2^64: a thread that frees others' blocks goes below zero
    size_t count = 0;
    size_t peakBytes = 0;
    List lists[kSizeClassCount] = {};
    SizeClassThreadCache* next = nullptr; // the heap's cache list, under the heaps lock
    SizeClassThreadCache* prev = nullptr;
};

namespace SizeClassDetail
{
// What a thread's slot holds until its first use of that heap (and again after its caches went
// back): an empty cache that no heap ever owns, so the inline paths test the owner alone. Nothing
// writes it.
extern constinit SizeClassThreadCache s_NoThreadCache;

using ThreadCaches = std::array<SizeClassThreadCache*, kMaxSizeClassHeaps>;
constexpr ThreadCaches NoThreadCaches()
{
    ThreadCaches caches{};
    caches.fill(&s_NoThreadCache);
    return caches;
}
} // namespace SizeClassDetail

// The calling thread's cache of each heap slot (&s_NoThreadCache until its first use of that heap).
extern constinit thread_local SizeClassDetail::ThreadCaches t_SizeClassCaches;

class SizeClassHeap
{
public:
    // Null when kMaxSizeClassHeaps heaps exist (nothing logged: the caller falls back).
    static SizeClassHeap* Create(const SizeClassRegionSource* source = nullptr);
    static void Destroy(SizeClassHeap* heap);

    static bool Serves(size_t size, size_t alignment)
    {
        return size <= kMaxSizeClassBlock && alignment <= 16;
    }
    // size at most kMaxSizeClassBlock.
    static size_t ClassOf(size_t size) { return SizeClassDetail::kTables.classOfUnits[(size + 15) >> 4]; }
    static size_t ClassCapacity(size_t sizeClass);

    // A block of at least size bytes, 16-aligned; null when no region could be mapped. size must be
    // one Serves accepts. Inline: the calling thread's cache serves it unless it is empty.
    void* Allocate(size_t size);
    // Allocate's inline part alone: null when the calling thread's cache cannot serve (no cache yet,
    // or its list of the class is empty), and Allocate must be asked. No call, no lock.
    void* AllocateCached(size_t size) { return AllocateCached(size, m_Slot); }
    // The same for a caller that keeps the heap's slot (GetSlot) beside its pointer, which saves a
    // dependent load on the hottest path.
    void* AllocateCached(size_t size, uint32_t slot);
    // Frees a live block of this heap: false (nothing changed) for anything else.
    bool Free(void* block) { return TryFree(block) == SizeClassLookup::kLive; }
    // The same, telling a pointer in no region apart (the caller then looks elsewhere): kLive when it
    // was freed. Inline: the block goes to the calling thread's cache.
    SizeClassLookup TryFree(void* block);
    // TryFree's inline part alone: frees a live block of this heap into the calling thread's cache and
    // returns that cache with the block's class; null, and nothing changed, for anything else or when
    // the thread has no cache (TryFree then decides). The caller ends with TrimCache when
    // IsOverfull says the cache's list of the class grew too long.
    SizeClassThreadCache* FreeCached(void* block, size_t& sizeClass)
    {
        return FreeCached(block, sizeClass, m_Slot);
    }
    SizeClassThreadCache* FreeCached(void* block, size_t& sizeClass, uint32_t slot);
    static bool IsOverfull(const SizeClassThreadCache& cache, size_t sizeClass);
    void TrimCache(SizeClassThreadCache& cache, size_t sizeClass);
    SizeClassLookup Classify(const void* block) const;
    // Resizes in place when the new size stays in the block's class; false otherwise (the block is
    // unchanged then and the caller moves it).
    bool ResizeInPlace(void* block, size_t size);

    // True when the pointer lies in a region of this heap (whatever the block state).
    bool InRegion(const void* pointer) const;
    // True when the pointer lies in a region of any heap.
    static bool InAnyRegion(const void* pointer);
    // True for the start of a live block of this heap.
    bool IsLiveBlock(const void* block) const;
    // The requested size of a live block of this heap; 0 otherwise.
    size_t BlockSize(const void* block) const;

    size_t GetUsedBytes() const;
    size_t GetPeakBytes() const;
    size_t GetCount() const;
    // The mapped regions.
    size_t GetReservedBytes() const;
    // The headers of the live blocks (the region headers and thread caches are the heap's own).
    size_t GetBookKeepingBytes() const;
    size_t GetRegionCount() const { return m_RegionCount.load(std::memory_order_relaxed); }
    // The heap's slot among the kMaxSizeClassHeaps: fixed for its life.
    uint32_t GetSlot() const { return m_Slot; }

    // Hands the calling thread's caches back to their heaps now (what thread exit does).
    static void FlushThreadCaches();

    SizeClassHeap(const SizeClassHeap&) = delete;
    SizeClassHeap& operator=(const SizeClassHeap&) = delete;

    struct Region;
    struct ClassState;

private:
    SizeClassHeap(uint32_t slot, const SizeClassRegionSource& source);
    ~SizeClassHeap();

    // The calling thread's cache of this heap, or null when it has none yet (or one of a heap gone).
    SizeClassThreadCache* CurrentCache() const { return CurrentCache(m_Slot); }
    SizeClassThreadCache* CurrentCache(uint32_t slot) const;
    SizeClassThreadCache* CacheForThisThread();
    [[gnu::noinline]] SizeClassThreadCache* AttachCache();
    // Allocate when the calling thread's cache cannot serve: attaches a cache, refills it.
    [[gnu::noinline]] void* AllocateSlow(size_t size);
    // TryFree of a live block the calling thread has no cache for.
    [[gnu::noinline]] SizeClassLookup FreeWithoutCache(char* start, size_t sizeClass);
    [[gnu::noinline]] void GiveBack(SizeClassThreadCache& cache, size_t sizeClass, uint32_t keep);
    Region* NewRegion(size_t sizeClass);
    char* BlockStart(uintptr_t entry, const void* pointer, size_t& sizeClass) const
    {
        return IsSlotStart(entry, pointer, sizeClass) ? const_cast<char*>(static_cast<const char*>(pointer))
                                                      : nullptr;
    }
    bool IsSlotStart(uintptr_t entry, const void* pointer, size_t& sizeClass) const;
    // The same for the heap in that slot (a caller that keeps the slot saves the load of m_Slot).
    static bool IsSlotStart(uintptr_t entry, const void* pointer, size_t& sizeClass, uint32_t slot);
    static void PushFree(SizeClassThreadCache& cache, char* start, size_t sizeClass);

    friend struct SizeClassThreadCache;
    friend void ReleaseThreadCache(SizeClassThreadCache* cache);

    uint32_t m_Slot;
    uint64_t m_LiveTag;
    SizeClassRegionSource m_Source;
    ClassState* m_Classes; // kSizeClassCount entries
    std::atomic<size_t> m_RegionCount{0};
    // Under the heaps lock: the live thread caches of this heap, and what exited caches left.
    SizeClassThreadCache* m_Caches = nullptr;
    size_t m_RetiredUsed = 0;
    size_t m_RetiredCount = 0;
    size_t m_RetiredPeak = 0;
    // Under the region-map lock: every region of this heap.
    Region* m_Regions = nullptr;
};

inline SizeClassThreadCache* SizeClassHeap::CurrentCache(uint32_t slot) const
{
    SizeClassThreadCache* cache = t_SizeClassCaches[slot];
    if (cache->owner.load(std::memory_order_acquire) == this) [[likely]]
        return cache;
    return nullptr;
}

inline void* SizeClassHeap::AllocateCached(size_t size, uint32_t slot)
{
    using namespace SizeClassDetail;
    SizeClassThreadCache* cache = CurrentCache(slot);
    if (cache == nullptr) [[unlikely]]
        return nullptr;
    SizeClassThreadCache::List& list = cache->lists[ClassOf(size)];
    void* block = list.head;
    if (block == nullptr) [[unlikely]]
        return nullptr;
    list.head = LinkOf(block);
    --list.count;
    uint64_t* header = HeaderOf(block);
    header[0] = cache->liveTag;
    header[1] = size;
    const size_t used = LoadCounter(cache->usedBytes) + size;
    StoreCounter(cache->usedBytes, used);
    StoreCounter(cache->count, LoadCounter(cache->count) + 1);
    if (static_cast<ptrdiff_t>(used) > static_cast<ptrdiff_t>(LoadCounter(cache->peakBytes)))
        StoreCounter(cache->peakBytes, used);
    return block;
}

inline void* SizeClassHeap::Allocate(size_t size)
{
    if (void* block = AllocateCached(size)) [[likely]]
        return block;
    return AllocateSlow(size);
}

// True, with the class, when the pointer is a slot start in one of this heap's regions. Nothing but
// the region map is read.
inline bool SizeClassHeap::IsSlotStart(uintptr_t entry, const void* pointer, size_t& sizeClass) const
{
    return IsSlotStart(entry, pointer, sizeClass, m_Slot);
}

inline bool SizeClassHeap::IsSlotStart(uintptr_t entry, const void* pointer, size_t& sizeClass, uint32_t slot)
{
    using namespace SizeClassDetail;
    if ((entry & kEntryOwnerMask) != OwnerBitsOf(slot))
        return false;
    sizeClass = entry & kEntryClassMask;
    const ClassGeometry& geometry = kTables.geometry[sizeClass];
    // The entry is that of the pointer's own region, so the pointer's low bits are its offset there.
    const uint64_t offset =
        (reinterpret_cast<uintptr_t>(pointer) & (kSizeClassRegionBytes - 1)) - geometry.firstBlock;
    return IsSlotOffset(geometry, offset);
}

inline void SizeClassHeap::PushFree(SizeClassThreadCache& cache, char* start, size_t sizeClass)
{
    using namespace SizeClassDetail;
    uint64_t* header = HeaderOf(start);
    const size_t size = header[1];
    header[0] = kFreeTag;
    SizeClassThreadCache::List& list = cache.lists[sizeClass];
    LinkOf(start) = list.head;
    list.head = start;
    ++list.count;
    StoreCounter(cache.usedBytes, LoadCounter(cache.usedBytes) - size);
    StoreCounter(cache.count, LoadCounter(cache.count) - 1);
}

inline bool SizeClassHeap::IsOverfull(const SizeClassThreadCache& cache, size_t sizeClass)
{
    return cache.lists[sizeClass].count > SizeClassDetail::kTables.geometry[sizeClass].overfull;
}

inline SizeClassThreadCache* SizeClassHeap::FreeCached(void* block, size_t& sizeClass, uint32_t slot)
{
    SizeClassThreadCache* cache = CurrentCache(slot);
    if (cache == nullptr) [[unlikely]]
        return nullptr;
    // The cache's tag is this heap's: its owner is this heap.
    const uintptr_t entry = SizeClassDetail::LookUpEntry(block);
    if (!IsSlotStart(entry, block, sizeClass, slot) || SizeClassDetail::HeaderOf(block)[0] != cache->liveTag)
        [[unlikely]]
        return nullptr;
    PushFree(*cache, static_cast<char*>(block), sizeClass);
    return cache;
}

inline SizeClassLookup SizeClassHeap::TryFree(void* block)
{
    using namespace SizeClassDetail;
    const uintptr_t entry = LookUpEntry(block);
    if (entry == 0)
        return SizeClassLookup::kNotInRegions;
    size_t sizeClass = 0;
    char* start = BlockStart(entry, block, sizeClass);
    if (start == nullptr || HeaderOf(start)[0] != m_LiveTag)
        return SizeClassLookup::kNotLive;
    SizeClassThreadCache* cache = CurrentCache();
    if (cache == nullptr) [[unlikely]]
        return FreeWithoutCache(start, sizeClass);
    PushFree(*cache, start, sizeClass);
    if (IsOverfull(*cache, sizeClass)) [[unlikely]]
        TrimCache(*cache, sizeClass);
    return SizeClassLookup::kLive;
}
