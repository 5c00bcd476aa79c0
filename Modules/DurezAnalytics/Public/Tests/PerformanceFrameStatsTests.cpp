// The performance frame statistics: long frames against the target rate, the running mean and
// variance against a direct computation, the one-second windows' buckets, the reset and the
// written members.

#include "Modules/DurezAnalytics/Public/PerformanceFrameStats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Serialize/JSONWrite.h"

using namespace RazezAraruz::Analytics;

namespace
{
std::string Written(const PerformanceFrameStats& stats, int32_t target)
{
    JSONWrite writer;
    stats.WriteTo(writer, target);
    core::string text;
    JSONWriteOutputToString(writer, text, false);
    return text.c_str();
}

// A window of `frames` frames: frames - 1 short ones and one that closes the second.
void AddWindow(PerformanceFrameStats& stats, int frames)
{
    for (int i = 0; i + 1 < frames; ++i)
        stats.AddFrame(0.001f, 60, 0, 0);
    stats.AddFrame(1.0f, 60, 0, 0);
}

TEST(PerformanceFrameStatsTest, TheBucketsHaveTheirBoundsAndAResetStartsEmpty)
{
    PerformanceFrameStats stats;
    const std::vector<int32_t> bounds(std::begin(stats.bucketBounds), std::end(stats.bucketBounds));
    EXPECT_EQ(bounds, (std::vector<int32_t>{0,  5,  10, 15,  20,  25,  30,  35,  40,  45,  50,  55,        60,
                                            70, 80, 90, 100, 110, 120, 130, 140, 150, 160, 170, 2147483647}));
    EXPECT_EQ(stats.minimum, std::numeric_limits<float>::max());
    EXPECT_EQ(stats.maximum, std::numeric_limits<float>::min());
    EXPECT_EQ(stats.windowLength, 1.0f);
}

TEST(PerformanceFrameStatsTest, LongFramesAreThoseAboveOneFrameAtTheTarget)
{
    struct Case
    {
        float dt;
        int32_t target;
        bool longFrame;
    };
    const Case cases[] = {{0.016f, 60, false}, {0.017f, 60, true}, {0.5f, -1, false},
                          {0.5f, 0, false},    {1.0f, 1, false},   {1.01f, 1, true}};
    for (const Case& c : cases)
    {
        PerformanceFrameStats stats;
        stats.AddFrame(c.dt, c.target, 0, 0);
        EXPECT_EQ(stats.totalLongFrames, c.longFrame ? 1 : 0) << c.dt << " at " << c.target;
        EXPECT_EQ(stats.longFramesSinceReset, c.longFrame ? 1 : 0);
        EXPECT_EQ(stats.totalFrames, 1);
    }
}

TEST(PerformanceFrameStatsTest, TheMeanAndVarianceMatchADirectComputation)
{
    const std::vector<float> frames = {0.016f, 0.020f, 0.033f, 0.015f, 0.050f, 0.017f, 0.016f};
    PerformanceFrameStats stats;
    for (float dt : frames)
        stats.AddFrame(dt, 60, 100, 40);
    double sum = 0.0;
    for (float dt : frames)
        sum += dt;
    const double mean = sum / double(frames.size());
    double squares = 0.0;
    for (float dt : frames)
        squares += (dt - mean) * (dt - mean);
    EXPECT_NEAR(stats.mean, mean, 1e-6);
    EXPECT_NEAR(stats.m2, squares, 1e-6);
    EXPECT_EQ(stats.minimum, 0.015f);
    EXPECT_EQ(stats.maximum, 0.050f);
    EXPECT_NEAR(stats.timeSinceReset, sum, 1e-6);
    // Smoothed counts: 100 * (1 - 0.9^7).
    EXPECT_NEAR(stats.drawCalls, 100.0 * (1.0 - std::pow(0.9, 7.0)), 1e-3);
    EXPECT_NEAR(stats.batches, 40.0 * (1.0 - std::pow(0.9, 7.0)), 1e-3);
    EXPECT_EQ(stats.longFramesSinceReset, 4); // 0.020, 0.033, 0.050 and 0.017 at 60 Hz (16.67 ms)
}

TEST(PerformanceFrameStatsTest, EachSecondCountsInTheFirstBucketThatHoldsItsFrames)
{
    struct Case
    {
        std::vector<int> windows;
        const char* histogram;
    };
    const Case cases[] = {
        {{30}, "{\"30\":1}"},
        {{31}, "{\"35\":1}"},
        {{171}, "{\"2147483647\":1}"},
        {{60, 60, 60}, "{\"60\":3}"},
        {{1, 100, 15, 10}, "{\"10\":1,\"100\":1,\"15\":1,\"5\":1}"},
    };
    for (const Case& c : cases)
    {
        PerformanceFrameStats stats;
        for (int frames : c.windows)
            AddWindow(stats, frames);
        const std::string text = Written(stats, 60);
        const std::string member = std::string("\"frame_count_by_second\":") + c.histogram + "}";
        EXPECT_NE(text.find(member), std::string::npos) << text;
        EXPECT_EQ(stats.windowFrames, 0);
    }
}

TEST(PerformanceFrameStatsTest, WrittenMembersFollowTheirOrderAndRules)
{
    PerformanceFrameStats none;
    EXPECT_EQ(Written(none, -1), "{\"target_frame_rate\":0,\"total_frames\":0,\"total_long_frames\":0,"
                                 "\"frames_since_reset\":0,\"long_frames_since_reset\":0,"
                                 "\"time_since_reset_dtms\":0,\"mean_dtms\":0,\"min_dtms\":0,\"max_dtms\":0,"
                                 "\"variance_dtms\":0,\"draw_calls\":0,\"batches\":0,"
                                 "\"frame_count_by_second\":{}}");
    PerformanceFrameStats two;
    two.AddFrame(0.010f, 60, 0, 0);
    two.AddFrame(0.030f, 60, 0, 0);
    // Two frames: the variance is M2 * 1000 (0.0002 s^2 -> 0 after truncation of 0.2).
    std::string text = Written(two, 60);
    EXPECT_NE(text.find("\"frames_since_reset\":2,\"long_frames_since_reset\":1,\"time_since_reset_dtms\":40,"
                        "\"mean_dtms\":20,\"min_dtms\":10,\"max_dtms\":30,\"variance_dtms\":0"),
              std::string::npos)
        << text;
    PerformanceFrameStats three;
    for (float dt : {0.1f, 0.3f, 0.5f})
        three.AddFrame(dt, 60, 0, 0);
    // M2 is about 0.08 s^2; from three frames on it is divided by n - 1 = 2 (about 40, not 80).
    EXPECT_NEAR(three.m2, 0.08, 1e-6);
    text = Written(three, 60);
    const uint64_t divided = uint64_t(three.m2 * 1000.0f / 2.0f);
    EXPECT_TRUE(divided == 39 || divided == 40) << divided;
    EXPECT_NE(text.find("\"variance_dtms\":" + std::to_string(divided) + ","), std::string::npos) << text;
    three.ResetSinceReset();
    EXPECT_EQ(three.totalFrames, 3) << "the totals survive a reset";
    EXPECT_EQ(three.totalLongFrames, 3);
    text = Written(three, 60);
    EXPECT_NE(text.find("\"total_frames\":3,\"total_long_frames\":3,\"frames_since_reset\":0,"
                        "\"long_frames_since_reset\":0,\"time_since_reset_dtms\":0,\"mean_dtms\":0,"
                        "\"min_dtms\":0,\"max_dtms\":0"),
              std::string::npos)
        << text;
}
} // namespace

namespace
{
TEST(PerformanceFrameStatsTest, TheCountersStopAtTheirLargestValue)
{
    constexpr int32_t kMost = std::numeric_limits<int32_t>::max();
    PerformanceFrameStats stats;
    stats.totalFrames = kMost - 1;
    stats.totalLongFrames = kMost - 1;
    stats.longFramesSinceReset = kMost;
    stats.AddFrame(0.5f, 60, 0, 0); // long
    EXPECT_EQ(stats.totalFrames, kMost);
    EXPECT_EQ(stats.totalLongFrames, kMost);
    EXPECT_EQ(stats.longFramesSinceReset, kMost);
    stats.AddFrame(0.5f, 60, 0, 0);
    EXPECT_EQ(stats.totalFrames, kMost) << "no wrap past the largest value";
    EXPECT_EQ(stats.totalLongFrames, kMost);
    EXPECT_EQ(stats.framesSinceReset, 2);
    // A rate of 0 from the start, and after one: no frame is long.
    PerformanceFrameStats fresh;
    fresh.AddFrame(100.0f, 0, 0, 0);
    fresh.AddFrame(std::numeric_limits<float>::infinity(), 0, 0, 0);
    fresh.AddFrame(0.5f, 30, 0, 0);
    fresh.AddFrame(0.5f, -1, 0, 0);
    EXPECT_EQ(fresh.totalLongFrames, 1) << "only the frame at 30 Hz";
}
} // namespace
