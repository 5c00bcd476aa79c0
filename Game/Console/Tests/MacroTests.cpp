// Macros: recording typed lines through the macro command, replaying them by name, replacing and
// removing, the refused names and the refused stop, the stored form read back in order, damaged
// stored macros, and macros that run themselves.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/Console/CommandHistory.h"
#include "Game/Console/Macros.h"
#include "Game/Console/Tests/ConsoleTestSupport.h"
#include "Game/TextData/Json.h"
#include "Tests/LogCapture.h"

namespace consoletests
{
namespace
{
using Lines = std::vector<std::string>;

// Executes the line as typed (entered in the history); the results without echoes.
Lines Typed(Game::DevConsole* console, const char* line)
{
    // A true second argument enters the line in the history as well as running it, and the
    // recording depends on that: a repeated line that the history drops is missing from the macro
    // too.
    Game::ConsoleOutputCapture capture(console);
    console->Execute(Game::FromUtf8(line), true);
    Lines out;
    for (const Game::ConsoleLine& result : capture.Results())
        out.push_back(result.Describe());
    return out;
}

// Runs one whole recording through the typed commands. The lines are deferred rather than run, so
// they may name commands that do not exist yet, even the macro itself. All results are dropped, so
// a refused start or stop does not show here; callers check the macro count or the replay instead.
void Record(Game::DevConsole* console, const char* name, const std::vector<const char*>& lines)
{
    Typed(console, (std::string("macroname record ") + name).c_str());
    for (const char* line : lines)
        Typed(console, line);
    Typed(console, "macroname stop");
}

// A null macro gives an empty list, so a missing macro fails the comparison instead of crashing
// the test. A macro without lines gives the same empty list, which is why callers check the count
// as well.
std::vector<std::string> MacroLines(const Game::Macro* macro)
{
    std::vector<std::string> out;
    if (macro != nullptr)
        for (const std::u16string& line : macro->commands)
            out.push_back(Game::ToUtf8(line));
    return out;
}

class MacroTest : public ConsoleTest
{
protected:
    // Stored macros are already loaded when NewConsole returns, before the built-in commands are
    // registered. Echo is turned off so that the expected lists hold results only.
    Game::DevConsole* MacroConsole(Game::ConsoleStorage* storage = nullptr)
    {
        Game::DevConsole* console = NewConsole(storage);
        Game::RegisterBuiltInCommands(console);
        console->set_Echo(false);
        return console;
    }
};

TEST_F(MacroTest, ARecordingKeepsTheTypedLinesAndReplaysThem)
{
    Game::DevConsole* console = MacroConsole();
    Game::MacroRecorder& macros = console->Macros();
    // An expected text is the message name followed by its two arguments. A slot without an
    // argument stays as {0} or {1}, so "MacroDeleted m|{1}" further down carries one argument.
    EXPECT_EQ(Typed(console, "macroname record m"), Lines{"[Success] MacroRecordingStarted {0}|{1}"});
    EXPECT_TRUE(macros.IsRecording());
    EXPECT_TRUE(console->get_Recording());
    // While recording, the warning is the only result: the command itself runs first at the
    // replay, where "pair 1" gives "1,2" because the omitted second value comes out as 2.
    EXPECT_EQ(Typed(console, "pair 1"), Lines{"[Warning] DeferredWhileRecording {0}|{1}"});
    Typed(console, "b");
    Typed(console, "b"); // the history keeps a repeated line once
    EXPECT_EQ(Typed(console, "macroname stop"), Lines{"[Success] MacroRecordingStopped {0}|{1}"});
    EXPECT_FALSE(macros.IsRecording());
    EXPECT_FALSE(console->get_Recording());
    ASSERT_EQ(macros.MacroCount(), 1);
    EXPECT_EQ(MacroLines(macros.GetMacro(0)), (Lines{"pair 1", "b"}));
    EXPECT_EQ(macros.GetMacro(1), nullptr);
    EXPECT_EQ(macros.GetMacro(-1), nullptr);
    EXPECT_EQ(Typed(console, "m"), (Lines{"[Success] 1,2", "[Success] b"}));
    // Counted after the replay, so the newest entry sits at count - 1. Had the replay entered its
    // lines, that entry would be "b" instead of "m".
    const std::size_t history = static_cast<std::size_t>(console->History().Count());
    EXPECT_EQ(Game::ToUtf8(console->History().Get(static_cast<std::int32_t>(history) - 1)), "m")
        << "the macro's lines are not entered in the history";
    EXPECT_EQ(Run(console, "listname macros"), Lines{"[Info] m "});
    EXPECT_EQ(Run(console, "macroname list"), Lines{"[Info] MacroListHeader {0}|{1}m\n"});
}

TEST_F(MacroTest, RecordingAgainReplacesAndDeletingRemovesTheCommand)
{
    Game::DevConsole* console = MacroConsole();
    Record(console, "m", {"a"});
    // Names match regardless of case, so "M" replaces the lines of "m" and the count stays at 1.
    Record(console, "M", {"b", "pair 3"});
    Game::MacroRecorder& macros = console->Macros();
    ASSERT_EQ(macros.MacroCount(), 1);
    EXPECT_EQ(MacroLines(macros.GetMacro(0)), (Lines{"b", "pair 3"}));
    EXPECT_EQ(Run(console, "listname macros"), Lines{"[Info] m "}) << "command names are kept in lower case";
    EXPECT_EQ(Run(console, "m"), (Lines{"[Success] b", "[Success] 3,2"}));
    // Deleting takes away the macro and its command together: the name is unknown afterwards, and
    // a second delete only warns.
    EXPECT_EQ(Run(console, "macroname delete m"), Lines{"[Success] MacroDeleted m|{1}"});
    EXPECT_EQ(Run(console, "m"), Lines{"[Error] UnknownCommand m|{1}"});
    EXPECT_EQ(Run(console, "macroname delete m"), Lines{"[Warning] MacroNotFound m|{1}"});
}

TEST_F(MacroTest, TheMacroCommandsOutcomes)
{
    Game::DevConsole* console = MacroConsole();
    struct Case
    {
        const char* line;
        Lines results;
    };
    // The order matters, because all cases share one console. The start of x is still open when y
    // is refused, and the last stop ends x, not y. "Echoname" is refused although its capital
    // differs from the built-in's spelling.
    const Case cases[] = {
        {"macroname record", {"[Error] MacroNameMissing {0}|{1}"}},
        {"macroname stop", {"[Error] MacroNotRecording {0}|{1}"}},
        {"macroname record pair", {"[Error] MacroNameTaken pair|{1}"}},
        {"macroname record Echoname", {"[Error] MacroNameTaken Echoname|{1}"}},
        {"macroname jump", {"[Error] ConversionFailed jump|MacroAction"}},
        {"macroname record x", {"[Success] MacroRecordingStarted {0}|{1}"}},
        {"macroname record y", {"[Error] MacroAlreadyRecording {0}|{1}"}},
        {"macroname stop", {"[Success] MacroRecordingStopped {0}|{1}"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Typed(console, c.line), c.results) << c.line;
    EXPECT_FALSE(console->get_Recording()) << "a refused start records nothing";
    ASSERT_EQ(console->Macros().MacroCount(), 1);
    // The stop line itself is not part of the macro.
    EXPECT_EQ(MacroLines(console->Macros().GetMacro(0)), Lines{"macroname record y"})
        << "the refused second start was typed during the recording";
}

TEST_F(MacroTest, AStopRefusedForATakenNameEndsTheRecording)
{
    Game::DevConsole* console = MacroConsole();
    Typed(console, "macroname record zz");
    Typed(console, "a");
    // The name was free when the recording started and is taken only now, so the check at the
    // start is not enough and the stop has to check again.
    console->RegisterCommand(NamedCommand::New(console, "zz"));
    EXPECT_EQ(Typed(console, "macroname stop"), Lines{"[Error] MacroNameTaken zz|{1}"});
    EXPECT_FALSE(console->Macros().IsRecording());
    EXPECT_FALSE(console->get_Recording());
    EXPECT_EQ(console->Macros().MacroCount(), 0);
    EXPECT_EQ(Run(console, "zz"), Lines{"[Success] zz"}) << "the other command keeps the name";
    EXPECT_EQ(Run(console, "a"), Lines{"[Success] a"}) << "commands run again";
}

TEST_F(MacroTest, StoredMacrosReadBackInOrder)
{
    // Both consoles share this storage, so the second one knows only what the first one saved.
    MemoryStorage storage;
    {
        Game::DevConsole* console = MacroConsole(&storage);
        Record(console, "one", {"a", "b"});
        Record(console, "two", {"pair 4 5"});
        Record(console, "three", {"b"});
        // Removal also ignores case and has to reach the storage, otherwise "three" would come
        // back in the second console.
        EXPECT_TRUE(console->Macros().RemoveMacro(u"THREE"));
    }
    ASSERT_EQ(storage.texts.count("macros.json"), 1u);
    Game::DevConsole* again = MacroConsole(&storage);
    Game::MacroRecorder& macros = again->Macros();
    ASSERT_EQ(macros.MacroCount(), 2);
    EXPECT_EQ(Game::ToUtf8(macros.GetMacro(0)->name), "one");
    EXPECT_EQ(MacroLines(macros.GetMacro(0)), (Lines{"a", "b"}));
    EXPECT_EQ(Game::ToUtf8(macros.GetMacro(1)->name), "two");
    // The typed line decides the order of the runs, not the stored order.
    EXPECT_EQ(Run(again, "two; one"), (Lines{"[Success] 4,5", "[Success] a", "[Success] b"}));
    EXPECT_EQ(Run(again, "three"), Lines{"[Error] UnknownCommand three|{1}"});

    // The stored form as the recorder writes it.
    Game::JsonObject written;
    // The comparison is between parsed objects, so the spacing of the stored text does not matter.
    macros.WriteTo(written);
    std::unique_ptr<Game::JsonObject> stored = Game::JsonParser::ParseText(storage.texts["macros.json"]);
    EXPECT_TRUE(written.Equals(*stored));
}

TEST_F(MacroTest, DamagedStoredMacrosStartEmptyAndAreKeptAside)
{
    // Only the first text fails as JSON. The other three parse and fail on their shape, so both
    // kinds of failure must end the same way.
    const char16_t* damaged[] = {
        u"{\"macros\": [{\"name\": \"m\", \"commands\": [\"a\"]",  // cut short
        u"{\"macros\": [{\"commands\": [\"a\"]}]}",                // no name
        u"{\"macros\": [{\"name\": \"m\", \"commands\": \"a\"}]}", // lines of another kind
        u"[1, 2]",                                                 // not an object
    };
    for (const char16_t* text : damaged)
    {
        MemoryStorage storage;
        storage.texts["macros.json"] = text;
        // The capture comes before the console because the stored macros are read, and the failure
        // logged, while the console is being made.
        LogCapture capture;
        Game::DevConsole* console = MacroConsole(&storage);
        EXPECT_EQ(console->Macros().MacroCount(), 0) << Game::ToUtf8(text);
        EXPECT_EQ(console->FindCommand(u"m"), nullptr) << Game::ToUtf8(text);
        // The damaged text must survive unchanged under exactly one other key, since the recording
        // below saves new macros.
        const std::vector<std::string> copies = storage.DamagedCopies("macros.json");
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(storage.texts[copies[0]], text);
        EXPECT_EQ(capture.Count("stored macros does not read"), 1u) << Game::ToUtf8(text);
        Record(console, "n", {"a"});
        EXPECT_EQ(console->Macros().MacroCount(), 1) << "the console works on";
    }
    MemoryStorage storage;
    // An empty name costs only its own entry, unlike the missing name above, which rejects the
    // whole text. An empty command list is accepted.
    storage.texts["macros.json"] = u"{\"macros\": [{\"name\": \"\", \"commands\": [\"a\"]}, "
                                   u"{\"name\": \"ok\", \"commands\": []}]}";
    Game::DevConsole* console = MacroConsole(&storage);
    ASSERT_EQ(console->Macros().MacroCount(), 1) << "a nameless macro is not taken";
    EXPECT_EQ(Game::ToUtf8(console->Macros().GetMacro(0)->name), "ok");
}

TEST_F(MacroTest, AStoredMacroUnderABuiltInsNameGivesTheNameUp)
{
    MemoryStorage storage;
    storage.texts["macros.json"] = u"{\"macros\": [{\"name\": \"EchoName\", \"commands\": [\"a\"]}, "
                                   u"{\"name\": \"keep\", \"commands\": [\"b\"]}]}";
    LogCapture capture;
    // NewConsole is used directly to look at the macros between loading and the registration of
    // the built-ins.
    Game::DevConsole* console = NewConsole(&storage);
    ASSERT_EQ(console->Macros().MacroCount(), 2) << "before the built-ins, the name is free";
    // Null means that nothing was thrown. The clash must not stop the registration: the macro
    // yields with one log entry, and the macro after it stays.
    EXPECT_EQ(enginetests::CatchManaged([&] { Game::RegisterBuiltInCommands(console); }), nullptr);
    EXPECT_EQ(capture.Count("has the name of a console command"), 1u);
    ASSERT_EQ(console->Macros().MacroCount(), 1);
    EXPECT_EQ(Game::ToUtf8(console->Macros().GetMacro(0)->name), "keep");
    console->set_Echo(false);
    EXPECT_EQ(Run(console, "echoname hi info"), Lines{"[Info] hi"});
    EXPECT_EQ(Run(console, "keep"), Lines{"[Success] b"});
}

TEST_F(MacroTest, AMacroThatRunsItselfStopsAtTheLimit)
{
    Game::DevConsole* console = MacroConsole();
    // Each level gives one "b" and then calls the macro again, so with a limit of 16 the results
    // stay within the 20 allowed below, the closing error included.
    Record(console, "loop", {"b", "loop"});
    const Lines results = Run(console, "loop");
    ASSERT_FALSE(results.empty());
    EXPECT_EQ(results.back(), "[Error] NestingTooDeep 16|{1}");
    EXPECT_LE(results.size(), 20u);
    // The nesting depth must be back to its start after the error, or this plain command would be
    // refused too.
    EXPECT_EQ(Run(console, "b"), Lines{"[Success] b"});

    // A recorded line that never parsed is reported when the macro runs, and the macro goes on.
    Typed(console, "macroname record q");
    // The parse error reaches the caller even during a recording, yet the line is already recorded
    // by then, as the two results of q show.
    EXPECT_THROW(Typed(console, "text \"open"), Game::CommandParseException);
    Typed(console, "b");
    Typed(console, "macroname stop");
    const Lines q = Run(console, "q");
    ASSERT_EQ(q.size(), 2u);
    // Searching backwards from position 0 can match only at the start of the text, so the details
    // after the bar are left open.
    EXPECT_EQ(q[0].rfind("[Error] ParseError UnclosedQuote|", 0), 0u) << q[0];
    EXPECT_EQ(q[1], "[Success] b");
}
} // namespace
} // namespace consoletests
