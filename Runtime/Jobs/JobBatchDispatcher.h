#pragma once
// The batch dispatcher: collects job groups on the main queue and submits them together, so a
// frame's many small schedulings cost one publication on the submitting thread's ready queue and
// one worker wake-up, for at most as many workers as it has jobs.
// Collected groups are held (never recycled) until their chain is submitted; their fences are
// valid from the moment they are handed out, and waiting on one runs it on the waiting thread even
// before the chain is submitted. A dispatcher is used by one thread at a time; the jobs it submits
// run on the main queue's workers.

#include <cstddef>

#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Utilities/EnumFlags.h"

class JobQueue;

// Options of JobBatchDispatcherInit. kNoDefaultDependency: jobs scheduled without a dependency do
// not wait for the queue's default fence (the same bit as JobScheduleFlags::kNoDefaultDependency).
enum class JobBatchFlags : int
{
    kNone = 0,
    kNoDefaultDependency = 1 << 1,
};
ENGINE_ENUM_FLAGS(JobBatchFlags)

// Maximum job counts: never submit automatically, or submit at the main queue's worker count.
inline constexpr int kJobBatchNeverAutoSubmit = -1;
inline constexpr int kJobBatchAutoSubmitAtWorkerCount = -2;

struct JobBatchDispatcher
{
    JobGroup* first = nullptr;
    JobGroup* last = nullptr;
    JobFence defaultDependency;
    int maxJobs = kJobBatchNeverAutoSubmit;
    size_t jobCount = 0;
    JobQueue* queue = nullptr;
};

// Binds the dispatcher to the main queue (or to the given queue).
void JobBatchDispatcherInit(JobBatchDispatcher& dispatcher, JobBatchFlags flags, int maxJobs,
                            JobQueue* queue = nullptr);
// One job after the given fence, or after the dispatcher's default dependency when it is empty. A
// non-empty output fence is first completed with SyncFence.
void ScheduleJobWithDependency(JobBatchDispatcher& dispatcher, JobFence& fence, JobFunc function,
                               void* userData, JobFence dependency);
// A parallel group as ScheduleJobForEach makes it; the collected count grows by the iterations.
void JobBatchDispatcherScheduleJob(JobBatchDispatcher& dispatcher, JobFence& fence, JobForEachFunc function,
                                   void* userData, unsigned iterations, JobFunc completion,
                                   JobFence dependency);
void JobBatchDispatcherKick(JobBatchDispatcher& dispatcher);
void JobBatchDispatcherTeardown(JobBatchDispatcher& dispatcher);
void JobBatchDispatcherInitStub(JobBatchDispatcher& dispatcher, JobBatchFlags flags, int maxJobs);
void JobBatchDispatcherTeardownStub(JobBatchDispatcher& dispatcher);

// The engine-wide dispatcher made by JobSystemCreate (default dependency, no automatic submission);
// null outside the job system's lifetime.
JobBatchDispatcher* GetJobBatchDispatcher();

// CombineJobDependencies that first submits the dispatcher's collected jobs, since the fences may
// name groups it still holds. A null dispatcher is allowed.
JobFence CombineJobDependencies(JobBatchDispatcher* dispatcher, const JobFence* fences, size_t count);
