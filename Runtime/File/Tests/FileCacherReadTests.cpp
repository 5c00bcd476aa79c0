// Which block buffer a file cache refills, seen through the file changing under it: a block still held
// comes back with the bytes read when it was filled, a block that was dropped is read again. And the
// cached reader's in-block copy, which must refuse anything outside the locked block or the range.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/File/CachedReader.h"
#include "Runtime/File/FileCacherRead.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/File/MemoryCacherReadBlocks.h"
#include "Tests/TemporaryDirectory.h"

namespace
{
// The file system lives for the test: made first, released last, so the File label balances.
struct FileSystemForTest
{
    FileSystemForTest() { CreateFileSystem(); }
    ~FileSystemForTest() { DestroyFileSystem(); }
    FileSystemForTest(const FileSystemForTest&) = delete;
    FileSystemForTest& operator=(const FileSystemForTest&) = delete;
};

constexpr size_t kBlock = 16;

// First byte of a block as the cache hands it out.
uint8_t FirstByteOf(FileCacherRead& file, size_t block)
{
    const uint8_t* start = nullptr;
    const uint8_t* end = nullptr;
    file.LockBlock(block, &start, &end);
    const uint8_t first = (start != nullptr && end > start) ? start[0] : 0;
    file.UnlockBlock(block);
    return first;
}

// Overwrites the file in place (same file, so the open cache sees it), every byte set to value.
void Overwrite(const std::string& path, size_t size, uint8_t value)
{
    std::FILE* file = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(file, nullptr);
    const std::vector<uint8_t> bytes(size, value);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    std::fclose(file);
}

TEST(FileCacherReadSlots, TheLeastRecentlyLockedBlockIsTheOneRefilled)
{
    FileSystemForTest fileSystem;
    TemporaryDirectory dir;
    const size_t size = 3 * kBlock;
    const std::string path = dir.Write("blocks.bin", std::string(size, '\x01'));
    FileCacherRead file(kMemFile, path.c_str(), kBlock, FileReadAhead::kOff, kBlock);
    ASSERT_TRUE(file.IsOpen());

    EXPECT_EQ(FirstByteOf(file, 0), 1);
    EXPECT_EQ(FirstByteOf(file, 1), 1);
    Overwrite(path, size, 2);
    // Stepping back into the block just left: both blocks are still held.
    EXPECT_EQ(FirstByteOf(file, 0), 1);
    EXPECT_EQ(FirstByteOf(file, 1), 1);
    // Block 2 takes the buffer of block 0, locked longest ago; block 1 stays.
    EXPECT_EQ(FirstByteOf(file, 2), 2);
    EXPECT_EQ(FirstByteOf(file, 1), 1);
    EXPECT_EQ(FirstByteOf(file, 0), 2);
}

TEST(FileCacherReadSlots, ALockedBlockIsNeverRefilled)
{
    FileSystemForTest fileSystem;
    TemporaryDirectory dir;
    const size_t size = 3 * kBlock;
    const std::string path = dir.Write("blocks.bin", std::string(size, '\x01'));
    FileCacherRead file(kMemFile, path.c_str(), kBlock, FileReadAhead::kOff, kBlock);
    const uint8_t* start0 = nullptr;
    const uint8_t* end0 = nullptr;
    file.LockBlock(0, &start0, &end0);
    ASSERT_NE(start0, nullptr);
    // Blocks 1 and 2 all go through the one free buffer while block 0 stays locked and unchanged.
    EXPECT_EQ(FirstByteOf(file, 1), 1);
    Overwrite(path, size, 3);
    EXPECT_EQ(FirstByteOf(file, 2), 3);
    EXPECT_EQ(FirstByteOf(file, 1), 3);
    EXPECT_EQ(start0[0], 1);
    EXPECT_EQ(end0 - start0, static_cast<ptrdiff_t>(kBlock));
    file.UnlockBlock(0);
}

// A run of blocks is read with one request: every block of it comes from that read, a block of the next
// run from a read made when it is first locked.
TEST(FileCacherReadSlots, ABlockOfAHeldRunIsNotReadAgain)
{
    FileSystemForTest fileSystem;
    TemporaryDirectory dir;
    const size_t size = 6 * kBlock + 5;
    const std::string path = dir.Write("blocks.bin", std::string(size, '\x01'));
    FileCacherRead file(kMemFile, path.c_str(), kBlock, FileReadAhead::kOff, 3 * kBlock + 1);
    ASSERT_EQ(file.GetBlocksPerRun(), 3u);
    EXPECT_EQ(FirstByteOf(file, 1), 1);
    EXPECT_TRUE(file.HoldsBlock(0));
    EXPECT_TRUE(file.HoldsBlock(2));
    EXPECT_FALSE(file.HoldsBlock(3));
    Overwrite(path, size, 4);
    EXPECT_EQ(FirstByteOf(file, 2), 1);
    EXPECT_EQ(FirstByteOf(file, 0), 1);
    // The last run is blocks 6 (5 bytes) past the whole ones.
    EXPECT_EQ(FirstByteOf(file, 3), 4);
    const uint8_t* start = nullptr;
    const uint8_t* end = nullptr;
    file.LockBlock(6, &start, &end);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(end - start, 5);
    EXPECT_EQ(start[4], 4);
    file.UnlockBlock(6);
    // Past the end: an empty block.
    file.LockBlock(7, &start, &end);
    EXPECT_EQ(start, end);
    file.UnlockBlock(7);
    EXPECT_FALSE(file.HoldsBlock(7));
}

class TryReadInBlockTest : public ::testing::Test
{
protected:
    TryReadInBlockTest() : bytes(4 * kBlock)
    {
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(i);
        for (size_t at = 0; at < bytes.size(); at += kBlock)
            blocks.push_back(bytes.data() + at);
    }
    std::vector<uint8_t> bytes;
    std::vector<const uint8_t*> blocks;
};

TEST_F(TryReadInBlockTest, CopiesOnlyInsideTheLockedBlockAndTheRange)
{
    MemoryCacherReadBlocks backend(blocks.data(), bytes.size(), kBlock);
    CachedReader reader;
    // The range starts 4 bytes into block 1 and ends 4 bytes into block 2.
    reader.InitAt(&backend, kBlock + 4, kBlock);
    struct Case
    {
        size_t position;
        size_t width;
        bool inBlock;
    };
    const Case cases[] = {
        {kBlock + 4, 4, true},      // the range start
        {2 * kBlock - 4, 4, true},  // ends exactly at the block end
        {2 * kBlock - 2, 4, false}, // crosses into block 2
        {kBlock + 2, 4, false},     // begins before the range
        {kBlock, 1, false},         // in the block, before the range
        {2 * kBlock, 1, false},     // the next block
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.position << "+" << c.width);
        reader.Seek(kBlock + 8);
        uint8_t out[4] = {0xAA, 0xAA, 0xAA, 0xAA};
        EXPECT_EQ(reader.TryReadInBlock(out, c.position, c.width), c.inBlock);
        if (c.inBlock)
        {
            EXPECT_EQ(out[0], static_cast<uint8_t>(c.position));
            EXPECT_EQ(out[c.width - 1], static_cast<uint8_t>(c.position + c.width - 1));
            EXPECT_EQ(reader.GetPosition(), c.position + c.width);
        }
        else
        {
            EXPECT_EQ(out[0], 0xAA);
            EXPECT_EQ(reader.GetPosition(), kBlock + 8u);
        }
        EXPECT_FALSE(reader.IsFailed());
    }
    reader.End();
    // Unbound: nothing is copied.
    uint8_t out = 0xAA;
    EXPECT_FALSE(reader.TryReadInBlock(&out, kBlock + 4, 1));
    EXPECT_EQ(out, 0xAA);
}
} // namespace
