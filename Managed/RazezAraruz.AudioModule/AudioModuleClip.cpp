// RazezAraruz.AudioClip (see AudioModule.h): its members over the audio module's internal calls.

#include "Managed/RazezAraruz.AudioModule/AudioModule.h"

#include "Runtime/Definitions/AudioClipCalls.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/Registration.h"

namespace RazezAraruz
{
namespace
{
SCRIPTING_INTERNAL_CALL(g_GetSamples, icall::AudioClip::get_samples, std::int32_t(AudioClip*));
SCRIPTING_INTERNAL_CALL(g_GetChannels, icall::AudioClip::get_channels, std::int32_t(AudioClip*));
SCRIPTING_INTERNAL_CALL(g_GetFrequency, icall::AudioClip::get_frequency, std::int32_t(AudioClip*));
SCRIPTING_INTERNAL_CALL(g_GetData, icall::AudioClip::GetData,
                        bool(AudioClip*, scripting::Array*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_SetData, icall::AudioClip::SetData,
                        bool(AudioClip*, scripting::Array*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_ConstructInternal, icall::AudioClip::Construct_Internal, AudioClip*());
SCRIPTING_INTERNAL_CALL(g_CreateUserSound, icall::AudioClip::CreateUserSound,
                        void(AudioClip*, scripting::String*, std::int32_t, std::int32_t, std::int32_t, bool));

[[noreturn]] void RaiseArgument(const char* message)
{
    scripting::Raise(scripting::ExceptionNewArgument(message, nullptr));
}
} // namespace

std::int32_t AudioClip::get_samples()
{
    return g_GetSamples(this);
}
std::int32_t AudioClip::get_channels()
{
    return g_GetChannels(this);
}
std::int32_t AudioClip::get_frequency()
{
    return g_GetFrequency(this);
}
bool AudioClip::GetData(scripting::Array* data, std::int32_t offsetSamples)
{
    return g_GetData(this, data, offsetSamples);
}
bool AudioClip::SetData(scripting::Array* data, std::int32_t offsetSamples)
{
    return g_SetData(this, data, offsetSamples);
}

AudioClip* AudioClip::Create(scripting::String* name, std::int32_t lengthSamples, std::int32_t channels,
                             std::int32_t frequency, bool stream)
{
    if (name == nullptr)
        scripting::RaiseNullReference();
    if (channels <= 0)
        RaiseArgument("Number of channels in created clip must be greater than 0.");
    if (lengthSamples <= 0)
        RaiseArgument("Length of created clip must be larger than 0.");
    if (frequency <= 0)
        RaiseArgument("Frequency in created clip must be greater than 0.");
    // Checked before the clip exists, so a refused clip leaves nothing behind.
    if (std::int64_t(lengthSamples) * std::int64_t(channels) > kMaxAudioClipSampleValues)
        RaiseArgument("A created clip holds at most 67108864 sample values (samples times channels).");
    AudioClip* clip = Construct_Internal();
    clip->CreateUserSound(name, lengthSamples, channels, frequency, stream);
    return clip;
}

AudioClip* AudioClip::Construct_Internal()
{
    return g_ConstructInternal();
}
void AudioClip::CreateUserSound(scripting::String* name, std::int32_t lengthSamples, std::int32_t channels,
                                std::int32_t frequency, bool stream)
{
    g_CreateUserSound(this, name, lengthSamples, channels, frequency, stream);
}
} // namespace RazezAraruz

using RazezAraruz::AudioClip;

SCRIPTING_CLASS(AudioClip, "RazezAraruz", "AudioClip", RazezAraruz::kAudioModuleFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
    SCRIPTING_METHOD(get_samples);
    SCRIPTING_METHOD(get_channels);
    SCRIPTING_METHOD(get_frequency);
    SCRIPTING_METHOD(GetData);
    SCRIPTING_METHOD(SetData);
    SCRIPTING_METHOD(Create);
    SCRIPTING_METHOD(Construct_Internal, scripting::kMethodPrivate);
    SCRIPTING_METHOD(CreateUserSound, scripting::kMethodPrivate);
}
