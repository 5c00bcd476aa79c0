// The pacing grid: absolute deadlines without drift, late frames that skip instead of rushing, and
// re-timing on a rate change. Pure arithmetic on nanosecond readings.
#include "PlatformDependent/Linux/Backends/Headless/FramePacer.h"

#include <climits>

#include <gtest/gtest.h>

namespace
{
constexpr int64_t kSecond = FramePacer::kNanosecondsPerSecond;
}

TEST(FramePacer, FrameRateForTargetTakesDefaultsAndClamps)
{
    struct Case
    {
        int target;
        int rate;
    };
    const Case cases[] = {{-1, 60},   {0, 60},      {INT_MIN, 60}, {1, 1},         {30, 30},
                          {120, 120}, {1000, 1000}, {5000, 1000},  {INT_MAX, 1000}};
    for (const Case& c : cases)
        EXPECT_EQ(FramePacer::FrameRateForTarget(c.target), c.rate) << "target " << c.target;
}

TEST(FramePacer, DeadlinesStayOnTheExactGridWithoutDrift)
{
    FramePacer pacer;
    const int64_t start = 123456789;
    pacer.Start(start, -1);
    EXPECT_EQ(pacer.GetFrameRate(), 60);

    // Frames that take no time: deadline k is start + floor(k / 60 s), never a sum of rounded steps.
    int64_t deadline = 0;
    for (int k = 1; k <= 600; ++k)
    {
        const int64_t now = k == 1 ? start : deadline + 1000; // woke 1 us late each time
        deadline = pacer.NextDeadline(now);
        ASSERT_EQ(deadline, start + static_cast<int64_t>(k) * kSecond / 60) << "frame " << k;
    }
    EXPECT_EQ(deadline, start + 10 * kSecond);
    EXPECT_EQ(pacer.GetMissedDeadlines(), 0u);
}

TEST(FramePacer, LateFrameSkipsMissedPointsInsteadOfRushing)
{
    FramePacer pacer;
    pacer.Start(0, 50); // 20 ms grid
    EXPECT_EQ(pacer.NextDeadline(0), 20'000'000);
    // The frame that started at 20 ms runs until 75 ms: the points at 40 and 60 ms are gone.
    EXPECT_EQ(pacer.NextDeadline(75'000'000), 80'000'000);
    EXPECT_EQ(pacer.GetMissedDeadlines(), 2u);
    // Following frames come one interval apart again, not back to back.
    EXPECT_EQ(pacer.NextDeadline(80'000'500), 100'000'000);
    EXPECT_EQ(pacer.NextDeadline(100'000'500), 120'000'000);
    // A frame ending exactly on a grid point has missed it.
    EXPECT_EQ(pacer.NextDeadline(140'000'000), 160'000'000);
    EXPECT_EQ(pacer.GetMissedDeadlines(), 3u);
}

TEST(FramePacer, RateChangeRetimesFromTheLastDeadline)
{
    FramePacer pacer;
    pacer.Start(0, 60);
    const int64_t first = pacer.NextDeadline(0);
    EXPECT_EQ(first, kSecond / 60);

    pacer.SetFrameRate(30);
    EXPECT_EQ(pacer.GetFrameRate(), 30);
    const int64_t second = pacer.NextDeadline(first + 10);
    EXPECT_EQ(second, first + kSecond / 30);
    EXPECT_EQ(pacer.NextDeadline(second + 10), first + 2 * kSecond / 30);

    // The same rate again changes nothing; a rate of "no target" goes back to 60 Hz.
    pacer.SetFrameRate(30);
    EXPECT_EQ(pacer.NextDeadline(first + 2 * kSecond / 30), first + 3 * kSecond / 30);
    const int64_t last = pacer.GetLastDeadline();
    pacer.SetFrameRate(-1);
    EXPECT_EQ(pacer.NextDeadline(last), last + kSecond / 60);
    EXPECT_EQ(pacer.GetMissedDeadlines(), 0u);
}
