#pragma once
// The job queue's internals: included by the units of Runtime/Jobs that implement JobQueue.h, and by
// no other file. JobQueue.h keeps the surface its callers see; the scheduler behind it is four units:
//   JobGroup.h/.cpp         job records and groups, and the free lists they are recycled through
//                           (each thread's caches in front of two process-wide lock-free lists)
//   JobWorkerQueue.h/.cpp   the ready queues: each thread's own (push, take, steal), the shared
//                           stack, and where a thread looks for a ready job
//   JobWorkerSearch.h/.cpp  the search and sleep protocol: the searching count and the wake-ups,
//                           the idle spin, the steal back-off, and the workers' loop
//   JobQueue.cpp            the public calls: building, submitting, running and waiting for groups,
//                           and the main queue's entry points
// This header holds what all of them use: the calling thread's place in a queue and the spin-wait
// hint. Functions on the hot paths (scheduling, running a job, finding one) are inline in these
// headers, so every unit inlines them as the single unit did; what runs once per thread, per idle
// spell or per queue stays in the units' sources. The types the public headers name (JobInfo,
// JobGroup, JobWorkerQueue) and the ready queues' capacity are global; the rest is in namespace
// JobQueueDetail.

#include "Runtime/Jobs/JobQueue.h"

struct JobInfo;

namespace JobQueueDetail
{
// The processor's spin-wait hint (nothing where there is none).
inline void YieldProcessor()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// The queue whose worker the calling thread is, and that worker's index.
inline constinit thread_local JobQueue* t_WorkerQueue = nullptr;
inline constinit thread_local int t_WorkerIndex = -1;
// Job functions (and completions) the calling thread is inside of: a waiting job runs others
// nested in its own frame.
inline constinit thread_local int t_JobDepth = 0;
// A worker's next job: one it released as it finished a group, run before anything else.
inline constinit thread_local JobInfo* t_NextJob = nullptr;

struct JobBodyScope
{
    JobBodyScope() { ++t_JobDepth; }
    ~JobBodyScope() { --t_JobDepth; }
    JobBodyScope(const JobBodyScope&) = delete;
    JobBodyScope& operator=(const JobBodyScope&) = delete;
};
} // namespace JobQueueDetail
