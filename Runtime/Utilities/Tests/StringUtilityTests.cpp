/*
 * Checks the string helpers and Utf16Buffer against fixed inputs, many of them in tables whose
 * rows pair an input with the exact result expected. Text and Split turn the results into standard
 * strings, so that comparisons and failure messages work on plain values. Where an error message
 * is expected, a LogCapture is opened before the call and searched afterwards for a fragment of
 * the message, so the wording of those logs is part of what is checked. Each test keeps its data
 * in locals, so none depends on another having run.
 */
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/StringUtility.h"
#include "Runtime/Utilities/Utf16Buffer.h"

#include <gtest/gtest.h>

#include <string_view>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Tests/LogCapture.h"

namespace
{

using core::string;

// Copies by pointer and size rather than up to a terminator, so a wrong length or an embedded NUL
// shows up in the comparison.
std::string Text(const string& s)
{
    return std::string(s.data(), s.size());
}

// Runs SplitString on a fresh list, so a whole result can be compared with one brace list. In the
// tests below a limit of 0 means no limit, and other values cap the number of pieces.
std::vector<std::string> Split(const char* text, char separator, size_t limit)
{
    dynamic_array<string> pieces;
    SplitString(pieces, string(text), separator, limit);
    std::vector<std::string> result;
    for (size_t i = 0; i < pieces.size(); ++i)
        result.push_back(Text(pieces[i]));
    return result;
}

// ---- Formatting -----------------------------------------------------------

TEST(StringUtilityFormat, NumberToStringUsesPrintfForms)
{
    // The literal 2147483648 does not fit a 32-bit int, so writing the minimum directly would give
    // a wider type. The subtraction keeps the argument an int.
    EXPECT_EQ(Text(IntToString(-2147483647 - 1)), "-2147483648");
    EXPECT_EQ(Text(UIntToString(4294967295u)), "4294967295");
    EXPECT_EQ(Text(Int64ToString(INT64_MIN)), "-9223372036854775808");
    EXPECT_EQ(Text(UInt64ToString(UINT64_MAX)), "18446744073709551615");
    // Six decimals are what printf's %f gives when no precision is stated.
    EXPECT_EQ(Text(FloatToString(1.5f)), "1.500000");
}

TEST(StringUtilityFormat, FormatBytesTable)
{
    struct Case
    {
        int64_t bytes;
        const char* expected;
    };
    // The unit changes at half of the next one: 511 stays in bytes, while 512 / 1024 gives 0.5 KB.
    // 524287 is still shown in KB and rounds up to 512.0, and one byte more is 0.5 MB. GB values
    // carry two decimals where KB and MB carry one, so 1610612736 / 1073741824 reads 1.50 GB. A
    // negative count has no size and gives Unknown.
    const Case cases[] = {
        {-1, "Unknown"},         {0, "0 B"},
        {511, "511 B"},          {512, "0.5 KB"},
        {524287, "512.0 KB"},    {524288, "0.5 MB"},
        {1048576, "1.0 MB"},     {1048576 + 1023, "1.0 MB"},
        {536870911, "512.0 MB"}, {536870912, "0.50 GB"},
        {1610612736, "1.50 GB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(FormatBytes(c.bytes)), c.expected) << c.bytes;
}

TEST(StringUtilityFormat, FormatToStringCutsAtBufferSize)
{
    string out;
    FormatToString(out, "%d-%s", 7, "x");
    EXPECT_EQ(Text(out), "7-x");

    // The text is 100 characters longer than the buffer. One slot goes to the terminator, so the
    // cut result is one character shorter than the buffer size.
    const std::string longText(kFormatToStringBufferSize + 100, 'q');
    FormatToString(out, "%s", longText.c_str());
    EXPECT_EQ(out.size(), kFormatToStringBufferSize - 1);
    EXPECT_EQ(Text(out), longText.substr(0, kFormatToStringBufferSize - 1));
}

TEST(StringUtilityFormat, FormatToBufferTerminatesAndReportsLength)
{
    char buffer[8];
    // The fill leaves no zero byte behind by chance, so EXPECT_STREQ below passes only if the call
    // itself wrote the terminator.
    memset(buffer, 'z', sizeof(buffer));
    EXPECT_EQ(FormatToBuffer(buffer, sizeof(buffer), "%s", "abc"), 3u);
    EXPECT_STREQ(buffer, "abc");

    memset(buffer, 'z', sizeof(buffer));
    // Ten characters meet eight bytes: seven are kept plus the terminator. The return value is
    // then the buffer size, 8, and neither the seven stored nor the ten wanted.
    EXPECT_EQ(FormatToBuffer(buffer, sizeof(buffer), "%s", "0123456789"), sizeof(buffer));
    EXPECT_STREQ(buffer, "0123456");

    // With a size of zero there is no room even for a terminator, so the first byte must stay
    // untouched.
    buffer[0] = 'z';
    EXPECT_EQ(FormatToBuffer(buffer, 0, "%s", "abc"), 0u);
    EXPECT_EQ(buffer[0], 'z');
}

TEST(StringUtilityFormat, PlaceholderTable)
{
    struct Case
    {
        const char* format;
        const char* arg0;
        const char* arg1;
        const char* expected;
    };
    // An index without an argument, such as {2} here, stays as written, and doubled braces give a
    // literal {0}. Braces around a non-digit vanish together with their content. {12} takes b, the
    // argument its first digit names. An unclosed brace drops the rest of the format, while a lone
    // closing brace is ordinary text.
    const Case cases[] = {
        {"{0}-{1}", "a", "b", "a-b"},
        {"{2}", "a", nullptr, "{2}"},
        {"{{0}}", "a", nullptr, "{0}"},
        {"x{a}y", "a", nullptr, "xy"},
        {"{12}", "a", "b", "b"},
        {"close } stays", "a", nullptr, "close } stays"},
        {"head {0", "a", nullptr, "head "},
        {"{0}{0}{1}", "ab", "", "abab"},
        // The list ends at the first null: arg1 is not reachable past it.
        {"{1}", nullptr, "b", "{1}"},
        {"", "a", nullptr, ""},
    };
    for (const Case& c : cases)
    {
        // Starting from old content proves that the call replaces the string, also when the format
        // is empty.
        string out("stale");
        FormatWithPlaceholders(out, c.format, c.arg0, c.arg1);
        EXPECT_EQ(Text(out), c.expected) << c.format;
    }
}

TEST(StringUtilityFormat, PlaceholderAllTenArgumentsAndLongOutput)
{
    string out;
    // The indexes run backwards, so the result is right only if the digit, not the order of
    // appearance, picks the argument.
    FormatWithPlaceholders(out, "{9}{8}{7}{6}{5}{4}{3}{2}{1}{0}", "0", "1", "2", "3", "4", "5", "6", "7", "8",
                           "9");
    EXPECT_EQ(Text(out), "9876543210");

    // Output past the stack buffer is assembled in temporary memory.
    const std::string big(kPlaceholderStackBufferSize * 3, 'w');
    // The result has 6 * kPlaceholderStackBufferSize + 3 characters, and each of the two
    // insertions alone is larger than the stack buffer.
    FormatWithPlaceholders(out, "<{0}|{0}>", big.c_str());
    EXPECT_EQ(Text(out), "<" + big + "|" + big + ">");
}

// ---- Parsing --------------------------------------------------------------

TEST(StringUtilityParse, StringToIntTable)
{
    struct Case
    {
        const char* text;
        int32_t expected;
    };
    // Leading white space and one sign are accepted, then digits are read up to the first other
    // character, so "  -42ab" gives -42. Text with no digit at that place gives 0, as in "- 5",
    // where a space follows the sign.
    const Case cases[] = {
        {"  -42ab", -42},
        {"", 0},
        {" \t\n\v\f\r ", 0},
        {"+17", 17},
        {"12abc", 12},
        {"abc12", 0},
        {"- 5", 0},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"007", 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StringToInt(string(c.text)), c.expected) << c.text;
}

TEST(StringUtilityParse, OverflowSaturatesAndLogs)
{
    struct Case
    {
        const char* text;
        int32_t expected32;
        int64_t expected64;
        size_t errors; // every text overflows 32 bits; some also 64
    };
    // Both parses run under one capture, so the count is 1 if only the 32-bit call saturates and 2
    // if both do. 9223372036854775807 still fits 64 bits and logs once; one more logs twice.
    // 18446744073709551617 is 2^64 + 1, which would wrap to 1, so it catches an overflow check
    // that looks only at the wrapped value.
    const Case cases[] = {
        {"2147483648", INT32_MAX, 2147483648LL, 1},
        {"-2147483649", INT32_MIN, -2147483649LL, 1},
        {"9223372036854775807", INT32_MAX, INT64_MAX, 1},
        {"9223372036854775808", INT32_MAX, INT64_MAX, 2},
        {"-9223372036854775808", INT32_MIN, INT64_MIN, 1},
        {"-9223372036854775809", INT32_MIN, INT64_MIN, 2},
        {"99999999999999999999999999", INT32_MAX, INT64_MAX, 2},
        {"-99999999999999999999999999", INT32_MIN, INT64_MIN, 2},
        {"18446744073709551617", INT32_MAX, INT64_MAX, 2},
    };
    for (const Case& c : cases)
    {
        // A capture for each row keeps the messages of earlier rows out of the count.
        LogCapture capture;
        EXPECT_EQ(StringToInt(string(c.text)), c.expected32) << c.text;
        EXPECT_EQ(StringToInt64(string(c.text)), c.expected64) << c.text;
        EXPECT_EQ(capture.Count("out of range"), c.errors) << c.text;
    }
}

TEST(StringUtilityParse, InRangeEdgesDoNotLog)
{
    // Saturation returns these same limits, so the values alone cannot tell a proper parse from an
    // overflow. The absence of the message does.
    LogCapture capture;
    EXPECT_EQ(StringToInt64(string("9223372036854775807")), INT64_MAX);
    EXPECT_EQ(StringToInt64(string("-9223372036854775808")), INT64_MIN);
    EXPECT_EQ(StringToUInt64(string("18446744073709551615")), UINT64_MAX);
    EXPECT_EQ(StringToInt(string("-2147483648")), INT32_MIN);
    EXPECT_FALSE(capture.Contains("out of range"));
}

TEST(StringUtilityParse, StringToUInt64)
{
    // A negative text gives 0 instead of wrapping to a huge value. The capture is opened only
    // after these two calls, so whether they log is not checked.
    EXPECT_EQ(StringToUInt64(string("-5")), 0u);
    EXPECT_EQ(StringToUInt64(string("  +12x")), 12u);
    LogCapture capture;
    EXPECT_EQ(StringToUInt64(string("18446744073709551616")), UINT64_MAX);
    EXPECT_EQ(capture.Count("out of range"), 1u);
}

TEST(StringUtilityParse, StringToFloatTable)
{
    struct Case
    {
        const char* text;
        float expected;
        size_t read;
    };
    // An exponent is not read: 1e3 stops at the e with value 1 and one character consumed. White
    // space is not skipped either, so " 1" consumes nothing. The sign and the point count as read,
    // which gives 3 for "+.5" and 2 for "3.".
    const Case cases[] = {
        {"-1.25x", -1.25f, 5}, {"1e3", 1.0f, 1}, {"+.5", 0.5f, 3},     {"", 0.0f, 0},
        {" 1", 0.0f, 0},       {"3.", 3.0f, 2},  {"10.75", 10.75f, 5},
    };
    for (const Case& c : cases)
    {
        // No row expects 99, so a call that leaves the count unset fails.
        size_t read = 99;
        EXPECT_FLOAT_EQ(StringToFloat(c.text, &read), c.expected) << c.text;
        EXPECT_EQ(read, c.read) << c.text;
    }
    // The count is optional; a null pointer must be accepted.
    EXPECT_FLOAT_EQ(StringToFloat("2.5", nullptr), 2.5f);
}

// ---- Hex ------------------------------------------------------------------

TEST(StringUtilityHex, RoundTrip)
{
    const unsigned char bytes[] = {0x00, 0x01, 0x7f, 0x80, 0xab, 0xff};
    char hex[sizeof(bytes) * 2 + 1];
    // The array is one byte longer than the output. The mark in its last byte shows that exactly
    // two digits per byte are written, with no terminator after them.
    hex[sizeof(hex) - 1] = '#';
    BytesToHex(bytes, sizeof(bytes), hex);
    EXPECT_EQ(std::string(hex, sizeof(bytes) * 2), "00017f80abff");
    EXPECT_EQ(hex[sizeof(hex) - 1], '#');

    unsigned char decoded[sizeof(bytes)] = {};
    // Digits of both cases are accepted. The capacity counts bytes, not digits, so 12 digits fit
    // exactly into 6.
    ASSERT_TRUE(HexToBytes("00017F80aBfF", 12, decoded, sizeof(decoded)));
    EXPECT_EQ(memcmp(decoded, bytes, sizeof(bytes)), 0);
}

TEST(StringUtilityHex, RejectsBadInputWithoutWriting)
{
    struct Case
    {
        const char* text;
        size_t capacity;
        const char* message;
    };
    // "0 " has an even length, so it gets past the length check and fails on the space. The last
    // row needs four bytes with a stated capacity of three; the real array has four, so an overrun
    // would stay inside it and be seen.
    const Case cases[] = {
        {"abc", 4, "odd length"},        {"0g", 4, "non-hex"}, {"0 ", 4, "non-hex"}, {"zz00", 4, "non-hex"},
        {"00112233", 3, "does not fit"},
    };
    for (const Case& c : cases)
    {
        LogCapture capture;
        // No pair of digits in the table decodes to 0xEE, so a changed byte reveals a partial
        // write before the failure.
        unsigned char out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
        EXPECT_FALSE(HexToBytes(c.text, strlen(c.text), out, c.capacity)) << c.text;
        EXPECT_TRUE(capture.Contains(c.message)) << c.text;
        for (unsigned char b : out)
            EXPECT_EQ(b, 0xEE) << c.text;
    }
    // Empty text is valid and needs no output, so even a null destination is accepted.
    EXPECT_TRUE(HexToBytes("", 0, nullptr, 0));
}

// ---- Comparison and search -----------------------------------------------

TEST(StringUtilityCompare, CompareTable)
{
    struct Case
    {
        const char* a;
        const char* b;
        int exact;
        int folded;
    };
    // The expected values are the exact differences of the first unequal bytes, not just their
    // signs. "ab" against "abc" compares the terminator with c, hence -'c'. The "[" row pins
    // folding to lower case: folding to upper case would give 91 - 65 = 26 instead of 91 - 97 =
    // -6.
    const Case cases[] = {
        {"abc", "abc", 0, 0},
        {"abc", "ABC", 'a' - 'A', 0},
        {"abc", "abd", -1, -1},
        {"ab", "abc", -'c', -'c'},
        {"[", "a", '[' - 'a', '[' - 'a'},
        // Bytes above 127 compare unsigned and are not folded.
        {"\xC0", "\xE0", 0xC0 - 0xE0, 0xC0 - 0xE0},
        {"\xFF", "a", 0xFF - 'a', 0xFF - 'a'},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(CStringCompare(c.a, c.b), c.exact) << c.a << " " << c.b;
        EXPECT_EQ(StrICmp(c.a, c.b), c.folded) << c.a << " " << c.b;
    }
}

TEST(StringUtilityCompare, BoundedCompare)
{
    // The texts differ at the fourth character, so a bound of 3 does not reach the difference and
    // 4 does. A bound beyond the end, as in the third check, must stop at the terminator.
    EXPECT_EQ(StrNCmp("abcX", "abcY", 3), 0);
    EXPECT_LT(StrNCmp("abcX", "abcY", 4), 0);
    EXPECT_EQ(StrNCmp("ab", "ab", 10), 0);
    EXPECT_EQ(StrNICmp("HELLO world", "hello WORLD!", 11), 0);
    EXPECT_NE(StrNICmp("HELLO", "help", 4), 0);
    EXPECT_EQ(StrNICmp("x", "y", 0), 0);
}

TEST(StringUtilityCompare, ViewsFoldedOnlyForAsciiLetters)
{
    using namespace std::string_view_literals;
    EXPECT_TRUE(EqualsIgnoringAsciiCase("Content-Length", "content-LENGTH"));
    EXPECT_FALSE(EqualsIgnoringAsciiCase("abc", "abcd"));
    // '[' is 0x5B and '{' is 0x7B, the same 0x20 apart as the two cases of a letter, so folding by
    // that bit alone would match them.
    EXPECT_FALSE(EqualsIgnoringAsciiCase("[", "{")) << "only A-Z fold: '[' is not '{'";
    // The sv suffix keeps the full length. A view made from a plain literal would end at the NUL
    // and compare only the a.
    EXPECT_FALSE(EqualsIgnoringAsciiCase("a\0b"sv, "a\0c"sv)) << "bytes after a NUL still count";
    EXPECT_TRUE(EqualsIgnoringAsciiCase("A\0B"sv, "a\0b"sv));
    EXPECT_TRUE(EqualsIgnoringAsciiCase("", ""));
    EXPECT_TRUE(StartsWithIgnoringAsciiCase("ASSETS/Scenes/a.durez", "Assets/"));
    EXPECT_FALSE(StartsWithIgnoringAsciiCase("Asset", "Assets/"));
    EXPECT_EQ(ToLowerAscii('Q'), 'q');
    EXPECT_EQ(ToLowerAscii('\xC4'), '\xC4');
}

TEST(StringUtilityCompare, PrefixAndSuffix)
{
    // BeginsWith respects case and StrStartsWith ignores it, which the names do not tell.
    EXPECT_TRUE(BeginsWith("Assets/a.png", "Assets/"));
    EXPECT_FALSE(BeginsWith("assets/a.png", "Assets/"));
    EXPECT_TRUE(BeginsWith("x", ""));
    EXPECT_FALSE(BeginsWith("As", "Assets"));
    EXPECT_TRUE(StrStartsWith("assets/a.png", "ASSETS/"));
    EXPECT_FALSE(StrStartsWith("as", "assets"));

    // For suffixes it is the other way round: StrEndsWith respects case and StringEndsWith ignores
    // it.
    const char* name = "photo.PNG";
    EXPECT_FALSE(StrEndsWith(name, strlen(name), ".png", 4));
    EXPECT_TRUE(StrEndsWith(name, strlen(name), ".PNG", 4));
    EXPECT_TRUE(StringEndsWith(name, strlen(name), ".png", 4));
    // The suffix is longer than the text. Subtracting the lengths first would put the comparison
    // one character before the start.
    EXPECT_FALSE(StringEndsWith("png", 3, ".png", 4));
    EXPECT_FALSE(StrEndsWith("png", 3, ".png", 4));
    EXPECT_TRUE(StrEndsWith("abc", 3, "", 0));
}

TEST(StringUtilityCompare, SubstringSearch)
{
    const char* text = "hello world";
    EXPECT_EQ(StrStr(text, "world"), text + 6);
    EXPECT_EQ(StrStr(text, "xyz"), nullptr);
    // The number bounds how much of the text is searched. "world" occupies positions 6 to 10, so a
    // bound of 11 finds it and 10 does not.
    EXPECT_EQ(StrNStr(text, "", 0), text);
    EXPECT_EQ(StrNStr(text, "world", 11), text + 6);
    EXPECT_EQ(StrNStr(text, "world", 10), nullptr);
    EXPECT_EQ(StrNStr(text, "lo", 5), text + 3);
    // The bound exceeds the text, so the search has to end at the terminator.
    EXPECT_EQ(StrNStr(text, "hello world!", 100), nullptr);

    const string s("abcabc");
    // The third argument is the start position and the fourth the length of the text sought. "bc"
    // occurs at 1 and 4, so starting at 2 finds the second. A start beyond the end gives npos.
    EXPECT_EQ(CoreStringFind(s, "bc", 0, 2), 1u);
    EXPECT_EQ(CoreStringFind(s, "bc", 2, 2), 4u);
    EXPECT_EQ(CoreStringFind(s, "bc", 5, 2), string::npos);
    EXPECT_EQ(CoreStringFind(s, "", 3, 0), 3u);
    EXPECT_EQ(CoreStringFind(s, "x", 0, 1), string::npos);
    EXPECT_EQ(CoreStringFind(s, "a", 100, 1), string::npos);
}

TEST(StringUtilityCompare, CharacterSetSearch)
{
    const string s("  ab  ");
    // The second argument is a set whose order does not matter: "ba" finds the a at 2, the first
    // position holding either letter.
    EXPECT_EQ(FindFirstOf(s, "ba"), 2u);
    EXPECT_EQ(FindFirstNotOf(s, " "), 2u);
    EXPECT_EQ(FindLastOf(s, "ab"), 3u);
    EXPECT_EQ(FindLastNotOf(s, " "), 3u);
    // A backward search starts at the given position and moves down, so from 1 it meets only the
    // two leading spaces.
    EXPECT_EQ(FindLastNotOf(s, " ", 1), string::npos);
    EXPECT_EQ(FindFirstOf(s, "xyz"), string::npos);
    EXPECT_EQ(FindFirstOf(s, "a", 3), string::npos);
    EXPECT_EQ(FindLastOf(s, "a", 1), string::npos);
    EXPECT_EQ(FindFirstNotOf(string(""), " "), string::npos);
}

TEST(StringUtilityCompare, AsciiAndUrlScheme)
{
    const char16_t ascii[] = u"plain";
    const char16_t wide[] = u"caf\u00e9";
    EXPECT_TRUE(IsAsciiUtf16(ascii, 5));
    EXPECT_FALSE(IsAsciiUtf16(wide, 4));
    // Only the first three units are examined; the accented letter is the fourth.
    EXPECT_TRUE(IsAsciiUtf16(wide, 3));

    struct Case
    {
        const char* text;
        bool expected;
    };
    // A scheme must be present, be followed by "://" and hold neither the digit nor the hyphen
    // tried here. A drive letter with a backslash is therefore not taken for a URL.
    const Case cases[] = {
        {"file:///tmp/x", true}, {"https://a", true}, {"9p://x", false},  {"://x", false},
        {"http:/x", false},      {"http", false},     {"c:\\dir", false}, {"ht-tp://x", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HasUrlScheme(string(c.text)), c.expected) << c.text;
}

// ---- Building strings -----------------------------------------------------

TEST(StringUtilityBuild, ConcatJoinAppend)
{
    EXPECT_EQ(Text(CoreStringConcat(string("abc"), "def")), "abcdef");
    EXPECT_EQ(Text(CoreStringConcat("a very long left part ", "and a long right part")),
              "a very long left part and a long right part");

    struct Case
    {
        const char* a;
        const char* b;
        const char* expected;
    };
    // The separator is written only between two non-empty parts, so an empty side leaves no stray
    // slash.
    const Case cases[] = {
        {"dir", "file", "dir/file"}, {"", "file", "file"}, {"dir", "", "dir"}, {"", "", ""}};
    for (const Case& c : cases)
        EXPECT_EQ(Text(JoinWithSeparator(string(c.a), "/", string(c.b))), c.expected);

    string s("x");
    const char range[] = "12345";
    // The end pointer is exclusive: positions 1 to 3 are appended, and the 5 is not.
    AppendRange(s, range + 1, range + 4);
    EXPECT_EQ(Text(s), "x234");
}

TEST(StringUtilityBuild, TrimCharacters)
{
    // Characters of the set are removed at both ends only, so the space inside "a b" stays. Text
    // made up wholly of them becomes empty, and an empty set removes nothing.
    EXPECT_EQ(Text(TrimCharacters(string("  ab  "), " ")), "ab");
    EXPECT_EQ(Text(TrimCharacters(string("    "), " ")), "");
    EXPECT_EQ(Text(TrimCharacters(string(""), " ")), "");
    EXPECT_EQ(Text(TrimCharacters(string("\t a b\n"), " \t\n")), "a b");
    EXPECT_EQ(Text(TrimCharacters(string("ab"), "")), "ab");
}

TEST(StringUtilityBuild, SplitTable)
{
    using V = std::vector<std::string>;
    // Empty pieces are dropped. With a limit, the last allowed piece takes the rest unsplit: for
    // 2, only the comma after a is consumed, so the second piece is ",b,c". An empty rest is
    // dropped too, which is why "a," gives one piece even with a limit of 2.
    EXPECT_EQ(Split("a,,b,c", ',', 0), (V{"a", "b", "c"}));
    EXPECT_EQ(Split("a,,b,c", ',', 2), (V{"a", ",b,c"}));
    EXPECT_EQ(Split("a,,b,c", ',', 1), (V{"a,,b,c"}));
    EXPECT_EQ(Split("a,,b,c", ',', 3), (V{"a", "b", "c"}));
    EXPECT_EQ(Split(",a,", ',', 0), (V{"a"}));
    EXPECT_EQ(Split("a,", ',', 2), (V{"a"}));
    EXPECT_EQ(Split(",,,", ',', 0), V{});
    EXPECT_EQ(Split("", ',', 0), V{});
    EXPECT_EQ(Split("abc", ',', 0), (V{"abc"}));

    // Pieces are appended to what the list already holds.
    dynamic_array<string> pieces;
    pieces.push_back(string("old"));
    SplitString(pieces, string("x y"), ' ');
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(Text(pieces[0]), "old");
    EXPECT_EQ(Text(pieces[2]), "y");
}

TEST(StringUtilityBuild, CopyBoundedCString)
{
    char buffer[4];
    memset(buffer, 'z', sizeof(buffer));
    // The third argument is the destination size and the fourth the number of source characters to
    // copy. The smaller of size - 1 and that number wins: 3 here, then 1 in the next call.
    EXPECT_EQ(CopyBoundedCString(buffer, "abcdef", sizeof(buffer), 6), 3u);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(CopyBoundedCString(buffer, "abcdef", sizeof(buffer), 1), 1u);
    EXPECT_STREQ(buffer, "a");

    buffer[0] = 'z';
    EXPECT_EQ(CopyBoundedCString(buffer, "abc", 0, 3), 0u);
    EXPECT_EQ(buffer[0], 'z');
}

// ---- UTF-16 buffer --------------------------------------------------------

std::u16string Units(const Utf16Buffer& buffer)
{
    // An empty buffer may report null units, so an empty literal stands in to give the constructor
    // a valid pointer.
    return std::u16string(buffer.GetUnits() != nullptr ? buffer.GetUnits() : u"", buffer.GetLength());
}

TEST(Utf16Buffer, ConvertsCopiesAndBorrows)
{
    // Nine bytes become six units, as the two-byte and the three-byte sequence each give one.
    Utf16Buffer converted("caf\xC3\xA9 \xE2\x82\xAC", kMemUTF16String);
    EXPECT_TRUE(converted.IsOwned());
    EXPECT_EQ(Units(converted), u"caf\u00e9 \u20ac");

    Utf16Buffer copy(converted);
    EXPECT_TRUE(copy.IsOwned());
    // Different addresses with equal content prove a deep copy; a shared pointer would be freed
    // twice.
    EXPECT_NE(copy.GetUnits(), converted.GetUnits());
    EXPECT_EQ(Units(copy), Units(converted));

    const char16_t foreign[] = u"held elsewhere";
    // The count is in units without the terminator. Nothing is copied, so the array has to outlive
    // the borrowing buffer.
    copy.AssignBorrowed(foreign, 14);
    EXPECT_FALSE(copy.IsOwned());
    EXPECT_EQ(copy.GetUnits(), foreign);

    // Assigning over an owned buffer frees it first (the sanitizer sees a leak
    // otherwise); assigning from a borrowed one makes an owned copy.
    Utf16Buffer target("old text", kMemUTF16String);
    target = copy;
    EXPECT_TRUE(target.IsOwned());
    EXPECT_NE(target.GetUnits(), foreign);
    EXPECT_EQ(Units(target), u"held elsewhere");
    // Assigns the buffer to itself through a reference. Freeing the old units before copying them
    // would lose the text here.
    const Utf16Buffer& alias = target;
    target = alias;
    EXPECT_EQ(Units(target), u"held elsewhere");
}

TEST(Utf16Buffer, EmptyAndInvalidInputGiveEmptyUnownedBuffer)
{
    // Empty text ends up with no owned memory, and a copy of it must not acquire any.
    const Utf16Buffer empty("", kMemUTF16String);
    EXPECT_FALSE(empty.IsOwned());
    EXPECT_EQ(empty.GetLength(), 0u);
    const Utf16Buffer copyOfEmpty(empty);
    EXPECT_FALSE(copyOfEmpty.IsOwned());
    EXPECT_EQ(Utf16Buffer(nullptr, kMemUTF16String).GetLength(), 0u);

    LogCapture capture;
    // C0 80 is an overlong form of NUL. The valid "ok" before it is not kept: one bad sequence
    // empties the whole result.
    const Utf16Buffer bad("ok\xC0\x80 overlong", kMemUTF16String);
    EXPECT_FALSE(bad.IsOwned());
    EXPECT_EQ(bad.GetLength(), 0u);
    EXPECT_TRUE(capture.Contains("not valid UTF-8"));
}

} // namespace
