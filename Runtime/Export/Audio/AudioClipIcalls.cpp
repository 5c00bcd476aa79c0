// Internal calls of RazezAraruz.AudioClip. Every member checks its receiver first (engine-object
// form). Sample arrays are checked before any copy: a null array raises ArgumentNullException
// "data"; a clip without samples in memory logs an error naming the clip and answers false; an
// offset outside the clip's frames raises ArgumentException, and SetData of an empty array too.

#include "Modules/Audio/Limits/AudioClipLimits.h"
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioClipData.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace
{
AudioClip& Self(ScriptingObjectPtr self)
{
    return EngineObjectReceiverOfClassOrThrow<AudioClip>(self);
}

int32_t AudioClip_get_samples(ScriptingObjectPtr self)
{
    return Self(self).GetSampleCount();
}
int32_t AudioClip_get_channels(ScriptingObjectPtr self)
{
    return Self(self).GetChannelCount();
}
int32_t AudioClip_get_frequency(ScriptingObjectPtr self)
{
    return Self(self).GetFrequency();
}

// The float array's first element and length; raises for a null array or one of another element size.
float* SamplesOf(ScriptingArrayPtr data, size_t& length)
{
    if (data == nullptr)
        ThrowArgumentNullException("data");
    length = GetArrayLengthSafe(data);
    if (length != 0 && ManagedArrayElementSize(data) != sizeof(float))
        ThrowArgumentException("The sample array is not an array of floats.");
    return length == 0 ? nullptr : static_cast<float*>(ManagedArrayElementAddress4(data, 0));
}

// A clip without samples in memory: the error naming it, and false for the caller.
bool ReportNoData(const AudioClip& clip, const char* format)
{
    ErrorStringObject(clip.GetInstanceID(), format, clip.GetName());
    return false;
}

bool AudioClip_GetData(ScriptingObjectPtr self, ScriptingArrayPtr data, int32_t offsetSamples)
{
    AudioClip& clip = Self(self);
    size_t length = 0;
    float* samples = SamplesOf(data, length);
    if (clip.GetChannelCount() < 1)
        return ReportNoData(clip, kAudioClipGetDataNoDataError);
    if (offsetSamples < 0 || offsetSamples >= clip.GetSampleCount())
        ThrowArgumentException("AudioClip.GetData failed; the offset %d is outside the clip's %d samples.",
                               offsetSamples, clip.GetSampleCount());
    if (length == 0)
        return true;
    return GetClipData(clip, samples, static_cast<uint32_t>(length / size_t(clip.GetChannelCount())),
                       offsetSamples);
}

bool AudioClip_SetData(ScriptingObjectPtr self, ScriptingArrayPtr data, int32_t offsetSamples)
{
    AudioClip& clip = Self(self);
    size_t length = 0;
    const float* samples = SamplesOf(data, length);
    if (clip.GetChannelCount() < 1)
        return ReportNoData(clip, kAudioClipSetDataNoDataError);
    if (offsetSamples < 0 || offsetSamples >= clip.GetSampleCount())
        ThrowArgumentException("%s", kAudioClipSetDataBadOffset);
    if (length == 0)
        ThrowArgumentException("%s", kAudioClipSetDataBadData);
    return SetClipData(clip, samples, static_cast<uint32_t>(length / size_t(clip.GetChannelCount())),
                       offsetSamples);
}

float AudioClip_get_length(ScriptingObjectPtr self)
{
    return Self(self).GetLengthSeconds();
}
bool AudioClip_get_ambisonic(ScriptingObjectPtr self)
{
    return Self(self).IsAmbisonic();
}

// A new clip without samples, given to the scripting layer by its wrapper.
ScriptingObjectPtr AudioClip_Construct_Internal()
{
    Object* object = ProduceObjectFromType(AudioClip::GetClassRuntimeType(), AudioClip::GetClassRuntimeType(),
                                           0, kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
        ThrowManagedException(NewInvalidOperationException("%s", "An audio clip could not be made."));
    return ManagedObjectForNative(object);
}

void AudioClip_Init_Internal(ScriptingObjectPtr self, ScriptingStringPtr name, int32_t lengthSamples,
                             int32_t channels, int32_t frequency, bool stream)
{
    AudioClip& clip = Self(self);
    MarshalledString text(name);
    if (clip.CreateUserSound(lengthSamples, channels, frequency, stream,
                             text.CStrOrNull() != nullptr ? text.CStrOrNull() : "") !=
        AudioClipDataResult::kDone)
        ThrowArgumentException(
            "An audio clip of %d samples of %d channels is more than the %lld values a clip holds.",
            lengthSamples, channels, static_cast<long long>(kMaxAudioClipSampleValues));
}
} // namespace

#define SCRIPTING_MEMBERS_ENTRIES AudioClip
#include "Managed/RazezAraruz.AudioModule/AudioClip.members.inc"
