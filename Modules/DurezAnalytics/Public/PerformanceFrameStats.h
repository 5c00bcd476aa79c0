#pragma once
// The frame statistics performance reporting attaches to its events: smoothed draw-call and batch
// counts, frame counts (total and since the last reset, each with its long frames), the time since
// the reset with the mean, minimum, maximum and running variance of the frame time (Welford), and a
// histogram of frames per one-second window in 25 buckets (bounds 0 to 55 by 5, 60 to 170 by 10,
// then 2147483647; a window of N frames counts in the first bucket whose bound is at least N).
//
// A frame is long when the target frame rate is at least 1 and its duration is strictly above one
// frame at that rate. The totals survive ResetSinceReset; everything else is reset (the minimum to
// the largest float, the maximum to the smallest normal float).
//
// Threads: the main thread's per-frame update and the events it sends.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

class JSONWrite;

namespace RazezAraruz::Analytics
{
inline constexpr int kFrameBucketCount = 25;

struct PerformanceFrameStats
{
    PerformanceFrameStats();

    // One frame of dt seconds; the device's draw calls and batches of the frame.
    void AddFrame(float dt, int32_t targetFrameRate, int32_t deviceDrawCalls, int32_t deviceBatches);
    void ResetSinceReset();
    // The statistics' members, added to the event's parameter object in their order.
    void WriteTo(JSONWrite& params, int32_t targetFrameRate) const;

    float drawCalls = 0.0f;
    float batches = 0.0f;
    int32_t totalFrames = 0;
    int32_t framesSinceReset = 0;
    int32_t totalLongFrames = 0;
    int32_t longFramesSinceReset = 0;
    float timeSinceReset = 0.0f;
    float mean = 0.0f;
    float minimum = 0.0f;
    float maximum = 0.0f;
    float m2 = 0.0f;
    float windowTime = 0.0f;
    float windowLength = 1.0f;
    int32_t windowFrames = 0;
    int32_t bucketBounds[kFrameBucketCount] = {};
    int32_t bucketCounts[kFrameBucketCount] = {};
    // The last target frame rate seen and one frame at it, in seconds.
    int32_t longFrameTarget = 0;
    double longFrameSeconds = std::numeric_limits<double>::infinity();
};
// Inline: it runs every frame.
inline void PerformanceFrameStats::AddFrame(float dt, int32_t targetFrameRate, int32_t deviceDrawCalls,
                                            int32_t deviceBatches)
{
    timeSinceReset += dt;
    constexpr float kKeep = 0.9f;
    constexpr float kTake = 1.0f - kKeep;
    drawCalls = drawCalls * kKeep + float(deviceDrawCalls) * kTake;
    batches = batches * kKeep + float(deviceBatches) * kTake;
    // The counters stop at their largest value (added without branches: 1 while below it).
    constexpr int32_t kMost = std::numeric_limits<int32_t>::max();
    totalFrames += int32_t(totalFrames != kMost);
    framesSinceReset += int32_t(framesSinceReset != kMost);
    if (targetFrameRate != longFrameTarget)
    {
        // One frame at the target rate, kept while the target stays (no division per frame); no
        // frame is long below a rate of 1.
        longFrameTarget = targetFrameRate;
        longFrameSeconds =
            targetFrameRate >= 1 ? 1.0 / double(targetFrameRate) : std::numeric_limits<double>::infinity();
    }
    const int32_t longFrame = int32_t(double(dt) > longFrameSeconds);
    totalLongFrames += longFrame & int32_t(totalLongFrames != kMost);
    longFramesSinceReset += longFrame & int32_t(longFramesSinceReset != kMost);
    minimum = std::min(minimum, dt);
    maximum = std::max(maximum, dt);
    const float d = dt - mean;
    mean += d / float(framesSinceReset);
    m2 += d * (dt - mean);
    const int32_t before = windowFrames;
    ++windowFrames;
    windowTime += dt;
    if (windowTime >= windowLength)
    {
        for (int i = 0; i < kFrameBucketCount; ++i)
            if (bucketBounds[i] > before)
            {
                ++bucketCounts[i];
                break;
            }
        windowTime = float(std::fmod(double(windowTime), double(windowLength)));
        windowFrames = 0;
    }
}

} // namespace RazezAraruz::Analytics
