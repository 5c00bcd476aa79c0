#include "Runtime/Jobs/JobQueue.h"

#include <algorithm>
#include <linux/membarrier.h>
#include <new>
#include <sys/syscall.h>
#include <unistd.h>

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

// A job record (one cache line); the AtomicNode base carries the chain link used by the ready
// stack and free list.
struct JobInfo : AtomicNode
{
    void* function;
    void* userData;
    uint32_t index;
    // Set once: the record is the one inside its group (see JobGroup) and never goes on the free
    // list of job records.
    bool inGroupRecord = false;
    JobGroup* group;

    JobInfo* NextJob() const { return static_cast<JobInfo*>(Next()); }
};

// A group and the generation its head counter names. The first cache line holds everything
// scheduling, running, completing and waiting touch; the second is the group's own job record,
// used for the group of one job (so scheduling one job writes two lines, neither shared with
// another group) and, while the group is free, as its link on the free lists; the third line is
// cold. Groups are never freed while the job system runs, so a stale fence always reads a live
// head whose counter has moved past it.
struct alignas(kJobCacheLineSize) JobGroup
{
    AtomicTaggedPointer head; // own chain before dispatch, waiters after; counter = tag
    std::atomic<uint32_t> remaining{0};
    JobInfo* lastJob = nullptr;
    JobFunc completion = nullptr;
    // The completion's data; for a group made by CombineDependencies, its fences (one per job).
    void* completionData = nullptr;
    JobFence dependency;
    JobInfo ownJob;
    // The node that carries the group through the submission queue (set on enqueue).
    AtomicNode* node = nullptr;
};
static_assert(sizeof(JobInfo) == kJobCacheLineSize, "a job record is one cache line");
static_assert(sizeof(JobGroup) == 3 * kJobCacheLineSize, "hot line, own job record, cold line");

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

// Orders every earlier store before every later load. The thread sanitizer takes no fences: there
// a locked read-modify-write of a word of the thread's own stands in, which orders the same on the
// processors the engine runs on.
void FullFence()
{
#if defined(__SANITIZE_THREAD__)
    static thread_local std::atomic<int> t_FenceWord{0};
    t_FenceWord.fetch_add(0, std::memory_order_seq_cst);
#else
    std::atomic_thread_fence(std::memory_order_seq_cst);
#endif
}

// Registers the process for the kernel's expedited process-wide barrier; false where the kernel
// lacks it (the queues then fence every submission instead).
bool RegisterProcessWideBarrier()
{
    const long commands = syscall(SYS_membarrier, MEMBARRIER_CMD_QUERY, 0, 0);
    if (commands < 0 || (commands & MEMBARRIER_CMD_PRIVATE_EXPEDITED) == 0)
        return false;
    return syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
}

bool ProcessWideBarrierAvailable()
{
    static const bool available = RegisterProcessWideBarrier();
    return available;
}

// Every running thread of the process executes a full memory barrier before this returns.
void ProcessWideBarrier()
{
    if (syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0) != 0)
        FullFence();
}

// Per-thread caches of free job records and groups in front of the global free lists, so that the
// threads finishing jobs do not all push onto the same stack head, and a thread that schedules
// takes its records and groups from the global lists a chain at a time. Workers hand the groups
// they finished back (onto the global list) when their cache is full and before they sleep, so the
// threads that schedule find them there in chains. A cache goes back to the global list in one
// push when it is full and when its thread exits;
// JobSystemDestroy empties every registered cache before it frees the list. Only the owning thread
// touches its cache while the job system runs; the registry lock orders registration, thread exit
// and JobSystemDestroy (which no other thread may overlap with job-system calls).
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

// A cache takes from its reserve: the whole global list taken in one exchange (the records freed
// by other threads meanwhile), so a thread that schedules more than it runs pays one shared
// operation per refill rather than one per record. The reserve is used as it is, without a walk.
// Job records come from the thread's own cache first. Groups come from the reserve first, and
// from the own cache only when the global list is empty too: a thread that runs the jobs it
// schedules would otherwise reuse one group for ever while the groups other threads handed back
// pile up on the global list.
enum class FreeNodeOrder
{
    kOwnFirst,
    kReserveFirst,
};

AtomicNode* TakeOwnNode(FreeNodeCache& cache)
{
    AtomicNode* node = cache.first;
    if (node != nullptr)
    {
        cache.first = node->Next();
        if (cache.first == nullptr)
            cache.last = nullptr;
        --cache.count;
    }
    return node;
}

AtomicNode* TakeFreeNode(FreeNodeCache& cache, AtomicStack* global,
                         FreeNodeOrder order = FreeNodeOrder::kOwnFirst)
{
    if (order == FreeNodeOrder::kOwnFirst)
        if (AtomicNode* node = TakeOwnNode(cache))
            return node;
    // An empty global list is seen with a read of its head, without taking its line.
    if (cache.reserve == nullptr && !AtomicStackIsEmpty(global))
        cache.reserve = AtomicStackPopAll(global);
    AtomicNode* node = cache.reserve;
    if (node == nullptr)
        return order == FreeNodeOrder::kReserveFirst ? TakeOwnNode(cache) : nullptr;
    cache.reserve = node->Next();
    // Records in the reserve were last written on other processors: start the next one's fetch
    // now rather than at its use.
    if (cache.reserve != nullptr)
        __builtin_prefetch(cache.reserve, 1);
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
    // A group's own record goes back with its group.
    if (!job->inGroupRecord)
        PutFreeNode(CachesForPut().jobs, s_JobFreeList, job);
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
    // Every thread keeps it in its cache (no shared write per group): the thread that schedules
    // takes its own finished groups back first, and a full cache goes back to the global list a
    // chain at a time, where the scheduling threads take it in one exchange.
    PutFreeNode(CachesForPut().groups, s_GroupFreeList, &group->ownJob, kJobFreeGroupCacheCapacity);
}

// Frees a combined group's fences once all its jobs have run (its completion).
void FreeCombinedFences(void* fences)
{
    FREE_WITH_LABEL(kMemTempJobAlloc, fences);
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
// the bottom, any thread steals at the top. A push only releases the new bottom (no fence: the
// owner's stores to the record and the slot stay in flight while it carries on); the take and the
// steal order their index accesses sequentially, which settles the race for the last job. The
// owner keeps its own copy of the top and reads the shared one only when the copy says full, so a
// push does not pull the line the thieves write. A full queue refuses the push and the caller falls
// back to the shared stack, so the slots never move.
constexpr int64_t kJobLocalQueueCapacity = 1024;
// Spin-wait hints between two looks of an idle worker at the ready queues.
constexpr int kJobIdlePollStride = 128;
static_assert((kJobLocalQueueCapacity & (kJobLocalQueueCapacity - 1)) == 0, "a power of two");

struct alignas(kJobCacheLineSize) JobWorkerQueue
{
    alignas(kJobCacheLineSize) std::atomic<int64_t> top{0};
    alignas(kJobCacheLineSize) std::atomic<int64_t> bottom{0};
    // Owner only: a top no later than the real one.
    int64_t topSeen = 0;
    alignas(kJobCacheLineSize) std::atomic<JobInfo*> slots[kJobLocalQueueCapacity] = {};
    // Set before the owning worker starts; read only by it.
    alignas(kJobCacheLineSize) JobQueue* queue = nullptr;
    int index = -1;
    // The main thread's queue belongs to the first main thread that uses it (the main thread may be
    // re-recorded at start-up; a queue never gets two owners).
    std::atomic<const void*> owner{nullptr};
    // The owner's share of the queue's pending jobs: written by the owner only, read by anyone.
    alignas(kJobCacheLineSize) std::atomic<int64_t> pending{0};

    // Owner only.
    bool Push(JobInfo* job)
    {
        const int64_t b = bottom.load(std::memory_order_relaxed);
        if (b - topSeen >= kJobLocalQueueCapacity)
        {
            topSeen = top.load(std::memory_order_acquire);
            if (b - topSeen >= kJobLocalQueueCapacity)
                return false;
        }
        slots[b & (kJobLocalQueueCapacity - 1)].store(job, std::memory_order_relaxed);
        bottom.store(b + 1, std::memory_order_release);
        return true;
    }

    // Owner only: the most recently pushed job, or null.
    JobInfo* Take()
    {
        // The owner's bottom is exact and the top only grows: an empty look needs no write.
        if (bottom.load(std::memory_order_relaxed) <= top.load(std::memory_order_relaxed))
            return nullptr;
        const int64_t b = bottom.load(std::memory_order_relaxed) - 1;
        bottom.store(b, std::memory_order_seq_cst);
        int64_t t = top.load(std::memory_order_seq_cst);
        if (t > b)
        {
            bottom.store(b + 1, std::memory_order_relaxed);
            return nullptr;
        }
        JobInfo* job = slots[b & (kJobLocalQueueCapacity - 1)].load(std::memory_order_relaxed);
        if (t == b)
        {
            // The last job: a thief may be taking it at the same moment; one of us wins the top.
            if (!top.compare_exchange_strong(t, t + 1, std::memory_order_seq_cst))
                job = nullptr;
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

// What made jobs ready: a scheduling call, or the completion of the group they waited for.
enum class ReadySource
{
    kSubmission,
    kCompletion,
};

// Where ready jobs are found, in the order a thread looks: its own ready queue, the shared stack,
// the other threads' ready queues.
struct JobQueueInternals
{
    // A single-job submission publishes its job and then reads the advertised flag; the last
    // searcher, when it goes to sleep, clears the flag and then looks at the ready places once
    // more. Each side needs its store ordered before its load. Such submissions are many and the
    // last searcher going to sleep is rare: where the kernel offers a process-wide barrier that
    // worker issues it (every running thread of the process passes a full fence meanwhile, and a
    // thread not running passed one when it was switched out), so the submission only keeps the
    // compiler from moving its read. Without it every submission pays a full fence. Other sleepers
    // and the full wake decision pair through read-modify-writes and full fences as usual.
    static void AdvertisedFence(const JobQueue& queue)
    {
        if (queue.m_SleeperFences)
            std::atomic_signal_fence(std::memory_order_seq_cst);
        else
            FullFence();
    }

    static void LastSleeperFence(const JobQueue& queue)
    {
        if (queue.m_SleeperFences)
            ProcessWideBarrier();
        else
            FullFence();
    }

    // The ready queue the calling thread owns in this queue, or -1.
    static int OwnSlot(const JobQueue& queue)
    {
        if (t_WorkerQueue == &queue)
            return t_WorkerIndex;
        // The owner is looked at first: only a main thread ever claims the queue, and once it has,
        // it needs no other test.
        std::atomic<const void*>& owner = queue.m_LocalQueues[queue.m_WorkerCount].owner;
        const void* seen = owner.load(std::memory_order_relaxed);
        if (seen == &t_ThreadToken)
            return queue.m_WorkerCount;
        if (seen == nullptr && IsMainThread() && owner.compare_exchange_strong(seen, &t_ThreadToken))
            return queue.m_WorkerCount;
        return -1;
    }

    static int SlotCount(const JobQueue& queue) { return queue.m_WorkerCount + 1; }

    // Pending jobs are counted where they are submitted or started: in the calling thread's own
    // share when it has a ready queue (no shared write), else in the queue's shared count.
    static void AddPending(JobQueue& queue, int64_t n) { AddPendingAt(queue, OwnSlot(queue), n); }

    // The same for a slot already looked up (OwnSlot).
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

    // Wakes workers for jobs just pushed onto a ready queue or the shared stack. The reads of the
    // advertised flag and of the searching count are ordered after the push, so they pair with a
    // sleeper's clearing of the flag or its decrement, and its last look before it sleeps: either
    // that look sees the jobs or these reads see the worker gone.
    // A single job needs no decision while the flag stands: the flag is set by every full decision,
    // which leaves a worker searching, and taken down whenever the searching count falls to zero,
    // so while it stands a searcher is about that will see the job (the answer a read of the count
    // would give, with the same window). The flag's line changes only when the last searcher
    // leaves, so this look costs no transfer while searchers come and go; the searching count,
    // which every worker writes as it starts and ends a search, is read only when the flag is down
    // or when there are several jobs to spread.
    static void WakeForReady(JobQueue& queue, size_t count, ReadySource source = ReadySource::kSubmission)
    {
        if (count == 0 || queue.m_WorkerCount == 0)
            return;
        // A worker that just finished a job feeds itself one of the jobs that job made ready. One
        // that submits from inside a job does not count itself: the job may not end soon.
        if (source == ReadySource::kCompletion && t_WorkerQueue == &queue && --count == 0)
            return;
        if (count == 1)
        {
            AdvertisedFence(queue);
            if (queue.m_WorkAdvertised.load(std::memory_order_relaxed))
                return;
        }
        queue.m_WorkAdvertised.store(true, std::memory_order_relaxed);
        FullFence();
        WakeWorkers(queue, count);
    }

    // Wakes sleepers so that min(count, workers) workers search, counting them as searching at
    // once (the submissions that follow before they are up wake nobody else).
    static void WakeWorkers(JobQueue& queue, size_t count)
    {
        const int32_t want = static_cast<int32_t>(std::min(count, static_cast<size_t>(queue.m_WorkerCount)));
        int32_t searching = queue.m_SearchingWorkers.load(std::memory_order_seq_cst);
        while (searching < want)
        {
            const int32_t wake = want - searching;
            if (queue.m_SearchingWorkers.compare_exchange_weak(searching, searching + wake,
                                                               std::memory_order_seq_cst))
            {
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
        {
            JobWorkerQueue& own = queue.m_LocalQueues[slot];
            while (first != nullptr)
            {
                JobInfo* next = first == last ? nullptr : first->NextJob();
                if (!own.Push(first))
                    break;
                first = next;
            }
        }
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

    // A ready job for the calling thread, or null; more is set when the place it came from still
    // holds jobs.
    static JobInfo* FindJob(JobQueue& queue, int slot, bool& more)
    {
        more = false;
        if (slot >= 0)
        {
            if (JobInfo* job = queue.m_LocalQueues[slot].Take())
            {
                more = !queue.m_LocalQueues[slot].IsEmpty();
                return job;
            }
        }
        if (StackHasJobs(queue))
        {
            if (slot < 0)
            {
                AtomicNode* node = AtomicStackPop(queue.m_ReadyStack);
                more = !AtomicStackIsEmpty(queue.m_ReadyStack);
                if (node != nullptr)
                    return static_cast<JobInfo*>(node);
            }
            else if (AtomicNode* chain = AtomicStackPopAll(queue.m_ReadyStack))
            {
                // Moved into our own queue, where idle threads steal them one by one from us.
                JobInfo* job = static_cast<JobInfo*>(chain);
                JobInfo* rest = job->NextJob();
                if (rest != nullptr)
                {
                    PushChain(queue, slot, rest, nullptr);
                    more = true;
                }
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
            {
                more = !queue.m_LocalQueues[victim].IsEmpty();
                return job;
            }
        }
        return nullptr;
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
        // Set when this worker, leaving the count, was its last searcher.
        bool tookAdvertDown = false;
        for (int idle = 0;; ++idle)
        {
            bool more = false;
            JobInfo* job = FindJob(queue, slot, more);
            const bool queued = job == nullptr && !AtomicQueueIsEmpty(queue.m_SubmissionQueue);
            if (job != nullptr || queued)
            {
                if (counted)
                {
                    // The last searcher to find work takes the advertisement down and hands the
                    // search on to a sleeper.
                    const int32_t before = queue.m_SearchingWorkers.fetch_sub(1, std::memory_order_seq_cst);
                    counted = false;
                    if (before == 1)
                    {
                        queue.m_WorkAdvertised.store(false, std::memory_order_relaxed);
                        tookAdvertDown = true;
                        if (more || queued)
                            WakeWorkers(queue, 1);
                    }
                }
                if (job != nullptr)
                {
                    queue.ExecuteJob(job, 1);
                    return true;
                }
                if (queue.TakeQueuedGroup())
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
            if (!counted)
            {
                // Work still visible (a lost race): search on rather than sleep beside it.
                if (!AnyWork(queue))
                {
                    // Leaving the count made this the last look for a sleeper that other
                    // searchers outlive. The last searcher took the advertisement down, which
                    // single-job submissions read without a fence: its last look comes after the
                    // barrier that pairs with them.
                    if (!tookAdvertDown)
                        return false;
                    LastSleeperFence(queue);
                    if (!AnyWork(queue))
                        return false;
                }
                queue.m_SearchingWorkers.fetch_add(1, std::memory_order_seq_cst);
                counted = true;
                tookAdvertDown = false;
                continue;
            }
            // Beyond half the workers, searchers only take processor time from the ones running
            // jobs (and from other processes): the extra ones sleep at once.
            if (idle >= idleLoops ||
                queue.m_SearchingWorkers.load(std::memory_order_relaxed) > MaxSearchingWorkers(queue))
            {
                if (queue.m_SearchingWorkers.fetch_sub(1, std::memory_order_seq_cst) == 1)
                {
                    queue.m_WorkAdvertised.store(false, std::memory_order_relaxed);
                    tookAdvertDown = true;
                }
                counted = false;
                continue;
            }
            // Out of work for the first time in this search: the groups it finished go back to the
            // threads that schedule, in one push.
            if (idle == 0)
                FlushCache(CachesForPut().groups, s_GroupFreeList);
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

    static int32_t MaxSearchingWorkers(const JobQueue& queue) { return std::max(1, queue.m_WorkerCount / 2); }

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

    // Abandons the ready jobs of every queue (after the workers stopped).
    static void DropReadyJobs(JobQueue& queue)
    {
        for (int i = 0; i < SlotCount(queue); ++i)
            while (JobInfo* job = queue.m_LocalQueues[i].Steal())
                FreeJob(job);
        while (AtomicNode* node = AtomicStackPop(queue.m_ReadyStack))
            FreeJob(static_cast<JobInfo*>(node));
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

JobQueue::JobQueue(int workerCount, size_t tempAllocatorSize, int firstProcessor, JobQueueFlags flags,
                   const char* queueName, const char* threadName)
    : m_WorkerCount(std::max(workerCount, 0)), m_QueueName(queueName), m_ThreadName(threadName),
      m_Semaphore(std::max(workerCount, 1))
{
    m_SleeperFences = !HasFlag(flags, JobQueueFlags::kFenceEverySubmission) && ProcessWideBarrierAvailable();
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
    // Jobs never started (stop now) are abandoned: keep their records for reuse.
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
// A free group with its fields not yet set (its head keeps its counter). Free groups are linked
// through their own job record, which names the group, so taking one reads no other line.
JobGroup* TakeGroup()
{
    if (AtomicNode* node = TakeFreeNode(CachesForPut().groups, s_GroupFreeList, FreeNodeOrder::kReserveFirst))
        return static_cast<JobInfo*>(node)->group;
    JobGroup* group = NEW_WITH_LABEL(JobGroup, kMemThread)();
    group->head = AtomicTaggedPointer{nullptr, 0};
    group->ownJob.SetNext(nullptr);
    group->ownJob.group = group;
    group->ownJob.inGroupRecord = true;
    group->node = static_cast<AtomicNode*>(MALLOC_WITH_LABEL(kMemThread, sizeof(AtomicNode)));
    return group;
}

// Frees a group that is on no list (JobSystemDestroy).
void DeleteGroup(JobGroup* group)
{
    FREE_WITH_LABEL(kMemThread, group->node);
    DeleteWithLabel(group, kMemThread);
}

// Readies the group's queue node to carry it through the submission queue.
AtomicNode* QueueNode(JobGroup* group)
{
    group->node->SetData(0, group);
    group->node->SetNext(nullptr);
    return group->node;
}

// Adds to the count of a group no other thread can reach yet (built, not submitted, fence not
// handed out): a plain store, published with the submission.
void AddUnshared(JobGroup* group, uint32_t amount)
{
    group->remaining.store(group->remaining.load(std::memory_order_relaxed) + amount,
                           std::memory_order_relaxed);
}

void ResetGroup(JobGroup* group, JobInfo* lastJob, uint32_t remaining, JobFence dependency)
{
    group->lastJob = lastJob;
    // Published with the group's submission.
    group->remaining.store(remaining, std::memory_order_relaxed);
    group->completion = nullptr;
    group->completionData = nullptr;
    group->dependency = dependency;
}
} // namespace

JobGroup* JobQueue::CreateGroup(size_t jobCount, JobFence dependency)
{
    JobGroup* group = TakeGroup();
    JobInfo* first = nullptr;
    JobInfo* last = nullptr;
    for (size_t i = 0; i < jobCount; ++i)
    {
        // The first job is the group's own record.
        JobInfo* job = i == 0 ? &group->ownJob : AllocateJob();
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
    if (count == 0 || m_WorkerCount == 0)
        return;
    // A worker feeds itself one of the jobs it made ready.
    if (t_WorkerQueue == this && --count == 0)
        return;
    // Read with a read-modify-write after the jobs were published: a worker that stops searching
    // changes the count the same way and then looks once more, so either it sees the jobs or this
    // sees it gone and wakes a sleeper. The waker counts the workers it wakes as searching at once,
    // so the submissions that follow before they are up wake nobody else. A wake-up not used at
    // once stays as a semaphore unit, so a worker on its way to sleep cannot miss it; the units
    // never exceed the count, which never exceeds the worker count.
    const int32_t want = static_cast<int32_t>(std::min(count, static_cast<size_t>(m_WorkerCount)));
    int32_t searching = m_SearchingWorkers.fetch_add(0, std::memory_order_seq_cst);
    while (searching < want)
    {
        const int32_t wake = want - searching;
        if (m_SearchingWorkers.compare_exchange_weak(searching, searching + wake, std::memory_order_seq_cst))
        {
            SemaphoreCounterRelease(m_Semaphore, wake);
            return;
        }
    }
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
        AddUnshared(group, kGroupHoldBit);
        AtomicQueueEnqueue(m_SubmissionQueue, QueueNode(group));
        ReleaseWorkers(jobs);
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

bool JobQueue::ExecuteJob(JobInfo* job, int32_t decrement)
{
    JobQueueInternals::AddPending(*this, -1);
    JobGroup* group = job->group;
    const uint64_t completionTag = LoadHead(group).counter + 1;
    const JobFence& dependency =
        (job->index & kJobOwnDependency) != 0
            ? static_cast<const JobFence*>(group->completionData)[job->index & kJobIndexMask]
            : group->dependency;
    if (IsRealDependency(dependency) && !FenceIsDone(dependency))
        WaitImpl(dependency, false);

    if ((job->index & kJobCallWithIndex) != 0)
        reinterpret_cast<JobForEachFunc>(job->function)(job->userData, job->index & kJobIndexMask);
    else
        reinterpret_cast<JobFunc>(job->function)(job->userData);

    // Read before the decrement: once it is done another thread may recycle the group.
    const JobFunc completion = group->completion;
    // After submission the count only falls, each holder taking its own share off: a count equal to
    // ours means no other holder is left (the lone job of a group, or the last one), so the group
    // is done without a read-modify-write.
    const uint32_t held = group->remaining.load(std::memory_order_acquire);
    uint32_t r =
        held == static_cast<uint32_t>(decrement)
            ? 0
            : group->remaining.fetch_sub(static_cast<uint32_t>(decrement)) - static_cast<uint32_t>(decrement);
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
    JobQueueInternals::WakeForReady(*this, count, ReadySource::kCompletion);
    // The record first: a group's own record is reused with the group.
    FreeJob(job);
    if (r == 0)
        RecycleGroup(group);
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
    bool more = false;
    if (JobInfo* job = JobQueueInternals::FindJob(*this, JobQueueInternals::OwnSlot(*this), more))
    {
        ExecuteJob(job, 1);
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
        bool more = false;
        if (JobInfo* job = JobQueueInternals::FindJob(*this, slot, more))
        {
            ExecuteJob(job, 1);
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
            if (JobInfo* job = own->Take())
            {
                queue->ExecuteJob(job, 1);
                continue;
            }
        const bool ran = JobQueueInternals::Search(*queue, slot, idleLoops, woken);
        woken = false;
        if (ran)
            continue;
        // Search gives up on a miss once the queue is stopping.
        if (queue->m_QuitMode.load() != JobQueueQuitMode::kRunning)
            break;
        // Going to sleep: the groups it finished go back to the threads that schedule.
        FlushCache(CachesForPut().groups, s_GroupFreeList);
        SemaphoreCounterWait(queue->m_Semaphore);
        woken = true;
    }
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
        AddUnshared(group, 1);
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
    JobInfo* job = &group->ownJob;
    job->function = reinterpret_cast<void*>(function);
    job->userData = userData;
    job->index = 0;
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
    AddUnshared(group, kGroupHoldBit);
    QueueNode(group);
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

namespace
{
// Gives up the hold a batch or the submission queue kept on a group; the last holder recycles it,
// once the completion that may have just run has moved its head on.
void ReleaseHold(JobGroup* group)
{
    if (group->remaining.fetch_sub(kGroupHoldBit) - kGroupHoldBit == 0)
    {
        while ((LoadHead(group).counter & 1) != 0)
            YieldProcessor();
        RecycleGroup(group);
    }
}
} // namespace

void JobQueue::SubmitBatch(JobGroup* first, JobGroup* last)
{
    if (first == nullptr)
        return;
    // Each group is dispatched here, as an immediate submission would, unless a waiter already
    // did: the jobs with nothing to wait for go onto the calling thread's ready queue in one chain,
    // the others behind their dependencies. Then one wake decision for the lot.
    JobInfo* readyFirst = nullptr;
    JobInfo* readyLast = nullptr;
    size_t readyCount = 0;
    for (AtomicNode* node = first->node; node != nullptr;)
    {
        // Read before the hold goes: the group may be recycled at once after.
        AtomicNode* next = node == last->node ? nullptr : node->Next();
        JobGroup* group = static_cast<JobGroup*>(node->Data(0));
        AtomicTaggedPointer seen = LoadHead(group);
        if (seen.node != nullptr && (seen.counter & 1) == 0 &&
            AtomicTagged::CompareAndSwap(&group->head, seen, AtomicTaggedPointer{nullptr, seen.counter + 1}))
        {
            JobInfo* jobs = static_cast<JobInfo*>(seen.node);
            const size_t count = GroupJobCount(group);
            if (IsRealDependency(group->dependency))
                PlaceBehind(jobs, group->lastJob, count, group->dependency);
            else
            {
                if (readyLast != nullptr)
                    readyLast->SetNext(jobs);
                else
                    readyFirst = jobs;
                readyLast = group->lastJob;
                readyCount += count;
            }
        }
        ReleaseHold(group);
        node = next;
    }
    if (readyFirst != nullptr)
    {
        PushReady(readyFirst, readyLast, readyCount);
        JobQueueInternals::WakeForReady(*this, readyCount);
    }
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
    JobFence* own = static_cast<JobFence*>(MALLOC_WITH_LABEL(kMemTempJobAlloc, count * sizeof(JobFence)));
    std::copy(fences, fences + count, own);
    // The fences live until the last job has run: the completion frees them.
    group->completion = &FreeCombinedFences;
    group->completionData = own;
    AddUnshared(group, 1);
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
        DeleteGroup(static_cast<JobInfo*>(node)->group);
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
