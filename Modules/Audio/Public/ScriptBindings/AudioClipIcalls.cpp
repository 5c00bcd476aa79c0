// Internal calls of RazezAraruz.AudioClip. Every member checks its receiver first (engine-object
// form). Sample arrays are checked before the clip is touched: a null array raises
// ArgumentNullException "data", an offset outside the clip's frames ArgumentException, and a clip
// without samples in memory InvalidOperationException.

#include "Modules/Audio/Public/AudioClip.h"
#include "Runtime/Definitions/AudioClipCalls.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace
{
// Resolves the script object to its native clip. Each member that takes a receiver calls this
// before it looks at its other arguments, so a bad receiver is raised ahead of a bad array.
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
    // This test has to come before the length is read, so that a null array is raised as a missing
    // argument and not treated as an empty one.
    if (data == nullptr)
        ThrowArgumentNullException("data");
    length = GetArrayLengthSafe(data);
    // An empty array skips the element size check and yields a null pointer with length 0. No
    // element address is asked for, because element 0 does not exist.
    if (length != 0 && ManagedArrayElementSize(data) != sizeof(float))
        ThrowArgumentException("The sample array is not an array of floats.");
    return length == 0 ? nullptr : static_cast<float*>(ManagedArrayElementAddress(data, 0, sizeof(float)));
}

// Turns the clip's result code into a managed exception; kDone is the one listed result that
// returns. The other cases have no break, so each relies on its throw not coming back.
void RaiseFor(AudioClipDataResult result, const AudioClip& clip, int32_t offset)
{
    switch (result)
    {
        case AudioClipDataResult::kDone:
            return;
        case AudioClipDataResult::kBadOffset:
            ThrowArgumentException("The offset %d is outside the clip's %d samples.", offset,
                                   clip.GetSampleCount());
        case AudioClipDataResult::kNoSampleData:
            ThrowManagedException(
                NewInvalidOperationException("The audio clip '%s' holds no sample data.", clip.GetName()));
        case AudioClipDataResult::kBadLength:
            ThrowArgumentException("The audio clip's length is not valid.");
    }
}

// Fills the script's own array in place, since SamplesOf returns the address of its first element.
// Failures leave through RaiseFor, so the return value is true whenever the call returns.
bool AudioClip_GetData(ScriptingObjectPtr self, ScriptingArrayPtr data, int32_t offsetSamples)
{
    AudioClip& clip = Self(self);
    size_t length = 0;
    // Kept as its own statement because it also writes length. Inside the argument list of
    // GetData, length could be read before it was set.
    float* samples = SamplesOf(data, length);
    RaiseFor(clip.GetData(samples, length, offsetSamples), clip, offsetSamples);
    return true;
}

bool AudioClip_SetData(ScriptingObjectPtr self, ScriptingArrayPtr data, int32_t offsetSamples)
{
    AudioClip& clip = Self(self);
    size_t length = 0;
    const float* samples = SamplesOf(data, length);
    RaiseFor(clip.SetData(samples, length, offsetSamples), clip, offsetSamples);
    return true;
}

// A new clip without samples, given to the scripting layer by its wrapper.
ScriptingObjectPtr AudioClip_Construct_Internal()
{
    Object* object = ProduceObjectFromType(AudioClip::GetClassRuntimeType(), AudioClip::GetClassRuntimeType(),
                                           0, kMemBaseObject, kCreateObjectDefault);
    // Checked before the wrapper is requested, so a failed creation reaches the script as an
    // exception and not as a null object.
    if (object == nullptr)
        ThrowManagedException(NewInvalidOperationException("%s", "An audio clip could not be made."));
    return ManagedObjectForNative(object);
}

void AudioClip_CreateUserSound(ScriptingObjectPtr self, ScriptingStringPtr name, int32_t lengthSamples,
                               int32_t channels, int32_t frequency, bool stream)
{
    AudioClip& clip = Self(self);
    // Any result but kDone raises the same size message. The throw comes before the name is set,
    // so a refused clip keeps the name it had.
    if (clip.CreateUserSound(lengthSamples, channels, frequency, stream) != AudioClipDataResult::kDone)
        ThrowArgumentException(
            "An audio clip of %d samples of %d channels is more than the %lld values a clip holds.",
            lengthSamples, channels, static_cast<long long>(kMaxAudioClipSampleValues));
    MarshalledString text(name);
    // A null script string names the clip with an empty string, as SetName is not handed a null
    // pointer here.
    clip.SetName(text.CStrOrNull() != nullptr ? text.CStrOrNull() : "");
}
} // namespace

// Ties each script-side name to its function above. Those functions sit in an unnamed namespace,
// so this list is what makes them reachable from outside.
ICALL_LIST(AudioClipIcalls, ICALL_ENTRY_FOR(icall::AudioClip::get_samples, AudioClip_get_samples),
           ICALL_ENTRY_FOR(icall::AudioClip::get_channels, AudioClip_get_channels),
           ICALL_ENTRY_FOR(icall::AudioClip::get_frequency, AudioClip_get_frequency),
           ICALL_ENTRY_FOR(icall::AudioClip::GetData, AudioClip_GetData),
           ICALL_ENTRY_FOR(icall::AudioClip::SetData, AudioClip_SetData),
           ICALL_ENTRY_FOR(icall::AudioClip::Construct_Internal, AudioClip_Construct_Internal),
           ICALL_ENTRY_FOR(icall::AudioClip::CreateUserSound, AudioClip_CreateUserSound));
