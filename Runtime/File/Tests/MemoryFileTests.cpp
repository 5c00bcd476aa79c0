/*
 * Checks the reference-counted byte stores behind in-memory files, and MemoryFile, which adds a
 * position and open modes to them. One store splits its bytes into blocks that get memory when
 * written; the other keeps a single buffer, which it owns or borrows. Files, threads and test code
 * can share one store, each holding a reference, while a clone has its own bytes and its own
 * count. Both stores refuse a length above kMemoryFileMaxLength and read gaps as zeros.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/File/MemoryFile.h"

namespace
{

// Holds the creator's reference for the test's length.
template <class T>
struct Contents
{
    template <class... Args>
    explicit Contents(Args... args) : data(NEW_WITH_LABEL(T, kMemFile)(kMemFile, args...))
    {
    }
    // Drops just this reference; a MemoryFile or thread that retained the object keeps it alive.
    ~Contents() { data->Release(); }
    T* operator->() { return data; }
    T* data;
};

TEST(MultiBlocksMemoryFileData, SparseWriteReadsZerosAroundTheData)
{
    Contents<MultiBlocksMemoryFileData> contents(kMemoryFileBlockSize);
    // With blocks of 8192 bytes, offset 20000 is 3616 bytes into block 2, which starts at 16384.
    // Only that block gets memory; blocks 0 and 1 remain holes in the table.
    EXPECT_EQ(contents->WriteData(20000, 10, "0123456789"), 10u);
    EXPECT_EQ(contents->GetDataSize(), 20010u);
    ASSERT_EQ(contents->GetBlockCount(), 3u);
    EXPECT_FALSE(contents->IsBlockAllocated(0));
    EXPECT_FALSE(contents->IsBlockAllocated(1));
    EXPECT_TRUE(contents->IsBlockAllocated(2));
    // Filling with x first shows that reading a hole writes zeros into the buffer instead of
    // skipping it.
    std::vector<char> buffer(16384, 'x');
    EXPECT_EQ(contents->ReadData(0, buffer.size(), buffer.data()), 16384u);
    EXPECT_EQ(std::count(buffer.begin(), buffer.end(), '\0'), 16384);
    // Bytes of the allocated block before the data were never written: they read as zero.
    EXPECT_EQ(contents->ReadData(16384, 3616, buffer.data()), 3616u);
    EXPECT_EQ(std::count(buffer.begin(), buffer.begin() + 3616, '\0'), 3616);
    char data[16] = {};
    EXPECT_EQ(contents->ReadData(20000, 16, data), 10u);
    EXPECT_EQ(std::string(data, 10), "0123456789");
    EXPECT_EQ(contents->ReadData(20010, 16, data), 0u);
}

TEST(MultiBlocksMemoryFileData, TableGrowthAndShrink)
{
    Contents<MultiBlocksMemoryFileData> contents(kMemoryFileBlockSize);
    std::vector<char> block(8192, 'b');
    // Fills block 0 exactly, and the table still gains an entry for block 1, without memory behind
    // it.
    EXPECT_EQ(contents->WriteData(0, block.size(), block.data()), 8192u);
    ASSERT_EQ(contents->GetBlockCount(), 2u);
    EXPECT_FALSE(contents->IsBlockAllocated(1));
    // Size 0 stores nothing but moves the length.
    EXPECT_EQ(contents->WriteData(9000, 0, nullptr), 0u);
    EXPECT_EQ(contents->GetDataSize(), 9000u);
    // Shrinking clears the rest of the kept block, so growing again reads zeros.
    ASSERT_TRUE(contents->SetDataSize(100));
    EXPECT_EQ(contents->GetBlockCount(), 1u);
    ASSERT_TRUE(contents->SetDataSize(200));
    char tail[100];
    // These bytes held b before the cut to 100.
    EXPECT_EQ(contents->ReadData(100, 100, tail), 100u);
    EXPECT_EQ(std::count(tail, tail + 100, '\0'), 100);
    // Lengths past 2^32-1 are refused.
    EXPECT_FALSE(contents->SetDataSize(kMemoryFileMaxLength + 1));
    // One byte at the highest length would end one past the limit, so nothing is stored and the
    // length stays 200.
    EXPECT_EQ(contents->WriteData(kMemoryFileMaxLength, 1, "x"), 0u);
    EXPECT_EQ(contents->GetDataSize(), 200u);
}

TEST(MultiBlocksMemoryFileData, LockDataAndClone)
{
    // Blocks of 16 bytes keep the first 10 bytes in one block and put offset 40 in the third.
    Contents<MultiBlocksMemoryFileData> contents(16u);
    void* whole = nullptr;
    ASSERT_TRUE(contents->LockData(whole));
    EXPECT_EQ(whole, nullptr);
    contents->UnlockData(whole);
    contents->WriteData(0, 10, "abcdefghij");
    ASSERT_TRUE(contents->LockData(whole)); // one block: that block, no copy
    EXPECT_EQ(memcmp(whole, "abcdefghij", 10), 0);
    contents->UnlockData(whole);
    contents->WriteData(40, 4, "WXYZ");
    ASSERT_TRUE(contents->LockData(whole)); // several blocks: a contiguous copy
    EXPECT_EQ(memcmp(static_cast<char*>(whole) + 40, "WXYZ", 4), 0);
    // Offset 20 lies in the block from 16 to 31, which was never written; the copy has to fill it
    // with zeros.
    EXPECT_EQ(static_cast<char*>(whole)[20], '\0');
    contents->UnlockData(whole);

    // The clone is a new object with one reference, which the caller must release.
    MemoryFileData* clone = contents->CloneData();
    EXPECT_EQ(clone->GetRefCount(), 1);
    EXPECT_EQ(clone->GetDataSize(), 44u);
    contents->WriteData(0, 1, "!");
    char first;
    clone->ReadData(0, 1, &first);
    EXPECT_EQ(first, 'a');
    clone->Release();
}

TEST(SingleBlockMemoryFileData, BorrowedBufferIsClippedOwnedGrows)
{
    char borrowed[16] = "0123456789abcde";
    Contents<SingleBlockMemoryFileData> view(static_cast<void*>(borrowed), uint64_t{16}, false);
    EXPECT_TRUE(view->IsBorrowed());
    // A write does not grow a borrowed buffer: 12 + 10 would reach 22, so only the 4 bytes up to
    // 16 are stored.
    EXPECT_EQ(view->WriteData(12, 10, "ABCDEFGHIJ"), 4u);
    EXPECT_EQ(std::string(borrowed + 12, 4), "ABCD");
    EXPECT_EQ(view->WriteData(16, 1, "x"), 0u);
    EXPECT_EQ(view->GetDataSize(), 16u);
    // Growing copies borrowed bytes into owned storage; the caller's buffer is left alone.
    ASSERT_TRUE(view->SetDataSize(40));
    EXPECT_FALSE(view->IsBorrowed());
    EXPECT_EQ(view->WriteData(30, 2, "zz"), 2u);
    char out[40];
    EXPECT_EQ(view->ReadData(0, 40, out), 40u);
    EXPECT_EQ(std::string(out, 16), std::string(borrowed, 16));
    // Between the 16 copied bytes and the zz at 30 lie 14 cleared ones.
    EXPECT_EQ(std::count(out + 16, out + 30, '\0'), 14);

    // With no buffer, the size is a capacity to reserve, not a length, and the storage can grow
    // although the flag is false.
    Contents<SingleBlockMemoryFileData> owned(static_cast<void*>(nullptr), uint64_t{8}, false);
    EXPECT_EQ(owned->GetDataSize(), 0u);
    EXPECT_EQ(owned->GetCapacity(), 8u);
    // A write far past the end leaves a cleared gap.
    EXPECT_EQ(owned->WriteData(100, 3, "end"), 3u);
    EXPECT_EQ(owned->GetDataSize(), 103u);
    std::vector<char> gap(100, 'x');
    EXPECT_EQ(owned->ReadData(0, 100, gap.data()), 100u);
    EXPECT_EQ(std::count(gap.begin(), gap.end(), '\0'), 100);
    EXPECT_FALSE(owned->SetDataSize(kMemoryFileMaxLength + 1));
}

TEST(SingleBlockMemoryFileData, TakesOwnershipOfABuffer)
{
    // Allocated with the same label as the contents, since true below hands the buffer over and
    // the test must not free it.
    void* buffer = MALLOC_WITH_LABEL(kMemFile, 4);
    memcpy(buffer, "abcd", 4);
    auto* contents = NEW_WITH_LABEL(SingleBlockMemoryFileData, kMemFile)(kMemFile, buffer, 4, true);
    EXPECT_FALSE(contents->IsBorrowed());
    // Cloned before the release, so the read afterwards shows that the clone has its own copy of
    // the bytes.
    MemoryFileData* clone = contents->CloneData();
    contents->Release(); // frees the buffer (LeakSanitizer and the label check see it)
    char out[4];
    EXPECT_EQ(clone->ReadData(0, 4, out), 4u);
    EXPECT_EQ(std::string(out, 4), "abcd");
    clone->Release();
}

TEST(MemoryFile, SeekTargetsFromEachOrigin)
{
    MemoryFile file(kMemFile, nullptr, FileOpenMode::kReadWrite);
    uint64_t count = 0;
    ASSERT_TRUE(file.Write(10, "0123456789", count));
    struct Case
    {
        int64_t offset;
        FileOrigin origin;
        bool ok;
        int64_t position; // after the seek, from position 4
    };
    // The file holds 10 bytes. From the end, offsets count backwards: 10 gives position 0, and -1
    // would land at 11. INT64_MAX + 4 and the negation of INT64_MIN do not fit in int64_t.
    const Case cases[] = {
        {10, FileOrigin::kBegin, true, 10}, // the length itself
        {11, FileOrigin::kBegin, false, 4}, // past it
        {3, FileOrigin::kCurrent, true, 7},
        {-5, FileOrigin::kCurrent, false, 4},        // before the start
        {INT64_MAX, FileOrigin::kCurrent, false, 4}, // would overflow
        {10, FileOrigin::kEnd, true, 0},
        {-1, FileOrigin::kEnd, false, 4},        // past the end
        {INT64_MIN, FileOrigin::kEnd, false, 4}, // would overflow
        {0, static_cast<FileOrigin>(0), false, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.offset << " from " << static_cast<int>(c.origin));
        // Each case starts at 4 again, so a refused seek must report 4 afterwards.
        ASSERT_TRUE(file.Seek(4, FileOrigin::kBegin));
        EXPECT_EQ(file.Seek(c.offset, c.origin), c.ok);
        EXPECT_EQ(file.Position(), c.position);
    }
    EXPECT_TRUE(file.Close());
}

TEST(MemoryFile, ModesAndPositions)
{
    MemoryFile file(kMemFile, nullptr, FileOpenMode::kReadWrite);
    EXPECT_TRUE(file.IsOpen());
    EXPECT_FALSE(file.Seek(1, FileOrigin::kBegin)); // past the end of an empty file
    uint64_t count = 0;
    ASSERT_TRUE(file.Write(5, "hello", count));
    EXPECT_EQ(file.Position(), 5);
    EXPECT_TRUE(file.Seek(0, FileOrigin::kEnd));
    EXPECT_EQ(file.Position(), 5);
    EXPECT_TRUE(file.Seek(2, FileOrigin::kEnd));
    EXPECT_EQ(file.Position(), 3);
    EXPECT_TRUE(file.Seek(-1, FileOrigin::kCurrent));
    EXPECT_EQ(file.Position(), 2);
    EXPECT_FALSE(file.Seek(0, static_cast<FileOrigin>(7)));
    char buffer[8];
    EXPECT_TRUE(file.ReadAt(5, 4, buffer, count)); // at the length: true, nothing
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(file.ReadAt(6, 4, buffer, count)); // past it: false
    // ReadAt has not moved the position, so this read starts at 2 and takes the 3 bytes that
    // remain.
    ASSERT_TRUE(file.Read(8, buffer, count));
    EXPECT_EQ(std::string(buffer, count), "llo");
    EXPECT_TRUE(file.SetLength(2));
    EXPECT_EQ(file.Size(), 2u);
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(file.Read(1, buffer, count));
    EXPECT_FALSE(file.Write(1, "x", count));
    EXPECT_EQ(file.Size(), 0u);
}

TEST(MemoryFile, ReadOnlyAndWriteOnlyRefuse)
{
    Contents<MultiBlocksMemoryFileData> contents(kMemoryFileBlockSize);
    contents->WriteData(0, 3, "abc");
    uint64_t count = 0;
    char buffer[4];
    MemoryFile writer(kMemFile, contents.data, FileOpenMode::kWrite);
    EXPECT_FALSE(writer.Read(3, buffer, count));
    MemoryFile appender(kMemFile, contents.data, FileOpenMode::kAppend);
    EXPECT_FALSE(appender.ReadAt(0, 3, buffer, count));
    MemoryFile reader(kMemFile, contents.data, FileOpenMode::kRead);
    EXPECT_FALSE(reader.Write(1, "x", count));
    EXPECT_FALSE(reader.SetLength(0));
    EXPECT_TRUE(reader.Read(3, buffer, count));
    // One reference from Contents and one from each of the three open files.
    EXPECT_EQ(contents->GetRefCount(), 4);
}

TEST(MemoryFileData, ManyThreadsShareOneContents)
{
    // Blocks of 64 bytes make neighbouring threads meet: offsets 960 to 1023 share a block, yet
    // thread 0 writes up to 999 and thread 1 from 1000.
    Contents<MultiBlocksMemoryFileData> contents(64u);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&contents, t]
            {
                std::vector<uint8_t> chunk(1000, static_cast<uint8_t>('a' + t));
                for (int i = 0; i < 50; ++i)
                {
                    // Paired calls from four threads must cancel out; a lost update could leave
                    // the final count different from 1.
                    contents.data->Retain();
                    contents.data->WriteData(static_cast<uint64_t>(t) * 1000, chunk.size(), chunk.data());
                    contents.data->Release();
                }
            });
    // Joining first is required: the threads use contents by reference, and the checks need all
    // writes done.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(contents->GetRefCount(), 1);
    std::vector<char> all(4000);
    ASSERT_EQ(contents->ReadData(0, 4000, all.data()), 4000u);
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(std::count(all.begin() + t * 1000, all.begin() + (t + 1) * 1000, 'a' + t), 1000);
}

} // namespace
