// The sound manager over the audio manager's no-sound kit: sharing and streamed clones, handle
// counting and disposal (never under an open that is still running), deferred plays on sounds
// that are still opening, creation failures, sample access that wraps at the sound's end and keeps
// written samples to their width, and the flush that returns at once when nothing waits.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/SoundChannel.h"
#include "Modules/Audio/Public/SoundManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Utilities/BootConfig.h"
#include "Runtime/Utilities/Crc32.h"
#include "Runtime/Utilities/EngineClock.h"
#include "SoundKit/SoundKit.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"
#include "Tests/TemporaryDirectory.h"

namespace
{
using enginetests::EngineTest;

// Runs the sound manager on small WAV files in a temporary directory and on user sounds that have
// no file. Put16 and Put32 build the file bytes, WriteWav stores them and Resource turns the path
// into a request for the manager. A sound passes from the loading to the loaded and then to the
// dispose list, and the tests follow it through the counts of those lists. Background work moves
// on only as the manager and the kit are updated, which RunUntil does until a condition holds.
// Sample tests write with SetData, read with GetData and compare with values worked out from the
// frame number.
void Put16(std::string& out, uint32_t v)
{
    out.push_back(char(v & 0xff));
    out.push_back(char((v >> 8) & 0xff));
}
// The low half goes first, so the four bytes come out lowest first: 0x12345678 gives 78 56 34 12.
void Put32(std::string& out, uint32_t v)
{
    Put16(out, v & 0xffff);
    Put16(out, v >> 16);
}

// A mono 16-bit WAV file whose sample i is samples[i].
std::string WavBytes(const std::vector<int16_t>& samples, uint32_t rate)
{
    std::string out = "RIFF";
    // Counts what follows the first eight bytes: 100 samples give 36 + 200 = 236.
    Put32(out, uint32_t(36 + samples.size() * 2));
    out += "WAVEfmt ";
    Put32(out, 16);
    Put16(out, 1);
    Put16(out, 1);
    Put32(out, rate);
    // Bytes per second, at two bytes for each mono frame.
    Put32(out, rate * 2);
    Put16(out, 2);
    Put16(out, 16);
    out += "data";
    Put32(out, uint32_t(samples.size() * 2));
    // The cast keeps the bits of negative samples, so -1 is written as FF FF.
    for (int16_t s : samples)
        Put16(out, uint16_t(s));
    return out;
}

// Gives each test its own kit, clock and folder, so list counts start from a fresh manager.
class SoundManagerTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        clock.Install();
        audio = NewManagerObject<AudioManager>();
        // If this fails the test body is skipped, so the tests can use the manager without
        // checking it again.
        ASSERT_TRUE(audio->InitSoundKit(SoundKit::OutputType::NoSound));
        manager = audio->GetSoundManager();
        ASSERT_NE(manager, nullptr);
    }
    void TearDown() override
    {
        // Closing comes first, while the engine, the clock and the files that sounds may still use
        // are all there.
        audio->CloseSoundKit();
        BootConfigClear(GetBootConfigData());
        EngineTest::TearDown();
        clock.Uninstall();
    }
    // A WAV of `frames` samples 0, 1, 2 ... (times `step`) at 44100 Hz; returns its path.
    std::string WriteWav(const char* name, int frames, int step = 1)
    {
        std::vector<int16_t> samples(static_cast<size_t>(frames));
        // Values beyond 16 bits wrap: in a file of 44100 frames the last sample is 44099 - 65536 =
        // -21437. Tests that compare samples therefore keep frames times step below 32768.
        for (int i = 0; i < frames; ++i)
            samples[size_t(i)] = int16_t(i * step);
        return WriteFile(name, WavBytes(samples, 44100));
    }
    std::string WriteFile(const char* name, const std::string& bytes)
    {
        const std::string path = folder.Path() + "/" + name;
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before its path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    static StreamedResource Resource(const std::string& path)
    {
        StreamedResource r;
        r.m_Source = path.c_str();
        return r;
    }
    // Runs frames (manager, then kit) until done() holds, at most a generous number of times.
    bool RunUntil(const std::function<bool()>& done)
    {
        // The condition is tested before each frame, so one that already holds costs no update.
        // The limit turns a condition that never comes into a failed test and not a hang.
        for (int i = 0; i < 20000; ++i)
        {
            if (done())
                return true;
            manager->Update();
            audio->GetSoundKitSystem()->update();
            // The short sleep leaves real time for an open running in the background; the virtual
            // clock is not moved here.
            ThreadSleep(0.001);
        }
        // Looks once more, because the last frame of the loop may have been the one that made it
        // true.
        return done();
    }
    // A user sound of the format holding `frames` mono frames, loaded at once.
    SoundHandle UserSound(SoundKit::SoundFormat format, int frames, uint32_t flags = 0)
    {
        SoundKit::CreateSoundExInfo info;
        info.numChannels = 1;
        info.defaultFrequency = 22050;
        info.format = format;
        // Bytes per mono frame for the format; six 24-bit frames need 6 x 3 = 18 bytes.
        const int bytes = format == SoundKit::SoundFormat::Pcm8    ? 1
                          : format == SoundKit::SoundFormat::Pcm16 ? 2
                          : format == SoundKit::SoundFormat::Pcm24 ? 3
                                                                   : 4;
        info.length = unsigned(frames * bytes);
        SoundHandle handle;
        EXPECT_EQ(manager->CreateSoundInternal(nullptr, SoundKit::kModeOpenUser | SoundKit::kModeCreateSample,
                                               &info, handle, flags, nullptr),
                  SoundKit::Result::Ok);
        return handle;
    }

    VirtualClock clock;
    // A member is destroyed only after TearDown, so the files outlive the kit that reads them.
    TemporaryDirectory folder{"sound-manager"};
    AudioManager* audio = nullptr;
    SoundManager* manager = nullptr;
};

TEST_F(SoundManagerTest, TheAudioManagerOwnsTheManagerWhileTheKitRuns)
{
    // The audio manager exists and its kit runs, but the global lookup goes through the context
    // slot, which is still empty.
    EXPECT_EQ(GetSoundManager(), nullptr) << "no audio manager in its slot";
    SetManagerInContext(kManagerAudioManager, audio);
    EXPECT_EQ(GetSoundManager(), manager);
    // Closed while still in the slot and then taken out. TearDown closes it again, so a second
    // close has to be harmless.
    audio->CloseSoundKit();
    SetManagerInContext(kManagerAudioManager, nullptr);
    EXPECT_EQ(audio->GetSoundManager(), nullptr);
    EXPECT_EQ(GetSoundManager(), nullptr);
}

TEST_F(SoundManagerTest, UserDataCarriesTheReflectedCrcOfItsTypeText)
{
    // The common check value of this CRC: reflected polynomial, all-ones start, final complement.
    EXPECT_EQ(ComputeCrc32("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(SoundInstanceUserDataHash(),
              ComputeCrc32(kSoundInstanceUserDataText, std::strlen(kSoundInstanceUserDataText)));
    // Fixes the length of the text, since any change to it would also change the hash that marks
    // the records.
    EXPECT_EQ(std::strlen(kSoundChannelUserDataText), 87u);
    // The two kinds of record must have different hashes, or a callback could take a sound's
    // record for a channel's.
    EXPECT_NE(SoundInstanceUserDataHash(), SoundChannelUserDataHash());

    SoundHandle handle = manager->GetHandle(Resource(WriteWav("a.wav", 100)), -1, SoundKit::kModeCreateSample,
                                            0, nullptr, false);
    ASSERT_TRUE(handle.IsValid());
    void* data = nullptr;
    ASSERT_EQ(handle.GetInstance()->m_Sound->getUserData(&data), SoundKit::Result::Ok);
    const auto* record = static_cast<const SoundUserDataGeneric*>(data);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->typeHash, SoundInstanceUserDataHash());
    // The owner pointer leads from the kit's sound back to the instance that wraps it.
    EXPECT_EQ(record->owner, handle.GetInstance());
    EXPECT_STREQ(record->typeText, kSoundInstanceUserDataText);
}

TEST_F(SoundManagerTest, EqualResourcesShareOneInstanceAndStreamedOnesNever)
{
    const StreamedResource r = Resource(WriteWav("a.wav", 1000));
    SoundHandle a = manager->GetHandle(r, -1, SoundKit::kModeCreateSample, 0, nullptr, false);
    SoundHandle b = manager->GetHandle(r, -1, SoundKit::kModeCreateSample, 0, nullptr, false);
    ASSERT_TRUE(a.IsValid());
    // The same source, sub-sound, mode and flags lead to one instance, so the file is not loaded
    // twice.
    EXPECT_EQ(a.GetInstance(), b.GetInstance());
    EXPECT_EQ(a->GetLoadState(), SoundLoadState::kLoaded);
    EXPECT_EQ(a->GetLengthPCM(), 1000u);
    EXPECT_EQ(a->GetNumChannels(), 1);
    EXPECT_FLOAT_EQ(a->GetFrequency(), 44100.0f);
    // 1000 frames at 44100 Hz last about 22.68 ms; the tolerance allows for float rounding.
    EXPECT_NEAR(a->GetLengthMS(), 1000.0f * 1000.0f / 44100.0f, 1e-3f);
    // Two handles, yet one sound in the list.
    EXPECT_EQ(manager->LoadedCount(), 1);

    struct Case
    {
        const char* what;
        int subSound;
        SoundKit::Mode mode;
        uint32_t flags;
        bool forceNew;
    };
    // Each case changes one thing from the first request, so a wrong match points to the part that
    // was not compared. The last case changes nothing but the request for a new instance.
    for (const Case& c : {Case{"other mode", -1, SoundKit::kModeCreateSample | SoundKit::kMode3D, 0, false},
                          Case{"other sub-sound", 0, SoundKit::kModeCreateSample, 0, false},
                          Case{"streamed", -1, SoundKit::kModeCreateSample, kSoundFlagStreamed, false},
                          Case{"forced", -1, SoundKit::kModeCreateSample, 0, true}})
    {
        SoundHandle other = manager->GetHandle(r, c.subSound, c.mode, c.flags, nullptr, c.forceNew);
        ASSERT_TRUE(other.IsValid()) << c.what;
        EXPECT_NE(other.GetInstance(), a.GetInstance()) << c.what;
    }
}

TEST_F(SoundManagerTest, TheLastReleaseOfALoadedSoundDisposesItAndTheUpdateFreesIt)
{
    SoundHandle a = manager->GetHandle(Resource(WriteWav("a.wav", 100)), -1, SoundKit::kModeCreateSample, 0,
                                       nullptr, false);
    ASSERT_TRUE(a.IsValid());
    {
        // The inner block makes two more references, one by copying and one by assigning over an
        // empty handle. Both end with the block, and neither may dispose the sound.
        SoundHandle copy = a;
        SoundHandle assigned;
        assigned = a;
        EXPECT_EQ(manager->DisposeCount(), 0);
    }
    EXPECT_EQ(manager->DisposeCount(), 0) << "a still refers to it";
    a.Release();
    EXPECT_FALSE(a.IsValid());
    // The release only moves the sound from one list to the other; freeing it is left to the
    // update.
    EXPECT_EQ(manager->LoadedCount(), 0);
    EXPECT_EQ(manager->DisposeCount(), 1);
    manager->Update();
    EXPECT_EQ(manager->DisposeCount(), 0);
    EXPECT_EQ(manager->GetStatistics().disposeExamined, 1);
    // One sound was looked at and none was left waiting, so it was freed in that same update.
    EXPECT_EQ(manager->GetStatistics().disposeWaiting, 0);
}

TEST_F(SoundManagerTest, ASoundStillOpeningOutlivesItsLastHandleUntilReleasedAfterLoading)
{
    const StreamedResource r = Resource(WriteWav("a.wav", 4000));
    SoundHandle a = manager->GetHandle(r, -1, SoundKit::kModeCreateSample | SoundKit::kModeNonBlocking, 0,
                                       nullptr, false);
    ASSERT_TRUE(a.IsValid());
    // The plain pointer is kept because the handle is about to go; the instance lives on as long
    // as the manager holds it in a list.
    SoundHandle::Instance* instance = a.GetInstance();
    EXPECT_EQ(a->GetLoadState(), SoundLoadState::kOpening);
    EXPECT_EQ(a->GetLengthPCM(), 0u) << "nothing to ask before it loads";
    a.Release();
    // With the open still running the last release must not dispose the sound, so it stays in the
    // loading list.
    EXPECT_EQ(manager->DisposeCount(), 0);
    EXPECT_EQ(manager->LoadingCount(), 1);
    ASSERT_TRUE(RunUntil([&] { return manager->LoadedCount() == 1; }));
    EXPECT_EQ(instance->m_LoadState, SoundLoadState::kLoaded);
    EXPECT_GE(instance->m_UpdateCount, 1);
    // Finishing the load does not dispose it either, though no handle is left: only a release
    // does.
    EXPECT_EQ(manager->DisposeCount(), 0);
    // The next release after loading disposes it.
    SoundHandle again = manager->GetHandle(r, -1, SoundKit::kModeCreateSample | SoundKit::kModeNonBlocking, 0,
                                           nullptr, false);
    // The sound without handles can still be found and shared by an equal request.
    EXPECT_EQ(again.GetInstance(), instance);
    again.Release();
    EXPECT_EQ(manager->DisposeCount(), 1);
    manager->Update();
    EXPECT_EQ(manager->DisposeCount(), 0);
}

TEST_F(SoundManagerTest, APlayRequestOnAnOpeningSoundStartsPausedInTheFrameItTurnsReady)
{
    SoundHandle a =
        manager->GetHandle(Resource(WriteWav("a.wav", 4000)), -1,
                           SoundKit::kModeCreateSample | SoundKit::kModeNonBlocking, 0, nullptr, false);
    ASSERT_TRUE(a.IsValid());
    SoundChannel channel = a.CreateChannel(false);
    ASSERT_TRUE(channel.IsValid());
    EXPECT_EQ(channel->GetKitChannel(), nullptr);
    // The request waits with the sound and already counts as a channel of the manager, before the
    // kit knows of it.
    EXPECT_EQ(a.GetInstance()->m_PendingChannels.size(), 1);
    EXPECT_EQ(manager->ChannelCount(), 1);
    ASSERT_TRUE(RunUntil([&] { return channel->GetKitChannel() != nullptr; }));
    // When the sound turns ready the channel moves from the waiting list to the playing one and
    // must not stay in both.
    EXPECT_EQ(a.GetInstance()->m_PendingChannels.size(), 0);
    EXPECT_EQ(a.GetInstance()->m_Channels.size(), 1);
    EXPECT_EQ(manager->LoadingCount(), 0);
    bool paused = false;
    ASSERT_EQ(channel->GetKitChannel()->getPaused(&paused), SoundKit::Result::Ok);
    EXPECT_FALSE(paused) << "the channel's own pause flag was false";

    // Now that the sound is loaded there is nothing to wait for, and a pause flag of true has to
    // reach the kit channel.
    SoundChannel held = a.CreateChannel(true);
    ASSERT_TRUE(held.IsValid());
    ASSERT_NE(held->GetKitChannel(), nullptr) << "a loaded sound plays at once";
    ASSERT_EQ(held->GetKitChannel()->getPaused(&paused), SoundKit::Result::Ok);
    EXPECT_TRUE(paused);
}

TEST_F(SoundManagerTest, AStreamedSoundPlayedTwiceClonesAndStoppingTheCloneReleasesIt)
{
    SoundHandle a = manager->GetHandle(Resource(WriteWav("a.wav", 44100)), -1, SoundKit::kModeCreateStream,
                                       kSoundFlagStreamed, nullptr, false);
    ASSERT_TRUE(a.IsValid());
    SoundChannel first = a.CreateChannel(true);
    ASSERT_TRUE(first.IsValid());
    // The ring counts the sound itself, so 1 means that there are no clones.
    EXPECT_EQ(a.GetInstance()->CloneRingSize(), 1);
    // The first channel still holds the stream, so a second play needs an instance of its own.
    SoundChannel second = a.CreateChannel(true);
    ASSERT_TRUE(second.IsValid());
    EXPECT_NE(second->GetSound().GetInstance(), a.GetInstance());
    EXPECT_EQ(a.GetInstance()->CloneRingSize(), 2);
    // The clone may have to open first, so its kit channel is waited for and not expected at once.
    ASSERT_TRUE(RunUntil([&] { return second->GetKitChannel() != nullptr; }));

    second->Stop();
    // Two things must happen, the channel's end and the clone's leaving the ring, and they need
    // not fall in the same frame.
    ASSERT_TRUE(RunUntil([&] { return !second.IsValid() && a.GetInstance()->CloneRingSize() == 1; }));
    EXPECT_TRUE(first.IsValid());
    // The clone is freed through the dispose list like any other sound, so the list has to empty
    // again.
    ASSERT_TRUE(RunUntil([&] { return manager->DisposeCount() == 0; }));
}

TEST_F(SoundManagerTest, ADisposedSoundRefusesToPlay)
{
    SoundHandle a = UserSound(SoundKit::SoundFormat::Pcm16, 64);
    ASSERT_TRUE(a.IsValid());
    // Disposed directly while a handle still refers to it, which is how a play request can meet a
    // disposed sound. The second call finds it already in the list.
    manager->DisposeSound(a.GetInstance());
    manager->DisposeSound(a.GetInstance());
    EXPECT_EQ(manager->DisposeCount(), 1) << "never twice";
    LogCapture log;
    EXPECT_FALSE(a.CreateChannel(false).IsValid());
    EXPECT_EQ(log.Count("Error: Trying to play disposed sound!"), 1u);
}

TEST_F(SoundManagerTest, CorruptOrMissingSoundsFailWithTheCreateError)
{
    // The length is given because the text holds zero bytes, at the first of which a plain string
    // constructor would stop.
    const std::string bad = WriteFile("bad.wav", std::string("RIFX\x10\x00\x00\x00WAVEjunkjunkjunk", 24));
    // 30 bytes end in the middle of the 44-byte header, before any sample data.
    std::string truncated = WavBytes(std::vector<int16_t>(100, 5), 44100).substr(0, 30);
    const std::string cut = WriteFile("cut.wav", truncated);
    // The third path names a file that was never written.
    for (const std::string& path : {bad, cut, folder.Path() + "/missing.wav"})
    {
        SCOPED_TRACE(path);
        LogCapture log;
        SoundHandle h =
            manager->GetHandle(Resource(path), -1, SoundKit::kModeCreateSample, 0, nullptr, false);
        EXPECT_FALSE(h.IsValid());
        EXPECT_EQ(log.Count("Error: Cannot create SoundKit::Sound instance for resource"), 1u);
        // The message has to name the path, so that a user can tell which sound failed.
        EXPECT_EQ(log.Count(path.c_str()), 1u);
        // An empty handle may be asked for a channel and answers with an invalid one.
        EXPECT_FALSE(h.CreateChannel(false).IsValid());
    }
    // A background open that fails ends in state 4 and is disposed by the update; it never plays.
    SoundHandle h = manager->GetHandle(
        Resource(bad), -1, SoundKit::kModeCreateSample | SoundKit::kModeNonBlocking, 0, nullptr, false);
    // The open may fail within GetHandle already, and then there is no handle left to follow.
    if (h.IsValid())
    {
        SoundChannel pending = h.CreateChannel(false);
        ASSERT_TRUE(RunUntil([&] { return !h.IsValid(); }));
        // A play request that was waiting on the sound ends along with it.
        EXPECT_FALSE(pending.IsValid());
        EXPECT_EQ(manager->LoadingCount(), 0);
        ASSERT_TRUE(RunUntil([&] { return manager->DisposeCount() == 0; }));
    }
}

TEST_F(SoundManagerTest, WritingPastTheEndWrapsToTheStart)
{
    const int length = 32;
    SoundHandle a = manager->GetHandle(Resource(WriteWav("a.wav", length, 100)), -1,
                                       SoundKit::kModeCreateSample, 0, nullptr, false);
    ASSERT_TRUE(a.IsValid());
    std::vector<float> values(10);
    // The values are -1000 to -10000 in 16-bit steps, negative so that they stand out from the
    // positive samples in the file.
    for (int i = 0; i < 10; ++i)
        values[size_t(i)] = float(-(i + 1) * 1000) / 32768.0f;
    // Writing starts at frame 28 of 32: four values fill frames 28 to 31 and the other six go to
    // frames 0 to 5.
    ASSERT_TRUE(a->SetData(values.data(), 10, length - 4));

    // No 16-bit sample reads back as 99, so a frame that was not filled in shows up.
    std::vector<float> all(length, 99.0f);
    ASSERT_TRUE(a->GetData(all.data(), length, 0));
    // Frame 28 holds the first value, -1000, and frame 0 the fifth, -5000. Frame 6 is the first
    // one untouched and still holds 600.
    for (int i = 0; i < length; ++i)
    {
        int expected = i * 100;
        if (i >= length - 4)
            expected = -(i - (length - 4) + 1) * 1000; // the first 4 values at the end
        else if (i < 6)
            expected = -(i + 4 + 1) * 1000; // the other 6 at the start
        EXPECT_EQ(std::lround(all[size_t(i)] * 32768.0f), expected) << "frame " << i;
    }
}

// A frame offset whose byte offset passes 32 bits is refused both ways: it must not wrap round to
// a small offset and write or read at the sound's start as if it were valid.
TEST_F(SoundManagerTest, AnOffsetPastFourGigabytesIsRefusedNotWrapped)
{
    const int length = 32;
    SoundHandle a = manager->GetHandle(Resource(WriteWav("far.wav", length, 100)), -1,
                                       SoundKit::kModeCreateSample, 0, nullptr, false);
    ASSERT_TRUE(a.IsValid());
    const unsigned int far = 0x80000000u; // x 2 bytes per frame = exactly 2^32
    std::vector<float> values(4, 0.5f);
    LogCapture log;
    EXPECT_FALSE(a->SetData(values.data(), 4, far));
    // The fill value shows whether a refused read touched the caller's buffer.
    std::vector<float> back(4, 7.0f);
    EXPECT_FALSE(a->GetData(back.data(), 4, far));
    EXPECT_EQ(back, std::vector<float>(4, 7.0f)) << "nothing read";
    // One error for each refused call, so neither failed silently.
    EXPECT_EQ(log.Count("Error executing"), 2u);

    // Reads the whole sound from the start, where a wrapped offset of 0 would have put the four
    // values of 0.5.
    std::vector<float> all(length, 99.0f);
    ASSERT_TRUE(a->GetData(all.data(), length, 0));
    for (int i = 0; i < length; ++i)
        EXPECT_EQ(std::lround(all[size_t(i)] * 32768.0f), i * 100) << "frame " << i;
}

TEST_F(SoundManagerTest, WritingMoreThanTheSoundHoldsWarnsAndWritesItsLength)
{
    SoundHandle a = UserSound(SoundKit::SoundFormat::PcmFloat, 8);
    ASSERT_TRUE(a.IsValid());
    // Twelve values for a sound of eight frames, so four have no place.
    std::vector<float> values(12);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = 0.1f * float(i);
    LogCapture log;
    // Too much data is shortened with a warning and does not fail, and it does not wrap round to
    // overwrite the start.
    ASSERT_TRUE(a->SetData(values.data(), 12, 0));
    EXPECT_EQ(log.Count("Data too long to fit the audioclip: [UNLOADED]. 4 sample(s) discarded"), 1u);
    std::vector<float> back(12, -5.0f);
    ASSERT_TRUE(a->GetData(back.data(), 12, 0));
    // Reading too much follows the same rule, but its message counts the eight samples copied and
    // not those left out.
    EXPECT_EQ(log.Count("Data longer than the AudioClip: [UNLOADED]. 8 sample(s) copied"), 1u);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(back[i], values[i]);
    EXPECT_EQ(back[8], -5.0f) << "nothing past the sound's length";
}

// Checks the conversion at both ends of the range, beyond them and at values in between, for each
// integer width.
TEST_F(SoundManagerTest, WrittenSamplesAreKeptToTheirWidth)
{
    struct Case
    {
        SoundKit::SoundFormat format;
        double scale;
        double highest;
    };
    // The scale is two to the power of the width less one, and the highest value is one below it:
    // 32768 and 32767 for 16 bits.
    for (const Case& c : {Case{SoundKit::SoundFormat::Pcm8, 128.0, 127.0},
                          Case{SoundKit::SoundFormat::Pcm16, 32768.0, 32767.0},
                          Case{SoundKit::SoundFormat::Pcm24, 8388608.0, 8388607.0}})
    {
        SCOPED_TRACE(int(c.format));
        SoundHandle a = UserSound(c.format, 6);
        ASSERT_TRUE(a.IsValid());
        // The first two values are the limits, the next two lie outside them and the last two can
        // be stored exactly at every width.
        const float in[6] = {1.0f, -1.0f, 2.0f, -3.0f, 0.5f, -0.25f};
        ASSERT_TRUE(a->SetData(in, 6, 0));
        float out[6] = {};
        ASSERT_TRUE(a->GetData(out, 6, 0));
        // 1.0 x 32768 is one more than 16 bits can hold; without the clamp it would wrap to -32768
        // and read back as -1.
        EXPECT_DOUBLE_EQ(out[0], c.highest / c.scale) << "full scale stays positive";
        EXPECT_DOUBLE_EQ(out[1], -1.0);
        EXPECT_DOUBLE_EQ(out[2], c.highest / c.scale);
        EXPECT_DOUBLE_EQ(out[3], -1.0);
        // 0.5 is 64 steps of 128, and a whole number of steps at the other widths too, so nothing
        // is lost.
        EXPECT_DOUBLE_EQ(out[4], 0.5);
        EXPECT_DOUBLE_EQ(out[5], -0.25);
    }
    // Float samples have no width to be kept to, so values beyond 1 come back as they were.
    SoundHandle f = UserSound(SoundKit::SoundFormat::PcmFloat, 2);
    const float in[2] = {2.5f, -7.0f};
    ASSERT_TRUE(f->SetData(in, 2, 0));
    float out[2] = {};
    ASSERT_TRUE(f->GetData(out, 2, 0));
    EXPECT_EQ(out[0], 2.5f) << "float is stored unchanged";
    EXPECT_EQ(out[1], -7.0f);
}

TEST_F(SoundManagerTest, StreamedAndSharedSoundsRefuseSampleAccess)
{
    // The streamed flag is left out, so it is the stream mode alone that refuses access.
    SoundHandle stream = manager->GetHandle(Resource(WriteWav("s.wav", 1000)), -1,
                                            SoundKit::kModeCreateStream, 0, nullptr, false);
    ASSERT_TRUE(stream.IsValid());
    float buffer[4] = {};
    // One capture serves the whole test, which works because each refusal has its own message.
    LogCapture log;
    EXPECT_FALSE(stream->SetData(buffer, 4, 0));
    EXPECT_FALSE(stream->GetData(buffer, 4, 0));
    EXPECT_EQ(log.Count("Cannot set data on streamed samples."), 1u);
    EXPECT_EQ(log.Count("Cannot get data from streamed samples."), 1u);

    // The reverse of the first case: an ordinary sample with only the streamed flag set. Writing
    // is refused because others may share the data, while reading changes nothing.
    SoundHandle shared = UserSound(SoundKit::SoundFormat::Pcm16, 16, kSoundFlagStreamed);
    EXPECT_FALSE(shared->SetData(buffer, 4, 0));
    EXPECT_EQ(log.Count("Cannot set data on shared sample"), 1u);
    EXPECT_TRUE(shared->GetData(buffer, 4, 0)) << "reading a shared sample is allowed";

    // The file itself is plain PCM, so it is the compressed mode of the request that is refused
    // and not the content.
    SoundHandle compressed = manager->GetHandle(Resource(WriteWav("c.wav", 1000)), -1,
                                                SoundKit::kModeCreateCompressedSample, 0, nullptr, false);
    ASSERT_TRUE(compressed.IsValid());
    EXPECT_FALSE(compressed->SetData(buffer, 4, 0));
    EXPECT_FALSE(compressed->GetData(buffer, 4, 0));
    EXPECT_EQ(log.Count("Cannot set data on compressed samples."), 1u);
    EXPECT_EQ(log.Count("Cannot get data on compressed samples."), 1u);
}

TEST_F(SoundManagerTest, FlushingAnEmptyDisposeListRunsNoUpdate)
{
    // The count of update runs is what shows that a flush with nothing to free returned early.
    const int before = manager->UpdateRuns();
    manager->FlushDisposedSounds();
    EXPECT_EQ(manager->UpdateRuns(), before);

    SoundHandle a = UserSound(SoundKit::SoundFormat::Pcm16, 16);
    // Gives the flush something to free, so that the second call has to do real work.
    a.Release();
    EXPECT_EQ(manager->DisposeCount(), 1);
    manager->FlushDisposedSounds();
    EXPECT_EQ(manager->DisposeCount(), 0);
    // Only an increase is asked for, since the number of updates a flush needs is not fixed.
    EXPECT_GT(manager->UpdateRuns(), before);
}

TEST_F(SoundManagerTest, UnloadingAClipDisposesItsSoundsAndForgetsItsModifiedState)
{
    auto* clip = NewManagerObject<AudioClip>();
    ASSERT_NE(clip, nullptr);
    const StreamedResource r = Resource(WriteWav("a.wav", 100));
    // This sound belongs to the clip. The next one has no clip and is forced to be new, so that it
    // does not share this instance.
    SoundHandle owned = manager->GetHandle(r, -1, SoundKit::kModeCreateSample, 0, clip, false);
    SoundHandle other = manager->GetHandle(r, -1, SoundKit::kModeCreateSample, 0, nullptr, true);
    ASSERT_TRUE(owned.IsValid());
    ASSERT_TRUE(other.IsValid());
    manager->RegisterModifiedClip(clip);
    // Registered twice on purpose: a single unload must still make the manager forget the clip.
    manager->RegisterModifiedClip(clip);
    EXPECT_TRUE(manager->IsModifiedClip(clip));
    manager->UnloadClip(clip);
    // The handle was not released by the test; unloading takes the sound away from under it.
    EXPECT_FALSE(owned.IsValid());
    EXPECT_TRUE(other.IsValid());
    // The list is empty although the test ran no update, so the unload itself saw to the freeing.
    EXPECT_EQ(manager->DisposeCount(), 0);
    EXPECT_FALSE(manager->IsModifiedClip(clip));
}
TEST_F(SoundManagerTest, APlayWithEveryVoiceTakenIsDroppedWithAWarning)
{
    // The kit is restarted because the voice count has to be in the settings before it is
    // initialised.
    audio->CloseSoundKit();
    audio->GetSettings().virtualVoiceCount = 1;
    ASSERT_TRUE(audio->InitSoundKit(SoundKit::OutputType::NoSound));
    // The pointer from SetUp belonged to the kit that was closed, so it must be fetched again.
    manager = audio->GetSoundManager();
    ASSERT_NE(manager, nullptr);
    SoundHandle a = UserSound(SoundKit::SoundFormat::Pcm16, 4096);
    // A paused channel takes a voice too, and here it takes the only one.
    SoundChannel first = a.CreateChannel(true);
    ASSERT_TRUE(first.IsValid());
    LogCapture log;
    SoundChannel second = a.CreateChannel(true);
    EXPECT_FALSE(second.IsValid());
    EXPECT_EQ(log.Count("Ran out of virtual channels. Sound will not be played."), 1u);
    // A refused play must leave no trace, neither in the manager's count nor in the sound's own
    // list.
    EXPECT_EQ(manager->ChannelCount(), 1) << "the refused channel is gone";
    EXPECT_EQ(a.GetInstance()->m_Channels.size(), 1);
}
TEST_F(SoundManagerTest, ASoundMadeElsewhereIsIntegratedOnceAndFoundByItsKitSound)
{
    const std::string path = WriteWav("a.wav", 300);
    // Filled in by CreateSound as a plain instance; it becomes the manager's concern only when a
    // handle is asked for below.
    SoundHandle::Instance* made = nullptr;
    ASSERT_EQ(manager->CreateSound(made, path.c_str(), SoundKit::kModeCreateSample, nullptr, 0, 0),
              SoundKit::Result::Ok);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->m_LoadState, SoundLoadState::kSubSoundOpening) << "a blocking open";
    EXPECT_NE(made->m_FSB, nullptr);
    // After the open the kit's object is in m_FSB and there is no playable sound yet. Making the
    // handle fills m_Sound and empties m_FSB.
    EXPECT_EQ(made->m_Sound, nullptr);
    SoundHandle handle = manager->GetHandleFromKitSound(made, 0, nullptr);
    ASSERT_EQ(handle.GetInstance(), made);
    EXPECT_EQ(handle->GetLoadState(), SoundLoadState::kLoaded) << "resolved at once";
    EXPECT_EQ(made->m_FSB, nullptr);
    EXPECT_EQ(handle->GetLengthPCM(), 300u);
    // Integrating puts the instance in the loaded list once.
    EXPECT_EQ(manager->LoadedCount(), 1);

    // Another record around the same kit sound gets the loaded instance.
    auto* other = NEW_WITH_LABEL(SoundHandle::Instance, kMemAudio)(nullptr);
    // The record only borrows the kit sound, which still belongs to the first instance.
    other->m_Sound = made->m_Sound;
    SoundHandle again = manager->GetHandleFromKitSound(other, 0, nullptr);
    // The lookup goes by the kit sound and not by the record, so the instance already loaded is
    // returned.
    EXPECT_EQ(again.GetInstance(), made);
    // Tests the case without a sound, and also means that the record no longer points to the
    // borrowed one when it is deleted.
    other->m_Sound = nullptr;
    EXPECT_FALSE(manager->GetHandleFromKitSound(other, 0, nullptr).IsValid()) << "no sound, no handle";
    // The manager did not take this record over, so the test deletes it, under the label it was
    // allocated with.
    DeleteWithLabel(other, kMemAudio);
    EXPECT_EQ(manager->LoadedCount(), 1);
}
} // namespace
