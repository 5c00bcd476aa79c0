#include "Modules/DurezAnalytics/Public/PerformanceFrameStats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "Runtime/Serialize/JSONWrite.h"

namespace RazezAraruz::Analytics
{
namespace
{
uint64_t Milliseconds(float seconds)
{
    const float ms = seconds * 1000.0f;
    if (!(ms > 0.0f))
        return 0;
    return ms >= 18446744073709551615.0f ? std::numeric_limits<uint64_t>::max() : uint64_t(ms);
}

uint64_t Truncated(float value)
{
    if (!(value > 0.0f))
        return 0;
    return value >= 18446744073709551615.0f ? std::numeric_limits<uint64_t>::max() : uint64_t(value);
}

// The histogram: one member per non-zero bucket, named by its bound, in byte-wise name order.
struct Histogram
{
    const PerformanceFrameStats* stats;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        struct Entry
        {
            char name[16];
            int32_t count;
        };
        Entry entries[kFrameBucketCount];
        int used = 0;
        for (int i = 0; i < kFrameBucketCount; ++i)
        {
            if (stats->bucketCounts[i] == 0)
                continue;
            std::snprintf(entries[used].name, sizeof(entries[used].name), "%d", stats->bucketBounds[i]);
            entries[used].count = stats->bucketCounts[i];
            ++used;
        }
        std::sort(entries, entries + used,
                  [](const Entry& a, const Entry& b) { return std::strcmp(a.name, b.name) < 0; });
        for (int i = 0; i < used; ++i)
            transfer.Transfer(entries[i].count, entries[i].name);
    }
};
} // namespace

PerformanceFrameStats::PerformanceFrameStats()
{
    int i = 0;
    for (int bound = 0; bound <= 55; bound += 5)
        bucketBounds[i++] = bound;
    for (int bound = 60; bound <= 170; bound += 10)
        bucketBounds[i++] = bound;
    bucketBounds[i] = std::numeric_limits<int32_t>::max();
    ResetSinceReset();
}

void PerformanceFrameStats::ResetSinceReset()
{
    drawCalls = 0.0f;
    batches = 0.0f;
    m2 = 0.0f;
    framesSinceReset = 0;
    longFramesSinceReset = 0;
    timeSinceReset = 0.0f;
    mean = 0.0f;
    windowTime = 0.0f;
    windowFrames = 0;
    minimum = std::numeric_limits<float>::max();
    maximum = std::numeric_limits<float>::min();
    std::fill(std::begin(bucketCounts), std::end(bucketCounts), 0);
}

void PerformanceFrameStats::WriteTo(JSONWrite& params, int32_t targetFrameRate) const
{
    uint64_t target = targetFrameRate > 0 ? uint64_t(targetFrameRate) : 0;
    params.Transfer(target, "target_frame_rate");
    int32_t value = totalFrames;
    params.Transfer(value, "total_frames");
    value = totalLongFrames;
    params.Transfer(value, "total_long_frames");
    value = framesSinceReset;
    params.Transfer(value, "frames_since_reset");
    value = longFramesSinceReset;
    params.Transfer(value, "long_frames_since_reset");
    uint64_t ms = Milliseconds(timeSinceReset);
    params.Transfer(ms, "time_since_reset_dtms");
    ms = Milliseconds(mean);
    params.Transfer(ms, "mean_dtms");
    ms = framesSinceReset > 0 ? Milliseconds(minimum) : 0;
    params.Transfer(ms, "min_dtms");
    ms = framesSinceReset > 0 ? Milliseconds(maximum) : 0;
    params.Transfer(ms, "max_dtms");
    ms = framesSinceReset >= 3 ? Truncated(m2 * 1000.0f / float(framesSinceReset - 1))
                               : Truncated(m2 * 1000.0f);
    params.Transfer(ms, "variance_dtms");
    uint64_t count = Truncated(drawCalls);
    params.Transfer(count, "draw_calls");
    count = Truncated(batches);
    params.Transfer(count, "batches");
    Histogram histogram{this};
    params.Transfer(histogram, "frame_count_by_second");
}
} // namespace RazezAraruz::Analytics
