#pragma once
// The cloud job scheduler: one background worker ("Worker Thread" of the queue "CloudJobScheduler")
// on which a cloud service handler's event archive and data dispatcher run their file and network
// bookkeeping. Jobs run one at a time in the order they were scheduled (they go through the
// queue's first-in-first-out submission list and the single worker takes one at a time), which is
// what lets the archive and the dispatcher keep their state without locks of their own.
// Start, Stop and most scheduling come from the main thread; a running job may schedule a
// follow-up. Stop lets the worker run every job already queued before the thread ends.
// Scheduling while stopped answers false and runs nothing.
// Any thread may schedule (a web request finishing on its own thread does, while the main thread
// may be stopping the scheduler): a job that was accepted runs before Stop returns, and once Stop
// has taken the queue no caller can still be handing a job to it, so it is never used after Stop
// frees it.

#include <atomic>
#include <cstddef>
#include <mutex>

class JobQueue;

namespace RazezAraruz::CloudWebService
{
using CloudJobFunction = void (*)(void* userData);

class ICloudJobScheduler
{
public:
    virtual bool Start() = 0;
    virtual bool Stop() = 0;
    virtual bool ScheduleJob(CloudJobFunction function, void* userData) = 0;
    virtual ~ICloudJobScheduler() = default;
};

inline constexpr int kCloudJobWorkerCount = 1;
inline constexpr size_t kCloudJobWorkerTempSize = 32768;
inline constexpr int kCloudJobQueueFlags = 2;
inline constexpr const char* kCloudJobQueueName = "CloudJobScheduler";
inline constexpr const char* kCloudJobThreadName = "Worker Thread";

class CloudJobScheduler : public ICloudJobScheduler
{
public:
    CloudJobScheduler() = default;
    ~CloudJobScheduler() override;
    CloudJobScheduler(const CloudJobScheduler&) = delete;
    CloudJobScheduler& operator=(const CloudJobScheduler&) = delete;

    // False when already running.
    bool Start() override;
    // False when not running; otherwise runs every queued job, joins the worker and frees the queue.
    bool Stop() override;
    // False (nothing queued) while stopped.
    bool ScheduleJob(CloudJobFunction function, void* userData) override;

    bool IsRunning() const { return m_Running.load(std::memory_order_acquire); }

private:
    std::atomic<bool> m_Running{false};
    // Held while a job is handed to the queue and while Stop takes the queue away, never while
    // the queue drains (a draining job may try to schedule and must be refused, not blocked).
    std::mutex m_QueueMutex;
    JobQueue* m_Queue = nullptr; // under m_QueueMutex
};
} // namespace RazezAraruz::CloudWebService
