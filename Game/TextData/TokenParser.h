#pragma once
// The base of the parsers over a tokenizer's list (the JSON reader, the table reader, the
// console's command-line parser): Feed the whole text, then Finish, which flushes the tokenizer,
// runs the subclass's Parse over the list and clears it. Parsers report syntax errors by throwing
// TokenParseException with their own code and the offending token (a copy, so it outlives the list).
// Next and Peek past the last token throw std::out_of_range: a parser never reads past its input.
//
// Threads: one thread at a time per parser.

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "Game/TextData/EnumRange.h"
#include "Game/TextData/TextTokenizer.h"

namespace Game
{
// What every parse error shares, so a caller may catch any parser's error in one place.
class TokenParseError : public std::runtime_error
{
public:
    TokenParseError(const std::string& message, std::optional<TextToken> token)
        : std::runtime_error(message), m_Token(std::move(token))
    {
    }
    // The token the error was found at; empty when there was none.
    const std::optional<TextToken>& Token() const { return m_Token; }
    virtual const char* CodeName() const = 0;

private:
    std::optional<TextToken> m_Token;
};

template <typename Code>
class TokenParseException : public TokenParseError
{
public:
    TokenParseException(Code code, std::optional<TextToken> token)
        : TokenParseError(MessageOf(code, token), std::move(token)), m_Code(code)
    {
    }
    Code GetCode() const { return m_Code; }
    const char* CodeName() const override { return NameOf(m_Code); }

private:
    static const char* NameOf(Code code)
    {
        const char* name = EnumName(code);
        return name != nullptr ? name : "unknown error";
    }
    static std::string MessageOf(Code code, const std::optional<TextToken>& token)
    {
        return std::string(NameOf(code)) + " at " + (token ? token->Describe() : std::string("no token"));
    }

    Code m_Code;
};

template <typename T>
class TokenParser
{
public:
    explicit TokenParser(std::unique_ptr<TextTokenizer> tokenizer) : m_Tokenizer(std::move(tokenizer)) {}
    virtual ~TokenParser() = default;
    TokenParser(const TokenParser&) = delete;
    TokenParser& operator=(const TokenParser&) = delete;

    TokenParser& Feed(std::u16string_view text)
    {
        m_Tokenizer->Tokenize(text);
        m_Position = 0;
        return *this;
    }
    // Throws the subclass's TokenParseException; the parser is cleared either way.
    T Finish()
    {
        m_Tokenizer->FlushInto(m_Tokens);
        m_Position = 0;
        struct ClearOnExit
        {
            TokenParser* parser;
            ~ClearOnExit() { parser->Clear(); }
        } clear{this};
        return Parse();
    }

protected:
    virtual T Parse() = 0;
    // The token list keeps its room for the next text unless a long text grew it past kKeptTokens.
    virtual void Clear()
    {
        m_Tokens.clear();
        if (m_Tokens.capacity() > kKeptTokens)
            TokenList().swap(m_Tokens);
        m_Position = 0;
    }
    static constexpr std::size_t kKeptTokens = 256;

    const TextToken& Next()
    {
        const TextToken& token = Peek();
        ++m_Position;
        return token;
    }
    const TextToken& Peek() const
    {
        if (!HasMore())
            throw std::out_of_range("the parser has read every token");
        return m_Tokens[m_Position];
    }
    bool HasMore() const { return m_Position < m_Tokens.size(); }
    // The last token, for errors at the end of input; empty when there are none.
    std::optional<TextToken> LastToken() const
    {
        if (m_Tokens.empty())
            return std::nullopt;
        return m_Tokens.back();
    }
    // Consumes Text tokens that are blank; true when a separator follows, false at a non-blank Text
    // token or at the end.
    bool SkipBlank()
    {
        while (HasMore() && !Peek().IsSeparator() && TrimWhite(Peek().text).empty())
            ++m_Position;
        return HasMore() && Peek().IsSeparator();
    }
    TextTokenizer& Tokenizer() { return *m_Tokenizer; }

    TokenList m_Tokens;
    std::size_t m_Position = 0;

private:
    std::unique_ptr<TextTokenizer> m_Tokenizer;
};
} // namespace Game
