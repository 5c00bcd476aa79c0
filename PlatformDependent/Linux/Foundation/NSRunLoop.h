#pragma once
// NSRunLoop: the main thread's run loop of the application layer. It holds the main queue (tasks
// queued with PerformAsync, the host's form of dispatching to the main queue and of performing a
// selector after a delay of 0) and timed sources (the display link). One turn runs the tasks that
// were queued before it began, in order, then fires each source whose deadline has come.
//
// Time is CLOCK_MONOTONIC in nanoseconds, or a VirtualClock: with one set, waiting never sleeps but
// advances that clock to the deadline waited for, so tests see exact steps.
//
// Threads: PerformAsync from any thread (a mutex guards the queue); everything else on the main
// thread. A wait on the real clock ends early when a signal arrives (the host's life-cycle
// signals), so their handlers' flags are seen at once.

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

class VirtualClock;

class NSRunLoopSource
{
public:
    virtual ~NSRunLoopSource() = default;
    // The source's next deadline (nanoseconds on the run loop's clock); kNever when it has none.
    virtual int64_t NextFireNs() const = 0;
    virtual void Fire(int64_t nowNs) = 0;

    static constexpr int64_t kNever = INT64_MAX;
};

class NSRunLoop
{
public:
    static NSRunLoop& Main();

    // Null: CLOCK_MONOTONIC.
    void SetVirtualClock(VirtualClock* clock) { m_VirtualClock = clock; }
    VirtualClock* GetVirtualClock() const { return m_VirtualClock; }
    int64_t NowNs() const;

    // A source is not owned; remove it before it goes away. Adding one twice adds it once.
    void AddSource(NSRunLoopSource* source);
    void RemoveSource(NSRunLoopSource* source);
    bool HasSource(const NSRunLoopSource* source) const;

    void PerformAsync(std::function<void()> task);
    size_t PendingTaskCount() const;

    // One turn; true when a task ran or a source fired.
    bool RunOnce();
    // Whether a turn is under way (a caller inside a task or a source would turn it again).
    bool IsRunning() const { return m_Depth > 0; }
    // Waits until the earliest source deadline, but not past latestNs. Returns at once when a task
    // is queued or the deadline has passed.
    void WaitForNextEvent(int64_t latestNs);
    // The earliest source deadline (kNever without sources).
    int64_t NextDeadline() const;

    // Drops every task and source and frees what they held (the main thread only).
    void Reset();

private:
    mutable std::mutex m_TaskMutex;
    std::vector<std::function<void()>> m_Tasks;
    std::vector<NSRunLoopSource*> m_Sources;
    VirtualClock* m_VirtualClock = nullptr;
    int m_Depth = 0;
};
