/*
 * Tests ChunkedWriter, which collects bytes in blocks of a fixed size. WriteToChunkedWriter copies
 * whole pieces across block limits, while ChunkedWriterNextChunk hands out free space for the
 * caller to fill and learns on the next call how much was filled. ToString joins the blocks again,
 * so a test can compare the result with the bytes written.
 */
#include "Runtime/Utilities/ChunkedWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/Utilities/StringUtility.h"
#include "Tests/LogCapture.h"

namespace
{

std::string Pattern(size_t length)
{
    std::string text(length, '\0');
    for (size_t i = 0; i < length; ++i)
        text[i] = static_cast<char>('a' + i % 26);
    return text;
}

std::string Contents(const ChunkedWriter& writer)
{
    const core::string all = writer.ToString();
    return std::string(all.data(), all.size());
}

// Writes of several sizes against a small block: the bytes must come back in
// order and fill each block before the next is taken.
TEST(ChunkedWriter, WritesAcrossBlockBoundaries)
{
    const size_t kBlock = 8;
    const size_t writes[] = {0, 1, 7, 8, 9, 16, 17, 3};
    ChunkedWriter writer(kBlock, kMemString);
    std::string expected;
    for (size_t count : writes)
    {
        // Cuts the next stretch out of one long pattern, so the pieces continue each other and a
        // lost or misplaced byte shows in the comparison.
        const std::string piece = Pattern(count + expected.size()).substr(expected.size());
        ASSERT_TRUE(WriteToChunkedWriter(writer, piece.data(), piece.size()));
        expected += piece;
        EXPECT_EQ(writer.GetSize(), expected.size());
        EXPECT_EQ(Contents(writer), expected);
    }
    // The sizes add up to 61 bytes: (61 + 7) / 8 = 8 blocks, seven of them full and the last with
    // 61 - 56 = 5 bytes.
    ASSERT_EQ(writer.GetBlockCount(), (expected.size() + kBlock - 1) / kBlock);
    for (size_t i = 0; i + 1 < writer.GetBlockCount(); ++i)
        EXPECT_EQ(writer.GetBlock(i).used, kBlock) << i;
    EXPECT_EQ(writer.GetBlock(writer.GetBlockCount() - 1).used,
              expected.size() - kBlock * (writer.GetBlockCount() - 1));
}

TEST(ChunkedWriter, ExactFillTakesNoExtraBlock)
{
    ChunkedWriter writer(4, kMemString);
    ASSERT_TRUE(WriteToChunkedWriter(writer, "abcd", 4));
    EXPECT_EQ(writer.GetBlockCount(), 1u);
    // The block is full, but no new one is taken until a byte needs it.
    EXPECT_EQ(writer.GetCursor(), writer.GetChunkEnd());
    ASSERT_TRUE(WriteToChunkedWriter(writer, "e", 1));
    EXPECT_EQ(writer.GetBlockCount(), 2u);
    EXPECT_EQ(Contents(writer), "abcde");
}

TEST(ChunkedWriter, NextChunkReturnsFreePartThenNewBlock)
{
    ChunkedWriter writer(16, kMemString);
    char* end = nullptr;
    char* chunk = ChunkedWriterNextChunk(writer, &end, true);
    ASSERT_NE(chunk, nullptr);
    ASSERT_EQ(end, chunk + 16);

    memcpy(chunk, "0123456789", 10);
    // The end pointer works both ways: on entry it tells how far the chunk was filled, here 10
    // bytes, and on return it marks the end of the next chunk, 6 bytes further on.
    end = chunk + 10;
    char* rest = ChunkedWriterNextChunk(writer, &end, true);
    EXPECT_EQ(rest, chunk + 10);
    EXPECT_EQ(end, chunk + 16);
    EXPECT_EQ(writer.GetBlockCount(), 1u);

    memcpy(rest, "abcdef", 6);
    end = rest + 6;
    char* next = ChunkedWriterNextChunk(writer, &end, true);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(writer.GetBlockCount(), 2u);
    EXPECT_EQ(end, next + 16);

    end = next + 2;
    memcpy(next, "XY", 2);
    // With false the call records the 2 bytes written and takes no new block.
    ChunkedWriterNextChunk(writer, &end, false);
    EXPECT_EQ(writer.GetBlockCount(), 2u);
    EXPECT_EQ(Contents(writer), "0123456789abcdefXY");
}

TEST(ChunkedWriter, RejectsFillOutsideCurrentBlock)
{
    ChunkedWriter writer(8, kMemString);
    ASSERT_TRUE(WriteToChunkedWriter(writer, "abc", 3));
    LogCapture capture;
    char outside[4];
    char* end = outside;
    ChunkedWriterNextChunk(writer, &end, false);
    EXPECT_TRUE(capture.Contains("outside its current block"));
    end = writer.GetCursor() + 100;
    ChunkedWriterNextChunk(writer, &end, false);
    EXPECT_EQ(capture.Count("outside its current block"), 2u);
    // Both refusals leave the recorded bytes as they were.
    EXPECT_EQ(Contents(writer), "abc");
}

TEST(ChunkedWriter, ZeroBlockSizeFails)
{
    LogCapture capture;
    ChunkedWriter writer(0, kMemString);
    EXPECT_FALSE(WriteToChunkedWriter(writer, "a", 1));
    EXPECT_TRUE(capture.Contains("block size of 0"));
    EXPECT_EQ(writer.GetSize(), 0u);
    // Writing nothing needs no block, so it succeeds even with this block size.
    EXPECT_TRUE(WriteToChunkedWriter(writer, "", 0));
}

} // namespace
