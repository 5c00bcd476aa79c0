/*
 * Stores an audio mixer's constant data, builds a runtime from it on demand, and drives that
 * runtime over the sound kit. EnsureRuntime creates the runtime when it is first needed and again
 * when the kit has changed; installing a new constant releases the old runtime first. Frame
 * updates evaluate constant and runtime together, while routing joins the mixer's master to
 * another mixer's group or to the manager's own. Sinks tap a group's signal into buffers supplied
 * by the caller. Parameter overrides live in the runtime, so releasing it loses them unless they
 * are copied out first.
 */
#include "Modules/Audio/Public/AudioMixer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFunctions.h"

IMPLEMENT_OBJECT_CLASS(AudioMixer, kAudioMixerClassID, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(AudioMixerGroup, kAudioMixerGroupClassID, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(AudioMixerSnapshot, kAudioMixerSnapshotClassID, "", kObjectClassNone)

namespace
{
const RuntimeTypeAttribute kMixerAlias[] = {{&kSerializedClassIDAliasAttribute, &kAudioMixerStoredClassID}};
const RuntimeTypeAttribute kGroupAlias[] = {
    {&kSerializedClassIDAliasAttribute, &kAudioMixerGroupStoredClassID}};
const RuntimeTypeAttribute kSnapshotAlias[] = {
    {&kSerializedClassIDAliasAttribute, &kAudioMixerSnapshotStoredClassID}};

ObjectClassRegistrationExtras AliasOf(const RuntimeTypeAttribute* attribute)
{
    ObjectClassRegistrationExtras extras;
    extras.attributes = attribute;
    extras.attributeCount = 1;
    return extras;
}

constexpr const char kNotInitialized[] = "Mixer is not initialized";

// Audio is disabled by the manager's flag; without a manager it is not.
bool AudioDisabled()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr && manager->GetSettings().disableAudio;
}

// The kit system the runtime is made over (null: no running kit; the runtime then only evaluates).
SoundKit::System* RunningKit()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->GetSoundManager() == nullptr)
        return nullptr;
    return manager->GetSoundKitSystem();
}

// The stored form of a GUID: its four words.
struct StoredGUID
{
    GUID guid;

    static const char* GetTypeString() { return "GUID"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(guid.data[0], "data[0]");
        transfer.Transfer(guid.data[1], "data[1]");
        transfer.Transfer(guid.data[2], "data[2]");
        transfer.Transfer(guid.data[3], "data[3]");
    }
};

// Goes through a StoredGUID copy and back, so one function serves both directions: writing leaves
// guid as it was, reading replaces it.
template <class TransferFunction>
void TransferGUID(TransferFunction& transfer, GUID& guid, const char* name)
{
    StoredGUID stored{guid};
    transfer.Transfer(stored, name);
    guid = stored.guid;
}

template <class TransferFunction>
void TransferGUIDs(TransferFunction& transfer, std::vector<GUID>& guids, const char* name)
{
    std::vector<StoredGUID> stored;
    stored.reserve(guids.size());
    for (const GUID& g : guids)
        stored.push_back({g});
    transfer.Transfer(stored, name);
    guids.clear();
    for (const StoredGUID& s : stored)
        guids.push_back(s.guid);
}

} // namespace

// Element records of the constant's arrays (outside the anonymous namespace so the traits find them).
struct MixerStoredGroup : MixerGroupConstant
{
    static const char* GetTypeString() { return "GroupConstant"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(parentConstantIndex, "parentConstantIndex");
        transfer.Transfer(volumeIndex, "volumeIndex");
        transfer.Transfer(pitchIndex, "pitchIndex");
        transfer.Transfer(mute, "mute");
        transfer.Transfer(solo, "solo");
        transfer.Transfer(bypassEffects, "bypassEffects");
        // The three flags can leave the position off an alignment boundary; padding here keeps the
        // next record where a reader expects it.
        transfer.Align();
    }
};

struct MixerStoredEffect : MixerEffectConstant
{
    static const char* GetTypeString() { return "EffectConstant"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(type, "type");
        transfer.Transfer(groupConstantIndex, "groupConstantIndex");
        transfer.Transfer(sendTargetEffectIndex, "sendTargetEffectIndex");
        transfer.Transfer(wetMixLevelIndex, "wetMixLevelIndex");
        transfer.Transfer(prevEffectIndex, "prevEffectIndex");
        transfer.Transfer(bypass, "bypass");
        transfer.Align();
        transfer.Transfer(parameterIndices, "parameterIndices");
    }
};

struct MixerStoredSnapshot : MixerSnapshotConstant
{
    static const char* GetTypeString() { return "SnapshotConstant"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(nameHash, "nameHash");
        // Indexed by the constant's other tables: the default group in ExposeParameter has volume
        // index 0 and pitch index 1, so values {0.0, 1.0} give it volume 0 and pitch 1.
        transfer.Transfer(values, "values");
        transfer.Transfer(transitionTypes, "transitionTypes");
        transfer.Transfer(transitionIndices, "transitionIndices");
    }
};

// Stored derives from Plain and adds functions but no data, so Stored{r} copies the whole record
// and assigning back to Plain cuts nothing off. A data field added to a Stored type would be lost
// in that last step.
template <class Stored, class Plain, class TransferFunction>
void TransferRecords(TransferFunction& transfer, std::vector<Plain>& records, const char* name)
{
    std::vector<Stored> stored;
    stored.reserve(records.size());
    for (const Plain& r : records)
        stored.push_back(Stored{r});
    transfer.Transfer(stored, name);
    records.assign(stored.begin(), stored.end());
}

// Wraps a constant by reference: a read fills the caller's object, which must outlive the wrapper.
// The order of the calls is the stored layout, so moving one changes the format.
struct MixerStoredConstant
{
    AudioMixerConstant& c;
    static const char* GetTypeString() { return "AudioMixerConstant"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferRecords<MixerStoredGroup>(transfer, c.groups, "groups");
        TransferGUIDs(transfer, c.groupGUIDs, "groupGUIDs");
        TransferRecords<MixerStoredEffect>(transfer, c.effects, "effects");
        TransferGUIDs(transfer, c.effectGUIDs, "effectGUIDs");
        transfer.Transfer(c.numSideChainBuffers, "numSideChainBuffers");
        TransferRecords<MixerStoredSnapshot>(transfer, c.snapshots, "snapshots");
        TransferGUIDs(transfer, c.snapshotGUIDs, "snapshotGUIDs");
        transfer.Transfer(c.groupNameBuffer, "groupNameBuffer");
        transfer.Align();
        transfer.Transfer(c.snapshotNameBuffer, "snapshotNameBuffer");
        transfer.Align();
        transfer.Transfer(c.pluginEffectNameBuffer, "pluginEffectNameBuffer");
        transfer.Align();
        transfer.Transfer(c.exposedParameterNames, "exposedParameterNames");
        transfer.Transfer(c.exposedParameterIndices, "exposedParameterIndices");
    }
};

bool AudioMixer::RegisterAudioMixerClass()
{
    return AudioMixer::RegisterClass("Audio", AliasOf(kMixerAlias)) &&
           AudioMixerGroup::RegisterClass("Audio", AliasOf(kGroupAlias)) &&
           AudioMixerSnapshot::RegisterClass("Audio", AliasOf(kSnapshotAlias));
}

REGISTER_ENGINE_CLASS("AudioMixer", kEngineClassOrderBehaviours, &AudioMixer::RegisterAudioMixerClass);

// ---- AudioMixer ----

AudioMixer::AudioMixer(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Snapshots(label)
{
}

AudioMixer::~AudioMixer()
{
    ReleaseRuntime();
}

template <class TransferFunction>
void AudioMixer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_OutputGroup, "m_OutputGroup");
    transfer.Transfer(m_MasterGroup, "m_MasterGroup");
    transfer.Transfer(m_Snapshots, "m_Snapshots");
    transfer.Align();
    transfer.Transfer(m_StartSnapshot, "m_StartSnapshot");
    transfer.Transfer(m_SuspendThreshold, "m_SuspendThreshold");
    transfer.Transfer(m_EnableSuspend, "m_EnableSuspend");
    transfer.Align();
    transfer.Transfer(m_UpdateMode, "m_UpdateMode");
    transfer.Align();
    if constexpr (TransferFunction::IsWriting())
    {
        if (m_MixerConstant == nullptr)
        {
            ErrorStringObject(GetInstanceID(),
                              "Unable to generate valid runtime data for serialization of AudioMixer: %s.",
                              GetName());
            AudioMixerConstant empty;
            MixerStoredConstant stored{empty};
            transfer.Transfer(stored, "m_MixerConstant");
        }
        else
        {
            MixerStoredConstant stored{*m_MixerConstant};
            transfer.Transfer(stored, "m_MixerConstant");
        }
    }
    else
    {
        // Works on a copy, so the live constant, which a runtime may be using, is untouched while
        // fields arrive. Seeding it with the present data keeps the values of fields the transfer
        // leaves alone. Only a reading pass installs the copy; other passes walk the layout and
        // drop it.
        auto constant = std::make_unique<AudioMixerConstant>();
        if (m_MixerConstant != nullptr)
            *constant = *m_MixerConstant;
        MixerStoredConstant stored{*constant};
        transfer.Transfer(stored, "m_MixerConstant");
        if constexpr (TransferFunction::IsReading())
            SetConstant(std::move(constant));
    }
    transfer.Align();
}

IMPLEMENT_OBJECT_TRANSFER(AudioMixer)

void AudioMixer::SetConstant(std::unique_ptr<AudioMixerConstant> constant)
{
    // The runtime goes first, because it was made from the constant that the next line destroys.
    ReleaseRuntime();
    m_MixerConstant = std::move(constant);
    m_Refused = false;
    if (m_MixerConstant != nullptr)
    {
        const std::string refusal = ValidateMixerConstant(*m_MixerConstant);
        if (!refusal.empty())
        {
            ErrorStringObject(GetInstanceID(), "AudioMixer %s: stored mixer data refused: %s", GetName(),
                              refusal.c_str());
            // The refused constant is kept, so a later write can still store it, but EnsureRuntime
            // will not build a runtime from it.
            m_Refused = true;
        }
    }
}

void AudioMixer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    AudioManager* manager = GetAudioManagerPtr();
    // m_Listed keeps a second awake from adding the mixer twice. Without a manager it stays false,
    // so a later awake tries again.
    if (manager != nullptr && !m_Listed)
    {
        manager->AddMixer(this);
        m_Listed = true;
    }
}

void AudioMixer::CheckConsistency()
{
    Super::CheckConsistency();
    FixStartSnapshot();
}

void AudioMixer::Reset()
{
    Super::Reset();
    m_SuspendThreshold = -80.0f;
    m_EnableSuspend = true;
}

void AudioMixer::MainThreadCleanup()
{
    ReleaseResources();
    Super::MainThreadCleanup();
}

void AudioMixer::AudioFrameUpdate()
{
    TimeManager* time = GetTimeManagerPtr();
    // Mode 0 takes scaled time; other values take unscaled time, so transitions go on while the
    // time scale is 0.
    const float dt = time == nullptr     ? 0.0f
                     : m_UpdateMode == 0 ? time->GetDeltaTime()
                                         : time->GetUnscaledDeltaTime();
    UpdateMixer(dt);
}

// Adds a named parameter by extending a copy of the constant and installing it through
// SetConstant, which drops the runtime. A mixer without a constant first gets a minimal one with
// one group and one snapshot. If the name is already exposed, value is ignored.
void AudioMixer::ExposeParameter(const std::string& name, float value)
{
    if (m_MixerConstant == nullptr)
    {
        auto c = std::make_unique<AudioMixerConstant>();
        c->groups.push_back({-1, 0, 1, false, false, false});
        c->groupGUIDs.push_back(GUID{{1, 0, 0, 0}});
        const char master[] = "Master";
        c->groupNameBuffer.assign(master, master + sizeof(master));
        MixerSnapshotConstant s;
        s.nameHash = MixerNameHash("Snapshot");
        s.values = {0.0f, 1.0f};
        c->snapshots.push_back(s);
        c->snapshotGUIDs.push_back(GUID{{2, 0, 0, 0}});
        const char snapshot[] = "Snapshot";
        c->snapshotNameBuffer.assign(snapshot, snapshot + sizeof(snapshot));
        m_MixerConstant = std::move(c);
    }
    if (FindExposedParameter(*m_MixerConstant, name.c_str()) >= 0)
        return;
    auto c = std::make_unique<AudioMixerConstant>(*m_MixerConstant);
    // The new value is appended to each snapshot but its index comes from the first, so the
    // snapshots must have equally long value arrays. On the default constant, values {0, 1} give
    // the first parameter index 2 and the next one index 3.
    const uint32_t index = static_cast<uint32_t>(c->snapshots.empty() ? 0 : c->snapshots[0].values.size());
    for (MixerSnapshotConstant& s : c->snapshots)
        s.values.push_back(value);
    c->exposedParameterNames.push_back(MixerNameHash(name.c_str()));
    c->exposedParameterIndices.push_back(index);
    // Overrides set so far are kept across the new runtime.
    std::vector<float> kept;
    if (m_Runtime != nullptr)
        kept = m_Runtime->overrides;
    SetConstant(std::move(c));
    // Positions stay valid because the new name went to the end: old override k still belongs to
    // name k.
    if (!kept.empty() && EnsureRuntime())
        for (size_t k = 0; k < kept.size(); ++k)
            SetExposedValue(*m_Runtime, static_cast<int>(k), kept[k]);
}

// Makes sure a runtime exists for the kit running now. False covers disabled audio, missing or
// refused data and a failed creation, so callers that log an error test AudioDisabled first to
// stay quiet in that case. A null kit is no failure by itself: CreateRuntime is still called with
// it.
bool AudioMixer::EnsureRuntime()
{
    if (AudioDisabled())
        return false;
    SoundKit::System* kit = RunningKit();
    if (m_Runtime != nullptr && m_Runtime->system != kit)
        ReleaseRuntime(); // made before the kit started: make it again over the kit
    if (m_Runtime != nullptr)
        return true;
    if (m_MixerConstant == nullptr)
        m_MixerConstant = GenerateConstant();
    if (m_MixerConstant == nullptr || m_Refused)
        return false;
    m_Runtime = CreateRuntime(*m_MixerConstant, kit, GetStartSnapshotIndex(), m_EnableSuspend);
    if (m_Runtime == nullptr)
        return false;
    // m_Runtime has to be set before these steps: CreateSinks and UpdateMuteAndSolo can come back
    // into EnsureRuntime, and the early return above ends that recursion.
    CreateSinks();
    UpdateMuteAndSolo();
    UpdateBypass();
    return true;
}

namespace
{
constexpr const char kMixerFile[] = "Modules/Audio/Public/AudioMixer";

void ReportSinkKit(int32_t instanceID, SoundKit::Result result, int line, const char* call)
{
    if (result != SoundKit::Result::Ok)
        ErrorStringObject(instanceID, "%s(%d) : Error executing %s (%s)", kMixerFile, line, call,
                          SoundKit::ResultText(result));
}

// The unit's read callback. It takes pluginData to be the sink that CreateSinks passed as
// userData, so the sink must stay at its address while the unit lives.
SoundKit::Result SinkRead(SoundKit::DSPState* state, float* in, float* out, unsigned length, int inChannels,
                          int)
{
    MixerSinkProcess(*static_cast<AudioMixerSink*>(state->pluginData), in, out, length, inChannels);
    return SoundKit::Result::Ok;
}
} // namespace

// Records the input into the sink's buffer, then passes it on or silences the output. Recording
// stops at capacity without wrapping: with capacity 1000 and position 900, a block of 128 frames
// in 2 channels is 256 samples, of which 100 are kept. Later blocks are not recorded while the
// position stays at 1000, but the output is still filled for the whole block.
void MixerSinkProcess(AudioMixerSink& sink, const float* in, float* out, unsigned frames, int channels)
{
    const size_t count = size_t(frames) * size_t(std::max(channels, 0));
    size_t at = sink.writePosition.load(std::memory_order_relaxed);
    if (sink.buffer != nullptr && at < sink.capacity)
    {
        const size_t n = std::min(count, sink.capacity - at);
        // Done before the output is touched, because in and out may be the same memory and
        // silencing it first would wipe the samples.
        std::memcpy(sink.buffer + at, in, n * sizeof(float));
        // Release ordering makes the copied samples visible to a thread that reads the new
        // position with acquire; storing the position first would offer samples not yet written.
        sink.writePosition.store(at + n, std::memory_order_release);
    }
    if (sink.silence)
        std::memset(out, 0, count * sizeof(float));
    else if (in != out)
        std::memmove(out, in, count * sizeof(float));
}

// Each sink is allocated on its own, so the returned reference survives growth of m_Sinks; it ends
// when CreateSinks drops the sink or ReleaseRuntime clears the list. Capacity counts floats across
// channels, not frames or bytes. No unit is made here, and a null buffer marks the sink as
// retired.
AudioMixerSink& AudioMixer::AddSink(AudioMixerGroup* target, float* buffer, size_t capacity)
{
    auto sink = std::make_unique<AudioMixerSink>();
    sink->target = PPtr<AudioMixerGroup>(target);
    sink->buffer = buffer;
    sink->capacity = buffer != nullptr ? capacity : 0;
    m_Sinks.push_back(std::move(sink));
    return *m_Sinks.back();
}

void AudioMixer::CreateSinks()
{
    SoundKit::System* system = m_Runtime != nullptr ? m_Runtime->system : nullptr;
    for (size_t i = 0; i < m_Sinks.size(); ++i)
    {
        if (m_Sinks[i]->buffer == nullptr)
        {
            // Retired: the last sink takes its place and goes on to get its unit in this pass.
            if (m_Sinks[i]->dsp != nullptr)
                ReportSinkKit(GetInstanceID(), m_Sinks[i]->dsp->release(), __LINE__,
                              "sink->m_DSP->release()");
            // The order of sinks is not kept: with A, B, C and A retired, C moves to slot 0 and
            // the list becomes C, B. When the retired sink is the last, the pop leaves i equal to
            // the size, and the loop must stop before it indexes past the end.
            m_Sinks[i] = std::move(m_Sinks.back());
            m_Sinks.pop_back();
            if (i == m_Sinks.size())
                break;
        }
        AudioMixerSink& sink = *m_Sinks[i];
        if (sink.dsp != nullptr || system == nullptr)
            continue;
        SoundKit::DSPDescription description;
        std::snprintf(description.name, sizeof(description.name), "%s", "Mixer");
        description.read = SinkRead;
        description.userData = &sink;
        if (system->createDSP(&description, &sink.dsp) != SoundKit::Result::Ok)
        {
            sink.dsp = nullptr;
            continue;
        }
        // The BelongsTo test stops a sink from being attached to another mixer's group. With no
        // usable target the unit exists but is linked to nothing.
        AudioMixerGroup* target = sink.target.Get();
        SoundKit::ChannelGroup* output = target != nullptr && target->BelongsTo(this)
                                             ? GetGroupChannelGroup(target->GetGroupID())
                                             : nullptr;
        if (output != nullptr)
            ReportSinkKit(GetInstanceID(), output->addDSP(sink.dsp, nullptr), __LINE__,
                          "outputGroup->addDSP(sink->m_DSP, NULL)");
    }
}

bool AudioMixer::SetFloat(const std::string& name, float value)
{
    if (AudioDisabled())
        return false;
    if (!EnsureRuntime())
    {
        ErrorStringObject(GetInstanceID(), kNotInitialized);
        return false;
    }
    if (!CanSetParameters())
        return false;
    // This position counts within the exposed names and is what the override functions take; it is
    // not an index into a snapshot's values. On the default constant the first exposed name has
    // position 0 but value index 2.
    const int position = FindExposedParameter(*m_MixerConstant, name.c_str());
    if (position < 0)
    {
        LogStringWithMode(kLogModeWarning, __LINE__, GetInstanceID(), "Exposed name does not exist: %s",
                          name.c_str());
        return false;
    }
    // A value that is not a number or infinite would poison every later transition.
    if (!std::isfinite(value))
    {
        LogStringWithMode(kLogModeWarning, __LINE__, GetInstanceID(),
                          "AudioMixer.SetFloat: %s must be a finite value", name.c_str());
        return false;
    }
    SetExposedValue(*m_Runtime, position, value);
    return true;
}

bool AudioMixer::ClearFloat(const std::string& name)
{
    if (AudioDisabled())
        return false;
    if (!EnsureRuntime())
    {
        ErrorStringObject(GetInstanceID(), kNotInitialized);
        return false;
    }
    const int position = FindExposedParameter(*m_MixerConstant, name.c_str());
    if (position < 0)
    {
        LogStringWithMode(kLogModeWarning, __LINE__, GetInstanceID(), "Exposed name does not exist: %s",
                          name.c_str());
        return false;
    }
    ClearExposedValue(*m_Runtime, position);
    return true;
}

bool AudioMixer::GetFloat(const std::string& name, float& value)
{
    if (AudioDisabled())
        return false;
    if (!EnsureRuntime())
    {
        ErrorStringObject(GetInstanceID(), kNotInitialized);
        return false;
    }
    const int position = FindExposedParameter(*m_MixerConstant, name.c_str());
    if (position < 0)
    {
        LogStringWithMode(kLogModeWarning, __LINE__, GetInstanceID(), "Exposed name does not exist: %s",
                          name.c_str());
        return false;
    }
    const float found = GetExposedValue(*m_MixerConstant, *m_Runtime, position);
    // Negative infinity marks the absence of a value. SetFloat refuses non-finite input, so the
    // mark can't be confused with a value set there. The caller's variable is left untouched on
    // failure.
    if (found == -std::numeric_limits<float>::infinity())
        return false;
    value = found;
    return true;
}

void AudioMixer::ClearAllFloats()
{
    if (m_Runtime != nullptr)
        ClearAllExposedValues(*m_Runtime);
}

// Matches by name against the constant, not by place in m_Snapshots. A null snapshot, an absent
// constant and an unknown name all give 0, the first snapshot, and only the unknown name is
// logged, so a result of 0 doesn't prove a match.
int AudioMixer::GetSnapshotIndex(AudioMixerSnapshot* snapshot)
{
    if (m_MixerConstant == nullptr || snapshot == nullptr)
        return 0;
    const int index = FindSnapshotByName(*m_MixerConstant, snapshot->GetName());
    if (index < 0)
    {
        ErrorStringObject(GetInstanceID(), "Snapshot name does not exist: %s", snapshot->GetName());
        return 0;
    }
    return index;
}

int AudioMixer::GetStartSnapshotIndex()
{
    return GetSnapshotIndex(m_StartSnapshot.Get());
}

void AudioMixer::FixStartSnapshot()
{
    if (m_StartSnapshot.Get() != nullptr)
        return;
    m_StartSnapshot = m_Snapshots.empty() ? PPtr<AudioMixerSnapshot>() : m_Snapshots[0];
}

void AudioMixer::ResetToStartSnapshot()
{
    // Overrides go first so that none survives the reset. The zero-length transition and the
    // zero-time update then apply the start snapshot at once instead of at the next frame.
    ClearAllFloats();
    if (!AudioDisabled() && EnsureRuntime())
        BeginTransition(*m_Runtime, GetStartSnapshotIndex(), 0.0f);
    else
        ErrorStringObject(GetInstanceID(), kNotInitialized);
    UpdateMixer(0.0f);
}

AudioMixerSnapshot* AudioMixer::FindSnapshot(const std::string& name) const
{
    for (const PPtr<AudioMixerSnapshot>& entry : m_Snapshots)
        if (AudioMixerSnapshot* snapshot = entry.Get(); snapshot != nullptr && name == snapshot->GetName())
            return snapshot;
    return nullptr;
}

bool AudioMixer::TransitionToSnapshot(AudioMixerSnapshot* snapshot, float duration)
{
    if (AudioDisabled())
        return false;
    if (!EnsureRuntime())
    {
        ErrorStringObject(GetInstanceID(), kNotInitialized);
        return false;
    }
    // A null or unknown snapshot becomes index 0, and the call still returns true. Durations are
    // made finite and non-negative: -2 and NaN both become 0, while 1.5 passes unchanged.
    BeginTransition(*m_Runtime, GetSnapshotIndex(snapshot),
                    std::isfinite(duration) ? std::max(0.0f, duration) : 0.0f);
    return true;
}

void AudioMixer::UpdateMixer(float deltaTime)
{
    if (AudioDisabled())
        return;
    if (!EnsureRuntime())
    {
        ErrorStringObject(GetInstanceID(), kNotInitialized);
        return;
    }
    // Turns the stored threshold into a linear one: -80 gives the exponent -80 * 0.1 * 3.3229959,
    // about -26.6, and two to that power is roughly 1e-8. With suspend disabled, 0 is passed.
    const float threshold =
        m_EnableSuspend ? audiomixer::FastExp2(m_SuspendThreshold * 0.1f * 3.3229959f) : 0.0f;
    UpdateRuntime(*m_MixerConstant, *m_Runtime, deltaTime, RunningKit(), threshold);
}

void AudioMixer::UpdateMuteAndSolo()
{
    // A missing runtime is left alone and not created, since EnsureRuntime calls this itself once
    // it has made one.
    if (AudioDisabled() || m_Runtime == nullptr)
        return;
    const std::vector<uint8_t> mutes = EffectiveGroupMutes(*m_MixerConstant);
    for (size_t g = 0; g < mutes.size(); ++g)
        SetGroupMute(*m_MixerConstant, *m_Runtime, static_cast<int>(g), mutes[g] != 0);
    AudioMixerGroup* output = m_OutputGroup.Get();
    // The mixer this one feeds is refreshed first, so its groups are in place when
    // ApplyRoutingAndRetarget looks one up as the target. A mixer that outputs into itself is
    // skipped.
    if (output != nullptr && output->GetAudioMixer() != nullptr && output->GetAudioMixer() != this)
        output->GetAudioMixer()->ApplyRoutingAndRetarget();
    ApplyRoutingAndRetarget();
}

void AudioMixer::UpdateBypass()
{
    if (!AudioDisabled() && m_Runtime != nullptr)
        UpdateEffectBypass(*m_MixerConstant, *m_Runtime);
}

SoundKit::ChannelGroup* AudioMixer::GetGroupChannelGroup(const GUID& groupID)
{
    if (AudioDisabled())
        return nullptr;
    if (!EnsureRuntime())
    {
        ErrorStringObject(GetInstanceID(), kNotInitialized);
        return nullptr;
    }
    return GetChannelGroupForGroup(*m_MixerConstant, *m_Runtime, groupID);
}

// Clears suspension along the output chain, because this mixer's signal passes through each mixer
// it feeds. With A feeding B and B feeding A, each is visited 32 times before the loop ends; a
// chain longer than 64 mixers has only its first 64 woken.
void AudioMixer::WakeUp()
{
    // Bounded by the number of live mixers: a routing loop cannot hang the walk.
    AudioMixer* current = this;
    for (int steps = 0; current != nullptr && steps < 64; ++steps)
    {
        if (AudioDisabled())
            return;
        if (!current->EnsureRuntime())
        {
            ErrorStringObject(current->GetInstanceID(), kNotInitialized);
            return;
        }
        SetSuspended(*current->m_Runtime, false);
        AudioMixerGroup* output = current->m_OutputGroup.Get();
        current = output != nullptr ? output->GetAudioMixer() : nullptr;
    }
}

void AudioMixer::ApplyRoutingAndRetarget()
{
    if (AudioDisabled())
        return;
    if (!EnsureRuntime())
    {
        ErrorStringObject(GetInstanceID(), kNotInitialized);
        return;
    }
    ApplyOutputRouting();
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RetargetSourcesAndMixers(this);
}

// Starts from the manager's group, or null without a manager, and replaces it only if the output
// group yields a channel group. An output without an owner, one owned by this mixer, or a failed
// lookup logs an error and keeps that default. Asking the owner for its group can build the
// owner's runtime.
void AudioMixer::ApplyOutputRouting()
{
    if (AudioDisabled())
        return;
    if (!EnsureRuntime())
    {
        ErrorStringObject(GetInstanceID(), kNotInitialized);
        return;
    }
    AudioManager* manager = GetAudioManagerPtr();
    SoundKit::ChannelGroup* target = manager != nullptr ? manager->GetChannelGroup_FX_UseVolume() : nullptr;
    AudioMixerGroup* output = m_OutputGroup.Get();
    if (output != nullptr)
    {
        AudioMixer* owner = output->GetAudioMixer();
        SoundKit::ChannelGroup* group =
            owner != nullptr && owner != this ? owner->GetGroupChannelGroup(output->GetGroupID()) : nullptr;
        if (group == nullptr)
            ErrorStringObject(
                GetInstanceID(),
                "Invalid AudioMixerGroup output for mixer: %s, routing directly to device output.",
                GetName());
        else
            target = group;
    }
    RouteMasterTo(*m_Runtime, target);
}

// A null mixer re-routes without looking at the output; otherwise the output group must belong to
// the given mixer. Calling ApplyOutputRouting and not ApplyRoutingAndRetarget avoids starting
// another manager pass from here, and a mixer without a runtime is not given one.
void AudioMixer::RetargetOutput(const AudioMixer* mixer)
{
    AudioMixerGroup* output = m_OutputGroup.Get();
    if (mixer == nullptr || (output != nullptr && output->BelongsTo(mixer)))
        if (m_Runtime != nullptr)
            ApplyOutputRouting();
}

void AudioMixer::ReleaseRuntime()
{
    if (m_Runtime == nullptr)
        return;
    // Units are released before their sinks, since each unit holds its sink's address through
    // userData, and before the runtime whose groups they may be attached to.
    for (std::unique_ptr<AudioMixerSink>& sink : m_Sinks)
        if (sink->dsp != nullptr)
        {
            ReportSinkKit(GetInstanceID(), sink->dsp->release(), __LINE__, "sink->m_DSP->release()");
            sink->dsp = nullptr;
        }
    m_Sinks.clear();
    DestroyRuntime(m_Runtime, RunningKit());
    m_Runtime = nullptr;
}

void AudioMixer::ReleaseResources()
{
    // Ends the round when mixers feed each other: with A into B and B into A, releasing A can
    // release B through ReleaseIfRoutedInto and lead back to A.
    if (m_Releasing)
        return;
    m_Releasing = true;
    ReleaseRuntime();
    FreeConstant(m_MixerConstant);
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->ReleaseMixersRoutedInto(this);
    m_ListNode.Unlink();
    // Lets a later AwakeFromLoad add the mixer to the manager's list again.
    m_Listed = false;
    m_Releasing = false;
}

void AudioMixer::ReleaseIfRoutedInto(const AudioMixer* mixer)
{
    AudioMixerGroup* output = m_OutputGroup.Get();
    if (mixer != this && output != nullptr && output->BelongsTo(mixer))
        ReleaseResources();
}

// ---- AudioMixerGroup ----

AudioMixerGroup::AudioMixerGroup(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Children(label)
{
}

bool AudioMixerGroup::BelongsTo(const AudioMixer* mixer) const
{
    // Compares instance IDs, so the stored reference need not be resolved; a null mixer owns no
    // group.
    return mixer != nullptr && m_AudioMixer.GetInstanceID() == mixer->GetInstanceID();
}

void AudioMixerGroup::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // An added or cloned group gets a fresh ID, so a clone doesn't share its source's and lookups
    // by GUID stay unambiguous. A group that is merely loaded keeps its stored ID, by which
    // GetGroupChannelGroup finds it in the constant.
    if ((mode & kAwakeAfterAddOrClone) != 0)
        GenerateGUID(m_GroupID);
}

template <class TransferFunction>
void AudioMixerGroup::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_AudioMixer, "m_AudioMixer");
    TransferGUID(transfer, m_GroupID, "m_GroupID");
    transfer.Transfer(m_Children, "m_Children");
    transfer.Align();
}

IMPLEMENT_OBJECT_TRANSFER(AudioMixerGroup)

// ---- AudioMixerSnapshot ----

void AudioMixerSnapshot::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Same rule as for groups: a loaded snapshot keeps the ID it was stored with, and only an
    // added or cloned one is given a new ID.
    if ((mode & kAwakeAfterAddOrClone) != 0)
        GenerateGUID(m_SnapshotID);
}

template <class TransferFunction>
void AudioMixerSnapshot::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_AudioMixer, "m_AudioMixer");
    TransferGUID(transfer, m_SnapshotID, "m_SnapshotID");
}

IMPLEMENT_OBJECT_TRANSFER(AudioMixerSnapshot)
