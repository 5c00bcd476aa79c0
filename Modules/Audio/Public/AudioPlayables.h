#pragma once
// The audio playables and output a playable graph builds audio with. A clip playable holds a clip,
// its looped flag, a start delay and a pause delay (seconds) and the channel it plays on; a mixer
// playable its input count and whether it normalises its inputs' volumes; an audio output its target
// source and whether it evaluates on seek.
//
// Time: while a clip playable's start delay is above 0 its time stands and the delay shrinks by what
// would have passed; a pause delay shrinks the same way and pauses the playable when it runs out.
//
// The sound kit (when it runs): once per evaluation of its graph each audio output walks its
// subtree. A mixer with two connected inputs or more mixes them in a kit group of its own ("AudioPlayable
// Group", under the group of the nearest owning mixer above it, or under the target source's dry group,
// or the manager's effects group without a target); other nodes play into the group above them. A
// node's weight multiplies down to the nearest owning mixer: an owning mixer's group is attenuated by
// its weight (through its mixer unit), a clip's channel by its own. The groups are built again when the
// target or the graph's connections change; groups no longer needed are released at the end of that
// evaluation. A clip playable starts its channel on the transition to playing (and after a seek or a
// delay change) at a DSP-clock time: the start delay, at least 2048 output samples, with the seek
// position moved on by what that minimum adds; its pause delay becomes the channel's end. A pause
// ends the channel at the evaluation's clock. With a target the channel is handed to the source each
// evaluation (it applies its settings); without one it plays flat (no 3D, no pan, no reverb send).
// An output that evaluates on seek scrubs while its graph does not play: each evaluation asked for
// outside the frame updates plays the clip around the playhead in snippets of a third of a second,
// at the pitch that covers the playhead's move in that time (moving back, the old snippet drops to
// 0.2 and ends with its window, and the next starts forwards at the playhead: the kit plays forwards
// only).
//
// The silent listing: each evaluation that reaches a playing clip playable also decides whether its
// channel is listed, counting the seconds since its schedule began (a new start delay begins it again):
// it is listed once that count reaches the start delay as set and until it reaches the pause delay as
// set (none when not above 0), while the playable has a clip and, unless looped, its time is before
// the clip's end. Pausing the playable (or stopping its graph) ends the listing. The silent output
// lists every listed channel reachable from an audio output with a target (through inputs of
// positive weight) under that target source.
//
// Threads: main thread, like the graph.

#include <cstdint>
#include <vector>

#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/Audio/Public/SoundChannel.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Director/Core/PlayableOutput.h"

class PlayableGraph;

// Logged by an audio output evaluated while the audio manager has no kit system (audio disabled, or
// the kit failed to start): once, until an evaluation finds the kit again.
inline constexpr const char* kAudioPlayableNoSystemError =
    "AudioPlayableOutput::OnApplySoundKit: Could not get the SoundKit system.";

namespace SoundKit
{
class ChannelGroup;
class DSP;
class DSPConnection;
class System;
} // namespace SoundKit

// The base of the audio playables: the kit group the node's sound goes through.
class AudioPlayable : public Playable
{
public:
    AudioPlayable() : Playable(PlayableOutputKind::kAudio) {}

    SoundKit::ChannelGroup* GetChannelGroup() const;
    bool OwnsChannelGroup() const { return m_OwnsGroup && GetChannelGroup() != nullptr; }

    void OnDestroy() override;

    // The audio operations of an evaluation: the group the node plays into changed; the play state
    // to apply (clip); the node's weight (to the nearest owning mixer); the node leaves the kit tree.
    virtual void ApplyChannelGroup() {}
    virtual void ApplyPlayState(PlayState, bool /*scrub*/, AudioSource*, uint64_t, uint32_t) {}
    virtual void SetAudioWeight(float) {}
    virtual void DetachFromGroup() {}

    // For the output's walk.
    void SetGroup(SoundKit::ChannelGroup* group, bool owned);
    // The owned group goes (released), leaving the node with none.
    void ReleaseOwnedGroup();
    bool m_NeedsOwnGroup = false;

protected:
    SoundKit::ChannelGroup* m_ChannelGroup = nullptr;
    bool m_OwnsGroup = false;
    uint32_t m_GroupKitCloseCount = 0; // the kit close count the group was made under
};

class AudioClipPlayable : public AudioPlayable
{
public:
    AudioClipPlayable() = default;
    ~AudioClipPlayable() override;

    ScriptingClassPtr GetScriptClass() const override;
    void PrepareFrame(PlayableVisit& visit) override;
    void OnEffectivePlayStateChanged(PlayState state) override;
    void SetTime(double time) override;
    void AdvanceTime(double delta) override;
    void OnDestroy() override;
    // A clip playable takes no inputs.
    bool SetInputConnection(Playable* input, int32_t index, int32_t sourcePort) override;

    AudioClip* GetClip() const { return m_Clip.Get(); }
    // Stops the channel; the duration follows the clip (0 without one).
    void SetClip(AudioClip* clip);
    bool GetLooped() const { return m_Looped; }
    void SetLooped(bool looped);
    double GetStartDelay() const { return m_StartDelay; }
    // Begins the channel's schedule again.
    void SetStartDelay(double seconds);
    double GetPauseDelay() const { return m_PauseDelay; }
    void SetPauseDelay(double seconds);
    double GetClipDuration() const { return m_ClipDuration; }
    // Whether the playable's channel is listed by the silent output (false without one).
    bool IsChannelPlaying() const { return m_ChannelPlaying; }
    // Whether its kit channel exists and the kit reports it playing.
    bool IsKitChannelPlaying() const;
    const SoundChannel& GetChannel() const { return m_Channel; }

    void ApplyChannelGroup() override;
    void ApplyPlayState(PlayState state, bool scrub, AudioSource* target, uint64_t dspClock,
                        uint32_t sampleRate) override;
    void SetAudioWeight(float weight) override;
    void DetachFromGroup() override;

private:
    void StopChannel();
    void StartChannel(uint64_t dspClock, uint32_t sampleRate);
    void PauseChannelAtClock(uint64_t dspClock);
    void ScrubChannel(uint64_t dspClock, uint32_t sampleRate);

    PPtr<AudioClip> m_Clip;
    bool m_Looped = false;
    double m_StartDelay = 0.0;
    double m_PauseDelay = 0.0;
    double m_ListedStartDelay = 0.0; // as set, for the silent listing
    double m_ListedPauseDelay = 0.0;
    double m_ChannelTime = 0.0; // seconds since the schedule began
    bool m_ChannelPlaying = false;
    PlayState m_AppliedPlayState = PlayState::kPaused;
    bool m_SeekPending = false;
    bool m_DelaysChanged = false;
    float m_PlaySpeed = 1.0f;
    bool m_SpeedChanged = false;
    double m_ClipDuration = 0.0;
    SoundChannel m_Channel;
    uint32_t m_ChannelKitCloseCount = 0;
    // Scrubbing: the local time and DSP clock of the last step, and the time still to cover.
    double m_ScrubTime = 0.0;
    uint64_t m_ScrubClock = 0;
    double m_ScrubOffset = 0.0;
    // The snippet let go by the last move back (it ends with its window, or with the playable).
    SoundChannel m_ReleasedChannel;
};

class AudioMixerPlayable : public AudioPlayable
{
public:
    AudioMixerPlayable() = default;

    ScriptingClassPtr GetScriptClass() const override;
    void OnDestroy() override;

    bool GetNormalizeInputVolumes() const { return m_NormalizeInputVolumes; }
    void SetNormalizeInputVolumes(bool normalize) { m_NormalizeInputVolumes = normalize; }
    // The mixer unit in the owned group (null while the node owns none).
    SoundKit::DSP* GetMixerUnit() const;

    void ApplyChannelGroup() override;
    void SetAudioWeight(float weight) override;
    void DetachFromGroup() override;

private:
    void ReleaseUnit();

    bool m_NormalizeInputVolumes = false;
    SoundKit::DSP* m_DSP = nullptr;
    uint32_t m_DSPKitCloseCount = 0;
};

class AudioPlayableOutput : public PlayableOutput
{
public:
    explicit AudioPlayableOutput(PlayableGraph* graph);
    ~AudioPlayableOutput() override;

    ScriptingClassPtr GetScriptClass() const override;
    PlayableOutputKind GetOutputKind() const override { return PlayableOutputKind::kAudio; }
    void RegisterStageCallbacks(PlayableProcessEntryList& list) override;
    void OnPrepareFrame(const FrameInfo& frame) override;
    void NotifySourceChanged() override;
    bool SetSourcePlayable(Playable* playable) override;

    // Null when the output has none or its source is gone.
    AudioSource* GetTarget() const { return m_Target.Get(); }
    void SetTarget(AudioSource* source)
    {
        m_Target = source;
        m_TargetChanged = true;
    }
    bool GetEvaluateOnSeek() const { return m_EvaluateOnSeek != 0; }
    void SetEvaluateOnSeek(bool value) { m_EvaluateOnSeek = value ? 1 : 0; }

    // The output's part of an evaluation (what its process function runs for each output).
    void ApplySoundKit();
    // The stage-process function.
    static void OnApplySoundKit(PlayableOutput* const* outputs, size_t count);

private:
    friend void ForEachAudioPlayableChannel(void (*visit)(void*, AudioSource&, AudioClip&), void* context);

    static void ReleaseReached(const std::vector<HPlayable>& nodes);

    PPtr<AudioSource> m_Target;
    uint8_t m_EvaluateOnSeek = 0;
    bool m_TargetChanged = true;
    // The audio nodes the last group set-up reached, and what it was made under.
    std::vector<HPlayable> m_Reached;
    SoundKit::ChannelGroup* m_LastRootGroup = nullptr;
    uint32_t m_ReachedKitCloseCount = 0;
    bool m_HasPendingEvaluation = false;
    bool m_PendingSeek = false; // the evaluation was asked for outside the frame updates
    bool m_ReportedNoSystem = false;
    uint64_t m_PendingClock = 0;
    uint32_t m_PendingRate = 0;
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
