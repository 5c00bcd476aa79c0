// RazezAraruz.AudioClip (see AudioModule.h): its members over the audio module's internal calls.

#include "Managed/RazezAraruz.AudioModule/AudioManagedNames.h"
#include "Managed/RazezAraruz.AudioModule/AudioModule.h"
#include "Managed/RazezAraruz.AudioModule/AudioModuleEvents.h"

#include "Modules/Audio/Limits/AudioClipLimits.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace RazezAraruz
{
namespace
{
// Marked as not returning, so the checks in Create can stand as plain statements with no return
// after them.
[[noreturn]] void RaiseArgument(const char* message)
{
    scripting::Raise(scripting::ExceptionNewArgument(message, nullptr));
}
} // namespace

#define SCRIPTING_MEMBERS_DEFINE PCMReaderCallback
#include "Managed/RazezAraruz.AudioModule/PCMReaderCallback.members.inc"
void PCMReaderCallback::Invoke(scripting::Array* data)
{
    // An array is already a reference, so the pointer itself is the argument, unlike the position
    // below, which goes in by address. Handlers therefore write into the caller's own array.
    void* arguments[] = {data};
    scripting::DelegateInvoke(this, arguments, 1, nullptr);
}

#define SCRIPTING_MEMBERS_DEFINE PCMSetPositionCallback
#include "Managed/RazezAraruz.AudioModule/PCMSetPositionCallback.members.inc"
void PCMSetPositionCallback::Invoke(std::int32_t position)
{
    // A value type, passed as the address of the local copy, which outlives the call.
    void* arguments[] = {&position};
    scripting::DelegateInvoke(this, arguments, 1, nullptr);
}

float AudioClip::get_length()
{
    return s_get_length(this);
}
bool AudioClip::get_ambisonic()
{
    return s_get_ambisonic(this);
}

// Counts frames and not single values: a clip of 48000 samples and 2 channels holds 96000 floats.
std::int32_t AudioClip::get_samples()
{
    return s_get_samples(this);
}
std::int32_t AudioClip::get_channels()
{
    return s_get_channels(this);
}
std::int32_t AudioClip::get_frequency()
{
    return s_get_frequency(this);
}
// The array arrives untyped and is viewed as floats for the internal call. The offset is in
// frames, so with 2 channels an offset of 100 starts at value 200 of the clip, while the array is
// used from its start.
bool AudioClip::GetData(scripting::Array* data, std::int32_t offsetSamples)
{
    return s_GetData(this, scripting::AsArrayOf<float>(data), offsetSamples);
}
bool AudioClip::SetData(scripting::Array* data, std::int32_t offsetSamples)
{
    return s_SetData(this, scripting::AsArrayOf<float>(data), offsetSamples);
}

AudioClip* AudioClip::Create(scripting::String* name, std::int32_t lengthSamples, std::int32_t channels,
                             std::int32_t frequency, bool stream)
{
    return Create(name, lengthSamples, channels, frequency, stream, nullptr, nullptr);
}

// Checks everything first, then constructs, attaches the callbacks and initialises. The size
// product is taken in 64 bits, since 65536 frames of 65536 channels would wrap to 0 in 32 bits and
// pass. By the limit in the message, 33554432 frames of 2 channels are still accepted and one
// frame more is refused.
AudioClip* AudioClip::Create(scripting::String* name, std::int32_t lengthSamples, std::int32_t channels,
                             std::int32_t frequency, bool stream, PCMReaderCallback* pcmreadercallback,
                             PCMSetPositionCallback* pcmsetpositioncallback)
{
    // Tested before the numbers, so a null name with a length of 0 raises the null reference and
    // not the length's message.
    if (name == nullptr)
        scripting::RaiseNullReference();
    if (lengthSamples <= 0)
        RaiseArgument("Length of created clip must be larger than 0.");
    if (channels <= 0)
        RaiseArgument("Number of channels in created clip must be greater than 0.");
    if (frequency <= 0)
        RaiseArgument("Frequency in created clip must be greater than 0.");
    // Checked before the clip exists, so a refused clip leaves nothing behind.
    if (std::int64_t(lengthSamples) * std::int64_t(channels) > kMaxAudioClipSampleValues)
        RaiseArgument("A created clip holds at most 67108864 sample values (samples times channels).");
    AudioClip* clip = Construct_Internal();
    // Attached before Init_Internal, so that a read or seek asked for during initialisation finds
    // its callback; with an empty slot the two Invoke functions would do nothing.
    if (pcmreadercallback != nullptr)
        clip->add_m_PCMReaderCallback(pcmreadercallback);
    if (pcmsetpositioncallback != nullptr)
        clip->add_m_PCMSetPositionCallback(pcmsetpositioncallback);
    clip->Init_Internal(name, lengthSamples, channels, frequency, stream);
    return clip;
}

// The slot is a field of this clip, so callbacks of one clip are not heard by another.
void AudioClip::add_m_PCMReaderCallback(PCMReaderCallback* value)
{
    audioevents::Add(&m_PCMReaderCallback, value);
}
void AudioClip::remove_m_PCMReaderCallback(PCMReaderCallback* value)
{
    audioevents::Remove(&m_PCMReaderCallback, value);
}
void AudioClip::add_m_PCMSetPositionCallback(PCMSetPositionCallback* value)
{
    audioevents::Add(&m_PCMSetPositionCallback, value);
}
void AudioClip::remove_m_PCMSetPositionCallback(PCMSetPositionCallback* value)
{
    audioevents::Remove(&m_PCMSetPositionCallback, value);
}

// The slot is read once into a local: a remove on another thread between the test and the call can
// then not turn the pointer null. Without a callback the array is left as it came.
void AudioClip::InvokePCMReaderCallback_Internal(scripting::Array* data)
{
    if (PCMReaderCallback* callback = scripting::InterlockedRead(&m_PCMReaderCallback))
        callback->Invoke(data);
}
// Same single read as for the reader; without a callback the new position is simply not reported.
void AudioClip::InvokePCMSetPositionCallback_Internal(std::int32_t position)
{
    if (PCMSetPositionCallback* callback = scripting::InterlockedRead(&m_PCMSetPositionCallback))
        callback->Invoke(position);
}

AudioClip* AudioClip::Construct_Internal()
{
    return s_Construct_Internal();
}
// Forwards without checking, as the ranges were tested in Create before the clip was constructed.
void AudioClip::Init_Internal(scripting::String* name, std::int32_t lengthSamples, std::int32_t channels,
                              std::int32_t frequency, bool stream)
{
    s_Init_Internal(this, name, lengthSamples, channels, frequency, stream);
}
#define SCRIPTING_MEMBERS_DEFINE AudioClip
#include "Managed/RazezAraruz.AudioModule/AudioClip.members.inc"
} // namespace RazezAraruz

using RazezAraruz::AudioClip;
using RazezAraruz::PCMReaderCallback;
using RazezAraruz::PCMSetPositionCallback;

SCRIPTING_CLASS(AudioClip, "RazezAraruz", "AudioClip", RazezAraruz::kAudioModuleFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.AudioModule/AudioClip.members.inc"
}

// The C++ struct stands beside AudioClip in the namespace, but the managed type is nested in it,
// hence the declaring type here and the nested visibility flag.
SCRIPTING_NESTED_CLASS(RazezAraruz::PCMReaderCallback, AudioClip, "PCMReaderCallback")
{
    builder.Flags(scripting::kTypeNestedPublic | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.AudioModule/PCMReaderCallback.members.inc"
}

SCRIPTING_NESTED_CLASS(RazezAraruz::PCMSetPositionCallback, AudioClip, "PCMSetPositionCallback")
{
    builder.Flags(scripting::kTypeNestedPublic | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.AudioModule/PCMSetPositionCallback.members.inc"
}
