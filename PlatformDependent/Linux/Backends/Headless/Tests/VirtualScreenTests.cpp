// The virtual screen: the cursor-lock suspension rule, resolution requests, displays, the point test,
// and creation errors.
#include "PlatformDependent/Linux/Backends/Headless/VirtualScreen.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "PlatformDependent/Linux/Backends/Headless/PlatformInput.h"
#include "Tests/LogCapture.h"

namespace
{
// Each test starts with a fresh default-sized screen and destroys it afterwards. The screen is one
// per process, so an instance left behind would make the next SetUp fail, because
// CreateVirtualScreen refuses a second one.
class VirtualScreenTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(CreateVirtualScreen()); }
    void TearDown() override { DestroyVirtualScreen(); }
};
} // namespace

TEST_F(VirtualScreenTest, EffectiveCursorLockIsNoneWhileAnySuspensionBitIsSet)
{
    using S = CursorLockSuspension;
    // One row sets the bits in set, then clears those in cleared; effective is the mode expected
    // from whatever bits remain.
    struct Case
    {
        CursorLockMode requested;
        S set;
        S cleared;
        CursorLockMode effective;
    };
    // The fifth row sets Paused and Unfocused but clears only Paused, so Unfocused remains and the
    // lock reads None. The sixth row clears both bits and the requested Confined comes back
    // without a new request.
    const Case cases[] = {
        {CursorLockMode::Locked, S::None, S::None, CursorLockMode::Locked},
        {CursorLockMode::Confined, S::None, S::None, CursorLockMode::Confined},
        {CursorLockMode::Locked, S::Paused, S::None, CursorLockMode::None},
        {CursorLockMode::Locked, S::Unfocused, S::None, CursorLockMode::None},
        {CursorLockMode::Locked, S::Paused | S::Unfocused, S::Paused, CursorLockMode::None},
        {CursorLockMode::Confined, S::Paused | S::Unfocused, S::Paused | S::Unfocused,
         CursorLockMode::Confined},
        {CursorLockMode::Locked, S::Unfocused, S::Unfocused, CursorLockMode::Locked},
        {CursorLockMode::None, S::None, S::None, CursorLockMode::None},
    };
    VirtualScreen& screen = GetVirtualScreen();
    for (const Case& c : cases)
    {
        // The rows share one screen, so every suspension bit is cleared first; otherwise the bits
        // left by the third row would still be set in the fourth.
        screen.ClearCursorLockSuspension(~S::None);
        screen.SetRequestedCursorLockMode(c.requested);
        screen.SetCursorLockSuspension(c.set);
        screen.ClearCursorLockSuspension(c.cleared);
        EXPECT_EQ(screen.GetCursorLockMode(), c.effective)
            << "requested " << static_cast<int>(c.requested) << " set " << ToUnderlying(c.set) << " cleared "
            << ToUnderlying(c.cleared);
        // The request survives the suspension.
        EXPECT_EQ(screen.GetRequestedCursorLockMode(), c.requested);
    }
    // Suspension bits are independent: clearing one leaves the other.
    screen.ClearCursorLockSuspension(~S::None);
    screen.SetCursorLockSuspension(S::Paused);
    screen.SetCursorLockSuspension(S::Unfocused);
    screen.ClearCursorLockSuspension(S::Unfocused);
    EXPECT_EQ(screen.GetCursorLockSuspension(), S::Paused);
}

TEST_F(VirtualScreenTest, ResolutionRequestsApplyOnlyWhenValid)
{
    LogCapture capture;
    VirtualScreen& screen = GetVirtualScreen();
    EXPECT_EQ(screen.GetWidth(), 1280);
    EXPECT_EQ(screen.GetHeight(), 720);
    // With nothing requested there is nothing to apply, which also gives false.
    EXPECT_FALSE(screen.ApplyPendingResolution());

    EXPECT_TRUE(screen.RequestResolution(800, 600));
    // These cover a zero width, a negative height, a width one past the limit and two negative
    // sides. Each refusal logs one error, which gives the count of four below.
    const int bad[][2] = {{0, 600}, {800, -1}, {VirtualScreen::kMaxDimension + 1, 10}, {-5, -5}};
    for (const auto& size : bad)
        EXPECT_FALSE(screen.RequestResolution(size[0], size[1])) << size[0] << " x " << size[1];
    EXPECT_EQ(capture.Count("is not valid"), 4u);
    // The refused requests left the earlier one in place, and nothing changes until it is applied.
    EXPECT_EQ(screen.GetHeight(), 720);
    EXPECT_TRUE(screen.HasPendingResolution());
    EXPECT_TRUE(screen.ApplyPendingResolution());
    EXPECT_EQ(screen.GetWidth(), 800);
    EXPECT_EQ(screen.GetHeight(), 600);
    EXPECT_FALSE(screen.HasPendingResolution());
    // The same size again is applied without a change.
    EXPECT_TRUE(screen.RequestResolution(800, 600));
    // The second request is accepted and used up, but the size was 800 x 600 already. False
    // therefore means that the size did not change, not that the request was refused.
    EXPECT_FALSE(screen.ApplyPendingResolution());
}

TEST_F(VirtualScreenTest, OneDisplayAndThePointTest)
{
    LogCapture capture;
    VirtualScreen& screen = GetVirtualScreen();
    EXPECT_EQ(screen.GetDisplayCount(), 1);
    EXPECT_TRUE(screen.IsDisplayActive(0));
    EXPECT_FALSE(screen.IsDisplayActive(1));
    EXPECT_FALSE(screen.IsDisplayActive(-1));
    EXPECT_TRUE(screen.SetCurrentDisplay(0));
    EXPECT_FALSE(screen.SetCurrentDisplay(1));
    EXPECT_FALSE(screen.SetCurrentDisplay(-1));
    EXPECT_EQ(screen.GetCurrentDisplay(), 0);
    // Only the two refused SetCurrentDisplay calls log. Asking IsDisplayActive about 1 or -1 is a
    // plain question and stays silent.
    EXPECT_EQ(capture.Count("does not exist"), 2u);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float x, y;
        bool inside;
    };
    // The low edges belong to the screen and the high edges do not: on 1280 x 720, 1279.5 is
    // inside while 1280 is outside. NaN and infinity are outside too.
    const Case cases[] = {{0, 0, true},     {1279.5f, 719.5f, true}, {1280, 10, false},
                          {10, 720, false}, {-0.5f, 10, false},      {10, -0.5f, false},
                          {nan, 10, false}, {10, nan, false},        {INFINITY, 1, false}};
    for (const Case& c : cases)
        EXPECT_EQ(screen.ContainsPoint(c.x, c.y), c.inside) << c.x << ", " << c.y;

    EXPECT_TRUE(screen.GetShowCursor());
    screen.SetShowCursor(false);
    EXPECT_FALSE(screen.GetShowCursor());
    EXPECT_FALSE(screen.GetIsMouseInsideScreen());
    screen.SetIsMouseInsideScreen(true);
    EXPECT_TRUE(screen.GetIsMouseInsideScreen());
    EXPECT_EQ(ActiveTouchCount(), 0);
    EXPECT_EQ(InputGetTouchCount(), 0);
}

// This uses plain TEST and not the fixture, because it must begin while no screen exists.
TEST(VirtualScreenLifetime, CreationErrorsAndTheStandIn)
{
    LogCapture capture;
    EXPECT_EQ(GetVirtualScreenPtr(), nullptr);
    EXPECT_FALSE(CreateVirtualScreen(0, 720));
    EXPECT_FALSE(CreateVirtualScreen(640, VirtualScreen::kMaxDimension + 1));
    EXPECT_EQ(GetVirtualScreenPtr(), nullptr);

    // Without a virtual screen, callers get a default-sized stand-in and one error.
    EXPECT_EQ(GetVirtualScreen().GetHeight(), VirtualScreen::kDefaultHeight);
    GetVirtualScreen().RequestResolution(10, 10);
    GetVirtualScreen().ApplyPendingResolution();
    EXPECT_EQ(GetVirtualScreen().GetHeight(), VirtualScreen::kDefaultHeight);
    // Four GetVirtualScreen calls were made without a screen, but only the first one logs.
    EXPECT_EQ(capture.Count("no virtual screen has been created"), 1u);

    ASSERT_TRUE(CreateVirtualScreen(640, 480));
    // The refused second creation must leave the 640 x 480 screen as it was, which the height
    // check below confirms.
    EXPECT_FALSE(CreateVirtualScreen());
    EXPECT_EQ(capture.Count("exists already"), 1u);
    ASSERT_NE(GetVirtualScreenPtr(), nullptr);
    EXPECT_EQ(GetVirtualScreen().GetHeight(), 480);
    DestroyVirtualScreen();
    // Destroying twice is allowed: the second call finds no screen and does nothing.
    DestroyVirtualScreen();
    EXPECT_EQ(GetVirtualScreenPtr(), nullptr);
}
