/*
 * Drives a local MotionInput with made-up timestamps and frame numbers, so no sensor or touch
 * table takes part. Samples go in through AddAccelerationEvent and come back through the count,
 * the indexed getter and the current acceleration. Together they show the limit within a frame,
 * the restart on a new frame and the sample time that outlives a clear.
 */
#include "PlatformDependent/iPhonePlayer/TouchInput/MotionInput.h"

#include <gtest/gtest.h>

TEST(MotionInput, AFramesSamplesAreKeptUpTo120AndANewFrameStartsAgain)
{
    MotionInput motion;
    // All 130 samples carry frame 1, half a second apart, so the last one has x = 129 and time
    // 10.0 + 129 * 0.5 = 74.5.
    for (int i = 0; i < 130; ++i)
        motion.AddAccelerationEvent(float(i), 0.0f, -1.0f, 10.0 + i * 0.5, 1);
    EXPECT_EQ(motion.GetAccelerationEventCount(), kMaxAccelerationEvents);
    float x, y, z;
    motion.GetAcceleration(x, y, z);
    EXPECT_EQ(x, 129.0f) << "samples past the limit still move the current acceleration";
    AccelerationEvent event{};
    ASSERT_TRUE(motion.GetAccelerationEvent(0, event));
    EXPECT_EQ(event.deltaTime, 0.0f) << "the first sample has no previous one";
    ASSERT_TRUE(motion.GetAccelerationEvent(1, event));
    EXPECT_FLOAT_EQ(event.deltaTime, 0.5f);
    EXPECT_FALSE(motion.GetAccelerationEvent(kMaxAccelerationEvents, event));

    // The delta is 100.0 - 74.5 = 25.5: sample 130 was not stored as an event, yet its time must
    // still have been remembered.
    motion.AddAccelerationEvent(1.0f, 2.0f, 3.0f, 100.0, 2);
    EXPECT_EQ(motion.GetAccelerationEventCount(), 1u) << "a new frame drops the old samples";
    ASSERT_TRUE(motion.GetAccelerationEvent(0, event));
    EXPECT_FLOAT_EQ(event.deltaTime, float(100.0 - (10.0 + 129 * 0.5))) << "measured from the last sample";
}

TEST(MotionInput, ClearingDropsSamplesAndAccelerationButKeepsTheLastTime)
{
    MotionInput motion;
    motion.AddAccelerationEvent(1.0f, 1.0f, 1.0f, 5.0, 1);
    motion.ClearAccelerationEvents();
    float x = 9, y = 9, z = 9;
    motion.GetAcceleration(x, y, z);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(z, 0.0f);
    EXPECT_EQ(motion.GetAccelerationEventCount(), 0u);
    // The same frame number as before the clear; 5.25 - 5.0 = 0.25.
    motion.AddAccelerationEvent(1.0f, 1.0f, 1.0f, 5.25, 1);
    AccelerationEvent event{};
    ASSERT_TRUE(motion.GetAccelerationEvent(0, event));
    EXPECT_FLOAT_EQ(event.deltaTime, 0.25f);
}

TEST(MotionInput, MotionValuesAreStoredAsGiven)
{
    MotionInput motion;
    EXPECT_EQ(motion.GetAttitude().w, 1.0f) << "the identity attitude at start";
    motion.SetGyroRotationRate(1, 2, 3);
    motion.SetGyroRotationRateUnbiased(4, 5, 6);
    motion.SetGyroUserAcceleration(7, 8, 9);
    motion.SetGyroGravity(0, -1, 0);
    motion.SetGyroAttitude(0.5f, 0.5f, 0.5f, 0.5f);
    EXPECT_EQ(motion.GetRotationRate().z, 3.0f);
    EXPECT_EQ(motion.GetRotationRateUnbiased().x, 4.0f);
    EXPECT_EQ(motion.GetUserAcceleration().y, 8.0f);
    EXPECT_EQ(motion.GetGravity().y, -1.0f);
    EXPECT_EQ(motion.GetAttitude().x, 0.5f);
}
