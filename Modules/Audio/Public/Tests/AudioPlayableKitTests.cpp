// Audio playables over a running sound kit (the no-sound output on a virtual clock): where and when a
// clip playable's channel starts (the 2048-sample minimum, seeks, looping wraps, delays at speed 2,
// the pause delay), pausing at the evaluation's clock, a two-input mixer's own group, its weights and
// its discard, a flat channel without a target, and kit objects outliving the kit's close.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioPlayables.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/Audio/Public/SoundChannel.h"
#include "Modules/Audio/Public/Tests/MonoWavBytes.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/File/StreamingPath.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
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
constexpr int kRate = 48000;
constexpr int kBlock = 500;
constexpr int kClipFrames = 48000; // one second

class AudioPlayableKitTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        clock.Install();
        ASSERT_TRUE(SetStreamingDataFolder(folder.Path().c_str()));
        std::ofstream(folder.Path() + "/level.resource", std::ios::binary)
            << audiotests::MonoWav16(kRate, kClipFrames, [](int) { return 8000; });
        audio = NewManagerObject<AudioManager>();
        audio->GetSettings().sampleRate = kRate;
        audio->GetSettings().dspBufferSize = kBlock;
        ASSERT_TRUE(audio->InitSoundKit(SoundKit::OutputType::NoSound));
        SetManagerInContext(kManagerAudioManager, audio);
        graphHandle = PlayableGraph::Create("audio");
        graph = graphHandle.Resolve();
        ASSERT_NE(graph, nullptr);
        graph->SetTimeUpdateMode(DirectorUpdateMode::kGameTime);
        graph->Play();
        DirectorManager::Get().ApplyCommands();
    }
    void TearDown() override
    {
        if (graphHandle.IsValid())
        {
            PlayableGraph::Destroy(graphHandle);
            DirectorManager::Get().ApplyCommands();
        }
        for (int32_t id : made)
            if (auto* gameObject = dynamic_cast<GameObject*>(ObjectFromInstanceID(id)))
                DestroyGameObjectHierarchy(*gameObject);
        SetManagerInContext(kManagerAudioManager, nullptr);
        if (audio != nullptr)
            audio->CloseSoundKit();
        DestroyDirectorManager();
        EngineTest::TearDown();
        BootConfigClear(GetBootConfigData());
        SetStreamingDataFolder(nullptr);
        clock.Uninstall();
    }

    AudioClip* LevelClip()
    {
        auto* clip = NewManagerObject<AudioClip>();
        clip->SetName("level");
        AudioClip::StoredSettings settings;
        settings.channels = 1;
        settings.frequency = kRate;
        settings.bitsPerSample = 16;
        settings.length = float(kClipFrames) / float(kRate);
        settings.loadType = AudioClipLoadType::kDecompressOnLoad;
        clip->SetStoredSettings(settings);
        StreamedResource range;
        range.m_Source = "level.resource";
        range.m_Size = 44 + 2 * kClipFrames;
        clip->SetResource(range);
        return clip;
    }
    AudioSource* NewSource(const char* name)
    {
        GameObject* gameObject = NewGameObject(name);
        made.push_back(gameObject->GetInstanceID());
        core::string error(kMemString);
        auto* source = static_cast<AudioSource*>(
            AddComponent(*gameObject, AudioSource::GetClassRuntimeType(), nullptr, &error));
        EXPECT_NE(source, nullptr) << error.c_str();
        return source;
    }
    void Evaluate(double delta = 0.0) { graph->Evaluate(delta, 0, 0); }

    VirtualClock clock;
    TemporaryDirectory folder{"audio-playable"};
    AudioManager* audio = nullptr;
    HPlayableGraph graphHandle{};
    PlayableGraph* graph = nullptr;
    std::vector<int32_t> made;
};

uint64_t DelayOf(const SoundChannel& channel, SoundKit::DelayType type)
{
    const auto& buffer = channel->GetBuffer();
    const int i = int(type);
    return (uint64_t(buffer.delayhi[i]) << 32) | buffer.delaylo[i];
}

std::string GroupName(SoundKit::ChannelGroup* group)
{
    char name[64] = {};
    if (group != nullptr)
        group->getName(name, sizeof(name));
    return name;
}

SoundKit::ChannelGroup* ParentOf(SoundKit::ChannelGroup* group)
{
    SoundKit::ChannelGroup* parent = nullptr;
    if (group != nullptr)
        group->getParentGroup(&parent);
    return parent;
}

// Where a clip playable's channel starts, from its time, delays, speed and loop flag, against the
// evaluation's DSP clock (all in samples at 48 kHz; the clip is one second at 48 kHz).
TEST_F(AudioPlayableKitTest, AClipPlayableStartsItsChannelAtTheScheduledClockAndPlace)
{
    struct Case
    {
        const char* what;
        double time, startDelay, pauseDelay, speed;
        bool looped;
        bool plays;
        uint64_t startAfter; // samples after the clock
        unsigned seek;       // clip samples
        uint64_t endAfter;   // 0: no end
    };
    const Case cases[] = {
        {"at once: the minimum start and the seek moved on by it", 0.0, 0.0, 0.0, 1.0, false, true, 2048, 2048, 0},
        {"from half way", 0.5, 0.0, 0.0, 1.0, false, true, 2048, 24000 + 2048, 0},
        {"a start delay above the minimum", 0.0, 0.25, 0.0, 1.0, false, true, 12000, 0, 0},
        {"a start delay of 1 s at speed 2", 0.0, 1.0, 0.0, 2.0, false, true, 24000, 0, 0},
        {"a pause delay ends the channel", 0.0, 0.5, 0.75, 1.0, false, true, 24000, 0, 36000},
        {"a looping clip past its end wraps", 1.5, 0.0, 0.0, 1.0, true, true, 2048, (72000 + 2048) % 48000, 0},
        {"a clip that does not loop stays silent past its end", 1.5, 0.0, 0.0, 1.0, false, false, 0, 0, 0},
        {"a time no run reaches stays silent", 1e300, 0.0, 0.0, 1.0, false, false, 0, 0, 0},
        {"a start delay no run reaches stays silent", 0.0, 1e300, 0.0, 1.0, false, false, 0, 0, 0},
        {"a start delay that is not a number starts at once", 0.0, std::nan(""), 0.0, 1.0, false, true, 2048, 2048,
         0},
        {"a pause delay no run reaches is no end", 0.0, 0.0, 1e300, 1.0, false, true, 2048, 2048, 0},
    };
    AudioClip* clip = LevelClip();
    AudioSource* speaker = NewSource("speaker");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AudioClipPlayable* playable = AudioClipPlayableCreate(*graph, clip, c.looped);
        ASSERT_NE(playable, nullptr);
        EXPECT_DOUBLE_EQ(playable->GetClipDuration(), 1.0);
        playable->SetTime(c.time);
        playable->SetStartDelay(c.startDelay);
        playable->SetPauseDelay(c.pauseDelay);
        playable->SetSpeed(c.speed);
        AudioPlayableOutput* output = AudioPlayableOutputCreate(*graph, "music");
        ASSERT_TRUE(output->SetSourcePlayable(playable));
        output->SetTarget(speaker);
        const uint64_t clockAt = audio->GetDSPClock();
        Evaluate();
        const SoundChannel& channel = playable->GetChannel();
        ASSERT_EQ(channel.IsValid(), c.plays);
        if (c.plays)
        {
            EXPECT_FALSE(channel->m_Paused);
            EXPECT_EQ(DelayOf(channel, SoundKit::DelayType::DspClockStart), clockAt + c.startAfter);
            EXPECT_EQ(DelayOf(channel, SoundKit::DelayType::DspClockEnd), c.endAfter == 0 ? 0 : clockAt + c.endAfter);
            EXPECT_EQ(channel->GetBuffer().position_pcm, c.seek);
            EXPECT_EQ(channel->GetBuffer().loop, c.looped);
            EXPECT_FLOAT_EQ(channel->m_Pitch, float(c.speed));
            EXPECT_EQ(channel->GetBuffer().group, speaker->GetDryGroup()) << "one input: the target's dry group";
            EXPECT_EQ(speaker->GetFrameChannels().size(), 1u) << "handed to the source for its update";
        }
        // Evaluating again while playing keeps the channel.
        SoundChannel kept = channel;
        Evaluate();
        EXPECT_EQ(playable->GetChannel().GetInstance(), kept.GetInstance());
        EXPECT_LE(speaker->GetFrameChannels().size(), 1u) << "a listed channel is not appended again";
        graph->DestroyAllOutputs();
        graph->DestroyAllPlayables();
        audio->Update();
        EXPECT_FALSE(kept.IsValid()) << "the channel goes with its playable";
    }
}

// A pause delay of 0.25 s with three advances of 0.1 s: the third moves time by only 0.05 s and pauses
// the playable; a start delay holds the time still while it lasts.
TEST_F(AudioPlayableKitTest, DelaysShrinkAsTimePassesAndASpentPauseDelayPauses)
{
    AudioClipPlayable* paused = AudioClipPlayableCreate(*graph, LevelClip(), false);
    paused->SetPauseDelay(0.25);
    AudioClipPlayable* delayed = AudioClipPlayableCreate(*graph, LevelClip(), false);
    delayed->SetStartDelay(0.15);
    AudioMixerPlayable* mixer = AudioMixerPlayableCreate(*graph, 2, false);
    ASSERT_TRUE(graph->Connect(paused, 0, mixer, 0));
    ASSERT_TRUE(graph->Connect(delayed, 0, mixer, 1));
    AudioPlayableOutput* output = AudioPlayableOutputCreate(*graph, "music");
    ASSERT_TRUE(output->SetSourcePlayable(mixer));
    struct Step
    {
        double pausedTime, pauseDelay;
        PlayState pausedState;
        double delayedTime, startDelay;
    };
    const Step steps[] = {
        {0.1, 0.15, PlayState::kPlaying, 0.0, 0.05},
        {0.2, 0.05, PlayState::kPlaying, 0.05, 0.0},
        {0.25, 0.0, PlayState::kPaused, 0.15, 0.0},
    };
    for (size_t i = 0; i < std::size(steps); ++i)
    {
        SCOPED_TRACE(i);
        Evaluate(0.1);
        EXPECT_NEAR(paused->GetTime(), steps[i].pausedTime, 1e-12);
        EXPECT_NEAR(paused->GetPauseDelay(), steps[i].pauseDelay, 1e-12);
        EXPECT_EQ(paused->GetStoredPlayState(), steps[i].pausedState);
        EXPECT_NEAR(delayed->GetTime(), steps[i].delayedTime, 1e-12);
        EXPECT_NEAR(delayed->GetStartDelay(), steps[i].startDelay, 1e-12);
    }
}

// Pausing a playing clip playable ends its channel at the evaluation's clock; playing it again
// starts a new channel. The managed channel query follows the kit.
TEST_F(AudioPlayableKitTest, APauseEndsTheChannelAtTheEvaluationsClock)
{
    using PlayingCall = bool (*)(const HPlayable*);
    auto channelPlaying = reinterpret_cast<PlayingCall>(
        const_cast<void*>(FindIcallFunction("RazezAraruz.Audio.AudioClipPlayable::GetIsChannelPlayingInternal")));
    ASSERT_NE(channelPlaying, nullptr);
    AudioClipPlayable* playable = AudioClipPlayableCreate(*graph, LevelClip(), false);
    const HPlayable handle = playable->GetHandle();
    AudioPlayableOutput* output = AudioPlayableOutputCreate(*graph, "music");
    ASSERT_TRUE(output->SetSourcePlayable(playable));
    EXPECT_FALSE(channelPlaying(&handle)) << "no channel before the first evaluation";
    Evaluate();
    SoundChannel channel = playable->GetChannel();
    ASSERT_TRUE(channel.IsValid());
    EXPECT_EQ(DelayOf(channel, SoundKit::DelayType::DspClockEnd), 0u);
    clock.Advance(0.125);
    audio->Update();
    EXPECT_TRUE(channelPlaying(&handle));
    playable->Pause();
    const uint64_t pausedAt = audio->GetDSPClock();
    EXPECT_GT(pausedAt, 0u);
    Evaluate();
    ASSERT_TRUE(channel.IsValid());
    EXPECT_EQ(DelayOf(channel, SoundKit::DelayType::DspClockEnd), pausedAt);
    clock.Advance(0.125);
    audio->Update();
    EXPECT_FALSE(playable->IsKitChannelPlaying()) << "ended at the pause";
    EXPECT_FALSE(channelPlaying(&handle));
    playable->Play();
    Evaluate();
    ASSERT_TRUE(playable->GetChannel().IsValid());
    EXPECT_NE(playable->GetChannel().GetInstance(), channel.GetInstance());
    EXPECT_TRUE(playable->IsKitChannelPlaying());
}

// Without a target the channel plays flat in the manager's effects group.
TEST_F(AudioPlayableKitTest, WithoutATargetTheChannelPlaysFlatInTheManagersGroup)
{
    AudioClipPlayable* playable = AudioClipPlayableCreate(*graph, LevelClip(), false);
    AudioPlayableOutput* output = AudioPlayableOutputCreate(*graph, "music");
    ASSERT_TRUE(output->SetSourcePlayable(playable));
    Evaluate();
    const SoundChannel& channel = playable->GetChannel();
    ASSERT_TRUE(channel.IsValid());
    EXPECT_EQ(channel->GetBuffer().group, audio->GetChannelGroup_FX_UseVolume());
    EXPECT_EQ(channel->GetBuffer().panlevel, 0.0f);
    EXPECT_EQ(channel->GetBuffer().pan, 0.0f);
    EXPECT_LE(channel->GetBuffer().reverbproperties.Room, -10000);
}

// A mixer of two inputs mixes them in a group of its own under the target's dry group: the group's
// audibility is the weight down from the output, its mixer unit carries the mixer's weight and the
// clips' channels their input weights. With one input left the group goes at the end of that
// evaluation and the mixer plays into its parent's group.
TEST_F(AudioPlayableKitTest, ATwoInputMixerHasItsOwnGroupUntilAnInputGoes)
{
    AudioSource* speaker = NewSource("speaker");
    AudioMixerPlayable* top = AudioMixerPlayableCreate(*graph, 1, false);
    AudioMixerPlayable* mixer = AudioMixerPlayableCreate(*graph, 2, false);
    AudioClipPlayable* a = AudioClipPlayableCreate(*graph, LevelClip(), true);
    AudioClipPlayable* b = AudioClipPlayableCreate(*graph, LevelClip(), true);
    ASSERT_TRUE(graph->Connect(mixer, 0, top, 0));
    ASSERT_TRUE(graph->Connect(a, 0, mixer, 0));
    ASSERT_TRUE(graph->Connect(b, 0, mixer, 1));
    top->SetInputWeight(0, 0.5f);
    mixer->SetInputWeight(0, 0.25f);
    mixer->SetInputWeight(1, 0.75f);
    AudioPlayableOutput* output = AudioPlayableOutputCreate(*graph, "music");
    ASSERT_TRUE(output->SetSourcePlayable(top));
    output->SetTarget(speaker);
    Evaluate();

    EXPECT_FALSE(top->OwnsChannelGroup()) << "one input: it borrows";
    EXPECT_EQ(top->GetChannelGroup(), speaker->GetDryGroup());
    ASSERT_TRUE(mixer->OwnsChannelGroup());
    SoundKit::ChannelGroup* own = mixer->GetChannelGroup();
    EXPECT_EQ(GroupName(own), "AudioPlayable Group");
    EXPECT_EQ(ParentOf(own), speaker->GetDryGroup());
    float audibility = 0.0f;
    ASSERT_EQ(own->getAudibilityFactor(&audibility), SoundKit::Result::Ok);
    EXPECT_FLOAT_EQ(audibility, 0.5f);
    SoundKit::DSP* unit = mixer->GetMixerUnit();
    ASSERT_NE(unit, nullptr);
    SoundKit::DSP* head = nullptr;
    own->getDSPHead(&head);
    EXPECT_EQ(head, unit) << "the mixer unit heads its group";
    SoundKit::DSPConnection* connection = nullptr;
    ASSERT_EQ(unit->getOutput(0, nullptr, &connection), SoundKit::Result::Ok);
    float mix = 0.0f;
    connection->getMix(&mix);
    EXPECT_FLOAT_EQ(mix, 0.5f) << "the top's weight, carried by the owning mixer";
    ASSERT_TRUE(a->GetChannel().IsValid());
    ASSERT_TRUE(b->GetChannel().IsValid());
    EXPECT_EQ(a->GetChannel()->GetBuffer().group, own);
    EXPECT_EQ(b->GetChannel()->GetBuffer().group, own);
    EXPECT_FLOAT_EQ(a->GetChannel()->m_PlayableVolume, 0.25f);
    EXPECT_FLOAT_EQ(b->GetChannel()->m_PlayableVolume, 0.75f);

    // Weights move on every evaluation.
    mixer->SetInputWeight(1, 0.5f);
    Evaluate();
    EXPECT_FLOAT_EQ(b->GetChannel()->m_PlayableVolume, 0.5f);

    // One input left: the group is discarded and the mixer borrows its parent's.
    SoundChannel bChannel = b->GetChannel();
    mixer->Disconnect(1);
    Evaluate();
    EXPECT_FALSE(mixer->OwnsChannelGroup());
    EXPECT_EQ(mixer->GetChannelGroup(), speaker->GetDryGroup());
    EXPECT_EQ(own->getAudibilityFactor(&audibility), SoundKit::Result::InvalidHandle) << "released";
    EXPECT_EQ(a->GetChannel()->GetBuffer().group, speaker->GetDryGroup());
    EXPECT_FLOAT_EQ(a->GetChannel()->m_PlayableVolume, 0.125f) << "the weights multiply down to the output";
    EXPECT_FALSE(b->GetChannel().IsValid());
    audio->Update();
    EXPECT_FALSE(bChannel.IsValid()) << "the clip that left stops";
    EXPECT_TRUE(a->GetChannel().IsValid());
}

// A mixer made to normalize its input volumes scales its inputs' weights down to a sum of 1 when they
// add up to more; at or below 1 (or without the flag) they stay as set. Disconnected inputs do not count.
TEST_F(AudioPlayableKitTest, ANormalizingMixerScalesItsInputsDownToASumOfOne)
{
    const struct
    {
        bool normalize;
        float a, b;
        bool connectB;
        float expectedA, expectedB; // the clips' channel volumes
    } cases[] = {
        {true, 1.5f, 0.5f, true, 0.75f, 0.25f}, {true, 3.0f, 1.0f, true, 0.75f, 0.25f},
        {true, 0.25f, 0.5f, true, 0.25f, 0.5f}, {true, 0.5f, 0.5f, true, 0.5f, 0.5f},
        {false, 1.5f, 0.5f, true, 1.5f, 0.5f},  {true, 2.0f, 0.0f, true, 1.0f, 0.0f},
        {true, 0.8f, 5.0f, false, 0.8f, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "normalize " << c.normalize << ", weights " << c.a << " and "
                                        << c.b << (c.connectB ? "" : " (b not connected)"));
        AudioSource* speaker = NewSource("speaker");
        AudioMixerPlayable* mixer = AudioMixerPlayableCreate(*graph, 2, c.normalize);
        AudioClipPlayable* a = AudioClipPlayableCreate(*graph, LevelClip(), true);
        AudioClipPlayable* b = AudioClipPlayableCreate(*graph, LevelClip(), true);
        ASSERT_TRUE(graph->Connect(a, 0, mixer, 0));
        if (c.connectB)
        {
            ASSERT_TRUE(graph->Connect(b, 0, mixer, 1));
        }
        mixer->SetInputWeight(0, c.a);
        mixer->SetInputWeight(1, c.b);
        AudioPlayableOutput* output = AudioPlayableOutputCreate(*graph, "music");
        ASSERT_TRUE(output->SetSourcePlayable(mixer));
        output->SetTarget(speaker);
        Evaluate();
        ASSERT_TRUE(a->GetChannel().IsValid());
        EXPECT_FLOAT_EQ(a->GetChannel()->m_PlayableVolume, c.expectedA);
        if (c.connectB)
        {
            ASSERT_TRUE(b->GetChannel().IsValid());
            EXPECT_FLOAT_EQ(b->GetChannel()->m_PlayableVolume, c.expectedB);
        }
    }
}

// Scrubbing while the graph does not play: a move forwards plays a snippet ending a third of a second
// after the clock at the pitch that covers the move in that time; a move back lowers the old snippet
// to 0.2, lets it end with its window and starts the next forwards at the playhead. An output that
// does not evaluate on seek plays nothing.
TEST_F(AudioPlayableKitTest, ScrubbingPlaysSnippetsAroundThePlayhead)
{
    graph->Stop();
    DirectorManager::Get().ApplyCommands();
    ASSERT_FALSE(graph->IsPlaying());
    AudioClipPlayable* playable = AudioClipPlayableCreate(*graph, LevelClip(), false);
    AudioPlayableOutput* output = AudioPlayableOutputCreate(*graph, "music");
    ASSERT_TRUE(output->SetSourcePlayable(playable));
    playable->SetTime(0.2);
    Evaluate();
    EXPECT_FALSE(playable->GetChannel().IsValid()) << "not evaluating on seek";

    output->SetEvaluateOnSeek(true);
    playable->SetTime(0.4);
    const uint64_t clockAt = audio->GetDSPClock();
    Evaluate();
    SoundChannel forward = playable->GetChannel();
    ASSERT_TRUE(forward.IsValid());
    // The move of 0.4 s since the last step (at time 0) is covered in a third of a second: pitch 1.2,
    // from where the playhead was 0.4 s ago.
    EXPECT_NEAR(forward->m_Pitch, 1.2f, 1e-5f);
    EXPECT_EQ(forward->GetBuffer().position_pcm, 0u);
    EXPECT_EQ(DelayOf(forward, SoundKit::DelayType::DspClockEnd), clockAt + kRate / 3);
    EXPECT_FALSE(forward->m_Paused);

    playable->SetTime(0.3);
    Evaluate();
    SoundChannel back = playable->GetChannel();
    ASSERT_TRUE(back.IsValid());
    EXPECT_NE(back.GetInstance(), forward.GetInstance());
    ASSERT_TRUE(forward.IsValid()) << "let go, not stopped: it ends with its window";
    EXPECT_FLOAT_EQ(forward->m_PlayableVolume, 0.2f);
    EXPECT_EQ(back->GetBuffer().position_pcm, unsigned(0.3 * kRate)) << "exactly at the playhead";
    EXPECT_NEAR(back->m_Pitch, 0.3f, 1e-5f) << "the 0.1 s moved back, covered forwards";

    // A second move back lets the newer snippet go; the older one, still in its window, ends now.
    playable->SetTime(0.25);
    Evaluate();
    audio->Update();
    EXPECT_FALSE(forward.IsValid()) << "one let-go snippet at a time";
    ASSERT_TRUE(back.IsValid());
    EXPECT_FLOAT_EQ(back->m_PlayableVolume, 0.2f);
    ASSERT_TRUE(playable->GetChannel().IsValid());
    back = playable->GetChannel();
    EXPECT_EQ(back->GetBuffer().position_pcm, unsigned(0.25 * kRate));

    // Once the window has run out the next step only starts over: no new snippet.
    clock.Advance(0.5);
    audio->Update();
    playable->SetTime(0.5);
    Evaluate();
    EXPECT_FALSE(playable->GetChannel().IsValid() && playable->GetChannel().GetInstance() != back.GetInstance());
}

// Without a running kit (an audio manager that never started one, as with audio disabled, or one
// whose kit closed) an evaluation logs that it has no kit system, once per output until the kit is
// back, and plays nothing.
TEST_F(AudioPlayableKitTest, WithoutAKitSystemAnOutputLogsOnceAndPlaysNothing)
{
    AudioClipPlayable* playable = AudioClipPlayableCreate(*graph, LevelClip(), false);
    AudioPlayableOutput* output = AudioPlayableOutputCreate(*graph, "music");
    ASSERT_TRUE(output->SetSourcePlayable(playable));
    AudioManager* idle = NewManagerObject<AudioManager>();
    SetManagerInContext(kManagerAudioManager, idle);
    {
        LogCapture capture;
        for (int i = 0; i < 3; ++i)
            Evaluate(0.1);
        EXPECT_EQ(capture.Count(kAudioPlayableNoSystemError), 1u);
        EXPECT_FALSE(playable->GetChannel().IsValid());
    }
    SetManagerInContext(kManagerAudioManager, audio);
    Evaluate();
    EXPECT_TRUE(playable->GetChannel().IsValid()) << "plays once the kit is back";
    audio->CloseSoundKit();
    LogCapture capture;
    Evaluate();
    Evaluate();
    EXPECT_EQ(capture.Count(kAudioPlayableNoSystemError), 1u) << "a closed kit: logged again, once";
    EXPECT_EQ(capture.Count("Error executing"), 0u) << "nothing is asked of a closed kit";
}

// Closing the kit under a graph that holds groups, units and channels: the playables drop them and
// a graph built again after the kit reopens plays again.
TEST_F(AudioPlayableKitTest, KitObjectsOfPlayablesDoNotOutliveTheKit)
{
    AudioMixerPlayable* mixer = AudioMixerPlayableCreate(*graph, 2, false);
    AudioClipPlayable* a = AudioClipPlayableCreate(*graph, LevelClip(), true);
    AudioClipPlayable* b = AudioClipPlayableCreate(*graph, LevelClip(), true);
    ASSERT_TRUE(graph->Connect(a, 0, mixer, 0));
    ASSERT_TRUE(graph->Connect(b, 0, mixer, 1));
    AudioPlayableOutput* output = AudioPlayableOutputCreate(*graph, "music");
    ASSERT_TRUE(output->SetSourcePlayable(mixer));
    Evaluate();
    ASSERT_TRUE(mixer->OwnsChannelGroup());
    audio->CloseSoundKit();
    EXPECT_EQ(mixer->GetChannelGroup(), nullptr);
    EXPECT_EQ(mixer->GetMixerUnit(), nullptr);
    ASSERT_TRUE(audio->InitSoundKit(SoundKit::OutputType::NoSound));
    Evaluate();
    ASSERT_TRUE(mixer->OwnsChannelGroup());
    EXPECT_EQ(ParentOf(mixer->GetChannelGroup()), audio->GetChannelGroup_FX_UseVolume());
    EXPECT_TRUE(a->GetChannel().IsValid());
}
} // namespace
} // namespace enginetests
