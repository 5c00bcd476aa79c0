// The typed audio playables (AudioPlayables.h) over their internal calls.

#include "Managed/RazezAraruz.AudioModule/AudioPlayables.h"

#include <limits>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Runtime/Definitions/AudioPlayableCalls.h"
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

SCRIPTING_INTERNAL_CALL(g_CreateClip, icall::AudioClipPlayable::InternalCreateAudioClipPlayable,
                        bool(PlayableGraph*, AudioClip*, bool, PlayableHandle*));
SCRIPTING_INTERNAL_CALL(g_GetClip, icall::AudioClipPlayable::GetClipInternal, AudioClip*(PlayableHandle*));
SCRIPTING_INTERNAL_CALL(g_GetLooped, icall::AudioClipPlayable::GetLoopedInternal, bool(PlayableHandle*));
SCRIPTING_INTERNAL_CALL(g_GetChannelPlaying, icall::AudioClipPlayable::GetIsChannelPlayingInternal,
                        bool(PlayableHandle*));
SCRIPTING_INTERNAL_CALL(g_GetStartDelay, icall::AudioClipPlayable::GetStartDelayInternal,
                        double(PlayableHandle*));
SCRIPTING_INTERNAL_CALL(g_SetStartDelay, icall::AudioClipPlayable::SetStartDelayInternal,
                        void(PlayableHandle*, double));
SCRIPTING_INTERNAL_CALL(g_GetPauseDelay, icall::AudioClipPlayable::GetPauseDelayInternal,
                        double(PlayableHandle*));
SCRIPTING_INTERNAL_CALL(g_SetPauseDelay, icall::AudioClipPlayable::SetPauseDelayInternal,
                        void(PlayableHandle*, double));
SCRIPTING_INTERNAL_CALL(g_CreateMixer, icall::AudioMixerPlayable::CreateAudioMixerPlayableInternal,
                        bool(PlayableGraph*, std::int32_t, bool, PlayableHandle*));
SCRIPTING_INTERNAL_CALL(g_CreateOutput, icall::AudioPlayableGraphExtensions::InternalCreateAudioOutput,
                        bool(PlayableGraph*, scripting::String*, PlayableOutputHandle*));
SCRIPTING_INTERNAL_CALL(g_GetTarget, icall::AudioPlayableOutput::InternalGetTarget,
                        AudioSource*(PlayableOutputHandle*));
SCRIPTING_INTERNAL_CALL(g_SetTarget, icall::AudioPlayableOutput::InternalSetTarget,
                        void(PlayableOutputHandle*, AudioSource*));
SCRIPTING_INTERNAL_CALL(g_GetEvaluateOnSeek, icall::AudioPlayableOutput::InternalGetEvaluateOnSeek,
                        bool(PlayableOutputHandle*));
SCRIPTING_INTERNAL_CALL(g_SetEvaluateOnSeek, icall::AudioPlayableOutput::InternalSetEvaluateOnSeek,
                        void(PlayableOutputHandle*, bool));

struct BindingStatics
{
    Playables::CreateOutputMethod* s_CreateAudioOutput;
};
BindingStatics* Binding()
{
    return scripting::StaticsOf<AudioPlayableBinding, BindingStatics>();
}

} // namespace

AudioClipPlayable AudioClipPlayable::Create(PlayableGraph graph, AudioClip* clip, bool looping)
{
    PlayableHandle handle = PlayableHandle::get_Null();
    if (!g_CreateClip(&graph, clip, looping, &handle))
        return get_Null();
    AudioClipPlayable playable = FromHandle(handle);
    if (Object::op_Implicit(clip))
        playable.m_Handle.SetDuration(double(clip->get_length()));
    return playable;
}

AudioClip* AudioClipPlayable::GetClip()
{
    return g_GetClip(&m_Handle);
}
bool AudioClipPlayable::GetLooped()
{
    return g_GetLooped(&m_Handle);
}
bool AudioClipPlayable::IsPlaying()
{
    return g_GetChannelPlaying(&m_Handle);
}
bool AudioClipPlayable::IsChannelPlaying()
{
    return g_GetChannelPlaying(&m_Handle);
}
double AudioClipPlayable::GetStartDelay()
{
    return g_GetStartDelay(&m_Handle);
}
double AudioClipPlayable::GetPauseDelay()
{
    return g_GetPauseDelay(&m_Handle);
}

void AudioClipPlayable::Seek(double startTime, double startDelay, double duration)
{
    g_SetStartDelay(&m_Handle, startDelay);
    if (duration > 0.0)
    {
        m_Handle.SetDuration(startTime + duration);
        g_SetPauseDelay(&m_Handle, startDelay + duration);
    }
    else
    {
        // Not above 0 (a NaN included): on without end.
        m_Handle.SetDuration(std::numeric_limits<double>::max());
        g_SetPauseDelay(&m_Handle, 0.0);
    }
    m_Handle.SetTime(startTime);
    m_Handle.Play();
}

AudioMixerPlayable AudioMixerPlayable::Create(PlayableGraph graph, std::int32_t inputCount,
                                              bool normalizeInputVolumes)
{
    PlayableHandle handle = PlayableHandle::get_Null();
    if (!g_CreateMixer(&graph, inputCount, normalizeInputVolumes, &handle))
        return get_Null();
    return FromHandle(handle);
}

AudioPlayableOutput AudioPlayableOutput::Create(PlayableGraph graph, scripting::String* name,
                                                AudioSource* target)
{
    PlayableOutputHandle handle = PlayableOutputHandle::get_Null();
    if (!g_CreateOutput(&graph, name, &handle))
        return get_Null();
    AudioPlayableOutput output = FromHandle(handle);
    output.SetTarget(target);
    return output;
}
AudioSource* AudioPlayableOutput::GetTarget()
{
    return g_GetTarget(&m_Handle);
}
void AudioPlayableOutput::SetTarget(AudioSource* target)
{
    g_SetTarget(&m_Handle, target);
}
bool AudioPlayableOutput::GetEvaluateOnSeek()
{
    return g_GetEvaluateOnSeek(&m_Handle);
}
void AudioPlayableOutput::SetEvaluateOnSeek(bool value)
{
    g_SetEvaluateOnSeek(&m_Handle, value);
}

#define SCRIPTING_MEMBERS_DEFINE AudioPlayableBinding
#include "Managed/RazezAraruz.AudioModule/AudioPlayableBinding.members.inc"
Playables::PlayableBinding AudioPlayableBinding::Create(scripting::String* name, RazezAraruz::Object* key)
{
    BindingStatics* statics = Binding();
    if (statics->s_CreateAudioOutput == nullptr)
    {
        scripting::MethodRecord* target =
            scripting::ClassFindMethodOf<&AudioPlayableBinding::CreateAudioOutput>(
                AudioPlayableBinding::ManagedClass());
        statics->s_CreateAudioOutput = static_cast<Playables::CreateOutputMethod*>(
            scripting::DelegateNew(Playables::CreateOutputMethod::ManagedClass(), nullptr, target, nullptr));
    }
    return Playables::PlayableBinding::CreateInternal(
        name, key, Component::SystemTypeOf(AudioSource::ManagedClass()), statics->s_CreateAudioOutput);
}

Playables::PlayableOutput AudioPlayableBinding::CreateAudioOutput(PlayableGraph graph,
                                                                  scripting::String* name)
{
    return AudioPlayableOutput::op_Implicit(AudioPlayableOutput::Create(graph, name, nullptr));
}
#define SCRIPTING_MEMBERS_DEFINE AudioClipPlayable
#include "Managed/RazezAraruz.AudioModule/AudioClipPlayable.members.inc"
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

SCRIPTING_VALUE_TYPE(AudioClipPlayable, "RazezAraruz.Audio", "AudioClipPlayable",
                     RazezAraruz::kAudioModuleFileName)
{
    SCRIPTING_FIELD(m_Handle, scripting::kFieldPrivate);
    SCRIPTING_METHOD(Create);
    SCRIPTING_METHOD(GetHandle);
    SCRIPTING_METHOD(op_Implicit);
    SCRIPTING_METHOD(op_Explicit);
    SCRIPTING_METHOD(Equals);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.AudioModule/AudioClipPlayable.members.inc"
}

SCRIPTING_VALUE_TYPE(AudioMixerPlayable, "RazezAraruz.Audio", "AudioMixerPlayable",
                     RazezAraruz::kAudioModuleFileName)
{
    SCRIPTING_FIELD(m_Handle, scripting::kFieldPrivate);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.AudioModule/AudioMixerPlayable.members.inc"
    SCRIPTING_METHOD(GetHandle);
    SCRIPTING_METHOD(op_Implicit);
    SCRIPTING_METHOD(op_Explicit);
    SCRIPTING_METHOD(Equals);
}

SCRIPTING_VALUE_TYPE(AudioPlayableOutput, "RazezAraruz.Audio", "AudioPlayableOutput",
                     RazezAraruz::kAudioModuleFileName)
{
    SCRIPTING_FIELD(m_Handle, scripting::kFieldPrivate);
    SCRIPTING_METHOD(Create);
    SCRIPTING_METHOD(get_Null);
    SCRIPTING_METHOD(GetHandle);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.AudioModule/AudioPlayableOutput.members.inc"
    SCRIPTING_METHOD(op_Implicit);
    SCRIPTING_METHOD(op_Explicit);
}

SCRIPTING_CLASS(AudioPlayableBinding, "RazezAraruz.Audio", "AudioPlayableBinding",
                RazezAraruz::kAudioModuleFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeAbstract);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.AudioModule/AudioPlayableBinding.members.inc"
}
