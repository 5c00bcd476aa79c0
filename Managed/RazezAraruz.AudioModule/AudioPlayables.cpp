// The typed audio playables (AudioPlayables.h) over their internal calls.

#include "Managed/RazezAraruz.AudioModule/AudioPlayables.h"

#include <limits>
#include <string>

#include "Managed/RazezAraruz.AudioModule/AudioManagedNames.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/MethodOf.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StaticFields.h"

namespace RazezAraruz::Audio
{
namespace
{
using Playables::PlayableGraph;
using Playables::PlayableHandle;
using Playables::PlayableOutputHandle;

// Typed view of the static storage of AudioPlayableBinding, holding the one delegate that its
// Create makes on first use and hands to each later binding.
struct BindingStatics
{
    Playables::CreateOutputMethod* s_CreateAudioOutput;
};
BindingStatics* Binding()
{
    return scripting::StaticsOf<AudioPlayableBinding, BindingStatics>();
}

} // namespace

// The handle starts as the null handle and is filled through its pointer by the internal call.
// When that call answers false the caller gets the null playable and not an exception, so the
// result has to be tested.
AudioClipPlayable AudioClipPlayable::Create(PlayableGraph graph, AudioClip* clip, bool looping)
{
    PlayableHandle handle = PlayableHandle::get_Null();
    if (!RazezAraruz::Audio::AudioClipPlayable::s_InternalCreateAudioClipPlayable(&graph, clip, looping,
                                                                                  &handle))
        return get_Null();
    AudioClipPlayable playable = FromHandle(handle);
    // A playable may be made without a clip; its length is then not asked for and the duration
    // stays as the internal call left it. With a clip of length 2.5 the duration becomes 2.5,
    // whether or not it loops.
    if (Object::op_Implicit(clip))
        playable.m_Handle.SetDuration(double(clip->get_length()));
    return playable;
}

AudioClip* AudioClipPlayable::GetClip()
{
    return RazezAraruz::Audio::AudioClipPlayable::s_GetClipInternal(&m_Handle);
}
bool AudioClipPlayable::GetLooped()
{
    return RazezAraruz::Audio::AudioClipPlayable::s_GetLoopedInternal(&m_Handle);
}
// Asks the same internal call as IsChannelPlaying, so the two cannot disagree about the same
// state.
bool AudioClipPlayable::IsPlaying()
{
    return RazezAraruz::Audio::AudioClipPlayable::s_GetIsChannelPlayingInternal(&m_Handle);
}
bool AudioClipPlayable::IsChannelPlaying()
{
    return RazezAraruz::Audio::AudioClipPlayable::s_GetIsChannelPlayingInternal(&m_Handle);
}
double AudioClipPlayable::GetStartDelay()
{
    return RazezAraruz::Audio::AudioClipPlayable::s_GetStartDelayInternal(&m_Handle);
}
double AudioClipPlayable::GetPauseDelay()
{
    return RazezAraruz::Audio::AudioClipPlayable::s_GetPauseDelayInternal(&m_Handle);
}

// Start time and duration are positions in the clip, while the two delays count the wait before
// starting and before pausing. Seek(2.0, 0.5, 3.0) sets a start delay of 0.5, a duration of 2.0 +
// 3.0 = 5.0, a pause delay of 0.5 + 3.0 = 3.5 and a time of 2.0.
void AudioClipPlayable::Seek(double startTime, double startDelay, double duration)
{
    RazezAraruz::Audio::AudioClipPlayable::s_SetStartDelayInternal(&m_Handle, startDelay);
    if (duration > 0.0)
    {
        m_Handle.SetDuration(startTime + duration);
        RazezAraruz::Audio::AudioClipPlayable::s_SetPauseDelayInternal(&m_Handle, startDelay + duration);
    }
    else
    {
        // Not above 0 (a NaN included): on without end.
        m_Handle.SetDuration(std::numeric_limits<double>::max());
        // Written even though there is no end, because a pause delay from an earlier Seek, such as
        // the 3.5 above, would otherwise remain in force.
        RazezAraruz::Audio::AudioClipPlayable::s_SetPauseDelayInternal(&m_Handle, 0.0);
    }
    m_Handle.SetTime(startTime);
    // Comes last, so that playing begins with the delays, the duration and the time already in
    // place.
    m_Handle.Play();
}

// Follows the same pattern as the clip playable: a null handle filled by the internal call, and
// the null playable on failure. The input count is passed on unchecked.
AudioMixerPlayable AudioMixerPlayable::Create(PlayableGraph graph, std::int32_t inputCount,
                                              bool normalizeInputVolumes)
{
    PlayableHandle handle = PlayableHandle::get_Null();
    if (!RazezAraruz::Audio::AudioMixerPlayable::s_CreateAudioMixerPlayableInternal(
            &graph, inputCount, normalizeInputVolumes, &handle))
        return get_Null();
    return FromHandle(handle);
}

AudioPlayableOutput AudioPlayableOutput::Create(PlayableGraph graph, scripting::String* name,
                                                AudioSource* target)
{
    PlayableOutputHandle handle = PlayableOutputHandle::get_Null();
    // The creating call belongs to AudioPlayableGraphExtensions, while the target calls belong to
    // the output itself. On failure the function leaves before the target is set, so SetTarget is
    // not called on a null handle.
    if (!AudioPlayableGraphExtensions::s_InternalCreateAudioOutput(&graph, name, &handle))
        return get_Null();
    AudioPlayableOutput output = FromHandle(handle);
    // The target is not part of creation and is set in a second step. It may be null, as
    // CreateAudioOutput below passes it.
    output.SetTarget(target);
    return output;
}
AudioSource* AudioPlayableOutput::GetTarget()
{
    return RazezAraruz::Audio::AudioPlayableOutput::s_InternalGetTarget(&m_Handle);
}
void AudioPlayableOutput::SetTarget(AudioSource* target)
{
    RazezAraruz::Audio::AudioPlayableOutput::s_InternalSetTarget(&m_Handle, target);
}
bool AudioPlayableOutput::GetEvaluateOnSeek()
{
    return RazezAraruz::Audio::AudioPlayableOutput::s_InternalGetEvaluateOnSeek(&m_Handle);
}
void AudioPlayableOutput::SetEvaluateOnSeek(bool value)
{
    RazezAraruz::Audio::AudioPlayableOutput::s_InternalSetEvaluateOnSeek(&m_Handle, value);
}

#define SCRIPTING_MEMBERS_DEFINE AudioPlayableBinding
#include "Managed/RazezAraruz.AudioModule/AudioPlayableBinding.members.inc"
// Describes an audio output without making one: the binding carries the AudioSource type and a
// delegate to CreateAudioOutput, through which the output can be created later for a given graph.
Playables::PlayableBinding AudioPlayableBinding::Create(scripting::String* name, RazezAraruz::Object* key)
{
    BindingStatics* statics = Binding();
    if (statics->s_CreateAudioOutput == nullptr)
    {
        // Looked up by the address of the C++ function and not by a name in text, so a renamed
        // function fails to compile here. The method must also be registered in the class's member
        // table to be found.
        scripting::MethodRecord* target =
            scripting::ClassFindMethodOf<&AudioPlayableBinding::CreateAudioOutput>(
                AudioPlayableBinding::ManagedClass());
        // CreateAudioOutput belongs to a static class, so the delegate is made with no object to
        // call it on. Kept in the static field, it is built once and reused.
        statics->s_CreateAudioOutput = static_cast<Playables::CreateOutputMethod*>(
            scripting::DelegateNew(Playables::CreateOutputMethod::ManagedClass(), nullptr, target, nullptr));
    }
    return Playables::PlayableBinding::CreateInternal(
        name, key, Component::SystemTypeOf(AudioSource::ManagedClass()), statics->s_CreateAudioOutput);
}

// Its parameters and result have to fit CreateOutputMethod, since it is called through that
// delegate. The output starts with no target, which SetTarget can supply afterwards, and is
// converted to the general output type.
Playables::PlayableOutput AudioPlayableBinding::CreateAudioOutput(PlayableGraph graph,
                                                                  scripting::String* name)
{
    return AudioPlayableOutput::op_Implicit(AudioPlayableOutput::Create(graph, name, nullptr));
}
#define SCRIPTING_MEMBERS_DEFINE AudioClipPlayable
#include "Managed/RazezAraruz.AudioModule/AudioClipPlayable.members.inc"
// A duration of 0 takes the branch without an end in the full Seek, so the clip plays on with no
// pause scheduled.
void AudioClipPlayable::Seek(double startTime, double startDelay)
{
    Seek(startTime, startDelay, 0.0);
}
#define SCRIPTING_MEMBERS_DEFINE AudioPlayableOutput
#include "Managed/RazezAraruz.AudioModule/AudioPlayableOutput.members.inc"
#define SCRIPTING_MEMBERS_DEFINE AudioMixerPlayable
#include "Managed/RazezAraruz.AudioModule/AudioMixerPlayable.members.inc"
} // namespace RazezAraruz::Audio

using namespace RazezAraruz::Audio;

// Registered as a value type: copies of the struct carry the same handle and so act on the same
// playable.
SCRIPTING_VALUE_TYPE(AudioClipPlayable, "RazezAraruz.Audio", "AudioClipPlayable",
                     RazezAraruz::kAudioModuleFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.AudioModule/AudioClipPlayable.members.inc"
}

SCRIPTING_VALUE_TYPE(AudioMixerPlayable, "RazezAraruz.Audio", "AudioMixerPlayable",
                     RazezAraruz::kAudioModuleFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.AudioModule/AudioMixerPlayable.members.inc"
}

SCRIPTING_VALUE_TYPE(AudioPlayableOutput, "RazezAraruz.Audio", "AudioPlayableOutput",
                     RazezAraruz::kAudioModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.AudioModule/AudioPlayableOutput.members.inc"
}

namespace RazezAraruz::Audio
{
// The namespace is opened again because C++ allows member definitions only in a namespace that
// encloses the class.
#define SCRIPTING_MEMBERS_DEFINE AudioPlayableGraphExtensions
#include "Managed/RazezAraruz.AudioModule/AudioPlayableGraphExtensions.members.inc"
} // namespace RazezAraruz::Audio

SCRIPTING_CLASS(RazezAraruz::Audio::AudioPlayableGraphExtensions, "RazezAraruz.Audio",
                "AudioPlayableGraphExtensions", RazezAraruz::kAudioModuleFileName)
{
    // Static like AudioPlayableBinding below, but without the public flag, so it is not offered to
    // scripts as part of the module's public types.
    builder.Flags(scripting::kTypeSealed | scripting::kTypeAbstract);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.AudioModule/AudioPlayableGraphExtensions.members.inc"
}
SCRIPTING_CLASS(AudioPlayableBinding, "RazezAraruz.Audio", "AudioPlayableBinding",
                RazezAraruz::kAudioModuleFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeAbstract);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.AudioModule/AudioPlayableBinding.members.inc"
}
