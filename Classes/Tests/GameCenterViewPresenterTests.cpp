// Game Center's screens over the application layer's root view controller: presented as a record
// while the screen shows, one at a time, and gone when the module dismisses it.
#include <gtest/gtest.h>

#include "Classes/GameCenterViewPresenter.h"
#include "Classes/Tests/AppLayerTestSupport.h"
#include "Modules/GameCenter/GameCenterCore.h"
#include "PlatformDependent/Linux/UIKit/UIApplication.h"
#include "Tests/LogCapture.h"

namespace applayertests
{
namespace
{
// Only the addresses of these two matter: each serves as an opaque screen pointer, and having two
// lets the test tell the shown screen from another.
int g_Screen = 0;
int g_Other = 0;

TEST_F(AppLayerTest, GameCenterScreensArePresentedOverTheRootAndDismissed)
{
    TestController controller;
    // Becomes true as the last step of the checks; without it, a run that ended before frame 2
    // would pass with nothing tested.
    bool checked = false;
    controller.afterFrame = [&checked](TestController& c, size_t frame)
    {
        if (frame != 2)
            return;
        UIViewController* root = c.GetRootViewController();
        ASSERT_NE(root, nullptr);
        PresentGameCenterView(&g_Screen);
        auto* shown = dynamic_cast<GameCenterPresentedViewController*>(root->GetPresentedViewController());
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->GetKitController(), &g_Screen);
        EXPECT_EQ(GetPresentedGameCenterViewController(), shown);

        // The capture starts after the first screen is up, so the count covers the refused second
        // one alone.
        LogCapture log;
        PresentGameCenterView(&g_Other);
        EXPECT_EQ(root->GetPresentedViewController(), shown) << "one screen at a time";
        EXPECT_EQ(log.Count("presents another view"), 1u);
        DismissGameCenterView(&g_Other);
        EXPECT_EQ(root->GetPresentedViewController(), shown) << "only the screen shown is dismissed";

        DismissGameCenterView(&g_Screen);
        EXPECT_EQ(root->GetPresentedViewController(), nullptr);
        EXPECT_EQ(GetPresentedGameCenterViewController(), nullptr);
        checked = true;
        UIApplication::Shared()->Terminate(0);
    };
    EXPECT_EQ(Run(controller), 0);
    EXPECT_TRUE(checked);
}

TEST(GameCenterViewPresenter, WithoutARootNothingIsShown)
{
    // This is a plain TEST that runs no application, so there is no root to present over; the call
    // has to return with no record left behind.
    PresentGameCenterView(&g_Screen);
    EXPECT_EQ(GetPresentedGameCenterViewController(), nullptr);
}
} // namespace
} // namespace applayertests
