// The web view controller: both views made once with their layout and reused, Load putting them on
// the key window and showing the status bar, Close taking them off, hiding the bar and resuming the
// player, and a string that is no URL ending on the red error page.
#include "PlatformDependent/iPhonePlayer/WebView/WebViewController.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "PlatformDependent/Linux/UIKit/UIWindow.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/Player.h"
#include "Tests/Engine/EngineTestEnvironment.h"

namespace
{
bool Shows(const UIWindow& window, const UIView* view)
{
    const std::vector<UIView*>& subviews = window.GetSubviews();
    return std::find(subviews.begin(), subviews.end(), view) != subviews.end();
}

// The player's pause needs its build settings.
class WebViewControllerTest : public enginetests::EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        SetManagerInContext(kManagerBuildSettings, NewManagerObject<BuildSettings>());
        window.MakeKeyAndVisible();
    }
    void TearDown() override
    {
        SetPlayerPause(PlayerPauseState::kRunning, false);
        UIApplicationSetStatusBarHidden(false);
        SetManagerInContext(kManagerBuildSettings, nullptr);
        EngineTest::TearDown();
    }
    UIWindow window;
};
} // namespace

TEST_F(WebViewControllerTest, LoadShowsThePageAndCloseResumesThePlayer)
{
    WebViewController controller;
    EXPECT_EQ(controller.WebView().GetFrame().origin.y, 16);
    EXPECT_EQ(controller.WebView().GetFrame().size.height, 432);
    EXPECT_EQ(controller.CloseButton().GetFrame().origin.y, 448);
    EXPECT_EQ(controller.CloseButton().GetTitle(kUIControlStateNormal), "Close");
    EXPECT_TRUE(controller.WebView().ScalesPageToFit());

    UIApplicationSetStatusBarHidden(true);
    SetPlayerPause(PlayerPauseState::kPaused, false);
    controller.Load("https://example.invalid/news?id=3");
    EXPECT_TRUE(Shows(window, &controller.WebView()));
    EXPECT_TRUE(Shows(window, &controller.CloseButton()));
    EXPECT_FALSE(UIApplicationIsStatusBarHidden());
    EXPECT_EQ(controller.WebView().LoadedURL(), "https://example.invalid/news?id=3");
    EXPECT_EQ(GetPlayerPause(), PlayerPauseState::kPaused) << "loading pauses and resumes nothing";

    controller.CloseButton().SendActionsForControlEvents(kUIControlEventTouchUpInside);
    EXPECT_FALSE(Shows(window, &controller.WebView()));
    EXPECT_FALSE(Shows(window, &controller.CloseButton()));
    EXPECT_TRUE(UIApplicationIsStatusBarHidden());
    EXPECT_EQ(GetPlayerPause(), PlayerPauseState::kRunning);

    // The same views come back for the next page; Close while running keeps it running.
    controller.Load("https://example.invalid/other");
    EXPECT_EQ(controller.WebView().LoadCount(), 2u);
    controller.Action();
    EXPECT_EQ(GetPlayerPause(), PlayerPauseState::kRunning);
}

TEST_F(WebViewControllerTest, AStringThatIsNoURLShowsTheErrorPage)
{
    WebViewController controller;
    controller.Load("not a url");
    EXPECT_EQ(controller.WebView().LoadedURL(), "");
    EXPECT_EQ(controller.WebView().LoadedHTML(), "<html><center><font size=+5 color='red'>An error "
                                                 "occurred:<br>unsupported URL</font></center></html>");
    const struct
    {
        const char* text;
        bool valid;
    } cases[] = {{"", false},
                 {"a b", false},
                 {"http://x/%zz", false},
                 {"http://x/%4", false},
                 {"http://x/%41", true},
                 {"mailto:a@b.c", true}};
    for (const auto& c : cases)
        EXPECT_EQ(IsValidURLString(c.text), c.valid) << c.text;
}

TEST_F(WebViewControllerTest, ADestroyedControllerLeavesTheWindow)
{
    {
        WebViewController controller;
        controller.Load("https://example.invalid/");
        ASSERT_EQ(window.GetSubviews().size(), 2u);
    }
    EXPECT_TRUE(window.GetSubviews().empty());
}
