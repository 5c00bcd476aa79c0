/*
 * Keeps two timelines for a playing video and measures how far apart they are. The base clock
 * derives time from an outside reference record, and the clip clock derives media time from its
 * own source. Both store a start stamp and compute (now - start) * rate, so pausing, seeking and
 * rate changes work by moving stamps. Base methods update the reference stamps first and then call
 * the On... hooks, where the clip clock does the same to its own. MeasureVideoDrift compares the
 * two results.
 */
#include "Modules/Video/Public/VideoPresentationClock.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Input/TimeManager.h"

double VideoRealtimeSourceClock::GetCurrentTime() const
{
    const TimeManager* time = GetTimeManagerPtr();
    return time ? time->GetRealtimeSinceStartup() : 0.0;
}

VideoSourceClock& GetSharedVideoRealtimeSource()
{
    static VideoRealtimeSourceClock source;
    return source;
}

double VideoPresentationClock::GetReferenceTimeAtRate(double rate) const
{
    // At rate 0 the product would lose the position, so the time stored by ChangeRate or
    // SeekCompleted is returned instead.
    if (rate == 0.0)
        return m_ZeroSpeedTime;
    if (m_State == kPaused)
        return (m_PauseReference - m_StartReference) * rate;
    return m_Reference ? (m_Reference->time - m_StartReference) * rate : 0.0;
}

void VideoPresentationClock::Start()
{
    const State previous = m_State;
    if (previous == kStopped)
        m_StartReference = ReferenceNow();
    else if (previous == kPaused)
        m_StartReference += ReferenceNow() - m_PauseReference;
    m_State = kPlaying;
    m_Resync = false;
    OnStart(previous);
}

void VideoPresentationClock::Pause()
{
    const State previous = m_State;
    m_State = kPaused;
    m_PauseReference = ReferenceNow();
    OnPause(previous);
}

void VideoPresentationClock::Stop()
{
    const State previous = m_State;
    m_State = kStopped;
    OnStop(previous);
}

void VideoPresentationClock::SetReference(ReferenceTimeRecord* reference)
{
    m_Reference = reference;
    if (m_State == kPaused)
    {
        m_PauseReference = ReferenceNow();
        OnPause(kPaused);
    }
    else if (m_State == kPlaying)
    {
        // Going through kStopped makes Start take a fresh start stamp from the new reference.
        // OnStart also sees kStopped, so the clip clock restarts its own stamp too.
        m_State = kStopped;
        Start();
    }
}

void VideoPresentationClock::ChangeRate(double oldRate, double newRate)
{
    if (oldRate != 0.0 && newRate == 0.0)
        m_ZeroSpeedTime = GetReferenceTimeAtRate(oldRate);
    else if (oldRate == 0.0 && newRate != 0.0)
    {
        if (m_Reference)
        {
            // With stored time 6, new rate 2 and reference 20 the start becomes 17, and (20 - 17)
            // * 2 is 6 again.
            m_StartReference = m_Reference->time - m_ZeroSpeedTime / newRate;
            if (m_State == kPaused)
                m_PauseReference = m_ZeroSpeedTime / newRate + m_StartReference;
        }
        m_ZeroSpeedTime = -1.0;
    }
    else if (oldRate != 0.0 && newRate != 0.0 && oldRate != newRate)
    {
        // Keep the reference-based time where it is: without this a speed change would move it by
        // the whole time played so far and read as drift.
        const double now = m_State == kPaused ? m_PauseReference : ReferenceNow();
        const double time = GetReferenceTimeAtRate(oldRate);
        // Start 10, now 14, rate 1 to 2: time is 4, so the start becomes 12 and (14 - 12) * 2 is
        // still 4.
        m_StartReference = now - time / newRate;
    }
    OnSetRate(oldRate, newRate);
}

void VideoPresentationClock::SeekCompleted(double time)
{
    m_Seeking = false;
    const double rate = GetRate();
    if (rate < 0.0)
        return;
    // During a resync the reference start stays put and only the media clock moves, through
    // OnSetTime.
    if (rate == 0.0)
        m_ZeroSpeedTime = time;
    else if (!m_Resync)
        m_StartReference =
            (m_State == kPaused ? m_PauseReference : (m_Reference ? m_Reference->time : -0.0)) - time / rate;
    OnSetTime(time);
}

void VideoClipPresentationClock::SetOwnSource(VideoSourceClock* source)
{
    // Must be read before the swap, since the time is computed from the old source's stamps.
    const double now = GetMediaTime();
    m_Source = source;
    OnSetTime(now);
}

double VideoClipPresentationClock::GetMediaTimeAtRate(double rate) const
{
    if (!m_Source)
        return 0.0;
    if (rate == 0.0)
        return m_OwnZeroSpeedTime;
    if (m_State == kPlaying)
        return (SourceNow() - m_OwnStart) * rate;
    if (m_State == kPaused)
        return (m_OwnPause - m_OwnStart) * rate;
    return 0.0;
}

void VideoClipPresentationClock::OnStart(State previous)
{
    if (previous == kStopped)
        m_OwnStart = SourceNow();
    else if (previous == kPaused)
        m_OwnStart += SourceNow() - m_OwnPause;
}

void VideoClipPresentationClock::OnPause(State previous)
{
    // A repeated pause keeps the first stamp, so the paused media time does not move.
    if (previous == kPaused)
        return;
    m_OwnPause = SourceNow();
    if (previous == kStopped)
        m_OwnStart = m_OwnPause;
}

void VideoClipPresentationClock::OnSetTime(double time)
{
    if (m_Rate != 0.0)
        m_OwnStart = (m_State == kPaused ? m_OwnPause : SourceNow()) - time / m_Rate;
    else
        m_OwnZeroSpeedTime = time;
}

void VideoClipPresentationClock::OnSetRate(double oldRate, double newRate)
{
    if (oldRate == 0.0 && newRate != 0.0)
    {
        m_OwnStart = SourceNow() - m_OwnZeroSpeedTime / newRate;
        if (m_State == kPaused)
            m_OwnPause = m_OwnZeroSpeedTime / newRate + m_OwnStart;
    }
    else if (oldRate != 0.0 && newRate == 0.0)
        m_OwnZeroSpeedTime = GetMediaTimeAtRate(oldRate);
    else
        OnSetTime(GetMediaTimeAtRate(oldRate));
}

// Positive drift means the media is behind the reference. On false, drift is left untouched.
bool MeasureVideoDrift(const VideoPresentationClock& clock, double duration, bool looping, double& drift)
{
    const double rate = clock.GetRate();
    if (clock.IsSeeking() || clock.IsResyncing() || !clock.GetReference() || rate == 0.0)
        return false;
    // fmod by zero gives NaN, so a looping video without a duration takes the clamp.
    double c = clock.GetReferenceTimeAtRate(rate);
    if (looping && duration > 0.0)
        c = std::fmod(c, duration);
    else
        c = std::min(duration, c);
    const double h = clock.GetMediaTime();
    drift = c - h;
    if (looping)
    {
        // Across the loop point the shorter way round is used: duration 10, c 9.8, h 0.1 gives 9.7
        // at first, then 9.8 - 10.1 = -0.3, the media being slightly ahead.
        if (c > h && c + drift > duration && h - drift < 0.0)
            drift = c - (h + duration);
        else if (h > c && h - drift > duration && c + drift < 0.0)
            drift = (c + duration) - h;
    }
    return true;
}
