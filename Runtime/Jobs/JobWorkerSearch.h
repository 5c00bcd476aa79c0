#pragma once
// The search and sleep protocol (a private header of Runtime/Jobs; see JobQueueInternal.h).
// Idle workers search for work a number of loops (the idle-loop boot option) before they sleep;
// a submission wakes sleeping workers only for the jobs the searching ones cannot take, never more
// than it has jobs for. Sleeping is announce-then-look: a worker leaves the searching count and
// then looks at every queue once more, a submitter publishes and then reads the count, so one of
// the two always sees the other. The last searcher to find a job looks again the same way and
// hands the search on when work is left. The waking side, used wherever jobs are made ready, is
// inline here; the searching side, run only by JobQueue::WorkerLoop, is in JobWorkerSearch.cpp.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Jobs/JobGroup.h"
#include "Runtime/Jobs/JobQueueInternal.h"
#include "Runtime/Jobs/JobWorkerQueue.h"
#include "Runtime/Threads/AtomicNode.h"
#include "Runtime/Threads/CountingSemaphore.h"

namespace JobQueueDetail
{
struct JobWorkerSearch
{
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

    // Wakes sleeping workers for count groups just queued, unless searching workers will find them.
    static void ReleaseWorkers(JobQueue& queue, size_t count)
    {
        count = std::min(WorkersWanted(queue, count), static_cast<size_t>(queue.m_WorkerCount));
        if (count == 0)
            return;
        // Read with a read-modify-write after the groups were published: a worker that stops searching
        // changes the count the same way and then looks once more, so either it sees the groups or this
        // sees it gone and wakes a sleeper. The waker counts the workers it wakes as searching at once,
        // so the submissions that follow before they are up wake nobody else.
        WakeUpTo(queue, count, queue.m_SearchingWorkers.fetch_add(0, std::memory_order_seq_cst));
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

private:
    // The searching side: JobQueue::WorkerLoop's. Defined in JobWorkerSearch.cpp, the one unit that
    // calls them, and inline there so that the loop takes them in as before.
    friend class ::JobQueue;

    static inline bool Search(JobQueue& queue, int slot, int idleLoops, bool woken);
    static inline void RunTakenJob(JobQueue& queue, JobInfo* job, int slot);
    static inline bool ProbeWork(const JobQueue& queue, int slot);
    static inline bool WorkMayBeLeft(const JobQueue& queue);
    static inline bool AnyWork(const JobQueue& queue);
};
} // namespace JobQueueDetail
