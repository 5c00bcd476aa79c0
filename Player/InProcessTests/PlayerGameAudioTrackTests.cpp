// The game's menu sequence through its audio track, read from the running scene between frames: the
// menu's director plays "sequences/menu-intro", whose audio track "Sound" is bound to the director's
// own audio source. The built track holds the intro chime (0.3 s to 0.8 s, heard in the first run's
// WAV by `make game-audio`); the test gives the track a second clip, made by script as the game's
// own code would, half a second long from 0.3 s of the intro, rebuilds the director's graph and
// plays it from the start. Until the sound kit
// mixes graphs the silent output lists what a graph plays: the clip is listed under the intro's
// source from its start to its end, and not before or after.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.AudioModule/AudioModule.h"
#include "Managed/RazezAraruz.Timeline/AudioSequenceTrack.h"
#include "Managed/RazezAraruz.Timeline/SequenceAsset.h"
#include "Managed/RazezAraruz.Timeline/SequenceClip.h"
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

TEST(PlayerGameAudioTrack, TheMenuSequencesAudioClipIsListedBySilentOutputFromItsStart)
{
    setenv("MESA_GLES_VERSION_OVERRIDE", "3.0", 1);
    TemporaryDirectory folder("player-game-audio-track");
    folder.UseAsUserFolders();
    const ChildProcessResult built =
        RunChildProcess(EngineBuildPath("PLAYER_DATA_BUILDER_PATH"),
                        {EngineBuildPath("GAME_DESCRIPTION"), folder.Path() + "/game"}, 300);
    ASSERT_EQ(built.exitCode, 0) << built.err;
    const std::string script = folder.Write("audio-track.input", kScript);
    AudioProbe probe;
    const PlayerRun run = RunPlayerWithListener(
        {"--data-dir", folder.Path() + "/game/Data", "--workers", "1", "--input-script", script},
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
}
} // namespace
