#pragma once
// The ready queues (a private header of Runtime/Jobs; see JobQueueInternal.h): each worker, and the
// main thread, has its own (JobWorkerQueue: the owner pushes and takes at one end, last in, first
// out; idle threads steal from the other end). Jobs made ready on a thread that owns no ready queue of
// the job queue go on its shared lock-free stack, which a thread with a ready queue empties into its
// own. JobReadyQueues pushes onto them and finds a ready job in them, in the order a thread looks.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Jobs/JobGroup.h"
#include "Runtime/Jobs/JobQueueInternal.h"
#include "Runtime/Threads/AtomicStack.h"
#include "Runtime/Threads/CurrentThread.h"

// A ready queue owned by one thread (a worker, or the main thread): the owner pushes and takes at
// the bottom, any thread steals at the top. Every access to the indices is sequentially consistent,
// which gives the ordering between the owner's take and a thief's steal of the last job without
// separate fences. A full queue refuses the push and the caller falls back to the shared stack, so
// the slots never move.
inline constexpr int64_t kJobLocalQueueCapacity = 1024;
static_assert((kJobLocalQueueCapacity & (kJobLocalQueueCapacity - 1)) == 0, "a power of two");

namespace JobQueueDetail
{
// JobQueue::m_StackMoves: a move adds kStackMoveStarted as it takes a chain off the shared stack
// and kStackMoveArrived once the chain is in its ready queue (one under way less, one more done).
inline constexpr uint64_t kStackMovesUnderWay = 0xFFFFFFFFu;
inline constexpr uint64_t kStackMoveStarted = 1;
inline constexpr uint64_t kStackMoveArrived = (uint64_t(1) << 32) - 1;
} // namespace JobQueueDetail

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

namespace JobQueueDetail
{
inline constinit thread_local uint32_t t_StealSeed = 0;
// Its address names the calling thread.
inline constinit thread_local char t_ThreadToken = 0;
// The queue whose main-thread ready queue the calling thread owns, remembered after the first
// look (the owner of that queue never changes).
inline constinit thread_local const JobQueue* t_OwnedMainSlotQueue = nullptr;
inline constinit thread_local uint64_t t_OwnedMainSlotSerial = 0;

// Where a thief starts its round of the ready queues.
inline uint32_t NextStealStart()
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

// Where ready jobs are found, in the order a thread looks: its own ready queue, the shared stack,
// the other threads' ready queues.
struct JobReadyQueues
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

    // Abandons the ready jobs of every queue (after the workers stopped). A dropped job counts as
    // done for its group, without its function or the group's completion running: a group left
    // with nothing to run completes (its fence reads as done, a thread blocked on it wakes) and is
    // recycled, and the jobs that waited for it are dropped the same way.
    static void DropReadyJobs(JobQueue& queue);
};
} // namespace JobQueueDetail
