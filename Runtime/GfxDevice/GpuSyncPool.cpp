#include "Runtime/GfxDevice/GpuSyncPool.h"

#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/AtomicStack.h"

namespace
{
struct GpuSyncPool
{
    MemLabelId label = kMemGfxDevice;
    AtomicStack* freeRecords = nullptr;
    AtomicStack* pending[2] = {nullptr, nullptr};
    std::atomic<int> current{0};
    std::atomic<int> recordCount{0};
    std::atomic<int> freeCount{0};
};

// Created and destroyed with the device on the main thread; read by every operation.
std::atomic<GpuSyncPool*> g_Pool{nullptr};
// The label records are made under, kept for those that outlive the pool.
MemLabelId g_RecordLabel = kMemGfxDevice;

// The device a record's hooks are asked on this thread: the real device on the thread that owns it;
// elsewhere the current device (a device client, which reaches the real device the thread-safe way),
// or the real device when no other is current.
GfxDevice* SyncDevice()
{
    GfxDevice* real = RealGfxDevicePtr();
    if (real != nullptr && IsRealGfxDeviceThread())
        return real;
    GfxDevice* current = GetGfxDevicePtr();
    return current != nullptr ? current : real;
}

GpuSyncRecord* RecordOf(AtomicNode* node)
{
    return reinterpret_cast<GpuSyncRecord*>(node);
}

GpuSyncRecord* NewRecord(MemLabelId label)
{
    void* memory = MALLOC_ALIGNED(label, sizeof(GpuSyncRecord), alignof(GpuSyncRecord));
    if (memory == nullptr)
        return nullptr;
    GpuSyncRecord* record = new (memory) GpuSyncRecord();
    record->node.SetNext(nullptr);
    return record;
}

void FreeRecord(GpuSyncRecord* record)
{
    record->~GpuSyncRecord();
    FREE_WITH_LABEL(g_RecordLabel, record);
}

void FreeChain(AtomicNode* node)
{
    while (node != nullptr)
    {
        AtomicNode* next = node->Next();
        FreeRecord(RecordOf(node));
        node = next;
    }
}

// The last reference gone: the device lets go of the handle and the record is free again (or
// freed, when the pool went away while it was held).
void DropReference(GpuSyncRecord* record)
{
    // acq_rel: whoever drops last sees what the other holder wrote into the record.
    if (record->refCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    if (record->handle.load(std::memory_order_acquire) != nullptr)
    {
        if (GfxDevice* device = SyncDevice())
            device->ReleaseGpuSyncRecordHandle(*record);
        record->handle.store(nullptr, std::memory_order_release);
    }
    GpuSyncPool* pool = g_Pool.load(std::memory_order_acquire);
    if (pool == nullptr)
    {
        FreeRecord(record);
        return;
    }
    pool->freeCount.fetch_add(1, std::memory_order_relaxed);
    AtomicStackPush(pool->freeRecords, &record->node);
}
} // namespace

void CreateGpuSyncPool()
{
    if (g_Pool.load(std::memory_order_acquire) != nullptr)
        return;
    GpuSyncPool* pool = NEW_WITH_LABEL(GpuSyncPool, kMemGfxDevice)();
    if (GfxDevice* device = RealGfxDevicePtr())
        pool->label = device->GetMemoryLabel();
    g_RecordLabel = pool->label;
    pool->freeRecords = AtomicStackCreate();
    pool->pending[0] = AtomicStackCreate();
    pool->pending[1] = AtomicStackCreate();
    if (pool->freeRecords == nullptr || pool->pending[0] == nullptr || pool->pending[1] == nullptr)
    {
        ErrorString("CreateGpuSyncPool: the record stacks cannot be allocated");
        AtomicStackDestroy(pool->freeRecords);
        AtomicStackDestroy(pool->pending[0]);
        AtomicStackDestroy(pool->pending[1]);
        DeleteWithLabel(pool, kMemGfxDevice);
        return;
    }
    for (int i = 0; i < kGpuSyncPoolInitialRecords; ++i)
    {
        GpuSyncRecord* record = NewRecord(pool->label);
        if (record == nullptr)
            break;
        pool->recordCount.fetch_add(1, std::memory_order_relaxed);
        pool->freeCount.fetch_add(1, std::memory_order_relaxed);
        AtomicStackPush(pool->freeRecords, &record->node);
    }
    g_Pool.store(pool, std::memory_order_release);
}

void DestroyGpuSyncPool()
{
    GpuSyncPool* pool = g_Pool.load(std::memory_order_acquire);
    if (pool == nullptr)
        return;
    // The pending stacks' references go first: a record no caller holds any more comes back to the
    // free stack, one still held is left to its holder's release.
    for (AtomicStack* stack : pool->pending)
    {
        AtomicNode* node = AtomicStackPopAll(stack);
        while (node != nullptr)
        {
            AtomicNode* next = node->Next();
            DropReference(RecordOf(node));
            node = next;
        }
    }
    g_Pool.store(nullptr, std::memory_order_release);
    FreeChain(AtomicStackPopAll(pool->freeRecords));
    AtomicStackDestroy(pool->freeRecords);
    AtomicStackDestroy(pool->pending[0]);
    AtomicStackDestroy(pool->pending[1]);
    DeleteWithLabel(pool, kMemGfxDevice);
}

bool HasGpuSyncPool()
{
    return g_Pool.load(std::memory_order_acquire) != nullptr;
}

GpuSyncRecord* AcquireGpuSyncRecord()
{
    GpuSyncPool* pool = g_Pool.load(std::memory_order_acquire);
    if (pool == nullptr)
        return nullptr;
    GpuSyncRecord* record = nullptr;
    if (AtomicNode* node = AtomicStackPop(pool->freeRecords))
    {
        pool->freeCount.fetch_sub(1, std::memory_order_relaxed);
        record = RecordOf(node);
    }
    else
    {
        record = NewRecord(pool->label);
        if (record == nullptr)
        {
            ErrorString("AcquireGpuSyncRecord: a record cannot be allocated");
            return nullptr;
        }
        pool->recordCount.fetch_add(1, std::memory_order_relaxed);
    }
    // The caller's reference and the pending stacks'.
    record->completionCount.store(1, std::memory_order_relaxed);
    record->refCount.store(2, std::memory_order_release);
    AtomicStackPush(pool->pending[pool->current.load(std::memory_order_acquire)], &record->node);
    return record;
}

void PollGpuSyncRecords()
{
    GpuSyncPool* pool = g_Pool.load(std::memory_order_acquire);
    if (pool == nullptr)
        return;
    const int current = pool->current.load(std::memory_order_acquire);
    const int other = 1 - current;
    // The whole chain at once: records pushed meanwhile wait for the next poll, so two pollers
    // cannot pass unfinished records back and forth without end.
    GfxDevice* device = SyncDevice();
    AtomicNode* node = AtomicStackPopAll(pool->pending[current]);
    while (node != nullptr)
    {
        AtomicNode* next = node->Next();
        GpuSyncRecord* record = RecordOf(node);
        if (device == nullptr || device->IsGpuSyncRecordComplete(*record))
        {
            record->completionCount.fetch_add(1, std::memory_order_acq_rel);
            DropReference(record);
        }
        else
        {
            AtomicStackPush(pool->pending[other], node);
        }
        node = next;
    }
    pool->current.store(other, std::memory_order_release);
}

void ReleaseGpuSyncRecord(GpuSyncRecord* record)
{
    if (record != nullptr)
        DropReference(record);
}

int GetGpuSyncRecordCount()
{
    GpuSyncPool* pool = g_Pool.load(std::memory_order_acquire);
    return pool != nullptr ? pool->recordCount.load(std::memory_order_relaxed) : 0;
}

int GetFreeGpuSyncRecordCount()
{
    GpuSyncPool* pool = g_Pool.load(std::memory_order_acquire);
    return pool != nullptr ? pool->freeCount.load(std::memory_order_relaxed) : 0;
}

int GetCurrentGpuSyncPendingStack()
{
    GpuSyncPool* pool = g_Pool.load(std::memory_order_acquire);
    return pool != nullptr ? pool->current.load(std::memory_order_acquire) : 0;
}
