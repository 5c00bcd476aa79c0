#include "Runtime/Allocator/SizeClassHeap.h"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace
{
constexpr unsigned kRegionShift = 22;
static_assert(kSizeClassRegionBytes == size_t(1) << kRegionShift, "regions are 4 MiB");
// The region header lives in the first page; slots start after it.
constexpr size_t kFirstSlotOffset = 4096;
constexpr uint64_t kFreeTag = 0x46524545464C4147ull;
// offset / stride as (offset * inverse) >> kInverseShift: exact for offset * stride < 2^40.
constexpr unsigned kInverseShift = 40;

// Region map: address >> 22 split into a root index and a leaf index (48-bit user addresses).
constexpr unsigned kLeafBits = 10;
constexpr size_t kLeafCount = size_t(1) << kLeafBits;
constexpr size_t kRootCount = (size_t(1) << (48 - kRegionShift)) >> kLeafBits;

// A leaf entry names the region's base, its owner's heap slot and its size class in one word, so a
// free or an ownership query reads no region header: bits 0-5 the class, 6-10 the slot (kOrphanSlot
// once the heap is gone), bit 11 set for a mapped region; the base is 4 MiB aligned.
constexpr uintptr_t kEntryClassMask = 0x3F;
constexpr unsigned kEntrySlotShift = 6;
constexpr uintptr_t kEntrySlotMask = 0x1F;
constexpr uintptr_t kEntryMapped = uintptr_t(1) << 11;
constexpr uint32_t kOrphanSlot = 31;
static_assert(kSizeClassCount <= kEntryClassMask + 1 && kMaxSizeClassHeaps <= kOrphanSlot, "entry fields");

uintptr_t MakeEntry(const void* base, uint32_t slot, size_t sizeClass)
{
    return reinterpret_cast<uintptr_t>(base) | (uintptr_t(slot) << kEntrySlotShift) | sizeClass | kEntryMapped;
}

struct RegionLeaf
{
    std::atomic<uintptr_t> entries[kLeafCount];
};

constinit std::atomic<RegionLeaf*> s_RegionRoot[kRootCount] = {};
// Lock order: heaps lock, then a class lock, then the region-map lock.
constinit std::mutex s_HeapsLock;
constinit std::mutex s_RegionMapLock;
constinit SizeClassHeap* s_Heaps[kMaxSizeClassHeaps] = {};

// The leak checker scans the regions like heap memory: system-heap blocks that only a size-class
// block points at are still reachable.
void WatchRegion([[maybe_unused]] void* region)
{
#if defined(__SANITIZE_ADDRESS__)
    __lsan_register_root_region(region, kSizeClassRegionBytes);
#endif
}

void UnwatchRegion([[maybe_unused]] void* region)
{
#if defined(__SANITIZE_ADDRESS__)
    __lsan_unregister_root_region(region, kSizeClassRegionBytes);
#endif
}

void* MapRegion()
{
    const size_t length = 2 * kSizeClassRegionBytes;
    void* raw = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + kSizeClassRegionBytes - 1) & ~uintptr_t(kSizeClassRegionBytes - 1);
    if (aligned > start)
        munmap(raw, aligned - start);
    const uintptr_t end = start + length;
    if (end > aligned + kSizeClassRegionBytes)
        munmap(reinterpret_cast<void*>(aligned + kSizeClassRegionBytes), end - aligned - kSizeClassRegionBytes);
    return reinterpret_cast<void*>(aligned);
}

void UnmapRegion(void* region)
{
    munmap(region, kSizeClassRegionBytes);
}

// Written by the owning thread only, read by statistics queries on any thread.
size_t LoadCounter(const size_t& counter)
{
    return std::atomic_ref<size_t>(const_cast<size_t&>(counter)).load(std::memory_order_relaxed);
}

void StoreCounter(size_t& counter, size_t value)
{
    std::atomic_ref<size_t>(counter).store(value, std::memory_order_relaxed);
}

constexpr size_t CapacityOf(size_t sizeClass)
{
    if (sizeClass < 16)
        return (sizeClass + 1) * 16;
    const size_t k = 8 + (sizeClass - 16) / 4;
    const size_t j = (sizeClass - 16) % 4 + 1;
    return (size_t(1) << k) + j * (size_t(1) << (k - 2));
}

struct ClassGeometry
{
    uint32_t stride;
    uint32_t slotCount;
    uint64_t inverse; // offset / stride == (offset * inverse) >> kInverseShift for offsets in a region
};

constexpr ClassGeometry GeometryOf(size_t sizeClass)
{
    const uint32_t stride = static_cast<uint32_t>(CapacityOf(sizeClass) + kSizeClassHeaderBytes);
    return ClassGeometry{stride, static_cast<uint32_t>((kSizeClassRegionBytes - kFirstSlotOffset) / stride),
                         ((uint64_t(1) << kInverseShift) / stride) + 1};
}

constexpr auto kGeometry = [] {
    std::array<ClassGeometry, kSizeClassCount> table{};
    for (size_t c = 0; c < kSizeClassCount; ++c)
        table[c] = GeometryOf(c);
    return table;
}();

size_t StrideOf(size_t sizeClass)
{
    return kGeometry[sizeClass].stride;
}

// Blocks moved between a thread cache and its class at a time; a cache holds at most twice that.
uint32_t BatchOf(size_t sizeClass)
{
    return static_cast<uint32_t>(std::clamp<size_t>(16384 / StrideOf(sizeClass), 4, 64));
}

uint64_t* HeaderOf(const void* block)
{
    return reinterpret_cast<uint64_t*>(const_cast<char*>(static_cast<const char*>(block)) - kSizeClassHeaderBytes);
}

void*& LinkOf(void* block)
{
    return *static_cast<void**>(block);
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

struct SizeClassThreadCache
{
    struct List
    {
        void* head;
        uint32_t count;
    };
    // This thread reads it on every operation; the heap clears it (under the heaps lock) when it goes.
    std::atomic<SizeClassHeap*> owner{nullptr};
    List lists[kSizeClassCount] = {};
    size_t usedBytes = 0; // modulo 2^64: a thread that frees others' blocks goes below zero
    size_t count = 0;
    size_t peakBytes = 0;
    SizeClassThreadCache* next = nullptr; // the heap's cache list, under the heaps lock
    SizeClassThreadCache* prev = nullptr;
};

namespace
{
constinit thread_local SizeClassThreadCache* t_Caches[kMaxSizeClassHeaps] = {};

// Hands the thread's caches back when it exits. Constructed on the thread's first cache.
struct ThreadCacheExit
{
    bool armed = false;
    ~ThreadCacheExit() { SizeClassHeap::FlushThreadCaches(); }
};
thread_local ThreadCacheExit t_CacheExit;

// The leaf entry of the region holding the pointer; 0 when no heap's region holds it.
inline uintptr_t LookUpEntry(const void* pointer)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(pointer);
    if ((address >> 48) != 0)
        return 0;
    const uintptr_t index = address >> kRegionShift;
    const RegionLeaf* leaf = s_RegionRoot[index >> kLeafBits].load(std::memory_order_acquire);
    if (leaf == nullptr)
        return 0;
    return leaf->entries[index & (kLeafCount - 1)].load(std::memory_order_acquire);
}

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

size_t SizeClassHeap::ClassOf(size_t size)
{
    if (size <= 256)
        return size <= 16 ? 0 : (size + 15) / 16 - 1;
    // 2^k < size <= 2^(k+1): four classes per power of two.
    const unsigned k = 63 - static_cast<unsigned>(std::countl_zero(size - 1));
    const size_t step = size_t(1) << (k - 2);
    const size_t j = (size - (size_t(1) << k) + step - 1) >> (k - 2);
    return 16 + (k - 8) * 4 + (j - 1);
}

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
    const uint64_t mixed = (reinterpret_cast<uintptr_t>(this) ^ (uint64_t(slot) << 56)) * 0x9E3779B97F4A7C15ull;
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

inline SizeClassThreadCache* SizeClassHeap::CacheForThisThread()
{
    SizeClassThreadCache* cache = t_Caches[m_Slot];
    if (cache != nullptr && cache->owner.load(std::memory_order_acquire) == this) [[likely]]
        return cache;
    return AttachCache();
}

SizeClassThreadCache* SizeClassHeap::AttachCache()
{
    SizeClassThreadCache* cache = t_Caches[m_Slot];
    if (cache == nullptr)
    {
        void* memory = calloc(1, sizeof(SizeClassThreadCache));
        if (memory == nullptr)
            return nullptr;
        cache = new (memory) SizeClassThreadCache();
        t_Caches[m_Slot] = cache;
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
    cache->owner.store(this, std::memory_order_relaxed);
    cache->prev = nullptr;
    cache->next = m_Caches;
    if (m_Caches != nullptr)
        m_Caches->prev = cache;
    m_Caches = cache;
    return cache;
}

void* SizeClassHeap::Allocate(size_t size)
{
    const size_t sizeClass = ClassOf(size);
    SizeClassThreadCache* cache = CacheForThisThread();
    if (cache == nullptr) [[unlikely]]
        return nullptr;
    SizeClassThreadCache::List& list = cache->lists[sizeClass];
    void* block = list.head;
    if (block == nullptr) [[unlikely]]
        return AllocateSlow(*cache, sizeClass, size);
    list.head = LinkOf(block);
    --list.count;
    uint64_t* header = HeaderOf(block);
    header[0] = m_LiveTag;
    header[1] = size;
    const size_t used = LoadCounter(cache->usedBytes) + size;
    StoreCounter(cache->usedBytes, used);
    StoreCounter(cache->count, LoadCounter(cache->count) + 1);
    if (static_cast<ptrdiff_t>(used) > static_cast<ptrdiff_t>(LoadCounter(cache->peakBytes)))
        StoreCounter(cache->peakBytes, used);
    return block;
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

void* SizeClassHeap::AllocateSlow(SizeClassThreadCache& cache, size_t sizeClass, size_t size)
{
    ClassState& state = m_Classes[sizeClass];
    SizeClassThreadCache::List& list = cache.lists[sizeClass];
    const uint32_t batch = BatchOf(sizeClass);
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
            const ClassGeometry& geometry = kGeometry[sizeClass];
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
            char* first = reinterpret_cast<char*>(region) + kFirstSlotOffset + kSizeClassHeaderBytes;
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
    return Allocate(size);
}

// The block start the pointer is, with its class, or null when it is not a slot start in one of
// this heap's regions. Nothing but the region map is read.
inline char* SizeClassHeap::BlockStart(uintptr_t entry, const void* pointer, size_t& sizeClass) const
{
    if (((entry >> kEntrySlotShift) & kEntrySlotMask) != m_Slot)
        return nullptr;
    sizeClass = entry & kEntryClassMask;
    const ClassGeometry& geometry = kGeometry[sizeClass];
    const uintptr_t first = (entry & ~uintptr_t(kSizeClassRegionBytes - 1)) + kFirstSlotOffset + kSizeClassHeaderBytes;
    const uintptr_t address = reinterpret_cast<uintptr_t>(pointer);
    if (address < first)
        return nullptr;
    const uint64_t offset = address - first;
    const uint64_t index = (offset * geometry.inverse) >> kInverseShift;
    if (index * geometry.stride != offset || index >= geometry.slotCount)
        return nullptr;
    return const_cast<char*>(static_cast<const char*>(pointer));
}

SizeClassLookup SizeClassHeap::Classify(const void* block) const
{
    const uintptr_t entry = LookUpEntry(block);
    if (entry == 0)
        return SizeClassLookup::kNotInRegions;
    size_t sizeClass = 0;
    const char* start = BlockStart(entry, block, sizeClass);
    return start != nullptr && HeaderOf(start)[0] == m_LiveTag ? SizeClassLookup::kLive : SizeClassLookup::kNotLive;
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

bool SizeClassHeap::Free(void* block)
{
    return TryFree(block) == SizeClassLookup::kLive;
}

SizeClassLookup SizeClassHeap::TryFree(void* block)
{
    const uintptr_t entry = LookUpEntry(block);
    if (entry == 0)
        return SizeClassLookup::kNotInRegions;
    size_t sizeClass = 0;
    char* start = BlockStart(entry, block, sizeClass);
    if (start == nullptr)
        return SizeClassLookup::kNotLive;
    uint64_t* header = HeaderOf(start);
    if (header[0] != m_LiveTag)
        return SizeClassLookup::kNotLive;
    const size_t size = header[1];
    header[0] = kFreeTag;
    SizeClassThreadCache* cache = CacheForThisThread();
    if (cache == nullptr) [[unlikely]]
    {
        // No cache for this thread: straight back to the class. The statistics of a thread without a
        // cache are kept with the retired ones.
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
    SizeClassThreadCache::List& list = cache->lists[sizeClass];
    LinkOf(start) = list.head;
    list.head = start;
    ++list.count;
    StoreCounter(cache->usedBytes, LoadCounter(cache->usedBytes) - size);
    StoreCounter(cache->count, LoadCounter(cache->count) - 1);
    const uint32_t batch = BatchOf(sizeClass);
    if (list.count > 2 * batch) [[unlikely]]
        GiveBack(*cache, sizeClass, batch);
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

bool SizeClassHeap::ResizeInPlace(void* block, size_t size)
{
    const uintptr_t entry = LookUpEntry(block);
    size_t sizeClass = 0;
    char* start = entry != 0 ? BlockStart(entry, block, sizeClass) : nullptr;
    if (start == nullptr || HeaderOf(start)[0] != m_LiveTag || size > CapacityOf(sizeClass))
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
    for (SizeClassThreadCache*& cache : t_Caches)
    {
        if (cache == nullptr)
            continue;
        ReleaseThreadCache(cache);
        cache->~SizeClassThreadCache();
        free(cache);
        cache = nullptr;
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
