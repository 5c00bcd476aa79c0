// The TLS hook keeps the first table it is given and refuses null and a second, different table.

#include <gtest/gtest.h>

#include "ScriptingRuntime/TlsHook.h"

TEST(TlsHook, KeepsTheFirstTableAndRefusesAnother)
{
    static const int first = 1;
    static const int second = 2;
    EXPECT_EQ(scripting::GetTlsHook(), nullptr);
    EXPECT_FALSE(scripting::InstallTlsHook(nullptr));
    EXPECT_EQ(scripting::GetTlsHook(), nullptr);
    EXPECT_TRUE(scripting::InstallTlsHook(&first));
    EXPECT_TRUE(scripting::InstallTlsHook(&first)); // the same table again is no change
    EXPECT_FALSE(scripting::InstallTlsHook(&second));
    EXPECT_EQ(scripting::GetTlsHook(), &first);
}
