// The ready queues' part off the hot paths: dropping the jobs never started once a queue's workers
// have stopped (see JobWorkerQueue.h).
#include "Runtime/Jobs/JobWorkerQueue.h"

#include "Runtime/Jobs/JobGroup.h"
#include "Runtime/Threads/AtomicStack.h"

namespace JobQueueDetail
{
namespace
{
// A dropped job: done for its group without running (see DropReadyJobs).
template <typename Collect>
void AbandonJob(JobQueue& queue, JobInfo* job, const Collect& collect)
{
    JobReadyQueues::AddPending(queue, -1);
    JobGroup* group = job->group;
    const bool inlined = IsInlineJob(job, group);
    const uint64_t completionTag = LoadHead(group).counter + 1;
    uint32_t r = group->remaining.fetch_sub(1) - 1;
    if (group->completion != nullptr && (r & ~kGroupHoldBit) == 1)
        r = group->remaining.fetch_sub(1) - 1;
    if ((r & ~kGroupHoldBit) != 0)
    {
        if (!inlined)
            FreeJob(job);
        return;
    }
    CompleteGroup(group, completionTag, collect);
    if (r == 0)
        RecycleGroup(group);
    if (!inlined)
        FreeJob(job);
}
} // namespace

void JobReadyQueues::DropReadyJobs(JobQueue& queue)
{
    JobInfo* dropped = nullptr;
    const auto collect = [&dropped](JobInfo* job)
    {
        job->SetNext(dropped);
        dropped = job;
    };
    for (int i = 0; i < SlotCount(queue); ++i)
        while (JobInfo* job = queue.m_LocalQueues[i].Steal())
            collect(job);
    while (AtomicNode* node = AtomicStackPop(queue.m_ReadyStack))
        collect(static_cast<JobInfo*>(node));
    while (dropped != nullptr)
    {
        JobInfo* job = dropped;
        dropped = job->NextJob();
        AbandonJob(queue, job, collect);
    }
}
} // namespace JobQueueDetail
