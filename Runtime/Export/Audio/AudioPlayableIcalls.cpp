// Internal calls of the audio playables and output (RazezAraruz.Audio). Every member checks its graph,
// playable or output handle first (CheckPlayableGraphValid, CheckPlayableValid with null not allowed,
// CheckPlayableOutputValid raise the handle messages); a valid handle of another kind answers the
// call's neutral value (null, false, 0) and a setter then does nothing. Out handles are written only
// after a node was made.
//
// Threads: the managed caller's (main) thread.

#include <cstdint>

#include "Modules/Audio/Public/AudioPlayables.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/BindingHelpers.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Export/PlayableIcallArguments.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "ScriptingRuntime/MemberTable.h"

namespace
{
// Turns the managed caller's handle into the clip node for the members below. The result can be
// null even for a live handle, for example one of an audio mixer playable, so a caller has to test
// it before use.
AudioClipPlayable* ClipNode(const HPlayable* handle)
{
    return PlayableArgumentOfKind<AudioClipPlayable>(handle);
}

// The same step for outputs, which have their own handle type: the compiler refuses a playable
// handle here. A null result again means a valid output of another kind.
AudioPlayableOutput* OutputOf(const HPlayableOutput* handle)
{
    return PlayableOutputArgumentOfKind<AudioPlayableOutput>(handle);
}

ScriptingObjectPtr AudioClipPlayable_GetClipInternal(const HPlayable* handle)
{
    AudioClipPlayable* node = ClipNode(handle);
    return node != nullptr ? ManagedObjectForNative(node->GetClip()) : nullptr;
}
bool AudioClipPlayable_GetLoopedInternal(const HPlayable* handle)
{
    AudioClipPlayable* node = ClipNode(handle);
    // The null test must stay on the left, as it stops the member call on a null node. False
    // therefore means either a clip that does not loop or a handle of another kind.
    return node != nullptr && node->GetLooped();
}
// Whether the node's kit channel exists and the kit plays it.
bool AudioClipPlayable_GetIsChannelPlayingInternal(const HPlayable* handle)
{
    AudioClipPlayable* node = ClipNode(handle);
    return node != nullptr && node->IsKitChannelPlaying();
}
double AudioClipPlayable_GetStartDelayInternal(const HPlayable* handle)
{
    AudioClipPlayable* node = ClipNode(handle);
    // A caller cannot tell the two sources of 0.0 apart: a clip node with no delay and a mixer
    // playable's handle read the same.
    return node != nullptr ? node->GetStartDelay() : 0.0;
}
void AudioClipPlayable_SetStartDelayInternal(const HPlayable* handle, double seconds)
{
    // The seconds are passed on unchanged, with no range check at this level.
    if (AudioClipPlayable* node = ClipNode(handle))
        node->SetStartDelay(seconds);
}
double AudioClipPlayable_GetPauseDelayInternal(const HPlayable* handle)
{
    AudioClipPlayable* node = ClipNode(handle);
    return node != nullptr ? node->GetPauseDelay() : 0.0;
}
void AudioClipPlayable_SetPauseDelayInternal(const HPlayable* handle, double seconds)
{
    if (AudioClipPlayable* node = ClipNode(handle))
        node->SetPauseDelay(seconds);
}
bool AudioClipPlayable_InternalCreateAudioClipPlayable(const HPlayableGraph* graph, ScriptingObjectPtr clip,
                                                       bool looping, HPlayable* out)
{
    // The graph is resolved before the clip is looked at, so a bad graph raises with no node made
    // and the out handle untouched.
    PlayableGraph& record = PlayableGraphArgumentOrThrow(graph);
    return HandOutPlayableHandle(
        AudioClipPlayableCreate(record, ObjectArgumentOfClass<AudioClip>(clip), looping), out);
}

bool AudioMixerPlayable_CreateAudioMixerPlayableInternal(const HPlayableGraph* graph, int32_t inputCount,
                                                         bool normalizeInputVolumes, HPlayable* out)
{
    PlayableGraph& record = PlayableGraphArgumentOrThrow(graph);
    // The node is made first and then handed out; the bool the script sees is the hand-out's
    // result. The input count arrives signed and is forwarded as given.
    return HandOutPlayableHandle(AudioMixerPlayableCreate(record, inputCount, normalizeInputVolumes), out);
}

bool AudioPlayableGraphExtensions_InternalCreateAudioOutput(const HPlayableGraph* graph,
                                                            ScriptingStringPtr name, HPlayableOutput* out)
{
    PlayableGraph& record = PlayableGraphArgumentOrThrow(graph);
    // Must stay a named local: the pointer passed below belongs to it and ends with this call.
    // CStrOrNull keeps a null name distinct from an empty one.
    MarshalledString text(name);
    return HandOutPlayableOutputHandle(AudioPlayableOutputCreate(record, text.CStrOrNull()), out);
}

ScriptingObjectPtr AudioPlayableOutput_InternalGetTarget(const HPlayableOutput* handle)
{
    AudioPlayableOutput* output = OutputOf(handle);
    return output != nullptr ? ManagedObjectForNative(output->GetTarget()) : nullptr;
}
void AudioPlayableOutput_InternalSetTarget(const HPlayableOutput* handle, ScriptingObjectPtr source)
{
    // The handle is checked in the condition, so the source is converted only once the output is
    // known to be an audio output.
    if (AudioPlayableOutput* output = OutputOf(handle))
        output->SetTarget(ObjectArgumentOfClass<AudioSource>(source));
}
bool AudioPlayableOutput_InternalGetEvaluateOnSeek(const HPlayableOutput* handle)
{
    AudioPlayableOutput* output = OutputOf(handle);
    return output != nullptr && output->GetEvaluateOnSeek();
}
void AudioPlayableOutput_InternalSetEvaluateOnSeek(const HPlayableOutput* handle, bool value)
{
    if (AudioPlayableOutput* output = OutputOf(handle))
        output->SetEvaluateOnSeek(value);
}
} // namespace

// Names the class whose entries the next include lists. The name is defined again for each list
// with no undef between, so the included file has to end it.
#define SCRIPTING_MEMBERS_ENTRIES AudioPlayableGraphExtensions
#include "Managed/RazezAraruz.AudioModule/AudioPlayableGraphExtensions.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES AudioPlayableOutput
#include "Managed/RazezAraruz.AudioModule/AudioPlayableOutput.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES AudioMixerPlayable
#include "Managed/RazezAraruz.AudioModule/AudioMixerPlayable.members.inc"

// The functions above have internal linkage, so a list that names them must be included in this
// file, after their definitions.
#define SCRIPTING_MEMBERS_ENTRIES AudioClipPlayable
#include "Managed/RazezAraruz.AudioModule/AudioClipPlayable.members.inc"
