// A playback's tracks with the sound kit running (on its silent output): the direct channel's
// volume and mute each frame, and a track through an audio source that goes away.

#include <gtest/gtest.h>

#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioSampleProvider.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/Video/Public/VideoPlaybackTracks.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Utilities/EngineClock.h"
#include "SoundKit/SoundKit.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace enginetests
{
namespace
{
// Tests share one order of setup: the audio manager is configured, its sound kit started, and only
// then is it put in the manager context. TearDown runs that backwards after letting go of the
// tracks.
class VideoTrackOutputTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        clock.Install();
        audio = NewManagerObject<AudioManager>();
        audio->GetSettings().sampleRate = 48000;
        audio->GetSettings().dspBufferSize = 500;
        // A fatal failure here leaves SetUp before the manager reaches the context. The test body
        // is then skipped, but TearDown still runs.
        ASSERT_TRUE(audio->InitSoundKit(SoundKit::OutputType::NoSound));
        SetManagerInContext(kManagerAudioManager, audio);
    }
    void TearDown() override
    {
        // The tracks member is destroyed only after TearDown has returned, when the sound kit is
        // already closed, so its channels are released by hand while the kit and the manager are
        // still there.
        tracks.ReleaseAll();
        SetManagerInContext(kManagerAudioManager, nullptr);
        audio->CloseSoundKit();
        clock.Uninstall();
        EngineTest::TearDown();
    }
    // Adds an audio source to a new game object. ASSERT macros need a void function, so a failed
    // add is only recorded here and null is returned; callers must check for it.
    AudioSource* NewSource(const char* name)
    {
        GameObject* gameObject = NewGameObject(name);
        core::string error(kMemString);
        Component* added = AddComponent(*gameObject, AudioSource::GetClassRuntimeType(), nullptr, &error);
        EXPECT_NE(added, nullptr) << error.c_str();
        return static_cast<AudioSource*>(added);
    }
    VirtualClock clock;
    AudioManager* audio = nullptr;
    VideoPlaybackTracks tracks;
};

TEST_F(VideoTrackOutputTest, DirectTrackFollowsVolumeAndMuteEachFrame)
{
    // The last argument is the instance ID of an audio source; 0 means none, which selects the
    // direct channel.
    ASSERT_TRUE(tracks.Set(0, true, false, 0));
    ASSERT_TRUE(tracks.Enable(0, 2, 48000, true));
    // Fetched once and reread after every Step, so the test relies on the track staying at the
    // same address.
    const VideoPlaybackTrack* track = tracks.GetTrack(0);
    ASSERT_NE(track->channel, nullptr);
    ASSERT_TRUE(track->channel->channel.IsValid());
    ASSERT_NE(tracks.GetProvider(0), nullptr);
    dynamic_array<VideoClipDirectOutput> direct(1, VideoClipDirectOutput{}, kMemVideo);
    struct Case
    {
        float volume;
        bool mute;
        // The owner volume expected after the Step: 1.5 is capped at 1.0, mute turns 0.25 into
        // 0.0, and the last row shows that an earlier mute does not stick. These values are exact
        // in a float, so they can be compared with EXPECT_EQ.
        float heard;
    } cases[] = {{1.5f, false, 1.0f}, {0.25f, false, 0.25f}, {0.25f, true, 0.0f}, {1.0f, false, 1.0f}};
    for (const Case& c : cases)
    {
        direct[0] = {c.volume, c.mute};
        tracks.Step(direct);
        ASSERT_NE(track->channel, nullptr);
        EXPECT_EQ(track->channel->channel->m_OwnerVolume, c.heard) << c.volume << " " << c.mute;
        // Holds for the muted row too: mute silences the channel without making the track
        // inactive.
        EXPECT_TRUE(track->active);
    }
}

TEST_F(VideoTrackOutputTest, TrackThroughASourceThatGoesAway)
{
    AudioSource* source = NewSource("Video sound");
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(tracks.Set(0, true, false, source->GetInstanceID()));
    EXPECT_TRUE(tracks.HasOutput(0));
    ASSERT_TRUE(tracks.Enable(0, 1, 48000, true));
    ASSERT_NE(tracks.GetTrack(0)->channel, nullptr);
    // Left empty on purpose: a track that plays through a source has to step without a direct
    // entry at its index.
    dynamic_array<VideoClipDirectOutput> direct(kMemVideo);
    tracks.Step(direct);
    EXPECT_TRUE(tracks.GetTrack(0)->active);
    EXPECT_NE(tracks.GetProvider(0), nullptr);

    // Only the component is destroyed, not its game object. HasOutput must report the loss at
    // once, before any Step, while the inactive state and the dropped channel and provider are
    // checked after the next one.
    DestroyObjectImmediately(source);
    EXPECT_FALSE(tracks.HasOutput(0));
    tracks.Step(direct);
    EXPECT_FALSE(tracks.GetTrack(0)->active);
    EXPECT_EQ(tracks.GetTrack(0)->channel, nullptr);
    EXPECT_EQ(tracks.GetProvider(0), nullptr);
}
} // namespace
} // namespace enginetests
