/*
 * Runs queued tasks and timed sources in turns and waits between them. RunOnce takes the queued
 * tasks first and then fires the sources that are due; WaitForNextEvent waits for the earliest
 * source or the caller's limit. An installed virtual clock replaces both the time reading and the
 * sleep. Only the task list has a mutex, so sources and clock belong to the thread that runs the
 * loop.
 */
#include "PlatformDependent/Linux/Foundation/NSRunLoop.h"

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "Runtime/Utilities/EngineClock.h"

namespace
{
constexpr int64_t kNanosecondsPerSecond = 1000000000;

int64_t SecondsToNs(double seconds)
{
    return static_cast<int64_t>(seconds * static_cast<double>(kNanosecondsPerSecond));
}

// One sleep; a signal ends it early (the caller's next turn sees the handler's flag).
void SleepUntil(int64_t deadlineNs)
{
    // The deadline is absolute, so time spent before the call does not lengthen the sleep.
    // 2500000000 splits into 2 s and 500000000 ns, which keeps tv_nsec below one second.
    timespec until;
    until.tv_sec = static_cast<time_t>(deadlineNs / kNanosecondsPerSecond);
    until.tv_nsec = static_cast<long>(deadlineNs % kNanosecondsPerSecond);
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
}
} // namespace

NSRunLoop& NSRunLoop::Main()
{
    static NSRunLoop loop;
    return loop;
}

int64_t NSRunLoop::NowNs() const
{
    if (m_VirtualClock != nullptr)
        return SecondsToNs(m_VirtualClock->Now());
    return SecondsToNs(ReadMonotonicSeconds());
}

void NSRunLoop::AddSource(NSRunLoopSource* source)
{
    // A source is listed once at most, so adding it twice cannot fire it twice in a turn.
    if (source == nullptr || HasSource(source))
        return;
    m_Sources.push_back(source);
}

void NSRunLoop::RemoveSource(NSRunLoopSource* source)
{
    m_Sources.erase(std::remove(m_Sources.begin(), m_Sources.end(), source), m_Sources.end());
    if (m_Sources.empty())
        std::vector<NSRunLoopSource*>().swap(m_Sources);
}

bool NSRunLoop::HasSource(const NSRunLoopSource* source) const
{
    return std::find(m_Sources.begin(), m_Sources.end(), source) != m_Sources.end();
}

void NSRunLoop::PerformAsync(std::function<void()> task)
{
    std::lock_guard<std::mutex> lock(m_TaskMutex);
    m_Tasks.push_back(std::move(task));
}

size_t NSRunLoop::PendingTaskCount() const
{
    std::lock_guard<std::mutex> lock(m_TaskMutex);
    return m_Tasks.size();
}

bool NSRunLoop::RunOnce()
{
    // Counts nested turns; the destructor lowers the count again even when a task throws.
    struct Turn
    {
        int& depth;
        explicit Turn(int& d) : depth(d) { ++depth; }
        ~Turn() { --depth; }
    } turn(m_Depth);
    std::vector<std::function<void()>> tasks;
    {
        std::lock_guard<std::mutex> lock(m_TaskMutex);
        // Tasks run from a local list with the mutex free, so a task may call PerformAsync; what
        // it adds waits for the next turn.
        tasks.swap(m_Tasks);
    }
    bool ran = !tasks.empty();
    for (std::function<void()>& task : tasks)
        task();
    // A source fired may remove itself or others: walk a copy, checking each is still there.
    const std::vector<NSRunLoopSource*> sources = m_Sources;
    for (NSRunLoopSource* source : sources)
    {
        // Compares addresses only, so a source removed and destroyed earlier in this turn is not
        // touched.
        if (!HasSource(source))
            continue;
        // Read anew for each source, so time used by an earlier one counts.
        const int64_t now = NowNs();
        if (source->NextFireNs() > now)
            continue;
        source->Fire(now);
        ran = true;
    }
    return ran;
}

int64_t NSRunLoop::NextDeadline() const
{
    // With no sources the result stays kNever, and the caller's limit alone decides the wait.
    int64_t earliest = NSRunLoopSource::kNever;
    for (const NSRunLoopSource* source : m_Sources)
        earliest = std::min(earliest, source->NextFireNs());
    return earliest;
}

void NSRunLoop::WaitForNextEvent(int64_t latestNs)
{
    // A queued task is work for the next turn already, so there is no waiting.
    if (PendingTaskCount() != 0)
        return;
    const int64_t deadline = std::min(NextDeadline(), latestNs);
    const int64_t now = NowNs();
    if (deadline <= now)
        return;
    if (m_VirtualClock != nullptr)
    {
        // Advance by the difference of whole readings, so the clock lands on the deadline.
        m_VirtualClock->Advance(static_cast<double>(deadline) / kNanosecondsPerSecond -
                                static_cast<double>(now) / kNanosecondsPerSecond);
        return;
    }
    SleepUntil(deadline);
}

void NSRunLoop::Reset()
{
    {
        std::lock_guard<std::mutex> lock(m_TaskMutex);
        std::vector<std::function<void()>>().swap(m_Tasks);
    }
    std::vector<NSRunLoopSource*>().swap(m_Sources);
    m_VirtualClock = nullptr;
}
