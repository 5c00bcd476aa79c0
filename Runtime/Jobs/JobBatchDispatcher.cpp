/*
 * Gathers job groups in a chain from first to last and hands the whole chain to the queue in one
 * call. Both scheduling functions complete the caller's old fence, build a group with the
 * dispatcher's dependency rule and pass it to Collect, which may submit at once if the job limit
 * is reached. A kick empties the chain but keeps the queue, limit and default dependency, so
 * collecting can go on after it.
 */
#include "Runtime/Jobs/JobBatchDispatcher.h"

#include <algorithm>

#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
JobQueue* DispatcherQueue(JobBatchDispatcher& dispatcher, const char* caller)
{
    if (dispatcher.queue == nullptr)
        ErrorStringMsg("%s: the batch dispatcher has no job queue", caller);
    return dispatcher.queue;
}

// The group is held and its fence taken before it is linked. The kick comes last: once submitted,
// the group may run and be recycled, so it is not touched afterwards.
void Collect(JobBatchDispatcher& dispatcher, JobFence& fence, JobGroup* group)
{
    fence = dispatcher.queue->HoldForBatch(group);
    if (dispatcher.last != nullptr)
        JobQueue::LinkBatch(dispatcher.last, group);
    else
        dispatcher.first = group;
    dispatcher.last = group;
    dispatcher.jobCount += JobQueue::GetGroupJobCount(group);
    // The limit counts jobs, not groups, and is checked after adding. With a limit of 8, a first
    // group of 5 waits and a second group of 5 brings the count to 10 and submits both. A limit of
    // 0 submits each group immediately.
    if (dispatcher.maxJobs != kJobBatchNeverAutoSubmit &&
        dispatcher.jobCount >= static_cast<size_t>(std::max(dispatcher.maxJobs, 0)))
        JobBatchDispatcherKick(dispatcher);
}

// The dispatcher's dependency rule: the given fence, else its default one. The group is built with
// kNoDefaultDependency so the queue does not substitute its own default.
JobFence DependencyFor(const JobBatchDispatcher& dispatcher, JobFence dependency)
{
    return dependency.group != nullptr ? dependency : dispatcher.defaultDependency;
}
} // namespace

void JobBatchDispatcherInit(JobBatchDispatcher& dispatcher, JobBatchFlags flags, int maxJobs, JobQueue* queue)
{
    // Resetting forgets any collected chain, so a dispatcher that still holds jobs has to be
    // kicked before it is initialised again.
    dispatcher = JobBatchDispatcher();
    dispatcher.queue = queue != nullptr ? queue : GetJobQueue();
    // The default fence is read once here; a later change of the queue's default does not reach
    // this dispatcher.
    if (!HasFlag(flags, JobBatchFlags::kNoDefaultDependency) && dispatcher.queue != nullptr)
        dispatcher.defaultDependency = dispatcher.queue->GetDefaultFence();
    // The count is that of the main queue even when another queue was given. Without workers the
    // limit becomes 1.
    if (maxJobs == kJobBatchAutoSubmitAtWorkerCount)
        maxJobs = std::max(JobQueueGetThreadCount(), 1);
    dispatcher.maxJobs = maxJobs;
}

void ScheduleJobWithDependency(JobBatchDispatcher& dispatcher, JobFence& fence, JobFunc function,
                               void* userData, JobFence dependency)
{
    // Done before the queue check, so the old fence is completed even when nothing can be
    // scheduled.
    SyncFence(fence);
    JobQueue* queue = DispatcherQueue(dispatcher, __func__);
    if (queue == nullptr)
        return;
    Collect(dispatcher, fence,
            queue->BuildJobGroup(function, userData, DependencyFor(dispatcher, dependency),
                                 JobScheduleFlags::kNoDefaultDependency));
}

void JobBatchDispatcherScheduleJob(JobBatchDispatcher& dispatcher, JobFence& fence, JobForEachFunc function,
                                   void* userData, unsigned iterations, JobFunc completion,
                                   JobFence dependency)
{
    SyncFence(fence);
    JobQueue* queue = DispatcherQueue(dispatcher, __func__);
    if (queue == nullptr)
        return;
    JobGroup* group = queue->BuildForEachGroup(function, userData, iterations, completion,
                                               DependencyFor(dispatcher, dependency),
                                               JobScheduleFlags::kNoDefaultDependency);
    if (group != nullptr)
        Collect(dispatcher, fence, group);
}

void JobBatchDispatcherKick(JobBatchDispatcher& dispatcher)
{
    if (dispatcher.first != nullptr && dispatcher.queue != nullptr)
        dispatcher.queue->SubmitBatch(dispatcher.first, dispatcher.last);
    // The submitted groups now belong to the queue, so the dispatcher must not keep pointers to
    // them.
    dispatcher.first = nullptr;
    dispatcher.last = nullptr;
    dispatcher.jobCount = 0;
}

void JobBatchDispatcherTeardown(JobBatchDispatcher& dispatcher)
{
    // A second teardown finds an empty chain and submits nothing.
    if (dispatcher.first != nullptr)
        JobBatchDispatcherKick(dispatcher);
}

void JobBatchDispatcherInitStub(JobBatchDispatcher& dispatcher, JobBatchFlags flags, int maxJobs)
{
    JobBatchDispatcherInit(dispatcher, flags, maxJobs);
}

void JobBatchDispatcherTeardownStub(JobBatchDispatcher& dispatcher)
{
    JobBatchDispatcherTeardown(dispatcher);
}

JobFence CombineJobDependencies(JobBatchDispatcher* dispatcher, const JobFence* fences, size_t count)
{
    if (count == 0)
        return JobFence();
    // A single fence, or the same one repeated, needs no combining and is returned without a kick,
    // so the dispatcher goes on collecting.
    if (std::all_of(fences, fences + count, [&](const JobFence& f) { return f == fences[0]; }))
        return fences[0];
    if (dispatcher != nullptr)
        JobBatchDispatcherKick(*dispatcher);
    return CombineJobDependencies(fences, count);
}
