// Views, windows and screens as records: the view tree, layout marking, geometry, and the screen's
// turned bounds and coordinate spaces.
#include <gtest/gtest.h>

#include <numbers>

#include "PlatformDependent/Linux/UIKit/UIScreen.h"
#include "PlatformDependent/Linux/UIKit/UIView.h"
#include "PlatformDependent/Linux/UIKit/UIWindow.h"
#include "Tests/LogCapture.h"

namespace
{
TEST(UIView, TheTreeHoldsEachViewOnceAndForgetsViewsThatGo)
{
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
        UIView child;
        a.AddSubview(&child);
        EXPECT_EQ(child.GetWindow(), &window);
    }
    EXPECT_TRUE(a.GetSubviews().empty());
    b.RemoveFromSuperview();
    EXPECT_EQ(b.GetWindow(), nullptr);
    EXPECT_EQ(window.GetSubviews().size(), 1u);
}

class CountingView : public UIView
{
public:
    using UIView::UIView;
    int layouts = 0;
    int safeAreaChanges = 0;
    void LayoutSubviews() override { ++layouts; }
    void SafeAreaInsetsDidChange() override { ++safeAreaChanges; }
};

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
    view.SetSafeAreaInsets(UIEdgeInsets{44, 0, 34, 0});
    EXPECT_EQ(view.safeAreaChanges, 1);
}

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
    void TearDown() override { UIScreen::DestroyMainScreen(); }
};

TEST_P(UIScreenOrientation, TheBoundsTurnAndTheOriginLiesWhereTheInterfaceTurnedIt)
{
    ASSERT_TRUE(UIScreen::MakeMainScreen(768, 1024, 1, 60));
    UIScreen* screen = UIScreen::MainScreen();
    screen->SetInterfaceOrientation(GetParam().orientation);
    EXPECT_EQ(screen->GetBounds().size.width, GetParam().boundsWidth);
    EXPECT_EQ(screen->GetBounds().size.height, GetParam().boundsHeight);
    const CGPoint origin = screen->ConvertToFixedCoordinateSpace(CGPoint{});
    EXPECT_EQ(origin.x, GetParam().originX);
    EXPECT_EQ(origin.y, GetParam().originY);
}

INSTANTIATE_TEST_SUITE_P(Orientations, UIScreenOrientation,
                         ::testing::Values(ScreenCase{1, 768, 1024, 0, 0}, ScreenCase{2, 768, 1024, 768, 1024},
                                           ScreenCase{3, 1024, 768, 768, 0}, ScreenCase{4, 1024, 768, 0, 1024},
                                           ScreenCase{9, 768, 1024, 0, 0}));

TEST(UIScreen, AScreenWithoutPixelsOrScaleIsRefused)
{
    LogCapture capture;
    EXPECT_FALSE(UIScreen::MakeMainScreen(0, 1334, 2, 60));
    EXPECT_FALSE(UIScreen::MakeMainScreen(750, 1334, 0, 60));
    EXPECT_EQ(UIScreen::MainScreen(), nullptr);
    EXPECT_EQ(capture.Count("cannot be made"), 2u);
    ASSERT_TRUE(UIScreen::MakeMainScreen(750, 1334, 2, 0));
    EXPECT_EQ(UIScreen::MainScreen()->GetBounds().size.width, 375);
    EXPECT_EQ(UIScreen::MainScreen()->GetMaximumFramesPerSecond(), 60);
    UIScreen::DestroyMainScreen();
}
} // namespace
