// Internal calls of the audio extensions: the extension properties of RazezAraruz.AudioSource and
// RazezAraruz.AudioListener (no entries until the sound kit loads plug-ins: the count is 0, an index
// raises ArgumentException, clearing does nothing), the active listener, and the sample provider's
// link. Instance members check their receiver first (engine-object form).

#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioSampleProviders.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/Definitions/AudioCalls.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace
{
// A PropertyName as scripts pass it: its identifier.
struct PropertyNameRecord
{
    int32_t id;
};

// The stored extension properties of a source or listener: none yet.
constexpr int32_t kExtensionPropertyCount = 0;

[[noreturn]] void RaiseIndex(int32_t index)
{
    ThrowArgumentException("The extension property index %d is outside the %d stored properties.", index,
                           kExtensionPropertyCount);
}

template <class T>
int32_t NumExtensionProperties(ScriptingObjectPtr self)
{
    EngineObjectReceiverOfClassOrThrow<T>(self);
    return kExtensionPropertyCount;
}
template <class T>
void ReadName(ScriptingObjectPtr self, int32_t index, PropertyNameRecord* /*propertyName*/)
{
    EngineObjectReceiverOfClassOrThrow<T>(self);
    RaiseIndex(index);
}
template <class T>
float ReadValue(ScriptingObjectPtr self, int32_t index)
{
    EngineObjectReceiverOfClassOrThrow<T>(self);
    RaiseIndex(index);
}
template <class T>
void ClearProperties(ScriptingObjectPtr self, PropertyNameRecord* /*extensionName*/)
{
    EngineObjectReceiverOfClassOrThrow<T>(self);
}

ScriptingObjectPtr AudioExtensionManager_GetAudioListener()
{
    return ManagedObjectForNative(GetActiveAudioListener());
}

void AudioSampleProvider_InternalSetScriptingPtr(uint32_t providerId, ScriptingObjectPtr provider)
{
    AudioSampleProviderSetManaged(providerId, provider);
}
} // namespace

namespace src = icall::AudioSource;
namespace lst = icall::AudioListener;
ICALL_LIST(AudioExtensionIcalls,
           ICALL_ENTRY_FOR(src::GetNumExtensionProperties, NumExtensionProperties<AudioSource>),
           ICALL_ENTRY_FOR(src::ReadExtensionName, ReadName<AudioSource>),
           ICALL_ENTRY_FOR(src::ReadExtensionPropertyName, ReadName<AudioSource>),
           ICALL_ENTRY_FOR(src::ReadExtensionPropertyValue, ReadValue<AudioSource>),
           ICALL_ENTRY_FOR(src::ClearExtensionProperties, ClearProperties<AudioSource>),
           ICALL_ENTRY_FOR(lst::GetNumExtensionProperties, NumExtensionProperties<AudioListener>),
           ICALL_ENTRY_FOR(lst::ReadExtensionName, ReadName<AudioListener>),
           ICALL_ENTRY_FOR(lst::ReadExtensionPropertyName, ReadName<AudioListener>),
           ICALL_ENTRY_FOR(lst::ReadExtensionPropertyValue, ReadValue<AudioListener>),
           ICALL_ENTRY_FOR(lst::ClearExtensionProperties, ClearProperties<AudioListener>),
           ICALL_ENTRY_FOR(icall::AudioSampleProvider::InternalSetScriptingPtr,
                           AudioSampleProvider_InternalSetScriptingPtr));

#define SCRIPTING_MEMBERS_ENTRIES AudioExtensionManager
#include "Managed/RazezAraruz.AudioModule/AudioExtensionManager.members.inc"
