/*
 * Scales seconds to ticks and shifts them by the epoch after comparing them with compile-time
 * limits.
 */
#include "Runtime/Utilities/UnixTimeTicks.h"

#include <limits>

int64_t UnixTimeToTicks(int64_t seconds)
{
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    // 922337203685 - 62135596800 = 860201606885; one second more gives kMax.
    constexpr int64_t kMaxSeconds = kMax / kTicksPerSecond - kUnixEpochTicks / kTicksPerSecond;
    constexpr int64_t kMinSeconds = kMin / kTicksPerSecond - kUnixEpochTicks / kTicksPerSecond;
    if (seconds > kMaxSeconds)
        return kMax;
    if (seconds < kMinSeconds)
        return kMin;
    return seconds * kTicksPerSecond + kUnixEpochTicks;
}
