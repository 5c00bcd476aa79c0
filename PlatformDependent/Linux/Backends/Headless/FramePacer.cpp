#include "PlatformDependent/Linux/Backends/Headless/FramePacer.h"

int FramePacer::FrameRateForTarget(int targetFrameRate)
{
    if (targetFrameRate <= 0)
        return kDefaultFrameRate;
    return targetFrameRate < kMaxFrameRate ? targetFrameRate : kMaxFrameRate;
}

void FramePacer::Start(int64_t nowNs, int frameRate)
{
    m_FrameRate = FrameRateForTarget(frameRate);
    m_AnchorNs = nowNs;
    m_LastDeadlineNs = nowNs;
    m_Index = 0;
    m_Missed = 0;
}

int64_t FramePacer::PointAt(uint64_t index) const
{
    // 128-bit product: index * 1e9 overflows 64 bits after about 290 years at 1000 Hz only, but the
    // grid must never wrap whatever the caller does.
    const __int128 offset = static_cast<__int128>(index) * kNanosecondsPerSecond / m_FrameRate;
    return m_AnchorNs + static_cast<int64_t>(offset);
}

int64_t FramePacer::NextDeadline(int64_t nowNs)
{
    uint64_t next = m_Index + 1;
    if (PointAt(next) <= nowNs)
    {
        // The frame overran: continue at the first grid point after now.
        const __int128 elapsed = static_cast<__int128>(nowNs - m_AnchorNs) * m_FrameRate;
        uint64_t candidate = static_cast<uint64_t>(elapsed / kNanosecondsPerSecond);
        while (PointAt(candidate) <= nowNs)
            ++candidate;
        m_Missed += candidate - next;
        next = candidate;
    }
    m_Index = next;
    m_LastDeadlineNs = PointAt(next);
    return m_LastDeadlineNs;
}

void FramePacer::SetFrameRate(int frameRate)
{
    const int rate = FrameRateForTarget(frameRate);
    if (rate == m_FrameRate)
        return;
    m_AnchorNs = m_LastDeadlineNs;
    m_Index = 0;
    m_FrameRate = rate;
}
