/*
 * Checks the conversion of Unix seconds to ticks of 100 nanoseconds counted from 0001-01-01,
 * including saturation at both 64-bit limits.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Runtime/Utilities/UnixTimeTicks.h"

namespace
{

TEST(UnixTimeTicks, KnownTimes)
{
    EXPECT_EQ(UnixTimeToTicks(0), 621355968000000000);
    EXPECT_EQ(UnixTimeToTicks(1), 621355968010000000);
    EXPECT_EQ(UnixTimeToTicks(-62135596800), 0); // 0001-01-01
    // 2038-01-19 03:14:08, one past the 32-bit range, still converts.
    EXPECT_EQ(UnixTimeToTicks(2147483648LL), 2147483648LL * 10000000 + 621355968000000000);
}

TEST(UnixTimeTicks, OutOfRangeSaturates)
{
    EXPECT_EQ(UnixTimeToTicks(std::numeric_limits<int64_t>::max()), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(UnixTimeToTicks(std::numeric_limits<int64_t>::min()), std::numeric_limits<int64_t>::min());
    // The last second that fits: it gives 9223372036850000000, only 4775807 below the maximum,
    // while one more second needs 10000000.
    EXPECT_EQ(UnixTimeToTicks(860201606885), 860201606885LL * 10000000 + 621355968000000000);
    EXPECT_EQ(UnixTimeToTicks(860201606886), std::numeric_limits<int64_t>::max());
}

} // namespace
