/*
 * Keeps one process-wide record of the main thread, which later identity checks compare with the
 * caller, and turns seconds held in a double into an interval that nanosleep accepts.
 */
#include "Runtime/Threads/CurrentThread.h"

#include <cerrno>
#include <cmath>

namespace
{
pthread_t s_MainThread;
bool s_MainThreadRecorded = false;

struct MainThreadRecorder
{
    MainThreadRecorder() { SetMainThread(); }
};
// Runs with the other static initialisers, before main and before any other thread exists.
[[maybe_unused]] MainThreadRecorder s_MainThreadRecorder __attribute__((init_priority(101)));
} // namespace

void SetMainThread()
{
    s_MainThread = pthread_self();
    s_MainThreadRecorded = true;
}

bool IsMainThread()
{
    // The flag is needed because pthread_t has no portable "no thread" value; until a thread is
    // recorded the answer is false.
    return s_MainThreadRecorded && pthread_equal(pthread_self(), s_MainThread) != 0;
}

pthread_t CurrentThreadID()
{
    return pthread_self();
}

timespec ThreadSleepDuration(double seconds)
{
    timespec duration{0, 0};
    if (seconds < 0.0)
        seconds = std::floor(seconds);
    if (!(seconds > 0.0)) // also not-a-number
        return duration;
    // Capped before the cast, since converting a double too large for time_t is undefined.
    if (seconds > kMaxThreadSleepSeconds)
        seconds = kMaxThreadSleepSeconds;
    const double whole = std::floor(seconds);
    duration.tv_sec = static_cast<time_t>(whole);
    // For 1.25 seconds, whole is 1 and the fraction gives 250,000 microseconds, stored as
    // 250,000,000 nanoseconds.
    duration.tv_nsec = static_cast<long>(std::floor((seconds - whole) * 1e6)) * 1000;
    return duration;
}

void ThreadSleep(double seconds)
{
    timespec remaining = ThreadSleepDuration(seconds);
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR)
    {
    }
}
