// AudioSource over a running sound kit (the no-sound output on a virtual clock): the channel it makes,
// its groups, start scheduling and pause, the settings' clamps and warnings, the frame's channel list,
// and the spatial record it derives and pushes into its channels (rolloffs, reverb room level, curve
// lookups, doppler against a double model of a passing source, no listener, the first refresh).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.AudioModule/AudioModule.h"
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioPluginEffects.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/Audio/Public/SilentAudioOutput.h"
#include "Modules/Audio/Public/SoundChannel.h"
#include "Modules/Audio/Public/Tests/MonoWavBytes.h"
#include "Modules/Audio/Public/Tests/TestPluginLibrary.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/File/StreamingPath.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/BootConfig.h"
#include "Runtime/Utilities/EngineClock.h"
#include "SoundKit/SoundKit.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"
#include "Tests/TemporaryDirectory.h"

namespace enginetests
{
namespace
{
// A mono 16-bit WAV file at 48000 Hz of `frames` samples of a constant level.
std::string LevelWav(int frames)
{
    return audiotests::MonoWav16(48000, frames, [](int) { return 8000; });
}

// 48000 frames at 48000 Hz make one second of sound, so a test that moves the clock by less than
// that still finds the clip playing.
constexpr int kClipFrames = 48000;
constexpr int kRate = 48000;
constexpr int kBlock = 500; // 0.125 s is 12 whole blocks at 48 kHz

// A rigid body's velocity for every game object (the physics module's query).
class MovingBodies final : public IPhysics
{
public:
    void SetCapsuleColliderHeight(Component&, float) override {}
    // Answers true whichever game object is asked, so a test that installs this gives its source a
    // moving body without any physics world. The velocity is read at each call, and a test sets it
    // before the refresh it checks.
    bool GetParticleEmitterRigidbody(GameObject&, Vector3f& v, Vector3f& position) override
    {
        v = velocity;
        position = Vector3f(0, 0, 0);
        return true;
    }
    Vector3f velocity{0, 0, 0};
};

// Gives each test a running kit and a manager of its own. Sources and listeners have to be made
// through the helpers below, because TearDown finds them by the ids these put into made.
class AudioSourceKitTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        // The clock goes in before the kit starts, so that the kit counts its time from the
        // virtual clock from the beginning and mixes only what a test moves it by.
        clock.Install();
        ASSERT_TRUE(SetStreamingDataFolder(folder.Path().c_str()));
        wav = LevelWav(kClipFrames);
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before any clip can read it.
        std::ofstream(folder.Path() + "/level.resource", std::ios::binary) << wav;
        audio = NewManagerObject<AudioManager>();
        // The rate and block size have to be in the settings before InitSoundKit. The expected
        // sample counts in the tests, such as 48000 for one second, rest on them.
        audio->GetSettings().sampleRate = kRate;
        audio->GetSettings().dspBufferSize = kBlock;
        ASSERT_TRUE(audio->InitSoundKit(SoundKit::OutputType::NoSound));
        // The filter provider and the spatializer factory further down are plain functions that
        // reach the kit through GetAudioManager, so the manager has to be in the context before a
        // source plays.
        SetManagerInContext(kManagerAudioManager, audio);
        savedPhysics = GetIPhysics();
    }
    void TearDown() override
    {
        // Done first because a test installs a MovingBodies from its own stack. When an ASSERT
        // ends such a test early, its own restoring line never runs and the pointer would dangle
        // while the objects are destroyed.
        SetIPhysics(savedPhysics);
        // The sources let their kit objects go before the kit closes.
        for (int32_t id : made)
            if (auto* gameObject = dynamic_cast<GameObject*>(ObjectFromInstanceID(id)))
                DestroyGameObjectHierarchy(*gameObject);
        // The sources are gone by now, so nothing of theirs needs the manager through the context
        // any more; the local pointer still closes the kit.
        SetManagerInContext(kManagerAudioManager, nullptr);
        audio->CloseSoundKit();
        EngineTest::TearDown();
        BootConfigClear(GetBootConfigData());
        SetStreamingDataFolder(nullptr);
        clock.Uninstall();
    }

    // Each call makes a new clip object over the same file, so two calls give two different clips
    // to SetAudioClip though they sound alike. In the pitch test, format 0 stands for uncompressed
    // data and 1 for compressed data.
    AudioClip* LevelClip(AudioClipLoadType loadType = AudioClipLoadType::kDecompressOnLoad, int format = 0)
    {
        auto* clip = NewManagerObject<AudioClip>();
        clip->SetName("level");
        AudioClip::StoredSettings settings;
        settings.channels = 1;
        settings.frequency = kRate;
        settings.bitsPerSample = 16;
        // 48000 / 48000 gives 1.0 second. The stored settings have to describe the file that SetUp
        // wrote, since they are filled in by hand here.
        settings.length = float(kClipFrames) / float(kRate);
        settings.loadType = loadType;
        settings.compressionFormat = format;
        clip->SetStoredSettings(settings);
        StreamedResource range;
        range.m_Source = "level.resource";
        // The range covers the whole file, WAV header included, and its offset stays at the
        // default.
        range.m_Size = wav.size();
        clip->SetResource(range);
        return clip;
    }
    // A source on a new game object at `position`; play-on-awake off unless asked, so adding it does
    // not start it.
    AudioSource* NewSource(const char* name, Vector3f position = Vector3f(0, 0, 0), bool playOnAwake = false,
                           AudioClip* clip = nullptr)
    {
        GameObject* gameObject = NewGameObject(name);
        // The id is kept rather than the pointer, because some tests destroy their object
        // themselves. TearDown then looks the id up, finds no object and goes on.
        made.push_back(gameObject->GetInstanceID());
        // The object is off while the component is added and filled in, so the source does not
        // wake with half of its values. Switching it on at the end runs the awake with the clip,
        // the position and play-on-awake all in place.
        GameObjectSetActive(*gameObject, false);
        core::string error(kMemString);
        auto* source = static_cast<AudioSource*>(
            AddComponent(*gameObject, AudioSource::GetClassRuntimeType(), nullptr, &error));
        EXPECT_NE(source, nullptr) << error.c_str();
        // Reset writes the default values and curves, so it has to come before the settings below
        // or it would undo them. It also gives the curves the first key that tests later overwrite
        // through m_Curve[0].
        source->Reset();
        source->GetStoredValues().playOnAwake = playOnAwake;
        source->SetAudioClip(clip);
        TransformOf(*source).SetPosition(position);
        // This is where the source wakes: it refreshes its record once and, with playOnAwake set,
        // plays or defers. A value that a caller changes afterwards reaches the record at the next
        // refresh.
        GameObjectSetActive(*gameObject, true);
        return source;
    }
    // The object stays active while the component is added, so the listener counts from here on. A
    // test about play-on-awake or distance has to call this before it makes or plays the source
    // concerned.
    AudioListener* NewListener(Vector3f position = Vector3f(0, 0, 0))
    {
        GameObject* gameObject = NewGameObject("ears");
        made.push_back(gameObject->GetInstanceID());
        core::string error(kMemString);
        auto* listener = static_cast<AudioListener*>(
            AddComponent(*gameObject, AudioListener::GetClassRuntimeType(), nullptr, &error));
        TransformOf(*listener).SetPosition(position);
        return listener;
    }
    static Transform& TransformOf(Component& component)
    {
        return *static_cast<Transform*>(GameObjectGetTransform(component.GetGameObject()));
    }
    // Moves the clock on by whole blocks and lets the manager run its frame.
    void Advance(double seconds)
    {
        // The step 0.125 is exact in binary, so the sum gathers no rounding error: 0.5 takes four
        // steps. A time that is no multiple is rounded up, so 0.3 would move the clock by 0.375.
        for (double done = 0.0; done < seconds; done += 0.125)
        {
            // The clock moves before the update, because the update mixes the time that has passed
            // since the last one. In the other order the last step would stay unmixed.
            clock.Advance(0.125);
            audio->Update();
        }
    }
    // A 3D source (pan-level key 1) with the rolloff asked, at `distance` from a listener at the origin.
    AudioSource* SpatialSource(float distance, int32_t rolloffMode = 0)
    {
        // The source is already awake when this returns, so its record holds one refresh made with
        // the default pan level. Some tests below depend on that first refresh having happened.
        AudioSource* source = NewSource("spatial", Vector3f(distance, 0, 0));
        AudioSourceStoredValues& s = source->GetStoredValues();
        // The key is written straight into the curve, past any setter. With a single key the curve
        // gives this value at every distance.
        s.panLevelCustomCurve.m_Curve[0].value = 1.0f;
        // The curve keeps cached evaluation data that a direct write to m_Curve does not touch.
        // Without this call a lookup could still answer with the old key.
        s.panLevelCustomCurve.InvalidateCaches();
        s.rolloffMode = rolloffMode;
        return source;
    }

    VirtualClock clock;
    TemporaryDirectory folder{"audio-source"};
    std::string wav;
    AudioManager* audio = nullptr;
    IPhysics* savedPhysics = nullptr;
    // Instance ids of the game objects made by NewSource and NewListener, in the order they were
    // made. An id may outlive its object.
    std::vector<int32_t> made;
};

// A null group gives an empty string, so a missing group shows up as a failed comparison instead
// of a crash.
std::string GroupName(SoundKit::ChannelGroup* group)
{
    char name[64] = {};
    if (group != nullptr)
        group->getName(name, sizeof(name));
    return name;
}

// A null group gives null, so the result can be compared directly without a check at each call.
SoundKit::ChannelGroup* ParentOf(SoundKit::ChannelGroup* group)
{
    SoundKit::ChannelGroup* parent = nullptr;
    if (group != nullptr)
        group->getParentGroup(&parent);
    return parent;
}

// The kit hands out the 64-bit start time in two 32-bit halves. With hi 1 and lo 5 the result is
// 4294967296 + 5 = 4294967301. The value counts output samples, the same unit as GetDSPClock. The
// cast comes before the shift, since shifting a 32-bit value by 32 is undefined.
uint64_t StartDelay(const SoundChannel& channel)
{
    unsigned hi = 0;
    unsigned lo = 0;
    channel->getDelay(SoundKit::DelayType::DspClockStart, &hi, &lo);
    return (uint64_t(hi) << 32) | lo;
}

// Follows one source through its whole life: Play leaves a paused channel on the scheduled list,
// the manager's update moves the source to the playing list and starts it, and Stop ends it.
TEST_F(AudioSourceKitTest, PlayMakesAPausedChannelInTheDryGroupThatTheManagersStartUnpauses)
{
    AudioSource* source = NewSource("music", Vector3f(0, 0, 0), false, LevelClip());
    EXPECT_FALSE(source->IsSourcePlaying());
    source->Play();
    const SoundChannel& channel = source->GetChannel();
    ASSERT_TRUE(channel.IsValid());
    EXPECT_TRUE(channel->m_Paused) << "made paused, started by the manager";
    EXPECT_EQ(channel->GetBuffer().group, source->GetDryGroup());
    EXPECT_TRUE(audio->IsScheduledSource(source));
    EXPECT_TRUE(source->IsSourcePlaying()) << "scheduled and not paused";
    EXPECT_EQ(GetSilentAudioSounds().size(), 0u) << "a kit source is not on the silent output";

    audio->Update();
    EXPECT_FALSE(audio->IsScheduledSource(source));
    EXPECT_TRUE(audio->IsPlayingSource(source));
    EXPECT_FALSE(channel->m_Paused);
    EXPECT_TRUE(source->IsSourcePlaying());
    // The count is checked after the manager's update, so Play and the later start together have
    // to count as one.
    EXPECT_EQ(source->GetStartCount(), 1u);

    // Groups: channel -> dry -> wet -> FX_UseVol; BypassEffects hangs the dry group under the target;
    // BypassListenerEffects makes the target NoFX_UseVol.
    EXPECT_EQ(GroupName(source->GetDryGroup()), "ASrcDryGroup");
    EXPECT_EQ(GroupName(source->GetWetGroup()), "ASrcWetGroup");
    EXPECT_EQ(ParentOf(source->GetDryGroup()), source->GetWetGroup());
    EXPECT_EQ(ParentOf(source->GetWetGroup()), audio->GetChannelGroup_FX_UseVolume());
    // The flag is written into the stored values directly, so nothing moves until UpdateParameters
    // reads it and hangs the groups anew.
    source->GetStoredValues().bypassEffects = true;
    source->UpdateParameters();
    EXPECT_EQ(ParentOf(source->GetDryGroup()), audio->GetChannelGroup_FX_UseVolume());
    source->GetStoredValues().bypassListenerEffects = true;
    source->UpdateParameters();
    EXPECT_EQ(ParentOf(source->GetDryGroup()), audio->GetChannelGroup_NoFX_UseVolume());
    // The wet group follows the new target too, although the dry group no longer runs through it
    // while effects are bypassed.
    EXPECT_EQ(ParentOf(source->GetWetGroup()), audio->GetChannelGroup_NoFX_UseVolume());

    // Stop invalidates every handle to the channel at once.
    SoundChannel copy = channel;
    source->Stop();
    EXPECT_FALSE(copy.IsValid());
    EXPECT_FALSE(source->IsSourcePlaying());
}

// Separates storing the volume from applying it: SetVolume clamps and stores at once, while the
// channel keeps its old value until the source's update pushes the new one.
TEST_F(AudioSourceKitTest, TheVolumeIsClampedAndReachesThePlayingChannelAtTheNextUpdate)
{
    AudioSource* source = NewSource("sfx", Vector3f(0, 0, 0), false, LevelClip());
    source->Play();
    audio->Update();
    SoundChannelInstance* channel = source->GetChannel().GetInstance();
    ASSERT_NE(channel, nullptr);
    struct Case
    {
        float set;
        float stored;
    };
    const Case cases[] = {{1.5f, 1.0f}, {-2.0f, 0.0f}, {0.25f, 0.25f}, {0.75f, 0.75f}};
    for (const Case& c : cases)
    {
        // Read again in every round, because the channel carries the volume of the round before.
        // In the second round it is 1.0, the clamped form of 1.5, and must still be 1.0 after
        // SetVolume(-2.0).
        const float before = channel->m_OwnerVolume;
        source->SetVolume(c.set);
        EXPECT_EQ(source->GetVolume(), c.stored) << c.set;
        EXPECT_EQ(channel->m_OwnerVolume, before) << "not before the update: " << c.set;
        // The source's own update is called rather than the manager's, so the push is seen without
        // the rest of the audio frame.
        source->Update();
        EXPECT_EQ(channel->m_OwnerVolume, c.stored) << c.set;
    }
}

TEST_F(AudioSourceKitTest, TheSameClipKeepsPlayingAnotherClipStopsAndAPausedSourceResumes)
{
    AudioClip* clip = LevelClip();
    AudioSource* source = NewSource("sfx", Vector3f(0, 0, 0), false, clip);
    source->Play();
    audio->Update();
    SoundChannelInstance* first = source->GetChannel().GetInstance();
    ASSERT_NE(first, nullptr);

    source->SetAudioClip(clip);
    EXPECT_EQ(source->GetChannel().GetInstance(), first) << "the same clip again changes nothing";

    // A paused channel: Play resumes it rather than starting another.
    first->m_Paused = true;
    EXPECT_FALSE(source->IsSourcePlaying());
    source->Play();
    EXPECT_EQ(source->GetChannel().GetInstance(), first);
    EXPECT_FALSE(first->m_Paused);
    EXPECT_EQ(source->GetStartCount(), 1u) << "a resume is not a start";

    // Playing a playing source starts it again on a new channel.
    source->Play();
    EXPECT_NE(source->GetChannel().GetInstance(), nullptr);
    EXPECT_EQ(source->GetStartCount(), 2u);

    // A handle of the test's own is needed here, because the source lets go of its handle when the
    // clip changes and could not show what became of the old channel.
    SoundChannel held = source->GetChannel();
    // The new clip reads the same file as the old one. It is the identity of the clip object that
    // decides whether the channel stops, not its content.
    source->SetAudioClip(LevelClip());
    EXPECT_FALSE(held.IsValid()) << "another clip stops the channel";
    EXPECT_FALSE(source->GetChannel().IsValid());
}

// Whether play-on-awake starts a channel during the awake or waits for the first update depends on
// a listener being there at that moment. Both ways are checked, the one without a listener first,
// as the fixture makes none.
TEST_F(AudioSourceKitTest, PlayOnAwakeWithoutAListenerDefersToTheFirstUpdate)
{
    AudioSource* source = NewSource("ambience", Vector3f(0, 0, 0), true, LevelClip());
    EXPECT_TRUE(source->IsDeferredPlay());
    EXPECT_FALSE(source->GetChannel().IsValid());
    EXPECT_TRUE(source->IsSourcePlaying()) << "the deferred play is pending";
    source->Update();
    EXPECT_FALSE(source->IsDeferredPlay());
    EXPECT_TRUE(source->GetChannel().IsValid());
    EXPECT_TRUE(source->IsSourcePlaying());

    // With a listener, play-on-awake plays at once.
    NewListener();
    AudioSource* other = NewSource("other", Vector3f(0, 0, 0), true, LevelClip());
    EXPECT_FALSE(other->IsDeferredPlay());
    EXPECT_TRUE(other->GetChannel().IsValid());
}

// The managed Play with a delay in 44.1 kHz samples: 44100 warns and schedules the start one second
// (48000 output samples) after the clock; 0 warns nothing and plays at once.
TEST_F(AudioSourceKitTest, ManagedPlayWithADelayOf44100StartsOneSecondLater)
{
    RazezAraruz::AudioSource::ManagedClass();
    using PlayCall = void (*)(ScriptingObjectPtr, uint64_t);
    // The cast to PlayCall has to match the signature of the registered function, as the compiler
    // cannot check it. The const_cast is there because the registry answers with a pointer to
    // const, which reinterpret_cast may not drop.
    auto play = reinterpret_cast<PlayCall>(const_cast<void*>(FindIcallFunction("RazezAraruz.AudioSource::Play")));
    ASSERT_NE(play, nullptr);
    struct Case
    {
        uint64_t delay;
        size_t warnings;
        bool scheduled;
    };
    for (const Case& c : {Case{44100, 1, true}, Case{0, 0, false}})
    {
        SCOPED_TRACE(c.delay);
        AudioSource* source = NewSource("later", Vector3f(0, 0, 0), false, LevelClip());
        // The capture starts after the source is made, so it counts just what the call and the
        // update below it log.
        LogCapture capture;
        play(ManagedObjectForNative(source), c.delay);
        EXPECT_EQ(capture.Count(kDelayedPlayWarning), c.warnings);
        audio->Update();
        ASSERT_TRUE(source->GetChannel().IsValid());
        EXPECT_EQ(source->m_HasScheduledStart, c.scheduled);
        if (c.scheduled)
        {
            // The virtual clock does not move between the play and this check, so the DSP clock
            // read here is the one the start was planned from. 44100 / 44100 is 1 second, which at
            // the output rate is 48000 samples.
            EXPECT_EQ(StartDelay(source->GetChannel()), audio->GetDSPClock() + uint64_t(kRate));
        }
        source->Stop();
    }
}

// The start time is an absolute DSP clock value and the clock runs on while the player is paused.
// Unless the start is moved by the length of the pause, the sound would come too early after it.
TEST_F(AudioSourceKitTest, APauseOfTwoSecondsPushesAScheduledStartBackByItsSamples)
{
    AudioSource* source = NewSource("late", Vector3f(0, 0, 0), false, LevelClip());
    // Moves the DSP clock away from 0 first. A start planned from 0 instead of from the current
    // clock would otherwise pass, and a paused-at time of 0 means not paused, as the end of the
    // first part shows.
    Advance(0.5);
    // A negative time is a delay counted from now: -5.0 becomes 5 * 48000 = 240000 samples after
    // the current DSP clock.
    source->PlayAt(-5.0);
    audio->Update();
    ASSERT_TRUE(source->GetChannel().IsValid());
    ASSERT_TRUE(source->m_HasScheduledStart);
    const uint64_t planned = StartDelay(source->GetChannel());
    EXPECT_EQ(planned, audio->GetDSPClock() + uint64_t(5 * kRate));

    audio->SetPlayerPause(true);
    const uint64_t pausedAt = source->GetPausedAtDSPClock();
    EXPECT_EQ(pausedAt, audio->GetDSPClock());
    EXPECT_TRUE(source->GetChannel()->m_Paused);
    Advance(2.0);
    // The kit mixes whole blocks of the time due, so the pause's last block can come one update
    // later when the clock's seconds round just below a block; the start moves by what was mixed.
    const uint64_t paused = audio->GetDSPClock() - pausedAt;
    EXPECT_NEAR(double(paused), 2.0 * kRate, double(kBlock)) << "the virtual clock mixed two seconds";
    audio->SetPlayerPause(false);
    // The expected shift is the measured pause and not a fixed 96000 samples, so a last block that
    // is still due does not upset the comparison.
    EXPECT_EQ(StartDelay(source->GetChannel()), planned + paused);
    EXPECT_EQ(source->GetPausedAtDSPClock(), 0u);
    EXPECT_FALSE(source->GetChannel()->m_Paused);

    // A source without a scheduled start is not shifted.
    source->m_HasScheduledStart = false;
    audio->SetPlayerPause(true);
    Advance(1.0);
    audio->SetPlayerPause(false);
    EXPECT_EQ(StartDelay(source->GetChannel()), planned + paused);
}

// A refused pitch leaves the old value in place and logs its warning once; an accepted one is
// stored and logs nothing.
TEST_F(AudioSourceKitTest, PitchesThatCannotPlayAreRefusedEachWithItsWarning)
{
    struct Case
    {
        const char* what;
        AudioClipLoadType loadType;
        int format;
        float pitch;
        const char* warning; // null: accepted
    };
    const float inf = std::numeric_limits<float>::infinity();
    // The last five rows show what decides about pitch -1. It needs data that can be read
    // backwards, so it is refused for a compressed format that is streamed or kept compressed. The
    // same format decompressed on load is accepted, and so is format 0, even with a compressed
    // load type. A positive pitch such as 2 is fine for compressed data.
    const Case cases[] = {
        {"+infinity", AudioClipLoadType::kDecompressOnLoad, 0, inf, kInfinitePitchWarning},
        {"-infinity", AudioClipLoadType::kDecompressOnLoad, 0, -inf, kInfinitePitchWarning},
        {"NaN", AudioClipLoadType::kDecompressOnLoad, 0, std::numeric_limits<float>::quiet_NaN(),
         kNaNPitchWarning},
        {"-1 compressed in memory", AudioClipLoadType::kCompressedInMemory, 1, -1.0f, kNegativePitchWarning},
        {"-1 streamed", AudioClipLoadType::kStreaming, 1, -1.0f, kNegativePitchWarning},
        {"-1 decompressed on load", AudioClipLoadType::kDecompressOnLoad, 1, -1.0f, nullptr},
        {"-1 uncompressed", AudioClipLoadType::kCompressedInMemory, 0, -1.0f, nullptr},
        {"2", AudioClipLoadType::kCompressedInMemory, 1, 2.0f, nullptr},
    };
    for (const Case& c : cases)
    {
        AudioSource* source = NewSource(c.what, Vector3f(0, 0, 0), false, LevelClip(c.loadType, c.format));
        // 0.5 differs from every pitch in the table, so finding it afterwards proves that the
        // refused call left the stored value alone.
        source->SetPitch(0.5f);
        LogCapture capture;
        source->SetPitch(c.pitch);
        if (c.warning != nullptr)
        {
            EXPECT_EQ(capture.Count(c.warning), 1u) << c.what;
            EXPECT_EQ(source->GetPitch(), 0.5f) << c.what;
        }
        else
        {
            EXPECT_EQ(capture.Count("SetPitch ignored"), 0u) << c.what;
            EXPECT_EQ(source->GetPitch(), c.pitch) << c.what;
        }
    }
    // A playing channel takes the pitch at once.
    AudioSource* playing = NewSource("playing", Vector3f(0, 0, 0), false, LevelClip());
    playing->Play();
    // No update runs between this and the check: unlike the volume, the pitch goes to the channel
    // inside the setter.
    playing->SetPitch(1.5f);
    EXPECT_EQ(playing->GetChannel()->m_Pitch, 1.5f);
}

// No filter provider is installed here, so the source has neither a clip nor a filter to play.
// Play must then leave nothing behind, not even an entry on the scheduled list.
TEST_F(AudioSourceKitTest, AClipLessSourceWithoutAScriptFilterMakesNoChannel)
{
    AudioSource* source = NewSource("empty");
    source->Play();
    EXPECT_FALSE(source->GetChannel().IsValid());
    EXPECT_FALSE(source->IsSourcePlaying());
    EXPECT_FALSE(audio->IsScheduledSource(source));
}

// Two script filters a test makes for every game object, in order; made on the first creating request.
std::vector<SoundKit::DSP*> g_Filters;
// Counts every call of the provider, creating or not, so that a test can see that a source asked
// for its filters again.
int g_FilterRequests = 0;

// Ignores its input and fills the whole interleaved block. The length is in frames, so 500 frames
// of 2 channels are 1000 floats.
SoundKit::Result WriteHalf(SoundKit::DSPState*, float*, float* out, unsigned int length, int, int outChannels)
{
    std::fill(out, out + length * unsigned(outChannels), 0.5f);
    return SoundKit::Result::Ok;
}

// Creates the units once and hands out the same ones from then on. A request that does not create,
// made before any creating one, gets an empty list. The units belong to the test, which has to
// release them.
void TwoFilters(GameObject&, bool create, std::vector<SoundKit::DSP*>& out)
{
    ++g_FilterRequests;
    if (g_Filters.empty() && create)
        for (const char* name : {"first", "second"})
        {
            SoundKit::DSPDescription description;
            std::snprintf(description.name, sizeof(description.name), "%s", name);
            description.read = &WriteHalf;
            SoundKit::DSP* dsp = nullptr;
            if (GetAudioManager().GetSoundKitSystem()->createDSP(&description, &dsp) == SoundKit::Result::Ok)
                g_Filters.push_back(dsp);
        }
    // Assigned and not appended, so whatever the caller's list held before is replaced.
    out = g_Filters;
}

// Starts at -1, so a query that fails and writes nothing is not taken for a unit with no outputs.
int Outputs(SoundKit::DSP* dsp)
{
    int outputs = -1;
    dsp->getNumOutputs(&outputs);
    return outputs;
}

// Without a clip, the first script filter becomes the sound itself and is played as a channel,
// while the second joins the chain as an effect. The number of outputs shows whether each unit is
// wired in.
TEST_F(AudioSourceKitTest, AClipLessSourcePlaysItsFirstScriptFilterAndHangsTheOthersOnItsWetGroup)
{
    // The list is a global that outlives a test, so it is emptied before the provider can hand out
    // units left by an earlier kit.
    g_Filters.clear();
    SetAudioScriptFilterProvider(&TwoFilters);
    AudioSource* source = NewSource("generator");
    source->Play();
    ASSERT_EQ(g_Filters.size(), 2u);
    const SoundChannel& channel = source->GetChannel();
    ASSERT_TRUE(channel.IsValid()) << "the first filter is played as a channel";
    ASSERT_NE(channel->GetKitChannel(), nullptr);
    float frequency = 0.0f;
    channel->GetKitChannel()->getFrequency(&frequency);
    EXPECT_EQ(frequency, float(kRate)) << "at the output rate";
    EXPECT_EQ(channel->GetBuffer().group, source->GetDryGroup());
    EXPECT_EQ(Outputs(g_Filters[1]), 1) << "the second filter sits on the wet group";
    audio->Update();
    EXPECT_TRUE(source->IsSourcePlaying());

    // Stop takes the played filter out and, with no channel left, every other filter too.
    source->Stop();
    EXPECT_FALSE(source->GetChannel().IsValid());
    EXPECT_EQ(Outputs(g_Filters[0]), 0);
    EXPECT_EQ(Outputs(g_Filters[1]), 0);

    // A component added to the game object brings the filters back into the chain.
    const int before = g_FilterRequests;
    core::string error(kMemString);
    // The listener is just a convenient component to add; what matters is that adding one makes
    // the source gather its filters again.
    AddComponent(source->GetGameObject(), AudioListener::GetClassRuntimeType(), nullptr, &error);
    EXPECT_GT(g_FilterRequests, before) << "OnDidAddComponent applies the filters";
    EXPECT_EQ(Outputs(g_Filters[1]), 1);
    // Unset before the object is destroyed, so that nothing asks the provider for units that are
    // about to be released. The provider is global and would also reach the next test.
    SetAudioScriptFilterProvider(nullptr);
    // The source goes first, while the units are still alive, so that it can take them out of its
    // groups. Releasing them earlier would leave the source with pointers to released units.
    DestroyGameObjectHierarchy(source->GetGameObject());
    for (SoundKit::DSP* dsp : g_Filters)
        dsp->release();
    g_Filters.clear();
}

TEST_F(AudioSourceKitTest, TheFramesChannelsAreListedOnceAndEmptiedByEveryUpdateActiveOrNot)
{
    AudioSource* target = NewSource("target", Vector3f(0, 0, 0), false, LevelClip());
    // 3.0 is not the default minimum distance, which is 1, so finding it in the channel proves
    // that it came from this source's record.
    target->GetStoredValues().minDistance = 3.0f;
    AudioClip* clip = LevelClip();
    SoundChannel played = clip->CreateClipChannel(true);
    ASSERT_TRUE(played.IsValid());
    for (int i = 0; i < 3; ++i)
        target->PushFrameChannel(played);
    EXPECT_EQ(target->GetFrameChannels().size(), 1u) << "a listed channel is not appended again";
    target->Update();
    EXPECT_TRUE(target->GetFrameChannels().empty());
    EXPECT_EQ(played->GetBuffer().minDist, 3.0f) << "the update pushed the record into it";

    // An inactive target: its pushes put it on the playing list, whose update empties them.
    target->SetEnabled(false);
    // Fifty frames in a row show that the list does not grow with time. Each round pushes once,
    // and the manager's update has to empty the list although the source is disabled.
    for (int frame = 0; frame < 50; ++frame)
    {
        target->PushFrameChannel(played);
        EXPECT_LE(target->GetFrameChannels().size(), 1u) << frame;
        EXPECT_TRUE(audio->IsPlayingSource(target)) << frame;
        audio->Update();
        EXPECT_TRUE(target->GetFrameChannels().empty()) << frame;
    }
    SoundChannel dead;
    target->PushFrameChannel(dead);
    EXPECT_TRUE(target->GetFrameChannels().empty()) << "a dead channel is not listed";
}

// Channels made by somebody else can be handed to a source, which then routes them through its dry
// group and has to be updated by the manager as long as it holds them.
TEST_F(AudioSourceKitTest, ExternalChannelsJoinTheDryGroupAndLeaveWithTheDeadOnes)
{
    AudioSource* source = NewSource("video");
    AudioClip* clip = LevelClip();
    SoundChannel a = clip->CreateClipChannel(true);
    SoundChannel b = clip->CreateClipChannel(true);
    source->AddExternalChannel(a);
    source->AddExternalChannel(b);
    // A handle with no channel behind it is ignored, which is why the list holds two entries and
    // not three.
    source->AddExternalChannel(SoundChannel());
    ASSERT_EQ(source->GetExternalChannels().size(), 2u);
    EXPECT_EQ(a->GetBuffer().group, source->GetDryGroup());
    EXPECT_TRUE(audio->IsPlayingSource(source));
    b->Stop();
    audio->Update(); // the kit reports b's end
    EXPECT_FALSE(b.IsValid());
    // Removing one channel also sweeps out those that have ended, so the list is empty although b
    // was never removed by name.
    source->RemoveExternalChannel(a);
    EXPECT_TRUE(source->GetExternalChannels().empty()) << "a removed, dead b dropped";

    // A disabled source given another player's channel makes groups, and lets them go when destroyed.
    AudioSource* idle = NewSource("idle");
    idle->SetEnabled(false);
    idle->AddExternalChannel(clip->CreateClipChannel(true));
    SoundKit::ChannelGroup* dry = idle->GetDryGroup();
    ASSERT_NE(dry, nullptr);
    // Setting the volume serves as a probe of the handle: the kit answers Ok while the group
    // lives. The same call after the destruction uses the released group on purpose and expects
    // InvalidHandle, which proves that the source released it.
    EXPECT_EQ(dry->setVolume(1.0f), SoundKit::Result::Ok);
    DestroyGameObjectHierarchy(idle->GetGameObject());
    EXPECT_EQ(dry->setVolume(1.0f), SoundKit::Result::InvalidHandle);
}

// Every setting gets a value other than its default, so each check shows that this value travelled
// from the stored settings through the record into the channel. No update is needed, since Play
// pushes the record itself.
TEST_F(AudioSourceKitTest, AssignPropsPushesTheRecordIntoTheChannel)
{
    NewListener();
    AudioSource* source = SpatialSource(4.0f);
    AudioSourceStoredValues& s = source->GetStoredValues();
    s.priority = 64;
    s.mute = true;
    s.pan2D = 0.5f;
    // The spread curve holds a fraction of the full circle: 0.5 * 360 gives the 180 degrees
    // checked below.
    s.spreadCustomCurve.m_Curve[0].value = 0.5f;
    s.spreadCustomCurve.InvalidateCaches();
    // The mix becomes a room level in hundredths of a decibel: 2000 * log10(0.5) is about -602.06,
    // cut to -602.
    s.reverbZoneMixCustomCurve.m_Curve[0].value = 0.5f;
    s.reverbZoneMixCustomCurve.InvalidateCaches();
    source->SetAudioClip(LevelClip());
    source->Play();
    const SoundChannel& channel = source->GetChannel();
    ASSERT_TRUE(channel.IsValid());
    EXPECT_FLOAT_EQ(source->GetCache().distance, 4.0f);
    // Logarithmic rolloff with the default minimum distance of 1 and a scale of 1 gives 1 / 4 =
    // 0.25.
    EXPECT_FLOAT_EQ(channel->m_DistanceAttenuation, 0.25f) << "a 3D source at 4 m, logarithmic";
    EXPECT_EQ(channel->GetBuffer().panlevel, 1.0f);
    EXPECT_EQ(channel->GetBuffer().spread, 180.0f);
    EXPECT_EQ(channel->GetBuffer().pan, 0.5f);
    EXPECT_EQ(channel->GetBuffer().reverbproperties.Room, -602);
    EXPECT_EQ(channel->GetBuffer().priority, 64);
    EXPECT_TRUE(channel->GetBuffer().mute);
    EXPECT_EQ(channel->GetBuffer().minDist, 1.0f);
    EXPECT_EQ(channel->GetBuffer().maxDist, 500.0f);
    EXPECT_EQ(channel->GetBuffer().pos.x, 4.0f);

    // A 2D source: the attenuation does not reach the channel, and the doppler pitch is 1.
    s.panLevelCustomCurve.m_Curve[0].value = 0.0f;
    s.panLevelCustomCurve.InvalidateCaches();
    source->Update();
    EXPECT_EQ(channel->m_DistanceAttenuation, 1.0f);
    EXPECT_EQ(channel->m_DopplerPitch, 1.0f);
}

// The curves are looked up at distance / MaxDistance, so a maximum of 0 would divide by zero. That
// case takes the first key instead, and it also leaves the custom rolloff at full level.
TEST_F(AudioSourceKitTest, MaxDistanceZeroTakesEveryCurvesFirstKeyAndGivesNoAttenuation)
{
    NewListener();
    AudioSource* source = SpatialSource(30.0f, 2);
    AudioSourceStoredValues& s = source->GetStoredValues();
    s.minDistance = 0.0f;
    s.maxDistance = 0.0f;
    // Two keys each: a lookup at distance / MaxDistance would read the second.
    for (AnimationCurve* curve : {&s.panLevelCustomCurve, &s.spreadCustomCurve, &s.reverbZoneMixCustomCurve})
    {
        curve->m_Curve.clear();
        curve->m_Curve.push_back(Keyframe(0.0f, 0.75f));
        curve->m_Curve.push_back(Keyframe(1.0f, 0.25f));
        curve->InvalidateCaches();
    }
    source->RefreshCache();
    const AudioSourceCache& cache = source->GetCache();
    EXPECT_EQ(cache.attenuation, 1.0f);
    EXPECT_EQ(cache.spatialBlendLevel, 0.75f);
    // The first key, 0.75, as a fraction of the circle is 270 degrees. The second key would have
    // given 90.
    EXPECT_EQ(cache.spread, 0.75f * 360.0f);
    EXPECT_EQ(cache.reverbZoneMix, 0.75f);
    // With a MaxDistance the same curves are read at the fraction.
    s.maxDistance = 60.0f;
    source->RefreshCache();
    EXPECT_FLOAT_EQ(source->GetCache().spatialBlendLevel, 0.5f);
}

TEST_F(AudioSourceKitTest, WithoutAListenerTheDistanceIsZeroAndTheDopplerPitchOne)
{
    MovingBodies bodies;
    bodies.velocity = Vector3f(20, 0, 0);
    SetIPhysics(&bodies);
    AudioSource* source = SpatialSource(50.0f);
    // Refreshed twice, because a refresh right after a reset gives a pitch of 1 in any case. The
    // second one shows that the missing listener alone keeps it at 1 although the body moves.
    source->RefreshCache();
    source->RefreshCache();
    const AudioSourceCache& cache = source->GetCache();
    EXPECT_EQ(cache.distance, 0.0f);
    // With no listener, the relative position is a unit vector along z, not a zero vector, so it
    // still has a direction.
    EXPECT_EQ(cache.relativePosition.z, 1.0f);
    EXPECT_EQ(cache.relativeVelocity.x, 0.0f);
    EXPECT_EQ(cache.dopplerPitch, 1.0f);
    EXPECT_EQ(cache.attenuation, 1.0f) << "distance 0 is inside MinDistance";
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(cache.listenerMatrix[i], cache.sourceMatrix[i]) << i;
    // Element 12 is the x translation of a matrix stored column by column, so the source's own
    // place is kept in the matrix although its distance counts as 0.
    EXPECT_EQ(cache.sourceMatrix[12], 50.0f);
    SetIPhysics(savedPhysics);
}

// A source passing a still listener at 20 m/s along x, 10 m to the side, checked every 10 m of its
// path against the same formula in double precision.
TEST_F(AudioSourceKitTest, ASourcePassingAt20MetresASecondFollowsTheDopplerModel)
{
    MovingBodies bodies;
    bodies.velocity = Vector3f(20, 0, 0);
    SetIPhysics(&bodies);
    NewListener();
    AudioSource* source = SpatialSource(-100.0f);
    source->GetStoredValues().dopplerLevel = 1.0f;
    audio->GetSettings().dopplerFactor = 1.0f;
    // The activation's awake refreshed the record once already, so the doppler level is in place.
    double previous = 2.0;
    for (int step = 0; step <= 20; ++step)
    {
        const double x = -100.0 + 10.0 * step;
        TransformOf(*source).SetPosition(Vector3f(float(x), 10.0f, 0.0f));
        source->RefreshCache();
        // The path lies at y = 10, so the squared distance is x * x + 10 * 10.
        const double length = std::sqrt(x * x + 100.0);
        // The part of the velocity that points from the listener to the source: about -19.9 at x =
        // -100 while it approaches, 0 when it is level with the listener, and about 19.9 at x =
        // 100 while it leaves.
        const double along = (x * 20.0) / length;
        // The lower bound keeps the pitch above zero for a source that leaves faster than 340.
        // This pass stays between about 1.0585 and 0.9415 and never comes near it.
        const double model = std::max((340.0 - along) / 340.0, 0.000001);
        EXPECT_NEAR(source->GetCache().dopplerPitch, model, 1e-6) << x;
        EXPECT_LT(source->GetCache().dopplerPitch, previous) << "the pitch falls as the source passes: " << x;
        previous = source->GetCache().dopplerPitch;
    }
    EXPECT_GT(source->GetCache().dopplerPitch, 0.0f);
    EXPECT_LT(source->GetCache().dopplerPitch, 1.0f) << "moving away sounds lower";

    // Half 3D: the pitch is blended with 1; a doppler level of 0 is no shift at all.
    AudioSourceStoredValues& s = source->GetStoredValues();
    s.panLevelCustomCurve.m_Curve[0].value = 0.5f;
    s.panLevelCustomCurve.InvalidateCaches();
    source->RefreshCache();
    // The source still stands at the last place of the loop above, x = 100, so the shifted pitch
    // is about 0.9415 and the half blend about 0.9707.
    const double x = 100.0;
    const double shifted = (340.0 - x * 20.0 / std::sqrt(x * x + 100.0)) / 340.0;
    EXPECT_NEAR(source->GetCache().dopplerPitch, 0.5 + 0.5 * shifted, 1e-6);
    s.dopplerLevel = 0.0f;
    // Two refreshes are needed, because a refresh works with the doppler level that the record got
    // from the one before. The first stores the 0 and the second uses it.
    source->RefreshCache();
    source->RefreshCache();
    EXPECT_EQ(source->GetCache().dopplerPitch, 1.0f);

    // Reset clears the record: the first refresh after it is unshifted again.
    source->Reset();
    // Reset has put the pan-level curve back to its default as well. It must be made 3D again, or
    // the pitch would be 1 for being 2D and the second refresh would show no shift.
    source->GetStoredValues().panLevelCustomCurve.m_Curve[0].value = 1.0f;
    source->GetStoredValues().panLevelCustomCurve.InvalidateCaches();
    source->RefreshCache();
    EXPECT_EQ(source->GetCache().dopplerPitch, 1.0f);
    source->RefreshCache();
    EXPECT_LT(source->GetCache().dopplerPitch, 1.0f);
    SetIPhysics(savedPhysics);
}

// Walks through the ways a configured spatializer can fail: the name is not registered, then it is
// registered but no unit can be made for it. The sound itself must not suffer, so the last part
// also checks that the channel is there.
TEST_F(AudioSourceKitTest, AConfiguredSpatializerThatCannotBeMadeWarns)
{
    audio->GetSettings().spatializerPlugin = "Room";
    AudioSource* source = NewSource("spatial", Vector3f(0, 0, 0), false, LevelClip());
    source->GetStoredValues().spatialize = true;
    {
        LogCapture capture;
        source->Play();
        EXPECT_GE(capture.Count(kSpatializerMissingWarning), 1u);
    }
    // Registers just a name and a kind. The source now finds its spatializer among the definitions
    // and gets one step further, to the attempt to make the unit.
    auto definition = std::make_unique<AudioEffectDefinition>();
    definition->name = "Room";
    definition->kind = kAudioEffectKindSpatializer;
    audio->GetRegisteredEffectDefinitions().push_back(std::move(definition));
    {
        LogCapture capture;
        source->Play();
        EXPECT_GE(capture.Count(kSpatializerCreateWarning), 1u) << "no plug-in host makes its DSP";
        EXPECT_EQ(source->GetSpatializerDSP(), nullptr);
    }
    // Ambisonic clips on a spatialized source warn and still play.
    AudioClip::StoredSettings settings = source->GetAudioClip()->GetStoredSettings();
    settings.ambisonic = true;
    source->GetAudioClip()->SetStoredSettings(settings);
    LogCapture capture;
    source->Play();
    EXPECT_EQ(capture.Count(kAmbisonicSpatializedWarning), 1u);
    EXPECT_EQ(capture.Count(kAmbisonicDecoderWarning), 1u);
    EXPECT_TRUE(source->GetChannel().IsValid());
    // The source makes its ambisonic record even though no decoder unit could be made for it.
    ASSERT_NE(source->GetAmbisonicData(), nullptr);
    EXPECT_EQ(source->GetAmbisonicData()->volume, 1.0f);
}

// A spatializer the test's plug-in host makes: a pass-through unit with the flags and callback asked.
uint32_t g_SpatializerFlags = 0;
// This flag and the one before it are globals because the factory is a plain function pointer with
// no room for data of the test's own. They are read when the unit is made, so set them before
// Play.
bool g_SpatializerCallback = false;

// Ignores the distances it is given. 0.5 differs from the 0.25 that the source's own rolloff gives
// at 4 units, so the result tells which of the two was used.
int32_t HalfAttenuation(void*, float, float, float* out)
{
    *out = 0.5f;
    return 0;
}

// Copies length * inChannels floats, which holds as long as the unit puts out as many channels as
// it takes in.
SoundKit::Result PassThrough(SoundKit::DSPState*, float* in, float* out, unsigned int length, int inChannels,
                             int)
{
    std::copy(in, in + length * unsigned(inChannels), out);
    return SoundKit::Result::Ok;
}

// Stands in for the plug-in host. On failure it returns false before any record is made; on
// success the unit and its record are handed over through made, and this function keeps neither.
bool MakeSpatializer(const AudioEffectDefinition&, AudioPluginDSP& made)
{
    SoundKit::DSPDescription description;
    std::snprintf(description.name, sizeof(description.name), "spatializer");
    description.read = &PassThrough;
    if (GetAudioManager().GetSoundKitSystem()->createDSP(&description, &made.dsp) != SoundKit::Result::Ok)
        return false;
    made.flags = g_SpatializerFlags;
    made.spatializerData = new AudioSpatializerData();
    if (g_SpatializerCallback)
        made.spatializerData->distanceAttenuationCallback = &HalfAttenuation;
    return true;
}

// The same rolloff of 0.25, at 4 units with a minimum of 1, has to be applied in exactly one
// place. Where that is depends on the unit's flags, its callback and the source's post-effects
// setting.
TEST_F(AudioSourceKitTest, ASpatializerTakesTheAttenuationAsVolumeInputMixOrAudibility)
{
    auto definition = std::make_unique<AudioEffectDefinition>();
    definition->name = "Room";
    definition->kind = kAudioEffectKindSpatializer;
    audio->GetRegisteredEffectDefinitions().push_back(std::move(definition));
    audio->GetSettings().spatializerPlugin = "Room";
    SetAudioPluginDSPFactory(&MakeSpatializer);
    NewListener();
    struct Case
    {
        const char* what;
        uint32_t flags;
        bool postEffects;
        bool callback;
        float volume;     // sent to the channel
        float inputMix;   // the spatializer's input
        float audibility; // the dry group's
    };
    // The plain case puts 0.25 into the channel volume. After the effects, the volume must stay at
    // 1 and the input of the spatializer is turned down instead. A unit that attenuates by itself
    // gets full level on both. In these last two the channel no longer shows how quiet the sound
    // is, so the dry group's audibility factor carries 0.25. With a callback, its 0.5 replaces the
    // rolloff in the volume.
    const Case cases[] = {
        {"plain", 0, false, false, 0.25f, 1.0f, 1.0f},
        {"after the effects", 0, true, false, 1.0f, 0.25f, 0.25f},
        {"attenuating itself", kSpatializerFlagAppliesDistanceAttenuation, false, false, 1.0f, 1.0f, 0.25f},
        {"its own rolloff", 0, false, true, 0.5f, 1.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Set before the source plays, since MakeSpatializer reads them while Play makes the unit.
        g_SpatializerFlags = c.flags;
        g_SpatializerCallback = c.callback;
        AudioSource* source = SpatialSource(4.0f);
        source->GetStoredValues().spatialize = true;
        source->GetStoredValues().spatializePostEffects = c.postEffects;
        source->SetAudioClip(LevelClip());
        source->Play();
        ASSERT_NE(source->GetSpatializerDSP(), nullptr);
        // The first refresh sees the record's blend of 0; from the second on it is the source's.
        source->Update();
        const SoundChannel& channel = source->GetChannel();
        ASSERT_TRUE(channel.IsValid());
        EXPECT_EQ(channel->m_DistanceAttenuation, 1.0f) << "the spatializer attenuates, not the channel";
        EXPECT_FLOAT_EQ(channel->m_OwnerVolume, c.volume);
        // A pan level of 0 and the lowest room level keep the kit from adding its own 3D panning
        // and reverb to what the spatializer does.
        EXPECT_EQ(channel->GetBuffer().panlevel, 0.0f);
        EXPECT_EQ(channel->GetBuffer().reverbproperties.Room, -10000);
        SoundKit::DSPConnection* connection = nullptr;
        // Starts outside the valid range, so a missing input connection fails the check instead of
        // passing for a mix of 0 or 1.
        float mix = -1.0f;
        if (source->GetSpatializerDSP()->getInput(0, nullptr, &connection) == SoundKit::Result::Ok &&
            connection != nullptr)
            connection->getMix(&mix);
        EXPECT_FLOAT_EQ(mix, c.inputMix);
        float audibility = -1.0f;
        source->GetDryGroup()->getAudibilityFactor(&audibility);
        EXPECT_FLOAT_EQ(audibility, c.audibility);
        // Switching the source off releases its unit, so the next round starts with a factory call
        // of its own and no second spatializer is left running.
        source->SetEnabled(false);
        EXPECT_EQ(source->GetSpatializerDSP(), nullptr) << "released with the source's groups";
    }
    // The factory is global; left in place it would make units for later tests that expect the
    // plug-in host to do so.
    SetAudioPluginDSPFactory(nullptr);
}

// Without a test DSP maker the plug-in host makes the configured spatializer: the record the source
// fills every update is the one the plug-in's unit made and was given, and it goes with the unit
// (the source frees nothing the mixer could still read), whether spatialization is switched off,
// the source is disabled or the kit closes under a playing source.
TEST_F(AudioSourceKitTest, TheHostsSpatializerGetsTheSourcesParametersInItsOwnRecord)
{
    testplugin::Reset();
    ASSERT_TRUE(testplugin::RegisterLibrary());
    size_t count = 0;
    // The library has to be registered before this call, since the enumeration is what makes its
    // effects known by name to the settings below.
    ASSERT_NE(EnumeratePluginEffects(count), nullptr);
    audio->GetSettings().spatializerPlugin = "Test Spatial";
    NewListener();
    AudioSource* source = SpatialSource(4.0f);
    AudioSourceStoredValues& s = source->GetStoredValues();
    s.spatialize = true;
    // Neither distance is a default, so finding 2 and 30 in the plug-in's record proves that the
    // source wrote them there.
    s.minDistance = 2.0f;
    s.maxDistance = 30.0f;
    source->SetAudioClip(LevelClip());
    {
        LogCapture capture;
        source->Play();
        EXPECT_EQ(capture.Count(kSpatializerCreateWarning), 0u);
    }
    SoundKit::DSP* dsp = source->GetSpatializerDSP();
    ASSERT_NE(dsp, nullptr);
    // The unit's user data is the plug-in's effect state, which leads on to both the test
    // plug-in's instance and the spatializer record.
    void* user = nullptr;
    ASSERT_EQ(dsp->getUserData(&user), SoundKit::Result::Ok);
    auto* state = static_cast<AudioPluginEffectState*>(user);
    ASSERT_NE(state, nullptr);
    const testplugin::TestPluginInstance* instance = testplugin::InstanceOf(state);
    ASSERT_NE(instance, nullptr);
    ASSERT_NE(state->spatializerData, nullptr);
    EXPECT_EQ(instance->createSpatializerData, state->spatializerData) << "made before the plug-in's create";
    // Compared as plain addresses, because the source and the plug-in see the same memory through
    // two different types.
    EXPECT_EQ(static_cast<const void*>(source->GetSpatializerData()), state->spatializerData);
    // Updated twice, because the first refresh after the start can still work with values the
    // record held before, such as the pan level from the awake.
    source->Update();
    source->Update();
    const auto* record = static_cast<const AudioPluginSpatializerData*>(state->spatializerData);
    EXPECT_EQ(record->minDistance, 2.0f);
    EXPECT_EQ(record->maxDistance, 30.0f);
    EXPECT_FLOAT_EQ(record->spatialBlend, source->GetCache().spatialBlendLevel);
    EXPECT_FLOAT_EQ(record->spread, source->GetCache().spread);
    // The source's place, 4 units along x, is in the record's source matrix.
    EXPECT_FLOAT_EQ(record->sourceMatrix[12], 4.0f);
    EXPECT_EQ(testplugin::LiveInstances(), 1);

    source->SetSpatialize(false);
    EXPECT_EQ(source->GetSpatializerDSP(), nullptr);
    EXPECT_EQ(source->GetSpatializerData(), nullptr);
    EXPECT_EQ(testplugin::LiveInstances(), 0) << "the unit went, and its record with it";

    // Switching spatialization on again makes a new unit straight away, without another Play.
    source->SetSpatialize(true);
    ASSERT_NE(source->GetSpatializerDSP(), nullptr);
    EXPECT_EQ(testplugin::LiveInstances(), 1);
    source->SetEnabled(false);
    EXPECT_EQ(source->GetSpatializerDSP(), nullptr);
    EXPECT_EQ(testplugin::LiveInstances(), 0);

    source->SetEnabled(true);
    source->Play();
    ASSERT_NE(source->GetSpatializerDSP(), nullptr);
    audio->CloseSoundKit();
    EXPECT_EQ(source->GetSpatializerDSP(), nullptr) << "the kit's close takes the source's unit";
    EXPECT_EQ(testplugin::LiveInstances(), 0);
    // Unregistered after the last instance is gone; a unit that outlived the library would have
    // its callbacks in code that is no longer registered.
    EXPECT_TRUE(testplugin::UnregisterLibrary());
    audio->GetRegisteredEffectDefinitions().clear();
    // The kit is started again so that TearDown finds the fixture as SetUp left it, with a running
    // kit to destroy the objects under.
    ASSERT_TRUE(audio->InitSoundKit(SoundKit::OutputType::NoSound));
}

// Closing the kit takes a playing source's kit objects with it (the source would otherwise hold
// groups of a released kit); the next play after the kit starts again makes new ones.
TEST_F(AudioSourceKitTest, ASourceOutlivesTheKitAndPlaysAgainOnTheNextOne)
{
    AudioSource* source = NewSource("survivor", Vector3f(0, 0, 0), false, LevelClip());
    source->Play();
    audio->Update();
    // A copy of the handle shows that the channel itself has ended, and not merely that the source
    // dropped its own handle.
    SoundChannel held = source->GetChannel();
    ASSERT_TRUE(held.IsValid());
    ASSERT_NE(source->GetDryGroup(), nullptr);
    audio->CloseSoundKit();
    EXPECT_EQ(source->GetDryGroup(), nullptr);
    EXPECT_EQ(source->GetWetGroup(), nullptr);
    EXPECT_FALSE(held.IsValid());
    EXPECT_FALSE(source->IsSourcePlaying());
    source->Update(); // nothing of the old kit is touched
    ASSERT_TRUE(audio->InitSoundKit(SoundKit::OutputType::NoSound));
    source->Play();
    EXPECT_TRUE(source->GetChannel().IsValid());
    EXPECT_NE(source->GetDryGroup(), nullptr);
    // The new groups must hang under the group of the new kit; a parent remembered from the closed
    // one would be a released handle.
    EXPECT_EQ(ParentOf(source->GetWetGroup()), audio->GetChannelGroup_FX_UseVolume());
}

// A manager whose kit is not running: play-on-awake plays on the silent output at once, since no
// update would run a deferred play.
TEST_F(AudioSourceKitTest, WithoutARunningKitPlayOnAwakeGoesToTheSilentOutput)
{
    // Closed before the source is made, because the awake inside NewSource decides where the sound
    // goes. TearDown closes the kit a second time, so CloseSoundKit has to accept a kit that is
    // already closed.
    audio->CloseSoundKit();
    AudioSource* source = NewSource("quiet", Vector3f(0, 0, 0), true, LevelClip());
    EXPECT_FALSE(source->IsDeferredPlay());
    EXPECT_FALSE(source->GetChannel().IsValid());
    EXPECT_TRUE(source->IsSourcePlaying());
    SilentAudioSound sound;
    // Sounds on the silent output are kept by the source's instance id, since there is no channel
    // to ask.
    EXPECT_TRUE(FindSilentAudioSound(source->GetInstanceID(), sound));
    source->Stop();
    EXPECT_FALSE(source->IsSourcePlaying());
    EXPECT_FALSE(FindSilentAudioSound(source->GetInstanceID(), sound));
}

TEST_F(AudioSourceKitTest, AudioDisabledPlaysNothing)
{
    AudioSource* source = NewSource("quiet", Vector3f(0, 0, 0), false, LevelClip());
    audio->GetSettings().disableAudio = true;
    source->Play();
    EXPECT_FALSE(source->GetChannel().IsValid());
    EXPECT_FALSE(source->IsSourcePlaying());
    // Disabled audio is not the same as a kit that is not running: the source must not fall back
    // to the silent output either.
    EXPECT_TRUE(GetSilentAudioSounds().empty());
    audio->GetSettings().disableAudio = false;
}

// An ambisonic clip on a source takes the configured decoder from the plug-in host: the channel's
// plug-in unit is made with the source's decoder record as its data, the record's parameters are
// read from the unit, and the unit goes with the source. Without a registered decoder the source
// warns and plays on.
TEST_F(AudioSourceKitTest, AnAmbisonicClipGetsTheHostsDecoderWithTheSourcesRecord)
{
    testplugin::Reset();
    ASSERT_TRUE(testplugin::RegisterLibrary());
    size_t count = 0;
    ASSERT_NE(EnumeratePluginEffects(count), nullptr);
    AudioClip* clip = LevelClip();
    AudioClip::StoredSettings settings = clip->GetStoredSettings();
    settings.ambisonic = true;
    clip->SetStoredSettings(settings);
    ASSERT_TRUE(clip->IsAmbisonic());

    {
        LogCapture capture;
        // The name is found among the definitions but belongs to a spatializer, so the choice of a
        // decoder has to look at the kind as well as the name.
        audio->GetSettings().ambisonicDecoderPlugin = "Test Spatial"; // registered, but no decoder
        AudioSource* plain = NewSource("no decoder", Vector3f(0, 0, 0), false, clip);
        plain->Play();
        audio->Update();
        ASSERT_NE(plain->GetChannel().GetInstance(), nullptr);
        EXPECT_EQ(plain->GetChannel().GetInstance()->GetPluginDSP(), nullptr);
        EXPECT_EQ(capture.Count("an ambisonic decoder could not be created"), 1u);
        DestroyGameObjectHierarchy(plain->GetGameObject());
    }

    audio->GetSettings().ambisonicDecoderPlugin = "Test Gain";
    AudioSource* source = NewSource("ambisonic", Vector3f(0, 0, 0), false, clip);
    source->Play();
    audio->Update();
    SoundChannelInstance* channel = source->GetChannel().GetInstance();
    ASSERT_NE(channel, nullptr);
    SoundKit::DSP* dsp = channel->GetPluginDSP();
    ASSERT_NE(dsp, nullptr);
    void* data = nullptr;
    ASSERT_EQ(dsp->getUserData(&data), SoundKit::Result::Ok);
    auto* state = static_cast<AudioPluginEffectState*>(data);
    ASSERT_NE(state, nullptr);
    // The unit works on the source's own record through this pointer, so the record has to live as
    // long as the unit. Destroying the source must therefore take the unit away, which the
    // instance count at the end shows.
    EXPECT_EQ(state->internalData, source->GetAmbisonicData());
    ASSERT_NE(source->GetAmbisonicData(), nullptr);
    EXPECT_EQ(source->GetAmbisonicData()->parameters, std::vector<float>{1.0f}) << "read from the decoder";
    EXPECT_EQ(testplugin::LiveInstances(), 1);
    DestroyGameObjectHierarchy(source->GetGameObject());
    EXPECT_EQ(testplugin::LiveInstances(), 0);
    // Unregistered and the definitions cleared once no instance is left, so no name of this
    // library stays behind in the manager.
    testplugin::UnregisterLibrary();
    audio->GetRegisteredEffectDefinitions().clear();
}

TEST_F(AudioSourceKitTest, ExtensionPropertiesReadZeroOutOfRangeAndClearMovesTheLastEntryDown)
{
    AudioSource* source = NewSource("ext");
    source->GetExtensionProperties() = {{1, 10, 0.5f}, {2, 20, 1.5f}, {1, 30, 2.5f}, {3, 40, 3.5f}};
    // The three reads cover an index below the range, one just past the four entries and one far
    // past them. Each gives 0 instead of touching memory outside the list.
    EXPECT_EQ(source->ReadExtensionName(-1), 0);
    EXPECT_EQ(source->ReadExtensionPropertyName(4), 0);
    EXPECT_EQ(source->ReadExtensionPropertyValue(7), 0.0f);
    EXPECT_EQ(source->ReadExtensionPropertyValue(1), 1.5f);
    // Clearing does not keep the order. Walking from the end is what makes it right: an entry
    // moved down into a gap has already been looked at, so none is skipped.
    source->ClearExtensionProperties(1);
    ASSERT_EQ(source->GetExtensionProperties().size(), 2u);
    // From the last entry down: index 2 (name 1) takes entry 3, then index 0 takes entry 2 (now 3).
    EXPECT_EQ(source->ReadExtensionPropertyName(0), 40);
    EXPECT_EQ(source->ReadExtensionPropertyName(1), 20);
}

// ---- the derived values as pure functions ----

TEST(AudioSourceSpatial, RolloffsFollowTheirModes)
{
    AnimationCurve custom;
    custom.m_Curve.push_back(Keyframe(0.0f, 1.0f));
    custom.m_Curve.push_back(Keyframe(1.0f, 0.0f));
    custom.InvalidateCaches();
    struct Case
    {
        const char* what;
        int32_t mode;
        float distance;
        float minDistance;
        float maxDistance;
        float scale;
        float expected;
    };
    // The logarithmic mode gives min / (min + scale * (distance - min)): at 4 with a scale of 2
    // this is 1 / (1 + 2 * 3) = 1/7. The linear mode gives (max - distance) / (max - min): at 6 it
    // is 5 / 10 = 0.5, it stays at 0 beyond the maximum, and an empty range gives 1. The custom
    // curve is read at 250 / 500. An unknown mode does not attenuate, and an infinite distance
    // must give 0 and not NaN.
    const Case cases[] = {
        {"log inside MinDistance", 0, 0.5f, 1.0f, 500.0f, 1.0f, 1.0f},
        {"log at 4", 0, 4.0f, 1.0f, 500.0f, 1.0f, 0.25f},
        {"log at 4, scale 2", 0, 4.0f, 1.0f, 500.0f, 2.0f, 1.0f / 7.0f},
        {"log at 0, MinDistance 0", 0, 0.0f, 0.0f, 500.0f, 1.0f, 0.0f},
        {"linear at 6", 1, 6.0f, 1.0f, 11.0f, 1.0f, 0.5f},
        {"linear at 20", 1, 20.0f, 1.0f, 11.0f, 1.0f, 0.0f},
        {"linear with no range", 1, 20.0f, 5.0f, 5.0f, 1.0f, 1.0f},
        {"custom halfway", 2, 250.0f, 1.0f, 500.0f, 1.0f, 0.5f},
        {"custom, MaxDistance 0", 2, 250.0f, 0.0f, 0.0f, 1.0f, 1.0f},
        {"unknown mode", 7, 250.0f, 1.0f, 500.0f, 1.0f, 1.0f},
        {"log at infinity", 0, std::numeric_limits<float>::infinity(), 1.0f, 500.0f, 1.0f, 0.0f},
    };
    // Compared with a tolerance, since values such as 1/7 have no exact float form.
    for (const Case& c : cases)
        EXPECT_NEAR(audiosource::Rolloff(c.mode, c.distance, c.minDistance, c.maxDistance, c.scale, custom),
                    c.expected, 1e-6)
            << c.what;
}

TEST(AudioSourceSpatial, ReverbZoneMixGivesItsRoomLevel)
{
    struct Case
    {
        float mix;
        int32_t room;
    };
    // Above 1 the level rises in a straight line, between 0 and 1 it follows the logarithm, and
    // from 0 down it stays at the bottom. The two ends meet at mix 1, where both formulas give 0.
    const Case cases[] = {{1.1f, 1000}, {0.5f, -602}, {0.0f, -10000}, {1.0f, 0}, {-1.0f, -10000}};
    for (const Case& c : cases)
    {
        // Computed in double because the result is cut and not rounded. The float 1.1 lies
        // slightly above 1.1, so the product is just over 1000 and becomes 1000; a product just
        // under it would become 999.
        const double model = c.mix > 1.0   ? (c.mix - 1.0) * 10000.0
                             : c.mix > 0.0 ? 2000.0 * std::log10(c.mix)
                                           : -10000;
        EXPECT_EQ(audiosource::ReverbRoomLevel(c.mix), c.room) << c.mix;
        EXPECT_EQ(c.room, int32_t(model)) << "the table agrees with the formula: " << c.mix;
    }
}

// The source works out the attenuation itself and sends it as a volume, so the kit's own rolloff
// must add nothing at any distance, or the sound would be attenuated twice. The callback does not
// need a channel to answer.
TEST(AudioSourceSpatial, TheKitsRolloffAnswersOneEverywhere)
{
    for (float distance : {0.0f, 1.0f, 1000.0f, std::numeric_limits<float>::infinity()})
        EXPECT_EQ(AudioSourceRolloffCallback(nullptr, distance), 1.0f) << distance;
}
} // namespace
} // namespace enginetests

namespace enginetests
{
namespace
{
// A reload wakes every source as made from code: a disabled one refreshes its record from where it
// stands now, an enabled one keeps its registration (it still plays after the reload).
TEST_F(AudioSourceKitTest, AReloadWakesEverySourceWithoutRegisteringItTwice)
{
    AudioSource* off = NewSource("off", Vector3f(1, 0, 0));
    AudioSource* on = NewSource("on", Vector3f(2, 0, 0));
    off->SetEnabled(false);
    // Brings the record to the place the source has now, so the stale value checked below is known
    // to be x = 1.
    off->RefreshCache();
    TransformOf(*off).SetPosition(Vector3f(5, 6, 7));
    // Moving the transform does not touch the record of a disabled source by itself, so the new
    // position seen after the reload must come from the reload.
    EXPECT_EQ(off->GetCache().position.x, 1.0f);
    audio->Reload();
    EXPECT_EQ(off->GetCache().position.x, 5.0f);
    EXPECT_EQ(off->GetCache().position.y, 6.0f);
    EXPECT_EQ(off->GetCache().position.z, 7.0f);
    on->SetAudioClip(LevelClip());
    on->Play();
    EXPECT_TRUE(on->IsPlaying());
    // Two frames of 0.125 s, well inside the clip's one second, so the sound cannot have ended by
    // itself.
    Advance(0.25);
    EXPECT_TRUE(on->IsPlaying()) << "one registration: the frame update runs once";
}
} // namespace
} // namespace enginetests
