#include "Runtime/Jobs/JobQueue.h"

#include <algorithm>
#include <new>

#include "PlatformDependent/iPhonePlayer/ProcessorCount.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Jobs/BackgroundWorker.h"
#include "Runtime/Jobs/JobBatchDispatcher.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/AtomicQueue.h"
#include "Runtime/Threads/AtomicStack.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/BootConfig.h"
#include "Runtime/Utilities/BootValues.h"

namespace
{
constexpr uint32_t kJobIndexMask = 0x1FFFFFFFu;
constexpr uint32_t kJobCallWithIndex = 1u << 29;
constexpr uint32_t kJobInGroup = 1u << 30;
constexpr uint32_t kJobOwnDependency = 1u << 31;
constexpr uint32_t kGroupHoldBit = 1u << 31;
} // namespace

// A job record; the AtomicNode base carries the chain link used by the ready
// stack and free list.
struct JobInfo : AtomicNode
{
    void* function;
    void* userData;
    uint32_t index;
    JobGroup* group;

    JobInfo* NextJob() const { return static_cast<JobInfo*>(Next()); }
};

struct alignas(16) JobGroup
{
    AtomicTaggedPointer head; // own chain before dispatch, waiters after; counter = tag
    std::atomic<uint32_t> remaining{0};
    JobInfo* lastJob = nullptr;
    JobFunc completion = nullptr;
    void* completionData = nullptr;
    AtomicNode* node = nullptr;
    JobFence* dependencies = nullptr;
    JobFence dependency;
    size_t dependencyCount = 0;
};

namespace
{
AtomicStack* s_GroupFreeList = nullptr;
AtomicStack* s_JobFreeList = nullptr;
JobQueue* s_MainQueue = nullptr;
BackgroundWorker* s_BackgroundWorker = nullptr;
JobBatchDispatcher* s_BatchDispatcher = nullptr;
thread_local Semaphore t_WaitSemaphore;

// Marks a waiter record: a sleeping thread, user data = its semaphore. Never
// called.
void SignalWaiter(void*) {}

void YieldProcessor()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

void DoNothing(void*, unsigned) {}

// Per-thread caches of free job records in front of the global job free list, so that the threads
// finishing jobs do not all push onto the same stack head. Groups go straight back to their list: a
// completed group is reusable by any thread at once. A cache goes back to the global list in one
// push when it is full and when its thread exits; JobSystemDestroy empties every registered cache
// before it frees the list. Only the owning thread touches its cache while the job system runs;
// the registry lock orders registration, thread exit and JobSystemDestroy (which no other thread
// may overlap with job-system calls).
constexpr size_t kJobFreeCacheCapacity = 64;

struct FreeNodeCache
{
    AtomicNode* first = nullptr;
    AtomicNode* last = nullptr;
    size_t count = 0;
};

struct ThreadFreeCaches
{
    FreeNodeCache jobs;
    bool registered = false;
    ThreadFreeCaches* previous = nullptr;
    ThreadFreeCaches* next = nullptr;

    ThreadFreeCaches() = default;
    ThreadFreeCaches(const ThreadFreeCaches&) = delete;
    ThreadFreeCaches& operator=(const ThreadFreeCaches&) = delete;
    ~ThreadFreeCaches();
};

Mutex s_FreeCacheRegistryLock;
ThreadFreeCaches* s_FreeCacheRegistry = nullptr;
thread_local ThreadFreeCaches t_FreeCaches;

void FlushCache(FreeNodeCache& cache, AtomicStack* global)
{
    if (cache.first != nullptr)
        AtomicStackPushAll(global, cache.first, cache.last);
    cache = FreeNodeCache();
}

// Under the registry lock: returns the caches to the global lists and unlinks them.
void ReleaseCachesLocked(ThreadFreeCaches& caches)
{
    FlushCache(caches.jobs, s_JobFreeList);
    if (caches.previous != nullptr)
        caches.previous->next = caches.next;
    else
        s_FreeCacheRegistry = caches.next;
    if (caches.next != nullptr)
        caches.next->previous = caches.previous;
    caches.previous = nullptr;
    caches.next = nullptr;
    caches.registered = false;
}

ThreadFreeCaches::~ThreadFreeCaches()
{
    Mutex::AutoLock lock(s_FreeCacheRegistryLock);
    if (registered)
        ReleaseCachesLocked(*this);
}

// Every cache is returned before the global lists are freed.
void ReleaseAllCaches()
{
    Mutex::AutoLock lock(s_FreeCacheRegistryLock);
    while (s_FreeCacheRegistry != nullptr)
        ReleaseCachesLocked(*s_FreeCacheRegistry);
}

ThreadFreeCaches& CachesForPut()
{
    ThreadFreeCaches& caches = t_FreeCaches;
    if (!caches.registered)
    {
        Mutex::AutoLock lock(s_FreeCacheRegistryLock);
        caches.next = s_FreeCacheRegistry;
        if (s_FreeCacheRegistry != nullptr)
            s_FreeCacheRegistry->previous = &caches;
        s_FreeCacheRegistry = &caches;
        caches.registered = true;
    }
    return caches;
}

AtomicNode* TakeFreeNode(FreeNodeCache& cache, AtomicStack* global)
{
    AtomicNode* node = cache.first;
    if (node == nullptr)
        return AtomicStackPop(global);
    cache.first = node->Next();
    if (cache.first == nullptr)
        cache.last = nullptr;
    --cache.count;
    return node;
}

void PutFreeNode(FreeNodeCache& cache, AtomicStack* global, AtomicNode* node)
{
    if (cache.count == kJobFreeCacheCapacity)
        FlushCache(cache, global);
    node->SetNext(cache.first);
    if (cache.first == nullptr)
        cache.last = node;
    cache.first = node;
    ++cache.count;
}

JobInfo* AllocateJob()
{
    AtomicNode* node = TakeFreeNode(t_FreeCaches.jobs, s_JobFreeList);
    if (node != nullptr)
        return static_cast<JobInfo*>(node);
    return NEW_WITH_LABEL(JobInfo, kMemThread)();
}

void FreeJob(JobInfo* job)
{
    PutFreeNode(CachesForPut().jobs, s_JobFreeList, job);
}

AtomicTaggedPointer LoadHead(JobGroup* group)
{
    return AtomicTagged::Load(&group->head);
}

AtomicTaggedPointer ExchangeHead(JobGroup* group, AtomicTaggedPointer desired)
{
    AtomicTaggedPointer seen = LoadHead(group);
    while (!AtomicTagged::CompareAndSwap(&group->head, seen, desired))
    {
    }
    return seen;
}

void RecycleGroup(JobGroup* group)
{
    if (group->dependencies != nullptr)
        FREE_WITH_LABEL(kMemTempJobAlloc, group->dependencies);
    group->dependencies = nullptr;
    group->dependencyCount = 0;
    AtomicStackPush(s_GroupFreeList, group->node);
}

bool FenceIsDone(const JobFence& fence)
{
    if (fence.group == nullptr)
        return true;
    const uint64_t tag = LoadHead(fence.group).counter;
    return tag != fence.tag - kJobTagSubmittedOffset && tag != fence.tag - kJobTagRunningOffset;
}

size_t GroupJobCount(const JobGroup* group)
{
    size_t count = group->remaining.load() & ~kGroupHoldBit;
    return group->completion != nullptr && count > 0 ? count - 1 : count;
}
} // namespace

int JobSystemWorkerCountFor(int processors)
{
    return std::clamp(processors - 1, 1, kJobMaxWorkerThreads);
}

int JobSystemReadIdleLoops()
{
    return BootConfigIntOption(GetBootConfigData(), kJobIdleLoopsBootOption, kJobDefaultIdleLoops)();
}

JobQueue::JobQueue(int workerCount, size_t tempAllocatorSize, int firstProcessor, JobQueueFlags,
                   const char* queueName, const char* threadName)
    : m_WorkerCount(std::max(workerCount, 0)), m_QueueName(queueName), m_ThreadName(threadName),
      m_Semaphore(std::max(workerCount, 1))
{
    m_ReadyStack = AtomicStackCreate();
    m_SubmissionQueue = AtomicQueueCreate(kMemThread);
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
        ThreadRun(m_Workers[i], &JobQueue::WorkerLoop, this, 0, mask);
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
    SemaphoreCounterRelease(m_Semaphore, m_WorkerCount);
    // Every worker checks the quit mode before it could block again, so one count
    // each suffices.
    for (int i = 0; i < m_WorkerCount; ++i)
        ThreadWaitForExit(m_Workers[i], true);
    if (m_Workers != nullptr)
    {
        for (int i = 0; i < m_WorkerCount; ++i)
            m_Workers[i].~Thread();
        FREE_WITH_LABEL(kMemThread, m_Workers);
    }
    m_Workers = nullptr;
    // Jobs never started (stop now) are abandoned: keep their records for reuse.
    while (AtomicNode* node = AtomicStackPop(m_ReadyStack))
        FreeJob(static_cast<JobInfo*>(node));
    DrainSubmissionQueue();
    RecycleGroup(m_DefaultFence.group);
    AtomicQueueDestroy(m_SubmissionQueue, kMemThread);
    AtomicStackDestroy(m_ReadyStack);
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
                m_PendingJobs.fetch_sub(1);
                FreeJob(job);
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

void JobQueue::SetWorkerPriority(ThreadPriority priority)
{
    for (int i = 0; i < m_WorkerCount && m_Workers != nullptr; ++i)
        ThreadSetPriority(m_Workers[i], priority);
}

JobGroup* JobQueue::CreateGroup(size_t jobCount, JobFence dependency)
{
    AtomicNode* node = AtomicStackPop(s_GroupFreeList);
    JobGroup* group;
    if (node == nullptr)
    {
        node = static_cast<AtomicNode*>(MALLOC_WITH_LABEL(kMemThread, sizeof(AtomicNode)));
        group = NEW_WITH_LABEL(JobGroup, kMemThread)();
        group->head = AtomicTaggedPointer{nullptr, 0};
    }
    else
        group = static_cast<JobGroup*>(node->Data(0));
    node->SetData(0, group);
    node->SetNext(nullptr);
    group->node = node;

    JobInfo* first = nullptr;
    JobInfo* last = nullptr;
    for (size_t i = 0; i < jobCount; ++i)
    {
        JobInfo* job = AllocateJob();
        job->group = group;
        job->index = 0;
        job->SetNext(nullptr);
        if (last == nullptr)
            first = job;
        else
            last->SetNext(job);
        last = job;
    }
    ExchangeHead(group, AtomicTaggedPointer{first, LoadHead(group).counter});
    group->lastJob = last;
    group->remaining.store(static_cast<uint32_t>(jobCount));
    group->completion = nullptr;
    group->completionData = nullptr;
    group->dependency = dependency;
    if (group->dependencies != nullptr)
        FREE_WITH_LABEL(kMemTempJobAlloc, group->dependencies);
    group->dependencies = nullptr;
    group->dependencyCount = 0;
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

void JobQueue::ReleaseWorkers(size_t count)
{
    const size_t n = std::min(count, static_cast<size_t>(m_WorkerCount));
    if (n > 0)
        SemaphoreCounterRelease(m_Semaphore, static_cast<int32_t>(n));
}

void JobQueue::PushReady(JobInfo* first, JobInfo* last, size_t)
{
    if (first != nullptr)
        AtomicStackPushAll(m_ReadyStack, first, last);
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
    m_PendingJobs.fetch_add(static_cast<int32_t>(jobs));
    if (HasFlag(flags, JobScheduleFlags::kSubmitImmediate))
    {
        ExchangeHead(group, AtomicTaggedPointer{nullptr, head.counter + kJobTagRunningOffset});
        JobInfo* first = static_cast<JobInfo*>(head.node);
        if (IsRealDependency(group->dependency))
            PlaceBehind(first, group->lastJob, jobs, group->dependency);
        else
            PushReady(first, group->lastJob, jobs);
    }
    else
    {
        group->remaining.fetch_or(kGroupHoldBit);
        AtomicQueueEnqueue(m_SubmissionQueue, group->node);
    }
    ReleaseWorkers(jobs);
    return fence;
}

void JobQueue::PlaceBehind(JobInfo* first, JobInfo* last, size_t count, JobFence dependency)
{
    for (;;)
    {
        JobGroup* d = dependency.group;
        if (!IsRealDependency(dependency))
            return PushReady(first, last, count);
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
        return PushReady(first, last, count);
    }
}

bool JobQueue::ExecuteJob(JobInfo* job, int32_t decrement)
{
    m_PendingJobs.fetch_sub(1);
    JobGroup* group = job->group;
    const uint64_t completionTag = LoadHead(group).counter + 1;
    const JobFence& dependency = (job->index & kJobOwnDependency) != 0
                                     ? group->dependencies[job->index & kJobIndexMask]
                                     : group->dependency;
    if (IsRealDependency(dependency) && !FenceIsDone(dependency))
        WaitImpl(dependency, false);

    if ((job->index & kJobCallWithIndex) != 0)
        reinterpret_cast<JobForEachFunc>(job->function)(job->userData, job->index & kJobIndexMask);
    else
        reinterpret_cast<JobFunc>(job->function)(job->userData);

    // Read before the decrement: once it is done another thread may recycle the group.
    const JobFunc completion = group->completion;
    uint32_t r =
        group->remaining.fetch_sub(static_cast<uint32_t>(decrement)) - static_cast<uint32_t>(decrement);
    if (completion != nullptr && (r & ~kGroupHoldBit) == 1)
    {
        completion(group->completionData);
        r = group->remaining.fetch_sub(1) - 1;
    }
    else if ((r & ~kGroupHoldBit) != 0)
    {
        FreeJob(job);
        return false;
    }

    AtomicTaggedPointer waiters = ExchangeHead(group, AtomicTaggedPointer{nullptr, completionTag});
    JobInfo* first = nullptr;
    JobInfo* last = nullptr;
    size_t count = 0;
    for (JobInfo* w = static_cast<JobInfo*>(waiters.node); w != nullptr;)
    {
        JobInfo* next = w->NextJob();
        if (w->function == reinterpret_cast<void*>(&SignalWaiter))
        {
            Semaphore* semaphore = static_cast<Semaphore*>(w->userData);
            FreeJob(w);
            semaphore->Signal();
        }
        else
        {
            w->SetNext(first);
            if (first == nullptr)
                last = w;
            first = w;
            ++count;
        }
        w = next;
    }
    PushReady(first, last, count);
    ReleaseWorkers(count);
    if (r == 0)
        RecycleGroup(group);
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
                PushReady(rest, group->lastJob, 0);
            holdConsumed = holdsQueue;
            finished = ExecuteJob(first, holdsQueue ? static_cast<int32_t>(1u + kGroupHoldBit) : 1);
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
    // Dequeuing hands back another node carrying the payload: re-link it to its
    // group.
    JobGroup* group = static_cast<JobGroup*>(node->Data(0));
    group->node = node;
    node->SetNext(nullptr);
    DispatchFromQueue(group, true);
    return true;
}

bool JobQueue::ExecuteOne()
{
    AtomicNode* node = AtomicStackPop(m_ReadyStack);
    if (node != nullptr)
    {
        ExecuteJob(static_cast<JobInfo*>(node), 1);
        return true;
    }
    return TakeQueuedGroup();
}

void JobQueue::WaitImpl(JobFence fence, bool mayBlock)
{
    if (fence.group == nullptr)
        return;
    JobGroup* group = fence.group;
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
        AtomicNode* node = AtomicStackPop(m_ReadyStack);
        if (node != nullptr)
        {
            ExecuteJob(static_cast<JobInfo*>(node), 1);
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

void JobQueue::WaitForWorkSignal()
{
    // Only a unit that is there now can be taken without blocking; a racing worker may still take
    // it first, and then the wait below blocks as it would have anyway.
    for (int i = 0; i < kJobIdleSpinPolls && m_Semaphore.GetCount() <= 0; ++i)
    {
        if (m_QuitMode.load(std::memory_order_relaxed) != JobQueueQuitMode::kRunning)
            break;
        YieldProcessor();
    }
    SemaphoreCounterWait(m_Semaphore);
}

void* JobQueue::WorkerLoop(void* userData)
{
    JobQueue* queue = static_cast<JobQueue*>(userData);
    const int idleLoops = JobSystemReadIdleLoops();
    queue->m_AwakeWorkers.fetch_add(1);
    int idle = 0;
    while (queue->m_QuitMode.load() != JobQueueQuitMode::kStopNow)
    {
        if (queue->ExecuteOne())
        {
            idle = 0;
            continue;
        }
        if (queue->m_QuitMode.load() == JobQueueQuitMode::kStopWhenDrained)
            break;
        if (idle >= idleLoops || queue->m_PendingJobs.load() < queue->m_AwakeWorkers.load())
        {
            queue->m_AwakeWorkers.fetch_sub(1);
            queue->WaitForWorkSignal();
            queue->m_AwakeWorkers.fetch_add(1);
            idle = 0;
        }
        else
        {
            ThreadSleep(0);
            ++idle;
        }
    }
    queue->m_AwakeWorkers.fetch_sub(1);
    return nullptr;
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
    return SubmitGroup(BuildJobGroup(function, userData, dependency, flags), flags);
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
    m_PendingJobs.fetch_add(static_cast<int32_t>(GroupJobCount(group)));
    group->remaining.fetch_or(kGroupHoldBit);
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
    size_t total = 0;
    for (AtomicNode* node = first->node; node != nullptr; node = node->Next())
    {
        total += GroupJobCount(static_cast<JobGroup*>(node->Data(0)));
        if (node == last->node)
            break;
    }
    AtomicQueueEnqueueAll(m_SubmissionQueue, first->node, last->node);
    ReleaseWorkers(total);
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
    m_PendingJobs.fetch_add(static_cast<int32_t>(count));
    ExchangeHead(group, AtomicTaggedPointer{nullptr, head.counter + kJobTagRunningOffset});
    JobInfo* job = static_cast<JobInfo*>(head.node);
    for (size_t k = 0; k < count; ++k)
    {
        JobInfo* next = job->NextJob();
        job->SetNext(nullptr);
        PlaceBehind(job, job, 1, fences[k]);
        job = next;
    }
    ReleaseWorkers(count);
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
    if (s_MainQueue != nullptr)
    {
        ErrorStringMsg("JobSystemCreate: the job system already exists");
        return;
    }
    s_GroupFreeList = AtomicStackCreate();
    s_JobFreeList = AtomicStackCreate();
    s_MainQueue = NEW_WITH_LABEL(JobQueue, kMemThread)(
        JobSystemWorkerCountFor(GetProcessorCount()), kJobWorkerTempAllocatorSize, kJobNoProcessorAffinity,
        JobQueueFlags::kNone, kJobSystemQueueName, kJobSystemThreadName);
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
    ReleaseAllCaches();
    while (AtomicNode* node = AtomicStackPop(s_GroupFreeList))
    {
        JobGroup* group = static_cast<JobGroup*>(node->Data(0));
        if (group->dependencies != nullptr)
            FREE_WITH_LABEL(kMemTempJobAlloc, group->dependencies);
        DeleteWithLabel(group, kMemThread);
        FREE_WITH_LABEL(kMemThread, node);
    }
    while (AtomicNode* node = AtomicStackPop(s_JobFreeList))
        DeleteWithLabel(static_cast<JobInfo*>(node), kMemThread);
    AtomicStackDestroy(s_GroupFreeList);
    AtomicStackDestroy(s_JobFreeList);
    s_GroupFreeList = nullptr;
    s_JobFreeList = nullptr;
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
