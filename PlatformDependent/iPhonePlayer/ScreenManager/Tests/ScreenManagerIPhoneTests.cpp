// The phone's screen state: requested resolutions in the orientation's shape, reported orientations
// corrected to the size's shape, orientation requests picked up by the application layer, the
// enabled-orientation mask, the idle timer, and the host screen following the current size.

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "PlatformDependent/Linux/HostScreen.h"
#include "PlatformDependent/iPhonePlayer/Displays/DisplayTable.h"
#include "PlatformDependent/iPhonePlayer/ScreenManager/ScreenManagerIPhone.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/LowerResBlitTexture.h"
#include "Runtime/Misc/ScreenBindingServices.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/FreshProcess.h"

namespace
{
TEST(ScreenManagerIPhone, ARequestedResolutionTakesTheOrientationsShape)
{
    struct Case
    {
        int32_t orientation; // the pending request's
        int32_t width, height;
        int32_t expectedWidth, expectedHeight;
    };
    const Case cases[] = {
        {1, 1920, 1080, 1080, 1920}, {2, 1920, 1080, 1080, 1920}, {3, 1080, 1920, 1920, 1080},
        {4, 1080, 1920, 1920, 1080}, {5, 1920, 1080, 1920, 1080}, {0, 1920, 1080, 1920, 1080},
        {1, 1080, 1920, 1080, 1920}, {1, 0, 1080, 0, 1080}, // a side below 1: nothing aligned
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.orientation);
        ScreenManagerIPhone screen;
        screen.RequestOrientation(c.orientation);
        screen.RequestResolution(c.width, c.height);
        EXPECT_EQ(screen.GetRequestedWidth(), c.expectedWidth);
        EXPECT_EQ(screen.GetRequestedHeight(), c.expectedHeight);
    }
    // Without a pending request, the current orientation decides; a later request aligns again.
    ScreenManagerIPhone screen;
    screen.SetScreenSizeAndOrientation(750, 1334, 1);
    screen.RequestResolution(1920, 1080);
    EXPECT_EQ(screen.GetRequestedWidth(), 1080);
    screen.RequestOrientation(3);
    EXPECT_EQ(screen.GetRequestedWidth(), 1920);
    EXPECT_EQ(screen.GetRequestedHeight(), 1080);
}

TEST(ScreenManagerIPhone, TheReportedOrientationIsCorrectedToTheSizesShape)
{
    struct Case
    {
        int32_t width, height, orientation;
        int32_t expected;
    };
    const Case cases[] = {
        {1024, 768, 1, 3}, {1024, 768, 2, 4}, {768, 1024, 4, 1},  {768, 1024, 3, 2},
        {768, 1024, 1, 1}, {1024, 768, 4, 4}, {1024, 1024, 3, 3}, {1024, 768, 5, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " " << c.orientation);
        ScreenManagerIPhone screen;
        EXPECT_EQ(screen.SetScreenSizeAndOrientation(c.width, c.height, c.orientation), c.expected);
        EXPECT_EQ(screen.GetScreenOrientation(), c.expected);
        EXPECT_EQ(screen.GetWidth(), c.width);
        EXPECT_EQ(screen.GetHeight(), c.height);
    }
}

TEST(ScreenManagerIPhone, OrientationZeroStoresOnlyTheReportedSize)
{
    ScreenManagerIPhone screen;
    screen.SetScreenSizeAndOrientation(750, 1334, 1);
    EXPECT_EQ(screen.SetScreenSizeAndOrientation(2048, 2732, 0), 0);
    EXPECT_EQ(screen.GetReportedWidth(), 2048);
    EXPECT_EQ(screen.GetReportedHeight(), 2732);
    EXPECT_EQ(screen.GetWidth(), 750);
    EXPECT_EQ(screen.GetHeight(), 1334);
    EXPECT_EQ(screen.GetScreenOrientation(), 0);
}

// A request through the base: the base keeps it until it is applied once, the phone's requested size
// takes it at once in the orientation's shape, and a kept side stays the current one.
TEST(ScreenManagerIPhone, TheBasesRequestIsKeptUntilAppliedAndSizesThePhoneAtOnce)
{
    ScreenManagerIPhone screen;
    screen.SetScreenSizeAndOrientation(750, 1334, 1);
    ScreenManager& base = screen;
    base.RequestResolution(1920, 1080, kScreenKeepCurrent, kScreenKeepCurrent);
    EXPECT_EQ(base.GetRequestedWidth(), 1920);
    EXPECT_EQ(base.GetRequestedHeight(), 1080);
    EXPECT_EQ(screen.GetRequestedWidth(), 1080) << "portrait: taller than wide";
    EXPECT_EQ(screen.GetRequestedHeight(), 1920);
    EXPECT_TRUE(base.ApplyRequestedResolution());
    EXPECT_FALSE(base.ApplyRequestedResolution()) << "applied once";
    EXPECT_EQ(base.GetRequestedWidth(), kScreenKeepCurrent);
    EXPECT_EQ(screen.GetRequestedWidth(), 1080) << "the phone keeps it for the application layer";
    EXPECT_EQ(screen.GetRequestedHeight(), 1920);

    screen.SetScreenSizeAndOrientation(750, 1334, 1);
    ASSERT_EQ(screen.GetWidth(), 1080);
    struct Case
    {
        int32_t width, height;
        int32_t expectedWidth, expectedHeight;
    };
    const Case cases[] = {
        {kScreenKeepCurrent, 2400, 1080, 2400},
        {720, kScreenKeepCurrent, 720, 1920},
        {kScreenKeepCurrent, kScreenKeepCurrent, 1080, 1920},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        base.RequestResolution(c.width, c.height, kScreenKeepCurrent, kScreenKeepCurrent);
        EXPECT_EQ(screen.GetRequestedWidth(), c.expectedWidth);
        EXPECT_EQ(screen.GetRequestedHeight(), c.expectedHeight);
        base.RequestResolution(1080, 1920, kScreenKeepCurrent, kScreenKeepCurrent); // back
    }
}

TEST(ScreenManagerIPhone, ARequestedResolutionOutlivesReportedSizes)
{
    ScreenManagerIPhone screen;
    screen.SetScreenSizeAndOrientation(750, 1334, 1);
    screen.RequestResolution(640, 960);
    for (const auto& [width, height] : {std::pair{750, 1334}, std::pair{1125, 2436}})
    {
        screen.SetScreenSizeAndOrientation(width, height, 1);
        EXPECT_EQ(screen.GetWidth(), 640);
        EXPECT_EQ(screen.GetHeight(), 960);
        const ScreenResolution resolution = screen.GetCurrentResolution();
        EXPECT_EQ(resolution.width, 640);
        EXPECT_EQ(resolution.refreshRate, 60);
    }
    screen.SetScreenSizeAndOrientation(1334, 750, 3); // turned: the request turns with it
    EXPECT_EQ(screen.GetWidth(), 960);
    EXPECT_EQ(screen.GetHeight(), 640);
}

TEST(ScreenManagerIPhone, TheApplicationLayerPicksUpAndClearsOrientationRequests)
{
    ScreenManagerIPhone screen;
    screen.SetScreenSizeAndOrientation(750, 1334, 1);
    EXPECT_FALSE(screen.HasOrientationRequest());
    EXPECT_EQ(screen.GetRequestedOrientation(), 1);
    screen.RequestOrientation(5);
    EXPECT_TRUE(screen.HasOrientationRequest());
    EXPECT_TRUE(screen.IsAutorotationRequested());
    EXPECT_EQ(screen.GetRequestedOrientation(), 5);
    screen.ClearOrientationRequest();
    EXPECT_FALSE(screen.HasOrientationRequest());
    EXPECT_TRUE(screen.IsAutorotationRequested()); // keeps its value
    EXPECT_EQ(screen.GetRequestedOrientation(), 1);
    screen.RequestOrientation(4);
    EXPECT_FALSE(screen.IsAutorotationRequested());
    screen.SetScreenOrientation(3); // refused
    EXPECT_EQ(screen.GetScreenOrientation(), 1);
}

TEST(ScreenManagerIPhone, TheEnabledOrientationsAndTheIdleTimer)
{
    ScreenManagerIPhone screen;
    screen.SetOrientationEnabled(1 | 8, true);
    screen.SetOrientationEnabled(8 | 4, false);
    EXPECT_EQ(screen.GetEnabledOrientations(), 1u);
    for (int32_t orientation : {0, -1, 33, 2, 4})
        EXPECT_FALSE(screen.IsOrientationEnabled(orientation)) << orientation;
    EXPECT_TRUE(screen.IsOrientationEnabled(1));

    EXPECT_EQ(screen.GetSleepTimeout(), 15);
    screen.SetSleepTimeout(-1);
    EXPECT_EQ(screen.GetSleepTimeout(), -1);
    EXPECT_FALSE(screen.IsIdleTimerEnabled());
    screen.SetSleepTimeout(-2);
    EXPECT_TRUE(screen.IsIdleTimerEnabled());
    EXPECT_EQ(screen.GetSleepTimeout(), 15);
    screen.SetIdleTimerEnabled(false);
    EXPECT_EQ(screen.GetSleepTimeout(), -1);
}

// The engine's screen queries answer the current size.
TEST(ScreenManagerIPhone, TheHostScreenFollowsTheCurrentSize)
{
    ASSERT_TRUE(CreateHostScreen(750, 1334));
    ScreenManagerIPhone screen;
    screen.SetScreenSizeAndOrientation(1334, 750, 3);
    EXPECT_EQ(GetHostScreen().GetWidth(), 1334);
    EXPECT_EQ(GetHostScreen().GetHeight(), 750);
    screen.SetCurrentScreenSize(640, 960);
    EXPECT_EQ(GetHostScreen().GetWidth(), 640);
    screen.SetCurrentScreenSize(0, 960); // no screen can have it: the host keeps its size
    EXPECT_EQ(GetHostScreen().GetWidth(), 640);
    // The supported resolutions are the host screen's mode, whatever the list held.
    std::vector<ScreenResolution> resolutions = {{1, 2, 3}};
    screen.GetSupportedResolutions(resolutions);
    ASSERT_EQ(resolutions.size(), 1u);
    EXPECT_EQ(resolutions[0].width, 640);
    EXPECT_EQ(resolutions[0].height, 960);
    EXPECT_EQ(resolutions[0].refreshRate, ScreenManagerIPhone::kRefreshRate);
    DestroyHostScreen();
    ScreenManagerIPhone none;
    none.GetSupportedResolutions(resolutions);
    EXPECT_TRUE(resolutions.empty()) << "no host screen and no size yet";
}
// The player settings' start-up defaults: the mask from the four flags, then the default orientation
// as a request (4 asks for auto-rotation; an unknown value requests nothing).
TEST(ScreenManagerIPhone, StartUpDefaultsFillTheMaskAndRequestTheDefaultOrientation)
{
    struct Case
    {
        int32_t setting;
        int32_t requested; // 0: no request
    };
    for (const Case c : {Case{0, 1}, Case{1, 2}, Case{2, 4}, Case{3, 3}, Case{4, 5}, Case{5, 0}, Case{-1, 0}})
    {
        ScreenManagerIPhone screen;
        screen.SetScreenSizeAndOrientation(750, 1334, 1);
        screen.ApplyOrientationDefaults(c.setting, true, false, true, false);
        EXPECT_EQ(screen.GetEnabledOrientations(), 1u | 4u) << c.setting;
        EXPECT_EQ(screen.HasOrientationRequest(), c.requested != 0) << c.setting;
        if (c.requested != 0)
        {
            EXPECT_EQ(screen.GetRequestedOrientation(), c.requested) << c.setting;
        }
        EXPECT_EQ(screen.IsAutorotationRequested(), c.requested == 5) << c.setting;
    }
    ScreenManagerIPhone all;
    all.SetOrientationEnabled(0xFFu, true);
    all.ApplyOrientationDefaults(0, false, true, false, true);
    EXPECT_EQ(all.GetEnabledOrientations(), 0xF0u | 2u | 8u) << "only the four bits change";

    // The request step alone: 4 is auto-rotation, which only the start-up defaults turn into a
    // request; the mask step alone requests nothing.
    for (const Case c : {Case{0, 1}, Case{1, 2}, Case{2, 4}, Case{3, 3}, Case{4, 0}, Case{7, 0}})
    {
        ScreenManagerIPhone screen;
        screen.RequestDefaultOrientation(c.setting);
        EXPECT_EQ(screen.HasOrientationRequest(), c.requested != 0) << c.setting;
        if (c.requested != 0)
        {
            EXPECT_EQ(screen.GetRequestedOrientation(), c.requested) << c.setting;
        }
    }
    ScreenManagerIPhone maskOnly;
    maskOnly.ApplyEnabledOrientations(false, false, true, true);
    EXPECT_EQ(maskOnly.GetEnabledOrientations(), 4u | 8u);
    EXPECT_FALSE(maskOnly.HasOrientationRequest());
}

// Once installed, the managed Screen bindings reach the process's screen state: requests and the mask
// go to it, the resolution and the safe area come from it once it has them.
// The screen state is the process's, and a report of an unknown orientation leaves its size as it
// was: "no size yet" holds in a fresh run of the program, where this runs.
TEST(ScreenManagerIPhone, TheBindingServicesReadAndWriteTheProcessState)
{
    EXPECT_IN_FRESH_PROCESS({
        ASSERT_EQ(GetScreenBindingServices(), nullptr);
        InstallScreenManagerBindings();
        const ScreenBindingServices* services = GetScreenBindingServices();
        ASSERT_NE(services, nullptr);
        ScreenManagerIPhone& screen = GetScreenManagerIPhone();
        screen.ClearOrientationRequest();
        services->requestOrientation(3);
        EXPECT_TRUE(screen.HasOrientationRequest());
        EXPECT_EQ(screen.GetRequestedOrientation(), 3);
        screen.ClearOrientationRequest();
        services->setOrientationEnabled(4, true);
        EXPECT_TRUE(services->isOrientationEnabled(3));
        services->setOrientationEnabled(4, false);
        EXPECT_FALSE(services->isOrientationEnabled(3));

        int32_t width = 0, height = 0, rate = 0;
        float x = 0, y = 0, w = 0, h = 0;
        screen.SetScreenSizeAndOrientation(0, 0, 0);
        EXPECT_FALSE(services->currentResolution(width, height, rate)) << "no size yet";
        EXPECT_FALSE(services->safeArea(x, y, w, h)) << "no safe area yet";
        screen.SetScreenSizeAndOrientation(1125, 2436, 1);
        screen.SetSafeArea(0, 102, 1125, 2202);
        ASSERT_TRUE(services->currentResolution(width, height, rate));
        EXPECT_EQ(width, 1125);
        EXPECT_EQ(height, 2436);
        EXPECT_EQ(rate, ScreenManagerIPhone::kRefreshRate);
        ASSERT_TRUE(services->safeArea(x, y, w, h));
        EXPECT_EQ(y, 102.0f);
        EXPECT_EQ(h, 2202.0f);
        UninstallScreenManagerBindings();
        EXPECT_EQ(GetScreenBindingServices(), nullptr);
        screen.SetSafeArea(0, 0, 0, 0);
        screen.SetScreenSizeAndOrientation(0, 0, 0);
    });
}
// Displays other than the main one answer their colour surface's size from the display table; the
// main one is the current size; an index without a display, or a display without a colour surface,
// gives the empty rectangle. Without a host screen the phone lists its current size as its one
// resolution.
RenderSurfaceBase g_DisplaySurfaces[2];

void DisplaySurfaces(void* handle, RenderSurfaceBase*& color, RenderSurfaceBase*& depth)
{
    const intptr_t screen = reinterpret_cast<intptr_t>(handle);
    color = screen <= 2 ? &g_DisplaySurfaces[screen - 1] : nullptr; // screen 3 has none yet
    depth = nullptr;
}

TEST(ScreenManagerIPhone, EachDisplaysRectangleIsItsOwnSize)
{
    ResetDisplayTable();
    g_DisplaySurfaces[0].width = 1920;
    g_DisplaySurfaces[0].height = 1080;
    g_DisplaySurfaces[1].width = 2560;
    g_DisplaySurfaces[1].height = 1440;
    SetDisplaySurfaceQuery(&DisplaySurfaces);
    void* displays[] = {reinterpret_cast<void*>(intptr_t(1)), reinterpret_cast<void*>(intptr_t(2)),
                        reinterpret_cast<void*>(intptr_t(3))};
    DurezUpdateDisplayList(displays, 3);
    void* withoutSecond[] = {displays[0], displays[2]};
    ScreenManagerIPhone screen;
    screen.SetScreenSizeAndOrientation(750, 1334, 1);

    struct Case
    {
        int32_t display;
        float width, height;
    };
    const auto expect = [&screen](const char* listed, std::initializer_list<Case> cases)
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << listed << ", display " << c.display);
            const ScreenRect rect = ScreenManagerGetDisplayRect(screen, c.display);
            EXPECT_EQ(rect.x, 0.0f);
            EXPECT_EQ(rect.y, 0.0f);
            EXPECT_EQ(rect.width, c.width);
            EXPECT_EQ(rect.height, c.height);
        }
    };
    // Entry 0 holds display 1 (its surface is 1920 x 1080) but is the main display: the screen's size.
    expect("three listed", {{0, 750, 1334}, {1, 2560, 1440}, {2, 0, 0}, {3, 0, 0}, {-1, 0, 0}});
    DurezUpdateDisplayList(withoutSecond, 2);
    expect("the second gone", {{0, 750, 1334}, {1, 0, 0}, {2, 0, 0}}); // entry 1 is free
    std::vector<ScreenResolution> resolutions = {{1, 2, 3}, {4, 5, 6}};
    screen.GetSupportedResolutions(resolutions);
    ASSERT_EQ(resolutions.size(), 1u);
    EXPECT_EQ(resolutions[0].width, 750);
    EXPECT_EQ(resolutions[0].height, 1334);
    EXPECT_EQ(resolutions[0].refreshRate, ScreenManagerIPhone::kRefreshRate);
    SetDisplaySurfaceQuery(nullptr);
    ResetDisplayTable();
}

// The phone's screen manager makes its blit texture from the engine's class list; uninstalling the
// bindings at shut-down destroys it, and a later start-up gets a new one.
class ScreenManagerIPhoneEngine : public enginetests::EngineTest
{
};

TEST_F(ScreenManagerIPhoneEngine, UninstallingDestroysTheBlitTexture)
{
    ScreenManagerIPhone& screen = GetScreenManagerIPhone();
    InstallScreenManagerBindings();
    ASSERT_EQ(GetScreenManagerPtr(), &screen);
    LowerResBlitTexture* texture = ScreenManagerGetLowerResBlitTexture(*GetScreenManagerPtr());
    ASSERT_NE(texture, nullptr);
    const int32_t id = texture->GetInstanceID();
    EXPECT_EQ(ScreenManagerGetLowerResBlitTexture(screen), texture);
    UninstallScreenManagerBindings();
    EXPECT_EQ(InstanceIDMapFind(id), nullptr);

    InstallScreenManagerBindings();
    LowerResBlitTexture* next = ScreenManagerGetLowerResBlitTexture(screen);
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next->GetInstanceID(), id);
    UninstallScreenManagerBindings();
}
} // namespace
