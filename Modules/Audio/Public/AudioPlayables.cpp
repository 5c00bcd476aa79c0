#include "Modules/Audio/Public/AudioPlayables.h"

#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Scripting/ScriptingApi.h"

namespace
{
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

ScriptingClassPtr AudioMixerPlayable::GetScriptClass() const
{
    return AudioClass("AudioMixerPlayable");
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
