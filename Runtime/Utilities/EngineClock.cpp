/*
 * Turns raw readings of a replaceable source into one running count of seconds, held in a single
 * process-wide state behind a mutex. An answer is offset + (reading - base), raised to the
 * previous answer if it falls below it. A source swap rewrites offset and base, and VirtualClock
 * enters through that swap, passing itself as user data.
 */
#include "Runtime/Utilities/EngineClock.h"

#include <ctime>
#include <mutex>

namespace
{
double MonotonicSource(void*)
{
    return ReadMonotonicSeconds();
}

struct ClockState
{
    std::mutex lock;
    EngineClockSource source = MonotonicSource;
    void* userData = nullptr;
    bool started = false;
    double base = 0.0;    // source reading that counts as `offset`
    double offset = 0.0;  // seconds already elapsed when the current source took over
    double last = 0.0;    // last answer, so a source swap never goes backwards
};

ClockState& State()
{
    static ClockState state;
    return state;
}
}

double ReadMonotonicSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double GetSecondsSinceFirstCall()
{
    ClockState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    // Runs with the lock held, so a source must not read the engine clock itself: std::mutex is
    // not recursive.
    const double reading = state.source(state.userData);
    if (!state.started)
    {
        state.started = true;
        state.base = reading;
    }
    double seconds = state.offset + (reading - state.base);
    if (seconds < state.last)
        seconds = state.last;
    state.last = seconds;
    return seconds;
}

bool IsEngineClockMonotonic()
{
    ClockState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.source == MonotonicSource;
}

void SetEngineClockSource(EngineClockSource source, void* userData)
{
    ClockState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (source == nullptr)
    {
        source = MonotonicSource;
        userData = nullptr;
    }
    state.source = source;
    state.userData = userData;
    if (state.started)
    {
        // Counts on from the last answer, not from a fresh reading of the old source. With last =
        // 5 and a new source at 100, a later reading of 101.5 gives 5 + 1.5 = 6.5.
        state.offset = state.last;
        state.base = source(userData);
    }
}

VirtualClock::~VirtualClock()
{
    Uninstall();
}

void VirtualClock::Install()
{
    SetEngineClockSource(&VirtualClock::Read, this);
    m_Installed = true;
}

void VirtualClock::Uninstall()
{
    // Destroying a clock that was not installed must leave the current source alone.
    if (!m_Installed)
        return;
    SetEngineClockSource(nullptr, nullptr);
    m_Installed = false;
}

double VirtualClock::Read(void* userData)
{
    return static_cast<const VirtualClock*>(userData)->Now();
}
