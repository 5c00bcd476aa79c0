/*
 * Checks that a reset leaves a created semaphore with a count of 0, whatever the record's state
 * before.
 */
#include "PlatformDependent/iPhonePlayer/PlatformSemaphore.h"

#include <gtest/gtest.h>

#include "Tests/LogCapture.h"

TEST(PlatformSemaphore, ResetDropsThePendingSignals)
{
    PlatformSemaphore semaphore;
    SemaphoreCreate(&semaphore);
    SemaphoreSignal(&semaphore);
    // Two signals, so a reset that took back only one would let the wait below succeed.
    SemaphoreSignal(&semaphore);
    SemaphoreReset(&semaphore);
    EXPECT_FALSE(SemaphoreTryWait(&semaphore)) << "count 0 after the reset";
    SemaphoreSignal(&semaphore);
    EXPECT_TRUE(SemaphoreTryWait(&semaphore));
    EXPECT_FALSE(SemaphoreTryWait(&semaphore));
    SemaphoreDestroy(&semaphore);
}

TEST(PlatformSemaphore, ResetCreatesARecordThatWasNotCreated)
{
    PlatformSemaphore semaphore;
    LogCapture capture;
    SemaphoreReset(&semaphore);
    EXPECT_TRUE(semaphore.m_Created);
    // Checked before the null reset further down, which does log.
    EXPECT_EQ(capture.entries().size(), 0u);
    SemaphoreSignal(&semaphore);
    EXPECT_TRUE(SemaphoreTryWait(&semaphore));
    SemaphoreDestroy(&semaphore);
    SemaphoreReset(nullptr);
    EXPECT_TRUE(capture.Contains("without a semaphore record"));
}
