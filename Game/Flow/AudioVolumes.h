#pragma once
// The game's sound: AudioVolumes (a scene component) turns the player's volume settings (percent,
// kept by GameSettings) into decibels on the mixer's two exposed volumes, steps them from the menu,
// and plays or stops the sound effects by number; GameAudioVolumes adds the effects 200..226.
// MusicPlayer sits on the music's audio source: it starts the music, switches clips and fades out.
//
// The game root keeps one attached AudioVolumes at a time (GameRoot.SetAudioVolumes): Attach takes
// the root's settings, applies both volumes and starts the music. Before Attach the volume operations
// do nothing. Missing mixer, music or sources make their operations do nothing; unknown sound numbers
// give no source.
//
// The fade: each frame (the first at once) the music's volume goes linearly from where it was to 0
// over fadeDuration seconds of game time; then the source stops. Disabling the player ends a fade;
// the next PlayClip sets the volume back to 1.
//
// Threads: main thread only.

#include <cstdint>

#include "Game/Core/GameBehaviour.h"
#include "Game/Core/GameEvent.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace RazezAraruz
{
struct AudioClip;
struct AudioSource;
namespace Audio
{
struct AudioMixer;
}
} // namespace RazezAraruz

namespace Game
{
struct GameSettings;
struct MusicPlayer;
struct SubscriptionSet;
struct AudioVolumes;

using VolumeEvent = GameEventOf<float>;

struct AudioVolumesVirtuals
{
    RazezAraruz::AudioSource* (*GetSource)(AudioVolumes*, std::int32_t);
};

struct AudioVolumes : GameBehaviour
{
    SCRIPTING_OBJECT(AudioVolumes, GameBehaviour)

    static constexpr const char* kMusicParameter = "MusicVolume";
    static constexpr const char* kSoundParameter = "SoundVolume";
    static constexpr std::int32_t kSourceCount = 5;

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Flow/AudioVolumes.members.inc"

    RazezAraruz::AudioSource* GetSource(std::int32_t number)
    {
        return scripting::VirtualsOf<AudioVolumesVirtuals>(this).GetSource(this, number);
    }

    VolumeEvent* get_MusicVolumeChanged()
    {
        return m_MusicVolumeChanged;
    }
    VolumeEvent* get_SoundVolumeChanged()
    {
        return m_SoundVolumeChanged;
    }
};

inline void AudioVolumes::Detach() {}
inline bool AudioVolumes::get_IsMusicOn()
{
    return get_MusicVolume() > 0;
}
inline bool AudioVolumes::get_IsSoundOn()
{
    return get_SoundVolume() > 0;
}
inline void AudioVolumes::PlaySound(std::int32_t number)
{
    Play(GetSource(number));
}
inline void AudioVolumes::StopSound(std::int32_t number)
{
    Stop(GetSource(number));
}

// The numbers of GameAudioVolumes' sources in their declared order.
#define GAME_EXTRA_SOUNDS(X)                                                                                 \
    X(200)                                                                                                   \
    X(201)                                                                                                   \
    X(203)                                                                                                   \
    X(204)                                                                                                   \
    X(205)                                                                                                   \
    X(206)                                                                                                   \
    X(207) X(208) X(209) X(202) X(210) X(211) X(212) X(213) X(214) X(215) X(216) X(217) X(218) X(219) X(220) \
        X(221) X(222) X(223) X(224) X(225) X(226)

struct GameAudioVolumes : AudioVolumes
{
    SCRIPTING_OBJECT(GameAudioVolumes, AudioVolumes)

    static constexpr std::int32_t kFirstNumber = 200;
    static constexpr std::int32_t kLastNumber = 226;
    static constexpr std::int32_t kExtraCount = kLastNumber - kFirstNumber + 1;

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Flow/GameAudioVolumes.members.inc"

    // The field that holds the source of a number in 200..226 (null otherwise).
    RazezAraruz::AudioSource** SlotOf(std::int32_t number);
    // The declared field index (0..26) of a number in 200..226; -1 otherwise.
    static std::int32_t DeclaredIndexOf(std::int32_t number);
};

struct MusicPlayer : GameBehaviour
{
    SCRIPTING_OBJECT(MusicPlayer, GameBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Flow/MusicPlayer.members.inc"

    bool get_IsFading()
    {
        return m_Fading;
    }

private:
    void FadeStep();
};

inline void MusicPlayer::OnValidate()
{
    Awake();
}
} // namespace Game
