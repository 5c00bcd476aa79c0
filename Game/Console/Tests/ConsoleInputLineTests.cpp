// The input line's history walks, its change events and Submit, and the text face: each source line
// run, results printed "[Status] text", a parse error printed and the run going on.

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "Game/Console/CommandHistory.h"
#include "Game/Console/ConsoleInputLine.h"
#include "Game/Console/Tests/ConsoleTestSupport.h"

namespace consoletests
{
namespace
{
class ListSource final : public Game::ConsoleLineSource
{
public:
    explicit ListSource(std::vector<std::u16string> lines) : m_Lines(lines.begin(), lines.end()) {}
    bool NextLine(std::u16string& line) override
    {
        if (m_Lines.empty())
            return false;
        line = m_Lines.front();
        m_Lines.pop_front();
        return true;
    }

private:
    std::deque<std::u16string> m_Lines;
};

std::vector<std::string> Walk(Game::ConsoleInputLine& input, const char* steps)
{
    std::vector<std::string> shown;
    for (const char* c = steps; *c != '\0'; ++c)
    {
        if (*c == 'u')
            input.HistoryUp();
        else
            input.HistoryDown();
        shown.push_back(Game::ToUtf8(input.Text()));
    }
    return shown;
}

TEST_F(ConsoleTest, TheInputLineWalksTheHistory)
{
    Game::DevConsole* console = NewConsole();
    for (const char16_t* line : {u"a", u"b", u"c"})
        console->History().Add(line);
    using Shown = std::vector<std::string>;
    {
        Game::ConsoleInputLine input(console);
        EXPECT_EQ(Walk(input, "uuuuu"), (Shown{"c", "b", "a", "", "c"}));
        EXPECT_EQ(input.Caret(), 1);
    }
    {
        Game::ConsoleInputLine input(console);
        EXPECT_EQ(Walk(input, "d"), Shown{"a"});
        EXPECT_EQ(Walk(input, "uuuu"), (Shown{"", "c", "b", "a"}));
    }
    {
        Game::ConsoleInputLine input(console);
        EXPECT_EQ(Walk(input, "uddd"), (Shown{"c", "", "a", "b"}));
    }
}

TEST_F(ConsoleTest, TheInputLineRaisesItsEventsOnlyForChanges)
{
    Game::DevConsole* console = NewConsole();
    Game::ConsoleInputLine input(console);
    std::vector<std::string> events;
    input.TextChanged().Add([&](const std::u16string& text)
                            { events.push_back("text " + Game::ToUtf8(text)); });
    input.CaretMoved().Add([&](std::int32_t caret) { events.push_back("caret " + std::to_string(caret)); });
    input.SetText(u"ab", 2);
    input.SetText(u"ab", 2);
    input.SetText(u"ab", 1);
    EXPECT_EQ(events, (std::vector<std::string>{"caret 2", "text ab", "caret 1", "text ab"}));

    input.SetText(u"   ", 3);
    input.Submit();
    EXPECT_EQ(Game::ToUtf8(input.Text()), "   ") << "a line of blanks is not run";
    EXPECT_EQ(console->History().Count(), 0);
    input.SetText(u"pair 4", 6);
    input.Submit();
    EXPECT_EQ(input.Text(), u"");
    EXPECT_EQ(console->History().Count(), 1);
}

TEST_F(ConsoleTest, TheTextFaceRunsLinesAndPrintsResults)
{
    Game::DevConsole* console = NewConsole();
    Game::RegisterBuiltInCommands(console);
    ListSource source({u"echoname hello warning", u"say \"open", u"nope", u"pair 1 b=3"});
    std::vector<std::string> printed;
    {
        Game::ConsoleTextFace face(console, source,
                                   [&](const std::string& line) { printed.push_back(line); });
        EXPECT_EQ(face.Poll(), 4);
        EXPECT_EQ(face.Poll(), 0);
    }
    EXPECT_EQ(printed, (std::vector<std::string>{
                           "[Input] echoname hello warning",
                           "[Warning] hello",
                           "[Error] ParseError UnclosedQuote|'open' at 5",
                           "[Input] nope",
                           "[Error] UnknownCommand nope|{1}",
                           "[Input] pair 1 b=3",
                           "[Success] 1,3",
                       }));
    EXPECT_EQ(console->History().Count(), 4) << "the malformed line entered the history too";
}

// Lines with a flag for those the source could not keep.
class FlaggedSource final : public Game::ConsoleLineSource
{
public:
    struct Entry
    {
        std::u16string text;
        bool tooLong = false;
    };
    explicit FlaggedSource(std::vector<Entry> lines) : m_Lines(lines.begin(), lines.end()) {}
    bool NextLine(std::u16string& line) override
    {
        if (m_Lines.empty())
            return false;
        line = m_Lines.front().text;
        m_TooLong = m_Lines.front().tooLong;
        m_Lines.pop_front();
        return true;
    }
    bool LastLineTooLong() const override { return m_TooLong; }

private:
    std::deque<Entry> m_Lines;
    bool m_TooLong = false;
};

TEST_F(ConsoleTest, TheTextFaceRefusesOversizedLines)
{
    Game::DevConsole* console = NewConsole();
    Game::RegisterBuiltInCommands(console);
    console->set_Echo(false);
    std::u16string manyWords = u"echoname";
    for (std::size_t i = 0; i < Game::ConsoleTextFace::kMaxWords; ++i)
        manyWords += u" w";
    std::u16string wordsAtLimit = u"pair 1";
    for (std::size_t i = 2; i < Game::ConsoleTextFace::kMaxWords; ++i)
        wordsAtLimit += u";b";
    const std::u16string longText(Game::ConsoleTextFace::kMaxLineLength - 20, u'x');
    FlaggedSource source({
        {u"echoname " + std::u16string(Game::ConsoleTextFace::kMaxLineLength, u'x') + u" info"},
        {u"", true},
        {manyWords},
        {u"echoname " + longText + u" info"},
        {u"nope"},
    });
    std::vector<std::string> printed;
    {
        Game::ConsoleTextFace face(console, source,
                                   [&](const std::string& line) { printed.push_back(line); });
        EXPECT_EQ(face.Poll(), 5);
    }
    ASSERT_EQ(printed.size(), 5u);
    EXPECT_EQ(printed[0], "[Error] LineTooLong 65536|{1}");
    EXPECT_EQ(printed[1], "[Error] LineTooLong 65536|{1}") << "a line the source dropped";
    EXPECT_EQ(printed[2], "[Error] TooManyWords 256|{1}");
    EXPECT_EQ(printed[3], "[Info] " + Game::ToUtf8(longText)) << "a long line within the limit runs";
    EXPECT_EQ(printed[4], "[Error] UnknownCommand nope|{1}");
    EXPECT_EQ(console->History().Count(), 2) << "refused lines are not run, so not entered";

    FlaggedSource atLimit({{wordsAtLimit}});
    printed.clear();
    Game::ConsoleTextFace face(console, atLimit, [&](const std::string& line) { printed.push_back(line); });
    face.Poll();
    ASSERT_FALSE(printed.empty());
    EXPECT_EQ(printed[0], "[Success] 1,2") << "a line of exactly the most words runs";
}
} // namespace
} // namespace consoletests
