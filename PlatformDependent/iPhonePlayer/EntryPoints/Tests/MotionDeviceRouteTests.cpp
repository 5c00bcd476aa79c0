// The engine's acceleration while the motion route is installed: the motion input's current
// acceleration (what the sensor glue reported this frame), the host's other device answers
// unchanged, and the host's own answer back once the route is taken out.
#include "PlatformDependent/iPhonePlayer/EntryPoints/MotionDeviceRoute.h"

#include <gtest/gtest.h>

#include "PlatformDependent/Linux/HostDevice.h"
#include "PlatformDependent/Linux/HostPlatform.h"
#include "PlatformDependent/iPhonePlayer/TouchInput/MotionInput.h"
#include "PlatformDependent/iPhonePlayer/TouchInput/TouchTable.h"

namespace
{
TEST(MotionDeviceRoute, TheEnginesAccelerationIsTheMotionInputs)
{
    HostDevice* host = GetHostPlatform().device;
    ASSERT_NE(host, nullptr) << "the headless host is installed";
    host->SetScreenDpi(264.0f);
    GetTouchTable().ResetTouches();
    ReportAcceleration(0.25f, -0.5f, -1.0f, 2.0);

    InstallMotionDeviceRoute();
    ASSERT_TRUE(IsMotionDeviceRouteInstalled());
    float x = 0, y = 0, z = 0;
    GetHostDevice().GetAcceleration(x, y, z);
    EXPECT_FLOAT_EQ(x, 0.25f);
    EXPECT_FLOAT_EQ(y, -0.5f);
    EXPECT_FLOAT_EQ(z, -1.0f);
    EXPECT_FLOAT_EQ(GetHostDevice().GetScreenDpi(), 264.0f) << "other answers are the host's";
    GetHostDevice().SetMultiTouchEnabled(true);
    EXPECT_TRUE(host->GetMultiTouchEnabled());

    UninstallMotionDeviceRoute();
    EXPECT_FALSE(IsMotionDeviceRouteInstalled());
    EXPECT_EQ(GetHostPlatform().device, host);
    GetHostDevice().GetAcceleration(x, y, z);
    EXPECT_EQ(x, 0.0f) << "the headless host has no accelerometer";
    host->Reset();
}
} // namespace
