/*
 * Loads objects by instance ID and then integrates them in time slices. CreateLoadOperation stores
 * the IDs and queues the operation; Perform loads the objects, and a callback pushes records into
 * an upload queue or an object queue. IntegrateTimeSliced drains both within a budget, uploads
 * first. Each queue is a chain of growing blocks synchronised by atomics alone, so it allows one
 * producer calling Push and one consumer calling Peek and Pop. Free touches both ends and needs
 * both sides to be idle.
 */
#include "Runtime/PreloadManager/LoadOperation.h"

#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/Profiler/ProfilerMarkerRegistry.h"
#include "Runtime/Serialize/LoadingAndIntegration.h"
#include "Runtime/Serialize/PersistentManager.h"

namespace
{
// While this is null, textures are queued as plain objects. It is atomic because it may be
// installed while a load is reading it.
std::atomic<GetAsyncUploadRecordFunction> g_GetAsyncUploadRecord{nullptr};

// A class name that did not resolve leaves a null type, which matches no object.
bool IsOfClass(const Object& object, const RuntimeTypeRecord* type)
{
    return type != nullptr && object.GetRuntimeType()->IsDerivedFrom(type);
}
} // namespace

// ---- IntegrationQueue ----

template <class Record>
typename IntegrationQueue<Record>::Block* IntegrationQueue<Record>::NewBlock(size_t capacity)
{
    void* memory = AllocateWithLabel(sizeof(Block), alignof(Block), kMemSerialization, kAllocateOptionNone,
                                     __FILE__, __LINE__);
    void* records = AllocateWithLabel(sizeof(Record) * capacity, alignof(Record), kMemSerialization,
                                      kAllocateOptionNone, __FILE__, __LINE__);
    // Either allocation may fail alone, so the one that succeeded is given back before reporting
    // failure.
    if (memory == nullptr || records == nullptr)
    {
        if (memory != nullptr)
            FreeWithLabel(memory, kMemSerialization);
        if (records != nullptr)
            FreeWithLabel(records, kMemSerialization);
        return nullptr;
    }
    // Only the block header is constructed. The record array stays raw memory that is assigned to
    // and released without destructors, so Record must be a plain copyable type.
    Block* block = new (memory) Block();
    block->records = static_cast<Record*>(records);
    block->capacity = capacity;
    return block;
}

template <class Record>
void IntegrationQueue<Record>::DeleteBlock(Block* block)
{
    FreeWithLabel(block->records, kMemSerialization);
    block->~Block();
    FreeWithLabel(block, kMemSerialization);
}

// Producer side. False means that no block could be allocated and the record was not queued;
// records already in the queue are unaffected.
template <class Record>
bool IntegrationQueue<Record>::Push(const Record& record)
{
    if (m_Tail == nullptr)
    {
        m_Tail = NewBlock(kIntegrationQueueFirstBlockRecords);
        if (m_Tail == nullptr)
        {
            ErrorString("The integration queue could not allocate its first block.");
            return false;
        }
        // The consumer finds the first block through m_First; m_Head is the consumer's alone.
        m_First.store(m_Tail, std::memory_order_release);
    }
    Block* block = m_Tail;
    // The counters keep growing and are reduced by the modulo on access. With capacity 4, write 6
    // and read 3, three records wait and the next goes to slot 2. The acquire on read pairs with
    // the release in Pop, so a slot is reused only after the consumer has finished with it.
    const size_t write = block->write.load(std::memory_order_relaxed);
    if (write - block->read.load(std::memory_order_acquire) == block->capacity)
    {
        // Full: the producer moves on to a larger block and never writes this one again.
        Block* next = NewBlock(block->capacity * 2);
        if (next == nullptr)
        {
            ErrorString("The integration queue could not grow.");
            return false;
        }
        block->next.store(next, std::memory_order_release);
        m_Tail = block = next;
    }
    // The block may have just been replaced, so the position is taken again from the current one.
    const size_t position = block->write.load(std::memory_order_relaxed);
    block->records[position % block->capacity] = record;
    // Stored after the record with release order, so a consumer that sees the new count also sees
    // the record's contents.
    block->write.store(position + 1, std::memory_order_release);
    m_Produced.fetch_add(1, std::memory_order_acq_rel);
    return true;
}

// Consumer side. Copies the front record without removing it, so repeated calls return the same
// one until Pop. It also deletes blocks that are drained and have a successor.
template <class Record>
bool IntegrationQueue<Record>::Peek(Record& out)
{
    if (m_Head == nullptr)
    {
        m_Head = m_First.load(std::memory_order_acquire);
        if (m_Head == nullptr)
            return false;
    }
    for (;;)
    {
        Block* block = m_Head;
        const size_t read = block->read.load(std::memory_order_relaxed);
        if (read != block->write.load(std::memory_order_acquire))
        {
            out = block->records[read % block->capacity];
            return true;
        }
        // The producer may fill the block between the check above and this load. With capacity 4
        // and read and write both 4, it can advance write to 8 and then publish next; the second
        // check sees 8 and loops instead of deleting four unread records.
        Block* next = block->next.load(std::memory_order_acquire);
        if (next == nullptr)
            return false;
        // The producer wrote this block's last record before it published next.
        if (read != block->write.load(std::memory_order_acquire))
            continue;
        m_Head = next;
        // m_First has to leave the block before it is deleted, because Free starts its walk there.
        m_First.store(next, std::memory_order_release);
        DeleteBlock(block);
    }
}

// Must follow a Peek that returned true, since the counter advances without being compared with
// write.
template <class Record>
void IntegrationQueue<Record>::Pop()
{
    Block* block = m_Head;
    if (block == nullptr)
        return;
    block->read.store(block->read.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    m_Consumed.fetch_add(1, std::memory_order_acq_rel);
}

template <class Record>
void IntegrationQueue<Record>::Free()
{
    Block* block = m_First.load(std::memory_order_acquire);
    while (block != nullptr)
    {
        Block* next = block->next.load(std::memory_order_acquire);
        DeleteBlock(block);
        block = next;
    }
    m_First.store(nullptr, std::memory_order_release);
    m_Head = m_Tail = nullptr;
    // Discarded records count as consumed, so the two totals agree again. The next Push then
    // starts with a new first block.
    m_Consumed.store(m_Produced.load(std::memory_order_acquire), std::memory_order_release);
}

// The member templates are defined in this source file, so the record types used elsewhere must be
// instantiated here.
template class IntegrationQueue<IntegrationUploadRecord>;
template class IntegrationQueue<IntegrationObjectRecord>;

// ---- The loaded-object rule and integration ----

void SetAsyncUploadRecordFunction(GetAsyncUploadRecordFunction function)
{
    g_GetAsyncUploadRecord.store(function, std::memory_order_release);
}

// Has to run before the load, because the callback compares each loaded object with these types.
void PreloadIntegrationQueues::ResolveClasses()
{
    textureClass = FindRuntimeTypeByName("Texture");
    queuedClasses[0] = FindRuntimeTypeByName("AnimationClip");
    queuedClasses[1] = FindRuntimeTypeByName("AudioClip");
    queuedClasses[2] = FindRuntimeTypeByName("Mesh");
}

// Runs as a load callback for each object. Objects that are neither textures nor of a queued class
// are left out here.
void QueueLoadedObjectForIntegration(Object* object, void* userData)
{
    PreloadIntegrationQueues* queues = static_cast<PreloadIntegrationQueues*>(userData);
    if (object == nullptr || queues == nullptr)
        return;
    if (IsOfClass(*object, queues->textureClass))
    {
        const GetAsyncUploadRecordFunction getUpload = g_GetAsyncUploadRecord.load(std::memory_order_acquire);
        const std::atomic<uint64_t>* record = nullptr;
        uint64_t value = 0;
        // The value is a snapshot: integration later treats the upload as pending for as long as
        // the record still holds it. Without a usable record there is nothing to wait for, so the
        // texture goes to the object queue.
        if (getUpload != nullptr && getUpload(*object, record, value) && record != nullptr && value != 0)
        {
            queues->uploads.Push(IntegrationUploadRecord{record, value, object->GetInstanceID()});
            return;
        }
        queues->objects.Push(IntegrationObjectRecord{object->GetInstanceID()});
        return;
    }
    for (const RuntimeTypeRecord* type : queues->queuedClasses)
    {
        if (IsOfClass(*object, type))
        {
            queues->objects.Push(IntegrationObjectRecord{object->GetInstanceID()});
            return;
        }
    }
}

// Copies the value that the loader wrote through progress.output into the operation, where others
// can read it.
void LoadProgressPublisher::Publish(Object*, void* userData)
{
    LoadProgressPublisher* self = static_cast<LoadProgressPublisher*>(userData);
    self->operation->SetProgress(self->value);
}

void PrepareLoadedObjectsForIntegration(PreloadIntegrationQueues& queues)
{
    PersistentManager* manager = GetPersistentManagerPtr();
    if (manager == nullptr)
        return;
    dynamic_array<int32_t> waiting(kMemTempAlloc);
    CollectActivationInstanceIDs(*manager, waiting, PersistentLockFlags::kLockNone);
    for (int32_t instanceID : waiting)
        queues.objects.Push(IntegrationObjectRecord{instanceID});
}

// Returns true when nothing is left to integrate, false when another slice is needed.
bool IntegrateQueuedObjects(PreloadIntegrationQueues& queues, int32_t budgetMs)
{
    PersistentManager* manager = GetPersistentManagerPtr();
    const uint64_t start = GetProfilerTicks();
    // Checked between objects, so a single slow object can overrun the budget; a budget of 0
    // integrates nothing.
    auto withinBudget = [&] { return TicksToMilliseconds(GetProfilerTicks() - start) < double(budgetMs); };
    // With no manager nothing can be integrated, so the records are dropped and the work is
    // reported as finished.
    if (manager == nullptr)
    {
        queues.Free();
        return true;
    }
    IntegrationUploadRecord upload;
    // A pending upload at the front ends the slice, which also holds back the uploads behind it
    // and the whole object queue.
    while (withinBudget() && queues.uploads.Peek(upload))
    {
        if (upload.uploadRecord != nullptr &&
            upload.uploadRecord->load(std::memory_order_acquire) == upload.valueWhenQueued)
            return false; // the device has not taken it yet
        // The record has not been popped yet, so when the lock is taken elsewhere the next slice
        // tries the same object again.
        if (!manager->TryLockIntegrationMutex())
            return false;
        IntegrateThreadedObject(*manager, upload.instanceID);
        queues.uploads.Pop();
    }
    IntegrationObjectRecord object;
    while (withinBudget() && queues.objects.Peek(object))
    {
        if (!manager->TryLockIntegrationMutex())
            return false;
        IntegrateThreadedObject(*manager, object.instanceID);
        queues.objects.Pop();
    }
    return queues.IsEmpty();
}

// ---- LoadOperation ----

LoadOperation::LoadOperation(MemLabelId label)
    : PreloadManagerOperation(label), m_InstanceIDs(label), m_Name(kMemString)
{
}

LoadOperation::~LoadOperation()
{
    m_Queues.Free();
}

void LoadOperation::Perform()
{
    PersistentManager* manager = GetPersistentManagerPtr();
    if (manager == nullptr)
    {
        ErrorString("Objects cannot be loaded: there is no persistent manager.");
        // Progress is completed on failure too, so that anyone polling it does not wait on a load
        // that cannot happen.
        SetProgress(1.0f);
        return;
    }
    m_Queues.ResolveClasses();
    LoadProgressPublisher publisher;
    publisher.operation = this;
    LoadProgress progress;
    // The loader writes to publisher.value and the second callback forwards it. Both locals must
    // outlive the LoadObjectsThreaded call, which holds pointers to them.
    progress.output = &publisher.value;
    progress.maximum = kLoadingProgressUpperBound;
    progress.total = float(m_InstanceIDs.size());
    progress.callbacks.push_back(LoadProgressCallbackEntry{&QueueLoadedObjectForIntegration, &m_Queues});
    progress.callbacks.push_back(LoadProgressCallbackEntry{&LoadProgressPublisher::Publish, &publisher});
    LoadObjectsThreaded(*manager, m_InstanceIDs.data(), m_InstanceIDs.size(), progress, true);
    // Pushes from the producer's side, so it belongs in Perform, after the load and before
    // progress reports 1.
    PrepareLoadedObjectsForIntegration(m_Queues);
    m_InstanceIDs.clear();
    SetProgress(1.0f);
}

bool LoadOperation::IntegrateTimeSliced(int32_t budgetMs)
{
    return IntegrateQueuedObjects(m_Queues, budgetMs);
}

// Drops leftover records without integrating them; whatever should be integrated has to pass
// through IntegrateTimeSliced first.
void LoadOperation::IntegrateMainThread()
{
    m_Queues.Free();
}

LoadOperation* CreateLoadOperation(const int32_t* instanceIDs, size_t count, MemLabelId label)
{
    LoadOperation* operation = NEW_WITH_LABEL(LoadOperation, label)(label);
    if (instanceIDs != nullptr)
        operation->GetInstanceIDs().assign(instanceIDs, instanceIDs + count);
    // The IDs are in place before this call, because the operation may start as soon as it is
    // queued. A null ID pointer gives an empty operation that is queued all the same.
    GetPreloadManager().AddToQueue(operation);
    return operation;
}
