#pragma once
// The text-data library's scanner: cuts text into tokens at single separator characters. Each
// subclass chooses the separator set and may change it after every separator it meets (the JSON
// tokenizer switches to a quotation-mark-only set inside strings). A backslash makes the next
// character literal: it is never a separator and never counts as a line feed; the backslash itself
// is dropped. Tokens carry the line (line feeds scanned before them) and the column, which moves
// only when a token is emitted (by the emitted text's length, or 1 for a separator) and returns to 0
// at each line feed scanned.
//
// The tokenizer never fails on any input; it keeps no limit of its own, since every token holds
// text of the input, so its memory is bounded by the input's size. Text after the last separator
// waits until the next Tokenize call or Flush. A later Tokenize call scans only the characters it
// has not seen, so chunked input costs one pass, and an escape at the end of one chunk applies to
// the first character of the next.
//
// Text is UTF-16 code units, as the game's managed strings hold it: positions are unit offsets.
// Threads: one thread at a time per tokenizer.

#include <cstdint>
#include <string>
#include <vector>

namespace Game
{
enum class TokenKind : std::int32_t
{
    Text = 0,
    Separator = 1,
};

struct TextToken
{
    TokenKind kind = TokenKind::Text;
    std::u16string text; // a separator's single character
    std::int32_t line = 0;
    std::int32_t column = 0;

    TextToken() = default;
    TextToken(std::u16string text, TokenKind kind, std::int32_t line, std::int32_t column)
        : kind(kind), text(std::move(text)), line(line), column(column)
    {
    }
    bool IsSeparator() const { return kind == TokenKind::Separator; }
    // The first character of the text, 0 for an empty text.
    char16_t First() const { return text.empty() ? u'\0' : text[0]; }
    bool IsSeparator(char16_t c) const { return IsSeparator() && First() == c; }
    // "'text' (Separator) at line L, column C", in UTF-8 for messages.
    std::string Describe() const;
};

using TokenList = std::vector<TextToken>;

class TextTokenizer
{
public:
    explicit TextTokenizer(bool trim);
    virtual ~TextTokenizer() = default;
    TextTokenizer(const TextTokenizer&) = delete;
    TextTokenizer& operator=(const TextTokenizer&) = delete;

    // Clears the scanning state; the separator set stays. Subclasses extend it and call this first.
    virtual void Reset();
    // The set in force at the start of input.
    virtual std::u16string_view InitialSeparators() const = 0;
    // The set in force after the separator token was emitted; the base gives the initial set.
    virtual std::u16string_view NextSeparators(const TextToken& separator);

    TextTokenizer& Tokenize(std::u16string_view text);
    // The text still waiting becomes one last Text token (never trimmed), then the tokenizer resets
    // and hands over the list it built.
    TokenList Flush();
    // As Flush, with the tokens handed over into `tokens` (its old entries dropped): the two lists'
    // storage is exchanged, so a caller that clears and passes the same list each time keeps both
    // blocks between texts instead of growing a new list for every one.
    void FlushInto(TokenList& tokens);
    bool IsSeparator(char16_t c) const
    {
        if (c < 128)
            return ((m_AsciiSeparators[c >> 6] >> (c & 63)) & 1u) != 0;
        return m_HasWideSeparators && m_Separators.find(c) != std::u16string_view::npos;
    }
    bool Trims() const { return m_Trim; }

private:
    void EmitText(std::u16string text);
    void EmitSeparator(char16_t c);
    // Makes the set the one in force, with its lookup mask.
    void SetSeparators(std::u16string_view separators);

    std::u16string_view m_Separators;
    // The set's characters below 128 as bits, so the scan tests a character with one lookup.
    std::uint64_t m_AsciiSeparators[2] = {0, 0};
    bool m_HasWideSeparators = false;
    TokenList m_Tokens;
    bool m_Trim;
    bool m_EscapePending = false;
    bool m_Started = false;     // a Tokenize call since the last reset chose the initial set
    std::size_t m_Consumed = 0; // first buffer index not yet turned into a token
    std::size_t m_Scanned = 0;  // first buffer index not yet scanned
    std::int32_t m_Line = 0;
    std::int32_t m_Column = 0;
    std::u16string m_Buffer;
    std::u16string m_Pending;
};

// Leading and trailing white space removed (space, tab, line breaks, vertical tab, form feed and
// the other Unicode white space of the basic plane the game's texts use).
std::u16string_view TrimWhite(std::u16string_view text);
bool IsWhite(char16_t c);
// Conversions for messages and files (invalid sequences become U+FFFD).
std::string ToUtf8(std::u16string_view text);
std::u16string FromUtf8(std::string_view text);
} // namespace Game
