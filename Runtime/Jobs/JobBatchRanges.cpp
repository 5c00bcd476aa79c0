#include "Runtime/Jobs/JobBatchRanges.h"

#include <algorithm>

#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"

int ComputeJobBatchCountForWorkerCount(size_t items, size_t minimumBatchSize, int workers)
{
    if (workers <= 0)
        return 1;
    const size_t minimum = std::max<size_t>(minimumBatchSize, 1);
    const size_t bySize = (items + minimum - 1) / minimum;
    const size_t byWorkers = 2 * static_cast<size_t>(workers) + 2;
    const size_t batches = std::min({byWorkers, bySize, static_cast<size_t>(kJobMaxBatchCount)});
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
    if (ranges == nullptr || items == 0 || batches < 1 || items > UINT32_MAX)
    {
        ErrorStringMsg("FillJobBatchRanges: cannot split %zu items into %d batches", items, batches);
        return 0;
    }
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
