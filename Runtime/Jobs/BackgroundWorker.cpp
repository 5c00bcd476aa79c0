/*
 * Runs long jobs on a queue of its own and passes callbacks from any thread to the one that calls
 * RunMainThreadCallbacks. Each callback travels in a node taken from a stack of spares, or
 * allocated when that is empty, and the node returns to the stack once it has been read. The free
 * functions at the end forward to a worker that may be null.
 */
#include "Runtime/Jobs/BackgroundWorker.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/AtomicQueue.h"
#include "Runtime/Threads/AtomicStack.h"
#include "Runtime/Threads/Thread.h"

namespace
{
// A callback node carries (function, data) in its payload; the payload moves with the node through
// the queue's node exchange, so nodes and callbacks never get mixed up.
constexpr int kCallbackFunctionWord = 0;
constexpr int kCallbackDataWord = 1;
} // namespace

BackgroundWorker::BackgroundWorker(int workerCount)
{
    m_Queue = NEW_WITH_LABEL(JobQueue, kMemThread)(workerCount, kBackgroundWorkerTempAllocatorSize,
                                                   kJobNoProcessorAffinity, JobQueueFlags::kYieldWhenIdle,
                                                   kBackgroundWorkerName, kBackgroundWorkerName);
    m_Queue->SetWorkerPriority(kLowPriority);
    m_Callbacks = AtomicQueueCreate(kMemThread);
    m_SpareNodes = AtomicStackCreate();
}

BackgroundWorker::~BackgroundWorker()
{
    // The queue stops first, because jobs that are still running may queue callbacks and so use
    // the two lists taken down below.
    Stop();
    DeleteWithLabel(m_Queue, kMemThread);
    // Callbacks still waiting are discarded without being called; their nodes join the spares so
    // that one loop frees them all.
    while (AtomicNode* node = AtomicQueueDequeue(m_Callbacks))
        AtomicStackPush(m_SpareNodes, node);
    while (AtomicNode* node = AtomicStackPop(m_SpareNodes))
        FREE_WITH_LABEL(kMemThread, node);
    AtomicQueueDestroy(m_Callbacks, kMemThread);
    AtomicStackDestroy(m_SpareNodes);
}

void BackgroundWorker::ScheduleJob(JobFence& fence, JobFunc function, void* userData, JobFence dependency,
                                   JobScheduleFlags flags)
{
    // Reusing a fence blocks the caller until the fence's earlier job is done, since the fence is
    // about to be overwritten.
    WaitForFence(fence);
    JobFenceClear(fence);
    fence = m_Queue->ScheduleJob(function, userData, dependency, flags);
}

void BackgroundWorker::WaitForFence(const JobFence& fence)
{
    m_Queue->WaitForFence(fence);
}

void BackgroundWorker::Stop()
{
    m_Queue->Shutdown(JobQueueQuitMode::kStopWhenDrained);
}

void BackgroundWorker::QueueMainThreadCallback(MainThreadCallback function, void* userData)
{
    AtomicNode* node = AtomicStackPop(m_SpareNodes);
    if (node == nullptr)
        node = static_cast<AtomicNode*>(MALLOC_WITH_LABEL(kMemThread, sizeof(AtomicNode)));
    if (node == nullptr)
    {
        // Nothing is returned to the caller, so this log entry is the only sign that the callback
        // will not run.
        ErrorStringMsg("QueueMainThreadCallback: out of memory, the callback is dropped");
        return;
    }
    // The node is filled in completely before it is enqueued, because from then on another thread
    // may dequeue it.
    node->SetNext(nullptr);
    node->SetData(kCallbackFunctionWord, reinterpret_cast<void*>(function));
    node->SetData(kCallbackDataWord, userData);
    AtomicQueueEnqueue(m_Callbacks, node);
}

void BackgroundWorker::RunMainThreadCallbacks()
{
    while (AtomicNode* node = AtomicQueueDequeue(m_Callbacks))
    {
        // Both words are copied out before the node is released, as another thread may take it
        // from the stack and overwrite it at once.
        auto function = reinterpret_cast<MainThreadCallback>(node->Data(kCallbackFunctionWord));
        void* userData = node->Data(kCallbackDataWord);
        // Released before the call, so a callback that queues another one can reuse this node.
        // That new callback still runs within this loop.
        AtomicStackPush(m_SpareNodes, node);
        function(userData);
    }
}

void ScheduleBackgroundJob(BackgroundWorker* worker, JobFence& fence, JobFunc function, void* userData,
                           JobFence dependency, JobScheduleFlags flags)
{
    if (worker == nullptr)
    {
        ErrorStringMsg("ScheduleBackgroundJob: there is no background worker");
        JobFenceClear(fence);
        return;
    }
    worker->ScheduleJob(fence, function, userData, dependency, flags);
}

void QueueMainThreadCallback(BackgroundWorker* worker, MainThreadCallback function, void* userData)
{
    if (worker == nullptr)
    {
        ErrorStringMsg("QueueMainThreadCallback: there is no background worker");
        return;
    }
    worker->QueueMainThreadCallback(function, userData);
}

void RunMainThreadCallbacks(BackgroundWorker* worker)
{
    // Without a worker there are no callbacks to run, so null is not reported as an error here.
    if (worker != nullptr)
        worker->RunMainThreadCallbacks();
}
