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
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
inline constexpr const char* kAudioModuleFileName = "RazezAraruz.AudioModule.dll";

struct AudioClip : Object
{
    SCRIPTING_OBJECT(AudioClip, Object)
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
    // Whether the clip starts again when it ends.
    bool get_loop();
    void set_loop(bool value);

    // The engine's form, private to managed callers: a delay in sample frames at 44100 Hz.
    void Play(std::uint64_t delay);
};
} // namespace RazezAraruz
