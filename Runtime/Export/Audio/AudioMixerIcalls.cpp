// Internal calls of RazezAraruz.Audio.AudioMixer. The receiver is checked first (engine-object form);
// a null name is an exposed parameter of none (false) and a snapshot of none (null). A snapshot's
// transition goes to the mixer it belongs to.

#include "Modules/Audio/Public/AudioMixer.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IcallRegistry.h"

namespace
{
AudioMixer& Self(ScriptingObjectPtr self)
{
    return EngineObjectReceiverOfClassOrThrow<AudioMixer>(self);
}

bool AudioMixer_SetFloat(ScriptingObjectPtr self, ScriptingStringPtr name, float value)
{
    AudioMixer& mixer = Self(self);
    if (name == nullptr)
        return false;
    MarshalledString text(name);
    return mixer.SetFloat(std::string(MarshalledStringGet(text).c_str()), value);
}

bool AudioMixer_GetFloat(ScriptingObjectPtr self, ScriptingStringPtr name, float* value)
{
    AudioMixer& mixer = Self(self);
    if (name == nullptr)
        return false;
    MarshalledString text(name);
    float found = 0.0f;
    if (!mixer.GetFloat(std::string(MarshalledStringGet(text).c_str()), found))
        return false;
    *value = found;
    return true;
}

ScriptingObjectPtr AudioMixer_FindSnapshot(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    AudioMixer& mixer = Self(self);
    if (name == nullptr)
        return nullptr;
    MarshalledString text(name);
    return ManagedObjectForNative(mixer.FindSnapshot(std::string(MarshalledStringGet(text).c_str())));
}

void AudioMixerSnapshot_TransitionTo(ScriptingObjectPtr self, float seconds)
{
    AudioMixerSnapshot& snapshot = EngineObjectReceiverOfClassOrThrow<AudioMixerSnapshot>(self);
    if (AudioMixer* mixer = snapshot.GetAudioMixer())
        mixer->TransitionToSnapshot(&snapshot, seconds);
}
} // namespace

#define SCRIPTING_MEMBERS_ENTRIES AudioMixer
#include "Managed/RazezAraruz.AudioModule/AudioMixer.members.inc"
#define SCRIPTING_MEMBERS_ENTRIES AudioMixerSnapshot
#include "Managed/RazezAraruz.AudioModule/AudioMixerSnapshot.members.inc"
