#include "Runtime/Allocator/SizeClassHeap.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "Runtime/Allocator/SanitizerFeatures.h"

#if defined(ENGINE_ADDRESS_SANITIZER)
#include <sanitizer/lsan_interface.h>
#endif

using namespace SizeClassDetail;

constinit std::atomic<RegionLeaf*> SizeClassDetail::s_RegionRoot[kRootCount] = {};
constinit SizeClassThreadCache SizeClassDetail::s_NoThreadCache{};
constinit thread_local ThreadCaches t_SizeClassCaches = NoThreadCaches();

namespace
{
uintptr_t MakeEntry(const void* base, uint32_t slot, size_t sizeClass)
{
    return reinterpret_cast<uintptr_t>(base) | (uintptr_t(slot) << kEntrySlotShift) | sizeClass |
           kEntryMapped;
}

// Lock order: heaps lock, then a class lock, then the region-map lock.
constinit std::mutex s_HeapsLock;
constinit std::mutex s_RegionMapLock;
constinit SizeClassHeap* s_Heaps[kMaxSizeClassHeaps] = {};

// The leak checker scans the regions like heap memory: system-heap blocks that only a size-class
// block points at are still reachable.
void WatchRegion([[maybe_unused]] void* region)
{
#if defined(ENGINE_ADDRESS_SANITIZER)
    __lsan_register_root_region(region, kSizeClassRegionBytes);
#endif
}

void UnwatchRegion([[maybe_unused]] void* region)
{
#if defined(ENGINE_ADDRESS_SANITIZER)
    __lsan_unregister_root_region(region, kSizeClassRegionBytes);
#endif
}

void* MapRegion()
{
    const size_t length = 2 * kSizeClassRegionBytes;
    void* raw =
        mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + kSizeClassRegionBytes - 1) & ~uintptr_t(kSizeClassRegionBytes - 1);
    if (aligned > start)
        munmap(raw, aligned - start);
    const uintptr_t end = start + length;
    if (end > aligned + kSizeClassRegionBytes)
        munmap(reinterpret_cast<void*>(aligned + kSizeClassRegionBytes),
               end - aligned - kSizeClassRegionBytes);
    return reinterpret_cast<void*>(aligned);
}

void UnmapRegion(void* region)
{
    munmap(region, kSizeClassRegionBytes);
}

} // namespace

// The region header: only the carving (under its class's lock) and the heap's region list use it.
struct SizeClassHeap::Region
{
    uint32_t sizeClass;
    uint32_t carved; // slots handed out so far
    Region* next;    // the heap's region list
};
static_assert(sizeof(SizeClassHeap::Region) <= kFirstSlotOffset, "the region header fits its page");

struct SizeClassHeap::ClassState
{
    std::mutex lock;
    void* freeList = nullptr;
    uint32_t freeCount = 0;
    Region* current = nullptr; // the region new slots are carved from
};

namespace
{
// Set once the thread's caches went back at its exit. Thread-locals destroyed after that (those made
// before the first cache) still allocate and free, but a cache made for them would never be handed
// back, nor the slots it took: they are served as when no cache can be made (their frees go straight
// back to the classes, their allocations to the caller's other path).
constinit thread_local bool t_CachesRetired = false;

// Hands the thread's caches back when it exits. Constructed on the thread's first cache.
struct ThreadCacheExit
{
    bool armed = false;
    ~ThreadCacheExit()
    {
        SizeClassHeap::FlushThreadCaches();
        t_CachesRetired = true;
    }
};
thread_local ThreadCacheExit t_CacheExit;

// Region-map lock held.
bool MapRegionEntry(const void* base, uintptr_t entry)
{
    const uintptr_t index = reinterpret_cast<uintptr_t>(base) >> kRegionShift;
    std::atomic<RegionLeaf*>& slot = s_RegionRoot[index >> kLeafBits];
    RegionLeaf* leaf = slot.load(std::memory_order_relaxed);
    if (leaf == nullptr)
    {
        // Leaves are never freed: a reader may hold one without a lock.
        leaf = static_cast<RegionLeaf*>(calloc(1, sizeof(RegionLeaf)));
        if (leaf == nullptr)
            return false;
        slot.store(leaf, std::memory_order_release);
    }
    leaf->entries[index & (kLeafCount - 1)].store(entry, std::memory_order_release);
    return true;
}
} // namespace

void ReleaseThreadCache(SizeClassThreadCache* cache);

size_t SizeClassHeap::ClassCapacity(size_t sizeClass)
{
    return CapacityOf(sizeClass);
}

SizeClassHeap* SizeClassHeap::Create(const SizeClassRegionSource* source)
{
    SizeClassRegionSource chosen;
    chosen.map = source != nullptr && source->map != nullptr ? source->map : &MapRegion;
    chosen.unmap = source != nullptr && source->unmap != nullptr ? source->unmap : &UnmapRegion;
    // The heap serves allocators, so it takes its own memory from the system heap.
    void* memory = malloc(sizeof(SizeClassHeap));
    void* classes = malloc(sizeof(ClassState) * kSizeClassCount);
    if (memory == nullptr || classes == nullptr)
    {
        free(memory);
        free(classes);
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(s_HeapsLock);
    for (uint32_t slot = 0; slot < kMaxSizeClassHeaps; ++slot)
    {
        if (s_Heaps[slot] != nullptr)
            continue;
        SizeClassHeap* heap = new (memory) SizeClassHeap(slot, chosen);
        heap->m_Classes = static_cast<ClassState*>(classes);
        for (size_t i = 0; i < kSizeClassCount; ++i)
            new (&heap->m_Classes[i]) ClassState();
        s_Heaps[slot] = heap;
        return heap;
    }
    free(memory);
    free(classes);
    return nullptr;
}

SizeClassHeap::SizeClassHeap(uint32_t slot, const SizeClassRegionSource& source)
    : m_Slot(slot), m_Source(source), m_Classes(nullptr)
{
    // A tag of its own per heap: a header copied from another heap's block does not pass as live here.
    const uint64_t mixed =
        (reinterpret_cast<uintptr_t>(this) ^ (uint64_t(slot) << 56)) * 0x9E3779B97F4A7C15ull;
    m_LiveTag = (mixed ^ (mixed >> 31)) | 1;
    if (m_LiveTag == kFreeTag)
        m_LiveTag ^= 2;
}

SizeClassHeap::~SizeClassHeap() = default;

void SizeClassHeap::Destroy(SizeClassHeap* heap)
{
    if (heap == nullptr)
        return;
    size_t live = 0;
    {
        std::lock_guard<std::mutex> guard(s_HeapsLock);
        live = heap->m_RetiredCount;
        for (SizeClassThreadCache* cache = heap->m_Caches; cache != nullptr;)
        {
            SizeClassThreadCache* next = cache->next;
            live += LoadCounter(cache->count);
            cache->next = cache->prev = nullptr;
            // The thread drops the cache's lists on its next use without touching them.
            cache->owner.store(nullptr, std::memory_order_release);
            cache = next;
        }
        heap->m_Caches = nullptr;
        s_Heaps[heap->m_Slot] = nullptr;
    }
    {
        std::lock_guard<std::mutex> guard(s_RegionMapLock);
        for (Region* region = heap->m_Regions; region != nullptr;)
        {
            Region* next = region->next;
            if (live == 0)
            {
                MapRegionEntry(region, 0);
                UnwatchRegion(region);
                heap->m_Source.unmap(region);
            }
            else
            {
                // Live blocks stay mapped and are refused as foreign from now on.
                MapRegionEntry(region, MakeEntry(region, kOrphanSlot, region->sizeClass));
            }
            region = next;
        }
    }
    for (size_t i = 0; i < kSizeClassCount; ++i)
        heap->m_Classes[i].~ClassState();
    free(heap->m_Classes);
    heap->~SizeClassHeap();
    free(heap);
}

SizeClassThreadCache* SizeClassHeap::CacheForThisThread()
{
    if (SizeClassThreadCache* cache = CurrentCache())
        return cache;
    return AttachCache();
}

SizeClassThreadCache* SizeClassHeap::AttachCache()
{
    if (t_CachesRetired)
        return nullptr;
    SizeClassThreadCache* cache = t_SizeClassCaches[m_Slot];
    if (cache == &s_NoThreadCache)
    {
        // Whole cache lines of its own, so no other thread's data shares a line with this thread's
        // hottest writes.
        constexpr size_t kLine = 64;
        void* memory = aligned_alloc(kLine, (sizeof(SizeClassThreadCache) + kLine - 1) & ~(kLine - 1));
        if (memory == nullptr)
            return nullptr;
        cache = new (memory) SizeClassThreadCache();
        t_SizeClassCaches[m_Slot] = cache;
        t_CacheExit.armed = true;
    }
    else
    {
        // Left by a heap that is gone (it unlinked the cache): its lists name memory that is not ours.
        for (SizeClassThreadCache::List& list : cache->lists)
            list = SizeClassThreadCache::List{};
        cache->usedBytes = cache->count = cache->peakBytes = 0;
    }
    std::lock_guard<std::mutex> guard(s_HeapsLock);
    cache->liveTag = m_LiveTag;
    cache->owner.store(this, std::memory_order_relaxed);
    cache->prev = nullptr;
    cache->next = m_Caches;
    if (m_Caches != nullptr)
        m_Caches->prev = cache;
    m_Caches = cache;
    return cache;
}

SizeClassHeap::Region* SizeClassHeap::NewRegion(size_t sizeClass)
{
    void* base = m_Source.map();
    if (base == nullptr)
        return nullptr;
    Region* region = new (base) Region();
    region->sizeClass = static_cast<uint32_t>(sizeClass);
    region->carved = 0;
    std::lock_guard<std::mutex> guard(s_RegionMapLock);
    if (!MapRegionEntry(base, MakeEntry(base, m_Slot, sizeClass)))
    {
        m_Source.unmap(base);
        return nullptr;
    }
    WatchRegion(base);
    region->next = m_Regions;
    m_Regions = region;
    m_RegionCount.fetch_add(1, std::memory_order_relaxed);
    return region;
}

void* SizeClassHeap::AllocateSlow(size_t size)
{
    SizeClassThreadCache* cache = CacheForThisThread();
    if (cache == nullptr)
        return nullptr;
    const size_t sizeClass = ClassOf(size);
    ClassState& state = m_Classes[sizeClass];
    SizeClassThreadCache::List& list = cache->lists[sizeClass];
    const ClassGeometry& geometry = kTables.geometry[sizeClass];
    const uint32_t batch = geometry.batch;
    if (list.head == nullptr)
    {
        std::lock_guard<std::mutex> guard(state.lock);
        while (list.count < batch && state.freeList != nullptr)
        {
            void* block = state.freeList;
            state.freeList = LinkOf(block);
            --state.freeCount;
            LinkOf(block) = list.head;
            list.head = block;
            ++list.count;
        }
        if (list.count == 0)
        {
            Region* region = state.current;
            if (region == nullptr || region->carved == geometry.slotCount)
            {
                region = NewRegion(sizeClass);
                if (region == nullptr)
                    return nullptr;
                state.current = region;
            }
            const uint32_t carved = region->carved;
            const uint32_t take = std::min(batch, geometry.slotCount - carved);
            char* first = reinterpret_cast<char*>(region) + geometry.firstBlock;
            // Carved from the top down, so the list hands them out in address order. A slot never
            // carved reads as zero (fresh pages), which is no heap's live tag.
            for (uint32_t i = take; i > 0; --i)
            {
                char* block = first + size_t(carved + i - 1) * geometry.stride;
                HeaderOf(block)[0] = kFreeTag;
                LinkOf(block) = list.head;
                list.head = block;
                ++list.count;
            }
            region->carved = carved + take;
        }
    }
    // The cache is attached and holds a block of the class now.
    return Allocate(size);
}

SizeClassLookup SizeClassHeap::Classify(const void* block) const
{
    const uintptr_t entry = LookUpEntry(block);
    if (entry == 0)
        return SizeClassLookup::kNotInRegions;
    size_t sizeClass = 0;
    const char* start = BlockStart(entry, block, sizeClass);
    return start != nullptr && HeaderOf(start)[0] == m_LiveTag ? SizeClassLookup::kLive
                                                               : SizeClassLookup::kNotLive;
}

bool SizeClassHeap::IsLiveBlock(const void* block) const
{
    return Classify(block) == SizeClassLookup::kLive;
}

size_t SizeClassHeap::BlockSize(const void* block) const
{
    return IsLiveBlock(block) ? HeaderOf(block)[1] : 0;
}

bool SizeClassHeap::InRegion(const void* pointer) const
{
    const uintptr_t entry = LookUpEntry(pointer);
    return entry != 0 && ((entry >> kEntrySlotShift) & kEntrySlotMask) == m_Slot;
}

bool SizeClassHeap::InAnyRegion(const void* pointer)
{
    return LookUpEntry(pointer) != 0;
}

SizeClassLookup SizeClassHeap::FreeWithoutCache(char* start, size_t sizeClass)
{
    if (CacheForThisThread() != nullptr)
        return TryFree(start);
    // No cache for this thread (none could be made): straight back to the class. The statistics of a
    // thread without a cache are kept with the retired ones.
    uint64_t* header = HeaderOf(start);
    const size_t size = header[1];
    header[0] = kFreeTag;
    {
        std::lock_guard<std::mutex> guard(m_Classes[sizeClass].lock);
        LinkOf(start) = m_Classes[sizeClass].freeList;
        m_Classes[sizeClass].freeList = start;
        ++m_Classes[sizeClass].freeCount;
    }
    std::lock_guard<std::mutex> guard(s_HeapsLock);
    m_RetiredUsed -= size;
    --m_RetiredCount;
    return SizeClassLookup::kLive;
}

void SizeClassHeap::GiveBack(SizeClassThreadCache& cache, size_t sizeClass, uint32_t keep)
{
    SizeClassThreadCache::List& list = cache.lists[sizeClass];
    if (list.count <= keep)
        return;
    // The first keep blocks stay (the most recently freed, still warm); the rest go to the class.
    void* last = nullptr;
    void* rest = list.head;
    for (uint32_t i = 0; i < keep; ++i)
    {
        last = rest;
        rest = LinkOf(rest);
    }
    void* tail = rest;
    uint32_t moved = 1;
    while (LinkOf(tail) != nullptr)
    {
        tail = LinkOf(tail);
        ++moved;
    }
    if (last != nullptr)
        LinkOf(last) = nullptr;
    else
        list.head = nullptr;
    list.count = keep;
    ClassState& state = m_Classes[sizeClass];
    std::lock_guard<std::mutex> guard(state.lock);
    LinkOf(tail) = state.freeList;
    state.freeList = rest;
    state.freeCount += moved;
}

void SizeClassHeap::TrimCache(SizeClassThreadCache& cache, size_t sizeClass)
{
    GiveBack(cache, sizeClass, kTables.geometry[sizeClass].batch);
}

bool SizeClassHeap::ResizeInPlace(void* block, size_t size)
{
    const uintptr_t entry = LookUpEntry(block);
    size_t sizeClass = 0;
    char* start = entry != 0 ? BlockStart(entry, block, sizeClass) : nullptr;
    if (start == nullptr || HeaderOf(start)[0] != m_LiveTag || size > ClassCapacity(sizeClass))
        return false;
    uint64_t* header = HeaderOf(start);
    const size_t old = header[1];
    header[1] = size;
    if (SizeClassThreadCache* cache = CacheForThisThread())
    {
        const size_t used = LoadCounter(cache->usedBytes) - old + size;
        StoreCounter(cache->usedBytes, used);
        if (static_cast<ptrdiff_t>(used) > static_cast<ptrdiff_t>(LoadCounter(cache->peakBytes)))
            StoreCounter(cache->peakBytes, used);
    }
    else
    {
        std::lock_guard<std::mutex> guard(s_HeapsLock);
        m_RetiredUsed += size - old;
    }
    return true;
}

// Heaps lock held: the cache's free blocks go back to their classes and its counts to the heap.
void ReleaseThreadCache(SizeClassThreadCache* cache)
{
    SizeClassHeap* heap = cache->owner.load(std::memory_order_relaxed);
    if (heap == nullptr)
        return;
    for (size_t c = 0; c < kSizeClassCount; ++c)
        heap->GiveBack(*cache, c, 0);
    heap->m_RetiredUsed += cache->usedBytes;
    heap->m_RetiredCount += cache->count;
    heap->m_RetiredPeak += cache->peakBytes;
    if (cache->prev != nullptr)
        cache->prev->next = cache->next;
    else
        heap->m_Caches = cache->next;
    if (cache->next != nullptr)
        cache->next->prev = cache->prev;
    cache->next = cache->prev = nullptr;
    cache->owner.store(nullptr, std::memory_order_relaxed);
}

void SizeClassHeap::FlushThreadCaches()
{
    std::lock_guard<std::mutex> guard(s_HeapsLock);
    for (SizeClassThreadCache*& cache : t_SizeClassCaches)
    {
        if (cache == &s_NoThreadCache)
            continue;
        ReleaseThreadCache(cache);
        cache->~SizeClassThreadCache();
        free(cache);
        cache = &s_NoThreadCache;
    }
}

size_t SizeClassHeap::GetUsedBytes() const
{
    std::lock_guard<std::mutex> guard(s_HeapsLock);
    size_t used = m_RetiredUsed;
    for (const SizeClassThreadCache* cache = m_Caches; cache != nullptr; cache = cache->next)
        used += LoadCounter(cache->usedBytes);
    return used;
}

size_t SizeClassHeap::GetPeakBytes() const
{
    std::lock_guard<std::mutex> guard(s_HeapsLock);
    size_t peak = m_RetiredPeak;
    for (const SizeClassThreadCache* cache = m_Caches; cache != nullptr; cache = cache->next)
        peak += LoadCounter(cache->peakBytes);
    return peak;
}

size_t SizeClassHeap::GetCount() const
{
    std::lock_guard<std::mutex> guard(s_HeapsLock);
    size_t count = m_RetiredCount;
    for (const SizeClassThreadCache* cache = m_Caches; cache != nullptr; cache = cache->next)
        count += LoadCounter(cache->count);
    return count;
}

size_t SizeClassHeap::GetReservedBytes() const
{
    return GetRegionCount() * kSizeClassRegionBytes;
}

size_t SizeClassHeap::GetBookKeepingBytes() const
{
    return GetCount() * kSizeClassHeaderBytes;
}
