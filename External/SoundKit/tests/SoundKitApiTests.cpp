// The kit's calls and lifetimes: result texts, stale handles, lock regions and batches, end callbacks, the
// system callback, driver queries, the non-real-time outputs (no sound and WAV, lockstep with
// update on a caller-supplied clock) and a stress run of voices started and stopped while a device
// thread mixes.

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "External/SoundKit/src/KitInternal.h"
#include "External/SoundKit/tests/KitTestSupport.h"
#include "Tools/AudioWriter/AudioEncoders.h"

namespace
{
using namespace kittest;

// Distinctness is checked through sets: two codes that shared a text would leave the set smaller
// than the number of codes put in. The first pass covers the named codes, the second each slot
// from 0 up to the table's count.
TEST(SoundKitResults, NamedCodesHaveTheirOwnTextsAndOthersReadUnknown)
{
    const Result named[] = {Result::Ok,
                            Result::NoFreeChannel,
                            Result::ReadFailed,
                            Result::NoSeek,
                            Result::EndOfData,
                            Result::NotFound,
                            Result::BadFormat,
                            Result::Internal,
                            Result::NotSettable,
                            Result::InvalidHandle,
                            Result::InvalidParameter,
                            Result::NoName,
                            Result::NotReady,
                            Result::DriverNotSelectable,
                            Result::Unsupported};
    std::set<std::string> texts;
    for (Result r : named)
    {
        const std::string text = ResultText(r);
        EXPECT_NE(text, "Unknown error.") << static_cast<int>(r);
        EXPECT_FALSE(text.empty());
        texts.insert(text);
    }
    EXPECT_EQ(texts.size(), std::size(named));
    std::set<std::string> all;
    for (int code = 0; code < kResultTextCount; ++code)
        all.insert(ResultText(code));
    EXPECT_EQ(all.size(), static_cast<size_t>(kResultTextCount)) << "every slot has a text of its own";
    EXPECT_STREQ(ResultText(96), "Unknown error.");
    EXPECT_STREQ(ResultText(-1), "Unknown error.");
}

TEST(SoundKitResults, SpeakerModeChannelCounts)
{
    // Pairs of speaker mode and expected channel count. Modes 0, 7 and 9 are expected to give two
    // channels, as mode 2 does.
    const std::pair<int, int> cases[] = {{1, 1}, {2, 2}, {3, 4}, {4, 5}, {5, 6},
                                         {6, 8}, {7, 2}, {0, 2}, {9, 2}};
    for (auto [mode, channels] : cases)
    {
        EXPECT_EQ(SpeakerModeChannels(mode), channels) << mode;
    }
}

// Takes one handle of each kind through its end and then calls it again. The pointers are kept on
// purpose: a stale one must be recognised and answered with an error code instead of being used.
TEST_F(KitFixture, ReleasedObjectsAnswerInvalidHandle)
{
    StartKit();
    Sound* sound = MakeSound(TestSignal(256, 1, 1), 1, 48000);
    Channel* channel = nullptr;
    ASSERT_EQ(system->playSound(sound, false, &channel), Result::Ok);
    ChannelGroup* group = nullptr;
    ASSERT_EQ(system->createChannelGroup("g", &group), Result::Ok);
    DSP* unit = nullptr;
    ASSERT_EQ(system->createDSPByType(DSPType::Lowpass, &unit), Result::Ok);
    ASSERT_EQ(channel->stop(), Result::Ok);
    // Stopping alone does not give the channel back; update does that, so the calls on it below
    // meet a handle that is really gone.
    ASSERT_EQ(system->update(), Result::Ok);
    ASSERT_EQ(sound->release(), Result::Ok);
    ASSERT_EQ(group->release(), Result::Ok);
    ASSERT_EQ(unit->release(), Result::Ok);
    float f = 0;
    bool b = false;
    unsigned int u = 0;
    EXPECT_EQ(channel->isPlaying(&b), Result::InvalidHandle);
    EXPECT_EQ(channel->setVolume(0.5f), Result::InvalidHandle);
    EXPECT_EQ(sound->getLength(&u, TimeUnit::Pcm), Result::InvalidHandle);
    EXPECT_EQ(sound->release(), Result::InvalidHandle);
    EXPECT_EQ(group->setVolume(1.0f), Result::InvalidHandle);
    EXPECT_EQ(unit->getParameter(0, &f, nullptr, 0), Result::InvalidHandle);
    EXPECT_EQ(system->playSound(sound, false, &channel), Result::InvalidHandle);
    // The master group is alive, so the refusal is a different code from the stale handles above:
    // it belongs to the system and a caller may not release it.
    EXPECT_EQ(master->release(), Result::InvalidParameter);
}

// A unit a channel plays has nothing below it: taking it out of the graph, playing or stopped,
// leaves it the channel's voice, disconnected, rather than reaching for a unit below.
TEST_F(KitFixture, RemovingAPlayedUnitDisconnectsIt)
{
    StartKit();
    // Both orders run on one system, so the second pass also shows that the first left the graph
    // usable.
    for (bool stopFirst : {false, true})
    {
        SCOPED_TRACE(stopFirst ? "stopped first" : "playing");
        DSP* unit = nullptr;
        ASSERT_EQ(system->createDSPByType(DSPType::Lowpass, &unit), Result::Ok);
        Channel* channel = nullptr;
        ASSERT_EQ(system->playDSP(unit, false, &channel), Result::Ok);
        int outputs = 0;
        ASSERT_EQ(unit->getNumOutputs(&outputs), Result::Ok);
        // Playing a unit links it into the graph, which is the one output that remove has to cut.
        EXPECT_EQ(outputs, 1);
        if (stopFirst)
        {
            ASSERT_EQ(channel->stop(), Result::Ok);
        }
        EXPECT_EQ(unit->remove(), Result::Ok);
        ASSERT_EQ(unit->getNumOutputs(&outputs), Result::Ok);
        EXPECT_EQ(outputs, 0);
        // The channel may still exist here with its unit cut off, so update has to cope with that
        // state. It runs again after the release, when the unit is gone as well.
        EXPECT_EQ(system->update(), Result::Ok);
        EXPECT_EQ(unit->release(), Result::Ok);
        EXPECT_EQ(system->update(), Result::Ok);
    }
}

// The sound is 200 bytes of 16-bit mono, so 100 frames. A lock of 20 bytes at offset 192 gets the
// 8 bytes up to the end and then 12 from the start.
TEST_F(KitFixture, LockPastTheEndWrapsToTheStart)
{
    StartKit();
    CreateSoundExInfo info;
    info.length = 200;
    info.numChannels = 1;
    info.defaultFrequency = 22050;
    info.format = SoundFormat::Pcm16;
    Sound* sound = nullptr;
    ASSERT_EQ(system->createSound(nullptr, kModeOpenUser, &info, &sound), Result::Ok);
    unsigned int frames = 0;
    ASSERT_EQ(sound->getLength(&frames, TimeUnit::Pcm), Result::Ok);
    EXPECT_EQ(frames, 100u);
    void* p1 = nullptr;
    void* p2 = nullptr;
    unsigned int l1 = 0, l2 = 0;
    ASSERT_EQ(sound->lock(192, 20, &p1, &p2, &l1, &l2), Result::Ok);
    EXPECT_EQ(l1, 8u);
    EXPECT_EQ(l2, 12u);
    void* start = nullptr;
    unsigned int startLength = 0;
    // Locking from offset 0 gives the base address to compare with. The second region must begin
    // exactly there, and the first 192 bytes after it.
    ASSERT_EQ(sound->lock(0, 4, &start, nullptr, &startLength, nullptr), Result::Ok);
    EXPECT_EQ(p2, start);
    EXPECT_EQ(static_cast<uint8_t*>(p1) - static_cast<uint8_t*>(start), 192);
    // An offset equal to the length is refused and does not wrap round to 0: the start of a lock
    // must lie inside the sound, even though its end may pass it.
    EXPECT_EQ(sound->lock(200, 4, &p1, &p2, &l1, &l2), Result::InvalidParameter);
    float frequency = 0;
    ASSERT_EQ(sound->getDefaults(&frequency, nullptr, nullptr, nullptr), Result::Ok);
    EXPECT_EQ(frequency, 22050.0f);
    unsigned int ms = 0;
    ASSERT_EQ(sound->getLength(&ms, TimeUnit::Ms), Result::Ok);
    // The exact length is about 4.54 ms, so the result is cut down and not rounded up to 5.
    EXPECT_EQ(ms, 4u); // 100 frames at 22050 Hz
}

// One layout that createSound must turn down, with the code it must answer. The name becomes part
// of the test's name, so it is limited to letters, digits and underscores.
struct BadUserSound
{
    const char* name;
    int channels;
    int rate;
    SoundFormat format;
    unsigned int length;
    Result expected;
};

class BadUserSoundTest : public KitFixture, public ::testing::WithParamInterface<BadUserSound>
{
};

TEST_P(BadUserSoundTest, IsRefused)
{
    const BadUserSound c = GetParam();
    StartKit();
    CreateSoundExInfo info;
    info.length = c.length;
    info.numChannels = c.channels;
    info.defaultFrequency = c.rate;
    info.format = c.format;
    // Starts as a pointer that is not null and is not followed, so the null check at the end
    // proves that a refused createSound clears the caller's pointer.
    Sound* sound = reinterpret_cast<Sound*>(&info);
    EXPECT_EQ(system->createSound(nullptr, kModeOpenUser, &info, &sound), c.expected) << c.name;
    EXPECT_EQ(sound, nullptr);
}

// The rates lie just below 1000 and just above 192000. The row "empty" has 3 bytes where a stereo
// 16-bit frame takes 4, so it holds no whole frame. The row "two_gigabytes" asks for 2^31 bytes,
// one more than a signed 32-bit integer can hold.
INSTANTIATE_TEST_SUITE_P(
    Layouts, BadUserSoundTest,
    ::testing::Values(BadUserSound{"no_channels", 0, 44100, SoundFormat::Pcm16, 64, Result::BadFormat},
                      BadUserSound{"nine_channels", 9, 44100, SoundFormat::Pcm16, 64, Result::BadFormat},
                      BadUserSound{"rate_999", 1, 999, SoundFormat::Pcm16, 64, Result::BadFormat},
                      BadUserSound{"rate_192001", 1, 192001, SoundFormat::Pcm16, 64, Result::BadFormat},
                      BadUserSound{"compressed", 1, 44100, SoundFormat::Compressed, 64, Result::BadFormat},
                      BadUserSound{"empty", 2, 44100, SoundFormat::Pcm16, 3, Result::InvalidParameter},
                      BadUserSound{"two_gigabytes", 2, 44100, SoundFormat::PcmFloat, 0x80000000u,
                                   Result::InvalidParameter}),
    [](const auto& info) { return std::string(info.param.name); });

// The channel callback is a plain function with no context argument used here, so what it saw is
// left in globals. The type starts at a value other than End, so reading End later proves that the
// callback wrote it.
std::atomic<int> g_EndCalls{0};
void* g_EndUserData = nullptr;
ChannelCallbackType g_EndType = ChannelCallbackType::VirtualVoice;

// Calls back into the kit through the channel it is given, which must still be a valid handle at
// this moment although the voice is over. The user data is read before it is cleared.
Result RecordEnd(Channel* channel, ChannelCallbackType type, void*, void*)
{
    ++g_EndCalls;
    g_EndType = type;
    channel->getUserData(&g_EndUserData);
    channel->setUserData(nullptr);
    return Result::Ok;
}

TEST_F(KitFixture, EndCallbackRunsInUpdateWithTheUserData)
{
    StartKit();
    g_EndCalls = 0;
    g_EndUserData = nullptr;
    int tag = 42;
    Channel* channel = nullptr;
    ASSERT_EQ(system->playSound(MakeSound(TestSignal(300, 1, 4), 1, 48000), false, &channel), Result::Ok);
    ASSERT_EQ(channel->setUserData(&tag), Result::Ok);
    ASSERT_EQ(channel->setCallback(RecordEnd), Result::Ok);
    // The sound has 300 frames at the mix rate, so this one pull of 1024 plays it to its end. The
    // callback still has to wait, since the pull stands for the device's thread and user code runs
    // in update.
    device.Pull(1024);
    EXPECT_EQ(g_EndCalls.load(), 0) << "end callbacks wait for update";
    ASSERT_EQ(system->update(), Result::Ok);
    EXPECT_EQ(g_EndCalls.load(), 1);
    EXPECT_EQ(g_EndType, ChannelCallbackType::End);
    EXPECT_EQ(g_EndUserData, &tag);
    bool playing = true;
    // The update that reported the end also gave the channel back, so the handle is stale right
    // after it. The second update shows that the end is not reported twice.
    EXPECT_EQ(channel->isPlaying(&playing), Result::InvalidHandle);
    ASSERT_EQ(system->update(), Result::Ok);
    EXPECT_EQ(g_EndCalls.load(), 1);
}

// Fills a pool of three with paused voices, which take a slot although they make no sound.
TEST_F(KitFixture, FullPoolAnswersNoFreeChannel)
{
    KitOptions options;
    options.virtualChannels = 3;
    StartKit(options);
    Sound* sound = MakeSound(TestSignal(4096, 1, 4), 1, 48000);
    Channel* channel = nullptr;
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_EQ(system->playSound(sound, true, &channel), Result::Ok);
    }
    EXPECT_EQ(system->playSound(sound, true, &channel), Result::NoFreeChannel);
    // Stops the third voice: the refused play just before must have left the pointer on it, or
    // this stop would not succeed.
    ASSERT_EQ(channel->stop(), Result::Ok);
    EXPECT_EQ(system->playSound(sound, true, &channel), Result::NoFreeChannel) << "the slot frees at update";
    ASSERT_EQ(system->update(), Result::Ok);
    EXPECT_EQ(system->playSound(sound, true, &channel), Result::Ok);
}

std::atomic<int> g_SystemCallbacks{0};
// Counts one kind of event and ignores the others, so any other system callback during the test
// does not disturb the count.
Result RecordSystemCallback(System*, SystemCallbackType type, void*, void*)
{
    if (type == SystemCallbackType::DeviceListChanged)
        ++g_SystemCallbacks;
    return Result::Ok;
}

// Follows the driver calls down to the manual device. The number of drivers, their names, the rate
// and the result of opening come from the device, so changing its fields changes what the kit
// answers.
TEST_F(KitFixture, DeviceDriversAndHotPlug)
{
    device.devices = 2;
    StartKit();
    EXPECT_EQ(device.opens, 1);
    int drivers = 0;
    ASSERT_EQ(system->getNumDrivers(&drivers), Result::Ok);
    EXPECT_EQ(drivers, 2);
    char name[64] = {};
    Guid a, b;
    ASSERT_EQ(system->getDriverInfo(0, name, sizeof(name), &a), Result::Ok);
    EXPECT_STREQ(name, "Manual device 0");
    ASSERT_EQ(system->getDriverInfo(1, name, sizeof(name), &b), Result::Ok);
    // The two drivers must have different ids, or a saved choice of driver could not be told from
    // the other one.
    EXPECT_NE(std::memcmp(a.bytes, b.bytes, 16), 0);
    EXPECT_EQ(system->getDriverInfo(2, name, sizeof(name), &b), Result::InvalidParameter);
    int rate = 0;
    SpeakerMode mode = 0;
    ASSERT_EQ(system->getDriverCaps(0, nullptr, &rate, &mode), Result::Ok);
    // This is the device's preferred rate; the mixer itself runs at the 48000 Hz set by StartKit.
    EXPECT_EQ(rate, 44100);
    EXPECT_EQ(mode, kSpeakerModeStereo);
    ASSERT_EQ(system->setDriver(1), Result::Ok);
    // Choosing a driver on a running system opens the device again, so the count goes from 1 to 2.
    EXPECT_EQ(device.opens, 2);
    // From here on Open returns false, and setDriver must turn that into its own error code.
    device.openSucceeds = false;
    EXPECT_EQ(system->setDriver(0), Result::DriverNotSelectable);
    g_SystemCallbacks = 0;
    ASSERT_EQ(system->setCallback(RecordSystemCallback), Result::Ok);
    // The device hands the flag over once and clears it, so the first update calls back and the
    // second finds nothing to report.
    device.listChanged = true;
    ASSERT_EQ(system->update(), Result::Ok);
    EXPECT_EQ(g_SystemCallbacks.load(), 1);
    ASSERT_EQ(system->update(), Result::Ok);
    EXPECT_EQ(g_SystemCallbacks.load(), 1);
}

// Does not use the fixture, whose StartKit requires init to succeed. The test sets and clears the
// backend itself for the same reason.
TEST(SoundKitDevice, NoDeviceMeansNoDriversAndInitFails)
{
    ManualDevice device;
    device.devices = 0;
    SetDeviceBackend(&device);
    System* system = nullptr;
    ASSERT_EQ(System_Create(&system), Result::Ok);
    ASSERT_EQ(system->setOutput(OutputType::Device), Result::Ok);
    // Starts at -1, so a 0 afterwards has to come from the call.
    int drivers = -1;
    ASSERT_EQ(system->getNumDrivers(&drivers), Result::Ok);
    EXPECT_EQ(drivers, 0);
    // Any failure will do here. What matters is that it leaves the system in a state where another
    // output can be chosen and init tried again.
    EXPECT_NE(system->init(32, 0, nullptr), Result::Ok);
    // The same system still starts on the no-sound output.
    ASSERT_EQ(system->setOutput(OutputType::NoSound), Result::Ok);
    EXPECT_EQ(system->init(32, 0, nullptr), Result::Ok);
    EXPECT_EQ(system->release(), Result::Ok);
    SetDeviceBackend(nullptr);
}

// ---- Non-real-time outputs ----

struct ManualClock
{
    // Time stands still until the test writes this field, which makes the number of mixed blocks
    // exact. Read is static so that it fits a plain function pointer, and the object comes in as
    // the context. It must outlive the system that reads it.
    double seconds = 0.0;
    static double Read(void* self) { return static_cast<ManualClock*>(self)->seconds; }
};

// The process id keeps test processes that run side by side from sharing a file; inside one
// process the leaf name has to differ. An empty TMPDIR counts as unset.
std::string TempPath(const char* leaf)
{
    const char* dir = std::getenv("TMPDIR");
    std::string base = dir && *dir ? dir : "/tmp";
    return base + "/soundkit-" + std::to_string(::getpid()) + "-" + leaf;
}

// A file that cannot be opened gives an empty vector, so callers check the size before they look
// at the contents.
std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Joins bytes with the lowest first, up to four of them. The bytes 80 BB 00 00 give 0x80 | 0xBB <<
// 8 = 0xBB80, which is 48000. The result is unsigned, so a signed sample has to be cast by the
// caller, and the range must lie inside the vector.
uint32_t LE(const std::vector<uint8_t>& b, size_t at, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= static_cast<uint32_t>(b[at + static_cast<size_t>(i)]) << (8 * i);
    return v;
}

// One scripted run into a WAV file: a tone started at once, a second one at 0.3 s, updates every
// 1/60 s of the manual clock for 1 s.
std::vector<uint8_t> WavRun(const std::string& path, uint64_t* clockAtEnd)
{
    System* system = nullptr;
    EXPECT_EQ(System_Create(&system), Result::Ok);
    ManualClock clock;
    EXPECT_EQ(system->setOutput(OutputType::WavWriter), Result::Ok);
    // The name has to be known before init, which fails for a WAV output without one.
    EXPECT_EQ(system->setOutputFileName(path.c_str()), Result::Ok);
    EXPECT_EQ(system->setClock(&ManualClock::Read, &clock), Result::Ok);
    EXPECT_EQ(system->setDSPBufferSize(512, 4), Result::Ok);
    EXPECT_EQ(system->init(16, 0, nullptr), Result::Ok);
    const std::vector<float> tone = TestSignal(20000, 1, 77);
    CreateSoundExInfo info;
    info.length = static_cast<unsigned int>(tone.size() * sizeof(float));
    info.numChannels = 1;
    info.defaultFrequency = 44100;
    info.format = SoundFormat::PcmFloat;
    Sound* sound = nullptr;
    EXPECT_EQ(system->createSound(nullptr, kModeOpenUser, &info, &sound), Result::Ok);
    void* p = nullptr;
    unsigned int l = 0;
    EXPECT_EQ(sound->lock(0, info.length, &p, nullptr, &l, nullptr), Result::Ok);
    std::memcpy(p, tone.data(), l);
    Channel* channel = nullptr;
    // Starts before the first update, while the clock is at 0, so the tone is in the very first
    // mixed block.
    EXPECT_EQ(system->playSound(sound, false, &channel), Result::Ok);
    for (int frame = 1; frame <= 60; ++frame)
    {
        // The time is worked out from the frame number and not added up, so no rounding error
        // grows and the last step is exactly 1.0.
        clock.seconds = frame / 60.0;
        // 18 / 60 is 0.3 s. The voice is added after the clock has moved but before update mixes
        // the blocks that are now due, so it lands at the same block in both runs.
        if (frame == 18)
        {
            EXPECT_EQ(system->playSound(sound, false, &channel), Result::Ok);
            EXPECT_EQ(channel->setPan(-0.5f), Result::Ok);
        }
        EXPECT_EQ(system->update(), Result::Ok);
    }
    // The clock counts frames in 64 bits but is handed out as two 32-bit halves, which are joined
    // here.
    unsigned int hi = 0, lo = 0;
    EXPECT_EQ(system->getDSPClock(&hi, &lo), Result::Ok);
    *clockAtEnd = (static_cast<uint64_t>(hi) << 32) | lo;
    // The file is read after the release, when the output has closed it and given it its final
    // name.
    EXPECT_EQ(system->release(), Result::Ok);
    return ReadAll(path);
}

// Two runs with the same script must agree byte for byte. That holds because the manual clock
// alone decides how many blocks are mixed, whatever the speed of the machine.
TEST(SoundKitWav, RunsOnAManualClockWriteIdenticalFiles)
{
    const std::string first = TempPath("a.wav");
    const std::string second = TempPath("b.wav");
    uint64_t clockA = 0, clockB = 0;
    const std::vector<uint8_t> a = WavRun(first, &clockA);
    const std::vector<uint8_t> b = WavRun(second, &clockB);
    // The header checks below index into the first 44 bytes, so a missing or short file has to
    // stop the test here.
    ASSERT_GE(a.size(), 44u);
    EXPECT_EQ(a, b);
    EXPECT_EQ(clockA, clockB);
    // Whole blocks due by the clock: floor(48000 / 512) blocks after one second.
    EXPECT_EQ(clockA, 93u * 512u);
    EXPECT_EQ(std::string(a.begin(), a.begin() + 4), "RIFF");
    EXPECT_EQ(LE(a, 22, 2), 2u);
    EXPECT_EQ(LE(a, 24, 4), 48000u);
    EXPECT_EQ(LE(a, 34, 2), 16u);
    // A frame is two 16-bit channels, so 4 bytes. One second gives 93 * 512 = 47616 frames and
    // 190464 bytes of data. The file is 44 bytes longer, and the size in its RIFF header leaves
    // out the first 8 bytes, which makes 190500.
    EXPECT_EQ(LE(a, 40, 4), clockA * 4);
    EXPECT_EQ(a.size(), 44 + clockA * 4);
    EXPECT_EQ(LE(a, 4, 4), 36 + clockA * 4);
    // The first frame is the tone's first sample at pan 0, rounded to 16 bits.
    const std::vector<float> tone = TestSignal(20000, 1, 77);
    // At pan 0 each side gets cos(pi / 4), about 0.707. Both sines are 0 at frame 0, so the first
    // sample is noise alone, about -0.0234 for this seed, and the expected value is about -542.
    // The cast to int16_t restores its sign.
    const double expected = tone[0] * std::cos(3.14159265358979 / 4.0) * 32767.0;
    EXPECT_NEAR(static_cast<int16_t>(LE(a, 44, 2)), expected, 1.0);
    // The access call returns 0 for a file that exists, so any other value means the temporary
    // name is gone.
    EXPECT_NE(::access((first + ".tmp").c_str(), F_OK), 0) << "the temporary file was renamed";
    std::remove(first.c_str());
    std::remove(second.c_str());
}

TEST(SoundKitWav, NoSoundOutputKeepsTheSameClockAndAWavNeedsAName)
{
    System* system = nullptr;
    ASSERT_EQ(System_Create(&system), Result::Ok);
    ManualClock clock;
    ASSERT_EQ(system->setOutput(OutputType::NoSound), Result::Ok);
    ASSERT_EQ(system->setClock(&ManualClock::Read, &clock), Result::Ok);
    ASSERT_EQ(system->init(8, 0, nullptr), Result::Ok);
    clock.seconds = 0.5;
    ASSERT_EQ(system->update(), Result::Ok);
    unsigned int hi = 0, lo = 0;
    ASSERT_EQ(system->getDSPClock(&hi, &lo), Result::Ok);
    // Half a second is 24000 frames at the default rate, or 23.4 blocks of 1024. The part of a
    // block is not mixed, so the clock stops at 23552.
    EXPECT_EQ(lo, 23u * 1024u);
    clock.seconds = 0.25; // a clock going back mixes nothing
    ASSERT_EQ(system->update(), Result::Ok);
    ASSERT_EQ(system->getDSPClock(&hi, &lo), Result::Ok);
    EXPECT_EQ(lo, 23u * 1024u);
    EXPECT_EQ(system->release(), Result::Ok);

    ASSERT_EQ(System_Create(&system), Result::Ok);
    ASSERT_EQ(system->setOutput(OutputType::WavWriter), Result::Ok);
    // A failed init still leaves an object that has to be released, as the next line does.
    EXPECT_EQ(system->init(8, 0, nullptr), Result::NoName);
    EXPECT_EQ(system->release(), Result::Ok);
}

// ---- Voices started and stopped while a device thread mixes ----

class ThreadedDevice final : public DeviceBackend
{
public:
    int DeviceCount() override { return 1; }
    bool DeviceName(int, char* name, int length) override
    {
        std::snprintf(name, static_cast<size_t>(length), "threaded");
        return true;
    }
    int PreferredRate() override { return 48000; }
    // The thread takes its own copies of the pull function, the context and the channel count,
    // because the arguments are gone once Open returns. The stop flag is cleared before the thread
    // starts, so the device can be opened again after a Close.
    bool Open(int, int, int channels, int, PullFunction pull, void* context) override
    {
        m_Stop = false;
        m_Thread = std::thread(
            [=, this]
            {
                // 333 frames do not divide evenly into the 256-frame blocks of the tests, so pulls
                // start and end in the middle of mixed blocks.
                std::vector<float> buffer(static_cast<size_t>(333) * channels);
                while (!m_Stop.load())
                {
                    // Runs without the device's mutex, so a test thread in WaitPulls is not held
                    // up by a mix and no lock order arises between this mutex and the kit's.
                    pull(context, buffer.data(), 333);
                    {
                        std::lock_guard<std::mutex> lock(m_Mutex);
                        // Counted under the mutex that the waiter holds while it checks, so a wake
                        // between its check and its sleep cannot be lost.
                        ++m_Pulls;
                    }
                    m_Pulled.notify_all();
                }
            });
        return true;
    }
    // The join means no pull is running once Close returns, so the kit may then drop the context.
    // The check makes a Close without an open thread harmless.
    void Close() override
    {
        m_Stop = true;
        if (m_Thread.joinable())
            m_Thread.join();
    }
    bool TakeDeviceListChanged() override { return false; }
    // Waits until the device thread has pulled `count` more buffers (bounded generously).
    bool WaitPulls(int count)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        // The target counts from now: with 7 pulls done, a count of 2 waits for 9. The first of
        // them may have begun before this call. The answer is false if the time runs out, so a
        // stuck device thread fails the test and does not hang it.
        const int target = m_Pulls + count;
        return m_Pulled.wait_for(lock, std::chrono::seconds(60), [&] { return m_Pulls >= target; });
    }

private:
    std::thread m_Thread;
    std::atomic<bool> m_Stop{false};
    std::mutex m_Mutex;
    std::condition_variable m_Pulled;
    int m_Pulls = 0;
};

// The test thread starts, changes and stops voices while the device thread mixes without a pause.
// There are 24 slots but 8 mixed channels, so voices also move between being heard and being
// virtual.
TEST(SoundKitStress, VoicesStartAndStopWhileTheDeviceMixes)
{
    ThreadedDevice device;
    SetDeviceBackend(&device);
    System* system = nullptr;
    ASSERT_EQ(System_Create(&system), Result::Ok);
    ASSERT_EQ(system->setOutput(OutputType::Device), Result::Ok);
    ASSERT_EQ(system->setDSPBufferSize(256, 4), Result::Ok);
    ASSERT_EQ(system->setSoftwareChannels(8), Result::Ok);
    ASSERT_EQ(system->init(24, 0, nullptr), Result::Ok);
    CreateSoundExInfo info;
    const std::vector<float> tone = TestSignal(2000, 1, 5);
    info.length = static_cast<unsigned int>(tone.size() * sizeof(float));
    info.numChannels = 1;
    info.defaultFrequency = 32000;
    info.format = SoundFormat::PcmFloat;
    Sound* sound = nullptr;
    ASSERT_EQ(system->createSound(nullptr, kModeOpenUser, &info, &sound), Result::Ok);
    void* p = nullptr;
    unsigned int l = 0;
    ASSERT_EQ(sound->lock(0, info.length, &p, nullptr, &l, nullptr), Result::Ok);
    std::memcpy(p, tone.data(), l);
    ChannelGroup* group = nullptr;
    ASSERT_EQ(system->createChannelGroup("stress", &group), Result::Ok);
    std::vector<Channel*> live;
    for (int round = 0; round < 200; ++round)
    {
        Channel* channel = nullptr;
        // One round in three starts paused, so both a voice that sounds at once and one that is
        // first set up go through the same calls. A full pool is a valid answer too, since this
        // loop starts more voices than it stops.
        Result r = system->playSound(sound, round % 3 == 0, &channel);
        if (r == Result::Ok)
        {
            // The results are not checked, because the device thread may play the short sound to
            // its end between any two of these calls. The frequency runs from 16000 to 20900 Hz.
            channel->setFrequency(16000.0f + 100.0f * static_cast<float>(round % 50));
            channel->setChannelGroup(round % 2 ? group : nullptr);
            channel->setPaused(false);
            live.push_back(channel);
        }
        else
        {
            EXPECT_EQ(r, Result::NoFreeChannel);
        }
        if (round % 4 == 3 && !live.empty())
        {
            // The oldest voice may be over already, with its handle stale. Stopping it then is
            // part of what is tested, so its result is ignored.
            live.front()->stop();
            live.erase(live.begin());
        }
        if (round % 10 == 0)
        {
            // Without this wait the loop could finish before the device thread has mixed much, and
            // the two would hardly overlap.
            ASSERT_TRUE(device.WaitPulls(1));
        }
        system->update();
    }
    for (Channel* channel : live)
        channel->stop();
    // Two pulls and not one: the first may have started before the stops, the second surely began
    // after them. The update then gives the channels back before they are counted.
    ASSERT_TRUE(device.WaitPulls(2));
    ASSERT_EQ(system->update(), Result::Ok);
    int playing = -1;
    ASSERT_EQ(system->getChannelsPlaying(&playing), Result::Ok);
    EXPECT_EQ(playing, 0);
    EXPECT_EQ(system->release(), Result::Ok);
    SetDeviceBackend(nullptr);
}

// ---- Batches: the kit lock taken once for many calls ----

// A batch nests on its system; the calls that release the kit lock or wait for a kit thread answer
// NotReady inside it and work again after it; a second system's batch is refused while one is held.
TEST_F(KitFixture, ABatchNestsAndRefusesWhatWouldReleaseItsLock)
{
    StartKit();
    ChannelGroup* group = nullptr;
    ASSERT_EQ(system->createChannelGroup("batched", &group), Result::Ok);
    System* other = nullptr;
    ASSERT_EQ(System_Create(&other), Result::Ok);

    EXPECT_EQ(system->endBatch(), Result::InvalidParameter);
    ASSERT_EQ(system->beginBatch(), Result::Ok);
    ASSERT_EQ(system->beginBatch(), Result::Ok);
    // Setters and getters work inside the batch on the same thread, and a value set there can be
    // read back at once.
    EXPECT_EQ(group->setVolume(0.5f), Result::Ok);
    float volume = 0.0f;
    EXPECT_EQ(group->getVolume(&volume), Result::Ok);
    EXPECT_EQ(volume, 0.5f);
    // The lambdas capture nothing, so they convert to plain function pointers and the loop can run
    // the calls by name.
    const struct
    {
        const char* call;
        Result (*run)(System*);
    } refused[] = {
        {"update", [](System* s) { return s->update(); }},
        {"close", [](System* s) { return s->close(); }},
        {"release", [](System* s) { return s->release(); }},
        {"setDriver", [](System* s) { return s->setDriver(0); }},
        {"init", [](System* s) { return s->init(8, 0, nullptr); }},
    };
    for (const auto& c : refused)
        EXPECT_EQ(c.run(system), Result::NotReady) << c.call;
    EXPECT_EQ(other->beginBatch(), Result::NotReady);
    // The refused begin must not have opened anything on the second system, so there is nothing to
    // end.
    EXPECT_EQ(other->endBatch(), Result::InvalidParameter);
    // The refused calls changed nothing: the system still plays through its group.
    Sound* sound = MakeSound(TestSignal(256, 1, 3), 1, 48000);
    Channel* channel = nullptr;
    ASSERT_EQ(system->playSound(sound, false, &channel), Result::Ok);
    EXPECT_EQ(channel->setChannelGroup(group), Result::Ok);
    EXPECT_EQ(system->endBatch(), Result::Ok);
    EXPECT_EQ(system->update(), Result::NotReady) << "still inside the outer batch";
    EXPECT_EQ(system->endBatch(), Result::Ok);
    EXPECT_EQ(system->endBatch(), Result::InvalidParameter);

    EXPECT_EQ(system->update(), Result::Ok);
    bool playing = false;
    EXPECT_EQ(channel->isPlaying(&playing), Result::Ok);
    EXPECT_TRUE(playing);
    // The group is at half volume, so samples other than 0 show that the voice still reaches the
    // output through it.
    const std::vector<float> block = device.Pull(64);
    EXPECT_TRUE(std::any_of(block.begin(), block.end(), [](float x) { return x != 0.0f; }));
    EXPECT_EQ(other->beginBatch(), Result::Ok);
    EXPECT_EQ(other->endBatch(), Result::Ok);
    EXPECT_EQ(other->release(), Result::Ok);

    {
        // A scope on a null system is allowed and does nothing; Active tells the caller which case
        // it has.
        BatchScope none(nullptr);
        EXPECT_FALSE(none.Active());
        BatchScope scope(system);
        EXPECT_TRUE(scope.Active());
        BatchScope inner(system);
        EXPECT_TRUE(inner.Active());
        EXPECT_EQ(system->update(), Result::NotReady);
    }
    // Leaving the block must have ended both scopes: update works again, and one more endBatch
    // finds nothing open.
    EXPECT_EQ(system->update(), Result::Ok);
    EXPECT_EQ(system->endBatch(), Result::InvalidParameter);
}

// A batch holds the kit lock from its start to its end: another thread cannot take it meanwhile, and
// that thread's call made during the batch sees the batch's last value once the batch ends.
TEST_F(KitFixture, ABatchKeepsOtherThreadsOutUntilItEnds)
{
    StartKit();
    ChannelGroup* group = nullptr;
    ASSERT_EQ(system->createChannelGroup("shared", &group), Result::Ok);
    // Goes past the public interface to the lock itself, because the test has to see who holds it
    // and not just what the calls answer.
    std::recursive_mutex& kitLock = static_cast<detail::SystemImpl*>(system)->lock;
    // Tries the lock from a new thread. The mutex is recursive, so a try on the thread that owns
    // the batch would succeed and show nothing. The lock is given back by the same thread that
    // took it, and the join comes before the result is read.
    auto takenElsewhere = [&]
    {
        bool taken = false;
        std::thread other(
            [&]
            {
                taken = kitLock.try_lock();
                if (taken)
                    kitLock.unlock();
            });
        other.join();
        return taken;
    };
    ASSERT_TRUE(takenElsewhere()) << "the lock is free before the batch";

    ASSERT_EQ(system->beginBatch(), Result::Ok);
    EXPECT_EQ(group->setVolume(0.25f), Result::Ok);
    EXPECT_FALSE(takenElsewhere()) << "the batch holds the kit lock between its calls";
    float seen = -1.0f;
    Result seenResult = Result::Internal;
    // This read may block on the batch or may start after it has ended. It gives 0.75 in both
    // cases, so the test does not depend on timing. The 0.25 set earlier must not be seen, since
    // the lock is held until the last value is in.
    std::thread reader([&] { seenResult = group->getVolume(&seen); });
    EXPECT_EQ(group->setVolume(0.75f), Result::Ok);
    EXPECT_EQ(system->endBatch(), Result::Ok);
    reader.join();
    EXPECT_EQ(seenResult, Result::Ok);
    EXPECT_EQ(seen, 0.75f);
    EXPECT_TRUE(takenElsewhere()) << "the lock is free after the batch";
}

// Batches of setters while a device thread mixes: the mix waits for each batch (the sanitizer
// builds check the lock really covers them).
TEST(SoundKitStress, BatchesOfSettersWhileTheDeviceMixes)
{
    ThreadedDevice device;
    SetDeviceBackend(&device);
    System* system = nullptr;
    ASSERT_EQ(System_Create(&system), Result::Ok);
    ASSERT_EQ(system->setOutput(OutputType::Device), Result::Ok);
    ASSERT_EQ(system->setDSPBufferSize(256, 4), Result::Ok);
    ASSERT_EQ(system->init(8, 0, nullptr), Result::Ok);
    ChannelGroup* group = nullptr;
    ASSERT_EQ(system->createChannelGroup("batched", &group), Result::Ok);
    DSP* unit = nullptr;
    ASSERT_EQ(system->createDSPByType(DSPType::Lowpass, &unit), Result::Ok);
    ASSERT_EQ(group->addDSP(unit, nullptr), Result::Ok);
    for (int round = 0; round < 50; ++round)
    {
        {
            // The scope sits in a block of its own so that it ends before the update below, which
            // would be refused inside a batch.
            BatchScope batch(system);
            ASSERT_TRUE(batch.Active());
            const float r = static_cast<float>(round);
            EXPECT_EQ(group->setVolume(0.5f + 0.01f * r), Result::Ok);
            EXPECT_EQ(group->setPitch(1.0f + 0.01f * r), Result::Ok);
            EXPECT_EQ(unit->setParameter(0, 1000.0f + 10.0f * r), Result::Ok);
            float value = 0.0f;
            EXPECT_EQ(unit->getParameter(0, &value, nullptr, 0), Result::Ok);
            EXPECT_EQ(value, 1000.0f + 10.0f * r);
        }
        if (round % 10 == 0)
        {
            ASSERT_TRUE(device.WaitPulls(1));
        }
        EXPECT_EQ(system->update(), Result::Ok);
    }
    float volume = 0.0f;
    EXPECT_EQ(group->getVolume(&volume), Result::Ok);
    // The last round is 49, so the volume ends at about 0.99. The same float expression is used as
    // in the loop, which makes an exact comparison possible.
    EXPECT_EQ(volume, 0.5f + 0.01f * 49.0f);
    EXPECT_EQ(unit->release(), Result::Ok);
    EXPECT_EQ(group->release(), Result::Ok);
    EXPECT_EQ(system->release(), Result::Ok);
    SetDeviceBackend(nullptr);
}

// The raw-open bit is 0x1000 (what the engine stores for raw web data) and 0x4000 is the
// accurate-time bit, accepted and ignored: a module opened with it is still a module, and memory
// opened raw is PCM of the format given.
TEST_F(KitFixture, RawOpenAndAccurateTimeKeepTheirStoredBits)
{
    StartKit();
    EXPECT_EQ(kModeOpenRaw, 0x1000u);
    EXPECT_EQ(kModeAccurateTime, 0x4000u);
    const std::vector<uint8_t> module = audiowriter::MakeModule();
    CreateSoundExInfo moduleInfo;
    // The length is the one field set, because the module's own data tells the kit the rest.
    moduleInfo.length = static_cast<unsigned int>(module.size());
    Sound* tracker = nullptr;
    // With the memory flag the name argument is a pointer to the data and not a path, hence the
    // cast.
    ASSERT_EQ(system->createSound(reinterpret_cast<const char*>(module.data()),
                                  kModeOpenMemory | kModeAccurateTime | kModeCreateSample, &moduleInfo,
                                  &tracker),
              Result::Ok);
    SoundType type = SoundType::Unknown;
    ASSERT_EQ(tracker->getFormat(&type, nullptr, nullptr, nullptr), Result::Ok);
    EXPECT_EQ(type, SoundType::Mod);
    EXPECT_EQ(tracker->release(), Result::Ok);

    // Eight 16-bit values are 16 bytes, which as stereo make 4 frames. Bare samples carry no
    // header, so the channel count, rate and format have to come from the info.
    const int16_t pcm[8] = {0, 100, 200, 300, 400, 500, 600, 700};
    CreateSoundExInfo rawInfo;
    rawInfo.length = sizeof(pcm);
    rawInfo.numChannels = 2;
    rawInfo.defaultFrequency = 8000;
    rawInfo.format = SoundFormat::Pcm16;
    Sound* raw = nullptr;
    ASSERT_EQ(system->createSound(reinterpret_cast<const char*>(pcm),
                                  kModeOpenMemory | kModeOpenRaw | kModeCreateSample, &rawInfo, &raw),
              Result::Ok);
    int channels = 0;
    ASSERT_EQ(raw->getFormat(&type, nullptr, &channels, nullptr), Result::Ok);
    EXPECT_EQ(type, SoundType::Raw);
    EXPECT_EQ(channels, 2);
    unsigned int frames = 0;
    ASSERT_EQ(raw->getLength(&frames, TimeUnit::Pcm), Result::Ok);
    EXPECT_EQ(frames, 4u);
    EXPECT_EQ(raw->release(), Result::Ok);
}

// A user sound's data source: bytes handed out from a position that the kit can move. The read
// asks the kit for the sound's user data, so it also shows the callback may call into the kit.
struct UserSource
{
    // The position counts bytes, while the seeks are kept in frames as the kit passed them. The
    // kit gets a bare pointer to this object as user data, so the object must outlive the reads of
    // its sound.
    std::vector<uint8_t> bytes;
    size_t position = 0;
    int bytesPerFrame = 1;
    int reads = 0;
    std::vector<unsigned int> seeks;
};

// Fills the whole buffer in any case: with 1760 bytes left and 2048 asked for, it copies 1760 and
// zeroes 288. It then answers EndOfData, which the stream decoder takes as no data at all. That
// decoder does not ask beyond the sound's length, so a source as long as its sound answers Ok to
// the last frame.
Result ReadUserSource(Sound* sound, void* data, unsigned int length)
{
    void* userData = nullptr;
    if (sound->getUserData(&userData) != Result::Ok || userData == nullptr)
        return Result::Internal;
    auto& source = *static_cast<UserSource*>(userData);
    ++source.reads;
    const size_t take = std::min<size_t>(length, source.bytes.size() - source.position);
    std::memcpy(data, source.bytes.data() + source.position, take);
    std::memset(static_cast<uint8_t*>(data) + take, 0, length - take);
    source.position += take;
    return take == length ? Result::Ok : Result::EndOfData;
}

// Turns a frame into a byte offset, so frame 10 of 16-bit mono becomes byte 20, and stops at the
// end of the data. The request is recorded before that limit is applied, so the test sees what the
// kit asked for.
Result SeekUserSource(Sound* sound, int, unsigned int position, TimeUnit unit)
{
    void* userData = nullptr;
    if (sound->getUserData(&userData) != Result::Ok || userData == nullptr || unit != TimeUnit::Pcm)
        return Result::Internal;
    auto& source = *static_cast<UserSource*>(userData);
    source.seeks.push_back(position);
    source.position = std::min(source.bytes.size(), size_t(position) * size_t(source.bytesPerFrame));
    return Result::Ok;
}

// One format played once or in a loop; the loop bits are added to the mode when the sound is made.
struct UserStreamCase
{
    const char* name;
    SoundFormat format;
    Mode loop;
};

class UserStreamTest : public KitFixture, public ::testing::WithParamInterface<UserStreamCase>
{
protected:
    // Not a multiple of the 512-frame decode buffer: five full reads give 2560 frames and a sixth
    // brings the last 440.
    static constexpr int kFrames = 3000;

    // The test signal in the case's format.
    static std::vector<uint8_t> Encoded(SoundFormat format)
    {
        const std::vector<float> signal = TestSignal(kFrames, 1, 7);
        std::vector<uint8_t> out;
        for (float x : signal)
        {
            if (format == SoundFormat::Pcm16)
            {
                // Clamped before scaling, because a value beyond 16 bits would not survive the
                // cast. The bytes go out lowest first: -2 is FE FF.
                const auto v = static_cast<int16_t>(std::lrint(std::clamp(x, -1.0f, 1.0f) * 32767.0f));
                out.push_back(uint8_t(v & 0xff));
                out.push_back(uint8_t((v >> 8) & 0xff));
            }
            else
            {
                uint8_t b[4];
                std::memcpy(b, &x, 4);
                out.insert(out.end(), b, b + 4);
            }
        }
        return out;
    }

    // Binds the source to the new sound through the user data. Two sounds need two sources, since
    // the read position lives in the source and would otherwise be shared.
    Sound* Make(UserSource& source, Mode mode)
    {
        const UserStreamCase& c = GetParam();
        source.bytes = Encoded(c.format);
        source.bytesPerFrame = c.format == SoundFormat::Pcm16 ? 2 : 4;
        CreateSoundExInfo info;
        info.length = static_cast<unsigned int>(source.bytes.size());
        info.numChannels = 1;
        info.defaultFrequency = 48000;
        info.format = c.format;
        info.decodeBufferSize = 512;
        info.userData = &source;
        info.pcmReadCallback = ReadUserSource;
        info.pcmSetPosCallback = SeekUserSource;
        Sound* sound = nullptr;
        EXPECT_EQ(system->createSound(nullptr, kModeOpenUser | c.loop | mode, &info, &sound), Result::Ok);
        return sound;
    }

    // What the device pulls while the sound plays from the start of a block.
    std::vector<float> Play(Sound* sound, int frames)
    {
        Channel* channel = nullptr;
        EXPECT_EQ(system->playSound(sound, false, &channel), Result::Ok);
        std::vector<float> out = device.Pull(frames);
        // Stopping and then updating clears the voice away, so the next sound plays alone. The
        // pointer is null if the play failed, which the check above has already reported.
        if (channel)
            channel->stop();
        system->update();
        return out;
    }
};

// Makes the same data into a sample, read in full at creation, and a stream, read while it plays,
// and requires equal output down to the last bit.
TEST_P(UserStreamTest, AStreamReadOnDemandPlaysAsTheSampleFilledAtCreation)
{
    StartKit();
    UserSource sampleSource, streamSource;
    Sound* sample = Make(sampleSource, kModeCreateSample);
    Sound* stream = Make(streamSource, kModeCreateStream);
    ASSERT_NE(sample, nullptr);
    // Rounds up: (3000 + 511) / 512 is 6 reads.
    ASSERT_NE(stream, nullptr);
    // The decode buffer size is in frames: the sample reads its whole data at creation in 512s.
    EXPECT_EQ(sampleSource.reads, (kFrames + 511) / 512);
    EXPECT_EQ(streamSource.reads, 0) << "the stream reads nothing before it plays";
    unsigned int frames = 0;
    ASSERT_EQ(stream->getLength(&frames, TimeUnit::Pcm), Result::Ok);
    EXPECT_EQ(frames, unsigned(kFrames));
    void* p = nullptr;
    unsigned int l = 0;
    EXPECT_NE(stream->lock(0, 4, &p, nullptr, &l, nullptr), Result::Ok) << "a stream holds no data to lock";

    // Eight whole blocks of 1024, so both plays start on a block boundary. It is longer than the
    // 3000 frames: a single play runs out in it, and a loop passes its end twice.
    const int pulled = 8192;
    const std::vector<float> fromSample = Play(sample, pulled);
    const std::vector<float> fromStream = Play(stream, pulled);
    ASSERT_EQ(fromSample.size(), fromStream.size());
    double energy = 0.0;
    for (size_t i = 0; i < fromSample.size(); ++i)
    {
        // The output is stereo, so half the index is the frame.
        ASSERT_EQ(fromStream[i], fromSample[i]) << "frame " << i / 2;
        // Two silent buffers would compare equal as well. The summed squares rule that out.
        energy += double(fromSample[i]) * fromSample[i];
    }
    EXPECT_GT(energy, 1.0) << "the sound was heard";
    EXPECT_GT(streamSource.reads, 0);
    if (GetParam().loop == kModeLoopNormal)
    {
        // At the end of the data the decoder returns nothing, and the looping voice then seeks to
        // frame 0, which reaches the source's position callback.
        ASSERT_FALSE(streamSource.seeks.empty()) << "a loop moves the source back to its start";
        EXPECT_EQ(streamSource.seeks.front(), 0u);
    }
    else
        EXPECT_TRUE(streamSource.seeks.empty());

    // Released, the stream's callback is never called again.
    const int readsBefore = streamSource.reads;
    Channel* channel = nullptr;
    ASSERT_EQ(system->playSound(stream, false, &channel), Result::Ok);
    device.Pull(1024);
    // The channel has not been stopped here, so the release itself has to cut the voice off from
    // the source.
    EXPECT_EQ(stream->release(), Result::Ok);
    const int readsAtRelease = streamSource.reads;
    // Shows that the second play did call the source; otherwise an unchanged count after the
    // release would prove nothing.
    EXPECT_GT(readsAtRelease, readsBefore);
    device.Pull(4096);
    EXPECT_EQ(streamSource.reads, readsAtRelease);
    EXPECT_EQ(sample->release(), Result::Ok);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, UserStreamTest,
    ::testing::Values(UserStreamCase{"float_once", SoundFormat::PcmFloat, kModeLoopOff},
                      UserStreamCase{"pcm16_once", SoundFormat::Pcm16, kModeLoopOff},
                      UserStreamCase{"float_looping", SoundFormat::PcmFloat, kModeLoopNormal},
                      UserStreamCase{"pcm16_looping", SoundFormat::Pcm16, kModeLoopNormal}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KitFixture, AUserStreamNeedsItsReadCallback)
{
    StartKit();
    CreateSoundExInfo info;
    info.length = 4000;
    info.numChannels = 1;
    info.defaultFrequency = 48000;
    info.format = SoundFormat::PcmFloat;
    Sound* sound = nullptr;
    EXPECT_EQ(system->createSound(nullptr, kModeOpenUser | kModeCreateStream, &info, &sound),
              Result::InvalidParameter);
    EXPECT_EQ(sound, nullptr);
    // With a callback the same sound is made.
    UserSource source;
    // 4000 bytes are 1000 float frames. No position callback is given, so the read callback alone
    // is enough to make the stream.
    source.bytes.assign(4000, 0);
    source.bytesPerFrame = 4;
    info.userData = &source;
    info.pcmReadCallback = ReadUserSource;
    ASSERT_EQ(system->createSound(nullptr, kModeOpenUser | kModeCreateStream, &info, &sound), Result::Ok);
    EXPECT_EQ(sound->release(), Result::Ok);
}
// A user unit's own callbacks: create runs inside createDSP and its failure makes no unit; the
// parameter table gives the starting values and the entries; more than eight parameters are kept (up
// to the user-unit limit); reset and set position reach their callbacks; built-in units answer Ok.
struct UnitCalls
{
    // The callbacks find this object through the state's plugin data, which is the user data of
    // the description. The test keeps the pointer and can change the create result between two
    // creations.
    int creates = 0;
    int resets = 0;
    unsigned int position = 0;
    Result createResult = Result::Ok;
};

// Counts before it answers, so a creation that fails is counted too.
Result CountCreate(DSPState* state)
{
    auto* calls = static_cast<UnitCalls*>(state->pluginData);
    ++calls->creates;
    return calls->createResult;
}

Result CountReset(DSPState* state)
{
    ++static_cast<UnitCalls*>(state->pluginData)->resets;
    return Result::Ok;
}

// Answers something other than Ok on purpose, so the test can see that setPosition hands the
// callback's own result back to the caller.
Result KeepPosition(DSPState* state, unsigned int position)
{
    static_cast<UnitCalls*>(state->pluginData)->position = position;
    return Result::Unsupported;
}

TEST_F(KitFixture, AUserUnitRunsItsCreateResetAndPositionCallbacksAndKeepsItsParameterTable)
{
    StartKit();
    // Twelve entries, each with its own limits, default and name, so an entry kept under the wrong
    // index would show.
    std::vector<DSPParameterDesc> table(12);
    for (size_t i = 0; i < table.size(); ++i)
    {
        table[i].min = -float(i);
        table[i].max = float(i) + 1.0f;
        table[i].defaultValue = 0.5f * float(i);
        std::snprintf(table[i].name, sizeof(table[i].name), "p%zu", i);
        std::snprintf(table[i].label, sizeof(table[i].label), "dB");
        table[i].description = "a parameter";
    }
    UnitCalls calls;
    DSPDescription description;
    std::snprintf(description.name, sizeof(description.name), "%s", "tabled");
    description.create = CountCreate;
    description.reset = CountReset;
    description.setPosition = KeepPosition;
    description.numParameters = int(table.size());
    description.paramDesc = table.data();
    description.userData = &calls;

    // The first creation is made to fail: the callback's code has to come back from createDSP and
    // the caller's pointer has to stay null.
    calls.createResult = Result::Unsupported;
    DSP* unit = nullptr;
    EXPECT_EQ(system->createDSP(&description, &unit), Result::Unsupported);
    EXPECT_EQ(unit, nullptr);
    EXPECT_EQ(calls.creates, 1);

    calls.createResult = Result::Ok;
    ASSERT_EQ(system->createDSP(&description, &unit), Result::Ok);
    EXPECT_EQ(calls.creates, 2);
    int count = 0;
    ASSERT_EQ(unit->getNumParameters(&count), Result::Ok);
    EXPECT_EQ(count, 12);
    for (int i = 0; i < count; ++i)
    {
        float value = -1.0f;
        ASSERT_EQ(unit->getParameter(i, &value, nullptr, 0), Result::Ok);
        // Halves are exact in binary, so comparing for equality works. The value starts at -1,
        // which no default here equals.
        EXPECT_EQ(value, 0.5f * float(i)) << i;
        DSPParameterDesc info;
        ASSERT_EQ(unit->getParameterInfo(i, &info), Result::Ok);
        EXPECT_EQ(info.max, float(i) + 1.0f);
        EXPECT_EQ(std::string(info.name), "p" + std::to_string(i));
    }
    // The last entry runs from -11 to 12, so 7 is kept as it is. The index also shows that
    // parameters past the eighth are stored.
    ASSERT_EQ(unit->setParameter(11, 7.0f), Result::Ok);
    float value = 0.0f;
    ASSERT_EQ(unit->getParameter(11, &value, nullptr, 0), Result::Ok);
    EXPECT_EQ(value, 7.0f);
    DSPParameterDesc info;
    // The valid indices are 0 to 11, so 12 is the first one outside the table.
    EXPECT_EQ(unit->getParameterInfo(12, &info), Result::InvalidParameter);
    EXPECT_EQ(unit->reset(), Result::Ok);
    EXPECT_EQ(calls.resets, 1);
    EXPECT_EQ(unit->setPosition(4410), Result::Unsupported);
    EXPECT_EQ(calls.position, 4410u);

    // Without a table every parameter starts at 0 and has no entry; a huge count is cut.
    description.paramDesc = nullptr;
    description.numParameters = 100000;
    description.create = nullptr;
    DSP* plain = nullptr;
    ASSERT_EQ(system->createDSP(&description, &plain), Result::Ok);
    ASSERT_EQ(plain->getNumParameters(&count), Result::Ok);
    EXPECT_EQ(count, kMaxUserDSPParameters);
    // The last index that is left after the cut must be usable and not just counted.
    ASSERT_EQ(plain->getParameter(count - 1, &value, nullptr, 0), Result::Ok);
    EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(plain->getParameterInfo(0, &info), Result::InvalidParameter);

    DSP* lowpass = nullptr;
    ASSERT_EQ(system->createDSPByType(DSPType::Lowpass, &lowpass), Result::Ok);
    // A built-in unit has no callbacks of the caller's to run, so both calls simply succeed. Like
    // the unit without a table, it has no parameter entry to give.
    EXPECT_EQ(lowpass->reset(), Result::Ok);
    EXPECT_EQ(lowpass->setPosition(3), Result::Ok);
    EXPECT_EQ(lowpass->getParameterInfo(0, &info), Result::InvalidParameter);
    for (DSP* d : {unit, plain, lowpass})
        EXPECT_EQ(d->release(), Result::Ok);
    // The unit has a reset callback, but its handle is checked first, so a released unit gives the
    // error and the callback does not run.
    EXPECT_EQ(unit->reset(), Result::InvalidHandle);
}

} // namespace
