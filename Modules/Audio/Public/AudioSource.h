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
// Threads: main thread only, like every component.

#include <cstdint>

#include "Modules/Audio/Public/AudioClip.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GameCode/Behaviour.h"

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

class AudioSource final : public AudioBehaviour
{
    DECLARE_OBJECT_CLASS(AudioSource, AudioBehaviour)
public:
    AudioSource(MemLabelId label, ObjectCreationMode mode) : AudioBehaviour(label, mode) {}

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
};
