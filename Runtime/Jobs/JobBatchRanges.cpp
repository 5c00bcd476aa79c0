/*
 * Splits work in two ways. One divides a single item count evenly, first choosing a number of
 * batches from the workers and then writing the ranges. The other packs the items of many objects,
 * one call per object, into batches of limited size; JobRangeAllocator carries the open batch and
 * the next key between calls, so the same state and arrays must be passed each time. The last two
 * functions read or consume the ranges from the back.
 */
#include "Runtime/Jobs/JobBatchRanges.h"

#include <algorithm>

#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"

int ComputeJobBatchCountForWorkerCount(size_t items, size_t minimumBatchSize, int workers)
{
    if (workers <= 0)
        return 1;
    const size_t minimum = std::max<size_t>(minimumBatchSize, 1);
    // Rounds up: 100 items with a minimum of 30 give (100 + 29) / 30 = 4. With 3 workers byWorkers
    // is 8, so the result is 4.
    const size_t bySize = (items + minimum - 1) / minimum;
    const size_t byWorkers = 2 * static_cast<size_t>(workers) + 2;
    const size_t batches = std::min({byWorkers, bySize, static_cast<size_t>(kJobMaxBatchCount)});
    // Zero items make bySize 0, which is raised to 1 here.
    return std::max(static_cast<int>(batches), 1);
}

int ComputeJobBatchCountCappedToWorkers(size_t items, size_t minimumBatchSize, int workers)
{
    if (workers <= 0)
        return 1;
    const int batches =
        std::min(ComputeJobBatchCountForWorkerCount(items, minimumBatchSize, workers), workers);
    return batches < 2 ? 1 : batches;
}

int ComputeJobBatchCount(size_t items, size_t minimumBatchSize)
{
    return ComputeJobBatchCountForWorkerCount(items, minimumBatchSize, JobQueueGetThreadCount());
}

int ComputeJobBatchCountForWorkers(size_t items, size_t minimumBatchSize)
{
    return ComputeJobBatchCountCappedToWorkers(items, minimumBatchSize, JobQueueGetThreadCount());
}

int FillJobBatchRanges(JobBatchRange* ranges, size_t items, int batches)
{
    // The records store 32-bit starts and counts, hence the upper bound on items.
    if (ranges == nullptr || items == 0 || batches < 1 || items > UINT32_MAX)
    {
        ErrorStringMsg("FillJobBatchRanges: cannot split %zu items into %d batches", items, batches);
        return 0;
    }
    // Rounding the size up can leave fewer batches than requested, so callers must use the
    // returned count. 10 items in 4 batches give sizes 3, 3, 3 and 1, but 10 items in 6 batches
    // give size 2 and only 5 records.
    const size_t size = (items + static_cast<size_t>(batches) - 1) / static_cast<size_t>(batches);
    const size_t count = (items + size - 1) / size;
    for (size_t i = 0; i < count; ++i)
    {
        ranges[i].start = static_cast<uint32_t>(i * size);
        ranges[i].count = static_cast<uint32_t>(std::min(size, items - i * size));
        ranges[i].batchCount = static_cast<uint32_t>(count);
    }
    return static_cast<int>(count);
}

int ConfigureJobBatches(JobBatchRange* ranges, size_t items, size_t minimumBatchSize)
{
    return FillJobBatchRanges(ranges, items, ComputeJobBatchCount(items, minimumBatchSize));
}

bool AllocateJobRanges(JobRangeSpan& output, JobRangeAllocator& state, uint32_t itemCount,
                       dynamic_array<JobItemRange>& ranges, dynamic_array<uint32_t>& keys)
{
    // Set before the check, so a failed call leaves an empty span.
    output = JobRangeSpan{static_cast<uint32_t>(ranges.size()), 0};
    if (state.batches == nullptr || state.maxItemsPerBatch == 0)
    {
        ErrorStringMsg("AllocateJobRanges: the allocator has no batch array or a batch limit of 0");
        return false;
    }
    dynamic_array<JobRangeBatch>& batches = *state.batches;
    uint32_t nextStart = ranges.empty() ? 0 : ranges.back().start + ranges.back().count;
    while (itemCount > 0)
    {
        // A batch stays open across calls until it is full. With a limit of 10, objects of 6 and 8
        // items give the ranges (0, 6), (6, 4) and (10, 4) with keys 0, 1 and 1; the third range
        // opens the second batch.
        if (batches.empty() || state.itemsInCurrentBatch >= state.maxItemsPerBatch)
        {
            batches.push_back(JobRangeBatch{static_cast<uint32_t>(ranges.size()), 0, 0});
            state.currentBatch = static_cast<uint32_t>(batches.size() - 1);
            state.itemsInCurrentBatch = 0;
        }
        const uint32_t take = std::min(itemCount, state.maxItemsPerBatch - state.itemsInCurrentBatch);
        ranges.push_back(JobItemRange{nextStart, take});
        keys.push_back(state.nextKey);
        batches[state.currentBatch].rangeCount += 1;
        state.itemsInCurrentBatch += take;
        nextStart += take;
        itemCount -= take;
        output.rangeCount += 1;
    }
    // Advances even for an object without items, so keys keep step with the successful calls.
    state.nextKey += 1;
    return true;
}

uint32_t GetRangesEnd(const JobItemRange* ranges, size_t count)
{
    // The index is unsigned, so the loop counts from one past the element and stops at 0 without
    // wrapping.
    for (size_t i = count; i > 0; --i)
    {
        if (ranges[i - 1].count != 0)
            return ranges[i - 1].start + ranges[i - 1].count;
    }
    return 0;
}

int64_t TakeItemFromRanges(JobItemRange* ranges, int64_t from, int64_t to)
{
    for (int64_t i = from - 1; i > to && i >= 0; --i)
    {
        if (ranges[i].count != 0)
        {
            ranges[i].count -= 1;
            // The count has already been lowered, so start + count is the item just removed: (5,
            // 3) becomes (5, 2) and returns 7.
            return static_cast<int64_t>(ranges[i].start) + ranges[i].count;
        }
    }
    return -1;
}
