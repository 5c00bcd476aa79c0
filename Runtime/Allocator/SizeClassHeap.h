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
// Life: a heap may be destroyed while other threads still hold caches of it (they drop them on their
// next use or at their exit, without touching the heap's memory). Its regions are returned to the
// system when no block is live any more; a heap destroyed with live blocks leaves them mapped, so a
// stray later use does not touch unmapped memory. At most kMaxSizeClassHeaps heaps exist at once;
// Create returns null beyond that and the caller serves its blocks another way.

#include <atomic>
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

struct SizeClassThreadCache;

// What a heap makes of a pointer.
enum class SizeClassLookup
{
    kLive,         // the start of a live block of this heap
    kNotLive,      // in a heap's region, but not a live block of this heap (interior, freed, another heap)
    kNotInRegions, // in no heap's region (the system heap, the stack, ...)
};

class SizeClassHeap
{
public:
    // Null when kMaxSizeClassHeaps heaps exist (nothing logged: the caller falls back).
    static SizeClassHeap* Create(const SizeClassRegionSource* source = nullptr);
    static void Destroy(SizeClassHeap* heap);

    static bool Serves(size_t size, size_t alignment) { return size <= kMaxSizeClassBlock && alignment <= 16; }
    static size_t ClassOf(size_t size);
    static size_t ClassCapacity(size_t sizeClass);

    // A block of at least size bytes, 16-aligned; null when no region could be mapped. size must be
    // one Serves accepts.
    void* Allocate(size_t size);
    // Frees a live block of this heap: false (nothing changed) for anything else.
    bool Free(void* block);
    // The same, telling a pointer in no region apart (the caller then looks elsewhere): kLive when it
    // was freed.
    SizeClassLookup TryFree(void* block);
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

    // Hands the calling thread's caches back to their heaps now (what thread exit does).
    static void FlushThreadCaches();

    SizeClassHeap(const SizeClassHeap&) = delete;
    SizeClassHeap& operator=(const SizeClassHeap&) = delete;

    struct Region;
    struct ClassState;

private:
    SizeClassHeap(uint32_t slot, const SizeClassRegionSource& source);
    ~SizeClassHeap();

    SizeClassThreadCache* CacheForThisThread();
    [[gnu::noinline]] SizeClassThreadCache* AttachCache();
    [[gnu::noinline]] void* AllocateSlow(SizeClassThreadCache& cache, size_t sizeClass, size_t size);
    void GiveBack(SizeClassThreadCache& cache, size_t sizeClass, uint32_t keep);
    Region* NewRegion(size_t sizeClass);
    char* BlockStart(uintptr_t entry, const void* pointer, size_t& sizeClass) const;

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
