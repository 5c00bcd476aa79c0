#include "Modules/Audio/Public/AudioPlayables.h"

#include <algorithm>
#include <vector>

#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Director/Core/PlayableTypes.h"
#include "Runtime/Scripting/ScriptingApi.h"

namespace
{
// The live audio outputs, in the order they were made (linked through the outputs themselves).
AudioPlayableOutput* g_FirstOutput = nullptr;
AudioPlayableOutput* g_LastOutput = nullptr;

constexpr const char* kAudioModuleAssembly = "RazezAraruz.AudioModule.dll";

ScriptingClassPtr AudioClass(const char* name)
{
    return FindManagedClassSilent(kAudioModuleAssembly, "RazezAraruz.Audio", name);
}
} // namespace

ScriptingClassPtr AudioClipPlayable::GetScriptClass() const
{
    return AudioClass("AudioClipPlayable");
}

void AudioClipPlayable::PrepareFrame(PlayableVisit& visit)
{
    Playable::PrepareFrame(visit);
    AudioClip* clip = GetClip();
    // The clip's sound begins once the start delay has passed, while the playable's time runs from the
    // schedule's beginning: the place reached in the clip leaves out the part of the delay gone by.
    const double reached = GetTime() - std::min(m_ChannelTime, m_StartDelay);
    const bool withinClip = clip != nullptr && (m_Looped || reached < double(clip->GetLengthSeconds()));
    m_ChannelPlaying =
        withinClip && m_ChannelTime >= m_StartDelay && (m_PauseDelay <= 0.0 || m_ChannelTime < m_PauseDelay);
    m_ChannelTime += visit.remainingDelta;
}

void AudioClipPlayable::OnEffectivePlayStateChanged(PlayState state)
{
    Playable::OnEffectivePlayStateChanged(state);
    if (state != PlayState::kPlaying)
        m_ChannelPlaying = false;
}

ScriptingClassPtr AudioMixerPlayable::GetScriptClass() const
{
    return AudioClass("AudioMixerPlayable");
}

AudioPlayableOutput::AudioPlayableOutput(PlayableGraph* graph) : PlayableOutput(graph)
{
    m_PreviousAudioOutput = g_LastOutput;
    (g_LastOutput != nullptr ? g_LastOutput->m_NextAudioOutput : g_FirstOutput) = this;
    g_LastOutput = this;
}

AudioPlayableOutput::~AudioPlayableOutput()
{
    (m_PreviousAudioOutput != nullptr ? m_PreviousAudioOutput->m_NextAudioOutput : g_FirstOutput) =
        m_NextAudioOutput;
    (m_NextAudioOutput != nullptr ? m_NextAudioOutput->m_PreviousAudioOutput : g_LastOutput) =
        m_PreviousAudioOutput;
}

ScriptingClassPtr AudioPlayableOutput::GetScriptClass() const
{
    return AudioClass("AudioPlayableOutput");
}

AudioClipPlayable* AudioClipPlayableCreate(PlayableGraph& graph, AudioClip* clip, bool looping)
{
    AudioClipPlayable* playable = graph.CreatePlayableOf<AudioClipPlayable>();
    if (playable == nullptr)
        return nullptr;
    playable->SetClip(clip);
    playable->SetLooped(looping);
    return playable;
}

AudioMixerPlayable* AudioMixerPlayableCreate(PlayableGraph& graph, int32_t inputCount,
                                             bool normalizeInputVolumes)
{
    if (inputCount < 0 || inputCount > kMaxPlayablePortCount)
        return nullptr;
    AudioMixerPlayable* mixer = graph.CreatePlayableOf<AudioMixerPlayable>();
    if (mixer == nullptr)
        return nullptr;
    if (!mixer->SetInputCount(inputCount))
    {
        graph.DestroyPlayable(mixer->GetHandle());
        return nullptr;
    }
    mixer->SetNormalizeInputVolumes(normalizeInputVolumes);
    return mixer;
}

AudioPlayableOutput* AudioPlayableOutputCreate(PlayableGraph& graph, const char* name)
{
    AudioPlayableOutput* output = graph.CreateOutputOf<AudioPlayableOutput>();
    if (output != nullptr)
        output->SetNameId(PlayableOutputNameId(name != nullptr ? name : ""));
    return output;
}

void ForEachAudioPlayableChannel(void (*visit)(void* context, AudioSource& target, AudioClip& clip),
                                 void* context)
{
    for (AudioPlayableOutput* output = g_FirstOutput; output != nullptr; output = output->m_NextAudioOutput)
    {
        AudioSource* target = output->GetTarget();
        Playable* root = output->GetSourcePlayable();
        if (target == nullptr || root == nullptr)
            continue;
        // Depth first through inputs of positive weight; a node reached twice is listed once.
        std::vector<Playable*> pending{root};
        std::vector<Playable*> seen;
        while (!pending.empty())
        {
            Playable* node = pending.back();
            pending.pop_back();
            if (node == nullptr || std::find(seen.begin(), seen.end(), node) != seen.end())
                continue;
            seen.push_back(node);
            if (auto* clipPlayable = dynamic_cast<AudioClipPlayable*>(node))
                if (clipPlayable->IsChannelPlaying())
                    if (AudioClip* clip = clipPlayable->GetClip())
                        visit(context, *target, *clip);
            for (int32_t i = node->GetInputCount() - 1; i >= 0; --i)
                if (node->GetInputWeight(i) > 0.0f)
                    pending.push_back(node->GetInput(i));
        }
    }
}
