/*
 * Computes on value-over-timescale times in integers, with 128-bit intermediates so that a 64-bit
 * value times a 32-bit scale cannot overflow; only the seconds conversions and the multiplication
 * go through double. The flags are tested before a value is used, because the infinities and the
 * invalid time carry a timescale of 0. Addition, subtraction and scale conversion share Rescale,
 * which reports rounding and overflow, and its callers turn these into the HasBeenRounded flag or
 * a signed infinity. There is no shared state, and failure travels in the returned time itself.
 */
#include "PlatformDependent/Linux/AVFoundation/CMTime.h"

#include <cmath>
#include <limits>
#include <numeric>
#include <utility>

namespace
{
CMTime Infinity(bool positive)
{
    return positive ? kCMTimePositiveInfinity : kCMTimeNegativeInfinity;
}

// value/from ticks at scale `to`, rounded half away from zero; false when the result does not fit.
bool Rescale(int64_t value, int32_t from, int32_t to, int64_t& out, bool& rounded)
{
    if (from == to)
    {
        out = value;
        rounded = false;
        return true;
    }
    __int128 n = static_cast<__int128>(value) * to;
    __int128 q = n / from;
    __int128 r = n % from;
    rounded = r != 0;
    // The remainder has the sign of n, so its magnitude is doubled and compared with `from` to
    // stay in integers. For -1 tick at scale 2 going to scale 1, n is -1, q is 0 and r is -1; 2 >=
    // 2 then moves q to -1.
    if (r != 0 && (r < 0 ? -r : r) * 2 >= from)
        q += n < 0 ? -1 : 1;
    if (q > std::numeric_limits<int64_t>::max() || q < std::numeric_limits<int64_t>::min())
        return false;
    out = static_cast<int64_t>(q);
    return true;
}
} // namespace

CMTime CMTimeMake(int64_t value, int32_t timescale)
{
    if (timescale <= 0)
        return kCMTimeInvalid;
    return CMTime{value, timescale, kCMTimeFlags_Valid, 0};
}

CMTime CMTimeMakeWithSeconds(double seconds, int32_t preferredTimescale)
{
    if (std::isnan(seconds) || preferredTimescale <= 0)
        return kCMTimeInvalid;
    if (std::isinf(seconds))
        return Infinity(seconds > 0);
    double ticks = std::round(seconds * preferredTimescale);
    // The bound is 2^63, the first double above the int64 range, and casting a value from there on
    // is undefined. A product that overflowed to infinity is caught here too.
    if (!(ticks < 9.2233720368547758e18 && ticks > -9.2233720368547758e18))
        return Infinity(seconds > 0);
    CMTime time = CMTimeMake(static_cast<int64_t>(ticks), preferredTimescale);
    if (ticks != seconds * preferredTimescale)
        time.flags |= kCMTimeFlags_HasBeenRounded;
    return time;
}

bool CMTimeIsValid(CMTime time)
{
    return (time.flags & kCMTimeFlags_Valid) != 0;
}

bool CMTimeIsPositiveInfinity(CMTime time)
{
    return CMTimeIsValid(time) && (time.flags & kCMTimeFlags_PositiveInfinity) != 0;
}

bool CMTimeIsNegativeInfinity(CMTime time)
{
    return CMTimeIsValid(time) && (time.flags & kCMTimeFlags_NegativeInfinity) != 0;
}

// The timescale test protects the divisions in CMTimeGetSeconds and Rescale, since a CMTime is a
// plain struct that can be filled in with a scale of 0.
bool CMTimeIsNumeric(CMTime time)
{
    return CMTimeIsValid(time) &&
           (time.flags &
            (kCMTimeFlags_PositiveInfinity | kCMTimeFlags_NegativeInfinity | kCMTimeFlags_Indefinite)) == 0 &&
           time.timescale > 0;
}

double CMTimeGetSeconds(CMTime time)
{
    if (CMTimeIsPositiveInfinity(time))
        return std::numeric_limits<double>::infinity();
    if (CMTimeIsNegativeInfinity(time))
        return -std::numeric_limits<double>::infinity();
    if (!CMTimeIsNumeric(time))
        return std::numeric_limits<double>::quiet_NaN();
    return static_cast<double>(time.value) / time.timescale;
}

int32_t CMTimeCompare(CMTime a, CMTime b)
{
    // Orders the kinds before any value is read. An indefinite time ranks above positive infinity,
    // and two times of the same non-numeric kind compare equal.
    auto rank = [](CMTime t)
    {
        if (!CMTimeIsValid(t))
            return 0;
        if (CMTimeIsNegativeInfinity(t))
            return 1;
        if (CMTimeIsPositiveInfinity(t))
            return 3;
        if (!CMTimeIsNumeric(t)) // indefinite
            return 4;
        return 2;
    };
    int ra = rank(a), rb = rank(b);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    if (ra != 2)
        return 0;
    // Cross-multiplying compares the fractions without rounding: 1/2 against 300/600 gives 600 on
    // both sides. Both scales are positive here, so the direction of the comparison holds.
    __int128 l = static_cast<__int128>(a.value) * b.timescale;
    __int128 r = static_cast<__int128>(b.value) * a.timescale;
    return l < r ? -1 : (l > r ? 1 : 0);
}

namespace
{
CMTime AddSigned(CMTime a, CMTime b, bool subtract)
{
    if (!CMTimeIsValid(a) || !CMTimeIsValid(b))
        return kCMTimeInvalid;
    bool aPos = CMTimeIsPositiveInfinity(a), aNeg = CMTimeIsNegativeInfinity(a);
    bool bPos = CMTimeIsPositiveInfinity(b), bNeg = CMTimeIsNegativeInfinity(b);
    // Subtracting an infinity is adding the opposite one, so the tests below serve both
    // operations. Opposite infinities cancel to invalid; otherwise an infinite operand decides the
    // result, even beside an indefinite one.
    if (subtract)
        std::swap(bPos, bNeg);
    if ((aPos && bNeg) || (aNeg && bPos))
        return kCMTimeInvalid;
    if (aPos || bPos)
        return kCMTimePositiveInfinity;
    if (aNeg || bNeg)
        return kCMTimeNegativeInfinity;
    if (!CMTimeIsNumeric(a) || !CMTimeIsNumeric(b))
        return kCMTimeInvalid;
    // The least common multiple of the scales when it fits, else the larger scale.
    int64_t lcm = std::lcm(static_cast<int64_t>(a.timescale), static_cast<int64_t>(b.timescale));
    // Scales 600 and 44100 meet at 88200, where both values convert exactly. Only the fallback to
    // the larger scale can round.
    int32_t scale = lcm <= std::numeric_limits<int32_t>::max()
                        ? static_cast<int32_t>(lcm)
                        : (a.timescale > b.timescale ? a.timescale : b.timescale);
    int64_t av = 0, bv = 0;
    bool ra = false, rb = false;
    if (!Rescale(a.value, a.timescale, scale, av, ra))
        return Infinity(a.value > 0);
    // An overflowing b pushes the result towards its own sign when added and the opposite sign
    // when subtracted.
    if (!Rescale(b.value, b.timescale, scale, bv, rb))
        return Infinity((b.value > 0) != subtract);
    __int128 sum =
        static_cast<__int128>(av) + (subtract ? -static_cast<__int128>(bv) : static_cast<__int128>(bv));
    if (sum > std::numeric_limits<int64_t>::max() || sum < std::numeric_limits<int64_t>::min())
        return Infinity(sum > 0);
    CMTime result = CMTimeMake(static_cast<int64_t>(sum), scale);
    if (ra || rb)
        result.flags |= kCMTimeFlags_HasBeenRounded;
    return result;
}
} // namespace

CMTime CMTimeAdd(CMTime a, CMTime b)
{
    return AddSigned(a, b, false);
}

CMTime CMTimeSubtract(CMTime a, CMTime b)
{
    return AddSigned(a, b, true);
}

CMTime CMTimeMultiplyByFloat64(CMTime time, double multiplier)
{
    if (!CMTimeIsValid(time) || std::isnan(multiplier))
        return kCMTimeInvalid;
    if (!CMTimeIsNumeric(time))
    {
        if ((time.flags & kCMTimeFlags_Indefinite) != 0 || multiplier == 0)
            return kCMTimeInvalid;
        // Equal truth values mean equal signs, so negative infinity times a negative number gives
        // positive infinity.
        return Infinity(CMTimeIsPositiveInfinity(time) == (multiplier > 0));
    }
    double seconds = CMTimeGetSeconds(time) * multiplier;
    // The result keeps the time's own scale: 1/2 times 0.5 is 0.25 s, half a tick, which becomes
    // 1/2 again with the rounded flag set.
    return CMTimeMakeWithSeconds(seconds, time.timescale);
}

CMTime CMTimeConvertScale(CMTime time, int32_t newTimescale)
{
    // Infinite, indefinite and invalid times have no ticks to convert and come back unchanged,
    // whatever the new scale is.
    if (!CMTimeIsNumeric(time))
        return time;
    if (newTimescale <= 0)
        return kCMTimeInvalid;
    int64_t value = 0;
    bool rounded = false;
    if (!Rescale(time.value, time.timescale, newTimescale, value, rounded))
        return Infinity(time.value > 0);
    CMTime result = CMTimeMake(value, newTimescale);
    if (rounded)
        result.flags |= kCMTimeFlags_HasBeenRounded;
    return result;
}

CMTime CMTimeMinimum(CMTime a, CMTime b)
{
    // A tie returns a. An invalid time ranks lowest, so it wins here and loses in CMTimeMaximum
    // against a valid one.
    return CMTimeCompare(a, b) <= 0 ? a : b;
}

CMTime CMTimeMaximum(CMTime a, CMTime b)
{
    return CMTimeCompare(a, b) >= 0 ? a : b;
}

CMTimeRange CMTimeRangeMake(CMTime start, CMTime duration)
{
    return CMTimeRange{start, duration};
}

CMTime CMTimeRangeGetEnd(CMTimeRange range)
{
    return CMTimeAdd(range.start, range.duration);
}
