// The console's line grammar: names, positional and named arguments with their positions, empty
// arguments from doubled and trailing spaces, quotation marks, escapes, several commands and
// modifiers, raw texts, the three parse errors, and the token under a position.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/Console/CommandLine.h"

namespace
{
using Game::CommandLineParser;
using Game::CommandParseError;
using Game::FromUtf8;
using Game::ParsedCommand;
using Game::ToUtf8;

// "name@start" then, per argument, "[name=]text@start"; modifiers start with '-'; then "|raw".
std::vector<std::string> Shape(const std::vector<ParsedCommand>& commands)
{
    std::vector<std::string> out;
    for (const ParsedCommand& command : commands)
    {
        std::string line = (command.isModifier ? "-" : "") + ToUtf8(command.nameToken.text) + "@" +
                           std::to_string(command.nameToken.start);
        // An unnamed argument prints without "=", so it cannot be mistaken for one with an empty
        // name. The empty argument of "say " prints as "@4".
        for (const Game::ArgumentToken& argument : command.arguments)
            line += " " + (argument.name ? ToUtf8(*argument.name) + "=" : std::string()) +
                    ToUtf8(argument.text) + "@" + std::to_string(argument.start);
        out.push_back(line + "|" + ToUtf8(command.raw));
    }
    return out;
}

struct LineCase
{
    const char* line;
    std::vector<std::string> shape;
};

TEST(CommandLine, ParsesLinesIntoCommands)
{
    // Positions count from the start of the whole line, for later commands too: in "a 1; b 2" the
    // b is at 5. They point past a hyphen and past an opening quotation mark, so in say x="a b" y
    // the quoted text starts at 7, not 6. Argument names come out in lower case, a quoted "-1"
    // stays an argument, and a lone hyphen at the end adds no modifier.
    const LineCase cases[] = {
        {"say hello", {"say@0 hello@4|say hello"}},
        {"say  hello", {"say@0 @4 hello@5|say  hello"}},
        {"say ", {"say@0 @4|say "}},
        {"", {"@0|"}},
        {"  a", {"a@2|  a"}},
        {"say x=5", {"say@0 x=5@6|say x=5"}},
        {"say X=5", {"say@0 x=5@6|say X=5"}},
        {"say \"a b\"", {"say@0 a b@5|say \"a b\""}},
        {"say \"-1\"", {"say@0 -1@5|say \"-1\""}},
        {"say a\\;b", {"say@0 a;b@4|say a;b"}},
        {"a 1; b 2", {"a@0 1@2|a 1", "b@5 2@7| b 2"}},
        {"a 1 -r 2", {"a@0 1@2|a 1 ", "-r@5 2@7|r 2"}},
        {"a -", {"a@0|a "}},
        {"a -m1 -m2", {"a@0|a ", "-m1@3|m1 ", "-m2@7|m2"}},
        {"a; -x", {"a@0|a", "-x@4|x"}},
        {"say x=\"a b\" y", {"say@0 x=a b@7 y@12|say x=\"a b\" y"}},
    };
    for (const LineCase& c : cases)
    {
        // A new parser for each case keeps the state left by one line out of the next.
        CommandLineParser parser;
        EXPECT_EQ(Shape(parser.ParseLine(FromUtf8(c.line))), c.shape) << c.line;
    }
}

struct ErrorCase
{
    const char* line;
    CommandParseError code;
    const char* token;
};

TEST(CommandLine, RefusesMalformedLines)
{
    // For an unclosed quotation the token holds the text read so far, or the mark itself when
    // nothing follows it.
    const ErrorCase cases[] = {
        {"say =5", CommandParseError::NameExpected, "="},
        {"say=5", CommandParseError::NameExpected, "="},
        {"say \"a", CommandParseError::UnclosedQuote, "a"},
        {"\"", CommandParseError::UnclosedQuote, "\""},
        {"-r", CommandParseError::ModifierWithoutCommand, "-"},
        {"  -r 2", CommandParseError::ModifierWithoutCommand, "-"},
    };
    for (const ErrorCase& c : cases)
    {
        CommandLineParser parser;
        try
        {
            parser.ParseLine(FromUtf8(c.line));
            // Reached only when nothing was thrown; it records the failure and lets the remaining
            // cases run.
            ADD_FAILURE() << "no error for " << c.line;
        }
        catch (const Game::CommandParseException& error)
        {
            EXPECT_EQ(error.GetCode(), c.code) << c.line;
            // Fatal, because the next check dereferences the optional. It ends the whole test,
            // including the cases still to come.
            ASSERT_TRUE(error.Token().has_value()) << c.line;
            EXPECT_EQ(ToUtf8(error.Token()->text), c.token) << c.line;
        }
        // The parser is usable again after an error.
        EXPECT_EQ(parser.ParseLine(u"ok").front().nameToken.text, u"ok");
    }
}

TEST(CommandLine, FindsTheTokenUnderAPosition)
{
    CommandLineParser parser;
    const std::vector<ParsedCommand> commands = parser.ParseLine(u"say one two");
    const ParsedCommand& say = commands.front();
    // The position just after a token still belongs to it: 3 finds "say", while 4 starts "one". 11
    // is the length of the line and still finds "two"; 12 lies beyond it.
    struct
    {
        std::int32_t position;
        const char* text; // null for none
    } cases[] = {{0, "say"}, {3, "say"}, {4, "one"}, {7, "one"}, {8, "two"}, {11, "two"}, {12, nullptr}};
    for (const auto& c : cases)
    {
        const Game::ArgumentToken* token = say.TokenAt(c.position);
        if (c.text == nullptr)
            EXPECT_EQ(token, nullptr) << c.position;
        else
        {
            ASSERT_NE(token, nullptr) << c.position;
            EXPECT_EQ(ToUtf8(token->text), c.text) << c.position;
        }
    }
    // SuggestionEngine::SourceFor goes by this flag when it offers command names instead of an
    // argument's values.
    EXPECT_TRUE(say.nameToken.isName);
    EXPECT_EQ(say.nameToken.name, std::u16string(Game::ArgumentToken::kCommandWord));
}
} // namespace
