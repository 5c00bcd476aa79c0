// The game's menu sequence through its audio track, read from the running scene between frames: the
// menu's director plays "sequences/menu-intro", whose audio track "Sound" is bound to the director's
// own audio source and holds the intro chime from 0.3 s to 0.8 s. Once the intro shows, the test
// stops the music, gives the track a second clip (made by script as the game's own code would, silent
// and as long as the chime, from the same start), rebuilds the director's graph and plays it from the
// start, noting the sound kit's clock at that moment. The run writes its sound with --audio-out.
// Two checks: the silent output lists the script's clip under the intro's source from its start to
// its end and not before or after; and the written WAV, read from the noted clock on, is silent
// (once the tap that opened the menu has rung out) until the chime sets in at 0.3 s, carries it to
// 0.8 s and is silent again after.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.AudioModule/AudioModule.h"
#include "Managed/RazezAraruz.Timeline/AudioSequenceTrack.h"
#include "Managed/RazezAraruz.Timeline/SequenceAsset.h"
#include "Managed/RazezAraruz.Timeline/SequenceClip.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/Audio/Public/SilentAudioOutput.h"
#include "Modules/Director/PlayableDirector.h"
#include "Player/InProcessTests/InProcessPlayerRun.h"
#include "Player/InProcessTests/InProcessSceneObjects.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "ScriptingRuntime/Registration.h"
#include "Tests/BuildPaths.h"
#include "Tests/ChildProcess.h"
#include "Tests/TemporaryDirectory.h"

namespace
{
using namespace playerframes;
using RazezAraruz::Timeline::AudioSequenceTrack;
using RazezAraruz::Timeline::SequenceAsset;
using RazezAraruz::Timeline::SequenceClip;

constexpr double kClipStart = 0.3;
constexpr double kClipSeconds = 0.5;
constexpr int kClipFrequency = 22050;
constexpr const char* kClipName = "Intro Chime";

struct SoundSample
{
    double time = 0.0;
    bool listed = false;
};

struct AudioProbe
{
    bool armed = false;
    std::string failure; // why the clip could not be put on the track ("" once armed)
    int sourceID = 0;
    std::vector<SoundSample> samples;
    bool clockRead = false;
    uint64_t startFrame = 0; // the sound kit's clock when the graph played from its start
};

bool IsOfClass(scripting::Object* object, scripting::ClassRecord* klass)
{
    scripting::ClassRecord* own = object != nullptr ? scripting::ObjectGetClass(object) : nullptr;
    return own != nullptr && (own == klass || scripting::ClassIsSubclassOf(own, klass, false));
}

// The menu sequence's audio track, or null.
AudioSequenceTrack* SoundTrackOf(PlayableDirector& director)
{
    auto* behaviour = dynamic_cast<MonoBehaviour*>(director.GetPlayableAsset().Get());
    ScriptingObjectPtr instance = behaviour != nullptr ? behaviour->GetInstance() : nullptr;
    if (!IsOfClass(static_cast<scripting::Object*>(instance), SequenceAsset::ManagedClass()))
        return nullptr;
    auto* sequence = static_cast<SequenceAsset*>(instance);
    scripting::Array* outputs = sequence->GetOutputTracks();
    for (std::size_t i = 0; i < scripting::ArrayLength(outputs); ++i)
    {
        auto* track = scripting::ArrayData<RazezAraruz::Timeline::SequenceTrack*>(outputs)[i];
        if (IsOfClass(track, AudioSequenceTrack::ManagedClass()))
            return static_cast<AudioSequenceTrack*>(track);
    }
    return nullptr;
}

// Once the menu's director plays: a script-made clip on its audio track, the graph made again and
// played from the start.
void Arm(AudioProbe& probe, PlayableDirector& director, AudioSource& source)
{
    probe.armed = true;
    // The music stops, so only the track's sound is left to hear.
    if (auto* music = FindComponentOfNamed<AudioSource>("GameMusic"))
        music->Stop();
    AudioSequenceTrack* track = SoundTrackOf(director);
    if (track == nullptr)
    {
        probe.failure = "the menu's sequence has no audio track";
        return;
    }
    RazezAraruz::AudioClip* clip = RazezAraruz::AudioClip::Create(
        scripting::StringNew(kClipName), int(kClipSeconds * kClipFrequency), 1, kClipFrequency, false);
    SequenceClip* made = clip != nullptr ? track->CreateClip(clip) : nullptr;
    if (made == nullptr)
    {
        probe.failure = "no clip was made of the script's audio clip";
        return;
    }
    made->set_start(kClipStart);
    director.RebuildGraph();
    director.SetTime(0.0);
    director.Play();
    probe.sourceID = source.GetInstanceID();
    AudioManager* audio = GetAudioManagerPtr();
    SoundKit::System* kit = audio != nullptr ? audio->GetSoundKitSystem() : nullptr;
    unsigned int hi = 0, lo = 0;
    if (kit != nullptr && kit->getDSPClock(&hi, &lo) == SoundKit::Result::Ok)
    {
        probe.clockRead = true;
        probe.startFrame = (uint64_t(hi) << 32) | lo;
    }
}

struct WavSound
{
    int rate = 0;
    int channels = 0;
    std::vector<int16_t> samples; // interleaved
};

uint32_t LittleEndian(const std::string& bytes, size_t at, int count)
{
    uint32_t v = 0;
    for (int i = 0; i < count; ++i)
        v |= uint32_t(uint8_t(bytes[at + size_t(i)])) << (8 * i);
    return v;
}

// A 16-bit PCM WAV file; false (with the reason) when it is not one.
bool ReadWav(const std::string& path, WavSound& out, std::string& why)
{
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        return why = path + " is not a WAV file (" + std::to_string(bytes.size()) + " bytes)", false;
    bool format = false;
    for (size_t at = 12; at + 8 <= bytes.size();)
    {
        const size_t size = LittleEndian(bytes, at + 4, 4);
        if (size > bytes.size() - at - 8)
            return why = "a chunk runs past the end of " + path, false;
        if (bytes.compare(at, 4, "fmt ") == 0 && size >= 16)
        {
            if (LittleEndian(bytes, at + 8, 2) != 1 || LittleEndian(bytes, at + 22, 2) != 16)
                return why = path + " is not 16-bit PCM", false;
            out.channels = int(LittleEndian(bytes, at + 10, 2));
            out.rate = int(LittleEndian(bytes, at + 12, 4));
            format = out.channels > 0 && out.rate > 0;
        }
        else if (bytes.compare(at, 4, "data") == 0 && format)
        {
            out.samples.resize(size / 2);
            for (size_t i = 0; i < out.samples.size(); ++i)
                out.samples[i] = int16_t(LittleEndian(bytes, at + 8 + 2 * i, 2));
            return true;
        }
        at += 8 + size + (size & 1);
    }
    return why = path + " has no format and data", false;
}

// The loudest sample of the frames from `from` to `to` seconds after the start frame (0 to 32768).
int PeakBetween(const WavSound& wav, uint64_t startFrame, double from, double to)
{
    const size_t frames = wav.samples.size() / size_t(wav.channels);
    const size_t first = std::min(frames, size_t(startFrame + uint64_t(from * wav.rate)));
    const size_t last = std::min(frames, size_t(startFrame + uint64_t(to * wav.rate)));
    int peak = 0;
    for (size_t i = first * size_t(wav.channels); i < last * size_t(wav.channels); ++i)
        peak = std::max(peak, std::abs(int(wav.samples[i])));
    return peak;
}

bool ListedUnder(int sourceID)
{
    for (const SilentAudioSound& sound : GetSilentAudioSounds())
        if (sound.fromPlayable && sound.sourceInstanceID == sourceID && sound.clipName == kClipName)
            return true;
    return false;
}

void ProbeAudioFrames(const FrameSink&, void* user)
{
    AudioProbe& probe = *static_cast<AudioProbe*>(user);
    auto* director = FindComponentOfNamed<PlayableDirector>("Intro");
    auto* source = FindComponentOfNamed<AudioSource>("Intro");
    if (director == nullptr || source == nullptr)
        return;
    // Armed once the director plays the intro of its own accord.
    if (!probe.armed)
    {
        if (director->GetTime() <= 0.0)
            return;
        Arm(probe, *director, *source);
        return;
    }
    if (probe.failure.empty())
        probe.samples.push_back({director->GetTime(), ListedUnder(probe.sourceID)});
}

constexpr char kScript[] = "wait scene Level within 600\n"
                           "wait state move 121 within 600\n"
                           "tap Interface/Hud/Menu/MenuButton\n"
                           "wait scene Menu within 600\n"
                           "wait frames 90\n";

TEST(PlayerGameAudioTrack, TheMenuSequencesAudioClipIsListedAndHeardFromItsStartToItsEnd)
{
    setenv("MESA_GLES_VERSION_OVERRIDE", "3.0", 1);
    TemporaryDirectory folder("player-game-audio-track");
    folder.UseAsUserFolders();
    const ChildProcessResult built =
        RunChildProcess(EngineBuildPath("PLAYER_DATA_BUILDER_PATH"),
                        {EngineBuildPath("GAME_DESCRIPTION"), folder.Path() + "/game"}, 300);
    ASSERT_EQ(built.exitCode, 0) << built.err;
    const std::string script = folder.Write("audio-track.input", kScript);
    const std::string wavPath = folder.Path() + "/audio-track.wav";
    AudioProbe probe;
    const PlayerRun run = RunPlayerWithListener({"--data-dir", folder.Path() + "/game/Data", "--workers", "1",
                                                 "--input-script", script, "--audio-out", wavPath},
                                                &ProbeAudioFrames, &probe);
    unsetenv("MESA_GLES_VERSION_OVERRIDE");
    ASSERT_EQ(run.status, 0) << run.out;
    ASSERT_TRUE(probe.armed) << "the menu's director never showed\n" << run.out;
    ASSERT_EQ(probe.failure, "");

    // A frame's evaluation lands anywhere within a frame of the clip's edges: those are left out.
    const double frame = 1.0 / 60.0 + 1e-6;
    int before = 0, during = 0, after = 0;
    for (const SoundSample& sample : probe.samples)
    {
        if (sample.time < kClipStart - frame)
        {
            ++before;
            EXPECT_FALSE(sample.listed) << "at " << sample.time << " s, before the clip";
        }
        else if (sample.time >= kClipStart + frame && sample.time < kClipStart + kClipSeconds - frame)
        {
            ++during;
            EXPECT_TRUE(sample.listed) << "at " << sample.time << " s, within the clip";
        }
        else if (sample.time >= kClipStart + kClipSeconds + frame)
        {
            ++after;
            EXPECT_FALSE(sample.listed) << "at " << sample.time << " s, after the clip";
        }
    }
    EXPECT_GT(before, 5) << run.out;
    EXPECT_GT(during, 20) << run.out;
    EXPECT_GT(after, 5) << run.out;

    // The WAV from the moment the graph played from its start. Silence is what the 16-bit file holds
    // for none at all (within a step of rounding); the chime's quietest stretch, its end, is still
    // far above that (its envelope falls to 0.08 of its peak by 0.5 s).
    ASSERT_TRUE(probe.clockRead) << "the sound kit's clock could not be read";
    WavSound wav;
    std::string why;
    ASSERT_TRUE(ReadWav(wavPath, wav, why)) << why;
    SCOPED_TRACE("the graph played from its start at frame " + std::to_string(probe.startFrame) + " of " +
                 wavPath);
    const double frames = double(wav.samples.size() / size_t(wav.channels));
    ASSERT_GT(frames, double(probe.startFrame) + 1.3 * wav.rate) << "the WAV ends too soon after the start";
    constexpr int kSilence = 1;
    constexpr int kHeard = 300; // about -40 dB of full scale
    // The chime sets in within kEdge of 0.3 s and ends within kEdge of 0.8 s (a frame's evaluation
    // and the voice's scheduled start lie between). The menu button's tap, played as the menu
    // opened, rings out within the first 0.1 s; the silence before the chime is read after it.
    constexpr double kEdge = 0.03;
    constexpr double kTapOver = 0.15;
    EXPECT_LE(PeakBetween(wav, probe.startFrame, kTapOver, kClipStart - kEdge), kSilence)
        << "before the chime";
    for (double at = kClipStart + kEdge; at + 0.05 <= kClipStart + kClipSeconds - kEdge + 1e-9; at += 0.05)
        EXPECT_GE(PeakBetween(wav, probe.startFrame, at, at + 0.05), kHeard)
            << "at " << at << " s, in the chime";
    EXPECT_LE(PeakBetween(wav, probe.startFrame, kClipStart + kClipSeconds + kEdge, 1.3), kSilence)
        << "after the chime";
}
} // namespace
