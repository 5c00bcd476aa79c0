// Internal calls of the audio extensions: the extension properties of RazezAraruz.AudioSource and
// RazezAraruz.AudioListener (no entries until the sound kit loads plug-ins: the count is 0, an index
// raises ArgumentException, clearing does nothing), the active listener, and the sample provider's
// link. Instance members check their receiver first (engine-object form).

#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioSampleProviders.h"
#include "Runtime/Export/Audio/AudioExtensionProperties.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace
{
using audioextensions::ClearProperties;
using audioextensions::NumExtensionProperties;
using audioextensions::ReadExtensionName;
using audioextensions::ReadPropertyName;
using audioextensions::ReadValue;

ScriptingObjectPtr AudioExtensionManager_GetAudioListener()
{
    return ManagedObjectForNative(GetActiveAudioListener());
}

void AudioSampleProvider_InternalSetScriptingPtr(uint32_t providerId, ScriptingObjectPtr provider)
{
    AudioSampleProviderSetManaged(providerId, provider);
}
} // namespace

#define SCRIPTING_MEMBERS_ENTRIES AudioSampleProvider
#include "Managed/RazezAraruz.AudioModule/AudioSampleProvider.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES AudioListener
#include "Managed/RazezAraruz.AudioModule/AudioListener.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES AudioExtensionManager
#include "Managed/RazezAraruz.AudioModule/AudioExtensionManager.members.inc"
