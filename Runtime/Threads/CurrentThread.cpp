#include "Runtime/Threads/CurrentThread.h"

#include <cmath>
#include <ctime>

namespace
{
pthread_t s_MainThread;
bool s_MainThreadRecorded = false;

struct MainThreadRecorder
{
    MainThreadRecorder() { SetMainThread(); }
};
// Runs with the other static initialisers, before main.
[[maybe_unused]] MainThreadRecorder s_MainThreadRecorder __attribute__((init_priority(101)));
} // namespace

void SetMainThread()
{
    s_MainThread = pthread_self();
    s_MainThreadRecorded = true;
}

bool IsMainThread()
{
    return s_MainThreadRecorded && pthread_equal(pthread_self(), s_MainThread) != 0;
}

pthread_t CurrentThreadID()
{
    return pthread_self();
}

void ThreadSleep(double seconds)
{
    if (seconds < 0.0)
        seconds = std::floor(seconds);
    timespec ts{0, 0};
    if (seconds > 0.0)
    {
        double whole = std::floor(seconds);
        ts.tv_sec = static_cast<time_t>(whole);
        ts.tv_nsec = static_cast<long>(std::floor((seconds - whole) * 1e6)) * 1000;
    }
    nanosleep(&ts, nullptr);
}
