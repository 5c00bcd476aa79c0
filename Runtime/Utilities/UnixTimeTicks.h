#pragma once
// Unix time to the managed date type's ticks: 100-nanosecond units since the
// start of year 1. Pure; any thread.

#include <cstdint>

inline constexpr int64_t kTicksPerSecond = 10000000;
// Ticks from 0001-01-01 to 1970-01-01.
inline constexpr int64_t kUnixEpochTicks = 621355968000000000;

// seconds * kTicksPerSecond + kUnixEpochTicks. Takes 64-bit seconds so file
// times past 2038 convert; results beyond the 64-bit range saturate instead of
// wrapping.
int64_t UnixTimeToTicks(int64_t seconds);
