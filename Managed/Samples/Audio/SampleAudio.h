#pragma once
// The audio samples of "Samples.dll", played by the audio sample scene (Tools/Audio/sample.json)
// through the managed audio module only, as scripts would:
//   Samples.ToneReader (a MonoBehaviour): at Start makes a clip of `seconds` of a `frequency` Hz sine
//     at `sampleRate` Hz from its own PCM reader (OnAudioRead, from the reader's position on) and
//     plays it looping on its object's audio source. Serialized: frequency, seconds, sampleRate.
//   Samples.Crusher (a MonoBehaviour): filters its object's audio source (OnAudioFilterRead): every
//     sample is held for `hold` frames and quantized to `bits` bits. Serialized: bits (1 to 16),
//     hold (1 to 64). Runs on the kit's mixer thread and touches only its own state.
//   Samples.MixerDriver (a MonoBehaviour): sets the mixer's exposed `parameter` to `value` (dB) once
//     Time.time reaches `valueAt`, and moves the mixer to its snapshot named `snapshot` over
//     `transition` seconds once Time.time reaches `snapshotAt`, logging each. Serialized: mixer,
//     parameter, value, valueAt, snapshot, snapshotAt, transition.
//   Samples.PlayableTone (a MonoBehaviour): at Start builds a graph of two clip playables of `clip`
//     (the second at speed `secondSpeed`) into a two-input mixer playable (weights 0.7 and 0.3) with
//     the first held back by `startDelay` seconds, sent to its object's audio source by an audio
//     output, and plays it; OnDestroy destroys the graph. Serialized: clip, startDelay, secondSpeed.
//
// Threads: their callbacks run on the main thread, but for the filter and the reader.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/Playables/PlayableHandles.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz
{
struct AudioClip;
namespace Audio
{
struct AudioMixer;
} // namespace Audio
} // namespace RazezAraruz

namespace Samples
{
struct ToneReader : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(ToneReader, RazezAraruz::MonoBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Samples/Audio/ToneReader.members.inc"
};

struct Crusher : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(Crusher, RazezAraruz::MonoBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Samples/Audio/Crusher.members.inc"
};

struct MixerDriver : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(MixerDriver, RazezAraruz::MonoBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Samples/Audio/MixerDriver.members.inc"
};

struct PlayableTone : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(PlayableTone, RazezAraruz::MonoBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Samples/Audio/PlayableTone.members.inc"
};
} // namespace Samples
