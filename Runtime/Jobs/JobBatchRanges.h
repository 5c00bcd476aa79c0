#pragma once
// Helpers that split a number of items into batches for parallel jobs: how many batches to use
// for the main queue's workers, and the (start, count) range of each batch. Pure functions, callable
// from any thread; the caller owns the range array (at least the returned batch count entries).

#include <cstddef>
#include <cstdint>

#include "Runtime/Utilities/DynamicArray.h"

inline constexpr int kJobMaxBatchCount = 16;

struct JobBatchRange
{
    uint32_t start;
    uint32_t count;
    uint32_t batchCount; // the same in every record of one split
};

// min(2 * workers + 2, ceil(items / minimumBatchSize), 16), and 1 without workers. A minimum below
// 1 counts as 1; the result is at least 1.
int ComputeJobBatchCountForWorkerCount(size_t items, size_t minimumBatchSize, int workers);
// The same, additionally capped at the worker count; results below 2 become 1.
int ComputeJobBatchCountCappedToWorkers(size_t items, size_t minimumBatchSize, int workers);
// For the main queue's worker count.
int ComputeJobBatchCount(size_t items, size_t minimumBatchSize);
int ComputeJobBatchCountForWorkers(size_t items, size_t minimumBatchSize);

// Splits items into batches of ceil(items / batches), the last one holding the remainder; returns the
// number of records written. Zero items or batches are rejected (logged) with 0.
int FillJobBatchRanges(JobBatchRange* ranges, size_t items, int batches);
int ConfigureJobBatches(JobBatchRange* ranges, size_t items, size_t minimumBatchSize);

// Range bookkeeping for culling and transform-change jobs: objects contribute runs of items; the
// runs are cut into ranges so that no batch holds more than the maximum number of items, and each
// range remembers (through the parallel key array) which object it came from. The state and the
// arrays belong to one thread while ranges are being allocated.

struct JobItemRange
{
    uint32_t start; // index of the first item
    uint32_t count;
};

struct JobRangeBatch
{
    uint32_t firstRange;
    uint32_t rangeCount;
    uint32_t spare;
};

struct JobRangeAllocator
{
    uint32_t currentBatch = 0;
    uint32_t itemsInCurrentBatch = 0;
    uint32_t nextKey = 0;
    dynamic_array<JobRangeBatch>* batches = nullptr; // a new batch opens at the end of the range array
    uint32_t maxItemsPerBatch = 0;
};

struct JobRangeSpan
{
    uint32_t firstRange;
    uint32_t rangeCount;
};

// Appends the ranges for itemCount items (continuing after the last range), one key per range, and
// advances the allocator's key. False (logged, nothing appended) without a batch array or with a
// maximum of 0 items per batch.
bool AllocateJobRanges(JobRangeSpan& output, JobRangeAllocator& state, uint32_t itemCount,
                       dynamic_array<JobItemRange>& ranges, dynamic_array<uint32_t>& keys);
// start + count of the last range with items; 0 when every range is empty.
uint32_t GetRangesEnd(const JobItemRange* ranges, size_t count);
// Scanning down from index from - 1 while the index is above to, takes the last item of the first
// range that has one and returns the item's index; -1 when there is none.
int64_t TakeItemFromRanges(JobItemRange* ranges, int64_t from, int64_t to);
