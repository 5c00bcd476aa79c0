// Feeds arbitrary bytes to an audio mixer's stored form (with its compiled constant), a snapshot's and
// a group's, then drives the mixer over a no-sound kit for 30 updates. Layout: the mode byte of
// FuzzObjectRead.h; three parts, each a little-endian length (cut to what is left) and that many
// stored bytes: the mixer, a snapshot, a group; then the script, four bytes an update: an operation,
// a value byte, a time byte and a pick byte. Operations: SetFloat of an exposed name or another (the
// value may be NaN or an infinity), ClearFloat, a transition to the snapshot, ResetToStartSnapshot,
// the group's kit group, WakeUp, a solo or mute flip through UpdateMuteAndSolo. The promises: a
// non-finite value is refused and changes nothing; a finite value set on an exposed name reads back;
// a mixer whose constant is refused answers false and makes no runtime. Any crash, sanitizer report,
// hang or unbounded allocation is a finding.
//
// AUDIO_MIXER_SEED_DIR=DIR writes the seed corpus into DIR and exits: mixers written by the mixer's
// own writer with their snapshots and groups, in both read modes, with scripts.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Fuzz/FuzzObjectRead.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioMixer.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
TypeTree* g_MixerTree = nullptr;
TypeTree* g_SnapshotTree = nullptr;
TypeTree* g_GroupTree = nullptr;
AudioManager* g_Audio = nullptr;

template <class T>
T* New()
{
    return static_cast<T*>(
        ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0, kMemDefault, kCreateObjectDefault));
}

const char* const kNames[] = {"MusicVolume", "SoundVolume", "musicvolume", "", "Cutoff"};

struct Reader
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    // The next part: a length and that many bytes (cut to what is left).
    std::vector<uint8_t> Part()
    {
        uint32_t length = 0;
        for (int i = 0; i < 4 && at < size; ++i)
            length |= uint32_t(data[at++]) << (8 * i);
        const size_t n = std::min<size_t>(length, size - at);
        std::vector<uint8_t> out(data + at, data + at + n);
        at += n;
        return out;
    }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
};

void ReadInto(Object& object, const TypeTree& tree, uint8_t mode, const std::vector<uint8_t>& bytes)
{
    FuzzReadObject(object, tree, mode, bytes.data(), bytes.size());
}

void Drive(AudioMixer& mixer, AudioMixerSnapshot& snapshot, AudioMixerGroup& group, Reader& script)
{
    const bool refused =
        mixer.GetConstant() == nullptr || !ValidateMixerConstant(*mixer.GetConstant()).empty();
    for (int update = 0; update < 30; ++update)
    {
        const uint8_t op = script.Byte(), valueByte = script.Byte(), timeByte = script.Byte(),
                      pick = script.Byte();
        const char* name = kNames[pick % 5];
        float value = float(int(valueByte) - 128) * 0.75f;
        if (valueByte == 255)
            value = std::numeric_limits<float>::quiet_NaN();
        else if (valueByte == 254)
            value = std::numeric_limits<float>::infinity();
        const float dt = float(timeByte) / 64.0f;
        switch (op % 8)
        {
            case 0:
            {
                float before = 0;
                const bool had = mixer.GetFloat(name, before);
                const bool set = mixer.SetFloat(name, value);
                FuzzRequire(!set || std::isfinite(value));
                FuzzRequire(!(set && refused));
                float after = 0;
                if (set)
                    FuzzRequire(mixer.GetFloat(name, after) && after == value);
                else if (had && mixer.GetFloat(name, after))
                    FuzzRequire(after == before || (std::isnan(after) && std::isnan(before)));
                break;
            }
            case 1:
                mixer.ClearFloat(name);
                break;
            case 2:
                mixer.TransitionToSnapshot(&snapshot, dt);
                break;
            case 3:
                mixer.ResetToStartSnapshot();
                break;
            case 4:
                mixer.GetGroupChannelGroup(group.GetGroupID());
                break;
            case 5:
                mixer.WakeUp();
                break;
            case 6:
                mixer.UpdateMuteAndSolo();
                mixer.UpdateBypass();
                break;
            default:
                mixer.m_OutputGroup =
                    (pick & 1) != 0 ? PPtr<AudioMixerGroup>(&group) : PPtr<AudioMixerGroup>();
                mixer.ApplyRoutingAndRetarget();
                break;
        }
        mixer.UpdateMixer(dt);
        FuzzRequire(!(refused && mixer.GetRuntime() != nullptr));
    }
    g_Audio->GetSoundKitSystem()->update();
}

std::unique_ptr<AudioMixerConstant> SeedConstant(bool withEffects)
{
    auto c = std::make_unique<AudioMixerConstant>();
    c->groups = {
        {-1, 0, 3, false, false, false}, {0, 1, 3, false, true, false}, {0, 2, 3, true, false, false}};
    c->groupGUIDs = {GUID{{1, 1, 1, 1}}, GUID{{2, 2, 2, 2}}, GUID{{3, 3, 3, 3}}};
    const std::string names = std::string("Master") + '\0' + "Music" + '\0' + "Sound" + '\0';
    c->groupNameBuffer.assign(names.begin(), names.end());
    MixerSnapshotConstant start;
    start.nameHash = MixerNameHash("Start");
    start.values = {0, -3, 0, 1, 0, 5000};
    MixerSnapshotConstant quiet;
    quiet.nameHash = MixerNameHash("Quiet");
    quiet.values = {0, -30, -10, 0.5f, -6, 800};
    quiet.transitionIndices = {1, 5};
    quiet.transitionTypes = {1, 5};
    c->snapshots = {start, quiet};
    c->snapshotGUIDs = {GUID{{7, 0, 0, 1}}, GUID{{7, 0, 0, 2}}};
    c->exposedParameterNames = {MixerNameHash("MusicVolume"), MixerNameHash("SoundVolume")};
    c->exposedParameterIndices = {1, 2};
    if (withEffects)
    {
        c->effects = {{2, 1, kMixerNoIndex, 4, kMixerNoIndex, false, {5}},
                      {kMixerEffectReceive, 2, kMixerNoIndex, kMixerNoIndex, kMixerNoIndex, false, {}},
                      {kMixerEffectSend, 1, 1, 4, 0, false, {}},
                      {kMixerEffectDuckVolume, 1, kMixerNoIndex, kMixerNoIndex, kMixerNoIndex, false, {0, 5}},
                      {kMixerEffectAttenuation, 2, kMixerNoIndex, kMixerNoIndex, kMixerNoIndex, false, {}},
                      {1000, 0, kMixerNoIndex, kMixerNoIndex, kMixerNoIndex, false, {}}};
        c->effectGUIDs.assign(c->effects.size(), GUID{{4, 4, 4, 4}});
        c->numSideChainBuffers = 2;
        c->pluginEffectNameBuffer = {'P', 0};
    }
    return c;
}

void WriteSeeds(const char* folder)
{
    int index = 0;
    for (int variant = 0; variant < 3; ++variant)
    {
        AudioMixer* mixer = New<AudioMixer>();
        mixer->SetName("Seed");
        mixer->m_EnableSuspend = variant != 1;
        if (variant < 2)
            mixer->SetConstant(SeedConstant(variant == 0));
        AudioMixerSnapshot* snapshot = New<AudioMixerSnapshot>();
        snapshot->SetName(variant == 2 ? "Nope" : "Quiet");
        AudioMixerGroup* group = New<AudioMixerGroup>();
        group->SetName("Music");
        group->SetGroupID(GUID{{2, 2, 2, 2}});
        std::vector<std::vector<uint8_t>> parts;
        for (Object* object :
             {static_cast<Object*>(mixer), static_cast<Object*>(snapshot), static_cast<Object*>(group)})
        {
            dynamic_array<uint8_t> stored(kMemTempAlloc);
            FuzzRequire(WriteObjectToMemory(*object, stored, 0));
            parts.emplace_back(stored.begin(), stored.end());
            DeleteObjectInternal(object);
        }
        for (uint8_t mode : {uint8_t(0), uint8_t(1)})
        {
            std::vector<uint8_t> bytes = {mode};
            for (const std::vector<uint8_t>& part : parts)
            {
                for (int i = 0; i < 4; ++i)
                    bytes.push_back(uint8_t(part.size() >> (8 * i)));
                bytes.insert(bytes.end(), part.begin(), part.end());
            }
            const uint8_t script[] = {0, 112, 8, 0, 2, 0, 32, 0, 0, 255, 8, 0, 0, 254, 8, 1, 1, 0, 8,  0,
                                      4, 0,   8, 0, 6, 0, 8,  0, 7, 0,   8, 1, 3, 0,   8, 0, 5, 0, 16, 2};
            bytes.insert(bytes.end(), std::begin(script), std::end(script));
            FuzzWriteSeedBytes(folder, index++, bytes);
        }
    }
}

void SetUp()
{
    if (!InitializeEngineClassList())
        std::abort();
    g_MixerTree = FuzzTypeTreeOf(New<AudioMixer>());
    g_SnapshotTree = FuzzTypeTreeOf(New<AudioMixerSnapshot>());
    g_GroupTree = FuzzTypeTreeOf(New<AudioMixerGroup>());
    FuzzWriteSeedsIfAsked("AUDIO_MIXER_SEED_DIR", WriteSeeds);
    g_Audio = New<AudioManager>();
    FuzzRequire(g_Audio != nullptr && g_Audio->InitSoundKit(SoundKit::OutputType::NoSound));
    SetManagerInContext(kManagerAudioManager, g_Audio);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    Reader reader{data, size, 1};
    const uint8_t mode = data[0];
    const std::vector<uint8_t> mixerBytes = reader.Part();
    const std::vector<uint8_t> snapshotBytes = reader.Part();
    const std::vector<uint8_t> groupBytes = reader.Part();
    AudioMixer* mixer = New<AudioMixer>();
    AudioMixerSnapshot* snapshot = New<AudioMixerSnapshot>();
    AudioMixerGroup* group = New<AudioMixerGroup>();
    ReadInto(*mixer, *g_MixerTree, mode, mixerBytes);
    ReadInto(*snapshot, *g_SnapshotTree, mode, snapshotBytes);
    ReadInto(*group, *g_GroupTree, mode, groupBytes);
    snapshot->SetAudioMixer(mixer);
    group->SetAudioMixer(mixer);
    mixer->AwakeFromLoad(kAwakeAfterLoading);
    Drive(*mixer, *snapshot, *group, reader);
    DeleteObjectInternal(mixer);
    DeleteObjectInternal(snapshot);
    DeleteObjectInternal(group);
    return 0;
}
