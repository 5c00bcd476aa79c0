/*
 * Runs tables of valid, cut-off and malformed text through both conversions, then chains them in a
 * round trip. FromUtf8 and ToUtf8 own the output buffers and start the counters at 12345, so a
 * count that is never stored is noticed. The two directions are not symmetric: a surrogate pair
 * becomes four UTF-8 bytes, but a four-byte sequence comes back as one U+FFFD. Text outside the
 * BMP therefore does not survive a round trip, and the expected values reflect that.
 */
#include "Runtime/Utilities/UnicodeConversion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

struct Utf8Result
{
    bool ok;
    std::u16string units;
    size_t count;
};

Utf8Result FromUtf8(const std::string& bytes)
{
    // One spare slot past the documented room catches a write beyond the reported
    // count.
    std::u16string out(bytes.size() + 1, u'\x1234');
    size_t count = 12345;
    bool ok = Utf8ToUtf16(bytes.data(), bytes.size(), out.data(), &count);
    EXPECT_EQ(out[bytes.size()], u'\x1234');
    // After a failure the buffer may hold units from before the bad sequence, so they are left
    // out. The count is returned as stored, which lets the table check that it was set to 0.
    return {ok, out.substr(0, ok ? count : 0), count};
}

std::string ToUtf8(const std::u16string& units)
{
    // Four bytes per unit is ample: a single unit gives at most three bytes, and a pair gives four
    // for its two units.
    std::string out(units.size() * 4 + 1, '\x7F');
    size_t length = 12345;
    EXPECT_TRUE(Utf16ToUtf8(units.data(), units.size(), out.data(), &length));
    EXPECT_LE(length, units.size() * 4);
    return out.substr(0, length);
}

TEST(UnicodeConversion, Utf8ToUtf16Table)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        bool ok;
        std::u16string units;
    };
    // A sequence cut off by the end of the input is dropped without failure, even one that is
    // already illegal such as E0 80; the complete E0 80 80 fails. Rows that fail list no units, so
    // the count must be 0 even after good text. Literals are split before a b because it would
    // otherwise be read as another digit of the hex escape.
    const Case cases[] = {
        {"ascii", "Hello", true, u"Hello"},
        {"empty", "", true, u""},
        {"two bytes", "\xC3\xA9", true, u"\u00E9"},
        {"three bytes", "\xE2\x82\xAC", true, u"\u20AC"},
        {"highest BMP", "\xEF\xBF\xBF", true, u"\uFFFF"},
        {"lowest three-byte", "\xE0\xA0\x80", true, u"\u0800"},
        {"supplementary becomes FFFD", "\xF0\x9F\x98\x80", true, u"\uFFFD"},
        {"highest code point", "\xF4\x8F\xBF\xBF", true, u"\uFFFD"},
        {"supplementary mid-text",
         "a\xF0\x9F\x98\x80"
         "b",
         true, u"a\uFFFDb"},
        {"trailing incomplete dropped", "ab\xE2\x82", true, u"ab"},
        {"trailing lone lead dropped", "ab\xF0", true, u"ab"},
        {"trailing incomplete illegal dropped", "a\xE0\x80", true, u"a"},
        {"overlong NUL", "\xC0\x80", false, u""},
        {"overlong C1", "\xC1\xBF", false, u""},
        {"overlong three-byte", "\xE0\x80\x80", false, u""},
        {"encoded surrogate", "\xED\xA0\x80", false, u""},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false, u""},
        {"lead above F4", "\xF5\x80\x80\x80", false, u""},
        {"five-byte form", "\xF8\x88\x80\x80\x80", false, u""},
        {"stray continuation",
         "a\x80"
         "b",
         false, u""},
        {"bad continuation", "\xE2\x28\xA1", false, u""},
        {"failure after good text", "good\xC0\x80", false, u""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Utf8Result r = FromUtf8(c.bytes);
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_EQ(r.units, c.units);
        EXPECT_EQ(r.count, c.units.size());
    }
}

TEST(UnicodeConversion, Utf16ToUtf8Table)
{
    struct Case
    {
        const char* name;
        std::u16string units;
        std::string bytes;
    };
    // EF BF BD is U+FFFD in UTF-8. In the reversed pair neither unit has its partner after it, so
    // there are two replacements. DBFF before x must consume only itself and leave the x. The NUL
    // row uses counted constructors, since a plain literal would give an empty string.
    const Case cases[] = {
        {"ascii", u"abc", "abc"},
        {"two bytes", u"\u00E9", "\xC3\xA9"},
        {"three bytes", u"\u20AC", "\xE2\x82\xAC"},
        {"surrogate pair", u"\U0001F600", "\xF0\x9F\x98\x80"},
        {"highest pair", u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
        {"lone high", std::u16string(1, char16_t(0xD83D)), "\xEF\xBF\xBD"},
        {"lone low", std::u16string(1, char16_t(0xDE00)), "\xEF\xBF\xBD"},
        {"high at end", std::u16string{u'a', char16_t(0xD800)}, "a\xEF\xBF\xBD"},
        {"reversed pair", std::u16string{char16_t(0xDC00), char16_t(0xD800)}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"high then text", std::u16string{char16_t(0xDBFF), u'x'}, "\xEF\xBF\xBDx"},
        {"NUL kept", std::u16string(1, u'\0'), std::string(1, '\0')},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ToUtf8(c.units), c.bytes);
    }
}

// Whatever the UTF-16 text, its UTF-8 form converts back: every unit that is
// not part of a surrogate pair survives, and pairs and lone surrogates come
// back as U+FFFD.
TEST(UnicodeConversion, RoundTrip)
{
    const std::u16string inputs[] = {
        u"plain text",
        u"caf\u00E9 \u20AC \uFFFF",
        u"emoji \U0001F600 in text",
        std::u16string{u'a', char16_t(0xD800), u'b', char16_t(0xDFFF), char16_t(0xDBFF)},
    };
    // In the last row DFFF stands before DBFF, low before high, so they form no pair and are
    // replaced one by one.
    const std::u16string expected[] = {
        u"plain text",
        u"caf\u00E9 \u20AC \uFFFF",
        u"emoji \uFFFD in text",
        u"a\uFFFDb\uFFFD\uFFFD",
    };
    for (size_t i = 0; i < std::size(inputs); ++i)
    {
        SCOPED_TRACE(i);
        Utf8Result back = FromUtf8(ToUtf8(inputs[i]));
        EXPECT_TRUE(back.ok);
        EXPECT_EQ(back.units, expected[i]);
    }
    // Every BMP unit outside the surrogate range survives both ways.
    std::u16string all;
    // The counter is wider than 16 bits so that it can reach 0x10000 and end the loop; a char16_t
    // would wrap to 0.
    for (char32_t u = 1; u < 0x10000; ++u)
    {
        if (u < 0xD800 || u > 0xDFFF)
            all.push_back(static_cast<char16_t>(u));
    }
    Utf8Result back = FromUtf8(ToUtf8(all));
    EXPECT_TRUE(back.ok);
    // Compared inside EXPECT_TRUE so that a failure does not print 63487 units twice.
    EXPECT_TRUE(back.units == all);
}

} // namespace
