#pragma once
// Presentation clocks: a clock maps a running reference time (a ReferenceTimeRecord the manager or
// a player owns) to a media time, through play, pause, stop, seek and speed. Clip playbacks keep a
// second, own clock over a source of real time (VideoClipPresentationClock); its hooks run after the
// base fields change. Drift is the reference-based time less the media time; VideoPlayback corrects
// it by a resync seek (MeasureVideoDrift gives the measurement). Main thread only.

#include <cstdint>

struct ReferenceTimeRecord
{
    enum : int32_t
    {
        kPaused = 1,
        kRunning = 2,
    };
    int32_t state = kRunning;
    double time = 0.0;

    // The manager's record moves on by the real-time delta unless it is paused.
    void Advance(double delta)
    {
        if (state != kPaused)
            time += delta;
    }
};

class VideoSourceClock
{
public:
    virtual ~VideoSourceClock() = default;
    virtual double GetCurrentTime() const = 0;
};

// The engine's real time since start-up; 0 while no time manager exists.
class VideoRealtimeSourceClock : public VideoSourceClock
{
public:
    double GetCurrentTime() const override;
};

// The one real-time source every clip clock starts with.
VideoSourceClock& GetSharedVideoRealtimeSource();

class VideoPresentationClock
{
public:
    enum State : int32_t
    {
        kStopped = 0,
        kPaused = 1,
        kPlaying = 2,
    };

    virtual ~VideoPresentationClock() = default;
    virtual bool IsClipClock() const { return false; }
    virtual void SetOwnSource(VideoSourceClock*) {}
    virtual double GetMediaTimeAtRate(double rate) const = 0;
    double GetMediaTime() const { return GetMediaTimeAtRate(GetRate()); }
    virtual double GetRate() const = 0;
    virtual void OnStart(State) {}
    virtual void OnPause(State) {}
    virtual void OnStop(State) {}
    virtual void OnSetTime(double) {}
    virtual void OnSetRate(double, double) {}

    double GetReferenceTimeAtRate(double rate) const;
    void Start();
    void Pause();
    void Stop();
    void SetReference(ReferenceTimeRecord* reference);
    // The playback speed changes from oldRate to newRate; the reference-based time carries on from
    // where it is.
    void ChangeRate(double oldRate, double newRate);
    void SeekStarted() { m_Seeking = true; }
    void SeekCompleted(double time);

    State GetState() const { return m_State; }
    bool IsPlaying() const { return m_State == kPlaying; }
    bool IsPaused() const { return m_State == kPaused; }
    bool IsSeeking() const { return m_Seeking; }
    bool IsResyncing() const { return m_Resync; }
    void SetResyncing(bool resync) { m_Resync = resync; }
    const ReferenceTimeRecord* GetReference() const { return m_Reference; }

protected:
    double ReferenceNow() const { return m_Reference ? m_Reference->time : 0.0; }

    State m_State = kStopped;
    ReferenceTimeRecord* m_Reference = nullptr;
    double m_StartReference = 0.0;
    double m_PauseReference = 0.0;
    double m_ZeroSpeedTime = -1.0;
    bool m_Resync = false;
    bool m_Seeking = false;
};

class VideoClipPresentationClock : public VideoPresentationClock
{
public:
    VideoClipPresentationClock() : m_Source(&GetSharedVideoRealtimeSource()) {}

    bool IsClipClock() const override { return true; }
    void SetOwnSource(VideoSourceClock* source) override;
    double GetMediaTimeAtRate(double rate) const override;
    double GetRate() const override { return m_Rate; }
    void SetRateValue(double rate) { m_Rate = rate; }
    void OnStart(State previous) override;
    void OnPause(State previous) override;
    void OnSetTime(double time) override;
    void OnSetRate(double oldRate, double newRate) override;

private:
    double SourceNow() const { return m_Source ? m_Source->GetCurrentTime() : 0.0; }

    VideoSourceClock* m_Source;
    double m_OwnStart = 0.0;
    double m_OwnPause = 0.0;
    double m_OwnZeroSpeedTime = 0.0;
    double m_Rate = 1.0;
};

// The drift of the media time behind the reference-based time (positive: the media is behind);
// false while seeking or resyncing, without a reference or at zero speed.
bool MeasureVideoDrift(const VideoPresentationClock& clock, double duration, bool looping, double& drift);
