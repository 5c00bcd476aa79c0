#pragma once
// Playbacks turn one video source into timed frames for a player. VideoPlayback is what the player
// and the playback manager use; VideoClipPlayback plays media decoded in software: it owns the
// media, a memory output that queues decoded frames, its presentation clock over the shared real
// time, and the per-track direct-output volumes.
//
// Opening, seeking, restarting and decoding run as jobs on the background queue, chained on the
// playback's fence so they never overlap; each carries the playback's job counter and does nothing
// once the counter has moved on (a stop or a seek). Their results reach the main thread through
// the fence and flags read in the per-frame step. Everything else runs on the main thread.

#include <atomic>
#include <cstdint>

#include "Modules/Video/Public/SimpleMediaAttributes.h"
#include "Modules/Video/Public/VideoMediaOutput.h"
#include "Modules/Video/Public/VideoPlaybackTracks.h"
#include "Modules/Video/Public/VideoPresentationClock.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

class VideoPlayback;
class VideoPlaybackMgr;

using VideoSeekCompletedCallback = void (*)(void* userData, VideoPlayback* playback);
using VideoFrameDroppedCallback = void (*)(void* userData, int64_t frames);
using VideoClockResyncCallback = void (*)(void* userData, double mediaTime);
using VideoLoopPointCallback = void (*)(void* owner);

// The largest media time below the duration a non-looping playback reports.
inline constexpr double kVideoEndEpsilon = 2.220446049250313e-16;

class VideoPlayback
{
public:
    enum Status
    {
        kStatusFine = 0,
        kStatusFailed = 2,
    };

    virtual ~VideoPlayback() = default;

    virtual bool IsPlaying() const = 0;
    virtual bool HasCapability() const { return true; }
    virtual double GetCurrentMediaTime() const = 0;
    virtual bool CanStep() const { return true; }
    virtual bool IsLooping() const = 0;
    virtual void SetLooping(bool looping) = 0;
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    virtual float GetFrameRate() const = 0;
    virtual float GetDuration() const = 0;
    virtual int64_t GetFrameCount() const = 0;
    // 0 no alpha; 1 and 3 carry alpha.
    virtual int GetPixelFormat() const = 0;
    virtual int GetStatus() const = 0;
    virtual bool IsReady() const = 0;
    virtual bool CanTurnSkipOnDropOff() const { return true; }
    virtual double GetSpeed() const = 0;
    virtual void SetSpeed(double speed) = 0;
    virtual int GetAudioTrackCount() const = 0;
    virtual const char* GetAudioTrackLanguage(int track) const = 0;
    virtual int GetAudioTrackChannelCount(int track) const = 0;
    virtual bool SupportsDirectAudio() const { return true; }
    virtual float GetDirectVolume(int track) const = 0;
    virtual void SetDirectVolume(int track, float volume) = 0;
    virtual bool GetDirectMute(int track) const = 0;
    virtual void SetDirectMute(int track, bool mute) = 0;
    virtual int GetPixelAspectNumerator() const = 0;
    virtual int GetPixelAspectDenominator() const = 0;
    virtual void Update() = 0;
    virtual bool CanBeReleasedNow() const = 0;
    virtual void MarkForRelease() = 0;
    virtual void OnPlay() {}
    virtual void OnPause() {}
    virtual void OnStop() {}
    virtual void SeekToTimeImpl(double time, VideoSeekCompletedCallback callback, void* userData) = 0;
    virtual void SeekToFrameImpl(int64_t frame, VideoSeekCompletedCallback callback, void* userData) = 0;
    virtual void StepForwards() = 0;
    virtual VideoPresentationClock& GetClock() = 0;
    // Put the due frame into the target; its index, or -1 when nothing was presented.
    virtual int64_t PresentSkipping(VideoPresentTarget& target) = 0;
    virtual int64_t PresentNotSkipping(VideoPresentTarget& target) = 0;
    virtual void ConfigureAudioTrack(int index) = 0;
    // Frames reach the player through the decode passes: it presents into a render texture.
    virtual bool PresentsIntoRenderTexture() const { return false; }

    // The player controls a track: enabled, only queued into its provider, or through the audio
    // source of that instance ID (0: straight to the output); then the track is configured.
    void SetAudioTrack(int index, bool enabled, bool providerOnly, int32_t audioSource);
    const VideoPlaybackTracks& GetTracks() const { return m_Tracks; }

    void Play();
    void Pause();
    void Stop();
    void SeekToTime(double time, VideoSeekCompletedCallback callback, void* userData);
    void SeekToFrame(int64_t frame, VideoSeekCompletedCallback callback, void* userData);
    void SetTimeReference(ReferenceTimeRecord* reference, VideoClockResyncCallback callback, void* userData);
    void SetFrameDroppedCallback(VideoFrameDroppedCallback callback, void* userData);
    // Called by the player each frame: true when a frame was presented (its index in `index`).
    bool Present(VideoPresentTarget& target, bool skipOnDrop, int64_t* index = nullptr);

    int64_t GetLastPresentedFrame() const { return m_LastPresentedFrame; }
    double GetCatchUpFactor() const { return m_CatchUp; }

protected:
    // The drift step of every playback's per-frame step.
    void CorrectDrift(bool prepared);
    static void ResyncSeekCompleted(void* userData, VideoPlayback* playback);

    VideoFrameDroppedCallback m_FrameDropped = nullptr;
    void* m_FrameDroppedData = nullptr;
    double m_CatchUp = 0.5;
    VideoClockResyncCallback m_ClockResync = nullptr;
    void* m_ClockResyncData = nullptr;
    VideoSeekCompletedCallback m_SeekCompleted = nullptr;
    void* m_SeekCompletedData = nullptr;
    int64_t m_LastPresentedFrame = -1;
    VideoPlaybackTracks m_Tracks;
};

class VideoClipPlayback : public VideoPlayback, private VideoOutputHost
{
public:
    struct Settings
    {
        const char* path = "";
        const char* name = "";
        uint64_t offset = 0;
        uint64_t size = 0;
        size_t queueLength = 16;
        int mediaType = 6;
        bool gpuOutput = false;
        bool splitAlpha = false;
        VideoLoopPointCallback loopPoint = nullptr;
        void* owner = nullptr;
        VideoPlaybackMgr* manager = nullptr;
        // The clock's time source; null for the shared real-time one.
        VideoSourceClock* source = nullptr;
        // A media the caller made (with kMemVideo) for the playback to open, own and destroy; null
        // makes the media of the type.
        VideoClipMedia* media = nullptr;
    };

    explicit VideoClipPlayback(const Settings& settings);
    ~VideoClipPlayback() override;
    VideoClipPlayback(const VideoClipPlayback&) = delete;
    VideoClipPlayback& operator=(const VideoClipPlayback&) = delete;

    bool IsPlaying() const override { return m_Clock.IsPlaying(); }
    double GetCurrentMediaTime() const override;
    bool IsLooping() const override { return m_Looping; }
    void SetLooping(bool looping) override { m_Looping = looping; }
    int GetWidth() const override { return m_Width; }
    int GetHeight() const override { return m_Height; }
    float GetFrameRate() const override;
    float GetDuration() const override;
    int64_t GetFrameCount() const override;
    int GetPixelFormat() const override;
    int GetStatus() const override { return m_ErrorState; }
    bool IsReady() const override;
    double GetSpeed() const override { return m_Clock.GetRate(); }
    void SetSpeed(double speed) override;
    int GetAudioTrackCount() const override;
    const char* GetAudioTrackLanguage(int track) const override;
    int GetAudioTrackChannelCount(int track) const override;
    float GetDirectVolume(int track) const override;
    void SetDirectVolume(int track, float volume) override;
    bool GetDirectMute(int track) const override;
    void SetDirectMute(int track, bool mute) override;
    int GetPixelAspectNumerator() const override;
    int GetPixelAspectDenominator() const override;
    void Update() override;
    bool CanBeReleasedNow() const override { return m_Opened || m_OpeningFinished; }
    void MarkForRelease() override { m_ReleaseRequested = true; }
    void OnStop() override;
    void SeekToTimeImpl(double time, VideoSeekCompletedCallback callback, void* userData) override;
    void SeekToFrameImpl(int64_t frame, VideoSeekCompletedCallback callback, void* userData) override;
    void StepForwards() override;
    VideoPresentationClock& GetClock() override { return m_Clock; }
    int64_t PresentSkipping(VideoPresentTarget& target) override;
    int64_t PresentNotSkipping(VideoPresentTarget& target) override;
    void ConfigureAudioTrack(int index) override;
    bool PresentsIntoRenderTexture() const override
    {
        return m_Output != nullptr && m_Output->UsesGpuConversion();
    }

    // The manager's side.
    bool IsOpened() const { return m_Opened; }
    bool HasMedia() const { return m_Media != nullptr; }
    VideoClipMedia* GetMedia() const { return m_Media; }
    VideoMediaOutput* GetOutput() const { return m_Output; }
    bool IsReleaseRequested() const { return m_ReleaseRequested; }
    bool HasPendingSeek() const { return m_PendingSeek >= 0.0; }
    double GetPendingSeek() const { return m_PendingSeek; }
    bool HasRestartRequest() const { return m_RestartRequested; }
    bool HasSeekJobs() const { return !m_SeekJobs.empty(); }
    float GetWeight() const { return m_Weight; }
    int& RecentChoiceCount() { return m_RecentChoices; }
    // Issues the pending seek, restart and decode jobs (the manager picked this playback).
    void ScheduleJobs();
    // Waits for every job of the playback (tools running on a virtual clock, shutdown).
    void WaitForJobs();
    JobFence& GetFence() { return m_Fence; }
    // Stops the jobs in flight from doing anything.
    void BumpJobCounter() { m_JobCounter.fetch_add(1); }

private:
    struct OpeningRequest;
    struct SeekJob
    {
        JobFence fence;
        VideoSeekCompletedCallback callback = nullptr;
        void* userData = nullptr;
        double target = -1.0;
        bool ahead = false;
        uint8_t* result = nullptr;
        uint32_t expected = 0;
        VideoClipPlayback* playback = nullptr;
        // The playback's update count when the job was scheduled (see CollectSeekJobs).
        uint64_t scheduledAt = 0;
    };

    static void OpeningJob(void* userData);
    static void SeekJobRun(void* userData);
    static void RewindJob(void* userData);
    void FinishOpening();
    void CollectSeekJobs();
    void HandleEndOfMedia();
    int64_t PresentAt(double time, VideoPresentTarget& target);

    double GetOutputSpeed() const override { return GetSpeed(); }
    double GetOutputFrameRate() const override { return GetFrameRate(); }
    double GetOutputDuration() const override { return GetDuration(); }
    bool GetOutputLooping() const override { return m_Looping; }
    int64_t GetOutputFrameCount() const override { return GetFrameCount(); }
    void AheadSeek(double target) override;

    int m_RecentChoices = 0;
    bool m_Opened = false;
    bool m_OpeningFinished = false;
    double m_PendingSeek = -1.0;
    bool m_RestartRequested = false;
    JobFence m_RestartFence;
    bool m_AheadSeek = false;
    dynamic_array<SeekJob*> m_SeekJobs{kMemVideo};
    VideoClipMedia* m_Media = nullptr;
    VideoMediaOutput* m_Output = nullptr;
    dynamic_array<VideoClipDirectOutput> m_DirectOutputs{kMemVideo};
    OpeningRequest* m_Opening = nullptr;
    VideoClipPresentationClock m_Clock;
    int m_Width = 0;
    int m_Height = 0;
    float m_Weight = 1.0f;
    bool m_Looping = false;
    int m_ErrorState = kStatusFine;
    VideoLoopPointCallback m_LoopPoint = nullptr;
    void* m_Owner = nullptr;
    VideoPlaybackMgr* m_Manager = nullptr;
    VideoSeekCompletedCallback m_PendingSeekCallback = nullptr;
    void* m_PendingSeekData = nullptr;
    bool m_ReleaseRequested = false;
    double m_LastSeenTime = -1.0;
    int64_t m_MediaFrameCount = 0;
    double m_MediaDuration = 0.0;
    double m_MediaFrameRate = 30.0;
    JobFence m_Fence;
    std::atomic<uint32_t> m_JobCounter{0};
    // Updates run so far.
    uint64_t m_Updates = 0;
};
