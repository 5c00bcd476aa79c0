// The search and sleep protocol's searching side: an idle worker's search, its spin and its sleep,
// the steal back-off, and the workers' loop (see JobWorkerSearch.h).
#include "Runtime/Jobs/JobWorkerSearch.h"

#include <sched.h>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

#include "Runtime/Jobs/JobGroup.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/JobQueueInternal.h"
#include "Runtime/Jobs/JobWorkerQueue.h"
#include "Runtime/Threads/AtomicQueue.h"
#include "Runtime/Threads/AtomicStack.h"
#include "Runtime/Threads/CountingSemaphore.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Utilities/BootConfig.h"
#include "Runtime/Utilities/BootValues.h"

using namespace JobQueueDetail;

namespace
{
// Spin-wait hints between two looks of an idle worker at the ready queues.
constexpr int kJobIdlePollStride = 128;
// Jobs taken from other threads in a row that ran for less than kJobShortJobTicks (see
// StealBackOff), capped at kJobMaxStealBackOffSteps.
thread_local int t_ShortSteals = 0;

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
} // namespace

// Whether any ready job or queued group is visible to the calling thread, or may be where no
// look sees it: a chain on its way from the shared stack into a ready queue. A look that misses
// such a chain started after the chain left the stack and ended before it arrived, so the move
// was under way at the first read of m_StackMoves or began before the second.
bool JobWorkerSearch::WorkMayBeLeft(const JobQueue& queue)
{
    const uint64_t before = queue.m_StackMoves.load(std::memory_order_seq_cst);
    if ((before & kStackMovesUnderWay) != 0 || AnyWork(queue))
        return true;
    return queue.m_StackMoves.load(std::memory_order_seq_cst) != before;
}

// Whether any ready job or queued group is visible to the calling thread.
bool JobWorkerSearch::AnyWork(const JobQueue& queue)
{
    if (JobReadyQueues::StackHasJobs(queue) || !AtomicQueueIsEmpty(queue.m_SubmissionQueue))
        return true;
    for (int i = 0; i < JobReadyQueues::SlotCount(queue); ++i)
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
bool JobWorkerSearch::Search(JobQueue& queue, int slot, int idleLoops, bool woken)
{
    if (!woken)
        queue.m_SearchingWorkers.fetch_add(1, std::memory_order_seq_cst);
    bool counted = true;
    for (int idle = 0;; ++idle)
    {
        JobInfo* job = JobReadyQueues::FindJob(queue, slot);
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
            FlushFreeGroupCache();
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
        for (int i = 0; i < kJobIdleSpinPolls && !(seen = ProbeWork(queue, slot)); i += kJobIdlePollStride)
            for (int k = 0; k < kJobIdlePollStride; ++k)
                YieldProcessor();
        // One idle loop ends by giving the processor up once, as a zero-length sleep or (see
        // JobQueueFlags::kYieldWhenIdle) a yield.
        if (!seen)
        {
            if (queue.m_YieldWhenIdle)
                sched_yield();
            else
                ThreadSleep(0);
        }
    }
    if (counted)
        queue.m_SearchingWorkers.fetch_sub(1, std::memory_order_seq_cst);
    return false;
}

// Runs a job taken from another thread's queue (or the shared stack) and keeps count of those
// that ran too briefly to be worth taking (see StealBackOff).
void JobWorkerSearch::RunTakenJob(JobQueue& queue, JobInfo* job, int slot)
{
    const uint64_t start = ReadCycleCounter();
    queue.ExecuteJob(job, 1, slot);
    const bool brief = ReadCycleCounter() - start < kJobShortJobTicks && start != 0;
    t_ShortSteals = brief ? std::min(t_ShortSteals + 1, kJobMaxStealBackOffSteps) : 0;
}

// A spinning worker's cheap look between two searches: the shared stack, the submission queue,
// the main thread's ready queue (where most work starts) and one other queue in turn, so that
// idle workers do not all read every queue's indices while their owners write them.
bool JobWorkerSearch::ProbeWork(const JobQueue& queue, int slot)
{
    if (!AtomicStackIsEmpty(queue.m_ReadyStack) || !AtomicQueueIsEmpty(queue.m_SubmissionQueue) ||
        !queue.m_LocalQueues[queue.m_WorkerCount].IsEmpty())
        return true;
    const int other = static_cast<int>(NextStealStart() % static_cast<uint32_t>(queue.m_WorkerCount + 1));
    return other != slot && !queue.m_LocalQueues[other].IsEmpty();
}

int JobSystemReadIdleLoops()
{
    return BootConfigIntOption(GetBootConfigData(), kJobIdleLoopsBootOption, kJobDefaultIdleLoops)();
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
            if (JobInfo* taken = JobReadyQueues::FindJob(*queue, slot))
            {
                JobWorkerSearch::RunTakenJob(*queue, taken, slot);
                continue;
            }
        }
        const bool ran = JobWorkerSearch::Search(*queue, slot, idleLoops, woken);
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
    FlushFreeGroupCache();
    t_WorkerQueue = nullptr;
    t_WorkerIndex = -1;
    return nullptr;
}
