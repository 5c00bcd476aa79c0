// The audio module's classes (see AudioModule.h).

#include "Managed/RazezAraruz.AudioModule/AudioModule.h"
#include "Managed/RazezAraruz.AudioModule/AudioExtensions.h"
#include "Managed/RazezAraruz.AudioModule/AudioModuleEvents.h"

#include "Runtime/Definitions/AudioCalls.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StaticFields.h"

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
SCRIPTING_INTERNAL_CALL(g_GetLoop, icall::AudioSource::get_loop, bool(AudioSource*));
SCRIPTING_INTERNAL_CALL(g_SetLoop, icall::AudioSource::set_loop, void(AudioSource*, bool));
SCRIPTING_INTERNAL_CALL(g_GetSpatialize, icall::AudioSource::get_spatializeInternal, bool(AudioSource*));
SCRIPTING_INTERNAL_CALL(g_GetSpatializerPluginName, icall::AudioSettings::GetSpatializerPluginName,
                        scripting::String*());
SCRIPTING_INTERNAL_CALL(g_GetAmbisonicDecoderPluginName, icall::AudioSettings::GetAmbisonicDecoderPluginName,
                        scripting::String*());

struct AudioSettingsStatics
{
    AudioConfigurationChangeHandler* OnAudioConfigurationChanged;
};
AudioSettingsStatics* SettingsStatics()
{
    return scripting::StaticsOf<AudioSettings, AudioSettingsStatics>();
}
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
bool AudioSource::get_loop()
{
    return g_GetLoop(this);
}
void AudioSource::set_loop(bool value)
{
    g_SetLoop(this, value);
}
bool AudioSource::get_spatialize()
{
    return get_spatializeInternal();
}
bool AudioSource::get_spatializeInternal()
{
    return g_GetSpatialize(this);
}

void AudioConfigurationChangeHandler::Invoke(bool deviceWasChanged)
{
    void* arguments[] = {&deviceWasChanged};
    scripting::DelegateInvoke(this, arguments, 1, nullptr);
}

void AudioSettings::add_OnAudioConfigurationChanged(AudioConfigurationChangeHandler* value)
{
    audioevents::Add(&SettingsStatics()->OnAudioConfigurationChanged, value);
}
void AudioSettings::remove_OnAudioConfigurationChanged(AudioConfigurationChangeHandler* value)
{
    audioevents::Remove(&SettingsStatics()->OnAudioConfigurationChanged, value);
}
void AudioSettings::InvokeOnAudioConfigurationChanged(bool deviceWasChanged)
{
    // Read once: a handler may change the field while it runs.
    if (AudioConfigurationChangeHandler* handler =
            scripting::InterlockedRead(&SettingsStatics()->OnAudioConfigurationChanged))
        handler->Invoke(deviceWasChanged);
}
scripting::String* AudioSettings::GetSpatializerPluginName()
{
    return g_GetSpatializerPluginName();
}
scripting::String* AudioSettings::GetAmbisonicDecoderPluginName()
{
    return g_GetAmbisonicDecoderPluginName();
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
    SCRIPTING_FIELD(spatializerExtension, scripting::kFieldPrivate);
    SCRIPTING_FIELD(ambisonicExtension, scripting::kFieldPrivate);
    SCRIPTING_METHOD(get_volume);
    SCRIPTING_METHOD(set_volume);
    SCRIPTING_METHOD(get_clip);
    SCRIPTING_METHOD(set_clip);
    SCRIPTING_OVERLOAD(Play, void());
    SCRIPTING_OVERLOAD(Play, void(std::uint64_t), scripting::kMethodPrivate);
    SCRIPTING_METHOD(Stop);
    SCRIPTING_METHOD(get_isPlaying);
    SCRIPTING_METHOD(get_loop);
    SCRIPTING_METHOD(set_loop);
    SCRIPTING_METHOD(get_spatialize);
    SCRIPTING_METHOD(get_spatializeInternal, scripting::kMethodPrivate);
    SCRIPTING_METHOD(GetNumExtensionProperties, scripting::kMethodPrivate);
    SCRIPTING_METHOD(ReadExtensionName, scripting::kMethodPrivate);
    SCRIPTING_METHOD(ReadExtensionPropertyName, scripting::kMethodPrivate);
    SCRIPTING_METHOD(ReadExtensionPropertyValue, scripting::kMethodPrivate);
    SCRIPTING_METHOD(ClearExtensionProperties, scripting::kMethodPrivate);
    SCRIPTING_METHOD(AddSpatializerExtension, scripting::kMethodPrivate);
    SCRIPTING_METHOD(AddAmbisonicExtension, scripting::kMethodPrivate);
}

SCRIPTING_CLASS(RazezAraruz::AudioListener, "RazezAraruz", "AudioListener", RazezAraruz::kAudioModuleFileName)
{
    using RazezAraruz::AudioListener;
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
    SCRIPTING_FIELD(spatializerExtension, scripting::kFieldPrivate);
    SCRIPTING_METHOD(GetNumExtensionProperties, scripting::kMethodPrivate);
    SCRIPTING_METHOD(ReadExtensionName, scripting::kMethodPrivate);
    SCRIPTING_METHOD(ReadExtensionPropertyName, scripting::kMethodPrivate);
    SCRIPTING_METHOD(ReadExtensionPropertyValue, scripting::kMethodPrivate);
    SCRIPTING_METHOD(ClearExtensionProperties, scripting::kMethodPrivate);
    SCRIPTING_METHOD(AddExtension, scripting::kMethodPrivate);
}

SCRIPTING_CLASS(RazezAraruz::AudioSettings, "RazezAraruz", "AudioSettings", RazezAraruz::kAudioModuleFileName)
{
    using RazezAraruz::AudioSettings;
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeAbstract);
    scripting::StaticField<&RazezAraruz::AudioSettingsStatics::OnAudioConfigurationChanged>(
        builder, "OnAudioConfigurationChanged", scripting::kFieldPrivate);
    SCRIPTING_METHOD(add_OnAudioConfigurationChanged);
    SCRIPTING_METHOD(remove_OnAudioConfigurationChanged);
    SCRIPTING_METHOD(InvokeOnAudioConfigurationChanged, scripting::kMethodPrivate);
    SCRIPTING_METHOD(InvokeOnAudioManagerUpdate, scripting::kMethodPrivate);
    SCRIPTING_METHOD(InvokeOnAudioSourcePlay, scripting::kMethodPrivate);
    SCRIPTING_METHOD(GetSpatializerPluginName, scripting::kMethodPrivate);
    SCRIPTING_METHOD(GetAmbisonicDecoderPluginName, scripting::kMethodPrivate);
}

SCRIPTING_NESTED_CLASS(RazezAraruz::AudioConfigurationChangeHandler, RazezAraruz::AudioSettings,
                       "AudioConfigurationChangeHandler")
{
    builder.Flags(scripting::kTypeNestedPublic | scripting::kTypeSealed);
    SCRIPTING_METHOD(Invoke, scripting::kMethodPublic | scripting::kMethodVirtual);
}
