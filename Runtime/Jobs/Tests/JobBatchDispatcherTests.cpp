/*
 * Checks a dispatcher that collects jobs in a chain of its own and passes them to the job queue
 * later: on a kick, on reaching a maximum, when fences are combined, or at teardown. A wait on a
 * collected job, or a job placed behind one, also gets it dispatched early. The tests collect jobs
 * that bump atomic counters, trigger one of these paths, and read the counters after syncing.
 * Counters and job data sit on the test's stack, so the jobs using them must finish before the
 * scope ends.
 */
#include "Runtime/Jobs/JobBatchDispatcher.h"

#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Threads/CurrentThread.h"

namespace
{
class JobBatchDispatcherTest : public ::testing::Test
{
protected:
    void SetUp() override { JobSystemCreate(); }
    void TearDown() override
    {
        JobSystemStop();
        JobSystemDestroy();
    }
};

void IncrementJob(void* data)
{
    static_cast<std::atomic<int>*>(data)->fetch_add(1);
}

// Runs once per index of a parallel group, so a group of n adds n. The index is ignored because
// only totals are compared.
void IncrementAt(void* data, unsigned)
{
    static_cast<std::atomic<int>*>(data)->fetch_add(1);
}

// Shared by a parallel group of FirstStep calls and the SecondStep job behind it. The initial -1
// tells a SecondStep that never ran from one that ran too early and saw 0.
struct Ordered
{
    std::atomic<int> firstDone{0};
    std::atomic<int> secondSawFirst{-1};
};

void FirstStep(void* data, unsigned)
{
    // Yielding before the count widens the window in which a SecondStep started too early would
    // see too small a number.
    ThreadSleep(0);
    static_cast<Ordered*>(data)->firstDone.fetch_add(1);
}

void SecondStep(void* data)
{
    Ordered* ordered = static_cast<Ordered*>(data);
    // Stores a snapshot instead of judging it, since the expected group size is known only to the
    // test (4 in one, 8 in another).
    ordered->secondSawFirst.store(ordered->firstDone.load());
}

TEST_F(JobBatchDispatcherTest, CollectedJobsRunOnlyAfterTheKick)
{
    JobBatchDispatcher dispatcher;
    JobBatchDispatcherInit(dispatcher, JobBatchFlags::kNone, kJobBatchNeverAutoSubmit);
    std::atomic<int> counter{0};
    std::vector<JobFence> fences(20);
    for (JobFence& fence : fences)
        ScheduleJobWithDependency(dispatcher, fence, &IncrementJob, &counter, JobFence());
    EXPECT_EQ(dispatcher.jobCount, 20u);
    // Nothing reached the queue: a thread looking for work finds none.
    EXPECT_FALSE(JobQueueExecuteOne());
    EXPECT_EQ(counter.load(), 0);
    // Only polls: a wait or sync here would itself dispatch the collected jobs and hide whether
    // the kick does it.
    for (const JobFence& fence : fences)
        EXPECT_FALSE(JobFenceIsDone(fence));

    JobBatchDispatcherKick(dispatcher);
    // The kick detaches the whole chain, leaving the dispatcher empty and ready to collect again.
    EXPECT_EQ(dispatcher.first, nullptr);
    EXPECT_EQ(dispatcher.jobCount, 0u);
    for (JobFence& fence : fences)
        SyncFence(fence);
    EXPECT_EQ(counter.load(), 20);
}

TEST_F(JobBatchDispatcherTest, SubmitsAutomaticallyAtTheMaximum)
{
    JobBatchDispatcher dispatcher;
    JobBatchDispatcherInit(dispatcher, JobBatchFlags::kNone, 5);
    std::atomic<int> counter{0};
    JobFence a, b;
    // The limit counts items, not calls: this single group of 3 brings jobCount to 3.
    JobBatchDispatcherScheduleJob(dispatcher, a, &IncrementAt, &counter, 3, nullptr, JobFence());
    EXPECT_EQ(dispatcher.jobCount, 3u);
    // 3 + 2 reaches the limit of 5, so this call submits the chain itself and no kick follows.
    JobBatchDispatcherScheduleJob(dispatcher, b, &IncrementAt, &counter, 2, nullptr, JobFence());
    EXPECT_EQ(dispatcher.first, nullptr) << "reaching the maximum submits the chain";
    SyncFence(a);
    SyncFence(b);
    EXPECT_EQ(counter.load(), 5);

    JobBatchDispatcherInit(dispatcher, JobBatchFlags::kNone, kJobBatchAutoSubmitAtWorkerCount);
    // The limit is at least 1, even when the queue reports no threads.
    EXPECT_EQ(dispatcher.maxJobs, std::max(JobQueueGetThreadCount(), 1));
    EXPECT_EQ(dispatcher.defaultDependency, GetJobQueue()->GetDefaultFence());
    // With this flag the dispatcher starts from an empty fence, recognised by its null group,
    // instead of the queue's default fence.
    JobBatchDispatcherInit(dispatcher, JobBatchFlags::kNoDefaultDependency, kJobBatchNeverAutoSubmit);
    EXPECT_EQ(dispatcher.defaultDependency.group, nullptr);
}

TEST_F(JobBatchDispatcherTest, WaitingOnACollectedJobRunsItAndTheLaterKickIsHarmless)
{
    JobBatchDispatcher dispatcher;
    JobBatchDispatcherInit(dispatcher, JobBatchFlags::kNone, kJobBatchNeverAutoSubmit);
    std::atomic<int> counter{0};
    JobFence fence;
    ScheduleJobWithDependency(dispatcher, fence, &IncrementJob, &counter, JobFence());
    // A separate copy, so the same fence value can be checked again after its group has been
    // reused.
    const JobFence kept = fence;
    // Nothing has been kicked, so the wait has to get the collected job run; otherwise it would
    // not return.
    WaitForJobFence(fence);
    EXPECT_EQ(counter.load(), 1);
    EXPECT_TRUE(JobFenceIsDone(kept));
    // The job has already run. If the kick ran it again, the final total would be 52 instead of 1
    // + 50 = 51.
    JobBatchDispatcherKick(dispatcher);
    // The group is recycled once the queue has seen it; its old fence stays done.
    for (int i = 0; i < 50; ++i)
    {
        JobFence again = ScheduleJobAndReturnFence(&IncrementJob, &counter);
        SyncFence(again);
        EXPECT_TRUE(JobFenceIsDone(kept));
    }
    EXPECT_EQ(counter.load(), 51);
}

// Collected groups dispatched before the kick, by a wait or by a job scheduled behind one, mixed
// with groups only the kick dispatches: every job runs once, in dependency order, and the early
// ones are recycled by whichever of the kick and their last job comes second.
TEST_F(JobBatchDispatcherTest, GroupsDispatchedBeforeTheKickRunOnceAndAreRecycled)
{
    JobBatchDispatcher dispatcher;
    JobBatchDispatcherInit(dispatcher, JobBatchFlags::kNone, kJobBatchNeverAutoSubmit);
    // The dispatcher is shared by all rounds, so each round starts from the state the previous
    // kick left.
    for (int round = 0; round < 20; ++round)
    {
        std::atomic<int> counter{0};
        Ordered ordered;
        // Each fence takes another route: waited is dispatched by a wait, parallel by a job placed
        // behind it, later by the kick. behind never enters the dispatcher.
        JobFence waited, parallel, later, behind;
        ScheduleJobWithDependency(dispatcher, waited, &IncrementJob, &counter, JobFence());
        JobBatchDispatcherScheduleJob(dispatcher, parallel, &FirstStep, &ordered, 4, nullptr, JobFence());
        JobBatchDispatcherScheduleJob(dispatcher, later, &IncrementAt, &counter, 3, nullptr, waited);
        const JobFence waitedKept = waited;
        const JobFence parallelKept = parallel;
        WaitForJobFence(waited);
        EXPECT_EQ(counter.load(), 1);
        // Placed behind a collected group: the placement dispatches that group.
        ScheduleJobWithFenceAndDependency(behind, &SecondStep, &ordered, parallel);
        SyncFence(behind);
        EXPECT_EQ(ordered.secondSawFirst.load(), 4);
        // The dependency of later, waited, is already done, so only its place in the unkicked
        // chain holds it back.
        EXPECT_FALSE(JobFenceIsDone(later)) << "only the kick or a wait dispatches a collected group";
        JobBatchDispatcherKick(dispatcher);
        SyncFence(later);
        // 1 from waited plus 3 from later: the kick must pass over groups that were already
        // dispatched.
        EXPECT_EQ(counter.load(), 4);
        SyncFence(parallel);
        SyncFence(waited);
        EXPECT_EQ(ordered.firstDone.load(), 4);
        EXPECT_EQ(GetJobQueue()->GetPendingJobs(), 0);
        // Recycled groups: their old fences stay done.
        for (int i = 0; i < 20; ++i)
        {
            JobFence again = ScheduleJobAndReturnFence(&IncrementJob, &counter);
            SyncFence(again);
        }
        EXPECT_TRUE(JobFenceIsDone(waitedKept));
        EXPECT_TRUE(JobFenceIsDone(parallelKept));
        // The counter is new each round: 4 from the collected jobs plus 20 from the recycling
        // loop.
        EXPECT_EQ(counter.load(), 24);
    }
}

TEST_F(JobBatchDispatcherTest, ChainedDependencyAndCompletionKeepTheirOrder)
{
    JobBatchDispatcher dispatcher;
    JobBatchDispatcherInit(dispatcher, JobBatchFlags::kNone, kJobBatchNeverAutoSubmit);
    for (int round = 0; round < 20; ++round)
    {
        Ordered ordered;
        JobFence first, second;
        JobBatchDispatcherScheduleJob(dispatcher, first, &FirstStep, &ordered, 8, nullptr, JobFence());
        // first is itself only collected at this point, so the dependency links two groups of one
        // chain and has to survive the kick that submits both.
        ScheduleJobWithDependency(dispatcher, second, &SecondStep, &ordered, first);
        JobBatchDispatcherKick(dispatcher);
        SyncFence(second);
        EXPECT_EQ(ordered.secondSawFirst.load(), 8);
        SyncFence(first);
    }
}

TEST_F(JobBatchDispatcherTest, CombiningSubmitsTheDispatchersJobsFirst)
{
    JobBatchDispatcher dispatcher;
    JobBatchDispatcherInit(dispatcher, JobBatchFlags::kNone, kJobBatchNeverAutoSubmit);
    std::atomic<int> counter{0};
    JobFence fences[3];
    for (JobFence& fence : fences)
        ScheduleJobWithDependency(dispatcher, fence, &IncrementJob, &counter, JobFence());
    // With one fence the input comes back unchanged, and the three jobs stay collected.
    EXPECT_EQ(CombineJobDependencies(&dispatcher, fences, 1), fences[0]);
    EXPECT_NE(dispatcher.first, nullptr) << "a single fence needs no combining and no submission";
    // Combining several fences needs their jobs submitted, so the dispatcher is passed in and its
    // chain emptied; this test never kicks.
    JobFence combined = CombineJobDependencies(&dispatcher, fences, 3);
    EXPECT_EQ(dispatcher.first, nullptr);
    // The combined fence covers all three jobs, so the counter can be read without syncing them
    // one by one.
    SyncFence(combined);
    EXPECT_EQ(counter.load(), 3);
}

TEST_F(JobBatchDispatcherTest, TeardownSubmitsLeftovers)
{
    // Declared outside the inner scope because the submitted jobs may still use the counter after
    // the dispatcher is gone.
    std::atomic<int> counter{0};
    JobFence fence;
    {
        JobBatchDispatcher dispatcher;
        JobBatchDispatcherInitStub(dispatcher, JobBatchFlags::kNone, kJobBatchNeverAutoSubmit);
        JobBatchDispatcherScheduleJob(dispatcher, fence, &IncrementAt, &counter, 4, nullptr, JobFence());
        // There was no kick and no limit to reach, so teardown alone must submit the group of 4.
        JobBatchDispatcherTeardownStub(dispatcher);
        EXPECT_EQ(dispatcher.first, nullptr);
    }
    SyncFence(fence);
    EXPECT_EQ(counter.load(), 4);
}

// Several threads collect random chains with dependencies on their own earlier fences, kicking at
// random points; every job runs exactly once.
TEST_F(JobBatchDispatcherTest, ConcurrentDispatchersRunEveryJobOnce)
{
    constexpr int kThreads = 4;
    constexpr int kSteps = 300;
    std::atomic<int> counter{0};
    std::atomic<int> expected{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        // t is captured by value because the loop changes it while threads start. The rest is by
        // reference, which holds because the threads are joined before those locals go away.
        threads.emplace_back(
            [&, t]
            {
                // Seeded from the thread index alone, so each thread repeats its choices on every
                // run and only the interleaving varies.
                std::mt19937 random(static_cast<unsigned>(t) * 7919u + 1u);
                JobBatchDispatcher dispatcher;
                // Even threads also submit by themselves at 7 items; odd ones never do so by
                // count.
                JobBatchDispatcherInit(dispatcher, JobBatchFlags::kNone,
                                       (t % 2) == 0 ? 7 : kJobBatchNeverAutoSubmit);
                std::vector<JobFence> fences(16);
                for (int step = 0; step < kSteps; ++step)
                {
                    JobFence& fence = fences[random() % fences.size()];
                    // Copied, because both draws can pick the same slot and the scheduling call
                    // writes the new fence into it. A slot not used yet gives an empty fence, so
                    // no dependency.
                    const JobFence dependency = fences[random() % fences.size()];
                    if (random() % 2 == 0)
                    {
                        const unsigned n = 1 + random() % 5;
                        JobBatchDispatcherScheduleJob(dispatcher, fence, &IncrementAt, &counter, n, nullptr,
                                                      dependency);
                        expected.fetch_add(static_cast<int>(n));
                    }
                    else
                    {
                        ScheduleJobWithDependency(dispatcher, fence, &IncrementJob, &counter, dependency);
                        expected.fetch_add(1);
                    }
                    // A kick can also meet an empty chain, for example right after an automatic
                    // submission.
                    if (random() % 5 == 0)
                        JobBatchDispatcherKick(dispatcher);
                }
                // Submits what the last steps left in the chain, before the dispatcher goes out of
                // scope.
                JobBatchDispatcherTeardown(dispatcher);
                for (JobFence& fence : fences)
                    SyncFence(fence);
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(counter.load(), expected.load());
}
} // namespace
