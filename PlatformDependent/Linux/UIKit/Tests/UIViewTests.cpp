// Views, windows and screens as records: the view tree, layout marking, geometry, and the screen's
// turned bounds and coordinate spaces.
#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <vector>

#include "PlatformDependent/Linux/Foundation/NSNotificationCenter.h"
#include "PlatformDependent/Linux/UIKit/UIScreen.h"
#include "PlatformDependent/Linux/UIKit/UIView.h"
#include "PlatformDependent/Linux/UIKit/UIWindow.h"
#include "Tests/LogCapture.h"

namespace
{
TEST(UIView, TheTreeHoldsEachViewOnceAndForgetsViewsThatGo)
{
    // Declared before its subviews, so it is destroyed after them; each view leaves the tree while
    // its superview still exists.
    UIWindow window(CGRectMake(0, 0, 320, 480));
    UIView a;
    UIView b;
    window.AddSubview(&a);
    window.AddSubview(&b);
    window.AddSubview(&a); // moved to the top, not added twice
    ASSERT_EQ(window.GetSubviews().size(), 2u);
    EXPECT_EQ(window.GetSubviews().back(), &a);
    window.BringSubviewToFront(&b);
    EXPECT_EQ(window.GetSubviews().back(), &b);
    EXPECT_EQ(a.GetWindow(), &window);
    {
        // The child is attached to a, not to the window, so its window is found through the chain
        // of superviews.
        UIView child;
        a.AddSubview(&child);
        EXPECT_EQ(child.GetWindow(), &window);
    }
    // The child's destructor took it out of a's list at the end of the block; otherwise a would
    // keep a pointer to a dead view.
    EXPECT_TRUE(a.GetSubviews().empty());
    b.RemoveFromSuperview();
    EXPECT_EQ(b.GetWindow(), nullptr);
    EXPECT_EQ(window.GetSubviews().size(), 1u);
}

// Counts the two callbacks instead of acting on them, so a test can tell a call that was made from
// one that was spared.
class CountingView : public UIView
{
public:
    using UIView::UIView;
    int layouts = 0;
    int safeAreaChanges = 0;
    void LayoutSubviews() override { ++layouts; }
    void SafeAreaInsetsDidChange() override { ++safeAreaChanges; }
};

// A new view starts out marked, so the first LayoutIfNeeded lays out and the second finds nothing
// to do. Setting the same 100 x 50 bounds adds no mark, while 50 x 100 does, which brings the
// count to 2.
TEST(UIView, LayoutRunsOnceForAMarkAndAgainOnlyForASizeChange)
{
    CountingView view(CGRectMake(0, 0, 100, 50));
    view.LayoutIfNeeded();
    view.LayoutIfNeeded();
    EXPECT_EQ(view.layouts, 1);
    view.SetBounds(CGRectMake(0, 0, 100, 50));
    view.LayoutIfNeeded();
    EXPECT_EQ(view.layouts, 1);
    view.SetBounds(CGRectMake(0, 0, 50, 100));
    view.LayoutIfNeeded();
    EXPECT_EQ(view.layouts, 2);
    view.SetSafeAreaInsets(UIEdgeInsets{44, 0, 34, 0});
    // Equal insets are not a change, so the callback count stays at 1.
    view.SetSafeAreaInsets(UIEdgeInsets{44, 0, 34, 0});
    EXPECT_EQ(view.safeAreaChanges, 1);
}

// The centre is the origin plus half the size: 10 + 100 / 2 = 60 and 20 + 50 / 2 = 45. Reading the
// frame goes the other way, 60 - 50 = 10 and 45 - 25 = 20, so a frame survives the round trip.
TEST(UIView, TheFrameIsTheCentreAndTheBoundsSize)
{
    UIView view(CGRectMake(10, 20, 100, 50));
    EXPECT_EQ(view.GetCenter().x, 60);
    EXPECT_EQ(view.GetCenter().y, 45);
    const CGRect frame = view.GetFrame();
    EXPECT_EQ(frame.origin.x, 10);
    EXPECT_EQ(frame.origin.y, 20);
    EXPECT_EQ(frame.size.width, 100);
    EXPECT_EQ(frame.size.height, 50);
}

TEST(CGAffineTransform, AConcatenationWithItsInverseIsTheIdentity)
{
    // Pi / 2 is rounded in floating point, so its cosine is tiny but not zero; the checks need a
    // tolerance rather than equality.
    const CGAffineTransform turn = CGAffineTransformMakeRotation(std::numbers::pi / 2);
    const CGAffineTransform back = CGAffineTransformConcat(turn, CGAffineTransformInvert(turn));
    EXPECT_NEAR(back.a, 1, 1e-12);
    EXPECT_NEAR(back.b, 0, 1e-12);
    EXPECT_NEAR(back.c, 0, 1e-12);
    EXPECT_NEAR(back.d, 1, 1e-12);
    // A quarter turn maps x onto y.
    EXPECT_NEAR(turn.b, 1, 1e-12);
    EXPECT_NEAR(turn.c, -1, 1e-12);
}

// One orientation value with the bounds expected for it, and the point in the fixed space where
// the interface's (0, 0) must land.
struct ScreenCase
{
    int32_t orientation;
    CGFloat boundsWidth;
    CGFloat boundsHeight;
    CGFloat originX;
    CGFloat originY;
};

class UIScreenOrientation : public ::testing::TestWithParam<ScreenCase>
{
protected:
    // The main screen is static state. Destroying it here also covers a test that stops early at a
    // failed ASSERT, so the next case starts without a screen.
    void TearDown() override { UIScreen::DestroyMainScreen(); }
};

TEST_P(UIScreenOrientation, TheBoundsTurnAndTheOriginLiesWhereTheInterfaceTurnedIt)
{
    // With scale 1 the points equal the pixels, so the expected numbers can be read straight off
    // the 768 x 1024 size.
    ASSERT_TRUE(UIScreen::MakeMainScreen(768, 1024, 1, 60));
    UIScreen* screen = UIScreen::MainScreen();
    screen->SetInterfaceOrientation(GetParam().orientation);
    EXPECT_EQ(screen->GetBounds().size.width, GetParam().boundsWidth);
    EXPECT_EQ(screen->GetBounds().size.height, GetParam().boundsHeight);
    const CGPoint origin = screen->ConvertToFixedCoordinateSpace(CGPoint{});
    EXPECT_EQ(origin.x, GetParam().originX);
    EXPECT_EQ(origin.y, GetParam().originY);
}

// Values 1 and 2 keep the bounds upright, with the origin at the near or the opposite corner.
// Values 3 and 4 swap width and height and put the origin at (768, 0) or (0, 1024). The value 9 is
// none of these and must give the same result as 1.
INSTANTIATE_TEST_SUITE_P(Orientations, UIScreenOrientation,
                         ::testing::Values(ScreenCase{1, 768, 1024, 0, 0}, ScreenCase{2, 768, 1024, 768, 1024},
                                           ScreenCase{3, 1024, 768, 768, 0}, ScreenCase{4, 1024, 768, 0, 1024},
                                           ScreenCase{9, 768, 1024, 0, 0}));

TEST(UIScreen, AScreenWithoutPixelsOrScaleIsRefused)
{
    LogCapture capture;
    EXPECT_FALSE(UIScreen::MakeMainScreen(0, 1334, 2, 60));
    EXPECT_FALSE(UIScreen::MakeMainScreen(750, 1334, 0, 60));
    // A refused call leaves no half-made screen behind.
    EXPECT_EQ(UIScreen::MainScreen(), nullptr);
    EXPECT_EQ(capture.Count("cannot be made"), 2u);
    // Bounds are in points, so 750 pixels at scale 2 give 375. A frame rate of 0 is accepted,
    // unlike a scale of 0, and reads back as 60.
    ASSERT_TRUE(UIScreen::MakeMainScreen(750, 1334, 2, 0));
    EXPECT_EQ(UIScreen::MainScreen()->GetBounds().size.width, 375);
    EXPECT_EQ(UIScreen::MainScreen()->GetMaximumFramesPerSecond(), 60);
    UIScreen::DestroyMainScreen();
}
TEST(UIScreen, FurtherScreensArePostedAsTheyComeAndGoAndTheMainOneStays)
{
    LogCapture capture;
    // A further screen needs the main one first; until then the call logs and returns null.
    EXPECT_EQ(UIScreen::ConnectScreen(1920, 1080, 1, 60), nullptr);
    EXPECT_EQ(capture.Count("before the main screen"), 1u);
    ASSERT_TRUE(UIScreen::MakeMainScreen(750, 1334, 2, 60));
    std::vector<std::string> posted;
    std::vector<const void*> objects;
    NSNotificationCenter& center = NSNotificationCenter::DefaultCenter();
    // The callback captures local variables by reference, so the observer has to be removed before
    // this test returns.
    const uint64_t token = center.AddObserver("", nullptr, [&](const NSNotification& notification) {
        posted.push_back(notification.name);
        objects.push_back(notification.object);
        // A screen that goes away is still listed while its going is posted.
        if (notification.name == kUIScreenDidDisconnectNotification)
        {
            EXPECT_EQ(UIScreen::Screens().size(), 3u);
        }
    });
    UIScreen* first = UIScreen::ConnectScreen(1920, 1080, 1, 60);
    UIScreen* second = UIScreen::ConnectScreen(1280, 720, 1, 30);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // A refused screen is neither listed nor posted, so the lists below hold just two connections.
    EXPECT_EQ(UIScreen::ConnectScreen(1280, 0, 1, 30), nullptr);
    EXPECT_EQ(UIScreen::Screens(), (std::vector<UIScreen*>{UIScreen::MainScreen(), first, second}));
    EXPECT_EQ(second->GetMaximumFramesPerSecond(), 30);
    EXPECT_TRUE(UIScreen::DisconnectScreen(first));
    EXPECT_FALSE(UIScreen::DisconnectScreen(first));
    // The main screen goes only through DestroyMainScreen. This refusal and the one for the
    // repeated disconnect make up the two log lines counted next.
    EXPECT_FALSE(UIScreen::DisconnectScreen(UIScreen::MainScreen()));
    EXPECT_EQ(capture.Count("cannot be disconnected"), 2u);
    EXPECT_EQ(UIScreen::Screens(), (std::vector<UIScreen*>{UIScreen::MainScreen(), second}));
    EXPECT_EQ(posted, (std::vector<std::string>{kUIScreenDidConnectNotification, kUIScreenDidConnectNotification,
                                                kUIScreenDidDisconnectNotification}));
    // Only addresses are compared here; the first screen is already disconnected and must not be
    // used through its pointer.
    EXPECT_EQ(objects, (std::vector<const void*>{first, second, first}));
    EXPECT_TRUE(center.RemoveObserver(token));
    // The remaining further screen goes with the main one.
    UIScreen::DestroyMainScreen();
    EXPECT_TRUE(UIScreen::Screens().empty());
}

TEST(UIScreen, ANewSizeWithoutPixelsLeavesTheScreenAsItWas)
{
    LogCapture capture;
    ASSERT_TRUE(UIScreen::MakeMainScreen(750, 1334, 2, 60));
    UIScreen* screen = UIScreen::MainScreen();
    // The refusal has to come before anything is stored: the width must still be 750 / 2 = 375
    // afterwards.
    EXPECT_FALSE(screen->SetPixelSize(0, 1334, 2, 60));
    EXPECT_EQ(screen->GetBounds().size.width, 375);
    // A valid change acts on the same screen object, so pointers to it stay good; the width
    // becomes 1334 / 2 = 667.
    EXPECT_TRUE(screen->SetPixelSize(1334, 750, 2, 120));
    EXPECT_EQ(screen->GetBounds().size.width, 667);
    EXPECT_EQ(screen->GetMaximumFramesPerSecond(), 120);
    EXPECT_EQ(capture.Count("cannot be made"), 1u);
    UIScreen::DestroyMainScreen();
}
} // namespace
