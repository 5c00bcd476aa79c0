// The orientation arithmetic, the view controllers' answers and the controller swaps.
#include <gtest/gtest.h>

#include <numbers>

#include "Classes/Tests/AppLayerTestSupport.h"
#include "Classes/UI/DurezViewControllerBase.h"
#include "Classes/UI/OrientationSupport.h"
#include "PlatformDependent/Linux/UIKit/UIScreen.h"
#include "PlatformDependent/Linux/UIKit/UIView.h"
#include "PlatformDependent/iPhonePlayer/ScreenManager/ScreenManagerIPhone.h"
#include "PlatformDependent/Linux/Foundation/NSNotificationCenter.h"
#include "Runtime/Logging/LogSystem.h"

namespace applayertests
{
namespace
{
// Takes degrees and gives a rotation whose a is the cosine and b the sine. Degrees(90) has an a
// that is close to 0 but not exactly 0, so code reading the angle back has to round.
CGAffineTransform Degrees(double degrees)
{
    return CGAffineTransformMakeRotation(degrees * std::numbers::pi / 180);
}

// One row of the table: the orientation before the turn, the turn in degrees, and the orientation
// expected after it.
struct AfterCase
{
    int32_t orientation;
    double degrees;
    int32_t after;
};

class OrientationAfter : public ::testing::TestWithParam<AfterCase>
{
};

TEST_P(OrientationAfter, FollowsTheRotationTable)
{
    EXPECT_EQ(OrientationAfterTransform(GetParam().orientation, Degrees(GetParam().degrees)), GetParam().after);
}

// A turn of +90 runs through the cycle 1, 3, 2, 4 and back to 1; -90 runs it backwards. A half
// turn swaps 1 with 2 and 3 with 4, whichever its sign. The last rows keep the orientation: a zero
// turn does so even for the unknown 0, and 0.3 degrees counts as zero.
INSTANTIATE_TEST_SUITE_P(
    Table, OrientationAfter,
    ::testing::Values(AfterCase{1, 90, 3}, AfterCase{1, -90, 4}, AfterCase{1, 180, 2}, AfterCase{2, 90, 4},
                      AfterCase{2, -90, 3}, AfterCase{2, -180, 1}, AfterCase{3, 90, 2}, AfterCase{3, -90, 1},
                      AfterCase{3, 180, 4}, AfterCase{4, 90, 1}, AfterCase{4, -90, 2}, AfterCase{4, 180, 3},
                      AfterCase{2, 0, 2}, AfterCase{0, 0, 0}, AfterCase{1, 0.3, 1}));

TEST(OrientationAfterTransform, AnUnknownOrientationIsPrintedAndKept)
{
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(OrientationAfterTransform(0, Degrees(90)), 0);
    // This message goes to standard output rather than to the log, hence the stdout capture here
    // and the LogCapture in the next test.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "rotation unhandled: 90\n");
}

TEST(OrientationAfterTransform, AnAngleOffTheQuarterTurnsAssertsAndKeepsTheOrientation)
{
    LogCapture capture;
    // The assertion is logged and the call still returns, so the unchanged orientation can be
    // checked after it.
    EXPECT_EQ(OrientationAfterTransform(1, Degrees(45)), 1);
    EXPECT_EQ(capture.Count("rotDeg == 0 || rotDeg == 90"), 1u);
}

TEST(OrientationSupport, TransformsBetweenOrientationsComposeToTheTarget)
{
    for (int32_t from = 1; from <= 4; ++from)
    {
        for (int32_t to = 1; to <= 4; ++to)
        {
            // The first argument is applied first, so this is the source orientation followed by
            // the step to the target. When from equals to, the step has to be the identity.
            // Comparing a and b is enough for a rotation, as c and d repeat the same sine and
            // cosine.
            const CGAffineTransform t = CGAffineTransformConcat(OrientationTransform(from),
                                                                TransformBetweenOrientations(from, to));
            const CGAffineTransform target = OrientationTransform(to);
            EXPECT_NEAR(t.a, target.a, 1e-12) << from << " -> " << to;
            EXPECT_NEAR(t.b, target.b, 1e-12) << from << " -> " << to;
        }
    }
    // Values outside the known range, above or below, fall back to 1, while 0 passes through
    // unchanged.
    EXPECT_EQ(ConvertToIosScreenOrientation(7), 1);
    EXPECT_EQ(ConvertToDurezScreenOrientation(-1), 1);
    EXPECT_EQ(ConvertToIosScreenOrientation(0), 0);
}

// A point to which the content's origin has been moved, and the orientation that follows from it.
struct PointCase
{
    double x;
    double y;
    int32_t orientation;
};

class ContentOrientation : public ::testing::TestWithParam<PointCase>
{
};

TEST_P(ContentOrientation, ComesFromWhereTheOriginLies)
{
    EXPECT_EQ(ContentOrientationOfPoint(CGPoint{GetParam().x, GetParam().y}), GetParam().orientation);
}

// What counts is which coordinates are non-zero: neither gives 1, y alone 4, x alone 3 and both 2.
// The size does not matter, and 1e-8 is taken as zero, so rounding noise left by a rotation does
// not change the answer.
INSTANTIATE_TEST_SUITE_P(Points, ContentOrientation,
                         ::testing::Values(PointCase{0, 0, 1}, PointCase{0, 768, 4}, PointCase{1024, 0, 3},
                                           PointCase{768, 1024, 2}, PointCase{1e-8, -1e-8, 1}));

TEST_F(AppLayerTest, OrientViewTurnsTheViewAndSwapsItsSides)
{
    DurezPortraitOnlyViewController controller;
    UIView view(CGRectMake(0, 0, 375, 667));
    // Orientation 4 is a turn of -90 degrees from upright, so b is sin(-90) = -1, and the 375 by
    // 667 bounds become 667 by 375.
    OrientView(&controller, &view, 4);
    EXPECT_NEAR(view.GetBounds().size.width, 667, 1e-9);
    EXPECT_NEAR(view.GetBounds().size.height, 375, 1e-9);
    EXPECT_NEAR(view.GetTransform().b, -1, 1e-12);
}

TEST_F(AppLayerTest, TheDeferredEdgesAndStatusBarFollowTheSettingsAndInfoKeys)
{
    EXPECT_EQ(ScreenEdgesForDeferMode(5), 1u | 4u);
    // 16 lies past the four edge bits and so names no edge.
    EXPECT_EQ(ScreenEdgesForDeferMode(16), 0u);
    DurezPortraitOnlyViewController controller;
    settings.deferSystemGesturesMode = 10;
    settings.hideHomeButton = true;
    SetAppLayerSettingsOverride(&settings);
    // Mode 10 is 2 + 8, the left and right edges.
    EXPECT_EQ(controller.PreferredScreenEdgesDeferringSystemGestures(), 2u | 8u);
    EXPECT_TRUE(controller.PrefersHomeIndicatorAutoHidden());
    // Without info.json the status bar is hidden in the default style.
    EXPECT_TRUE(controller.PrefersStatusBarHidden());
    EXPECT_EQ(controller.PreferredStatusBarStyle(), UIStatusBarStyle::kDefault);
}

TEST_F(AppLayerTest, TheLockedControllersSupportTheirOrientationAndTheFactoriesCache)
{
    DurezAppController controller;
    // Indexed by orientation, and the mask is 1 shifted left by it: orientation 3 gives 8. Slot 0
    // is a filler, as the loop starts at 1.
    const uint32_t masks[] = {0, 2, 4, 8, 16};
    for (int32_t o = 1; o <= 4; ++o)
    {
        UIViewController* locked = controller.CreateRootViewControllerForOrientation(o);
        ASSERT_NE(locked, nullptr);
        EXPECT_EQ(locked->SupportedInterfaceOrientations(), masks[o]);
        // Asking again returns the same pointer. The test leaves these cached controllers alone
        // and does not free them.
        EXPECT_EQ(controller.CreateRootViewControllerForOrientation(o), locked);
    }
    capture.Clear();
    EXPECT_EQ(controller.CreateRootViewControllerForOrientation(0), nullptr);
    EXPECT_EQ(capture.Count("Bad UIInterfaceOrientation provided"), 1u);
    // This factory's result is taken over by the caller, unlike the cached root controllers above.
    // Its error text differs from the other factory's in the first letter alone, so the case tells
    // which of them reported.
    std::unique_ptr<UIViewController> none(controller.CreateDurezViewControllerForOrientation(6));
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(capture.Count("bad UIInterfaceOrientation provided"), 1u);
}

// Autorotation: when the allowed orientations drop the current one, the other autorotating
// controller takes over instead of a rotation being asked for; the two alternate.
TEST_F(AppLayerTest, TheAutorotatingControllersSwapWhenTheCurrentOrientationIsDropped)
{
    ScreenManagerIPhone& screen = GetScreenManagerIPhone();
    screen.SetOrientationEnabled(15u, true); // all four
    screen.RequestOrientation(5);           // autorotate
    TestController controller;
    std::vector<UIViewController*> roots;
    uint64_t attempts = 0;
    controller.afterFrame = [&](TestController& c, size_t frame)
    {
        if (frame == 3)
        {
            roots.push_back(c.GetRootViewController());
            // The counter is static and may already stand above zero, so the test compares the
            // difference at the end.
            attempts = UIViewController::RotationAttemptCount();
            RequestOrientationRefresh(); // portrait still allowed: the system is asked to rotate
            // Clears portrait, the orientation the app is in at this point, so the next refresh
            // can no longer be met by a plain rotation.
            screen.SetOrientationEnabled(1u, false);
            RequestOrientationRefresh();
            roots.push_back(c.GetRootViewController());
            // Nothing has changed since the last refresh, yet the current orientation is still not
            // allowed, so the controllers swap once more and the first one returns.
            RequestOrientationRefresh();
            roots.push_back(c.GetRootViewController());
            UIApplication::Shared()->Terminate(0);
        }
    };
    EXPECT_EQ(Run(controller), 0);
    ASSERT_EQ(roots.size(), 3u);
    EXPECT_NE(dynamic_cast<DurezDefaultViewController*>(roots[0]), nullptr);
    EXPECT_NE(dynamic_cast<DurezDefaultViewController*>(roots[1]), nullptr);
    EXPECT_NE(roots[1], roots[0]);
    EXPECT_EQ(roots[2], roots[0]);
    // Three refreshes make one attempt: the first asks the system to rotate, and the other two
    // swap controllers instead.
    EXPECT_EQ(UIViewController::RotationAttemptCount(), attempts + 1);
    EXPECT_EQ(capture.Count("should be used only if durez is set to autorotate"), 0u);
}

TEST_F(AppLayerTest, OrientationChangesPostTheInterfaceNotifications)
{
    std::vector<std::string> heard;
    NSNotificationCenter& center = NSNotificationCenter::DefaultCenter();
    // The null object accepts any sender. The lambda refers to a local vector while the centre
    // outlives this test, so both observers have to be removed before the test returns.
    const uint64_t will =
        center.AddObserver(kDurezInterfaceWillChangeOrientation, nullptr, [&](const NSNotification& n) { heard.push_back(n.name); });
    const uint64_t did =
        center.AddObserver(kDurezInterfaceDidChangeOrientation, nullptr, [&](const NSNotification& n) { heard.push_back(n.name); });
    TestController controller;
    controller.afterFrame = [&](TestController&, size_t frame)
    {
        if (frame == 3)
            GetScreenManagerIPhone().RequestOrientation(3);
        // Stopping two frames after the request leaves the running loop time to carry out the
        // change.
        if (frame == 5)
            UIApplication::Shared()->Terminate(0);
    };
    EXPECT_EQ(Run(controller), 0);
    center.RemoveObserver(will);
    center.RemoveObserver(did);
    EXPECT_EQ(heard, (std::vector<std::string>{kDurezInterfaceWillChangeOrientation, kDurezInterfaceDidChangeOrientation}));
    // If no main screen is left after the run, the expression yields 0 and the check fails in the
    // ordinary way instead of dereferencing null.
    EXPECT_EQ(UIScreen::MainScreen() != nullptr ? UIScreen::MainScreen()->GetInterfaceOrientation() : 0, 3);
    EXPECT_EQ(GetScreenManagerIPhone().GetScreenOrientation(), 3);
}
} // namespace
} // namespace applayertests
