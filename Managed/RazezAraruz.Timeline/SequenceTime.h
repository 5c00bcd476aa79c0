#pragma once
// What the timeline package's classes share: the time constants every sequence, track and clip
// measures against, the hash combiner the clips' and tracks' change hashes fold with, and the integer
// tick time the interval index keys its runtime items on (one tick is 1e-12 s).
//
// TickTime differs from a plain 64-bit count in one way only: its conversions from seconds refuse a
// time whose tick count does not fit (ArgumentOutOfRangeException), so a stored time far out of range
// never becomes a wrapped or saturated key.
//
// Threads: any (no state).

#include <cstdint>
#include <string>

namespace RazezAraruz::Timeline
{
inline constexpr const char* kTimelineFileName = "RazezAraruz.Timeline.dll";
inline constexpr const char* kTimelineNamespace = "RazezAraruz.Timeline";

struct SequenceTime
{
    static constexpr double kTimeEpsilon = 1e-14;
    static constexpr double kFrameRateEpsilon = 1e-6;
    static constexpr double kMaxDuration = 9000000.0;
};

// a ^ (b + 0x9E3779B9 + (a << 6) + (a >> 2)) on 32 bits with wrap-around; the shift right is
// arithmetic. The longer forms fold from the left.
constexpr std::int32_t HashCombine(std::int32_t a, std::int32_t b)
{
    const std::uint32_t ua = static_cast<std::uint32_t>(a);
    const std::uint32_t shifted = static_cast<std::uint32_t>(a >> 2);
    return static_cast<std::int32_t>(ua ^
                                     (static_cast<std::uint32_t>(b) + 2654435769u + (ua << 6) + shifted));
}
constexpr std::int32_t HashCombine(std::int32_t a, std::int32_t b, std::int32_t c)
{
    return HashCombine(HashCombine(a, b), c);
}
constexpr std::int32_t HashCombine(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d)
{
    return HashCombine(HashCombine(a, b, c), d);
}
constexpr std::int32_t HashCombine(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d,
                                   std::int32_t e)
{
    return HashCombine(HashCombine(a, b, c, d), e);
}
constexpr std::int32_t HashCombine(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d,
                                   std::int32_t e, std::int32_t f)
{
    return HashCombine(HashCombine(a, b, c, d, e), f);
}

// The 32-bit hash of a 64-bit float as the class library computes it (the two halves of its bits
// XORed), so a clip's change hash is the same on every run.
std::int32_t HashDouble(double value);

struct TickTime
{
    static constexpr double kTickSeconds = 1e-12;

    std::int64_t m_Ticks = 0;

    TickTime() = default;
    // Raise ArgumentOutOfRangeException when the seconds do not fit in ticks.
    explicit TickTime(double seconds) : m_Ticks(NearestTick(seconds)) {}
    explicit TickTime(std::int32_t seconds) : TickTime(static_cast<double>(seconds)) {}
    static TickTime FromTicks(std::int64_t ticks)
    {
        TickTime time;
        time.m_Ticks = ticks;
        return time;
    }

    // seconds / 1e-12 + 0.5, truncated toward zero; raises ArgumentOutOfRangeException outside the
    // 64-bit range (not-a-number included).
    static std::int64_t NearestTick(double seconds);
    // The same conversion reporting a time out of range with false instead of raising.
    static bool TryNearestTick(double seconds, std::int64_t& ticks);

    double ToSeconds() const { return static_cast<double>(m_Ticks) * kTickSeconds; }
    TickTime OneTickBefore() const { return FromTicks(m_Ticks - 1); }
    TickTime OneTickAfter() const { return FromTicks(m_Ticks + 1); }
    static TickTime Max(TickTime a, TickTime b) { return a.m_Ticks >= b.m_Ticks ? a : b; }

    friend bool operator==(TickTime a, TickTime b) { return a.m_Ticks == b.m_Ticks; }
    friend auto operator<=>(TickTime a, TickTime b) { return a.m_Ticks <=> b.m_Ticks; }
    friend TickTime operator-(TickTime a, TickTime b) { return FromTicks(a.m_Ticks - b.m_Ticks); }

    // The comparison of the ticks (-1, 0 or 1).
    std::int32_t CompareTo(TickTime other) const
    {
        return m_Ticks < other.m_Ticks ? -1 : (m_Ticks > other.m_Ticks ? 1 : 0);
    }
    // The hash and text of the tick count.
    std::int32_t GetHashCode() const
    {
        return static_cast<std::int32_t>(static_cast<std::uint64_t>(m_Ticks) ^
                                         (static_cast<std::uint64_t>(m_Ticks) >> 32));
    }
    std::string ToString() const { return std::to_string(m_Ticks); }
};
} // namespace RazezAraruz::Timeline
