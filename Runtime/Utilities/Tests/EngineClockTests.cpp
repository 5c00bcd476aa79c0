#include "Runtime/Utilities/EngineClock.h"

#include <gtest/gtest.h>

TEST(EngineClock, VirtualClockDrivesReadingsAndSwapsNeverGoBackwards)
{
    const double before = GetSecondsSinceFirstCall();
    {
        VirtualClock clock;
        clock.Advance(1000.0);  // the source's own scale does not leak into readings
        clock.Install();
        const double start = GetSecondsSinceFirstCall();
        EXPECT_GE(start, before);
        EXPECT_DOUBLE_EQ(GetSecondsSinceFirstCall(), start);
        clock.Advance(0.25);
        EXPECT_DOUBLE_EQ(GetSecondsSinceFirstCall(), start + 0.25);
        clock.Advance(-5.0);  // a source running backwards holds the clock still
        EXPECT_DOUBLE_EQ(GetSecondsSinceFirstCall(), start + 0.25);
    }
    // Destroying the virtual clock restores the monotonic source, continuing from where it was.
    const double after = GetSecondsSinceFirstCall();
    EXPECT_GE(after, before + 0.25);
    EXPECT_GE(GetSecondsSinceFirstCall(), after);
}

TEST(EngineClock, TheMonotonicSourceIsReportedUntilAHostReplacesIt)
{
    EXPECT_TRUE(IsEngineClockMonotonic());
    {
        VirtualClock clock;
        EXPECT_TRUE(IsEngineClockMonotonic()) << "made but not installed";
        clock.Install();
        EXPECT_FALSE(IsEngineClockMonotonic());
        clock.Uninstall();
        EXPECT_TRUE(IsEngineClockMonotonic());
        clock.Install();
        EXPECT_FALSE(IsEngineClockMonotonic());
    }
    EXPECT_TRUE(IsEngineClockMonotonic()) << "its destruction restores the monotonic source";
}
