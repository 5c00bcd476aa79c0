// Managed allocation: the free lists' marking, their chain and the out-of-line path.

#include "ObjectAllocation.h"

#include <cstring>

#include <gc/gc_mark.h>

namespace scripting::detail
{
constinit thread_local FreeLists t_FreeLists{};
std::atomic<std::size_t> g_CollectEvery{0};

namespace
{
std::atomic<std::size_t> g_AllocationCount{0};
// Moves at each list refill and each object too large for the lists. The collector's byte count
// cannot stand for these alone: it may take a refill in later, so two states with one list drained
// could otherwise read alike.
std::atomic<std::uint64_t> g_OutOfListHandOuts{0};
FreeLists* g_AllFreeLists = nullptr;                 // guarded by the collector's allocation lock
GC_push_other_roots_proc g_PushOtherRoots = nullptr; // the collector's own, which runs first

// Runs while the world is stopped. Scanned objects link to the next through a word the collector
// reads, so marking the heads marks their lists; pointer-free objects are never read, so each one is
// marked by itself. Marking eagerly keeps the collector's mark stack out of it.
void GC_CALLBACK MarkFreeLists()
{
    if (g_PushOtherRoots != nullptr)
        g_PushOtherRoots();
    for (FreeLists* lists = g_AllFreeLists; lists != nullptr; lists = lists->next)
    {
        void** scanned = lists->heads[GC_I_NORMAL];
        GC_push_all_eager(scanned, scanned + kFreeListSizes);
        for (void* head : lists->heads[GC_I_PTRFREE])
            for (void** link = &head; *link != nullptr; link = static_cast<void**>(*link))
                GC_push_all_eager(link, link + 1);
    }
}

// Every attached thread's list heads folded into the collector's running count of bytes handed out.
// Taking an object from a list moves that list's head; a refill or a large object moves the count.
void* GC_CALLBACK FoldAllocationState(void* data)
{
    std::uint64_t stamp = GC_get_total_bytes();
    stamp = (stamp ^ g_OutOfListHandOuts.load(std::memory_order_relaxed)) * 0x100000001b3ull;
    for (FreeLists* lists = g_AllFreeLists; lists != nullptr; lists = lists->next)
        for (const auto& kind : lists->heads)
            for (void* head : kind)
                stamp = (stamp ^ reinterpret_cast<std::uintptr_t>(head)) * 0x100000001b3ull;
    *static_cast<std::uint64_t*>(data) = stamp;
    return nullptr;
}

void* GC_CALLBACK Link(void* data)
{
    auto* lists = static_cast<FreeLists*>(data);
    lists->previous = nullptr;
    lists->next = g_AllFreeLists;
    if (g_AllFreeLists != nullptr)
        g_AllFreeLists->previous = lists;
    g_AllFreeLists = lists;
    return nullptr;
}

void* GC_CALLBACK Unlink(void* data)
{
    auto* lists = static_cast<FreeLists*>(data);
    (lists->previous != nullptr ? lists->previous->next : g_AllFreeLists) = lists->next;
    if (lists->next != nullptr)
        lists->next->previous = lists->previous;
    *lists = FreeLists{};
    return nullptr;
}

// As PopFreeList, refilling the list from the collector when it is empty. Null when out of memory.
void* TakeFromFreeList(void** head, std::size_t granules, int kind)
{
    if (*head == nullptr)
    {
        GC_generic_malloc_many(granules * kGranuleBytes, kind, head); // the slot size, padding included
        g_OutOfListHandOuts.fetch_add(1, std::memory_order_relaxed);
    }
    return *head != nullptr ? PopFreeList(head) : nullptr;
}
void* AllocateLarge(std::size_t size, int kind)
{
    g_OutOfListHandOuts.fetch_add(1, std::memory_order_relaxed);
    return GC_malloc_kind_global(size, kind);
}
} // namespace

void MarkFreeListsAtEachCollection()
{
    g_PushOtherRoots = GC_get_push_other_roots();
    GC_set_push_other_roots(&MarkFreeLists);
}

void LinkThreadFreeLists()
{
    GC_call_with_alloc_lock(&Link, &t_FreeLists);
}

void UnlinkThreadFreeLists()
{
    GC_call_with_alloc_lock(&Unlink, &t_FreeLists);
}

Object* AllocateObjectSlow(ClassRecord* klass, std::size_t size, bool pointerFree, bool clear)
{
    EnsureRuntimeInitialized();
    if (!ThreadIsAttached())
    {
        Log(LogLevel::kError, "Managed allocation of %s on a thread not attached to the runtime",
            klass->m_Name.c_str());
        return nullptr;
    }
    const std::size_t every = g_CollectEvery.load(std::memory_order_relaxed);
    if (every != 0 && g_AllocationCount.fetch_add(1, std::memory_order_relaxed) % every == every - 1)
        CollectGarbage();
    const int kind = pointerFree ? GC_I_PTRFREE : GC_I_NORMAL;
    const std::size_t granules = GranulesFor(size);
    void* memory = size <= kLargestListedObject
                       ? TakeFromFreeList(&t_FreeLists.heads[kind][granules], granules, kind)
                       : AllocateLarge(size, kind);
    if (memory == nullptr)
    {
        Log(LogLevel::kError, "Out of managed memory allocating %zu bytes for %s", size,
            klass->m_Name.c_str());
        return nullptr;
    }
    // A large pointer-free object (a big array of bytes or numbers) comes uncleared: one memset
    // clears it many times faster than the small objects' word loop.
    if (pointerFree && size > kLargestListedObject)
    {
        if (clear)
            std::memset(static_cast<char*>(memory) + kObjectHeaderSize, 0, size - kObjectHeaderSize);
        return InitializeObject(memory, klass, size, false); // only the header is left to write
    }
    return InitializeObject(memory, klass, size, pointerFree);
}

void* AllocateScannedMemory(std::size_t size)
{
    if (size > kLargestListedObject)
        return AllocateLarge(size, GC_I_NORMAL);
    const std::size_t granules = GranulesFor(size);
    void* memory = TakeFromFreeList(&t_FreeLists.heads[GC_I_NORMAL][granules], granules, GC_I_NORMAL);
    if (memory != nullptr)
        *static_cast<void**>(memory) = nullptr; // the list's link; the rest comes cleared
    return memory;
}
} // namespace scripting::detail

namespace scripting
{
std::uint64_t ManagedAllocationStamp()
{
    detail::EnsureRuntimeInitialized();
    std::uint64_t stamp = 0;
    GC_call_with_alloc_lock(&detail::FoldAllocationState, &stamp);
    return stamp;
}
} // namespace scripting
