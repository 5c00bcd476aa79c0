/*
 * Checks that a throw from a Varer job is logged and then ends the job if a recovery point is
 * armed, or simply returns if none is. ThrowingJob counts on both sides of its throw, so an
 * abandoned job leaves (1, 0) and one that carried on leaves (1, 1). The tests cover a single run,
 * an unarmed call, a nested run and 64 jobs on the job system, with a LogCapture set up before the
 * throws.
 */
#include "Runtime/Jobs/VarerJobException.h"

#include <atomic>

#include <gtest/gtest.h>

#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogTypes.h"
#include "Tests/LogCapture.h"

namespace
{
// Has to follow the text assembled in ThrowVarerJobException: a change of wording there needs the
// same change here.
constexpr const char* kExpectedText =
    "InvalidOperationException: bad state\nThis Exception was thrown from a job compiled with Varer, which "
    "has "
    "limited exception support. Turn off varer (Jobs -> Enable Varer Compiler) to inspect full exceptions & "
    "stacktraces.";

struct Progress
{
    int beforeThrow = 0;
    int afterThrow = 0;
};

void ThrowingJob(void* data)
{
    Progress* progress = static_cast<Progress*>(data);
    ++progress->beforeThrow;
    ThrowVarerJobException("InvalidOperationException", "bad state");
    // Reached only with no recovery point armed, because the jump never comes back here.
    ++progress->afterThrow;
}

TEST(VarerJobException, AnArmedThrowAbandonsTheJob)
{
    LogCapture capture;
    Progress progress;
    EXPECT_FALSE(VarerRecoveryPointIsArmed());
    EXPECT_FALSE(RunJobWithVarerRecovery(&ThrowingJob, &progress));
    EXPECT_EQ(progress.beforeThrow, 1);
    EXPECT_EQ(progress.afterThrow, 0);
    EXPECT_FALSE(VarerRecoveryPointIsArmed()) << "the recovery point is disarmed after the run";
    EXPECT_EQ(capture.Count(kExpectedText), 1u);
    ASSERT_EQ(capture.entries().size(), 1u);
    EXPECT_EQ(LogTypeFromMode(capture.entries()[0].mode), kLogTypeException);
    EXPECT_EQ(capture.entries()[0].mode, kVarerExceptionLogMode);
}

TEST(VarerJobException, AnUnarmedThrowLogsAndReturns)
{
    LogCapture capture;
    Progress progress;
    ThrowingJob(&progress);
    EXPECT_EQ(progress.afterThrow, 1);
    EXPECT_EQ(capture.Count(kExpectedText), 1u);
}

struct Nested
{
    Progress inner;
    // Starts true so that reading false proves the inner run reported its abandoned job.
    bool innerCompleted = true;
    int outerAfterInner = 0;
};

void OuterJob(void* data)
{
    Nested* nested = static_cast<Nested*>(data);
    nested->innerCompleted = RunJobWithVarerRecovery(&ThrowingJob, &nested->inner);
    EXPECT_TRUE(VarerRecoveryPointIsArmed()) << "the outer point is armed again";
    ++nested->outerAfterInner;
}

TEST(VarerJobException, RunsNestAndEachThrowReturnsToItsOwnRunner)
{
    LogCapture capture;
    Nested nested;
    EXPECT_TRUE(RunJobWithVarerRecovery(&OuterJob, &nested));
    EXPECT_FALSE(nested.innerCompleted);
    EXPECT_EQ(nested.inner.afterThrow, 0);
    EXPECT_EQ(nested.outerAfterInner, 1);
}

struct WorkerRun
{
    Progress progress;
    std::atomic<int> abandoned{0};
};

void RunThrowingJobOnWorker(void* data, unsigned)
{
    WorkerRun* run = static_cast<WorkerRun*>(data);
    // ThrowingJob increments plain ints, so each call needs counters of its own; the threads share
    // only the atomic.
    Progress local;
    if (!RunJobWithVarerRecovery(&ThrowingJob, &local))
        run->abandoned.fetch_add(1);
}

TEST(VarerJobException, WorkerThreadsRecoverOnTheirOwnPoints)
{
    JobSystemCreate();
    {
        LogCapture capture;
        WorkerRun run;
        JobFence fence;
        ScheduleJobForEach(fence, &RunThrowingJobOnWorker, &run, 64, nullptr);
        // The jobs use run, so they must have finished before the counts are read and the block
        // ends.
        SyncFence(fence);
        EXPECT_EQ(run.abandoned.load(), 64);
        EXPECT_EQ(capture.Count(kExpectedText), 64u);
    }
    JobSystemStop();
    JobSystemDestroy();
}
} // namespace
