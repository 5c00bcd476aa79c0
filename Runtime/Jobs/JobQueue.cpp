// The public calls: a queue's creation and shutdown, building and submitting groups, running jobs and
// waiting for fences, and the main queue's entry points. The scheduler's other units are listed in
// JobQueueInternal.h.
#include "Runtime/Jobs/JobQueue.h"

#include <algorithm>
#include <new>

#include "PlatformDependent/iPhonePlayer/ProcessorCount.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Jobs/BackgroundWorker.h"
#include "Runtime/Jobs/JobBatchDispatcher.h"
#include "Runtime/Jobs/JobGroup.h"
#include "Runtime/Jobs/JobQueueInternal.h"
#include "Runtime/Jobs/JobWorkerQueue.h"
#include "Runtime/Jobs/JobWorkerSearch.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/AtomicQueue.h"
#include "Runtime/Threads/AtomicStack.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"

using namespace JobQueueDetail;

namespace
{
JobQueue* s_MainQueue = nullptr;
BackgroundWorker* s_BackgroundWorker = nullptr;
JobBatchDispatcher* s_BatchDispatcher = nullptr;
thread_local Semaphore t_WaitSemaphore;
std::atomic<uint64_t> s_NextQueueSerial{1};

void DoNothing(void*, unsigned) {}
} // namespace

int JobSystemWorkerCountFor(int processors)
{
    return std::clamp(processors - 1, 1, kJobMaxWorkerThreads);
}

JobQueue::JobQueue(int workerCount, size_t tempAllocatorSize, int firstProcessor, JobQueueFlags flags,
                   const char* queueName, const char* threadName)
    : m_WorkerCount(std::max(workerCount, 0)), m_Serial(s_NextQueueSerial.fetch_add(1)),
      m_YieldWhenIdle((static_cast<int>(flags) & static_cast<int>(JobQueueFlags::kYieldWhenIdle)) != 0),
      m_QueueName(queueName), m_ThreadName(threadName), m_Semaphore(std::max(workerCount, 1))
{
    m_ReadyStack = AtomicStackCreate();
    m_SubmissionQueue = AtomicQueueCreate(kMemThread);
    const size_t slots = static_cast<size_t>(m_WorkerCount) + 1;
    m_LocalQueues = static_cast<JobWorkerQueue*>(
        MALLOC_ALIGNED(kMemThread, sizeof(JobWorkerQueue) * slots, alignof(JobWorkerQueue)));
    for (size_t i = 0; i < slots; ++i)
        new (&m_LocalQueues[i]) JobWorkerQueue();
    m_DefaultFence.group = CreateGroup(0, JobFence());
    m_DefaultFence.tag = LoadHead(m_DefaultFence.group).counter + kJobTagSubmittedOffset;
    if (m_WorkerCount > 0)
        m_Workers = static_cast<Thread*>(
            MALLOC_ALIGNED(kMemThread, sizeof(Thread) * static_cast<size_t>(m_WorkerCount), alignof(Thread)));
    for (int i = 0; i < m_WorkerCount; ++i)
    {
        new (&m_Workers[i]) Thread();
        m_Workers[i].SetTempAllocatorSize(tempAllocatorSize);
        m_Workers[i].SetName(m_ThreadName);
        uint64_t mask = kThreadAffinityAnyProcessor;
        if (firstProcessor >= 0)
        {
            const int bit = (firstProcessor + i) % 256;
            mask = bit >= 32 ? 0 : (uint64_t(1) << bit);
        }
        m_LocalQueues[i].queue = this;
        m_LocalQueues[i].index = i;
        ThreadRun(m_Workers[i], &JobQueue::WorkerLoop, &m_LocalQueues[i], 0, mask);
    }
}

JobQueue::~JobQueue()
{
    Shutdown(JobQueueQuitMode::kStopNow);
}

void JobQueue::Shutdown(JobQueueQuitMode mode)
{
    // kRunning is no way to stop: the workers would never leave their loop and the join would hang.
    if (mode != JobQueueQuitMode::kStopNow && mode != JobQueueQuitMode::kStopWhenDrained)
    {
        ErrorStringMsg("JobQueue::Shutdown: %d is not a stop mode; '%s' keeps running",
                       static_cast<int>(mode), m_QueueName);
        return;
    }
    JobQueueQuitMode expected = JobQueueQuitMode::kRunning;
    if (!m_QuitMode.compare_exchange_strong(expected, mode))
        return;
    // Counted as the wake-ups of ReleaseWorkers are. Every worker checks the quit mode before it
    // could block again, so one count each suffices.
    m_SearchingWorkers.fetch_add(m_WorkerCount, std::memory_order_seq_cst);
    SemaphoreCounterRelease(m_Semaphore, m_WorkerCount);
    for (int i = 0; i < m_WorkerCount; ++i)
        ThreadWaitForExit(m_Workers[i], true);
    if (m_Workers != nullptr)
    {
        for (int i = 0; i < m_WorkerCount; ++i)
            m_Workers[i].~Thread();
        FREE_WITH_LABEL(kMemThread, m_Workers);
    }
    m_Workers = nullptr;
    // Jobs never started (stop now) are abandoned: their groups complete without them, the records
    // are kept for reuse.
    JobReadyQueues::DropReadyJobs(*this);
    DrainSubmissionQueue();
    RecycleGroup(m_DefaultFence.group);
    AtomicQueueDestroy(m_SubmissionQueue, kMemThread);
    AtomicStackDestroy(m_ReadyStack);
    // The shares of the pending count outlive the ready queues.
    m_PendingJobs.store(static_cast<int32_t>(JobReadyQueues::SumPending(*this)));
    for (int i = 0; i <= m_WorkerCount; ++i)
        m_LocalQueues[i].~JobWorkerQueue();
    FREE_WITH_LABEL(kMemThread, m_LocalQueues);
    m_LocalQueues = nullptr;
    m_SubmissionQueue = nullptr;
    m_ReadyStack = nullptr;
}

void JobQueue::DrainSubmissionQueue()
{
    while (AtomicNode* node = AtomicQueueDequeue(m_SubmissionQueue))
    {
        JobGroup* group = static_cast<JobGroup*>(node->Data(0));
        group->node = node;
        node->SetNext(nullptr);
        AtomicTaggedPointer seen = LoadHead(group);
        if (seen.node != nullptr && (seen.counter & 1) == 0 &&
            AtomicTagged::CompareAndSwap(&group->head, seen,
                                         AtomicTaggedPointer{nullptr, seen.counter + kJobTagSubmittedOffset}))
        {
            // Never started: its jobs are dropped and its fence reads as done.
            for (JobInfo* job = static_cast<JobInfo*>(seen.node); job != nullptr;)
            {
                JobInfo* next = job->NextJob();
                JobReadyQueues::AddPending(*this, -1);
                ReleaseGroupJob(job);
                job = next;
            }
            group->remaining.store(0);
            RecycleGroup(group);
            continue;
        }
        if (group->remaining.fetch_sub(kGroupHoldBit) - kGroupHoldBit == 0)
        {
            while ((LoadHead(group).counter & 1) != 0)
                YieldProcessor();
            RecycleGroup(group);
        }
    }
}

int JobQueue::GetSleepingWorkerCount() const
{
    return std::max(0, -m_Semaphore.GetCount());
}

uint64_t JobQueue::GetWakeUpCount() const
{
    return m_WakeUps.load(std::memory_order_relaxed);
}

int32_t JobQueue::GetPendingJobs() const
{
    return static_cast<int32_t>(JobReadyQueues::SumPending(*this));
}

void JobQueue::SetWorkerPriority(ThreadPriority priority)
{
    for (int i = 0; i < m_WorkerCount && m_Workers != nullptr; ++i)
        ThreadSetPriority(m_Workers[i], priority);
}

JobGroup* JobQueue::CreateGroup(size_t jobCount, JobFence dependency)
{
    JobGroup* group = TakeGroup();
    JobInfo* first = nullptr;
    JobInfo* last = nullptr;
    for (size_t i = 0; i < jobCount; ++i)
    {
        JobInfo* job = jobCount == 1 ? &group->inlineJob : AllocateJob();
        job->group = group;
        job->index = 0;
        job->SetNext(nullptr);
        if (last == nullptr)
            first = job;
        else
            last->SetNext(job);
        last = job;
    }
    StoreHeadUnshared(group, AtomicTaggedPointer{first, UnsharedCounter(group)});
    ResetGroup(group, last, static_cast<uint32_t>(jobCount), dependency);
    return group;
}

bool JobQueue::IsRealDependency(const JobFence& fence) const
{
    return fence.group != nullptr && fence.group != m_DefaultFence.group;
}

JobFence JobQueue::ResolveDependency(JobFence dependency, JobScheduleFlags flags) const
{
    if (dependency.group == nullptr && !HasFlag(flags, JobScheduleFlags::kNoDefaultDependency))
        return m_DefaultFence;
    return dependency;
}

void JobQueue::PushReady(JobInfo* first, JobInfo* last, size_t)
{
    if (first != nullptr)
        JobReadyQueues::PushChain(*this, JobReadyQueues::OwnSlot(*this), first, last);
}

JobFence JobQueue::SubmitGroup(JobGroup* group, JobScheduleFlags flags)
{
    const AtomicTaggedPointer head = LoadHead(group);
    if (head.node == nullptr)
    {
        RecycleGroup(group);
        return JobFence();
    }
    const JobFence fence{group, head.counter + kJobTagSubmittedOffset};
    const size_t jobs = GroupJobCount(group);
    JobReadyQueues::AddPending(*this, static_cast<int64_t>(jobs));
    if (HasFlag(flags, JobScheduleFlags::kSubmitImmediate))
    {
        // Nobody holds the fence yet.
        StoreHeadUnshared(group, AtomicTaggedPointer{nullptr, head.counter + kJobTagRunningOffset});
        JobInfo* first = static_cast<JobInfo*>(head.node);
        if (IsRealDependency(group->dependency))
            PlaceBehind(first, group->lastJob, jobs, group->dependency);
        else
        {
            PushReady(first, group->lastJob, jobs);
            JobWorkerSearch::WakeForReady(*this, jobs);
        }
    }
    else
    {
        group->remaining.fetch_or(kGroupHoldBit);
        AtomicQueueEnqueue(m_SubmissionQueue, group->node);
        // Until a thread takes it out, the group feeds one worker; that one wakes others for the
        // rest of its jobs.
        JobWorkerSearch::ReleaseWorkers(*this, 1);
    }
    return fence;
}

// Parks the chain on the dependency's waiters, or pushes it ready (and wakes workers for it) when
// the dependency is done.
void JobQueue::PlaceBehind(JobInfo* first, JobInfo* last, size_t count, JobFence dependency)
{
    for (;;)
    {
        JobGroup* d = dependency.group;
        if (!IsRealDependency(dependency))
            break;
        AtomicTaggedPointer seen = LoadHead(d);
        const uint64_t c = seen.counter;
        if (dependency.tag == c + kJobTagSubmittedOffset)
        {
            if (seen.node == nullptr ||
                !AtomicTagged::CompareAndSwap(&d->head, seen, AtomicTaggedPointer{nullptr, c + 1}))
                continue;
            // We dispatched d: park our chain as its waiter, then place d's own
            // chain.
            AtomicTaggedPointer waiters{nullptr, c + 1};
            do
                last->SetNext(waiters.node);
            while (!AtomicTagged::CompareAndSwap(&d->head, waiters, AtomicTaggedPointer{first, c + 1}));
            first = static_cast<JobInfo*>(seen.node);
            last = d->lastJob;
            count = GroupJobCount(d);
            dependency = d->dependency;
            continue;
        }
        if (dependency.tag == c + kJobTagRunningOffset)
        {
            last->SetNext(seen.node);
            if (AtomicTagged::CompareAndSwap(&d->head, seen, AtomicTaggedPointer{first, c}))
                return;
            continue; // re-evaluated: a changed tag means d completed
        }
        break;
    }
    PushReady(first, last, count);
    JobWorkerSearch::WakeForReady(*this, count);
}

bool JobQueue::ExecuteJob(JobInfo* job, int32_t decrement, int slot)
{
    JobReadyQueues::AddPendingAt(*this, slot, -1);
    JobGroup* group = job->group;
    // The group's own record is not freed here: once the group is finished, a holder of its
    // submission may recycle it (record included) while this thread is still on its way out.
    const bool inlined = IsInlineJob(job, group);
    const uint64_t completionTag = LoadHead(group).counter + 1;
    const JobFence& dependency = (job->index & kJobOwnDependency) != 0
                                     ? group->dependencies[job->index & kJobIndexMask]
                                     : group->dependency;
    if (IsRealDependency(dependency) && !FenceIsDone(dependency))
    {
        // Jobs run meanwhile count as nested: this thread is not free for what they make ready.
        JobBodyScope waiting;
        WaitImpl(dependency, false);
    }

    {
        JobBodyScope body;
        if ((job->index & kJobCallWithIndex) != 0)
            reinterpret_cast<JobForEachFunc>(job->function)(job->userData, job->index & kJobIndexMask);
        else
            reinterpret_cast<JobFunc>(job->function)(job->userData);
    }

    // Read before the decrement: once it is done another thread may recycle the group.
    const JobFunc completion = group->completion;
    uint32_t r = 0;
    // A group's own record is its only job. When the count holds exactly what this thread gives
    // back (no completion pending, no hold by the submission queue, or only the hold this thread
    // carries), nobody else counts on the group any more: the count only falls once the group is
    // submitted, so a stale read would be larger. Its finisher then owns it without a locked
    // decrement.
    if (inlined && group->remaining.load(std::memory_order_acquire) == static_cast<uint32_t>(decrement))
        group->remaining.store(0, std::memory_order_relaxed);
    else
        r = group->remaining.fetch_sub(static_cast<uint32_t>(decrement)) - static_cast<uint32_t>(decrement);
    if (completion != nullptr && (r & ~kGroupHoldBit) == 1)
    {
        {
            JobBodyScope body;
            completion(group->completionData);
        }
        r = group->remaining.fetch_sub(1) - 1;
    }
    else if ((r & ~kGroupHoldBit) != 0)
    {
        if (!inlined)
            FreeJob(job);
        return false;
    }

    JobInfo* first = nullptr;
    JobInfo* last = nullptr;
    size_t count = 0;
    CompleteGroup(group, completionTag,
                  [&](JobInfo* w)
                  {
                      w->SetNext(first);
                      if (first == nullptr)
                          last = w;
                      first = w;
                      ++count;
                  });
    // A worker between two jobs runs one of the jobs it released next, without publishing it
    // (nobody else could take it sooner); the others go on its ready queue for the thieves.
    if (first != nullptr && t_WorkerQueue == this && t_JobDepth == 0 && t_NextJob == nullptr)
    {
        t_NextJob = first;
        first = first == last ? nullptr : first->NextJob();
        --count;
        if (first != nullptr)
            JobReadyQueues::PushChain(*this, slot, first, last);
        JobWorkerSearch::WakeOthers(*this, count);
    }
    else
    {
        if (first != nullptr)
            JobReadyQueues::PushChain(*this, slot, first, last);
        JobWorkerSearch::WakeForReady(*this, count);
    }
    if (r == 0)
        RecycleGroup(group);
    if (!inlined)
        FreeJob(job);
    return true;
}

bool JobQueue::DispatchFromQueue(JobGroup* group, bool holdsQueue)
{
    bool holdConsumed = false;
    bool finished = false;
    AtomicTaggedPointer seen = LoadHead(group);
    if (seen.node != nullptr && (seen.counter & 1) == 0 &&
        AtomicTagged::CompareAndSwap(&group->head, seen, AtomicTaggedPointer{nullptr, seen.counter + 1}))
    {
        JobInfo* first = static_cast<JobInfo*>(seen.node);
        if (IsRealDependency(group->dependency))
            PlaceBehind(first, group->lastJob, GroupJobCount(group), group->dependency);
        else
        {
            JobInfo* rest = first->NextJob();
            if (rest != nullptr)
            {
                // This thread runs the first job; the submission woke one worker for the whole
                // group, so others are woken for the rest here.
                const size_t others = GroupJobCount(group) - 1;
                PushReady(rest, group->lastJob, 0);
                JobWorkerSearch::WakeOthers(*this, others);
            }
            holdConsumed = holdsQueue;
            finished = ExecuteJob(first, holdsQueue ? static_cast<int32_t>(1u + kGroupHoldBit) : 1,
                                  JobReadyQueues::OwnSlot(*this));
        }
    }
    if (holdsQueue && !holdConsumed)
    {
        if (group->remaining.fetch_sub(kGroupHoldBit) - kGroupHoldBit == 0)
        {
            while ((LoadHead(group).counter & 1) != 0)
                YieldProcessor();
            RecycleGroup(group);
        }
    }
    return finished;
}

bool JobQueue::TakeQueuedGroup()
{
    AtomicNode* node = AtomicQueueDequeue(m_SubmissionQueue);
    if (node == nullptr)
        return false;
    JobWorkerSearch::DispatchQueuedNode(*this, node);
    return true;
}

bool JobQueue::ExecuteOne()
{
    const int slot = JobReadyQueues::OwnSlot(*this);
    if (JobInfo* job = JobReadyQueues::FindJob(*this, slot))
    {
        ExecuteJob(job, 1, slot);
        return true;
    }
    return TakeQueuedGroup();
}

void JobQueue::WaitImpl(JobFence fence, bool mayBlock)
{
    if (fence.group == nullptr)
        return;
    JobGroup* group = fence.group;
    const int slot = JobReadyQueues::OwnSlot(*this);
    int spins = 0;
    for (;;)
    {
        AtomicTaggedPointer seen = LoadHead(group);
        if (seen.counter == fence.tag - kJobTagSubmittedOffset)
        {
            DispatchFromQueue(group, false);
            continue;
        }
        if (seen.counter != fence.tag - kJobTagRunningOffset)
            return;
        if (JobInfo* job = JobReadyQueues::FindJob(*this, slot))
        {
            ExecuteJob(job, 1, slot);
            spins = 0;
            continue;
        }
        if (!mayBlock || !IsMainThread())
        {
            if (!TakeQueuedGroup())
                YieldProcessor();
            continue;
        }
        // The main thread too takes queued work, and polls a while, before it parks.
        if (TakeQueuedGroup())
        {
            spins = 0;
            continue;
        }
        if (spins < kJobWaitSpinPolls)
        {
            ++spins;
            YieldProcessor();
            continue;
        }
        spins = 0;
        JobInfo* record = AllocateJob();
        record->function = reinterpret_cast<void*>(&SignalWaiter);
        record->userData = &t_WaitSemaphore;
        record->group = nullptr;
        record->index = 0;
        record->SetNext(seen.node);
        if (AtomicTagged::CompareAndSwap(&group->head, seen, AtomicTaggedPointer{record, seen.counter}))
        {
            t_WaitSemaphore.WaitForSignal();
            return;
        }
        FreeJob(record);
    }
}

void JobQueue::WaitForFence(JobFence fence)
{
    WaitImpl(fence, true);
}

JobGroup* JobQueue::BuildJobGroup(JobFunc function, void* userData, JobFence dependency,
                                  JobScheduleFlags flags)
{
    JobGroup* group = CreateGroup(1, ResolveDependency(dependency, flags));
    JobInfo* job = static_cast<JobInfo*>(LoadHead(group).node);
    job->function = reinterpret_cast<void*>(function);
    job->userData = userData;
    return group;
}

JobGroup* JobQueue::BuildForEachGroup(JobForEachFunc function, void* userData, unsigned count,
                                      JobFunc completion, JobFence dependency, JobScheduleFlags flags)
{
    if (count == 0 || count > kJobIndexMask)
    {
        if (count > kJobIndexMask)
            ErrorStringMsg("ScheduleJobForEach: %u iterations exceed the limit of %u", count, kJobIndexMask);
        return nullptr;
    }
    JobGroup* group = CreateGroup(count, ResolveDependency(dependency, flags));
    unsigned i = 0;
    for (JobInfo* job = static_cast<JobInfo*>(LoadHead(group).node); job != nullptr;
         job = job->NextJob(), ++i)
    {
        job->function = reinterpret_cast<void*>(function);
        job->userData = userData;
        job->index = i | kJobCallWithIndex | kJobInGroup;
    }
    if (completion != nullptr)
    {
        group->completion = completion;
        group->completionData = userData;
        group->remaining.fetch_add(1);
    }
    return group;
}

JobFence JobQueue::ScheduleJob(JobFunc function, void* userData, JobFence dependency, JobScheduleFlags flags)
{
    const JobFence resolved = ResolveDependency(dependency, flags);
    if (!HasFlag(flags, JobScheduleFlags::kSubmitImmediate) || IsRealDependency(resolved))
        return SubmitGroup(BuildJobGroup(function, userData, dependency, flags), flags);
    // One job with nothing to wait for: the group goes straight to running, without its chain
    // passing through the head, and its job onto the calling thread's ready queue.
    JobGroup* group = TakeGroup();
    JobInfo* job = &group->inlineJob;
    job->function = reinterpret_cast<void*>(function);
    job->userData = userData;
    job->index = 0;
    job->group = group;
    job->SetNext(nullptr);
    ResetGroup(group, job, 1, resolved);
    const uint64_t counter = UnsharedCounter(group);
    StoreHeadUnshared(group, AtomicTaggedPointer{nullptr, counter + kJobTagRunningOffset});
    const int slot = JobReadyQueues::OwnSlot(*this);
    JobReadyQueues::AddPendingAt(*this, slot, 1);
    JobReadyQueues::PushChain(*this, slot, job, job);
    JobWorkerSearch::WakeForReady(*this, 1);
    return JobFence{group, counter + kJobTagSubmittedOffset};
}

JobFence JobQueue::ScheduleForEach(JobForEachFunc function, void* userData, unsigned count,
                                   JobFunc completion, JobFence dependency, JobScheduleFlags flags)
{
    JobGroup* group = BuildForEachGroup(function, userData, count, completion, dependency, flags);
    return group != nullptr ? SubmitGroup(group, flags) : JobFence();
}

JobFence JobQueue::HoldForBatch(JobGroup* group)
{
    // Counted as pending from here on: a waiter on its fence may already run it.
    JobReadyQueues::AddPending(*this, static_cast<int64_t>(GroupJobCount(group)));
    // Nobody holds the group's fence yet.
    group->remaining.store(group->remaining.load(std::memory_order_relaxed) | kGroupHoldBit,
                           std::memory_order_relaxed);
    group->node->SetNext(nullptr);
    return JobFence{group, LoadHead(group).counter + kJobTagSubmittedOffset};
}

void JobQueue::LinkBatch(JobGroup* previous, JobGroup* next)
{
    previous->node->SetNext(next->node);
}

size_t JobQueue::GetGroupJobCount(const JobGroup* group)
{
    return GroupJobCount(group);
}

void JobQueue::SubmitBatch(JobGroup* first, JobGroup* last)
{
    if (first == nullptr)
        return;
    // The held groups are dispatched here, as an immediate submission would: their jobs go onto the
    // calling thread's ready queue (or the shared stack) in one chain, published with one store, and
    // the workers are woken once for the lot. A group a waiter already dispatched only loses its
    // hold. Each link is read before its group is dispatched: from then on it may complete and be
    // recycled.
    JobInfo* readyFirst = nullptr;
    JobInfo* readyLast = nullptr;
    size_t ready = 0;
    for (AtomicNode* node = first->node; node != nullptr;)
    {
        JobGroup* group = static_cast<JobGroup*>(node->Data(0));
        AtomicNode* next = node == last->node ? nullptr : node->Next();
        node->SetNext(nullptr);
        node = next;
        JobInfo* jobs = ClaimHeldGroup(group);
        if (jobs == nullptr)
            continue;
        const size_t count = GroupJobCount(group);
        if (IsRealDependency(group->dependency))
        {
            PlaceBehind(jobs, group->lastJob, count, group->dependency);
            continue;
        }
        if (readyLast != nullptr)
            readyLast->SetNext(jobs);
        else
            readyFirst = jobs;
        readyLast = group->lastJob;
        ready += count;
    }
    if (readyFirst == nullptr)
        return;
    PushReady(readyFirst, readyLast, ready);
    JobWorkerSearch::WakeForReady(*this, ready);
}

JobInfo* JobQueue::ClaimHeldGroup(JobGroup* group)
{
    AtomicTaggedPointer seen = LoadHead(group);
    while (seen.node != nullptr && (seen.counter & 1) == 0)
    {
        if (AtomicTagged::CompareAndSwap(&group->head, seen, AtomicTaggedPointer{nullptr, seen.counter + 1}))
        {
            // Nobody else counts on the group until its jobs are published: the hold goes with a
            // plain store.
            group->remaining.store(group->remaining.load(std::memory_order_relaxed) & ~kGroupHoldBit,
                                   std::memory_order_relaxed);
            return static_cast<JobInfo*>(seen.node);
        }
    }
    // Dispatched by a thread that waited for it (or for a group behind it): once it is finished
    // too, the last hand to let go recycles it.
    if (group->remaining.fetch_sub(kGroupHoldBit) - kGroupHoldBit == 0)
    {
        while ((LoadHead(group).counter & 1) != 0)
            YieldProcessor();
        RecycleGroup(group);
    }
    return nullptr;
}

JobFence JobQueue::ScheduleMultiple(const JobFuncAndData* jobs, size_t count, JobFence dependency,
                                    JobScheduleFlags flags)
{
    if (count == 0)
        return JobFence();
    JobGroup* group = CreateGroup(count, ResolveDependency(dependency, flags));
    size_t i = 0;
    for (JobInfo* job = static_cast<JobInfo*>(LoadHead(group).node); job != nullptr;
         job = job->NextJob(), ++i)
    {
        job->function = reinterpret_cast<void*>(jobs[i].function);
        job->userData = jobs[i].userData;
        job->index = kJobInGroup;
    }
    return SubmitGroup(group, flags);
}

JobFence JobQueue::CombineDependencies(const JobFence* fences, size_t count)
{
    if (count == 0)
        return JobFence();
    if (std::all_of(fences, fences + count, [&](const JobFence& f) { return f == fences[0]; }))
        return fences[0];
    if (count > kJobIndexMask)
    {
        ErrorStringMsg("CombineJobDependencies: %zu fences exceed the limit of %u", count, kJobIndexMask);
        return JobFence();
    }
    JobGroup* group = CreateGroup(count, JobFence());
    group->dependencies =
        static_cast<JobFence*>(MALLOC_WITH_LABEL(kMemTempJobAlloc, count * sizeof(JobFence)));
    std::copy(fences, fences + count, group->dependencies);
    group->dependencyCount = count;
    const AtomicTaggedPointer head = LoadHead(group);
    uint32_t i = 0;
    for (JobInfo* job = static_cast<JobInfo*>(head.node); job != nullptr; job = job->NextJob(), ++i)
    {
        job->function = reinterpret_cast<void*>(&DoNothing);
        job->userData = nullptr;
        job->index = i | kJobCallWithIndex | kJobInGroup | kJobOwnDependency;
    }
    const JobFence fence{group, head.counter + kJobTagSubmittedOffset};
    JobReadyQueues::AddPending(*this, static_cast<int64_t>(count));
    StoreHeadUnshared(group, AtomicTaggedPointer{nullptr, head.counter + kJobTagRunningOffset});
    JobInfo* job = static_cast<JobInfo*>(head.node);
    for (size_t k = 0; k < count; ++k)
    {
        JobInfo* next = job->NextJob();
        job->SetNext(nullptr);
        PlaceBehind(job, job, 1, fences[k]);
        job = next;
    }
    return fence;
}

// Main queue entry points.

namespace
{
JobQueue* MainQueueOrError(const char* caller)
{
    if (s_MainQueue == nullptr)
        ErrorStringMsg("%s: the job system is not running", caller);
    return s_MainQueue;
}
} // namespace

void JobSystemCreate()
{
    JobSystemCreateWithWorkers(JobSystemWorkerCountFor(GetProcessorCount()));
}

void JobSystemCreateWithWorkers(int workerCount)
{
    if (s_MainQueue != nullptr)
    {
        ErrorStringMsg("JobSystemCreate: the job system already exists");
        return;
    }
    workerCount = std::clamp(workerCount, 1, kJobMaxWorkerThreads);
    CreateFreeLists();
    s_MainQueue = NEW_WITH_LABEL(JobQueue, kMemThread)(workerCount, kJobWorkerTempAllocatorSize,
                                                       kJobNoProcessorAffinity, JobQueueFlags::kNone,
                                                       kJobSystemQueueName, kJobSystemThreadName);
    s_BackgroundWorker = NEW_WITH_LABEL(BackgroundWorker, kMemThread)();
    s_BatchDispatcher = NEW_WITH_LABEL(JobBatchDispatcher, kMemJobScheduler)();
    JobBatchDispatcherInit(*s_BatchDispatcher, JobBatchFlags::kNone, kJobBatchNeverAutoSubmit, s_MainQueue);
}

void JobSystemStop()
{
    if (s_BatchDispatcher != nullptr)
        JobBatchDispatcherKick(*s_BatchDispatcher);
    if (s_MainQueue != nullptr)
        s_MainQueue->Shutdown(JobQueueQuitMode::kStopNow);
    if (s_BackgroundWorker != nullptr)
        s_BackgroundWorker->Stop();
}

void JobSystemDestroy()
{
    if (s_MainQueue == nullptr)
        return;
    if (s_BatchDispatcher != nullptr)
    {
        JobBatchDispatcherTeardown(*s_BatchDispatcher);
        DeleteWithLabel(s_BatchDispatcher, kMemJobScheduler);
        s_BatchDispatcher = nullptr;
    }
    if (s_BackgroundWorker != nullptr)
    {
        DeleteWithLabel(s_BackgroundWorker, kMemThread);
        s_BackgroundWorker = nullptr;
    }
    DeleteWithLabel(s_MainQueue, kMemThread);
    s_MainQueue = nullptr;
    // Freed only here, once no queue can touch them any more.
    DestroyFreeLists();
}

JobQueue* GetJobQueue()
{
    return s_MainQueue;
}

BackgroundWorker* GetBackgroundJobQueue()
{
    return s_BackgroundWorker;
}

JobBatchDispatcher* GetJobBatchDispatcher()
{
    return s_BatchDispatcher;
}

bool JobFenceIsDone(const JobFence& fence)
{
    return FenceIsDone(fence);
}

void WaitForJobFence(const JobFence& fence)
{
    if (fence.group != nullptr && s_MainQueue != nullptr)
        s_MainQueue->WaitForFence(fence);
}

void SyncFence(JobFence& fence)
{
    WaitForJobFence(fence);
    JobFenceClear(fence);
}

void SyncFences(JobFence* fences, size_t count)
{
    if (count == 0 || s_MainQueue == nullptr)
        return;
    JobFence combined = s_MainQueue->CombineDependencies(fences, count);
    SyncFence(combined);
}

JobFence CombineJobDependencies(const JobFence* fences, size_t count)
{
    return s_MainQueue != nullptr ? s_MainQueue->CombineDependencies(fences, count) : JobFence();
}

void ScheduleJobWithFence(JobFence& fence, JobFunc function, void* userData, JobScheduleFlags flags)
{
    SyncFence(fence);
    if (JobQueue* queue = MainQueueOrError(__func__))
        fence = queue->ScheduleJob(function, userData, JobFence(), flags);
}

JobFence ScheduleJobAndReturnFence(JobFunc function, void* userData, JobScheduleFlags flags)
{
    JobQueue* queue = MainQueueOrError(__func__);
    return queue != nullptr ? queue->ScheduleJob(function, userData, JobFence(), flags) : JobFence();
}

void ScheduleJobWithFenceAndDependency(JobFence& fence, JobFunc function, void* userData, JobFence dependency,
                                       JobScheduleFlags flags)
{
    SyncFence(fence);
    if (JobQueue* queue = MainQueueOrError(__func__))
        fence = queue->ScheduleJob(function, userData, dependency, flags);
}

void ScheduleMultipleJobs(JobFence& fence, const JobFuncAndData* jobs, size_t count, JobFence dependency,
                          JobScheduleFlags flags)
{
    SyncFence(fence);
    if (JobQueue* queue = MainQueueOrError(__func__))
        fence = queue->ScheduleMultiple(jobs, count, dependency, flags);
}

void ScheduleJobForEach(JobFence& fence, JobForEachFunc function, void* userData, unsigned count,
                        JobFunc completion, JobScheduleFlags flags)
{
    SyncFence(fence);
    if (JobQueue* queue = MainQueueOrError(__func__))
        fence = queue->ScheduleForEach(function, userData, count, completion, JobFence(), flags);
}

void ScheduleJobForEachWithDependency(JobFence& fence, JobForEachFunc function, void* userData,
                                      unsigned count, JobFunc completion, JobFence dependency,
                                      JobScheduleFlags flags)
{
    SyncFence(fence);
    if (JobQueue* queue = MainQueueOrError(__func__))
        fence = queue->ScheduleForEach(function, userData, count, completion, dependency, flags);
}

int JobQueueGetThreadCount()
{
    return s_MainQueue != nullptr ? s_MainQueue->GetWorkerCount() : 0;
}

bool JobQueueExecuteOne()
{
    return s_MainQueue != nullptr && s_MainQueue->ExecuteOne();
}
