// The described audio mixers made as AudioMixer, AudioMixerGroup and AudioMixerSnapshot objects of
// resources.assets, each mixer with its compiled constant.
#include <memory>

#include "Modules/Audio/Public/AudioMixer.h"
#include "Modules/Audio/Public/AudioMixerRuntime.h"
#include "Tools/PlayerDataBuilder/PlayerDataAudioMixers.h"

namespace
{
// Stable IDs from the mixer's path: (path hash, kind, index, name hash); kind 1 a group, 2 a snapshot,
// 3 an effect.
GUID DescribedID(const DescribedAudioMixer& mixer, uint32_t kind, size_t index, const std::string& name)
{
    // Nothing random goes in, so the same description gives the same IDs on each build. The kind
    // keeps a group and a snapshot apart when they share a name and an index. Changing the mixer's
    // path, an entry's name or its place in the list changes its ID.
    return GUID{
        {MixerNameHash(mixer.path.c_str()), kind, static_cast<uint32_t>(index), MixerNameHash(name.c_str())}};
}

// Names are packed one after another, each ended by a NUL: "Master" and "SFX" make 11 bytes. They
// carry no index, so they must be appended in the same order as the records they belong to.
void AppendName(std::vector<char>& buffer, const std::string& name)
{
    buffer.insert(buffer.end(), name.begin(), name.end());
    buffer.push_back('\0');
}
} // namespace

// The mixer's constant: groups in listed order (the master first, every parent before its children),
// effects in group order, one parameter array a snapshot, a side-chain buffer a duck or receive
// effect.
std::unique_ptr<AudioMixerConstant> CompileDescribedAudioMixer(const DescribedAudioMixer& mixer)
{
    auto c = std::make_unique<AudioMixerConstant>();
    // Each group's record, GUID and name are appended in the same pass, so position g means the
    // same group in all three. The volume and pitch indices point into every snapshot's `values`.
    for (size_t g = 0; g < mixer.groups.size(); ++g)
    {
        const DescribedMixerGroup& group = mixer.groups[g];
        MixerGroupConstant record;
        record.parentConstantIndex = group.parent;
        record.volumeIndex = group.volumeIndex;
        record.pitchIndex = group.pitchIndex;
        record.mute = group.mute;
        record.solo = group.solo;
        record.bypassEffects = group.bypassEffects;
        c->groups.push_back(record);
        c->groupGUIDs.push_back(DescribedID(mixer, 1, g, group.name));
        AppendName(c->groupNameBuffer, group.name);
    }
    // Effects of one group are adjacent, since ReadGroup appends them together, so looking at
    // effect j - 1 is enough to find the previous one. For effects in groups 0, 0, 1 the previous
    // indices are none, 0, none.
    for (size_t j = 0; j < mixer.effects.size(); ++j)
    {
        const DescribedMixerEffect& effect = mixer.effects[j];
        MixerEffectConstant record;
        record.type = static_cast<int32_t>(effect.kind);
        record.groupConstantIndex = effect.group;
        // The description marks "no index" with a negative number and the constant with
        // kMixerNoIndex, so each signed field is translated and not merely cast.
        record.sendTargetEffectIndex =
            effect.sendTarget >= 0 ? static_cast<uint32_t>(effect.sendTarget) : kMixerNoIndex;
        record.wetMixLevelIndex =
            effect.wetIndex >= 0 ? static_cast<uint32_t>(effect.wetIndex) : kMixerNoIndex;
        // The effect before it in its group, whose level scales this one's dry path.
        record.prevEffectIndex = j > 0 && mixer.effects[j - 1].group == effect.group
                                     ? static_cast<uint32_t>(j - 1)
                                     : kMixerNoIndex;
        record.bypass = effect.bypass;
        record.parameterIndices = effect.parameterIndices;
        c->effects.push_back(std::move(record));
        c->effectGUIDs.push_back(DescribedID(mixer, 3, j, effect.name));
        // The comparison adds 0 or 1. These are the two kinds ReadMixer lets a send feed.
        c->numSideChainBuffers += effect.kind == DescribedMixerEffectKind::kDuckVolume ||
                                  effect.kind == DescribedMixerEffectKind::kReceive;
    }
    for (size_t s = 0; s < mixer.snapshots.size(); ++s)
    {
        const DescribedMixerSnapshot& snapshot = mixer.snapshots[s];
        MixerSnapshotConstant record;
        record.nameHash = MixerNameHash(snapshot.name.c_str());
        // `values` holds one number a parameter, in the order the layout gave out indices, so it
        // is copied whole.
        record.values = snapshot.values;
        // Index and curve go into two parallel arrays: entry n of one belongs to entry n of the
        // other. Parameters without a written transition have no entry.
        for (const auto& [index, curve] : snapshot.transitions)
        {
            record.transitionIndices.push_back(index);
            record.transitionTypes.push_back(curve);
        }
        c->snapshots.push_back(std::move(record));
        c->snapshotGUIDs.push_back(DescribedID(mixer, 2, s, snapshot.name));
        AppendName(c->snapshotNameBuffer, snapshot.name);
    }
    // An exposed name is kept only as its hash, at the same position as the parameter index it
    // stands for.
    for (const auto& [name, index] : mixer.exposed)
    {
        c->exposedParameterNames.push_back(MixerNameHash(name.c_str()));
        c->exposedParameterIndices.push_back(index);
    }
    return c;
}

// Path IDs run through each mixer, then its groups, then its snapshots. From 100, a mixer with two
// groups and one snapshot takes 100, then 101 and 102, then 103, and the next mixer starts at 104.
// The caller's own counter is not advanced.
bool MakeDescribedAudioMixers(const std::vector<DescribedAudioMixer>& mixers, const MakeFileObject& make,
                              int64_t nextPathID, std::vector<std::pair<std::string, int64_t>>& listed,
                              std::string& error)
{
    for (const DescribedAudioMixer& described : mixers)
    {
        // The constant is compiled and validated before any object of this mixer is made, so a
        // refused one uses up no path ID.
        std::unique_ptr<AudioMixerConstant> constant = CompileDescribedAudioMixer(described);
        const std::string refusal = ValidateMixerConstant(*constant);
        if (!refusal.empty())
        {
            error = described.where + ": the mixer's constant is refused: " + refusal;
            return false;
        }
        const int64_t mixerPathID = nextPathID++;
        Object* object = make(AudioMixer::GetClassRuntimeType(), mixerPathID);
        // The type is checked before the static_cast, which would not notice an object of another
        // class.
        if (object == nullptr || !object->Is<AudioMixer>())
        {
            error = described.where + ": the audio mixer could not be made";
            return false;
        }
        AudioMixer& mixer = *static_cast<AudioMixer*>(object);
        mixer.SetName(described.name.c_str());
        listed.emplace_back(described.path, mixerPathID);
        // Made groups in listed order, so that a described parent index can be used on it
        // directly.
        std::vector<AudioMixerGroup*> groups;
        for (size_t g = 0; g < described.groups.size(); ++g)
        {
            const int64_t pathID = nextPathID++;
            Object* made = make(AudioMixerGroup::GetClassRuntimeType(), pathID);
            if (made == nullptr || !made->Is<AudioMixerGroup>())
            {
                error = described.where + ".groups[" + std::to_string(g) + "]: the group could not be made";
                return false;
            }
            auto* group = static_cast<AudioMixerGroup*>(made);
            group->SetName(described.groups[g].name.c_str());
            group->SetAudioMixer(&mixer);
            // The ID is taken from the constant and not computed again, so the object and its
            // record in the constant carry the same one.
            group->SetGroupID(constant->groupGUIDs[g]);
            // A parent is listed before its children, as ReadGroup demands, so its object is
            // already in `groups`. The master has a negative parent and is skipped.
            if (described.groups[g].parent >= 0)
                groups[size_t(described.groups[g].parent)]->GetChildren().push_back(
                    PPtr<AudioMixerGroup>(group));
            groups.push_back(group);
            // These are the same texts DescribedAudioMixerPaths gives, which were checked for
            // uniqueness when the description was read.
            listed.emplace_back(described.path + "/" + described.groups[g].name, pathID);
        }
        // Group 0 is the master. ReadMixer refuses a mixer without groups, so this element exists.
        mixer.m_MasterGroup = PPtr<AudioMixerGroup>(groups[0]);
        for (size_t s = 0; s < described.snapshots.size(); ++s)
        {
            // A snapshot takes a path ID but is not put in `listed`; the mixer refers to it
            // through m_Snapshots.
            Object* made = make(AudioMixerSnapshot::GetClassRuntimeType(), nextPathID++);
            if (made == nullptr || !made->Is<AudioMixerSnapshot>())
            {
                error =
                    described.where + ".snapshots[" + std::to_string(s) + "]: the snapshot could not be made";
                return false;
            }
            auto* snapshot = static_cast<AudioMixerSnapshot*>(made);
            snapshot->SetName(described.snapshots[s].name.c_str());
            snapshot->SetAudioMixer(&mixer);
            snapshot->SetSnapshotID(constant->snapshotGUIDs[s]);
            mixer.m_Snapshots.push_back(PPtr<AudioMixerSnapshot>(snapshot));
            if (s == described.startSnapshot)
                mixer.m_StartSnapshot = PPtr<AudioMixerSnapshot>(snapshot);
        }
        mixer.m_SuspendThreshold = described.suspendThreshold;
        mixer.m_EnableSuspend = described.enableSuspend;
        mixer.m_UpdateMode = described.updateMode;
        // Handing over the constant comes last, because the loops above read the group and
        // snapshot IDs from it and the pointer is empty after the move.
        mixer.SetConstant(std::move(constant));
    }
    return true;
}
