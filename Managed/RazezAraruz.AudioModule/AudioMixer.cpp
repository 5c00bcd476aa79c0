#include "Managed/RazezAraruz.AudioModule/AudioMixer.h"

#include "Managed/RazezAraruz.AudioModule/AudioModule.h"
#include "Runtime/Definitions/AudioMixerCalls.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/Registration.h"

namespace RazezAraruz::Audio
{
namespace
{
SCRIPTING_INTERNAL_CALL(g_SetFloat, icall::AudioMixer::SetFloat,
                        bool(AudioMixer*, scripting::String*, float));
SCRIPTING_INTERNAL_CALL(g_GetFloat, icall::AudioMixer::GetFloat,
                        bool(AudioMixer*, scripting::String*, float*));
} // namespace

bool AudioMixer::SetFloat(scripting::String* name, float value)
{
    return g_SetFloat(this, name, value);
}

bool AudioMixer::GetFloat(scripting::String* name, float& value)
{
    return g_GetFloat(this, name, &value);
}
} // namespace RazezAraruz::Audio

SCRIPTING_CLASS(RazezAraruz::Audio::AudioMixer, "RazezAraruz.Audio", "AudioMixer",
                RazezAraruz::kAudioModuleFileName)
{
    using RazezAraruz::Audio::AudioMixer;
    builder.Flags(scripting::kTypePublic);
    SCRIPTING_METHOD(SetFloat);
    SCRIPTING_METHOD(GetFloat);
}
