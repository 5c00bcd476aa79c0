/*
 * Checks the conversion of a GUID, held as four 32-bit words, to and from 32 hex digits, along
 * with its generation, hash, zero fill and ordering. The text form writes each word from its
 * lowest nibble up, and parsing has to undo exactly that. Failed parses must leave an invalid GUID
 * and one logged error, so those cases run under a LogCapture.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/Utilities/GUID.h"
#include "Tests/LogCapture.h"

namespace
{

std::string Text(const GUID& guid)
{
    const core::string text = GUIDToString(guid);
    return std::string(text.data(), text.size());
}

// The words keep their order and only the digits inside each are reversed: 0xDEADBEEF becomes
// feebdaed, and 0x0000000F becomes f0000000.
TEST(GUID, TextPutsEachWordsLowNibbleFirst)
{
    GUID guid;
    guid.data[0] = 0x12345678u;
    EXPECT_EQ(Text(guid), "87654321" + std::string(24, '0'));

    GUID words;
    words.data[0] = 0x0000000Fu;
    words.data[1] = 0xF0000000u;
    words.data[2] = 0xDEADBEEFu;
    words.data[3] = 0xA0B0C0D1u;
    EXPECT_EQ(Text(words), "f0000000"
                           "0000000f"
                           "feebdaed"
                           "1d0c0b0a");
    EXPECT_EQ(Text(GUID()), std::string(32, '0'));
}

TEST(GUID, CharacterBufferFormGetsExactly32Characters)
{
    char buffer[kGUIDStringLength + 1];
    // The filler shows where writing stops. The last byte must still be '#', so this form adds no
    // terminator and a caller who needs one must write it.
    std::memset(buffer, '#', sizeof(buffer));
    GUID guid;
    guid.data[3] = 0x10u;
    GUIDToString(guid, buffer);
    EXPECT_EQ(std::string(buffer, kGUIDStringLength), std::string(24, '0') + "01000000");
    EXPECT_EQ(buffer[kGUIDStringLength], '#');
}

TEST(GUID, TextRoundTripsAndAcceptsUpperCase)
{
    for (int i = 0; i < 64; ++i)
    {
        GUID guid;
        GenerateGUID(guid);
        GUID back;
        ASSERT_TRUE(StringToGUID(GUIDToString(guid), back));
        EXPECT_EQ(back, guid);
    }
    GUID upper;
    ASSERT_TRUE(StringToGUID("87654321ABCDEF00000000000000000F", 32, upper));
    // The first eight digits 87654321 are read lowest nibble first, giving 0x12345678. In the same
    // way ABCDEF00 gives 0x00FEDCBA.
    EXPECT_EQ(upper.data[0], 0x12345678u);
    EXPECT_EQ(upper.data[1], 0x00FEDCBAu);
    EXPECT_EQ(upper.data[3], 0xF0000000u);
}

TEST(GUID, MalformedTextFailsCleanly)
{
    const std::string valid = "0123456789abcdef0123456789abcdef";
    struct
    {
        // A std::string carries its length, so the case with an embedded null keeps all 32
        // characters. Its literal is split because \0 followed directly by 12 would be read as the
        // octal escape \012.
        std::string text;
        const char* error;
    } const cases[] = {
        {"", "0 characters, 32 expected"},
        {valid.substr(0, 31), "31 characters, 32 expected"},
        {valid + "0", "33 characters, 32 expected"},
        {"0123456789abcdeg0123456789abcdef", "character 15 is not"},
        {"-123456789abcdef0123456789abcdef", "character 0 is not"},
        {"0123456789abcdef0123456789abcde ", "character 31 is not"},
        {std::string("0123456789abcdef\0"
                     "123456789abcdef",
                     32),
         "character 16 is not"},
        {"01234567-89ab-cdef-0123-456789ab", "character 8 is not"},
    };
    for (const auto& c : cases)
    {
        // A new capture for each case keeps the expected count at one.
        LogCapture capture;
        GUID guid;
        // Starts from a non-zero value, so the IsValid check below proves that a failed parse
        // clears the GUID.
        guid.data[2] = 5;
        EXPECT_FALSE(StringToGUID(c.text.data(), c.text.size(), guid)) << c.text;
        EXPECT_FALSE(guid.IsValid()) << c.text;
        ASSERT_EQ(capture.entries().size(), 1u) << c.text;
        EXPECT_TRUE(capture.Contains(c.error)) << capture.entries()[0].message;
    }
    LogCapture capture;
    GUID guid;
    EXPECT_FALSE(StringToGUID(nullptr, 32, guid));
    EXPECT_EQ(capture.Count("Invalid GUID text"), 1u);
}

TEST(GUID, ReadsOnlyTheGivenLength)
{
    // No terminator after the 32 digits: AddressSanitizer reports any read past
    // them.
    char* text = new char[kGUIDStringLength];
    std::memset(text, 'a', kGUIDStringLength);
    GUID guid;
    EXPECT_TRUE(StringToGUID(text, kGUIDStringLength, guid));
    EXPECT_EQ(guid.data[0], 0xAAAAAAAAu);
    delete[] text;
}

TEST(GUID, GeneratedValuesAreRandomVersion4AndDistinct)
{
    GUID a;
    GUID b;
    GenerateGUID(a);
    GenerateGUID(b);
    EXPECT_TRUE(a.IsValid());
    EXPECT_NE(a, b);
    unsigned char bytes[kGUIDByteCount];
    // The version and variant are checked by byte position in memory, so the words are copied out
    // as bytes first.
    std::memcpy(bytes, a.data, sizeof(bytes));
    EXPECT_EQ(bytes[6] >> 4, 4);      // version nibble
    EXPECT_EQ(bytes[8] & 0xC0, 0x80); // variant bits
}

// The hash is the XOR of the four words. Digits 1, 2, 4 and 8 share no bits and give F; with the
// last word changed to 1s, the two 1s cancel and 2 ^ 4 leaves 6.
TEST(GUID, ZeroFillAndHash)
{
    GUID guid;
    guid.data[0] = 0x11111111u;
    guid.data[1] = 0x22222222u;
    guid.data[2] = 0x44444444u;
    guid.data[3] = 0x88888888u;
    EXPECT_EQ(HashGUID(guid), 0xFFFFFFFFu);
    EXPECT_EQ(GUIDHash()(guid), 0xFFFFFFFFu);
    guid.data[3] = 0x11111111u;
    EXPECT_EQ(HashGUID(guid), 0x66666666u);

    unsigned char memory[18];
    std::memset(memory, 0xCD, sizeof(memory));
    // The offset of 1 gives an address that need not be aligned, and bytes 0 and 17 stand guard on
    // either side of the 16 cleared ones.
    ZeroFill16(memory + 1);
    EXPECT_EQ(memory[0], 0xCD);
    EXPECT_EQ(memory[17], 0xCD);
    for (int i = 1; i <= 16; ++i)
        EXPECT_EQ(memory[i], 0) << i;
    ZeroFill16(&guid);
    EXPECT_FALSE(guid.IsValid());
}

// Word 0 decides first, so a is greater despite the large word 1 in b. Once word 0 is equal, word
// 1 decides and the order flips.
TEST(GUID, OrderIsWordByWord)
{
    GUID a;
    GUID b;
    a.data[0] = 1;
    b.data[1] = 0xFFFFFFFFu;
    EXPECT_LT(b, a);
    b.data[0] = 1;
    EXPECT_LT(a, b);
}

} // namespace
