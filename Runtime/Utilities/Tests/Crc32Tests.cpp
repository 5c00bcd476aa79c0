/*
 * Checks the CRC-32 functions in three ways: results for whole buffers against fixed values, the
 * stepwise calls against the one-call result, and the lookup table against a rebuild bit by bit.
 * The stepwise order is kCrc32InitialValue, then UpdateCrc32 for each piece, then FinishCrc32
 * once.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/Utilities/Crc32.h"

namespace
{

TEST(Crc32, KnownVectors)
{
    struct
    {
        // A std::string carries its own size, so the 32 zero bytes are hashed in full instead of
        // ending at the first one.
        std::string text;
        uint32_t crc;
    } const cases[] = {
        {"", 0x00000000u},
        {"a", 0xE8B7BE43u},
        {"abc", 0x352441C2u},
        {"123456789", 0xCBF43926u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
        {std::string(32, '\0'), 0x190A55ADu},
        {std::string(32, '\xFF'), 0xFF6CAB0Bu},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComputeCrc32(c.text.data(), c.text.size()), c.crc) << '"' << c.text << '"';
}

TEST(Crc32, UpdateInPiecesMatchesOneCall)
{
    const char text[] = "The quick brown fox jumps over the lazy dog";
    const size_t length = sizeof(text) - 1;
    // Splits 0 and length make one piece empty, which must leave the running value as it was.
    for (size_t split = 0; split <= length; ++split)
    {
        uint32_t crc = kCrc32InitialValue;
        crc = UpdateCrc32(crc, text, split);
        crc = UpdateCrc32(crc, text + split, length - split);
        EXPECT_EQ(FinishCrc32(crc), 0x414FA339u) << split;
    }
    EXPECT_EQ(UpdateCrc32(0x1234u, nullptr, 0), 0x1234u);
}

TEST(Crc32, TableIsTheReflectedTable)
{
    const uint32_t* table = Crc32Table();
    EXPECT_EQ(table[0], 0x00000000u);
    EXPECT_EQ(table[1], 0x77073096u);
    EXPECT_EQ(table[128], 0xEDB88320u); // the reflected polynomial
    EXPECT_EQ(table[255], 0x2D02EF8Du);
    // Each entry is eight shift-and-xor steps of its index with the reflected
    // polynomial.
    for (uint32_t i = 0; i < kCrc32TableSize; ++i)
    {
        uint32_t value = i;
        // For index 128, seven shifts leave 1 and the eighth gives 0 xor 0xEDB88320, the value
        // expected of table[128] above.
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1u) ? (value >> 1) ^ 0xEDB88320u : value >> 1;
        ASSERT_EQ(table[i], value) << i;
    }
}

} // namespace
