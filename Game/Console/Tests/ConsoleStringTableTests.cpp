// The console's string table: lower-cased keys for missing texts, the language column chosen by
// name, later rows and loads replacing earlier ones, refused tables (one error, nothing loaded),
// composite formatting, and the checked-in English table covering every text id.

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Game/Console/ConsoleStringTable.h"
#include "Game/Console/DevConsole.h"
#include "Game/Console/Tests/ConsoleTestSupport.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Runtime.h"

namespace
{
using Game::ConsoleStringTable;
using Game::ConsoleText;
using Game::FromUtf8;
using Game::ToUtf8;

struct Captured
{
    std::vector<std::string> errors;
    ConsoleStringTable table{[this](const std::string& message) { errors.push_back(message); }};
};

TEST(ConsoleStringTable, MissingTextsAreTheirLowerCasedKeys)
{
    Captured c;
    EXPECT_TRUE(c.table.Load(u"English", u""));
    EXPECT_EQ(ToUtf8(c.table.Get(ConsoleText::MacroDeleted)), "macrodeleted");
    EXPECT_EQ(ToUtf8(c.table.Get(ConsoleText::NestingTooDeep)), "nestingtoodeep");
    EXPECT_TRUE(c.errors.empty());
}

TEST(ConsoleStringTable, TakesTheNamedLanguageAndLaterRowsWin)
{
    Captured c;
    ASSERT_TRUE(c.table.Load(u"German", u"Key,English,German\r\nEchoName,echo,echo-de\r\n"
                                        u"ListName,list,liste\r\nListName,list,auflisten\r\n"));
    EXPECT_EQ(ToUtf8(c.table.Get(ConsoleText::EchoName)), "echo-de");
    EXPECT_EQ(ToUtf8(c.table.Get(ConsoleText::ListName)), "auflisten");
    // A second load adds and replaces.
    ASSERT_TRUE(c.table.Load(u"English", u"Key,English\nListName,list\nMacroName,macro"));
    EXPECT_EQ(ToUtf8(c.table.Get(ConsoleText::ListName)), "list");
    EXPECT_EQ(ToUtf8(c.table.Get(ConsoleText::MacroName)), "macro");
    EXPECT_EQ(ToUtf8(c.table.Get(ConsoleText::EchoName)), "echo-de");
    EXPECT_TRUE(c.errors.empty());
}

TEST(ConsoleStringTable, RefusedTablesLoadNothingAndLogOneError)
{
    const char16_t* tables[] = {
        u"Name,English\nEchoName,echo",  // no key column
        u"Key,German\nEchoName,echo",    // no English column
        u"Key,English\nEchoName,echo,x", // a row of another width
    };
    for (const char16_t* text : tables)
    {
        Captured c;
        EXPECT_FALSE(c.table.Load(u"English", text)) << ToUtf8(text);
        EXPECT_EQ(c.errors.size(), 1u) << ToUtf8(text);
        EXPECT_EQ(ToUtf8(c.table.Get(ConsoleText::EchoName)), "echoname") << ToUtf8(text);
    }
}

struct FormatCase
{
    const char16_t* format;
    std::string expected;
};

TEST(ConsoleStringTable, FormatsCompositeTexts)
{
    const FormatCase cases[] = {
        {u"{0} arguments; {1} taken", "3 arguments; 2 taken"},
        {u"{1}{0}{1}", "232"},
        {u"{{0}} {0}", "{0} 3"},
        {u"{2} stays", "{2} stays"},
        {u"{0 and {", "{0 and {"},
        {u"{x}", "{x}"},
        {u"no values", "no values"},
    };
    for (const FormatCase& c : cases)
        EXPECT_EQ(ToUtf8(Game::FormatComposite(c.format, {u"3", u"2"})), c.expected) << ToUtf8(c.format);
    Captured c;
    ASSERT_TRUE(c.table.Load(u"English", u"Key,English\nTooManyArguments,\"{0} given, {1} taken\""));
    EXPECT_EQ(ToUtf8(c.table.Format(ConsoleText::TooManyArguments, {u"3", u"2"})), "3 given, 2 taken");
}

TEST(ConsoleStringTable, TheCheckedInTableHasEveryText)
{
    std::ifstream file(GAME_CONSOLE_STRINGS, std::ios::binary);
    ASSERT_TRUE(file.good());
    std::stringstream text;
    text << file.rdbuf();
    Captured c;
    ASSERT_TRUE(c.table.Load(u"English", FromUtf8(text.str())));
    EXPECT_TRUE(c.errors.empty());
    std::int32_t smallest = 0;
    std::int32_t largest = 0;
    Game::EnumRange<ConsoleText>(smallest, largest);
    for (std::int32_t id = smallest; id <= largest; ++id)
    {
        const auto text = ToUtf8(c.table.Get(static_cast<ConsoleText>(id)));
        std::string key = Game::EnumName(static_cast<ConsoleText>(id));
        for (char& ch : key)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_NE(text, key) << "no English text for " << key;
    }
    EXPECT_EQ(ToUtf8(c.table.Get(ConsoleText::EchoName)), "echo");
    EXPECT_EQ(ToUtf8(c.table.Get(ConsoleText::MacroHelp)),
              "Records, stops, deletes or lists macros: macro action [name].");
}
} // namespace

namespace consoletests
{
namespace
{
using Game::ConsoleStringTable;
using Game::ToUtf8;
// An enumeration value's text names its type and member (the number for a value no member has);
// a value of another type and a null value are refused with their managed errors.
TEST_F(ConsoleTest, EnumValueTextNamesTheTypeAndTheMember)
{
    scripting::ClassRecord* status = scripting::ManagedClassOf<Game::CommandStatus>::Get();
    const struct
    {
        std::int32_t value;
        const char* text;
    } cases[] = {{4, "CommandStatus.Error"}, {0, "CommandStatus.Input"}, {2, "CommandStatus.2"}};
    for (const auto& c : cases)
        EXPECT_EQ(ToUtf8(ConsoleStringTable::EnumValueText(scripting::ValueBox(status, &c.value))), c.text);
    const std::int32_t number = 4;
    EXPECT_EQ(
        enginetests::ExceptionClassName(enginetests::CatchManaged(
            [&]
            { ConsoleStringTable::EnumValueText(scripting::ValueBox(scripting::Int32Class(), &number)); })),
        "System.NotSupportedException");
    EXPECT_EQ(enginetests::ExceptionClassName(
                  enginetests::CatchManaged([&] { ConsoleStringTable::EnumValueText(nullptr); })),
              "System.ArgumentNullException");
}
} // namespace
} // namespace consoletests
