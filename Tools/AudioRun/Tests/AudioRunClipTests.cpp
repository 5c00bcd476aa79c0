// audio-run on the audio clips of Tools/Audio/clips.json: each clip, built into player data by the
// data builder, loads as the player loads it and plays through its own channel request into the
// kit's WAV output within one 16-bit step of its reference decode (the clip's source encoded as the
// builder encodes it, then decoded by the format's own library), checked by `audio-run --compare`.
// Clips of formats this platform does not decode fail with load state 4 and one error; the
// comparison's exit codes follow its tolerance, its files and its usage.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Tests/ChildProcess.h"
#include "Tests/TemporaryDirectory.h"
#include "Tools/AudioWriter/AudioEncoders.h"

namespace
{
using audiowriter::Encoding;

// Passed with every builder and audio-run call in this file; the sound-making script in
// SetUpTestSuite is called without it.
constexpr int kDeadlineSeconds = 300;

// Binary mode keeps WAV bytes unchanged. A file that cannot be opened gives an empty string, which
// the readers of WAV files below reject by size and the JSON parse in SetUpTestSuite reports as an
// error.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteText(const std::string& path, const std::string& text)
{
    // The unnamed stream is destroyed at the end of this statement, so the text is flushed and the
    // file closed before a child process is started to read it.
    std::ofstream(path, std::ios::binary) << text;
}

// Writes the low byte first, as WAV requires, whatever the byte order of the host: 0x1234 becomes
// 34 12. Bits above the sixteenth are dropped.
void Put16(std::string& out, uint32_t v)
{
    out.push_back(char(v & 0xff));
    out.push_back(char((v >> 8) & 0xff));
}
// The low half goes first, so 44100 (0x0000AC44) is written as 44 AC 00 00.
void Put32(std::string& out, uint32_t v)
{
    Put16(out, v & 0xffff);
    Put16(out, v >> 16);
}

// A 16-bit PCM WAV file of interleaved samples.
std::string Wav16(const std::vector<int16_t>& samples, int channels, uint32_t rate)
{
    std::string out = "RIFF";
    // The RIFF size leaves out its own tag and size field: the 44-byte header less 8 is 36, plus
    // two bytes a sample. Six samples give 48.
    Put32(out, uint32_t(36 + samples.size() * 2));
    out += "WAVEfmt ";
    Put32(out, 16);
    Put16(out, 1);
    Put16(out, uint32_t(channels));
    Put32(out, rate);
    // Bytes per second, then bytes per frame on the next line. Both follow from two-byte samples:
    // 44100 Hz stereo gives 176400 and 4.
    Put32(out, rate * uint32_t(channels) * 2);
    Put16(out, uint32_t(channels) * 2);
    Put16(out, 16);
    out += "data";
    Put32(out, uint32_t(samples.size() * 2));
    // The cast to uint16_t keeps the two's-complement bits of negative samples, so -100 is stored
    // as 0xFF9C, in the file 9C FF.
    for (int16_t s : samples)
        Put16(out, uint16_t(s));
    return out;
}

// The frames of a 16-bit WAV file the kit wrote (0 when it is not one).
size_t WrittenFrames(const std::string& path)
{
    // Works only for a plain 44-byte header with the "data" tag at offset 36 and its length at 40.
    // The size test comes first so that the fixed offsets below are in range.
    const std::string bytes = ReadText(path);
    if (bytes.size() < 44 || bytes.compare(36, 4, "data") != 0)
        return 0;
    // Each char passes through uint8_t because char may be signed; a byte of 0x80 or more would
    // otherwise be sign-extended and spoil the higher bits.
    const uint32_t length = uint32_t(uint8_t(bytes[40])) | uint32_t(uint8_t(bytes[41])) << 8 |
                            uint32_t(uint8_t(bytes[42])) << 16 | uint32_t(uint8_t(bytes[43])) << 24;
    // Four bytes a frame means two channels of 16 bits, so the count holds for stereo output only.
    // It comes from the length in the header, not from the size of the file.
    return length / 4;
}

// Reads the number after the first occurrence of the key and stops at the first character that is
// not a digit. A missing key gives -1, which callers can tell from a genuine start at frame 0.
long long NumberAfter(const std::string& text, const std::string& key)
{
    const size_t at = text.find(key);
    return at == std::string::npos ? -1 : std::atoll(text.c_str() + at + key.size());
}

// The encoding a stored compression format is written in.
Encoding EncodingOf(int format)
{
    // Must agree with how the data builder encodes each stored format, since the reference is made
    // through this mapping. Format 0, which a clip gets when its description names none, falls to
    // the default and is kept as 16-bit PCM.
    switch (format)
    {
        case 1:
            return Encoding::Vorbis;
        case 2:
            return Encoding::WavImaAdpcm;
        case 3:
            return Encoding::Mp3;
        case 7:
            return Encoding::AacAdts;
        default:
            return Encoding::Wav16;
    }
}

const char* LoadTypeName(int type)
{
    // These names are matched against the text audio-run prints. Any value other than 1 or 2,
    // including the 0 used when the description gives no load type, counts as DecompressOnLoad.
    return type == 1 ? "CompressedInMemory" : type == 2 ? "Streaming" : "DecompressOnLoad";
}

// One clip of the description with everything the tests compare against. Entries are completed in
// SetUpTestSuite and only read afterwards.
struct ClipEntry
{
    // The name handed to audio-run with --clip, not a file on disk; `source` is the file, relative
    // to the temporary folder.
    std::string path;
    std::string source;
    int format = 0;
    int loadType = 0;
    // The source before encoding. Its channels, rate and frame count are what the clip's load line
    // must show, while `reference` holds the samples that must be heard; a lossy format may make
    // the two differ.
    audiowriter::Decoded decodedSource;
    audiowriter::Decoded reference;
    std::string data; // the data folder it plays from
};

// Sounds, references and data folders are made once and shared by all tests of the suite through
// static members, so a test must not change them. Tests write their own output files into the same
// folder and therefore need distinct names.
class AudioRunClipTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Comes first because Root() dereferences this pointer, and each later step builds its
        // paths from it.
        s_Folder = std::make_unique<TemporaryDirectory>("audio-run-clips");
        const ChildProcessResult sounds = RunChildProcess("/usr/bin/python3", {MAKE_SOUNDS, Root() + "/src"});
        ASSERT_EQ(sounds.exitCode, 0) << sounds.out << sounds.err << sounds.error;
        // The parsed document stays in a static member because DataAt copies it for each new
        // output rate.
        s_Description.Parse(ReadText(AUDIO_CLIPS).c_str());
        ASSERT_FALSE(s_Description.HasParseError());
        ASSERT_TRUE(s_Description.HasMember("audioClips"));
        for (const rapidjson::Value& clip : s_Description["audioClips"].GetArray())
        {
            ClipEntry entry;
            entry.path = clip["path"].GetString();
            entry.source = clip["source"].GetString();
            // The member is tested before it is read because RapidJSON's operator[] asserts on a
            // name that does not exist. An omitted key means 0.
            entry.format = clip.HasMember("compressionFormat") ? clip["compressionFormat"].GetInt() : 0;
            entry.loadType = clip.HasMember("loadType") ? clip["loadType"].GetInt() : 0;
            // Must run before DataAt, which needs the rate of the reference. An assertion that
            // fails here leaves the function, so the remaining clips are not added.
            ASSERT_TRUE(Reference(entry, entry.decodedSource, entry.reference)) << entry.path;
            // Later frame counts divide by the number of channels, so zero has to be stopped here.
            ASSERT_GT(entry.decodedSource.channels, 0) << entry.path;
            // Each clip plays on an output at its own rate, so nothing is resampled.
            entry.data = DataAt(entry.reference.rate);
            s_Clips.push_back(entry);
        }
    }
    // The cached paths go together with the folder they point into. If they stayed, a repeated run
    // of the suite in one process would find old entries in DataAt and skip building the data.
    static void TearDownTestSuite()
    {
        s_Clips.clear();
        s_Folders.clear();
        s_Folder.reset();
    }

    static std::string Root() { return s_Folder->Path(); }

    // The data folder of the description with its output at `rate` (built once per rate).
    static std::string DataAt(int rate)
    {
        // Clips with the same rate share one folder: the written description lists all clips, so
        // the builder has to run only once for each distinct rate.
        const auto found = s_Folders.find(rate);
        if (found != s_Folders.end())
            return found->second;
        // A deep copy with its own allocator, so that setting the rate below leaves the shared
        // description as it was read.
        rapidjson::Document copy;
        copy.CopyFrom(s_Description, copy.GetAllocator());
        // Replaces an existing value, so the description must already contain "audio" with a
        // "sampleRate" in it.
        copy["audio"]["sampleRate"].SetInt(rate);
        rapidjson::StringBuffer text;
        rapidjson::Writer<rapidjson::StringBuffer> writer(text);
        copy.Accept(writer);
        const std::string description = Root() + "/clips-" + std::to_string(rate) + ".json";
        WriteText(description, text.GetString());
        const std::string out = Root() + "/data-" + std::to_string(rate);
        const ChildProcessResult data =
            RunChildProcess(PLAYER_DATA_BUILDER_PATH, {description, out}, kDeadlineSeconds);
        // An EXPECT because ASSERT macros return without a value and cannot be used in a function
        // that returns a string. After a failed build the path is still cached and returned.
        EXPECT_EQ(data.exitCode, 0) << data.out << data.err << data.error;
        // The player data lies in the Data subfolder of the builder's output; that path is what
        // audio-run takes as --data.
        return s_Folders[rate] = out + "/Data";
    }

    // The clip's source and its reference decode.
    static bool Reference(const ClipEntry& clip, audiowriter::Decoded& source,
                          audiowriter::Decoded& reference)
    {
        const std::string path = Root() + "/" + clip.source;
        // The length test keeps the start position of the compare from wrapping below zero for
        // names shorter than the extension.
        if (clip.source.size() > 4 && clip.source.compare(clip.source.size() - 4, 4, ".mod") == 0)
        {
            // A module is not re-encoded, whatever its format number says, so a single decode
            // serves as both source and reference.
            if (!audiowriter::ReferenceDecodeModule(path, reference))
                return false;
            source = reference;
            return true;
        }
        if (!audiowriter::ReferenceDecode(Encoding::Wav16, path, source))
            return false;
        const Encoding encoding = EncodingOf(clip.format);
        // The name depends on the encoding alone, so clips of one encoding overwrite each other's
        // file. That is harmless because the file is decoded straight after it is written.
        const std::string encoded = Root() + "/ref-" + audiowriter::EncodingName(encoding) + "." +
                                    audiowriter::EncodingExtension(encoding);
        // The && makes the order matter: the decode runs only once the encoded file has been
        // written, so a file left by an earlier clip is not mistaken for this one's.
        return audiowriter::WriteFile(
                   encoded, audiowriter::Encode(encoding, source.frames, source.channels, source.rate)) &&
               audiowriter::ReferenceDecode(encoding, encoded, reference);
    }

    static std::unique_ptr<TemporaryDirectory> s_Folder;
    static rapidjson::Document s_Description;
    static std::vector<ClipEntry> s_Clips;
    // Maps an output rate in Hz to the data folder built for it.
    static std::map<int, std::string> s_Folders;
};
std::unique_ptr<TemporaryDirectory> AudioRunClipTest::s_Folder;
rapidjson::Document AudioRunClipTest::s_Description;
std::vector<ClipEntry> AudioRunClipTest::s_Clips;
std::map<int, std::string> AudioRunClipTest::s_Folders;

TEST_F(AudioRunClipTest, EveryClipPlaysWithinOneStepOfItsReferenceDecode)
{
    // Without this, an empty clip list would skip the loop and the test would pass having checked
    // nothing.
    ASSERT_FALSE(s_Clips.empty());
    for (const ClipEntry& clip : s_Clips)
    {
        SCOPED_TRACE(clip.path);
        const audiowriter::Decoded& source = clip.decodedSource;
        const audiowriter::Decoded& reference = clip.reference;
        const std::string& data = clip.data;
        // Uses the part after the last slash, so "audio/pcm-chord" gives "pcm-chord.wav". Without
        // a slash, npos + 1 wraps to 0 and the whole path is used.
        const std::string out = Root() + "/" + clip.path.substr(clip.path.rfind('/') + 1) + ".wav";
        const ChildProcessResult run = RunChildProcess(
            AUDIO_RUN_PATH, {"--data", data, "--clip", clip.path, "--out", out}, kDeadlineSeconds);
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err << run.error;

        // Counted from the source, not the reference, since the load line describes the clip as
        // imported and a codec's decode may have another length.
        const size_t sourceFrames = source.frames.size() / size_t(source.channels);
        char line[512];
        // The whole line is compared, so its wording and number formats must follow audio-run's.
        // The length passes through float to be rounded to single precision before printing; 88200
        // frames at 44100 Hz print as 2.000.
        std::snprintf(
            line, sizeof(line),
            "audio-run: clip '%s': format %d, %s, %d channels, %d Hz, %zu samples, %.3f s, load state 3\n",
            clip.path.c_str(), clip.format, LoadTypeName(clip.loadType), source.channels, source.rate,
            sourceFrames, double(float(double(sourceFrames) / double(source.rate))));
        EXPECT_NE(run.out.find(line), std::string::npos) << run.out;
        // The clip does not have to begin at frame 0. The run names its start, and the expected
        // file is shifted by it.
        const long long start = NumberAfter(run.out, "audio-run: started at frame ");
        ASSERT_GE(start, 0) << run.out;
        const size_t written = WrittenFrames(out);
        const size_t frames = reference.frames.size() / size_t(reference.channels);
        // Proves that the whole reference fits in the output, which also keeps the writes into
        // `expected` below within bounds.
        ASSERT_GE(written, size_t(start) + frames);

        // The expected output: silence, then the reference from the start frame on (a mono clip
        // on both speakers).
        std::vector<int16_t> expected(written * 2, 0);
        for (size_t f = 0; f < frames; ++f)
            for (size_t c = 0; c < 2; ++c)
            {
                // A stereo reference is indexed by frame and channel, so frame 10 on the right is
                // sample 21. Otherwise the first channel feeds both sides, so frame 10 of a mono
                // clip is sample 10 twice.
                const size_t i = f * size_t(reference.channels) + (reference.channels == 2 ? c : 0);
                // Clamping comes before scaling because a decoder may overshoot 1.0, which would
                // not fit in 16 bits. Full scale maps to 32767, and lrint rounds to the nearest
                // step where a cast would cut towards zero.
                expected[(size_t(start) + f) * 2 + c] =
                    int16_t(std::lrint(std::clamp(reference.frames[i], -1.0f, 1.0f) * 32767.0f));
            }
        const std::string want = out + ".expected.wav";
        WriteText(want, Wav16(expected, 2, uint32_t(reference.rate)));
        const ChildProcessResult compare =
            RunChildProcess(AUDIO_RUN_PATH, {"--compare", out, want, "--tolerance", "1"}, kDeadlineSeconds);
        EXPECT_EQ(compare.exitCode, 0) << compare.out << compare.err;
        EXPECT_NE(compare.out.find("audio-run: max difference "), std::string::npos) << compare.out;
        // The frame count shows that the comparison covered the complete output, with the silence
        // before and after the clip, and not just a common part.
        EXPECT_NE(compare.out.find(" over " + std::to_string(written) + " frames\n"), std::string::npos)
            << compare.out;
    }
}

TEST_F(AudioRunClipTest, ClipsOfFormatsThisPlatformDoesNotDecodeFailWithLoadStateFour)
{
    std::string clips;
    // Numbers that EncodingOf does not list. They need no reference decode, as the clips are
    // expected to fail on load.
    const int formats[] = {4, 5, 6, 8, 9};
    // Builds one JSON entry per format from the same source file; the comma is put in front of
    // every entry but the first.
    for (int format : formats)
        clips += std::string(clips.empty() ? "" : ",") + "{\"path\": \"audio/f" + std::to_string(format) +
                 "\", \"source\": \"src/chord.wav\", \"compressionFormat\": " + std::to_string(format) + "}";
    const std::string description = Root() + "/console.json";
    WriteText(description,
              "{\"audio\": {\"sampleRate\": 44100}, \"scene\": {\"path\": \"Assets/Scenes/Console.durez\", "
              "\"objects\": [{\"name\": \"L\"}]}, "
              "\"audioClips\": [" +
                  clips + "]}");
    const ChildProcessResult data =
        RunChildProcess(PLAYER_DATA_BUILDER_PATH, {description, Root() + "/console"}, kDeadlineSeconds);
    // Building has to succeed for these formats: the refusal is expected from the player at load
    // time, not from the builder.
    ASSERT_EQ(data.exitCode, 0) << data.out << data.err << data.error;
    for (int format : formats)
    {
        SCOPED_TRACE(format);
        const std::string path = "audio/f" + std::to_string(format);
        const std::string out = Root() + "/console-" + std::to_string(format) + ".wav";
        const ChildProcessResult run = RunChildProcess(
            AUDIO_RUN_PATH, {"--data", Root() + "/console/Data", "--clip", path, "--out", out},
            kDeadlineSeconds);
        EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
        // The clip's details are still printed in full although it cannot be decoded. The source
        // is two seconds long: 88200 samples at 44100 Hz.
        EXPECT_NE(
            run.out.find("audio-run: clip '" + path + "': format " + std::to_string(format) +
                         ", DecompressOnLoad, 2 channels, 44100 Hz, 88200 samples, 2.000 s, load state 4\n"),
            std::string::npos)
            << run.out;
        const std::string error =
            "compression format " + std::to_string(format) + " is not decoded on this platform";
        const size_t first = run.err.find(error);
        EXPECT_NE(first, std::string::npos) << run.err;
        // Searching on from just after the first hit must find nothing, so the error appears
        // exactly once. If there was no first hit, npos + 1 wraps to 0 and this search also finds
        // nothing, leaving only the check above to fail.
        EXPECT_EQ(run.err.find(error, first + 1), std::string::npos) << "logged more than once:\n" << run.err;
        EXPECT_FALSE(std::ifstream(out).good()) << "a failed run left " << out;
    }
}

// The 16-bit samples of a WAV file the kit wrote (empty when it is not one).
std::vector<int16_t> WrittenSamples(const std::string& path)
{
    const std::string bytes = ReadText(path);
    std::vector<int16_t> samples;
    if (bytes.size() < 44 || bytes.compare(36, 4, "data") != 0)
        return samples;
    // Reads to the end of the file, not by the length in the header, and ignores a single odd byte
    // at the end. The samples stay interleaved.
    for (size_t at = 44; at + 1 < bytes.size(); at += 2)
        samples.push_back(int16_t(uint16_t(uint8_t(bytes[at])) | uint16_t(uint8_t(bytes[at + 1])) << 8));
    return samples;
}

// The clip played through an audio source, as the game plays it: a 2D source sounds as the clip's own
// channel scaled by its volume; a 3D one is attenuated by its distance from the listener.
TEST_F(AudioRunClipTest, AClipThroughAnAudioSourceIsScaledByItsVolumeAndDistance)
{
    // Points into s_Clips, which no test changes, so the pointer stays valid for the whole test.
    const ClipEntry* chord = nullptr;
    for (const ClipEntry& clip : s_Clips)
        if (clip.path == "audio/pcm-chord")
            chord = &clip;
    ASSERT_NE(chord, nullptr);
    const std::string direct = Root() + "/source-direct.wav";
    const ChildProcessResult plain = RunChildProcess(
        AUDIO_RUN_PATH, {"--data", chord->data, "--clip", chord->path, "--out", direct}, kDeadlineSeconds);
    ASSERT_EQ(plain.exitCode, 0) << plain.out << plain.err;
    // Here the yardstick is audio-run's own output for the plain clip, not a library's decode. It
    // already contains the leading and trailing silence, so the source runs can be compared with
    // it sample by sample.
    const std::vector<int16_t> reference = WrittenSamples(direct);
    ASSERT_FALSE(reference.empty());
    int peak = 0;
    for (int16_t s : reference)
        peak = std::max(peak, std::abs(int(s)));
    // A nearly silent clip would make the peak limits below meaningless. Above 1000, even the 2%
    // band between them is at least 20 steps wide.
    ASSERT_GT(peak, 1000);

    struct Case
    {
        std::vector<std::string> options;
        const char* line;
        double scale; // the 2D cases: every sample scaled by this; < 0: a 3D case (peak only)
        double most;  // the 3D cases: the peak within this share of the clip's (the kit attenuates nothing)
    };
    // The channel volume printed is volume times attenuation. Distance 4 gives 0.25, while 0.5
    // still gives 1, so coming closer than that does not amplify. The peak limits sit 0.01 above
    // the expected share: 0.26 for 0.25 and 0.51 for 0.5.
    const Case cases[] = {
        {{}, "audio-run: source: volume 1, distance 0, attenuation 1, channel volume 1\n", 1.0, 0.0},
        {{"--volume", "0.5"},
         "audio-run: source: volume 0.5, distance 0, attenuation 1, channel volume 0.5\n",
         0.5,
         0.0},
        {{"--distance", "4"},
         "audio-run: source: volume 1, distance 4, attenuation 0.25, channel volume 0.25\n",
         -1.0,
         0.26},
        {{"--distance", "0.5", "--volume", "0.5"},
         "audio-run: source: volume 0.5, distance 0.5, attenuation 1, channel volume 0.5\n",
         -1.0,
         0.51},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        const std::string out = Root() + "/source-" + std::to_string(index++) + ".wav";
        std::vector<std::string> arguments = {"--data", chord->data, "--clip", chord->path, "--source"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.insert(arguments.end(), {"--out", out});
        const ChildProcessResult run = RunChildProcess(AUDIO_RUN_PATH, arguments, kDeadlineSeconds);
        SCOPED_TRACE(c.line);
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
        EXPECT_NE(run.out.find(c.line), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("audio-run: started at frame "), std::string::npos) << run.out;
        const std::vector<int16_t> heard = WrittenSamples(out);
        // Fatal because the loop below indexes both vectors with one counter; it also shows that
        // playing through a source moves neither the start nor the end.
        ASSERT_EQ(heard.size(), reference.size()) << "the same start and end as the clip's own channel";
        if (c.scale >= 0.0)
        {
            int worst = 0;
            // The expected sample is rounded after scaling: 1001 at half volume is 500.5, which
            // lrint takes to the even 500, so the one step allowed also admits a result of 501.
            for (size_t i = 0; i < heard.size(); ++i)
                worst = std::max(worst, std::abs(int(heard[i]) - int(std::lrint(reference[i] * c.scale))));
            EXPECT_LE(worst, 1);
        }
        else
        {
            int heardPeak = 0;
            for (int16_t s : heard)
                heardPeak = std::max(heardPeak, std::abs(int(s)));
            // Only the loudest sample is judged for a 3D source. With a peak of 10000 and a share
            // of 0.26, the result must lie between about 2400 and 2601.
            EXPECT_GE(heardPeak, int((c.most - 0.02) * peak));
            EXPECT_LE(heardPeak, int(c.most * peak) + 1);
        }
    }
    // Bad usage: the source options need a clip and a source.
    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"--data", chord->data, "--clip", chord->path, "--volume", "0.5", "--out",
                                   direct},
          std::vector<std::string>{"--data", chord->data, "--sound", "x.wav", "--source", "--out", direct},
          std::vector<std::string>{"--data", chord->data, "--clip", chord->path, "--source", "--volume", "2",
                                   "--out", direct}})
        EXPECT_EQ(RunChildProcess(AUDIO_RUN_PATH, bad, kDeadlineSeconds).exitCode, 64);
}

TEST_F(AudioRunClipTest, TheComparisonPassesWithinItsToleranceOnly)
{
    const std::string a = Root() + "/cmp-a.wav";
    const std::string b = Root() + "/cmp-b.wav";
    const std::string longer = Root() + "/cmp-longer.wav";
    const std::string mono = Root() + "/cmp-mono.wav";
    // Three stereo frames. The second file differs by 1 in the first frame and by 3 in the second,
    // so the largest difference is 3; `longer` adds a fourth frame of 7 and 0.
    WriteText(a, Wav16({0, 0, 100, -100, 5, 5}, 2, 44100));
    WriteText(b, Wav16({0, 1, 103, -100, 5, 5}, 2, 44100));
    WriteText(longer, Wav16({0, 0, 100, -100, 5, 5, 7, 0}, 2, 44100));
    // The same samples with one channel, so only the layout differs. The comparison must refuse it
    // even with a generous tolerance.
    WriteText(mono, Wav16({0, 0, 100, -100, 5, 5}, 1, 44100));
    struct Case
    {
        std::vector<std::string> arguments;
        int exitCode;
        std::string printed; // empty: nothing on standard output
    };
    // The tolerance is inclusive: a difference of 3 fails at 2 and passes at 3. Frames that one
    // file lacks count as silence, which gives 7 over 4 frames for the longer file. Exit code 1
    // stands for a mismatch or an unusable file, 64 for wrong usage.
    const Case cases[] = {
        {{"--compare", a, b}, 1, "audio-run: max difference 3 over 3 frames\n"},
        {{"--compare", a, b, "--tolerance", "2"}, 1, "audio-run: max difference 3 over 3 frames\n"},
        {{"--compare", a, b, "--tolerance", "3"}, 0, "audio-run: max difference 3 over 3 frames\n"},
        {{"--compare", a, a}, 0, "audio-run: max difference 0 over 3 frames\n"},
        {{"--compare", a, longer}, 1, "audio-run: max difference 7 over 4 frames\n"},
        {{"--compare", a, mono, "--tolerance", "9"}, 1, ""},
        {{"--compare", a, Root() + "/missing.wav"}, 1, ""},
        {{"--compare", a}, 64, ""},
        {{"--compare", a, b, "--tolerance", "-1"}, 64, ""},
        {{"--compare", a, b, "--data", Root()}, 64, ""},
    };
    for (const Case& c : cases)
    {
        std::string shown;
        for (const std::string& argument : c.arguments)
            shown += argument + " ";
        SCOPED_TRACE(shown);
        const ChildProcessResult run = RunChildProcess(AUDIO_RUN_PATH, c.arguments, kDeadlineSeconds);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
        // Compares all of standard output, so in the refused cases even a stray line fails the
        // test.
        EXPECT_EQ(run.out, c.printed);
    }
}
} // namespace
