/*
 * Checks how boot configuration texts become bools and ints, first by the converters alone and
 * then by options that look up a key and position in a store. The converters take the default as
 * an argument, so the tables pick defaults that make a fallback visible. A failed conversion in an
 * option is also logged, with the key and the default used.
 */
#include <gtest/gtest.h>

#include <climits>

#include "Runtime/Utilities/BootConfig.h"
#include "Runtime/Utilities/BootValues.h"
#include "Tests/LogCapture.h"

namespace
{
TEST(BootValueToBool, WordsInAnyCaseAndDefaultOtherwise)
{
    struct Case
    {
        const char* text;
        bool whenDefaultFalse;
        bool whenDefaultTrue;
    };
    // Equal columns mean that the text was recognized and the default ignored; false followed by
    // true means that the default came back. Null reads as true under both defaults. The match
    // covers the whole text, so yes with a trailing space and 10 fall back.
    for (const Case& c :
         {Case{nullptr, true, true}, Case{"", true, true}, Case{"Yes", true, true}, Case{"ON", true, true},
          Case{"tRuE", true, true}, Case{"1", true, true}, Case{"OFF", false, false},
          Case{"No", false, false}, Case{"false", false, false}, Case{"0", false, false},
          Case{"maybe", false, true}, Case{"yes ", false, true}, Case{"10", false, true}})
    {
        const char* shown = c.text != nullptr ? c.text : "(null)";
        EXPECT_EQ(BootValueToBool(c.text, false), c.whenDefaultFalse) << shown;
        EXPECT_EQ(BootValueToBool(c.text, true), c.whenDefaultTrue) << shown;
    }
}

TEST(BootValueToInt, LeadingNumberOrDefault)
{
    struct Case
    {
        const char* text;
        int expected;
    };
    // No row holds the number -99, so that result marks a fallback. Values one outside the int
    // range, such as 2147483648, give the default and are not clamped to INT_MAX.
    for (const Case& c : {Case{"12abc", 12}, Case{"42", 42}, Case{"  -7", -7}, Case{"+3", 3},
                          Case{"2147483647", INT_MAX}, Case{"-2147483648", INT_MIN}, Case{"2147483648", -99},
                          Case{"-2147483649", -99}, Case{"99999999999999999999999", -99}, Case{"abc", -99},
                          Case{"", -99}, Case{"-", -99}, Case{nullptr, -99}})
    {
        EXPECT_EQ(BootValueToInt(c.text, -99), c.expected) << (c.text != nullptr ? c.text : "(null)");
    }
}

TEST(BootConfigOptions, ReadTheValueAtThePositionOrTheDefault)
{
    BootConfigData data;
    const char text[] = "loops=25\nflag=off\nbare\nlist=1\nlist=x\n";
    BootConfigParseText(data, text, sizeof(text) - 1);

    EXPECT_EQ(BootConfigIntOption(data, "loops", 10)(), 25);
    EXPECT_EQ(BootConfigIntOption(data, "absent", 10)(), 10);
    EXPECT_EQ(BootConfigIntOption(data, "bare", 10)(), 10);
    // Position 1 of list holds x, which is not a number; position 0 still converts, so one bad
    // value does not spoil the key.
    EXPECT_EQ(BootConfigIntOption(data, "list", 10).Get(1), 10);
    EXPECT_EQ(BootConfigIntOption(data, "list", 10).Get(0), 1);
    EXPECT_FALSE(BootConfigBoolOption(data, "flag", true)());
    EXPECT_TRUE(BootConfigBoolOption(data, "bare", false)()); // a key without value reads as true
    EXPECT_FALSE(BootConfigBoolOption(data, "absent", false)());
    BootConfigClear(data);
}

TEST(BootConfigOptions, AValueThatDoesNotConvertWarnsNamingTheKeyAndReadsAsTheDefault)
{
    BootConfigData data;
    const char text[] = "max-num-loops-no-job-before-going-idle=notanumber\nflag=perhaps\nloops=12\n";
    BootConfigParseText(data, text, sizeof(text) - 1);
    LogCapture capture;
    EXPECT_EQ(BootConfigIntOption(data, "max-num-loops-no-job-before-going-idle", 10)(), 10);
    EXPECT_TRUE(BootConfigBoolOption(data, "flag", true)());
    EXPECT_EQ(BootConfigIntOption(data, "loops", 10)(), 12);
    EXPECT_EQ(
        capture.Count("boot config: the value 'notanumber' of 'max-num-loops-no-job-before-going-idle' is "
                      "not a number; using the default (10)"),
        1u);
    EXPECT_EQ(
        capture.Count("boot config: the value 'perhaps' of 'flag' is not a yes/no value; using the default "
                      "(true)"),
        1u);
    EXPECT_EQ(capture.entries().size(), 2u) << "a value that converts logs nothing";
    BootConfigClear(data);
}
} // namespace
