// Clips a script makes (AudioClip.Create with a managed reader and set-position callback) over a
// running kit writing a WAV file on a virtual clock: the clip becomes a user sound (a sample filled at
// creation or a stream read as it mixes), its reads lend the manager's one array in calls of at most
// 4096 floats, and what plays is the managed sine, checked against the sine computed here within one
// 16-bit step. Also: the frequency floor, a reader that raises, seeks and sounds that are no clip's.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <mutex>
#include <numeric>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.AudioModule/AudioModule.h"
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioScriptBuffers.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/Audio/Public/SoundChannel.h"
#include "Modules/Audio/Public/SoundManager.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Utilities/BootConfig.h"
#include "Runtime/Utilities/EngineClock.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "SoundKit/SoundKit.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"
#include "Tests/TemporaryDirectory.h"

namespace scriptcliptests
{
constexpr int kRate = 48000;

// The sine the reader writes: 440 Hz at half scale.
float SineAt(int64_t frame)
{
    return float(0.5 * std::sin(2.0 * 3.14159265358979323846 * 440.0 * double(frame) / double(kRate)));
}

// What the reader saw and where it is; the kit calls it on its own threads.
std::mutex g_Mutex;
std::vector<size_t> g_Requests;
std::vector<int32_t> g_Seeks;
int64_t g_Next = 0;
bool g_Raise = false;

void Reset()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    g_Requests.clear();
    g_Seeks.clear();
    g_Next = 0;
    g_Raise = false;
}

struct SineReader : scripting::Object
{
    SCRIPTING_OBJECT(SineReader, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Modules/Audio/Public/Tests/SineReader.members.inc"
};

void SineReader::Read(scripting::Array* data)
{
    bool raise = false;
    {
        std::lock_guard<std::mutex> lock(g_Mutex);
        const size_t length = scripting::ArrayLength(data);
        g_Requests.push_back(length);
        raise = g_Raise;
        if (!raise)
        {
            for (size_t i = 0; i < length; ++i)
                scripting::ArrayData<float>(data)[i] = SineAt(g_Next + int64_t(i));
            g_Next += int64_t(length);
        }
    }
    if (raise)
    {
        // Writes first, so a copy after the raise would show it.
        for (size_t i = 0; i < scripting::ArrayLength(data); ++i)
            scripting::ArrayData<float>(data)[i] = -1.0f;
        scripting::Raise(scripting::ExceptionNewArgument("the reader gave up", nullptr));
    }
}

void SineReader::Seek(std::int32_t position)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    g_Seeks.push_back(position);
    g_Next = position;
}

#define SCRIPTING_MEMBERS_DEFINE SineReader
#include "Modules/Audio/Public/Tests/SineReader.members.inc"
} // namespace scriptcliptests

SCRIPTING_CLASS(scriptcliptests::SineReader, "Tests", "SineReader", "ScriptClipTests.dll")
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Modules/Audio/Public/Tests/SineReader.members.inc"
}

namespace enginetests
{
namespace
{
using ManagedClip = RazezAraruz::AudioClip;
using scriptcliptests::kRate;
using scriptcliptests::SineAt;
using scriptcliptests::SineReader;

[[maybe_unused]] const bool g_AudioModuleLoaded = AddTestAssembly(RazezAraruz::kAudioModuleFileName);

constexpr int kBlock = 500;
// A mono voice panned to the centre reaches each speaker at the equal-power gain, cos(pi / 4).
const float kCentreGain = float(std::cos(3.14159265358979323846 / 4.0));

template <class D>
D* Handler(const char* method)
{
    return static_cast<D*>(scripting::DelegateNew(
        D::ManagedClass(), nullptr,
        scripting::ClassGetMethodFromName(SineReader::ManagedClass(), method, scripting::kAnyParameterCount),
        nullptr));
}

uint32_t Little32(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | uint8_t(bytes[at + size_t(i)]);
    return value;
}

// A 16-bit PCM WAV file's channels, rate and samples; false when it is not one.
bool ReadWav16(const std::string& path, uint32_t& channels, uint32_t& rate, std::vector<int16_t>& samples)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        return false;
    for (size_t at = 12; at + 8 <= bytes.size();)
    {
        const uint32_t size = Little32(bytes, at + 4);
        if (size > bytes.size() - at - 8)
            return false;
        if (bytes.compare(at, 4, "fmt ") == 0 && size >= 16)
        {
            channels = Little32(bytes, at + 10) & 0xffff;
            rate = Little32(bytes, at + 12);
            if ((Little32(bytes, at + 22) & 0xffff) != 16)
                return false;
        }
        else if (bytes.compare(at, 4, "data") == 0)
        {
            samples.resize(size / 2);
            for (size_t i = 0; i < samples.size(); ++i)
                samples[i] = int16_t(uint16_t(uint8_t(bytes[at + 8 + 2 * i])) |
                                     uint16_t(uint16_t(uint8_t(bytes[at + 9 + 2 * i])) << 8));
            return channels != 0;
        }
        at += 8 + size + (size & 1);
    }
    return false;
}

class ScriptClipTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        scriptcliptests::Reset();
        clock.Install();
        out = folder.Path() + "/out.wav";
        BootConfigData& data = GetBootConfigData();
        BootConfigClear(data);
        BootConfigSetValue(data, kAudioOutputOption, std::strlen(kAudioOutputOption), "wav", 3);
        BootConfigSetValue(data, kAudioOutputFileOption, std::strlen(kAudioOutputFileOption), out.c_str(),
                           out.size());
        audio = NewManagerObject<AudioManager>();
        audio->GetSettings().sampleRate = kRate;
        audio->GetSettings().dspBufferSize = kBlock;
        ASSERT_TRUE(audio->InitSoundKit(SoundKit::OutputType::Automatic));
        SetManagerInContext(kManagerAudioManager, audio);
    }
    void TearDown() override
    {
        for (scripting::Object* clip : kept)
            if (Object* native = NativeOf(clip))
                DestroyObjectImmediately(native);
        kept.clear();
        SetManagerInContext(kManagerAudioManager, nullptr);
        audio->CloseSoundKit();
        BootConfigClear(GetBootConfigData());
        clock.Uninstall();
        EngineTest::TearDown();
    }

    static AudioClip* NativeOf(scripting::Object* clip)
    {
        return dynamic_cast<AudioClip*>(
            ObjectFromInstanceID(ScriptingObjectGetInstanceID(static_cast<ScriptingObjectPtr>(clip))));
    }
    // The managed clip a script makes with the sine reader and its seek.
    ManagedClip* SineClip(int32_t frames, bool stream, int32_t frequency = kRate)
    {
        ManagedClip* clip = ManagedClip::Create(scripting::StringNew("sine"), frames, 1, frequency, stream,
                                                Handler<RazezAraruz::PCMReaderCallback>("Read"),
                                                Handler<RazezAraruz::PCMSetPositionCallback>("Seek"));
        kept.push_back(clip);
        return clip;
    }
    static SoundKit::Sound* KitSound(AudioClip& clip)
    {
        SoundHandle::Instance* instance = clip.GetSoundHandle().GetInstance();
        return instance != nullptr ? instance->m_Sound : nullptr;
    }

    VirtualClock clock;
    TemporaryDirectory folder{"script-clip"};
    std::string out;
    AudioManager* audio = nullptr;
    std::vector<scripting::Object*> kept;
};

// A script's sine clip, a sample and a stream, played once by an audio source from a block boundary: the WAV
// file holds silence, then the sine on both speakers at the centre's equal-power gain, then silence, each
// frame within one step of the sine computed here. The reader was asked for the clip's frames exactly, never
// more than 4096 floats at a time, and the sound is the user sound of the clip's mode.
struct PlayCase
{
    bool stream;
    SoundKit::Mode mode;
};

class ScriptClipPlayTest : public ScriptClipTest, public ::testing::WithParamInterface<PlayCase>
{
};

TEST_P(ScriptClipPlayTest, AScriptsSineClipPlaysIntoTheWavFileAsTheSineComputedHere)
{
    constexpr int32_t kFrames = 12000;
    const PlayCase c = GetParam();
    {
        ManagedClip* managed = SineClip(kFrames, c.stream);
        AudioClip* clip = NativeOf(managed);
        ASSERT_NE(clip, nullptr);
        ASSERT_EQ(clip->GetClipLoadState(), SoundLoadState::kLoaded);
        EXPECT_EQ(clip->GetSoundHandle().GetInstance()->m_Mode, c.mode);
        EXPECT_EQ(managed->get_samples(), kFrames);
        EXPECT_EQ(managed->get_channels(), 1);
        EXPECT_EQ(managed->get_frequency(), kRate);
        EXPECT_STREQ(clip->GetName(), "sine");

        // Played as a script plays it: the clip given to an audio source, started on the next block.
        GameObject* player = NewGameObject("player");
        core::string error(kMemString);
        auto* source = static_cast<AudioSource*>(
            AddComponent(*player, AudioSource::GetClassRuntimeType(), nullptr, &error));
        ASSERT_NE(source, nullptr) << error.c_str();
        static_cast<RazezAraruz::AudioSource*>(ManagedObjectForNative(source))->set_clip(managed);
        ASSERT_EQ(source->GetAudioClip(), clip);
        const uint64_t start = (audio->GetDSPClock() / kBlock + 1) * kBlock;
        source->PlayAt(double(start) / double(kRate));
        ASSERT_TRUE(source->IsPlaying());
        for (int i = 0; i < 200 && source->IsPlaying(); ++i)
        {
            clock.Advance(1.0 / 60.0);
            audio->Update();
        }
        EXPECT_FALSE(source->IsPlaying()) << "the clip played to its end";
        clock.Advance(0.1);
        audio->Update();
        DestroyGameObjectHierarchy(*player);
        audio->CloseSoundKit();

        uint32_t channels = 0;
        uint32_t rate = 0;
        std::vector<int16_t> samples;
        ASSERT_TRUE(ReadWav16(out, channels, rate, samples)) << out;
        ASSERT_EQ(channels, 2u);
        ASSERT_EQ(rate, uint32_t(kRate));
        const size_t written = samples.size() / 2;
        ASSERT_GE(written, size_t(start) + size_t(kFrames));
        long worst = 0;
        for (size_t f = 0; f < written; ++f)
        {
            long expected = 0;
            if (f >= start && f < start + size_t(kFrames))
                expected =
                    std::lrint(std::clamp(SineAt(int64_t(f - start)) * kCentreGain, -1.0f, 1.0f) * 32767.0f);
            for (size_t ch = 0; ch < 2; ++ch)
            {
                const long difference = std::labs(long(samples[f * 2 + ch]) - expected);
                if (difference > 1 && worst <= 1)
                    ADD_FAILURE() << "first difference at frame " << f << " (start " << start
                                  << "): " << samples[f * 2 + ch] << " against " << expected;
                worst = std::max(worst, difference);
            }
        }
        EXPECT_LE(worst, 1) << "largest difference in 16-bit steps";

        std::lock_guard<std::mutex> lock(scriptcliptests::g_Mutex);
        ASSERT_FALSE(scriptcliptests::g_Requests.empty());
        EXPECT_EQ(std::accumulate(scriptcliptests::g_Requests.begin(), scriptcliptests::g_Requests.end(),
                                  size_t(0)),
                  size_t(kFrames))
            << "the reader was asked for the clip's frames";
        EXPECT_LE(*std::max_element(scriptcliptests::g_Requests.begin(), scriptcliptests::g_Requests.end()),
                  AudioScriptBuffers::kPCMReaderLength);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, ScriptClipPlayTest,
                         ::testing::Values(PlayCase{false, 0x552}, PlayCase{true, 0x4D2}),
                         [](const ::testing::TestParamInfo<PlayCase>& info)
                         { return info.param.stream ? "Stream" : "Sample"; });

// A request of 10,000 floats is served by three calls of the reader (4096, 4096, 1808) through the one
// lent array, whose length is back at 4096 afterwards; the kit's buffer holds the sine in order.
TEST_F(ScriptClipTest, ALargeRequestIsServedInCallsOfTheLentArraysLength)
{
    AudioClip* clip = NativeOf(SineClip(20000, true));
    ASSERT_NE(clip, nullptr);
    SoundKit::Sound* sound = KitSound(*clip);
    ASSERT_NE(sound, nullptr);
    std::vector<float> buffer(10000, 9.0f);
    EXPECT_EQ(AudioClip::ScriptPCMReadCallback(sound, buffer.data(), unsigned(buffer.size() * sizeof(float))),
              SoundKit::Result::Ok);
    {
        std::lock_guard<std::mutex> lock(scriptcliptests::g_Mutex);
        EXPECT_EQ(scriptcliptests::g_Requests, (std::vector<size_t>{4096, 4096, 1808}));
    }
    for (size_t i = 0; i < buffer.size(); ++i)
        ASSERT_EQ(buffer[i], SineAt(int64_t(i))) << i;
    AudioScriptBuffers& buffers = audio->GetScriptBuffers();
    EXPECT_EQ(scripting::ArrayLength(buffers.PCMReaderArray()), AudioScriptBuffers::kPCMReaderLength);

    // The set-position callback passes the position on; the next read continues from there.
    EXPECT_EQ(AudioClip::ScriptPCMSetPositionCallback(sound, 0, 1234, SoundKit::TimeUnit::Pcm),
              SoundKit::Result::Ok);
    std::vector<float> next(3, 0.0f);
    EXPECT_EQ(AudioClip::ScriptPCMReadCallback(sound, next.data(), unsigned(next.size() * sizeof(float))),
              SoundKit::Result::Ok);
    std::lock_guard<std::mutex> lock(scriptcliptests::g_Mutex);
    EXPECT_EQ(scriptcliptests::g_Seeks, (std::vector<int32_t>{1234}));
    EXPECT_EQ(next, (std::vector<float>{SineAt(1234), SineAt(1235), SineAt(1236)}));
}

// A reader that raises leaves the kit's buffer as it was (even though it wrote the lent array first),
// and the read still answers success.
TEST_F(ScriptClipTest, AReaderThatRaisesLeavesTheKitsBufferAndAnswersSuccess)
{
    AudioClip* clip = NativeOf(SineClip(8000, true));
    ASSERT_NE(clip, nullptr);
    {
        std::lock_guard<std::mutex> lock(scriptcliptests::g_Mutex);
        scriptcliptests::g_Raise = true;
    }
    std::vector<float> buffer(300, 7.0f);
    LogCapture log;
    EXPECT_EQ(AudioClip::ScriptPCMReadCallback(KitSound(*clip), buffer.data(),
                                               unsigned(buffer.size() * sizeof(float))),
              SoundKit::Result::Ok);
    EXPECT_EQ(buffer, std::vector<float>(300, 7.0f));
    EXPECT_TRUE(log.Contains("the reader gave up")) << "the exception is logged";
}

// Kit sounds that are no clip's (none, or a sound the sound manager did not make) answer end of data
// to a read and no-seek to a seek, and call nothing.
TEST_F(ScriptClipTest, SoundsThatAreNoClipsAnswerEndOfDataAndNoSeek)
{
    SoundKit::CreateSoundExInfo info;
    info.length = 400;
    info.numChannels = 1;
    info.defaultFrequency = kRate;
    info.format = SoundKit::SoundFormat::PcmFloat;
    SoundKit::Sound* plain = nullptr;
    ASSERT_EQ(audio->GetSoundManager()->GetSystem()->createSound(
                  nullptr, SoundKit::kModeOpenUser | SoundKit::kModeCreateSample, &info, &plain),
              SoundKit::Result::Ok);
    float buffer[4] = {3.0f, 3.0f, 3.0f, 3.0f};
    for (SoundKit::Sound* sound : {static_cast<SoundKit::Sound*>(nullptr), plain})
    {
        EXPECT_EQ(AudioClip::ScriptPCMReadCallback(sound, buffer, sizeof(buffer)),
                  SoundKit::Result::EndOfData);
        EXPECT_EQ(AudioClip::ScriptPCMSetPositionCallback(sound, 0, 5, SoundKit::TimeUnit::Pcm),
                  SoundKit::Result::NoSeek);
    }
    EXPECT_EQ(buffer[0], 3.0f);
    plain->release();
    std::lock_guard<std::mutex> lock(scriptcliptests::g_Mutex);
    EXPECT_TRUE(scriptcliptests::g_Requests.empty());
    EXPECT_TRUE(scriptcliptests::g_Seeks.empty());
}

// A frequency below 1000 Hz is logged once and raised to 1000; the clip holds 32-bit samples. A
// script-made sample reads and writes its data through the kit.
TEST_F(ScriptClipTest, AFrequencyBelowTheFloorIsCappedAndTheSampleRoundTrips)
{
    LogCapture log;
    ManagedClip* managed = SineClip(600, false, 500);
    AudioClip* clip = NativeOf(managed);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(log.Count("Cannot create an AudioClip with a sample frequency less than 1000 Hz (input: 500); "
                        "frequency capped to 1000 Hz"),
              1u);
    EXPECT_EQ(managed->get_frequency(), 1000);
    EXPECT_EQ(clip->GetBitsPerSample(), 32);
    ASSERT_EQ(clip->GetClipLoadState(), SoundLoadState::kLoaded);

    scripting::Array* read = scripting::ArrayNew(scripting::SingleClass(), 4, nullptr);
    ASSERT_TRUE(managed->GetData(read, 10));
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(scripting::ArrayData<float>(read)[i], SineAt(int64_t(10 + i))) << "filled at creation";
    scripting::Array* values = scripting::ArrayNew(scripting::SingleClass(), 3, nullptr);
    const float written[] = {0.25f, -1.0f, 0.75f};
    std::copy(std::begin(written), std::end(written), scripting::ArrayData<float>(values));
    ASSERT_TRUE(managed->SetData(values, 597));
    scripting::Array* back = scripting::ArrayNew(scripting::SingleClass(), 3, nullptr);
    ASSERT_TRUE(managed->GetData(back, 597));
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(scripting::ArrayData<float>(back)[i], written[i]) << i;
}
} // namespace
} // namespace enginetests
