// The TLS hook keeps the first table it is given and refuses null and a second, different table.

#include <gtest/gtest.h>

#include "ScriptingRuntime/TlsHook.h"

// The slot lives as long as the process and keeps its first table, so a run of this test after an
// earlier one in the same process (a repeated or shuffled run) finds that table already there.
TEST(TlsHook, KeepsTheFirstTableAndRefusesAnother)
{
    static const int first = 1;
    static const int second = 2;
    const void* before = scripting::GetTlsHook();
    EXPECT_TRUE(before == nullptr || before == &first);
    EXPECT_FALSE(scripting::InstallTlsHook(nullptr));
    EXPECT_EQ(scripting::GetTlsHook(), before);
    EXPECT_TRUE(scripting::InstallTlsHook(&first));
    EXPECT_TRUE(scripting::InstallTlsHook(&first)); // the same table again is no change
    EXPECT_FALSE(scripting::InstallTlsHook(&second));
    EXPECT_EQ(scripting::GetTlsHook(), &first);
}
