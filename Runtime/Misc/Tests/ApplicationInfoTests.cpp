/*
 * Checks that the application record is one shared, aligned object whose strings start empty and
 * whose install-mode numbers start at zero, and that its version string uses the string memory
 * label.
 */
#include "Runtime/Misc/ApplicationInfo.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{
TEST(ApplicationInfoRecord, StartsEmptyAndIsShared)
{
    ApplicationInfo* info = GetApplicationInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(GetApplicationInfo(), info);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(info) % kServiceRecordAlignment, 0u);
    EXPECT_TRUE(info->m_ApplicationIdentifier.empty());
    EXPECT_TRUE(info->m_Version.empty());
    EXPECT_TRUE(info->m_InstallMode.empty());
    EXPECT_EQ(info->m_InstallModeValue, 0);
    EXPECT_EQ(info->m_InstallModeFlags, 0);
    EXPECT_EQ(info->m_Version.get_memory_label(), kMemString);
}
} // namespace
