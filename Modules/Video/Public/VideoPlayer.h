#pragma once
// VideoPlayer (persistent class 328): the scene component that plays one video (a VideoClip or a
// URL) through one playback of the playback manager at a time, and shows it: into an output
// texture and from there onto a camera plane, into a render texture or into a texture property of
// a renderer. It hands the video's sound to audio sources, straight to the output, or to sample
// providers only. Managed scripts see it as RazezAraruz.Video.VideoPlayer and receive its eight
// events; every setting comes from the stored form.
//
// Stored form, after the Behaviour fields: "m_VideoClip", "m_TargetCameraAlpha",
// "m_TargetCamera3DLayout", "m_TargetCamera", "m_TargetTexture", "m_TimeReference",
// "m_TargetMaterialRenderer", "m_TargetMaterialProperty" (the property's name; kept as its ID),
// "m_RenderMode", "m_AspectRatio", "m_DataSource", "m_PlaybackSpeed", "m_AudioOutputMode",
// "m_TargetAudioSources", "m_DirectAudioVolumes", "m_Url", "m_EnabledAudioTracks",
// "m_DirectAudioMutes", "m_ControlledAudioTrackCount" (UInt16), "m_PlayOnAwake", "m_SkipOnDrop",
// "m_Looping", "m_WaitForFirstFrame", "m_FrameReadyEventEnabled". Vectors and strings are aligned;
// the bool vectors align once more. Enumerations read outside their values become their defaults;
// the consistency check makes the four audio vectors as long as the controlled track count.
//
// The playback's callbacks arrive on the main thread during the update; the events they raise are
// queued and invoked on the managed player at the end of the player's update, each on its own (an
// exception in one does not stop the rest).
//
// Threads: main thread only; decoding runs on the playback layer's jobs.

#include <cstdint>

#include "Modules/Video/Public/VideoPresentationClock.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

class AudioSource;
class Camera;
class RenderTexture;
class Renderer;
class Texture;
class Texture2D;
class VideoClip;
class VideoPlayback;
class VideoPlaybackMgr;

inline constexpr int32_t kVideoPlayerClassID = 328;

enum class VideoRenderMode : int32_t
{
    kCameraFarPlane = 0,
    kCameraNearPlane = 1,
    kRenderTexture = 2,
    kMaterialOverride = 3,
    kAPIOnly = 4,
    kUnset = 5, // a newly constructed player's: no mode
};

enum class VideoAspectRatio : int32_t
{
    kNoScaling = 0,
    kFitVertically = 1,
    kFitHorizontally = 2,
    kFitInside = 3,
    kFitOutside = 4,
    kStretch = 5,
};

enum class VideoAudioOutputMode : int32_t
{
    kNone = 0,
    kAudioSource = 1,
    kDirect = 2,
    kProvidersOnly = 3,
};

enum class VideoSource : int32_t
{
    kVideoClip = 0,
    kUrl = 1,
};

enum class VideoTimeReference : int32_t
{
    kFreerun = 0,
    kInternalTime = 1,
    kExternalTime = 2,
};

// The play conditions: all three must hold for the playback to run.
enum VideoPlayReason : int32_t
{
    kVideoPlayReserved = 0,
    kVideoPlayNotPaused = 1, // the application is not paused
    kVideoPlayRequested = 2, // playback was asked for
};

inline constexpr const char* kVideoCannotPlayText = "VideoPlayer cannot play ";
inline constexpr const char* kVideoDirectAudioUnsupportedText =
    "Direct audio output mode not yet supported for this VideoPlayer backend. Use the AudioSource output "
    "mode instead.";

// One queued managed event.
struct VideoPlayerEvent
{
    enum Kind : int32_t
    {
        kPrepareCompleted,
        kStarted,
        kLoopPointReached,
        kSeekCompleted,
        kFrameDropped,
        kFrameReady,
        kErrorReceived,
        kClockResyncOccurred,
    };
    Kind kind = kStarted;
    int64_t frame = 0;
    double time = 0.0;
    core::string message;
};

class VideoPlayer final : public Behaviour
{
    DECLARE_OBJECT_CLASS(VideoPlayer, Behaviour)
    DECLARE_OBJECT_TRANSFER(VideoPlayer)
public:
    VideoPlayer(MemLabelId label, ObjectCreationMode mode);
    ~VideoPlayer() override;

    static bool RegisterVideoPlayerClass();
    static void InitializeClass();
    static void CleanupClass();

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;

    // Operations.
    void Prepare();
    void Play(int32_t reason = kVideoPlayRequested);
    void Pause();
    void Stop();
    void Seek(double time);
    void SeekToFrame(int64_t frame);
    void ApplyConfiguration();
    // One frame of the manager's update (not a behaviour manager's Update).
    void PlayerUpdate();
    // The manager's pause (condition 1 false, the playback paused, play pending and the pending seek
    // cleared) or resume (play for reason 1).
    void OnApplicationPause(bool paused);
    void SetPlayCondition(int32_t reason, bool value);
    bool GetPlayCondition(int32_t reason) const;

    // Settings.
    VideoClip* GetClip() const;
    void SetClip(VideoClip* clip);
    const core::string& GetUrl() const { return m_Url; }
    void SetUrl(const char* url) { m_Url = url != nullptr ? url : ""; }
    VideoSource GetSource() const { return m_DataSource; }
    void SetSource(VideoSource source) { m_DataSource = source; }
    VideoRenderMode GetRenderMode() const { return m_RenderMode; }
    void SetRenderMode(VideoRenderMode mode) { m_RenderMode = mode; }
    VideoAspectRatio GetAspectRatio() const { return m_AspectRatio; }
    void SetAspectRatio(VideoAspectRatio ratio) { m_AspectRatio = ratio; }
    VideoAudioOutputMode GetAudioOutputMode() const { return m_AudioOutputMode; }
    void SetAudioOutputMode(VideoAudioOutputMode mode) { m_AudioOutputMode = mode; }
    VideoTimeReference GetTimeReference() const { return m_TimeReference; }
    void SetTimeReference(VideoTimeReference reference) { m_TimeReference = reference; }
    float GetPlaybackSpeed() const { return m_PlaybackSpeed; }
    void SetPlaybackSpeed(float speed);
    float GetTargetCameraAlpha() const { return m_TargetCameraAlpha; }
    void SetTargetCameraAlpha(float alpha) { m_TargetCameraAlpha = alpha; }
    int32_t GetTargetCamera3DLayout() const { return m_TargetCamera3DLayout; }
    void SetTargetCamera3DLayout(int32_t layout) { m_TargetCamera3DLayout = layout; }
    Camera* GetTargetCamera() const;
    void SetTargetCamera(Camera* camera);
    RenderTexture* GetTargetTexture() const;
    void SetTargetTexture(RenderTexture* texture);
    Renderer* GetTargetMaterialRenderer() const;
    void SetTargetMaterialRenderer(Renderer* renderer);
    int32_t GetTargetMaterialProperty() const { return m_TargetMaterialProperty; }
    // The property's name (-1 for none: "").
    const char* GetTargetMaterialPropertyName() const;
    void SetTargetMaterialProperty(const char* name);
    bool GetLooping() const { return m_Looping; }
    void SetLooping(bool looping);
    bool GetPlayOnAwake() const { return m_PlayOnAwake; }
    void SetPlayOnAwake(bool play) { m_PlayOnAwake = play; }
    bool GetSkipOnDrop() const { return m_SkipOnDrop; }
    void SetSkipOnDrop(bool skip) { m_SkipOnDrop = skip; }
    bool GetWaitForFirstFrame() const { return m_WaitForFirstFrame; }
    void SetWaitForFirstFrame(bool wait) { m_WaitForFirstFrame = wait; }
    bool GetFrameReadyEventEnabled() const { return m_FrameReadyEventEnabled; }
    void SetFrameReadyEventEnabled(bool enabled) { m_FrameReadyEventEnabled = enabled; }
    uint16_t GetControlledAudioTrackCount() const { return m_ControlledAudioTrackCount; }
    void SetControlledAudioTrackCount(uint16_t count) { m_ControlledAudioTrackCount = count; }
    // Per track; out-of-range tracks read as the defaults and writes to them are ignored.
    bool IsAudioTrackEnabled(int track) const;
    void EnableAudioTrack(int track, bool enabled);
    AudioSource* GetTargetAudioSource(int track) const;
    // A track past the per-track settings (below 64) adds settings up to it (enabled, no source).
    void SetTargetAudioSource(int track, AudioSource* source);
    float GetDirectAudioVolume(int track) const;
    void SetDirectAudioVolume(int track, float volume);
    bool GetDirectAudioMute(int track) const;
    void SetDirectAudioMute(int track, bool mute);
    const dynamic_array<PPtr<AudioSource>>& GetTargetAudioSources() const { return m_TargetAudioSources; }
    const dynamic_array<float>& GetDirectAudioVolumes() const { return m_DirectAudioVolumes; }
    const dynamic_array<bool>& GetEnabledAudioTracks() const { return m_EnabledAudioTracks; }
    const dynamic_array<bool>& GetDirectAudioMutes() const { return m_DirectAudioMutes; }

    // Run-time state.
    VideoPlayback* GetPlayback() const { return m_Playback; }
    bool IsPrepared() const { return m_Prepared; }
    bool IsPreparing() const { return m_Preparing; }
    bool IsPlayPending() const { return m_PlayPending; }
    bool IsFirstFrameShown() const { return m_FirstFrameShown; }
    bool IsPlaying() const;
    double GetTime() const;
    int64_t GetFrame() const;
    double GetPendingSeek() const { return m_PendingSeek; }
    bool IsPendingSeekAFrame() const { return m_PendingSeekIsFrame; }
    // The texture frames are presented into (null until the first frame can be shown).
    Texture* GetOutputTexture() const;
    bool IsOutputTheTargetTexture() const { return m_OutputIsTarget; }
    ReferenceTimeRecord& GetExternalClock() { return m_ExternalClock; }
    // The renderer whose property is overridden (0 for none) and the property (-1 for none).
    int32_t GetOverriddenRenderer() const { return m_OverriddenRenderer; }
    int32_t GetOverriddenProperty() const { return m_OverriddenProperty; }
    const dynamic_array<VideoPlayerEvent>& GetPendingEvents() const { return m_PendingEvents; }

    // The output texture and the material override (the renderer's property sheet).
    void CreateOutputTexture();
    void ReleaseOutputTexture();
    void ApplyMaterialOverride(VideoRenderMode mode);
    // Registers the draw on the target camera for render modes 0 and 1 (far plane: stage 0; near
    // plane: stage 2 when the media has alpha or the opacity is below 1, else 1), after removing it
    // from any camera hooked before.
    void HookCamera(VideoRenderMode mode);
    void UnhookCamera();
    int32_t GetHookedCamera() const { return m_HookedCamera; }
    int32_t GetHookStage() const { return m_HookStage; }
    // Draws the output into the target rectangle (a camera's pixel rectangle; in render mode 2 the
    // target texture, cleared first). Only once the playback plays and a frame has been shown.
    bool DrawIntoTarget(float x, float y, float width, float height);
    // The manager's render step for this player: render mode 2 into a target that is not the output
    // itself; a cube map gets its six faces.
    bool RenderToTargetTexture();

protected:
    void RegisterWithManagers() override;
    void UnregisterFromManagers() override;

private:
    friend class VideoManager;
    void EnableStep();
    void ConfigureAudioOutput();
    void OnPrepared();
    void ReportCannotPlay();
    void QueueEvent(VideoPlayerEvent::Kind kind, int64_t frame = 0, double time = 0.0,
                    const char* message = nullptr);
    void RunPendingEvents();
    void ResizeAudioVectors(uint16_t count);
    void ReleasePlayback();
    void StopPlaybackForEndOfMedia();

    static void OnError(void* owner, const char* message);
    static void OnLoopPoint(void* owner);
    static void OnFrameDropped(void* userData, int64_t frames);
    static void OnSeekCompleted(void* userData, VideoPlayback* playback);
    static void OnClockResync(void* userData, double mediaTime);

    // Stored fields, in their stored order.
    PPtr<VideoClip> m_VideoClip;
    float m_TargetCameraAlpha = 1.0f;
    int32_t m_TargetCamera3DLayout = 0;
    PPtr<Camera> m_TargetCamera;
    PPtr<RenderTexture> m_TargetTexture;
    VideoTimeReference m_TimeReference = VideoTimeReference::kFreerun;
    PPtr<Renderer> m_TargetMaterialRenderer;
    int32_t m_TargetMaterialProperty = -1;
    VideoRenderMode m_RenderMode = VideoRenderMode::kUnset;
    VideoAspectRatio m_AspectRatio = VideoAspectRatio::kFitHorizontally;
    VideoSource m_DataSource = VideoSource::kVideoClip;
    float m_PlaybackSpeed = 1.0f;
    VideoAudioOutputMode m_AudioOutputMode = VideoAudioOutputMode::kNone;
    dynamic_array<PPtr<AudioSource>> m_TargetAudioSources;
    dynamic_array<float> m_DirectAudioVolumes;
    core::string m_Url;
    dynamic_array<bool> m_EnabledAudioTracks;
    dynamic_array<bool> m_DirectAudioMutes;
    uint16_t m_ControlledAudioTrackCount = 0;
    bool m_PlayOnAwake = true;
    bool m_SkipOnDrop = true;
    bool m_Looping = false;
    bool m_WaitForFirstFrame = true;
    bool m_FrameReadyEventEnabled = false;

    // Run-time state.
    VideoPlayback* m_Playback = nullptr;
    int32_t m_OutputTexture = 0; // instance ID
    bool m_OutputIsTarget = false;
    bool m_OutputIsPooled = false; // taken from the temporary render-texture pool
    double m_PendingSeek = -1.0;
    bool m_PendingSeekIsFrame = false;
    bool m_Prepared = false;
    bool m_FirstFrameShown = false;
    bool m_InsideAwake = false;
    bool m_PlayPending = false;
    bool m_Preparing = false;
    int32_t m_HookedCamera = 0;
    int32_t m_HookStage = 3;
    int32_t m_OverriddenRenderer = 0;
    int32_t m_OverriddenProperty = -1;
    ReferenceTimeRecord m_ExternalClock;
    dynamic_array<VideoPlayerEvent> m_PendingEvents;
    bool m_PlayConditions[3] = {true, true, false};
};
