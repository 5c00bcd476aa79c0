#pragma once
// AVFoundationMediaLoader: plays one video source through the media playback layer for one platform
// video playback. It opens a URL (a local file; http and https are not read on this host) or a byte
// range of a file of the player's data (served to the asset through the "ruvedozave" scheme), loads
// the asset's keys, builds the item over a mutable composition (so rates beyond the player's range
// are reached by scaling time by a power of two, the composition rate multiplier), creates the
// player, watches the item's status and the player's current item, and once both are ready attaches
// a BGRA video output and declares itself ready.
//
// Engine callbacks (error, ready, reached end, seek completed) run only on the main thread: what the
// layer reports on its own threads is queued on the update queue, which the playback drains once a
// frame (UpdateQueueFlush). After StopOutput the loader is terminated: queued blocks are dropped and
// new ones are not accepted.
//
// Times the engine sees are media times (of the asset); item time = media time / multiplier.
//
// Threads: the main thread for everything except UpdateQueueAdd (any thread), the observation and
// notification handlers (any thread) and the resource-loader delegate (the reading thread).

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Modules/Video/Public/VideoDataProvider.h"
#include "PlatformDependent/Linux/AVFoundation/AVFoundation.h"
#include "PlatformDependent/Linux/AVFoundation/CMTime.h"
#include "PlatformDependent/Linux/Foundation/NSNotificationCenter.h"
#include "Runtime/Utilities/CoreString.h"

struct PlayerPriv;

// Per-track volume and mute of tracks played straight through.
struct DirectAudioInfo
{
    float volume = 1.0f;
    bool mute = false;
};

// A divided time: value over timescale * d when that is valid, else time * (1 / d); for d = 0 a
// non-numeric time unchanged, zero invalid, anything else the infinity of its sign.
CMTime DivideTimeByInt(CMTime time, int32_t divisor);

// The composition rate multiplier for rate r from multiplier m (kept while a change is in flight),
// and the player's rate r / the new multiplier.
int32_t ChooseCompositionRateMultiplier(float rate, int32_t multiplier, bool changing, float& outPlayerRate);

// The read chunk size for Q bytes a frame: the nearest power of two (a tie takes the larger),
// within 131072..16777216.
uint32_t RoundReadChunkSize(uint64_t bytesPerFrame);

// The scheme of clips served from the player's data.
inline constexpr const char* kArchiveScheme = "ruvedozave";
bool ArchiveSchemeSupported(const std::string& scheme);

// A path from a URL string: "file://" dropped, a relative path made absolute.
std::string VideoUrlToLocalPath(const std::string& url);

class AVFoundationMediaLoader final : private AVAssetResourceLoaderDelegate
{
public:
    using ErrorCallback = void (*)(void* target, const core::string& message);
    using EventCallback = void (*)(void* target);

    enum Status : int32_t
    {
        kStatusNoError = 0,
        kStatusOpenFailed = 2,
        kStatusBlitShaderMissing = 8,
    };

    AVFoundationMediaLoader(PlayerPriv* playerPriv, bool hasSplitAlpha);
    ~AVFoundationMediaLoader() override;
    AVFoundationMediaLoader(const AVFoundationMediaLoader&) = delete;
    AVFoundationMediaLoader& operator=(const AVFoundationMediaLoader&) = delete;

    // ---- Opening and closing ----
    bool Open(const std::shared_ptr<NSURL>& url);
    bool OpenWithURL(const core::string& url);
    bool OpenWithFile(const core::string& path, uint32_t offset, uint32_t size);
    void Prepare(const std::shared_ptr<AVURLAsset>& asset, const std::vector<std::string>& keys);
    void ConfigureOutput();
    // Sound: a tap for each audio track the playback sends to a sample provider (the tap interleaves
    // the track's samples into the provider and silences the player's own output of it), the item's
    // audio mix over them; false when a provider or a tap cannot be made.
    bool ConfigureAudioOutput();
    void Close();
    // Detaches the loader from its playback: it is terminated from here on, its taps deliver
    // nothing more and the queued blocks are dropped.
    void StopOutput();

    void ReportError(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void UpdateQueueAdd(std::function<void()> block);
    void UpdateQueueFlush();

    void SetErrorCallback(ErrorCallback callback, void* target);
    void SetReadyCallback(EventCallback callback, void* target);
    void SetReachedEndCallback(EventCallback callback, void* target);

    // ---- Queries ----
    int32_t GetStatus() const { return m_Status; }
    void SetStatus(int32_t status) { m_Status = status; }
    bool IsReady() const { return m_Player != nullptr && m_PlayerReady; }
    bool IsPlaying() const { return m_PlayState != 2; }
    bool IsTerminated() const { return m_PlayerPriv.load() == nullptr; }
    double GetFrameRate() const { return m_AssetTracksReady ? m_FrameRate : 0.0; }
    int32_t GetTimeScale() const { return m_AssetTracksReady ? m_TimeScale : 1000000000; }
    double GetDuration() const { return m_AssetTracksReady ? m_Duration : 0.0; }
    uint32_t GetWidth() const;
    uint32_t GetHeight() const;
    int32_t GetPixelFormat() const;
    bool HasSplitAlpha() const { return m_HasSplitAlpha; }

    // ---- Playback control ----
    void Play();
    void Pause();
    void Stop();
    void SeekTo(CMTime time, bool doCallbacks, EventCallback completion, void* target, CMTime toleranceBefore,
                CMTime toleranceAfter);
    void SeekTo(CMTime time) { SeekTo(time, false, nullptr, nullptr, kCMTimeZero, kCMTimeZero); }
    bool CanStep() const;
    void StepForwards();
    void SetPlaybackRate(float rate);
    float GetPlaybackRate() const { return m_PlaybackRate; }
    void SetEffectivePlayerRate(float rate);
    CMTime GetCurrentTime() const;
    void SetLoop(bool loop);
    bool GetLoop() const { return m_Looping; }
    void PlayerReachedEnd();
    void HandleStallNotification();
    void HandleAudioHardwareRouteChanged(const NSDictionary& userInfo);

    // ---- Audio tracks ----
    int32_t GetNumAudioTracks() const;
    std::string GetAudioLanguageCode(int32_t track) const;
    int32_t GetNumAudioChannels(int32_t track) const;
    float GetDirectAudioVolume(int32_t track) const;
    void SetDirectAudioVolume(float volume, int32_t track);
    bool GetDirectAudioMute(int32_t track) const;
    void SetDirectAudioMute(bool mute, int32_t track);

    // ---- Frames ----
    // The picture at media time t when it is new since the last one taken (null otherwise).
    std::shared_ptr<AVPixelBuffer> CopyPixelBufferForItemTime(CMTime mediaTime);

    // ---- What tests and the playback read ----
    int32_t GetCompositionRateMultiplier() const { return m_CompositionRateMultiplier; }
    bool IsChangingCompositionRateMultiplier() const { return m_ChangingCompositionRateMultiplier; }
    CMTime GetPendingSeekTime() const { return m_PendingSeekTime; }
    uint32_t GetReadChunkSize() const { return m_ReadChunkSize; }
    int32_t GetPlayState() const { return m_PlayState; }
    int32_t GetFailedLoadTracksAttempts() const { return m_FailedLoadTracksAttempts; }
    const std::shared_ptr<AVPlayer>& GetPlayer() const { return m_Player; }
    const std::shared_ptr<AVPlayerItem>& GetPlayerItem() const { return m_PlayerItem; }
    const std::shared_ptr<AVMutableComposition>& GetComposition() const { return m_Composition; }
    const std::shared_ptr<AVURLAsset>& GetAsset() const { return m_Asset; }
    size_t GetAudioTapCount() const { return m_AudioTaps.size(); }
    MTAudioProcessingTapRef GetAudioTap(size_t index) const { return m_AudioTaps[index]; }
    const std::vector<DirectAudioInfo>& GetDirectAudioInfos() const { return m_DirectAudioInfos; }
    // Sets the chunk size before the tracks are read (tests of the serving path).
    void SetReadChunkSizeForTesting(uint32_t size) { m_ReadChunkSize = size; }

    // The resource loader's delegate (the reading thread).
    bool ShouldWaitForLoadingOfRequestedResource(
        AVAssetResourceLoader& loader,
        const std::shared_ptr<AVAssetResourceLoadingRequest>& request) override;

private:
    void ObserveItemStatus(AVPlayerItemStatus status);
    void ObserveCurrentItem(bool hasItem);
    void AfterObservation(bool wasReady);
    void RemoveObservations();
    // Replaces the parameters of asset audio track `track` in the item's audio mix (others kept).
    void ApplyDirectVolume(int32_t track, float volume);

    std::shared_ptr<AVURLAsset> m_Asset;
    std::shared_ptr<AVPlayerItem> m_PlayerItem;
    std::shared_ptr<AVMutableComposition> m_Composition;
    int32_t m_CompositionRateMultiplier = 0;
    CMTime m_PendingSeekTime = kCMTimeInvalid;
    bool m_ChangingCompositionRateMultiplier = false;
    std::shared_ptr<AVPlayer> m_Player;
    std::shared_ptr<AVPlayerItemVideoOutput> m_VideoOutput;
    VideoDataFileProvider* m_DataProvider = nullptr;
    mutable std::mutex m_DataProviderLock;
    std::vector<MTAudioProcessingTapRef> m_AudioTaps;
    std::vector<DirectAudioInfo> m_DirectAudioInfos;
    bool m_Initialized = false;
    std::atomic<bool> m_PlayerReady{false};
    std::atomic<bool> m_PlayerItemReady{false};
    std::atomic<bool> m_AssetTracksReady{false};
    std::atomic<uint32_t> m_ReadChunkSize{0};
    int32_t m_FailedLoadTracksAttempts = 0;
    std::atomic<int32_t> m_PlayState{2};
    float m_TrackWidth = 0, m_TrackHeight = 0;
    int32_t m_TimeScale = 0;
    double m_Duration = 0;
    float m_PlaybackRate = 1.0f;
    double m_FrameRate = 0;
    bool m_SourceHasAlpha = false;
    bool m_HasSplitAlpha = false;
    std::atomic<int32_t> m_Status{0};
    ErrorCallback m_ErrorCallback = nullptr;
    EventCallback m_ReadyCallback = nullptr;
    EventCallback m_ReachedEndCallback = nullptr;
    EventCallback m_SeekCompletedCallback = nullptr;
    void* m_ErrorCallbackTarget = nullptr;
    void* m_ReadyCallbackTarget = nullptr;
    void* m_ReachedEndCallbackTarget = nullptr;
    void* m_SeekCompletedCallbackTarget = nullptr;
    bool m_Looping = false;
    std::vector<std::function<void()>> m_UpdateQueue;
    std::mutex m_UpdateQueueLock;
    std::atomic<PlayerPriv*> m_PlayerPriv{nullptr};

    // Observation tokens, and the guard every deferred call checks (reset by the destructor).
    uint64_t m_StatusObservation = 0, m_CurrentItemObservation = 0;
    uint64_t m_EndNotification = 0, m_StallNotification = 0, m_RouteNotification = 0;
    std::shared_ptr<AVFoundationMediaLoader*> m_Self;
    std::thread::id m_MainThread;
    double m_LastFrameTime = -1;
};
