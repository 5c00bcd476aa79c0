// AudioSource through its managed members over the silent output: what plays, which clip and at which
// volume; playing again restarts; a disabled or inactive source does not play; deactivation, a new
// clip and destruction stop it; the volume is clamped and a NaN refused; the receiver is checked; the
// stored forms of versions 1 and 2 read through the type-checked reader.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.AudioModule/AudioModule.h"
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/Audio/Public/SilentAudioOutput.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTreeReader.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace enginetests
{
namespace
{
using ManagedSource = RazezAraruz::AudioSource;
using ManagedClip = RazezAraruz::AudioClip;

// Runs during static initialisation, so the assembly is added before gtest starts the first test.
// The value itself is not read again, hence the maybe_unused.
[[maybe_unused]] const bool g_AudioModuleLoaded = AddTestAssembly(RazezAraruz::kAudioModuleFileName);

// Fixture whose helpers make native sources and clips and hand out their managed wrappers, so a
// test can act on one side and check on the other. Playing() turns the silent output's list into
// strings, and the tests compare that whole list, which catches an unexpected extra sound as well
// as a missing one.
class AudioSourceTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Class records and internal-call registrations made on first use stay for the process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
    }

    // Gives each source a game object of its own, so deactivating one does not touch another. The
    // check is an EXPECT because gtest's ASSERT macros need a void function; on failure null is
    // returned and the test goes on, which is why some callers assert the result themselves.
    AudioSource* NewSource(const char* name)
    {
        GameObject* gameObject = NewGameObject(name);
        core::string error(kMemString);
        Component* added = AddComponent(*gameObject, AudioSource::GetClassRuntimeType(), nullptr, &error);
        EXPECT_NE(added, nullptr) << error.c_str();
        return static_cast<AudioSource*>(added);
    }
    // The clip gets only a name, which is the part Playing() prints to tell sounds apart.
    AudioClip* NewClip(const char* name)
    {
        auto* clip = static_cast<AudioClip*>(NewObjectOfType(AudioClip::GetClassRuntimeType()));
        clip->SetName(name);
        return clip;
    }
    // The overloads choose the managed type from the native pointer. The cast is unchecked; the
    // first test compares the actual managed classes.
    static ManagedSource* Wrap(AudioSource* source)
    {
        return static_cast<ManagedSource*>(ManagedObjectForNative(source));
    }
    static ManagedClip* Wrap(AudioClip* clip)
    {
        return static_cast<ManagedClip*>(ManagedObjectForNative(clip));
    }

    // "clip@volume#starts" for every playing source, in the output's order.
    static std::vector<std::string> Playing()
    {
        std::vector<std::string> out;
        for (const SilentAudioSound& sound : GetSilentAudioSounds())
        {
            char volume[32];
            // %g drops trailing zeros, so 0.5 prints as "0.5" and a full volume as "1", giving
            // entries such as "tap@1#1". The longest %g text of a float fits well within the 32
            // characters.
            std::snprintf(volume, sizeof(volume), "%g", static_cast<double>(sound.volume));
            out.push_back(sound.clipName + "@" + volume + "#" + std::to_string(sound.startCount));
        }
        return out;
    }
};

TEST_F(AudioSourceTest, TheWrappersAreTheAudioModulesClassesAndEveryCallResolves)
{
    AudioSource* source = NewSource("music");
    AudioClip* clip = NewClip("theme");
    // A null wrapper ends the test here, before its class is asked for.
    ASSERT_NE(Wrap(source), nullptr);
    EXPECT_EQ(scripting::ObjectGetClass(Wrap(source)), ManagedSource::ManagedClass());
    EXPECT_EQ(scripting::ObjectGetClass(Wrap(clip)), ManagedClip::ManagedClass());
    // Each signature text is looked up by itself, and a failure prints the one that does not
    // resolve.
    for (const char* text : {ManagedSource::s_get_volume.Signature(), ManagedSource::s_set_volume.Signature(),
                             ManagedSource::s_get_clip.Signature(), ManagedSource::s_set_clip.Signature(),
                             ManagedSource::s_Play.Signature(), ManagedSource::s_Stop.Signature(),
                             ManagedSource::s_get_isPlaying.Signature()})
        EXPECT_NE(scripting::InternalCallLookup(text), nullptr) << text;
}

TEST_F(AudioSourceTest, PlayStopAndTheSilentOutputShowWhatPlaysAtWhichVolume)
{
    AudioSource* music = NewSource("music");
    AudioSource* click = NewSource("click");
    ManagedSource* musicWrapper = Wrap(music);
    ManagedSource* clickWrapper = Wrap(click);
    musicWrapper->set_clip(Wrap(NewClip("theme")));
    clickWrapper->set_clip(Wrap(NewClip("tap")));
    EXPECT_EQ(scripting::ObjectGetClass(musicWrapper->get_clip()), ManagedClip::ManagedClass());
    // This compares pointers, not names: wrapping the same native clip again must yield the same
    // managed object.
    EXPECT_EQ(musicWrapper->get_clip(), Wrap(music->GetAudioClip()));

    EXPECT_FALSE(musicWrapper->get_isPlaying());
    EXPECT_TRUE(Playing().empty());
    // Set before Play to show that a start picks up the stored volume. The click source is left
    // alone and shows the default volume of 1.
    musicWrapper->set_volume(0.5f);
    musicWrapper->Play();
    clickWrapper->Play();
    EXPECT_TRUE(musicWrapper->get_isPlaying());
    EXPECT_EQ(musicWrapper->get_volume(), 0.5f);
    EXPECT_EQ(Playing(), (std::vector<std::string>{"theme@0.5#1", "tap@1#1"}));

    // Playing again starts the clip over and moves the source to the end.
    musicWrapper->Play();
    EXPECT_EQ(Playing(), (std::vector<std::string>{"tap@1#1", "theme@0.5#2"}));
    // The volume of a playing source reads through.
    musicWrapper->set_volume(0.25f);
    // The start count stays 2 and the order is unchanged, so a volume change must not be carried
    // out as a restart.
    EXPECT_EQ(Playing(), (std::vector<std::string>{"tap@1#1", "theme@0.25#2"}));

    clickWrapper->Stop();
    EXPECT_FALSE(clickWrapper->get_isPlaying());
    EXPECT_EQ(Playing(), (std::vector<std::string>{"theme@0.25#2"}));
    clickWrapper->Stop();
    EXPECT_EQ(Playing(), (std::vector<std::string>{"theme@0.25#2"})) << "stopping a stopped source";
}

// The source has a clip in every case, so silence can only come from the disabled or inactive
// state.
TEST_F(AudioSourceTest, ADisabledOrInactiveSourceWarnsAndDoesNotPlay)
{
    AudioSource* source = NewSource("sfx");
    source->SetAudioClip(NewClip("pop"));
    struct Case
    {
        const char* what;
        bool enabled;
        bool active;
    };
    const Case cases[] = {{"disabled", false, true}, {"inactive", true, false}, {"both", false, false}};
    for (const Case& c : cases)
    {
        // Both flags are set in each round, so nothing carries over from the case before.
        source->SetEnabled(c.enabled);
        GameObjectSetActive(source->GetGameObject(), c.active);
        // Created after the state changes and anew in each round, so it counts only what this Play
        // logs. The "both" case must also give one warning, not one per reason.
        LogCapture capture;
        Wrap(source)->Play();
        EXPECT_FALSE(source->IsPlaying()) << c.what;
        EXPECT_EQ(capture.Count(kDisabledAudioSourceWarning), 1u) << c.what;
        EXPECT_TRUE(Playing().empty()) << c.what;
    }
}

TEST_F(AudioSourceTest, DeactivatingDisablingANewClipAndDestructionStopTheSource)
{
    AudioSource* source = NewSource("sfx");
    AudioClip* first = NewClip("first");
    source->SetAudioClip(first);
    source->Play();
    // Assigning the clip already set must not go through the stop that a different clip causes.
    source->SetAudioClip(first);
    EXPECT_TRUE(source->IsPlaying()) << "the same clip again changes nothing";
    source->SetAudioClip(NewClip("second"));
    EXPECT_FALSE(source->IsPlaying()) << "a new clip";

    source->Play();
    GameObjectSetActive(source->GetGameObject(), false);
    EXPECT_FALSE(source->IsPlaying()) << "the game object deactivated";
    // Play refuses an inactive source, so it has to be active again here. Otherwise the next Play
    // would start nothing, and the check after SetEnabled(false) would hold without disabling
    // having stopped anything. The re-enabling further down serves the destruction step in the
    // same way.
    GameObjectSetActive(source->GetGameObject(), true);

    source->Play();
    source->SetEnabled(false);
    EXPECT_FALSE(source->IsPlaying()) << "disabled";
    source->SetEnabled(true);

    source->Play();
    // Shows that the source really plays before it is destroyed, so the empty list afterwards is
    // the effect of the destruction.
    ASSERT_EQ(Playing().size(), 1u);
    // The pointer must not be used after this, so the result is read from the output's list
    // instead of from IsPlaying.
    DestroyObjectImmediately(source);
    EXPECT_TRUE(Playing().empty()) << "destroyed";
}

TEST_F(AudioSourceTest, AClipThatIsNullOrGonePlaysNothing)
{
    AudioSource* source = NewSource("sfx");
    ManagedSource* wrapper = Wrap(source);
    wrapper->Play();
    EXPECT_FALSE(wrapper->get_isPlaying()) << "no clip";
    AudioClip* clip = NewClip("short");
    wrapper->set_clip(Wrap(clip));
    // A real clip was set just before, so this tests that null clears the reference; the two
    // checks below look at it from the managed and the native side.
    wrapper->set_clip(nullptr);
    EXPECT_EQ(wrapper->get_clip(), nullptr);
    EXPECT_EQ(source->GetAudioClip(), nullptr);

    wrapper->set_clip(Wrap(clip));
    // The source still refers to the clip when it is destroyed. The getter must then return null,
    // not a wrapper of a dead object, and Play must find nothing to start.
    DestroyObjectImmediately(clip);
    EXPECT_EQ(wrapper->get_clip(), nullptr) << "the clip is gone";
    wrapper->Play();
    EXPECT_FALSE(wrapper->get_isPlaying());
}

TEST_F(AudioSourceTest, TheVolumeIsClampedAndANaNRefused)
{
    AudioSource* source = NewSource("sfx");
    ManagedSource* wrapper = Wrap(source);
    struct Case
    {
        float set;
        float read;
    };
    // The range is 0 to 1 with both ends allowed: 1.5 and infinity read back as 1, -0.25 as 0. The
    // expected values are exactly representable, so they can be compared with EXPECT_EQ. NaN is
    // tested apart from the table because it is refused, not clamped.
    const Case cases[] = {{0.75f, 0.75f},
                          {1.5f, 1.0f},
                          {-0.25f, 0.0f},
                          {0.0f, 0.0f},
                          {std::numeric_limits<float>::infinity(), 1.0f},
                          {1.0f, 1.0f}};
    for (const Case& c : cases)
    {
        wrapper->set_volume(c.set);
        EXPECT_EQ(wrapper->get_volume(), c.read) << c.set;
    }
    // 0.5 is neither end of the range, so reading it back after the NaN shows that the old value
    // was kept and not replaced by a clamped one.
    wrapper->set_volume(0.5f);
    LogCapture capture;
    wrapper->set_volume(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(wrapper->get_volume(), 0.5f);
    EXPECT_EQ(capture.Count(kAudioSourceVolumeNaNError), 1u);
}

TEST_F(AudioSourceTest, ADelayedPlayWarnsAndStillPlays)
{
    AudioSource* source = NewSource("sfx");
    source->SetAudioClip(NewClip("late"));
    LogCapture capture;
    // A delay that is not zero logs the warning, yet the source is already playing when the call
    // returns.
    source->Play(44100);
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_EQ(capture.Count(kDelayedPlayWarning), 1u);
    // The same capture is still counting, so a total that stays at 1 means this call added no
    // warning.
    Wrap(source)->Play();
    EXPECT_EQ(capture.Count(kDelayedPlayWarning), 1u) << "the managed Play passes no delay";
}

TEST_F(AudioSourceTest, AnUnboundReceiverRaisesNullReference)
{
    // ObjectNew makes the managed object alone, with no native source behind it. Each call below
    // must notice that before it touches native state. The volume passed is a valid one, so the
    // exception can only concern the receiver.
    auto* unbound = static_cast<ManagedSource*>(scripting::ObjectNew(ManagedSource::ManagedClass()));
    for (const auto& call :
         std::initializer_list<std::function<void()>>{
             [&] { unbound->Play(); },
             [&] { unbound->Stop(); },
             [&] { unbound->get_isPlaying(); },
             [&] { unbound->set_volume(1.0f); },
             [&] { unbound->get_clip(); },
         })
        EXPECT_EQ(ExceptionClassName(CatchManaged(call)), "System.NullReferenceException");
}
} // namespace
namespace
{
// Returns the value of a curve with exactly one key. Any other key count gives -100, which no test
// expects, so a wrong count fails the comparison and an empty curve is not indexed.
float OnlyKeyValue(const AnimationCurve& curve)
{
    return curve.m_Curve.size() == 1 ? curve.m_Curve[0].value : -100.0f;
}
} // namespace

// A new source carries the stored form's defaults; the consistency check clamps what a file may hold
// (each case one field) and gives empty curves their default keys.
TEST_F(AudioSourceTest, StoredValuesStartAtTheirDefaultsAndTheCheckClampsWhatDataHolds)
{
    AudioSource* source = NewSource("Stored");
    ASSERT_NE(source, nullptr);
    const AudioSourceStoredValues& stored = source->GetStoredValues();
    EXPECT_TRUE(stored.playOnAwake);
    EXPECT_EQ(stored.pitch, 1.0f);
    EXPECT_EQ(stored.priority, 128);
    EXPECT_EQ(stored.minDistance, 1.0f);
    EXPECT_EQ(stored.maxDistance, 500.0f);
    ASSERT_EQ(stored.rolloffCustomCurve.m_Curve.size(), 2u) << "keys (0, 1) and (1, 0)";
    EXPECT_EQ(stored.rolloffCustomCurve.m_Curve[0].value, 1.0f);
    EXPECT_EQ(stored.rolloffCustomCurve.m_Curve[1].time, 1.0f);
    EXPECT_EQ(OnlyKeyValue(stored.panLevelCustomCurve), 0.0f);
    EXPECT_EQ(OnlyKeyValue(stored.reverbZoneMixCustomCurve), 1.0f);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // One row of the check: set puts a bad value into the stored fields, holds tells whether the
    // consistency check repaired it as expected.
    struct Case
    {
        const char* what;
        std::function<void(AudioSourceStoredValues&)> set;
        std::function<bool(const AudioSourceStoredValues&)> holds;
    };
    const std::vector<Case> cases = {
        {"pitch above 3", [](auto& s) { s.pitch = 7.0f; }, [](const auto& s) { return s.pitch == 3.0f; }},
        {"pitch below -3", [](auto& s) { s.pitch = -9.0f; }, [](const auto& s) { return s.pitch == -3.0f; }},
        {"pitch NaN", [nan](auto& s) { s.pitch = nan; }, [](const auto& s) { return s.pitch == 0.0f; }},
        {"priority above 256", [](auto& s) { s.priority = 900; },
         [](const auto& s) { return s.priority == 256; }},
        {"priority negative", [](auto& s) { s.priority = -4; },
         [](const auto& s) { return s.priority == 0; }},
        {"doppler above 5", [](auto& s) { s.dopplerLevel = 6.0f; },
         [](const auto& s) { return s.dopplerLevel == 5.0f; }},
        {"negative min distance", [](auto& s) { s.minDistance = -2.0f; },
         [](const auto& s) { return s.minDistance == 0.0f; }},
        {"max distance below min",
         [](auto& s)
         {
             // The maximum has to end up strictly above the minimum, not equal to it: with a
             // minimum of 10 and a maximum of 2, the result must lie between 10 and 10.001.
             s.minDistance = 10.0f;
             s.maxDistance = 2.0f;
         },
         [](const auto& s) { return s.maxDistance > 10.0f && s.maxDistance < 10.001f; }},
        {"empty rolloff curve", [](auto& s) { s.rolloffCustomCurve.m_Curve.clear(); },
         [](const auto& s) { return s.rolloffCustomCurve.m_Curve.size() == 2; }},
        {"empty spread curve", [](auto& s) { s.spreadCustomCurve.m_Curve.clear(); },
         [](const auto& s) { return OnlyKeyValue(s.spreadCustomCurve) == 0.0f; }},
        {"single pan key above 1", [](auto& s) { s.panLevelCustomCurve.m_Curve[0].value = 4.0f; },
         [](const auto& s) { return OnlyKeyValue(s.panLevelCustomCurve) == 1.0f; }},
        {"single reverb key above 1.1", [](auto& s) { s.reverbZoneMixCustomCurve.m_Curve[0].value = 3.0f; },
         [](const auto& s) { return std::fabs(OnlyKeyValue(s.reverbZoneMixCustomCurve) - 1.1f) < 1e-6f; }},
        {"single key NaN", [nan](auto& s) { s.spreadCustomCurve.m_Curve[0].value = nan; },
         [](const auto& s) { return OnlyKeyValue(s.spreadCustomCurve) == 0.0f; }},
    };
    for (const Case& c : cases)
    {
        // Starts each case from the defaults, so a value broken by one case cannot affect the
        // next. The single-key cases also rely on this, since they write to m_Curve[0] and need
        // the default key to be there.
        source->Reset();
        c.set(source->GetStoredValues());
        source->CheckConsistency();
        EXPECT_TRUE(c.holds(source->GetStoredValues())) << c.what;
    }
}

// ---- older stored versions ----

namespace
{
// The stored fields of version 1: a volume range and a rolloff factor instead of the curves.
struct Version1Layout
{
    // The defaults are chosen so that the rebuilt curve meets both ends of the volume range: it
    // exceeds 0.9 close to the source and falls below 0.1 far away.
    float volume = 0.8f;
    float minVolume = 0.1f;
    float maxVolume = 0.9f;
    float rolloffFactor = 1.0f;
    bool loop = true;
    // When false, the field is missing from the type tree as well as from the data, and the source
    // keeps the maximum distance it already has. It must not change between building the tree and
    // writing, or the two would disagree.
    bool storeMaxDistance = false;
    float maxDistance = 500.0f;

    static const char* GetTypeString() { return "AudioSource"; }
    // Serves both the type tree and the written bytes, so the field order and types of the two
    // match. The names are what the reader uses to find the source's fields.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(volume, "m_Volume");
        transfer.Transfer(minVolume, "m_MinVolume");
        transfer.Transfer(maxVolume, "m_MaxVolume");
        transfer.Transfer(rolloffFactor, "m_RolloffFactor");
        transfer.Transfer(loop, "Loop");
        // Pads after the one-byte bool, so that the float that may follow starts at an aligned
        // offset.
        transfer.Align();
        if (storeMaxDistance)
            transfer.Transfer(maxDistance, "MaxDistance");
    }
};

// Version 2: the curves in distance units (a part of the fields is enough: the others keep theirs).
struct Version2Layout
{
    // A member rather than a constant, so tests can store the same fields under version 4 and
    // compare an old read with a current one.
    int16_t version = 2;
    float maxDistance = 500.0f;
    AnimationCurve rolloff;
    AnimationCurve panLevel;
    AnimationCurve reverbZoneMix;

    static const char* GetTypeString() { return "AudioSource"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(maxDistance, "MaxDistance");
        transfer.Transfer(rolloff, "rolloffCustomCurve");
        transfer.Transfer(panLevel, "panLevelCustomCurve");
        transfer.Transfer(reverbZoneMix, "reverbZoneMixCustomCurve");
    }
};

// Stores the layout as an older file would and reads it into the source: the type tree describes
// the layout, the bytes are written to memory, and the type-checked reader matches the two against
// the source's own fields. The source keeps its other state, so a test may read into the same one
// several times.
template <class Layout>
void CheckedRead(AudioSource& source, Layout& stored)
{
    TypeTree tree;
    BuildTypeTreeOf(stored, "Base", tree, 0);
    dynamic_array<uint8_t> data;
    // A failure returns from this helper only; the calling test carries on with a source that was
    // not read.
    ASSERT_TRUE(WriteValueToMemory(stored, data));
    MemoryCacheReader backend(data);
    TypeTreeReader reader;
    TypeTreeReaderInit(reader, TypeTreeRoot(tree), &backend, 0, int64_t(data.size()), 0, kMemBaseObject);
    TypeTreeReaderTransferObject(reader, source);
    EXPECT_FALSE(reader.IsFailed());
}

// An index past the end gives a key at (-1, -1), so a curve that is too short fails the
// expectation instead of being read out of bounds.
Keyframe KeyAt(const AnimationCurve& curve, size_t index)
{
    return index < curve.m_Curve.size() ? curve.m_Curve[index] : Keyframe(-1.0f, -1.0f);
}
} // namespace

// Version 1's rolloff: f(d) = 0.8 / (1 + (d - 1)) within 0.1..0.9, keys at 0, 0.1 ... 409.6 and 500.
TEST_F(AudioSourceTest, AVersion1SourceGetsItsRolloffCurveRebuiltFromItsFactor)
{
    AudioSource* source = NewSource("Old");
    ASSERT_NE(source, nullptr);
    Version1Layout stored;
    CheckedRead(*source, stored);
    const AudioSourceStoredValues& s = source->GetStoredValues();
    EXPECT_TRUE(source->IsLoadedFromOldVersion());
    EXPECT_EQ(s.rolloffMode, 2);
    EXPECT_EQ(source->GetVolume(), 0.8f);
    EXPECT_TRUE(source->GetLoop());
    const AnimationCurve& curve = s.rolloffCustomCurve;
    // One key at 0, thirteen at 0.1 doubled up to twelve times (0.1 * 4096 = 409.6), and a last
    // one at the maximum distance of 500: 1 + 13 + 1 = 15. The 500 is the source's own default, as
    // the stored data has no MaxDistance here.
    ASSERT_EQ(curve.m_Curve.size(), 15u);
    EXPECT_EQ(KeyAt(curve, 0).time, 0.0f);
    EXPECT_FLOAT_EQ(KeyAt(curve, 0).value, 0.8f) << "a divisor of 0 gives the volume";
    EXPECT_EQ(KeyAt(curve, 0).outSlope, 0.0f);
    // At distance 0.1 the divisor is 1 + (0.1 - 1) = 0.1, so the raw result is 0.8 / 0.1 = 8,
    // which the upper limit cuts to 0.9.
    EXPECT_FLOAT_EQ(KeyAt(curve, 1).value, 0.9f) << "8 kept within the range";
    // Key 5 is the first step doubled four times, 0.1 * 16 = 1.6, where the formula gives 0.8 /
    // 1.6 = 0.5, inside the limits.
    const Keyframe near = KeyAt(curve, 5);
    EXPECT_FLOAT_EQ(near.time, 1.6f);
    EXPECT_FLOAT_EQ(near.value, 0.5f);
    // The slopes are differences over a tenth of the key's time on each side, here 0.16: in from
    // 1.44, about -0.347, and out to 1.76, about -0.284. They differ because the curve flattens
    // with distance.
    EXPECT_NEAR(near.inSlope, (0.5f - 0.8f / 1.44f) / 0.16f, 1e-4f);
    EXPECT_NEAR(near.outSlope, (0.8f / 1.76f - 0.5f) / 0.16f, 1e-4f);
    EXPECT_NEAR(KeyAt(curve, 13).time, 409.6f, 1e-3f);
    EXPECT_EQ(KeyAt(curve, 14).time, 500.0f);
    // 0.8 / 500 = 0.0016 lies under the lower limit and is raised to 0.1.
    EXPECT_FLOAT_EQ(KeyAt(curve, 14).value, 0.1f);

    // A fresh read of the current version is not old.
    Version2Layout current;
    // Read into the source that was just loaded as old, so the flag has to be cleared by a newer
    // read, and the two stored keys have to replace the fifteen rebuilt ones.
    current.version = 4;
    current.rolloff.m_Curve.push_back(Keyframe(0.0f, 1.0f));
    current.rolloff.m_Curve.push_back(Keyframe(1.0f, 0.0f));
    CheckedRead(*source, current);
    EXPECT_FALSE(source->IsLoadedFromOldVersion());
    EXPECT_EQ(source->GetStoredValues().rolloffCustomCurve.m_Curve.size(), 2u);
}

// A stored distance that is huge or not a number keeps the rebuilt curve short and its times rising.
TEST_F(AudioSourceTest, AVersion1RolloffStaysBoundedForAnyStoredDistance)
{
    AudioSource* source = NewSource("Far");
    ASSERT_NE(source, nullptr);
    // The values cover a distance near the largest float, the two that are not finite, one below
    // the first step of 0.1, and a negative one. For the last two, a closing key placed at the
    // distance itself would come before an earlier key.
    for (const float distance : {3.0e38f, std::numeric_limits<float>::infinity(),
                                 std::numeric_limits<float>::quiet_NaN(), 0.05f, -4.0f})
    {
        Version1Layout stored;
        stored.storeMaxDistance = true;
        stored.maxDistance = distance;
        CheckedRead(*source, stored);
        const AnimationCurve& curve = source->GetStoredValues().rolloffCustomCurve;
        EXPECT_GE(curve.m_Curve.size(), 1u) << distance;
        // Doubling from 0.1 gives 132 steps up to 3.0e38; with the key at 0 and the closing key
        // that makes 134, just under this bound.
        EXPECT_LT(curve.m_Curve.size(), 140u) << distance;
        // Times must rise strictly, so two keys at the same time fail as well. The comparison is
        // also false for a NaN time.
        for (size_t i = 1; i < curve.m_Curve.size(); ++i)
            EXPECT_GT(curve.m_Curve[i].time, curve.m_Curve[i - 1].time) << distance << " key " << i;
        // Nothing is expected of the values here; the check just has to get through the rebuilt
        // curve.
        source->CheckConsistency();
    }
}

// Version 2's rolloff, pan-level and spread curves are in distances: times become fractions of
// MaxDistance and slopes grow by it; the reverb-zone-mix curve stays. An old source with a 2D clip
// stays 2D after its consistency check.
TEST_F(AudioSourceTest, AVersion2SourceScalesItsCurvesAndAnOld2DClipStays2D)
{
    AudioSource* source = NewSource("Middle");
    AudioClip* clip = NewClip("flat");
    ASSERT_TRUE(source != nullptr && clip != nullptr);
    // Makes the clip 2D. It is assigned before the read because the consistency check later looks
    // at the clip together with the old-version flag.
    clip->SetLegacy3D(false);
    source->SetAudioClip(clip);
    Version2Layout stored;
    Keyframe first(0.0f, 1.0f);
    // With a maximum distance of 500, times are divided and slopes multiplied by 500: this slope
    // becomes -0.004 * 500 = -2, and the key at 250 below moves to 0.5.
    first.outSlope = -0.004f;
    stored.rolloff.m_Curve.push_back(first);
    stored.rolloff.m_Curve.push_back(Keyframe(250.0f, 0.0f));
    stored.panLevel.m_Curve.push_back(Keyframe(0.0f, 0.7f));
    // The time of 100 must come back unchanged, which shows that this curve is left out of the
    // scaling.
    stored.reverbZoneMix.m_Curve.push_back(Keyframe(100.0f, 1.0f));
    CheckedRead(*source, stored);
    // A reference into the source, so the checks further down see the values after each later read
    // and consistency check.
    const AudioSourceStoredValues& s = source->GetStoredValues();
    EXPECT_TRUE(source->IsLoadedFromOldVersion());
    EXPECT_FLOAT_EQ(KeyAt(s.rolloffCustomCurve, 1).time, 0.5f);
    EXPECT_FLOAT_EQ(KeyAt(s.rolloffCustomCurve, 0).outSlope, -2.0f);
    EXPECT_EQ(KeyAt(s.reverbZoneMixCustomCurve, 0).time, 100.0f);
    // Reading alone leaves the pan value as stored; the change to 0 comes only with the
    // consistency check that follows.
    EXPECT_FLOAT_EQ(KeyAt(s.panLevelCustomCurve, 0).value, 0.7f);

    source->CheckConsistency();
    EXPECT_EQ(KeyAt(s.panLevelCustomCurve, 0).value, 0.0f);
    EXPECT_EQ(KeyAt(s.reverbZoneMixCustomCurve, 0).value, 0.0f);

    // A 3D clip, or a source of the current version, keeps its keys.
    for (const bool legacy3D : {true, false})
    {
        clip->SetLegacy3D(legacy3D);
        stored.version = legacy3D ? 2 : 4;
        CheckedRead(*source, stored);
        source->CheckConsistency();
        EXPECT_FLOAT_EQ(KeyAt(s.panLevelCustomCurve, 0).value, 0.7f) << legacy3D;
    }
}

} // namespace enginetests
