#include "Runtime/Jobs/JobBatchRanges.h"

#include <gtest/gtest.h>

#include "Tests/LogCapture.h"

TEST(JobBatchRanges, BatchCountFollowsWorkersItemsAndCap)
{
    struct Case
    {
        size_t items;
        size_t minimum;
        int workers;
        int expected;
        int expectedCapped;
    };
    const Case cases[] = {
        {1000, 100, 3, 8, 3}, {1000, 100, 0, 1, 1}, {100, 10, 10, 10, 10}, {10000, 1, 10, 16, 10},
        {5, 10, 4, 1, 1},     {0, 10, 4, 1, 1},     {10, 0, 4, 10, 4},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ComputeJobBatchCountForWorkerCount(c.items, c.minimum, c.workers), c.expected)
            << c.items << "/" << c.minimum << " with " << c.workers;
        EXPECT_EQ(ComputeJobBatchCountCappedToWorkers(c.items, c.minimum, c.workers), c.expectedCapped)
            << c.items << "/" << c.minimum << " with " << c.workers;
    }
}

TEST(JobBatchRanges, FillSplitsWithRemainderInTheLastBatch)
{
    JobBatchRange ranges[16] = {};
    ASSERT_EQ(FillJobBatchRanges(ranges, 10, 4), 4);
    const uint32_t expected4[][2] = {{0, 3}, {3, 3}, {6, 3}, {9, 1}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(ranges[i].start, expected4[i][0]);
        EXPECT_EQ(ranges[i].count, expected4[i][1]);
        EXPECT_EQ(ranges[i].batchCount, 4u);
    }
    ASSERT_EQ(FillJobBatchRanges(ranges, 10, 3), 3);
    const uint32_t expected3[][2] = {{0, 4}, {4, 4}, {8, 2}};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(ranges[i].start, expected3[i][0]);
        EXPECT_EQ(ranges[i].count, expected3[i][1]);
        EXPECT_EQ(ranges[i].batchCount, 3u);
    }
}

TEST(JobBatchRanges, FillRejectsZeroItemsOrBatches)
{
    JobBatchRange ranges[4] = {};
    LogCapture capture;
    EXPECT_EQ(FillJobBatchRanges(ranges, 0, 4), 0);
    EXPECT_EQ(FillJobBatchRanges(ranges, 10, 0), 0);
    EXPECT_EQ(capture.Count("FillJobBatchRanges: cannot split"), 2u);
}
