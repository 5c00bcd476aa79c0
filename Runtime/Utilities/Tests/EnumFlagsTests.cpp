/*
 * Checks the bit operators and the flag tests that ENGINE_ENUM_FLAGS gives a scoped enum,
 * including its top bit, by changing one set step by step.
 */
#include "Runtime/Utilities/EnumFlags.h"

#include <cstdint>

#include <gtest/gtest.h>

namespace
{
enum class TestFlags : uint32_t
{
    kNone = 0,
    kA = 1u << 0,
    kB = 1u << 1,
    kHigh = 1u << 31,
};
ENGINE_ENUM_FLAGS(TestFlags)
} // namespace

TEST(EnumFlags, OperatorsKeepEveryBitAndTestsTellAllFromAny)
{
    TestFlags set = TestFlags::kA | TestFlags::kHigh;
    EXPECT_EQ(ToUnderlying(set), 0x80000001u);
    EXPECT_TRUE(HasFlag(set, TestFlags::kHigh));
    // HasFlag needs all the bits asked for, and kB is missing; HasAnyFlag is satisfied by kA
    // alone.
    EXPECT_FALSE(HasFlag(set, TestFlags::kA | TestFlags::kB));
    EXPECT_TRUE(HasAnyFlag(set, TestFlags::kA | TestFlags::kB));
    EXPECT_FALSE(HasAnyFlag(set, TestFlags::kB));
    set &= ~TestFlags::kA;
    EXPECT_EQ(set, TestFlags::kHigh);
    // Toggling clears kHigh, which was set, and sets kB, which was not.
    set ^= TestFlags::kHigh | TestFlags::kB;
    EXPECT_EQ(set, TestFlags::kB);
    set |= TestFlags::kA;
    EXPECT_EQ(ToUnderlying(set), 3u);
    static_assert(ToUnderlying(TestFlags::kA | TestFlags::kB) == 3u);
}
