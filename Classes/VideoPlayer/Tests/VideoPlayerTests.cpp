// The application layer's video player over the media layer: loading a clip of the video writer,
// readiness once the item and the player are both ready, play, pause and resume, volume through the
// audio mix, the end of the movie, the reports and their texts, unloading, and the aspect check
// (the texture path has tests of its own, on a GL context).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/VideoPlayer/VideoPlayer.h"
#include "PlatformDependent/Linux/Foundation/NSRunLoop.h"
#include "Runtime/Utilities/EngineClock.h"
#include "Tests/TemporaryDirectory.h"
#include "Tools/VideoWriter/Encoders/VideoEncoders.h"

using applayer::VideoPlayer;
using applayer::VideoPlayerError;

namespace
{
// Counts reports instead of setting flags, so a report delivered twice is caught. The player keeps
// a pointer to the fixture's instance; assigning a fresh Delegate to it clears the record without
// registering it again.
struct Delegate : applayer::VideoPlayerDelegate
{
    int ready = 0, finished = 0;
    std::vector<std::string> errors; // "(nil)" for a text report
    void OnPlayerReady() override { ++ready; }
    void OnPlayerDidFinishPlayingVideo() override { ++finished; }
    void OnPlayerError(const VideoPlayerError* error) override
    {
        // A null error is stored as a marker and not skipped, so the number of entries stays the
        // number of reports.
        errors.push_back(error != nullptr ? error->localizedDescription : "(nil)");
    }
};

std::string Clip(TemporaryDirectory& folder, bool tone)
{
    videowriter::VideoDescription d;
    d.width = 64;
    d.height = 48;
    // Fifteen frames at 30 a second last half a second. The duration check and the loop that waits
    // for the end both rest on this length.
    d.frames = 15;
    d.tone = tone;
    const std::vector<uint8_t> bytes = videowriter::EncodeVideo(d, videowriter::VideoContainer::kMp4);
    return folder.Write("clip.mp4", std::string(bytes.begin(), bytes.end()));
}

// The engine clock and the main run loop share one virtual clock, so the player's time moves only
// when a test advances it.
class AppVideoPlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Clock.Install();
        NSRunLoop::Main().SetVirtualClock(&m_Clock);
        m_Player.SetDelegate(&m_Delegate);
    }
    void TearDown() override
    {
        // Unloading comes first so that anything it hands to the run loop is drained while the
        // clock is still in place. The run loop must then let go of m_Clock, which is destroyed
        // along with the fixture.
        m_Player.UnloadPlayer();
        Drain();
        NSRunLoop::Main().SetVirtualClock(nullptr);
        m_Clock.Uninstall();
    }
    // Runs the loop until it has nothing left to do, but at most 20 times, so a source that keeps
    // firing cannot hang the test.
    void Drain()
    {
        for (int i = 0; i < 20 && NSRunLoop::Main().RunOnce(); ++i)
        {
        }
    }
    // Loads and runs the main run loop's hand-over; the reports it printed.
    std::string Load(const std::string& url)
    {
        ::testing::internal::CaptureStdout();
        // True means only that loading has begun: the URLs that fail later also return true here.
        // Success or failure is known after the drain.
        const bool made = m_Player.LoadVideo(NSURL::URLWithString(url));
        Drain();
        const std::string printed = ::testing::internal::GetCapturedStdout();
        // Checked after the capture has ended, so a failure message reaches the test's output and
        // not the captured text.
        EXPECT_TRUE(made) << url;
        return printed;
    }

    // Members are destroyed in reverse order, so the player goes first, while its delegate, the
    // folder with its clip and the clock still exist.
    VirtualClock m_Clock;
    TemporaryDirectory m_Folder;
    Delegate m_Delegate;
    VideoPlayer m_Player;
};
} // namespace

TEST(AppVideoPlayer, TheAspectCheckFillsOnlyScreensOfTheVideosAspectOrAHairWider)
{
    // Each row gives the video's size, then the screen's. For a 1280 x 720 video (1.7778), 667 x
    // 375 (1.7787) is a hair wider and fills; 568 x 320 (1.775) is slightly narrower and does not;
    // 1024 x 768 (1.333) is far off. A video of zero width never fills.
    const struct
    {
        float vw, vh, sw, sh;
        bool fill;
    } cases[] = {{1280, 720, 667, 375, true},  {1280, 720, 568, 320, false}, {1280, 720, 1024, 768, false},
                 {1024, 768, 1024, 768, true}, {1280, 720, 1280, 720, true}, {0, 720, 667, 375, false}};
    for (const auto& c : cases)
        EXPECT_EQ(VideoPlayer::CheckScalingModeAspectFill({c.vw, c.vh}, {c.sw, c.sh}), c.fill)
            << c.vw << "x" << c.vh << " on " << c.sw << "x" << c.sh;
}

TEST(AppVideoPlayer, OnlyFileUrlsPlayToATexture)
{
    // No such file is written: the answer comes from the kind of URL and not from what is on disk.
    EXPECT_TRUE(VideoPlayer::CanPlayToTexture(NSURL::FileURLWithPath("/tmp/clip.mp4")));
    EXPECT_FALSE(VideoPlayer::CanPlayToTexture(NSURL::URLWithString("https://example.invalid/clip.mp4")));
    EXPECT_FALSE(VideoPlayer::CanPlayToTexture(nullptr));
}

TEST_F(AppVideoPlayerTest, ALocalClipBecomesReadyOncePlaysPausesAndResumes)
{
    EXPECT_EQ(m_Player.DurationSeconds(), 0.0f) << "a new player's duration is not valid";
    // With nothing loaded, pausing and resuming must simply do nothing, while the calls that
    // return a result answer false.
    m_Player.Pause();
    m_Player.Resume();
    EXPECT_FALSE(m_Player.PlayVideoPlayer()) << "not ready";
    EXPECT_FALSE(m_Player.SetAudioVolume(0.5f));
    const std::string printed = Load("file://" + Clip(m_Folder, true));
    EXPECT_EQ(printed, "");
    ASSERT_TRUE(m_Player.ReadyToPlay());
    // Exactly one report, although readiness depends on both the item and the player.
    EXPECT_EQ(m_Delegate.ready, 1);
    EXPECT_EQ(m_Player.VideoSize().width, 64.0f);
    EXPECT_EQ(m_Player.VideoSize().height, 48.0f);
    // 15 frames / 30 = 0.5 seconds; the tolerance is about one and a half frames.
    EXPECT_NEAR(m_Player.DurationSeconds(), 0.5f, 0.05f);
    EXPECT_FALSE(m_Player.IsPlaying());
    ASSERT_TRUE(m_Player.PlayVideoPlayer());
    EXPECT_TRUE(m_Player.IsPlaying());
    m_Player.Resume();
    EXPECT_EQ(m_Player.Player()->Rate(), 1.0f) << "resume on a playing player does nothing";
    m_Player.Pause();
    EXPECT_FALSE(m_Player.IsPlaying());
    m_Player.Resume();
    EXPECT_TRUE(m_Player.IsPlaying());
    // The volume reaches the item's audio mix for the clip's one audio track.
    ASSERT_TRUE(m_Player.SetAudioVolume(0.25f));
    std::shared_ptr<AVAudioMix> mix = m_Player.Player()->CurrentItem()->AudioMix();
    ASSERT_NE(mix, nullptr);
    ASSERT_EQ(mix->inputParameters.size(), 1u);
    EXPECT_EQ(mix->inputParameters[0].volume, 0.25f);
    // Zero is AVFoundation's invalid track ID, so the volume must be tied to a real track.
    EXPECT_NE(mix->inputParameters[0].trackID, 0);
    EXPECT_TRUE(m_Delegate.errors.empty());
}

TEST_F(AppVideoPlayerTest, TheEndOfTheMovieTellsTheDelegate)
{
    Load("file://" + Clip(m_Folder, false));
    ASSERT_TRUE(m_Player.PlayVideoPlayer());
    // Allows up to 60 steps of 1/30 second, two seconds in all and four times the clip's length,
    // so a missing end report fails the test instead of looping forever.
    for (int frame = 0; frame < 60 && m_Delegate.finished == 0; ++frame)
    {
        m_Clock.Advance(1.0 / 30.0);
        // The value is not needed. The time is read between the advance and the drain, so an end
        // noticed by that read is delivered in the same step.
        m_Player.Player()->CurrentTime();
        Drain();
    }
    EXPECT_EQ(m_Delegate.finished, 1);
}

TEST_F(AppVideoPlayerTest, FailuresAreReportedWithTheirCategory)
{
    const std::string garbage = m_Folder.Write("garbage.mp4", std::string(4096, 'x'));
    // Three ways to fail: a file that is no movie, a path with no file, and a remote address that
    // cannot be reached.
    const struct
    {
        std::string url;
        const char* printed;
    } cases[] = {
        {"file://" + garbage, "[prepareAsset]Error: "},
        {"file://" + m_Folder.Path() + "/missing.mp4", "[prepareAsset]Error: "},
        {"https://example.invalid/clip.mp4", "[prepareAsset]Error: "},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.url);
        m_Delegate = Delegate();
        const std::string printed = Load(c.url);
        // Searching backwards from position 0 can match only at the start, so this checks the
        // prefix and leaves the rest of the message open.
        EXPECT_EQ(printed.rfind(c.printed, 0), 0u) << printed;
        EXPECT_EQ(m_Delegate.ready, 0);
        ASSERT_EQ(m_Delegate.errors.size(), 1u);
        EXPECT_NE(m_Delegate.errors[0], "(nil)") << "an error record, not a text";
        EXPECT_FALSE(m_Player.ReadyToPlay());
        // Each case has to start from an unloaded player, or the previous item would still be in
        // place.
        m_Player.UnloadPlayer();
    }
}

TEST_F(AppVideoPlayerTest, PlayingToAViewHandsOverThePlayerAndUnloadingStartsOver)
{
    Load("file://" + Clip(m_Folder, false));
    ASSERT_TRUE(m_Player.ReadyToPlay());
    // The view path plays and hands the view the player.
    applayer::VideoPlayerView view;
    ASSERT_TRUE(m_Player.PlayToView(&view));
    EXPECT_EQ(view.GetPlayer(), m_Player.Player());
    m_Player.UnloadPlayer();
    EXPECT_FALSE(m_Player.ReadyToPlay());
    EXPECT_EQ(m_Player.VideoSize().width, 0.0f);
    EXPECT_EQ(m_Player.DurationSeconds(), 0.0f);
    EXPECT_EQ(m_Player.Player(), nullptr);
    // It loads again.
    Load("file://" + Clip(m_Folder, false));
    EXPECT_TRUE(m_Player.ReadyToPlay());
    // The delegate is not reset between the two loads, so the count covers both: one report for
    // each.
    EXPECT_EQ(m_Delegate.ready, 2);
}
