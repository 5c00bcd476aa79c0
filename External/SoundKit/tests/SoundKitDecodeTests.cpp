// Decoded sounds against each library's own decode of the same file: every container and codec
// read through Sound::lock in sample mode; stream, compressed and sample modes playing the same
// samples into a WAV file; non-blocking opens; and bad files refused with the right code.

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>
#include <unistd.h>

#include "External/SoundKit/tests/KitTestSupport.h"
#include "Tools/AudioWriter/AudioEncoders.h"

namespace
{
using namespace kittest;
using namespace audiowriter;

// Builds a path such as /tmp/soundkit-decode-<pid>-cut.wav; an unset or empty TMPDIR falls back to
// /tmp. The process id keeps test processes that run side by side apart, but within one process
// the same leaf gives the same path, so tests pick distinct leaves and remove their files
// themselves.
std::string TempFile(const std::string& leaf)
{
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/soundkit-decode-" + std::to_string(::getpid()) + "-" +
           leaf;
}

// Locks the whole sound from byte 0 and copies its samples out as interleaved floats. A refused
// lock gives an empty vector, so callers check the size or compare with data known not to be
// empty. The checks here are EXPECT because gtest's ASSERT macros need a function that returns
// void.
std::vector<float> LockAsFloats(Sound* sound)
{
    SoundFormat format = SoundFormat::None;
    int channels = 0, bits = 0;
    EXPECT_EQ(sound->getFormat(nullptr, &format, &channels, &bits), Result::Ok);
    unsigned int bytes = 0;
    EXPECT_EQ(sound->getLength(&bytes, TimeUnit::PcmBytes), Result::Ok);
    void* p1 = nullptr;
    void* p2 = nullptr;
    unsigned int l1 = 0, l2 = 0;
    std::vector<float> out;
    if (sound->lock(0, bytes, &p1, &p2, &l1, &l2) != Result::Ok)
        return out;
    // Dividing by 32768 maps 16-bit samples exactly: -32768 becomes -1.0 and 16384 becomes 0.5.
    // Any other format is read as 32-bit floats, four bytes a sample.
    if (format == SoundFormat::Pcm16)
    {
        const int16_t* s = static_cast<const int16_t*>(p1);
        for (unsigned int i = 0; i < l1 / 2; ++i)
            out.push_back(static_cast<float>(s[i]) / 32768.0f);
    }
    else
    {
        const float* f = static_cast<const float*>(p1);
        out.assign(f, f + l1 / 4);
    }
    // The floats were copied first, so the result no longer depends on the locked memory.
    sound->unlock(p1, p2, l1, l2);
    return out;
}

// KitFixture already brings the gtest base class, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second ::testing::Test base.
class DecodeTest : public KitFixture, public ::testing::WithParamInterface<Encoding>
{
};

// Compares with the library's decode of the same file, not with the source signal, because lossy
// codecs change the samples and may change their number. With the codec's own losses on both
// sides, the comparison can demand equality without a tolerance.
TEST_P(DecodeTest, SampleModeEqualsTheReferenceDecode)
{
    const Encoding encoding = GetParam();
    StartKit();
    const int channels = 2;
    const int rate = 44100;
    const std::vector<float> signal = TestSignal(22050, channels, 21);
    const std::vector<uint8_t> bytes = Encode(encoding, signal, channels, rate);
    ASSERT_GT(bytes.size(), 64u) << EncodingName(encoding);
    // The encoding's name also serves as a gtest parameter name, which allows just letters, digits
    // and underscores. The file therefore has no extension, and the format has to be recognised
    // from its content.
    const std::string path = TempFile(EncodingName(encoding));
    ASSERT_TRUE(WriteFile(path, bytes));
    Decoded reference;
    ASSERT_TRUE(ReferenceDecode(encoding, path, reference));
    Sound* sound = nullptr;
    ASSERT_EQ(system->createSound(path.c_str(), kModeCreateSample, nullptr, &sound), Result::Ok);
    int gotChannels = 0;
    ASSERT_EQ(sound->getFormat(nullptr, nullptr, &gotChannels, nullptr), Result::Ok);
    EXPECT_EQ(gotChannels, reference.channels);
    float frequency = 0;
    ASSERT_EQ(sound->getDefaults(&frequency, nullptr, nullptr, nullptr), Result::Ok);
    EXPECT_EQ(frequency, static_cast<float>(reference.rate));
    unsigned int frames = 0;
    ASSERT_EQ(sound->getLength(&frames, TimeUnit::Pcm), Result::Ok);
    // The length counts frames while the reference holds interleaved samples: 22050 stereo frames
    // stand for 44100 floats.
    EXPECT_EQ(frames * static_cast<unsigned int>(reference.channels), reference.frames.size());
    const std::vector<float> decoded = LockAsFloats(sound);
    // This has to stop the test on a mismatch, since the loop below indexes both vectors with one
    // counter.
    ASSERT_EQ(decoded.size(), reference.frames.size());
    // Differences are counted and checked once, so a wrong decode gives one failure with a total
    // rather than tens of thousands of messages.
    size_t differing = 0;
    for (size_t i = 0; i < decoded.size(); ++i)
        differing += decoded[i] != reference.frames[i] ? 1 : 0;
    EXPECT_EQ(differing, 0u) << EncodingName(encoding);
    std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(Formats, DecodeTest,
                         ::testing::Values(Encoding::Wav16, Encoding::Wav24, Encoding::WavFloat,
                                           Encoding::WavImaAdpcm, Encoding::WavMsAdpcm, Encoding::Wav8,
                                           Encoding::Aiff16, Encoding::Vorbis, Encoding::Mp2, Encoding::Mp3,
                                           Encoding::AacAdts, Encoding::AacM4a),
                         [](const auto& info) { return std::string(EncodingName(info.param)); });

// The writer's encodings are a function of the signal alone: the same signal encodes to the same
// bytes, and no encoding carries the time it was written (libsndfile's float WAV "PEAK" chunk
// does), so the checked-in seeds and every tool run can be reproduced.
TEST(SoundKitWriter, EncodingsAreReproducibleAndCarryNoTimeStamp)
{
    std::vector<float> signal(2 * 3000);
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = static_cast<float>(0.4 * std::sin(static_cast<double>(i) * 0.03));
    for (Encoding e : kAllEncodings)
    {
        SCOPED_TRACE(EncodingName(e));
        const std::vector<uint8_t> first = Encode(e, signal, 2, 44100);
        ASSERT_FALSE(first.empty());
        EXPECT_EQ(Encode(e, signal, 2, 44100), first);
        // Built from iterators, the string keeps zero bytes and the search covers the whole file.
        // The search is needed besides the comparison above: two encodings made within the same
        // second could carry equal time stamps and still match.
        const std::string bytes(first.begin(), first.end());
        EXPECT_EQ(bytes.find("PEAK"), std::string::npos);
    }
}

// Follows the path of the codec test for a tracker module, whose reference is rendered by a player
// instead of decoded from stored audio.
TEST_F(KitFixture, ModulesEqualTheReferencePlayer)
{
    StartKit();
    const std::string path = TempFile("test.mod");
    ASSERT_TRUE(WriteFile(path, MakeModule()));
    Decoded reference;
    ASSERT_TRUE(ReferenceDecodeModule(path, reference));
    // Without this check a failed lock, which yields an empty vector, would equal an empty
    // reference and pass.
    ASSERT_FALSE(reference.frames.empty());
    Sound* sound = nullptr;
    ASSERT_EQ(system->createSound(path.c_str(), kModeCreateSample, nullptr, &sound), Result::Ok);
    SoundType type = SoundType::Unknown;
    ASSERT_EQ(sound->getFormat(&type, nullptr, nullptr, nullptr), Result::Ok);
    EXPECT_EQ(type, SoundType::Mod);
    EXPECT_EQ(LockAsFloats(sound), reference.frames);
    std::remove(path.c_str());
}

// One run of a sound in a mode into a WAV file on a manual clock; returns the file.
struct Clock
{
    // Time moves only when a test writes this field, so the runs that are compared see the same
    // sequence of times.
    double seconds = 0;
    // Static so that it fits a plain function pointer; `c` is the Clock whose address was given to
    // setClock, and that object has to outlive the system using it.
    static double Read(void* c) { return static_cast<Clock*>(c)->seconds; }
};

// Each run has a System of its own, so the runs compared share no playback state. The clock is a
// local that stays alive past release, and the output file is read into memory and removed before
// returning.
std::vector<uint8_t> PlayToWav(const std::string& source, Mode mode, const std::string& out, float pitch)
{
    System* system = nullptr;
    EXPECT_EQ(System_Create(&system), Result::Ok);
    Clock clock;
    system->setOutput(OutputType::WavWriter);
    system->setOutputFileName(out.c_str());
    system->setClock(&Clock::Read, &clock);
    // A small stream buffer makes the stream thread refill many times during the run.
    system->setStreamBufferSize(4096, TimeUnit::PcmBytes);
    EXPECT_EQ(system->init(8, 0, nullptr), Result::Ok);
    Sound* sound = nullptr;
    EXPECT_EQ(system->createSound(source.c_str(), mode, nullptr, &sound), Result::Ok);
    Channel* channel = nullptr;
    // Starts paused so that the new frequency is in place before the first sample is mixed;
    // otherwise the beginning could play at the file's own rate.
    EXPECT_EQ(system->playSound(sound, true, &channel), Result::Ok);
    float frequency = 0;
    channel->getFrequency(&frequency);
    // The pitch scales the sound's own rate: 44100 Hz at 1.37 becomes 60417 Hz.
    channel->setFrequency(frequency * pitch);
    channel->setPaused(false);
    // 45 steps of 1/60 second make 0.75 seconds. The longest source used here, 30000 frames at
    // 44100 Hz and pitch 1, lasts about 0.68 seconds, so it ends inside the run. Each time is
    // computed from the frame number, so no rounding error builds up.
    for (int frame = 1; frame <= 45; ++frame)
    {
        clock.seconds = frame / 60.0;
        EXPECT_EQ(system->update(), Result::Ok);
    }
    // The release comes before the file is opened for reading, so the system has finished writing
    // it.
    EXPECT_EQ(system->release(), Result::Ok);
    std::ifstream in(out, std::ios::binary);
    // The empty braces make the end-of-stream iterator. A file that could not be opened gives an
    // empty vector, which the callers catch with their size checks.
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    std::remove(out.c_str());
    return bytes;
}

// Needs no KitFixture, since PlayToWav creates and releases a System for each run.
class ModeAgreementTest : public ::testing::TestWithParam<Encoding>
{
};

// The sample run is the yardstick and the other two must match it byte for byte, header included.
// Pitch 1.37 puts most read positions between source frames, so interpolation across the stream's
// refill boundaries is compared too.
TEST_P(ModeAgreementTest, StreamCompressedAndSampleModesPlayTheSameSamples)
{
    const Encoding encoding = GetParam();
    const std::vector<float> signal = TestSignal(30000, 2, 31);
    const std::string path = TempFile(std::string("modes-") + EncodingName(encoding));
    ASSERT_TRUE(WriteFile(path, Encode(encoding, signal, 2, 44100)));
    const std::vector<uint8_t> sample = PlayToWav(path, kModeCreateSample, TempFile("sample.wav"), 1.37f);
    const std::vector<uint8_t> stream = PlayToWav(path, kModeCreateStream, TempFile("stream.wav"), 1.37f);
    const std::vector<uint8_t> compressed =
        PlayToWav(path, kModeCreateCompressedSample, TempFile("compressed.wav"), 1.37f);
    // A 44-byte WAV header and 4 bytes for each 16-bit stereo frame: the file must be larger than
    // 120044 bytes.
    ASSERT_GT(sample.size(), 44u + 4u * 30000u) << "the run covers the whole sound";
    size_t nonZero = 0;
    for (size_t i = 44; i < sample.size(); ++i)
        nonZero += sample[i] != 0 ? 1 : 0;
    // Three silent files would agree as well, so the yardstick must hold sound. At pitch 1.37 the
    // 30000 frames fill about 23800 output frames at 48 kHz, roughly two thirds of the 36000 in
    // the run, which leaves room above one half.
    EXPECT_GT(nonZero, sample.size() / 2) << "the sound is heard";
    EXPECT_EQ(stream, sample);
    EXPECT_EQ(compressed, sample);
    std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(Formats, ModeAgreementTest,
                         ::testing::Values(Encoding::Wav16, Encoding::Vorbis, Encoding::Mp3),
                         [](const auto& info) { return std::string(EncodingName(info.param)); });

// Plays the file on the WAV writer and, at the fifth frame, seeks twice in a row (to 6000, then
// 1000); each seek's answer goes to `answers`.
std::vector<uint8_t> PlaySeekingToWav(const std::string& source, Mode mode, const std::string& out,
                                      std::vector<Result>& answers)
{
    System* system = nullptr;
    EXPECT_EQ(System_Create(&system), Result::Ok);
    Clock clock;
    system->setOutput(OutputType::WavWriter);
    system->setOutputFileName(out.c_str());
    system->setClock(&Clock::Read, &clock);
    EXPECT_EQ(system->init(8, 0, nullptr), Result::Ok);
    Sound* sound = nullptr;
    EXPECT_EQ(system->createSound(source.c_str(), mode, nullptr, &sound), Result::Ok);
    Channel* channel = nullptr;
    // Nothing is set on the channel before it sounds, so unlike PlayToWav it starts unpaused.
    EXPECT_EQ(system->playSound(sound, false, &channel), Result::Ok);
    for (int frame = 1; frame <= 40; ++frame)
    {
        clock.seconds = frame / 60.0;
        EXPECT_EQ(system->update(), Result::Ok);
        // Five steps are 1/12 second, or 3675 source frames at 44100 Hz: the first seek goes
        // forward and the second back. The manual clock stands still between them. The 35 steps
        // left last longer than the 7000 frames after position 1000, so the sound still reaches
        // its end.
        if (frame == 5)
        {
            answers.push_back(channel->setPosition(6000, TimeUnit::Pcm));
            answers.push_back(channel->setPosition(1000, TimeUnit::Pcm));
        }
    }
    EXPECT_EQ(system->release(), Result::Ok);
    std::ifstream in(out, std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    std::remove(out.c_str());
    return bytes;
}

// On the WAV writer a stream seeks as a sample does, however fast the stream thread is: a seek
// that follows another before the stream thread took it replaces it (no "not ready" answer), and
// a stream whose whole data already sat in its buffer waits for the data after the seek instead
// of playing a block of silence.
TEST(SoundKitStreamSeeks, TwoSeeksInARowOnTheWavWriterPlayAsOnASample)
{
    const std::string path = TempFile("seeks.wav");
    // 8000 frames: the whole stream fits its buffer, so the buffer has ended before the seeks.
    ASSERT_TRUE(WriteFile(path, Encode(Encoding::Wav16, TestSignal(8000, 1, 5), 1, 44100)));
    std::vector<Result> sampleAnswers;
    std::vector<Result> streamAnswers;
    const std::vector<uint8_t> sample =
        PlaySeekingToWav(path, kModeCreateSample, TempFile("seek-sample.wav"), sampleAnswers);
    // The stream thread's timing can differ from run to run, so the stream is played three times
    // against one sample run.
    for (int run = 0; run < 3; ++run)
    {
        SCOPED_TRACE(run);
        // PlaySeekingToWav appends its answers, so those of the run before have to go first.
        streamAnswers.clear();
        const std::vector<uint8_t> stream =
            PlaySeekingToWav(path, kModeCreateStream, TempFile("seek-stream.wav"), streamAnswers);
        EXPECT_EQ(streamAnswers, (std::vector<Result>{Result::Ok, Result::Ok}));
        ASSERT_GT(stream.size(), 44u);
        EXPECT_EQ(stream, sample);
    }
    EXPECT_EQ(sampleAnswers, (std::vector<Result>{Result::Ok, Result::Ok}));
    std::remove(path.c_str());
}

// Cuts an Ogg Vorbis file and checks two things: the three modes write identical files, and the
// sound stops where the library's own decode of the cut file stops. The second check matters
// because three modes that stopped too early together would still agree.
TEST(SoundKitDecodeErrors, DataCutMidStreamEndsEveryModeAtTheSameLastGoodBlock)
{
    const std::vector<float> signal = TestSignal(30000, 2, 71);
    std::vector<uint8_t> bytes = Encode(Encoding::Vorbis, signal, 2, 44100);
    // Multiplying before dividing matters in integer arithmetic: 6 / 10 alone would be 0 and leave
    // nothing.
    bytes.resize(bytes.size() * 6 / 10);
    const std::string path = TempFile("cut.ogg");
    ASSERT_TRUE(WriteFile(path, bytes));
    const std::vector<uint8_t> sample = PlayToWav(path, kModeCreateSample, TempFile("cut-sample.wav"), 1.0f);
    const std::vector<uint8_t> stream = PlayToWav(path, kModeCreateStream, TempFile("cut-stream.wav"), 1.0f);
    const std::vector<uint8_t> compressed =
        PlayToWav(path, kModeCreateCompressedSample, TempFile("cut-compressed.wav"), 1.0f);
    ASSERT_GT(sample.size(), 44u);
    EXPECT_EQ(stream, sample);
    EXPECT_EQ(compressed, sample);
    // The sound is heard as far as the library itself decodes the cut file, then silent.
    Decoded reference;
    ASSERT_TRUE(ReferenceDecode(Encoding::Vorbis, path, reference));
    const double referenceFrames = static_cast<double>(reference.frames.size() / 2);
    // The cut must leave something to play and must also take something away; otherwise the end
    // position checked below would prove nothing.
    ASSERT_GT(referenceFrames, 0.0);
    ASSERT_LT(referenceFrames, 30000.0);
    size_t lastSound = 0;
    // Walks the 16-bit samples after the header and remembers the byte offset of the last one that
    // is not zero. Both bytes are tested because a quiet sample can have one zero byte.
    for (size_t i = 44; i + 1 < sample.size(); i += 2)
        if (sample[i] != 0 || sample[i + 1] != 0)
            lastSound = i;
    // Turns the byte offset into an output frame: offset 44 + 400 + 2 is the right sample of frame
    // 100, and the division drops the remainder.
    const double frame = static_cast<double>((lastSound - 44) / 4);
    // The source runs at 44100 Hz and the output at 48000, so 22050 decoded frames would end near
    // output frame 24000. Three frames of slack allow for interpolation at the end and for last
    // samples that round to zero.
    EXPECT_NEAR(frame, referenceFrames * 48000.0 / 44100.0, 3.0);
    std::remove(path.c_str());
}

// With kModeNonBlocking createSound answers Ok for both files, even the unreadable one; the
// outcome shows later in the open state.
TEST_F(KitFixture, NonBlockingOpensEndReadyOrFailed)
{
    StartKit();
    const std::vector<float> signal = TestSignal(8000, 1, 41);
    const std::string good = TempFile("nonblocking.ogg");
    const std::string bad = TempFile("nonblocking.bad");
    ASSERT_TRUE(WriteFile(good, Encode(Encoding::Vorbis, signal, 1, 22050)));
    ASSERT_TRUE(WriteFile(bad, std::vector<uint8_t>(500, 0x5A)));
    Sound* ready = nullptr;
    Sound* failed = nullptr;
    ASSERT_EQ(system->createSound(good.c_str(), kModeCreateSample | kModeNonBlocking, nullptr, &ready),
              Result::Ok);
    ASSERT_EQ(system->createSound(bad.c_str(), kModeCreateSample | kModeNonBlocking, nullptr, &failed),
              Result::Ok);
    // Polls every 10 ms for at most 6000 rounds, about a minute of sleeping, so an open that hangs
    // returns Loading and fails the test instead of blocking it. getOpenState itself must answer
    // Ok for the failed sound too, since the state carries the failure.
    auto waitState = [](Sound* sound)
    {
        OpenState state = OpenState::Loading;
        for (int i = 0; i < 6000 && state == OpenState::Loading; ++i)
        {
            EXPECT_EQ(sound->getOpenState(&state, nullptr, nullptr), Result::Ok);
            if (state == OpenState::Loading)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return state;
    };
    EXPECT_EQ(waitState(ready), OpenState::Ready);
    EXPECT_EQ(waitState(failed), OpenState::Error);
    Decoded reference;
    ASSERT_TRUE(ReferenceDecode(Encoding::Vorbis, good, reference));
    // Locked only once the sound is Ready, when its samples must equal those of a blocking decode.
    EXPECT_EQ(LockAsFloats(ready), reference.frames);
    Channel* channel = nullptr;
    // Any refusal will do here; the test does not pin down the code.
    EXPECT_NE(system->playSound(failed, true, &channel), Result::Ok);
    // The files stay until both opens have finished, because a background open may still be
    // reading them.
    std::remove(good.c_str());
    std::remove(bad.c_str());
}

struct BadFile
{
    // Becomes both the test's name and the temporary file's leaf, so it keeps to letters, digits
    // and underscores.
    const char* name;
    // A plain function pointer, so the lambdas in the table capture nothing; the bytes are made
    // when the test runs, not when the table is set up.
    std::vector<uint8_t> (*make)();
    unsigned int offset;
    unsigned int length;
    Result expected;
};

// 1000 mono 16-bit frames: a 44-byte header and 2000 data bytes, 2044 in all. The range cases
// below and the cut and packed files of a later test depend on this size.
std::vector<uint8_t> GoodWav()
{
    return Encode(Encoding::Wav16, TestSignal(1000, 1, 2), 1, 44100);
}

// Content that cannot be opened expects BadFormat, while a range reaching outside the 2044-byte
// file expects ReadFailed. Rates 999 and 192001 and the nine channels lie one step outside the
// limits that TheLayoutLimitsThemselvesOpen accepts.
const BadFile kBadFiles[] = {
    {"wrong_magic", [] { return std::vector<uint8_t>(2000, 0x11); }, 0, 0, Result::BadFormat},
    {"truncated_header",
     []
     {
         // 30 bytes end inside the format chunk, before its fields are complete and before any
         // data chunk.
         auto b = GoodWav();
         b.resize(30);
         return b;
     },
     0, 0, Result::BadFormat},
    {"nine_channels", [] { return Encode(Encoding::Wav16, TestSignal(100, 9, 2), 9, 44100); }, 0, 0,
     Result::BadFormat},
    {"rate_500", [] { return Encode(Encoding::Wav16, TestSignal(100, 1, 2), 1, 500); }, 0, 0,
     Result::BadFormat},
    {"rate_200000", [] { return Encode(Encoding::Wav16, TestSignal(100, 1, 2), 1, 200000); }, 0, 0,
     Result::BadFormat},
    {"rate_999", [] { return Encode(Encoding::Wav16, TestSignal(100, 1, 2), 1, 999); }, 0, 0,
     Result::BadFormat},
    {"rate_192001", [] { return Encode(Encoding::Wav16, TestSignal(100, 1, 2), 1, 192001); }, 0, 0,
     Result::BadFormat},
    {"range_past_the_file", GoodWav, 100, 100000, Result::ReadFailed},
    {"offset_past_the_file", GoodWav, 100000, 0, Result::ReadFailed},
    {"garbage_ogg",
     []
     {
         // The signature is right and the rest is not, so recognising the format by its first four
         // bytes is not enough; the parsing after it has to fail cleanly with BadFormat.
         std::vector<uint8_t> b(3000, 0x33);
         std::memcpy(b.data(), "OggS", 4);
         return b;
     },
     0, 0, Result::BadFormat},
};

class BadFileTest : public KitFixture, public ::testing::WithParamInterface<BadFile>
{
};

TEST_P(BadFileTest, IsRefusedWithItsCode)
{
    const BadFile c = GetParam();
    StartKit();
    const std::string path = TempFile(c.name);
    ASSERT_TRUE(WriteFile(path, c.make()));
    for (Mode mode : {kModeCreateSample, kModeCreateStream, kModeCreateCompressedSample})
    {
        CreateSoundExInfo info;
        info.fileOffset = c.offset;
        info.length = c.length;
        Sound* sound = reinterpret_cast<Sound*>(&info);
        EXPECT_EQ(system->createSound(path.c_str(), mode, &info, &sound), c.expected)
            << c.name << " mode " << mode;
        EXPECT_EQ(sound, nullptr);
    }
    std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(Files, BadFileTest, ::testing::ValuesIn(kBadFiles),
                         [](const auto& info) { return std::string(info.param.name); });

// The limits themselves open: 1000 and 192000 Hz, one and eight channels.
TEST_F(KitFixture, TheLayoutLimitsThemselvesOpen)
{
    StartKit();
    struct Case
    {
        int channels;
        int rate;
    };
    for (const Case& c : {Case{1, 1000}, Case{1, 192000}, Case{8, 44100}})
    {
        SCOPED_TRACE(std::to_string(c.channels) + " channels at " + std::to_string(c.rate));
        const std::vector<uint8_t> bytes =
            Encode(Encoding::Wav16, TestSignal(100, c.channels, 2), c.channels, c.rate);
        ASSERT_FALSE(bytes.empty());
        CreateSoundExInfo info;
        info.length = static_cast<unsigned int>(bytes.size());
        Sound* sound = nullptr;
        // With kModeOpenMemory the name argument carries the address of the data, and the length
        // in `info` says how many bytes are there.
        ASSERT_EQ(system->createSound(reinterpret_cast<const char*>(bytes.data()),
                                      kModeOpenMemory | kModeCreateSample, &info, &sound),
                  Result::Ok);
        int channels = 0;
        float frequency = 0.0f;
        EXPECT_EQ(sound->getFormat(nullptr, nullptr, &channels, nullptr), Result::Ok);
        EXPECT_EQ(sound->getDefaults(&frequency, nullptr, nullptr, nullptr), Result::Ok);
        EXPECT_EQ(channels, c.channels);
        EXPECT_EQ(frequency, float(c.rate));
        // `bytes` ends with this round of the loop, so the sound opened on it is released first.
        sound->release();
    }
}

TEST_F(KitFixture, MissingFilesAndTruncatedDataAndRangesInsideAFile)
{
    StartKit();
    Sound* sound = nullptr;
    EXPECT_EQ(system->createSound(TempFile("missing.wav").c_str(), kModeCreateSample, nullptr, &sound),
              Result::NotFound);
    // A WAV cut in the middle of its data plays what is there.
    std::vector<uint8_t> wav = GoodWav();
    // Keeps the uncut size, 2044, for the range request further down; `wav` itself is shortened
    // next.
    const size_t full = wav.size();
    // Keeps the 44-byte header, which still announces 1000 frames, and 600 data bytes: 300 mono
    // 16-bit frames.
    wav.resize(44 + 600);
    const std::string path = TempFile("cut.wav");
    ASSERT_TRUE(WriteFile(path, wav));
    ASSERT_EQ(system->createSound(path.c_str(), kModeCreateSample, nullptr, &sound), Result::Ok);
    unsigned int frames = 0;
    ASSERT_EQ(sound->getLength(&frames, TimeUnit::Pcm), Result::Ok);
    EXPECT_EQ(frames, 300u);
    // A sound stored inside a bigger file: the range is the sound.
    std::vector<uint8_t> packed(1000, 0xEE);
    const std::vector<uint8_t> inner = GoodWav();
    // The layout becomes 1000 filler bytes, the 2044-byte WAV and 777 more filler bytes. Starting
    // at the wrong offset would meet filler instead of a header.
    packed.insert(packed.end(), inner.begin(), inner.end());
    packed.resize(packed.size() + 777, 0xEE);
    ASSERT_TRUE(WriteFile(path, packed));
    CreateSoundExInfo info;
    info.fileOffset = 1000;
    info.length = static_cast<unsigned int>(full);
    ASSERT_EQ(system->createSound(path.c_str(), kModeCreateSample, &info, &sound), Result::Ok);
    ASSERT_EQ(sound->getLength(&frames, TimeUnit::Pcm), Result::Ok);
    EXPECT_EQ(frames, 1000u);
    // The same bytes from memory.
    CreateSoundExInfo memory;
    memory.length = static_cast<unsigned int>(inner.size());
    ASSERT_EQ(system->createSound(reinterpret_cast<const char*>(inner.data()),
                                  kModeOpenMemory | kModeCreateSample, &memory, &sound),
              Result::Ok);
    ASSERT_EQ(sound->getLength(&frames, TimeUnit::Pcm), Result::Ok);
    EXPECT_EQ(frames, 1000u);
    std::remove(path.c_str());
}

// The largest single request seen by CountingAlloc. Atomic because allocations can come from more
// than one thread.
std::atomic<size_t> g_LargestBlock{0};
void* CountingAlloc(unsigned int size, uint32_t)
{
    size_t seen = g_LargestBlock.load();
    // Raises the maximum without a lock. A failed exchange reloads `seen`, so the loop ends when
    // this size is stored or when another thread has stored one at least as large.
    while (size > seen && !g_LargestBlock.compare_exchange_weak(seen, size))
    {
    }
    return std::malloc(size);
}
void* CountingRealloc(void* block, unsigned int size, uint32_t)
{
    return std::realloc(block, size);
}
// All three functions use the C heap, so a block from either of the others can be freed here.
void CountingFree(void* block, uint32_t)
{
    std::free(block);
}

TEST(SoundKitDecodeLimits, AModuleThatPlaysForHoursIsRefusedWithoutAHugeBuffer)
{
    // The test module stretched to 128 orders at speed 31 and 32 beats a minute: a two-kilobyte file
    // that would play for over five hours.
    std::vector<uint8_t> module = MakeModule();
    // Byte 950 of a module holds the number of orders, and the pattern data starts at byte 1084.
    // 128 orders of 64 rows at 31 ticks, each tick lasting 2.5 / 32 seconds, make 19840 seconds.
    // At 48 kHz in 16-bit stereo that would need about 3.8 GB.
    module[950] = 128;
    uint8_t* first = module.data() + 1084;
    first[2] = 0x1F; // sample 1, effect F: speed 31
    first[3] = 0x1F;
    first[4 + 2] = 0x0F; // channel 2, effect F: 32 beats a minute
    first[4 + 3] = 0x20;
    const std::string path = TempFile("hours.mod");
    ASSERT_TRUE(WriteFile(path, module));
    // Installed before the System is created and taken out after its release, so that everything
    // the system allocates is freed by the same set of functions.
    ASSERT_EQ(Memory_Initialize(nullptr, 0, CountingAlloc, CountingRealloc, CountingFree, 0xFFFFFFFF),
              Result::Ok);
    System* system = nullptr;
    ASSERT_EQ(System_Create(&system), Result::Ok);
    ASSERT_EQ(system->setOutput(OutputType::NoSound), Result::Ok);
    ASSERT_EQ(system->init(4, 0, nullptr), Result::Ok);
    Sound* sound = nullptr;
    EXPECT_EQ(system->createSound(path.c_str(), kModeCreateSample, nullptr, &sound), Result::BadFormat);
    EXPECT_EQ(system->createSound(path.c_str(), kModeCreateStream, nullptr, &sound), Result::BadFormat);
    // The limit is one mebibyte, far above the module's own size and far below what its playing
    // time would need.
    EXPECT_LT(g_LargestBlock.load(), size_t(1) << 20) << "no buffer sized from the claimed length";
    ASSERT_EQ(system->release(), Result::Ok);
    ASSERT_EQ(Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr, 0), Result::Ok);
    std::remove(path.c_str());
}

TEST_F(KitFixture, StreamsAndCompressedSamplesRefuseLockAndSeekToAFrame)
{
    StartKit();
    const std::vector<float> signal = TestSignal(20000, 1, 51);
    const std::string path = TempFile("seek.wav");
    // 48000 Hz is the mixer's rate, so each output frame is exactly one source frame and needs no
    // interpolation.
    ASSERT_TRUE(WriteFile(path, Encode(Encoding::Wav16, signal, 1, 48000)));
    Sound* stream = nullptr;
    Sound* compressed = nullptr;
    ASSERT_EQ(system->createSound(path.c_str(), kModeCreateStream, nullptr, &stream), Result::Ok);
    ASSERT_EQ(system->createSound(path.c_str(), kModeCreateCompressedSample, nullptr, &compressed),
              Result::Ok);
    void* p = nullptr;
    unsigned int l = 0;
    EXPECT_EQ(stream->lock(0, 4, &p, nullptr, &l, nullptr), Result::Unsupported);
    EXPECT_EQ(compressed->lock(0, 4, &p, nullptr, &l, nullptr), Result::Unsupported);
    SoundFormat format = SoundFormat::None;
    ASSERT_EQ(compressed->getFormat(nullptr, &format, nullptr, nullptr), Result::Ok);
    EXPECT_EQ(format, SoundFormat::Compressed);
    Channel* channel = nullptr;
    ASSERT_EQ(system->playSound(compressed, true, &channel), Result::Ok);
    // Seeks while paused, so the first mixed frame is source frame 15000. The 1024 frames compared
    // end at 16024, inside the 20000 of the sound.
    ASSERT_EQ(channel->setPosition(15000, TimeUnit::Pcm), Result::Ok);
    ASSERT_EQ(channel->setPaused(false), Result::Ok);
    const std::vector<float> mixed = device.Pull(1024);
    // A centred mono voice gets the equal-power gain, about 0.7071, on each side.
    const float gain = std::cos(3.14159265f / 4.0f);
    for (int k = 0; k < 1024; ++k)
    {
        // Repeats the trip through the 16-bit file: scaled by 32767 and rounded when written,
        // divided by 32768 when read. A sample of 1.0 comes back as 32767 / 32768, about 0.99997,
        // before the gain.
        const float expected =
            static_cast<float>(std::lrint(signal[15000 + static_cast<size_t>(k)] * 32767.0f)) / 32768.0f *
            gain;
        ASSERT_NEAR(mixed[static_cast<size_t>(k) * 2], expected, 2e-6f) << k;
    }
    std::remove(path.c_str());
}

} // namespace
