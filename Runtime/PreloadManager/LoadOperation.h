#pragma once
// Load operations: PreloadManagerOperation is the base of everything the preload manager schedules
// (its loading step runs on "DurezPreload", its integration on the main thread); LoadOperation
// loads a list of objects by instance ID through the persistent manager and hands what it read to
// the main thread through two lock-free integration queues. LoadSceneOperation
// (LoadSceneOperation.h) and UnloadUnusedAssetsOperation (UnloadUnusedAssetsOperation.h) derive
// from it.
//
// Ownership: an operation owns its ID list, its queues and its name; the objects it reads belong
// to the persistent manager until integrated. The queues are freed by IntegrateMainThread or the
// destructor.
//
// Threads: Perform runs on the loading thread only and looks objects up only under the object
// table lock (InstanceIDToObjectLocked). Everything else runs on the main thread. Each queue has
// exactly one producer (the loading thread) and one consumer (the main thread).

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

class Object;
struct RuntimeTypeRecord;

inline constexpr size_t kIntegrationQueueFirstBlockRecords = 1024;
inline constexpr float kLoadingProgressUpperBound = 0.9f;

class PreloadManagerOperation : public AsyncOperation
{
public:
    explicit PreloadManagerOperation(MemLabelId label) : AsyncOperation(label) {}

    bool IsDone() const override { return GetState() == AsyncOperationState::kDone; }
    float GetProgress() const override { return m_Progress.load(std::memory_order_relaxed); }
    int32_t GetPriority() const override { return m_Priority.load(std::memory_order_relaxed); }
    void SetPriority(int32_t priority) override { m_Priority.store(priority, std::memory_order_relaxed); }

    // Durations in milliseconds: the loading step, IntegrateMainThread, the accumulated time-sliced
    // integration and the time since the loading step started.
    virtual void ReportTimings(float loadingMs, float mainThreadIntegrationMs, float integrationMs,
                               float totalMs)
    {
        (void)loadingMs, (void)mainThreadIntegrationMs, (void)integrationMs, (void)totalMs;
    }
    // Loading thread.
    virtual void Perform() = 0;
    // Main thread: integrates within the budget; true once nothing is left to integrate.
    virtual bool IntegrateTimeSliced(int32_t budgetMs) = 0;
    // Main thread, once, after the time-sliced integration reported done.
    virtual void IntegrateMainThread() = 0;
    virtual bool MustCompleteNextFrame() const { return false; }
    // False: the loading thread waits until IntegrateMainThread ran before it takes the next one.
    virtual bool CanLoadObjectsThreaded() const { return true; }
    virtual const char* GetDebugName() const { return ""; }

    void SetProgress(float progress) { m_Progress.store(progress, std::memory_order_relaxed); }
};

// A single-producer, single-consumer queue made of a chain of ring blocks: the first block holds
// kIntegrationQueueFirstBlockRecords records, a full block is followed by one of twice its
// capacity. Produced and consumed counts are atomic; each block's positions sit in their own
// cache lines.
template <class Record>
class IntegrationQueue
{
public:
    IntegrationQueue() = default;
    ~IntegrationQueue() { Free(); }
    IntegrationQueue(const IntegrationQueue&) = delete;
    IntegrationQueue& operator=(const IntegrationQueue&) = delete;

    // Producer. False (logged) only when no block could be allocated.
    bool Push(const Record& record);
    // Consumer: the oldest record without taking it; false when none is published.
    bool Peek(Record& out);
    // Consumer: takes the record Peek returned.
    void Pop();
    bool IsEmpty() const { return GetProduced() == GetConsumed(); }
    size_t GetProduced() const { return m_Produced.load(std::memory_order_acquire); }
    size_t GetConsumed() const { return m_Consumed.load(std::memory_order_acquire); }
    // Frees every block; nobody may use the queue meanwhile.
    void Free();

private:
    struct Block
    {
        Record* records = nullptr;
        size_t capacity = 0;
        alignas(64) std::atomic<size_t> write{0};
        alignas(64) std::atomic<size_t> read{0};
        alignas(64) std::atomic<Block*> next{nullptr};
    };
    Block* NewBlock(size_t capacity);
    static void DeleteBlock(Block* block);

    Block* m_Head = nullptr; // consumer's block
    Block* m_Tail = nullptr; // producer's block
    std::atomic<Block*> m_First{nullptr};
    std::atomic<size_t> m_Produced{0};
    std::atomic<size_t> m_Consumed{0};
};

// An object waiting for its upload to the device: integrated once the upload record no longer
// holds the value it held when the object was queued.
struct IntegrationUploadRecord
{
    const std::atomic<uint64_t>* uploadRecord = nullptr;
    uint64_t valueWhenQueued = 0;
    int32_t instanceID = 0;
};

struct IntegrationObjectRecord
{
    int32_t instanceID = 0;
};

// The two queues of one operation (label Serialization), with the classes the loaded-object rule
// tests (looked up by ResolveClasses on the loading thread before the load; null when absent).
struct PreloadIntegrationQueues
{
    IntegrationQueue<IntegrationUploadRecord> uploads;
    IntegrationQueue<IntegrationObjectRecord> objects;
    const RuntimeTypeRecord* textureClass = nullptr;
    const RuntimeTypeRecord* queuedClasses[3] = {}; // AnimationClip, AudioClip, Mesh

    void ResolveClasses();

    bool IsEmpty() const { return uploads.IsEmpty() && objects.IsEmpty(); }
    void Free()
    {
        uploads.Free();
        objects.Free();
    }
};

// The device's asynchronous upload state of an object (a texture's upload record and its current
// value); the graphics layer installs it, null until then (no object waits for an upload).
using GetAsyncUploadRecordFunction = bool (*)(Object& object, const std::atomic<uint64_t>*& record,
                                              uint64_t& value);
void SetAsyncUploadRecordFunction(GetAsyncUploadRecordFunction function);

// The loaded-object rule (a LoadProgress callback; userData is a PreloadIntegrationQueues): a
// texture with a pending upload goes to the upload queue; an animation clip, texture, audio clip
// or mesh to the object queue; anything else is integrated later with its file.
void QueueLoadedObjectForIntegration(Object* object, void* userData);

// A LoadProgress callback entry (userData is the publisher): copies the load's progress value to
// its operation after every object read, so the main thread can poll it.
struct LoadProgressPublisher
{
    float value = 0;
    PreloadManagerOperation* operation = nullptr;
    static void Publish(Object* object, void* userData);
};

// Pushes the persistent manager's waiting objects, in awake-group order, to the object queue.
void PrepareLoadedObjectsForIntegration(PreloadIntegrationQueues& queues);

// Main thread: integrates queued objects until the budget is spent or a record must wait (upload
// pending, integration lock busy). True when both queues are empty.
bool IntegrateQueuedObjects(PreloadIntegrationQueues& queues, int32_t budgetMs);

class LoadOperation : public PreloadManagerOperation
{
public:
    explicit LoadOperation(MemLabelId label);
    ~LoadOperation() override;

    dynamic_array<int32_t>& GetInstanceIDs() { return m_InstanceIDs; }
    const core::string& GetName() const { return m_Name; }
    void SetName(const char* name) { m_Name.assign(name); }
    PreloadIntegrationQueues& GetIntegrationQueues() { return m_Queues; }

    void Perform() override;
    bool IntegrateTimeSliced(int32_t budgetMs) override;
    void IntegrateMainThread() override;

protected:
    dynamic_array<int32_t> m_InstanceIDs;
    PreloadIntegrationQueues m_Queues;
    core::string m_Name;
};

// Creates a load of the listed objects under the label and queues it with the preload manager.
// The caller keeps the returned reference.
LoadOperation* CreateLoadOperation(const int32_t* instanceIDs, size_t count, MemLabelId label = kMemDefault);
