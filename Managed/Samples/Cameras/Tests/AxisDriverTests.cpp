// The camera sample's axis driver: its reader replaces the registry's on wake and reads the two
// sweeps (against sines worked out here), 0 for other axes and for unusable periods, and is taken out
// again on destruction.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.h"
#include "Managed/Samples/Cameras/SampleAxisDriver.h"
#include "Managed/Vevazuraduz/Core/VirtualCameraRegistry.h"
#include "Runtime/Mono/MonoScript.h"
#include "ScriptingRuntime/ManagedString.h"
#include "Tests/Engine/ScriptedEngineTest.h"
#include "Tests/Engine/WarmUpRun.h"

namespace enginetests
{
namespace
{
using Samples::AxisDriver;
using Vevazuraduz::VirtualCameraRegistry;

// Runs an axis driver in a scripted engine and reads the camera registry's input axes back through
// the delegate the driver installs. That delegate is state shared by the tests, so the fixture
// clears it after each one. The warm-up takes the same route once: create the driver, run frames,
// read, destroy. The test then compares readings with sines of the engine's own time, and calls
// the driver directly where it needs a time of its choosing.
class AxisDriverTest : public ScriptedEngineTest
{
protected:
    void TearDown() override
    {
        // A failed ASSERT ends a test before its OnDestroy call, so the reader is cleared here,
        // while the engine objects still exist.
        VirtualCameraRegistry::set_ReadInputAxis(nullptr);
        ScriptedEngineTest::TearDown();
    }
    AxisDriver* NewDriver()
    {
        ::MonoBehaviour* behaviour = AddScript(*NewGameObject("Driver"), AxisDriver::ManagedClass());
        if (behaviour == nullptr)
            return nullptr;
        Track(static_cast<::Object*>(FindMonoScriptByClass(AxisDriver::ManagedClass())));
        return static_cast<AxisDriver*>(behaviour->GetInstance());
    }
    static float Read(const char* axis)
    {
        // Invokes whatever reader the registry holds at that moment, so a pass shows that the
        // driver's reader is the one in use.
        return VirtualCameraRegistry::get_ReadInputAxis()->Invoke(scripting::StringNew(axis));
    }
};

// The first driver of a run makes its script record and the reader's call records.
class AxisDriverWarmUp : public WarmUpRun<AxisDriverTest>
{
protected:
    void Exercise() override
    {
        AxisDriver* driver = NewDriver();
        if (driver == nullptr)
            return;
        RunFrames(2, 0.05);
        (void)Read("Mouse X");
        (void)Read("Mouse Y");
        (void)driver->AxisValueAt(scripting::StringNew("Mouse X"), 1.0f);
        driver->OnDestroy();
    }
};
void WarmUpAxisDriver()
{
    AxisDriverWarmUp warm;
    warm.Run();
}
[[maybe_unused]] const bool g_AxisDriverWarmUp = AddTestWarmUp(&WarmUpAxisDriver);

TEST_F(AxisDriverTest, ItsReaderSweepsBothAxesFromWakeToDestruction)
{
    // Taken before the driver exists, to tell the driver's reader from the earlier one.
    Vevazuraduz::InputAxisReader* before = VirtualCameraRegistry::get_ReadInputAxis();
    AxisDriver* driver = NewDriver();
    ASSERT_NE(driver, nullptr);
    EXPECT_NE(VirtualCameraRegistry::get_ReadInputAxis(), before) << "installed on wake";
    RunFrames(37, 0.05);
    const double t = RazezAraruz::Time::get_time();
    // At time 0 both sines would be 0 and a reader that does nothing would pass.
    ASSERT_GT(t, 1.0);
    // The test has set no amplitude or period yet, so 1 over 6 seconds and 0.5 over 10 seconds are
    // the driver's initial values.
    EXPECT_NEAR(Read("Mouse X"), 1.0 * std::sin(2.0 * M_PI * t / 6.0), 1e-5);
    EXPECT_NEAR(Read("Mouse Y"), 0.5 * std::sin(2.0 * M_PI * t / 10.0), 1e-5);
    EXPECT_EQ(Read("Horizontal"), 0.0f);

    struct Case
    {
        float period;
        float time;
        double expected;
    };
    // With amplitude 2 and period 4, time 1 is a quarter turn (2) and time 3 three quarters (-2).
    // Zero, negative and NaN periods must read 0.
    const Case cases[] = {{4.0f, 1.0f, 2.0},   {4.0f, 3.0f, -2.0},  {4.0f, 0.0f, 0.0},
                          {0.0f, 1.0f, 0.0},   {-2.0f, 1.0f, 0.0},
                          {std::numeric_limits<float>::quiet_NaN(), 1.0f, 0.0}};
    for (const Case& c : cases)
    {
        driver->amplitudeX = 2.0f;
        driver->periodX = c.period;
        EXPECT_NEAR(driver->AxisValueAt(scripting::StringNew("Mouse X"), c.time), c.expected, 1e-5)
            << c.period << " " << c.time;
    }
    driver->OnDestroy();
    // Together with the null check below, this also requires the registry to return a reader that
    // is not null.
    EXPECT_NE(VirtualCameraRegistry::get_ReadInputAxis(), driver->m_Installed);
    EXPECT_EQ(driver->m_Installed, nullptr);
}
} // namespace
} // namespace enginetests
