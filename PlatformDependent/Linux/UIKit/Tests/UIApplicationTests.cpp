// The application's main loop on the virtual clock: the delegate's life-cycle events for the host's
// events (posted as the signal handlers post them), termination with its exit status, and the
// display link's pacing on the run loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "PlatformDependent/Linux/Foundation/NSNotificationCenter.h"
#include "PlatformDependent/Linux/Foundation/NSRunLoop.h"
#include "PlatformDependent/Linux/QuartzCore/CADisplayLink.h"
#include "PlatformDependent/Linux/UIKit/UIApplication.h"
#include "Runtime/Utilities/EngineClock.h"

namespace
{
// Logs the life-cycle callbacks by name in the order they arrive. UIApplicationMain returns only
// when the run ends, so tests steer a run from inside it through onActive.
class RecordingDelegate : public UIApplicationDelegate
{
public:
    std::vector<std::string> events;
    // Called on every activation, so a test that suspends and returns must tell the first call
    // from later ones.
    std::function<void(UIApplication&)> onActive;

    bool WillFinishLaunching(UIApplication&) override { return Add("willFinishLaunching"); }
    bool DidFinishLaunching(UIApplication&) override { return Add("didFinishLaunching"); }
    void DidBecomeActive(UIApplication& application) override
    {
        // Logged before the hook, so whatever the hook sets off comes later in events.
        Add("didBecomeActive");
        if (onActive)
            onActive(application);
    }
    void WillResignActive(UIApplication&) override { Add("willResignActive"); }
    void DidEnterBackground(UIApplication&) override { Add("didEnterBackground"); }
    void WillEnterForeground(UIApplication&) override { Add("willEnterForeground"); }
    void DidReceiveMemoryWarning(UIApplication&) override { Add("didReceiveMemoryWarning"); }
    void WillTerminate(UIApplication&) override { Add("willTerminate"); }

private:
    // Returns true so that the two launch callbacks can log and answer in one expression.
    bool Add(const char* event)
    {
        events.emplace_back(event);
        return true;
    }
};

// The clock is passed by address and must outlive the run. Signals stay off because the tests post
// the events themselves, and stopping on suspend stays off because the test process has to keep
// running to post its own Continue.
UIApplicationOptions TestOptions(VirtualClock& clock)
{
    UIApplicationOptions options;
    options.virtualClock = &clock;
    options.installSignals = false;
    options.stopProcessOnSuspend = false;
    return options;
}

class UIApplicationTest : public ::testing::Test
{
protected:
    // Pending host events are not tied to one application, so leftovers are taken and dropped
    // before and after a test; otherwise a stray Terminate could end the next run early.
    void SetUp() override { TakeHostLifeCycleEvents(); }
    void TearDown() override { TakeHostLifeCycleEvents(); }

    VirtualClock clock;
    RecordingDelegate delegate;
};

TEST_F(UIApplicationTest, HostEventsBecomeTheDelegatesLifeCycleInOrder)
{
    // Each step posts the next event from inside the run, as a signal would arrive.
    int step = 0;
    std::vector<UIApplicationState> states;
    delegate.onActive = [&](UIApplication&)
    {
        // The first activation suspends and the second terminates. Between them the background
        // observer below posts Continue, without which the run would not get back to a second
        // activation.
        ++step;
        if (step == 1)
            PostHostLifeCycleEvent(HostLifeCycleEvent::Suspend);
        else
            PostHostLifeCycleEvent(HostLifeCycleEvent::Terminate);
    };
    // The observer captures locals by reference, so it has to be removed before this test returns.
    const uint64_t observer = NSNotificationCenter::DefaultCenter().AddObserver(
        kUIApplicationDidEnterBackgroundNotification, nullptr,
        [&](const NSNotification&)
        {
            // Read inside the notification, to show that the state is already background when
            // observers hear of it.
            states.push_back(UIApplication::Shared()->GetState());
            PostHostLifeCycleEvent(HostLifeCycleEvent::Continue);
        });
    EXPECT_EQ(UIApplicationMain(0, nullptr, delegate, TestOptions(clock)), 0);
    NSNotificationCenter::DefaultCenter().RemoveObserver(observer);
    EXPECT_EQ(delegate.events, (std::vector<std::string>{"willFinishLaunching", "didFinishLaunching", "didBecomeActive",
                                                         "willResignActive", "didEnterBackground",
                                                         "willEnterForeground", "didBecomeActive", "willTerminate"}));
    EXPECT_EQ(states, (std::vector<UIApplicationState>{UIApplicationState::kBackground}));
    EXPECT_EQ(UIApplication::Shared(), nullptr);
}

TEST_F(UIApplicationTest, AMemoryWarningReachesTheDelegateAndTheRunGoesOn)
{
    delegate.onActive = [](UIApplication& application)
    {
        // Posted ahead of the queued Terminate, so the single warning counted below shows that it
        // was delivered before the run ended.
        PostHostLifeCycleEvent(HostLifeCycleEvent::MemoryWarning);
        application.GetRunLoop().PerformAsync([&application] { application.Terminate(0); });
    };
    EXPECT_EQ(UIApplicationMain(0, nullptr, delegate, TestOptions(clock)), 0);
    EXPECT_EQ(delegate.events.back(), "willTerminate");
    EXPECT_EQ(std::count(delegate.events.begin(), delegate.events.end(), "didReceiveMemoryWarning"), 1);
}

TEST_F(UIApplicationTest, ASuspendAndAContinueInOneTurnAreAQuickResignAndReturn)
{
    int activations = 0;
    delegate.onActive = [&](UIApplication& application)
    {
        // Both events go in one post as combined flags. The delegate still gets the full trip
        // through the background and back, not a cancelled pair.
        if (++activations == 1)
            PostHostLifeCycleEvent(HostLifeCycleEvent::Suspend | HostLifeCycleEvent::Continue);
        else
            application.Terminate(0);
    };
    EXPECT_EQ(UIApplicationMain(0, nullptr, delegate, TestOptions(clock)), 0);
    EXPECT_EQ(activations, 2);
    EXPECT_EQ(delegate.events, (std::vector<std::string>{"willFinishLaunching", "didFinishLaunching", "didBecomeActive",
                                                         "willResignActive", "didEnterBackground",
                                                         "willEnterForeground", "didBecomeActive", "willTerminate"}));
}

TEST_F(UIApplicationTest, TerminateEndsTheRunWithItsStatusOnce)
{
    delegate.onActive = [](UIApplication& application)
    {
        // Queued so that the calls come from a turn of the run loop. The first status, 3, wins:
        // neither the later 5 nor the posted Terminate changes it or adds a second willTerminate.
        application.GetRunLoop().PerformAsync(
            [&application]
            {
                application.Terminate(3);
                application.Terminate(5);
                PostHostLifeCycleEvent(HostLifeCycleEvent::Terminate);
            });
    };
    EXPECT_EQ(UIApplicationMain(0, nullptr, delegate, TestOptions(clock)), 3);
    EXPECT_EQ(std::count(delegate.events.begin(), delegate.events.end(), "willTerminate"), 1);
}

TEST_F(UIApplicationTest, ASecondRunInsideTheFirstIsRefused)
{
    // Starts at -1, a value neither a clean exit (0) nor the refusal (1) returns, so the check
    // below proves the nested call gave its answer.
    int nested = -1;
    delegate.onActive = [&](UIApplication& application)
    {
        RecordingDelegate other;
        nested = UIApplicationMain(0, nullptr, other, TestOptions(clock));
        application.Terminate(0);
    };
    EXPECT_EQ(UIApplicationMain(0, nullptr, delegate, TestOptions(clock)), 0);
    EXPECT_EQ(nested, 1);
}

// Ticks of a display link on a 60 Hz screen fall at k / rate, the rate capped at the screen's.
struct PacingCase
{
    int preferred;
    int expectedRate;
};

class DisplayLinkPacing : public ::testing::TestWithParam<PacingCase>
{
};

TEST_P(DisplayLinkPacing, TicksFallOnTheGridOfTheEffectiveRate)
{
    // This suite does not use the UIApplicationTest fixture, so it drops pending events itself.
    TakeHostLifeCycleEvents();
    VirtualClock clock;
    RecordingDelegate delegate;
    std::vector<int64_t> times;
    // Declared outside the run so that its rate and missed deadlines can be read after the
    // application is gone.
    std::unique_ptr<CADisplayLink> link;
    delegate.onActive = [&](UIApplication& application)
    {
        link = std::make_unique<CADisplayLink>(
            [&]
            {
                times.push_back(application.GetRunLoop().NowNs());
                if (times.size() == 12)
                    application.Terminate(0);
            });
        link->SetMaximumFramesPerSecond(60);
        link->SetPreferredFramesPerSecond(GetParam().preferred);
        link->AddToRunLoop(application.GetRunLoop());
    };
    EXPECT_EQ(UIApplicationMain(0, nullptr, delegate, TestOptions(clock)), 0);
    ASSERT_EQ(times.size(), 12u);
    EXPECT_EQ(link->GetEffectiveFramesPerSecond(), GetParam().expectedRate);
    for (size_t k = 0; k < times.size(); ++k)
    {
        // Multiplying before dividing keeps rounding from adding up. At 60 Hz, tick 11 is
        // 11000000000 / 60 = 183333333 ns; 11 times a truncated 16666666 would be 183333326, 7 ns
        // off and outside the 2 ns tolerance.
        const int64_t expected = static_cast<int64_t>(k) * 1000000000 / GetParam().expectedRate;
        EXPECT_NEAR(static_cast<double>(times[k]), static_cast<double>(expected), 2.0) << "tick " << k;
    }
    EXPECT_EQ(link->GetMissedDeadlines(), 0u);
}

// 120 shows the cap at the screen's 60, and 0 shows that no preference means the screen's rate.
// The preferred value goes into the test name, so it must differ between cases.
INSTANTIATE_TEST_SUITE_P(Rates, DisplayLinkPacing,
                         ::testing::Values(PacingCase{30, 30}, PacingCase{60, 60}, PacingCase{120, 60},
                                           PacingCase{0, 60}),
                         [](const ::testing::TestParamInfo<PacingCase>& info)
                         { return "Preferred" + std::to_string(info.param.preferred); });

TEST(DisplayLink, APausedLinkKeepsItsGridButCallsNothing)
{
    VirtualClock clock;
    NSRunLoop loop;
    loop.SetVirtualClock(&clock);
    int calls = 0;
    CADisplayLink link([&] { ++calls; });
    link.SetPreferredFramesPerSecond(50);
    link.AddToRunLoop(loop);
    link.SetPaused(true);
    // A turn handles the grid point that is due, and the wait then moves the virtual clock to the
    // next one: from 0 through 20, 40, 60 and 80 to 100 ms.
    for (int i = 0; i < 5; ++i)
    {
        loop.RunOnce();
        // A limit just below kNever lies far past the next tick, so the link's own deadline ends
        // the wait.
        loop.WaitForNextEvent(NSRunLoopSource::kNever - 1);
    }
    EXPECT_EQ(calls, 0);
    link.SetPaused(false);
    loop.RunOnce();
    EXPECT_EQ(calls, 1);
    // Grid points passed while paused are not counted as ticks.
    EXPECT_EQ(link.GetTickCount(), 1u);
    // Five 20 ms intervals passed while paused; the tick that ran is the sixth grid point.
    EXPECT_NEAR(static_cast<double>(link.GetTimestampNs()), 100e6, 2.0);
}

TEST(DisplayLink, AnInvalidatedLinkLeavesTheRunLoop)
{
    NSRunLoop loop;
    VirtualClock clock;
    loop.SetVirtualClock(&clock);
    int calls = 0;
    CADisplayLink link([&] { ++calls; });
    link.AddToRunLoop(loop);
    EXPECT_TRUE(loop.HasSource(&link));
    link.Invalidate();
    EXPECT_FALSE(loop.HasSource(&link));
    EXPECT_FALSE(link.IsValid());
    loop.RunOnce();
    EXPECT_EQ(calls, 0);
    // With its one source gone, the loop has no deadline left, which it reports as kNever.
    EXPECT_EQ(loop.NextDeadline(), NSRunLoopSource::kNever);
}

// A rate change re-times the grid from the last deadline: 60 Hz ticks, then 30 Hz from there.
TEST(DisplayLink, ARateChangeStartsANewGridAtTheLastDeadline)
{
    NSRunLoop loop;
    VirtualClock clock;
    loop.SetVirtualClock(&clock);
    std::vector<int64_t> times;
    // Gives the callback a way to the link that is still being constructed from it; it must be set
    // before the loop first runs.
    CADisplayLink* self = nullptr;
    CADisplayLink link(
        [&]
        {
            times.push_back(loop.NowNs());
            // The change is made from inside the third tick, at 2/60 s, so the next tick is due
            // 1/30 s after that one.
            if (times.size() == 3)
                self->SetPreferredFramesPerSecond(30);
        });
    self = &link;
    link.SetPreferredFramesPerSecond(60);
    link.AddToRunLoop(loop);
    while (times.size() < 6)
    {
        loop.RunOnce();
        loop.WaitForNextEvent(NSRunLoopSource::kNever - 1);
    }
    const double sixtieth = 1e9 / 60;
    // In milliseconds these are about 0, 16.7, 33.3, 66.7, 100 and 133.3: two steps of 1/60 s,
    // then three of 1/30 s.
    const std::vector<double> expected = {0, sixtieth, 2 * sixtieth, 2 * sixtieth + 2 * sixtieth,
                                          2 * sixtieth + 4 * sixtieth, 2 * sixtieth + 6 * sixtieth};
    for (size_t k = 0; k < expected.size(); ++k)
        EXPECT_NEAR(static_cast<double>(times[k]), expected[k], 2.0) << "tick " << k;
}
} // namespace
