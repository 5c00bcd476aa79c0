/*
 * Stands in for the engine so the application layer can be run and checked alone. SetUp puts a
 * table of recording lambdas where the layer looks for its engine calls; Run then drives a
 * controller on the virtual clock, and each call the layer makes lands as text in one shared
 * record that tests read through Fake and CallsFrom. Timers must be queued before Run, since its
 * first run loop block hands them over. TearDown takes back the process-wide state, so one test
 * does not leak into the next.
 */
#include "Classes/Tests/AppLayerTestSupport.h"
#include "Classes/UI/Keyboard.h"

#include "Classes/UI/SplashScreen.h"
#include "PlatformDependent/Linux/UIKit/UIScreen.h"
#include "PlatformDependent/iPhonePlayer/Displays/DisplayTable.h"
#include "PlatformDependent/iPhonePlayer/ScreenManager/ScreenManagerIPhone.h"
#include "Runtime/Misc/Player.h"

namespace applayertests
{
namespace
{
FakeEngine g_Fake;

void Record(const char* call)
{
    g_Fake.calls.emplace_back(call);
}

// Pause and focus are stored as well as logged, because the layer can ask for the pause state
// back: after pause(1) the query answers true until pause(0).
const DurezEngineCalls kFakeCalls = {
    [](const char*) { Record("startEngineWithoutGraphics"); },
    [] { Record("startGraphics"); },
    [] { Record("requestFirstScene"); },
    [] { Record("processInput"); },
    []
    {
        Record("runFrame");
        ++g_Fake.frames;
    },
    [](int32_t pause)
    {
        Record(pause != 0 ? "pause(1)" : "pause(0)");
        g_Fake.paused = pause != 0;
    },
    [] { Record("announcePause"); },
    [] { Record("announceResume"); },
    [] { return g_Fake.paused; },
    [](bool focused)
    {
        Record(focused ? "focus(1)" : "focus(0)");
        g_Fake.focused = focused;
    },
    [] { Record("lowMemory"); },
    [] { Record("shutdown"); },
};
} // namespace

FakeEngine& Fake()
{
    return g_Fake;
}

// With calls "startGraphics", "pause(1)", "announcePause" and from = 1 this gives "pause(1)
// announcePause"; a start at or past the end gives an empty string.
std::string CallsFrom(size_t from)
{
    std::string joined;
    for (size_t i = from; i < g_Fake.calls.size(); ++i)
        joined += (joined.empty() ? "" : " ") + g_Fake.calls[i];
    return joined;
}

TestController::TestController()
{
    const int32_t none[] = {apiNone};
    SetRenderingAPIList(none, 1);
}

void TestController::StartDurez(UIApplication& application)
{
    ++starts;
    DurezAppController::StartDurez(application);
}

void TestController::DidRunFrame()
{
    frameTimes.push_back(NSRunLoop::Main().NowNs());
    if (afterFrame)
        afterFrame(*this, frameTimes.size());
}

void TestController::DidBecomeActive(UIApplication& application)
{
    // The base class goes first, so onActive sees its work done and gets 1 at the first
    // activation.
    DurezAppController::DidBecomeActive(application);
    ++activations;
    if (onActive)
        onActive(*this, activations);
}

void AppLayerTest::SetUp()
{
    TakeHostLifeCycleEvents();
    g_Fake = FakeEngine();
    SetDurezEngineCalls(&kFakeCalls);
    SetAppLayerSettingsOverride(&settings);
    LoadAppInfo("");
    // A fatal failure here skips the test body, but TearDown still runs.
    ASSERT_TRUE(UIScreen::MakeMainScreen(750, 1334, 2, 60));
}

void AppLayerTest::TearDown()
{
    timers.clear();
    // Made by the launch; its input view may sit in the game view the test made.
    KeyboardDelegate::DestroyForTests();
    ResetHostKeyboardForTests(); // the keyboard frame the test moved to
    SetTargetFrameRate(-1);
    HideActivityIndicator();
    HideSplashScreen();
    UIScreen::DestroyMainScreen();
    // The override points into this fixture, so it is withdrawn before the fixture is destroyed.
    SetAppLayerSettingsOverride(nullptr);
    SetDurezEngineCalls(nullptr);
    GetScreenManagerIPhone() = ScreenManagerIPhone();
    ResetDisplayTable();
    LoadAppInfo("");
    g_Fake = FakeEngine();
    TakeHostLifeCycleEvents();
}

int AppLayerTest::Run(TestController& controller)
{
    UIApplicationOptions options;
    options.virtualClock = &clock;
    options.installSignals = false;
    options.stopProcessOnSuspend = false;
    options.launchLocalNotification = launchNotification;
    // The timers join the run loop once the run has set its clock.
    NSRunLoop::Main().PerformAsync(
        [this]
        {
            // The loop gets raw pointers while the vector keeps ownership, so the timers must
            // outlive the run.
            for (const std::unique_ptr<TimerSource>& timer : timers)
                NSRunLoop::Main().AddSource(timer.get());
        });
    return UIApplicationMain(0, nullptr, controller, options);
}

void AppLayerTest::TerminateAt(double seconds)
{
    // Seconds become nanoseconds: 1.5 gives 1500000000.
    timers.push_back(std::make_unique<TimerSource>(static_cast<int64_t>(seconds * 1e9),
                                                   []
                                                   {
                                                       if (UIApplication* application =
                                                               UIApplication::Shared())
                                                           application->Terminate(0);
                                                   }));
}
} // namespace applayertests
