#pragma once
// The managed audio module, "RazezAraruz.AudioModule.dll": the class record of AudioClip (so game
// fields of that type resolve) and AudioSource, the scripting face of the engine's audio source,
// whose members are internal calls (the slot rows of their tables). Play always starts at once
// (a delay of 0).
//
// Linking: like the core module, an OBJECT library whose classes register from static initialisers
// (link the area's closure, `ManagedAudioModule`).
//
// Threads: the main thread (script code).

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
inline constexpr const char* kAudioModuleFileName = "RazezAraruz.AudioModule.dll";

struct AudioClip;
struct AudioSourceExtension;
struct AudioListenerExtension;

// AudioClip.PCMReaderCallback (data): fills the float array in place with interleaved samples.
struct PCMReaderCallback : scripting::MulticastDelegate
{
    SCRIPTING_OBJECT(PCMReaderCallback, scripting::MulticastDelegate)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.AudioModule/PCMReaderCallback.members.inc"
};

// AudioClip.PCMSetPositionCallback (position): the clip's read position moved to a frame.
struct PCMSetPositionCallback : scripting::MulticastDelegate
{
    SCRIPTING_OBJECT(PCMSetPositionCallback, scripting::MulticastDelegate)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.AudioModule/PCMSetPositionCallback.members.inc"
};

// A sound asset (AudioModuleClip.cpp). A clip made by Create holds its samples in memory: `samples`
// frames of `channels` interleaved floats at `frequency` Hz, copied out and in by GetData and
// SetData from a frame offset on (whole frames, stopping at the clip's end). Create raises
// NullReferenceException for a null name, then ArgumentException for a length, a channel count and
// a frequency that is not positive (checked in that order), or more values than a clip holds.
// GetData and SetData raise ArgumentNullException "data" for a null array; a clip without samples
// logs an error naming it and answers false; an offset outside the clip raises ArgumentException,
// and SetData of an empty array too.
//
// The two callbacks are multicast delegate fields whose add and remove are lock-free
// (compare-and-exchange loops), since the sound kit calls the reader and the seek on its own threads.
struct AudioClip : Object
{
    SCRIPTING_OBJECT(AudioClip, Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.AudioModule/AudioClip.members.inc"

    bool GetData(scripting::Array* data, std::int32_t offsetSamples); // float[]
    bool SetData(scripting::Array* data, std::int32_t offsetSamples); // float[]
    static AudioClip* Create(scripting::String* name, std::int32_t lengthSamples, std::int32_t channels,
                             std::int32_t frequency, bool stream);
    static AudioClip* Create(scripting::String* name, std::int32_t lengthSamples, std::int32_t channels,
                             std::int32_t frequency, bool stream, PCMReaderCallback* pcmreadercallback,
                             PCMSetPositionCallback* pcmsetpositioncallback);

    void add_m_PCMReaderCallback(PCMReaderCallback* value);
    void remove_m_PCMReaderCallback(PCMReaderCallback* value);
    void add_m_PCMSetPositionCallback(PCMSetPositionCallback* value);
    void remove_m_PCMSetPositionCallback(PCMSetPositionCallback* value);

    // Called by the engine by name (the sound kit's reader and seek): each runs its callback when set.
    void InvokePCMReaderCallback_Internal(scripting::Array* data);
    void InvokePCMSetPositionCallback_Internal(std::int32_t position);

    // The engine's steps of Create, private to managed callers: a clip without samples, then its
    // buffer and name.
    static AudioClip* Construct_Internal();
    void Init_Internal(scripting::String* name, std::int32_t lengthSamples, std::int32_t channels,
                       std::int32_t frequency, bool stream);
};

// The base of the audio components.
struct AudioBehaviour : Behaviour
{
    SCRIPTING_OBJECT(AudioBehaviour, Behaviour)
};

struct AudioSource : AudioBehaviour
{
    SCRIPTING_OBJECT(AudioSource, AudioBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.AudioModule/AudioSource.members.inc"
};

// The component that hears the scene; its extension properties like the source's.
struct AudioListener : AudioBehaviour
{
    SCRIPTING_OBJECT(AudioListener, AudioBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.AudioModule/AudioListener.members.inc"
};

// AudioSettings.AudioConfigurationChangeHandler (deviceWasChanged).
struct AudioConfigurationChangeHandler : scripting::MulticastDelegate
{
    SCRIPTING_OBJECT(AudioConfigurationChangeHandler, scripting::MulticastDelegate)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.AudioModule/AudioConfigurationChangeHandler.members.inc"
};

// The audio manager's script side: the configuration-change event, the calls the engine makes by name
// (when the output configuration changed, once per audio update and when a source starts), and the
// names of the configured plug-ins ("" while none is configured).
struct AudioSettings : scripting::Object
{
    SCRIPTING_OBJECT(AudioSettings, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.AudioModule/AudioSettings.members.inc"
};
} // namespace RazezAraruz
