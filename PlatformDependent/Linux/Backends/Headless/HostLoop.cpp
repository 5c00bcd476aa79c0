/*
 * Runs the frame callback at a paced rate until the frame count is reached or a stop is requested.
 * Signal handlers and other threads talk to the loop only through the atomics below, which it
 * polls between frames. Each pass delivers service answers, feeds scripted input, runs the frame,
 * and then asks a FramePacer for the next deadline. The wait is a real sleep or, with a virtual
 * clock, a step of that clock.
 */
#include "PlatformDependent/Linux/Backends/Headless/HostLoop.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

#include "PlatformDependent/Linux/Backends/Headless/FramePacer.h"
#include "PlatformDependent/Linux/Backends/Headless/HeadlessMobileServices.h"
#include "PlatformDependent/Linux/Backends/Headless/ScriptedInputSource.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/EngineClock.h"

namespace
{
// Relaxed order is enough for these three: each carries only its own value, and no other data is
// published through it.
std::atomic<bool> g_StopRequested{false};
std::atomic<bool> g_SuspendRequested{false};
std::atomic<int> g_TargetFrameRate{-1};
static_assert(std::atomic<bool>::is_always_lock_free, "the stop flag is set from signal handlers");

// Truncates toward zero: 1.5 seconds becomes 1500000000.
int64_t SecondsToNanoseconds(double seconds)
{
    return static_cast<int64_t>(seconds * static_cast<double>(FramePacer::kNanosecondsPerSecond));
}

// Deadlines built from the real reading go to clock_nanosleep on CLOCK_MONOTONIC, so that reading
// has to come from the same clock.
int64_t ReadNowNs(const HostLoopOptions& options)
{
    if (options.virtualClock != nullptr)
        return SecondsToNanoseconds(options.virtualClock->Now());
    return SecondsToNanoseconds(ReadMonotonicSeconds());
}

// Sleeps until the absolute deadline; a signal ends the sleep early only when it asked for a stop.
void SleepUntil(int64_t deadlineNs)
{
    timespec until;
    // tv_nsec must stay below one second, hence the split: 2016666666 becomes 2 s and 16666666 ns.
    until.tv_sec = static_cast<time_t>(deadlineNs / FramePacer::kNanosecondsPerSecond);
    until.tv_nsec = static_cast<long>(deadlineNs % FramePacer::kNanosecondsPerSecond);
    // The deadline is absolute, so sleeping again after an interruption does not lengthen the
    // wait. clock_nanosleep returns its error instead of setting errno.
    for (;;)
    {
        const int result = clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
        if (result != EINTR || IsHostLoopStopRequested())
            return;
    }
}

void WaitForDeadline(const HostLoopOptions& options, int64_t nowNs, int64_t deadlineNs)
{
    if (options.virtualClock != nullptr)
    {
        // Advance by the difference of whole readings, so the clock lands on the deadline.
        const double target =
            static_cast<double>(deadlineNs) / static_cast<double>(FramePacer::kNanosecondsPerSecond);
        const double now =
            static_cast<double>(nowNs) / static_cast<double>(FramePacer::kNanosecondsPerSecond);
        options.virtualClock->Advance(target - now);
        return;
    }
    SleepUntil(deadlineNs);
}

// Does no more than a lock-free store, because a handler can interrupt any code, including the
// logger.
void OnStopSignal(int)
{
    RequestHostLoopStop();
}

void OnSuspendSignal(int)
{
    g_SuspendRequested.store(true, std::memory_order_relaxed);
}

bool InstallHandler(int signalNumber, void (*handler)(int), const char* caller)
{
    struct sigaction action;
    memset(&action, 0, sizeof(action));
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: a pacing sleep returns at once
    if (sigaction(signalNumber, &action, nullptr) == 0)
        return true;
    ErrorStringMsg("%s: could not install the handler for %s: %s", caller, sigabbrev_np(signalNumber),
                   strerrordesc_np(errno));
    return false;
}
} // namespace

HostLoopResult RunHostLoop(const HostLoopOptions& options)
{
    HostLoopResult result;
    if (options.frame == nullptr)
    {
        ErrorString("RunHostLoop: no frame callback given; the host loop does not start");
        return result;
    }

    FramePacer pacer;
    pacer.Start(ReadNowNs(options), GetHostTargetFrameRate());
    // Replaced only when the check at the top of the loop sees a stop. A stop that arrives during
    // the last frame therefore still reports FramesDone.
    result.end = HostLoopEnd::FramesDone;
    while (result.framesRun < options.frameCount)
    {
        if (IsHostLoopStopRequested())
        {
            result.end = HostLoopEnd::StopRequested;
            break;
        }
        // The kits' answers and this frame's scripted controller input arrive before the frame runs.
        DeliverMobileServiceAnswers();
        FeedScriptedInputFrame();
        options.frame(options.userData);
        ++result.framesRun;
        // There is no wait after the last frame or once a stop is pending, so three frames have at
        // most two waits between them.
        if (result.framesRun == options.frameCount || IsHostLoopStopRequested())
            continue;
        // A rate change made during the frame already times the interval that follows it.
        pacer.SetFrameRate(GetHostTargetFrameRate());
        // Read after the frame, so its run time counts. At 60 Hz, a frame begun at 0 and ended at
        // 40 ms has passed two grid points; the next runs at 50 ms and two misses are counted.
        const int64_t now = ReadNowNs(options);
        WaitForDeadline(options, now, pacer.NextDeadline(now));
    }
    result.missedDeadlines = pacer.GetMissedDeadlines();
    return result;
}

void RequestHostLoopStop()
{
    g_StopRequested.store(true, std::memory_order_relaxed);
}

bool IsHostLoopStopRequested()
{
    return g_StopRequested.load(std::memory_order_relaxed);
}

void ClearHostLoopStopRequest()
{
    g_StopRequested.store(false, std::memory_order_relaxed);
}

bool InstallHostLoopStopSignals()
{
    bool ok = true;
    // The install call stands before && so that a failure for SIGINT does not skip SIGTERM.
    for (int signalNumber : {SIGINT, SIGTERM})
        ok = InstallHandler(signalNumber, &OnStopSignal, "InstallHostLoopStopSignals") && ok;
    return ok;
}

bool InstallHostSuspendSignal()
{
    return InstallHandler(SIGTSTP, &OnSuspendSignal, "InstallHostSuspendSignal");
}

bool TakeHostSuspendRequest()
{
    // Reading and clearing in one step keeps a signal that arrives in between from being lost.
    return g_SuspendRequested.exchange(false, std::memory_order_relaxed);
}

void SuspendHostProcess()
{
    raise(SIGSTOP);
}

void callbackFramerateChange(int targetFrameRate)
{
    // Stored before the listener is told, so a listener that asks for the rate finds the new one.
    // The value is kept raw; the pacer turns 0 into 60 and 5000 into 1000.
    g_TargetFrameRate.store(targetFrameRate, std::memory_order_relaxed);
    NotifyHostFramerateListener(targetFrameRate);
}

int GetHostTargetFrameRate()
{
    return g_TargetFrameRate.load(std::memory_order_relaxed);
}
