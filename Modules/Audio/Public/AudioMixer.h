#pragma once
// The audio mixer assets: AudioMixer (a tree of AudioMixerGroups, AudioMixerSnapshots and the compiled
// AudioMixerConstant), its groups and its snapshots. The mixer makes its runtime (AudioMixerRuntime) on
// first use: a kit channel group per group, its effects, snapshot transitions and exposed parameters
// (SetFloat in decibels for volumes). Sources whose output is a mixer group play into that group's kit
// group (GetGroupChannelGroup). Without a running sound kit the runtime still evaluates parameters, so
// SetFloat and GetFloat answer; nothing is mixed.
//
// Class numbers: AudioMixer 240, AudioMixerSnapshot 272, AudioMixerGroup 273; stored files with 241, 245
// and 243 read as the same classes.
//
// Stored forms, after the name:
//   AudioMixer: "m_OutputGroup", "m_MasterGroup", "m_Snapshots" (aligned), "m_StartSnapshot",
//     "m_SuspendThreshold", "m_EnableSuspend" (aligned), "m_UpdateMode" (aligned), "m_MixerConstant"
//     (aligned);
//   AudioMixerGroup: "m_AudioMixer", "m_GroupID" (a GUID of "data[0]".."data[3]"), "m_Children" (aligned);
//   AudioMixerSnapshot: "m_AudioMixer", "m_SnapshotID".
// A stored constant that fails its checks (indices outside their arrays, looping parent chains,
// snapshots of differing value counts, unterminated names) is refused: the mixer then answers
// "Mixer is not initialized" to everything that needs its runtime.
//
// Threads: main thread only, like every object.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioMixerRuntime.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/GUID.h"

inline constexpr int32_t kAudioMixerClassID = 240;
inline constexpr int32_t kAudioMixerSnapshotClassID = 272;
inline constexpr int32_t kAudioMixerGroupClassID = 273;
inline constexpr int32_t kAudioMixerStoredClassID = 241;
inline constexpr int32_t kAudioMixerGroupStoredClassID = 243;
inline constexpr int32_t kAudioMixerSnapshotStoredClassID = 245;

class AudioMixerGroup;
class AudioMixerSnapshot;

// A capture sink: what plays through its target group is copied into its buffer (up to the capacity)
// by a kit unit on that group; with `silence` set the unit's output is silent. The kit's mixer thread
// writes the buffer and the write position; the main thread reads them after the kit's update.
struct AudioMixerSink
{
    PPtr<AudioMixerGroup> target;
    float* buffer = nullptr;
    size_t capacity = 0; // samples
    std::atomic<size_t> writePosition{0};
    SoundKit::DSP* dsp = nullptr;
    bool silence = false;
};
// The sink unit's block: copies frames × channels input samples into the buffer from the write
// position up to the capacity, then silence or the input to the output.
void MixerSinkProcess(AudioMixerSink& sink, const float* in, float* out, unsigned frames, int channels);

class AudioMixer final : public NamedObject, public AudioFrameMember
{
    DECLARE_OBJECT_CLASS(AudioMixer, NamedObject)
    DECLARE_OBJECT_TRANSFER(AudioMixer)
public:
    AudioMixer(MemLabelId label, ObjectCreationMode mode);
    ~AudioMixer() override;

    static bool RegisterAudioMixerClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void MainThreadCleanup() override;
    void AudioFrameUpdate() override;
    void ReleaseKitObjects() override { ReleaseRuntime(); }
    void RetargetOutput(const AudioMixer* mixer) override;
    void ReleaseIfRoutedInto(const AudioMixer* mixer) override;

    // Authoring: adds a parameter of the start snapshot with its value, exposed by name (a name exposed
    // again keeps its value). Makes a least constant (one master group) when there is none.
    void ExposeParameter(const std::string& name, float value);

    bool EnsureRuntime();
    // A constant made from the authored mixer for one stored without it: none can be made at run time
    // (null), so such a mixer makes no runtime.
    std::unique_ptr<AudioMixerConstant> GenerateConstant() const { return nullptr; }
    bool SetFloat(const std::string& name, float value);
    bool ClearFloat(const std::string& name);
    bool GetFloat(const std::string& name, float& value);
    void ClearAllFloats();
    bool CanSetParameters() const { return true; }
    int GetSnapshotIndex(AudioMixerSnapshot* snapshot);
    int GetStartSnapshotIndex();
    void FixStartSnapshot();
    void ResetToStartSnapshot();
    // The mixer's snapshot of that name (the first listed), or null.
    AudioMixerSnapshot* FindSnapshot(const std::string& name) const;
    // Starts a transition to a snapshot of this mixer over `duration` seconds.
    bool TransitionToSnapshot(AudioMixerSnapshot* snapshot, float duration);
    void UpdateMixer(float deltaTime);
    void UpdateMuteAndSolo();
    void UpdateBypass();
    SoundKit::ChannelGroup* GetGroupChannelGroup(const GUID& groupID);
    void WakeUp();
    void ApplyRoutingAndRetarget();
    void ApplyOutputRouting();
    void ReleaseRuntime();
    void ReleaseResources();
    // Capture sinks: added by their owner (the mixer makes and releases their kit units).
    AudioMixerSink& AddSink(AudioMixerGroup* target, float* buffer, size_t capacity);
    void CreateSinks();
    const std::vector<std::unique_ptr<AudioMixerSink>>& GetSinks() const { return m_Sinks; }

    void SetConstant(std::unique_ptr<AudioMixerConstant> constant);
    const AudioMixerConstant* GetConstant() const { return m_MixerConstant.get(); }
    AudioMixerRuntime* GetRuntime() const { return m_Runtime; }

    PPtr<AudioMixerGroup> m_MasterGroup;
    dynamic_array<PPtr<AudioMixerSnapshot>> m_Snapshots;
    PPtr<AudioMixerSnapshot> m_StartSnapshot;
    PPtr<AudioMixerGroup> m_OutputGroup;
    float m_SuspendThreshold = -80.0f;
    bool m_EnableSuspend = true;
    int32_t m_UpdateMode = 0;

private:
    bool m_Listed = false;
    bool m_Refused = false;
    bool m_Releasing = false;
    std::unique_ptr<AudioMixerConstant> m_MixerConstant;
    AudioMixerRuntime* m_Runtime = nullptr;
    std::vector<std::unique_ptr<AudioMixerSink>> m_Sinks;
};

// A group of a mixer's group tree: what an audio source's output is routed to.
class AudioMixerGroup final : public NamedObject
{
    DECLARE_OBJECT_CLASS(AudioMixerGroup, NamedObject)
    DECLARE_OBJECT_TRANSFER(AudioMixerGroup)
public:
    AudioMixerGroup(MemLabelId label, ObjectCreationMode mode);
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    AudioMixer* GetAudioMixer() const { return m_AudioMixer.Get(); }
    // Whether the group belongs to `mixer` (by instance, so it also answers while the mixer is going).
    bool BelongsTo(const AudioMixer* mixer) const;
    void SetAudioMixer(AudioMixer* mixer) { m_AudioMixer = PPtr<AudioMixer>(mixer); }
    const GUID& GetGroupID() const { return m_GroupID; }
    void SetGroupID(const GUID& id) { m_GroupID = id; }
    const dynamic_array<PPtr<AudioMixerGroup>>& GetChildren() const { return m_Children; }
    dynamic_array<PPtr<AudioMixerGroup>>& GetChildren() { return m_Children; }

private:
    PPtr<AudioMixer> m_AudioMixer;
    GUID m_GroupID;
    dynamic_array<PPtr<AudioMixerGroup>> m_Children;
};

class AudioMixerSnapshot final : public NamedObject
{
    DECLARE_OBJECT_CLASS(AudioMixerSnapshot, NamedObject)
    DECLARE_OBJECT_TRANSFER(AudioMixerSnapshot)
public:
    AudioMixerSnapshot(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    AudioMixer* GetAudioMixer() const { return m_AudioMixer.Get(); }
    void SetAudioMixer(AudioMixer* mixer) { m_AudioMixer = PPtr<AudioMixer>(mixer); }
    const GUID& GetSnapshotID() const { return m_SnapshotID; }
    void SetSnapshotID(const GUID& id) { m_SnapshotID = id; }

private:
    PPtr<AudioMixer> m_AudioMixer;
    GUID m_SnapshotID;
};
