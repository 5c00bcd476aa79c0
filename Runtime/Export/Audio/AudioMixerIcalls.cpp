// Internal calls of RazezAraruz.Audio.AudioMixer. The receiver is checked first (engine-object form);
// a null name is an exposed parameter of none (false).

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
} // namespace

#define SCRIPTING_MEMBERS_ENTRIES AudioMixer
#include "Managed/RazezAraruz.AudioModule/AudioMixer.members.inc"
