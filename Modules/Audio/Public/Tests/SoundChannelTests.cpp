// Sound channels over the audio manager's no-sound kit: what a channel answers before its kit
// channel exists, the setters' clamps on a live channel and the same clamps on values buffered
// while the sound loaded, the order-independent result of buffered parameters, the volume and pitch
// pushes, and the two ways a channel ends.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdint>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/SoundChannel.h"
#include "Modules/Audio/Public/SoundManager.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Utilities/BootConfig.h"
#include "Runtime/Utilities/EngineClock.h"
#include "SoundKit/SoundKit.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
using enginetests::EngineTest;

// Drives sound channels through a real audio manager on the no-sound output, so that the tests
// decide when a sound finishes loading and when audio time passes. Loaded makes a sound whose
// channels get a kit channel at once, while Loading puts such a sound back among the loading ones,
// so that calls on its channel stay in the buffer until Arrive runs the manager's update. Mix
// moves the virtual clock and then updates the kit. The tests set values on the channel and
// compare them with what the kit channel reports and what the buffer still holds.
class SoundChannelTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        // The virtual clock goes in before the kit starts and comes out last in TearDown, so the
        // kit lives entirely under it.
        clock.Install();
        audio = NewManagerObject<AudioManager>();
        // A fatal failure in SetUp makes the test framework skip the test body, so no test runs
        // with a null manager.
        ASSERT_TRUE(audio->InitSoundKit(SoundKit::OutputType::NoSound));
        manager = audio->GetSoundManager();
        ASSERT_NE(manager, nullptr);
    }
    void TearDown() override
    {
        // The kit is closed while the engine environment and the virtual clock are still in place.
        audio->CloseSoundKit();
        BootConfigClear(GetBootConfigData());
        EngineTest::TearDown();
        clock.Uninstall();
    }
    // A loaded mono float sound of `frames` frames at 22050 Hz, holding 0.25 everywhere.
    SoundHandle Loaded(int frames)
    {
        SoundKit::CreateSoundExInfo info;
        info.numChannels = 1;
        info.defaultFrequency = 22050;
        info.format = SoundKit::SoundFormat::PcmFloat;
        // The length is in bytes, four for each mono float frame: 1000 frames give 4000.
        info.length = unsigned(frames * 4);
        SoundHandle handle;
        // There is no path because a user sound has no file; its samples come from SetData below.
        // EXPECT is used because ASSERT cannot return from a function that yields a value.
        EXPECT_EQ(manager->CreateSoundInternal(nullptr, SoundKit::kModeOpenUser | SoundKit::kModeCreateSample,
                                               &info, handle, 0, nullptr),
                  SoundKit::Result::Ok);
        std::vector<float> values(size_t(frames), 0.25f);
        EXPECT_TRUE(handle->SetData(values.data(), unsigned(frames), 0));
        return handle;
    }
    // The same sound as a handle that has not finished loading: its load state is put back to
    // "sub-sound opening" and restored by Arrive, which runs the manager's update.
    SoundHandle Loading(int frames)
    {
        SoundHandle handle = Loaded(frames);
        SoundHandle::Instance* instance = handle.GetInstance();
        // State and list are changed together, so the manager sees the instance as one still
        // opening, although its samples are already in place.
        instance->m_LoadState = SoundLoadState::kSubSoundOpening;
        manager->MoveToList(instance, &manager->LoadingList());
        return handle;
    }
    // Updates the manager but not the kit, so what changes across this call is the manager's own
    // work.
    void Arrive() { manager->Update(); }
    void Mix(double seconds)
    {
        // The time has to move first, so that the kit's update finds it already passed.
        clock.Advance(seconds);
        audio->GetSoundKitSystem()->update();
    }

    VirtualClock clock;
    AudioManager* audio = nullptr;
    // Borrowed from the audio manager, which answers null for it once the kit is closed.
    SoundManager* manager = nullptr;
};

TEST_F(SoundChannelTest, BeforeItsKitChannelAChannelIsNotPlayingIsVirtualAndKeepsItsDelays)
{
    SoundHandle sound = Loading(1000);
    SoundChannel channel = sound.CreateChannel(true);
    ASSERT_TRUE(channel.IsValid());
    // Both flags start as the opposite of the expected answer, so a call that leaves its output
    // untouched fails the test.
    bool playing = true;
    bool isVirtual = false;
    EXPECT_EQ(channel->isPlaying(&playing), SoundKit::Result::Ok);
    EXPECT_EQ(channel->isVirtual(&isVirtual), SoundKit::Result::Ok);
    EXPECT_FALSE(playing);
    EXPECT_TRUE(isVirtual);
    unsigned hi = 7;
    unsigned lo = 7;
    EXPECT_EQ(channel->getDelay(SoundKit::DelayType::DspClockStart, &hi, &lo), SoundKit::Result::Ok);
    EXPECT_EQ(hi, 0u);
    EXPECT_EQ(lo, 0u);
    // A delay set now has no kit channel to go to, so the next read must be answered from the
    // buffer.
    EXPECT_EQ(channel->setDelay(SoundKit::DelayType::DspClockEnd, 3, 4096), SoundKit::Result::Ok);
    EXPECT_EQ(channel->getDelay(SoundKit::DelayType::DspClockEnd, &hi, &lo), SoundKit::Result::Ok);
    EXPECT_EQ(hi, 3u);
    EXPECT_EQ(lo, 4096u);
    // The pending bit shows that the delay is still waiting to be sent and was not just remembered
    // for reading.
    EXPECT_TRUE(channel->GetBuffer().IsPending(SoundChannelInstance::kPendingDelayEnd));
}

// One row of values for the setters, with what the kit channel must report afterwards.
struct ClampCase
{
    const char* what;
    float minDist, maxDist, panLevel, spread;
    float sentMin, sentMax, sentPanLevel, sentSpread;
};
// In the second row the maximum 5 lies below the minimum 10, so it is raised to 10 and the minimum
// stays. Pan level is held to 0..1 and spread to 0..360, so 1.5 becomes 1 and 400 becomes 360,
// while the negatives of the third row become 0.
const std::vector<ClampCase> kClampCases = {
    {"min -1, max 5", -1.0f, 5.0f, 0.5f, 90.0f, 0.0f, 5.0f, 0.5f, 90.0f},
    {"min 10, max 5", 10.0f, 5.0f, 1.5f, 400.0f, 10.0f, 10.0f, 1.0f, 360.0f},
    {"negatives", 2.0f, 3.0f, -0.5f, -10.0f, 2.0f, 3.0f, 0.0f, 0.0f},
};

// Both clamp tests go through these same calls, so the live and the buffered path get identical
// input. The results are not looked at here; the kit channel and the log are checked instead.
void SetClampCase(SoundChannel& channel, const ClampCase& c)
{
    channel->set3DMinMaxDistance(c.minDist, c.maxDist);
    channel->set3DPanLevel(c.panLevel);
    channel->set3DSpread(c.spread);
}

// Reads the values back from the kit channel, not from the wrapper, to see what was really sent.
// An ASSERT that fails here leaves only this helper, and the calling test goes on.
void ExpectSent(SoundChannel& channel, const ClampCase& c)
{
    SoundKit::Channel* kit = channel->GetKitChannel();
    ASSERT_NE(kit, nullptr);
    // No row expects -99, so a value that the kit did not fill in cannot pass.
    float minDist = -99.0f;
    float maxDist = -99.0f;
    float panLevel = -99.0f;
    float spread = -99.0f;
    ASSERT_EQ(kit->get3DMinMaxDistance(&minDist, &maxDist), SoundKit::Result::Ok);
    ASSERT_EQ(kit->get3DPanLevel(&panLevel), SoundKit::Result::Ok);
    ASSERT_EQ(kit->get3DSpread(&spread), SoundKit::Result::Ok);
    // Exact comparison works because a value is either passed on as given or replaced by a limit
    // that float holds exactly.
    EXPECT_EQ(minDist, c.sentMin);
    EXPECT_EQ(maxDist, c.sentMax);
    EXPECT_EQ(panLevel, c.sentPanLevel);
    EXPECT_EQ(spread, c.sentSpread);
    // The buffer keeps what was given.
    EXPECT_EQ(channel->GetBuffer().minDist, c.minDist);
    EXPECT_EQ(channel->GetBuffer().maxDist, c.maxDist);
    EXPECT_EQ(channel->GetBuffer().panlevel, c.panLevel);
    EXPECT_EQ(channel->GetBuffer().spread, c.spread);
}

TEST_F(SoundChannelTest, ALiveChannelSendsClampedDistancesPanLevelAndSpread)
{
    SoundHandle sound = Loaded(1000);
    for (const ClampCase& c : kClampCases)
    {
        SCOPED_TRACE(c.what);
        // Each row gets a new channel, so a value left by the row before cannot hide a missing
        // push.
        SoundChannel channel = sound.CreateChannel(true);
        ASSERT_TRUE(channel.IsValid());
        // The capture starts after the channel exists and so counts only messages from the
        // setters.
        LogCapture log;
        SetClampCase(channel, c);
        EXPECT_EQ(log.entries().size(), 0u) << "the kit takes every clamped value";
        ExpectSent(channel, c);
    }
}

TEST_F(SoundChannelTest, ValuesSetWhileTheSoundLoadedAreClampedTheSameWay)
{
    for (const ClampCase& c : kClampCases)
    {
        SCOPED_TRACE(c.what);
        // Each row needs a new sound, because Arrive ends the loading of the one before.
        SoundHandle sound = Loading(1000);
        SoundChannel channel = sound.CreateChannel(true);
        ASSERT_TRUE(channel.IsValid());
        SetClampCase(channel, c);
        // Proves that the setters had nowhere to send to, so the values seen later can only have
        // come through the buffer.
        ASSERT_EQ(channel->GetKitChannel(), nullptr);
        LogCapture log;
        Arrive();
        EXPECT_EQ(log.entries().size(), 0u);
        ExpectSent(channel, c);
        // Sending clears the pending bits but not the values, which ExpectSent has just found
        // unchanged in the buffer.
        EXPECT_FALSE(channel->GetBuffer().IsPending(SoundChannelInstance::kPendingAny));
    }
}

TEST_F(SoundChannelTest, BufferedParametersReachTheKitChannelAndItStartsPaused)
{
    // The sound must be longer than the start position set below, 1234 of 44100 frames.
    SoundHandle sound = Loading(44100);
    SoundChannel channel = sound.CreateChannel(true);
    ASSERT_TRUE(channel.IsValid());
    SoundKit::ChannelGroup* group = audio->GetChannelGroup_FX_UseVolume();
    const SoundKit::Vector pos{1.0f, 2.0f, 3.0f};
    const SoundKit::Vector vel{0.0f, 0.0f, -1.0f};
    SoundKit::ReverbChannelProperties reverb;
    reverb.Room = -500;
    channel->setMute(true);
    channel->SetLoop(true);
    channel->SetPositionPCM(1234);
    channel->setChannelGroup(group);
    channel->setPriority(17);
    channel->setReverbProperties(&reverb);
    channel->setDelay(SoundKit::DelayType::DspClockStart, 0, 4095);
    channel->setPan(-0.5f);
    channel->set3DAttributes(&pos, &vel);
    EXPECT_TRUE(channel->GetBuffer().IsPending(SoundChannelInstance::kPendingAny));
    Arrive();

    SoundKit::Channel* kit = channel->GetKitChannel();
    ASSERT_NE(kit, nullptr);
    // The outputs start with values other than the expected ones, so each check depends on the
    // kit's answer.
    bool mute = false;
    bool paused = false;
    int priority = 0;
    float pan = 0.0f;
    unsigned position = 0;
    SoundKit::Mode mode = 0;
    SoundKit::ChannelGroup* kitGroup = nullptr;
    SoundKit::Vector kitPos;
    SoundKit::Vector kitVel;
    SoundKit::ReverbChannelProperties kitReverb;
    unsigned hi = 9;
    unsigned lo = 9;
    ASSERT_EQ(kit->getMute(&mute), SoundKit::Result::Ok);
    ASSERT_EQ(kit->getPaused(&paused), SoundKit::Result::Ok);
    ASSERT_EQ(kit->getPriority(&priority), SoundKit::Result::Ok);
    ASSERT_EQ(kit->getPan(&pan), SoundKit::Result::Ok);
    ASSERT_EQ(kit->getPosition(&position, SoundKit::TimeUnit::Pcm), SoundKit::Result::Ok);
    ASSERT_EQ(kit->getMode(&mode), SoundKit::Result::Ok);
    ASSERT_EQ(kit->getChannelGroup(&kitGroup), SoundKit::Result::Ok);
    ASSERT_EQ(kit->get3DAttributes(&kitPos, &kitVel), SoundKit::Result::Ok);
    ASSERT_EQ(kit->getReverbProperties(&kitReverb), SoundKit::Result::Ok);
    ASSERT_EQ(kit->getDelay(SoundKit::DelayType::DspClockStart, &hi, &lo), SoundKit::Result::Ok);
    EXPECT_TRUE(mute);
    // The channel was created with its pause flag set, and that has to survive the late start.
    EXPECT_TRUE(paused);
    EXPECT_EQ(priority, 17);
    EXPECT_EQ(pan, -0.5f);
    EXPECT_EQ(position, 1234u);
    // Only the loop bit is tested, since the mode may hold other bits as well.
    EXPECT_NE(mode & SoundKit::kModeLoopNormal, 0u);
    EXPECT_EQ(kitGroup, group);
    // The z parts differ, 3 for the position and -1 for the velocity, so swapped arguments would
    // show.
    EXPECT_EQ(kitPos.z, 3.0f);
    EXPECT_EQ(kitVel.z, -1.0f);
    EXPECT_EQ(kitReverb.Room, -500);
    EXPECT_EQ(hi, 0u);
    EXPECT_EQ(lo, 4095u);
    SoundKit::ReverbChannelProperties read;
    EXPECT_EQ(channel->getReverbProperties(&read), SoundKit::Result::Ok);
    EXPECT_EQ(read.Room, -500);

    // The flag is written directly, so UpdatePauseState must be called to carry it to the kit
    // channel.
    channel->m_Paused = false;
    channel->UpdatePauseState();
    ASSERT_EQ(kit->getPaused(&paused), SoundKit::Result::Ok);
    EXPECT_FALSE(paused);
}

TEST_F(SoundChannelTest, VolumeAndPitchAreTheProductsOfTheirFactors)
{
    SoundHandle sound = Loaded(1000);
    SoundChannel channel = sound.CreateChannel(true);
    ASSERT_NE(channel->GetKitChannel(), nullptr);
    // The base frequency comes from the default frequency the sound was created with.
    EXPECT_EQ(channel->m_BaseFrequency, 22050.0f);
    // The product is 0.5 x 0.5 x 0.25 = 0.0625, which also requires any further factor to be 1
    // here.
    channel->m_DistanceAttenuation = 0.5f;
    channel->m_OwnerVolume = 0.5f;
    channel->m_PlayableVolume = 0.25f;
    channel->UpdateVolume();
    // The frequency is the base times both pitches: 22050 x 2 x 0.75 = 33075.
    channel->m_Pitch = 2.0f;
    channel->m_DopplerPitch = 0.75f;
    channel->UpdatePitch();
    float volume = 0.0f;
    float frequency = 0.0f;
    ASSERT_EQ(channel->GetKitChannel()->getVolume(&volume), SoundKit::Result::Ok);
    ASSERT_EQ(channel->GetKitChannel()->getFrequency(&frequency), SoundKit::Result::Ok);
    EXPECT_FLOAT_EQ(volume, 0.0625f);
    EXPECT_FLOAT_EQ(frequency, 33075.0f);
}

TEST_F(SoundChannelTest, StopEndsAChannelAtOnceWithoutAKitChannelAndAtTheKitsEndWithOne)
{
    SoundHandle loading = Loading(1000);
    SoundChannel early = loading.CreateChannel(false);
    // Both handles refer to one channel, so stopping through either must make both invalid.
    SoundChannel copy = early;
    ASSERT_TRUE(copy.IsValid());
    early->Stop();
    EXPECT_FALSE(early.IsValid());
    EXPECT_FALSE(copy.IsValid());
    // The stopped request must also leave the sound's waiting list, or it would still be there
    // when the sound turns ready.
    EXPECT_EQ(loading.GetInstance()->m_PendingChannels.size(), 0);

    SoundHandle sound = Loaded(1000);
    SoundChannel live = sound.CreateChannel(false);
    ASSERT_NE(live->GetKitChannel(), nullptr);
    live->Stop();
    EXPECT_TRUE(live.IsValid()) << "valid until the kit reports the end";
    // The kit reports the end during its update, and that is when the handle turns invalid.
    audio->GetSoundKitSystem()->update();
    EXPECT_FALSE(live.IsValid());
    EXPECT_EQ(manager->ChannelCount(), 0);
}

TEST_F(SoundChannelTest, ASoundThatPlaysToItsEndEndsItsChannel)
{
    SoundHandle sound = Loaded(512);
    SoundChannel channel = sound.CreateChannel(false);
    ASSERT_NE(channel->GetKitChannel(), nullptr);
    // 512 frames at 22050 Hz last about 23 ms, less than one step of 50 ms. The limit of 200 steps
    // keeps the test from hanging if the end is never reported.
    for (int i = 0; i < 200 && channel.IsValid(); ++i)
        Mix(0.05);
    EXPECT_FALSE(channel.IsValid());
    // Another tag in the kit channel's user data is left alone.
    SoundChannel other = sound.CreateChannel(true);
    SoundKit::Channel* kit = other->GetKitChannel();
    ASSERT_NE(kit, nullptr);
    static SoundUserDataGeneric foreign; // outlives the channel, whose end the kit reports later
    // The record has the hash of a sound instance but a real channel as owner, so the callback can
    // only tell from the hash that it must not end that channel.
    foreign.typeHash = SoundInstanceUserDataHash();
    foreign.owner = other.GetInstance();
    ASSERT_EQ(kit->setUserData(&foreign), SoundKit::Result::Ok);
    EXPECT_EQ(
        SoundChannelInstance::KitChannelCallback(kit, SoundKit::ChannelCallbackType::End, nullptr, nullptr),
        SoundKit::Result::Ok);
    EXPECT_TRUE(other.IsValid());
}

// A console hook that sends the formatted message to standard error, where the death test looks
// for its pattern.
int LogToStandardError(int, const char* format, va_list args)
{
    std::vfprintf(stderr, format, args);
    return 0;
}

TEST_F(SoundChannelTest, UseFromAnotherThreadStopsTheProcessWithTheFunctionsName)
{
    // In this style the child process starts the test afresh instead of continuing from a fork,
    // which suits a process that has threads.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    SoundHandle sound = Loaded(100);
    SoundChannel channel = sound.CreateChannel(true);
    ASSERT_TRUE(channel.IsValid());
    // The block runs in the child, so the hook is not installed in the parent. The thread check
    // sits in operator->, so the message names that function and not setPan. The text is a regular
    // expression, hence the escaped star and brackets.
    EXPECT_DEATH(
        {
            SetConsoleHook(&LogToStandardError); // the death test reads standard error
            std::thread worker([&] { channel->setPan(0.0f); });
            worker.join();
        },
        "Function SoundChannelInstance \\*SoundChannel::operator->\\(\\) const may only be called from main "
        "thread!");
}
} // namespace
