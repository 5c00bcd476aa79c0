// The screens over SDL's dummy video driver (one display, no window system): matching the main
// screen to display 0, display events applied or refused, and a quit request ending the run.
#include <gtest/gtest.h>

#include <cstdlib>

#include <SDL2/SDL.h>

#include "PlatformDependent/Linux/Backends/SDL2/SDLScreens.h"
#include "PlatformDependent/Linux/HostWindowSystem.h"
#include "PlatformDependent/Linux/UIKit/UIApplication.h"
#include "PlatformDependent/Linux/UIKit/UIScreen.h"
#include "Runtime/Utilities/EngineClock.h"
#include "Tests/LogCapture.h"

namespace
{
// Each test starts with the dummy driver open but no Sync done. The display's expected mode is
// asked from SDL, so the tests do not rely on fixed numbers for it.
class SDLScreensTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_TRUE(SDLScreens::Start());
        ASSERT_EQ(SDL_GetCurrentDisplayMode(0, &dummyMode), 0) << SDL_GetError();
    }
    void TearDown() override
    {
        // Stop leaves the main screen alone, so it is destroyed here; the next test could
        // otherwise find one before its Sync.
        SDLScreens::Stop();
        UIScreen::DestroyMainScreen();
    }

    // Goes through SDL's queue rather than calling HandleEvent, so the tests cover Pump and its
    // count as well.
    static void PushDisplayEvent(Uint8 kind, int display)
    {
        SDL_Event event{};
        event.type = SDL_DISPLAYEVENT;
        event.display.event = kind;
        event.display.display = static_cast<Uint32>(display);
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }

    SDL_DisplayMode dummyMode{};
};

TEST_F(SDLScreensTest, TheMainScreenIsMadeFromDisplayZero)
{
    ASSERT_EQ(UIScreen::MainScreen(), nullptr);
    ASSERT_TRUE(SDLScreens::Sync());
    UIScreen* main = UIScreen::MainScreen();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(SDLScreens::DisplayCount(), 1u);
    EXPECT_EQ(SDLScreens::ScreenOfDisplay(0), main);
    EXPECT_EQ(SDLScreens::ScreenOfDisplay(1), nullptr);
    EXPECT_EQ(main->GetFixedBounds().size.width, dummyMode.w);
    EXPECT_EQ(main->GetFixedBounds().size.height, dummyMode.h);
    // A refresh rate of 0 means that SDL does not know it, and the screen then takes 60.
    EXPECT_EQ(main->GetMaximumFramesPerSecond(), dummyMode.refresh_rate > 0 ? dummyMode.refresh_rate : 60);
}

// Sync has to bring the scale from 2 to 1 and keep the object, so a pointer taken before it still
// names the main screen.
TEST_F(SDLScreensTest, AMainScreenTheHostMadeIsResizedNotReplaced)
{
    ASSERT_TRUE(UIScreen::MakeMainScreen(320, 200, 2, 30));
    UIScreen* made = UIScreen::MainScreen();
    ASSERT_TRUE(SDLScreens::Sync());
    EXPECT_EQ(UIScreen::MainScreen(), made);
    EXPECT_EQ(made->GetFixedBounds().size.width, dummyMode.w);
    EXPECT_EQ(made->GetScale(), 1);
}

TEST_F(SDLScreensTest, ADisplayThatTurnedResizesItsScreenToTheDisplaysMode)
{
    ASSERT_TRUE(SDLScreens::Sync());
    UIScreen* main = UIScreen::MainScreen();
    // Sync has already given the screen the display's size, so it is shrunk first; otherwise the
    // event would change nothing that could be seen.
    ASSERT_TRUE(main->SetPixelSize(16, 16, 1, 60));
    PushDisplayEvent(SDL_DISPLAYEVENT_ORIENTATION, 0);
    EXPECT_EQ(SDLScreens::Pump(), 1u);
    EXPECT_EQ(main->GetFixedBounds().size.width, dummyMode.w);
}

TEST_F(SDLScreensTest, EventsForDisplaysThatAreNotThereAreRefusedAndLogged)
{
    LogCapture capture;
    // Before the screens are matched.
    PushDisplayEvent(SDL_DISPLAYEVENT_ORIENTATION, 0);
    EXPECT_EQ(SDLScreens::Pump(), 0u);
    EXPECT_EQ(capture.Count("before the screens were matched"), 1u);

    // One pump takes all five events, and each is refused for its own reason. Display 1 gets past
    // the index check, since one display is known, and fails when its mode is read.
    ASSERT_TRUE(SDLScreens::Sync());
    PushDisplayEvent(SDL_DISPLAYEVENT_CONNECTED, 3);    // not the next index
    PushDisplayEvent(SDL_DISPLAYEVENT_CONNECTED, 1);    // the next index, but the driver has no such display
    PushDisplayEvent(SDL_DISPLAYEVENT_DISCONNECTED, 0); // the main screen stays
    PushDisplayEvent(SDL_DISPLAYEVENT_DISCONNECTED, 2);
    PushDisplayEvent(SDL_DISPLAYEVENT_ORIENTATION, 4);
    EXPECT_EQ(SDLScreens::Pump(), 0u);
    EXPECT_EQ(capture.Count("display 3 connected, but 1 displays are known"), 1u);
    EXPECT_EQ(capture.Count("the mode of display 1 cannot be read"), 1u);
    EXPECT_EQ(capture.Count("the main screen stays"), 1u);
    EXPECT_EQ(capture.Count("display 2 went away, but it is not known"), 1u);
    EXPECT_EQ(capture.Count("display 4 changed, but it is not known"), 1u);
    // The refusals left both the backend's list and the set of UIScreen objects as they were.
    EXPECT_EQ(SDLScreens::DisplayCount(), 1u);
    EXPECT_EQ(UIScreen::Screens().size(), 1u);
}

TEST_F(SDLScreensTest, StoppingAfterTheMainScreenWentLogsNothing)
{
    ASSERT_TRUE(SDLScreens::Sync());
    // The list still has its entry for display 0, but that entry holds no pointer, so Stop has
    // nothing to disconnect and nothing to log.
    UIScreen::DestroyMainScreen();
    LogCapture capture;
    SDLScreens::Stop();
    EXPECT_FALSE(SDLScreens::IsStarted());
    EXPECT_EQ(capture.Count("SDLScreens"), 0u);
    EXPECT_EQ(capture.Count("UIScreen"), 0u);
    EXPECT_EQ(SDLScreens::ScreenOfDisplay(0), nullptr);
}

// Sends the quit request from inside the run, where an application exists to be ended. Status 9
// ends a run that the request did not end and tells it apart from the expected 0.
class QuitDelegate : public UIApplicationDelegate
{
public:
    size_t handled = 0;
    bool terminated = false;
    void DidBecomeActive(UIApplication& application) override
    {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
        handled = SDLScreens::Pump();
        // Ends the run with another status if the quit request did not.
        if (!application.IsTerminating())
            application.Terminate(9);
    }
    void WillTerminate(UIApplication&) override { terminated = true; }
};

TEST_F(SDLScreensTest, AQuitRequestEndsTheApplicationsRunWithStatusZero)
{
    // No quit handler is set, so the request looks for a running application and, finding none,
    // reports false.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // Outside a run there is nothing to end.
    EXPECT_FALSE(SDLScreens::HandleEvent(quit));

    VirtualClock clock;
    UIApplicationOptions options;
    options.virtualClock = &clock;
    options.installSignals = false;
    options.stopProcessOnSuspend = false;
    QuitDelegate delegate;
    EXPECT_EQ(UIApplicationMain(0, nullptr, delegate, options), 0);
    EXPECT_EQ(delegate.handled, 1u);
    EXPECT_TRUE(delegate.terminated);
}
// The system's name can be read before Start, while the driver's name is empty until then. The
// adapter's Start also runs Sync, which is why a display and a main screen are there right after
// it.
TEST(SDLWindowSystem, LinkingTheBackendRegistersItsWindowSystem)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    HostWindowSystem* system = GetHostWindowSystem();
    ASSERT_NE(system, nullptr);
    EXPECT_STREQ(system->Name(), "SDL2");
    EXPECT_STREQ(system->DriverName(), "");
    ASSERT_TRUE(system->Start());
    EXPECT_STREQ(system->DriverName(), "dummy");
    EXPECT_EQ(system->DisplayCount(), 1u);
    EXPECT_NE(UIScreen::MainScreen(), nullptr);
    system->Stop();
    EXPECT_FALSE(SDLScreens::IsStarted());
    UIScreen::DestroyMainScreen();
}

TEST(SDLWindowSystem, ADriverThatCannotStartLeavesNothingOpen)
{
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    LogCapture capture;
    HostWindowSystem* system = GetHostWindowSystem();
    ASSERT_NE(system, nullptr);
    // Start fails in SDL_InitSubSystem, so Sync is not reached and no main screen is made.
    EXPECT_FALSE(system->Start());
    EXPECT_EQ(capture.Count("the video subsystem cannot start"), 1u);
    EXPECT_FALSE(SDLScreens::IsStarted());
    EXPECT_EQ(UIScreen::MainScreen(), nullptr);
    // The environment belongs to the whole process, so the dummy driver is put back for tests that
    // follow.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
}
} // namespace
