// The input field's built-in character rules over plain text: every rule's cases, the neighbours
// read at the text's ends, and the bounded, compiled-once validation pattern.

#include <gtest/gtest.h>

#include <string>

#include "Managed/TextMesh/InputField/InputFieldValidation.h"

namespace
{
using namespace TextMesh::inputvalidation;

struct Case
{
    Rule rule;
    const char16_t* text;
    std::int32_t pos;
    std::int32_t anchor;
    std::int32_t focus;
    char16_t typed;
    char16_t expected;
};

TEST(InputFieldValidation, EveryRuleCase)
{
    const Case cases[] = {
        {Rule::None, u"abc", 1, 1, 1, u'%', u'%'},
        {Rule::Digit, u"", 0, 0, 0, u'7', u'7'},
        {Rule::Digit, u"", 0, 0, 0, u'-', 0},
        {Rule::Integer, u"-5", 0, 0, 0, u'3', 0},   // nothing before a leading minus
        {Rule::Integer, u"5", 0, 0, 0, u'-', u'-'}, // a minus at the start
        {Rule::Integer, u"5", 1, 1, 1, u'-', 0},
        {Rule::Integer, u"5", 1, 0, 1, u'-', u'-'}, // the selection starts at 0
        {Rule::Integer, u"5", 1, 1, 1, u'.', 0},
        {Rule::Integer, u"5", 1, 1, 1, u'x', 0},
        {Rule::Decimal, u"5", 1, 1, 1, u'.', u'.'},
        {Rule::Decimal, u"5.2", 3, 3, 3, u'.', 0},
        {Rule::Decimal, u"5.2", 3, 3, 3, u'9', u'9'},
        {Rule::Alphanumeric, u"", 0, 0, 0, u'Q', u'Q'},
        {Rule::Alphanumeric, u"", 0, 0, 0, u'q', u'q'},
        {Rule::Alphanumeric, u"", 0, 0, 0, u'4', u'4'},
        {Rule::Alphanumeric, u"", 0, 0, 0, u'_', 0},
        {Rule::Alphanumeric, u"", 0, 0, 0, u'\u00e9', 0},
        {Rule::Name, u"", 0, 0, 0, u'j', u'J'},    // an empty text counts as after a space
        {Rule::Name, u"Jo ", 3, 3, 3, u'b', u'B'}, // the end of a text ending in a space
        {Rule::Name, u"Jon", 2, 2, 2, u'N', u'n'}, // upper case inside a word
        {Rule::Name, u"O'", 2, 2, 2, u'N', u'N'},  // after an apostrophe
        {Rule::Name, u"Jo ", 3, 3, 3, u' ', 0},    // a second space
        {Rule::Name, u"Jo", 2, 2, 2, u' ', u' '},
        {Rule::Name, u"Jo", 2, 2, 2, u'\'', u'\''},
        {Rule::Name, u"O'Neil", 6, 6, 6, u'\'', 0}, // one apostrophe only
        {Rule::Name, u"", 0, 0, 0, u'\'', 0},
        {Rule::Name, u"Jo", 2, 2, 2, u'1', 0},
        {Rule::EmailAddress, u"", 0, 0, 0, u'a', u'a'},
        {Rule::EmailAddress, u"a", 1, 1, 1, u'@', u'@'},
        {Rule::EmailAddress, u"a@b", 3, 3, 3, u'@', 0}, // a second at sign is not special
        {Rule::EmailAddress, u"a", 1, 1, 1, u'~', u'~'},
        {Rule::EmailAddress, u"a", 1, 1, 1, u'`', u'`'},
        {Rule::EmailAddress, u"a.", 2, 2, 2, u'.', 0},  // ".." around the insertion point
        {Rule::EmailAddress, u"a.b", 0, 0, 0, u'.', 0}, // the character after the point is '.'
        {Rule::EmailAddress, u"ab", 0, 0, 0, u'.', u'.'},
        {Rule::EmailAddress, u"ab", 1, 1, 1, u'.', u'.'},
        {Rule::EmailAddress, u"a", 1, 1, 1, u' ', 0},
        {Rule::CustomValidator, u"a", 1, 1, 1, u'b', 0}, // the asset is the field's
        {static_cast<Rule>(42), u"a", 1, 1, 1, u'b', 0},
    };
    for (const Case& c : cases)
    {
        const Context context{c.text, c.pos, c.anchor, c.focus, u"", nullptr};
        EXPECT_EQ(Validate(c.rule, context, c.typed), c.expected)
            << "rule " << static_cast<int>(c.rule) << " text " << std::u16string(c.text).size() << " pos "
            << c.pos << " typed " << static_cast<int>(c.typed);
    }
}

TEST(InputFieldValidation, PositionsAnywhereReadOnlyInsideTheText)
{
    for (const std::int32_t pos : {-100, -1, 0, 1, 2, 3, 1000, 2147483647})
        for (const Rule rule : {Rule::Name, Rule::EmailAddress, Rule::Integer, Rule::Decimal})
        {
            const Context context{u"a.", pos, pos, pos, u"", nullptr};
            Validate(rule, context, u'.');
            Validate(rule, context, u'\'');
            Validate(rule, Context{u"", pos, pos, pos, u"", nullptr}, u' ');
        }
}

TEST(InputFieldValidation, TheRegexRuleMatchesTheOneCharacterString)
{
    RegexCache cache;
    auto with = [&](const char16_t* pattern, char16_t c) {
        return Validate(Rule::Regex, Context{u"", 0, 0, 0, pattern, &cache}, c);
    };
    EXPECT_EQ(with(u"[a-c]", u'b'), u'b');
    EXPECT_EQ(with(u"[a-c]", u'd'), 0);
    EXPECT_EQ(with(u"^\\d$", u'5'), u'5');
    EXPECT_EQ(with(u"^\\d$", u'x'), 0);
    EXPECT_EQ(cache.TakeFailure(), nullptr);
}

// Nested quantifiers answer at once (matched depth first they take exponential time, and this test
// would not end); a back-reference, which only that matcher has, refuses every character.
TEST(InputFieldValidation, NestedQuantifiersAnswerAtOnceAndBackReferencesAreRefused)
{
    RegexCache cache;
    std::u16string nested = u"a*";
    for (int depth = 0; depth < 24; ++depth)
        nested = u"(" + nested + u")*";
    EXPECT_EQ(Validate(Rule::Regex, Context{u"", 0, 0, 0, nested + u"b", &cache}, u'a'), 0);
    EXPECT_EQ(Validate(Rule::Regex, Context{u"", 0, 0, 0, nested + u"b", &cache}, u'b'), u'b');
    EXPECT_EQ(cache.TakeFailure(), nullptr);
    EXPECT_EQ(Validate(Rule::Regex, Context{u"", 0, 0, 0, u"(a)\\1", &cache}, u'a'), 0);
    EXPECT_STREQ(cache.TakeFailure(), kRegexInvalidMessage);
}

TEST(InputFieldValidation, ABadOrLongPatternRefusesEveryCharacterWithOneFailure)
{
    RegexCache cache;
    for (const char16_t c : {u'a', u'b', u'('})
        EXPECT_EQ(Validate(Rule::Regex, Context{u"", 0, 0, 0, u"([a-", &cache}, c), 0);
    EXPECT_STREQ(cache.TakeFailure(), kRegexInvalidMessage);
    EXPECT_EQ(cache.TakeFailure(), nullptr) << "the pattern is compiled once: one failure";
    const std::u16string longPattern(kMaxRegexPatternLength + 1, u'a');
    EXPECT_EQ(Validate(Rule::Regex, Context{u"", 0, 0, 0, longPattern, &cache}, u'a'), 0);
    EXPECT_STREQ(cache.TakeFailure(), kRegexTooLongMessage);
    const std::u16string longest(kMaxRegexPatternLength, u'a');
    EXPECT_EQ(
        Validate(Rule::Regex, Context{u"", 0, 0, 0, std::u16string(u"a|") + longest.substr(2), &cache}, u'a'),
        u'a')
        << "a pattern of the longest length still compiles";
    EXPECT_EQ(cache.TakeFailure(), nullptr);
}
} // namespace
