// The console window's model over the checked-in string table: initialization (and its refusals),
// the log with the clear command, the input pane's caret and focus, the hint's contents, each line
// error's text and formatter, the layout of the panes, the key bindings, and the file storage the
// window keeps the history in.

#include <gtest/gtest.h>

#include <algorithm>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "Game/Console/CommandHistory.h"
#include "Game/Console/ConsoleFileStorage.h"
#include "Game/Console/ConsoleInputLine.h"
#include "Game/Console/ConsoleWindow.h"
#include "Game/Console/Tests/ConsoleTestSupport.h"
#include "ScriptingRuntime/List.h"
#include "Tests/LogCapture.h"
#include "Tests/TemporaryDirectory.h"

namespace consoletests
{
namespace
{
using Lines = std::vector<std::string>;

// Reads the file as raw bytes, so UTF-8 text can be compared byte for byte. A file that does not
// open gives an empty string, not an error.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// True for anything stat can reach, a folder included. Every failure of stat reads as false, so a
// false result alone does not say why.
bool Exists(const std::string& path)
{
    // The struct keyword is needed here, because the function stat has the same name and hides the
    // type.
    struct stat info
    {
    };
    return ::stat(path.c_str(), &info) == 0;
}

// Fixture for windows driven without a GUI pass. NewWindow only prepares a window; a test must
// call Start or EnsureInitialized before Submit or Type, since both go through m_Console, which is
// null until then.
class ConsoleWindowTest : public ConsoleTest
{
protected:
    // Makes a window with its two string fields set before the first use, as initialization reads
    // them. A null table picks the checked-in one, while an empty string is handed over as an
    // empty table. Windows made with the same folder share their stored history.
    Game::ConsoleWindow* NewWindow(const std::string& folder, const char* table = nullptr)
    {
        auto* window = Game::NewObject<Game::ConsoleWindow>();
        window->Construct();
        const std::string text = table != nullptr ? std::string(table) : ReadFile(GAME_CONSOLE_STRINGS);
        window->m_StringTableText = Str(text.c_str());
        window->m_StorageFolder = Str(folder.c_str());
        return window;
    }

    // Gives one string per log entry, oldest first, as status and text, such as "[Warning] hello".
    static Lines Log(Game::ConsoleWindow* window)
    {
        Lines out;
        for (const Game::ConsoleLogEntry& entry : window->View()->log.Entries())
            out.push_back(entry.Describe());
        return out;
    }

    // Sends the line the way a user would, through the input line, so the echo, the history and
    // the clearing of the line all take part. The caret goes to the end, counted in UTF-16 units
    // and not in bytes of the UTF-8 argument.
    static void Submit(Game::ConsoleWindow* window, const char* line)
    {
        Game::ConsoleInputLine& input = window->m_Console->InputLine();
        const std::u16string text = Game::FromUtf8(line);
        input.SetText(text, static_cast<std::int32_t>(text.size()));
        input.Submit();
    }

    // Sets the line without running it. This is enough to change the autocomplete's candidates and
    // errors, from which the hint, the error pane and the layout are then checked.
    static void Type(Game::ConsoleWindow* window, const char* line)
    {
        const std::u16string text = Game::FromUtf8(line);
        window->m_Console->InputLine().SetText(text, static_cast<std::int32_t>(text.size()));
    }

    // googletest makes a new fixture for each test, so each test has its own folder, while two
    // windows within one test see the same files.
    TemporaryDirectory m_Folder{"console-window"};
};

TEST_F(ConsoleWindowTest, InitializationMakesTheConsoleOnce)
{
    Game::ConsoleWindow* window = NewWindow(m_Folder.Path());
    EXPECT_EQ(window->m_Console, nullptr) << "nothing happens before the first use";
    EXPECT_FALSE(window->get_Visible());
    EXPECT_FLOAT_EQ(window->m_Height, 400.0f);
    window->Start();
    Game::DevConsole* console = window->get_Console();
    ASSERT_NE(console, nullptr);
    ASSERT_NE(window->View(), nullptr);
    // A second request must succeed without making another console; the pointer comparison below
    // would catch a replacement.
    EXPECT_TRUE(window->EnsureInitialized());
    EXPECT_EQ(window->get_Console(), console);
    Lines names;
    // The commands stand in the order of their registration, so this checks that the window adds
    // its own clear command after the built-in ones.
    for (std::int32_t i = 0; i < console->get_CommandCount(); ++i)
        names.push_back(Utf8(console->m_Commands->Data()[i]->get_Name()));
    EXPECT_EQ(names, (Lines{"clearhistory", "echo", "macro", "list", "repeat", "clear"}));
    EXPECT_EQ(Game::ToUtf8(window->View()->input.Caption()), ">");

    Game::ConsoleWindow* bare = NewWindow(m_Folder.Path());
    // The flag must be set before initialization, which is when the commands are registered. It
    // leaves out the built-in ones but not the window's clear command.
    bare->m_RegisterBuiltIns = false;
    ASSERT_TRUE(bare->EnsureInitialized());
    EXPECT_EQ(bare->get_Console()->get_CommandCount(), 1) << "the clear command alone";
}

// Every registered command's help ends in its usage ("name a [b]"): the words after the name are its
// parameters, the bracketed ones those with a default. The signature the console binds has the same.
TEST_F(ConsoleWindowTest, EachCommandsHelpShowsItsParametersAndWhichAreOptional)
{
    Game::ConsoleWindow* window = NewWindow(m_Folder.Path());
    window->Start();
    Game::DevConsole* console = window->get_Console();
    ASSERT_NE(console, nullptr);
    // Without a command the loop below would check nothing and the test would still pass.
    ASSERT_GT(console->get_CommandCount(), 0);
    for (std::int32_t i = 0; i < console->get_CommandCount(); ++i)
    {
        Game::ConsoleCommand* command = console->m_Commands->Data()[i];
        const std::string name = Utf8(command->get_Name());
        const std::string help = Utf8(command->get_Help());
        std::int32_t required = 0;
        std::int32_t all = 0;
        // The last ": " is searched for, so an earlier colon in the description does no harm.
        // "Prints a text with a status: echo text [status]." leaves "echo text [status].".
        const size_t colon = help.rfind(": ");
        // Help without a ": " leaves both counts at 0, so such a command must have no parameters.
        if (colon != std::string::npos)
        {
            std::istringstream words(help.substr(colon + 2));
            std::string word;
            words >> word; // the command's own name
            while (words >> word)
            {
                ++all;
                // Only the first character is looked at, so the full stop after the last word does
                // not matter. For "text [status]." the loop ends with all at 2 and required at 1.
                required += word.front() != '[';
            }
        }
        const std::optional<Game::CommandSignature> signature = command->Signature();
        ASSERT_TRUE(signature.has_value()) << name;
        EXPECT_EQ(signature->ParameterCount(), all) << name << ": " << help;
        EXPECT_EQ(signature->RequiredCount(), required) << name << ": " << help;
    }
}

TEST_F(ConsoleWindowTest, AMissingOrBrokenTableStopsTheInitialization)
{
    struct Case
    {
        const char* table; // null: no table at all
        const char* error;
    };
    // The broken tables each differ in one header: the first has no English column, the second has
    // Name where the first has Key.
    const Case cases[] = {
        {nullptr, "has no string table"},
        {"Key,French\nEchoName,echo\n", "does not load"},
        {"Name,English\nEchoName,echo\n", "does not load"},
    };
    for (const Case& c : cases)
    {
        // The empty string keeps NewWindow from falling back to the checked-in table; the null
        // case then removes the text altogether.
        Game::ConsoleWindow* window = NewWindow(m_Folder.Path(), c.table != nullptr ? c.table : "");
        if (c.table == nullptr)
            window->m_StringTableText = nullptr;
        // The capture spans both calls, so the single message counted below shows that the second
        // call returns the remembered failure without loading the table again.
        LogCapture capture;
        EXPECT_FALSE(window->EnsureInitialized());
        EXPECT_FALSE(window->EnsureInitialized()) << "not tried again";
        EXPECT_EQ(window->get_Console(), nullptr);
        EXPECT_EQ(capture.Count(c.error), 1u) << (c.table != nullptr ? c.table : "none");
    }
}

TEST_F(ConsoleWindowTest, TheLogKeepsResultsUntilTheClearCommand)
{
    Game::ConsoleWindow* window = NewWindow(m_Folder.Path());
    ASSERT_TRUE(window->EnsureInitialized());
    Game::ConsoleLogPane& log = window->View()->log;
    // Initialization adds no entry, so there is nothing to scroll to yet.
    EXPECT_FALSE(log.TakeScrollToEnd());
    Submit(window, "echo hello warning");
    EXPECT_EQ(Log(window), (Lines{"[Input] echo hello warning", "[Warning] hello"}));
    // Taking the request also clears it: the first call answers true and the next false, until
    // another entry arrives.
    EXPECT_TRUE(log.TakeScrollToEnd());
    EXPECT_FALSE(log.TakeScrollToEnd());
    Submit(window, "nope");
    EXPECT_EQ(Log(window).back(), "[Error] Unknown command 'nope'.");
    // The echo of the clear command itself must go as well, so the log ends up with no entry and
    // not with "[Input] clear".
    Submit(window, "clear");
    EXPECT_EQ(Log(window), Lines{}) << "the clear command empties the log and prints nothing";
    Submit(window, "   ");
    EXPECT_EQ(Log(window), Lines{}) << "a blank line submits nothing";

    // The log is empty at this point, which the numbers rely on: entries 0 to kMaxLogEntries + 4
    // are announced, the five oldest (0 to 4) are dropped, and "5" becomes the first.
    for (std::size_t i = 0; i < Game::ConsoleLogPane::kMaxLogEntries + 5; ++i)
        window->m_Console->Announce(
            Game::CommandResult::New(Game::CommandStatus::Info, std::to_string(i).c_str()));
    ASSERT_EQ(log.Entries().size(), Game::ConsoleLogPane::kMaxLogEntries);
    EXPECT_EQ(Game::ToUtf8(log.Entries().front().text), "5") << "the oldest went first";
}

TEST_F(ConsoleWindowTest, CaretMovesAndFocusReachTheInputPane)
{
    Game::ConsoleWindow* window = NewWindow(m_Folder.Path());
    ASSERT_TRUE(window->EnsureInitialized());
    Game::ConsoleInputPane& input = window->View()->input;
    EXPECT_FALSE(input.FocusRequested());
    // Showing the window asks for keyboard focus. TakeFocusRequest hands the request out once, so
    // the second call finds none.
    window->ToggleVisible();
    EXPECT_TRUE(window->get_Visible());
    EXPECT_TRUE(input.TakeFocusRequest());
    EXPECT_FALSE(input.TakeFocusRequest());
    window->ToggleVisible();
    EXPECT_FALSE(window->get_Visible());
    EXPECT_FALSE(input.FocusRequested()) << "hiding asks for nothing";

    // Drops a caret move that may be left from the setup, so that the next value read can only
    // come from the submit.
    input.TakePendingCaret();
    Submit(window, "echo recalled info");
    EXPECT_EQ(input.TakePendingCaret(), 0) << "the clearing after a submit";
    // "echo recalled info" has 18 characters, so the caret after the last one is 18. Once that
    // move is taken, -1 stands for no pending move.
    window->m_Console->InputLine().HistoryUp();
    EXPECT_EQ(input.TakePendingCaret(), 18) << "a recalled line puts the caret at its end";
    EXPECT_EQ(input.TakePendingCaret(), -1);
}

TEST_F(ConsoleWindowTest, TheHintShowsTheCommandAndTheCompletion)
{
    Game::ConsoleWindow* window = NewWindow(m_Folder.Path());
    ASSERT_TRUE(window->EnsureInitialized());
    Game::ConsoleHintPane& hint = window->View()->hint;
    // The typed part keeps its own case and only the missing rest is offered: "ECH" followed by
    // "o". The command is found all the same, so Content(0) has its usage and help.
    Type(window, "ECH");
    EXPECT_EQ(Game::ToUtf8(hint.Content(0)),
              "echo text status=Info - Prints a text with a status: echo text [status].");
    EXPECT_EQ(Game::ToUtf8(hint.Content(1)), "command: ");
    EXPECT_EQ(Game::ToUtf8(hint.Content(2)), "");
    EXPECT_EQ(Game::ToUtf8(hint.Content(3)), "ECH");
    EXPECT_EQ(Game::ToUtf8(hint.Content(4)), "o");
    // Inside an argument the hint turns to the parameter: its name and type, then the typed "wa"
    // and the remaining "rning" of Warning.
    Type(window, "echo hi wa");
    EXPECT_EQ(Game::ToUtf8(hint.Content(0)), "echo");
    EXPECT_EQ(Game::ToUtf8(hint.Content(1)), "status: CommandStatus");
    EXPECT_EQ(Game::ToUtf8(hint.Content(3)), "wa");
    EXPECT_EQ(Game::ToUtf8(hint.Content(4)), "rning");
    Type(window, "zzz");
    EXPECT_EQ(Game::ToUtf8(hint.Content(0)), "zzz") << "no command of that name: the typed name";
}

TEST_F(ConsoleWindowTest, EachLineErrorHasItsText)
{
    Game::ConsoleWindow* window = NewWindow(m_Folder.Path());
    ASSERT_TRUE(window->EnsureInitialized());
    // The window's own commands do not include signed, whose SByte parameter has no converter. It
    // is registered here so that the conversion error can be produced.
    window->m_Console->RegisterCommand(SignedCommand::New(window->m_Console));
    Game::ConsoleErrorPane& errors = window->View()->errors;
    // The kind is the index of the matching formatter in Formatters(), so the order of the cases
    // follows the order of that list.
    struct Case
    {
        const char* line;
        const char* text;
        std::size_t kind;
    };
    const Case cases[] = {
        {"echo", "The command needs 1 arguments; 1 missing.", 0},
        {"echo x=1", "The command has no parameter named 'x'.", 1},
        {"echo a info c", "3 arguments given; the command takes 2.", 2},
        {"signed 1", "The console cannot convert '1' to SByte.", 3},
        {"echo a nope", "'nope' is not a valid CommandStatus.", 4},
        {"echo \"open", "The line does not parse (UnclosedQuote at ", 5},
    };
    const Game::Autocomplete& complete = window->m_Console->GetAutocomplete();
    for (const Case& c : cases)
    {
        Type(window, c.line);
        ASSERT_FALSE(complete.Errors().empty()) << c.line;
        const Game::LineError& error = complete.Errors().front();
        // rfind with position 0 tests for a beginning only. The parse error needs this, as its
        // text goes on with the place of the quote.
        EXPECT_EQ(Game::ToUtf8(errors.Text()).rfind(c.text, 0), 0u) << Game::ToUtf8(errors.Text());
        // Only its own formatter accepts the error.
        for (std::size_t f = 0; f < errors.Formatters().size(); ++f)
        {
            std::u16string text;
            EXPECT_EQ(errors.Formatters()[f](error, text), f == c.kind) << c.line << " formatter " << f;
            EXPECT_EQ(text.empty(), f != c.kind);
        }
    }
    // With a valid line the pane has neither text nor height, so it takes no room in the layout.
    Type(window, "echo a info");
    EXPECT_EQ(Game::ToUtf8(errors.Text()), "");
    EXPECT_EQ(errors.GetHeight(Game::ConsoleMetrics{}), 0.0f);
}

TEST_F(ConsoleWindowTest, ThePanesFillTheTopOfTheScreen)
{
    Game::ConsoleWindow* window = NewWindow(m_Folder.Path());
    ASSERT_TRUE(window->EnsureInitialized());
    // A row of 22 is the 16 of the text line plus the padding of 6. The expected rectangles below
    // are all built on it.
    const Game::ConsoleMetrics metrics{22.0f, 16.0f, 6.0f, 15.0f};
    // Layout gives panes already inset by 2 on each side. The negative inset undoes that: a title
    // of {2, 2, 796, 18} becomes {0, 0, 800, 22}, which makes neighbouring panes easy to add up.
    auto outer = [](Game::ConsoleRect r) { return Game::InsetRect(r, -2.0f, -2.0f); };

    Type(window, "echo a info");
    Game::ConsoleLayout layout = window->Layout(800.0f, metrics);
    EXPECT_EQ(outer(layout.title), (Game::ConsoleRect{0, 0, 800, 22}));
    // The log takes what the title and the input line leave of the window's 400 pixels: 400 - 22 -
    // 22 = 356.
    EXPECT_EQ(outer(layout.log), (Game::ConsoleRect{0, 22, 800, 356}));
    EXPECT_EQ(outer(layout.input), (Game::ConsoleRect{0, 378, 800, 22}));
    EXPECT_EQ(outer(layout.input).y + outer(layout.input).height, 400.0f);
    EXPECT_TRUE(layout.drawTitle);
    EXPECT_TRUE(layout.drawHint) << "the autocomplete has candidates";
    EXPECT_EQ(outer(layout.hint), (Game::ConsoleRect{0, 400, 800, 38}));
    EXPECT_FALSE(layout.drawErrors) << "no errors";

    // The missing argument makes the error pane appear. It starts below the hint, at 400 + 38 =
    // 438.
    Type(window, "echo");
    layout = window->Layout(800.0f, metrics);
    EXPECT_TRUE(layout.drawErrors);
    EXPECT_EQ(outer(layout.errors), (Game::ConsoleRect{0, 438, 800, 22}));

    window->m_ShowTitle = false;
    window->m_ShowHint = false;
    layout = window->Layout(800.0f, metrics);
    EXPECT_FALSE(layout.drawTitle);
    EXPECT_FALSE(layout.drawHint);
    // Without the title the log starts at 0 and gains its row: 400 - 22 = 378.
    EXPECT_EQ(outer(layout.log), (Game::ConsoleRect{0, 0, 800, 378})) << "400 less the input line";
    EXPECT_EQ(outer(layout.errors).y, 400.0f) << "the errors move up under the input line";
    // The inset moves the corner by 3 and 4 and takes twice that from the size: 30 - 6 = 24 and 40
    // - 8 = 32.
    EXPECT_EQ(Game::InsetRect({1, 2, 30, 40}, 3, 4), (Game::ConsoleRect{4, 6, 24, 32}));
}

TEST_F(ConsoleWindowTest, KeyBindingsRunOnKeyUpOfTheirKeys)
{
    Game::ConsoleWindow* window = NewWindow(m_Folder.Path());
    ASSERT_TRUE(window->EnsureInitialized());
    Game::ConsoleKeys& keys = window->View()->keys;
    EXPECT_EQ(keys.toggleKeys, std::vector<std::int32_t>{96});
    EXPECT_EQ(keys.submitKeys, std::vector<std::int32_t>{13});
    EXPECT_EQ(keys.completeKeys, std::vector<std::int32_t>{9});
    EXPECT_EQ(keys.previousKeys, std::vector<std::int32_t>{273});
    EXPECT_EQ(keys.nextKeys, std::vector<std::int32_t>{274});
    // The key lists are filled by default, but they do nothing until Bind joins them to an action.
    EXPECT_TRUE(keys.Bindings().empty());
    EXPECT_FALSE(keys.Dispatch(Game::ConsoleKeys::kKeyUpEvent, 96)) << "nothing is bound";
    keys.Bind(keys.toggleKeys, [window] { window->ToggleVisible(); });
    int other = 0;
    // Key 96 now belongs to two bindings. One key-up must run both, not just the first that
    // matches.
    keys.Bind({96, 9}, [&other] { ++other; });
    EXPECT_FALSE(keys.Dispatch(4, 96)) << "a key-down event";
    EXPECT_FALSE(window->get_Visible());
    EXPECT_TRUE(keys.Dispatch(Game::ConsoleKeys::kKeyUpEvent, 96));
    EXPECT_TRUE(window->get_Visible());
    EXPECT_EQ(other, 1);
    // Key 9 is in the second binding alone, so the counter rises and the window stays as it was.
    EXPECT_TRUE(keys.Dispatch(Game::ConsoleKeys::kKeyUpEvent, 9));
    EXPECT_TRUE(window->get_Visible());
    EXPECT_EQ(other, 2);
    // Key 13 is listed in submitKeys but no binding was made for it, so Dispatch answers false.
    EXPECT_FALSE(keys.Dispatch(Game::ConsoleKeys::kKeyUpEvent, 13));
}

TEST_F(ConsoleWindowTest, TheFileStorageKeepsOneFilePerKey)
{
    // Neither level of this folder exists yet; the first write has to make both.
    const std::string folder = m_Folder.Path() + "/nested/console";
    Game::FileConsoleStorage storage(folder);
    EXPECT_EQ(Game::ToUtf8(storage.Read("missing.json")), "") << "a missing file reads as empty";
    EXPECT_TRUE(storage.TryWrite("history.json", u"{\"entries\":[\"\u00e9\"]}"));
    // The text is stored as UTF-8: the single UTF-16 unit 00E9 becomes the two bytes C3 A9.
    EXPECT_EQ(ReadFile(folder + "/history.json"), "{\"entries\":[\"\xc3\xa9\"]}");
    EXPECT_FALSE(Exists(folder + "/history.json.tmp")) << "the temporary file was renamed";
    EXPECT_EQ(storage.Read("history.json"), u"{\"entries\":[\"\u00e9\"]}");
    // A second write replaces the whole file; the shorter text must leave nothing of the longer
    // one behind.
    EXPECT_TRUE(storage.TryWrite("history.json", u"{}"));
    EXPECT_EQ(storage.Read("history.json"), u"{}");

    for (const char* key : {"", "../escape", "/abs", "a/b", ".hidden", "sp ace"})
    {
        LogCapture capture;
        EXPECT_FALSE(storage.TryWrite(key, u"x")) << key;
        EXPECT_EQ(storage.Read(key), u"") << key;
        // One message comes from the write and one from the read, so neither path skips the check
        // of the key.
        EXPECT_EQ(capture.Count("refuses the key"), 2u) << key;
    }
    // This is where "../escape" would have landed, one level above the storage's folder.
    EXPECT_FALSE(Exists(m_Folder.Path() + "/nested/escape"));

    {
        // The inner scope closes the stream, which flushes the file before it is read. It is one
        // byte over the limit, and the read gives an empty text, not a shortened one.
        std::ofstream big(folder + "/big.json", std::ios::binary);
        big << std::string(Game::FileConsoleStorage::kMaxFileBytes + 1, 'x');
    }
    LogCapture capture;
    EXPECT_EQ(storage.Read("big.json"), u"");
    EXPECT_EQ(capture.Count("is larger than"), 1u);
}

// Damaged stored history in the window's folder: each start keeps a new damaged copy beside it, the
// newest three stay, and nothing else in the folder is touched.
TEST_F(ConsoleWindowTest, TheFileStorageKeepsTheNewestThreeDamagedCopies)
{
    Game::FileConsoleStorage storage(m_Folder.Path());
    // The key has the prefix of the damaged copies but not their form, so the pruning must pass it
    // over.
    ASSERT_TRUE(storage.TryWrite("history.json.damaged-notes", u"not a copy"));
    for (int i = 0; i < 4; ++i)
    {
        // The list is never closed, so the text does not parse. The digit tells the four copies
        // apart.
        const std::u16string damaged = u"{\"entries\":[" + std::u16string(1, char16_t(u'0' + i));
        ASSERT_TRUE(storage.TryWrite("history.json", damaged));
        Game::ConsoleWindow* window = NewWindow(m_Folder.Path());
        ASSERT_TRUE(window->EnsureInitialized());
        EXPECT_EQ(window->get_Console()->History().Count(), 0);
    }
    std::vector<std::string> copies;
    for (const std::string& key : storage.KeysStartingWith("history.json.damaged-"))
        if (IsDamagedCopyOf("history.json", key))
            copies.push_back(key);
    // The names sort in the order the copies were made. After four starts the copy with 0 is gone,
    // and the remaining three have 1, 2 and 3.
    std::sort(copies.begin(), copies.end());
    ASSERT_EQ(copies.size(), 3u);
    for (std::size_t i = 0; i < copies.size(); ++i)
        EXPECT_EQ(Game::ToUtf8(storage.Read(copies[i])), "{\"entries\":[" + std::to_string(i + 1))
            << copies[i];
    EXPECT_EQ(storage.Read("history.json.damaged-notes"), u"not a copy");
    storage.Remove(copies[0]);
    EXPECT_FALSE(Exists(m_Folder.Path() + "/" + copies[0]));
}

TEST_F(ConsoleWindowTest, TheWindowsHistoryOutlivesTheWindow)
{
    {
        // Nothing closes this window, so the history must already be in the file after the submits
        // and cannot depend on a shutdown step.
        Game::ConsoleWindow* window = NewWindow(m_Folder.Path());
        ASSERT_TRUE(window->EnsureInitialized());
        Submit(window, "echo one info");
        Submit(window, "echo two info");
    }
    EXPECT_TRUE(Exists(m_Folder.Path() + "/history.json"));
    Game::ConsoleWindow* again = NewWindow(m_Folder.Path());
    ASSERT_TRUE(again->EnsureInitialized());
    // The second window has a console of its own, so these lines can only come from the file.
    // Index 0 is the oldest, which makes "echo two info" entry 1.
    const Game::CommandHistory history = again->get_Console()->History();
    ASSERT_EQ(history.Count(), 2);
    EXPECT_EQ(Game::ToUtf8(history.Get(1)), "echo two info");
}
} // namespace
} // namespace consoletests
