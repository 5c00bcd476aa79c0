#pragma once
// The connect client's clocks and its cloud user id.
//
// NowMs: wall-clock milliseconds for event time stamps that never go backwards when the
// device clock is changed: the first call records the monotonic seconds and the wall clock (0 when
// the system time cannot be read); every call gives that wall clock plus the monotonic time since,
// in whole milliseconds.
//
// LocalTimeOffsetMs: 1000 times (the current UTC calendar time taken back as if it were local time
// minus the current local calendar time taken back), so negative east of UTC.
//
// ResolveCloudUserId: the cached id when there is one; else the preference "durez.cloud_userid";
// when that is empty or 32 zeros, the id an earlier installation left (ReadLegacyCloudUserId),
// written to the preference when found; else a new GUID's text, written to the preference and
// saved at once. The result is cached.
//
// Threads: main thread.

#include <cstdint>

#include "Runtime/Utilities/CoreString.h"

namespace RazezAraruz::Analytics
{
uint64_t NowMs();
int32_t LocalTimeOffsetMs();

// `cache` is the client's copy (empty until the first call).
core::string ResolveCloudUserId(core::string& cache);
} // namespace RazezAraruz::Analytics
