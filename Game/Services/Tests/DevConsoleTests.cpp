// The developer console: names stored lower-case and compared ignoring case, the duplicate-name
// refusal that carries both commands, unregistering only the command that holds the name, and running
// a command line with the arguments converted to the handler's parameter types.

#include <gtest/gtest.h>

#include <string>

#include "Game/Services/Tests/ServicesTestSupport.h"

namespace servicestests
{
namespace
{
// Adds nothing to ServicesTest; it only gives these tests a suite name of their own.
class DevConsoleTest : public ServicesTest
{
};

TEST_F(DevConsoleTest, NamesAreStoredLowerCaseAndFoundIgnoringCase)
{
    Game::DevConsole* console = Game::DevConsole::New();
    ProbeCommand* probe = ProbeCommand::New(console, "ProbeIt");
    // The name is lowered when the command is made, before it is registered anywhere.
    EXPECT_EQ(Utf8(probe->get_Name()), "probeit");
    EXPECT_EQ(probe->get_Console(), console);
    console->RegisterCommand(probe);
    EXPECT_EQ(console->Find(Str("PROBEIT")), probe);
    EXPECT_EQ(console->Find(Str("probeit")), probe);
    // "probe" is only the beginning of "probeit": a lookup needs the whole name.
    EXPECT_EQ(console->Find(Str("probe")), nullptr);
    // Looking up null finds nothing and raises nothing, whereas Construct below refuses a null
    // with an exception.
    EXPECT_EQ(console->Find(nullptr), nullptr);
    EXPECT_EQ(enginetests::ExceptionClassName(enginetests::CatchManaged(
                  [&] { probe->Construct(console, nullptr, Str("no name"), false); })),
              "System.ArgumentNullException");
}

TEST_F(DevConsoleTest, ARegisteredNameIsRefusedWithBothCommands)
{
    Game::DevConsole* console = Game::DevConsole::New();
    ProbeCommand* first = ProbeCommand::New(console, "same");
    // Differs from the first only in case, so both are stored as "same" and collide.
    ProbeCommand* second = ProbeCommand::New(console, "SAME");
    console->RegisterCommand(first);
    scripting::Exception* error = enginetests::CatchManaged([&] { console->RegisterCommand(second); });
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(Game::IsA<Game::DuplicateCommandException>(error)) << enginetests::ExceptionClassName(error);
    // Being an InvalidOperationException as well, the refusal also reaches handlers that know only
    // the general class.
    EXPECT_TRUE(Game::IsA<scripting::InvalidOperationException>(error));
    // The message quotes the stored lower-case name, although the refused command was made as
    // "SAME".
    EXPECT_NE(enginetests::ExceptionMessage(error).find("'same'"), std::string::npos);
    auto* duplicate = static_cast<Game::DuplicateCommandException*>(error);
    EXPECT_EQ(duplicate->m_Existing, first);
    EXPECT_EQ(duplicate->m_Command, second);
    EXPECT_EQ(console->get_CommandCount(), 1) << "nothing registered";
    // The refusal changes nothing: the name still leads to the command that had it first.
    EXPECT_EQ(console->Find(Str("same")), first);

    EXPECT_EQ(enginetests::ExceptionClassName(
                  enginetests::CatchManaged([&] { console->RegisterCommand(nullptr); })),
              "System.ArgumentNullException");
}

TEST_F(DevConsoleTest, UnregisterRemovesOnlyTheCommandThatHoldsTheName)
{
    Game::DevConsole* console = Game::DevConsole::New();
    ProbeCommand* old = ProbeCommand::New(console, "ball");
    // Both commands carry the same name, so only their identity tells them apart.
    ProbeCommand* replacement = ProbeCommand::New(console, "ball");
    console->RegisterCommand(old);
    EXPECT_TRUE(console->UnregisterCommand(old));
    EXPECT_FALSE(console->UnregisterCommand(old)) << "not registered any more";
    console->RegisterCommand(replacement);
    // The old command's owner goes late (a deferred destruction) and unregisters again.
    EXPECT_FALSE(console->UnregisterCommand(old));
    // Unregistering compares the command itself, not just its name. By name alone, the late call
    // for the old command would have removed its replacement.
    EXPECT_EQ(console->Find(Str("ball")), replacement);
    // Null gives false here, while RegisterCommand raises an exception for it.
    EXPECT_FALSE(console->UnregisterCommand(nullptr));
    EXPECT_TRUE(console->UnregisterCommand(replacement));
    EXPECT_EQ(console->get_CommandCount(), 0);
}

TEST_F(DevConsoleTest, ArgumentsAreConvertedToTheHandlersParameterTypes)
{
    Game::DevConsole* console = Game::DevConsole::New();
    ProbeCommand* probe = ProbeCommand::New(console, "probe");
    console->RegisterCommand(probe);
    // Spaces at the ends and the double space before TRUE must not yield empty arguments. The four
    // words become the text "hello", the float 2.5, the flag true and the count -7.
    Game::CommandResult* result = console->Execute(Str("  Probe hello 2.5  TRUE -7 "));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->get_Status(), Game::CommandResult::kSuccess) << Utf8(result->get_Message());
    EXPECT_EQ(Utf8(result->get_Message()), "probed");
    EXPECT_EQ(Utf8(probe->m_Text), "hello");
    EXPECT_FLOAT_EQ(probe->m_Number, 2.5f);
    EXPECT_TRUE(probe->m_Flag);
    EXPECT_EQ(probe->m_Count, -7);

    // Here "1" is read as a float and "0" as false, so a flag may be given as a digit as well as a
    // word.
    result = console->Execute(Str("probe x 1 0 3"));
    EXPECT_EQ(result->get_Status(), Game::CommandResult::kSuccess);
    EXPECT_FALSE(probe->m_Flag);
    EXPECT_EQ(probe->m_Runs, 2);
}

TEST_F(DevConsoleTest, BadLinesGiveErrorResults)
{
    Game::DevConsole* console = Game::DevConsole::New();
    ProbeCommand* probe = ProbeCommand::New(console, "probe");
    console->RegisterCommand(probe);
    struct Case
    {
        const char* line;
        const char* says;
    };
    // Each row pairs a line with a piece of the message it must give. Positions count from 1 and
    // the first bad argument is the one named: in "probe a b c d" that is 'b', though 'c' and 'd'
    // would not convert either. "2.5" is refused as an Int32 instead of being cut to 2, and
    // 99999999999 is above the largest Int32, 2147483647, so it is refused rather than wrapped.
    const Case cases[] = {
        {"", "No command"},
        {"   ", "No command"},
        {nullptr, "No command"},
        {"nothing 1 2", "Unknown command 'nothing'"},
        {"probe a b c d", "argument 2 ('b') is not a Single"},
        {"probe a 1 maybe 2", "argument 3 ('maybe') is not a Boolean"},
        {"probe a 1 true 2.5", "argument 4 ('2.5') is not a Int32"},
        {"probe a 1 true 99999999999", "argument 4"},
        {"probe a 1", "does not take 2 arguments"},
        {"probe", "does not take 0 arguments"},
        {"probe fail", "probe failed: probe broke"},
        {"probe fine", "gave no result"},
    };
    for (const Case& c : cases)
    {
        // Names the failing row in the test's output; the null line needs a text of its own to be
        // printed.
        SCOPED_TRACE(c.line != nullptr ? c.line : "(null)");
        Game::CommandResult* result = nullptr;
        // Execute reports failure through its result. Even the handler that raises "probe broke"
        // must not let an exception out to the caller.
        EXPECT_EQ(enginetests::CatchManaged([&] { result = console->Execute(Str(c.line)); }), nullptr);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->get_Status(), Game::CommandResult::kError);
        const std::string message = Utf8(result->get_Message());
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
    }
    // The arguments are converted before the handler is called, so a line with a bad argument
    // leaves this counter alone.
    EXPECT_EQ(probe->m_Runs, 2) << "only the two one-argument runs reached a handler";
}

TEST_F(DevConsoleTest, TheBoardCommandRefusesWithoutABall)
{
    Game::DevConsole* console = Game::DevConsole::New();
    // The null second argument leaves the command without a ball to act on.
    Game::BoardCommand* command = Game::BoardCommand::New(console, nullptr);
    EXPECT_EQ(Utf8(command->get_Name()), "ball");
    console->RegisterCommand(command);
    // The line itself is well formed, so the error comes from the command and not from parsing.
    Game::CommandResult* result = console->Execute(Str("ball 1 1"));
    EXPECT_EQ(result->get_Status(), Game::CommandResult::kError);
    EXPECT_EQ(Utf8(result->get_Message()), "There is no ball.");
}
} // namespace
} // namespace servicestests
