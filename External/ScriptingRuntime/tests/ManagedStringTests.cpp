/*
 * Checks managed strings from creation to conversion back: text goes in as UTF-8 or UTF-16, is
 * kept as UTF-16 units next to a 32-bit length, and comes out through StringToUtf8 or Utf16ToUtf8.
 * Decoding is lenient and turns ill-formed bytes into U+FFFD, while encoding is strict and fails
 * on a lone surrogate. Raw layout offsets let the tests read, and in one case overwrite, the
 * stored length. The last two tests cover ConstantString, whose table lives as long as the
 * process, so the one that fills it works in a child process.
 */
#include "TestSupport.h"

#include "ScriptingRuntime/ConstantString.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/HeapStatistics.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/RuntimeLayout.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace scripting;

TEST(ManagedString, LayoutAndAccessors)
{
    String* text = StringNew("abc");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(ObjectGetClass(text), StringClass());
    // The length is read at its raw offset and not through StringLength, so the layout constant
    // itself is under test.
    std::int32_t rawLength;
    std::memcpy(&rawLength, reinterpret_cast<char*>(text) + kStringLengthOffset, sizeof(rawLength));
    EXPECT_EQ(rawLength, 3);
    EXPECT_EQ(reinterpret_cast<char*>(StringChars(text)), reinterpret_cast<char*>(text) + kStringCharsOffset);
    EXPECT_EQ(StringChars(text)[0], u'a');
    // Index 3 is one past the text: a zero unit follows the characters and is not counted in the
    // length.
    EXPECT_EQ(StringChars(text)[3], u'\0');
    EXPECT_EQ(StringLength(nullptr), 0);
    EXPECT_EQ(StringChars(static_cast<String*>(nullptr)), nullptr);
}

TEST(ManagedString, Utf8RoundTripsAndUnitCounts)
{
    struct Case
    {
        const char* label;
        std::string utf8;
        std::int32_t units;
    };
    // units counts UTF-16 units, not bytes or characters: the two-byte row is 5 bytes but 3 units,
    // the three-byte row is 1 unit, and the four-byte row is one character in 2 units. The last
    // row needs its explicit 3, or std::string would stop at the NUL.
    const Case cases[] = {
        {"empty", "", 0},
        {"ascii", "Hello", 5},
        {"two-byte", "\xC3\xA9t\xC3\xA9", 3},
        {"three-byte", "\xE2\x82\xAC", 1},
        {"four-byte becomes a surrogate pair", "\xF0\x9F\x98\x80", 2},
        {"499 units", std::string(499, 'x'), 499},
        {"500 units", std::string(500, 'y'), 500},
        {"embedded NUL with explicit length", std::string("a\0b", 3), 3},
    };
    for (const Case& c : cases)
    {
        String* string = StringNewWithLength(c.utf8.data(), c.utf8.size());
        ASSERT_NE(string, nullptr) << c.label;
        EXPECT_EQ(StringLength(string), c.units) << c.label;
        std::string back;
        EXPECT_TRUE(StringToUtf8(string, back)) << c.label;
        EXPECT_EQ(back, c.utf8) << c.label;
    }
    EXPECT_EQ(StringLength(StringNew("a\0b")), 1) << "NUL-terminated form stops at the NUL";
}

TEST(ManagedString, IllFormedUtf8BecomesReplacementCharacters)
{
    struct Case
    {
        const char* label;
        std::string utf8;
        std::u16string expected;
    };
    // The number of U+FFFD follows how far a sequence stays valid. E2 82 is a good start cut
    // short, so both bytes give one replacement. ED A0 80 gives three, because A0 may not follow
    // ED and each byte then fails alone; F4 90 80 80 gives four in the same way.
    const Case cases[] = {
        {"stray continuation", "a\x80z", u"a\uFFFDz"},
        {"truncated sequence at the end", "a\xE2\x82", u"a\uFFFD"},
        {"overlong encoding", "\xC0\xAF", u"\uFFFD\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    };
    for (const Case& c : cases)
    {
        String* string = StringNewWithLength(c.utf8.data(), c.utf8.size());
        ASSERT_NE(string, nullptr) << c.label;
        EXPECT_EQ(std::u16string(StringChars(string), static_cast<std::size_t>(StringLength(string))),
                  c.expected)
            << c.label;
    }
}

TEST(ManagedString, StrictConversionRejectsLoneSurrogates)
{
    const char16_t loneHigh[] = {u'a', 0xD800, u'b'};
    const char16_t loneLow[] = {0xDC00};
    // Both halves are present but in the wrong order, so neither forms a pair with the other.
    const char16_t reversed[] = {0xDC00, 0xD800};
    const char16_t pair[] = {0xD83D, 0xDE00};
    for (const auto& units :
         {std::u16string(loneHigh, 3), std::u16string(loneLow, 1), std::u16string(reversed, 2)})
    {
        String* string = StringNewUtf16(units.data(), units.size());
        // The old text must be gone after a failure. In the first case a valid 'a' comes before
        // the bad unit, so an empty result also shows that no partial text is left.
        std::string out = "previous";
        EXPECT_FALSE(StringToUtf8(string, out));
        EXPECT_EQ(out, "");
        char buffer[16];
        std::size_t written = 99;
        EXPECT_FALSE(Utf16ToUtf8(units.data(), units.size(), buffer, sizeof(buffer), &written));
        EXPECT_EQ(written, 0u);
    }
    // Four bytes are exactly what the pair encodes to, so success here means that no room for a
    // terminator is required. The same call with a capacity of 3 fails.
    char buffer[4];
    std::size_t written = 0;
    EXPECT_TRUE(Utf16ToUtf8(pair, 2, buffer, sizeof(buffer), &written));
    EXPECT_EQ(std::string(buffer, written), "\xF0\x9F\x98\x80");
    EXPECT_FALSE(Utf16ToUtf8(pair, 2, buffer, 3, &written)) << "buffer too small";
}

TEST(ManagedString, BadSourcesGiveNullWithAnError)
{
    RuntimeLogCapture log;
    EXPECT_EQ(StringNew(nullptr), nullptr);
    EXPECT_EQ(StringNewWithLength(nullptr, 4), nullptr);
    EXPECT_EQ(StringNewUtf16(nullptr, 2), nullptr);
    // One logged error for each null source above. The count is taken before the zero-length call,
    // where the null pointer is acceptable.
    EXPECT_EQ(log.Count(), 3u);
    EXPECT_NE(StringNewWithLength(nullptr, 0), nullptr) << "an empty string needs no source";
    EXPECT_TRUE(StringEqualsUtf8(StringNew("same"), "same"));
    EXPECT_FALSE(StringEqualsUtf8(StringNew("same"), "other"));
}

TEST(ManagedString, ALengthFieldNoStringCanHaveIsRefusedNotSized)
{
    String* text = StringNew("abc");
    ASSERT_NE(text, nullptr);
    // Values from both sides of the valid range: negatives, one more than kMaxStringLength, and
    // the two extremes of the type.
    const std::int32_t lengths[] = {-1, -5, INT32_MIN, std::int32_t(kMaxStringLength) + 1, INT32_MAX};
    for (std::int32_t length : lengths)
    {
        SCOPED_TRACE(length);
        std::memcpy(reinterpret_cast<char*>(text) + kStringLengthOffset, &length, sizeof(length));
        RuntimeLogCapture log;
        std::string out = "left over";
        // Starts as true so that a call that throws before assigning also fails the check below.
        bool ok = true;
        EXPECT_NO_THROW(ok = StringToUtf8(text, out));
        EXPECT_FALSE(ok);
        EXPECT_TRUE(out.empty());
        // Read before the next conversion, so the count covers a single call.
        EXPECT_EQ(log.Count(), 1u);
        EXPECT_EQ(StringToUtf8(text), "");
    }
    // With the true length back in place the text is whole again, since only the length field was
    // overwritten.
    const std::int32_t three = 3;
    std::memcpy(reinterpret_cast<char*>(text) + kStringLengthOffset, &three, sizeof(three));
    EXPECT_EQ(StringToUtf8(text), "abc");
}

TEST(ConstantString, OneKeptStringPerTextThroughCollections)
{
    // The same characters at two addresses are one text; a collection keeps the string (the handle
    // is a root), so later calls give the same object and allocate nothing.
    static const char kName[] = "ConstantString.test-name";
    // Same characters at another address, so the loop below shows that lookup goes by content and
    // not by pointer.
    const std::string copy = kName;
    String* first = ConstantString(kName);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(StringToUtf8(first), kName);
    CollectGarbage();
    // Taken after the first call has made the string and the collection has run, so the 1024
    // lookups below must leave the figure unchanged.
    const std::size_t before = HeapAllocatedBytes();
    for (int i = 0; i < 512; ++i)
    {
        ASSERT_EQ(ConstantString(kName), first);
        ASSERT_EQ(ConstantString(copy.c_str()), first);
    }
    EXPECT_EQ(HeapAllocatedBytes(), before);
    EXPECT_NE(ConstantString("ConstantString.other-name"), first);
    EXPECT_EQ(ConstantString(nullptr), nullptr);
}

TEST(ConstantStringDeathTest, TextsPastTheTableStillGetTheirString)
{
    // Filling the table is the process's for good, so it runs in a child of its own: past the room
    // every text still gets a string holding it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The first round fills the table and runs past its capacity; the second asks again for both
    // the kept texts and the ones beyond. The outcome travels in the exit code, because a failed
    // expectation inside the child would not be recorded in the parent.
    EXPECT_EXIT(
        {
            // Each text is made once and outlives its use, as the table requires.
            static std::string texts[kConstantStringCapacity + 8];
            for (int i = 0; i < kConstantStringCapacity + 8; ++i)
                texts[i] = "ConstantString.fill-" + std::to_string(i);
            bool ok = true;
            for (int round = 0; round < 2; ++round)
                for (int i = 0; i < kConstantStringCapacity + 8; ++i)
                    ok = ok && StringToUtf8(ConstantString(texts[i].c_str())) == texts[i];
            std::_Exit(ok ? 0 : 1); // no exit handlers: the runtime is the parent's
        },
        ::testing::ExitedWithCode(0), "");
}
