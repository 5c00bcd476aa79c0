#pragma once
// The job queue: a set of worker threads running jobs (a function and its data)
// grouped in job groups. Each worker, and the main thread, has its own ready
// queue: the owner pushes and takes at one end (last in, first out), idle
// threads steal from the other end. Jobs made ready on any other thread go on a
// shared lock-free stack that workers empty into their own queues. Groups
// submitted in queued mode wait on a lock-free queue (first in, first out).
// Groups and job records are recycled through two process-wide lock-free free
// lists (a group of one job carries its job's record with it) created by
// JobSystemCreate and freed by JobSystemDestroy (each thread
// takes from them a chain at a time and keeps the job records it frees in a
// small cache), so every queue must be created between those two calls.
// Threads: every scheduling and waiting call may be made from any thread. A
// thread waiting for a fence runs other ready jobs meanwhile; only the main
// thread blocks (on its own semaphore), other threads keep polling with the
// processor's spin-wait hint.
// Idle workers search for work a number of loops (the idle-loop boot option)
// before they sleep (each of them: none sleeps at once); a submission wakes
// sleeping workers only for the jobs the searching ones cannot take, never more
// than it has jobs for. A worker between two jobs keeps one job it made ready
// for itself; inside a job it wakes others for all of them. A worker out of its
// own jobs looks at the other queues once uncounted before it searches; after a run of jobs taken
// from others that each ran for less than their transfer costs, it waits a little first (doubling,
// bounded), so that the owner of such jobs runs them itself. Sleeping is
// announce-then-look: a worker leaves the searching count and then looks at
// every queue once more, a submitter publishes and then reads the count, so one
// of the two always sees the other. The last searcher to find a job looks again
// the same way and hands the search on when work is left.
// The free functions below work on the main queue ("Durez Job System").

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Threads/CountingSemaphore.h"

struct AtomicStack;
struct AtomicQueue;
struct JobInfo;
struct JobWorkerQueue;
class Thread;
enum ThreadPriority : int32_t;
namespace JobQueueDetail
{
struct JobReadyQueues;
struct JobWorkerSearch;
} // namespace JobQueueDetail

inline constexpr size_t kJobWorkerTempAllocatorSize = 262144;
inline constexpr int kJobMaxWorkerThreads = 128;
inline constexpr int kJobDefaultIdleLoops = 10;
inline constexpr const char* kJobIdleLoopsBootOption = "max-num-loops-no-job-before-going-idle";
inline constexpr const char* kJobSystemQueueName = "Durez Job System";
inline constexpr const char* kJobSystemThreadName = "Worker Thread";
// Spin-wait hints an idle worker spends per idle loop watching the ready queues, and the main
// thread spends watching an awaited group before it parks on its own semaphore. Work usually
// arrives within a few microseconds of going idle; catching it here saves the futex wake and the
// context switches. Either wait still ends only the way a blocking one would: by finding a job or
// taking a semaphore unit, or by the group's completion.
inline constexpr int kJobIdleSpinPolls = 2048;
inline constexpr int kJobWaitSpinPolls = 2048;
// Separates the counters every worker writes from each other and from the queue's read-mostly
// fields.
inline constexpr size_t kJobCacheLineSize = 64;

// firstProcessor of a queue whose workers may run on any processor (any negative value does).
inline constexpr int kJobNoProcessorAffinity = -1;

// Creation options of a queue.
enum class JobQueueFlags : int
{
    kNone = 0,
    // An idle worker ends each of its idle loops by yielding the processor rather than by a
    // zero-length sleep. On this host such a sleep lasts the thread's timer slack (some 50 to 70 us),
    // and a job that arrives meanwhile waits for it: for queues whose jobs hand work on from one
    // thread to the next (a web request's steps), that wait is most of the hand-over. The idle loops
    // and the sleep on the semaphore after them are unchanged.
    kYieldWhenIdle = 1,
};

enum class JobQueueQuitMode : int32_t
{
    kRunning = 0,
    kStopNow = 1,
    kStopWhenDrained = 2,
};

class JobQueue
{
public:
    // Worker i is pinned to processor firstProcessor + i, or to none with kJobNoProcessorAffinity.
    // Workers start at once.
    JobQueue(int workerCount, size_t tempAllocatorSize, int firstProcessor, JobQueueFlags flags,
             const char* queueName, const char* threadName);
    ~JobQueue();
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    // Groups (n jobs, dependency). The group is owned by the queue until it
    // completes.
    JobGroup* CreateGroup(size_t jobCount, JobFence dependency);
    // Only the submission mode of flags is read (kSubmitImmediate or not).
    JobFence SubmitGroup(JobGroup* group, JobScheduleFlags flags);

    JobFence ScheduleJob(JobFunc function, void* userData, JobFence dependency, JobScheduleFlags flags);
    JobFence ScheduleForEach(JobForEachFunc function, void* userData, unsigned count, JobFunc completion,
                             JobFence dependency, JobScheduleFlags flags);
    JobFence ScheduleMultiple(const JobFuncAndData* jobs, size_t count, JobFence dependency,
                              JobScheduleFlags flags);
    JobFence CombineDependencies(const JobFence* fences, size_t count);

    // Groups built but not yet submitted, for the batch dispatcher: Build* fill a
    // group exactly as the scheduling calls do (null when there is nothing to
    // run); HoldForBatch keeps the group alive until its chain is submitted and
    // returns its fence; SubmitBatch dispatches a chain of held groups, linked with
    // LinkBatch, as immediate submissions: the jobs of those without a pending
    // dependency go onto the calling thread's ready queue in one chain (published
    // with one store), and workers are woken once for the lot, for no more than it
    // has jobs.
    JobGroup* BuildJobGroup(JobFunc function, void* userData, JobFence dependency, JobScheduleFlags flags);
    JobGroup* BuildForEachGroup(JobForEachFunc function, void* userData, unsigned count, JobFunc completion,
                                JobFence dependency, JobScheduleFlags flags);
    JobFence HoldForBatch(JobGroup* group);
    static void LinkBatch(JobGroup* previous, JobGroup* next);
    void SubmitBatch(JobGroup* first, JobGroup* last);
    static size_t GetGroupJobCount(const JobGroup* group);

    void WaitForFence(JobFence fence);
    bool ExecuteOne();
    // Stops the workers (kStopNow or kStopWhenDrained) and joins them; idempotent. Any other mode
    // is refused (logged) and the queue keeps running.
    void Shutdown(JobQueueQuitMode mode);

    // Scheduling priority of every worker.
    void SetWorkerPriority(ThreadPriority priority);

    int GetWorkerCount() const { return m_WorkerCount; }
    bool YieldsWhenIdle() const { return m_YieldWhenIdle; }
    const JobFence& GetDefaultFence() const { return m_DefaultFence; }
    // Jobs submitted and not yet started (parked behind a dependency included).
    int32_t GetPendingJobs() const;
    // Diagnostics: workers asleep (or on their way into the sleep they committed to), and the
    // wake-ups handed out so far (shutdown's excepted).
    int GetSleepingWorkerCount() const;
    uint64_t GetWakeUpCount() const;

private:
    // The scheduler's internals (Runtime/Jobs/JobQueueInternal.h and the units it lists) reach the
    // members through these.
    friend struct JobQueueDetail::JobReadyQueues;
    friend struct JobQueueDetail::JobWorkerSearch;

    static void* WorkerLoop(void* userData);
    JobFence ResolveDependency(JobFence dependency, JobScheduleFlags flags) const;
    bool IsRealDependency(const JobFence& fence) const;
    void PushReady(JobInfo* first, JobInfo* last, size_t count);
    void PlaceBehind(JobInfo* first, JobInfo* last, size_t count, JobFence dependency);
    // Runs one job on the calling thread, whose own ready queue is slot (OwnSlot; -1 for none);
    // returns true when it finished its group.
    bool ExecuteJob(JobInfo* job, int32_t decrement, int slot);
    bool DispatchFromQueue(JobGroup* group, bool holdsQueue);
    // Takes the chain of a held group for its dispatch and drops the hold; null (the hold dropped
    // too) when a waiter dispatched the group first.
    JobInfo* ClaimHeldGroup(JobGroup* group);
    bool TakeQueuedGroup();
    // After the workers stopped: releases the groups still in the submission queue.
    void DrainSubmissionQueue();
    void WaitImpl(JobFence fence, bool mayBlock);

    // Ready jobs pushed by threads that own no ready queue of this queue.
    AtomicStack* m_ReadyStack = nullptr;
    AtomicQueue* m_SubmissionQueue = nullptr;
    // m_WorkerCount + 1 ready queues: worker i owns queue i, the main thread the last one.
    JobWorkerQueue* m_LocalQueues = nullptr;
    JobFence m_DefaultFence;
    int m_WorkerCount = 0;
    // Unique per queue made in this process.
    uint64_t m_Serial = 0;
    Thread* m_Workers = nullptr;
    std::atomic<JobQueueQuitMode> m_QuitMode{JobQueueQuitMode::kRunning};
    bool m_YieldWhenIdle = false; // JobQueueFlags::kYieldWhenIdle
    const char* m_QueueName;
    const char* m_ThreadName;
    alignas(kJobCacheLineSize) CountingSemaphore m_Semaphore;
    alignas(kJobCacheLineSize) std::atomic<int32_t> m_PendingJobs{0};
    // Workers awake and looking for work (not running a job, not asleep).
    alignas(kJobCacheLineSize) std::atomic<int32_t> m_SearchingWorkers{0};
    // Written only with a wake-up, right after the searching count.
    std::atomic<uint64_t> m_WakeUps{0};
    // Chains a thread took off the shared stack and has not yet pushed onto its ready queue, where
    // no look sees them: the low half counts those on their way, the high half those that arrived
    // (it wraps), so two reads around a look tell whether a move overlapped it.
    alignas(kJobCacheLineSize) std::atomic<uint64_t> m_StackMoves{0};
};

// Lifetime (player start-up and shutdown).
void JobSystemCreate();
// The same with a given number of workers (clamped to 1 to kJobMaxWorkerThreads), in place of the
// count for this machine's processors: tests that compare results across worker counts, tools.
void JobSystemCreateWithWorkers(int workerCount);
void JobSystemStop();
void JobSystemDestroy();
JobQueue* GetJobQueue();

// Fences on the main queue.
inline void JobFenceClear(JobFence& fence)
{
    fence = JobFence();
}
bool JobFenceIsDone(const JobFence& fence);
void WaitForJobFence(const JobFence& fence);
void SyncFence(JobFence& fence);
void SyncFences(JobFence* fences, size_t count);
JobFence CombineJobDependencies(const JobFence* fences, size_t count);

// Scheduling on the main queue. A non-empty output fence is first completed
// with SyncFence.
void ScheduleJobWithFence(JobFence& fence, JobFunc function, void* userData,
                          JobScheduleFlags flags = JobScheduleFlags::kSubmitImmediate);
JobFence ScheduleJobAndReturnFence(JobFunc function, void* userData,
                                   JobScheduleFlags flags = JobScheduleFlags::kSubmitImmediate);
void ScheduleJobWithFenceAndDependency(JobFence& fence, JobFunc function, void* userData, JobFence dependency,
                                       JobScheduleFlags flags = JobScheduleFlags::kSubmitImmediate);
void ScheduleMultipleJobs(JobFence& fence, const JobFuncAndData* jobs, size_t count, JobFence dependency,
                          JobScheduleFlags flags = JobScheduleFlags::kSubmitImmediate);
void ScheduleJobForEach(JobFence& fence, JobForEachFunc function, void* userData, unsigned count,
                        JobFunc completion, JobScheduleFlags flags = JobScheduleFlags::kSubmitImmediate);
void ScheduleJobForEachWithDependency(JobFence& fence, JobForEachFunc function, void* userData,
                                      unsigned count, JobFunc completion, JobFence dependency,
                                      JobScheduleFlags flags = JobScheduleFlags::kSubmitImmediate);
int JobQueueGetThreadCount();
bool JobQueueExecuteOne();

// Workers of a queue for a processor count: clamp(processors - 1, 1, 128).
int JobSystemWorkerCountFor(int processors);
// The idle-loop option read by every worker from the boot configuration
// (default 10).
int JobSystemReadIdleLoops();
