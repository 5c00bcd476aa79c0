/*
 * Two touches go through a real game view and are read back from the touch table, one on the view
 * itself and one on a subview laid over it. Each round sends an event through UIApplication, then
 * calls UpdateTouchPhases, and the records are looked at only after that. The table finds the view
 * through its host, whose size callback answers from a file-level pointer.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Classes/Tests/AppLayerTestSupport.h"
#include "Classes/UI/DurezView.h"
#include "PlatformDependent/Linux/UIKit/UIApplication.h"
#include "PlatformDependent/Linux/UIKit/UIView.h"
#include "PlatformDependent/iPhonePlayer/TouchInput/TouchTable.h"

namespace applayertests
{
namespace
{
const UIView* g_GameView = nullptr;

// Answers only for the view published in g_GameView; for null or another pointer it returns false
// and leaves width and height untouched.
bool GameViewSize(const void* view, float& width, float& height)
{
    if (view == nullptr || view != g_GameView)
        return false;
    width = static_cast<float>(g_GameView->GetBounds().size.width);
    height = static_cast<float>(g_GameView->GetBounds().size.height);
    return true;
}

// The game view hands the system's touches to the engine; a subview's touches reach it as the
// next responder and are placed in the subview.
TEST_F(AppLayerTest, TheGameViewsTouchesReachTheEngine)
{
    std::unique_ptr<DurezView> view(DurezView::CreateFromMainScreen());
    ASSERT_NE(view, nullptr);
    UIView overlay{CGRectMake(0, 0, 100, 100)};
    view->AddSubview(&overlay);
    g_GameView = view.get();
    TouchTableHost host;
    host.viewSize = GameViewSize;
    host.mainView = view.get();
    TouchTable& table = GetTouchTable();
    table.SetHost(host);
    table.SetEnabled(true);
    table.ResetTouches();

    UITouch finger, onOverlay;
    finger.SetView(view.get());
    finger.MoveTo(CGPoint{10, 20}, 1.0);
    onOverlay.SetView(&overlay);
    onOverlay.MoveTo(CGPoint{5, 5}, 1.0);
    UIApplication::SendTouchEvent(UIEvent({&finger, &onOverlay}, 1.0));
    table.UpdateTouchPhases();
    EXPECT_EQ(table.GetTouchCount(), 2u);
    finger.SetPhase(UITouchPhase::kEnded);
    onOverlay.SetPhase(UITouchPhase::kStationary);
    UIApplication::SendTouchEvent(UIEvent({&finger, &onOverlay}, 1.1));
    table.UpdateTouchPhases();
    TouchRecord first{}, second{};
    ASSERT_TRUE(table.GetTouch(0, first));
    ASSERT_TRUE(table.GetTouch(1, second));
    EXPECT_EQ(first.phase, static_cast<int32_t>(TouchPhase::kEnded));
    EXPECT_EQ(second.phase, static_cast<int32_t>(TouchPhase::kStationary)) << "still listed: not cancelled";

    // The host and g_GameView hold the view's bare address, and the view dies when this test
    // returns, so both are cleared first.
    table.ResetTouches();
    table.SetHost(TouchTableHost());
    g_GameView = nullptr;
}
} // namespace
} // namespace applayertests
