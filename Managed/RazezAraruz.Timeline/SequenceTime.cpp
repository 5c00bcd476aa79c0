/*
 * Turns seconds into whole ticks and folds a double into a 32-bit hash; NearestTick relies on
 * TryNearestTick for the range check and turns its false into an exception.
 */
#include "Managed/RazezAraruz.Timeline/SequenceTime.h"

#include <cmath>
#include <cstring>

#include "ScriptingRuntime/Collections.h"

namespace RazezAraruz::Timeline
{
namespace
{
constexpr const char* kTickRangeMessage = "The time does not fit in the sequence's tick range.";
} // namespace

std::int32_t HashDouble(double value)
{
    std::uint64_t bits = 0;
    // Copies the raw bits: 1.0 is 0x3FF0000000000000, so its hash is 0x3FF00000.
    std::memcpy(&bits, &value, sizeof bits);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits) ^
                                     static_cast<std::uint32_t>(bits >> 32));
}

bool TickTime::TryNearestTick(double seconds, std::int64_t& ticks)
{
    // For example, 2.6e-12 s gives about 3.1, which the cast below cuts to tick 3.
    const double x = seconds / kTickSeconds + 0.5;
    // 2^63 is exact in a double; the comparisons are false for not-a-number.
    constexpr double kLimit = 9223372036854775808.0;
    if (!(x > -kLimit && x < kLimit))
        return false;
    // Casting an out-of-range double is undefined, so the test must come first.
    ticks = static_cast<std::int64_t>(x);
    return true;
}

std::int64_t TickTime::NearestTick(double seconds)
{
    std::int64_t ticks = 0;
    if (!TryNearestTick(seconds, ticks))
        scripting::collections::RaiseArgumentOutOfRange("seconds", kTickRangeMessage);
    return ticks;
}
} // namespace RazezAraruz::Timeline
