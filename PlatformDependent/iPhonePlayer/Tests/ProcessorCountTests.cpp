#include "PlatformDependent/iPhonePlayer/ProcessorCount.h"

#include <gtest/gtest.h>

#include <sched.h>

// The count is the processors this process may run on, not the machine's total.
TEST(ProcessorCount, CountsTheProcessorsOfTheAffinityMask)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    ASSERT_EQ(sched_getaffinity(0, sizeof(set), &set), 0);
    EXPECT_EQ(GetProcessorCount(), CPU_COUNT(&set));
    EXPECT_EQ(DurezAppLayerStub(), GetProcessorCount());
}
