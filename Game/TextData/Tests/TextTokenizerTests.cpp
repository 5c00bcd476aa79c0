// The tokenizer's cutting rules (separators, escapes, trimming, the untrimmed last token, line and
// column stamps), chunked input, the parser base's bounds and the enumeration helpers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/TextData/EnumRange.h"
#include "Game/TextData/TokenParser.h"

namespace
{
using Game::TextToken;
using Game::TokenKind;

class CommaTokenizer : public Game::TextTokenizer
{
public:
    explicit CommaTokenizer(bool trim) : TextTokenizer(trim) {}
    std::u16string_view InitialSeparators() const override { return u","; }
};

// "T:text@line:column" or "S:c@line:column" per token, for compact expectations.
std::vector<std::string> Describe(const Game::TokenList& tokens)
{
    std::vector<std::string> out;
    for (const TextToken& token : tokens)
        out.push_back(std::string(token.IsSeparator() ? "S:" : "T:") + Game::ToUtf8(token.text) + "@" +
                      std::to_string(token.line) + ":" + std::to_string(token.column));
    return out;
}

std::vector<std::string> Cut(std::u16string_view text, bool trim)
{
    CommaTokenizer tokenizer(trim);
    return Describe(tokenizer.Tokenize(text).Flush());
}

struct CutCase
{
    const char* name;
    std::u16string text;
    bool trim;
    std::vector<std::string> tokens;
};

TEST(TextTokenizer, CutsTextAsTheRulesSay)
{
    const CutCase cases[] = {
        {"separator between letters", u"a,b", false, {"T:a@0:0", "S:,@0:1", "T:b@0:2"}},
        {"escaped separator", u"a\\,b", false, {"T:a,b@0:0"}},
        {"blanks trimmed away", u"  ,x", true, {"S:,@0:0", "T:x@0:1"}},
        {"blanks kept without trim", u"  ,x", false, {"T:  @0:0", "S:,@0:2", "T:x@0:3"}},
        {"last token never trimmed", u"a, b ", true, {"T:a@0:0", "S:,@0:1", "T: b @0:2"}},
        {"trailing backslash dropped", u"ab\\", false, {"T:ab@0:0"}},
        {"two separators in a row", u",,", false, {"S:,@0:0", "S:,@0:1"}},
        {"two lines without separators", u"x\ny", false, {"T:x\ny@1:0"}},
        {"escaped line feed not counted", u"x\\\ny", false, {"T:x\ny@0:0"}},
        {"escaped backslash", u"a\\\\,b", false, {"T:a\\@0:0", "S:,@0:2", "T:b@0:3"}},
        {"escaped letter n stays n", u"\\n,", false, {"T:n@0:0", "S:,@0:1"}},
        {"line feed resets the column", u"ab,\ncd,", false, {"T:ab@0:0", "S:,@0:2", "T:\ncd@1:0", "S:,@1:3"}},
        {"empty text", u"", true, {}},
    };
    for (const CutCase& c : cases)
        EXPECT_EQ(Cut(c.text, c.trim), c.tokens) << c.name;
}

TEST(TextTokenizer, ChunkedInputCutsAsTheWholeText)
{
    const std::u16string text = u"ab,c\\,d,\nef\\\\,,g";
    const std::vector<std::string> whole = Cut(text, false);
    for (std::size_t split = 0; split <= text.size(); ++split)
    {
        CommaTokenizer tokenizer(false);
        tokenizer.Tokenize(std::u16string_view(text).substr(0, split));
        tokenizer.Tokenize(std::u16string_view(text).substr(split));
        EXPECT_EQ(Describe(tokenizer.Flush()), whole) << "split at " << split;
    }
}

TEST(TextTokenizer, FlushStartsOver)
{
    CommaTokenizer tokenizer(false);
    tokenizer.Tokenize(u"a\nb,c");
    EXPECT_EQ(tokenizer.Flush().size(), 3u);
    // Counters and text were reset: the next input starts at line 0, column 0.
    EXPECT_EQ(Describe(tokenizer.Tokenize(u"d,").Flush()), (std::vector<std::string>{"T:d@0:0", "S:,@0:1"}));
}

TEST(TextTokenizer, FlushIntoAReusedListHoldsOnlyTheNewText)
{
    // One list passed back each time, as a parser does: a short text after a long one, a text
    // with a trailing escape, an empty text and a chunked one must each yield exactly their own
    // tokens, nothing left of the list's last contents or the tokenizer's last state.
    CommaTokenizer tokenizer(false);
    Game::TokenList kept;
    tokenizer.Tokenize(u"aa,bb,cc,dd,ee,ff,gg,hh");
    tokenizer.FlushInto(kept);
    EXPECT_EQ(kept.size(), 15u);
    const struct
    {
        const char* name;
        std::u16string first, second;
        std::vector<std::string> tokens;
    } steps[] = {
        {"short after long", u"x,", u"", {"T:x@0:0", "S:,@0:1"}},
        {"trailing escape", u"p\\", u"", {"T:p@0:0"}},
        {"separator first", u",q", u"", {"S:,@0:0", "T:q@0:1"}},
        {"empty text", u"", u"", {}},
        {"escape across chunks", u"r\\", u",s", {"T:r,s@0:0"}},
        {"escaped backslash", u"\\\\,", u"t", {"T:\\@0:0", "S:,@0:1", "T:t@0:2"}},
    };
    for (const auto& step : steps)
    {
        tokenizer.Tokenize(step.first);
        if (!step.second.empty())
            tokenizer.Tokenize(step.second);
        tokenizer.FlushInto(kept);
        EXPECT_EQ(Describe(kept), step.tokens) << step.name;
        // The plain flush after it agrees and finds nothing waiting.
        EXPECT_TRUE(tokenizer.Flush().empty());
    }
}

#define PROBE_CODES(X) X(First, 3) X(Second, -7) X(Third, 12)
TEXTDATA_ENUM(ProbeCode, PROBE_CODES)
#undef PROBE_CODES

enum class NoValues : std::int32_t
{
};
std::span<const Game::EnumMember<NoValues>> EnumMembers(NoValues)
{
    return {};
}

TEST(TextTokenizer, EnumRangeFindsTheDeclaredBounds)
{
    std::int32_t smallest = 0;
    std::int32_t largest = 0;
    Game::EnumRange<ProbeCode>(smallest, largest);
    EXPECT_EQ(smallest, -7);
    EXPECT_EQ(largest, 12);
    EXPECT_EQ(Game::EnumMaxValue<ProbeCode>(), 12);
    Game::EnumRange<NoValues>(smallest, largest);
    EXPECT_EQ(smallest, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(largest, std::numeric_limits<std::int32_t>::min());
    EXPECT_STREQ(Game::EnumName(ProbeCode::Second), "Second");
    EXPECT_EQ(Game::EnumName(static_cast<ProbeCode>(4)), nullptr);
}

// A parser that reads every token and one more, to show that reading past the end throws.
class GreedyParser : public Game::TokenParser<int>
{
public:
    GreedyParser() : TokenParser(std::make_unique<CommaTokenizer>(true)) {}

protected:
    int Parse() override
    {
        int count = 0;
        while (HasMore())
        {
            Next();
            ++count;
        }
        if (SkipBlank())
            return -1;
        Next(); // past the end
        return count;
    }
};

TEST(TextTokenizer, ParsersCannotReadPastTheLastToken)
{
    GreedyParser parser;
    parser.Feed(u"a,b");
    EXPECT_THROW(parser.Finish(), std::out_of_range);
    // The parser was cleared and can be fed again.
    parser.Feed(u"");
    EXPECT_THROW(parser.Finish(), std::out_of_range);
}

TEST(TextTokenizer, ParseExceptionsNameTheCodeAndToken)
{
    const Game::TokenParseException<ProbeCode> withToken(ProbeCode::Third,
                                                         TextToken(u"x", TokenKind::Separator, 2, 5));
    EXPECT_EQ(withToken.GetCode(), ProbeCode::Third);
    EXPECT_STREQ(withToken.CodeName(), "Third");
    EXPECT_NE(std::string(withToken.what()).find("Third"), std::string::npos);
    EXPECT_NE(std::string(withToken.what()).find("line 2, column 5"), std::string::npos);
    const Game::TokenParseException<ProbeCode> without(ProbeCode::First, std::nullopt);
    EXPECT_FALSE(without.Token().has_value());
    EXPECT_NE(std::string(without.what()).find("no token"), std::string::npos);
}
} // namespace
