// Running a program as a child: a run that ends by itself reports its exit code and output; a run
// told to stop by its predicate is sent SIGTERM once, after the predicate first answers true, and is
// not reported as timed out; a child that outlives its deadline is killed and reported so.

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "Tests/ChildProcess.h"

namespace
{
TEST(ChildProcessTest, ARunEndsWithItsExitCodeAndOutput)
{
    const ChildProcessResult run = RunChildProcess("/bin/sh", {"-c", "echo out; echo err >&2; exit 3"}, 60);
    ASSERT_TRUE(run.started) << run.error;
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.out, "out\n");
    EXPECT_EQ(run.err, "err\n");
}

TEST(ChildProcessTest, AStopPredicateEndsALongRunWithOneTermination)
{
    // The child prints a line, then sleeps far past the test; the predicate answers true once that
    // line has been asked about a few times, so the stop comes while the child runs.
    int asked = 0;
    const ChildProcessResult run = RunChildProcessUntil(
        "/bin/sh", {"-c", "echo started; exec sleep 600"}, 120, [&] { return ++asked >= 3; });
    ASSERT_TRUE(run.started) << run.error;
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.signal, SIGTERM);
    EXPECT_EQ(run.exitCode, -1);
    EXPECT_EQ(run.out, "started\n");
    EXPECT_EQ(asked, 3) << "asked again after the stop was sent";
}

TEST(ChildProcessTest, APredicateThatNeverAnswersTrueLeavesTheRunAlone)
{
    const ChildProcessResult run = RunChildProcessUntil("/bin/sh", {"-c", "exit 0"}, 60, [] { return false; });
    ASSERT_TRUE(run.started) << run.error;
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.signal, 0);
}

TEST(ChildProcessTest, AChildPastItsDeadlineIsKilledAndReported)
{
    const ChildProcessResult run = RunChildProcess("/bin/sh", {"-c", "exec sleep 600"}, 1);
    ASSERT_TRUE(run.started) << run.error;
    EXPECT_TRUE(run.timedOut);
    EXPECT_EQ(run.exitCode, -1);
}
} // namespace
