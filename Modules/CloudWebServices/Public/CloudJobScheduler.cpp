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
    m_Queue.store(queue, std::memory_order_release);
    m_Running.store(true, std::memory_order_release);
    return true;
}

bool CloudJobScheduler::Stop()
{
    if (!m_Running.load(std::memory_order_acquire))
        return false;
    JobQueue* queue = m_Queue.exchange(nullptr, std::memory_order_acq_rel);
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
    JobQueue* queue = m_Queue.load(std::memory_order_acquire);
    if (function == nullptr || queue == nullptr || !m_Running.load(std::memory_order_acquire))
        return false;
    // Queued submissions keep their order: the single worker takes them one at a time.
    queue->ScheduleJob(function, userData, JobFence{},
                       JobScheduleFlags::kSubmitQueued | JobScheduleFlags::kNoDefaultDependency);
    return true;
}
} // namespace RazezAraruz::CloudWebService
