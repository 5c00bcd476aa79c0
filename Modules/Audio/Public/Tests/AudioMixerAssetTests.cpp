// The mixer assets over the audio manager's running no-sound kit: exposed values set, read and cleared,
// exact-case names, refused non-finite values, the start snapshot's repair and an unknown snapshot
// name, disabled audio, a refused stored constant, the invalid output route, the destroy cascade, the
// solo rule on the groups handed to sources, a source routed to a mixer group, and the stored forms.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioMixer.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Utilities/EngineClock.h"
#include "SoundKit/SoundKit.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace enginetests
{
namespace
{
// Master <- Music, Master <- Sound; parameters 0..2 the volumes, 3 the pitch; "MusicVolume" exposes 1.
std::unique_ptr<AudioMixerConstant> MixerData(const char* firstSnapshot = "Start")
{
    // Group order here is the index used throughout the tests: 0 Master, 1 Music, 2 Sound. The
    // first number of a group is its parent, -1 for the root, and the next two index a snapshot's
    // values, so Music with {0, 1, 3} hangs under Master, takes its volume from values[1] and
    // shares pitch values[3].
    auto c = std::make_unique<AudioMixerConstant>();
    c->groups = {
        {-1, 0, 3, false, false, false}, {0, 1, 3, false, false, false}, {0, 2, 3, false, false, false}};
    c->groupGUIDs = {GUID{{1, 1, 1, 1}}, GUID{{2, 2, 2, 2}}, GUID{{3, 3, 3, 3}}};
    // The zero bytes are appended as single characters because a literal such as "Master\0Music"
    // would be cut at its first zero when turned into a std::string. The result is 19 bytes and
    // ends in a zero, which the unterminated-name case later overwrites.
    const std::string names = std::string("Master") + '\0' + "Music" + '\0' + "Sound" + '\0';
    c->groupNameBuffer.assign(names.begin(), names.end());
    MixerSnapshotConstant start;
    start.nameHash = MixerNameHash(firstSnapshot);
    // Values are in parameter order: Master 0 dB, Music -3 dB, Sound 0 dB, pitch 1. Every snapshot
    // needs the same number of values, or the stored form is refused.
    start.values = {0, -3, 0, 1};
    MixerSnapshotConstant quiet;
    quiet.nameHash = MixerNameHash("Quiet");
    quiet.values = {0, -23, -10, 1};
    c->snapshots = {start, quiet};
    c->snapshotGUIDs = {GUID{{7, 0, 0, 1}}, GUID{{7, 0, 0, 2}}};
    c->exposedParameterNames = {MixerNameHash("MusicVolume")};
    // Parallel to the names: entry 0 says that "MusicVolume" drives parameter 1, which is the
    // volume of group 1. With four values the highest index accepted here is 3.
    c->exposedParameterIndices = {1};
    return c;
}

// Holds the audio manager open on the no-sound kit for the length of one test. The helpers build
// assets that find their counterpart in the constant: snapshots by the hash of their name, groups
// by their GUID.
class AudioMixerAssetTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        clock.Install();
        audio = NewManagerObject<AudioManager>();
        audio->GetSettings().sampleRate = 48000;
        audio->GetSettings().dspBufferSize = 512;
        // Rate and buffer size are set beforehand so that the kit opens with them. A failure here
        // ends SetUp, and gtest then skips the test body but still runs TearDown.
        ASSERT_TRUE(audio->InitSoundKit(SoundKit::OutputType::NoSound));
        SetManagerInContext(kManagerAudioManager, audio);
    }
    void TearDown() override
    {
        // Ids are kept rather than pointers, so an entry that no longer resolves to a game object
        // is passed over. This runs before the kit is closed, so the sources go while their
        // channel groups still have a kit.
        for (int32_t id : made)
            if (auto* gameObject = dynamic_cast<GameObject*>(ObjectFromInstanceID(id)))
                DestroyGameObjectHierarchy(*gameObject);
        // Closing the kit releases the runtimes of the mixers, so it comes before the manager
        // leaves the context. The clock, installed after the base SetUp, is removed after the base
        // TearDown.
        audio->CloseSoundKit();
        SetManagerInContext(kManagerAudioManager, nullptr);
        EngineTest::TearDown();
        clock.Uninstall();
    }
    // The default argument is evaluated anew at each call, so mixers never share a constant and a
    // test may break one without touching another. Passing nullptr gives a mixer without data. No
    // runtime is needed yet; it is made on first use.
    AudioMixer* NewMixer(const char* name, std::unique_ptr<AudioMixerConstant> data = MixerData())
    {
        auto* mixer = NewManagerObject<AudioMixer>();
        mixer->SetName(name);
        mixer->SetConstant(std::move(data));
        mixer->AwakeFromLoad(kAwakeFromCode);
        return mixer;
    }
    // The name must match one in the constant, "Start" or "Quiet" by default, for the snapshot to
    // be found there. The order of calls sets the order in m_Snapshots, which need not be the
    // order in the constant.
    AudioMixerSnapshot* NewSnapshot(AudioMixer* mixer, const char* name)
    {
        auto* snapshot = NewManagerObject<AudioMixerSnapshot>();
        snapshot->SetName(name);
        snapshot->SetAudioMixer(mixer);
        mixer->m_Snapshots.push_back(PPtr<AudioMixerSnapshot>(snapshot));
        return snapshot;
    }
    // The id ties the group to the constant: {2, 2, 2, 2} is entry 1 of groupGUIDs, hence
    // channelGroups[1]. The name plays no part in that lookup.
    AudioMixerGroup* NewGroup(AudioMixer* mixer, const char* name, const GUID& id)
    {
        auto* group = NewManagerObject<AudioMixerGroup>();
        group->SetName(name);
        group->SetAudioMixer(mixer);
        group->SetGroupID(id);
        return group;
    }

    VirtualClock clock;
    AudioManager* audio = nullptr;
    std::vector<int32_t> made;
};

TEST_F(AudioMixerAssetTest, ExposedValuesAreSetReadAndClearedByTheirExactNames)
{
    AudioMixer* mixer = NewMixer("Game");
    float value = 99;
    ASSERT_TRUE(mixer->GetFloat("MusicVolume", value));
    EXPECT_FLOAT_EQ(value, -3.0f) << "the start snapshot's value";
    ASSERT_NE(mixer->GetRuntime(), nullptr) << "first use made the runtime";
    EXPECT_NE(mixer->GetRuntime()->system, nullptr) << "over the running kit";

    EXPECT_TRUE(mixer->SetFloat("MusicVolume", -12.0f));
    ASSERT_TRUE(mixer->GetFloat("MusicVolume", value));
    EXPECT_FLOAT_EQ(value, -12.0f) << "before the next update";
    // SetFloat changes what GetFloat answers at once, but the group's fader target moves only with
    // an update.
    mixer->UpdateMixer(0.02f);
    EXPECT_FLOAT_EQ(mixer->GetRuntime()->groupFaders[1].targetGain, MixerDecibelsToGain(-12.0f));

    LogCapture capture;
    // A marker value: a failed GetFloat must leave the caller's variable as it was.
    value = 5;
    EXPECT_FALSE(mixer->SetFloat("musicvolume", 1.0f));
    EXPECT_FALSE(mixer->GetFloat("MUSICVOLUME", value));
    EXPECT_FALSE(mixer->ClearFloat("Other"));
    EXPECT_EQ(value, 5.0f);
    EXPECT_EQ(capture.Count("Exposed name does not exist: musicvolume"), 1u);
    EXPECT_EQ(capture.Count("Exposed name does not exist: MUSICVOLUME"), 1u);
    EXPECT_EQ(capture.Count("Exposed name does not exist: Other"), 1u);

    // None of these compares or blends as an ordinary level, so SetFloat must turn them away
    // before they replace the override of -12.
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity()})
    {
        EXPECT_FALSE(mixer->SetFloat("MusicVolume", bad));
        ASSERT_TRUE(mixer->GetFloat("MusicVolume", value));
        EXPECT_FLOAT_EQ(value, -12.0f) << "a refused value changes nothing";
    }

    EXPECT_TRUE(mixer->ClearFloat("MusicVolume"));
    ASSERT_TRUE(mixer->GetFloat("MusicVolume", value));
    EXPECT_FLOAT_EQ(value, -12.0f) << "the current value until the next update";
    // No time has to pass: an update of zero seconds is enough to put the snapshot's value back
    // once the override is gone.
    mixer->UpdateMixer(0.0f);
    ASSERT_TRUE(mixer->GetFloat("MusicVolume", value));
    EXPECT_FLOAT_EQ(value, -3.0f) << "the snapshots drive it again";

    // A transition to the quiet snapshot over a second, with an override on top.
    AudioMixerSnapshot* start = NewSnapshot(mixer, "Start");
    AudioMixerSnapshot* quiet = NewSnapshot(mixer, "Quiet");
    (void)start;
    ASSERT_TRUE(mixer->TransitionToSnapshot(quiet, 1.0f));
    // Halfway through the second, values blend linearly in decibels: Music is -3 + 0.5 * (-23 -
    // -3) = -13 and Sound is 0 + 0.5 * (-10 - 0) = -5. Progress comes from the time passed to
    // UpdateMixer.
    mixer->UpdateMixer(0.5f);
    ASSERT_TRUE(mixer->GetFloat("MusicVolume", value));
    EXPECT_FLOAT_EQ(value, -13.0f);
    EXPECT_FLOAT_EQ(mixer->GetRuntime()->currentValues[2], -5.0f);
    // The override holds one parameter and leaves the transition running, so after the second half
    // Sound still arrives at -10 while Music stays at -80.
    mixer->SetFloat("MusicVolume", -80.0f);
    mixer->UpdateMixer(0.5f);
    EXPECT_EQ(mixer->GetRuntime()->groupFaders[1].targetGain, 0.0f) << "-80 dB is silence";
    EXPECT_FLOAT_EQ(mixer->GetRuntime()->currentValues[2], -10.0f);
}

TEST_F(AudioMixerAssetTest, ABrokenStartSnapshotFallsBackToTheFirstAndAnUnknownNameToIndexZero)
{
    AudioMixer* mixer = NewMixer("Game");
    // Made first on purpose: Quiet is entry 0 of the mixer's own list but entry 1 of the constant,
    // so the checks below can tell the two numberings apart.
    AudioMixerSnapshot* quiet = NewSnapshot(mixer, "Quiet");
    NewSnapshot(mixer, "Start");
    mixer->m_StartSnapshot = PPtr<AudioMixerSnapshot>(); // a reference to nothing
    mixer->CheckConsistency();
    EXPECT_EQ(mixer->m_StartSnapshot.Get(), quiet);
    EXPECT_EQ(mixer->GetStartSnapshotIndex(), 1);
    float value = 0;
    ASSERT_TRUE(mixer->GetFloat("MusicVolume", value));
    EXPECT_FLOAT_EQ(value, -23.0f) << "the runtime starts at the start snapshot";

    AudioMixer* empty = NewMixer("Empty");
    // This snapshot belongs to another mixer, and this one has no snapshots of its own. The check
    // replaces a reference that resolves to nothing, not one that points elsewhere.
    empty->m_StartSnapshot = PPtr<AudioMixerSnapshot>(quiet);
    empty->CheckConsistency();
    EXPECT_EQ(empty->m_StartSnapshot.Get(), quiet) << "an existing reference is kept";

    AudioMixer* other = NewMixer("Other");
    // The asset exists and is in the mixer's list, but the constant has no snapshot with this
    // name's hash, so the lookup reports it and answers 0.
    AudioMixerSnapshot* unknown = NewSnapshot(other, "Nope");
    other->m_StartSnapshot = PPtr<AudioMixerSnapshot>(unknown);
    LogCapture capture;
    EXPECT_EQ(other->GetStartSnapshotIndex(), 0);
    EXPECT_EQ(capture.Count("Snapshot name does not exist: Nope"), 1u);
}

TEST_F(AudioMixerAssetTest, WithAudioDisabledEveryOperationAnswersAtOnceAndSilently)
{
    AudioMixer* mixer = NewMixer("Game");
    audio->GetSettings().disableAudio = true;
    LogCapture capture;
    float value = 4;
    EXPECT_FALSE(mixer->SetFloat("MusicVolume", 1.0f));
    EXPECT_FALSE(mixer->GetFloat("MusicVolume", value));
    EXPECT_FALSE(mixer->ClearFloat("MusicVolume"));
    EXPECT_EQ(mixer->GetGroupChannelGroup(GUID{{2, 2, 2, 2}}), nullptr);
    mixer->UpdateMixer(0.1f);
    EXPECT_EQ(value, 4.0f);
    EXPECT_EQ(mixer->GetRuntime(), nullptr);
    EXPECT_TRUE(capture.entries().empty());
    // Put back so that TearDown runs with audio enabled. The checks above are EXPECT, not ASSERT,
    // so a failed one cannot skip this line.
    audio->GetSettings().disableAudio = false;
}

TEST_F(AudioMixerAssetTest, ARefusedStoredConstantLeavesTheMixerNotInitialized)
{
    // Lambdas without captures convert to plain function pointers, which lets each case carry its
    // own damage. Every case starts from valid data and breaks one rule.
    struct Case
    {
        const char* what;
        void (*breakIt)(AudioMixerConstant&);
    } cases[] = {
        {"a parent past the groups", [](AudioMixerConstant& c) { c.groups[1].parentConstantIndex = 7; }},
        {"a parent loop",
         [](AudioMixerConstant& c)
         {
             // Both parents are in range, so a bounds check alone would accept them. Music and
             // Sound point at each other, and neither chain reaches the root's -1.
             c.groups[1].parentConstantIndex = 2;
             c.groups[2].parentConstantIndex = 1;
         }},
        {"differing value counts", [](AudioMixerConstant& c) { c.snapshots[1].values.push_back(0); }},
        {"an unterminated name", [](AudioMixerConstant& c) { c.groupNameBuffer.back() = 'x'; }},
        {"an exposed index past the values", [](AudioMixerConstant& c) { c.exposedParameterIndices[0] = 4; }},
    };
    for (const Case& k : cases)
    {
        std::unique_ptr<AudioMixerConstant> data = MixerData();
        k.breakIt(*data);
        AudioMixer* stored = NewMixer("Stored", MixerData());
        // The copy begins with a good constant, so the failures below show that refused data also
        // takes away what the mixer had before.
        AudioMixer* copy = NewMixer("Copy", MixerData());
        // Writing keeps what is given; the copy reads the broken form.
        stored->SetConstant(std::move(data));
        LogCapture capture;
        // The copy as a whole succeeds even though the mixer data is refused; the refusal shows in
        // the log and in the mixer's later answers.
        ASSERT_TRUE(CopySerializedState(*stored, *copy)) << k.what;
        EXPECT_TRUE(capture.Contains("stored mixer data refused")) << k.what;
        capture.Clear();
        float value = 3;
        EXPECT_FALSE(copy->SetFloat("MusicVolume", 1.0f)) << k.what;
        EXPECT_FALSE(copy->GetFloat("MusicVolume", value)) << k.what;
        copy->UpdateMixer(0.1f);
        // One message for each of the three calls: SetFloat, GetFloat and UpdateMixer. The log was
        // cleared after loading so that nothing from there is counted.
        EXPECT_EQ(capture.Count("Mixer is not initialized"), 3u) << k.what;
        EXPECT_EQ(value, 3.0f);
    }
}

TEST_F(AudioMixerAssetTest, TheStoredFormsKeepTheConstantAndTheSettings)
{
    AudioMixer* mixer = NewMixer("Game");
    AudioMixerSnapshot* start = NewSnapshot(mixer, "Start");
    mixer->m_StartSnapshot = PPtr<AudioMixerSnapshot>(start);
    mixer->m_SuspendThreshold = -60.0f;
    mixer->m_EnableSuspend = false;
    mixer->m_UpdateMode = 1;
    std::unique_ptr<AudioMixerConstant> data = MixerData();
    data->effects = {{2, 1, kMixerNoIndex, 2, kMixerNoIndex, true, {3, 0}}};
    data->effectGUIDs = {GUID{{4, 4, 4, 4}}};
    data->numSideChainBuffers = 2;
    data->snapshots[1].transitionTypes = {3};
    data->snapshots[1].transitionIndices = {2};
    data->pluginEffectNameBuffer = {'P', 0};
    mixer->SetConstant(std::move(data));
    // Starting without data means that whatever is found in the copy's constant came through the
    // stored form.
    AudioMixer* copy = NewMixer("Copy", nullptr);
    ASSERT_TRUE(CopySerializedState(*mixer, *copy));
    EXPECT_STREQ(copy->GetName(), "Game");
    // References are stored, not the objects behind them: the copy points at the same snapshot
    // object as the original.
    EXPECT_EQ(copy->m_StartSnapshot.Get(), start);
    ASSERT_EQ(copy->m_Snapshots.size(), 1u);
    EXPECT_EQ(copy->m_SuspendThreshold, -60.0f);
    EXPECT_FALSE(copy->m_EnableSuspend);
    EXPECT_EQ(copy->m_UpdateMode, 1);
    const AudioMixerConstant* a = mixer->GetConstant();
    const AudioMixerConstant* b = copy->GetConstant();
    // The size and null checks here are ASSERT because the lines after them index or dereference;
    // an EXPECT would carry on into missing elements.
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->groups.size(), 3u);
    for (size_t g = 0; g < 3; ++g)
    {
        EXPECT_EQ(b->groups[g].parentConstantIndex, a->groups[g].parentConstantIndex);
        EXPECT_EQ(b->groups[g].volumeIndex, a->groups[g].volumeIndex);
    }
    EXPECT_EQ(b->groupGUIDs, a->groupGUIDs);
    ASSERT_EQ(b->effects.size(), 1u);
    EXPECT_EQ(b->effects[0].type, 2);
    EXPECT_TRUE(b->effects[0].bypass);
    // The indices are deliberately out of numeric order, so this also shows that their order is
    // kept.
    EXPECT_EQ(b->effects[0].parameterIndices, (std::vector<uint32_t>{3, 0}));
    EXPECT_EQ(b->effectGUIDs, a->effectGUIDs);
    EXPECT_EQ(b->numSideChainBuffers, 2u);
    ASSERT_EQ(b->snapshots.size(), 2u);
    EXPECT_EQ(b->snapshots[1].values, a->snapshots[1].values);
    EXPECT_EQ(b->snapshots[1].nameHash, MixerNameHash("Quiet"));
    EXPECT_EQ(b->snapshots[1].transitionIndices, (std::vector<uint32_t>{2}));
    EXPECT_EQ(b->groupNameBuffer, a->groupNameBuffer);
    EXPECT_EQ(b->pluginEffectNameBuffer, a->pluginEffectNameBuffer);
    EXPECT_EQ(b->exposedParameterNames, a->exposedParameterNames);
    EXPECT_EQ(b->exposedParameterIndices, a->exposedParameterIndices);

    // A mixer without its data writes an empty constant and says so.
    AudioMixer* bare = NewMixer("Bare", nullptr);
    // Given full data so that the empty groups below prove the constant was replaced and not
    // merely left alone. The result is a constant with nothing in it, not a null pointer.
    AudioMixer* bareCopy = NewMixer("BareCopy", MixerData());
    LogCapture capture;
    ASSERT_TRUE(CopySerializedState(*bare, *bareCopy));
    EXPECT_EQ(capture.Count("Unable to generate valid runtime data for serialization of AudioMixer: Bare."),
              1u);
    ASSERT_NE(bareCopy->GetConstant(), nullptr);
    EXPECT_TRUE(bareCopy->GetConstant()->groups.empty());

    // A snapshot keeps its mixer and identifier.
    AudioMixerSnapshot* snapshotCopy = NewManagerObject<AudioMixerSnapshot>();
    start->SetSnapshotID(GUID{{5, 6, 7, 8}});
    ASSERT_TRUE(CopySerializedState(*start, *snapshotCopy));
    EXPECT_EQ(snapshotCopy->GetAudioMixer(), mixer);
    EXPECT_EQ(snapshotCopy->GetSnapshotID(), (GUID{{5, 6, 7, 8}}));
}

TEST_F(AudioMixerAssetTest, RoutingIntoAnotherMixerItsInvalidFormAndTheDestroyCascade)
{
    AudioMixer* main = NewMixer("Main");
    AudioMixerGroup* music = NewGroup(main, "Music", GUID{{2, 2, 2, 2}});
    AudioMixer* sub = NewMixer("Sub");
    sub->m_OutputGroup = PPtr<AudioMixerGroup>(music);
    ASSERT_TRUE(sub->EnsureRuntime());
    SoundKit::ChannelGroup* parent = nullptr;
    // Entry 0 is the mixer's master, so its parent tells where the whole mixer sends its output.
    ASSERT_EQ(sub->GetRuntime()->channelGroups[0]->getParentGroup(&parent), SoundKit::Result::Ok);
    EXPECT_EQ(parent, main->GetGroupChannelGroup(music->GetGroupID())) << "sub's master under main's Music";

    // An output group whose mixer cannot initialise: the manager's group, with the error.
    std::unique_ptr<AudioMixerConstant> broken = MixerData();
    // Sound becomes its own parent, the shortest possible loop, so this mixer cannot make a
    // runtime and has no kit group to offer to others.
    broken->groups[2].parentConstantIndex = 2;
    AudioMixer* bad = NewMixer("Bad", std::move(broken));
    AudioMixerGroup* badGroup = NewGroup(bad, "Music", GUID{{2, 2, 2, 2}});
    AudioMixer* lost = NewMixer("Lost");
    lost->m_OutputGroup = PPtr<AudioMixerGroup>(badGroup);
    {
        LogCapture capture;
        // A bad output route does not stop the mixer itself: its runtime is made and its master
        // goes under the manager's group.
        ASSERT_TRUE(lost->EnsureRuntime());
        // At least one, because the number of times the broken mixer is asked while routing is not
        // part of the rule.
        EXPECT_GE(capture.Count("Mixer is not initialized"), 1u);
        EXPECT_GE(capture.Count(
                      "Invalid AudioMixerGroup output for mixer: Lost, routing directly to device output."),
                  1u);
        ASSERT_EQ(lost->GetRuntime()->channelGroups[0]->getParentGroup(&parent), SoundKit::Result::Ok);
        EXPECT_EQ(parent, audio->GetChannelGroup_FX_UseVolume());
    }

    // Destroying main releases the runtime and data of the mixer routed into it.
    DestroyObjectImmediately(main);
    EXPECT_EQ(sub->GetRuntime(), nullptr);
    EXPECT_EQ(sub->GetConstant(), nullptr);
    LogCapture capture;
    EXPECT_FALSE(sub->SetFloat("MusicVolume", 0.0f));
    EXPECT_EQ(capture.Count("Mixer is not initialized"), 1u);
    EXPECT_NE(lost->GetRuntime(), nullptr) << "a mixer routed elsewhere keeps its runtime";
}

TEST_F(AudioMixerAssetTest, SoloAndMuteDecideTheGroupASourcePlaysIntoAndSourcesRouteToMixerGroups)
{
    std::unique_ptr<AudioMixerConstant> data = MixerData();
    // With one group soloed, the others are handed the mute group in place of their own, so
    // sources routed to them are not heard.
    data->groups[1].solo = true;
    AudioMixer* mixer = NewMixer("Game", std::move(data));
    ASSERT_TRUE(mixer->EnsureRuntime());
    AudioMixerRuntime& rt = *mixer->GetRuntime();
    // Being the parent of the soloed group does not count as being in the solo: a source sent
    // straight to Master is muted, while Music keeps its own kit group.
    EXPECT_EQ(mixer->GetGroupChannelGroup(GUID{{1, 1, 1, 1}}), rt.muteGroup)
        << "outside the solo: the master";
    EXPECT_EQ(mixer->GetGroupChannelGroup(GUID{{3, 3, 3, 3}}), rt.muteGroup);
    EXPECT_EQ(mixer->GetGroupChannelGroup(GUID{{2, 2, 2, 2}}), rt.channelGroups[1]);
    // An id that no group has gives null, which a caller can tell apart from the mute group of a
    // known but silenced one.
    EXPECT_EQ(mixer->GetGroupChannelGroup(GUID{{9, 9, 9, 9}}), nullptr);

    AudioMixerGroup* music = NewGroup(mixer, "Music", GUID{{2, 2, 2, 2}});
    GameObject* gameObject = NewGameObject("music");
    // Recorded right after creation so that TearDown destroys the object even if an ASSERT below
    // leaves the test early.
    made.push_back(gameObject->GetInstanceID());
    core::string error(kMemString);
    auto* source = static_cast<AudioSource*>(
        AddComponent(*gameObject, AudioSource::GetClassRuntimeType(), nullptr, &error));
    ASSERT_NE(source, nullptr) << error.c_str();
    // The route is written straight into the stored values, which alone moves nothing in the kit;
    // SetupGroups then applies it.
    source->GetStoredValues().outputAudioMixerGroup = PPtr<AudioMixerGroup>(music);
    source->SetupGroups();
    ASSERT_NE(source->GetWetGroup(), nullptr);
    SoundKit::ChannelGroup* parent = nullptr;
    ASSERT_EQ(source->GetWetGroup()->getParentGroup(&parent), SoundKit::Result::Ok);
    EXPECT_EQ(parent, rt.channelGroups[1]) << "the source plays into the Music group's kit group";
    EXPECT_FALSE(IsSuspended(rt)) << "a source routed into the mixer wakes it";
}
TEST_F(AudioMixerAssetTest, SinksGetTheirUnitsOnTheirGroupsAndOnesWithoutABufferAreRetired)
{
    AudioMixer* mixer = NewMixer("Game");
    AudioMixerGroup* music = NewGroup(mixer, "Music", GUID{{2, 2, 2, 2}});
    AudioMixerGroup* sound = NewGroup(mixer, "Sound", GUID{{3, 3, 3, 3}});
    // The sinks keep raw pointers to these buffers, so the vectors must outlive them.
    // ReleaseRuntime at the end drops the sinks before the vectors go out of scope.
    std::vector<float> first(64), last(64);
    mixer->AddSink(music, first.data(), first.size());
    // Placed between two usable sinks so that retiring it has to move a live one, which must keep
    // its buffer and its target.
    mixer->AddSink(sound, nullptr, 0);
    mixer->AddSink(sound, last.data(), last.size());
    // Sinks can be added before there is a runtime; their units are made along with it.
    ASSERT_TRUE(mixer->EnsureRuntime());
    const auto& sinks = mixer->GetSinks();
    ASSERT_EQ(sinks.size(), 2u) << "the sink without a buffer is retired";
    EXPECT_EQ(sinks[0]->buffer, first.data());
    EXPECT_EQ(sinks[1]->buffer, last.data()) << "the last sink took its place";
    for (int k = 0; k < 2; ++k)
    {
        ASSERT_NE(sinks[k]->dsp, nullptr) << k;
        SoundKit::DSP* head = nullptr;
        // The first sink targets Music, group 1, and the second Sound, group 2.
        SoundKit::ChannelGroup* group = mixer->GetRuntime()->channelGroups[k == 0 ? 1 : 2];
        ASSERT_EQ(group->getDSPHead(&head), SoundKit::Result::Ok);
        EXPECT_EQ(head, sinks[k]->dsp) << "the sink's unit is on its target group";
    }
    mixer->ReleaseRuntime();
    EXPECT_TRUE(mixer->GetSinks().empty());
}

TEST_F(AudioMixerAssetTest, TheManagersFrameUpdatesItsMixersAndTheKitsCloseReleasesTheirRuntimes)
{
    AudioMixer* mixer = NewMixer("Game");
    ASSERT_TRUE(mixer->SetFloat("MusicVolume", -80.0f));
    // SetFloat made the runtime, whose faders still hold the start snapshot's -3 dB until an
    // update applies the override.
    EXPECT_FLOAT_EQ(mixer->GetRuntime()->groupFaders[1].targetGain, MixerDecibelsToGain(-3.0f));
    // The mixer is not called directly: the manager's own frame reaches it.
    audio->Update();
    EXPECT_EQ(mixer->GetRuntime()->groupFaders[1].targetGain, 0.0f) << "the listed mixer was updated";

    audio->CloseSoundKit();
    EXPECT_EQ(mixer->GetRuntime(), nullptr) << "no kit objects outlive the kit";
    float value = 0;
    // The -80 override belonged to the released runtime and went with it, so the answer is the
    // snapshot's -3 again. The runtime made here has values but no kit system.
    EXPECT_TRUE(mixer->GetFloat("MusicVolume", value)) << "without a running kit the values still answer";
    EXPECT_FLOAT_EQ(value, -3.0f) << "a new runtime starts from the start snapshot";
    EXPECT_EQ(mixer->GetRuntime()->system, nullptr);
    ASSERT_TRUE(audio->InitSoundKit(SoundKit::OutputType::NoSound));
    // A runtime made without a kit is not kept once one is running: EnsureRuntime replaces it with
    // one that has a system.
    ASSERT_TRUE(mixer->EnsureRuntime());
    EXPECT_NE(mixer->GetRuntime()->system, nullptr) << "made again over the new kit";
}

// Needs neither the fixture nor a kit, since the function works on a sink and two plain float
// buffers.
TEST(MixerSinkProcess, CopiesUpToTheCapacityAndSilencesWhenAsked)
{
    std::vector<float> buffer(10, -1.0f);
    AudioMixerSink sink;
    sink.buffer = buffer.data();
    sink.capacity = buffer.size();
    // Each call brings 4 frames of 2 channels, 8 floats, into a buffer of 10. The first stores 8,
    // the second has room for 2 and the third for none, so the position goes 8, 10, 10.
    struct Step
    {
        bool silence;
        size_t writtenAfter;
    } steps[] = {{false, 8}, {true, 10}, {false, 10}};
    for (const Step& step : steps)
    {
        sink.silence = step.silence;
        // The output starts at 9 so that both a copy and a silencing have to write it to pass.
        std::vector<float> in(8), out(8, 9.0f);
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = float(sink.writePosition.load() + i + 1);
        // Input continues the count from the write position: the second call brings 9 to 16, of
        // which 9 and 10 land in buffer[8] and buffer[9]. The position must be read before the
        // call, which moves it.
        const size_t before = sink.writePosition.load();
        MixerSinkProcess(sink, in.data(), out.data(), 4, 2);
        EXPECT_EQ(sink.writePosition.load(), step.writtenAfter);
        for (size_t i = before; i < step.writtenAfter; ++i)
            EXPECT_EQ(buffer[i], in[i - before]) << i;
        // Silence affects the output alone, as the second call still records its input. A full
        // buffer does not hold the sound back either: the third call stores nothing and passes its
        // input through.
        EXPECT_EQ(out, step.silence ? std::vector<float>(8, 0.0f) : in);
    }
}
} // namespace
} // namespace enginetests
