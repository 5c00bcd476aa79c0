// The headless backend as the installed host: every seam is filled, and each reaches this backend's
// own state (the screen manager, the scripted touches, the device settings, the loop's target rate).
#include <gtest/gtest.h>

#include "PlatformDependent/Linux/Backends/Headless/DeviceServices.h"
#include "PlatformDependent/Linux/Backends/Headless/HostLoop.h"
#include "PlatformDependent/Linux/Backends/Headless/VirtualScreen.h"
#include "PlatformDependent/Linux/Backends/Headless/TouchSource.h"
#include "PlatformDependent/Linux/HostDevice.h"
#include "PlatformDependent/Linux/HostInput.h"
#include "PlatformDependent/Linux/HostLoop.h"
#include "PlatformDependent/Linux/HostPlatform.h"
#include "PlatformDependent/Linux/HostScreen.h"

namespace
{
// Installs the backend anew for each test and resets what the tests change through it, because
// touches, device settings, target rate and screen are process-wide and would leak into the next
// test.
class HeadlessHostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UninstallHostPlatform();
        ASSERT_TRUE(InstallHostBackend(kHeadlessHostBackend));
    }
    void TearDown() override
    {
        ClearScriptedTouches();
        ResetDeviceServices();
        callbackFramerateChange(-1);
        // A failed ASSERT can leave a test before it destroys its screen, while a test that ran
        // through has none left, hence the check.
        if (GetVirtualScreenPtr() != nullptr)
            DestroyVirtualScreen();
    }
};

TEST_F(HeadlessHostTest, FillsEverySeam)
{
    const HostPlatform& host = GetHostPlatform();
    EXPECT_STREQ(host.name, kHeadlessHostBackend);
    EXPECT_NE(host.screens, nullptr);
    EXPECT_NE(host.input, nullptr);
    EXPECT_NE(host.device, nullptr);
    EXPECT_NE(host.debugPrompt, nullptr);
    EXPECT_NE(host.loop, nullptr);
}

// Each step acts through the host interface and mostly reads the result back through the backend's
// own functions, so a seam wired to some other implementation would fail here.
TEST_F(HeadlessHostTest, SeamsReachTheBackendsState)
{
    ASSERT_TRUE(CreateHostScreen(640, 480));
    EXPECT_EQ(GetHostScreenPtr(), GetVirtualScreenPtr());
    EXPECT_EQ(GetHostScreen().GetWidth(), 640);
    DestroyHostScreen();
    EXPECT_EQ(GetVirtualScreenPtr(), nullptr);

    Touch touches[2];
    touches[1].phase = TouchPhase::kEnded;
    ASSERT_TRUE(GetHostInput().SetScriptedTouches(touches, 2));
    // Both touches count as scripted, but the one in phase kEnded is not active, which gives 2 and
    // 1.
    EXPECT_EQ(ScriptedTouchCount(), 2);
    EXPECT_EQ(GetHostInput().ActiveTouchCount(), 1);
    TouchRecord record{};
    // The ended touch can still be read by its index. The test sets no pressure, so 1.0 is what a
    // touch reports without one.
    ASSERT_TRUE(GetHostInput().GetTouchRecord(1, record));
    EXPECT_EQ(record.phase, static_cast<int32_t>(TouchPhase::kEnded));
    EXPECT_EQ(record.pressure, 1.0f);

    GetHostDevice().OpenURL("https://example.com/");
    EXPECT_EQ(GetOpenedURL(0), "https://example.com/");
    GetHostDevice().SetScreenDpi(326.0f);
    EXPECT_EQ(DeviceScreenDpi(), 326.0f);

    GetHostLoop().SetTargetFrameRate(30);
    EXPECT_EQ(GetHostTargetFrameRate(), 30);
}
} // namespace
