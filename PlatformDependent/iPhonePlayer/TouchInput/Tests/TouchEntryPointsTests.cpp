/*
 * Feeds UITouch objects through the four entry points and reads the result back from the process's
 * touch table. Each step changes the touches, calls an entry, then calls UpdateTouchPhases,
 * because GetTouch shows only the snapshot taken there. The table is shared by the whole process,
 * so the fixture installs its own host functions and resets the touches before and after each
 * test.
 */
#include "PlatformDependent/iPhonePlayer/TouchInput/TouchEntryPoints.h"

#include <gtest/gtest.h>

#include "PlatformDependent/Linux/UIKit/UIView.h"
#include "PlatformDependent/iPhonePlayer/TouchInput/TouchTable.h"

namespace
{
// The view is 320 x 480 points on a 640 x 960 pixel screen.
UIView* g_View = nullptr;

// A null view would equal a null g_View, so the second test is what keeps the function from
// reading through a null pointer.
bool ViewSize(const void* view, float& width, float& height)
{
    if (view != g_View || g_View == nullptr)
        return false;
    width = static_cast<float>(g_View->GetBounds().size.width);
    height = static_cast<float>(g_View->GetBounds().size.height);
    return true;
}

bool ScreenSize(float& width, float& height)
{
    width = 640.0f;
    height = 960.0f;
    return true;
}

class TouchEntryPointsTest : public testing::Test
{
protected:
    // The reset comes last and frees every slot, so the first finger of a test gets slot 0
    // whatever ran before.
    void SetUp() override
    {
        g_View = &m_View;
        TouchTableHost host;
        host.viewSize = ViewSize;
        host.screenSize = ScreenSize;
        host.mainView = &m_View;
        host.forceTouchAvailable = true;
        host.penSupported = true;
        host.preciseStylusLocations = true;
        GetTouchTable().SetHost(host);
        GetTouchTable().SetEnabled(true);
        GetTouchTable().ResetTouches();
    }
    // The host holds the address of m_View, which dies with the fixture, so an empty host takes
    // its place in the table.
    void TearDown() override
    {
        GetTouchTable().ResetTouches();
        GetTouchTable().SetHost(TouchTableHost());
        g_View = nullptr;
    }
    // The check is not fatal: a missing index fails the test but still returns the default record.
    TouchRecord At(size_t index)
    {
        TouchRecord record{};
        EXPECT_TRUE(GetTouchTable().GetTouch(index, record)) << index;
        return record;
    }
    UIView m_View{CGRectMake(0, 0, 320, 480)};
};
} // namespace

TEST_F(TouchEntryPointsTest, ATouchsOwnValuesReachTheTableInTheEntrysPhase)
{
    UITouch pencil;
    pencil.SetView(&m_View);
    pencil.SetType(UITouchType::kPencil);
    pencil.SetTapCount(2);
    pencil.SetForce(3.0, 6.0);
    pencil.SetMajorRadius(4.0, 0.5);
    pencil.SetAngles(0.75, 1.25);
    pencil.SetPhase(UITouchPhase::kMoved); // the entry's phase counts, not the touch's
    pencil.MoveTo(CGPoint{150, 100}, 1.0);
    // The scale is 640 / 320 = 2, so the precise point gives x = 160 * 2 = 320 and y = 960 - 120 *
    // 2 = 720. The plain location would give x = 300.
    pencil.MovePreciseTo(CGPoint{160, 120}); // a pencil is placed by its precise location
    const UIEvent event({&pencil}, 1.0);
    TouchesBegan({&pencil}, &event);
    TouchTable& table = GetTouchTable();
    table.UpdateTouchPhases();
    ASSERT_EQ(table.GetTouchCount(), 1u);
    TouchRecord t = At(0);
    EXPECT_EQ(t.phase, int32_t(TouchPhase::kBegan));
    EXPECT_FLOAT_EQ(t.positionX, 320.0f) << "points to pixels";
    EXPECT_FLOAT_EQ(t.positionY, 720.0f) << "origin at the bottom";
    EXPECT_EQ(t.tapCount, 2);
    EXPECT_EQ(t.type, kTouchTypeStylus);
    EXPECT_FLOAT_EQ(t.pressure, 3.0f);
    EXPECT_FLOAT_EQ(t.maximumPossiblePressure, 6.0f);
    EXPECT_FLOAT_EQ(t.radius, 4.0f);
    EXPECT_FLOAT_EQ(t.radiusVariance, 0.5f);
    EXPECT_FLOAT_EQ(t.altitudeAngle, 0.75f);
    EXPECT_FLOAT_EQ(t.azimuthAngle, 1.25f);

    // From (160, 120) to (170, 110) is 10 points each way, 20 pixels; moving up counts as positive
    // y.
    pencil.MoveTo(CGPoint{170, 110}, 1.25);
    pencil.MovePreciseTo(CGPoint{170, 110});
    TouchesMoved({&pencil}, &event);
    table.UpdateTouchPhases();
    t = At(0);
    EXPECT_EQ(t.phase, int32_t(TouchPhase::kMoved));
    EXPECT_FLOAT_EQ(t.positionDeltaX, 20.0f);
    EXPECT_FLOAT_EQ(t.positionDeltaY, 20.0f);
    // The begin was shown in an earlier frame, so this end shows at once.
    TouchesEnded({&pencil}, &event);
    table.UpdateTouchPhases();
    EXPECT_EQ(At(0).phase, int32_t(TouchPhase::kEnded));
}

// A finger the event no longer lists is cancelled; an entry without an event takes its touches as
// the whole set; an explicit cancel cancels.
TEST_F(TouchEntryPointsTest, FingersMissingFromTheEventsSetAreCancelled)
{
    UITouch one, two;
    // Both fingers sit on the same point; only the addresses of their objects tell them apart.
    for (UITouch* touch : {&one, &two})
    {
        touch->SetView(&m_View);
        touch->MoveTo(CGPoint{10, 10}, 1.0);
    }
    const UIEvent both({&one, &two}, 1.0);
    TouchesBegan({&one, &two}, &both);
    TouchTable& table = GetTouchTable();
    table.UpdateTouchPhases();
    ASSERT_EQ(table.GetTouchCount(), 2u);
    one.MoveTo(CGPoint{20, 10}, 1.5);
    TouchesMoved({&one}, nullptr); // two is not in the set
    table.UpdateTouchPhases();
    EXPECT_EQ(At(0).phase, int32_t(TouchPhase::kMoved));
    EXPECT_EQ(At(1).phase, int32_t(TouchPhase::kCanceled));
    // The slot of the other finger was freed by the last update, and this one keeps index 0.
    TouchesCancelled({&one}, nullptr);
    table.UpdateTouchPhases();
    EXPECT_EQ(At(0).phase, int32_t(TouchPhase::kCanceled));
}
