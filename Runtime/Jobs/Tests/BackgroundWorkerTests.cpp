#include "Runtime/Jobs/BackgroundWorker.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Tests/LogCapture.h"

namespace
{
class BackgroundWorkerTest : public ::testing::Test
{
protected:
    void SetUp() override { JobSystemCreate(); }
    void TearDown() override
    {
        JobSystemStop();
        JobSystemDestroy();
    }
};

struct NameProbe
{
    std::atomic<bool> onBackgroundThread{false};
    char name[32] = {};
};

void RecordThreadName(void* data)
{
    NameProbe* probe = static_cast<NameProbe*>(data);
    pthread_getname_np(pthread_self(), probe->name, sizeof(probe->name));
    probe->onBackgroundThread.store(true);
}

void IncrementJob(void* data)
{
    static_cast<std::atomic<int>*>(data)->fetch_add(1);
}

TEST_F(BackgroundWorkerTest, RunsJobsOnItsOwnThreads)
{
    BackgroundWorker* worker = GetBackgroundJobQueue();
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(worker->GetQueue().GetWorkerCount(), kBackgroundWorkerThreads);

    NameProbe probe;
    JobFence fence;
    ScheduleBackgroundJob(worker, fence, &RecordThreadName, &probe, JobFence());
    // Not waited for (a waiting thread would run the job itself): a worker picks it up.
    while (!JobFenceIsDone(fence))
        ThreadSleep(0);
    EXPECT_TRUE(probe.onBackgroundThread.load());
    // The OS keeps 15 characters of a thread name.
    EXPECT_EQ(std::string(probe.name), std::string(kBackgroundWorkerName).substr(0, 15));

    // Reusing the output fence first completes the job it names.
    std::atomic<int> counter{0};
    for (int i = 0; i < 100; ++i)
        ScheduleBackgroundJob(worker, fence, &IncrementJob, &counter, JobFence());
    worker->WaitForFence(fence);
    EXPECT_EQ(counter.load(), 100);
}

struct WorkerProbe
{
    std::atomic<bool> ran{false};
    std::thread::id thread;
};

void RecordWorker(void* data)
{
    auto* probe = static_cast<WorkerProbe*>(data);
    probe->thread = std::this_thread::get_id();
    probe->ran.store(true);
}

// Polls (never waits on the fence, which would run the job on this thread) until a worker ran it;
// false after a generous bound.
bool PickedUpByAWorker(WorkerProbe& probe)
{
    for (int i = 0; i < 300000 && !probe.ran.load(); ++i)
        ThreadSleep(0.0001);
    return probe.ran.load() && probe.thread != std::this_thread::get_id();
}

// The background queue's idle workers yield between their idle loops (the main queue's sleep):
// jobs scheduled at any point of the idle phase, at once, within it and after it (asleep on the
// semaphore), are still picked up by a worker, and a queue whose workers are in that phase stops.
TEST_F(BackgroundWorkerTest, IdleWorkersThatYieldPickUpLaterJobsAndStop)
{
    EXPECT_TRUE(GetBackgroundJobQueue()->GetQueue().YieldsWhenIdle());
    EXPECT_FALSE(GetJobQueue()->YieldsWhenIdle());

    JobQueue queue(2, 4096, kJobNoProcessorAffinity, JobQueueFlags::kYieldWhenIdle, "YieldTest", "YieldTest");
    ASSERT_TRUE(queue.YieldsWhenIdle());
    const double pauses[] = {0.0, 0.0002, 0.002, 0.05};
    for (double pause : pauses)
    {
        SCOPED_TRACE(pause);
        ThreadSleep(pause);
        WorkerProbe probe;
        JobFence fence =
            queue.ScheduleJob(&RecordWorker, &probe, JobFence(), JobScheduleFlags::kSubmitImmediate);
        EXPECT_TRUE(PickedUpByAWorker(probe));
        queue.WaitForFence(fence);
    }
    // The workers are in their idle loops again: the stop ends them there.
    queue.Shutdown(JobQueueQuitMode::kStopNow);
}

TEST_F(BackgroundWorkerTest, StoppingRunsWhatWasScheduled)
{
    std::atomic<int> counter{0};
    std::vector<JobFence> fences(64);
    for (JobFence& fence : fences)
        ScheduleBackgroundJob(GetBackgroundJobQueue(), fence, &IncrementJob, &counter, JobFence(),
                              JobScheduleFlags::kSubmitQueued);
    JobSystemStop();
    EXPECT_EQ(counter.load(), 64);
}

struct CallbackLog
{
    std::mutex mutex;
    std::vector<std::pair<int, int>> calls; // (producer, sequence)
};

struct CallbackArgument
{
    CallbackLog* log;
    int producer;
    int sequence;
};

void RecordCallback(void* data)
{
    CallbackArgument* argument = static_cast<CallbackArgument*>(data);
    std::lock_guard<std::mutex> lock(argument->log->mutex);
    argument->log->calls.emplace_back(argument->producer, argument->sequence);
}

TEST_F(BackgroundWorkerTest, MainThreadCallbacksRunOnceEachInQueueOrder)
{
    constexpr int kProducers = 8;
    constexpr int kPerProducer = 500;
    BackgroundWorker* worker = GetBackgroundJobQueue();
    CallbackLog log;
    std::vector<CallbackArgument> arguments(kProducers * kPerProducer);
    std::atomic<bool> producing{true};
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
    {
        producers.emplace_back(
            [&, p]
            {
                for (int i = 0; i < kPerProducer; ++i)
                {
                    CallbackArgument& argument = arguments[static_cast<size_t>(p * kPerProducer + i)];
                    argument = CallbackArgument{&log, p, i};
                    QueueMainThreadCallback(worker, &RecordCallback, &argument);
                }
            });
    }
    // The main thread drains while the producers run, as the player loop would each frame.
    std::thread joiner(
        [&]
        {
            for (std::thread& producer : producers)
                producer.join();
            producing.store(false);
        });
    while (producing.load())
        RunMainThreadCallbacks(worker);
    joiner.join();
    RunMainThreadCallbacks(worker);

    ASSERT_EQ(log.calls.size(), static_cast<size_t>(kProducers * kPerProducer));
    std::vector<int> next(kProducers, 0);
    for (const auto& [producer, sequence] : log.calls)
    {
        EXPECT_EQ(sequence, next[static_cast<size_t>(producer)]) << "producer " << producer;
        next[static_cast<size_t>(producer)] = sequence + 1;
    }
}

struct Requeue
{
    BackgroundWorker* worker;
    int remaining;
    int calls = 0;
};

void RequeueSelf(void* data)
{
    Requeue* requeue = static_cast<Requeue*>(data);
    ++requeue->calls;
    if (--requeue->remaining > 0)
        QueueMainThreadCallback(requeue->worker, &RequeueSelf, requeue);
}

TEST_F(BackgroundWorkerTest, CallbacksQueuedWhileRunningRunInTheSamePassAndLeftoversAreFreed)
{
    BackgroundWorker* worker = GetBackgroundJobQueue();
    Requeue requeue{worker, 5};
    QueueMainThreadCallback(worker, &RequeueSelf, &requeue);
    RunMainThreadCallbacks(worker);
    EXPECT_EQ(requeue.calls, 5);

    // Callbacks never run are released with the worker (the leak checker would catch them).
    Requeue never{worker, 1};
    for (int i = 0; i < 10; ++i)
        QueueMainThreadCallback(worker, &RequeueSelf, &never);
    EXPECT_EQ(never.calls, 0);
}

TEST(BackgroundWorkerWithoutJobSystem, CallsWithoutAWorkerAreRefused)
{
    LogCapture capture;
    JobFence fence;
    std::atomic<int> counter{0};
    ScheduleBackgroundJob(nullptr, fence, &IncrementJob, &counter, JobFence());
    EXPECT_EQ(fence.group, nullptr);
    QueueMainThreadCallback(nullptr, &IncrementJob, &counter);
    RunMainThreadCallbacks(nullptr);
    EXPECT_EQ(counter.load(), 0);
    EXPECT_EQ(capture.Count("there is no background worker"), 2u);
}
} // namespace
