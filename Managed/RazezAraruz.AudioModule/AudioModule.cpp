// The audio module's classes (see AudioModule.h).

#include "Managed/RazezAraruz.AudioModule/AudioModule.h"
#include "Managed/RazezAraruz.AudioModule/AudioExtensions.h"
#include "Managed/RazezAraruz.AudioModule/AudioManagedNames.h"
#include "Managed/RazezAraruz.AudioModule/AudioModuleEvents.h"

#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StaticFields.h"

namespace RazezAraruz
{
namespace
{

// Typed view of the static storage of AudioSettings. Its one field is the head of the event's
// handler list, null while nobody listens, and is shared by the add, remove and invoke functions
// below.
struct AudioSettingsStatics
{
    AudioConfigurationChangeHandler* OnAudioConfigurationChanged;
};
AudioSettingsStatics* SettingsStatics()
{
    return scripting::StaticsOf<AudioSettings, AudioSettingsStatics>();
}
} // namespace

#define SCRIPTING_MEMBERS_DEFINE AudioSource
#include "Managed/RazezAraruz.AudioModule/AudioSource.members.inc"
// Goes through the overload with a delay of 0, so both forms end in the same internal call.
void AudioSource::Play()
{
    Play(0);
}
void AudioSource::Play(std::uint64_t delay)
{
    AudioSource::s_Play(this, delay);
}
bool AudioSource::get_spatialize()
{
    return get_spatializeInternal();
}

#define SCRIPTING_MEMBERS_DEFINE AudioConfigurationChangeHandler
#include "Managed/RazezAraruz.AudioModule/AudioConfigurationChangeHandler.members.inc"
void AudioConfigurationChangeHandler::Invoke(bool deviceWasChanged)
{
    // The runtime takes arguments as an array of pointers, and a value type goes in by address.
    // The parameter is a local copy that lives until DelegateInvoke returns, so the pointer stays
    // valid for each handler.
    void* arguments[] = {&deviceWasChanged};
    scripting::DelegateInvoke(this, arguments, 1, nullptr);
}

#define SCRIPTING_MEMBERS_DEFINE AudioSettings
#include "Managed/RazezAraruz.AudioModule/AudioSettings.members.inc"
// Passes the address of the slot and not its value, because Add may have to try again: if handlers
// A and B are added at once, the loser of the exchange finds the other's list in the slot and
// combines with that, so both stay.
void AudioSettings::add_OnAudioConfigurationChanged(AudioConfigurationChangeHandler* value)
{
    audioevents::Add(&SettingsStatics()->OnAudioConfigurationChanged, value);
}
void AudioSettings::remove_OnAudioConfigurationChanged(AudioConfigurationChangeHandler* value)
{
    audioevents::Remove(&SettingsStatics()->OnAudioConfigurationChanged, value);
}
// With no handler the slot is null and the call does nothing. The list read is the one that runs,
// even if the slot is replaced meanwhile.
void AudioSettings::InvokeOnAudioConfigurationChanged(bool deviceWasChanged)
{
    // Read once: a handler may change the field while it runs.
    if (AudioConfigurationChangeHandler* handler =
            scripting::InterlockedRead(&SettingsStatics()->OnAudioConfigurationChanged))
        handler->Invoke(deviceWasChanged);
}
scripting::String* AudioSettings::GetSpatializerPluginName()
{
    return AudioSettings::s_GetSpatializerPluginName();
}
scripting::String* AudioSettings::GetAmbisonicDecoderPluginName()
{
    return AudioSettings::s_GetAmbisonicDecoderPluginName();
}
#define SCRIPTING_MEMBERS_DEFINE AudioListener
#include "Managed/RazezAraruz.AudioModule/AudioListener.members.inc"
} // namespace RazezAraruz

using RazezAraruz::AudioClip;
using RazezAraruz::AudioConfigurationChangeHandler;
using RazezAraruz::AudioListener;
using RazezAraruz::AudioListenerExtension;
using RazezAraruz::AudioSettings;
using RazezAraruz::AudioSource;
using RazezAraruz::AudioSourceExtension;

// Names the image that the registrations below, and those in the module's other units, give
// through the same constant.
SCRIPTING_IMAGE(RazezAraruz::kAudioModuleFileName)

SCRIPTING_CLASS(RazezAraruz::AudioBehaviour, "RazezAraruz", "AudioBehaviour",
                RazezAraruz::kAudioModuleFileName)
{
}

SCRIPTING_CLASS(AudioSource, "RazezAraruz", "AudioSource", RazezAraruz::kAudioModuleFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.AudioModule/AudioSource.members.inc"
}

SCRIPTING_CLASS(RazezAraruz::AudioListener, "RazezAraruz", "AudioListener", RazezAraruz::kAudioModuleFileName)
{
    using RazezAraruz::AudioListener;
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.AudioModule/AudioListener.members.inc"
}

SCRIPTING_CLASS(RazezAraruz::AudioSettings, "RazezAraruz", "AudioSettings", RazezAraruz::kAudioModuleFileName)
{
    using RazezAraruz::AudioSettings;
    // Sealed and abstract together are how managed metadata marks a static class: it can be
    // neither derived from nor instantiated, which fits a type reached through static members.
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeAbstract);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.AudioModule/AudioSettings.members.inc"
}

// Registered under its declaring type where the others give a namespace and image, and so it needs
// the nested form of the visibility flag.
SCRIPTING_NESTED_CLASS(RazezAraruz::AudioConfigurationChangeHandler, RazezAraruz::AudioSettings,
                       "AudioConfigurationChangeHandler")
{
    builder.Flags(scripting::kTypeNestedPublic | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.AudioModule/AudioConfigurationChangeHandler.members.inc"
}
