/*
 * Checks a byte buffer that appends typed values or raw bytes at aligned offsets and grows by a
 * fixed step when they no longer fit. Each test builds a buffer from a memory label, a capacity
 * and a growth step; most then append and read values back by byte offset, so wrong padding or
 * contents lost in a move show up. Failing calls run under a LogCapture, which counts the logged
 * message.
 */
#include "Runtime/Utilities/AlignedGrowableBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{
bool IsAligned64(const void* p)
{
    return reinterpret_cast<uintptr_t>(p) % kAlignedGrowableBufferAlignment == 0;
}

TEST(AlignedGrowableBuffer, ConstructAllocatesAlignedCapacity)
{
    AlignedGrowableBuffer buffer(kMemDefault, 256, 1024);
    EXPECT_EQ(buffer.GetCapacity(), 256u);
    EXPECT_EQ(buffer.GetSize(), 0u);
    EXPECT_EQ(buffer.GetGrowthStep(), 1024u);
    EXPECT_EQ(buffer.GetLabel(), kMemDefault);
    ASSERT_NE(buffer.GetData(), nullptr);
    EXPECT_TRUE(IsAligned64(buffer.GetData()));
}

// 64 values of 4 bytes fill the 256 bytes exactly and cause no growth. The 65th would end at 260,
// so one step is added: 256 + 1024 = 1280.
TEST(AlignedGrowableBuffer, ValueAtFullCapacityGrowsByTheStep)
{
    AlignedGrowableBuffer buffer(kMemDefault, 256, 1024);
    for (uint32_t i = 0; i < 64; ++i)
        ASSERT_TRUE(buffer.Append(i));
    ASSERT_EQ(buffer.GetSize(), 256u);
    EXPECT_EQ(buffer.GetCapacity(), 256u);

    ASSERT_TRUE(buffer.Append(uint32_t{0xABCD1234u}));
    EXPECT_EQ(buffer.GetCapacity(), 1280u);
    EXPECT_EQ(buffer.GetSize(), 260u);
    EXPECT_TRUE(IsAligned64(buffer.GetData()));
    EXPECT_EQ(buffer.Read<uint32_t>(256), 0xABCD1234u);
    for (uint32_t i = 0; i < 64; ++i)
        ASSERT_EQ(buffer.Read<uint32_t>(i * 4), i) << "old contents survive the move";
}

// Each offset is the current size rounded up to the value's own size: the byte takes 0, the
// uint64_t skips to 8, the uint16_t lands at 16, and the uint32_t moves from 18 to 20 and ends at
// 24.
TEST(AlignedGrowableBuffer, AppendAlignsEachValueToItsSize)
{
    AlignedGrowableBuffer buffer(kMemDefault, 64, 64);
    ASSERT_TRUE(buffer.Append(uint8_t{1}));
    ASSERT_TRUE(buffer.Append(uint64_t{0x1122334455667788ull}));
    ASSERT_TRUE(buffer.Append(uint16_t{7}));
    ASSERT_TRUE(buffer.Append(uint32_t{9}));
    EXPECT_EQ(buffer.Read<uint8_t>(0), 1u);
    EXPECT_EQ(buffer.Read<uint64_t>(8), 0x1122334455667788ull);
    EXPECT_EQ(buffer.Read<uint16_t>(16), 7u);
    EXPECT_EQ(buffer.Read<uint32_t>(20), 9u);
    EXPECT_EQ(buffer.GetSize(), 24u);
}

// A value larger than the step, and a step of 0 with a padded position past the capacity: the
// buffer must still end up holding the whole value.
TEST(AlignedGrowableBuffer, GrowthAlwaysCoversTheValue)
{
    struct Block
    {
        uint64_t words[32];
    };
    // One step would reach only 16 + 8 = 24 bytes, while Block needs 32 * 8 = 256.
    AlignedGrowableBuffer large(kMemDefault, 16, 8);
    Block block{};
    block.words[31] = 42;
    ASSERT_TRUE(large.Append(block));
    EXPECT_GE(large.GetCapacity(), sizeof(Block));
    EXPECT_EQ(large.Read<Block>(0).words[31], 42u);

    AlignedGrowableBuffer noStep(kMemDefault, 10, 0);
    for (uint8_t i = 0; i < 10; ++i)
        ASSERT_TRUE(noStep.Append(i));
    // Position 10 is padded to 16, already past the capacity of 10, and the value ends at 24; a
    // step of 0 adds no room by itself.
    ASSERT_TRUE(noStep.Append(uint64_t{5}));
    EXPECT_EQ(noStep.GetSize(), 24u);
    EXPECT_GE(noStep.GetCapacity(), 24u);
    EXPECT_EQ(noStep.Read<uint64_t>(16), 5u);
}

TEST(AlignedGrowableBuffer, EmptyBufferGrowsOnFirstAppend)
{
    AlignedGrowableBuffer buffer(kMemDefault, 0, 32);
    EXPECT_EQ(buffer.GetData(), nullptr);
    ASSERT_TRUE(buffer.Append(uint32_t{3}));
    EXPECT_EQ(buffer.GetCapacity(), 32u);
    EXPECT_TRUE(IsAligned64(buffer.GetData()));
}

TEST(AlignedGrowableBuffer, CopyKeepsLabelShapeAndContentsInOwnMemory)
{
    AlignedGrowableBuffer original(kMemManager, 128, 512);
    ASSERT_TRUE(original.Append(uint32_t{11}));
    ASSERT_TRUE(original.Append(uint64_t{22}));

    AlignedGrowableBuffer copy(original);
    EXPECT_EQ(copy.GetLabel(), kMemManager);
    EXPECT_EQ(copy.GetCapacity(), 128u);
    EXPECT_EQ(copy.GetSize(), original.GetSize());
    EXPECT_EQ(copy.GetGrowthStep(), 512u);
    ASSERT_NE(copy.GetData(), original.GetData());
    EXPECT_TRUE(IsAligned64(copy.GetData()));
    EXPECT_EQ(copy.Read<uint32_t>(0), 11u);
    EXPECT_EQ(copy.Read<uint64_t>(8), 22u);

    // The original ends at 16 (4 bytes, 4 of padding, 8 of value), and appending to the copy must
    // not move that.
    ASSERT_TRUE(copy.Append(uint32_t{33}));
    EXPECT_EQ(original.GetSize(), 16u) << "the copy is independent";
}
} // namespace

#include "Tests/LogCapture.h"

namespace
{
TEST(AlignedGrowableBuffer, OverflowingGrowthFailsAndKeepsTheBuffer)
{
    AlignedGrowableBuffer buffer(kMemDefault, 64, 64);
    ASSERT_TRUE(buffer.Append(uint32_t{8}));
    // Comparing this pointer afterwards shows that a refused growth leaves the same block in
    // place, not merely equal contents.
    const unsigned char* data = buffer.GetData();
    LogCapture capture;
    EXPECT_FALSE(buffer.Grow(0, SIZE_MAX));
    EXPECT_EQ(capture.Count("cannot grow"), 1u);
    EXPECT_EQ(buffer.GetCapacity(), 64u);
    EXPECT_EQ(buffer.GetData(), data);
    EXPECT_EQ(buffer.Read<uint32_t>(0), 8u);
}

TEST(AlignedGrowableBuffer, AppendBytesAlignsToTheGivenBoundaryAndTruncates)
{
    AlignedGrowableBuffer buffer(kMemDefault, 8, 16);
    const uint8_t one = 7;
    const uint32_t word = 0xA1B2C3D4u;
    ASSERT_TRUE(buffer.AppendBytes(&one, 1, 1));
    ASSERT_TRUE(buffer.AppendBytes(&word, 4, 4));
    EXPECT_EQ(buffer.GetSize(), 8u);
    EXPECT_EQ(buffer.Read<uint32_t>(4), word);
    // Past the capacity: grows by the step.
    ASSERT_TRUE(buffer.AppendBytes(&word, 4, 4));
    EXPECT_EQ(buffer.GetCapacity(), 24u);
    {
        LogCapture capture;
        // Size 12 is already a multiple of 3 and the capacity of 24 leaves room, so the refusal
        // comes from the boundary itself.
        EXPECT_FALSE(buffer.AppendBytes(&word, 4, 3));
        EXPECT_EQ(capture.Count("cannot align"), 1u);
    }
    EXPECT_EQ(buffer.GetSize(), 12u);
    buffer.Truncate(5);
    EXPECT_EQ(buffer.GetSize(), 5u);
    // Truncating to more than the current size changes nothing; the buffer never gets longer this
    // way.
    buffer.Truncate(9);
    EXPECT_EQ(buffer.GetSize(), 5u);
    buffer.Reset();
    EXPECT_EQ(buffer.GetSize(), 0u);
    EXPECT_EQ(buffer.GetCapacity(), 24u);
}
} // namespace
