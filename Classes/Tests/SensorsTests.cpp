/*
 * Feeds scripted acceleration, gyroscope and device-motion samples through the motion manager and
 * checks what arrives in the motion input. The path is the same throughout: choose the scripted
 * source, set the frequency or gyroscope option, start the sensors, push a sample, then call a
 * Sample function, which remaps the vector for the current orientation and stores it. The source,
 * overrides and motion input are global, so the fixtures put them back after a test. Separate
 * tests check the quaternion remap alone, and a last one follows a sample up to the managed input
 * call.
 */
#include <gtest/gtest.h>

#include "Classes/iPhone_Sensors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTimeInput.h"
#include "PlatformDependent/iPhonePlayer/EntryPoints/MotionDeviceRoute.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "PlatformDependent/Linux/CoreMotion/CMMotionManager.h"
#include "PlatformDependent/iPhonePlayer/TouchInput/MotionInput.h"
#include "PlatformDependent/iPhonePlayer/TouchInput/TouchTable.h"

namespace
{
class SensorsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The source is chosen before a test starts the sensors, so that the samples come from the
        // script and not from a device.
        SetMotionSource(MotionSourceKind::kScripted);
        SetAccelerometerFrequencyOverride(60);
        GetTouchTable().ResetTouches();
    }
    void TearDown() override
    {
        // Stopping also drops the motion manager, which the test without a manager further down
        // relies on when it expects null.
        StopMotionSensors();
        SetGyroscopeOption(false, 0.0f);
        SetSensorOrientationOverride(0);
        SetSensorOrientationCompensation(true);
        // Zero is a real setting that turns the accelerometer off, so -1 is used to lift the
        // override.
        SetAccelerometerFrequencyOverride(-1);
        ResetMotionSource();
    }

    static MotionVector Acceleration()
    {
        MotionVector v;
        GetMotionInput().GetAcceleration(v.x, v.y, v.z);
        return v;
    }
};

TEST_F(SensorsTest, AccelerationIsRemappedForTheOrientation)
{
    struct Case
    {
        int32_t orientation;
        MotionVector expected; // for the raw (0.25, -0.5, -1)
    };
    // Orientation 2 negates x and y, 3 gives (-y, x) and 4 gives (y, -x); z stays as it is. For 4
    // the raw (0.25, -0.5) becomes (-0.5, -0.25). The unknown 7 is treated like 1.
    const Case cases[] = {
        {1, {0.25f, -0.5f, -1.0f}},
        {2, {-0.25f, 0.5f, -1.0f}},
        {3, {0.5f, 0.25f, -1.0f}},
        {4, {-0.5f, -0.25f, -1.0f}},
        {7, {0.25f, -0.5f, -1.0f}},
    };
    ASSERT_TRUE(StartMotionSensors());
    // One sample serves the whole loop. Each SampleAccelerometer call remaps the raw values again,
    // so results do not build up from one orientation to the next.
    ASSERT_TRUE(PushScriptedAcceleration({{0.25, -0.5, -1.0}, 10.0}));
    for (const Case& c : cases)
    {
        SetSensorOrientationOverride(c.orientation);
        SampleAccelerometer();
        const MotionVector v = Acceleration();
        EXPECT_FLOAT_EQ(v.x, c.expected.x) << "orientation " << c.orientation;
        EXPECT_FLOAT_EQ(v.y, c.expected.y) << "orientation " << c.orientation;
        EXPECT_FLOAT_EQ(v.z, c.expected.z) << "orientation " << c.orientation;
    }

    // With compensation on, orientation 4 would turn x into -0.5; the raw 0.25 shows that the
    // override is ignored.
    SetSensorOrientationCompensation(false);
    SetSensorOrientationOverride(4);
    SampleAccelerometer();
    EXPECT_FLOAT_EQ(Acceleration().x, 0.25f) << "without compensation the vector stays";
}

TEST_F(SensorsTest, FrequencySetsTheIntervalAndZeroLeavesTheAccelerometerOff)
{
    ASSERT_TRUE(StartMotionSensors());
    ASSERT_NE(GetSensorMotionManager(), nullptr);
    // The interval is divided in float and then widened, so the expected value is built the same
    // way. A division in double would differ in the last digits and fail this exact comparison.
    EXPECT_DOUBLE_EQ(GetSensorMotionManager()->accelerometerUpdateInterval(), static_cast<double>(1.0f / 60.0f));
    StopMotionSensors();
    EXPECT_EQ(GetSensorMotionManager(), nullptr);

    SetAccelerometerFrequencyOverride(0);
    // False does not mean that there is no manager: it exists, as the next line uses it, but its
    // accelerometer was not started.
    EXPECT_FALSE(StartMotionSensors());
    EXPECT_FALSE(GetSensorMotionManager()->isAccelerometerActive());
    ASSERT_TRUE(PushScriptedAcceleration({{0.5, 0.5, 0.5}, 1.0}));
    SampleAccelerometer();
    EXPECT_EQ(GetMotionInput().GetAccelerationEventCount(), 0u) << "no acceleration is reported";
}

TEST_F(SensorsTest, ASecondStartDoesNotRestartTheAccelerometer)
{
    ASSERT_TRUE(StartMotionSensors());
    // The second call returns false because it started nothing, even though the accelerometer goes
    // on running.
    EXPECT_FALSE(StartMotionSensors());
    EXPECT_EQ(GetSensorMotionManager()->accelerometerStartCount(), 1u);
    EXPECT_TRUE(GetSensorMotionManager()->isAccelerometerActive());
}

TEST_F(SensorsTest, GyroscopeOffReportsZeroAndTheIdentityAttitude)
{
    ASSERT_TRUE(StartMotionSensors());
    CMDeviceMotion motion;
    motion.rotationRate = {1.0, 2.0, 3.0};
    motion.attitude = {0.5, 0.5, 0.5, 0.5};
    ASSERT_TRUE(PushScriptedDeviceMotion(motion));
    ASSERT_TRUE(PushScriptedGyro({{1.0, 1.0, 1.0}, 1.0}));
    // The nines stand for old values in the input. Sampling has to overwrite them with zeros and
    // the identity, not merely skip the update, and the scripted motion must not get through
    // either.
    GetMotionInput().SetGyroAttitude(9.0f, 9.0f, 9.0f, 9.0f);
    GetMotionInput().SetGyroRotationRate(9.0f, 9.0f, 9.0f);
    for (int frame = 0; frame < 2; ++frame)
    {
        SampleGyroscope();
        const MotionQuaternion q = GetMotionInput().GetAttitude();
        EXPECT_EQ(q.x, 0.0f);
        EXPECT_EQ(q.y, 0.0f);
        EXPECT_EQ(q.z, 0.0f);
        EXPECT_EQ(q.w, 1.0f);
        EXPECT_EQ(GetMotionInput().GetRotationRate().x, 0.0f);
        EXPECT_EQ(GetMotionInput().GetRotationRateUnbiased().z, 0.0f);
    }
    EXPECT_FALSE(GetSensorMotionManager()->isGyroActive());
}

TEST_F(SensorsTest, GyroscopeOnReportsRemappedValuesAndAttitude)
{
    // The option is set before the start, which passes its interval on to the manager.
    SetGyroscopeOption(true, 0.02f);
    ASSERT_TRUE(StartMotionSensors());
    EXPECT_TRUE(GyroscopeAvailable());
    EXPECT_DOUBLE_EQ(GetSensorMotionManager()->gyroUpdateInterval(), static_cast<double>(0.02f));
    CMDeviceMotion motion;
    motion.rotationRate = {1.0, 2.0, 3.0};
    motion.gravity = {0.0, -1.0, 0.0};
    motion.attitude = {0.0, 0.0, 0.0, 1.0};
    ASSERT_TRUE(PushScriptedDeviceMotion(motion));
    ASSERT_TRUE(PushScriptedGyro({{4.0, 5.0, 6.0}, 1.0}));
    SetSensorOrientationOverride(4);
    SampleGyroscope();
    const MotionInput& input = GetMotionInput();
    // The plain rate comes from the gyroscope sample and the unbiased one from device motion, so
    // the differing numbers show which source was read. Orientation 4 maps (x, y) to (y, -x): (4,
    // 5) gives (5, -4), the unbiased x is 2, and gravity (0, -1) becomes (-1, 0).
    EXPECT_FLOAT_EQ(input.GetRotationRate().x, 5.0f);
    EXPECT_FLOAT_EQ(input.GetRotationRate().y, -4.0f);
    EXPECT_FLOAT_EQ(input.GetRotationRateUnbiased().x, 2.0f);
    EXPECT_FLOAT_EQ(input.GetGravity().x, -1.0f);
    EXPECT_FLOAT_EQ(input.GetGravity().y, 0.0f);
    // The identity turned by orientation 4's quaternion is that quaternion.
    EXPECT_FLOAT_EQ(input.GetAttitude().z, -0.70710677f);
    EXPECT_FLOAT_EQ(input.GetAttitude().w, -0.70710677f);

    motion.hasAttitude = false;
    ASSERT_TRUE(PushScriptedDeviceMotion(motion));
    SetSensorOrientationOverride(1);
    SampleGyroscope();
    // A missing attitude reads as w = 0, unlike a gyroscope that is off, which reports the
    // identity with w = 1.
    EXPECT_EQ(input.GetAttitude().w, 0.0f) << "device motion without an attitude object";
}

TEST(SensorRemap, QuaternionIsTheHamiltonProductOnTheRight)
{
    const SensorQuaternion q{0.1f, 0.2f, 0.3f, 0.9f};
    struct Case
    {
        int32_t orientation;
        SensorQuaternion expected;
    };
    const float h = 0.70710677f;
    // The right-hand factors turn about z: (0, 0, 1, 0) for orientation 2, (0, 0, h, -h) for 3 and
    // (0, 0, -h, -h) for 4. For 2 the products leave x = 0.2, y = -0.1, z = 0.9 and w = -0.3.
    // Swapping the factors would flip the signs of x and y.
    const Case cases[] = {
        {1, q},
        {2, {0.2f, -0.1f, 0.9f, -0.3f}},
        {3, {(0.1f * -h + 0.2f * h), (0.9f * 0 - 0.1f * h + 0.2f * -h), (0.9f * h + 0.3f * -h), (0.9f * -h - 0.3f * h)}},
        {4, {(0.1f * -h - 0.2f * h), (0.1f * h + 0.2f * -h), (0.9f * -h + 0.3f * -h), (0.9f * -h + 0.3f * h)}},
    };
    for (const Case& c : cases)
    {
        const SensorQuaternion r = OrientationRemapQuaternion(q, c.orientation);
        EXPECT_NEAR(r.x, c.expected.x, 1e-6f) << c.orientation;
        EXPECT_NEAR(r.y, c.expected.y, 1e-6f) << c.orientation;
        EXPECT_NEAR(r.z, c.expected.z, 1e-6f) << c.orientation;
        EXPECT_NEAR(r.w, c.expected.w, 1e-6f) << c.orientation;
    }
}

TEST(SensorRemap, NoManagerMeansNothingReportedAndZeroMotion)
{
    EXPECT_EQ(GetSensorMotionManager(), nullptr);
    EXPECT_FALSE(GyroscopeAvailable());
    // Puts in an old gravity value, so the zero read below must have been written by the sampling
    // call without a manager.
    GetMotionInput().SetGyroGravity(3.0f, 3.0f, 3.0f);
    SampleAccelerometer();
    SampleGyroscope();
    EXPECT_EQ(GetMotionInput().GetGravity().x, 0.0f);
    EXPECT_EQ(GetMotionInput().GetAttitude().w, 1.0f);
    EXPECT_EQ(SensorFlagAlwaysOff(), 0);
}
} // namespace

// The whole road on the engine: a sample through the motion manager and the glue, remapped for the
// orientation, is what Input.acceleration answers while the platform runtime's route is installed.
namespace
{
class SensorsOnTheEngineTest : public enginetests::EngineTest
{
protected:
    // The route and the sensors are taken down before the base class, so this cleanup still runs
    // with the engine up.
    void TearDown() override
    {
        UninstallMotionDeviceRoute();
        StopMotionSensors();
        SetSensorOrientationOverride(0);
        SetAccelerometerFrequencyOverride(-1);
        ResetMotionSource();
        enginetests::EngineTest::TearDown();
    }
};

TEST_F(SensorsOnTheEngineTest, ASampleReachesInputAccelerationRemapped)
{
    SetMotionSource(MotionSourceKind::kScripted);
    SetAccelerometerFrequencyOverride(60);
    ASSERT_TRUE(StartMotionSensors());
    InstallMotionDeviceRoute();
    ASSERT_TRUE(IsMotionDeviceRouteInstalled());
    // The orientation has to be set before the sample is taken, as the remap happens while
    // sampling and not when the input is read.
    SetSensorOrientationOverride(4);
    ASSERT_TRUE(PushScriptedAcceleration({{0.25, -0.5, -1.0}, 3.0}));
    SampleAccelerometer();
    const RazezAraruz::Vector3 a = RazezAraruz::Input::get_acceleration();
    EXPECT_FLOAT_EQ(a.x, -0.5f);
    EXPECT_FLOAT_EQ(a.y, -0.25f);
    EXPECT_FLOAT_EQ(a.z, -1.0f);
}
} // namespace
