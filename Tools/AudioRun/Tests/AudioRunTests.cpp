// audio-run as a process: every format the audio writer encodes, played through the sound manager
// into the kit's WAV output, lands in the file within one 16-bit step of the format's reference
// decode, starting at the frame the run names and silent elsewhere; the three sound modes agree;
// runs repeat byte for byte at any number of workers; a corrupt file fails with the create error.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Tests/ChildProcess.h"
#include "Tests/TemporaryDirectory.h"
#include "Tools/AudioWriter/AudioEncoders.h"

namespace
{
using audiowriter::Encoding;

// Passed with the encoder, builder and playback runs; the sound-making script and the --levels
// runs are called without it.
constexpr int kDeadlineSeconds = 300;

// A file that cannot be opened reads as an empty string, which callers catch through their size
// checks.
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Reads four bytes, lowest first, so 44 AC 00 00 is 44100. It does not check the range: the caller
// must make sure that at + 4 lies within the string.
uint32_t Little32(const std::string& bytes, size_t at)
{
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i)
        v |= uint32_t(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return v;
}

// The samples are interleaved, so a stereo file has samples.size() / 2 frames.
struct WrittenWav
{
    int channels = 0;
    uint32_t rate = 0;
    std::vector<int16_t> samples;
};

bool ReadWav(const std::string& path, WrittenWav& out)
{
    const std::string bytes = ReadBytes(path);
    // The size is tested first, since the header fields below are read at fixed offsets up to byte
    // 43. Only the plain layout with "data" at offset 36 is accepted.
    if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(36, 4, "data") != 0)
        return false;
    // The channel count is the two bytes at offset 22; the mask removes the low half of the sample
    // rate that follows it.
    out.channels = int(Little32(bytes, 22) & 0xffff);
    out.rate = Little32(bytes, 24);
    const uint32_t length = Little32(bytes, 40);
    // The upper half of the word at offset 32 is the sample width at offset 34. The length must
    // fit in the bytes after the header, which keeps the loop below in range; size() - 44 cannot
    // wrap after the check above.
    if ((Little32(bytes, 32) >> 16) != 16 || length > bytes.size() - 44)
        return false;
    out.samples.resize(length / 2);
    for (size_t i = 0; i < out.samples.size(); ++i)
        out.samples[i] = int16_t(uint16_t(uint8_t(bytes[44 + 2 * i]) | (uint8_t(bytes[45 + 2 * i]) << 8)));
    return true;
}

// The value after "key " in the run's output (e.g. "started at frame "), or -1.
long long NumberAfter(const std::string& text, const std::string& key)
{
    const size_t at = text.find(key);
    // The value -1 marks a missing key, so that a start at frame 0 remains a valid answer.
    if (at == std::string::npos)
        return -1;
    return std::atoll(text.c_str() + at + key.size());
}

// The encoded sounds and the data folder are made once for the suite and shared, so tests write
// only files with names of their own beside them.
class AudioRunTest : public testing::Test
{
protected:
    // The order matters: the script makes chord.wav, the writer encodes that file into every
    // format, and the builder makes the player data. A failed assertion leaves the function before
    // the steps that depend on it.
    static void SetUpTestSuite()
    {
        s_Folder = std::make_unique<TemporaryDirectory>("audio-run");
        const std::string& root = s_Folder->Path();
        const ChildProcessResult sounds = RunChildProcess("/usr/bin/python3", {MAKE_SOUNDS, root + "/src"});
        ASSERT_EQ(sounds.exitCode, 0) << sounds.out << sounds.err << sounds.error;
        const ChildProcessResult encoded =
            RunChildProcess(AUDIO_WRITER_PATH, {root + "/src/chord.wav", root + "/src"}, kDeadlineSeconds);
        ASSERT_EQ(encoded.exitCode, 0) << encoded.out << encoded.err << encoded.error;
        // These data come from the settings description alone; the sounds are given to audio-run
        // by file path, not through this folder.
        const ChildProcessResult data =
            RunChildProcess(PLAYER_DATA_BUILDER_PATH, {AUDIO_SETTINGS, root + "/data"}, kDeadlineSeconds);
        ASSERT_EQ(data.exitCode, 0) << data.out << data.err << data.error;
    }
    static void TearDownTestSuite() { s_Folder.reset(); }

    static std::string Root() { return s_Folder->Path(); }
    static std::string Encoded(Encoding encoding)
    {
        // Must spell the name as the audio writer does when it encodes chord.wav into the src
        // folder, since the tests open these files without creating them.
        return Root() + "/src/chord-" + audiowriter::EncodingName(encoding) + "." +
               audiowriter::EncodingExtension(encoding);
    }
    static ChildProcessResult Run(const std::string& sound, const std::string& out,
                                  const std::vector<std::string>& extra = {})
    {
        std::vector<std::string> arguments = {"--data", Root() + "/data/Data", "--sound", sound, "--out",
                                              out};
        // The extra options go last, after the ones each run needs, so a test can add a mode or a
        // number of workers without repeating the rest.
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return RunChildProcess(AUDIO_RUN_PATH, arguments, kDeadlineSeconds);
    }
    // Runs the sound and checks the file against the reference decode: within one step while the
    // sound plays, silence before and after.
    static void ExpectPlaysAsDecoded(const std::string& sound, const audiowriter::Decoded& reference,
                                     const char* typeName, const std::vector<std::string>& extra = {})
    {
        // Derived from the sound's own path, so each encoding leaves its output beside its source
        // and none overwrites another.
        const std::string out = sound + ".run.wav";
        const ChildProcessResult run = Run(sound, out, extra);
        // A fatal assertion returns from this helper only. The calling loop goes on, so one
        // failing format does not hide the results of the next.
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err << run.error;
        // A frame holds one sample per channel. The same count must appear in the load line, so
        // the kit has to agree with the reference on the length of the decode, not just on its
        // samples.
        const size_t frames = reference.frames.size() / size_t(reference.channels);
        char line[512];
        std::snprintf(line, sizeof(line),
                      "audio-run: sound %s: %s, %d channels, %d Hz, %zu frames, load state 3\n",
                      sound.c_str(), typeName, reference.channels, reference.rate, frames);
        EXPECT_NE(run.out.find(line), std::string::npos) << run.out;
        const long long start = NumberAfter(run.out, "audio-run: started at frame ");
        ASSERT_GE(start, 0) << run.out;

        WrittenWav wav;
        ASSERT_TRUE(ReadWav(out, wav)) << out;
        ASSERT_EQ(wav.channels, 2);
        ASSERT_EQ(wav.rate, 44100u);
        const size_t written = wav.samples.size() / 2;
        std::snprintf(line, sizeof(line), "audio-run: wrote %s: %zu frames at 44100 Hz\n", out.c_str(),
                      written);
        EXPECT_NE(run.out.find(line), std::string::npos) << run.out;
        // The output must hold the entire sound after its start, or a cut-off end would go
        // unnoticed, because the loop below visits only frames that were written.
        ASSERT_GE(written, size_t(start) + frames);

        // Differences are gathered and judged once at the end, so a bad decode gives a single
        // message with its worst error and not one for every sample.
        size_t worst = 0;
        size_t mismatches = 0;
        for (size_t f = 0; f < written; ++f)
            for (int c = 0; c < 2; ++c)
            {
                long expected = 0;
                // Outside the sound's own frames the expected value stays 0, which is how the
                // silence before and after is checked. The same one-step tolerance applies there.
                if (f >= size_t(start) && f < size_t(start) + frames)
                {
                    // The output frame is taken back to the reference by subtracting the start.
                    // With a start of 1000, frame 1006 on the right is reference sample 6 * 2 + 1
                    // = 13. A mono reference serves both sides.
                    const size_t i = (f - size_t(start)) * size_t(reference.channels) +
                                     (reference.channels == 2 ? size_t(c) : 0);
                    // Clamped so that decoder overshoot stays within 16 bits, then rounded to the
                    // nearest step with 1.0 at 32767.
                    expected = std::lrint(std::clamp(reference.frames[i], -1.0f, 1.0f) * 32767.0f);
                }
                const size_t difference = size_t(std::labs(long(wav.samples[f * 2 + size_t(c)]) - expected));
                worst = std::max(worst, difference);
                mismatches += difference > 1 ? 1 : 0;
            }
        EXPECT_EQ(mismatches, 0u) << "largest difference " << worst << " steps";
    }

    static std::unique_ptr<TemporaryDirectory> s_Folder;
};
std::unique_ptr<TemporaryDirectory> AudioRunTest::s_Folder;

const char* TypeName(Encoding encoding)
{
    // Maps to the type names audio-run prints. Several encodings share a name: both MPEG layers
    // are "mpeg", and AAC is "aac" in either container. The default covers the encodings kept in
    // WAV files, compressed ones included.
    switch (encoding)
    {
        case Encoding::Aiff16:
            return "aiff";
        case Encoding::Vorbis:
            return "vorbis";
        case Encoding::Mp2:
        case Encoding::Mp3:
            return "mpeg";
        case Encoding::AacAdts:
        case Encoding::AacM4a:
            return "aac";
        default:
            return "wav";
    }
}

TEST_F(AudioRunTest, EachFormatPlaysWithinOneStepOfItsReferenceDecode)
{
    for (Encoding encoding : audiowriter::kAllEncodings)
    {
        SCOPED_TRACE(audiowriter::EncodingName(encoding));
        audiowriter::Decoded reference;
        ASSERT_TRUE(audiowriter::ReferenceDecode(encoding, Encoded(encoding), reference));
        // The output runs at 44100 Hz, so a reference at another rate could not be compared frame
        // by frame.
        ASSERT_EQ(reference.rate, 44100);
        ExpectPlaysAsDecoded(Encoded(encoding), reference, TypeName(encoding));
    }
}

TEST_F(AudioRunTest, SampleCompressedAndStreamModesWriteTheSameFile)
{
    for (Encoding encoding : {Encoding::Vorbis, Encoding::Wav16, Encoding::Mp3})
    {
        SCOPED_TRACE(audiowriter::EncodingName(encoding));
        // Declared inside the outer loop, so each encoding starts afresh and its first mode,
        // "sample", becomes the yardstick for the other two.
        std::string first;
        for (const char* mode : {"sample", "compressed", "stream"})
        {
            SCOPED_TRACE(mode);
            const std::string out = Root() + "/modes-" + mode + ".wav";
            const ChildProcessResult run = Run(Encoded(encoding), out, {"--mode", mode});
            ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
            const std::string bytes = ReadBytes(out);
            // More than the 44-byte header is required; otherwise runs that wrote no sound at all
            // would compare as equal.
            ASSERT_GT(bytes.size(), 44u);
            if (first.empty())
                first = bytes;
            else
                EXPECT_TRUE(bytes == first) << "differs from the sample mode's file";
        }
    }
}

TEST_F(AudioRunTest, RunsRepeatByteForByteAtOneAndEightWorkers)
{
    std::string first;
    // The second "1" checks that a run repeats with the same number of workers, and the "8" that
    // the number has no influence.
    for (const char* workers : {"1", "1", "8"})
    {
        const std::string out = Root() + "/repeat.wav";
        const ChildProcessResult run = Run(Encoded(Encoding::Vorbis), out, {"--workers", workers});
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
        // Read into memory at once, since the next run writes to the same path.
        const std::string bytes = ReadBytes(out);
        ASSERT_GT(bytes.size(), 44u);
        if (first.empty())
            first = bytes;
        else
            EXPECT_TRUE(bytes == first) << workers << " workers";
    }
}

// The scene run: the data folder's first scene for N frames, its counts, a line a second and the WAV
// cut at N / 60 s; the option's refusals.
TEST_F(AudioRunTest, ASceneRunPrintsItsLinesAndWritesExactlyItsLength)
{
    {
        const std::string data = Root() + "/data/Data";
        const std::string out = Root() + "/scene.wav";
        // 61 frames of 1/60 s just pass one second, so exactly one "second" line is due. At 44100
        // Hz a frame is 735 samples long, and 61 * 735 = 44835.
        const ChildProcessResult run = RunChildProcess(
            AUDIO_RUN_PATH, {"--data", data, "--frames", "61", "--out", out}, kDeadlineSeconds);
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err << run.error;
        // Compared as a whole, so an extra or missing line fails. The counts are all zero because
        // this scene has no audio objects.
        EXPECT_EQ(run.out, "scene Assets/Scenes/Audio.durez: sources 0, listeners 0, mixers 0, graphs 0\n"
                           "second 1: voices 0, virtual 0\n"
                           "end: frames 61, 44835 frames at 44100 Hz\n");
        WrittenWav wav;
        ASSERT_TRUE(ReadWav(out, wav)) << out;
        EXPECT_EQ(wav.channels, 2);
        EXPECT_EQ(wav.samples.size(), size_t(44835) * 2) << "61 frames of 1/60 s at 44100 Hz";
        // Four bytes a stereo frame after a 44-byte header come to 179384 bytes, with nothing
        // following the samples.
        EXPECT_EQ(ReadBytes(out).size(), 44 + size_t(44835) * 4) << "the data chunk ends the file";
    }
    // Each row breaks one rule: a count of 0, a count that is too large, a number with a trailing
    // letter, a missing output, and a scene run mixed with a sound or with a clip.
    const struct
    {
        std::vector<std::string> arguments;
        const char* error;
    } refused[] = {
        {{"--data", Root() + "/data/Data", "--frames", "0", "--out", "x.wav"},
         "\"--frames\" is a whole number"},
        {{"--data", Root() + "/data/Data", "--frames", "36001", "--out", "x.wav"},
         "\"--frames\" is a whole number"},
        {{"--data", Root() + "/data/Data", "--frames", "2s", "--out", "x.wav"},
         "\"--frames\" is a whole number"},
        {{"--data", Root() + "/data/Data", "--frames", "10"}, "\"--data\" and \"--out\" are needed"},
        {{"--data", Root() + "/data/Data", "--frames", "10", "--sound", "a.wav", "--out", "x.wav"},
         "\"--frames\" plays the scene"},
        {{"--data", Root() + "/data/Data", "--frames", "10", "--clip", "audio/a", "--out", "x.wav"},
         "\"--frames\" plays the scene"},
    };
    for (const auto& c : refused)
    {
        const ChildProcessResult usage = RunChildProcess(AUDIO_RUN_PATH, c.arguments, kDeadlineSeconds);
        EXPECT_EQ(usage.exitCode, 64) << usage.err;
        EXPECT_NE(usage.err.find(c.error), std::string::npos) << usage.err;
    }
}

// Levels by window against levels worked out here: a square wave of amplitude A is 20·log10(A / 32768)
// dB, silence the floor; the comparison with a levels file passes within its tolerance only.
TEST_F(AudioRunTest, LevelsArePrintedByWindowAndComparedWithinTheirTolerance)
{
    // 8000 Hz mono: 0.5 s at 16384, 0.5 s at 4096, 0.5 s of silence, then 0.25 s at 32767.
    std::string bytes = "RIFF....WAVEfmt ";
    // Appends the lowest `count` bytes of the value, lowest first: put(8000, 4) adds 40 1F 00 00.
    // The header and the samples are both written through it.
    auto put = [&](uint32_t value, int count)
    {
        for (int i = 0; i < count; ++i)
            bytes.push_back(char((value >> (8 * i)) & 0xff));
    };
    // The format chunk in order: its size of 16, PCM, one channel, 8000 Hz, 16000 bytes a second,
    // 2 bytes a frame and 16 bits a sample.
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(8000, 4);
    put(16000, 4);
    put(2, 2);
    put(16, 2);
    bytes += "data";
    const int amplitudes[] = {16384, 4096, 0, 32767};
    // In samples at 8000 Hz, so 4000 fill one 0.5 s window exactly. The final 2000 make a shorter
    // window, which must be reported with its true end at 1.75 s.
    const int lengths[] = {4000, 4000, 4000, 2000};
    uint32_t samples = 0;
    for (int l : lengths)
        samples += uint32_t(l);
    put(samples * 2, 4);
    // The sign flips with every sample, so all samples of a part have the same magnitude, and the
    // level of its window follows directly from the amplitude.
    for (int part = 0; part < 4; ++part)
        for (int i = 0; i < lengths[part]; ++i)
            put(uint32_t(int16_t(i % 2 == 0 ? amplitudes[part] : -amplitudes[part])) & 0xffff, 2);
    // Replaces the four dots after "RIFF" now that the length is known. The 14000 samples take
    // 28000 bytes, so the field holds 28044 - 8 = 28036.
    for (int i = 0; i < 4; ++i)
        bytes[size_t(4 + i)] = char(((bytes.size() - 8) >> (8 * i)) & 0xff);
    const std::string wav = Root() + "/levels.wav";
    std::ofstream(wav, std::ios::binary) << bytes;

    char expected[512];
    // The three computed levels are -6.0, -18.1 and -0.0 dB. The last keeps its minus sign because
    // 32767 is just short of full scale; silence is given as -120.0, since its logarithm has no
    // finite value.
    std::snprintf(expected, sizeof(expected),
                  "window 0.00-0.50 s: %.1f dB\nwindow 0.50-1.00 s: %.1f dB\nwindow 1.00-1.50 s: -120.0 dB\n"
                  "window 1.50-1.75 s: %.1f dB\n",
                  20.0 * std::log10(16384.0 / 32768.0), 20.0 * std::log10(4096.0 / 32768.0),
                  20.0 * std::log10(32767.0 / 32768.0));
    const ChildProcessResult run = RunChildProcess(AUDIO_RUN_PATH, {"--levels", wav, "--window", "0.5"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, expected);
    // A literal check beside the computed one, so that an error in the formula above could not go
    // unnoticed. The first 27 characters are exactly this line without its line break.
    EXPECT_EQ(run.out.substr(0, 27), "window 0.00-0.50 s: -6.0 dB");

    const std::string levels = Root() + "/levels.txt";
    // The second window prints as -18.1, though it is nearer -18.06. Passing -18.1 at tolerance 0
    // therefore needs the comparison to use the rounded level. An expected -17.1 is 1.0 away and
    // still passes by default; -16.9 is 1.2 away and needs 1.5.
    const struct
    {
        const char* second; // the expected file's second window
        const char* tolerance;
        int exitCode;
        const char* last; // the last line printed
    } cases[] = {
        {"-19.1", nullptr, 0, "audio-run: levels within 1 dB of "},
        {"-17.1", nullptr, 0, "audio-run: levels within 1 dB of "},
        {"-16.9", nullptr, 1, "audio-run: window 2 is -18.1 dB, '"},
        {"-16.9", "1.5", 0, "audio-run: levels within 1.5 dB of "},
        {"-18.1", "0", 0, "audio-run: levels within 0 dB of "},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.second);
        std::string text = run.out;
        // Starts from the tool's own output and alters only the second window, so any failure is
        // due to that one level.
        text.replace(text.find("-18.1"), 5, c.second);
        std::ofstream(levels) << text;
        std::vector<std::string> arguments = {"--levels", wav, "--window", "0.5", "--expect", levels};
        // A null tolerance leaves the option out, which is how the rows test the default of 1 dB.
        if (c.tolerance != nullptr)
            arguments.insert(arguments.end(), {"--level-tolerance", c.tolerance});
        const ChildProcessResult compared = RunChildProcess(AUDIO_RUN_PATH, arguments);
        EXPECT_EQ(compared.exitCode, c.exitCode) << compared.out << compared.err;
        // The expected text is only the start of the line, because the path of the levels file
        // follows it.
        EXPECT_NE(compared.out.find(std::string(c.last)), std::string::npos) << compared.out;
    }
    // A file of other windows, a line that is not one, and bad usage.
    std::ofstream(levels) << "window 0.00-0.50 s: -6.0 dB\n";
    // A single window against the four measured: the one line present is correct, so the failure
    // comes from the number of windows.
    EXPECT_EQ(
        RunChildProcess(AUDIO_RUN_PATH, {"--levels", wav, "--window", "0.5", "--expect", levels}).exitCode,
        1);
    std::ofstream(levels) << "level -6 dB\n";
    const ChildProcessResult notLevels =
        RunChildProcess(AUDIO_RUN_PATH, {"--levels", wav, "--window", "0.5", "--expect", levels});
    EXPECT_EQ(notLevels.exitCode, 1);
    EXPECT_NE(notLevels.err.find("line 1 is not a window line"), std::string::npos) << notLevels.err;
    // In turn: no window length, a length of zero, a tolerance with no file to compare, an output
    // path that --levels does not take, and a window without --levels.
    for (const std::vector<std::string>& usage :
         {std::vector<std::string>{"--levels", wav},
          {"--levels", wav, "--window", "0"},
          {"--levels", wav, "--window", "0.5", "--level-tolerance", "1"},
          {"--levels", wav, "--window", "0.5", "--out", "x.wav"},
          {"--window", "0.5"}})
        EXPECT_EQ(RunChildProcess(AUDIO_RUN_PATH, usage).exitCode, 64) << usage.size();
}

TEST_F(AudioRunTest, ACorruptOrMissingSoundFailsWithTheCreateError)
{
    const std::string corrupt = Root() + "/corrupt.ogg";
    // Keeps the first 200 bytes of a real Vorbis file and then overwrites its opening "OggS" mark.
    // The .ogg extension remains, so the failure has to come from the content.
    std::string bytes = ReadBytes(Encoded(Encoding::Vorbis)).substr(0, 200);
    for (size_t i = 0; i < 4; ++i)
        bytes[i] = 'X';
    std::ofstream(corrupt, std::ios::binary) << bytes;
    // The second path is never created, so a damaged file and an absent one must both end in the
    // same error.
    for (const std::string& sound : {corrupt, Root() + "/missing.wav"})
    {
        SCOPED_TRACE(sound);
        const std::string out = Root() + "/corrupt-out.wav";
        const ChildProcessResult run = Run(sound, out);
        EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
        // The output path is shared by both sounds, so a file left behind by the first would also
        // show up in the second check.
        EXPECT_FALSE(std::ifstream(out).good()) << "a failed run left " << out;
        EXPECT_NE(run.err.find("Error: Cannot create SoundKit::Sound instance for resource " + sound),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(run.out.find("audio-run: wrote"), std::string::npos) << run.out;
    }
    // Neither --data nor --out is given, so the run must stop as wrong usage with 64, not with the
    // 1 that a bad sound gives.
    const ChildProcessResult usage = RunChildProcess(AUDIO_RUN_PATH, {"--sound", corrupt}, kDeadlineSeconds);
    EXPECT_EQ(usage.exitCode, 64) << usage.err;
}
} // namespace
