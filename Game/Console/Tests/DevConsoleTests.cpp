// The developer console: registration (names, duplicates, signatures read through the kit and the
// refused ones), binding and conversion tables, running lines (echo, unknown names, groups and
// modifiers, deferral while recording, commands that answer nothing or raise, the nesting limit),
// the built-in commands and the history with its stored form.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Game/Console/CommandHistory.h"
#include "Game/Console/CommandSignature.h"
#include "Game/Console/Tests/ConsoleTestSupport.h"
#include "Game/Console/ValueConverters.h"
#include "Game/TextData/Json.h"
#include "Tests/LogCapture.h"

namespace consoletests
{
namespace
{
using Lines = std::vector<std::string>;

TEST_F(ConsoleTest, NamesAreStoredLowerCaseAndFoundIgnoringCase)
{
    Game::DevConsole* console = Game::DevConsole::New();
    // The name is given in mixed case, so the lookups below show that both the stored name and the
    // searched one are brought to the same case.
    NamedCommand* command = NamedCommand::New(console, "MyCmd");
    EXPECT_EQ(Utf8(command->get_Name()), "mycmd");
    EXPECT_EQ(command->get_Console(), console);
    console->RegisterCommand(command);
    EXPECT_EQ(console->FindCommand(Str("MYCMD")), command);
    EXPECT_EQ(console->FindCommand(u"mycmd"), command);
    // A lookup needs the whole name; a beginning such as "my" finds nothing.
    EXPECT_EQ(console->FindCommand(Str("my")), nullptr);
    // The cast picks the overload for managed strings. A null name is answered with null and
    // raises nothing.
    EXPECT_EQ(console->FindCommand(static_cast<scripting::String*>(nullptr)), nullptr);
    // A null name is refused when the command is constructed, before any console gets to see it.
    EXPECT_EQ(enginetests::ExceptionClassName(enginetests::CatchManaged(
                  [&] { command->Construct(console, nullptr, Str("no name"), false); })),
              "System.ArgumentNullException");
}

TEST_F(ConsoleTest, AConsoleThatOnlyRunsLinesMakesNoModules)
{
    // Its modules are native memory that goes only when the collector finalizes the console; one
    // that never needs them (a test's, a level's) must not hold any.
    Game::DevConsole* console = Game::DevConsole::New();
    console->RegisterCommand(NamedCommand::New(console, "a"));
    EXPECT_EQ(Run(console, "a; a"), (Lines{"[Success] a", "[Success] a"}));
    // A disabled command still answers, with an error, so this checks that the error path makes no
    // modules either.
    console->FindCommand(u"a")->SetEnabled(false);
    console->Execute(u"a", true);
    EXPECT_EQ(console->m_Parts, 0);
    // The call matters only for its side effect: asking for the input line makes the modules, and
    // m_Parts is set from then on.
    console->InputLine();
    EXPECT_NE(console->m_Parts, 0) << "made on first use";
    EXPECT_NE(console->RegisteredSignature(console->FindCommand(u"a")), nullptr)
        << "commands registered before keep their signatures too";
    MemoryStorage storage;
    // With a storage the history has to be read when the console is made, so the modules cannot
    // wait for a first use.
    EXPECT_NE(Game::DevConsole::New(KeyedStrings(), &storage)->m_Parts, 0)
        << "a stored console loads at once";
}

TEST_F(ConsoleTest, ARegisteredNameIsRefusedWithBothCommands)
{
    Game::DevConsole* console = Game::DevConsole::New();
    NamedCommand* first = NamedCommand::New(console, "foo");
    NamedCommand* second = NamedCommand::New(console, "Foo");
    console->RegisterCommand(first);
    // CatchManaged hands back the raised exception as a general one and the static_cast checks
    // nothing, so the type is confirmed by the IsA checks that follow.
    auto* error = static_cast<Game::DuplicateCommandException*>(
        enginetests::CatchManaged([&] { console->RegisterCommand(second); }));
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(Game::IsA<Game::DuplicateCommandException>(error));
    EXPECT_TRUE(Game::IsA<Game::ConsoleException>(error));
    EXPECT_TRUE(Game::IsA<scripting::InvalidOperationException>(error));
    // The message has the stored lower-case name, although the second command was made as "Foo".
    EXPECT_NE(enginetests::ExceptionMessage(error).find("'foo'"), std::string::npos);
    EXPECT_EQ(error->m_Existing, first);
    EXPECT_EQ(error->m_Command, second);
    // The refused command must not replace the first one or be added beside it.
    EXPECT_EQ(console->get_CommandCount(), 1);
}

TEST_F(ConsoleTest, UnregisterRemovesOnlyTheCommandThatHoldsTheName)
{
    Game::DevConsole* console = Game::DevConsole::New();
    NamedCommand* old = NamedCommand::New(console, "a");
    console->RegisterCommand(old);
    EXPECT_TRUE(console->UnregisterCommand(old));
    NamedCommand* replacement = NamedCommand::New(console, "a");
    console->RegisterCommand(replacement);
    // Unregistering compares the command and not only its name. Otherwise the outdated command
    // would remove its replacement.
    EXPECT_FALSE(console->UnregisterCommand(old)) << "the old command no longer holds the name";
    EXPECT_EQ(console->FindCommand(Str("a")), replacement);
    EXPECT_FALSE(console->UnregisterCommandByName(Str("none")));
    // Removal by name ignores case just as the lookup does.
    EXPECT_TRUE(console->UnregisterCommandByName(Str("A")));
    EXPECT_EQ(console->get_CommandCount(), 0);
}

TEST_F(ConsoleTest, SignaturesComeFromTheDeclaredParameters)
{
    Game::DevConsole* console = NewConsole();
    Game::ConsoleCommand* pair = console->FindCommand(u"pair");
    ASSERT_NE(pair, nullptr);
    const std::optional<Game::CommandSignature> signature = pair->Signature();
    ASSERT_TRUE(signature.has_value());
    ASSERT_EQ(signature->ParameterCount(), 2);
    // Only a is required: b has the default 2, which the usage shows as "b=2".
    EXPECT_EQ(signature->RequiredCount(), 1);
    EXPECT_EQ(signature->GetParameter(0).name, u"a");
    EXPECT_EQ(signature->GetParameter(1).name, u"b");
    EXPECT_FALSE(signature->GetParameter(0).hasDefault);
    EXPECT_TRUE(signature->GetParameter(1).hasDefault);
    EXPECT_EQ(Game::ToUtf8(pair->Usage()), "pair a b=2");
    // A default declared as null counts as required.
    EXPECT_EQ(console->FindCommand(u"text")->Signature()->RequiredCount(), 1);
    // An enum default is written by its name, so the last parameter reads "status=Info" and not as
    // a number.
    EXPECT_EQ(Game::ToUtf8(console->FindCommand(u"kinds")->Usage()),
              "kinds flag number wide small big status=Info");
}

TEST_F(ConsoleTest, CopiedParametersAreANewListTheSignatureDoesNotShare)
{
    Game::DevConsole* console = NewConsole();
    Game::ConsoleCommand* pair = console->FindCommand(u"pair");
    ASSERT_NE(pair, nullptr);
    const std::optional<Game::CommandSignature> signature = pair->Signature();
    ASSERT_TRUE(signature.has_value());
    std::vector<Game::CommandParameter> copy = signature->CopyParameters();
    // Stops the test before the loop and the later changes index elements that are not there.
    ASSERT_EQ(copy.size(), 2u);
    for (std::int32_t i = 0; i < signature->ParameterCount(); ++i)
    {
        const Game::CommandParameter& original = signature->GetParameter(i);
        const Game::CommandParameter& copied = copy[std::size_t(i)];
        // Equal contents would also be found in a shared list; the differing addresses show that
        // the elements themselves are separate.
        EXPECT_NE(&copied, &original) << i;
        EXPECT_EQ(copied.name, original.name) << i;
        EXPECT_EQ(copied.type, original.type) << i;
        EXPECT_EQ(copied.method, original.method) << i;
        EXPECT_EQ(copied.position, original.position) << i;
        EXPECT_EQ(copied.hasDefault, original.hasDefault) << i;
        EXPECT_EQ(copied.Usage(), original.Usage()) << i;
    }
    // Changing the copy (an element, the order, the length) leaves the signature and a later copy as
    // they were.
    copy[0].name = u"changed";
    copy[1].hasDefault = false;
    std::swap(copy[0], copy[1]);
    copy.push_back(copy[0]);
    ASSERT_EQ(signature->ParameterCount(), 2);
    EXPECT_EQ(signature->GetParameter(0).name, u"a");
    EXPECT_TRUE(signature->GetParameter(1).hasDefault);
    EXPECT_EQ(signature->RequiredCount(), 1);
    // A copy taken after the changes must come from the untouched signature, with a before b and
    // b's default in place.
    const std::vector<Game::CommandParameter> again = signature->CopyParameters();
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[0].name, u"a");
    EXPECT_EQ(again[1].name, u"b");
    EXPECT_TRUE(again[1].hasDefault);
    // Emptying the copy destroys its elements. The usage is read once more to show that the
    // command relied on none of them.
    copy.clear();
    EXPECT_EQ(Game::ToUtf8(pair->Usage()), "pair a b=2");
}

TEST_F(ConsoleTest, CommandsWithoutAProperRunAreRefused)
{
    Game::DevConsole* console = Game::DevConsole::New();
    // A command without a Run method fails at registration, so the mistake shows up before any
    // line tries to run it.
    EXPECT_EQ(enginetests::ExceptionClassName(
                  enginetests::CatchManaged([&] { console->RegisterCommand(NoRunCommand::New(console)); })),
              "System.ArgumentNullException");
    // The exception has the entry as class and method and the type that was found, so the author
    // of a command can locate the method from it.
    auto* wrong = static_cast<Game::EntryReturnTypeException*>(
        enginetests::CatchManaged([&] { console->RegisterCommand(WrongReturnCommand::New(console)); }));
    ASSERT_TRUE(Game::IsA<Game::EntryReturnTypeException>(wrong));
    EXPECT_EQ(Utf8(wrong->m_Entry), "WrongReturnCommand.Run");
    EXPECT_EQ(Utf8(wrong->m_ReturnType), "Int32");
    // The required b comes after the optional a. Leaving out a by position would then be
    // impossible, so the order is refused and both names are reported.
    auto* order = static_cast<Game::ParameterOrderException*>(
        enginetests::CatchManaged([&] { console->RegisterCommand(OrderCommand::New(console)); }));
    ASSERT_TRUE(Game::IsA<Game::ParameterOrderException>(order));
    EXPECT_EQ(Utf8(order->m_Optional), "a");
    EXPECT_EQ(Utf8(order->m_Required), "b");
    // All three failures come before the command is stored; a half-registered name would block a
    // later correct command.
    EXPECT_EQ(console->get_CommandCount(), 0) << "nothing was registered";
}

TEST_F(ConsoleTest, ArgumentsBindByNameAndPosition)
{
    Game::DevConsole* console = NewConsole();
    // Named arguments go to their parameter and the others fill the free places in order: "pair
    // b=7 5" gives 5,7. Two spaces hold an empty argument, so "pair  9" gives 0,9, while a
    // trailing space adds none. A negative number is quoted, because a bare "-" starts a modifier.
    struct Case
    {
        const char* line;
        // A result is the status, the key of the message and its two fields. "[Error]
        // TooManyArguments 3|2" means three given where two are taken, and "{1}" is a field the
        // message was given no value for.
        Lines results;
    } cases[] = {
        {"pair 5", {"[Success] 5,2"}},
        {"pair b=7 5", {"[Success] 5,7"}},
        {"pair A=5", {"[Success] 5,2"}},
        {"pair  9", {"[Success] 0,9"}},
        {"pair 5 ", {"[Success] 5,2"}},
        {"pair 1 2 3", {"[Error] TooManyArguments 3|2"}},
        {"pair 1 a=2", {"[Error] TooManyArguments 2|2"}},
        {"pair", {"[Error] MissingArguments 1|1"}},
        {"pair c=1", {"[Error] UnknownParameter c|{1}"}},
        {"pair x", {"[Error] ConversionFailed x|Int32"}},
        {"pair 2147483648", {"[Error] ConversionFailed 2147483648|Int32"}},
        {"pair \"-2147483648\"", {"[Success] -2147483648,2"}},
        {"signed 1", {"[Error] NoConverter 1|SByte"}},
        {"text hi", {"[Success] 'hi'"}},
        {"text", {"[Error] MissingArguments 1|1"}},
    };
    // One console serves all cases, so an error that left something behind would also show in the
    // cases after it.
    for (const auto& c : cases)
        EXPECT_EQ(Run(console, c.line), c.results) << c.line;
}

TEST_F(ConsoleTest, ValuesConvertToTheirParameterTypes)
{
    Game::DevConsole* console = NewConsole();
    // Each line fills flag, number, wide, small, big and status. Booleans accept on and off but
    // not yes. A Byte takes 255 and refuses 256 and -1. Enum names ignore case, but the number 1
    // is refused. The decimal sign is a point, so "1,5" fails.
    struct Case
    {
        // The unquoted -5 in one line never reaches the conversion: it is parsed as a modifier
        // named 5, which the command does not accept.
        const char* line;
        Lines results;
    } cases[] = {
        {"kinds true 1.5 0.25 255 \"-9000000000\"", {"[Success] true 1.5 0.25 255 -9000000000 Info"}},
        {"kinds on \"-2\" 1e3 0 0 warning", {"[Success] true -2 1000 0 0 Warning"}},
        {"kinds FALSE 0 0 0 0 ERROR", {"[Success] false 0 0 0 0 Error"}},
        {"kinds off 0 0 0 0 Success", {"[Success] false 0 0 0 0 Success"}},
        {"kinds yes 0 0 0 0", {"[Error] ConversionFailed yes|Boolean"}},
        {"kinds true 0 0 256 0", {"[Error] ConversionFailed 256|Byte"}},
        {"kinds true 0 0 \"-1\" 0", {"[Error] ConversionFailed -1|Byte"}},
        {"kinds true 0 0 0 -5", {"[Error] ModifierNotAccepted 5|kinds"}},
        {"kinds true 0 0 0 0 1", {"[Error] ConversionFailed 1|CommandStatus"}},
        {"kinds true 0 0 0 0 nope", {"[Error] ConversionFailed nope|CommandStatus"}},
        {"kinds true 1,5 0 0 0", {"[Error] ConversionFailed 1,5|Single"}},
        {"kinds true x 0 0 0", {"[Error] ConversionFailed x|Single"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Run(console, c.line), c.results) << c.line;
}

TEST(ConsoleValueText, IntegersReadTheSameFromShortAndLongText)
{
    // Short text is read from a buffer on the stack, text past 32 characters through a string: both
    // must trim blanks, refuse what is not ASCII, keep the sign rules and the type's range.
    const std::u16string zeros32(31, u'0');
    // Together with its suffix this is longer than the stack buffer, so it always takes the path
    // through the string.
    const std::u16string zeros40(40, u'0');
    const struct
    {
        std::u16string text;
        bool ok;
        // The limits are not symmetric: -9223372036854775808 fits, while the same digits without
        // the sign are one too many and are refused.
        std::int64_t value;
    } cases[] = {
        {u"12", true, 12},
        {u"  -7\t", true, -7},
        {u"+5", true, 5},
        {u"", false, 0},
        {u"   ", false, 0},
        {u"+", false, 0},
        {u"12a", false, 0},
        {u"1\u0131", false, 0}, // the low byte alone would read as "11"
        {u"-9223372036854775808", true, INT64_MIN},
        {u"9223372036854775808", false, 0},
        {zeros32 + u"9", true, 9},           // 32 characters: the buffer's last slot
        {zeros32 + u"42", true, 42},         // 33 characters: the string
        {u"  " + zeros40 + u"-1", false, 0}, // long and malformed
        {u" " + zeros40 + u"31 ", true, 31}, // long with blanks
    };
    for (const auto& c : cases)
    {
        std::int64_t value = 0;
        EXPECT_EQ(Game::ParseInteger(c.text, value), c.ok) << Game::ToUtf8(c.text);
        // The value is compared only after a success; a refused text promises nothing about it.
        if (c.ok)
        {
            EXPECT_EQ(value, c.value) << Game::ToUtf8(c.text);
        }
    }
    // Starts at 1, so that the 0 expected after "-0" must have been written by the call.
    std::uint8_t small = 1;
    EXPECT_TRUE(Game::ParseInteger(u"-0", small));
    EXPECT_EQ(small, 0);
    // 256 must be refused and not wrap round to 0 in the 8-bit type.
    EXPECT_FALSE(Game::ParseInteger(u"256", small));
    // The same limit on the long path: leading zeros do not count, so forty of them before 256
    // still fail and before 255 still pass.
    EXPECT_FALSE(Game::ParseInteger(zeros40 + u"256", small));
    EXPECT_TRUE(Game::ParseInteger(zeros40 + u"255", small));
    EXPECT_EQ(small, 255);
}

TEST_F(ConsoleTest, LinesRunTheirCommandsInOrder)
{
    Game::DevConsole* console = NewConsole();
    Game::RegisterBuiltInCommands(console);
    // Command a accepts m1 and m2 but not x, and b does not accept m1, so the cases cover both
    // accepted and refused modifiers.
    console->RegisterCommand(MarkModifier::New(console, "m1"));
    console->RegisterCommand(MarkModifier::New(console, "m2"));
    console->RegisterCommand(OtherModifier::New(console, "x"));
    // A modifier acts on the whole group gathered so far, not only on the command next to it: in
    // "a; b -repeatname 2" the a is repeated too. Of two marks the later answers first. Repeating
    // 0 or -2 times gives no result and no error, and a command that raises becomes an error
    // result while the rest of the line goes on.
    struct Case
    {
        const char* line;
        Lines results;
    } cases[] = {
        {"nope", {"[Error] UnknownCommand nope|{1}"}},
        {"a; b", {"[Success] a", "[Success] b"}},
        {"a -repeatname 3", {"[Success] a", "[Success] a", "[Success] a"}},
        {"a -m1 -m2", {"[Success] -m2", "[Success] -m1"}},
        {"a; b -repeatname 2", {"[Success] b", "[Success] a", "[Success] b", "[Success] a", "[Success] b"}},
        {"a -repeatname 0", {}},
        {"a -repeatname \"-2\"", {}},
        {"a; -x", {"[Error] ModifierNotAccepted x|a"}},
        {"a -x; b", {"[Error] ModifierNotAccepted x|a"}},
        {"b -m1", {"[Error] ModifierNotAccepted m1|b"}},
        {"a -repeatname 2 -repeatname 2",
         {"[Success] a", "[Success] a", "[Success] a", "[Success] a", "[Success] a", "[Success] a",
          "[Success] a", "[Success] a"}},
        {"silent", {}},
        {"raise", {"[Error] raise failed: broke"}},
        {"a; raise; b", {"[Success] a", "[Error] raise failed: broke", "[Success] b"}},
    };
    // The cases share one console on purpose: a group left pending by a refused line would run
    // with the next one.
    for (const auto& c : cases)
        EXPECT_EQ(Run(console, c.line), c.results) << c.line;
    // An early end leaves nothing pending for the next line.
    EXPECT_EQ(Run(console, "b"), Lines{"[Success] b"});
    EXPECT_TRUE(console->PendingCommands().empty());
    // A modifier with no command before it is an error of the line itself. It is thrown as a parse
    // exception and not answered as a result.
    EXPECT_THROW(Run(console, "-repeatname 2"), Game::CommandParseException);
}

// A console with its modules keeps one line parser for every line: a line that fails to parse
// leaves nothing of itself for the next (its text, its arguments), and lines longer than the room
// reserved for a command's text and arguments come through whole.
TEST_F(ConsoleTest, TheKeptParserStartsEachLineAfreshAfterAFailedOne)
{
    // The storage is what makes the console build its modules, and so its kept parser, at once.
    MemoryStorage storage;
    Game::DevConsole* console = NewConsole(&storage);
    ASSERT_NE(console->m_Parts, 0) << "the parts, and with them the kept parser";
    Game::RegisterBuiltInCommands(console);
    // Each pair first breaks the parser in some state, such as inside an open quote or after "pair
    // =", and then runs a valid line that would show leftovers.
    struct Case
    {
        const char* bad;
        const char* good;
        Lines results;
    } cases[] = {
        {"pair \"5 6", "pair 7", {"[Input] pair 7", "[Success] 7,2"}},
        {"pair =3", "pair 8 b=4", {"[Input] pair 8 b=4", "[Success] 8,4"}},
        {"-repeatname 2", "pair 9; silent", {"[Input] pair 9", "[Success] 9,2", "[Input]  silent"}},
        {"echoname \"open",
         "kinds on 1 2 3 4 warning",
         {"[Input] kinds on 1 2 3 4 warning", "[Success] true 1 2 3 4 Warning"}},
    };
    for (const Case& c : cases)
    {
        EXPECT_THROW(console->Execute(Game::FromUtf8(c.bad), false), Game::CommandParseException) << c.bad;
        // RunAll includes the echoes. They have the raw text of each command, so the blank after
        // ";" stays and gives "[Input]  silent" with two spaces.
        EXPECT_EQ(RunAll(console, c.good), c.results) << c.good;
    }
    // A name, a space and 300 letters make 305 characters, all of which must come back in raw,
    // with the single argument at 300.
    const std::u16string longLine = u"text " + std::u16string(300, u'w');
    const std::vector<Game::ParsedCommand> parsed = console->Parse(longLine);
    ASSERT_EQ(parsed.size(), 1u);
    EXPECT_EQ(parsed[0].raw, longLine);
    ASSERT_EQ(parsed[0].arguments.size(), 1u);
    EXPECT_EQ(parsed[0].arguments[0].text.size(), 300u);
    // The command takes six parameters, but Parse only splits the line; the count is checked
    // later, when the arguments are bound.
    const std::vector<Game::ParsedCommand> many = console->Parse(u"kinds 1 2 3 4 5 6 7 8 9");
    ASSERT_EQ(many.size(), 1u);
    ASSERT_EQ(many[0].arguments.size(), 9u);
    for (std::size_t i = 0; i < many[0].arguments.size(); ++i)
    {
        EXPECT_EQ(many[0].arguments[i].text, std::u16string(1, static_cast<char16_t>(u'1' + i)));
        // "kinds " takes 6 characters and each argument is one digit and a space, so argument 3,
        // the "4", starts at 6 + 2 * 3 = 12.
        EXPECT_EQ(many[0].arguments[i].start, static_cast<std::int32_t>(6 + 2 * i));
    }
}

TEST_F(ConsoleTest, EchoesComeFirstAndSilentCommandsAnswerNothing)
{
    Game::DevConsole* console = NewConsole();
    // Each echo stands directly before the results of its own command; the echoes of a line are
    // not gathered at its start.
    EXPECT_EQ(RunAll(console, "pair 5; silent"),
              (Lines{"[Input] pair 5", "[Success] 5,2", "[Input]  silent"}));
    console->set_Echo(false);
    EXPECT_EQ(RunAll(console, "pair 5"), Lines{"[Success] 5,2"});
    // The counter shows that the silent command did run, once, although it left no result.
    EXPECT_EQ(static_cast<SilentCommand*>(console->FindCommand(u"silent"))->m_Runs, 1);
}

TEST_F(ConsoleTest, RecordingDefersCommandsButNotTheirErrors)
{
    Game::DevConsole* console = NewConsole();
    console->set_Recording(true);
    EXPECT_EQ(Run(console, "pair 5"), Lines{"[Warning] DeferredWhileRecording {0}|{1}"});
    // The arguments are bound before the command is put off, so a bad value is reported at once
    // and not after the recording.
    EXPECT_EQ(Run(console, "pair x"), Lines{"[Error] ConversionFailed x|Int32"});
    EXPECT_EQ(Run(console, "silent"), Lines{"[Warning] DeferredWhileRecording {0}|{1}"});
    // Being deferred must mean that Run was not entered at all; the warning alone would not prove
    // that.
    EXPECT_EQ(static_cast<SilentCommand*>(console->FindCommand(u"silent"))->m_Runs, 0);
}

TEST_F(ConsoleTest, NestedRunsStopAtTheLimit)
{
    Game::DevConsole* console = NewConsole();
    console->set_Echo(false);
    const Lines results = Run(console, "nest");
    // The command runs its own line again and again. Only the innermost attempt answers, so there
    // is a single error, with the limit of 16.
    EXPECT_EQ(results, Lines{"[Error] NestingTooDeep 16|{1}"});
    const auto runs = static_cast<NestCommand*>(console->FindCommand(u"nest"))->m_Runs;
    // More than one run shows that nesting does happen, and the upper bound that it stops in time.
    EXPECT_GT(runs, 1);
    EXPECT_LE(runs, Game::DevConsole::kMaxNesting);
    // The depth has to be counted back down as the nested runs return, or this plain line would be
    // refused as well.
    EXPECT_EQ(Run(console, "a"), Lines{"[Success] a"}) << "the console runs on afterwards";
}

// A line run on a second console from inside a line of the first (here from an output listener)
// keeps its own pending group and depth; both consoles run on afterwards with nothing left over.
TEST_F(ConsoleTest, ALineRunFromAnotherConsolesLineKeepsItsOwnState)
{
    Game::DevConsole* first = NewConsole();
    Game::DevConsole* second = NewConsole();
    // Both consoles get the same commands, so any difference in the results comes from state that
    // passed between them.
    for (Game::DevConsole* console : {first, second})
    {
        Game::RegisterBuiltInCommands(console);
        console->RegisterCommand(MarkModifier::New(console, "m1"));
        console->set_Echo(false);
    }
    std::vector<std::string> inner;
    bool ran = false;
    const std::size_t ticket = first->AddOutputListener(
        [&](Game::CommandResult*)
        {
            // The outer line gives five results and so calls the listener five times; the inner
            // line must run only for the first.
            if (ran)
                return;
            ran = true;
            inner = Run(second, "b -repeatname 2; nest");
        });
    // These are the same five results as without the interruption, so the inner line took nothing
    // from the outer group and added nothing to it.
    EXPECT_EQ(Run(first, "a; b -repeatname 2"),
              (Lines{"[Success] b", "[Success] a", "[Success] b", "[Success] a", "[Success] b"}));
    // The listener refers to local variables of this test, so it is taken off once its work is
    // done.
    first->RemoveOutputListener(ticket);
    // The repeat finds only the second console's b, and not the a still pending in the first. The
    // nesting error again reports the full limit.
    EXPECT_EQ(inner, (Lines{"[Success] b", "[Success] b", "[Error] NestingTooDeep 16|{1}"}));
    const auto depthOf = [](Game::DevConsole* console)
    { return static_cast<NestCommand*>(console->FindCommand(u"nest"))->m_Runs; };
    // The runs of nest counted so far come only from the inner line, started while the first
    // console was in the middle of its own.
    const std::int32_t secondRuns = depthOf(second);
    // Each console reaches the full depth again, from nothing pending.
    for (Game::DevConsole* console : {first, second})
    {
        EXPECT_EQ(Run(console, "a -m1"), (Lines{"[Success] -m1"}));
        EXPECT_TRUE(console->PendingCommands().empty());
        EXPECT_EQ(Run(console, "nest"), Lines{"[Error] NestingTooDeep 16|{1}"});
    }
    // A run on its own adds as many as the inner one did, so the outer line had used up none of
    // the second console's depth.
    EXPECT_EQ(depthOf(second) - secondRuns, secondRuns);
    EXPECT_EQ(depthOf(first), secondRuns);
}

TEST_F(ConsoleTest, DisabledCommandsAnswerAnError)
{
    Game::DevConsole* console = NewConsole();
    console->FindCommand(u"a")->SetEnabled(false);
    // A disabled command stays registered: it is found and answers that it is disabled, not that
    // it is unknown.
    EXPECT_EQ(Run(console, "a"), Lines{"[Error] The command 'a' is disabled."});
    console->FindCommand(u"a")->SetEnabled(true);
    EXPECT_EQ(Run(console, "a"), Lines{"[Success] a"});
}

TEST_F(ConsoleTest, GlobalModifiersReachOnlyCommandsRegisteredAfterThem)
{
    Game::DevConsole* console = Game::DevConsole::New();
    NamedCommand* before = NamedCommand::New(console, "before");
    console->RegisterCommand(before);
    // A command takes over the global modifiers at the moment it is registered, so the order of
    // these calls decides who accepts the mark.
    console->AddGlobalModifier(MarkModifier::New(console, "m"));
    NamedCommand* after = NamedCommand::New(console, "after");
    console->RegisterCommand(after);
    EXPECT_FALSE(before->AcceptsModifier<MarkModifier>());
    EXPECT_TRUE(after->AcceptsModifier<MarkModifier>());
    // The repeat modifier was not added by this test; the console supplies it to its commands
    // itself.
    EXPECT_TRUE(after->AcceptsModifier(Game::RepeatModifier::ManagedClass())) << "the console's own";
    // An ordinary command is no modifier and is refused as a wrong argument.
    EXPECT_EQ(enginetests::ExceptionClassName(enginetests::CatchManaged(
                  [&] { console->AddGlobalModifier(NamedCommand::New(console, "n")); })),
              "System.ArgumentException");
}

TEST_F(ConsoleTest, BuiltInCommands)
{
    MemoryStorage storage;
    Game::DevConsole* console = NewConsole(&storage);
    Game::RegisterBuiltInCommands(console);
    // A second registration meets the names already taken. The listing below shows each command
    // once, so nothing was doubled.
    EXPECT_TRUE(Game::IsA<Game::DuplicateCommandException>(
        enginetests::CatchManaged([&] { Game::RegisterBuiltInCommands(console); })));
    EXPECT_EQ(Run(console, "echoname hello warning"), Lines{"[Warning] hello"});
    EXPECT_EQ(Run(console, "echoname hello"), Lines{"[Info] hello"}) << "the status is optional";
    // The names come in the order of registration, each followed by a blank, which is why the text
    // ends in one.
    EXPECT_EQ(Run(console, "listname"), Lines{"[Info] pair kinds signed text silent raise nest a b "
                                              "clearhistoryname echoname macroname listname "});
    EXPECT_EQ(Run(console, "listname modifiers"), Lines{"[Info] repeatname "});
    EXPECT_EQ(Run(console, "listname macros"), Lines{"[Info] "});
    const Lines all = Run(console, "listname all");
    ASSERT_EQ(all.size(), 1u);
    EXPECT_NE(all[0].find("listname -repeatname "), std::string::npos) << all[0];

    // Seven lines are executed with recording on, and only the a directly after another a is
    // dropped, which leaves 6. The b at the end stays, since other lines stand between it and the
    // first b. The earlier Run calls added nothing.
    for (const char* line : {"a", "b", "a", "a", "pair 1", "pair 2", "b"})
        console->Execute(Game::FromUtf8(line), true);
    EXPECT_EQ(console->History().Count(), 6) << "the repeated a is kept once";
    EXPECT_EQ(Run(console, "clearhistoryname"), Lines{"[Success] HistoryCleared 6|{1}"});
    // Clearing is also written to the storage, as an empty list, so the old lines do not return
    // with the next console.
    EXPECT_EQ(console->History().Count(), 0);
    EXPECT_EQ(Game::ToUtf8(storage.texts[Game::StoredKey(Game::CommandHistory::kStorageKey)]),
              "{\"entries\":[]}");
}

TEST_F(ConsoleTest, TheHistoryKeepsFiftyDistinctLinesAndStoresThem)
{
    MemoryStorage storage;
    Game::DevConsole* console = NewConsole(&storage);
    Game::CommandHistory history = console->History();
    // Only a line equal to the newest entry is skipped: x, x, y, x keeps x, y, x, which is 3.
    for (const char* line : {"x", "x", "y", "x"})
        history.Add(Game::FromUtf8(line));
    EXPECT_EQ(history.Count(), 3);
    for (int i = 0; i < 60; ++i)
        history.Add(Game::FromUtf8("line " + std::to_string(i)));
    EXPECT_EQ(history.Count(), Game::CommandHistory::kMaxEntries);
    EXPECT_EQ(Game::ToUtf8(history.Get(0)), "line 10");
    EXPECT_EQ(Game::ToUtf8(history.Get(49)), "line 59");
    // An index past the end or below 0 gives an empty text, so callers can step through the
    // history without checking its bounds first.
    EXPECT_EQ(history.Get(50), u"");
    EXPECT_EQ(history.Get(-1), u"");

    // A new console on the same storage starts with the stored lines; adding the newest again
    // appends nothing.
    Game::DevConsole* again = NewConsole(&storage);
    EXPECT_EQ(again->History().Count(), 50);
    again->History().Add(u"line 59");
    EXPECT_EQ(again->History().Count(), 50);
    EXPECT_EQ(Game::ToUtf8(again->History().Get(0)), "line 10");
}

TEST_F(ConsoleTest, ADamagedStoredHistoryStartsEmptyAndIsKeptAside)
{
    // The texts are cut off, a list where an object belongs, an entry that is not a string, and
    // entries that are no list. The first three count as damage, the last does not.
    const char16_t* damaged[] = {u"{\"entries\":[\"a\",", u"[1]", u"{\"entries\":[{}]}",
                                 u"{\"entries\":\"a\"}"};
    for (const char16_t* text : damaged)
    {
        MemoryStorage storage;
        // The text has to be in place before the console is made, because a console with a storage
        // reads it straight away.
        storage.texts[Game::StoredKey(Game::CommandHistory::kStorageKey)] = text;
        LogCapture capture;
        Game::DevConsole* console = NewConsole(&storage);
        const bool listMissing = std::u16string_view(text) == u"{\"entries\":\"a\"}";
        if (listMissing)
        {
            // Not a list: read as no stored lines, which is no damage.
            EXPECT_EQ(console->History().Count(), 0);
            continue;
        }
        EXPECT_EQ(console->History().Count(), 0) << Game::ToUtf8(text);
        EXPECT_EQ(capture.Count("stored history does not read"), 1u) << Game::ToUtf8(text);
        // The copy must hold the damaged text unchanged, so that nothing is lost when the history
        // is next written under its usual key.
        const std::vector<std::string> copies =
            storage.DamagedCopies(Game::StoredKey(Game::CommandHistory::kStorageKey));
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(storage.texts[copies[0]], text);
        EXPECT_EQ(capture.Count(("it was kept as '" + copies[0] + "'").c_str()), 1u) << "the error names it";
        // The console must go on recording after the damage, starting from an empty history.
        console->Execute(u"a", true);
        EXPECT_EQ(console->History().Count(), 1);
    }
}

// Damaged copies of a stored text follow the one convention: each load of damaged text keeps a new
// copy (two in one second do not overwrite each other) and only the newest three stay.
TEST_F(ConsoleTest, OnlyTheNewestThreeDamagedCopiesOfAStoredTextStay)
{
    MemoryStorage storage;
    const std::string key = Game::StoredKey(Game::CommandHistory::kStorageKey);
    std::vector<std::u16string> written;
    for (int i = 0; i < 5; ++i)
    {
        written.push_back(u"[" + std::u16string(1, char16_t(u'0' + i)));
        // Each round puts new damaged text under the same key, as the console of the round before
        // may have left something else there.
        storage.texts[key] = written.back();
        LogCapture capture;
        // The returned console is not needed: making it loads the storage, and that load sets the
        // copy aside.
        NewConsole(&storage);
        EXPECT_EQ(capture.Count("stored history does not read"), 1u);
    }
    // The copies come oldest first. Of the texts 0 to 4 the last three stay, so copy 0 holds text
    // 2, which is the offset used below.
    const std::vector<std::string> copies = storage.DamagedCopies(key);
    ASSERT_EQ(copies.size(), 3u);
    for (std::size_t i = 0; i < copies.size(); ++i)
        EXPECT_EQ(storage.texts[copies[i]], written[i + 2]) << copies[i];
}
} // namespace
} // namespace consoletests
