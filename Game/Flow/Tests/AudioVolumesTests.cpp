// The game's sound: percent volumes as decibels on the mixer, the menu's volume steps, effects by
// number (a one-shot restarts, a loop goes on), the music player's clip switch and fade, and the
// extra effects' numbers.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Game/Flow/AudioVolumes.h"
#include "Game/Flow/GameRoot.h"
#include "Game/Flow/GameSettings.h"
#include "Game/Flow/MenuController.h"
#include "Game/Flow/SceneLoading.h"
#include "Game/Flow/Tests/FlowTestSupport.h"
#include "Managed/RazezAraruz.AudioModule/AudioMixer.h"
#include "Managed/RazezAraruz.AudioModule/AudioModule.h"
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioMixer.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/Engine/WarmUpRun.h"

namespace flowtests
{
// Records the decibels a volume event carries.
struct DecibelRecorder : scripting::Object
{
    // The members file is included three times under different macros: here to declare the
    // members, below to define them, and in the SCRIPTING_CLASS block to register them. A member
    // added to it must therefore compile in those three places.
    SCRIPTING_OBJECT(DecibelRecorder, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Flow/Tests/DecibelRecorder.members.inc"
};

inline void DecibelRecorder::OnVolume(float db)
{
    // Keeps just the latest value. The call count beside it lets a test tell "no event" from an
    // event that carried the same decibels again.
    m_Last = db;
    ++m_Calls;
}
} // namespace flowtests

namespace flowtests
{
#define SCRIPTING_MEMBERS_DEFINE DecibelRecorder
#include "Game/Flow/Tests/DecibelRecorder.members.inc"
} // namespace flowtests

SCRIPTING_CLASS(flowtests::DecibelRecorder, "FlowFixture", "DecibelRecorder",
                enginetests::kExportTestAssembly)
{
    using namespace flowtests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Flow/Tests/DecibelRecorder.members.inc"
}

namespace flowtests
{
namespace
{
using Game::AudioVolumes;
using Game::GameAudioVolumes;
using Game::MusicPlayer;
using ManagedSource = RazezAraruz::AudioSource;

// The variable exists for its initialiser: the call runs during static initialisation, so the
// audio module's assembly is added before gtest starts the first test.
[[maybe_unused]] const bool g_AudioModuleLoaded =
    enginetests::AddTestAssembly(RazezAraruz::kAudioModuleFileName);

scripting::String* Str(const char* text)
{
    return scripting::StringNew(text);
}

// The helpers build native engine objects and hand out their managed wrappers.
// NativePtrFromManagedObject goes from wrapper to engine object and ManagedObjectForNative goes
// back. Managed results stay in locals of the tests, not in fixture members.
class AudioVolumesTest : public FlowTest
{
protected:
    // An audio source with a clip of that name on a new object.
    ManagedSource* NewSource(const char* clipName, RazezAraruz::GameObject* on = nullptr)
    {
        // Without a given object the source gets one of its own, named after the clip. NewVolumes
        // passes an object for the music so that the source and the MusicPlayer share it.
        RazezAraruz::GameObject* object = on != nullptr ? on : NewObject(clipName);
        auto* native = static_cast<GameObject*>(NativePtrFromManagedObject(object));
        core::string error(kMemString);
        auto* source = static_cast<AudioSource*>(
            AddComponent(*native, AudioSource::GetClassRuntimeType(), nullptr, &error));
        if (source == nullptr)
            return nullptr;
        source->SetAudioClip(NewClip(clipName));
        return static_cast<ManagedSource*>(ManagedObjectForNative(source));
    }
    AudioClip* NewClip(const char* name)
    {
        // The clip gets a name and no sample data here; the tests look at start, stop and volume
        // state, not at sound output.
        auto* clip = static_cast<AudioClip*>(NewObjectOfType(AudioClip::GetClassRuntimeType()));
        clip->SetName(name);
        return clip;
    }
    RazezAraruz::Audio::AudioMixer* NewMixer()
    {
        // The leading :: selects the native mixer; the managed wrapper returned below has the same
        // short name in another namespace.
        auto* mixer = static_cast<::AudioMixer*>(NewObjectOfType(::AudioMixer::GetClassRuntimeType()));
        // Both parameters start at 0 dB, so an applied volume is visible as a change: 70 percent
        // reads about -3.098. A parameter that is not exposed also reads 0, as the attach test
        // checks.
        mixer->ExposeParameter(AudioVolumes::kMusicParameter, 0.0f);
        mixer->ExposeParameter(AudioVolumes::kSoundParameter, 0.0f);
        return static_cast<RazezAraruz::Audio::AudioMixer*>(ManagedObjectForNative(mixer));
    }
    // A game root, an AudioVolumes of the class with a mixer, five effects and a music player.
    AudioVolumes* NewVolumes(scripting::ClassRecord* klass = AudioVolumes::ManagedClass(),
                             RazezAraruz::GameObject* on = nullptr, bool withRoot = true)
    {
        // A test that makes its own root passes false, so that several AudioVolumes can share that
        // one root.
        if (withRoot)
            NewGameRoot()->EnsureInitialized();
        auto* volumes =
            static_cast<AudioVolumes*>(AddScriptTo(on != nullptr ? on : NewObject("Audio"), klass));
        // The fields are filled once the script exists. The volumes take effect later, when a test
        // hands the object to the root's SetAudioVolumes.
        volumes->m_Mixer = NewMixer();
        volumes->m_Source0 = NewSource("fx0");
        volumes->m_Source1 = NewSource("fx1");
        volumes->m_Source2 = NewSource("fx2");
        volumes->m_Source3 = NewSource("fx3");
        volumes->m_Source4 = NewSource("fx4");
        // The source is added to the object before the MusicPlayer. This helper never assigns the
        // player's m_Source, yet the tests read it, so the player has to find the source on its
        // own object.
        RazezAraruz::GameObject* musicObject = NewObject("Music");
        ManagedSource* musicSource = NewSource("theme", musicObject);
        musicSource->set_loop(true);
        volumes->m_Music = AddScriptTo<MusicPlayer>(musicObject);
        return volumes;
    }
    static std::uint32_t Starts(ManagedSource* source)
    {
        // Read from the native source because isPlaying is true both for a sound that restarted
        // and for one that simply went on; the start count tells them apart.
        return static_cast<AudioSource*>(NativePtrFromManagedObject(source))->GetStartCount();
    }
};

// Goes through the audio calls once before the first test, so that state created on first use
// already exists and is not counted against whichever test happens to come first.
class AudioVolumesWarmUp : public enginetests::WarmUpRun<AudioVolumesTest>
{
protected:
    void Exercise() override
    {
        AudioVolumes* volumes = NewVolumes(GameAudioVolumes::ManagedClass());
        // Attached before the volume steps, because StepMusicVolume does nothing while the object
        // has no settings from the root.
        Game::GameRoot::get_Instance()->SetAudioVolumes(volumes);
        auto* recorder = Game::NewObject<DecibelRecorder>();
        volumes->get_MusicVolumeChanged()->AddListener(
            Game::VolumeEvent::MakeListener<&DecibelRecorder::OnVolume>(recorder));
        volumes->StepMusicVolume();
        volumes->StepSoundVolume();
        volumes->PlaySound(1);
        // The second call meets an effect that is already playing, so the restart path is taken
        // too.
        volumes->PlaySound(1);
        volumes->StopSound(1);
        volumes->GetSource(202);
        volumes->GetMixerValue(Str(AudioVolumes::kMusicParameter));
        volumes->m_Music->PlayClip(nullptr);
        volumes->FadeOutMusic();
        RunFrames(3);
        // Detached at the end, as the tests do, so the root does not go on holding an object whose
        // test scene is being torn down.
        Game::GameRoot::get_Instance()->SetAudioVolumes(nullptr);
    }
};

void WarmUpAudio()
{
    AudioVolumesWarmUp warm;
    warm.Run();
}

// Static initialisation just registers the function; the environment calls it later, when the
// engine can make objects.
[[maybe_unused]] const bool g_AudioWarmUpAdded = enginetests::AddTestWarmUp(&WarmUpAudio);

// The expected figures fit 20 * log10(percent / 100 + 0.00001). The small addend keeps 0 percent
// finite: log10(0.00001) is -5, giving -100 dB. At 100 percent it leaves log10(1.00001), which is
// about 0.0000869 dB.
TEST_F(AudioVolumesTest, PercentsBecomeDecibelsInSinglePrecision)
{
    struct Case
    {
        std::int32_t percent;
        float decibels;
    };
    // The tolerance allows for single-precision rounding, where neighbouring floats near -100 lie
    // about 0.0000076 apart. It is still smaller than 0.0000869, so an exact 0 dB would fail the
    // last case.
    for (const Case& c :
         {Case{0, -100.0f}, Case{10, -19.99913f}, Case{70, -3.097915f}, Case{100, 0.0000869f}})
        EXPECT_NEAR(AudioVolumes::ToDecibels(c.percent), c.decibels, 2e-5f) << c.percent;
    EXPECT_GT(AudioVolumes::ToDecibels(100), 0.0f) << "slightly above 0 dB";
}

TEST_F(AudioVolumesTest, StepDownCyclesThroughZeroToFull)
{
    // Each result is fed into the next step. From 70, the seventh step reaches 0, the eighth wraps
    // to 100, and the tenth ends at 80.
    std::vector<std::int32_t> steps;
    std::int32_t volume = 70;
    for (int i = 0; i < 10; ++i)
        steps.push_back(volume = AudioVolumes::StepDown(volume));
    EXPECT_EQ(steps, (std::vector<std::int32_t>{60, 50, 40, 30, 20, 10, 0, 100, 90, 80}));
    // A value off the tens grid: 5 minus 10 would be -5, and the step wraps that to 100 instead of
    // stopping at 0.
    EXPECT_EQ(AudioVolumes::StepDown(5), 100) << "never negative";
}

// The listener is added before the attach, so the recorder can show both halves of the rule: no
// event while detached, then exactly one when the root applies the stored music volume.
TEST_F(AudioVolumesTest, AttachingAppliesTheVolumesAndStartsTheMusic)
{
    AudioVolumes* volumes = NewVolumes();
    auto* recorder = Game::NewObject<DecibelRecorder>();
    volumes->get_MusicVolumeChanged()->AddListener(
        Game::VolumeEvent::MakeListener<&DecibelRecorder::OnVolume>(recorder));
    volumes->StepMusicVolume(); // before Attach: no settings, nothing happens
    EXPECT_EQ(recorder->m_Calls, 0);

    Game::GameRoot* root = Game::GameRoot::get_Instance();
    // SetUp has cleared saves and preferences, so the 70 percent expected below is a starting
    // value and not one left by an earlier test.
    root->SetAudioVolumes(volumes);
    EXPECT_EQ(recorder->m_Calls, 1);
    EXPECT_NEAR(recorder->m_Last, AudioVolumes::ToDecibels(70), 1e-6f);
    EXPECT_NEAR(volumes->GetMixerValue(Str(AudioVolumes::kMusicParameter)), AudioVolumes::ToDecibels(70),
                1e-6f);
    EXPECT_TRUE(volumes->m_Music->m_Source->get_isPlaying()) << "the music starts";
    // An unknown parameter name reads as 0 and raises nothing, so a caller cannot tell it from a
    // parameter set to 0 dB.
    EXPECT_EQ(volumes->GetMixerValue(Str("NotExposed")), 0.0f);

    // One step takes the sound volume from 70 to 60. The setting and the mixer are checked
    // separately, since the step has to update both.
    volumes->StepSoundVolume();
    EXPECT_EQ(root->get_Settings()->get_SoundVolume(), 60);
    EXPECT_NEAR(volumes->GetMixerValue(Str(AudioVolumes::kSoundParameter)), AudioVolumes::ToDecibels(60),
                1e-6f);
    EXPECT_TRUE(volumes->get_IsSoundOn());

    // The root's sound helpers reach the attached object.
    Game::GameRoot::PlaySoundIndex(2);
    // The static helpers take just a number and find the target through the root, so these checks
    // must come before the detach at the end.
    EXPECT_TRUE(volumes->m_Source2->get_isPlaying());
    Game::GameRoot::StopSoundIndex(2);
    EXPECT_FALSE(volumes->m_Source2->get_isPlaying());
    root->SetAudioVolumes(nullptr);
}

// The level session, the main menu system and the scene loader each take the AudioVolumes on their
// game object when none is set, and the root attaches it when they activate (the music starts); one
// already set is kept.
TEST_F(AudioVolumesTest, EachScenesSystemAttachesTheAudioVolumesOnItsObject)
{
    // The three systems are handled through one table. Each captureless lambda converts to a plain
    // function pointer and returns a reference to the field, so the test can fill it before the
    // system wakes and read it afterwards.
    struct Case
    {
        const char* name;
        scripting::ClassRecord* system;
        scripting::Object*& (*slot)(scripting::Object*); // the system's m_AudioVolumes
    };
    const Case cases[] = {
        {"LevelSession", Game::LevelSession::ManagedClass(),
         [](scripting::Object* s) -> scripting::Object*&
         { return static_cast<Game::LevelSession*>(s)->m_AudioVolumes; }},
        {"MainMenuSystem", Game::MainMenuSystem::ManagedClass(),
         [](scripting::Object* s) -> scripting::Object*&
         { return static_cast<Game::MainMenuSystem*>(s)->m_AudioVolumes; }},
        {"SceneLoader", Game::SceneLoader::ManagedClass(),
         [](scripting::Object* s) -> scripting::Object*&
         { return static_cast<Game::SceneLoader*>(s)->m_AudioVolumes; }},
    };
    // One root serves all six passes, which is why the NewVolumes calls below pass false.
    NewGameRoot()->EnsureInitialized();
    for (const Case& c : cases)
    {
        for (const bool preset : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (preset ? ", one set before it wakes" : ", none set"));
            RazezAraruz::GameObject* holder = NewObject(c.name);
            AudioVolumes* own = NewVolumes(GameAudioVolumes::ManagedClass(), holder, false);
            AudioVolumes* other =
                preset ? NewVolumes(GameAudioVolumes::ManagedClass(), nullptr, false) : nullptr;
            // Switched off before the system is added, so that its waking waits. On an active
            // object it would wake inside AddScriptTo, before the test could fill the slot.
            holder->SetActive(false);
            scripting::Object* system = AddScriptTo(holder, c.system);
            ASSERT_NE(system, nullptr);
            scripting::Object*& slot = c.slot(system);
            if (preset)
                slot = other;
            holder->SetActive(true); // wakes: registers with the root, which activates it
            AudioVolumes* expected = preset ? other : own;
            EXPECT_EQ(slot, expected);
            Game::GameRoot* root = Game::GameRoot::get_Instance();
            ASSERT_NE(root, nullptr);
            EXPECT_EQ(root->get_AudioVolumes(), expected);
            EXPECT_TRUE(expected->m_Music->m_Source->get_isPlaying())
                << "the attached volumes start the music";
            // Checked just in the preset pass; in the other pass the holder's own volumes are the
            // expected ones and must be playing.
            EXPECT_FALSE(preset && own->m_Music->m_Source->get_isPlaying())
                << "the object's own stays silent";
            // Cleared before the holder is destroyed, because the root may be holding the volumes
            // on that very object, and so that the next pass starts with none set.
            root->SetAudioVolumes(nullptr);
            DestroyObjectImmediately(static_cast<Object*>(NativePtrFromManagedObject(holder)), false);
        }
    }
    // The fixture's TearDown destroys the script made for LevelSession but not those for these two
    // classes, so they are removed here.
    for (scripting::ClassRecord* klass :
         {Game::MainMenuSystem::ManagedClass(), Game::SceneLoader::ManagedClass()})
        if (MonoScript* script = FindMonoScriptByClass(klass))
            DestroyObjectImmediately(script, true);
}

TEST_F(AudioVolumesTest, AOneShotRestartsALoopGoesOnAndUnknownNumbersDoNothing)
{
    AudioVolumes* volumes = NewVolumes();
    ManagedSource* shot = volumes->m_Source1;
    volumes->PlaySound(1);
    volumes->PlaySound(1);
    EXPECT_EQ(Starts(shot), 2u) << "a one-shot that plays starts again";
    ManagedSource* loop = volumes->m_Source3;
    // The source's loop flag decides between restarting and going on; the effect's number plays no
    // part in it.
    loop->set_loop(true);
    volumes->PlaySound(3);
    volumes->PlaySound(3);
    EXPECT_EQ(Starts(loop), 1u) << "a loop that plays goes on";
    // The base class has sources 0 to 4, so these lie just below, just above and far beyond its
    // range. PlaySound has to cope with the null that GetSource gives for them.
    for (std::int32_t number : {-1, 5, 200})
    {
        EXPECT_EQ(volumes->GetSource(number), nullptr) << number;
        volumes->PlaySound(number); // nothing
    }
    volumes->StopSound(1);
    EXPECT_FALSE(shot->get_isPlaying());
}

TEST_F(AudioVolumesTest, TheExtraEffectsTakeTheirDeclaredPlaces)
{
    // The cast holds because NewVolumes was given the GameAudioVolumes class record; with its
    // default argument the object would be a plain AudioVolumes.
    auto* volumes = static_cast<GameAudioVolumes*>(NewVolumes(GameAudioVolumes::ManagedClass()));
    EXPECT_EQ(volumes->GetSource(3), volumes->m_Source3) << "the base's sources first";
    // Indices count from zero and follow declaration order, not numeric order: 202 is at 9 while
    // 203 is at 2. An index therefore cannot be computed from the number by subtraction.
    EXPECT_EQ(GameAudioVolumes::DeclaredIndexOf(202), 9) << "the tenth declared";
    EXPECT_EQ(GameAudioVolumes::DeclaredIndexOf(203), 2);
    // Written through the field and read back by number, which ties index 9 to the right field.
    ManagedSource* extra = NewSource("fx202");
    volumes->m_Sound202 = extra;
    EXPECT_EQ(volumes->GetSource(202), extra);
    // An empty field and a number with no effect give the same answer, null, so callers need a
    // single check.
    EXPECT_EQ(volumes->GetSource(226), nullptr) << "not set";
    EXPECT_EQ(volumes->GetSource(199), nullptr);
    EXPECT_EQ(volumes->GetSource(227), nullptr);
}

TEST_F(AudioVolumesTest, TheFadeEndsAfterItsDurationAndPlayClipLeavesTheSameClipAlone)
{
    AudioVolumes* volumes = NewVolumes();
    Game::GameRoot::get_Instance()->SetAudioVolumes(volumes);
    MusicPlayer* music = volumes->m_Music;
    ManagedSource* source = music->m_Source;
    ASSERT_TRUE(source->get_isPlaying());
    // One frame runs before the fade so that it begins on a source already in play.
    RunFrames(1, 0.02);
    music->FadeOut();
    // 20 frames of 0.02 s are 0.4 s. An even fade over one second would stand near 0.6, and the
    // bounds leave room on both sides.
    RunFrames(20, 0.02);
    const float midway = source->get_volume();
    EXPECT_GT(midway, 0.4f);
    EXPECT_LT(midway, 0.8f);
    // The clip already playing is left as it is, volume and all, also mid-fade.
    music->PlayClip(source->get_clip());
    // Exact equality is right here: no frame runs between the two readings, so any difference
    // would come from PlayClip itself.
    EXPECT_EQ(source->get_volume(), midway);
    EXPECT_TRUE(music->get_IsFading());
    // Brings the fade to 0.8 s; the next 20 frames take it to 1.2 s, past its end.
    RunFrames(20, 0.02);
    EXPECT_TRUE(source->get_isPlaying()) << "still fading before its second";
    RunFrames(20, 0.02);
    EXPECT_FALSE(music->get_IsFading());
    EXPECT_FALSE(source->get_isPlaying()) << "stopped after 1 s";
    // The stopped source stays at volume 0, so PlayClip has to restore the volume for the next
    // clip or it would start silent.
    EXPECT_EQ(source->get_volume(), 0.0f);

    // Another clip starts at full volume.
    AudioClip* next = NewClip("next");
    music->PlayClip(static_cast<RazezAraruz::AudioClip*>(ManagedObjectForNative(next)));
    EXPECT_TRUE(source->get_isPlaying());
    EXPECT_EQ(source->get_volume(), 1.0f);
    Game::GameRoot::get_Instance()->SetAudioVolumes(nullptr);
}
} // namespace
} // namespace flowtests
