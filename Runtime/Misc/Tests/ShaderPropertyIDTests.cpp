/*
 * Checks how a managed string becomes a shader property ID, with a new name registry for each
 * test: equal text gives an equal ID, and refused text gives -1 and leaves the registry unchanged.
 */
#include "Runtime/Misc/ShaderPropertyID.h"

#include <gtest/gtest.h>

#include "Runtime/Shaders/FastPropertyName.h"
#include "ScriptingRuntime/ManagedString.h"
#include "Tests/LogCapture.h"

namespace
{
class ShaderPropertyIDTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(CreatePropertyNameRegistry()); }
    void TearDown() override { DestroyPropertyNameRegistry(); }
};
} // namespace

TEST_F(ShaderPropertyIDTest, NullNameIsMinusOneAndRegistersNothing)
{
    const size_t before = GetPropertyNameCount();
    EXPECT_EQ(PropertyIDFromManagedName(nullptr), -1);
    EXPECT_EQ(GetPropertyNameCount(), before);
}

TEST_F(ShaderPropertyIDTest, SameTextGivesSameIDAsTheRegistry)
{
    const int32_t first = PropertyIDFromManagedName(scripting::StringNew("_MainTex"));
    const int32_t second = PropertyIDFromManagedName(scripting::StringNew("_MainTex"));
    // IDs of ordinary names start at 1, which keeps them apart from the refusal value -1.
    EXPECT_GE(first, 1);
    EXPECT_EQ(first, second);
    EXPECT_EQ(FastPropertyNameFromString("_MainTex"), first);

    const int32_t other = PropertyIDFromManagedName(scripting::StringNew("_Color"));
    EXPECT_NE(other, first);
    EXPECT_STREQ(FastPropertyNameGetName(FastPropertyName{other}), "_Color");

    // Non-ASCII names register their UTF-8 text.
    const int32_t accented = PropertyIDFromManagedName(scripting::StringNew("_T\xC3\xA9nte"));
    // The accented letter is the two bytes C3 A9 in UTF-8. The escape ends before "n" because that
    // is not a hexadecimal digit.
    EXPECT_STREQ(FastPropertyNameGetName(FastPropertyName{accented}), "_T\xC3\xA9nte");
    EXPECT_EQ(PropertyIDFromManagedName(scripting::StringNew("")), 0);
}

TEST_F(ShaderPropertyIDTest, UnconvertibleTextIsRefused)
{
    const size_t before = GetPropertyNameCount();
    // 0xDC00 is the second half of a surrogate pair; without a first half before it, it has no
    // UTF-8 form.
    const char16_t unpaired[] = {u'_', 0xDC00};
    LogCapture capture;
    EXPECT_EQ(PropertyIDFromManagedName(scripting::StringNewUtf16(unpaired, 2)), -1);
    EXPECT_EQ(GetPropertyNameCount(), before);
    EXPECT_GE(capture.entries().size(), 1u);
}
