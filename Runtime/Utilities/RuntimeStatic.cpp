/*
 * Creates and destroys process-wide objects through an intrusive doubly linked list of records.
 * The initialise walk runs create callbacks in ascending order, and the release walk runs destroy
 * callbacks in descending order, both over a sorted snapshot. Lazy statics build on this: each
 * embeds a record, is constructed on first request under its own spin lock, and is destroyed by
 * the release walk. The list itself has no lock, so registration must not overlap another
 * registration or a walk.
 */
#include "Runtime/Utilities/RuntimeStatic.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/CurrentThread.h"

namespace
{
// Head of the registration list. Constant-initialised to null, so records registered by static
// initialisers of any translation unit, in any order, link into a valid list.
constinit RuntimeStaticRecord* gRuntimeStaticHead = nullptr;

// Compares addresses and never reads the record passed in, so it works for one whose links were
// never set.
bool IsLinked(const RuntimeStaticRecord* record)
{
    for (const RuntimeStaticRecord* it = gRuntimeStaticHead; it != nullptr; it = it->next)
    {
        if (it == record)
            return true;
    }
    return false;
}

// The record must be in the list: for an unlisted one with a null previous, the else branch would
// replace the head and lose the list.
void Unlink(RuntimeStaticRecord* record)
{
    if (record->previous != nullptr)
        record->previous->next = record->next;
    else
        gRuntimeStaticHead = record->next;
    if (record->next != nullptr)
        record->next->previous = record->previous;
    record->next = nullptr;
    record->previous = nullptr;
}

size_t CountRecords()
{
    size_t count = 0;
    for (const RuntimeStaticRecord* it = gRuntimeStaticHead; it != nullptr; it = it->next)
        ++count;
    return count;
}

// A snapshot of the list sorted by ascending order, in temporary memory owned by the caller.
struct SortedRecords
{
    RuntimeStaticRecord** items = nullptr;
    size_t count = 0;
};

// An empty list succeeds with items null; false means the snapshot could not be allocated, and the
// callers then run no callbacks at all. The snapshot holds bare pointers, so records must stay
// alive until the walk ends.
bool CollectSorted(SortedRecords& out)
{
    out.count = CountRecords();
    if (out.count == 0)
        return true;
    out.items = static_cast<RuntimeStaticRecord**>(
        AllocateWithLabel(out.count * sizeof(RuntimeStaticRecord*), alignof(RuntimeStaticRecord*),
                          kMemTempAlloc, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (out.items == nullptr)
    {
        ErrorStringMsg("Runtime statics: could not allocate the list of %zu records", out.count);
        out.count = 0;
        return false;
    }
    size_t index = 0;
    for (RuntimeStaticRecord* it = gRuntimeStaticHead; it != nullptr; it = it->next)
        out.items[index++] = it;
    // std::sort is not stable, so records of equal order run in no particular sequence. Objects
    // that depend on each other need different orders.
    std::sort(out.items, out.items + out.count,
              [](const RuntimeStaticRecord* a, const RuntimeStaticRecord* b) { return a->order < b->order; });
    return true;
}

void FreeSorted(SortedRecords& records)
{
    if (records.items != nullptr)
        FREE_WITH_LABEL(kMemTempAlloc, records.items);
    records.items = nullptr;
    records.count = 0;
}
} // namespace

void RegisterRuntimeStatic(RuntimeStaticRecord* record, RuntimeStaticCallback create,
                           RuntimeStaticCallback destroy, int32_t order, void* userData)
{
    if (record == nullptr)
        return;
    // Registering a linked record again would make the list circular: move it to the head instead.
    if (IsLinked(record))
        Unlink(record);
    record->order = order;
    record->userData = userData;
    record->create = create;
    record->destroy = destroy;
    // Starting from false makes the next initialise walk call create, even for a record that was
    // registered before.
    record->created = false;
    record->previous = nullptr;
    record->next = gRuntimeStaticHead;
    if (gRuntimeStaticHead != nullptr)
        gRuntimeStaticHead->previous = record;
    gRuntimeStaticHead = record;
}

void UnregisterRuntimeStatic(RuntimeStaticRecord* record)
{
    // A record that is not in the list (never registered, or already removed) is left alone.
    if (record == nullptr || !IsLinked(record))
        return;
    Unlink(record);
}

// Records registered by a callback are not in the snapshot and wait for the next walk. Calling
// this again skips the records already created.
void InitializeRuntimeStatics()
{
    SortedRecords records;
    if (!CollectSorted(records))
        return;
    for (size_t i = 0; i < records.count; ++i)
    {
        RuntimeStaticRecord* record = records.items[i];
        if (record->create != nullptr && !record->created)
            record->create(record->userData);
        // Set even without a create callback, so that a record with only a destroy callback still
        // gets it on release.
        record->created = true;
    }
    FreeSorted(records);
}

// Orders -5, 0 and 10 are created in that sequence and destroyed as 10, 0, -5, so an object can
// still use those of lower order while it is destroyed. Clearing created lets a later initialise
// walk build them again.
void ReleaseRuntimeStatics()
{
    SortedRecords records;
    if (!CollectSorted(records))
        return;
    for (size_t i = records.count; i > 0; --i)
    {
        RuntimeStaticRecord* record = records.items[i - 1];
        if (record->destroy != nullptr && record->created)
            record->destroy(record->userData);
        record->created = false;
    }
    FreeSorted(records);
}

namespace
{
// The lazy records this thread is constructing objects for, innermost first. A constructor that
// asks for its own object would otherwise spin on a lock its own thread holds.
struct LazyCreationFrame
{
    const StaticLazy* record;
    LazyCreationFrame* outer;
};
thread_local LazyCreationFrame* tLazyCreationTop = nullptr;

// The whole chain is searched because constructors nest: if A's constructor requests B and B's
// requests A, the top frame is B and A is found one step out.
bool IsBeingCreatedOnThisThread(const StaticLazy* record)
{
    for (const LazyCreationFrame* frame = tLazyCreationTop; frame != nullptr; frame = frame->outer)
    {
        if (frame->record == record)
            return true;
    }
    return false;
}

// The exchange takes the lock; while it is held, waiters only load, which avoids needless writes
// to the shared cache line. Acquire here pairs with the release in UnlockLazyCreation. The lock is
// not recursive.
void LockLazyCreation(StaticLazy* record)
{
    while (record->creationLock.exchange(1, std::memory_order_acquire) != 0)
    {
        while (record->creationLock.load(std::memory_order_relaxed) != 0)
            ThreadSleep(0);
    }
}

void UnlockLazyCreation(StaticLazy* record)
{
    record->creationLock.store(0, std::memory_order_release);
}

bool IsPowerOfTwo(size_t value)
{
    // Clearing the lowest set bit leaves zero only for a power of two: 16 & 15 is 0, but 24 & 23
    // is 16. Zero is refused separately.
    return value != 0 && (value & (value - 1)) == 0;
}

// Cuts the name to the capacity less one, leaving room for the terminator; a null source gives an
// empty name.
void CopyLazyName(char (&destination)[kStaticLazyNameCapacity], const char* source)
{
    size_t length = 0;
    if (source != nullptr)
    {
        while (length < kStaticLazyNameCapacity - 1 && source[length] != '\0')
            ++length;
        memcpy(destination, source, length);
    }
    destination[length] = '\0';
}

// Called with the creation lock held and the object still null.
void* ConstructLazyObject(StaticLazy* record)
{
    if (record->construct == nullptr || !IsPowerOfTwo(record->alignment))
    {
        ErrorStringMsg("Lazy static '%s' in '%s' cannot be created: it was never registered",
                       record->objectName, record->areaName);
        return nullptr;
    }
    void* memory = AllocateWithLabel(record->size, record->alignment, record->label, kAllocateOptionNone,
                                     __FILE__, __LINE__);
    // The object stays null, so a later request tries again.
    if (memory == nullptr)
        return nullptr;
    // The frame lives on this call's stack and must be unlinked before returning, or the thread's
    // chain would point at dead memory.
    LazyCreationFrame frame{record, tLazyCreationTop};
    tLazyCreationTop = &frame;
    record->construct(memory);
    tLazyCreationTop = frame.outer;
    // A sequentially consistent store: the constructed object is fully visible before the pointer.
    record->object.store(memory, std::memory_order_seq_cst);
    // An object created after a release is destroyed by the next release walk.
    record->registration.created = true;
    return memory;
}

void CreateLazyStaticCallback(void* userData)
{
    CreateLazyStatic(static_cast<StaticLazy*>(userData));
}

void ReleaseLazyStaticCallback(void* userData)
{
    ReleaseLazyStatic(static_cast<StaticLazy*>(userData));
}
} // namespace

// Must come before any creation, which needs the size, alignment and construct callback. Lazy
// records all share order 0, so their relative creation and destruction order is not fixed.
void RegisterLazyStatic(StaticLazy* record, size_t size, size_t alignment, MemLabelId label,
                        StaticLazyConstruct construct, StaticLazyDestruct destruct)
{
    if (record == nullptr)
        return;
    record->size = size;
    record->alignment = alignment;
    record->label = label;
    record->construct = construct;
    record->destruct = destruct;
    RegisterRuntimeStatic(&record->registration, CreateLazyStaticCallback, ReleaseLazyStaticCallback, 0,
                          record);
}

// The names are copied, so the caller's strings need not last. With createLater the first request
// creates the object, or the next initialise walk does if that comes sooner.
void InitializeLazyStatic(StaticLazy* record, const char* areaName, const char* objectName, bool createLater)
{
    if (record == nullptr)
        return;
    CopyLazyName(record->areaName, areaName);
    CopyLazyName(record->objectName, objectName);
    if (!createLater)
        CreateLazyStatic(record);
}

void* CreateLazyStatic(StaticLazy* record)
{
    if (record == nullptr)
        return nullptr;
    // Fast path without the lock: the acquire load sees the fully constructed object behind a
    // non-null pointer.
    void* object = record->object.load(std::memory_order_acquire);
    if (object != nullptr)
        return object;
    // This has to precede the lock, which this thread would already hold.
    if (IsBeingCreatedOnThisThread(record))
    {
        ErrorStringMsg("Lazy static '%s' in '%s' was used by its own constructor", record->objectName,
                       record->areaName);
        return nullptr;
    }
    LockLazyCreation(record);
    // Another thread may have finished the object while this one waited, so the pointer is read
    // again before constructing.
    object = record->object.load(std::memory_order_acquire);
    if (object == nullptr)
        object = ConstructLazyObject(record);
    UnlockLazyCreation(record);
    return object;
}

void ReleaseLazyStatic(StaticLazy* record)
{
    if (record == nullptr)
        return;
    LockLazyCreation(record);
    // The pointer is cleared before destruction, so new requests miss the fast path, wait for the
    // lock and then build a fresh object. Pointers handed out earlier become invalid, so their
    // users must be finished.
    void* object = record->object.exchange(nullptr, std::memory_order_acq_rel);
    if (object != nullptr)
    {
        if (record->destruct != nullptr)
            record->destruct(object);
        // The memory goes back under the label it was allocated with, so the label must not change
        // while an object exists.
        FREE_WITH_LABEL(record->label, object);
    }
    UnlockLazyCreation(record);
}
