/*
 * Exercises BlobWriter by building small outputs and checking byte positions worked out by hand. A
 * block opens at the next aligned position of the output, offsets and fields are written at its
 * cursor, and a block opened next lands where the pending offset points. An offset is stored
 * relative to its own slot, as target minus slot, and its record carries what the later folding of
 * a repeated block needs. Refused calls are checked by the output they leave unchanged and by the
 * number of captured errors.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Serialize/BlobWriter.h"
#include "Tests/LogCapture.h"

namespace
{
// The tests use the two platform values for the slot width they select: this one gives 4-byte
// offsets, and the sharing test reads 8-byte slots when the writer reports that width.
constexpr int32_t kNarrowPlatform = -2;
constexpr int32_t kWidePlatform = 19;

int32_t Offset32(const dynamic_array<uint8_t>& output, size_t slot)
{
    int32_t value = 0;
    std::memcpy(&value, output.data() + slot, sizeof(value));
    return value;
}
int64_t Offset64(const dynamic_array<uint8_t>& output, size_t slot)
{
    // A wide slot can sit at any position: the sharing test reads one at byte 4, where an 8-byte
    // load through a cast pointer would be misaligned, so the bytes are copied out.
    int64_t value = 0;
    std::memcpy(&value, output.data() + slot, sizeof(value));
    return value;
}
void Fill(dynamic_array<uint8_t>& output, size_t from, const std::vector<uint8_t>& bytes)
{
    // The copy does not grow the output, so the block that receives the bytes must have been
    // opened first.
    std::memcpy(output.data() + from, bytes.data(), bytes.size());
}

TEST(BlobWriterTest, BlockStartsAlignedAndIsZeroFilled)
{
    dynamic_array<uint8_t> output;
    // The old bytes are non-zero so that kept bytes and zeroed ones can be told apart. With 5
    // bytes present and an alignment of 4 the block starts at 8: bytes 5 to 7 are padding, 8 to 19
    // are the block.
    output.resize(5, 0xEE);
    BlobWriter writer(output, 0, kNarrowPlatform);
    // A new writer starts with the pending state set, and opening a block clears it.
    EXPECT_TRUE(writer.IsOffsetPending());
    ASSERT_TRUE(BlobWriterBeginBlock(writer, 12, nullptr, 4));
    EXPECT_FALSE(writer.IsOffsetPending());
    ASSERT_NE(writer.GetOpenBlock(), nullptr);
    EXPECT_EQ(writer.GetOpenBlock()->start, 8u);
    ASSERT_EQ(output.size(), 20u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(output[i], 0xEE);
    for (size_t i = 5; i < 20; ++i)
        EXPECT_EQ(output[i], 0) << i;
    EXPECT_FALSE(writer.HasWideOffsets());
    EXPECT_EQ(writer.GetOffsetSize(), 4u);
}

TEST(BlobWriterTest, OffsetPointsAtTheNextAlignedBlock)
{
    dynamic_array<uint8_t> output;
    output.resize(5);
    BlobWriter writer(output, 0, kNarrowPlatform);
    ASSERT_TRUE(writer.BeginBlock(12, nullptr, 4)); // at 8
    // Blocks nest: ending this one makes the 12-byte block current again with its cursor still at
    // 0, while the output keeps the extra byte and so ends unaligned.
    ASSERT_TRUE(writer.BeginBlock(1, nullptr, 1));  // output now 21 bytes
    ASSERT_TRUE(writer.EndBlock());

    BlobOffsetRecord record;
    // The target is the end of the output rounded up to 4, so 21 becomes 24, and the slot at 8
    // receives 24 - 8 = 16. The record keeps the unrounded 21 so that folding can drop the padding
    // too.
    ASSERT_TRUE(BlobWriterWriteOffset(writer, true, &record, 4));
    EXPECT_EQ(Offset32(output, 8), 16);
    EXPECT_EQ(record.slot, 8u);
    EXPECT_EQ(record.target, 24u);
    EXPECT_EQ(record.sizeBeforeTarget, 21u);
    EXPECT_TRUE(writer.IsOffsetPending());

    // A null reference stores 0, clears the pending state and resets the record, which still held
    // the previous offset. The slot is used up all the same: two slots of 4 bytes put the cursor
    // at 8.
    ASSERT_TRUE(BlobWriterWriteOffset(writer, false, &record, 4));
    EXPECT_EQ(Offset32(output, 12), 0);
    EXPECT_EQ(record.slot, kBlobNoTarget);
    EXPECT_EQ(record.target, kBlobNoTarget);
    EXPECT_EQ(record.sizeBeforeTarget, kBlobNoTarget);
    EXPECT_FALSE(writer.IsOffsetPending());
    EXPECT_EQ(writer.GetOpenBlock()->cursor, 8u);
}

// Writes a 4-byte header block at 0 holding the pattern, a parent block with one offset slot, and the
// target block (4 bytes of the given pattern, aligned to 4). Returns the record of the offset.
BlobOffsetRecord BuildSharedCase(BlobWriter& writer, dynamic_array<uint8_t>& output, size_t parentSize,
                                 const std::vector<uint8_t>& header, const std::vector<uint8_t>& target)
{
    // The header is closed before the parent opens, so the two are not nested. The parent and
    // target blocks are still open on return.
    EXPECT_TRUE(writer.BeginBlock(header.size(), nullptr, 4));
    Fill(output, 0, header);
    EXPECT_TRUE(writer.EndBlock());
    EXPECT_TRUE(writer.BeginBlock(parentSize, nullptr, 1));
    BlobOffsetRecord record;
    EXPECT_TRUE(writer.WriteOffset(true, &record, 4));
    EXPECT_TRUE(writer.BeginBlock(target.size(), nullptr, 4));
    // record.target was computed before the target block existed. Both calls use an alignment of
    // 4, so the block opens exactly there.
    Fill(output, record.target, target);
    return record;
}

TEST(BlobWriterTest, SharingFoldsARepeatedBlockIntoTheEarlierCopy)
{
    struct Case
    {
        int32_t platform;
        bool share;
    };
    for (const Case& c :
         {Case{kNarrowPlatform, true}, Case{kWidePlatform, true}, Case{kNarrowPlatform, false}})
    {
        dynamic_array<uint8_t> output;
        BlobWriter writer(output, 0, c.platform);
        writer.SetShareIdentical(c.share);
        const size_t width = writer.GetOffsetSize();
        // Header [0,4), parent slot at 4 of width+1 bytes (so the target needs padding), target after.
        BlobOffsetRecord record = BuildSharedCase(writer, output, width + 1, {1, 2, 3, 4}, {1, 2, 3, 4});
        // Narrow: the parent is [4,9) and the target [12,16), so folding takes the size from 16 to
        // 9. Wide: the parent is [4,13) and the target [16,20), so it goes from 20 to 13.
        const size_t before = record.sizeBeforeTarget;
        const size_t full = output.size();
        BlobWriterShareIdentical(writer, record, 4);
        if (!c.share)
        {
            EXPECT_EQ(output.size(), full);
            EXPECT_EQ(Offset32(output, 4), int32_t(record.target - 4));
            continue;
        }
        // The target and its padding are gone, and the slot at 4 now reaches the header at 0, so
        // it holds 0 - 4 = -4.
        EXPECT_EQ(output.size(), before) << c.platform;
        if (width == 8)
            EXPECT_EQ(Offset64(output, 4), -4) << "a backward offset stays negative in 8 bytes";
        else
            EXPECT_EQ(Offset32(output, 4), -4);
    }
}

TEST(BlobWriterTest, SharingIgnoresRunsThatWouldBeCutOff)
{
    dynamic_array<uint8_t> output;
    BlobWriter writer(output, 0, kNarrowPlatform);
    writer.SetShareIdentical(true);
    // Header 9,9,9,9 and slot block [4,9); the target [12,16) is 0,0,0,0 and equals only [8,12): the
    // parent's last byte and the padding, which the fold back to size 9 would cut off.
    BlobOffsetRecord record = BuildSharedCase(writer, output, 5, {9, 9, 9, 9}, {0, 0, 0, 0});
    // A step of 4 visits position 0 (9,9,9,9), position 4 (the stored offset 8,0,0,0) and position
    // 8. The run at 8 equals the target but ends at 12, beyond the 9 bytes a fold would keep.
    ASSERT_EQ(record.sizeBeforeTarget, 9u);
    const std::vector<uint8_t> before(output.begin(), output.end());
    BlobWriterShareIdentical(writer, record, 4);
    EXPECT_EQ(std::vector<uint8_t>(output.begin(), output.end()), before);
}

TEST(BlobWriterTest, MisuseIsRefusedWithAnError)
{
    dynamic_array<uint8_t> output;
    BlobWriter writer(output, 0, kNarrowPlatform);
    LogCapture capture;
    BlobOffsetRecord record;
    EXPECT_FALSE(writer.WriteOffset(true, &record, 4)); // no open block
    EXPECT_EQ(record.target, kBlobNoTarget);
    EXPECT_FALSE(writer.EndBlock());
    EXPECT_FALSE(writer.BeginBlock(4, nullptr, 3));
    EXPECT_FALSE(writer.BeginBlock(size_t(1) << 40, nullptr, 4));
    EXPECT_TRUE(output.empty());
    ASSERT_TRUE(writer.BeginBlock(4, nullptr, 4));
    EXPECT_TRUE(writer.WriteOffset(false, nullptr, 4));
    EXPECT_FALSE(writer.WriteOffset(false, nullptr, 4)); // the 4-byte block has one slot
    EXPECT_EQ(output.size(), 4u);
    // With sharing off the call leaves the output alone anyway, so it is turned on to make the
    // unchanged size below mean something.
    writer.SetShareIdentical(true);
    writer.ShareIdentical(BlobOffsetRecord{0, 2, 1}, 0);    // step 0 would never advance
    writer.ShareIdentical(BlobOffsetRecord{0, 4000, 1}, 4); // target past the output
    EXPECT_EQ(output.size(), 4u);
    EXPECT_EQ(capture.entries().size(), 7u); // one error per refused call
}
TEST(BlobWriterTest, FieldsAdvanceTheCursorThatOffsetSlotsUse)
{
    dynamic_array<uint8_t> output;
    output.resize(2);
    BlobWriter writer(output, 0, kNarrowPlatform);
    ASSERT_TRUE(writer.BeginBlock(24, nullptr, 4)); // bytes 4 to 28
    const uint8_t flag = 1;
    // The flag takes byte 4 and leaves the cursor at 1. The word is aligned by its absolute
    // position, from 5 up to 8, and its four bytes bring the cursor to 8.
    ASSERT_TRUE(writer.Write(&flag, 1, 1));
    const uint32_t word = 0xA1B2C3D4;
    ASSERT_TRUE(writer.Write(&word, 4, 4)); // aligned to absolute position 8
    EXPECT_EQ(writer.GetOpenBlock()->cursor, 8u);
    // Cursor 8 is absolute 12, which rounds up to 16, or 12 counted from the block's start at 4.
    // Aligning the cursor itself would have given 16.
    ASSERT_TRUE(writer.AlignCursor(16)); // absolute 16
    EXPECT_EQ(writer.GetOpenBlock()->cursor, 12u);
    ASSERT_TRUE(writer.WriteOffset(true, nullptr, 4)); // slot at 16, target at the end (28)
    EXPECT_EQ(output[4], 1);
    EXPECT_EQ(uint32_t(Offset32(output, 8)), word);
    EXPECT_EQ(Offset32(output, 16), 12);
    EXPECT_EQ(writer.GetOpenBlock()->cursor, 16u);

    // Past the block's end nothing is written or moved.
    LogCapture capture;
    const uint8_t bytes[16] = {};
    // 16 + 12 exceeds the block's 24 bytes. The 8 bytes written further down end exactly at 24,
    // which is still allowed.
    EXPECT_FALSE(writer.Write(bytes, 12, 4));
    EXPECT_EQ(writer.GetOpenBlock()->cursor, 16u);
    // Absolute 20 would have to move to 64, past the block's end at 28.
    EXPECT_FALSE(writer.AlignCursor(64));
    EXPECT_EQ(writer.GetOpenBlock()->cursor, 16u);
    ASSERT_TRUE(writer.Write(bytes, 8, 4));
    EXPECT_EQ(writer.GetOpenBlock()->cursor, 24u);
    ASSERT_TRUE(writer.EndBlock());
    EXPECT_FALSE(writer.Write(bytes, 1, 1));
    EXPECT_EQ(capture.entries().size(), 3u);
    EXPECT_EQ(output.size(), 28u);
}

TEST(BlobWriterTest, FilledBlockHoldsItsBytesAfterZeroPadding)
{
    dynamic_array<uint8_t> output;
    output.resize(3);
    output[0] = output[1] = output[2] = 0xEE;
    BlobWriter writer(output, 0, kNarrowPlatform);
    const uint32_t words[3] = {1, 2, 3};
    ASSERT_TRUE(writer.BeginFilledBlock(words, sizeof(words), 8)); // at 8, after five bytes of padding
    ASSERT_EQ(output.size(), 8u + sizeof(words));
    EXPECT_EQ(output[2], 0xEE) << "bytes before the output's end are kept";
    for (size_t i = 3; i < 8; ++i)
        EXPECT_EQ(output[i], 0) << i;
    EXPECT_EQ(std::memcmp(output.data() + 8, words, sizeof(words)), 0);
    EXPECT_EQ(writer.GetOpenBlock()->cursor, uint32_t(sizeof(words))) << "nothing is left to write";
    const uint8_t one = 1;
    LogCapture capture;
    EXPECT_FALSE(writer.Write(&one, 1, 1));
    ASSERT_TRUE(writer.EndBlock());

    // No data for a non-empty block and a bad alignment are refused without a change.
    EXPECT_FALSE(writer.BeginFilledBlock(nullptr, 4, 4));
    EXPECT_FALSE(writer.BeginFilledBlock(words, 4, 3));
    EXPECT_EQ(output.size(), 8u + sizeof(words));
    EXPECT_EQ(writer.GetOpenBlock(), nullptr);
    EXPECT_EQ(capture.entries().size(), 3u);
    // A null pointer is accepted when the size is 0, so an empty block needs no buffer.
    ASSERT_TRUE(writer.BeginFilledBlock(nullptr, 0, 4));
    ASSERT_TRUE(writer.EndBlock());
}
} // namespace
