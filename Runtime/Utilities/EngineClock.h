#pragma once
// The engine's clock: seconds since the first reading, from the monotonic clock. The first call
// fixes the base, so the player reads it first thing at start-up.
//
// A host may replace the source (the headless host's virtual clock in tests and frame-stepping
// tools). The replacement answers absolute seconds on its own scale; readings stay relative to the
// first reading taken from that source, so swapping sources restarts the count from the new
// source's first reading plus the seconds already elapsed, and the clock never runs backwards.
//
// Threads: GetSecondsSinceFirstCall may be called from any thread. SetEngineClockSource is for
// start-up and tests, while no other thread reads the clock.

#include <atomic>

using EngineClockSource = double (*)(void* userData);

// Seconds elapsed since the first call, as a double.
double GetSecondsSinceFirstCall();

// Replaces the source of readings; a null source restores the monotonic clock.
void SetEngineClockSource(EngineClockSource source, void* userData);

// Whether the readings come from the monotonic clock (false while a host's source replaces it).
bool IsEngineClockMonotonic();

// Seconds of the monotonic clock itself (CLOCK_MONOTONIC), without the first-call base.
double ReadMonotonicSeconds();

// A clock that moves only when told to. Install makes it the engine clock's source until
// Uninstall or destruction. One thread advances it while others (the render thread's frame
// statistics) read the engine clock, so the seconds are atomic.
class VirtualClock
{
public:
    VirtualClock() = default;
    ~VirtualClock();
    VirtualClock(const VirtualClock&) = delete;
    VirtualClock& operator=(const VirtualClock&) = delete;

    void Install();
    void Uninstall();

    void Advance(double seconds) { m_Seconds.fetch_add(seconds, std::memory_order_relaxed); }
    double Now() const { return m_Seconds.load(std::memory_order_relaxed); }

private:
    static double Read(void* userData);

    std::atomic<double> m_Seconds{0.0};
    bool m_Installed = false;
};
