#pragma once
// AudioBehaviour and AudioSource: the component that plays a clip through the sound kit.
//
// With an audio manager whose kit runs, a source owns one kit channel (SoundChannel) made paused by
// Play; the channel plays into the source's dry group ("ASrcDryGroup"), which sits under its wet
// group ("ASrcWetGroup", where effects live) or, with BypassEffects, straight under the target group:
// the manager's "NoFX_UseVol" with BypassListenerEffects, else "FX_UseVol" (mixer groups route there
// too until the mixer runtime gives them kit groups of their own). The manager's start processing
// turns the start value into a DSP-clock delay and un-pauses the channel (ApplyPauseState). Each
// update that has channels to look after refreshes the spatial record (AudioSourceCache, below) and
// pushes it into every channel (AssignProps): distance rolloff, 2D/3D blend, spread, pan, reverb send,
// doppler pitch, volume, mute and priority. Channels of playables (PushFrameChannel) and of other
// players (AddExternalChannel) get the same treatment.
//
// Without a running kit (no audio manager, or one whose kit did not start) a source plays into the
// silent output (SilentAudioOutput.h), which lists it with its clip and volume until it is stopped;
// with audio disabled in the settings, Play does nothing.
//
// Play: a source that is not enabled on an active game object is not played and the warning
// "Can not play a disabled audio source" is logged; a nonzero delay (sample frames at 44100 Hz) logs
// the deprecation warning first and becomes a start that many seconds from now. Playing a playing
// source starts its clip again from the beginning; playing a paused one resumes it. A source with
// neither a clip nor a script filter plays nothing, but the managed play notification is still sent.
//
// Volume: 0 to 1; values outside are clamped, a NaN is refused (logged) and the volume kept.
// Pitch: an infinite or NaN pitch is refused with its warning; a negative pitch needs a clip stored
// uncompressed or decompressed on load.
//
// Stored form (version 4), after the behaviour's fields: "OutputAudioMixerGroup", "m_audioClip",
// "m_PlayOnAwake" (aligned), "m_Volume", "m_Pitch", "Loop", "Mute", "Spatialize",
// "SpatializePostEffects" (aligned), "Priority", "DopplerLevel", "MinDistance", "MaxDistance",
// "Pan2D", "rolloffMode", "BypassEffects", "BypassListenerEffects", "BypassReverbZones" (aligned),
// then the curves "rolloffCustomCurve", "panLevelCustomCurve", "spreadCustomCurve" and
// "reverbZoneMixCustomCurve". The consistency check clamps what a file may hold (volume 0..1, pitch
// -3..3, priority 0..256, doppler level 0..5, distances ordered, a single curve key's value in range)
// and gives empty curves their default keys.
//
// Older stored versions (type-checked reads only; the source then answers IsLoadedFromOldVersion):
// version 1 kept a volume range and a rolloff factor instead of the curves, from which the rolloff
// curve is rebuilt (custom rolloff, keys at distances, see BuildVersion1Rolloff); version 2 kept the
// rolloff, pan-level and spread curves in distance units, scaled to fractions of MaxDistance after
// reading. The consistency check of an old source with a clip that is not 3D keeps it 2D (its single
// pan-level and reverb-zone-mix keys set to 0).
//
// Kit failures are logged "Modules/Audio/Public/AudioSource(<line>) : Error executing <call> (<text>)"
// and the operation goes on.
//
// Threads: main thread only, like every component.

#include <cstdint>
#include <vector>

#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioMixer.h"
#include "Modules/Audio/Public/SoundChannel.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Vector3.h"

inline constexpr int32_t kAudioBehaviourClassID = 180;
inline constexpr int32_t kAudioSourceClassID = 82;
inline constexpr double kAudioSourceDelaySampleRate = 44100.0;

inline constexpr const char* kDisabledAudioSourceWarning = "Can not play a disabled audio source";
inline constexpr const char* kDelayedPlayWarning =
    "Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!";
inline constexpr const char* kAudioSourceVolumeNaNError = "AudioSource.volume: the volume is not a number.";
inline constexpr const char* kAmbisonicSpatializedWarning =
    "Playing an ambisonic audio clip on a spatialized audio source is not expected. Spatialization, distance "
    "attenuation, and SetSpatializerFloat script calls may not work as expected.";
inline constexpr const char* kOutOfVirtualChannelsWarning =
    "Ran out of virtual channels. Sound will not be played.";
inline constexpr const char* kSoundNotPlayedError = "Sound could not be played. FMOD Error: %s";
inline constexpr const char* kInfinitePitchWarning =
    "Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!";
inline constexpr const char* kNaNPitchWarning =
    "Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!";
inline constexpr const char* kNegativePitchWarning =
    "Attempt to set pitch to a negative value in AudioSource::SetPitch ignored! This is only supported for "
    "AudioClips which are stored in an uncompressed format or will be decompressed at load time.";
inline constexpr const char* kSpatializerCreateWarning =
    "Audio source failed to initialize audio spatializer. Please check that the project audio settings and "
    "make "
    "sure that the selected spatializer is compatible with the target.";
inline constexpr const char* kSpatializerMissingWarning =
    "Audio source failed to initialize audio spatializer. An audio spatializer is specified in the audio "
    "project "
    "settings, but the associated plugin was not found or initialized properly. Please make sure that the "
    "selected spatializer is compatible with the target.";
inline constexpr const char* kAmbisonicDecoderWarning =
    "Audio source is playing an ambisonic audio clip, but an ambisonic decoder could not be created "
    "successfully. Make sure an ambisonic decoder is selected in the audio settings.";
inline constexpr float kSpeedOfSound = 340.0f;
inline constexpr int32_t kAmbisonicDecoderPluginKind = 4;
// The plug-in definition flag of a spatializer that attenuates by distance itself.
inline constexpr uint32_t kSpatializerFlagAppliesDistanceAttenuation = 8;

class AudioBehaviour : public Behaviour
{
    DECLARE_OBJECT_CLASS(AudioBehaviour, Behaviour)
public:
    AudioBehaviour(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}
};

// The stored values the silent output does not use (see the stored form above), with their defaults.
struct AudioSourceStoredValues
{
    PPtr<AudioMixerGroup> outputAudioMixerGroup; // the group the output is routed to (none: the default)
    bool playOnAwake = true;
    float pitch = 1.0f;
    bool mute = false;
    bool spatialize = false;
    bool spatializePostEffects = false;
    int32_t priority = 128;
    float dopplerLevel = 1.0f;
    float minDistance = 1.0f;
    float maxDistance = 500.0f;
    float pan2D = 0.0f;
    int32_t rolloffMode = 0; // 0 logarithmic, 1 linear, 2 custom
    bool bypassEffects = false;
    bool bypassListenerEffects = false;
    bool bypassReverbZones = false;
    AnimationCurve rolloffCustomCurve;
    AnimationCurve panLevelCustomCurve;
    AnimationCurve spreadCustomCurve;
    AnimationCurve reverbZoneMixCustomCurve;
};

// A plug-in's distance-attenuation callback: asked (state, distance, attenuation) for a replacement,
// which it writes to `out`; a zero return makes its answer the attenuation.
using AudioDistanceAttenuationCallback = int32_t (*)(void* state, float distance, float attenuation,
                                                     float* out);

// The spatializer plug-in's parameter record, which the source fills every update.
struct AudioSpatializerData
{
    float listenerMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float sourceMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float spatialBlend = 0.0f;
    float reverbZoneMix = 0.0f;
    float spread = 0.0f;
    float stereoPan = 0.0f;
    AudioDistanceAttenuationCallback distanceAttenuationCallback = nullptr; // read, never written
    float minDistance = 0.0f;
    float maxDistance = 0.0f;
};

// The ambisonic decoder's parameter record, owned by the source.
struct AudioAmbisonicData
{
    float listenerMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float sourceMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float spatialBlend = 0.0f;
    float reverbZoneMix = 0.0f;
    float spread = 0.0f;
    float stereoPan = 0.0f;
    AudioDistanceAttenuationCallback distanceAttenuationCallback = nullptr;
    int32_t outputChannelCount = 0;
    float volume = 1.0f;
    std::vector<float> parameters; // +infinity: not yet read from the decoder
};

// A plug-in DSP made for a source by a test's DSP maker: the kit unit, its plug-in definition's flags
// and, for a spatializer, its parameter record (made with new; the source owns the unit and the
// record from then on and releases both, the unit first).
struct AudioPluginDSP
{
    SoundKit::DSP* dsp = nullptr;
    uint32_t flags = 0;
    AudioSpatializerData* spatializerData = nullptr;
};
// A DSP maker for a definition in place of the plug-in host (false when none could be made).
// Without one, the host (AudioPluginEffects.h) makes both: the ambisonic decoder with the source's
// decoder record as its data, and the spatializer, whose parameter record its create made and its
// unit owns (freed by the unit's release, so the source never frees what the mixer may read).
using AudioPluginDSPFactory = bool (*)(const AudioEffectDefinition& definition, AudioPluginDSP& out);
void SetAudioPluginDSPFactory(AudioPluginDSPFactory factory);

// The script filters of a game object's script behaviours, in component order: each filter's kit DSP
// (made when `create` is set and it has none yet), with the filter's owner set to `owner` when given.
// Without a provider a game object has none.
using AudioScriptFilterProvider = void (*)(GameObject& gameObject, bool create,
                                           std::vector<SoundKit::DSP*>& out);
void SetAudioScriptFilterProvider(AudioScriptFilterProvider provider);

// What a source derives every update from its settings, its position, the listener and the audio
// settings, shared by all its channels. Zero at construction and reset.
struct AudioSourceCache
{
    Vector3f position{0, 0, 0};
    Vector3f velocity{0, 0, 0};
    float distance = 0.0f;
    Vector3f relativeVelocity{0, 0, 0};
    Vector3f relativePosition{0, 0, 0};
    float spatialBlendLevel = 0.0f;
    float spread = 0.0f; // degrees
    float stereoPan = 0.0f;
    float minDistance = 0.0f;
    float maxDistance = 0.0f;
    float reverbZoneMix = 0.0f;
    int32_t reverbRoomLevel = 0; // millibels
    float dopplerPitch = 0.0f;
    float dopplerLevel = 0.0f;
    float sourceMatrix[16] = {};
    float listenerMatrix[16] = {};
    int32_t outputChannelCount = 0;
    float attenuation = 0.0f;
    float volume = 0.0f;
    bool mute = false;
    int32_t priority = 0;
};

// The settings' derived values, pure functions of their inputs (the cache refresh uses them).
namespace audiosource
{
// Room level in millibels of a reverb zone mix: (mix - 1) x 10000 above 1, 2000 x log10(mix) in
// (0, 1], -10000 otherwise; truncated toward zero.
int32_t ReverbRoomLevel(float mix);
// The distance attenuation of a rolloff mode (0 log, 1 linear, 2 custom, else 1), clamped to 0..1.
float Rolloff(int32_t mode, float distance, float minDistance, float maxDistance, float rolloffScale,
              AnimationCurve& customCurve);
// The doppler pitch factor (1 when the level or the blend is not positive; c = 340).
float DopplerPitch(float dopplerLevel, float spatialBlend, float dopplerFactor,
                   const Vector3f& relativePosition, const Vector3f& relativeVelocity);
// A curve at distance / maxDistance; its first key's value when maxDistance is not positive or the
// curve has exactly one key (0 for an empty curve).
float CurveLookup(AnimationCurve& curve, float distance, float maxDistance);
} // namespace audiosource

class AudioSource final : public AudioBehaviour, public AudioFrameMember
{
    DECLARE_OBJECT_CLASS(AudioSource, AudioBehaviour)
    DECLARE_OBJECT_TRANSFER(AudioSource)
public:
    AudioSource(MemLabelId label, ObjectCreationMode mode);
    ~AudioSource() override;

    // Defaults, the curves' default keys among them.
    void Reset() override;
    // The clamps of the stored form; empty curves get their default keys.
    void CheckConsistency() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // Whether the last read found an older stored version (see above).
    bool IsLoadedFromOldVersion() const { return m_LoadedFromOldVersion; }

    // The stored values beyond clip, volume and loop (data tools and tests set them before a write).
    AudioSourceStoredValues& GetStoredValues() { return m_Stored; }
    const AudioSourceStoredValues& GetStoredValues() const { return m_Stored; }

    // Null when the source has no clip or its clip is gone.
    AudioClip* GetAudioClip() const { return m_AudioClip.Get(); }
    // A different clip stops the source first.
    void SetAudioClip(AudioClip* clip);

    float GetVolume() const { return m_Volume; }
    void SetVolume(float volume);
    float GetPitch() const { return m_Stored.pitch; }
    void SetPitch(float pitch);
    void SetSpatialize(bool on);

    // delay in sample frames at 44100 Hz (see above).
    void Play(uint64_t delay = 0);
    // start: 0 at once, < 0 a delay in seconds from now, > 0 a time in seconds on the manager's
    // unpaused DSP timeline.
    void PlayAt(double start);
    void Stop();
    bool IsPlaying() const { return IsSourcePlaying(); }
    bool IsSourcePlaying() const;
    bool GetLoop() const { return m_Loop; }
    void SetLoop(bool loop);
    // How many times the clip was started from its beginning since the source was made.
    uint32_t GetStartCount() const { return m_StartCount; }

    // The settings pushed to the kit: clamps, pitch, loop, spatializer and the cache refresh.
    void UpdateParameters();
    void SetupGroups();
    void ApplyFilters();
    void SetEffectsActive(bool active);
    void ReleaseIdleEffects(bool forced);
    // The per-frame work: gathers the frame's channels, refreshes the cache, pushes it into each.
    void UpdateSource();
    // The cache refresh (every step in order).
    void RefreshCache();
    // Pushes the cache into one channel; answers whether the channel is virtual.
    bool AssignProps(SoundChannelInstance& channel);
    // The listener and source matrices into the plug-in records.
    void ApplyPluginMatrices();
    void ApplyPauseState();
    void ShiftScheduledStart(int64_t delta);

    // A playable's channel this frame (the source joins the playing list when it is not active).
    void PushFrameChannel(const SoundChannel& channel);
    // A channel another player routes through the source.
    void AddExternalChannel(const SoundChannel& channel);
    void RemoveExternalChannel(const SoundChannel& channel);

    // The extension properties scripts stored (read and cleared here; added by the extensions).
    struct ExtensionProperty
    {
        int32_t extensionName = 0;
        int32_t propertyName = 0;
        float value = 0.0f;
    };
    std::vector<ExtensionProperty>& GetExtensionProperties() { return m_ExtensionProperties; }
    int32_t ReadExtensionName(int32_t index) const;
    int32_t ReadExtensionPropertyName(int32_t index) const;
    float ReadExtensionPropertyValue(int32_t index) const;
    void ClearExtensionProperties(int32_t extensionName);

    // ---- run-time state, read by tests and the other audio units ----
    const AudioSourceCache& GetCache() const { return cache; }
    const SoundChannel& GetChannel() const { return m_Channel; }
    SoundKit::ChannelGroup* GetDryGroup() const { return m_dryGroup; }
    SoundKit::ChannelGroup* GetWetGroup() const { return m_wetGroup; }
    SoundKit::DSP* GetSpatializerDSP() const { return m_SpatializerDSP; }
    const AudioSpatializerData* GetSpatializerData() const { return m_SpatializerData; }
    const AudioAmbisonicData* GetAmbisonicData() const { return m_AmbisonicData; }
    const std::vector<SoundChannel>& GetExternalChannels() const { return m_ExternalChannels; }
    const std::vector<SoundChannel>& GetFrameChannels() const { return m_FrameChannels; }
    bool IsDeferredPlay() const { return m_DeferredPlay; }
    bool IsPaused() const { return m_Pause; }
    bool AreEffectsInactive() const { return m_EffectsInactive; }
    uint64_t GetPausedAtDSPClock() const { return m_PausedAtDSPClock; }
    int32_t GetVelocityUpdateMode() const { return m_VelocityUpdateMode; }

    void Update() override;
    void FixedUpdate() override;
    void Deactivate(DeactivationMode deactivationMode) override;
    void MainThreadCleanup() override;

    // AudioFrameMember: the manager's per-frame and fixed updates, its pause and start processing.
    void AudioFrameUpdate() override { Update(); }
    void AudioFixedUpdate() override { FixedUpdate(); }
    void RefreshPauseState() override { ApplyPauseState(); }
    SoundChannelInstance* GetScheduledChannel() override { return m_Channel.GetInstance(); }
    // Stops the channel and releases the groups and units while the kit still runs.
    void ReleaseKitObjects() override;
    void RetargetOutput(const AudioMixer* mixer) override;

    // Registers AudioBehaviour and AudioSource in the "Audio" module.
    static bool RegisterAudioSourceClasses();
    static void InitializeClass();

protected:
    void RegisterWithManagers() override;
    void UnregisterFromManagers() override;

private:
    // Releases the spatializer's unit, then frees the record if the source owns it: the kit's
    // release waits for a mix in progress, so the mixer never reads a freed record.
    void ReleaseSpatializer();
    // The host's spatializer for the definition; false when it makes none.
    bool MakeHostSpatializer(const AudioEffectDefinition& definition);
    bool ActiveAndEnabled() const;
    void PlayClipless(bool& kitFailed);
    void PlaySilently();
    void StopSilently();
    void SetupRouting();
    void AttachAmbisonicDecoder();
    void ResolveVelocityUpdateMode();
    float Attenuate(AudioDistanceAttenuationCallback callback, void* state, float attenuation) const;
    void ApplyVolumeAndAudibility();
    static void OnDidAddComponent(Object* receiver, int32_t, MessageData&);

    PPtr<AudioClip> m_AudioClip;
    float m_Volume = 1.0f;
    bool m_Loop = false;
    uint32_t m_StartCount = 0;
    AudioSourceStoredValues m_Stored;
    bool m_LoadedFromOldVersion = false;

    AudioSourceCache cache;
    SoundChannel m_Channel;
    SoundKit::ChannelGroup* m_dryGroup = nullptr;
    SoundKit::ChannelGroup* m_wetGroup = nullptr;
    SoundKit::DSP* m_SpatializerDSP = nullptr;
    uint32_t m_SpatializerFlags = 0;
    AudioSpatializerData* m_SpatializerData = nullptr;
    // Whether the source made the record (a test's DSP maker) and frees it, or the unit owns it.
    bool m_SpatializerDataOwned = false;
    AudioAmbisonicData* m_AmbisonicData = nullptr;
    SoundKit::DSP* m_CustomFilter = nullptr;
    std::vector<SoundChannel> m_ExternalChannels;
    std::vector<SoundChannel> m_FrameChannels;
    std::vector<ExtensionProperty> m_ExtensionProperties;
    bool m_DeferredPlay = false;
    uint64_t m_PausedAtDSPClock = 0;
    bool m_Pause = true;
    bool m_EffectsInactive = false;
    int32_t m_VelocityUpdateMode = 0;
    bool m_SilentPlaying = false; // playing on the silent output (no kit)
};

// The kit's 3D rolloff, installed by the audio manager: 1 for every channel and distance.
float AudioSourceRolloffCallback(SoundKit::Channel* channel, float distance);

// The rolloff curve of a version-1 source: with f(d) = volume / (1 + rolloffFactor × (d − 1)) (the
// volume itself when the divisor is not positive) kept within minVolume..maxVolume, a key at distance 0,
// keys at 0.1, 0.2, 0.4 … (doubling) below maxDistance with slopes from the neighbouring tenths, and a
// key at maxDistance when it lies beyond the last one. Key times are distances.
void BuildVersion1Rolloff(AnimationCurve& curve, float volume, float minVolume, float maxVolume,
                          float rolloffFactor, float maxDistance);
