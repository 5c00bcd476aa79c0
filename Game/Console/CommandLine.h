#pragma once
// The grammar of the console's input line. One line may hold several commands separated by
// semicolons; a command written after a hyphen is a modifier of the command group before it
// ("a 1 -repeat 3"). Words are separated by spaces; name=value names an argument; quotation marks
// protect spaces, hyphens, semicolons and equals signs; a backslash takes the next character
// literally everywhere.
//
// The parse serves both running a line and suggesting completions for an unfinished one, so every
// token keeps its position in the line, an empty or unfinished line still yields a command record,
// and two spaces in a row or a trailing space leave an empty argument there. Positions are the
// tokenizer's columns: character offsets on one line, shifted by one after each backslash escape.
//
// Malformed lines raise TokenParseException<CommandParseError>: an equals sign with no word before it
// (NameExpected), a line that ends inside quotation marks (UnclosedQuote), a line that begins with a
// hyphen (ModifierWithoutCommand). Unknown names and argument counts are for execution to judge.
//
// Threads: main thread only.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Game/TextData/TokenParser.h"

namespace Game
{
#define GAME_COMMAND_PARSE_ERRORS(X)                                                                         \
    X(NameExpected, 0)                                                                                       \
    X(UnclosedQuote, 1)                                                                                      \
    X(ModifierWithoutCommand, 2)
TEXTDATA_ENUM(CommandParseError, GAME_COMMAND_PARSE_ERRORS)
#undef GAME_COMMAND_PARSE_ERRORS

using CommandParseException = TokenParseException<CommandParseError>;

class CommandLineTokenizer final : public TextTokenizer
{
public:
    CommandLineTokenizer() : TextTokenizer(false) {}
    void Reset() override;
    std::u16string_view InitialSeparators() const override { return kNormal; }
    std::u16string_view NextSeparators(const TextToken& separator) override;

    static constexpr std::u16string_view kNormal = u" \"-;=";
    static constexpr std::u16string_view kInQuote = u"\"";

private:
    bool m_InQuote = false;
};

struct ArgumentToken
{
    // The word a command's name token holds in its name field.
    static constexpr std::u16string_view kCommandWord = u"command";

    explicit ArgumentToken(bool isName = false) : isName(isName) {}

    std::optional<std::u16string> name; // lower case; absent for a positional argument
    std::u16string text;                // as typed
    std::int32_t start = 0;
    std::int32_t parameter = -1; // the bound parameter's position; -1 until binding
    bool isName = false;

    void SetName(std::u16string_view value);
    bool IsBound() const { return parameter >= 0; }
    // start <= position <= start + length of the text.
    bool Contains(std::int32_t position) const;
    std::string Describe() const;
};

struct ParsedCommand
{
    ParsedCommand(ArgumentToken nameToken, bool isModifier)
        : isModifier(isModifier), nameToken(std::move(nameToken))
    {
    }

    bool isModifier = false;
    std::u16string raw; // the text of the line the command came from
    ArgumentToken nameToken;
    std::vector<ArgumentToken> arguments;

    // The name token when it contains the position, else the first argument that does (scanning stops
    // at the first argument that starts after it); null when none does.
    const ArgumentToken* TokenAt(std::int32_t position) const;
    std::string Describe() const;
};

class CommandLineParser final : public TokenParser<std::vector<ParsedCommand>>
{
public:
    CommandLineParser() : TokenParser(std::make_unique<CommandLineTokenizer>()) {}
    // Feed and Finish: the commands of the line, never none; throws CommandParseException.
    std::vector<ParsedCommand> ParseLine(std::u16string_view line);

protected:
    std::vector<ParsedCommand> Parse() override;

private:
    // Room for this many arguments is made with a command's first one (lines seldom hold more).
    static constexpr std::size_t kArgumentsReserved = 4;

    // Appends the next command to `commands`; nothing when the tokens up to the next semicolon or
    // hyphen hold no word.
    void ParseCommand(std::vector<ParsedCommand>& commands, bool isModifier);

    std::size_t m_LineLength = 0; // of the line being parsed
};

// Lower case by the invariant rules for the Latin letters of the basic plane's first block.
std::u16string LowerInvariant(std::u16string_view text);
} // namespace Game
