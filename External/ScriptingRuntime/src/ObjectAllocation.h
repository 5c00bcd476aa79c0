#pragma once

// Managed allocation, private to the runtime. Small objects come from free lists of the allocating
// thread's own, one per kind (the collector's kind numbers index them) and size in granules, refilled
// a block's worth at a time by the collector. Taking an object is a thread-local load and store,
// inlined into the callers: no lock, no call. Larger objects, empty lists and the every-Nth-allocation
// collection setting go to the out-of-line path.
//
// The collector must see every object waiting on a list or it would hand it out a second time: the
// lists of every attached thread are chained together and marked at each collection, and a thread's
// lists are dropped when it detaches (their objects are garbage from then on). The chain changes only
// under the collector's allocation lock, which a collection holds throughout. All heads are null on a
// thread that is not attached, so the fast path needs no attachment test of its own. The collector
// never runs incrementally here, so taking an object owes it no notice of a changed page.
//
// Every small allocation of the runtime's, objects and scanned memory that is not an object (coroutine
// frames) alike, comes from these lists; larger ones from the collector's shared allocator. The
// collector's own per-thread lists (behind its plain allocation calls) stay empty: at each collection
// it walks them to mark their slots, and the walk leaves the address of the block of the last slot it
// visited in a register, which the collector then saves with the others and scans as a root. That
// address is the address of the block's first object, which so stayed alive, with all it refers to,
// for as long as the lists ended in that block.

#include "RuntimeInternal.h"

#include <gc/gc_inline.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace scripting::detail
{
inline constexpr std::size_t kGranuleBytes = GC_GRANULE_BYTES;
inline constexpr std::size_t kFreeListSizes = GC_TINY_FREELISTS;
// The collector recognises interior pointers (ObjectUnbox and field addresses rely on it) and so
// pads every request by a byte, so that a pointer just past an object still points into it.
inline constexpr std::size_t kPaddingBytes = 1;

// Granules of the slot an object of `bytes` takes: the index of its free list.
constexpr std::size_t GranulesFor(std::size_t bytes)
{
    return (bytes + kPaddingBytes + kGranuleBytes - 1) / kGranuleBytes;
}
// Larger objects come straight from the collector.
inline constexpr std::size_t kLargestListedObject = (kFreeListSizes - 1) * kGranuleBytes - kPaddingBytes;
static_assert(GranulesFor(kLargestListedObject) == kFreeListSizes - 1);
static_assert(GranulesFor(kLargestListedObject + 1) == kFreeListSizes);

// Trivially constructed and destroyed, so every access is a plain thread-local address.
struct FreeLists
{
    void* heads[2][kFreeListSizes]; // [GC_I_PTRFREE or GC_I_NORMAL][granules]
    FreeLists* previous;
    FreeLists* next;
};
extern constinit thread_local FreeLists t_FreeLists;

// Collect on every Nth managed allocation (0: never); such allocations take the out-of-line path.
extern std::atomic<std::size_t> g_CollectEvery;

// Called once while the collector starts.
void MarkFreeListsAtEachCollection();
// The calling thread's lists join the chain when it attaches and leave it, emptied, when it detaches.
void LinkThreadFreeLists();
void UnlinkThreadFreeLists();

// Everything the inline path does not: initialisation, the attachment check and its logged error,
// the every-Nth collection, refills, large objects, out of memory (logged, null).
// `clear` false leaves a large pointer-free object's memory past the header as the collector gave it
// (see AllocateObjectForWriting).
Object* AllocateObjectSlow(ClassRecord* klass, std::size_t size, bool pointerFree, bool clear = true);

// Cleared, scanned, collectable memory that is not an object (no header written), from the calling
// thread's lists like an object of that size. The thread must be attached. Null when out of memory
// (not logged). GC_FREE gives it back early.
void* AllocateScannedMemory(std::size_t size);

// Takes the first object of a non-empty list. The new head is stored before the object is written:
// a collection that stops this thread in between finds the object in its registers and the rest of
// the list intact.
inline void* PopFreeList(void** head)
{
    void* memory = *head;
    void* next = *static_cast<void**>(memory);
    *head = next;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    __builtin_prefetch(next, 1);
    return memory;
}

// The object's header; the rest is cleared (scanned kinds come cleared from the collector, apart from
// the link word the header overwrites). Pointer-free memory is cleared word by word up to the size
// rounded to a word (the slot is larger still): objects are small, and the string store a memset of
// unknown length compiles to costs more than the rest of the allocation.
inline Object* InitializeObject(void* memory, ClassRecord* klass, std::size_t size, bool pointerFree)
{
    if (pointerFree)
    {
        auto* word = static_cast<std::uint64_t*>(memory) + kObjectHeaderSize / sizeof(std::uint64_t);
        auto* end = static_cast<std::uint64_t*>(memory) + (size + 7) / sizeof(std::uint64_t);
        for (; word < end; ++word)
        {
            *word = 0;
            asm("" : "+r"(word)); // keeps the loop a loop
        }
    }
    Object* object = static_cast<Object*>(memory);
    object->m_Class = klass;
    object->m_Sync = 0;
    return object;
}

// Managed allocation: zeroed, class word set. Scanned memory for objects that may hold references,
// pointer-free memory otherwise. Null when the thread is not attached or the collector cannot provide
// the memory (both logged).
inline Object* AllocateObject(ClassRecord* klass, std::size_t size, bool pointerFree)
{
    if (size <= kLargestListedObject && g_CollectEvery.load(std::memory_order_relaxed) == 0) [[likely]]
    {
        void** head = &t_FreeLists.heads[pointerFree ? GC_I_PTRFREE : GC_I_NORMAL][GranulesFor(size)];
        if (*head != nullptr) [[likely]]
            return InitializeObject(PopFreeList(head), klass, size, pointerFree);
    }
    return AllocateObjectSlow(klass, size, pointerFree);
}

// A pointer-free object whose caller writes every byte past the header before anything can read it
// (a byte[] filled from a buffer): as AllocateObject, except that a large one is not cleared first,
// which would be a second pass over memory the write then makes warm anyway. Small ones come from the
// lists as usual, cleared. What is not written would hold a freed object's old bytes.
inline Object* AllocateObjectForWriting(ClassRecord* klass, std::size_t size)
{
    if (size <= kLargestListedObject)
        return AllocateObject(klass, size, true);
    return AllocateObjectSlow(klass, size, true, false);
}
} // namespace scripting::detail
