/*
 * Turns one input line into a list of commands whose tokens remember where they stood. ParseLine
 * feeds the text to the tokenizer, which switches its separator set at each quotation mark, and
 * Parse then calls ParseCommand until no token is left. Parse consumes the hyphen before a
 * modifier, and ParseCommand consumes the semicolon that ends a command. The finished tokens can
 * be searched by position with TokenAt.
 */
#include "Game/Console/CommandLine.h"

namespace Game
{
std::u16string LowerInvariant(std::u16string_view text)
{
    std::u16string out(text);
    // Each of these capitals lies 32 below its small letter, as 0xC9 becomes 0xE9. 0xD7 is the
    // multiplication sign inside that range; adding 32 would turn it into the division sign.
    for (char16_t& c : out)
        if ((c >= u'A' && c <= u'Z') || (c >= u'\xC0' && c <= u'\xDE' && c != u'\xD7'))
            c = static_cast<char16_t>(c + 32);
    return out;
}

// ---- Tokenizer ----

void CommandLineTokenizer::Reset()
{
    TextTokenizer::Reset();
    // A line that ended inside quotation marks would otherwise leave the next one starting with
    // the flag set.
    m_InQuote = false;
}

std::u16string_view CommandLineTokenizer::NextSeparators(const TextToken& separator)
{
    if (separator.First() == u'"')
    {
        m_InQuote = !m_InQuote;
        return m_InQuote ? kInQuote : kNormal;
    }
    return kNormal;
}

// ---- Tokens ----

void ArgumentToken::SetName(std::u16string_view value)
{
    name = LowerInvariant(value);
}

bool ArgumentToken::Contains(std::int32_t position) const
{
    // The end is included so that a position just behind the last character still belongs to the
    // token: "give" at 0 contains 4. An empty argument contains only its own start.
    return start <= position && position <= start + static_cast<std::int32_t>(text.size());
}

std::string ArgumentToken::Describe() const
{
    return "[" + (name ? ToUtf8(*name) : std::string("-")) + " '" + ToUtf8(text) + "' at " +
           std::to_string(start) + "]";
}

const ArgumentToken* ParsedCommand::TokenAt(std::int32_t position) const
{
    if (nameToken.Contains(position))
        return &nameToken;
    for (const ArgumentToken& argument : arguments)
    {
        if (argument.start > position)
            return nullptr;
        if (argument.Contains(position))
            return &argument;
    }
    return nullptr;
}

std::string ParsedCommand::Describe() const
{
    return std::string(isModifier ? "modifier" : "command") + " '" + ToUtf8(raw) + "'";
}

// ---- Parser ----

std::vector<ParsedCommand> CommandLineParser::ParseLine(std::u16string_view line)
{
    // Set before the tokens are parsed, because ParseCommand reserves its raw text by this length.
    m_LineLength = line.size();
    Feed(line);
    return Finish();
}

std::vector<ParsedCommand> CommandLineParser::Parse()
{
    std::vector<ParsedCommand> commands;
    while (HasMore())
    {
        bool isModifier = false;
        if (Peek().IsSeparator(u'-'))
        {
            if (commands.empty())
                throw CommandParseException(CommandParseError::ModifierWithoutCommand, Peek());
            Next();
            isModifier = true;
        }
        ParseCommand(commands, isModifier);
    }
    // An empty line, or one of only spaces or semicolons, gets here. The record's name token has
    // empty text and start 0, so TokenAt(0) finds it.
    if (commands.empty())
    {
        ArgumentToken name(true);
        name.name = std::u16string(ArgumentToken::kCommandWord);
        commands.emplace_back(std::move(name), false);
    }
    return commands;
}

void CommandLineParser::ParseCommand(std::vector<ParsedCommand>& commands, bool isModifier)
{
    // The command is built in its place at the end of the list once its first word is read; a
    // throw leaves it half made, but the list goes with the failed parse.
    ParsedCommand* command = nullptr;
    // The argument that a following equals sign would name. It stays null right after the
    // command's own word, so "give=3" raises NameExpected.
    ArgumentToken* current = nullptr;
    bool inQuote = false;
    std::u16string raw;
    // A command's text is at most the line's: one block instead of growing token by token.
    raw.reserve(m_LineLength);
    const TextToken* previous = nullptr;
    while (HasMore())
    {
        const TextToken& token = Peek();
        if (token.IsSeparator())
        {
            switch (token.First())
            {
                case u' ':
                    // In "give  5" the second space, at column 5, adds an empty argument starting
                    // there, and 5 becomes the argument after it. Spaces before the command's word
                    // add nothing.
                    if (command != nullptr && previous != nullptr && previous->IsSeparator(u' '))
                    {
                        ArgumentToken& empty = command->arguments.emplace_back();
                        empty.start = token.column;
                    }
                    // Ends the current argument. It also drops the pointer, which the emplace_back
                    // above may have left dangling by moving the vector's elements.
                    current = nullptr;
                    break;
                case u'"':
                    inQuote = !inQuote;
                    break;
                case u'-':
                    if (command != nullptr)
                        command->raw = std::move(raw);
                    return; // the hyphen is the caller's
                case u';':
                    Next();
                    if (command != nullptr)
                        command->raw = std::move(raw);
                    return;
                default: // the equals sign
                    if (current == nullptr)
                        throw CommandParseException(CommandParseError::NameExpected, token);
                    // The word read so far turns out to be a name. In "give count=5" the text
                    // "count" moves to the name, and start goes from 5 to 11, just behind the
                    // equals sign, even if no value follows.
                    current->SetName(current->text);
                    current->text.clear();
                    current->start = token.column + 1;
                    break;
            }
        }
        else if (command == nullptr)
        {
            ArgumentToken name(true);
            name.name = std::u16string(ArgumentToken::kCommandWord);
            name.text = token.text;
            name.start = token.column;
            command = &commands.emplace_back(std::move(name), isModifier);
        }
        else
        {
            if (current == nullptr)
            {
                if (command->arguments.empty())
                    command->arguments.reserve(kArgumentsReserved);
                current = &command->arguments.emplace_back();
            }
            current->start = token.column;
            current->text = token.text;
        }
        Next();
        raw.append(token.text);
        previous = &token;
    }
    if (command == nullptr)
    {
        if (inQuote)
            throw CommandParseException(CommandParseError::UnclosedQuote, LastToken());
        return;
    }
    command->raw = std::move(raw);
    if (inQuote)
        throw CommandParseException(CommandParseError::UnclosedQuote, LastToken());
    // Only the end of the line gets here; a semicolon or hyphen returns earlier, so "give ;" has
    // no trailing empty argument. For "give " the space is at column 4 and the empty argument
    // starts at 5.
    if (previous != nullptr && previous->IsSeparator(u' '))
    {
        ArgumentToken& empty = command->arguments.emplace_back();
        empty.start = previous->column + 1;
    }
}
} // namespace Game
