#pragma once
// Audio extensions: script objects standing for a spatializer or ambisonic decoder plug-in on audio
// sources and the listener, attached from tables of definitions (which extension type serves which
// plug-in), handed the parameters scripts stored on their source or listener, told when their source
// plays and stops, and updated once per audio update while listed. No definition is registered in
// this engine, so nothing is ever attached and the update list stays empty unless a caller lists
// extensions itself.
//
// AudioSampleProvider is the managed handle of a native producer of sample frames: it forwards the
// native notifications to its two events and unlinks itself from the native provider when disposed.
//
// Virtual operations (ReadExtensionProperty, WriteExtensionProperty, Play, Stop, ExtensionUpdate)
// are reached through the runtime's virtual lookup, so script subclasses override them.
//
// Threads: the main thread.

#include <cstdint>

#include "Managed/RazezAraruz.AudioModule/AudioModule.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/Reflection.h"

namespace RazezAraruz
{
// Which type extends a plug-in: found by its assembly-qualified name on first use (and looked up
// again while not found).
struct AudioExtensionDefinition : scripting::Object
{
    SCRIPTING_OBJECT(AudioExtensionDefinition, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.AudioModule/AudioExtensionDefinition.members.inc"
};

struct AudioSpatializerExtensionDefinition : scripting::Object
{
    SCRIPTING_OBJECT(AudioSpatializerExtensionDefinition, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.AudioModule/AudioSpatializerExtensionDefinition.members.inc"
};

struct AudioAmbisonicExtensionDefinition : scripting::Object
{
    SCRIPTING_OBJECT(AudioAmbisonicExtensionDefinition, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.AudioModule/AudioAmbisonicExtensionDefinition.members.inc"
};

struct AudioSourceExtension : ScriptableObject
{
    SCRIPTING_OBJECT(AudioSourceExtension, ScriptableObject)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.AudioModule/AudioSourceExtension.members.inc"

    void CallWriteExtensionProperty(PropertyName propertyName, float propertyValue);
    void CallPlay();
    void CallStop();
    void CallExtensionUpdate();
};

struct AudioListenerExtension : ScriptableObject
{
    SCRIPTING_OBJECT(AudioListenerExtension, ScriptableObject)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.AudioModule/AudioListenerExtension.members.inc"

    void CallWriteExtensionProperty(PropertyName propertyName, float propertyValue);
    void CallExtensionUpdate();
};

struct AudioExtensionManager : scripting::Object
{
    SCRIPTING_OBJECT(AudioExtensionManager, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.AudioModule/AudioExtensionManager.members.inc"

    // The static state, for tests and tools.
    static scripting::Object* GetSourceExtensionsToUpdate(); // List<AudioSourceExtension>
    static std::int32_t GetNextStopIndex();
    static void SetNextStopIndex(std::int32_t index);
    static bool GetBuiltinDefinitionsRegistered();
};

namespace Experimental::Audio
{
struct AudioSampleProvider;

// AudioSampleProvider.SampleFramesHandler (provider, sampleFrameCount).
struct SampleFramesHandler : scripting::MulticastDelegate
{
    SCRIPTING_OBJECT(SampleFramesHandler, scripting::MulticastDelegate)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.AudioModule/SampleFramesHandler.members.inc"
};

// AudioSampleProvider.ConsumeSampleFramesNativeFunction (providerId, interleavedSampleFrames,
// sampleFrameCount) -> frames consumed; nothing here invokes it.
struct ConsumeSampleFramesNativeFunction : scripting::MulticastDelegate
{
    SCRIPTING_OBJECT(ConsumeSampleFramesNativeFunction, scripting::MulticastDelegate)
};

struct AudioSampleProvider : scripting::Object
{
    SCRIPTING_OBJECT(AudioSampleProvider, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.AudioModule/AudioSampleProvider.members.inc"
};
} // namespace Experimental::Audio
} // namespace RazezAraruz
