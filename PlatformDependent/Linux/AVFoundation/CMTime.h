#pragma once
// Media times as the phone's media frameworks count them: a value over a time scale (value /
// timescale seconds), with flags for validity and the infinities, and time ranges (a start and a
// duration). Arithmetic works in the least common multiple of the two scales (the larger
// scale when that does not fit in 32 bits), rounding to the nearest tick; a
// result that would not fit in 64 bits is an infinity of the result's sign. Plain values: any
// thread.

#include <cstdint>

inline constexpr uint32_t kCMTimeFlags_Valid = 1u << 0;
inline constexpr uint32_t kCMTimeFlags_HasBeenRounded = 1u << 1;
inline constexpr uint32_t kCMTimeFlags_PositiveInfinity = 1u << 2;
inline constexpr uint32_t kCMTimeFlags_NegativeInfinity = 1u << 3;
inline constexpr uint32_t kCMTimeFlags_Indefinite = 1u << 4;

struct CMTime
{
    int64_t value = 0;
    int32_t timescale = 0;
    uint32_t flags = 0;
    int64_t epoch = 0;
};

struct CMTimeRange
{
    CMTime start;
    CMTime duration;
};

inline constexpr CMTime kCMTimeInvalid{0, 0, 0, 0};
inline constexpr CMTime kCMTimeZero{0, 1, kCMTimeFlags_Valid, 0};
inline constexpr CMTime kCMTimePositiveInfinity{0, 0, kCMTimeFlags_Valid | kCMTimeFlags_PositiveInfinity, 0};
inline constexpr CMTime kCMTimeNegativeInfinity{0, 0, kCMTimeFlags_Valid | kCMTimeFlags_NegativeInfinity, 0};

// A valid time; a time scale of 0 or below gives an invalid one.
CMTime CMTimeMake(int64_t value, int32_t timescale);
// The seconds at the scale, rounded to the nearest tick; NaN gives an invalid time, the
// infinities and values beyond 64 bits the infinity of their sign.
CMTime CMTimeMakeWithSeconds(double seconds, int32_t preferredTimescale);
// Seconds; NaN for an invalid or indefinite time, +-infinity for the infinities.
double CMTimeGetSeconds(CMTime time);

bool CMTimeIsValid(CMTime time);
bool CMTimeIsNumeric(CMTime time); // valid and neither infinite nor indefinite
bool CMTimeIsPositiveInfinity(CMTime time);
bool CMTimeIsNegativeInfinity(CMTime time);

// -1, 0 or 1. An invalid time orders below every valid one; the infinities below and above every
// numeric time.
int32_t CMTimeCompare(CMTime a, CMTime b);
CMTime CMTimeAdd(CMTime a, CMTime b);
CMTime CMTimeSubtract(CMTime a, CMTime b);
CMTime CMTimeMultiplyByFloat64(CMTime time, double multiplier);
CMTime CMTimeConvertScale(CMTime time, int32_t newTimescale);
CMTime CMTimeMinimum(CMTime a, CMTime b);
CMTime CMTimeMaximum(CMTime a, CMTime b);

CMTimeRange CMTimeRangeMake(CMTime start, CMTime duration);
CMTime CMTimeRangeGetEnd(CMTimeRange range);
