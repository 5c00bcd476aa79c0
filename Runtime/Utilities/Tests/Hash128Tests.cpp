/*
 * Checks that a 128-bit hash prints as its 16 bytes in memory order, high nibble first, and that
 * folding it to 32 bits XORs its four words.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/Utilities/Hash128.h"

namespace
{

std::string Text(const Hash128& hash)
{
    const core::string text = Hash128ToString(hash);
    return std::string(text.data(), text.size());
}

TEST(Hash128, TextIsTheBytesInMemoryOrder)
{
    Hash128 hash;
    hash.u32[0] = 0x12345678u; // little-endian: bytes 78 56 34 12
    EXPECT_EQ(Text(hash), "78563412" + std::string(24, '0'));

    const unsigned char bytes[kHash128ByteCount] = {0x00, 0x01, 0x0f, 0x10, 0x7f, 0x80, 0xab, 0xcd,
                                                    0xef, 0xff, 0x09, 0x90, 0xa0, 0x0a, 0x55, 0xaa};
    // Copying bytes in makes the expected text independent of how the words are laid out.
    std::memcpy(hash.u32, bytes, sizeof(bytes));
    EXPECT_EQ(Text(hash), "00010f107f80abcdefff0990a00a55aa");
    EXPECT_EQ(Text(Hash128()), std::string(32, '0'));
}

TEST(Hash128, FoldIsTheXorOfTheWords)
{
    Hash128 hash;
    EXPECT_EQ(FoldHash128To32(hash), 0u);
    hash.u32[0] = 0x12345678u;
    hash.u32[1] = 0x9ABCDEF0u;
    hash.u32[2] = 0x0F0F0F0Fu;
    hash.u32[3] = 0xFFFF0000u;
    EXPECT_EQ(FoldHash128To32(hash), 0x12345678u ^ 0x9ABCDEF0u ^ 0x0F0F0F0Fu ^ 0xFFFF0000u);
    // Step by step: the first two words give 0x88888888, the third makes it 0x87878787, and the
    // last flips the upper half to 0x7878.
    EXPECT_EQ(FoldHash128To32(hash), 0x78788787u);
    EXPECT_EQ(Hash128Hash()(hash), 0x78788787u);
    EXPECT_TRUE(hash.IsValid());
}

} // namespace
