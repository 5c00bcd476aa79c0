#pragma once
// The platform video playback over the media loader, and the factory that makes it: the playback
// manager's platform factory on this host. The playback forwards its operations to its loader
// through a small private record (PlayerPriv), is its own presentation clock, and presents the
// loader's pixel buffers into the player's target: a target with a CPU image gets the picture as
// RGBA rows (bottom first, as a texture's image keeps them); a clip from the player's data with split
// alpha has its colour on the left half and its alpha (the red of the right half) on the right, put
// together into a picture of half the width. A render-texture
// target is drawn on the GPU: the buffer goes through the playback's texture cache and is blitted
// with the flip passes (the split pass for such clips), when a device can draw them
// (PresentsIntoRenderTexture).
//
// Threads: the main thread.

#include <cstdint>

#include "Modules/Video/Public/VideoClipMedia.h"
#include "Modules/Video/Public/VideoPlayback.h"
#include "Modules/Video/Public/VideoPlaybackMgr.h"
#include "PlatformDependent/Linux/AVFoundation/MediaLoader/AVFoundationMediaLoader.h"

class AVFoundationVideoPlayback;
class PixelBufferBlitter;

struct PlayerPriv
{
    AVFoundationMediaLoader* loader = nullptr;
    AVFoundationVideoPlayback* playback = nullptr;
    // Made at the first render-texture present, for the renderer current then.
    PixelBufferBlitter* blitter = nullptr;
    bool isArchiveClip = true;
};

class AVFoundationVideoPlayback final : public VideoPlayback
{
public:
    // Opens the source at once: a URL when offset and size are both 0, else the byte range of the
    // file through the "ruvedozave" scheme. A failed open shows as status 2.
    AVFoundationVideoPlayback(const char* path, uint32_t offset, uint32_t size, bool splitAlpha,
                              VideoErrorCallback error, VideoLoopPointCallback reachedEnd, void* target);
    ~AVFoundationVideoPlayback() override;
    AVFoundationVideoPlayback(const AVFoundationVideoPlayback&) = delete;
    AVFoundationVideoPlayback& operator=(const AVFoundationVideoPlayback&) = delete;

    bool IsPlaying() const override;
    double GetCurrentMediaTime() const override { return GetTime(); }
    bool CanStep() const override;
    bool IsLooping() const override;
    void SetLooping(bool looping) override;
    int GetWidth() const override;
    int GetHeight() const override;
    float GetFrameRate() const override;
    float GetDuration() const override;
    int64_t GetFrameCount() const override;
    int GetPixelFormat() const override;
    int GetStatus() const override;
    bool IsReady() const override;
    bool CanTurnSkipOnDropOff() const override { return false; }
    double GetSpeed() const override;
    void SetSpeed(double speed) override;
    int GetAudioTrackCount() const override;
    const char* GetAudioTrackLanguage(int track) const override;
    int GetAudioTrackChannelCount(int track) const override;
    float GetDirectVolume(int track) const override;
    void SetDirectVolume(int track, float volume) override;
    bool GetDirectMute(int track) const override;
    void SetDirectMute(int track, bool mute) override;
    int GetPixelAspectNumerator() const override { return 1; }
    int GetPixelAspectDenominator() const override { return 1; }
    void Update() override;
    bool CanBeReleasedNow() const override { return true; }
    void MarkForRelease() override {}
    void OnPlay() override;
    void OnPause() override;
    void OnStop() override;
    void SeekToTimeImpl(double time, VideoSeekCompletedCallback callback, void* userData) override;
    void SeekToFrameImpl(int64_t frame, VideoSeekCompletedCallback callback, void* userData) override;
    void StepForwards() override;
    VideoPresentationClock& GetClock() override { return m_Clock; }
    int64_t PresentSkipping(VideoPresentTarget& target) override;
    int64_t PresentNotSkipping(VideoPresentTarget& target) override;
    void ConfigureAudioTrack(int index) override { (void)index; }
    // A device that draws (not the null one) with the video decode material loaded.
    bool PresentsIntoRenderTexture() const override;

    // Seconds: 0 without a duration; the loader's media time, modulo the duration when looping,
    // else held just below the duration.
    double GetTime() const;
    static double TimeForMediaTime(double mediaTime, double duration, bool looping);
    // The 32-bit float product of the duration and the frame rate, truncated.
    static int64_t FrameCountFor(float duration, float frameRate);
    // Presents a new picture into the target; false when there is none (the target keeps its own).
    bool UpdateTexture(VideoPresentTarget& target, int64_t* outFrame);

    AVFoundationMediaLoader& GetLoader() const { return *m_Priv->loader; }

    // The audio track configuration the loader's taps follow (main thread, and the taps' thread
    // for the enabled flag).
    bool IsAudioTrackEnabled(int track) const { return m_Tracks.IsEnabled(track); }
    bool IsAudioTrackToSampleProvider(int track) const { return m_Tracks.IsEnabled(track); }
    bool SetupAudioSampleProvider(int track, uint16_t channels, uint32_t sampleRate);
    // A counted reference of the caller's own, or null.
    AudioSampleProvider* AcquireAudioSampleProviderRef(int track);
    void ClearAudioSampleProviders() { m_Tracks.FlushProviders(); }
    bool IsArchiveClip() const { return m_Priv->isArchiveClip; }
    // Null before the first render-texture present.
    PixelBufferBlitter* GetBlitter() const { return m_Priv->blitter; }

private:
    // The presentation clock: the loader's time and rate.
    class Clock final : public VideoPresentationClock
    {
    public:
        explicit Clock(AVFoundationVideoPlayback& owner) : m_Owner(owner) {}
        double GetMediaTimeAtRate(double rate) const override;
        double GetRate() const override { return m_Owner.GetSpeed(); }

    private:
        AVFoundationVideoPlayback& m_Owner;
    };

    static void ErrorTrampoline(void* target, const core::string& message);
    static void EndTrampoline(void* target);
    static void SeekTrampoline(void* target);

    Clock m_Clock{*this};
    PlayerPriv* m_Priv = nullptr;
    VideoErrorCallback m_Error = nullptr;
    VideoLoopPointCallback m_ReachedEnd = nullptr;
    void* m_Target = nullptr;
    VideoSeekCompletedCallback m_SeekCallback = nullptr;
    void* m_SeekUserData = nullptr;
    double m_SeekTarget = 0;
};

class AVFoundationPlaybackFactory final : public VideoNativePlaybackFactory
{
public:
    // Media types 0 and 1 with GPU output.
    bool CanPlay(int mediaType, bool gpuOutput) const override;
    VideoPlayback* CreatePlayback(const char* path, uint64_t offset, uint64_t size, int mediaType,
                                  bool gpuOutput, bool splitAlpha, VideoErrorCallback error,
                                  VideoLoopPointCallback reachedEnd, void* owner) override;
    // One turn of the main run loop without waiting (seek completions and texture releases arrive
    // there), unless a turn of it is under way already.
    void PumpRunLoop() override;
    // The texture caches' pending releases complete after the GPU has finished (FinishTextureCacheReleases).
    void FinishPendingWork() override;

    static AVFoundationPlaybackFactory& Instance();
};

// The media of the engine's own decoder path: a WebM/VP8 reader for type 4, null for other types.
VideoClipMedia* CreatePlatformVideoMedia(int mediaType);
void DestroyPlatformVideoMedia(VideoClipMedia* media);
