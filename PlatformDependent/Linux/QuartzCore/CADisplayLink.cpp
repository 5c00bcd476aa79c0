/*
 * Runs a callback at deadlines on a run loop: adding the link makes its first deadline due at
 * once, and each Fire calls the target and asks the pacer for the next one. A null loop pointer
 * and a deadline of kNever mark a link that is not scheduled.
 */
#include "PlatformDependent/Linux/QuartzCore/CADisplayLink.h"

#include <algorithm>

CADisplayLink::CADisplayLink(std::function<void()> target) : m_Target(std::move(target))
{
}

CADisplayLink::~CADisplayLink()
{
    Invalidate();
}

void CADisplayLink::AddToRunLoop(NSRunLoop& loop)
{
    if (m_Loop != nullptr)
        return;
    m_Loop = &loop;
    const int64_t now = loop.NowNs();
    m_Pacer.Start(now, GetEffectiveFramesPerSecond());
    m_NextNs = now;
    loop.AddSource(this);
}

void CADisplayLink::Invalidate()
{
    if (m_Loop == nullptr)
        return;
    m_Loop->RemoveSource(this);
    m_Loop = nullptr;
    m_NextNs = NSRunLoopSource::kNever;
}

void CADisplayLink::SetPreferredFramesPerSecond(int framesPerSecond)
{
    m_Preferred.store(std::max(framesPerSecond, 0), std::memory_order_relaxed);
}

void CADisplayLink::SetMaximumFramesPerSecond(int framesPerSecond)
{
    m_Maximum.store(framesPerSecond > 0 ? framesPerSecond : FramePacer::kDefaultFrameRate,
                    std::memory_order_relaxed);
}

int CADisplayLink::GetEffectiveFramesPerSecond() const
{
    const int maximum = GetMaximumFramesPerSecond();
    const int preferred = GetPreferredFramesPerSecond();
    // With a maximum of 60, a preference of 30 gives 30, 120 gives 60 and 0 gives 60.
    return preferred > 0 ? std::min(preferred, maximum) : maximum;
}

int64_t CADisplayLink::NextFireNs() const
{
    return m_NextNs;
}

void CADisplayLink::Fire(int64_t nowNs)
{
    if (m_Loop == nullptr)
        return;
    m_LastFireNs = m_NextNs;
    if (!m_Paused)
    {
        ++m_Ticks;
        m_Target();
    }
    if (m_Loop == nullptr) // invalidated by its target
        return;
    m_Pacer.SetFrameRate(GetEffectiveFramesPerSecond());
    // The clock is read again because the target may have run well past nowNs; deadlines it
    // overran are then skipped.
    m_NextNs = m_Pacer.NextDeadline(std::max(nowNs, m_Loop->NowNs()));
}
