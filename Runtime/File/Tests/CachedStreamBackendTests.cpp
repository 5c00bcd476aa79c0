// One suite of cached-reader cases run over every reader backend: blocks already in memory, a file read
// here, a file read through the read manager, and the same with read-ahead. Then the file backend's own
// cases: read-ahead order and blocks that cannot be read.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/File/ArchiveFileSystem.h"
#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/File/CachedReader.h"
#include "Runtime/File/FileCacherRead.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/File/MemoryCacherReadBlocks.h"
#include "Tests/LogCapture.h"
#include "Tests/TemporaryDirectory.h"
#include "Tools/ArchiveWriter/ArchiveWriter.h"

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

constexpr size_t kBlock = 32;
constexpr size_t kLength = kBlock * 4 + 9;
const char kCorrupted[] = "is corrupted! Remove it and launch durez again!\n[Position out of bounds!]";

std::vector<uint8_t> Pattern(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i * 11 + 1);
    return bytes;
}

enum class Backend
{
    kMemoryBlocks,
    kFile,
    kFileThroughManager,
    kFileReadAhead,
    kFileOneBlockRuns,
};

const char* Name(Backend backend)
{
    switch (backend)
    {
        case Backend::kMemoryBlocks:
            return "MemoryBlocks";
        case Backend::kFile:
            return "File";
        case Backend::kFileThroughManager:
            return "FileThroughManager";
        case Backend::kFileReadAhead:
            return "FileReadAhead";
        case Backend::kFileOneBlockRuns:
            return "FileOneBlockRuns";
    }
    return "?";
}

class CachedStreamBackendTest : public ::testing::TestWithParam<Backend>
{
protected:
    CachedStreamBackendTest() : data(Pattern(kLength))
    {
        const Backend kind = GetParam();
        if (kind == Backend::kMemoryBlocks)
        {
            for (size_t at = 0; at < data.size(); at += kBlock)
                blocks.push_back(data.data() + at);
            backend = std::make_unique<MemoryCacherReadBlocks>(blocks.data(), data.size(), kBlock);
            return;
        }
        if (kind != Backend::kFile && kind != Backend::kFileOneBlockRuns)
            AsyncReadManagerCreate();
        path = dir.Write("data.bin", std::string(data.begin(), data.end()));
        // Runs of the default size hold this whole file; runs of one block go to the file per block.
        backend = std::make_unique<FileCacherRead>(
            kMemFile, path.c_str(), kBlock,
            kind == Backend::kFileReadAhead ? FileReadAhead::kOn : FileReadAhead::kOff,
            kind == Backend::kFileOneBlockRuns ? kBlock : FileCacherRead::kDefaultReadSize);
    }
    ~CachedStreamBackendTest() override
    {
        backend.reset();
        AsyncReadManagerDestroy();
    }
    std::vector<uint8_t> Expect(size_t position, size_t size) const
    {
        return std::vector<uint8_t>(data.begin() + position, data.begin() + position + size);
    }

    FileSystemForTest fileSystem;
    TemporaryDirectory dir;
    std::string path;
    std::vector<uint8_t> data;
    std::vector<const uint8_t*> blocks;
    std::unique_ptr<CacheReaderBase> backend;
    CachedReader reader;
};

TEST_P(CachedStreamBackendTest, ReadStraddlingABlockEndTakesBytesFromBoth)
{
    reader.InitAt(backend.get(), 0, data.size());
    for (size_t block = 1; block * kBlock < data.size(); ++block)
    {
        SCOPED_TRACE(block);
        reader.Seek(block * kBlock - 2);
        uint8_t out[4] = {};
        reader.Read(out, 4);
        EXPECT_EQ(std::vector<uint8_t>(out, out + 4), Expect(block * kBlock - 2, 4));
        EXPECT_EQ(reader.GetPosition(), block * kBlock + 2);
    }
    EXPECT_FALSE(reader.IsFailed());
    EXPECT_EQ(reader.End(), 4 * kBlock + 2);
}

TEST_P(CachedStreamBackendTest, ReadEndingAtTheBlockEndThenTheNextByte)
{
    reader.InitAt(backend.get(), 0, data.size());
    std::vector<uint8_t> first(kBlock);
    reader.Read(first.data(), kBlock);
    EXPECT_EQ(first, Expect(0, kBlock));
    EXPECT_EQ(reader.GetPosition(), kBlock);
    uint8_t next = 0;
    reader.Read(next);
    EXPECT_EQ(next, data[kBlock]);
    EXPECT_EQ(reader.End(), kBlock + 1);
}

TEST_P(CachedStreamBackendTest, OneBytePastTheEndLogsOnceThenZeros)
{
    LogCapture log;
    for (size_t rangeEnd : {size_t(2 * kBlock + 5), data.size()})
    {
        SCOPED_TRACE(rangeEnd);
        CachedReader local;
        local.InitAt(backend.get(), kBlock, rangeEnd - kBlock);
        std::vector<uint8_t> all(rangeEnd - kBlock);
        local.ReadBulk(all.data(), all.size());
        EXPECT_EQ(all, Expect(kBlock, rangeEnd - kBlock));
        const size_t before = log.Count(kCorrupted);
        uint8_t past = 0xAA;
        local.Read(past);
        EXPECT_EQ(past, 0);
        EXPECT_TRUE(local.IsFailed());
        EXPECT_EQ(log.Count(kCorrupted), before + 1);
        local.Seek(kBlock);
        uint32_t word = 0xFFFFFFFF;
        local.Read(word);
        EXPECT_EQ(word, 0u);
        EXPECT_EQ(local.GetBytesLeft(), 0u);
        local.End();
        EXPECT_EQ(log.Count(kCorrupted), before + 1);
    }
}

TEST_P(CachedStreamBackendTest, SmallAndBulkReadsOfEveryShapeMatchTheSource)
{
    for (size_t start : {size_t(0), size_t(1), kBlock - 1, kBlock, 2 * kBlock + 7})
        for (size_t size : {size_t(1), size_t(3), kBlock, kBlock + 1, 3 * kBlock + kBlock / 2})
        {
            if (start + size > data.size())
                continue;
            SCOPED_TRACE(testing::Message() << start << "+" << size);
            CachedReader local;
            local.InitAt(backend.get(), start, size);
            std::vector<uint8_t> out(size);
            local.ReadBulk(out.data(), size);
            EXPECT_EQ(out, Expect(start, size));
            EXPECT_FALSE(local.IsFailed());
            EXPECT_EQ(local.End(), start + size);
        }
}

INSTANTIATE_TEST_SUITE_P(Backends, CachedStreamBackendTest,
                         ::testing::Values(Backend::kMemoryBlocks, Backend::kFile,
                                           Backend::kFileThroughManager, Backend::kFileReadAhead,
                                           Backend::kFileOneBlockRuns),
                         [](const ::testing::TestParamInfo<Backend>& info) { return Name(info.param); });

class FileCacherReadAheadTest : public ::testing::Test
{
protected:
    FileCacherReadAheadTest() : data(Pattern(kLength))
    {
        AsyncReadManagerCreate();
        path = dir.Write("data.bin", std::string(data.begin(), data.end()));
    }
    ~FileCacherReadAheadTest() override { AsyncReadManagerDestroy(); }
    const uint8_t* Lock(FileCacherRead& file, size_t block, size_t* size = nullptr)
    {
        const uint8_t* start = nullptr;
        const uint8_t* end = nullptr;
        file.LockBlock(block, &start, &end);
        if (size != nullptr)
            *size = static_cast<size_t>(end - start);
        return start;
    }
    FileSystemForTest fileSystem;
    TemporaryDirectory dir;
    std::string path;
    std::vector<uint8_t> data;
};

TEST_F(FileCacherReadAheadTest, LockingBlocksInTurnFindsTheNextAlreadyRequested)
{
    // Runs of one block: each lock requests the block after it.
    FileCacherRead file(kMemFile, path.c_str(), kBlock, FileReadAhead::kOn, kBlock);
    ASSERT_TRUE(file.IsReadAheadOn());
    const size_t blockCount = (data.size() + kBlock - 1) / kBlock;
    for (size_t block = 0; block < blockCount; ++block)
    {
        SCOPED_TRACE(block);
        size_t size = 0;
        const uint8_t* start = Lock(file, block, &size);
        ASSERT_NE(start, nullptr);
        EXPECT_EQ(std::vector<uint8_t>(start, start + size),
                  std::vector<uint8_t>(data.begin() + block * kBlock, data.begin() + block * kBlock + size));
        // The next block is requested while this one is locked; nothing past the last block.
        EXPECT_EQ(file.HoldsBlock(block + 1), block + 1 < blockCount);
        file.UnlockBlock(block);
    }
    EXPECT_FALSE(file.HasReadFailed());
}

TEST_F(FileCacherReadAheadTest, OffMeansOnlyTheLockedBlockIsRead)
{
    FileCacherRead file(kMemFile, path.c_str(), kBlock, FileReadAhead::kOff, kBlock);
    Lock(file, 0);
    EXPECT_FALSE(file.HoldsBlock(1));
    file.UnlockBlock(0);
}

TEST_F(FileCacherReadAheadTest, ReadAheadNeverTakesABufferAnotherReaderHolds)
{
    FileCacherRead file(kMemFile, path.c_str(), kBlock, FileReadAhead::kOn, kBlock);
    const uint8_t* held = Lock(file, 3); // read-ahead would want the other buffer for block 4
    Lock(file, 0);                       // takes that buffer; block 1 has no free buffer to go to
    EXPECT_FALSE(file.HoldsBlock(1));
    EXPECT_EQ(held[0], data[3 * kBlock]);
    file.UnlockBlock(0);
    file.UnlockBlock(3);
}

TEST_F(FileCacherReadAheadTest, ReadingOnAcrossManyRunsGivesTheFileBytes)
{
    // Runs of four blocks: the file spans several runs and ends in a part block.
    const size_t block = 4096;
    const std::vector<uint8_t> bytes = Pattern(block * 13 + 100);
    const std::string big = dir.Write("big.bin", std::string(bytes.begin(), bytes.end()));
    FileCacherRead file(kMemFile, big.c_str(), block, FileReadAhead::kOn, 4 * block);
    ASSERT_EQ(file.GetBlocksPerRun(), 4u);
    const size_t blockCount = 14;
    // Forward one block at a time, with a step back into the block just left now and then.
    const size_t order[] = {0, 1, 2, 3, 4, 3, 5, 6, 7, 8, 9, 8, 10, 11, 12, 13, 12, 13, 0};
    for (size_t index : order)
    {
        SCOPED_TRACE(index);
        size_t size = 0;
        const uint8_t* start = Lock(file, index, &size);
        ASSERT_NE(start, nullptr);
        ASSERT_EQ(size, std::min(block, bytes.size() - index * block));
        EXPECT_TRUE(std::equal(start, start + size, bytes.begin() + index * block));
        if (index + 1 < blockCount)
        {
            EXPECT_TRUE(file.HoldsBlock(index + 1));
        }
        file.UnlockBlock(index);
    }
    EXPECT_FALSE(file.HasReadFailed());
}

TEST_F(FileCacherReadAheadTest, AShortRunReadFallsBackToBlockReads)
{
    // Runs of two blocks: run 0 is blocks 0 and 1, run 1 (read ahead) blocks 2 and 3.
    FileCacherRead file(kMemFile, path.c_str(), kBlock, FileReadAhead::kOn, 2 * kBlock);
    // The file loses its end after its length was taken: the run read ahead from block 2 comes up
    // short, block 2 itself is still whole, block 3 is not.
    ASSERT_EQ(truncate(path.c_str(), 3 * kBlock + kBlock / 2), 0);
    LogCapture log;
    size_t size = 0;
    ASSERT_NE(Lock(file, 0, &size), nullptr);
    file.UnlockBlock(0);
    EXPECT_TRUE(file.HoldsBlock(2));
    EXPECT_FALSE(file.HasReadFailed());
    const uint8_t* start = Lock(file, 2, &size);
    ASSERT_EQ(size, kBlock);
    EXPECT_EQ(std::vector<uint8_t>(start, start + size),
              std::vector<uint8_t>(data.begin() + 2 * kBlock, data.begin() + 3 * kBlock));
    file.UnlockBlock(2);
    start = Lock(file, 3, &size);
    ASSERT_EQ(size, kBlock);
    EXPECT_EQ(std::vector<uint8_t>(start, start + size), std::vector<uint8_t>(kBlock, 0));
    file.UnlockBlock(3);
    EXPECT_TRUE(file.HasReadFailed());
    // Only the block that came up short.
    EXPECT_EQ(log.Count("Could not read block"), 1u);
}

// A block the file no longer delivers is handed out as zeros, never as the bytes the buffer held before.
class FileCacherReadFailureTest : public ::testing::TestWithParam<bool>
{
};

TEST_P(FileCacherReadFailureTest, ShrunkFileGivesZerosAndTheFailedFlag)
{
    FileSystemForTest fileSystem;
    const bool throughManager = GetParam();
    if (throughManager)
        AsyncReadManagerCreate();
    {
        TemporaryDirectory dir;
        const std::vector<uint8_t> data = Pattern(kLength);
        const std::string path = dir.Write("data.bin", std::string(data.begin(), data.end()));
        // Runs of one block, so that blocks 2 and on are read only after the file shrank.
        FileCacherRead file(kMemFile, path.c_str(), kBlock, FileReadAhead::kOff, kBlock);
        CachedReader reader;
        reader.InitAt(&file, 0, data.size());
        // Blocks 0 and 1 go through the two block buffers.
        std::vector<uint8_t> first(kBlock);
        reader.Read(first.data(), kBlock);
        reader.Read(first.data(), kBlock);
        reader.End();
        EXPECT_EQ(first, std::vector<uint8_t>(data.begin() + kBlock, data.begin() + 2 * kBlock));
        EXPECT_FALSE(file.HasReadFailed());
        ASSERT_EQ(truncate(path.c_str(), kBlock / 2), 0);
        LogCapture log;
        reader.InitAt(&file, 2 * kBlock, 2 * kBlock);
        std::vector<uint8_t> out(2 * kBlock, 0xAA);
        reader.Read(out.data(), kBlock);
        reader.Read(out.data() + kBlock, kBlock);
        reader.End();
        EXPECT_EQ(out, std::vector<uint8_t>(2 * kBlock, 0));
        EXPECT_TRUE(file.HasReadFailed());
        EXPECT_GE(log.Count("Could not read block"), 1u);
        // Uncached reads too.
        std::vector<uint8_t> bulk(kBlock, 0xAA);
        file.ReadUncached(bulk.data(), 0, kBlock);
        EXPECT_EQ(bulk, std::vector<uint8_t>(kBlock, 0));
    }
    AsyncReadManagerDestroy();
}

INSTANTIATE_TEST_SUITE_P(Paths, FileCacherReadFailureTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info)
                         { return info.param ? "ThroughManager" : "Direct"; });

// A data folder holding the player data archive: a member read block by block through the read manager
// (read-ahead on) gives the same bytes as its loose copy, for each block compression; a member shadows
// the loose file of the same name.
TEST(FileCacherReadArchive, MembersReadThroughTheManagerMatchTheLooseBytes)
{
    const ArchiveWriterCompression compressions[] = {
        ArchiveWriterCompression::kStored, ArchiveWriterCompression::kLz4, ArchiveWriterCompression::kLzma};
    const std::vector<uint8_t> member = Pattern(5 * kBlock + 3);
    for (ArchiveWriterCompression compression : compressions)
    {
        SCOPED_TRACE(static_cast<int>(compression));
        FileSystemForTest fileSystem;
        TemporaryDirectory data;
        TemporaryDirectory loose;
        const std::string bytes(member.begin(), member.end());
        data.Write("level0", "loose bytes, shadowed by the member");
        const std::string loosePath = loose.Write("level0", bytes);
        ArchiveWriterOptions options;
        options.blockCompression = compression;
        options.blockSize = 3 * kBlock; // archive blocks straddle the reader's blocks
        ArchiveWriter writer(options);
        writer.AddFile("level0", bytes);
        const std::string archivePath = data.Path() + "/" + kPlayerDataArchiveName;
        ASSERT_TRUE(writer.WriteFile(archivePath));
        InstallPlayerDataArchive(GetFileSystem(), data.Path().c_str(), archivePath.c_str());
        ASSERT_NE(GetFileSystem().GetArchiveHandler(), nullptr);
        AsyncReadManagerCreate();
        {
            const std::string memberPath = data.Path() + "/level0";
            // Runs of two blocks, read ahead, straddle the archive's blocks too.
            FileCacherRead fromArchive(kMemFile, memberPath.c_str(), kBlock, FileReadAhead::kOn, 2 * kBlock);
            FileCacherRead fromLoose(kMemFile, loosePath.c_str(), kBlock, FileReadAhead::kOn, 2 * kBlock);
            ASSERT_EQ(fromArchive.GetLength(), member.size());
            CachedReader a;
            CachedReader b;
            a.InitAt(&fromArchive, 0, member.size());
            b.InitAt(&fromLoose, 0, member.size());
            std::vector<uint8_t> outA(member.size());
            std::vector<uint8_t> outB(member.size());
            for (size_t at = 0; at < member.size(); at += 7)
            {
                const size_t n = std::min<size_t>(7, member.size() - at);
                a.Read(outA.data() + at, n);
                b.Read(outB.data() + at, n);
            }
            EXPECT_EQ(outA, member);
            EXPECT_EQ(outB, member);
            EXPECT_FALSE(a.IsFailed());
            a.End();
            b.End();
            EXPECT_FALSE(fromArchive.HasReadFailed());
        }
        AsyncReadManagerDestroy();
    }
}
} // namespace
