/*
 * Checks the arithmetic that splits work into batches: how many batches to use, how items spread
 * over them, how runs are cut at a per-batch limit, and how items are taken back out of ranges. No
 * jobs are scheduled; the functions work directly on arrays owned by each test. Allocating and
 * taking change the state passed in, so the steps in those tests build on each other and cannot be
 * reordered.
 */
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
        // Never above the worker count, except that 0 workers still give one batch.
        int expectedCapped;
    };
    // 1000 items at a minimum of 100 would allow 10 batches; 3 workers bring that to 8, and the
    // cap to 3. Too few items, or none, still give 1, and a minimum of 0 is accepted.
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
    // 10 / 4 rounds up to 3 items per batch, which leaves 10 - 9 = 1 for the last.
    ASSERT_EQ(FillJobBatchRanges(ranges, 10, 4), 4);
    const uint32_t expected4[][2] = {{0, 3}, {3, 3}, {6, 3}, {9, 1}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(ranges[i].start, expected4[i][0]);
        EXPECT_EQ(ranges[i].count, expected4[i][1]);
        // Each range carries the total number of batches, not its own index.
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
    // One message for each of the two refused calls.
    EXPECT_EQ(capture.Count("FillJobBatchRanges: cannot split"), 2u);
}

namespace
{
TEST(JobRanges, AllocationCutsRunsAtTheBatchLimit)
{
    dynamic_array<JobRangeBatch> batches(kMemTempAlloc);
    dynamic_array<JobItemRange> ranges(kMemTempAlloc);
    dynamic_array<uint32_t> keys(kMemTempAlloc);
    JobRangeAllocator state;
    state.batches = &batches;
    state.maxItemsPerBatch = 4;

    struct Step
    {
        uint32_t items;
        JobRangeSpan expected;
    };
    // With a limit of 4, the first 3 items leave room for one. The next 3 split into 1 and 2, the
    // empty object gets a span of no ranges at position 3, and the last 6 split into 2 and 4.
    const Step steps[] = {{3, {0, 1}}, {3, {1, 2}}, {0, {3, 0}}, {6, {3, 2}}};
    for (const Step& step : steps)
    {
        JobRangeSpan span{};
        ASSERT_TRUE(AllocateJobRanges(span, state, step.items, ranges, keys));
        EXPECT_EQ(span.firstRange, step.expected.firstRange);
        EXPECT_EQ(span.rangeCount, step.expected.rangeCount);
    }
    const JobItemRange expectedRanges[] = {{0, 3}, {3, 1}, {4, 2}, {6, 2}, {8, 4}};
    // One key per range, naming the object it came from. Key 2 is absent because that object had
    // no items.
    const uint32_t expectedKeys[] = {0, 1, 1, 3, 3};
    ASSERT_EQ(ranges.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(ranges[i].start, expectedRanges[i].start) << i;
        EXPECT_EQ(ranges[i].count, expectedRanges[i].count) << i;
        EXPECT_EQ(keys[i], expectedKeys[i]) << i;
    }
    EXPECT_EQ(state.nextKey, 4u) << "an object without items still takes a key";
    ASSERT_EQ(batches.size(), 3u);
    const JobRangeBatch expectedBatches[] = {{0, 2, 0}, {2, 2, 0}, {4, 1, 0}};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(batches[i].firstRange, expectedBatches[i].firstRange) << i;
        EXPECT_EQ(batches[i].rangeCount, expectedBatches[i].rangeCount) << i;
    }
    // The last batch is exactly full yet stays current: no empty batch is opened in advance.
    EXPECT_EQ(state.currentBatch, 2u);
    EXPECT_EQ(state.itemsInCurrentBatch, 4u);

    LogCapture capture;
    // Has no batch array set, so the call fails, logs once and leaves the five ranges alone.
    JobRangeAllocator broken;
    JobRangeSpan span{};
    EXPECT_FALSE(AllocateJobRanges(span, broken, 3, ranges, keys));
    EXPECT_EQ(ranges.size(), 5u);
    EXPECT_EQ(capture.Count("AllocateJobRanges"), 1u);
}

TEST(JobRanges, EndAndTakingItemsFromTheTop)
{
    JobItemRange ranges[] = {{0, 2}, {2, 1}, {3, 0}, {3, 0}};
    // Empty ranges do not count: range 1 is the last with items, giving 2 + 1 = 3.
    EXPECT_EQ(GetRangesEnd(ranges, 4), 3u);
    EXPECT_EQ(GetRangesEnd(ranges, 1), 2u);
    EXPECT_EQ(GetRangesEnd(ranges, 0), 0u);

    // Downwards from index 3: range 1 gives item 2, then range 0 gives 1 and 0, then nothing.
    EXPECT_EQ(TakeItemFromRanges(ranges, 4, -1), 2);
    EXPECT_EQ(TakeItemFromRanges(ranges, 4, -1), 1);
    // Range 0 still holds item 0, but a bound of 0 keeps the scan off it; the next call, with -1,
    // reaches it.
    EXPECT_EQ(TakeItemFromRanges(ranges, 4, 0), -1) << "the scan stops above index to";
    EXPECT_EQ(TakeItemFromRanges(ranges, 4, -1), 0);
    EXPECT_EQ(TakeItemFromRanges(ranges, 4, -1), -1);
    // All ranges are empty now, so the end is 0 even though two of them were set up starting at 3.
    EXPECT_EQ(GetRangesEnd(ranges, 4), 0u);
}
} // namespace
