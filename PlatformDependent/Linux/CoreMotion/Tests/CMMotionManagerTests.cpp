/*
 * Checks the manager's polling rules with scripted samples in place of a device: which sensors are
 * available, when a started sensor answers, and which samples are refused. Tests that need data
 * pick the scripted source first, then create a manager, push samples and poll.
 */
#include <gtest/gtest.h>

#include <limits>

#include "PlatformDependent/Linux/CoreMotion/CMMotionManager.h"
#include "Tests/LogCapture.h"

namespace
{
class MotionManagerTest : public ::testing::Test
{
protected:
    // Every test starts from the default source, with the one warning not yet given.
    void SetUp() override { ResetMotionSource(); }
    // The source is shared by the whole process, so without this reset a scripted source would
    // reach whatever runs next.
    void TearDown() override { ResetMotionSource(); }
};

TEST_F(MotionManagerTest, AbsentHasNoSensorsAndStartsNothing)
{
    CMMotionManager manager;
    EXPECT_FALSE(manager.isAccelerometerAvailable());
    EXPECT_FALSE(manager.isGyroAvailable());
    EXPECT_FALSE(manager.isDeviceMotionAvailable());
    // Start returns nothing, so the active flag is what shows that it was refused.
    manager.startAccelerometerUpdates();
    EXPECT_FALSE(manager.isAccelerometerActive());
    CMAccelerometerData data;
    EXPECT_FALSE(manager.accelerometerData(data));
}

TEST_F(MotionManagerTest, ScriptedSamplesAreSeenOnlyWhileTheirUpdatesRun)
{
    SetMotionSource(MotionSourceKind::kScripted);
    CMMotionManager manager;
    ASSERT_TRUE(manager.isAccelerometerAvailable());
    ASSERT_TRUE(PushScriptedAcceleration({{0.25, -0.5, -1.0}, 3.5}));
    CMAccelerometerData data;
    EXPECT_FALSE(manager.accelerometerData(data)) << "not started";
    // The sample pushed before the start is readable right after it; no new push is needed.
    manager.startAccelerometerUpdates();
    ASSERT_TRUE(manager.accelerometerData(data));
    EXPECT_DOUBLE_EQ(data.acceleration.y, -0.5);
    EXPECT_DOUBLE_EQ(data.timestamp, 3.5);
    manager.stopAccelerometerUpdates();
    EXPECT_FALSE(manager.accelerometerData(data));

    CMGyroData gyro;
    // Running updates alone give no data: the poll fails until a gyro sample is pushed, although
    // an acceleration was pushed earlier.
    manager.startGyroUpdates();
    EXPECT_FALSE(manager.gyroData(gyro)) << "no sample pushed yet";
    ASSERT_TRUE(PushScriptedGyro({{1.0, 2.0, 3.0}, 4.0}));
    ASSERT_TRUE(manager.gyroData(gyro));
    EXPECT_DOUBLE_EQ(gyro.rotationRate.z, 3.0);
}

TEST_F(MotionManagerTest, AMissingScriptedSensorIsNotAvailable)
{
    SetMotionSource(MotionSourceKind::kScripted);
    SetScriptedSensorsAvailable(true, false, false);
    CMMotionManager manager;
    EXPECT_TRUE(manager.isAccelerometerAvailable());
    EXPECT_FALSE(manager.isGyroAvailable());
    manager.startGyroUpdates();
    EXPECT_FALSE(manager.isGyroActive());
}

TEST_F(MotionManagerTest, SamplesThatAreNotFiniteAreDroppedWithOneWarning)
{
    SetMotionSource(MotionSourceKind::kScripted);
    CMMotionManager manager;
    manager.startAccelerometerUpdates();
    ASSERT_TRUE(PushScriptedAcceleration({{0.0, 0.0, -1.0}, 1.0}));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    LogCapture log;
    EXPECT_FALSE(PushScriptedAcceleration({{nan, 0.0, 0.0}, 2.0}));
    CMDeviceMotion motion;
    // The other fields keep their finite defaults, so this value alone causes the refusal.
    motion.gravity.z = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(PushScriptedDeviceMotion(motion));
    // The NaN acceleration and the infinite gravity are refused by two different push functions,
    // yet they share the one warning.
    EXPECT_EQ(log.Count("not a finite number"), 1u);
    CMAccelerometerData data;
    ASSERT_TRUE(manager.accelerometerData(data));
    EXPECT_DOUBLE_EQ(data.acceleration.z, -1.0) << "the last good sample stays";
}
} // namespace
