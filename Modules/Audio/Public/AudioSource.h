#pragma once
// AudioBehaviour and AudioSource: the component that plays a clip. Until the sound kit's mixer
// arrives, sources play into the silent output (SilentAudioOutput.h): a playing source is listed
// there with its clip and volume, nothing is heard, and a clip never ends by itself, so a source plays
// until it is stopped, disabled, deactivated or destroyed, or its clip is replaced.
//
// Play: a source that is not enabled on an active game object is not played and the warning
// "Can not play a disabled audio source" is logged; a nonzero delay (sample frames at 44100 Hz) logs
// the deprecation warning first and is otherwise ignored by the silent output. Playing a playing
// source starts its clip again from the beginning. A source without a clip plays nothing.
//
// Volume: 0 to 1; values outside are clamped, a NaN is refused (logged) and the volume kept.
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
// The silent output uses the clip, volume and loop flag;
// the other values are kept for the mixer.
//
// Threads: main thread only, like every component.

#include <cstdint>

#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioMixer.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/AnimationCurve.h"

inline constexpr int32_t kAudioBehaviourClassID = 180;
inline constexpr int32_t kAudioSourceClassID = 82;
inline constexpr double kAudioSourceDelaySampleRate = 44100.0;

inline constexpr const char* kDisabledAudioSourceWarning = "Can not play a disabled audio source";
inline constexpr const char* kDelayedPlayWarning =
    "Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!";
inline constexpr const char* kAudioSourceVolumeNaNError = "AudioSource.volume: the volume is not a number.";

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

class AudioSource final : public AudioBehaviour
{
    DECLARE_OBJECT_CLASS(AudioSource, AudioBehaviour)
    DECLARE_OBJECT_TRANSFER(AudioSource)
public:
    AudioSource(MemLabelId label, ObjectCreationMode mode);

    // Defaults, the curves' default keys among them.
    void Reset() override;
    // The clamps of the stored form; empty curves get their default keys.
    void CheckConsistency() override;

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

    // delay in sample frames at 44100 Hz (see above).
    void Play(uint64_t delay = 0);
    void Stop();
    bool IsPlaying() const { return m_Playing; }
    // A looping source starts its clip again when it ends (the silent output's clips never end).
    bool GetLoop() const { return m_Loop; }
    void SetLoop(bool loop) { m_Loop = loop; }
    // How many times the clip was started from its beginning since the source was made.
    uint32_t GetStartCount() const { return m_StartCount; }

    void Deactivate(DeactivationMode deactivationMode) override;
    void MainThreadCleanup() override;

    // Registers AudioBehaviour and AudioSource in the "Audio" module.
    static bool RegisterAudioSourceClasses();

protected:
    void RegisterWithManagers() override {}
    // Disabling a source stops it.
    void UnregisterFromManagers() override { Stop(); }

private:
    PPtr<AudioClip> m_AudioClip;
    float m_Volume = 1.0f;
    bool m_Playing = false;
    bool m_Loop = false;
    uint32_t m_StartCount = 0;
    AudioSourceStoredValues m_Stored;
    bool m_LoadedFromOldVersion = false;
};

// The rolloff curve of a version-1 source: with f(d) = volume / (1 + rolloffFactor × (d − 1)) (the
// volume itself when the divisor is not positive) kept within minVolume..maxVolume, a key at distance 0,
// keys at 0.1, 0.2, 0.4 … (doubling) below maxDistance with slopes from the neighbouring tenths, and a
// key at maxDistance when it lies beyond the last one. Key times are distances.
void BuildVersion1Rolloff(AnimationCurve& curve, float volume, float minVolume, float maxVolume,
                          float rolloffFactor, float maxDistance);
