// The audio module's classes (see AudioModule.h).

#include "Managed/RazezAraruz.AudioModule/AudioModule.h"

#include "Runtime/Definitions/AudioCalls.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/Registration.h"

namespace RazezAraruz
{
namespace
{
SCRIPTING_INTERNAL_CALL(g_GetVolume, icall::AudioSource::get_volume, float(AudioSource*));
SCRIPTING_INTERNAL_CALL(g_SetVolume, icall::AudioSource::set_volume, void(AudioSource*, float));
SCRIPTING_INTERNAL_CALL(g_GetClip, icall::AudioSource::get_clip, AudioClip*(AudioSource*));
SCRIPTING_INTERNAL_CALL(g_SetClip, icall::AudioSource::set_clip, void(AudioSource*, AudioClip*));
SCRIPTING_INTERNAL_CALL(g_Play, icall::AudioSource::Play, void(AudioSource*, std::uint64_t));
SCRIPTING_INTERNAL_CALL(g_Stop, icall::AudioSource::Stop, void(AudioSource*));
SCRIPTING_INTERNAL_CALL(g_GetIsPlaying, icall::AudioSource::get_isPlaying, bool(AudioSource*));
} // namespace

float AudioSource::get_volume()
{
    return g_GetVolume(this);
}
void AudioSource::set_volume(float value)
{
    g_SetVolume(this, value);
}
AudioClip* AudioSource::get_clip()
{
    return g_GetClip(this);
}
void AudioSource::set_clip(AudioClip* value)
{
    g_SetClip(this, value);
}
void AudioSource::Play()
{
    Play(0);
}
void AudioSource::Play(std::uint64_t delay)
{
    g_Play(this, delay);
}
void AudioSource::Stop()
{
    g_Stop(this);
}
bool AudioSource::get_isPlaying()
{
    return g_GetIsPlaying(this);
}
} // namespace RazezAraruz

using RazezAraruz::AudioSource;

SCRIPTING_IMAGE(RazezAraruz::kAudioModuleFileName)

SCRIPTING_CLASS(RazezAraruz::AudioBehaviour, "RazezAraruz", "AudioBehaviour",
                RazezAraruz::kAudioModuleFileName)
{
}

SCRIPTING_CLASS(AudioSource, "RazezAraruz", "AudioSource", RazezAraruz::kAudioModuleFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
    SCRIPTING_METHOD(get_volume);
    SCRIPTING_METHOD(set_volume);
    SCRIPTING_METHOD(get_clip);
    SCRIPTING_METHOD(set_clip);
    SCRIPTING_OVERLOAD(Play, void());
    SCRIPTING_OVERLOAD(Play, void(std::uint64_t), scripting::kMethodPrivate);
    SCRIPTING_METHOD(Stop);
    SCRIPTING_METHOD(get_isPlaying);
}
