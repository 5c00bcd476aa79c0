#include "Runtime/Jobs/JobQueue.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <pthread.h>
#include <random>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Jobs/JobBatchDispatcher.h"
#include "Runtime/Jobs/JobBatchRanges.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Utilities/BootConfig.h"
#include "Tests/LogCapture.h"

namespace
{
class JobSystemTest : public ::testing::Test
{
protected:
    void SetUp() override { JobSystemCreate(); }
    void TearDown() override
    {
        JobSystemStop();
        JobSystemDestroy();
    }
};

struct Gate
{
    std::atomic<bool> open{false};
    std::atomic<bool> started{false};
    std::atomic<bool> finished{false};
};

void GatedJob(void* data)
{
    Gate* gate = static_cast<Gate*>(data);
    gate->started.store(true);
    while (!gate->open.load())
        ThreadSleep(0);
    gate->finished.store(true);
}

void IncrementJob(void* data)
{
    static_cast<std::atomic<int>*>(data)->fetch_add(1);
}

void IncrementItem(void* data, unsigned)
{
    IncrementJob(data);
}

void OpenGateWhenStarted(Gate* gate)
{
    while (!gate->started.load())
        ThreadSleep(0);
    gate->open.store(true);
}
} // namespace

TEST(JobSystemConfig, WorkerCountIsProcessorsLessOneClamped)
{
    const int cases[][2] = {{0, 1}, {1, 1}, {2, 1}, {8, 7}, {129, 128}, {500, 128}};
    for (const auto& c : cases)
        EXPECT_EQ(JobSystemWorkerCountFor(c[0]), c[1]) << "processors " << c[0];
}

// A job system made with a given worker count has that many workers (at least one) and runs jobs
// on each run; it can be made again with another count after it is destroyed.
TEST(JobSystemConfig, GivenWorkerCountIsUsedClampedToOne)
{
    const int cases[][2] = {{3, 3}, {1, 1}, {0, 1}, {-4, 1}};
    for (const auto& c : cases)
    {
        JobSystemCreateWithWorkers(c[0]);
        ASSERT_NE(GetJobQueue(), nullptr);
        EXPECT_EQ(GetJobQueue()->GetWorkerCount(), c[1]) << "asked for " << c[0];
        std::atomic<int> counter{0};
        JobFence fence = ScheduleJobAndReturnFence(&IncrementJob, &counter);
        SyncFence(fence);
        EXPECT_EQ(counter.load(), 1);
        JobSystemStop();
        JobSystemDestroy();
        EXPECT_EQ(GetJobQueue(), nullptr);
    }
}

TEST(JobSystemConfig, IdleLoopOptionReadsTheFirstNumberOrTen)
{
    BootConfigData& data = GetBootConfigData();
    const size_t keyLength = strlen(kJobIdleLoopsBootOption);
    EXPECT_EQ(JobSystemReadIdleLoops(), 10);
    struct Case
    {
        const char* value;
        int expected;
    };
    const Case cases[] = {{"0", 0}, {"25x", 25}, {"abc", 10}, {nullptr, 10}};
    for (const Case& c : cases)
    {
        BootConfigSetValue(data, kJobIdleLoopsBootOption, keyLength, c.value, c.value ? strlen(c.value) : 0);
        EXPECT_EQ(JobSystemReadIdleLoops(), c.expected) << (c.value ? c.value : "(no value)");
    }
    BootConfigClear(data);
}

TEST(JobSystemConfig, WorkersBlockingAtFirstMissStillRunEveryJob)
{
    BootConfigData& data = GetBootConfigData();
    BootConfigSetValue(data, kJobIdleLoopsBootOption, strlen(kJobIdleLoopsBootOption), "0", 1);
    JobSystemCreate();
    std::atomic<int> counter{0};
    for (int round = 0; round < 50; ++round)
    {
        JobFence fence = ScheduleJobAndReturnFence(&IncrementJob, &counter);
        SyncFence(fence);
        EXPECT_TRUE(JobFenceIsDone(fence));
    }
    EXPECT_EQ(counter.load(), 50);
    JobSystemStop();
    JobSystemDestroy();
    BootConfigClear(data);
}

TEST_F(JobSystemTest, EmptyFenceIsDoneAndWaitReturns)
{
    JobFence fence;
    EXPECT_TRUE(JobFenceIsDone(fence));
    WaitForJobFence(fence);
    SyncFence(fence);
    EXPECT_EQ(fence, JobFence());
}

TEST_F(JobSystemTest, RecycledGroupsOldFenceStaysDone)
{
    std::atomic<int> counter{0};
    JobFence first = ScheduleJobAndReturnFence(&IncrementJob, &counter);
    JobFence waitable = first;
    SyncFence(waitable);
    ASSERT_TRUE(JobFenceIsDone(first));

    // Schedule gated jobs until one reuses the first fence's group, then check while it runs.
    // The first group comes back only once the worker that finished it goes idle and hands its
    // cache back, which a loaded machine can delay for a long time: wait for that event with a
    // generous bound rather than a fixed number of attempts.
    bool reused = false;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!reused && std::chrono::steady_clock::now() < giveUp)
    {
        Gate gate;
        JobFence again = ScheduleJobAndReturnFence(&GatedJob, &gate);
        reused = again.group == first.group;
        if (reused)
        {
            while (!gate.started.load())
                ThreadSleep(0);
            EXPECT_FALSE(JobFenceIsDone(again));
            EXPECT_TRUE(JobFenceIsDone(first));
            // The stale fence as a dependency is done too: the job behind it runs while the
            // group's new generation is still held by the gate.
            std::atomic<int> behindStale{0};
            JobFence afterStale;
            ScheduleJobWithFenceAndDependency(afterStale, &IncrementJob, &behindStale, first);
            SyncFence(afterStale);
            EXPECT_EQ(behindStale.load(), 1);
            EXPECT_FALSE(JobFenceIsDone(again));
        }
        gate.open.store(true);
        SyncFence(again);
        EXPECT_TRUE(JobFenceIsDone(first));
    }
    EXPECT_TRUE(reused);
}

namespace
{
struct AfterGate
{
    Gate* gate;
    std::atomic<int> runs{0};
    std::atomic<bool> ranAfterGate{false};
};

void RecordAfterGate(void* data)
{
    AfterGate* after = static_cast<AfterGate*>(data);
    after->ranAfterGate.store(after->gate->finished.load());
    after->runs.fetch_add(1);
}
} // namespace

TEST_F(JobSystemTest, JobOnRunningGroupRunsAfterItAndWaiterWakesOnce)
{
    ASSERT_TRUE(IsMainThread());
    for (int round = 0; round < 20; ++round)
    {
        Gate gate;
        JobFence running = ScheduleJobAndReturnFence(&GatedJob, &gate);
        while (!gate.started.load())
            ThreadSleep(0);
        AfterGate after{&gate};
        JobFence dependent;
        ScheduleJobWithFenceAndDependency(dependent, &RecordAfterGate, &after, running);
        std::thread opener([&] { OpenGateWhenStarted(&gate); });
        // The main thread blocks here; a second wake-up would end the next round's
        // wait early.
        WaitForJobFence(dependent);
        EXPECT_TRUE(JobFenceIsDone(dependent));
        EXPECT_TRUE(JobFenceIsDone(running));
        EXPECT_EQ(after.runs.load(), 1);
        EXPECT_TRUE(after.ranAfterGate.load());
        opener.join();
    }
}

TEST_F(JobSystemTest, CombineJobDependencies)
{
    Gate gateA;
    Gate gateB;
    JobFence a = ScheduleJobAndReturnFence(&GatedJob, &gateA);
    JobFence b = ScheduleJobAndReturnFence(&GatedJob, &gateB);

    EXPECT_EQ(CombineJobDependencies(nullptr, 0), JobFence());
    const JobFence same[] = {a, a, a};
    EXPECT_EQ(CombineJobDependencies(same, 1), a);
    EXPECT_EQ(CombineJobDependencies(same, 3),
              a); // no group is created for equal fences

    const JobFence both[] = {a, b};
    JobFence combined = CombineJobDependencies(both, 2);
    EXPECT_NE(combined.group, a.group);
    EXPECT_NE(combined.group, b.group);
    EXPECT_FALSE(JobFenceIsDone(combined));
    // Release whichever gated job a worker took first: with a single worker the other one has not
    // started, and it may be either (ready jobs run in no promised order). Poll instead of waiting:
    // a waiting thread could pick up the other gated job and spin on it.
    Gate* first = nullptr;
    while (first == nullptr)
    {
        if (gateA.started.load())
            first = &gateA;
        else if (gateB.started.load())
            first = &gateB;
        else
            ThreadSleep(0);
    }
    Gate* second = first == &gateA ? &gateB : &gateA;
    first->open.store(true);
    const JobFence firstFence = first == &gateA ? a : b;
    while (!JobFenceIsDone(firstFence))
        ThreadSleep(0);
    EXPECT_FALSE(JobFenceIsDone(combined));
    second->open.store(true);
    SyncFence(combined);
    EXPECT_TRUE(JobFenceIsDone(a));
    EXPECT_TRUE(JobFenceIsDone(b));
}

namespace
{
struct ThreadRecord
{
    std::atomic<int> runs{0};
    std::atomic<bool> onCaller{false};
    pthread_t caller;
};

void RecordThread(void* data)
{
    ThreadRecord* record = static_cast<ThreadRecord*>(data);
    record->onCaller.store(pthread_equal(pthread_self(), record->caller) != 0);
    record->runs.fetch_add(1);
}
} // namespace

TEST_F(JobSystemTest, WaitingOnQueuedGroupRunsItsFirstJobOnTheCaller)
{
    // No workers: only the waiting thread can take the group out of the
    // submission queue.
    JobQueue queue(0, kJobWorkerTempAllocatorSize, kJobNoProcessorAffinity, JobQueueFlags::kNone,
                   "Test Queue", "Test Worker");
    ThreadRecord record;
    record.caller = pthread_self();
    JobFence fence = queue.ScheduleJob(&RecordThread, &record, JobFence(), JobScheduleFlags::kSubmitQueued);
    EXPECT_FALSE(JobFenceIsDone(fence));
    queue.WaitForFence(fence);
    EXPECT_TRUE(JobFenceIsDone(fence));
    EXPECT_EQ(record.runs.load(), 1);
    EXPECT_TRUE(record.onCaller.load());
    // The group is still in the submission queue; taking it later only releases
    // its hold.
    EXPECT_TRUE(queue.ExecuteOne());
    EXPECT_FALSE(queue.ExecuteOne());
    EXPECT_EQ(record.runs.load(), 1);
    queue.Shutdown(JobQueueQuitMode::kStopNow);
}

TEST_F(JobSystemTest, QueuedGroupBehindQueuedDependencyRunsInOrder)
{
    JobQueue queue(0, kJobWorkerTempAllocatorSize, kJobNoProcessorAffinity, JobQueueFlags::kNone,
                   "Test Queue", "Test Worker");
    Gate first;
    first.open.store(true);
    AfterGate after{&first};
    JobFence a = queue.ScheduleJob(&GatedJob, &first, JobFence(), JobScheduleFlags::kSubmitQueued);
    JobFence b = queue.ScheduleJob(&RecordAfterGate, &after, a, JobScheduleFlags::kSubmitImmediate);
    queue.WaitForFence(b);
    EXPECT_TRUE(JobFenceIsDone(a));
    EXPECT_EQ(after.runs.load(), 1);
    EXPECT_TRUE(after.ranAfterGate.load());
    while (queue.ExecuteOne())
    {
    }
    queue.Shutdown(JobQueueQuitMode::kStopNow);
}

namespace
{
struct ForEachData
{
    std::atomic<unsigned> calls{0};
    std::atomic<unsigned> completions{0};
    std::atomic<unsigned> callsSeenByCompletion{0};
    std::vector<std::atomic<int>> hits;
    explicit ForEachData(unsigned n) : hits(n) {}
};

void ForEachItem(void* data, unsigned index)
{
    ForEachData* d = static_cast<ForEachData*>(data);
    d->hits[index].fetch_add(1);
    d->calls.fetch_add(1);
}

void ForEachDone(void* data)
{
    ForEachData* d = static_cast<ForEachData*>(data);
    d->callsSeenByCompletion.store(d->calls.load());
    d->completions.fetch_add(1);
}
} // namespace

TEST_F(JobSystemTest, ScheduleJobForEachCallsEachIndexOnceAndCompletionOnceLast)
{
    const unsigned counts[] = {1, 7, 1000};
    for (JobScheduleFlags mode : {JobScheduleFlags::kSubmitImmediate, JobScheduleFlags::kSubmitQueued})
        for (unsigned n : counts)
        {
            ForEachData data(n);
            JobFence fence;
            ScheduleJobForEach(fence, &ForEachItem, &data, n, &ForEachDone, mode);
            SyncFence(fence);
            EXPECT_EQ(data.completions.load(), 1u) << n;
            EXPECT_EQ(data.callsSeenByCompletion.load(), n) << n;
            for (unsigned i = 0; i < n; ++i)
                ASSERT_EQ(data.hits[i].load(), 1) << "index " << i << " of " << n;
        }
}

TEST_F(JobSystemTest, ScheduleJobForEachOfNothingSchedulesNothing)
{
    ForEachData data(0);
    JobFence fence;
    ScheduleJobForEach(fence, &ForEachItem, &data, 0, &ForEachDone);
    EXPECT_EQ(fence, JobFence());
}

namespace
{
constexpr size_t kSumItems = 1000000;
constexpr unsigned kSumBatches = 1000;

struct SumData
{
    std::vector<uint64_t> items;
    std::vector<uint64_t> partial;
};

void SumBatch(void* data, unsigned batch)
{
    SumData* d = static_cast<SumData*>(data);
    const size_t size = kSumItems / kSumBatches;
    uint64_t sum = 0;
    for (size_t i = batch * size; i < (batch + 1) * size; ++i)
        sum += d->items[i];
    d->partial[batch] = sum;
}
} // namespace

TEST_F(JobSystemTest, ParallelSumEqualsSerialSum)
{
    SumData data;
    data.items.resize(kSumItems);
    std::mt19937_64 random(42);
    for (uint64_t& item : data.items)
        item = random() % 1000;
    data.partial.assign(kSumBatches, 0);
    JobFence fence;
    ScheduleJobForEach(fence, &SumBatch, &data, kSumBatches, nullptr);
    SyncFence(fence);
    const uint64_t serial = std::accumulate(data.items.begin(), data.items.end(), uint64_t(0));
    EXPECT_EQ(std::accumulate(data.partial.begin(), data.partial.end(), uint64_t(0)), serial);
}

namespace
{
struct GraphNode
{
    std::vector<GraphNode*> dependencies;
    std::atomic<bool> done{false};
    std::atomic<int> runs{0};
    std::atomic<bool> orderBroken{false};
};

void RunGraphNode(void* data)
{
    GraphNode* node = static_cast<GraphNode*>(data);
    for (GraphNode* dependency : node->dependencies)
        if (!dependency->done.load())
            node->orderBroken.store(true);
    node->runs.fetch_add(1);
    node->done.store(true);
}

void RunRandomGraphs(unsigned seed, int rounds, std::atomic<int>& failures)
{
    std::mt19937 random(seed);
    for (int round = 0; round < rounds; ++round)
    {
        const size_t count = 40;
        std::vector<GraphNode> nodes(count);
        std::vector<JobFence> fences(count);
        for (size_t i = 0; i < count; ++i)
        {
            std::vector<JobFence> inputs;
            const size_t deps = i == 0 ? 0 : random() % 4;
            for (size_t k = 0; k < deps; ++k)
            {
                const size_t j = random() % i;
                nodes[i].dependencies.push_back(&nodes[j]);
                inputs.push_back(fences[j]);
            }
            const JobFence dependency = CombineJobDependencies(inputs.data(), inputs.size());
            const JobScheduleFlags mode =
                random() % 2 == 0 ? JobScheduleFlags::kSubmitImmediate : JobScheduleFlags::kSubmitQueued;
            ScheduleJobWithFenceAndDependency(fences[i], &RunGraphNode, &nodes[i], dependency, mode);
        }
        SyncFences(fences.data(), fences.size());
        for (GraphNode& node : nodes)
            if (node.runs.load() != 1 || node.orderBroken.load())
                failures.fetch_add(1);
    }
}
} // namespace

TEST_F(JobSystemTest, StressRandomDependencyGraphsFromEightThreads)
{
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < 8; ++t)
        threads.emplace_back([t, &failures] { RunRandomGraphs(1000 + t, 30, failures); });
    RunRandomGraphs(7, 30,
                    failures); // the main thread blocks while the others poll
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
}

TEST_F(JobSystemTest, ShutdownWhenDrainedRunsEverySubmittedJob)
{
    std::atomic<int> counter{0};
    JobQueue* queue = NEW_WITH_LABEL(JobQueue, kMemThread)(2, 32768, kJobNoProcessorAffinity,
                                                           JobQueueFlags::kNone, "Test Queue", "Test Worker");
    for (int i = 0; i < 200; ++i)
        queue->ScheduleJob(&IncrementJob, &counter, JobFence(),
                           i % 2 == 0 ? JobScheduleFlags::kSubmitImmediate : JobScheduleFlags::kSubmitQueued);
    queue->Shutdown(JobQueueQuitMode::kStopWhenDrained);
    EXPECT_EQ(counter.load(), 200);
    queue->Shutdown(JobQueueQuitMode::kStopNow); // already stopped: nothing happens
    DeleteWithLabel(queue, kMemThread);
}

TEST_F(JobSystemTest, ShutdownWithoutAStopModeIsRefusedAndTheQueueKeepsRunning)
{
    std::atomic<int> counter{0};
    JobQueue* queue = NEW_WITH_LABEL(JobQueue, kMemThread)(1, 32768, kJobNoProcessorAffinity,
                                                           JobQueueFlags::kNone, "Test Queue", "Test Worker");
    {
        LogCapture capture;
        queue->Shutdown(JobQueueQuitMode::kRunning);
        EXPECT_TRUE(capture.Contains("not a stop mode"));
    }
    queue->WaitForFence(
        queue->ScheduleJob(&IncrementJob, &counter, JobFence(), JobScheduleFlags::kSubmitQueued));
    EXPECT_EQ(counter.load(), 1);
    queue->Shutdown(JobQueueQuitMode::kStopWhenDrained);
    DeleteWithLabel(queue, kMemThread);
}

TEST_F(JobSystemTest, ShutdownNowDropsQueuedGroupsAndMarksTheirFencesDone)
{
    std::atomic<int> counter{0};
    JobQueue* queue = NEW_WITH_LABEL(JobQueue, kMemThread)(0, 32768, kJobNoProcessorAffinity,
                                                           JobQueueFlags::kNone, "Test Queue", "Test Worker");
    JobFence fence = queue->ScheduleJob(&IncrementJob, &counter, JobFence(), JobScheduleFlags::kSubmitQueued);
    EXPECT_FALSE(JobFenceIsDone(fence));
    queue->Shutdown(JobQueueQuitMode::kStopNow);
    EXPECT_EQ(counter.load(), 0);
    EXPECT_TRUE(JobFenceIsDone(fence));
    EXPECT_EQ(queue->GetPendingJobs(), 0);
    DeleteWithLabel(queue, kMemThread);
}

// Jobs made ready and never run (a queue without workers, stopped now) are dropped: single jobs,
// parallel groups, a parallel group of one with a completion, and a job parked behind one of them.
// Their groups complete without running anything, so every fence reads as done and nothing stays
// pending; the records go back where they came from, so the main queue's jobs that reuse them
// afterwards each run exactly once, and the teardown frees every record once (a leaked group or a
// record freed twice fails under the sanitizers).
TEST_F(JobSystemTest, ShutdownNowDropsReadyJobsAndCompletesTheirFences)
{
    std::atomic<int> dropped{0};
    JobQueue* queue = NEW_WITH_LABEL(JobQueue, kMemThread)(0, 32768, kJobNoProcessorAffinity,
                                                           JobQueueFlags::kNone, "Test Queue", "Test Worker");
    const JobScheduleFlags ready =
        JobScheduleFlags::kSubmitImmediate | JobScheduleFlags::kNoDefaultDependency;
    std::vector<JobFence> droppedFences;
    for (int i = 0; i < 40; ++i)
        droppedFences.push_back(queue->ScheduleJob(&IncrementJob, &dropped, JobFence(), ready));
    droppedFences.push_back(queue->ScheduleForEach(&IncrementItem, &dropped, 7, nullptr, JobFence(), ready));
    droppedFences.push_back(
        queue->ScheduleForEach(&IncrementItem, &dropped, 1, &IncrementJob, JobFence(), ready));
    droppedFences.push_back(queue->ScheduleJob(&IncrementJob, &dropped, droppedFences[3], ready));
    for (const JobFence& fence : droppedFences)
        EXPECT_FALSE(JobFenceIsDone(fence));
    queue->Shutdown(JobQueueQuitMode::kStopNow);
    EXPECT_EQ(dropped.load(), 0);
    for (size_t i = 0; i < droppedFences.size(); ++i)
        EXPECT_TRUE(JobFenceIsDone(droppedFences[i])) << "fence " << i;
    EXPECT_EQ(queue->GetPendingJobs(), 0);
    DeleteWithLabel(queue, kMemThread);

    std::atomic<int> counter{0};
    std::vector<JobFence> fences;
    for (int round = 0; round < 5; ++round)
    {
        for (int i = 0; i < 40; ++i)
            fences.push_back(ScheduleJobAndReturnFence(&IncrementJob, &counter));
        JobFence each;
        ScheduleJobForEach(each, &IncrementItem, &counter, 7, nullptr);
        fences.push_back(each);
        for (JobFence& fence : fences)
            SyncFence(fence);
        fences.clear();
    }
    EXPECT_EQ(counter.load(), 5 * (40 + 7));
    EXPECT_EQ(dropped.load(), 0);
}

TEST(JobSystemLifetime, StopWithoutCreateAndCallsAfterDestroyAreHarmless)
{
    JobSystemStop();
    JobSystemDestroy();
    LogCapture capture;
    JobFence fence = ScheduleJobAndReturnFence(&IncrementJob, nullptr);
    EXPECT_EQ(fence, JobFence());
    EXPECT_EQ(capture.Count("the job system is not running"), 1u);
    EXPECT_EQ(JobQueueGetThreadCount(), 0);
    EXPECT_FALSE(JobQueueExecuteOne());
}

namespace
{
// Runs jobs on a queue without workers, so the calling thread executes (and recycles) every record
// and group itself and its own cache of free records fills up.
void RunJobsOnPrivateQueue(std::atomic<int>& counter, int jobs)
{
    JobQueue queue(0, 0, kJobNoProcessorAffinity, JobQueueFlags::kNone, "Private", "Private Worker");
    for (int i = 0; i < jobs; ++i)
        queue.WaitForFence(
            queue.ScheduleJob(&IncrementJob, &counter, JobFence(), JobScheduleFlags::kSubmitImmediate));
}
} // namespace

TEST_F(JobSystemTest, StressThreadsThatComeAndGoWhileWorkersRun)
{
    constexpr int kRounds = 6;
    constexpr int kThreads = 4;
    constexpr int kJobsPerThread = 300;
    std::atomic<int> counter{0};
    for (int round = 0; round < kRounds; ++round)
    {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back(
                [&counter, t]
                {
                    // Half run their own jobs, half share the main queue's workers.
                    if (t % 2 == 0)
                        RunJobsOnPrivateQueue(counter, kJobsPerThread);
                    else
                        for (int i = 0; i < kJobsPerThread; ++i)
                        {
                            JobFence fence = ScheduleJobAndReturnFence(&IncrementJob, &counter);
                            WaitForJobFence(fence);
                        }
                });
        for (std::thread& thread : threads)
            thread.join();
    }
    EXPECT_EQ(counter.load(), kRounds * kThreads * kJobsPerThread);
}

// A thread keeps free records across JobSystemDestroy: they must not outlive the lists they came
// from, neither reused by the next job system nor returned when the thread exits afterwards.
TEST(JobSystemLifetime, ThreadCachesDoNotOutliveTheJobSystem)
{
    std::atomic<int> counter{0};
    std::atomic<int> phase{0};
    JobSystemCreate();
    std::thread thread(
        [&]
        {
            RunJobsOnPrivateQueue(counter, 200);
            phase.store(1);
            while (phase.load() != 2)
                ThreadSleep(0);
            RunJobsOnPrivateQueue(counter, 200);
            phase.store(3);
            while (phase.load() != 4)
                ThreadSleep(0);
        });
    while (phase.load() != 1)
        ThreadSleep(0);
    JobSystemStop();
    JobSystemDestroy();
    JobSystemCreate();
    phase.store(2);
    while (phase.load() != 3)
        ThreadSleep(0);
    JobSystemStop();
    JobSystemDestroy();
    phase.store(4);
    thread.join();
    EXPECT_EQ(counter.load(), 400);
}

namespace
{
// Worker counts the scheduler is checked at: one, two, a small machine's count, more workers than
// processors, and one drawn from a fixed seed.
std::vector<int> StressWorkerCounts()
{
    std::mt19937 random(20261216);
    return {1, 2, 7, 16, 1 + static_cast<int>(random() % 16)};
}

// One node of a random graph: a single job, or a parallel group of items with a completion.
struct StressNode
{
    std::vector<StressNode*> dependencies;
    unsigned items = 0; // 0: a single job
    // Set for a single job that schedules two chained jobs of its own on this queue and waits.
    JobQueue* nestedQueue = nullptr;
    std::atomic<int> firstChildRuns{0};
    std::atomic<int> secondChildRuns{0};
    std::vector<std::atomic<int>> itemRuns;
    std::atomic<int> runs{0};
    std::atomic<int> completions{0};
    std::atomic<bool> orderBroken{false};
    std::atomic<bool> done{false};

    void CheckDependencies()
    {
        for (StressNode* dependency : dependencies)
            if (!dependency->done.load())
                orderBroken.store(true);
    }
};

void RunStressJob(void* data)
{
    StressNode* node = static_cast<StressNode*>(data);
    node->CheckDependencies();
    node->runs.fetch_add(1);
    node->done.store(true);
}

void RunFirstChild(void* data)
{
    static_cast<StressNode*>(data)->firstChildRuns.fetch_add(1);
}

void RunSecondChild(void* data)
{
    StressNode* node = static_cast<StressNode*>(data);
    if (node->firstChildRuns.load() != 1)
        node->orderBroken.store(true);
    node->secondChildRuns.fetch_add(1);
}

// Its children start on this worker's own ready queue, where idle threads steal them; the second
// must still wait for the first.
void RunNestedStressJob(void* data)
{
    StressNode* node = static_cast<StressNode*>(data);
    node->CheckDependencies();
    JobQueue& queue = *node->nestedQueue;
    const JobFence first =
        queue.ScheduleJob(&RunFirstChild, node, JobFence(),
                          JobScheduleFlags::kSubmitImmediate | JobScheduleFlags::kNoDefaultDependency);
    queue.WaitForFence(queue.ScheduleJob(&RunSecondChild, node, first, JobScheduleFlags::kSubmitImmediate));
    if (node->secondChildRuns.load() != 1)
        node->orderBroken.store(true);
    node->runs.fetch_add(1);
    node->done.store(true);
}

void RunStressItem(void* data, unsigned index)
{
    StressNode* node = static_cast<StressNode*>(data);
    node->CheckDependencies();
    node->itemRuns[index].fetch_add(1);
    node->runs.fetch_add(1);
}

void CompleteStressGroup(void* data)
{
    StressNode* node = static_cast<StressNode*>(data);
    if (node->runs.load() != static_cast<int>(node->items))
        node->orderBroken.store(true);
    node->completions.fetch_add(1);
    node->done.store(true);
}

bool StressNodeRanRight(const StressNode& node)
{
    if (node.orderBroken.load() || !node.done.load())
        return false;
    if (node.items == 0)
        return node.runs.load() == 1;
    for (const std::atomic<int>& runs : node.itemRuns)
        if (runs.load() != 1)
            return false;
    return node.completions.load() == 1 && node.runs.load() == static_cast<int>(node.items);
}

// Random graphs of single, nested and parallel jobs on one queue, each node after up to three
// earlier ones, in both submission modes; every node must run exactly once and only after its
// dependencies.
void RunStressGraphs(JobQueue& queue, unsigned seed, int rounds, std::atomic<int>& failures)
{
    std::mt19937 random(seed);
    for (int round = 0; round < rounds; ++round)
    {
        const size_t count = 24;
        std::vector<StressNode> nodes(count);
        std::vector<JobFence> fences(count);
        for (size_t i = 0; i < count; ++i)
        {
            StressNode& node = nodes[i];
            std::vector<JobFence> inputs;
            const size_t deps = i == 0 ? 0 : random() % 4;
            for (size_t k = 0; k < deps; ++k)
            {
                const size_t j = random() % i;
                node.dependencies.push_back(&nodes[j]);
                inputs.push_back(fences[j]);
            }
            const JobFence dependency = queue.CombineDependencies(inputs.data(), inputs.size());
            const JobScheduleFlags mode =
                random() % 2 == 0 ? JobScheduleFlags::kSubmitImmediate : JobScheduleFlags::kSubmitQueued;
            if (random() % 3 == 0)
            {
                node.items = 1 + static_cast<unsigned>(random() % 9);
                node.itemRuns = std::vector<std::atomic<int>>(node.items);
                fences[i] = queue.ScheduleForEach(&RunStressItem, &node, node.items, &CompleteStressGroup,
                                                  dependency, mode);
            }
            else if (random() % 4 == 0)
            {
                node.nestedQueue = &queue;
                fences[i] = queue.ScheduleJob(&RunNestedStressJob, &node, dependency, mode);
            }
            else
                fences[i] = queue.ScheduleJob(&RunStressJob, &node, dependency, mode);
        }
        queue.WaitForFence(queue.CombineDependencies(fences.data(), fences.size()));
        for (const StressNode& node : nodes)
            if (!StressNodeRanRight(node))
                failures.fetch_add(1);
    }
}
} // namespace

TEST_F(JobSystemTest, StressDependencyGraphsAtEachWorkerCount)
{
    for (int workers : StressWorkerCounts())
    {
        JobQueue queue(workers, 32768, kJobNoProcessorAffinity, JobQueueFlags::kNone, "Stress Queue",
                       "Stress Worker");
        std::atomic<int> failures{0};
        // The main thread waits on its own ready queue; the other two push onto the shared stack.
        std::vector<std::thread> threads;
        for (unsigned t = 0; t < 2; ++t)
            threads.emplace_back([&queue, &failures, t] { RunStressGraphs(queue, 500 + t, 8, failures); });
        RunStressGraphs(queue, 77, 8, failures);
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(failures.load(), 0) << workers << " workers";
        queue.Shutdown(JobQueueQuitMode::kStopWhenDrained);
        EXPECT_EQ(queue.GetPendingJobs(), 0) << workers << " workers";
    }
}

namespace
{
// A parallel for over ranges: every item is transformed on its own, every batch sums its items.
struct ParallelForData
{
    const std::vector<float>* input;
    std::vector<float>* output;
    const JobBatchRange* ranges;
    std::vector<uint64_t>* partial;
};

void TransformRange(void* data, unsigned batch)
{
    ParallelForData* d = static_cast<ParallelForData*>(data);
    const JobBatchRange& range = d->ranges[batch];
    uint64_t sum = 0;
    for (uint32_t i = range.start; i < range.start + range.count; ++i)
    {
        const float x = (*d->input)[i];
        const float y = std::sqrt(x * x + 1.0f) * 0.5f + x / 3.0f;
        (*d->output)[i] = y;
        uint32_t bits;
        std::memcpy(&bits, &y, sizeof(bits));
        sum += bits;
    }
    (*d->partial)[batch] = sum;
}

uint64_t HashFloats(const std::vector<float>& values)
{
    uint64_t hash = 1469598103934665603ull;
    for (float value : values)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof(bits));
        hash = (hash ^ bits) * 1099511628211ull;
    }
    return hash;
}
} // namespace

// The same parallel for at several worker counts, split as the worker count suggests: the output
// and the sum of the batch sums equal the serial pass, whichever thread ran which batch.
TEST_F(JobSystemTest, ParallelForResultDoesNotDependOnTheWorkerCount)
{
    constexpr size_t kItems = 100003;
    std::vector<float> input(kItems);
    std::mt19937 random(99);
    for (float& value : input)
        value = static_cast<float>(random() % 100000) / 7.0f;
    std::vector<float> serial(kItems);
    std::vector<uint64_t> serialPartial(1);
    JobBatchRange whole{0, static_cast<uint32_t>(kItems), 1};
    ParallelForData serialData{&input, &serial, &whole, &serialPartial};
    TransformRange(&serialData, 0);
    const uint64_t serialHash = HashFloats(serial);

    std::vector<int> counts = StressWorkerCounts();
    counts.insert(counts.begin(), 0);
    for (int workers : counts)
        for (JobScheduleFlags mode : {JobScheduleFlags::kSubmitImmediate, JobScheduleFlags::kSubmitQueued})
        {
            JobQueue queue(workers, 32768, kJobNoProcessorAffinity, JobQueueFlags::kNone, "For Queue",
                           "For Worker");
            JobBatchRange ranges[kJobMaxBatchCount];
            const int batches =
                FillJobBatchRanges(ranges, kItems, ComputeJobBatchCountForWorkerCount(kItems, 256, workers));
            ASSERT_GT(batches, 0);
            std::vector<float> output(kItems, -1.0f);
            std::vector<uint64_t> partial(static_cast<size_t>(batches), 0);
            ParallelForData data{&input, &output, ranges, &partial};
            queue.WaitForFence(queue.ScheduleForEach(&TransformRange, &data, static_cast<unsigned>(batches),
                                                     nullptr, JobFence(), mode));
            EXPECT_EQ(HashFloats(output), serialHash) << workers << " workers, " << batches << " batches";
            EXPECT_EQ(std::accumulate(partial.begin(), partial.end(), uint64_t(0)), serialPartial[0])
                << workers << " workers";
            queue.Shutdown(JobQueueQuitMode::kStopWhenDrained);
        }
}

namespace
{
struct StealCase
{
    JobQueue* queue;
    std::atomic<bool> innerDone{false};
    std::atomic<int> innerRuns{0};
    std::atomic<bool> outerSawInner{false};
};

void InnerJob(void* data)
{
    StealCase* c = static_cast<StealCase*>(data);
    c->innerRuns.fetch_add(1);
    c->innerDone.store(true);
}

// Makes a job ready on the thread running it, then keeps that thread busy until the job has run:
// only another thread taking it from this thread's ready queue lets it finish.
void OuterJob(void* data)
{
    StealCase* c = static_cast<StealCase*>(data);
    c->queue->ScheduleJob(&InnerJob, c, JobFence(),
                          JobScheduleFlags::kSubmitImmediate | JobScheduleFlags::kNoDefaultDependency);
    while (!c->innerDone.load())
        ThreadSleep(0);
    c->outerSawInner.store(true);
}
} // namespace

TEST_F(JobSystemTest, JobMadeReadyOnABusyThreadIsTakenByAnother)
{
    for (int workers : {1, 2})
        for (int round = 0; round < 20; ++round)
        {
            JobQueue queue(workers, 32768, kJobNoProcessorAffinity, JobQueueFlags::kNone, "Steal Queue",
                           "Steal Worker");
            StealCase c;
            c.queue = &queue;
            const JobFence outer =
                queue.ScheduleJob(&OuterJob, &c, JobFence(), JobScheduleFlags::kSubmitImmediate);
            // The main thread polls rather than waits: a waiting main thread that finds nothing to
            // run parks until the group ends, and it may look before the job is made ready. With one
            // worker it is the other thread, so it runs jobs as it polls; with two it only watches.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!JobFenceIsDone(outer) && std::chrono::steady_clock::now() < deadline)
                if (workers > 1 || !queue.ExecuteOne())
                    ThreadSleep(0);
            ASSERT_TRUE(JobFenceIsDone(outer)) << workers << " workers, round " << round;
            queue.WaitForFence(outer);
            EXPECT_TRUE(c.outerSawInner.load());
            queue.Shutdown(JobQueueQuitMode::kStopWhenDrained);
            EXPECT_EQ(c.innerRuns.load(), 1) << workers << " workers, round " << round;
        }
}

namespace
{
// Workers that sleep at their first miss, in the main queue and in the queues a test makes beside
// it (which use the main one's lists of free records). The option is set before any worker starts:
// each reads it once as it starts.
class JobSystemProgress : public JobSystemTest
{
protected:
    void SetUp() override
    {
        BootConfigSetValue(GetBootConfigData(), kJobIdleLoopsBootOption, strlen(kJobIdleLoopsBootOption), "0",
                           1);
        JobSystemTest::SetUp();
    }
    void TearDown() override
    {
        JobSystemTest::TearDown();
        BootConfigClear(GetBootConfigData());
    }
};

// Only a job nobody takes ever reaches this: a working scheduler hands a job over in microseconds,
// on a loaded machine and under the sanitizers too. It bounds how long a broken one hangs the test.
constexpr auto kProgressDeadline = std::chrono::seconds(20);

// Polls without running jobs (a waiting thread would run the awaited job itself and hide the fault).
template <class Condition>
bool PollUntil(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + kProgressDeadline;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        ThreadSleep(0);
    }
    return true;
}

bool PollUntilSet(const std::atomic<bool>& flag)
{
    return PollUntil([&] { return flag.load(); });
}

// A job that occupies its worker until its partner job has run on another thread.
struct BlockedPair
{
    JobQueue* queue = nullptr;
    JobScheduleFlags partnerMode = JobScheduleFlags::kSubmitImmediate;
    std::atomic<bool> partnerRan{false};
    std::atomic<bool> blockerDone{false};
    std::atomic<bool> partnerLost{false};
};

void RunPartner(void* data)
{
    static_cast<BlockedPair*>(data)->partnerRan.store(true);
}

void BlockUntilPartnerRan(void* data)
{
    BlockedPair* pair = static_cast<BlockedPair*>(data);
    if (!PollUntilSet(pair->partnerRan))
        pair->partnerLost.store(true);
    pair->blockerDone.store(true);
}

void SchedulePartnerThenBlock(void* data)
{
    BlockedPair* pair = static_cast<BlockedPair*>(data);
    pair->queue->ScheduleJob(&RunPartner, pair, JobFence(),
                             pair->partnerMode | JobScheduleFlags::kNoDefaultDependency);
    BlockUntilPartnerRan(data);
}

void SetFlagJob(void* data)
{
    static_cast<std::atomic<bool>*>(data)->store(true);
}

const char* ModeName(JobScheduleFlags mode)
{
    return HasFlag(mode, JobScheduleFlags::kSubmitImmediate) ? "immediate" : "queued";
}
} // namespace

// A job scheduled from inside a running job that then blocks (until that job has run, not through
// the job system) must be taken by another worker: the busy worker cannot feed itself. Workers
// sleep at their first miss, so the others are asleep when the job is scheduled.
TEST_F(JobSystemProgress, JobScheduledInsideABlockingJobIsTakenByAnotherWorker)
{
    for (int workers : {2, 7, 16})
        for (JobScheduleFlags mode : {JobScheduleFlags::kSubmitImmediate, JobScheduleFlags::kSubmitQueued})
        {
            JobQueue queue(workers, 32768, kJobNoProcessorAffinity, JobQueueFlags::kNone, "Progress Queue",
                           "Progress Worker");
            for (int round = 0; round < 10; ++round)
            {
                BlockedPair pair;
                pair.queue = &queue;
                pair.partnerMode = mode;
                queue.ScheduleJob(&SchedulePartnerThenBlock, &pair, JobFence(),
                                  JobScheduleFlags::kSubmitImmediate);
                const bool blockerDone = PollUntilSet(pair.blockerDone);
                if (!blockerDone || pair.partnerLost.load())
                {
                    ADD_FAILURE() << workers << " workers, " << ModeName(mode) << ", round " << round
                                  << ": blocking job " << (blockerDone ? "ran" : "never finished")
                                  << ", its partner " << (pair.partnerRan.load() ? "ran late" : "never ran");
                    // Runs what is left before the pair goes out of scope.
                    queue.Shutdown(JobQueueQuitMode::kStopWhenDrained);
                    break;
                }
            }
            queue.Shutdown(JobQueueQuitMode::kStopWhenDrained);
        }
}

namespace
{
// A blocking job and its partner submitted at the same moment from two threads that do not wait
// through the job system (one with a ready queue of its own, one without): whichever worker finds
// one of them must leave the other to another worker, whether the workers were searching or asleep.
void RunPairsSubmittedTogether(const char* idleLoops)
{
    for (int workers : {2, 7, 16})
    {
        JobQueue queue(workers, 32768, kJobNoProcessorAffinity, JobQueueFlags::kNone, "Progress Queue",
                       "Progress Worker");
        std::mt19937 random(static_cast<unsigned>(workers) * 31u + static_cast<unsigned>(idleLoops[0]));
        for (int round = 0; round < 40; ++round)
        {
            BlockedPair pair;
            pair.queue = &queue;
            const bool blockerFromOtherThread = random() % 2 == 0;
            const JobScheduleFlags otherMode =
                random() % 4 == 0 ? JobScheduleFlags::kSubmitQueued : JobScheduleFlags::kSubmitImmediate;
            const JobFunc otherJob = blockerFromOtherThread ? &BlockUntilPartnerRan : &RunPartner;
            const JobFunc mainJob = blockerFromOtherThread ? &RunPartner : &BlockUntilPartnerRan;
            std::atomic<int> ready{0};
            std::thread other(
                [&]
                {
                    ready.fetch_add(1);
                    while (ready.load() != 2)
                        ThreadSleep(0);
                    queue.ScheduleJob(otherJob, &pair, JobFence(), otherMode);
                });
            ready.fetch_add(1);
            while (ready.load() != 2)
                ThreadSleep(0);
            queue.ScheduleJob(mainJob, &pair, JobFence(), JobScheduleFlags::kSubmitImmediate);
            other.join();
            const bool blockerDone = PollUntilSet(pair.blockerDone);
            if (!blockerDone || pair.partnerLost.load())
            {
                ADD_FAILURE() << workers << " workers, idle loops " << idleLoops << ", round " << round
                              << ": blocking job " << (blockerDone ? "ran" : "never finished")
                              << ", its partner " << (pair.partnerRan.load() ? "ran late" : "never ran");
                queue.Shutdown(JobQueueQuitMode::kStopWhenDrained);
                break;
            }
        }
        queue.Shutdown(JobQueueQuitMode::kStopWhenDrained);
    }
}
} // namespace

TEST_F(JobSystemProgress, JobsSubmittedTogetherFromTwoThreadsBothRun)
{
    RunPairsSubmittedTogether("0");
}

// The same with workers that search the default number of idle loops before they sleep.
TEST_F(JobSystemTest, JobsSubmittedTogetherFromTwoThreadsBothRunWhileWorkersSearch)
{
    RunPairsSubmittedTogether("10");
}

namespace
{
// Submits one job at a time and polls for it; returns how many never ran. Between two submissions
// it spins a random while, so that each lands at another point of the workers' way to sleep.
int SubmitOneAtATime(JobQueue& queue, unsigned seed, int rounds)
{
    std::mt19937 random(seed);
    int lost = 0;
    for (int round = 0; round < rounds; ++round)
    {
        std::atomic<bool> ran{false};
        const JobScheduleFlags mode =
            round % 3 == 0 ? JobScheduleFlags::kSubmitQueued : JobScheduleFlags::kSubmitImmediate;
        queue.ScheduleJob(&SetFlagJob, &ran, JobFence(), mode);
        if (!PollUntilSet(ran))
            ++lost;
        volatile unsigned sink = 0;
        for (unsigned spin = random() % 20000; spin > 0; --spin)
            sink = sink + spin;
    }
    return lost;
}
} // namespace

// Every job must run without a later submission to wake a worker for it, submitted by the main
// thread (onto its own ready queue) or by another thread (onto the shared stack), while the
// workers fall asleep at their first miss.
TEST_F(JobSystemProgress, JobSubmittedWhileTheWorkersFallAsleepRuns)
{
    for (int workers : {1, 2, 7, 16})
    {
        JobQueue queue(workers, 32768, kJobNoProcessorAffinity, JobQueueFlags::kNone, "Progress Queue",
                       "Progress Worker");
        EXPECT_EQ(SubmitOneAtATime(queue, static_cast<unsigned>(workers), 150), 0)
            << workers << " workers, main";
        int lostFromOther = 0;
        std::thread other(
            [&] { lostFromOther = SubmitOneAtATime(queue, 100u + static_cast<unsigned>(workers), 150); });
        other.join();
        EXPECT_EQ(lostFromOther, 0) << workers << " workers, other thread";
        queue.Shutdown(JobQueueQuitMode::kStopWhenDrained);
    }
}

namespace
{
struct HeldJobs
{
    std::atomic<int> started{0};
    std::atomic<bool> open{false};
};

void HoldUntilOpen(void* data)
{
    HeldJobs* held = static_cast<HeldJobs*>(data);
    held->started.fetch_add(1);
    while (!held->open.load())
        ThreadSleep(0);
}

void HoldItemUntilOpen(void* data, unsigned)
{
    HoldUntilOpen(data);
}

enum class SubmitPath
{
    kForEachImmediate,
    // From a thread without a ready queue of its own: the jobs go onto the shared stack, and the
    // first worker to look moves them all into its own ready queue.
    kForEachImmediateFromOtherThread,
    kForEachQueued,
    kBatchOfSingleJobs,
};

const char* SubmitPathName(SubmitPath path)
{
    switch (path)
    {
        case SubmitPath::kForEachImmediate:
            return "parallel group, immediate";
        case SubmitPath::kForEachImmediateFromOtherThread:
            return "parallel group, immediate, from another thread";
        case SubmitPath::kForEachQueued:
            return "parallel group, queued";
        case SubmitPath::kBatchOfSingleJobs:
            return "batch of single jobs";
    }
    return "?";
}

// The fences are waited for only after the jobs started: a wait (or combining the fences) could
// dispatch a queued group on this thread.
std::vector<JobFence> SubmitHeldJobs(JobQueue& queue, SubmitPath path, int count, HeldJobs& held)
{
    if (path == SubmitPath::kBatchOfSingleJobs)
    {
        JobBatchDispatcher dispatcher;
        JobBatchDispatcherInit(dispatcher, JobBatchFlags::kNoDefaultDependency, kJobBatchNeverAutoSubmit,
                               &queue);
        std::vector<JobFence> fences(static_cast<size_t>(count));
        for (JobFence& fence : fences)
            ScheduleJobWithDependency(dispatcher, fence, &HoldUntilOpen, &held, JobFence());
        JobBatchDispatcherKick(dispatcher);
        return fences;
    }
    const JobScheduleFlags mode = (path == SubmitPath::kForEachQueued ? JobScheduleFlags::kSubmitQueued
                                                                      : JobScheduleFlags::kSubmitImmediate) |
                                  JobScheduleFlags::kNoDefaultDependency;
    const auto submit = [&]
    {
        return queue.ScheduleForEach(&HoldItemUntilOpen, &held, static_cast<unsigned>(count), nullptr,
                                     JobFence(), mode);
    };
    if (path != SubmitPath::kForEachImmediateFromOtherThread)
        return {submit()};
    JobFence fence;
    std::thread other([&] { fence = submit(); });
    other.join();
    return {fence};
}
} // namespace

// With every worker asleep, a submission of n jobs (n up to the worker count) wakes exactly n
// workers, whichever way it is submitted: each woken worker takes one job and holds it, and none
// hands the search on, since nothing is left.
TEST_F(JobSystemProgress, SubmissionWakesAsManyWorkersAsItHasJobs)
{
    constexpr int kWorkers = 7;
    JobQueue queue(kWorkers, 32768, kJobNoProcessorAffinity, JobQueueFlags::kNone, "Wake Queue",
                   "Wake Worker");
    for (SubmitPath path : {SubmitPath::kForEachImmediate, SubmitPath::kForEachImmediateFromOtherThread,
                            SubmitPath::kForEachQueued, SubmitPath::kBatchOfSingleJobs})
        for (int jobs : {1, 3, kWorkers})
        {
            ASSERT_TRUE(PollUntil([&] { return queue.GetSleepingWorkerCount() == kWorkers; }))
                << queue.GetSleepingWorkerCount() << " of " << kWorkers << " workers asleep";
            const uint64_t wakeUpsBefore = queue.GetWakeUpCount();
            HeldJobs held;
            const std::vector<JobFence> fences = SubmitHeldJobs(queue, path, jobs, held);
            EXPECT_TRUE(PollUntil([&] { return held.started.load() == jobs; }))
                << SubmitPathName(path) << ": " << held.started.load() << " of " << jobs << " jobs started";
            EXPECT_EQ(queue.GetWakeUpCount() - wakeUpsBefore, static_cast<uint64_t>(jobs))
                << SubmitPathName(path) << ", " << jobs << " jobs";
            held.open.store(true);
            for (const JobFence& fence : fences)
                queue.WaitForFence(fence);
        }
    queue.Shutdown(JobQueueQuitMode::kStopWhenDrained);
}

namespace
{
struct ChainLink
{
    std::atomic<int>* position;
    int index;
    std::atomic<int> runs{0};
    std::atomic<bool> outOfOrder{false};
};

void RunChainLink(void* data)
{
    ChainLink* link = static_cast<ChainLink*>(data);
    // Each link finds exactly its predecessors done.
    if (link->position->load() != link->index)
        link->outOfOrder.store(true);
    link->runs.fetch_add(1);
    link->position->store(link->index + 1);
}
} // namespace

// A long chain of jobs, each after the one before: a worker that finishes a link runs the next one
// itself, and every link still runs once, in order, whoever runs it. Half the links are queued.
TEST_F(JobSystemTest, DependentChainRunsEachLinkOnceInOrderAtEachWorkerCount)
{
    constexpr int kLinks = 500;
    for (int workers : StressWorkerCounts())
    {
        JobQueue queue(workers, 32768, kJobNoProcessorAffinity, JobQueueFlags::kNone, "Chain Queue",
                       "Chain Worker");
        std::atomic<int> position{0};
        std::vector<ChainLink> links(kLinks);
        JobFence previous;
        for (int i = 0; i < kLinks; ++i)
        {
            links[i].position = &position;
            links[i].index = i;
            previous = queue.ScheduleJob(&RunChainLink, &links[i], previous,
                                         i % 2 == 0 ? JobScheduleFlags::kSubmitImmediate
                                                    : JobScheduleFlags::kSubmitQueued);
        }
        queue.WaitForFence(previous);
        EXPECT_EQ(position.load(), kLinks) << workers << " workers";
        for (const ChainLink& link : links)
            ASSERT_TRUE(link.runs.load() == 1 && !link.outOfOrder.load())
                << workers << " workers, link " << link.index << " ran " << link.runs.load() << " times";
        queue.Shutdown(JobQueueQuitMode::kStopWhenDrained);
    }
}
