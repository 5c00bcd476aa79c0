/*
 * Converts the stored percent volumes to decibels for the mixer, tells listeners about them, and
 * plays sounds and music. Attach() comes first: it fetches the settings the volume methods depend
 * on and hands this object to the music player, which then starts its music through it. Sound
 * sources are looked up by number, and the derived class adds further numbers to the base ones. A
 * music fade advances by one step per Update() until the source is silent and stopped.
 */
#include "Game/Flow/AudioVolumes.h"

#include <cmath>

#include "Game/Core/SubscriptionSet.h"
#include "Game/Flow/GameRoot.h"
#include "Game/Flow/GameSettings.h"
#include "Managed/RazezAraruz.AudioModule/AudioMixer.h"
#include "Managed/RazezAraruz.AudioModule/AudioModule.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Game
{
using RazezAraruz::AudioClip;
using RazezAraruz::AudioSource;
using RazezAraruz::Object;

namespace
{
// The source is tested first, so get_clip() is not called on one that is not live.
bool HasClip(AudioSource* source)
{
    return Object::op_Implicit(source) && Object::op_Implicit(source->get_clip());
}
} // namespace

// ---- AudioVolumes ----

void AudioVolumes::Construct()
{
    m_MusicVolumeChanged = VolumeEvent::New();
    m_SoundVolumeChanged = VolumeEvent::New();
}

// Both volumes reach the mixer before SetVolumes(), because that call starts the music at once.
// Without a game root the settings are null and the volume calls return early, but the music still
// gets its start.
void AudioVolumes::Attach()
{
    GameRoot* root = GameRoot::get_Instance();
    m_Settings = root != nullptr ? root->get_Settings() : nullptr;
    ApplyMusicVolume();
    ApplySoundVolume();
    if (m_Music != nullptr)
        m_Music->SetVolumes(this);
}

// Listeners receive the same decibel value as the mixer, not the percentage. Without a mixer or
// settings nothing is set and nothing is raised.
void AudioVolumes::ApplyMusicVolume()
{
    if (m_Mixer == nullptr || m_Settings == nullptr)
        return;
    const float db = ToDecibels(m_Settings->get_MusicVolume());
    m_Mixer->SetFloat(scripting::StringNew(kMusicParameter), db);
    m_MusicVolumeChanged->Raise(db);
}

void AudioVolumes::ApplySoundVolume()
{
    if (m_Mixer == nullptr || m_Settings == nullptr)
        return;
    const float db = ToDecibels(m_Settings->get_SoundVolume());
    m_Mixer->SetFloat(scripting::StringNew(kSoundParameter), db);
    m_SoundVolumeChanged->Raise(db);
}

void AudioVolumes::ApplyVolumes()
{
    if (m_Settings == nullptr)
        return;
    ApplyMusicVolume();
    ApplySoundVolume();
}

void AudioVolumes::StepMusicVolume()
{
    if (m_Mixer == nullptr || m_Settings == nullptr)
        return;
    // The new value goes into the settings first and is read back from there, so the mixer follows
    // what the settings hold.
    m_Settings->set_MusicVolume(StepDown(m_Settings->get_MusicVolume()));
    ApplyMusicVolume();
}

void AudioVolumes::StepSoundVolume()
{
    if (m_Mixer == nullptr || m_Settings == nullptr)
        return;
    m_Settings->set_SoundVolume(StepDown(m_Settings->get_SoundVolume()));
    ApplySoundVolume();
}

// Goes down by ten and wraps to 100 below zero: 30 gives 20, 10 gives 0, and both 0 and 5 give
// 100.
std::int32_t AudioVolumes::StepDown(std::int32_t volume)
{
    const std::int32_t next = SaturatingSubtract(volume, 10);
    return next < 0 ? 100 : next;
}

// Raises a null-reference error without settings, where the apply and step methods simply return.
std::int32_t AudioVolumes::get_MusicVolume()
{
    if (m_Settings == nullptr)
        scripting::RaiseNullReference();
    return m_Settings->get_MusicVolume();
}

std::int32_t AudioVolumes::get_SoundVolume()
{
    if (m_Settings == nullptr)
        scripting::RaiseNullReference();
    return m_Settings->get_SoundVolume();
}

// 100 percent gives about 0 dB, 50 about -6 dB and 0 gives -100 dB. The small offset keeps the
// logarithm away from zero, where it would be minus infinity.
float AudioVolumes::ToDecibels(std::int32_t percent)
{
    const float ratio = static_cast<float>(percent) / 100.0f + 0.00001f;
    return 20.0f * RazezAraruz::Mathf::Log10(ratio);
}

// Returns 0 without a mixer, which is also a valid level in decibels.
float AudioVolumes::GetMixerValue(scripting::String* parameter)
{
    float value = 0.0f;
    if (m_Mixer != nullptr)
        m_Mixer->GetFloat(parameter, value);
    return value;
}

AudioSource* AudioVolumes::GetSourceBody(std::int32_t number)
{
    switch (number)
    {
        case 0:
            return m_Source0;
        case 1:
            return m_Source1;
        case 2:
            return m_Source2;
        case 3:
            return m_Source3;
        case 4:
            return m_Source4;
        default:
            return nullptr;
    }
}

void AudioVolumes::Play(AudioSource* source)
{
    if (!HasClip(source))
        return;
    // A one-shot sound that is still playing is stopped so that it starts over; a playing loop is
    // left to run on. The state is read again below because Stop() may just have changed it.
    if (source->get_isPlaying() && !source->get_loop())
        source->Stop();
    if (!source->get_isPlaying())
        source->Play();
}

void AudioVolumes::Stop(AudioSource* source)
{
    if (HasClip(source) && source->get_isPlaying())
        source->Stop();
}

void AudioVolumes::FadeOutMusic()
{
    if (m_Music != nullptr)
        m_Music->FadeOut();
}

// ---- GameAudioVolumes ----

std::int32_t GameAudioVolumes::DeclaredIndexOf(std::int32_t number)
{
    // Expands from the same list as the cases in SlotOf(), so the two cover the same numbers. A
    // number outside the list gives -1.
    static constexpr std::int32_t kOrder[kExtraCount] = {
#define GAME_EXTRA_SOUND_NUMBER(Number) Number,
        GAME_EXTRA_SOUNDS(GAME_EXTRA_SOUND_NUMBER)
#undef GAME_EXTRA_SOUND_NUMBER
    };
    for (std::int32_t i = 0; i < kExtraCount; ++i)
        if (kOrder[i] == number)
            return i;
    return -1;
}

// Returns the address of the field, so a caller can replace the source as well as read it. Every
// number in the list needs a matching m_Sound member, and a repeated number does not compile.
AudioSource** GameAudioVolumes::SlotOf(std::int32_t number)
{
    switch (number)
    {
#define GAME_EXTRA_SOUND_CASE(Number)                                                                        \
    case Number:                                                                                             \
        return &m_Sound##Number;
        GAME_EXTRA_SOUNDS(GAME_EXTRA_SOUND_CASE)
#undef GAME_EXTRA_SOUND_CASE
        default:
            return nullptr;
    }
}

// The base numbers 0 to 4 win: an extra sound with one of them is used only while the base source
// is not live.
AudioSource* GameAudioVolumes::GetSourceBody(std::int32_t number)
{
    AudioSource* source = AudioVolumes::GetSourceBody(number);
    if (Object::op_Implicit(source))
        return source;
    AudioSource** slot = SlotOf(number);
    return slot != nullptr ? *slot : nullptr;
}

// ---- MusicPlayer ----

void MusicPlayer::Construct()
{
    m_FadeDuration = 1.0f;
    m_Subscriptions = SubscriptionSet::New();
}

// A source that is already assigned is kept; otherwise the one on the same game object is taken.
void MusicPlayer::Awake()
{
    if (m_Source == nullptr)
        m_Source = GetComponent<AudioSource>();
}

void MusicPlayer::OnDisable()
{
    m_Subscriptions->UnsubscribeAll();
    m_Fading = false; // a disabled behaviour's fade ends, as its coroutines would
}

void MusicPlayer::Update()
{
    if (m_Fading)
        FadeStep();
}

void MusicPlayer::SetVolumes(AudioVolumes* volumes)
{
    m_Volumes = volumes;
    Play();
}

// Goes through AudioVolumes so that its clip check and loop rule apply to music too. Before
// SetVolumes() it does nothing.
void MusicPlayer::Play()
{
    if (m_Volumes != nullptr)
        m_Volumes->Play(m_Source);
}

// The clip that is already playing is not restarted. Volume goes back to 1 because a finished fade
// leaves it at 0. A null clip just stops the music.
void MusicPlayer::PlayClip(AudioClip* clip)
{
    if (m_Source->get_isPlaying() && Object::op_Equality(m_Source->get_clip(), clip))
        return;
    m_Source->Stop();
    m_Source->set_clip(clip);
    m_Source->set_volume(1.0f);
    if (clip != nullptr)
        Play();
}

// Starts from the current volume, so a second call during a fade goes on from the level reached,
// with the full duration again.
void MusicPlayer::FadeOut()
{
    m_Fading = true;
    m_FadeTime = 0.0f;
    m_FadeStart = m_Source->get_volume();
    FadeStep(); // the first step runs at once, as a started routine's does
}

// Sets the volume for the time so far, then adds the frame's time. From 0.8 over 1 second with
// frames of 0.25, the calls set 0.8, 0.6, 0.4 and 0.2, and the fifth sets 0 and stops. A duration
// of 0 skips the division and ends on the first call.
void MusicPlayer::FadeStep()
{
    if (m_FadeTime < m_FadeDuration)
    {
        m_Source->set_volume(RazezAraruz::Mathf::Lerp(m_FadeStart, 0.0f, m_FadeTime / m_FadeDuration));
        m_FadeTime += RazezAraruz::Time::get_deltaTime();
        return;
    }
    m_Source->set_volume(0.0f);
    m_Source->Stop();
    m_Fading = false;
}
} // namespace Game

using Game::AudioVolumes;
using Game::GameAudioVolumes;
using Game::MusicPlayer;

namespace Game
{
// Each of the three classes has its own member list, included once to define and once to register;
// the macro set before the include selects which.
#define SCRIPTING_MEMBERS_DEFINE AudioVolumes
#include "Game/Flow/AudioVolumes.members.inc"
} // namespace Game

SCRIPTING_CLASS(AudioVolumes, Game::kGameNamespace, "AudioVolumes", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Flow/AudioVolumes.members.inc"
}

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE GameAudioVolumes
#include "Game/Flow/GameAudioVolumes.members.inc"
} // namespace Game

SCRIPTING_CLASS(GameAudioVolumes, Game::kGameNamespace, "GameAudioVolumes", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Flow/GameAudioVolumes.members.inc"
}

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE MusicPlayer
#include "Game/Flow/MusicPlayer.members.inc"
} // namespace Game

SCRIPTING_CLASS(MusicPlayer, Game::kGameNamespace, "MusicPlayer", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Flow/MusicPlayer.members.inc"
}
