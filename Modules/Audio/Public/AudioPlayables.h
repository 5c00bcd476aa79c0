#pragma once
// The audio playables and output a playable graph builds audio with. A clip playable holds a clip,
// its looped flag, a start delay and a pause delay (seconds) and the channel it plays on; a mixer
// playable its input count and whether it normalises its inputs' volumes; an audio output its target
// source and whether it evaluates on seek.
//
// The channel: each evaluation that reaches a playing clip playable decides whether its channel
// plays, counting the seconds since its schedule began (a new start delay begins it again): it plays
// once that count reaches the start delay and until it reaches the pause delay (none when the pause
// delay is not above 0), while the playable has a clip and, unless looped, the place it has reached
// in the clip (its time less the part of the start delay gone by) is before the clip's end. Pausing
// the playable (or stopping its graph) closes the channel. Until the sound kit mixes graphs, the
// silent output lists every playing channel reachable from an audio output with a target (through
// inputs of positive weight) under that target source.
//
// Threads: main thread, like the graph.

#include <cstdint>

#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Director/Core/PlayableOutput.h"

class PlayableGraph;

class AudioClipPlayable : public Playable
{
public:
    AudioClipPlayable() : Playable(PlayableOutputKind::kAudio) {}

    ScriptingClassPtr GetScriptClass() const override;
    void PrepareFrame(PlayableVisit& visit) override;
    void OnEffectivePlayStateChanged(PlayState state) override;

    AudioClip* GetClip() const { return m_Clip.Get(); }
    void SetClip(AudioClip* clip) { m_Clip = clip; }
    bool GetLooped() const { return m_Looped; }
    void SetLooped(bool looped) { m_Looped = looped; }
    double GetStartDelay() const { return m_StartDelay; }
    // Begins the channel's schedule again.
    void SetStartDelay(double seconds)
    {
        m_StartDelay = seconds;
        m_ChannelTime = 0.0;
    }
    double GetPauseDelay() const { return m_PauseDelay; }
    void SetPauseDelay(double seconds) { m_PauseDelay = seconds; }
    // Whether the playable's sound channel is playing (false without a channel).
    bool IsChannelPlaying() const { return m_ChannelPlaying; }

private:
    PPtr<AudioClip> m_Clip;
    bool m_Looped = false;
    double m_StartDelay = 0.0;
    double m_PauseDelay = 0.0;
    double m_ChannelTime = 0.0; // seconds since the schedule began
    bool m_ChannelPlaying = false;
};

class AudioMixerPlayable : public Playable
{
public:
    AudioMixerPlayable() : Playable(PlayableOutputKind::kAudio) {}

    ScriptingClassPtr GetScriptClass() const override;

    bool GetNormalizeInputVolumes() const { return m_NormalizeInputVolumes; }
    void SetNormalizeInputVolumes(bool normalize) { m_NormalizeInputVolumes = normalize; }

private:
    bool m_NormalizeInputVolumes = false;
};

class AudioPlayableOutput : public PlayableOutput
{
public:
    explicit AudioPlayableOutput(PlayableGraph* graph);
    ~AudioPlayableOutput() override;

    ScriptingClassPtr GetScriptClass() const override;
    PlayableOutputKind GetOutputKind() const override { return PlayableOutputKind::kAudio; }

    // Null when the output has none or its source is gone.
    AudioSource* GetTarget() const { return m_Target.Get(); }
    void SetTarget(AudioSource* source) { m_Target = source; }
    bool GetEvaluateOnSeek() const { return m_EvaluateOnSeek != 0; }
    void SetEvaluateOnSeek(bool value) { m_EvaluateOnSeek = value ? 1 : 0; }

private:
    friend void ForEachAudioPlayableChannel(void (*visit)(void*, AudioSource&, AudioClip&), void* context);

    PPtr<AudioSource> m_Target;
    uint8_t m_EvaluateOnSeek = 0;
    // The list of live audio outputs.
    AudioPlayableOutput* m_PreviousAudioOutput = nullptr;
    AudioPlayableOutput* m_NextAudioOutput = nullptr;
};

// In the graph: a clip playable of the clip (null allowed) and looped flag; a mixer playable of
// inputCount inputs (a count outside 0..kMaxPlayablePortCount makes none); an audio output named by
// the CRC-32 of the name (null: the empty name). Each is null when nothing was made.
AudioClipPlayable* AudioClipPlayableCreate(PlayableGraph& graph, AudioClip* clip, bool looping);
AudioMixerPlayable* AudioMixerPlayableCreate(PlayableGraph& graph, int32_t inputCount,
                                             bool normalizeInputVolumes);
AudioPlayableOutput* AudioPlayableOutputCreate(PlayableGraph& graph, const char* name);

// Calls `visit` with (target source, clip) for each playing channel reachable from a live audio output
// with a target, outputs in the order they were made.
void ForEachAudioPlayableChannel(void (*visit)(void* context, AudioSource& target, AudioClip& clip),
                                 void* context);

template <class Visit>
void ForEachAudioPlayableChannel(Visit visit)
{
    ForEachAudioPlayableChannel([](void* context, AudioSource& target, AudioClip& clip)
                                { (*static_cast<Visit*>(context))(target, clip); },
                                &visit);
}
