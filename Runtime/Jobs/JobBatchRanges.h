#pragma once
// Helpers that split a number of items into batches for parallel jobs: how many batches to use
// for the main queue's workers, and the (start, count) range of each batch. Pure functions, callable
// from any thread; the caller owns the range array (at least the returned batch count entries).

#include <cstddef>
#include <cstdint>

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
