#pragma once
// The background worker: a job queue of 16 low-priority "BackgroundWorker" threads for long-running
// work (web requests, cloud services, audio and video decoding), and a list of callbacks that any
// thread queues and the main thread runs once per frame. Scheduling and queueing callbacks may be
// done from any thread; RunMainThreadCallbacks runs on the calling thread (the player loop calls it
// on the main thread). Made and destroyed by JobSystemCreate / JobSystemDestroy. Its idle workers
// yield between their idle loops instead of sleeping (JobQueueFlags::kYieldWhenIdle): its jobs are
// steps that hand on to one another across threads, and each hand-over would wait out the sleep.

#include <cstddef>

#include "Runtime/Jobs/JobTypes.h"

class JobQueue;
struct AtomicQueue;
struct AtomicStack;

inline constexpr int kBackgroundWorkerThreads = 16;
inline constexpr size_t kBackgroundWorkerTempAllocatorSize = 32768;
inline constexpr const char* kBackgroundWorkerName = "BackgroundWorker";

using MainThreadCallback = void (*)(void* userData);

class BackgroundWorker
{
public:
    explicit BackgroundWorker(int workerCount = kBackgroundWorkerThreads);
    ~BackgroundWorker();
    BackgroundWorker(const BackgroundWorker&) = delete;
    BackgroundWorker& operator=(const BackgroundWorker&) = delete;

    JobQueue& GetQueue() { return *m_Queue; }
    // Schedules one job on the background queue; flags as for the main queue's scheduling calls.
    // A non-empty output fence is first waited for and cleared.
    void ScheduleJob(JobFence& fence, JobFunc function, void* userData, JobFence dependency,
                     JobScheduleFlags flags);
    void WaitForFence(const JobFence& fence);
    // Stops the queue when it has run every job already scheduled; idempotent.
    void Stop();

    void QueueMainThreadCallback(MainThreadCallback function, void* userData);
    // Runs the queued callbacks in order until none is left (also those queued meanwhile).
    void RunMainThreadCallbacks();

private:
    JobQueue* m_Queue = nullptr;
    AtomicQueue* m_Callbacks = nullptr;
    AtomicStack* m_SpareNodes = nullptr;
};

BackgroundWorker* GetBackgroundJobQueue();
void ScheduleBackgroundJob(BackgroundWorker* worker, JobFence& fence, JobFunc function, void* userData,
                           JobFence dependency, JobScheduleFlags flags = JobScheduleFlags::kSubmitImmediate);
void QueueMainThreadCallback(BackgroundWorker* worker, MainThreadCallback function, void* userData);
void RunMainThreadCallbacks(BackgroundWorker* worker);
