#include "Modules/CloudWebServices/Public/CloudJobScheduler.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Thread.h"

namespace RazezAraruz::CloudWebService
{
CloudJobScheduler::~CloudJobScheduler()
{
    Stop();
}

bool CloudJobScheduler::Start()
{
    if (m_Running.load(std::memory_order_acquire))
        return false;
    JobQueue* queue = NEW_WITH_LABEL(JobQueue, kMemCloudService)(
        kCloudJobWorkerCount, kCloudJobWorkerTempSize, kJobNoProcessorAffinity,
        static_cast<JobQueueFlags>(kCloudJobQueueFlags), kCloudJobQueueName, kCloudJobThreadName);
    // Halfway between the policy's lowest priority and the thread's normal one.
    queue->SetWorkerPriority(kBelowNormalPriority);
    {
        std::lock_guard<std::mutex> lock(m_QueueMutex);
        m_Queue = queue;
    }
    m_Running.store(true, std::memory_order_release);
    return true;
}

bool CloudJobScheduler::Stop()
{
    if (!m_Running.load(std::memory_order_acquire))
        return false;
    JobQueue* queue = nullptr;
    {
        // From here on every ScheduleJob is refused, and none is still inside the queue.
        std::lock_guard<std::mutex> lock(m_QueueMutex);
        queue = m_Queue;
        m_Queue = nullptr;
    }
    if (queue != nullptr)
    {
        queue->Shutdown(JobQueueQuitMode::kStopWhenDrained);
        DeleteWithLabel(queue, kMemCloudService);
    }
    m_Running.store(false, std::memory_order_release);
    return true;
}

bool CloudJobScheduler::ScheduleJob(CloudJobFunction function, void* userData)
{
    if (function == nullptr)
        return false;
    // Under the lock until the queue has the job: Stop cannot free the queue meanwhile, and a job
    // accepted here is in the queue before Stop drains it.
    std::lock_guard<std::mutex> lock(m_QueueMutex);
    if (m_Queue == nullptr || !m_Running.load(std::memory_order_acquire))
        return false;
    // Queued submissions keep their order: the single worker takes them one at a time.
    m_Queue->ScheduleJob(function, userData, JobFence{},
                         JobScheduleFlags::kSubmitQueued | JobScheduleFlags::kNoDefaultDependency);
    return true;
}
} // namespace RazezAraruz::CloudWebService
