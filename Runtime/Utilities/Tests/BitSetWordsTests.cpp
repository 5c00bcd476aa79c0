/*
 * Checks functions that treat arrays of 32-bit words as bit sets. The bulk operations take a
 * length in bits but work on whole words, so their tests place a guard word after the set to catch
 * a write that runs too far.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "Runtime/Utilities/BitSetWords.h"

namespace
{

// Counts round up, so 33 bits need 2 words. Adding 31 before dividing would wrap at the largest
// size_t and give 0.
TEST(BitSetWords, WordCount)
{
    const struct
    {
        size_t bits;
        size_t words;
    } cases[] = {{0, 0}, {1, 1}, {31, 1}, {32, 1}, {33, 2}, {64, 2}, {65, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(BitSetWordCount(c.bits), c.words) << c.bits;
    // No wrap-around near the top of size_t.
    EXPECT_EQ(BitSetWordCount(std::numeric_limits<size_t>::max()),
              std::numeric_limits<size_t>::max() / 32 + 1);
}

// Sets live inside a guarded buffer: the word after the set must never change.
struct GuardedSet
{
    static constexpr uint32_t kGuard = 0xA5A5A5A5u;
    uint32_t words[3] = {0xFFFFFFFFu, 0xFFFFFFFFu, kGuard};
};

TEST(BitSetWords, ClearAndCopyTouchWholeWordsOnly)
{
    GuardedSet set;
    ClearBitSet(set.words, 33); // 2 words, 8 bytes
    EXPECT_EQ(set.words[0], 0u);
    EXPECT_EQ(set.words[1], 0u);
    EXPECT_EQ(set.words[2], GuardedSet::kGuard);

    const uint32_t source[3] = {0x12345678u, 0x9ABCDEF0u, 0x0BADF00Du};
    GuardedSet target;
    CopyBitSet(source, 64, target.words);
    EXPECT_EQ(target.words[0], 0x12345678u);
    EXPECT_EQ(target.words[1], 0x9ABCDEF0u);
    EXPECT_EQ(target.words[2], GuardedSet::kGuard);

    GuardedSet untouched;
    ClearBitSet(untouched.words, 0);
    CopyBitSet(source, 0, untouched.words);
    EXPECT_EQ(untouched.words[0], 0xFFFFFFFFu);
}

TEST(BitSetWords, SubtractRemovesSourceBits)
{
    const uint32_t source[2] = {0x0000FFFFu, 0x80000001u};
    GuardedSet target;
    // 40 bits round up to 2 words, so bit 63 is removed too although it lies past the length:
    // 0xFFFFFFFF without 0x80000001 leaves 0x7FFFFFFE.
    SubtractBitSet(source, 40, target.words);
    EXPECT_EQ(target.words[0], 0xFFFF0000u);
    EXPECT_EQ(target.words[1], 0x7FFFFFFEu);
    EXPECT_EQ(target.words[2], GuardedSet::kGuard);
}

TEST(BitSetWords, BitPositions)
{
    uint32_t set[2] = {0, 0};
    BitSetSet(set, 0);
    BitSetSet(set, 31);
    // Bit 31 is the top bit of word 0, and bit 32 is the lowest bit of word 1.
    BitSetSet(set, 32);
    EXPECT_EQ(set[0], 0x80000001u);
    EXPECT_EQ(set[1], 0x00000001u);
    EXPECT_TRUE(BitSetTest(set, 32));
    EXPECT_FALSE(BitSetTest(set, 33));
}

} // namespace
