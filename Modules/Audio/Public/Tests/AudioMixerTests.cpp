// The mixer's exposed parameters and the source's loop flag through their managed members: an exposed
// parameter keeps what is set, another name is refused and leaves the result alone; the loop flag is
// kept per source; a mixer group and a source's reference to it survive their stored forms.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "Managed/RazezAraruz.AudioModule/AudioMixer.h"
#include "Managed/RazezAraruz.AudioModule/AudioModule.h"
#include "Modules/Audio/Public/AudioMixer.h"
#include "Modules/Audio/Public/AudioMixerRuntime.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace enginetests
{
namespace
{
// The initializer runs during static initialization, so the assembly is registered before gtest
// starts the first test. The variable exists only for that call and is never read, hence the
// attribute.
[[maybe_unused]] const bool g_AudioModuleLoaded = AddTestAssembly(RazezAraruz::kAudioModuleFileName);

class AudioMixerTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Class records and internal-call registrations made on first use stay for the process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
    }
};

// Values go in and out through the managed members first, then natively, so both sides have to
// share one store. The literals are floats that are stored and read back unchanged, which is why
// exact comparison works.
TEST_F(AudioMixerTest, ExposedParametersKeepTheirValuesAndOthersAreRefused)
{
    auto* mixer = static_cast<AudioMixer*>(NewObjectOfType(AudioMixer::GetClassRuntimeType()));
    ASSERT_NE(mixer, nullptr);
    mixer->ExposeParameter("MusicVolume", 0.0f);
    auto* managed = static_cast<RazezAraruz::Audio::AudioMixer*>(ManagedObjectForNative(mixer));
    ASSERT_NE(managed, nullptr);
    EXPECT_EQ(scripting::ObjectGetClass(managed), RazezAraruz::Audio::AudioMixer::ManagedClass());

    EXPECT_TRUE(managed->SetFloat(scripting::StringNew("MusicVolume"), -3.1f));
    // 7.0 is neither the default 0.0 nor the stored -3.1, so a read that reports success without
    // writing would show.
    float value = 7.0f;
    EXPECT_TRUE(managed->GetFloat(scripting::StringNew("MusicVolume"), value));
    EXPECT_EQ(value, -3.1f);

    // Back to the marker, because the successful read above left -3.1 in it and the check after
    // the refusals needs a known value.
    value = 7.0f;
    EXPECT_FALSE(managed->SetFloat(scripting::StringNew("musicvolume"), 1.0f)) << "names are exact";
    EXPECT_FALSE(managed->GetFloat(scripting::StringNew("Other"), value));
    // A null managed string is refused like an unknown name.
    EXPECT_FALSE(managed->GetFloat(nullptr, value));
    EXPECT_EQ(value, 7.0f) << "a refused read leaves the result";
    // The name is already exposed and holds -3.1, so the new default of 5.0 must not replace it.
    mixer->ExposeParameter("MusicVolume", 5.0f);
    float kept = 0.0f;
    EXPECT_TRUE(mixer->GetFloat("MusicVolume", kept));
    EXPECT_EQ(kept, -3.1f) << "exposing again keeps the value";
}

// Snapshots by their exact names through the managed members; a snapshot's transition moves its own
// mixer, and a snapshot of no mixer moves nothing.
TEST_F(AudioMixerTest, FindSnapshotAnswersByNameAndTransitionToMovesTheMixer)
{
    auto* mixer = static_cast<AudioMixer*>(NewObjectOfType(AudioMixer::GetClassRuntimeType()));
    ASSERT_NE(mixer, nullptr);
    // The constant is built by hand with one group, two snapshots and one exposed parameter. Its
    // arrays run in parallel: entry i of the hashes, values, GUIDs and names describes the same
    // item.
    auto constant = std::make_unique<AudioMixerConstant>();
    constant->groups.push_back({-1, 0, 1, false, false, false});
    constant->groupGUIDs.push_back(GUID{{1, 0, 0, 0}});
    const char groupName[] = "Master";
    // sizeof counts the terminator, so the buffer receives seven bytes for "Master" and the name
    // ends inside it.
    constant->groupNameBuffer.assign(groupName, groupName + sizeof(groupName));
    // The first element spells out its pair type so that the list has one to deduce; the second
    // braced element then converts to it.
    for (const auto& [name, volume] : {std::pair<const char*, float>{"Loud", 0.0f}, {"Quiet", -20.0f}})
    {
        MixerSnapshotConstant snapshot;
        snapshot.nameHash = MixerNameHash(name);
        // Entry 0 is the one the exposed parameter points at, so "Volume" reads 0 in Loud and -20
        // in Quiet.
        snapshot.values = {volume, 1.0f};
        constant->snapshots.push_back(snapshot);
        // The size is taken after the push, giving {2, 1, 0, 0} for Loud and {2, 2, 0, 0} for
        // Quiet, both distinct from the group's {1, 0, 0, 0}.
        constant->snapshotGUIDs.push_back(GUID{{2, uint32_t(constant->snapshots.size()), 0, 0}});
        // Names are packed one after another, each with its terminator: "Loud" takes 5 bytes and
        // "Quiet" 6, so the buffer ends at 11.
        constant->snapshotNameBuffer.insert(constant->snapshotNameBuffer.end(), name,
                                            name + std::strlen(name) + 1);
    }
    // The hash and the value index sit at the same position in two arrays, so they must be added
    // together.
    constant->exposedParameterNames.push_back(MixerNameHash("Volume"));
    constant->exposedParameterIndices.push_back(0);
    // Ownership passes to the mixer and the local pointer is null from here on, so the constant
    // has to be complete before this call.
    mixer->SetConstant(std::move(constant));
    std::vector<AudioMixerSnapshot*> snapshots;
    // The objects carry the same names, in the same order, as the constant's snapshots, so a
    // transition can be matched to its values.
    for (const char* name : {"Loud", "Quiet"})
    {
        auto* snapshot =
            static_cast<AudioMixerSnapshot*>(NewObjectOfType(AudioMixerSnapshot::GetClassRuntimeType()));
        snapshot->SetName(name);
        // This link is what ties the snapshot to its mixer; the loose snapshot further down leaves
        // it out.
        snapshot->SetAudioMixer(mixer);
        mixer->m_Snapshots.push_back(PPtr<AudioMixerSnapshot>(snapshot));
        // The raw pointers are kept so the lookups can be checked by identity, with Loud at index
        // 0 and Quiet at 1.
        snapshots.push_back(snapshot);
    }
    auto* managed = static_cast<RazezAraruz::Audio::AudioMixer*>(ManagedObjectForNative(mixer));
    ASSERT_NE(managed, nullptr);

    EXPECT_EQ(mixer->FindSnapshot("Quiet"), snapshots[1]);
    EXPECT_EQ(mixer->FindSnapshot("quiet"), nullptr) << "names are exact";
    EXPECT_EQ(managed->FindSnapshot(scripting::StringNew("Other")), nullptr);
    EXPECT_EQ(managed->FindSnapshot(nullptr), nullptr);
    RazezAraruz::Audio::AudioMixerSnapshot* quiet = managed->FindSnapshot(scripting::StringNew("Quiet"));
    ASSERT_NE(quiet, nullptr);
    EXPECT_EQ(scripting::ObjectGetClass(quiet), RazezAraruz::Audio::AudioMixerSnapshot::ManagedClass());
    // Asking for the managed object of the same native snapshot again gives the same object, not a
    // second wrapper.
    EXPECT_EQ(quiet, ManagedObjectForNative(snapshots[1]));

    float value = 7.0f;
    ASSERT_TRUE(mixer->GetFloat("Volume", value));
    EXPECT_EQ(value, 0.0f) << "the start snapshot";
    quiet->TransitionTo(2.0f);
    // 0.5 of 2 seconds is a quarter, and a quarter of the way from 0 to -20 is -5.
    mixer->UpdateMixer(0.5f);
    ASSERT_TRUE(mixer->GetFloat("Volume", value));
    EXPECT_FLOAT_EQ(value, -5.0f) << "a quarter of the way";
    // 0.5 + 1.5 makes the full 2 seconds, so the value lands on Quiet's -20.
    mixer->UpdateMixer(1.5f);
    ASSERT_TRUE(mixer->GetFloat("Volume", value));
    EXPECT_FLOAT_EQ(value, -20.0f);

    // A snapshot that belongs to no mixer: nothing moves, nothing fails.
    auto* loose =
        static_cast<AudioMixerSnapshot*>(NewObjectOfType(AudioMixerSnapshot::GetClassRuntimeType()));
    static_cast<RazezAraruz::Audio::AudioMixerSnapshot*>(ManagedObjectForNative(loose))->TransitionTo(0.0f);
    // The update gives a wrongly started transition the chance to show before the value is read.
    mixer->UpdateMixer(0.1f);
    ASSERT_TRUE(mixer->GetFloat("Volume", value));
    EXPECT_FLOAT_EQ(value, -20.0f);
}

TEST_F(AudioMixerTest, TheLoopFlagIsKeptPerSource)
{
    GameObject* gameObject = NewGameObject("music");
    // Filled by AddComponent when it refuses, and printed by the assertion below.
    core::string error(kMemString);
    auto* source = static_cast<AudioSource*>(
        AddComponent(*gameObject, AudioSource::GetClassRuntimeType(), nullptr, &error));
    ASSERT_NE(source, nullptr) << error.c_str();
    auto* managed = static_cast<RazezAraruz::AudioSource*>(ManagedObjectForNative(source));
    EXPECT_FALSE(managed->get_loop()) << "a new source plays once";
    managed->set_loop(true);
    // Reading the native side as well shows that the managed setter reaches the source itself.
    EXPECT_TRUE(source->GetLoop());
    EXPECT_TRUE(managed->get_loop());
    managed->set_loop(false);
    EXPECT_FALSE(source->GetLoop());
}
// A mixer group keeps its name, mixer, identifier and children through its stored form, and a
// source's stored output reference reaches the group.
TEST_F(AudioMixerTest, AMixerGroupAndASourcesOutputReferenceSurviveTheStoredForm)
{
    auto* mixer = static_cast<AudioMixer*>(NewObjectOfType(AudioMixer::GetClassRuntimeType()));
    auto* group = static_cast<AudioMixerGroup*>(NewObjectOfType(AudioMixerGroup::GetClassRuntimeType()));
    auto* child = static_cast<AudioMixerGroup*>(NewObjectOfType(AudioMixerGroup::GetClassRuntimeType()));
    // The copy starts as a fresh group, so whatever it shows later came from the stored form.
    auto* copy = static_cast<AudioMixerGroup*>(NewObjectOfType(AudioMixerGroup::GetClassRuntimeType()));
    ASSERT_TRUE(mixer != nullptr && group != nullptr && child != nullptr && copy != nullptr);
    group->SetName("Music");
    group->SetAudioMixer(mixer);
    // Four different words, so a lost or swapped one would make the comparison fail.
    const GUID id{{0x11111111u, 0x22222222u, 0x33333333u, 0x44444444u}};
    group->SetGroupID(id);
    group->GetChildren().push_back(PPtr<AudioMixerGroup>(child));
    ASSERT_TRUE(CopySerializedState(*group, *copy));
    EXPECT_STREQ(copy->GetName(), "Music");
    EXPECT_EQ(copy->GetAudioMixer(), mixer);
    EXPECT_EQ(copy->GetGroupID(), id);
    // Asserted rather than expected, because the next line indexes the first child.
    ASSERT_EQ(copy->GetChildren().size(), 1u);
    // The reference resolves to the same child object; the copy does not get a child of its own.
    EXPECT_EQ(copy->GetChildren()[0].Get(), child);

    core::string error(kMemString);
    auto* source = static_cast<AudioSource*>(
        AddComponent(*NewGameObject("routed"), AudioSource::GetClassRuntimeType(), nullptr, &error));
    auto* other = static_cast<AudioSource*>(
        AddComponent(*NewGameObject("copy"), AudioSource::GetClassRuntimeType(), nullptr, &error));
    ASSERT_TRUE(source != nullptr && other != nullptr) << error.c_str();
    // The reference is written straight into the stored values, the part that the copy below
    // carries over.
    source->GetStoredValues().outputAudioMixerGroup = PPtr<AudioMixerGroup>(group);
    ASSERT_TRUE(CopySerializedState(*source, *other));
    EXPECT_EQ(other->GetStoredValues().outputAudioMixerGroup.Get(), group);
}
} // namespace
} // namespace enginetests
