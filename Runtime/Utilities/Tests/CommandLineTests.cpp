/*
 * Checks how a stored argv is answered by the option queries, the run-mode flags and the two
 * stack-trace options. The command line and the log settings outlive a single test, so the fixture
 * saves the settings and sets a baseline before each test, then empties the command line and
 * restores the settings afterwards. Tests pass their arguments to Store, which puts a program path
 * in front and calls StoreCommandLine; the assertions read the result back through free functions.
 * The last test needs no stored line, since it classifies single arguments by their text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Utilities/CommandLine.h"

namespace
{
// Stores an argv for the test and restores the log's stack-trace settings
// afterwards.
class CommandLineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The current types must be read before the baseline is set, or the saved values would be
        // the baseline itself.
        for (int type = 0; type < kLogTypeTableSize; ++type)
            m_Saved[type] = GetStackTraceLogType(static_cast<LogType>(type));
        // A known baseline that differs from every value the options set.
        SetDefaultStackTraceLogTypeForAll(kStackTraceLogScriptOnly);
    }
    void TearDown() override
    {
        // Empties the stored line so that options of one test are not found by the next.
        StoreCommandLine(0, nullptr);
        for (int type = 0; type < kLogTypeTableSize; ++type)
        {
            // An override wins over the default, so restoring the default alone would leave a type
            // forced to full by -forceFullStacktrace.
            SetStackTraceLogTypeOverride(static_cast<LogType>(type), kStackTraceLogNoOverride);
            SetDefaultStackTraceLogType(static_cast<LogType>(type), m_Saved[type]);
        }
    }
    // The array is kept in the fixture, so the pointers handed to StoreCommandLine stay valid
    // until the test ends.
    void Store(std::vector<const char*> arguments)
    {
        m_Argv = std::move(arguments);
        m_Argv.insert(m_Argv.begin(), "/opt/player");
        StoreCommandLine(static_cast<int>(m_Argv.size()), m_Argv.data());
    }
    static std::vector<std::string> Values(const char* name)
    {
        std::vector<std::string> out;
        for (const core::string& value : GetCommandLineArgumentValues(name))
            out.emplace_back(value.c_str());
        return out;
    }

    std::vector<const char*> m_Argv;
    StackTraceLogType m_Saved[kLogTypeTableSize] = {};
};

using Strings = std::vector<std::string>;

TEST_F(CommandLineTest, OptionNamesMatchWithoutCaseButNotPartially)
{
    Store({"-BatchMode", "-x", "--double"});
    EXPECT_TRUE(HasCommandLineArgument("batchmode"));
    EXPECT_TRUE(HasCommandLineArgument("BATCHMODE"));
    EXPECT_TRUE(HasCommandLineArgument("X"));
    // Just one dash marks an option: "--double" is found under "-double" and not under "double".
    EXPECT_TRUE(HasCommandLineArgument("-double"));
    EXPECT_FALSE(HasCommandLineArgument("batch"));
    EXPECT_FALSE(HasCommandLineArgument("batchmodes"));
    EXPECT_FALSE(HasCommandLineArgument("double"));
    EXPECT_FALSE(HasCommandLineArgument("player")); // argument 0 is no option
    EXPECT_TRUE(IsBatchMode());
    EXPECT_FALSE(IsInteractiveRun());
}

TEST_F(CommandLineTest, ValuesFollowTheFirstOccurrenceUntilTheNextNonValue)
{
    // "-5" and a lone "-" count as values, so x collects three of them until "-y" ends its list.
    // "-X" is the same option again, and its "second" is not added.
    Store({"-x", "-5", "abc", "-", "-y", "1", "-X", "second"});
    EXPECT_EQ(Values("x"), (Strings{"-5", "abc", "-"}));
    EXPECT_EQ(GetFirstCommandLineArgumentValue("x"), "-5");
    EXPECT_EQ(Values("y"), (Strings{"1"}));
    EXPECT_TRUE(Values("missing").empty());
    // A missing option and an option without values both give an empty text;
    // HasCommandLineArgument tells them apart.
    EXPECT_EQ(GetFirstCommandLineArgumentValue("missing"), "");
}

TEST_F(CommandLineTest, EmptyArgumentEndsTheValuesAndTrailingOptionIsJustPresent)
{
    // The empty argument closes the list of a after "v", so "w" belongs to no option.
    Store({"-a", "v", "", "w", "-last"});
    EXPECT_EQ(Values("a"), (Strings{"v"}));
    EXPECT_TRUE(HasCommandLineArgument("last"));
    EXPECT_TRUE(Values("last").empty());
    EXPECT_EQ(GetFirstCommandLineArgumentValue("last"), "");
    EXPECT_TRUE(IsInteractiveRun());
}

TEST_F(CommandLineTest, RunModeFlags)
{
    struct Case
    {
        const char* argument;
        bool batch;
        bool tests;
        bool automated;
    };
    for (const Case& c : {Case{"-runTests", false, true, false}, Case{"-RUNEDITORTESTS", false, true, false},
                          Case{"-automated", false, false, true}, Case{"-batchmode", true, false, false},
                          Case{"-unknownOption", false, false, false}})
    {
        // Storing a new line replaces the flags of the previous one: "-automated" comes after two
        // test-run rows and still expects tests to be false.
        Store({c.argument});
        EXPECT_EQ(IsBatchMode(), c.batch) << c.argument;
        EXPECT_EQ(IsRunningTests(), c.tests) << c.argument;
        EXPECT_EQ(IsAutomated(), c.automated) << c.argument;
        EXPECT_EQ(IsInteractiveRun(), !c.batch && !c.tests && !c.automated) << c.argument;
    }
    // The last stored argument set no mode, so batch mode comes from the setter alone here.
    SetBatchMode(true);
    EXPECT_TRUE(IsBatchMode());
    EXPECT_FALSE(IsInteractiveRun());
}

TEST_F(CommandLineTest, StackTraceLogTypeValueIsCaseSensitive)
{
    struct Case
    {
        const char* value;
        StackTraceLogType expected;
    };
    for (const Case& c : {Case{"Full", kStackTraceLogFull}, Case{"None", kStackTraceLogNone},
                          Case{"full", kStackTraceLogScriptOnly}, Case{"Bogus", kStackTraceLogScriptOnly}})
    {
        // An unknown value leaves the setting as it was, so "full" and "Bogus" end at this
        // baseline and not at the "None" of the row before.
        SetDefaultStackTraceLogTypeForAll(kStackTraceLogScriptOnly);
        Store({"-stackTraceLogType", c.value});
        for (int type = 0; type < kLogTypeTableSize; ++type)
            EXPECT_EQ(GetStackTraceLogType(static_cast<LogType>(type)), c.expected) << c.value << " " << type;
    }
    // ScriptOnly is also the baseline of the loop, so its effect shows only when starting from
    // another type.
    SetDefaultStackTraceLogTypeForAll(kStackTraceLogNone);
    Store({"-stackTraceLogType", "ScriptOnly"});
    EXPECT_EQ(GetStackTraceLogType(kLogTypeLog), kStackTraceLogScriptOnly);
}

TEST_F(CommandLineTest, ForceFullStacktraceOverridesOnlyTheNamedTypes)
{
    SetDefaultStackTraceLogTypeForAll(kStackTraceLogNone);
    // "Log" comes after "-other" and is therefore a value of that option, which leaves its type at
    // None.
    Store({"-forceFullStacktrace", "Error", "Warning", "error", "-other", "Log"});
    EXPECT_EQ(GetStackTraceLogType(kLogTypeError), kStackTraceLogFull);
    EXPECT_EQ(GetStackTraceLogType(kLogTypeWarning), kStackTraceLogFull);
    EXPECT_EQ(GetStackTraceLogType(kLogTypeLog), kStackTraceLogNone);
    EXPECT_EQ(GetStackTraceLogType(kLogTypeAssert), kStackTraceLogNone);
    EXPECT_EQ(GetStackTraceLogType(kLogTypeException), kStackTraceLogNone);

    // An override survives a later default for all types.
    Store({"-forceFullStacktrace", "Debug", "-stackTraceLogType", "None"});
    EXPECT_EQ(GetStackTraceLogType(kLogTypePlainConsole), kStackTraceLogFull);
    EXPECT_EQ(GetStackTraceLogType(kLogTypeAssert), kStackTraceLogNone);
}

TEST_F(CommandLineTest, NullAndNegativeInputStoreNothing)
{
    const char* argv[] = {"/opt/player", nullptr, "-batchmode"};
    StoreCommandLine(3, argv);
    // A null entry is skipped, and the arguments behind it are still read.
    EXPECT_TRUE(HasCommandLineArgument("batchmode"));
    EXPECT_FALSE(HasCommandLineArgument(nullptr));
    // A negative count replaces the earlier line with an empty one instead of keeping it.
    StoreCommandLine(-1, argv);
    EXPECT_FALSE(HasCommandLineArgument("batchmode"));
    StoreCommandLine(3, nullptr);
    EXPECT_FALSE(HasCommandLineArgument("batchmode"));
}

TEST(CommandLineValue, Classification)
{
    EXPECT_TRUE(IsCommandLineValue("abc"));
    // A dash before a digit is a negative number and thus a value; in "--5" the second character
    // is another dash, which makes it an option.
    EXPECT_TRUE(IsCommandLineValue("-5"));
    EXPECT_TRUE(IsCommandLineValue("-"));
    EXPECT_FALSE(IsCommandLineValue("-a"));
    EXPECT_FALSE(IsCommandLineValue("--5"));
    EXPECT_FALSE(IsCommandLineValue(""));
    EXPECT_FALSE(IsCommandLineValue(nullptr));
}
} // namespace
