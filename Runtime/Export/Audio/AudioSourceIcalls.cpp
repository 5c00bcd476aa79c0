// Internal calls of RazezAraruz.AudioSource. Every member checks its receiver first (engine-object
// form; a receiver whose object is not an audio source is refused the same way). A clip argument that
// is null or destroyed clears the clip.

#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Export/Audio/AudioExtensionProperties.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace
{
using audioextensions::ClearProperties;
using audioextensions::NumExtensionProperties;
using audioextensions::ReadExtensionName;
using audioextensions::ReadPropertyName;
using audioextensions::ReadValue;

AudioSource& Self(ScriptingObjectPtr self)
{
    return EngineObjectReceiverOfClassOrThrow<AudioSource>(self);
}

float AudioSource_get_volume(ScriptingObjectPtr self)
{
    return Self(self).GetVolume();
}
void AudioSource_set_volume(ScriptingObjectPtr self, float value)
{
    Self(self).SetVolume(value);
}
ScriptingObjectPtr AudioSource_get_clip(ScriptingObjectPtr self)
{
    return ManagedObjectForNative(Self(self).GetAudioClip());
}
void AudioSource_set_clip(ScriptingObjectPtr self, ScriptingObjectPtr clip)
{
    AudioSource& source = Self(self);
    Object* native = NativePtrFromManagedObject(clip);
    source.SetAudioClip(static_cast<AudioClip*>(CheckObjectClass(native, AudioClip::GetClassRuntimeType())));
}
// The deprecation warning comes before the receiver check, naming the source when there is one.
void AudioSource_Play(ScriptingObjectPtr self, uint64_t delay)
{
    if (delay != 0)
    {
        Object* native = NativePtrFromManagedObject(self);
        LogStringWithMode(kLogModeWarning, __LINE__, native != nullptr ? native->GetInstanceID() : 0, "%s",
                          kDelayedPlayWarning);
    }
    Self(self).PlayAt(double(delay) * (-1.0 / kAudioSourceDelaySampleRate));
}
void AudioSource_Stop(ScriptingObjectPtr self)
{
    Self(self).Stop();
}
bool AudioSource_get_isPlaying(ScriptingObjectPtr self)
{
    return Self(self).IsPlaying();
}
bool AudioSource_get_loop(ScriptingObjectPtr self)
{
    return Self(self).GetLoop();
}
void AudioSource_set_loop(ScriptingObjectPtr self, bool value)
{
    Self(self).SetLoop(value);
}
bool AudioSource_get_spatializeInternal(ScriptingObjectPtr self)
{
    return Self(self).GetStoredValues().spatialize;
}

// The audio manager's spatializer and ambisonic-decoder plug-in names ("" without a manager or a
// plug-in).
ScriptingStringPtr ManagedName(const core::string& name)
{
    return NewManagedStringWithLength(name.c_str(), int(name.size()));
}
ScriptingStringPtr AudioSettings_GetSpatializerPluginName()
{
    AudioManager* manager = GetAudioManagerPtr();
    return ManagedName(manager != nullptr ? manager->GetSpatializerName() : core::string());
}
ScriptingStringPtr AudioSettings_GetAmbisonicDecoderPluginName()
{
    AudioManager* manager = GetAudioManagerPtr();
    return ManagedName(manager != nullptr ? manager->GetAmbisonicDecoderName(kAmbisonicDecoderPluginKind)
                                          : core::string());
}
} // namespace

#define SCRIPTING_MEMBERS_ENTRIES AudioSettings
#include "Managed/RazezAraruz.AudioModule/AudioSettings.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES AudioSource
#include "Managed/RazezAraruz.AudioModule/AudioSource.members.inc"
