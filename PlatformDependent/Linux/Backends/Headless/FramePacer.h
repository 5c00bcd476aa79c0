#pragma once
// FramePacer: the arithmetic of the host's frame pacing, on a grid of absolute deadlines in
// nanoseconds. Point k of the grid lies at anchor + k * 1e9 / rate, computed from k every time, so
// rounding never accumulates and a long run does not drift from the requested rate.
//
// After a frame ends at `now`, the next deadline is the first grid point after now. A frame that
// overran keeps the grid: the points it missed are skipped (and counted), so the frames that follow
// are not run back to back to catch up. A rate change starts a new grid at the last deadline
// handed out, so the next frame comes one new interval after the previous one began.
//
// A plain value with no clock of its own: the host loop feeds it readings. One thread.

#include <cstdint>

class FramePacer
{
public:
    static constexpr int kDefaultFrameRate = 60;
    static constexpr int kMaxFrameRate = 1000;
    static constexpr int64_t kNanosecondsPerSecond = 1000000000;

    // The rate a target frame rate asks for: kDefaultFrameRate when there is no target (≤ 0),
    // else the target, at most kMaxFrameRate.
    static int FrameRateForTarget(int targetFrameRate);

    // Starts a grid at nowNs with the given rate (taken through FrameRateForTarget); the frame
    // that runs first is the one at nowNs.
    void Start(int64_t nowNs, int frameRate);

    // The deadline of the next frame, for a frame that ended at nowNs: always later than nowNs.
    int64_t NextDeadline(int64_t nowNs);

    // Re-times the pacing; does nothing when the rate does not change.
    void SetFrameRate(int frameRate);

    int GetFrameRate() const { return m_FrameRate; }
    // One interval, rounded down to whole nanoseconds (the grid itself keeps the exact fraction).
    int64_t GetIntervalNs() const { return kNanosecondsPerSecond / m_FrameRate; }
    // Grid points skipped because a frame ended after them.
    uint64_t GetMissedDeadlines() const { return m_Missed; }
    int64_t GetLastDeadline() const { return m_LastDeadlineNs; }

private:
    int64_t PointAt(uint64_t index) const;

    int64_t m_AnchorNs = 0;
    int64_t m_LastDeadlineNs = 0;
    uint64_t m_Index = 0;
    uint64_t m_Missed = 0;
    int m_FrameRate = kDefaultFrameRate;
};
