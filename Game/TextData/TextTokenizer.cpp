/*
 * Cuts UTF-16 text into text and separator tokens with a scan that can stop and resume between
 * chunks. Tokenize appends to one buffer and walks it with two indices: how far characters were
 * scanned and how far they went into tokens. A piece that contains an escape is gathered in a
 * second string, since it is no longer one unbroken run of the buffer. After each separator the
 * set for the next character may change. FlushInto turns what is left into a last token, hands the
 * list over and resets the scanner.
 */
#include "Game/TextData/TextTokenizer.h"

#include "ScriptingRuntime/ManagedString.h"

namespace Game
{
bool IsWhite(char16_t c)
{
    switch (c)
    {
        case u' ':
        case u'\t':
        case u'\n':
        case u'\v':
        case u'\f':
        case u'\r':
        case u'\x85':
        case u'\xA0':
        case u'\x1680':
        case u'\x2028':
        case u'\x2029':
        case u'\x202F':
        case u'\x205F':
        case u'\x3000':
            return true;
        default:
            return c >= u'\x2000' && c <= u'\x200A';
    }
}

std::u16string_view TrimWhite(std::u16string_view text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsWhite(text[begin]))
        ++begin;
    while (end > begin && IsWhite(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

std::string ToUtf8(std::u16string_view text)
{
    std::string out(text.size() * scripting::kMaxUtf8BytesPerUtf16Unit + 1, '\0');
    std::size_t written = 0;
    // A failed conversion gives an empty string, not a partial one.
    if (!scripting::Utf16ToUtf8(text.data(), text.size(), out.data(), out.size(), &written))
        return std::string();
    out.resize(written);
    return out;
}

std::u16string FromUtf8(std::string_view text)
{
    std::u16string out;
    scripting::Utf8ToUtf16(text.data(), text.size(), out);
    return out;
}

std::string TextToken::Describe() const
{
    return "'" + ToUtf8(text) + "' (" + (IsSeparator() ? "Separator" : "Text") + ") at line " +
           std::to_string(line) + ", column " + std::to_string(column);
}

TextTokenizer::TextTokenizer(bool trim) : m_Trim(trim)
{
    // Named with its class because no subclass part exists yet at this point; FlushInto makes the
    // virtual call.
    TextTokenizer::Reset();
}

void TextTokenizer::Reset()
{
    m_Tokens.clear();
    m_Buffer.clear();
    m_Pending.clear();
    m_Consumed = 0;
    m_Scanned = 0;
    m_Line = 0;
    m_Column = 0;
    m_EscapePending = false;
    m_Started = false;
}

std::u16string_view TextTokenizer::NextSeparators(const TextToken&)
{
    return InitialSeparators();
}

void TextTokenizer::EmitText(std::u16string text)
{
    // Stamped with the position reached after the previous token, then the column moves past it.
    const auto length = static_cast<std::int32_t>(text.size());
    m_Tokens.emplace_back(std::move(text), TokenKind::Text, m_Line, m_Column);
    m_Column += length;
}

void TextTokenizer::SetSeparators(std::u16string_view separators)
{
    // Compared by content, so an unchanged set costs no mask rebuild. Only the view is stored: the
    // characters a subclass returns must stay alive while the set is in force, as a string
    // literal's do.
    if (separators == m_Separators)
        return;
    m_Separators = separators;
    m_AsciiSeparators[0] = m_AsciiSeparators[1] = 0;
    m_HasWideSeparators = false;
    for (char16_t c : separators)
    {
        // A comma (44) sets bit 44 of word 0; a vertical bar (124) sets bit 60 of word 1.
        if (c < 128)
            m_AsciiSeparators[c >> 6] |= std::uint64_t{1} << (c & 63);
        else
            m_HasWideSeparators = true;
    }
}

void TextTokenizer::EmitSeparator(char16_t c)
{
    m_Tokens.emplace_back(std::u16string(1, c), TokenKind::Separator, m_Line, m_Column);
    m_Column += 1;
    SetSeparators(NextSeparators(m_Tokens.back()));
}

TextTokenizer& TextTokenizer::Tokenize(std::u16string_view text)
{
    if (!m_Started)
    {
        SetSeparators(InitialSeparators());
        m_Started = true;
    }
    {
        // After "ab,cd" m_Consumed is 3 and m_Scanned is 5; the erase leaves "cd" and m_Scanned
        // becomes 2, so the loop below resumes at the first new character.
        m_Buffer.erase(0, m_Consumed);
        m_Scanned -= m_Consumed;
        m_Consumed = 0;
    }
    m_Buffer.append(text);
    // Room for a token per eight characters up front (structured text has about one per four), so
    // the list grows a few times instead of many.
    if (m_Tokens.capacity() - m_Tokens.size() < text.size() / 8)
        m_Tokens.reserve(m_Tokens.size() + text.size() / 8);

    for (std::size_t i = m_Scanned; i < m_Buffer.size(); ++i)
    {
        const char16_t c = m_Buffer[i];
        if (m_EscapePending)
        {
            m_Pending.push_back(c);
            m_EscapePending = false;
            m_Consumed = i + 1;
            continue;
        }
        if (c == u'\n')
        {
            ++m_Line;
            m_Column = 0;
        }
        // Tested before the set, so a backslash escapes even if a set contains it. In a\,b, the
        // pending string grows from "a" to "a,", and the last comma adds "b", giving one token.
        if (c == u'\\')
        {
            m_Pending.append(m_Buffer, m_Consumed, i - m_Consumed);
            m_Consumed = i + 1; // the escaped character is taken by the step above
            m_EscapePending = true;
        }
        else if (IsSeparator(c))
        {
            if (m_Pending.empty())
            {
                // No escape in the piece: it is taken from the buffer as it stands.
                std::u16string_view piece(m_Buffer.data() + m_Consumed, i - m_Consumed);
                if (m_Trim)
                    piece = TrimWhite(piece);
                // An empty piece gives no token: two commas in a row arrive as two separators, and
                // the parser has to infer the empty cell between them.
                if (!piece.empty())
                    EmitText(std::u16string(piece));
            }
            else
            {
                m_Pending.append(m_Buffer, m_Consumed, i - m_Consumed);
                std::u16string piece = m_Trim ? std::u16string(TrimWhite(m_Pending)) : m_Pending;
                m_Pending.clear();
                if (!piece.empty())
                    EmitText(std::move(piece));
            }
            EmitSeparator(c);
            m_Consumed = i + 1;
        }
    }
    m_Scanned = m_Buffer.size();
    return *this;
}

TokenList TextTokenizer::Flush()
{
    TokenList tokens;
    FlushInto(tokens);
    return tokens;
}

void TextTokenizer::FlushInto(TokenList& tokens)
{
    // The pending string goes first because its characters stand before the unconsumed tail of the
    // buffer.
    std::u16string rest = m_Pending;
    if (m_Consumed < m_Buffer.size())
        rest.append(m_Buffer, m_Consumed, std::u16string::npos);
    if (!rest.empty())
        m_Tokens.emplace_back(std::move(rest), TokenKind::Text, m_Line, m_Column);
    // The list passed in comes back here with its old entries, which the reset drops.
    tokens.swap(m_Tokens);
    Reset();
}
} // namespace Game
