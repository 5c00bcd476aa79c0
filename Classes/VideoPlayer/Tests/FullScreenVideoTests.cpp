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
// Writes a movie named clip.mp4 into the test's folder and returns its path. The player reads it
// from disk, so the folder has to outlive the playback; the fixture holds both.
std::string Clip(TemporaryDirectory& folder, int width, int height)
{
    videowriter::VideoDescription d;
    d.width = width;
    d.height = height;
    // Sixty frames make a movie of two seconds. One started at 0.5 is therefore still playing at
    // 1.0 and 1.5, while one started at 0.75 is over well before 3.5.
    d.frames = 60;
    d.keyframeInterval = 60;
    const std::vector<uint8_t> bytes = videowriter::EncodeVideo(d, videowriter::VideoContainer::kMp4);
    return folder.Write("clip.mp4", std::string(bytes.begin(), bytes.end()));
}

// One touch beginning on the view, through the application.
void TouchBegins(UIView& view, double at)
{
    // The event carries the address of this local touch, so the touch is valid only until
    // SendTouchEvent returns. Whatever the touch sets off has to be observed through the
    // application's state afterwards.
    UITouch touch;
    touch.SetPhase(UITouchPhase::kBegan);
    touch.SetView(&view);
    UIApplication::Shared()->SendTouchEvent(UIEvent(UITouchSet{&touch}, at));
}

// Tests queue their actions with At, then hand control to Run, which returns once the TerminateAt
// time is reached. The actions write what they observe into a local record, and the expectations
// read it after Run. They capture locals by reference, so those locals must live until Run has
// returned.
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
        // SetCurrentAVKitVideoPlayback was given a raw pointer to this object, so the registration
        // is cleared right after it is destroyed. Otherwise the next test would start with a
        // pointer to a playback that no longer exists.
        playback.reset();
        SetCurrentAVKitVideoPlayback(nullptr);
        // What a finish after the run handed to the run loop goes now.
        for (int i = 0; i < 10 && NSRunLoop::Main().RunOnce(); ++i)
        {
        }
        // The clock goes only after the run loop has been emptied, so the last handed-over work
        // still runs on virtual time. The base class is torn down last, mirroring SetUp.
        clock.Uninstall();
        AppLayerTest::TearDown();
    }
    // Queues an action for a moment of the run. The sources stay in timers, so an action can still
    // fire after the code that queued it has moved on.
    void At(double seconds, std::function<void()> action)
    {
        // The timer takes nanoseconds: 0.5 seconds becomes 500000000.
        timers.push_back(std::make_unique<applayertests::TimerSource>(static_cast<int64_t>(seconds * 1e9),
                                                                      std::move(action)));
    }
    // Creates the playback, makes it current and only then starts it. It is called from inside an
    // At action, because the playback needs the application layer to be up and running.
    void Start(const std::string& path, bool showControls, bool cancelOnTouch)
    {
        playback = std::make_unique<AVKitVideoPlayback>();
        SetCurrentAVKitVideoPlayback(playback.get());
        // The gravity asked for is always aspect fit, so a test that reads back aspect fill knows
        // the playback changed it for the screen.
        playback->InitAndPlay(NSURL::FileURLWithPath(path), 0xFF000000u, showControls,
                              kAVLayerVideoGravityResizeAspect, cancelOnTouch);
    }

    TemporaryDirectory folder;
    // Owned by the fixture and not by an action, since one action starts the playback and later
    // ones, as well as the checks after Run, still use it.
    std::unique_ptr<AVKitVideoPlayback> playback;
};
} // namespace

TEST_F(PlayerFullScreenVideo, AnAVKitPlaybackPausesTheEngineAndATouchCancelsIt)
{
    const std::string clip = Clip(folder, 64, 48);
    applayertests::TestController controller;
    struct Seen
    {
        // Each flag that is checked starts at the opposite of what is expected. An action that
        // returns early or never runs then fails the test instead of passing unnoticed.
        bool activeAtStart = false, pausedAtStart = false, presented = false, playing = false,
             statusBarHidden = false, activeAfterTouch = true, pausedAfterTouch = true, backOnTop = false;
        bool noRecognizerWithoutCancel = false;
    } seen;
    At(0.5, [&] {
        Start(clip, false, true);
        // Read in the same action as Start, with no run loop turn between them, so the pause must
        // happen inside InitAndPlay and not when the movie becomes ready.
        seen.activeAtStart = FullScreenVideoActive();
        seen.pausedAtStart = applayertests::Fake().paused;
    });
    At(1.0, [&] {
        // Half a second of virtual time after the start the movie should be ready and its
        // controller presented. If there is no controller the action leaves the record at its
        // failing defaults, which avoids a null dereference.
        AVPlayerViewController* video = playback->GetVideoViewController();
        if (video == nullptr)
            return;
        seen.presented = GetAppController()->TopMostController() == video && video->IsBeingPresented();
        seen.playing = playback->GetVideoPlayer() != nullptr && playback->GetVideoPlayer()->IsPlaying();
        seen.statusBarHidden = video->PrefersStatusBarHidden();
        // The touch is handled before this call returns, so the next three readings already show
        // the cancelled state. The video pointer is not used after it, because cancelling makes
        // the playback let go of its controller.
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
    // Finishing drops both the controller and the player, and not just the presentation on screen.
    EXPECT_EQ(playback->GetVideoViewController(), nullptr);
    EXPECT_EQ(playback->GetVideoPlayer(), nullptr);
}

TEST_F(PlayerFullScreenVideo, DismissalResumesTheEngineAndFinishingAgainDoesNothing)
{
    const std::string clip = Clip(folder, 1280, 720);
    // A screen of aspect 667 x 375 (a hair wider than the movie): aspect fit becomes aspect fill.
    ASSERT_TRUE(UIScreen::MakeMainScreen(667, 375, 1, 60));
    applayertests::TestController controller;
    // The two call counts start out equal, so on their own they would pass even if the second
    // action bailed out. The other fields fail in that case.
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
        // Start asked for aspect fit. The screen's 667 / 375 = 1.7787 is just above the movie's
        // 1280 / 720 = 1.7778, so filling crops next to nothing and the playback switches to fill.
        seen.gravity = video->GetVideoGravity();
        seen.statusBarShown = !video->PrefersStatusBarHidden();
        // Without cancelOnTouch the touch goes to the controller's own controls.
        TouchBegins(video->GetGestureView(), 1.0);
        // Both halves matter: the movie survives the touch, and it does so because no recognizer
        // was put on the view, not because a recognizer chose to do nothing.
        seen.touchIgnored = FullScreenVideoActive() && video->GetGestureView().GetGestureRecognizerCount() == 0;
        // The controller's Done control dismisses it.
        video->Dismiss();
        seen.activeAfterDismissal = FullScreenVideoActive();
        seen.pausedAfterDismissal = applayertests::Fake().paused;
        // A finish after the first finds nothing left to undo: no call reaches the engine.
        seen.pauses = applayertests::Fake().calls.size();
        playback->Finish();
        playback->Finish();
        // Counts every call the fake engine has recorded, so a stray resume would show up as well
        // as a stray pause.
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

TEST_F(PlayerFullScreenVideo, AMoviePlayerPlaybackShowsOverTheGameViewUntilATouchCancelsIt)
{
    const std::string clip = Clip(folder, 64, 48);
    applayertests::TestController controller;
    // Declared outside the actions because the first one creates it and the second one uses it.
    // The application layer has only a raw pointer to it, so the test has to keep it alive through
    // Run.
    std::unique_ptr<MPVideoPlayback> movie;
    struct Seen
    {
        bool active = false, paused = false, onRoot = false, playing = false, afterTouchActive = true,
             afterTouchPaused = true, removed = false;
    } seen;
    At(0.5, [&] {
        movie = std::make_unique<MPVideoPlayback>();
        SetCurrentMPVideoPlayback(movie.get());
        movie->InitAndPlay(NSURL::FileURLWithPath(clip), 0xFF000000u, 0, MPMovieScalingModeAspectFit, true);
        seen.active = FullScreenVideoActive();
        seen.paused = applayertests::Fake().paused;
    });
    At(1.0, [&] {
        MPMoviePlayerController* player = movie->GetMoviePlayer();
        if (player == nullptr)
            return;
        // Unlike the AVKit playback, which presents a view controller, this one adds the movie's
        // view directly to the root view, so the superview is what shows that it is on screen.
        seen.onRoot = player->GetView().GetSuperview() == GetAppController()->GetRootView();
        seen.playing = player->IsPlaying();
        TouchBegins(player->GetView(), 1.0);
        seen.afterTouchActive = FullScreenVideoActive();
        seen.afterTouchPaused = applayertests::Fake().paused;
        // Asked of the playback again and not through the player pointer, which may no longer be
        // valid once the touch has cancelled the movie.
        seen.removed = movie->GetMoviePlayer() == nullptr;
    });
    TerminateAt(1.5);
    EXPECT_EQ(Run(controller), 0);
    EXPECT_TRUE(seen.active);
    EXPECT_TRUE(seen.paused);
    EXPECT_TRUE(seen.onRoot) << "the movie's view is on the game's root view";
    EXPECT_TRUE(seen.playing);
    EXPECT_FALSE(seen.afterTouchActive);
    EXPECT_FALSE(seen.afterTouchPaused);
    EXPECT_TRUE(seen.removed);
    // The fixture's TearDown clears only the AVKit playback, so a test using this kind must
    // destroy and unregister its own.
    movie.reset();
    SetCurrentMPVideoPlayback(nullptr);
}

TEST_F(PlayerFullScreenVideo, AMovieOfNoKnownSourceFinishesAtOnceAndAWideMovieFillsTheScreen)
{
    // Four kilobytes of one letter hold no movie structure, so the file opens but its source type
    // cannot be told.
    const std::string garbage = folder.Write("garbage.mp4", std::string(4096, 'x'));
    const std::string wide = Clip(folder, 1280, 720);
    ASSERT_TRUE(UIScreen::MakeMainScreen(667, 375, 1, 60));
    applayertests::TestController controller;
    // The failed playback stays alive while the second takes its place as the current one, so
    // replacing it does not depend on its being destroyed first.
    std::unique_ptr<MPVideoPlayback> bad, good;
    struct Seen
    {
        bool badActive = true, badPaused = true;
        // Stays at -1 if the second playback has no player when the mode is read, which then fails
        // the comparison with aspect fill.
        int32_t scaling = -1;
        bool endedActive = true, endedPaused = true;
    } seen;
    At(0.5, [&] {
        bad = std::make_unique<MPVideoPlayback>();
        SetCurrentMPVideoPlayback(bad.get());
        bad->InitAndPlay(NSURL::FileURLWithPath(garbage), 0, 0, MPMovieScalingModeAspectFit, false);
    });
    At(0.75, [&] {
        // Both readings must come before the second playback starts, since that one pauses the
        // engine and counts as active again.
        seen.badActive = FullScreenVideoActive();
        seen.badPaused = applayertests::Fake().paused;
        good = std::make_unique<MPVideoPlayback>();
        SetCurrentMPVideoPlayback(good.get());
        good->InitAndPlay(NSURL::FileURLWithPath(wide), 0, 0, MPMovieScalingModeAspectFit, false);
    });
    At(1.0, [&] {
        if (good->GetMoviePlayer() != nullptr)
            seen.scaling = good->GetMoviePlayer()->GetScalingMode();
    });
    // The two-second movie has ended by then: its end finishes the playback.
    At(3.5, [&] {
        // Started at 0.75 and two seconds long, the movie ends at about 2.75. Nothing here calls
        // Finish or sends a touch, so only the movie's own end can have resumed the engine.
        seen.endedActive = FullScreenVideoActive();
        seen.endedPaused = applayertests::Fake().paused;
    });
    TerminateAt(4.0);
    EXPECT_EQ(Run(controller), 0);
    EXPECT_FALSE(seen.badActive) << "an unknown source type finishes the playback";
    EXPECT_FALSE(seen.badPaused);
    EXPECT_EQ(seen.scaling, MPMovieScalingModeAspectFill);
    EXPECT_FALSE(seen.endedActive) << "the movie's end finishes the playback";
    EXPECT_FALSE(seen.endedPaused);
    bad.reset();
    good.reset();
    SetCurrentMPVideoPlayback(nullptr);
}

// Back from a resign, the application delegate keeps the engine paused under the movie and tells the
// AVKit playback to resume its movie.
TEST_F(PlayerFullScreenVideo, ReturningToTheApplicationResumesTheMovieNotTheEngine)
{
    const std::string clip = Clip(folder, 64, 48);
    applayertests::TestController controller;
    struct Seen
    {
        bool pausedByResign = false, playingAfter = false, activeAfter = false, enginePausedAfter = false;
    } seen;
    At(0.5, [&] { Start(clip, true, false); });
    At(1.0, [&] {
        if (playback->GetVideoPlayer() == nullptr)
            return;
        // The system pauses the movie as the application resigns.
        playback->GetVideoPlayer()->Pause();
        seen.pausedByResign = !playback->GetVideoPlayer()->IsPlaying();
        // Both events are posted together, so the application leaves and comes back without the
        // test having to act in between. The outcome is read half a second later.
        PostHostLifeCycleEvent(HostLifeCycleEvent::Suspend | HostLifeCycleEvent::Continue);
    });
    At(1.5, [&] {
        seen.playingAfter = playback->GetVideoPlayer() != nullptr && playback->GetVideoPlayer()->IsPlaying();
        seen.activeAfter = FullScreenVideoActive();
        seen.enginePausedAfter = applayertests::Fake().paused;
        // Comes after the readings because finishing resumes the engine and ends the active state,
        // which would spoil both of them.
        playback->Finish();
    });
    TerminateAt(2.0);
    EXPECT_EQ(Run(controller), 0);
    EXPECT_TRUE(seen.pausedByResign);
    EXPECT_TRUE(seen.playingAfter) << "the movie resumes";
    EXPECT_TRUE(seen.activeAfter);
    EXPECT_TRUE(seen.enginePausedAfter) << "the engine stays paused under the movie";
}
