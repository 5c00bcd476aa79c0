#pragma once
// CADisplayLink: the frame timer that calls its target once per frame of the screen, paced on the
// run loop's clock. Frames fall on a grid of absolute deadlines at the preferred rate (FramePacer:
// no drift, missed deadlines skipped rather than run back to back); the rate is the preferred
// frames per second, at most the screen's maximum, or the screen's maximum when no preference is
// set (0). A rate change re-times the grid from the last deadline.
//
// A paused link keeps its grid and fires nothing; its target is never called while paused (the
// frame callback pauses the link around itself, so a tick cannot nest).
//
// Threads: main thread; SetPreferredFramesPerSecond from any thread (it takes effect at the next
// deadline computed).

#include <atomic>
#include <cstdint>
#include <functional>

#include "PlatformDependent/Linux/Backends/Headless/FramePacer.h"
#include "PlatformDependent/Linux/Foundation/NSRunLoop.h"

class CADisplayLink : public NSRunLoopSource
{
public:
    explicit CADisplayLink(std::function<void()> target);
    ~CADisplayLink() override;
    CADisplayLink(const CADisplayLink&) = delete;
    CADisplayLink& operator=(const CADisplayLink&) = delete;

    // Starts the grid at the run loop's now: the first tick is due at once.
    void AddToRunLoop(NSRunLoop& loop);
    // Leaves the run loop for good; the target is not called again.
    void Invalidate();
    bool IsValid() const { return m_Loop != nullptr; }

    void SetPreferredFramesPerSecond(int framesPerSecond);
    int GetPreferredFramesPerSecond() const { return m_Preferred.load(std::memory_order_relaxed); }
    // The screen's refresh rate (60 unless the host's screen says otherwise).
    void SetMaximumFramesPerSecond(int framesPerSecond);
    int GetMaximumFramesPerSecond() const { return m_Maximum.load(std::memory_order_relaxed); }
    // The rate the link fires at: the preferred rate, at most the maximum; the maximum without one.
    int GetEffectiveFramesPerSecond() const;

    void SetPaused(bool paused) { m_Paused = paused; }
    bool IsPaused() const { return m_Paused; }

    // The deadline of the tick that fired last and of the next one (nanoseconds, run-loop clock).
    int64_t GetTimestampNs() const { return m_LastFireNs; }
    int64_t GetTargetTimestampNs() const { return m_NextNs; }
    uint64_t GetTickCount() const { return m_Ticks; }
    uint64_t GetMissedDeadlines() const { return m_Pacer.GetMissedDeadlines(); }

    int64_t NextFireNs() const override;
    void Fire(int64_t nowNs) override;

private:
    std::function<void()> m_Target;
    NSRunLoop* m_Loop = nullptr;
    FramePacer m_Pacer;
    std::atomic<int> m_Preferred{0};
    std::atomic<int> m_Maximum{FramePacer::kDefaultFrameRate};
    bool m_Paused = false;
    int64_t m_NextNs = NSRunLoopSource::kNever;
    int64_t m_LastFireNs = 0;
    uint64_t m_Ticks = 0;
};
