/*
 * Checks a memory stream kept in 256-byte blocks, with a writer that allocates blocks on demand
 * and a reader that works over the writer's blocks. Some tests lock blocks and set the length by
 * hand, and one sends integers through the binary write and read streams. The length given when
 * writing finishes decides where the reader stops, even inside a block.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Runtime/GameCode/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Tests/LogCapture.h"

namespace
{
TEST(BlockMemoryCacheWriter, FinishingKeepsSizeOver256PlusOneBlocks)
{
    struct Case
    {
        size_t size;
        size_t blocks;
    };
    BlockMemoryCacheWriter writer(kMemTempAlloc);
    EXPECT_EQ(writer.GetBlockSize(), 256u);
    EXPECT_EQ(writer.GetPath(), core::string("MemoryStream"));
    // Growing and shrinking in turn: later blocks are freed, missing ones allocated.
    for (const Case& c :
         {Case{1000, 4}, Case{0, 1}, Case{255, 1}, Case{256, 2}, Case{5000, 20}, Case{511, 2}})
    {
        // The block count is size / 256 rounded down, plus one. 1000 gives 3 + 1 = 4 and 5000
        // gives 19 + 1 = 20, while an exact 256 gives 2 and an empty stream still keeps 1.
        EXPECT_TRUE(writer.FinishWriting(c.size)) << c.size;
        EXPECT_EQ(writer.GetBlockCount(), c.blocks) << c.size;
        EXPECT_EQ(writer.GetFileLength(), c.size);
        for (size_t i = 0; i < c.blocks; ++i)
            EXPECT_EQ(reinterpret_cast<uintptr_t>(writer.GetBlock(i)) % 16, 0u);
        EXPECT_EQ(writer.GetBlock(c.blocks), nullptr);
    }
}

TEST(BlockMemoryCacheWriter, LockingABlockCreatesEveryBlockBeforeIt)
{
    BlockMemoryCacheWriter writer(kMemTempAlloc);
    uint8_t* start = nullptr;
    uint8_t* end = nullptr;
    writer.LockBlock(3, &start, &end);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(end - start, 256);
    EXPECT_EQ(writer.GetBlockCount(), 4u);
    EXPECT_EQ(start, writer.GetBlock(3));
    EXPECT_EQ(writer.GetLockedBlockCount(), 1);
    writer.UnlockBlock(3);
    EXPECT_EQ(writer.GetLockedBlockCount(), 0);
    writer.UnlockBlock(3); // never below zero
    EXPECT_EQ(writer.GetLockedBlockCount(), 0);
}

TEST(BlockMemoryCacheWriter, AnUnreachableBlockIsRefusedWithoutAllocating)
{
    LogCapture capture;
    BlockMemoryCacheWriter writer(kMemTempAlloc);
    // Both pointers start out non-null, so the null checks below prove that the refused lock wrote
    // to them.
    uint8_t* start = reinterpret_cast<uint8_t*>(&writer);
    uint8_t* end = start;
    writer.LockBlock(size_t(1) << 40, &start, &end);
    EXPECT_EQ(start, nullptr);
    EXPECT_EQ(end, nullptr);
    EXPECT_EQ(writer.GetLockedBlockCount(), 0);
    EXPECT_EQ(writer.GetBlockCount(), 0u);
    // One more than 32 bits can hold. This and the lock above each log a refusal, hence the count
    // of two.
    EXPECT_FALSE(writer.FinishWriting(size_t(UINT32_MAX) + 1));
    EXPECT_EQ(capture.Count("block memory stream cannot"), 2u);
}

TEST(BlockMemoryCacheWriter, StreamsWrittenAcrossBlocksReadBackWhole)
{
    BlockMemoryCacheWriter writer(kMemTempAlloc);
    for (size_t count : {size_t(3), size_t(700), size_t(64)}) // the stream is reused, longer and shorter
    {
        SCOPED_TRACE(count);
        std::vector<int32_t> values(count);
        // The count is part of each value, so data left from an earlier round cannot pass for this
        // round's.
        for (size_t i = 0; i < count; ++i)
            values[i] = static_cast<int32_t>(i * 7919 + count);
        StreamedBinaryWrite write(0);
        write.GetCachedWriter().Init(&writer);
        for (int32_t& v : values)
            write.Transfer(v, "v");
        // Ending the write settles the file length and releases the last locked block, so it has
        // to come before the checks and the reader. 700 integers make 2800 bytes, ten full blocks
        // and 240 bytes of an eleventh.
        ASSERT_TRUE(write.GetCachedWriter().End());
        EXPECT_EQ(writer.GetFileLength(), count * 4);
        EXPECT_EQ(writer.GetLockedBlockCount(), 0);

        BlockMemoryCacheReader reader(writer);
        EXPECT_EQ(reader.GetLength(), count * 4);
        StreamedBinaryRead read(0);
        read.GetCachedReader().InitAt(&reader, 0, reader.GetLength());
        std::vector<int32_t> back(count, -1);
        for (int32_t& v : back)
            read.Transfer(v, "v");
        EXPECT_EQ(read.GetCachedReader().End(), count * 4);
        EXPECT_FALSE(read.GetCachedReader().IsFailed());
        EXPECT_EQ(back, values);
        EXPECT_EQ(reader.GetLockedBlockCount(), 0);
    }
}

TEST(BlockMemoryCacheReader, ReadsPastTheEndGiveZerosAndAnError)
{
    BlockMemoryCacheWriter writer(kMemTempAlloc);
    uint8_t* start = nullptr;
    uint8_t* end = nullptr;
    for (size_t block = 0; block < 2; ++block)
    {
        writer.LockBlock(block, &start, &end);
        // Fills block 0 with ones and block 1 with twos up to its very end, past the length of 300
        // set below. Zeros read after the end must therefore come from the reader and not from the
        // memory.
        for (uint8_t* p = start; p != end; ++p)
            *p = static_cast<uint8_t>(block + 1);
        writer.UnlockBlock(block);
    }
    ASSERT_TRUE(writer.FinishWriting(300));
    BlockMemoryCacheReader reader(writer);

    uint8_t bytes[8] = {};
    reader.ReadUncached(bytes, 252, 8); // across the block boundary
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 8), (std::vector<uint8_t>{1, 1, 1, 1, 2, 2, 2, 2}));

    LogCapture capture;
    // Bytes 296 to 299 are the last valid ones. The other four lie past the end, so they read as
    // zero and log one error.
    reader.ReadUncached(bytes, 296, 8);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 8), (std::vector<uint8_t>{2, 2, 2, 2, 0, 0, 0, 0}));
    EXPECT_EQ(capture.Count("passes the end"), 1u);

    const uint8_t* from = nullptr;
    const uint8_t* to = nullptr;
    reader.LockBlock(1, &from, &to);
    // The last block is cut to the stream's length: 44 bytes, although the block itself has 256.
    EXPECT_EQ(to - from, 300 - 256);
    reader.UnlockBlock(1);
    reader.LockBlock(2, &from, &to);
    EXPECT_EQ(from, nullptr);
    EXPECT_EQ(to, nullptr);
    reader.UnlockBlock(2);
}
} // namespace
