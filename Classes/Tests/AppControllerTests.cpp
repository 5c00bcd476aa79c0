// The application delegate's life cycle and frame loop, headless on the virtual clock, over an
// engine stand-in that records the calls the layer makes.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "Classes/DeviceSettings.h"
#include "Classes/Durez/DisplayManager.h"
#include "Classes/Tests/AppLayerTestSupport.h"
#include "Classes/UI/DurezView.h"
#include "Classes/UI/DurezViewControllerBase.h"
#include "Classes/UI/Keyboard.h"
#include "PlatformDependent/Linux/Foundation/NSNotificationCenter.h"
#include "PlatformDependent/Linux/HostAppRequests.h"
#include "PlatformDependent/Linux/HostDevice.h"
#include "PlatformDependent/Linux/HostKeyboard.h"
#include "PlatformDependent/Linux/QuartzCore/CADisplayLink.h"
#include "PlatformDependent/Linux/UIKit/UIApplication.h"
#include "PlatformDependent/Linux/UIKit/UIDevice.h"
#include "PlatformDependent/Linux/UIKit/UIWindow.h"
#include "PlatformDependent/iPhonePlayer/Displays/RenderingSurfaces.h"
#include "PlatformDependent/iPhonePlayer/PlatformServices/PlatformServices.h"
#include "PlatformDependent/iPhonePlayer/ProcessorCount.h"
#include "PlatformDependent/iPhonePlayer/ScreenManager/ScreenManagerIPhone.h"
#include "Runtime/Misc/Player.h"

namespace applayertests
{
namespace
{
bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Asks for termination with status 0, the value the tests then expect back from Run.
void TerminateNow()
{
    UIApplication::Shared()->Terminate(0);
}

// Checks one whole run twice over: by the order of the layer's log lines and by the exact sequence
// of engine calls. Frames are counted from 1, so ending at frame 4 gives the four processInput
// runFrame pairs in the expected string.
TEST_F(AppLayerTest, LaunchStartsTheEngineThenTheFirstActivationStartsGraphicsOnce)
{
    TestController controller;
    controller.afterFrame = [](TestController&, size_t frame)
    {
        if (frame == 4)
            TerminateNow();
    };
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(Run(controller), 0);
    const std::string out = ::testing::internal::GetCapturedStdout();
    const size_t launched = out.find("-> applicationDidFinishLaunching()\n");
    const size_t active = out.find("-> applicationDidBecomeActive()\n");
    const size_t terminate = out.find("-> applicationWillTerminate()\n");
    ASSERT_NE(launched, std::string::npos) << out;
    EXPECT_LT(launched, active) << out;
    EXPECT_LT(active, terminate) << out;
    // Needed besides the comparison above: npos is the largest size_t, so a missing termination
    // line would still count as coming after the activation.
    EXPECT_NE(terminate, std::string::npos) << out;
    EXPECT_EQ(controller.starts, 1);
    // Launch, then (a turn later) graphics, the first scene, the first shown frame and the display
    // link's frames, the focus; at the end the shut-down.
    EXPECT_EQ(CallsFrom(0),
              "startEngineWithoutGraphics startGraphics requestFirstScene processInput runFrame "
              "processInput runFrame focus(1) processInput runFrame processInput runFrame shutdown");
    EXPECT_TRUE(IsAppReady());
    EXPECT_TRUE(IsRenderingInited());
    EXPECT_EQ(controller.GetDisplayLink(), nullptr); // destroyed at termination
    EXPECT_NE(dynamic_cast<DurezPortraitOnlyViewController*>(controller.GetRootViewController()), nullptr);
}

// The launch's local notification and one arriving while running both reach the managed side's
// list, the second also as a posted notification; the launch starts the orientation notifications.
TEST_F(AppLayerTest, LocalNotificationsOfTheLaunchAndTheRunAreKept)
{
    ClearReceivedLocalNotifications();
    // Ended in a loop until the flag drops, because begin calls can be nested. A flag left on by
    // earlier code would otherwise satisfy the later check without the launch doing anything.
    while (UIDevice::Current().IsGeneratingDeviceOrientationNotifications())
        UIDevice::Current().EndGeneratingDeviceOrientationNotifications();
    UILocalNotification launch;
    launch.alertBody = "launched from";
    launchNotification = launch;
    UILocalNotification arriving;
    arriving.alertBody = "while running";
    arriving.applicationIconBadgeNumber = 3;
    std::vector<NSDictionary> posted;
    const uint64_t token = NSNotificationCenter::DefaultCenter().AddObserver(
        kDurezDidReceiveLocalNotification, nullptr,
        [&](const NSNotification& n) { posted.push_back(n.userInfo); });
    bool generatingAtLaunch = false;
    TestController controller;
    controller.afterFrame = [&](TestController&, size_t frame)
    {
        if (frame == 2)
        {
            // Sampled while the application is running, so the check after Run does not depend on
            // what termination does to the setting.
            generatingAtLaunch = UIDevice::Current().IsGeneratingDeviceOrientationNotifications();
            UIApplication::Shared()->ReceiveLocalNotification(arriving);
        }
        if (frame == 3)
            TerminateNow();
    };
    EXPECT_EQ(Run(controller), 0);
    // The observer writes to a local vector by reference, so it has to go before the test returns.
    NSNotificationCenter::DefaultCenter().RemoveObserver(token);
    EXPECT_TRUE(generatingAtLaunch);
    // The launch also gave the engine the layer's screen DPI.
    EXPECT_EQ(GetHostDevice().GetScreenDpi(), GetScreenDPI());
    EXPECT_EQ(GetScreenDPI(), ScreenDPIForGeneration(DurezDeviceGeneration()));
    EXPECT_EQ(GetHostDevice().GetScreenDpi(), 326.0f) << "the phone profile's generation";
    // Fatal on a mismatch, since the reads below rely on two entries: the launch's at index 0, the
    // later arrival at index 1.
    ASSERT_EQ(GetReceivedLocalNotificationCount(), 2u);
    LocalNotificationRecord out;
    ASSERT_TRUE(GetReceivedLocalNotification(0, out));
    EXPECT_EQ(out, launch);
    ASSERT_TRUE(GetReceivedLocalNotification(1, out));
    EXPECT_EQ(out, arriving);
    // Just the arrival is posted; the launch's notification is found in the list alone. The
    // dictionary carries text, so the badge number 3 comes out as "3".
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0]["alertBody"], "while running");
    EXPECT_EQ(posted[0]["applicationIconBadgeNumber"], "3");
    ClearReceivedLocalNotifications();
}

// Requests the engine queues between frames are performed by the next repaint, each once however
// often it was made.
TEST_F(AppLayerTest, PendingAppRequestsArePerformedOnceAtTheNextFrame)
{
    TestController controller;
    uint32_t homeBefore = 0, edgesBefore = 0, homeAfter = 0, edgesAfter = 0, homeLater = 0;
    // Starts true, so the test also fails if frame 3 never gets to read the flag.
    bool showLeft = true;
    // Looked up at each use instead of kept, because the root view controller can be replaced
    // during a run, as the orientation tests show.
    auto base = [&] { return dynamic_cast<DurezViewControllerBase*>(controller.GetRootViewController()); };
    controller.afterFrame = [&](TestController&, size_t frame)
    {
        if (frame == 2)
        {
            // Inside a lambda a fatal assertion leaves only the lambda; the run itself goes on.
            ASSERT_NE(base(), nullptr);
            homeBefore = base()->HomeIndicatorUpdates();
            edgesBefore = base()->DeferredEdgesUpdates();
            // Queued twice on purpose: the counter may rise by one only, so homeBefore + 2 would
            // mean that the requests were not merged.
            QueueHideHomeButtonChange();
            QueueHideHomeButtonChange();
            QueueDeferSystemGesturesChange();
            QueueKeyboardShow();
        }
        if (frame == 3)
        {
            // The requests were made after frame 2, so by the end of frame 3 one repaint has had
            // the chance to perform them.
            homeAfter = base()->HomeIndicatorUpdates();
            edgesAfter = base()->DeferredEdgesUpdates();
            showLeft = TakeKeyboardShowQueued();
        }
        if (frame == 4)
        {
            // One frame further on, the count must not have moved; a request that was performed
            // but not cleared would show here.
            homeLater = base()->HomeIndicatorUpdates();
            TerminateNow();
        }
    };
    EXPECT_EQ(Run(controller), 0);
    EXPECT_EQ(homeAfter, homeBefore + 1);
    EXPECT_EQ(edgesAfter, edgesBefore + 1);
    EXPECT_EQ(homeLater, homeAfter) << "performed once";
    EXPECT_FALSE(showLeft) << "the keyboard show was taken by the frame";
}

// The application leaves and returns during its first activation, before graphics are up. Both
// activations are seen, yet the start they lead to must happen once.
TEST_F(AppLayerTest, StartIsScheduledOnceAcrossAQuickResignAndReturn)
{
    TestController controller;
    // Posted for the first activation only; without the test for 1, the return would trigger
    // another suspend each time.
    controller.onActive = [](TestController&, int activation)
    {
        if (activation == 1)
            PostHostLifeCycleEvent(HostLifeCycleEvent::Suspend | HostLifeCycleEvent::Continue);
    };
    controller.afterFrame = [](TestController&, size_t frame)
    {
        if (frame == 3)
            TerminateNow();
    };
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(Run(controller), 0);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(controller.activations, 2);
    EXPECT_EQ(controller.starts, 1);
    // Searched as one string, so the four lines have to be adjacent as well as in order.
    EXPECT_TRUE(Contains(out, "-> applicationWillResignActive()\n-> applicationDidEnterBackground()\n"
                              "-> applicationWillEnterForeground()\n-> applicationDidBecomeActive()\n"))
        << out;
    // Nothing was paused: the engine had no graphics yet when the application resigned.
    EXPECT_FALSE(Contains(CallsFrom(0), "pause")) << CallsFrom(0);
}

// The expected string traces the run from the end of frame 3. The first processInput runFrame
// after the mark is frame 4, drawn between announcing the pause and pausing; the second is frame
// 5, after the return, and it ends the run.
TEST_F(AppLayerTest, AResignDrawsALastFrameAndPausesAndTheReturnResumes)
{
    TestController controller;
    size_t mark = 0;
    controller.afterFrame = [&](TestController&, size_t frame)
    {
        if (frame == 3)
        {
            // Marks where the engine's calls stand now, so that the start-up calls stay out of the
            // comparison.
            mark = Fake().calls.size();
            PostHostLifeCycleEvent(HostLifeCycleEvent::Suspend | HostLifeCycleEvent::Continue);
        }
        if (frame == 5)
            TerminateNow();
    };
    EXPECT_EQ(Run(controller), 0);
    EXPECT_EQ(CallsFrom(mark),
              "focus(0) announcePause processInput runFrame pause(1) announceResume pause(0) "
              "focus(1) processInput runFrame shutdown");
}

// With the engine already paused, a resign and return must change the focus and nothing else: no
// announcement, no last frame, no pause(0) that would undo the game's own pause.
TEST_F(AppLayerTest, AResignWhileTheGameHadPausedStaysPausedAndResumesNothing)
{
    TestController controller;
    size_t mark = 0;
    controller.afterFrame = [&](TestController&, size_t frame)
    {
        if (frame != 3)
            return;
        Fake().paused = true; // the game paused the engine itself
        mark = Fake().calls.size();
        PostHostLifeCycleEvent(HostLifeCycleEvent::Suspend | HostLifeCycleEvent::Continue);
    };
    // No frame runs after the pause, so afterFrame cannot end the run; the second activation does.
    controller.onActive = [](TestController&, int activation)
    {
        if (activation == 2)
            TerminateNow();
    };
    EXPECT_EQ(Run(controller), 0);
    EXPECT_EQ(CallsFrom(mark), "focus(0) focus(1) shutdown");
    EXPECT_TRUE(Fake().paused);
    // The layer's note, taken at the resign, that the engine was already paused.
    EXPECT_TRUE(GetAppLayerState().pausedAtResign);
}

TEST_F(AppLayerTest, WithBackgroundBehaviourMinusOneAResignOnlyTakesTheFocus)
{
    // Set before Run, so the launch and everything after it see the changed behaviour.
    settings.appInBackgroundBehavior = -1;
    SetAppLayerSettingsOverride(&settings);
    TestController controller;
    size_t mark = 0;
    controller.afterFrame = [&](TestController&, size_t frame)
    {
        if (frame != 3)
            return;
        mark = Fake().calls.size();
        PostHostLifeCycleEvent(HostLifeCycleEvent::Suspend);
    };
    // The suspend has no matching return, so the run is ended by time.
    TerminateAt(1.0);
    EXPECT_EQ(Run(controller), 0);
    // Neither pause(1) nor a last frame appears between losing the focus and the shut-down.
    EXPECT_EQ(CallsFrom(mark), "focus(0) shutdown");
    EXPECT_FALSE(Fake().paused);
}

// While inactive the display link still ticks but draws and presents nothing.
TEST_F(AppLayerTest, InactiveTicksDrawNothing)
{
    TestController controller;
    uint64_t ticksAtResign = 0;
    controller.afterFrame = [&](TestController& c, size_t frame)
    {
        if (frame != 3)
            return;
        // The starting point for the tick count, read in the same callback that posts the suspend.
        ticksAtResign = c.GetDisplayLink()->GetTickCount();
        PostHostLifeCycleEvent(HostLifeCycleEvent::Suspend);
    };
    uint64_t ticksAtEnd = 0;
    uint64_t presentsAtResign = 0;
    uint64_t presentsAtEnd = 0;
    // Read by a timer instead of in the frame callback, so that a present made by the last frame
    // at the resignation is already in the number.
    timers.push_back(std::make_unique<TimerSource>(
        100000000, [&] { presentsAtResign = controller.GetMainDisplay()->GetSurface()->presents; }));
    timers.push_back(
        std::make_unique<TimerSource>(1000000000,
                                      [&]
                                      {
                                          // Read before TerminateNow, because the display link is
                                          // gone after termination.
                                          ticksAtEnd = controller.GetDisplayLink()->GetTickCount();
                                          presentsAtEnd = controller.GetMainDisplay()->GetSurface()->presents;
                                          TerminateNow();
                                      }));
    EXPECT_EQ(Run(controller), 0);
    // The three frames and the last one drawn at the resignation.
    EXPECT_EQ(Fake().frames, 4);
    // The ticks have to go on rising: this tells a link that ticks without drawing from one that
    // has simply stopped.
    EXPECT_GE(ticksAtEnd, ticksAtResign + 25);
    EXPECT_EQ(presentsAtEnd, presentsAtResign);
}

// Targets 30, 60 and 120 on a 60 Hz screen: the link's frames fall at k / min(target, 60), and
// touches are pumped only when the game asks for the screen's full rate on several processors.
struct TargetCase
{
    // The value given to SetTargetFrameRate; -1 stands for no target and is expected to run at 30.
    int target;
    // The frames per second the link should reach: a target of 120 comes down to 60.
    int rate;
    // Only half of the condition; the test also asks for more than one processor.
    bool pumpsAtFullRate;
};

class FrameLoopTarget : public AppLayerTest, public ::testing::WithParamInterface<TargetCase>
{
};

TEST_P(FrameLoopTarget, TheLinksFramesFallOnTheTargetsGrid)
{
    SetTargetFrameRate(GetParam().target);
    TestController controller;
    // A constant expression, which lets the lambda use it without capturing it.
    constexpr size_t kFrames = 14;
    controller.afterFrame = [](TestController&, size_t frame)
    {
        if (frame == kFrames)
            TerminateNow();
    };
    // A baseline: the counter may already stand above zero, so only the difference is compared.
    const uint64_t pumpsBefore = GetTouchPumpCount();
    EXPECT_EQ(Run(controller), 0);
    ASSERT_EQ(controller.frameTimes.size(), kFrames);
    // The first two frames are the game view's first showing, at launch time.
    EXPECT_EQ(controller.frameTimes[0], 0);
    EXPECT_EQ(controller.frameTimes[1], 0);
    // Of the 14 frames, 12 belong to the link. They are measured from time 0 and not from the
    // frame before, so an error that adds up would show: at rate 30, link frame 3 is due at 3 *
    // 1e9 / 30 = 100000000. The tolerance covers rounding to whole units, as 1e9 / 30 is not an
    // integer.
    for (size_t k = 0; k + 2 < kFrames; ++k)
    {
        const double expected = static_cast<double>(k) * 1e9 / GetParam().rate;
        EXPECT_NEAR(static_cast<double>(controller.frameTimes[k + 2]), expected, 2.0) << "link frame " << k;
    }
    // With pumping on, each link frame accounts for one pump, 14 - 2 = 12; the first two frames
    // add none. On a single processor zero is expected for every target.
    const bool pumps = GetParam().pumpsAtFullRate && GetProcessorCount() > 1;
    EXPECT_EQ(GetTouchPumpCount() - pumpsBefore, pumps ? kFrames - 2 : 0u);
}

INSTANTIATE_TEST_SUITE_P(Targets, FrameLoopTarget,
                         ::testing::Values(TargetCase{30, 30, false}, TargetCase{60, 60, true},
                                           TargetCase{120, 60, true}, TargetCase{-1, 30, false}),
                         [](const ::testing::TestParamInfo<TargetCase>& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so the minus sign of -1 cannot be used and that case gets a
                             // word.
                             return info.param.target > 0 ? "Target" + std::to_string(info.param.target)
                                                          : std::string("NoTarget");
                         });

// A script's change of the target frame rate re-times the running link.
TEST_F(AppLayerTest, AFrameRateChangeRetimesTheLink)
{
    TestController controller;
    // The rate changes at the end of frame 4, with no call to the link itself; by frame 5 the link
    // must report the new rate.
    controller.afterFrame = [](TestController& c, size_t frame)
    {
        if (frame == 4)
            SetTargetFrameRate(60);
        if (frame == 5)
        {
            EXPECT_EQ(c.GetDisplayLink()->GetEffectiveFramesPerSecond(), 60);
        }
        if (frame == 8)
            TerminateNow();
    };
    EXPECT_EQ(Run(controller), 0);
    ASSERT_EQ(controller.frameTimes.size(), 8u);
    const double interval30 = 1e9 / 30;
    const double interval60 = 1e9 / 60;
    // Entry 3 is frame 4, so this gap is the first one after the change: it must already be about
    // 16666667 long, while the gap before it is still about 33333333. The last line checks that
    // the new rate holds.
    EXPECT_NEAR(static_cast<double>(controller.frameTimes[4] - controller.frameTimes[3]), interval60, 3.0);
    EXPECT_NEAR(static_cast<double>(controller.frameTimes[3] - controller.frameTimes[2]), interval30, 3.0);
    EXPECT_NEAR(static_cast<double>(controller.frameTimes[7] - controller.frameTimes[6]), interval60, 3.0);
}

// While the engine is paused the link still ticks: an orientation request is applied and the
// surface rebuilt for it, but no frame runs.
TEST_F(AppLayerTest, PausedTicksApplyTheOrientationRequestAndTheSurface)
{
    TestController controller;
    int framesAtPause = 0;
    uint32_t rebuildsAtPause = 0;
    controller.afterFrame = [&](TestController& c, size_t frame)
    {
        if (frame != 3)
            return;
        Fake().paused = true;
        framesAtPause = Fake().frames;
        rebuildsAtPause = c.GetDurezView()->GetSurfaceRebuilds();
        GetScreenManagerIPhone().RequestOrientation(4);
    };
    // With the engine paused, afterFrame is not called again, so a timer has to end the run.
    TerminateAt(0.5);
    EXPECT_EQ(Run(controller), 0);
    EXPECT_EQ(Fake().frames, framesAtPause);
    // The turn replaces the root view controller by the one locked to the requested side.
    EXPECT_NE(dynamic_cast<DurezLandscapeLeftOnlyViewController*>(controller.GetRootViewController()),
              nullptr);
    EXPECT_EQ(controller.GetInterfaceOrientation(), 4);
    EXPECT_EQ(controller.GetDurezView()->GetContentOrientation(), 4);
    // The request is used up by being applied; left in place, later ticks would see it again.
    EXPECT_FALSE(GetScreenManagerIPhone().HasOrientationRequest());
    // One rebuild for the whole turn, although the link goes on ticking until the run ends.
    EXPECT_EQ(controller.GetDurezView()->GetSurfaceRebuilds(), rebuildsAtPause + 1);
    // The landscape surface: the screen's sides swapped.
    const DurezDisplaySurfaceBase* surface = controller.GetMainDisplay()->GetSurface();
    EXPECT_EQ(surface->renderWidth, 1334u);
    EXPECT_EQ(surface->renderHeight, 750u);
}

// The launch makes the on-screen keyboard, and an orientation change runs inside the keyboard's
// rotation: a keyboard frame below the view while the interface turns leaves the input shown; the
// same frame after the turn hides it.
TEST_F(AppLayerTest, LaunchMakesTheKeyboardAndATurnKeepsItsInputShown)
{
    TestController controller;
    // Starts true, so the test fails if the orientation notification never arrives.
    bool hiddenWhileTurning = true;
    bool madeAtLaunch = false;
    // A frame at y = 5000 lies far below the phone's view, which is how a keyboard that has left
    // the screen looks.
    const CGRect below = CGRectMake(0, 5000, 100, 100);
    const uint64_t observer = NSNotificationCenter::DefaultCenter().AddObserver(
        kDurezInterfaceWillChangeOrientation, nullptr,
        [&](const NSNotification&)
        {
            // Moves the keyboard from within the notification, that is, while the turn is under
            // way, and reads the result at once.
            HostKeyboardMove(below);
            hiddenWhileTurning = KeyboardDelegate::Instance().editView()->IsHidden();
        });
    controller.afterFrame = [&](TestController&, size_t frame)
    {
        if (frame == 2)
        {
            // Asked before KeyboardCreate, so the answer speaks for the launch alone.
            madeAtLaunch = KeyboardDelegate::Existing() != nullptr;
            KeyboardCreate(0, false, false, false, false, "abc", "", 0);
            KeyboardShow();
            GetScreenManagerIPhone().RequestOrientation(4);
        }
        if (frame == 4)
            TerminateNow();
    };
    EXPECT_EQ(Run(controller), 0);
    NSNotificationCenter::DefaultCenter().RemoveObserver(observer);
    EXPECT_TRUE(madeAtLaunch);
    EXPECT_EQ(controller.GetInterfaceOrientation(), 4);
    EXPECT_FALSE(hiddenWhileTurning) << "the turn brackets the keyboard's rotation";
    // The same frame as during the turn, now with the opposite result; this shows that the turn,
    // and not the frame, kept the input visible.
    ASSERT_TRUE(HostKeyboardMove(below));
    EXPECT_TRUE(KeyboardDelegate::Instance().editView()->IsHidden()) << "after the turn";
}

// The host's window turned: a landscape size turns an autorotating interface to landscape (the
// view's content orientation with it), the same kind again turns nothing, and a portrait size turns
// it back; a bad size turns nothing.
TEST_F(AppLayerTest, AHostWindowThatTurnsTurnsTheInterface)
{
    GetScreenManagerIPhone().SetOrientationEnabled(15u, true); // all four
    GetScreenManagerIPhone().RequestOrientation(5);            // autorotate
    TestController controller;
    struct Step
    {
        float width, height;
        bool turned;
        int32_t orientation;
    };
    // Each step starts from the state the one before it left: 1334 x 750 turns portrait to 3, 1200
    // x 700 is still landscape and stays at 3, 750 x 1334 goes back to 1, and a width of 0 is
    // refused.
    const Step steps[] = {
        {1334, 750, true, 3}, {1200, 700, false, 3}, {750, 1334, true, 1}, {0, 10, false, 1}};
    std::vector<std::pair<bool, int32_t>> seen;
    std::vector<int32_t> content;
    controller.afterFrame = [&](TestController& c, size_t frame)
    {
        // Frame 2 tries step 0 and frame 5 step 3. Frame 1 just returns, and frame 6, past the
        // last step, ends the run.
        if (frame < 2 || frame - 2 >= std::size(steps))
        {
            if (frame > 2)
                TerminateNow();
            return;
        }
        const Step& step = steps[frame - 2];
        const bool turned = DurezHostWindowResized(step.width, step.height);
        // Read straight after the call, so the turn has to be complete when DurezHostWindowResized
        // returns and not at some later tick.
        seen.emplace_back(turned, c.GetInterfaceOrientation());
        content.push_back(c.GetDurezView()->GetContentOrientation());
    };
    EXPECT_EQ(Run(controller), 0);
    // Fatal, because the loop below indexes both vectors by step.
    ASSERT_EQ(seen.size(), std::size(steps));
    for (size_t i = 0; i < std::size(steps); ++i)
    {
        // Adds the step's index to the message of a failing check.
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].first, steps[i].turned);
        EXPECT_EQ(seen[i].second, steps[i].orientation);
        EXPECT_EQ(content[i], steps[i].orientation);
    }
}

// An interface locked to portrait (the default) does not turn with the window.
TEST_F(AppLayerTest, ALockedInterfaceDoesNotTurnWithTheHostWindow)
{
    TestController controller;
    bool turned = true;
    controller.afterFrame = [&](TestController&, size_t frame)
    {
        if (frame == 2)
        {
            // The same size that turns the autorotating interface in the test above; here only the
            // lock differs.
            turned = DurezHostWindowResized(1334, 750);
            TerminateNow();
        }
    };
    EXPECT_EQ(Run(controller), 0);
    EXPECT_FALSE(turned);
    EXPECT_EQ(controller.GetInterfaceOrientation(), 1);
}

TEST_F(AppLayerTest, TheFirstShownFrameIsNotPresentedAndTheLinksFramesAre)
{
    TestController controller;
    std::vector<uint64_t> presents;
    controller.afterFrame = [&](TestController& c, size_t frame)
    {
        // Sampled after each frame, so entry i belongs to frame i + 1: frame 1 leaves 0 and frame
        // 5 leaves 4.
        presents.push_back(c.GetMainDisplay()->GetSurface()->presents);
        if (frame == 5)
            TerminateNow();
    };
    EXPECT_EQ(Run(controller), 0);
    // The first frame runs with presents skipped; every later one presents.
    EXPECT_EQ(presents, (std::vector<uint64_t>{0, 1, 2, 3, 4}));
}

TEST_F(AppLayerTest, ARequestedResolutionRebuildsTheSurfaceOnceAndAnUnchangedLayoutNever)
{
    TestController controller;
    std::vector<uint32_t> rebuilds;
    controller.afterFrame = [&](TestController& c, size_t frame)
    {
        // Recorded before the request is made, so the entry for frame 4, rebuilds[3], does not
        // include it yet.
        rebuilds.push_back(c.GetDurezView()->GetSurfaceRebuilds());
        if (frame == 4)
            GetScreenManagerIPhone().RequestResolution(1280, 720);
        if (frame == 9)
            TerminateNow();
    };
    EXPECT_EQ(Run(controller), 0);
    ASSERT_EQ(rebuilds.size(), 9u);
    // Built when graphics came up and again when the game view was shown; then only once, for the
    // request (its frames: the rebuild's hidden frame, then the tick's own).
    EXPECT_EQ(rebuilds[3], rebuilds[2]);
    // Comparing the last entry leaves several frames after the request in which a needless further
    // rebuild would show.
    EXPECT_EQ(rebuilds.back(), rebuilds[3] + 1);
    const DurezDisplaySurfaceBase* surface = controller.GetMainDisplay()->GetSurface();
    EXPECT_EQ(surface->renderWidth, static_cast<uint32_t>(GetScreenManagerIPhone().GetRequestedWidth()));
    EXPECT_EQ(surface->renderHeight, static_cast<uint32_t>(GetScreenManagerIPhone().GetRequestedHeight()));
    // The product, 921600, is the same whichever side is the width, so the check holds in portrait
    // too.
    EXPECT_EQ(surface->renderWidth * surface->renderHeight, 1280u * 720u);
}

// With a handler set, quitting leaves the process alive: the handler runs once, the frames stop at
// the third and the layer is marked inactive.
TEST_F(AppLayerTest, QuitWithAHandlerStopsTheFramesAndRunsTheHandler)
{
    TestController controller;
    int handled = 0;
    controller.SetQuitHandler([&] { ++handled; });
    controller.afterFrame = [](TestController&, size_t frame)
    {
        if (frame == 3)
            QuitApplication();
    };
    // The handler only counts, and frames no longer come after the quit, so the run needs a timed
    // end.
    TerminateAt(1.0);
    EXPECT_EQ(Run(controller), 0);
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(controller.frameTimes.size(), 3u);
    EXPECT_TRUE(GetAppLayerState().appInactive);
}

// Run in a forked child, because a quit without a handler ends the whole process and would take
// the test program with it.
TEST(AppLayerQuit, WithoutAHandlerTheProcessExitsWithZero)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        DurezAppController controller;
        QuitApplication();
        // The value 3 tells a quit that returned from one that exited with 0. _exit also keeps the
        // child from running the parent's exit handlers or going on with further tests.
        _exit(3); // not reached when the quit exits
    }
    int status = 0;
    // A signal can interrupt the wait before the child has ended; only that case is tried again.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
    // False if a signal killed the child, in which case there is no exit status to read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The warning is posted at the end of frame 3, and the expected string places lowMemory between
// that frame and frame 4: it is delivered between frames, not in the middle of one.
TEST_F(AppLayerTest, AMemoryWarningReachesTheEngine)
{
    TestController controller;
    controller.afterFrame = [](TestController&, size_t frame)
    {
        if (frame == 3)
            PostHostLifeCycleEvent(HostLifeCycleEvent::MemoryWarning);
        if (frame == 4)
            TerminateNow();
    };
    EXPECT_EQ(Run(controller), 0);
    EXPECT_TRUE(Contains(CallsFrom(0), "runFrame lowMemory processInput runFrame")) << CallsFrom(0);
}

// No listed API can be created in batch mode or when none is known: the choice is none, and
// reading it after the selection asserts nothing.
TEST_F(AppLayerTest, WhenNoListedAPICanBeMadeTheChoiceIsNone)
{
    DurezAppController controller;
    const int32_t unknown[] = {7, 9};
    controller.SetRenderingAPIList(unknown, 2);
    // Drops earlier log lines, so the counts below cover the selection and the reads after it.
    capture.Clear();
    controller.SelectRenderingAPI();
    EXPECT_EQ(controller.GetRenderingAPI(), apiNone);
    EXPECT_EQ(DurezSelectedRenderingAPI(), apiNone);
    EXPECT_EQ(capture.Count("Assertion"), 0u);
    // Counted, not merely found: the failure is reported once for the list, not once for each of
    // its two entries.
    EXPECT_EQ(capture.Count("no rendering API of the list could be created"), 1u);
    // The engine asks the layer's choice from now on (not the device it may not have yet).
    EXPECT_EQ(DurezGetSelectedRenderingAPI(), DurezRenderingAPI::kNone);
    // Written straight into the shared state to show that the engine's query follows the current
    // value and does not keep the one from the selection.
    GetAppLayerState().renderingAPI = apiMetal;
    EXPECT_EQ(DurezGetSelectedRenderingAPI(), DurezRenderingAPI::kMetal);
    // The state and the source outlast this test, so both are put back for the tests that follow.
    GetAppLayerState().renderingAPI = apiNone;
    DurezSetSelectedRenderingAPISource(nullptr);
}

// The counterpart of the test above: no selection is made, so the same result, apiNone, now comes
// with one logged complaint.
TEST_F(AppLayerTest, ReadingTheAPIBeforeTheSelectionAsserts)
{
    DurezAppController controller;
    capture.Clear();
    EXPECT_EQ(controller.GetRenderingAPI(), apiNone);
    EXPECT_EQ(capture.Count("[DurezAppController renderingAPI] called before"), 1u);
}

TEST_F(AppLayerTest, OpenURLPostsOnlyTheArgumentsGiven)
{
    DurezAppController controller;
    std::vector<NSDictionary> posted;
    // Observes with this controller as the sender, so posts from other objects are not collected.
    const uint64_t observer = NSNotificationCenter::DefaultCenter().AddObserver(
        "kDurezOnOpenURL", &controller, [&](const NSNotification& n) { posted.push_back(n.userInfo); });
    EXPECT_TRUE(controller.OpenURL("vantorel://level/3", nullptr, nullptr));
    EXPECT_TRUE(controller.OpenURL("x", "mail", "note"));
    NSNotificationCenter::DefaultCenter().RemoveObserver(observer);
    ASSERT_EQ(posted.size(), 2u);
    // Null arguments leave their keys out altogether; an empty string under either key would make
    // the dictionaries differ.
    EXPECT_EQ(posted[0], (NSDictionary{{"url", "vantorel://level/3"}}));
    EXPECT_EQ(posted[1], (NSDictionary{{"annotation", "note"}, {"sourceApplication", "mail"}, {"url", "x"}}));
}

TEST_F(AppLayerTest, AWindowWithoutARootControllerSupportsAllFourOrientations)
{
    DurezAppController controller;
    UIWindow window;
    // One bit for each orientation, 1 shifted by its number: 2 + 4 + 8 + 16 = 30 for orientations
    // 1 to 4. Portrait alone is 1 << 1 = 2.
    EXPECT_EQ(controller.SupportedInterfaceOrientationsForWindow(&window), 30u);
    DurezPortraitOnlyViewController portrait;
    window.SetRootViewController(&portrait);
    EXPECT_EQ(controller.SupportedInterfaceOrientationsForWindow(&window), 2u);
    // The orientation last announced for the status bar is always included.
    controller.WillChangeStatusBarOrientation(3);
    // Orientation 3 adds 1 << 3 = 8 to the controller's own 2.
    EXPECT_EQ(controller.SupportedInterfaceOrientationsForWindow(&window), 2u | 8u);
    controller.WillChangeStatusBarOrientation(40);
    // 40 is outside the four orientations, so it adds no bit, and the 8 of the earlier
    // announcement is gone as well: only the last one counts.
    EXPECT_EQ(controller.SupportedInterfaceOrientationsForWindow(&window), 2u);
}
} // namespace
} // namespace applayertests
