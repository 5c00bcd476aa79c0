// Full-screen video over the running application layer (the fake engine, the virtual clock): an
// AVKit playback made current pauses the engine and, once its movie is ready, is presented over the
// game view; a scripted touch cancels it on the first touch; the engine resumes and no full-screen
// video is active. Beside it: finishing more than once, dismissal through the controller's own
// control, the status-bar rule, and aspect fill for a 1280 x 720 movie on a 667 x 375 screen.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Classes/Tests/AppLayerTestSupport.h"
#include "Classes/VideoPlayer/FullScreenVideo.h"
#include "PlatformDependent/Linux/UIKit/UIApplication.h"
#include "PlatformDependent/Linux/UIKit/UIScreen.h"
#include "Tests/TemporaryDirectory.h"
#include "Tools/VideoWriter/Encoders/VideoEncoders.h"

using namespace applayer;

namespace
{
std::string Clip(TemporaryDirectory& folder, int width, int height)
{
    videowriter::VideoDescription d;
    d.width = width;
    d.height = height;
    d.frames = 60;
    d.keyframeInterval = 60;
    const std::vector<uint8_t> bytes = videowriter::EncodeVideo(d, videowriter::VideoContainer::kMp4);
    return folder.Write("clip.mp4", std::string(bytes.begin(), bytes.end()));
}

// One touch beginning on the view, through the application.
void TouchBegins(UIView& view, double at)
{
    UITouch touch;
    touch.SetPhase(UITouchPhase::kBegan);
    touch.SetView(&view);
    UIApplication::Shared()->SendTouchEvent(UIEvent(UITouchSet{&touch}, at));
}

class PlayerFullScreenVideo : public applayertests::AppLayerTest
{
protected:
    void SetUp() override
    {
        AppLayerTest::SetUp();
        // The media layer loads in place on the virtual engine clock.
        clock.Install();
    }
    void TearDown() override
    {
        playback.reset();
        SetCurrentAVKitVideoPlayback(nullptr);
        clock.Uninstall();
        AppLayerTest::TearDown();
    }
    void At(double seconds, std::function<void()> action)
    {
        timers.push_back(std::make_unique<applayertests::TimerSource>(static_cast<int64_t>(seconds * 1e9),
                                                                      std::move(action)));
    }
    void Start(const std::string& path, bool showControls, bool cancelOnTouch)
    {
        playback = std::make_unique<AVKitVideoPlayback>();
        SetCurrentAVKitVideoPlayback(playback.get());
        playback->InitAndPlay(NSURL::FileURLWithPath(path), 0xFF000000u, showControls,
                              kAVLayerVideoGravityResizeAspect, cancelOnTouch);
    }

    TemporaryDirectory folder;
    std::unique_ptr<AVKitVideoPlayback> playback;
};
} // namespace

TEST_F(PlayerFullScreenVideo, AnAVKitPlaybackPausesTheEngineAndATouchCancelsIt)
{
    const std::string clip = Clip(folder, 64, 48);
    applayertests::TestController controller;
    struct Seen
    {
        bool activeAtStart = false, pausedAtStart = false, presented = false, playing = false,
             statusBarHidden = false, activeAfterTouch = true, pausedAfterTouch = true, backOnTop = false;
        bool noRecognizerWithoutCancel = false;
    } seen;
    At(0.5, [&] {
        Start(clip, false, true);
        seen.activeAtStart = FullScreenVideoActive();
        seen.pausedAtStart = applayertests::Fake().paused;
    });
    At(1.0, [&] {
        AVPlayerViewController* video = playback->GetVideoViewController();
        if (video == nullptr)
            return;
        seen.presented = GetAppController()->TopMostController() == video && video->IsBeingPresented();
        seen.playing = playback->GetVideoPlayer() != nullptr && playback->GetVideoPlayer()->IsPlaying();
        seen.statusBarHidden = video->PrefersStatusBarHidden();
        TouchBegins(video->GetGestureView(), 1.0);
        seen.activeAfterTouch = FullScreenVideoActive();
        seen.pausedAfterTouch = applayertests::Fake().paused;
        seen.backOnTop = GetAppController()->TopMostController() == GetAppController()->GetRootViewController();
    });
    TerminateAt(1.5);
    EXPECT_EQ(Run(controller), 0);
    EXPECT_TRUE(seen.activeAtStart);
    EXPECT_TRUE(seen.pausedAtStart) << "the engine pauses as the playback starts";
    EXPECT_TRUE(seen.presented) << "presented over the game view once ready";
    EXPECT_TRUE(seen.playing);
    EXPECT_TRUE(seen.statusBarHidden) << "controls hidden: the status bar is hidden";
    EXPECT_FALSE(seen.activeAfterTouch) << "the first touch cancels the movie";
    EXPECT_FALSE(seen.pausedAfterTouch) << "the engine resumes";
    EXPECT_TRUE(seen.backOnTop);
    EXPECT_EQ(playback->GetVideoViewController(), nullptr);
    EXPECT_EQ(playback->GetVideoPlayer(), nullptr);
}

TEST_F(PlayerFullScreenVideo, DismissalResumesTheEngineAndFinishingAgainDoesNothing)
{
    const std::string clip = Clip(folder, 1280, 720);
    // A screen of aspect 667 x 375 (a hair wider than the movie): aspect fit becomes aspect fill.
    ASSERT_TRUE(UIScreen::MakeMainScreen(667, 375, 1, 60));
    applayertests::TestController controller;
    struct Seen
    {
        std::string gravity;
        bool statusBarShown = false, touchIgnored = false, activeAfterDismissal = true,
             pausedAfterDismissal = true, pausedAfterSecondFinish = true;
        size_t pauses = 0, pausesAfter = 0;
    } seen;
    At(0.5, [&] { Start(clip, true, false); });
    At(1.0, [&] {
        AVPlayerViewController* video = playback->GetVideoViewController();
        if (video == nullptr)
            return;
        seen.gravity = video->GetVideoGravity();
        seen.statusBarShown = !video->PrefersStatusBarHidden();
        // Without cancelOnTouch the touch goes to the controller's own controls.
        TouchBegins(video->GetGestureView(), 1.0);
        seen.touchIgnored = FullScreenVideoActive() && video->GetGestureView().GetGestureRecognizerCount() == 0;
        // The controller's Done control dismisses it.
        video->Dismiss();
        seen.activeAfterDismissal = FullScreenVideoActive();
        seen.pausedAfterDismissal = applayertests::Fake().paused;
        // A finish after the first finds nothing left to undo: no call reaches the engine.
        seen.pauses = applayertests::Fake().calls.size();
        playback->Finish();
        playback->Finish();
        seen.pausesAfter = applayertests::Fake().calls.size();
        seen.pausedAfterSecondFinish = applayertests::Fake().paused;
    });
    TerminateAt(1.5);
    EXPECT_EQ(Run(controller), 0);
    EXPECT_EQ(seen.gravity, kAVLayerVideoGravityResizeAspectFill);
    EXPECT_TRUE(seen.statusBarShown) << "controls shown: the status bar is shown";
    EXPECT_TRUE(seen.touchIgnored);
    EXPECT_FALSE(seen.activeAfterDismissal);
    EXPECT_FALSE(seen.pausedAfterDismissal);
    EXPECT_FALSE(seen.pausedAfterSecondFinish);
    EXPECT_EQ(seen.pausesAfter, seen.pauses);
}
