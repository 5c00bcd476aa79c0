#include "Runtime/Jobs/JobQueue.h"

#include <algorithm>
#include <new>
#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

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
    // The job of a group of one job: taken and recycled with the group, so scheduling a single
    // job takes one free record instead of two. Never put on the job free list.
    JobInfo inlineJob{};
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

// Per-thread caches of free job records and groups in front of the global free lists, so that the
// threads finishing jobs do not all push onto the same stack head, and a thread that schedules
// takes its records and groups from the global lists a chain at a time. Groups are cached by the
// thread that finishes them too (a few): a thread that waits for the jobs it scheduled reuses its
// own at once, and a worker hands its cache back whenever it runs out of its own work, so the
// threads that schedule find them on the global list in chains. A cache goes back to the global list in one
// push when it is full and when its thread exits; JobSystemDestroy empties every registered cache before it
// frees the list. Only the owning thread touches its cache while the job system runs; the registry lock
// orders registration, thread exit and JobSystemDestroy (which no other thread may overlap with job-system
// calls).
constexpr size_t kJobFreeCacheCapacity = 64;
// Smaller for groups: a worker that finishes groups hands them back to the scheduling threads
// sooner, so these reuse them rather than allocate new ones.
constexpr size_t kJobFreeGroupCacheCapacity = 16;

struct FreeNodeCache
{
    AtomicNode* first = nullptr;
    AtomicNode* last = nullptr;
    size_t count = 0;
    // Records taken from the global list in one exchange, used before the list is asked again
    // (see TakeFreeNode); uncounted, returned with the cache.
    AtomicNode* reserve = nullptr;
};

struct ThreadFreeCaches
{
    FreeNodeCache jobs;
    FreeNodeCache groups;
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

// Returns the counted part of the cache; the reserve stays with the thread.
void FlushCache(FreeNodeCache& cache, AtomicStack* global)
{
    if (cache.first != nullptr)
        AtomicStackPushAll(global, cache.first, cache.last);
    cache.first = nullptr;
    cache.last = nullptr;
    cache.count = 0;
}

void ReturnCache(FreeNodeCache& cache, AtomicStack* global)
{
    FlushCache(cache, global);
    if (cache.reserve != nullptr)
    {
        AtomicNode* last = cache.reserve;
        while (last->Next() != nullptr)
            last = last->Next();
        AtomicStackPushAll(global, cache.reserve, last);
    }
    cache.reserve = nullptr;
}

// Under the registry lock: returns the caches to the global lists and unlinks them.
void ReleaseCachesLocked(ThreadFreeCaches& caches)
{
    ReturnCache(caches.jobs, s_JobFreeList);
    ReturnCache(caches.groups, s_GroupFreeList);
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

// An empty cache takes from its reserve: the whole global list taken in one exchange (the records
// freed by other threads meanwhile), so a thread that schedules more than it runs pays one shared
// operation per refill rather than one per record. The reserve is used as it is, without a walk.
AtomicNode* TakeFreeNode(FreeNodeCache& cache, AtomicStack* global)
{
    AtomicNode* node = cache.first;
    if (node != nullptr)
    {
        cache.first = node->Next();
        if (cache.first == nullptr)
            cache.last = nullptr;
        --cache.count;
        return node;
    }
    if (cache.reserve == nullptr)
        cache.reserve = AtomicStackPopAll(global);
    node = cache.reserve;
    if (node != nullptr)
    {
        cache.reserve = node->Next();
        // Records in the reserve were last written on other processors: start the next one's
        // fetch now rather than at its use.
        if (cache.reserve != nullptr)
            __builtin_prefetch(cache.reserve, 1);
    }
    return node;
}

void PutFreeNode(FreeNodeCache& cache, AtomicStack* global, AtomicNode* node,
                 size_t capacity = kJobFreeCacheCapacity)
{
    if (cache.count >= capacity)
        FlushCache(cache, global);
    node->SetNext(cache.first);
    if (cache.first == nullptr)
        cache.last = node;
    cache.first = node;
    ++cache.count;
}

JobInfo* AllocateJob()
{
    // Registered before it can hold records, so JobSystemDestroy finds them.
    AtomicNode* node = TakeFreeNode(CachesForPut().jobs, s_JobFreeList);
    if (node != nullptr)
        return static_cast<JobInfo*>(node);
    return NEW_WITH_LABEL(JobInfo, kMemThread)();
}

void FreeJob(JobInfo* job)
{
    PutFreeNode(CachesForPut().jobs, s_JobFreeList, job);
}

bool IsInlineJob(const JobInfo* job, const JobGroup* group)
{
    return job == &group->inlineJob;
}

// A job of a group that is not complete: its record goes back to the free list unless it is the
// group's own.
void ReleaseGroupJob(JobInfo* job)
{
    if (!IsInlineJob(job, job->group))
        FreeJob(job);
}

AtomicTaggedPointer LoadHead(JobGroup* group)
{
    return AtomicTagged::Load(&group->head);
}

// Sets the head of a group no other thread can change: one just taken from a free list, or one
// built and not yet submitted, whose fence nobody holds. Holders of stale fences of its earlier
// generations may still read the head or try a compare-and-swap on it; the counter they expect is
// older than this one (counters only grow), so they see their fence done and their swaps fail.
// Two plain stores are then enough; the submission publishes them.
void StoreHeadUnshared(JobGroup* group, AtomicTaggedPointer desired)
{
    __atomic_store_n(&group->head.node, desired.node, __ATOMIC_RELEASE);
    __atomic_store_n(&group->head.counter, desired.counter, __ATOMIC_RELEASE);
}

// The counter of a group the calling thread alone may change (see StoreHeadUnshared).
uint64_t UnsharedCounter(const JobGroup* group)
{
    return __atomic_load_n(&group->head.counter, __ATOMIC_RELAXED);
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
    // Kept in the thread's cache (no shared write per group); the cache goes back to the global
    // list a chain at a time, where the scheduling threads take it in one exchange.
    PutFreeNode(CachesForPut().groups, s_GroupFreeList, group->node, kJobFreeGroupCacheCapacity);
}

// Moves a finished group to its completion tag and takes its waiters: a thread sleeping on the
// group is woken (its record recycled), every continuation job goes to continuation(job).
template <typename Continuation>
void CompleteGroup(JobGroup* group, uint64_t completionTag, const Continuation& continuation)
{
    const AtomicTaggedPointer waiters = ExchangeHead(group, AtomicTaggedPointer{nullptr, completionTag});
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
            continuation(w);
        w = next;
    }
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

// A ready queue owned by one thread (a worker, or the main thread): the owner pushes and takes at
// the bottom, any thread steals at the top. Every access to the indices is sequentially consistent,
// which gives the ordering between the owner's take and a thief's steal of the last job without
// separate fences. A full queue refuses the push and the caller falls back to the shared stack, so
// the slots never move.
constexpr int64_t kJobLocalQueueCapacity = 1024;
// Spin-wait hints between two looks of an idle worker at the ready queues.
constexpr int kJobIdlePollStride = 128;
// JobQueue::m_StackMoves: a move adds kStackMoveStarted as it takes a chain off the shared stack
// and kStackMoveArrived once the chain is in its ready queue (one under way less, one more done).
constexpr uint64_t kStackMovesUnderWay = 0xFFFFFFFFu;
constexpr uint64_t kStackMoveStarted = 1;
constexpr uint64_t kStackMoveArrived = (uint64_t(1) << 32) - 1;
static_assert((kJobLocalQueueCapacity & (kJobLocalQueueCapacity - 1)) == 0, "a power of two");

struct alignas(kJobCacheLineSize) JobWorkerQueue
{
    alignas(kJobCacheLineSize) std::atomic<int64_t> top{0};
    alignas(kJobCacheLineSize) std::atomic<int64_t> bottom{0};
    std::atomic<JobInfo*> slots[kJobLocalQueueCapacity] = {};
    // Set before the owning worker starts; read only by it.
    alignas(kJobCacheLineSize) JobQueue* queue = nullptr;
    int index = -1;
    // The main thread's queue belongs to the first main thread that uses it (the main thread may be
    // re-recorded at start-up; a queue never gets two owners).
    std::atomic<const void*> owner{nullptr};
    // The owner's share of the queue's pending jobs: written by the owner only, read by anyone.
    alignas(kJobCacheLineSize) std::atomic<int64_t> pending{0};
    // The owner's last look at top, on a line of the owner's. Top only grows, so the queue holds
    // at most bottom - topSeen jobs: a push reads the line the thieves write only when that bound
    // says full, and a take only when the bound says the queue may hold a job.
    int64_t topSeen = 0;
    // The owner's copy of bottom (only the owner writes bottom): its pushes and takes read this
    // line of its own, never the line the thieves read.
    int64_t bottomOwn = 0;

    // Owner only. Pushes the chain from first (to last, or to a null link when last is null) as
    // far as it fits, publishing the lot with one store; returns the first job left out, or null.
    JobInfo* PushChain(JobInfo* first, JobInfo* last)
    {
        int64_t b = bottomOwn;
        while (first != nullptr)
        {
            if (b - topSeen >= kJobLocalQueueCapacity)
            {
                topSeen = top.load(std::memory_order_acquire);
                if (b - topSeen >= kJobLocalQueueCapacity)
                    break;
            }
            slots[b & (kJobLocalQueueCapacity - 1)].store(first, std::memory_order_relaxed);
            ++b;
            first = first == last ? nullptr : first->NextJob();
        }
        if (b != bottomOwn)
        {
            bottomOwn = b;
            bottom.store(b, std::memory_order_seq_cst);
        }
        return first;
    }

    // Owner only.
    bool Push(JobInfo* job) { return PushChain(job, job) == nullptr; }

    // Owner only: the most recently pushed job, or null.
    JobInfo* Take()
    {
        // The owner's bottom is exact and the top only grows: an empty look needs no write.
        const int64_t b = bottomOwn - 1;
        if (b < topSeen)
            return nullptr;
        topSeen = top.load(std::memory_order_relaxed);
        if (b < topSeen)
            return nullptr;
        bottom.store(b, std::memory_order_seq_cst);
        int64_t t = top.load(std::memory_order_seq_cst);
        topSeen = t;
        if (t > b)
        {
            bottom.store(b + 1, std::memory_order_relaxed);
            return nullptr;
        }
        bottomOwn = b;
        JobInfo* job = slots[b & (kJobLocalQueueCapacity - 1)].load(std::memory_order_relaxed);
        if (t == b)
        {
            // The last job: a thief may be taking it at the same moment; one of us wins the top.
            if (!top.compare_exchange_strong(t, t + 1, std::memory_order_seq_cst))
                job = nullptr;
            bottomOwn = b + 1;
            bottom.store(b + 1, std::memory_order_relaxed);
        }
        return job;
    }

    // Any thread: the oldest job, or null when empty or when another thread took it first.
    JobInfo* Steal()
    {
        int64_t t = top.load(std::memory_order_seq_cst);
        const int64_t b = bottom.load(std::memory_order_seq_cst);
        if (t >= b)
            return nullptr;
        JobInfo* job = slots[t & (kJobLocalQueueCapacity - 1)].load(std::memory_order_relaxed);
        if (!top.compare_exchange_strong(t, t + 1, std::memory_order_seq_cst))
            return nullptr;
        return job;
    }

    bool IsEmpty() const
    {
        return top.load(std::memory_order_seq_cst) >= bottom.load(std::memory_order_seq_cst);
    }
};

namespace
{
// The queue whose worker the calling thread is, and that worker's index.
thread_local JobQueue* t_WorkerQueue = nullptr;
thread_local int t_WorkerIndex = -1;
thread_local uint32_t t_StealSeed = 0;
// Its address names the calling thread.
thread_local char t_ThreadToken = 0;
// The queue whose main-thread ready queue the calling thread owns, remembered after the first
// look (the owner of that queue never changes).
thread_local const JobQueue* t_OwnedMainSlotQueue = nullptr;
thread_local uint64_t t_OwnedMainSlotSerial = 0;
std::atomic<uint64_t> s_NextQueueSerial{1};
// Job functions (and completions) the calling thread is inside of: a waiting job runs others
// nested in its own frame.
thread_local int t_JobDepth = 0;
// A worker's next job: one it released as it finished a group, run before anything else.
thread_local JobInfo* t_NextJob = nullptr;
// Jobs taken from other threads in a row that ran for less than kJobShortJobTicks (see
// StealBackOff), capped at kJobMaxStealBackOffSteps.
thread_local int t_ShortSteals = 0;

struct JobBodyScope
{
    JobBodyScope() { ++t_JobDepth; }
    ~JobBodyScope() { --t_JobDepth; }
    JobBodyScope(const JobBodyScope&) = delete;
    JobBodyScope& operator=(const JobBodyScope&) = delete;
};

// A cheap reading of the processor's cycle counter, or 0 where there is none (no back-off then).
uint64_t ReadCycleCounter()
{
#if defined(__x86_64__) || defined(__i386__)
    return __rdtsc();
#else
    return 0;
#endif
}

// A job taken from another thread costs its transfer: the lines of its queue slot, its record and
// its group move to the taker, and the owner's next push onto that queue waits to get them back.
// A job that runs for less than that is done sooner by its owner, whose lines are at hand: a
// worker that keeps taking such jobs waits before it looks at the other queues again, twice as
// long after each (kJobStealBackOffPolls spin-wait hints at first), until it takes one that runs
// longer. Only the uncounted look between two jobs waits: a searcher counted by a submission
// looks without delay, and the idle loops before sleeping are unchanged.
constexpr uint64_t kJobShortJobTicks = 4000;
constexpr int kJobStealBackOffPolls = 8;
constexpr int kJobMaxStealBackOffSteps = 6;

void StealBackOff()
{
    if (t_ShortSteals == 0)
        return;
    for (int k = kJobStealBackOffPolls << (t_ShortSteals - 1); k > 0; --k)
        YieldProcessor();
}

uint32_t NextStealStart()
{
    // xorshift32; seeded per thread from its own address so that thieves start at different victims.
    uint32_t x = t_StealSeed;
    if (x == 0)
        x = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&t_StealSeed) >> 4) | 1u;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    t_StealSeed = x;
    return x;
}
} // namespace

// Where ready jobs are found, in the order a thread looks: its own ready queue, the shared stack,
// the other threads' ready queues.
struct JobQueueInternals
{
    // The ready queue the calling thread owns in this queue, or -1.
    static int OwnSlot(const JobQueue& queue)
    {
        if (t_WorkerQueue == &queue)
            return t_WorkerIndex;
        // The main thread's last queue, named by its serial too: another queue may take the
        // address of a destroyed one.
        if (t_OwnedMainSlotQueue == &queue && t_OwnedMainSlotSerial == queue.m_Serial)
            return queue.m_WorkerCount;
        if (!IsMainThread())
            return -1;
        std::atomic<const void*>& owner = queue.m_LocalQueues[queue.m_WorkerCount].owner;
        const void* seen = owner.load(std::memory_order_relaxed);
        if (seen != &t_ThreadToken &&
            !(seen == nullptr && owner.compare_exchange_strong(seen, &t_ThreadToken)))
            return -1;
        t_OwnedMainSlotQueue = &queue;
        t_OwnedMainSlotSerial = queue.m_Serial;
        return queue.m_WorkerCount;
    }

    static int SlotCount(const JobQueue& queue) { return queue.m_WorkerCount + 1; }

    // Pending jobs are counted where they are submitted or started: in the calling thread's own
    // share when it has a ready queue (no shared write), else in the queue's shared count.
    static void AddPending(JobQueue& queue, int64_t n) { AddPendingAt(queue, OwnSlot(queue), n); }

    // The same for the caller's own slot, already looked up (OwnSlot).
    static void AddPendingAt(JobQueue& queue, int slot, int64_t n)
    {
        if (slot < 0)
        {
            queue.m_PendingJobs.fetch_add(static_cast<int32_t>(n));
            return;
        }
        std::atomic<int64_t>& own = queue.m_LocalQueues[slot].pending;
        own.store(own.load(std::memory_order_relaxed) + n, std::memory_order_relaxed);
    }

    static int64_t SumPending(const JobQueue& queue)
    {
        int64_t sum = queue.m_PendingJobs.load();
        if (queue.m_LocalQueues != nullptr)
            for (int i = 0; i < SlotCount(queue); ++i)
                sum += queue.m_LocalQueues[i].pending.load(std::memory_order_relaxed);
        return sum;
    }

    static bool StackHasJobs(const JobQueue& queue)
    {
        return __atomic_load_n(&queue.m_ReadyStack->m_Head.node, __ATOMIC_SEQ_CST) != nullptr;
    }

    // Wakes workers for jobs just pushed onto a ready queue or the shared stack (both published
    // with a sequentially consistent write): a sequentially consistent read of the searching count
    // then pairs with a worker's decrement and its last look (which reads those places the same
    // way), so either that look sees the jobs or this read sees the worker gone. Cheaper than the
    // read-modify-write ReleaseWorkers uses for the submission queue, whose link is only released.
    static void WakeForReady(JobQueue& queue, size_t count)
    {
        WakeOthers(queue, WorkersWanted(queue, count));
    }

    // Wakes workers for count jobs that the calling thread leaves to others.
    static void WakeOthers(JobQueue& queue, size_t count)
    {
        count = std::min(count, static_cast<size_t>(queue.m_WorkerCount));
        if (count != 0)
            WakeUpTo(queue, count, queue.m_SearchingWorkers.load(std::memory_order_seq_cst));
    }

    // How many of count new ready jobs the calling thread leaves to others. A worker between two
    // jobs feeds itself one of them: it takes its own queue next. Inside a job (or a job run by a
    // waiting job) it does not: that job may run on, or block on what the new job does, while the
    // other workers sleep.
    static size_t WorkersWanted(const JobQueue& queue, size_t count)
    {
        if (count != 0 && t_WorkerQueue == &queue && t_JobDepth == 0)
            --count;
        return count;
    }

    // Raises the searching count to want, seen last at searching, and wakes sleepers for the
    // difference. A wake-up not used at once stays as a semaphore unit, so a worker on its way to
    // sleep cannot miss it; the units never exceed the count, which never exceeds the worker count.
    static void WakeUpTo(JobQueue& queue, size_t wanted, int32_t searching)
    {
        const int32_t want = static_cast<int32_t>(wanted);
        while (searching < want)
        {
            const int32_t wake = want - searching;
            if (queue.m_SearchingWorkers.compare_exchange_weak(searching, searching + wake,
                                                               std::memory_order_seq_cst))
            {
                queue.m_WakeUps.fetch_add(static_cast<uint64_t>(wake), std::memory_order_relaxed);
                SemaphoreCounterRelease(queue.m_Semaphore, wake);
                return;
            }
        }
    }

    // Pushes a chain (ending at last, or at a null link when last is null) onto the ready queue of
    // slot, and what does not fit onto the shared stack.
    static void PushChain(JobQueue& queue, int slot, JobInfo* first, JobInfo* last)
    {
        if (slot >= 0)
            first = queue.m_LocalQueues[slot].PushChain(first, last);
        if (first == nullptr)
            return;
        if (last == nullptr)
        {
            last = first;
            while (last->NextJob() != nullptr)
                last = last->NextJob();
        }
        AtomicStackPushAll(queue.m_ReadyStack, first, last);
    }

    // A ready job for the calling thread, or null.
    static JobInfo* FindJob(JobQueue& queue, int slot)
    {
        if (slot >= 0)
        {
            if (JobInfo* job = queue.m_LocalQueues[slot].Take())
                return job;
        }
        if (StackHasJobs(queue))
        {
            if (slot < 0)
            {
                AtomicNode* node = AtomicStackPop(queue.m_ReadyStack);
                if (node != nullptr)
                    return static_cast<JobInfo*>(node);
            }
            else
            {
                // Moved into our own queue, where idle threads steal them one by one from us. The
                // move is announced: until the chain is pushed, no look would see it.
                queue.m_StackMoves.fetch_add(kStackMoveStarted, std::memory_order_seq_cst);
                JobInfo* job = static_cast<JobInfo*>(AtomicStackPopAll(queue.m_ReadyStack));
                JobInfo* rest = job != nullptr ? job->NextJob() : nullptr;
                if (rest != nullptr)
                    PushChain(queue, slot, rest, nullptr);
                queue.m_StackMoves.fetch_add(kStackMoveArrived, std::memory_order_seq_cst);
                if (job != nullptr)
                    return job;
            }
        }
        const int slots = SlotCount(queue);
        const int start = static_cast<int>(NextStealStart() % static_cast<uint32_t>(slots));
        for (int i = 0; i < slots; ++i)
        {
            const int victim = (start + i) % slots;
            if (victim == slot)
                continue;
            if (JobInfo* job = queue.m_LocalQueues[victim].Steal())
                return job;
        }
        return nullptr;
    }

    // Whether any ready job or queued group is visible to the calling thread, or may be where no
    // look sees it: a chain on its way from the shared stack into a ready queue. A look that misses
    // such a chain started after the chain left the stack and ended before it arrived, so the move
    // was under way at the first read of m_StackMoves or began before the second.
    static bool WorkMayBeLeft(const JobQueue& queue)
    {
        const uint64_t before = queue.m_StackMoves.load(std::memory_order_seq_cst);
        if ((before & kStackMovesUnderWay) != 0 || AnyWork(queue))
            return true;
        return queue.m_StackMoves.load(std::memory_order_seq_cst) != before;
    }

    // Whether any ready job or queued group is visible to the calling thread.
    static bool AnyWork(const JobQueue& queue)
    {
        if (StackHasJobs(queue) || !AtomicQueueIsEmpty(queue.m_SubmissionQueue))
            return true;
        for (int i = 0; i < SlotCount(queue); ++i)
            if (!queue.m_LocalQueues[i].IsEmpty())
                return true;
        return false;
    }

    // An idle worker's search: looks for a job, polling with the spin-wait hint in between, for
    // idleLoops loops after the first miss, and runs the first job found (true). False when the
    // worker should stop or sleep. The worker is counted in m_SearchingWorkers meanwhile (a woken
    // worker already is: its waker counted it); it leaves the count before its last look, so a
    // submission either is seen by that look or sees the count drop and wakes a sleeper (see
    // ReleaseWorkers).
    static bool Search(JobQueue& queue, int slot, int idleLoops, bool woken)
    {
        if (!woken)
            queue.m_SearchingWorkers.fetch_add(1, std::memory_order_seq_cst);
        bool counted = true;
        for (int idle = 0;; ++idle)
        {
            JobInfo* job = FindJob(queue, slot);
            AtomicNode* queued = job == nullptr ? AtomicQueueDequeue(queue.m_SubmissionQueue) : nullptr;
            if (job != nullptr || queued != nullptr)
            {
                if (counted)
                {
                    // The last searcher to find work hands the search on to a sleeper when work is
                    // left besides what it took. It looks everywhere after leaving the count: a
                    // submission that saw it counted woke nobody, and its jobs may sit in any queue.
                    // Only that look counts: what it saw as it took its job may have been taken by
                    // the other searchers since, and a wake-up for it would find nothing.
                    const int32_t before = queue.m_SearchingWorkers.fetch_sub(1, std::memory_order_seq_cst);
                    counted = false;
                    if (before == 1 && WorkMayBeLeft(queue))
                        WakeUpTo(queue, 1, queue.m_SearchingWorkers.load(std::memory_order_seq_cst));
                }
                if (job != nullptr)
                    RunTakenJob(queue, job, slot);
                else
                {
                    // A queued group is nobody's to run at hand: whoever takes it pays for it.
                    t_ShortSteals = 0;
                    DispatchQueuedNode(queue, queued);
                }
                return true;
            }
            const JobQueueQuitMode quit = queue.m_QuitMode.load();
            if (quit == JobQueueQuitMode::kStopNow)
                break;
            if (quit == JobQueueQuitMode::kStopWhenDrained)
            {
                // Draining: stop at the first look that sees nothing left, lost races included.
                if (!AnyWork(queue))
                    break;
                continue;
            }
            // Out of work (the first look of this search found nothing): the groups this worker
            // finished go back to the threads that schedule. Not sooner: while every look finds
            // work, handing back one group per job made all searchers push onto the one global
            // head per job.
            if (idle == 0)
                FlushCache(CachesForPut().groups, s_GroupFreeList);
            // Every idle worker searches its idle loops before it sleeps: one that slept at once
            // (as when searchers were capped at half the workers) has to be woken with a futex for
            // the next parallel pass, and arrives tens of microseconds after the others.
            if (idle >= idleLoops)
            {
                // A miss while work is still there is a race lost to another thread (a steal, a
                // dequeue, a chain on its way from the shared stack): searched again without leaving
                // the count. Leaving it and joining again would let the last searcher to find a job
                // meanwhile see this work, take the count for empty and wake a sleeper for a job
                // this worker is about to take.
                if (WorkMayBeLeft(queue))
                {
                    for (int k = 0; k < kJobIdlePollStride; ++k)
                        YieldProcessor();
                    continue;
                }
                queue.m_SearchingWorkers.fetch_sub(1, std::memory_order_seq_cst);
                counted = false;
                // The last look, after leaving the count. Work seen now (a submission that saw this
                // worker counted) is searched for again as a counted searcher, never taken
                // uncounted: a submission made while this worker was counted woke nobody, so
                // whoever takes part of its work must be able to hand the rest on (above), which
                // only a counted searcher does.
                if (!WorkMayBeLeft(queue))
                    return false;
                queue.m_SearchingWorkers.fetch_add(1, std::memory_order_seq_cst);
                counted = true;
                continue;
            }
            bool seen = false;
            for (int i = 0; i < kJobIdleSpinPolls && !(seen = ProbeWork(queue, slot));
                 i += kJobIdlePollStride)
                for (int k = 0; k < kJobIdlePollStride; ++k)
                    YieldProcessor();
            // One idle loop ends by giving the processor up once, as a zero-length sleep.
            if (!seen)
                ThreadSleep(0);
        }
        if (counted)
            queue.m_SearchingWorkers.fetch_sub(1, std::memory_order_seq_cst);
        return false;
    }

    // Runs a job taken from another thread's queue (or the shared stack) and keeps count of those
    // that ran too briefly to be worth taking (see StealBackOff).
    static void RunTakenJob(JobQueue& queue, JobInfo* job, int slot)
    {
        const uint64_t start = ReadCycleCounter();
        queue.ExecuteJob(job, 1, slot);
        const bool brief = ReadCycleCounter() - start < kJobShortJobTicks && start != 0;
        t_ShortSteals = brief ? std::min(t_ShortSteals + 1, kJobMaxStealBackOffSteps) : 0;
    }

    // A node just taken from the submission queue. Dequeuing hands back another node carrying the
    // payload: it is re-linked to its group.
    static void DispatchQueuedNode(JobQueue& queue, AtomicNode* node)
    {
        JobGroup* group = static_cast<JobGroup*>(node->Data(0));
        group->node = node;
        node->SetNext(nullptr);
        queue.DispatchFromQueue(group, true);
    }

    // A spinning worker's cheap look between two searches: the shared stack, the submission queue,
    // the main thread's ready queue (where most work starts) and one other queue in turn, so that
    // idle workers do not all read every queue's indices while their owners write them.
    static bool ProbeWork(const JobQueue& queue, int slot)
    {
        if (!AtomicStackIsEmpty(queue.m_ReadyStack) || !AtomicQueueIsEmpty(queue.m_SubmissionQueue) ||
            !queue.m_LocalQueues[queue.m_WorkerCount].IsEmpty())
            return true;
        const int other = static_cast<int>(NextStealStart() % static_cast<uint32_t>(queue.m_WorkerCount + 1));
        return other != slot && !queue.m_LocalQueues[other].IsEmpty();
    }

    // Abandons the ready jobs of every queue (after the workers stopped). A dropped job counts as
    // done for its group, without its function or the group's completion running: a group left
    // with nothing to run completes (its fence reads as done, a thread blocked on it wakes) and is
    // recycled, and the jobs that waited for it are dropped the same way.
    static void DropReadyJobs(JobQueue& queue)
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

    template <typename Collect>
    static void AbandonJob(JobQueue& queue, JobInfo* job, const Collect& collect)
    {
        AddPending(queue, -1);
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
};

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
    : m_WorkerCount(std::max(workerCount, 0)), m_Serial(s_NextQueueSerial.fetch_add(1)),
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
    JobQueueInternals::DropReadyJobs(*this);
    DrainSubmissionQueue();
    RecycleGroup(m_DefaultFence.group);
    AtomicQueueDestroy(m_SubmissionQueue, kMemThread);
    AtomicStackDestroy(m_ReadyStack);
    // The shares of the pending count outlive the ready queues.
    m_PendingJobs.store(static_cast<int32_t>(JobQueueInternals::SumPending(*this)));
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
                JobQueueInternals::AddPending(*this, -1);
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
    return static_cast<int32_t>(JobQueueInternals::SumPending(*this));
}

void JobQueue::SetWorkerPriority(ThreadPriority priority)
{
    for (int i = 0; i < m_WorkerCount && m_Workers != nullptr; ++i)
        ThreadSetPriority(m_Workers[i], priority);
}

namespace
{
// A free group, linked to its node, with its fields not yet set (its head keeps its counter).
JobGroup* TakeGroup()
{
    FreeNodeCache& groups = CachesForPut().groups;
    AtomicNode* node = TakeFreeNode(groups, s_GroupFreeList);
    // Groups in the reserve were last written on the processors that finished them. The next
    // one's node was fetched a take ago: fetch every line of its group, which the next scheduling
    // writes, and the node after it, so these transfers overlap the work in between rather than
    // holding up the store that publishes the next job.
    if (AtomicNode* next = groups.reserve)
    {
        const char* lines = static_cast<const char*>(next->Data(0));
        for (size_t offset = 0; offset < sizeof(JobGroup) + kJobCacheLineSize - 1;
             offset += kJobCacheLineSize)
            __builtin_prefetch(lines + offset, 1);
        if (AtomicNode* after = next->Next())
            __builtin_prefetch(after, 1);
    }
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
    return group;
}

void ResetGroup(JobGroup* group, JobInfo* lastJob, uint32_t remaining, JobFence dependency)
{
    group->lastJob = lastJob;
    // Published with the group's submission.
    group->remaining.store(remaining, std::memory_order_relaxed);
    group->completion = nullptr;
    group->completionData = nullptr;
    group->dependency = dependency;
    if (group->dependencies != nullptr)
        FREE_WITH_LABEL(kMemTempJobAlloc, group->dependencies);
    group->dependencies = nullptr;
    group->dependencyCount = 0;
}
} // namespace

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

void JobQueue::ReleaseWorkers(size_t count)
{
    count = std::min(JobQueueInternals::WorkersWanted(*this, count), static_cast<size_t>(m_WorkerCount));
    if (count == 0)
        return;
    // Read with a read-modify-write after the groups were published: a worker that stops searching
    // changes the count the same way and then looks once more, so either it sees the groups or this
    // sees it gone and wakes a sleeper. The waker counts the workers it wakes as searching at once,
    // so the submissions that follow before they are up wake nobody else.
    JobQueueInternals::WakeUpTo(*this, count, m_SearchingWorkers.fetch_add(0, std::memory_order_seq_cst));
}

void JobQueue::PushReady(JobInfo* first, JobInfo* last, size_t)
{
    if (first != nullptr)
        JobQueueInternals::PushChain(*this, JobQueueInternals::OwnSlot(*this), first, last);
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
    JobQueueInternals::AddPending(*this, static_cast<int64_t>(jobs));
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
            JobQueueInternals::WakeForReady(*this, jobs);
        }
    }
    else
    {
        group->remaining.fetch_or(kGroupHoldBit);
        AtomicQueueEnqueue(m_SubmissionQueue, group->node);
        // Until a thread takes it out, the group feeds one worker; that one wakes others for the
        // rest of its jobs.
        ReleaseWorkers(1);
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
    JobQueueInternals::WakeForReady(*this, count);
}

bool JobQueue::ExecuteJob(JobInfo* job, int32_t decrement, int slot)
{
    JobQueueInternals::AddPendingAt(*this, slot, -1);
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
            JobQueueInternals::PushChain(*this, slot, first, last);
        JobQueueInternals::WakeOthers(*this, count);
    }
    else
    {
        if (first != nullptr)
            JobQueueInternals::PushChain(*this, slot, first, last);
        JobQueueInternals::WakeForReady(*this, count);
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
                JobQueueInternals::WakeOthers(*this, others);
            }
            holdConsumed = holdsQueue;
            finished = ExecuteJob(first, holdsQueue ? static_cast<int32_t>(1u + kGroupHoldBit) : 1,
                                  JobQueueInternals::OwnSlot(*this));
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
    JobQueueInternals::DispatchQueuedNode(*this, node);
    return true;
}

bool JobQueue::ExecuteOne()
{
    const int slot = JobQueueInternals::OwnSlot(*this);
    if (JobInfo* job = JobQueueInternals::FindJob(*this, slot))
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
    const int slot = JobQueueInternals::OwnSlot(*this);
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
        if (JobInfo* job = JobQueueInternals::FindJob(*this, slot))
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

void* JobQueue::WorkerLoop(void* userData)
{
    JobWorkerQueue* own = static_cast<JobWorkerQueue*>(userData);
    JobQueue* queue = own->queue;
    const int slot = own->index;
    t_WorkerQueue = queue;
    t_WorkerIndex = slot;
    const int idleLoops = JobSystemReadIdleLoops();
    bool woken = false;
    while (queue->m_QuitMode.load() != JobQueueQuitMode::kStopNow)
    {
        // Running: the jobs this worker made ready itself, without counting as searching.
        if (!woken)
        {
            JobInfo* job = t_NextJob;
            t_NextJob = nullptr;
            if (job == nullptr)
                job = own->Take();
            // One look at the other ready queues before joining the searching count: while jobs
            // keep coming, a worker goes from one to the next without writing the count (which
            // every submission reads). Safe uncounted: since its last job this worker was not
            // counted, so no submission relied on it, and whoever it takes a job from was
            // arranged enough searchers for what remains.
            if (job != nullptr)
            {
                queue->ExecuteJob(job, 1, slot);
                continue;
            }
            StealBackOff();
            if (JobInfo* taken = JobQueueInternals::FindJob(*queue, slot))
            {
                JobQueueInternals::RunTakenJob(*queue, taken, slot);
                continue;
            }
        }
        const bool ran = JobQueueInternals::Search(*queue, slot, idleLoops, woken);
        woken = false;
        if (ran)
            continue;
        // Search gives up on a miss once the queue is stopping.
        if (queue->m_QuitMode.load() != JobQueueQuitMode::kRunning)
            break;
        SemaphoreCounterWait(queue->m_Semaphore);
        woken = true;
    }
    // Stopped now with a job kept for itself: left where the queue drops the jobs never started.
    if (t_NextJob != nullptr && !own->Push(t_NextJob))
        AtomicStackPush(queue->m_ReadyStack, t_NextJob);
    t_NextJob = nullptr;
    FlushCache(CachesForPut().groups, s_GroupFreeList);
    t_WorkerQueue = nullptr;
    t_WorkerIndex = -1;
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
    const int slot = JobQueueInternals::OwnSlot(*this);
    JobQueueInternals::AddPendingAt(*this, slot, 1);
    JobQueueInternals::PushChain(*this, slot, job, job);
    JobQueueInternals::WakeForReady(*this, 1);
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
    JobQueueInternals::AddPending(*this, static_cast<int64_t>(GroupJobCount(group)));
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
    JobQueueInternals::WakeForReady(*this, ready);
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
    JobQueueInternals::AddPending(*this, static_cast<int64_t>(count));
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
    s_GroupFreeList = AtomicStackCreate();
    s_JobFreeList = AtomicStackCreate();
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
