#pragma once
// The managed audio module, "RazezAraruz.AudioModule.dll": the class record of AudioClip (so game
// fields of that type resolve) and AudioSource, the scripting face of the engine's audio source,
// whose members are internal calls (Runtime/Definitions/AudioCalls.h). Play always starts at once
// (a delay of 0).
//
// Linking: like the core module, an OBJECT library whose classes register from static initialisers
// (link the area's closure, `ManagedAudioModule`).
//
// Threads: the main thread (script code).

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
inline constexpr const char* kAudioModuleFileName = "RazezAraruz.AudioModule.dll";

// A sound asset (AudioModuleClip.cpp). A clip made by Create holds its samples in memory: `samples`
// frames of `channels` interleaved floats at `frequency` Hz, copied out and in by GetData and
// SetData from a frame offset on (the copy stops at the clip's end). Create raises
// NullReferenceException for a null name and ArgumentException for a length, channel count or
// frequency that is not positive, or more values than a clip holds; GetData and SetData raise
// ArgumentNullException "data" for a null array and ArgumentException for an offset outside the
// clip.
struct AudioClip : Object
{
    SCRIPTING_OBJECT(AudioClip, Object)

    std::int32_t get_samples();
    std::int32_t get_channels();
    std::int32_t get_frequency();
    bool GetData(scripting::Array* data, std::int32_t offsetSamples); // float[]
    bool SetData(scripting::Array* data, std::int32_t offsetSamples); // float[]
    static AudioClip* Create(scripting::String* name, std::int32_t lengthSamples, std::int32_t channels,
                             std::int32_t frequency, bool stream);

    // The engine's steps of Create, private to managed callers: a clip without samples, then its
    // buffer and name.
    static AudioClip* Construct_Internal();
    void CreateUserSound(scripting::String* name, std::int32_t lengthSamples, std::int32_t channels,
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

    // 1 is full volume.
    float get_volume();
    void set_volume(float value);
    // Null when the source has none.
    AudioClip* get_clip();
    void set_clip(AudioClip* value);
    // Starts the clip from its beginning without delay.
    void Play();
    void Stop();
    bool get_isPlaying();

    // The engine's form, private to managed callers: a delay in sample frames at 44100 Hz.
    void Play(std::uint64_t delay);
};
} // namespace RazezAraruz
