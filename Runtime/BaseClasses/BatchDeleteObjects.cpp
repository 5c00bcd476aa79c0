#include "Runtime/BaseClasses/BatchDeleteObjects.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <utility>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"

namespace
{
// One message per batch: this header, then `count` object pointers. The header is a pointer wide so
// that every slot block stays pointer-aligned in the ring. Count 0 is the stop message.
struct BatchHeader
{
    int32_t count;
    int32_t unused;
};
static_assert(sizeof(BatchHeader) == sizeof(Object*), "slot blocks must stay pointer-aligned");
static_assert(kBatchDeleteStreamBytes % sizeof(Object*) == 0, "the ring must hold whole slots");

struct BatchDeleteThreadRecord
{
    Thread thread;
    ThreadedStreamBuffer stream{kMemGarbageCollector, ThreadedStreamBuffer::kModeThreaded,
                                kBatchDeleteStreamBytes};
};

BatchDeleteThreadRecord* gRecord = nullptr; // main thread only
BatchDelete* gOpenBatch = nullptr;          // the batch between Begin and Commit, main thread only
std::atomic<BatchDeleteObserver> gObserver{nullptr};
std::atomic<void*> gObserverData{nullptr};

void NotifyObserver(int32_t slotCount, int32_t deleted)
{
    if (BatchDeleteObserver observer = gObserver.load(std::memory_order_acquire))
        observer(gObserverData.load(std::memory_order_acquire), slotCount, deleted);
}

int32_t DestroySlots(Object* const* slots, int32_t count)
{
    int32_t deleted = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        if (slots[i] != nullptr)
        {
            DestroyObjectMemory(slots[i]);
            ++deleted;
        }
    }
    return deleted;
}

void* ConsumerLoop(void* userData)
{
    ThreadedStreamBuffer& stream = static_cast<BatchDeleteThreadRecord*>(userData)->stream;
    for (;;)
    {
        const void* header = stream.GetReadDataPointer(sizeof(BatchHeader));
        if (header == nullptr)
            return nullptr; // logged by the stream
        const int32_t count = static_cast<const BatchHeader*>(header)->count;
        if (count <= 0 || count > kBatchDeleteMaxObjects)
        {
            AssertMsg(count == 0, "Batch deletion stream holds a batch of %d objects.", count);
            stream.ReadReleaseData();
            return nullptr;
        }
        const void* slots = stream.GetReadDataPointer(size_t(count) * sizeof(Object*));
        if (slots == nullptr)
            return nullptr;
        const int32_t deleted = DestroySlots(static_cast<Object* const*>(slots), count);
        stream.ReadReleaseData();
        NotifyObserver(count, deleted);
    }
}

// An ID listed twice in one batch would detach and destroy its object twice: later repeats become
// null. (Repeats in later batches miss the map, which the first commit left.) Returns the objects left.
size_t DropRepeatedSlots(Object** slots, int32_t count)
{
    std::pair<Object*, int32_t> order[kBatchDeleteMaxObjects];
    int32_t used = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        if (slots[i] != nullptr)
            order[used++] = {slots[i], i};
    }
    std::sort(order, order + used);
    size_t kept = used > 0 ? 1 : 0;
    for (int32_t i = 1; i < used; ++i)
    {
        if (order[i].first == order[i - 1].first)
            slots[order[i].second] = nullptr;
        else
            ++kept;
    }
    return kept;
}

void ClearHandle(BatchDelete& batch)
{
    batch = BatchDelete{};
}
} // namespace

bool StartBatchDeleteThread()
{
    if (gRecord != nullptr)
    {
        ErrorString("The BatchDeleteObjects thread is already running.");
        return false;
    }
    // The record holds cache-line aligned members: allocate at its own alignment.
    void* memory = AllocateWithLabel(sizeof(BatchDeleteThreadRecord), alignof(BatchDeleteThreadRecord),
                                     kMemGarbageCollector, kAllocateOptionNone, __FILE__, __LINE__);
    if (memory == nullptr)
        return false;
    BatchDeleteThreadRecord* record = new (memory) BatchDeleteThreadRecord();
    if (record->stream.GetCapacity() != kBatchDeleteStreamBytes)
    {
        ErrorString("The BatchDeleteObjects stream could not be created.");
        DeleteWithLabel(record, kMemGarbageCollector);
        return false;
    }
    record->thread.SetName("BatchDeleteObjects");
    ThreadSetPriority(record->thread, kBelowNormalPriority);
    if (!ThreadRun(record->thread, &ConsumerLoop, record))
    {
        DeleteWithLabel(record, kMemGarbageCollector);
        return false;
    }
    gRecord = record;
    return true;
}

void StopBatchDeleteThread()
{
    BatchDeleteThreadRecord* record = gRecord;
    if (record == nullptr)
        return;
    if (gOpenBatch != nullptr)
    {
        // The reserved slots are published with the stop message: empty them so that nothing is
        // deleted twice, and make the open handle inert.
        ErrorString("The BatchDeleteObjects thread was stopped with a batch still open; it is dropped.");
        std::fill(gOpenBatch->slots, gOpenBatch->slots + gOpenBatch->capacity, nullptr);
        ClearHandle(*gOpenBatch);
        gOpenBatch = nullptr;
    }
    void* header = record->stream.GetWriteDataPointer(sizeof(BatchHeader));
    if (header != nullptr)
    {
        *static_cast<BatchHeader*>(header) = BatchHeader{0, 0};
        record->stream.WriteSubmitData();
    }
    ThreadWaitForExit(record->thread, true);
    gRecord = nullptr;
    DeleteWithLabel(record, kMemGarbageCollector);
}

bool IsBatchDeleteThreadRunning()
{
    return gRecord != nullptr;
}

bool IsBatchDeleteOpen()
{
    return gOpenBatch != nullptr;
}

bool BeginBatchDelete(BatchDelete& batch, size_t count)
{
    if (!IsMainThread())
    {
        // The stream has a single producer side: a second thread writing it would corrupt it.
        AssertMsg(false, "Objects can be batch-deleted from the main thread only; nothing is deleted.");
        ClearHandle(batch);
        return false;
    }
    if (gOpenBatch != nullptr)
    {
        ErrorString("A delete batch is already open; commit it before beginning another.");
        ClearHandle(batch);
        return false;
    }
    ClearHandle(batch);
    if (count == 0)
        return false;
    const int32_t capacity = int32_t(std::min(count, size_t(kBatchDeleteMaxObjects)));
    const size_t slotBytes = size_t(capacity) * sizeof(Object*);
    void* slots = nullptr;
    if (gRecord != nullptr)
    {
        void* header = gRecord->stream.GetWriteDataPointer(sizeof(BatchHeader));
        if (header == nullptr)
            return false;
        *static_cast<BatchHeader*>(header) = BatchHeader{capacity, 0};
        slots = gRecord->stream.GetWriteDataPointer(slotBytes);
    }
    else
    {
        slots = AllocateWithLabel(slotBytes, alignof(Object*), kMemTempAlloc, kAllocateOptionNone, __FILE__,
                                  __LINE__);
        batch.deleteOnCommit = true;
    }
    if (slots == nullptr)
    {
        ClearHandle(batch);
        return false;
    }
    batch.capacity = capacity;
    batch.length = 0;
    batch.slots = static_cast<Object**>(slots);
    std::fill(batch.slots, batch.slots + capacity, nullptr);
    gOpenBatch = &batch;
    return true;
}

void CommitBatchDelete(BatchDelete& batch)
{
    if (batch.slots == nullptr || batch.capacity <= 0)
        return;
    const int32_t length = std::clamp(batch.length, 0, batch.capacity);
    AssertMsg(length == batch.length, "A delete batch of %d slots was committed with length %d.",
              batch.capacity, batch.length);
    LockObjectTable();
    for (int32_t i = 0; i < length; ++i)
    {
        if (batch.slots[i] != nullptr)
            ObjectPreDeleteCleanup(batch.slots[i]);
    }
    std::fill(batch.slots + length, batch.slots + batch.capacity, nullptr);
    UnlockObjectTable();

    if (gOpenBatch == &batch)
        gOpenBatch = nullptr;
    if (batch.deleteOnCommit)
    {
        const int32_t deleted = DestroySlots(batch.slots, batch.capacity);
        FreeWithLabel(batch.slots, kMemTempAlloc);
        NotifyObserver(batch.capacity, deleted);
    }
    else if (gRecord != nullptr)
        gRecord->stream.WriteSubmitData();
    ClearHandle(batch);
}

size_t BatchDeleteObjects(const int32_t* instanceIDs, size_t count)
{
    if (instanceIDs == nullptr || count == 0)
        return 0;
    size_t handedOver = 0;
    while (count > 0)
    {
        BatchDelete batch;
        if (!BeginBatchDelete(batch, count))
            break;
        // Lookups before the lock; a miss loads nothing.
        for (int32_t i = 0; i < batch.capacity; ++i)
            batch.slots[i] = InstanceIDMapFind(instanceIDs[i]);
        handedOver += DropRepeatedSlots(batch.slots, batch.capacity);
        batch.length = batch.capacity;
        const size_t done = size_t(batch.capacity);
        CommitBatchDelete(batch);
        instanceIDs += done;
        count -= done;
    }
    if (handedOver != 0)
        CleanObjectTables();
    return handedOver;
}

void SetBatchDeleteObserver(BatchDeleteObserver observer, void* userData)
{
    gObserverData.store(userData, std::memory_order_release);
    gObserver.store(observer, std::memory_order_release);
}
