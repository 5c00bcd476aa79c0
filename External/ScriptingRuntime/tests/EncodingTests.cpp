/*
 * Checks text encoding and Base64 conversion between managed strings and byte arrays, in both
 * directions. Small helpers turn C++ strings into managed objects and back, so that expected bytes
 * can be written as literals. Tables of cases cover well-formed data, ill-formed data that is
 * replaced, and bad arguments or text that must raise. A further round trip over pseudo-random
 * bytes tests the native Base64 functions directly.
 */
#include "TestSupport.h"

#include "ScriptingRuntime/Base64.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Encoding.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/NumberFormat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace scripting;

namespace
{
// Takes a std::string because it carries its own length, so data with zero bytes inside arrives
// whole.
Array* Bytes(const std::string& bytes)
{
    Array* array = ArrayNew(ByteClass(), static_cast<std::intptr_t>(bytes.size()), nullptr);
    if (!bytes.empty())
        std::memcpy(ArrayElementAddress(array, 0), bytes.data(), bytes.size());
    return array;
}

// Uses the element count as a byte count, so the array must have one-byte elements.
std::string Contents(Array* array)
{
    return std::string(static_cast<const char*>(ArrayElementAddress(array, 0)), ArrayLength(array));
}

// Builds the string from raw UTF-16 units, which allows unpaired surrogates.
String* Units(const std::u16string& units)
{
    return StringNewUtf16(units.data(), units.size());
}
} // namespace

TEST(Encoding, Utf8BothWaysReplacesIllFormedData)
{
    struct Case
    {
        std::u16string units;
        std::string bytes;
    };
    // The second case takes one, two and three bytes for its characters, six in all. The emoji is
    // two UTF-16 units but four bytes. An unpaired surrogate becomes the three bytes of U+FFFD,
    // and its neighbour is kept.
    const Case cases[] = {
        {u"", ""},
        {u"A\u00e9\u20ac", "A\xC3\xA9\xE2\x82\xAC"},
        {u"\U0001F600", "\xF0\x9F\x98\x80"},
        {std::u16string{char16_t(0xD800), u'x'}, "\xEF\xBF\xBDx"}, // unpaired high surrogate
        {std::u16string{u'x', char16_t(0xDC00)}, "x\xEF\xBF\xBD"}, // unpaired low surrogate
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Contents(Utf8GetBytes(Units(c.units))), c.bytes);
        // The count must include replacements: 0xD800 followed by x counts 3 + 1 = 4 bytes.
        EXPECT_EQ(Utf8GetByteCount(Units(c.units)), static_cast<std::int32_t>(c.bytes.size()));
    }
    EXPECT_EQ(Utf8(Utf8GetString(Bytes("h\xC3\xA9llo"))), "h\xC3\xA9llo");
    // 0xFF can't occur in UTF-8, so it is replaced.
    EXPECT_EQ(Utf8(Utf8GetString(Bytes("a\xFF"))), "a\xEF\xBF\xBD");
    EXPECT_EQ(Utf8(Utf8GetString(Bytes("abcdef"), 2, 3)), "cde");
}

TEST(Encoding, UnicodeIsLittleEndianUtf16)
{
    // The explicit length is needed because the literal contains a zero byte. A is 41 00 and
    // U+20AC is AC 20, low byte first.
    EXPECT_EQ(Contents(UnicodeGetBytes(Units(u"A\u20ac"))), std::string("A\0\xAC\x20", 4));
    EXPECT_EQ(Utf8(UnicodeGetString(Bytes(std::string("A\0\xAC\x20", 4)))), "A\xE2\x82\xAC");
    // A lone trailing byte and an unpaired surrogate become U+FFFD.
    EXPECT_EQ(Utf8(UnicodeGetString(Bytes(std::string("A\0B", 3)))), "A\xEF\xBF\xBD");
    EXPECT_EQ(Utf8(UnicodeGetString(Bytes(std::string("\x00\xD8", 2)))), "\xEF\xBF\xBD");
    // Index and count are in bytes, not characters: skipping 2 bytes and reading 4 gives the
    // second and third units.
    EXPECT_EQ(Utf8(UnicodeGetString(Bytes(std::string("A\0B\0C\0", 6)), 2, 4)), "BC");
}

TEST(Encoding, BadArgumentsRaise)
{
    Exception* null = Caught([] { Utf8GetBytes(nullptr); });
    ASSERT_NE(null, nullptr);
    EXPECT_EQ(ObjectGetClass(null), ArgumentNullException::ManagedClass());
    EXPECT_EQ(Utf8(ExceptionGetParamName(null)), "s");
    EXPECT_EQ(Utf8(ExceptionGetParamName(Caught([] { UnicodeGetString(nullptr); }))), "bytes");

    struct Range
    {
        std::int32_t index;
        std::int32_t count;
    };
    // The array has 3 bytes. {4, 1} starts past the end and {1, 3} would end at 4. For
    // {0x7FFFFFFF, 1} index plus count overflows a signed 32-bit integer, so a check on the plain
    // sum wouldn't do.
    for (const Range& r : {Range{-1, 1}, Range{0, -1}, Range{4, 1}, Range{1, 3}, Range{0x7FFFFFFF, 1}})
    {
        Exception* exception = Caught([&] { Utf8GetString(Bytes("abc"), r.index, r.count); });
        ASSERT_NE(exception, nullptr) << r.index << "," << r.count;
        EXPECT_EQ(ObjectGetClass(exception), ArgumentOutOfRangeException::ManagedClass());
    }
    Array* notBytes = ArrayNew(Int32Class(), 2, nullptr);
    EXPECT_EQ(ObjectGetClass(Caught([&] { Utf8GetString(notBytes); })), ArgumentException::ManagedClass());
}

TEST(Base64, EncodesTheStandardVectors)
{
    struct Case
    {
        const char* bytes;
        const char* text;
    };
    // Three bytes make four characters, and a shorter last group is padded with =. For f (0x66)
    // the bits split into 25 and 32, giving Zg and two pads. The last case reaches + and /, the
    // values 62 and 63.
    const Case cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xFB\xFF", "+/8="},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Utf8(ConvertToBase64String(Bytes(c.bytes))), c.text);
        EXPECT_EQ(Contents(ConvertFromBase64String(StringNew(c.text))), c.bytes);
    }
    EXPECT_EQ(Utf8(ConvertToBase64String(Bytes("xfoo"), 1, 3)), "Zm9v");
    // White space before, between and after the groups is skipped.
    EXPECT_EQ(Contents(ConvertFromBase64String(StringNew(" Zm9v\r\nYmFy\t"))), "foobar");
}

TEST(Base64, RandomBytesRoundTrip)
{
    // A fixed seed makes a failure repeatable.
    std::mt19937 random(77);
    for (std::size_t length = 0; length < 200; ++length)
    {
        std::string bytes(length, '\0');
        for (char& b : bytes)
            b = static_cast<char>(random() & 0xFF);
        const std::string text =
            Base64Encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        // Length rounded up to whole groups of three, times four: 4 bytes give (4 + 2) / 3 * 4 = 8
        // characters. The division has to come first.
        ASSERT_EQ(text.size(), (length + 2) / 3 * 4);
        std::vector<unsigned char> back;
        ASSERT_EQ(Base64Decode(std::u16string(text.begin(), text.end()), back), Base64Result::kOk);
        ASSERT_EQ(std::string(back.begin(), back.end()), bytes);
    }
}

TEST(Base64, BadInputRaisesFormatException)
{
    struct Case
    {
        const char* text;
        const char* message;
    };
    // The first three have a length that is not a multiple of four. The others break the alphabet
    // or the padding rules, such as padding followed by more data. The case ending in a non-ASCII
    // letter has a bad length as well, so a bad character is reported in preference to the length.
    const Case cases[] = {
        {"Zm9", kBase64LengthMessage},
        {"Zm9vY", kBase64LengthMessage},
        {"=", kBase64LengthMessage},
        {"Zm9*", kBase64CharacterMessage},
        {"Zg=a", kBase64CharacterMessage},
        {"Z===", kBase64CharacterMessage},
        {"====", kBase64CharacterMessage},
        {"Zg==Zm9v", kBase64CharacterMessage},
        {"Zm9v\xC3\xA9", kBase64CharacterMessage},
        {"Zm-_", kBase64CharacterMessage},
    };
    for (const Case& c : cases)
    {
        Exception* exception = Caught([&] { ConvertFromBase64String(StringNew(c.text)); });
        ASSERT_NE(exception, nullptr) << c.text;
        EXPECT_EQ(ObjectGetClass(exception), FormatException::ManagedClass()) << c.text;
        EXPECT_EQ(Utf8(ExceptionGetMessage(exception)), c.message) << c.text;
    }
    EXPECT_EQ(Utf8(ExceptionGetParamName(Caught([] { ConvertFromBase64String(nullptr); }))), "s");
    EXPECT_EQ(Utf8(ExceptionGetParamName(Caught([] { ConvertToBase64String(nullptr); }))), "inArray");
    // Two bytes, starting at 1 and asking for 2, would end at 3.
    EXPECT_EQ(ObjectGetClass(Caught([] { ConvertToBase64String(Bytes("ab"), 1, 2); })),
              ArgumentOutOfRangeException::ManagedClass());
}
