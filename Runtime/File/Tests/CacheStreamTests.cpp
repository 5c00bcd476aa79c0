/*
 * Drives the cached stream classes block by block and checks the bytes, positions, locks and log
 * lines that result. A CachedReader or CachedWriter is bound to a backend, locks blocks of it as
 * its position moves, and gives the last block back in End, which also returns the final position
 * or the success of the write. In-memory backends defined here stand under the streams and record
 * locks and sizes, so the tests can see which block is held at a given moment. Later cases swap in
 * memory blocks and a real file, which needs the file system created first. Small block sizes put
 * block ends, range ends and the end of the data a few bytes apart.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/File/CachedReader.h"
#include "Runtime/File/CachedWriter.h"
#include "Runtime/File/FileCacherRead.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/File/MemoryCacherReadBlocks.h"
#include "Tests/LogCapture.h"
#include "Tests/TemporaryDirectory.h"

namespace
{
// The file system lives for the test: made first, released last, so the File label balances.
struct FileSystemForTest
{
    FileSystemForTest() { CreateFileSystem(); }
    ~FileSystemForTest() { DestroyFileSystem(); }
    // A copy would run DestroyFileSystem a second time when it went out of scope.
    FileSystemForTest(const FileSystemForTest&) = delete;
    FileSystemForTest& operator=(const FileSystemForTest&) = delete;
};

// The tail of the logged message, after the file's path. Tests count it to show that a stream
// reports its failure once, however many reads follow.
const char kCorrupted[] = "is corrupted! Remove it and launch durez again!\n[Position out of bounds!]";

// Since 7 is odd, the values repeat only after 256 bytes. Within that distance every byte is
// different, so a read from the wrong offset or block cannot match by chance.
std::vector<uint8_t> Pattern(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    return bytes;
}

// A memory backend that records which blocks are locked and how many bytes bypassed the cache.
class TrackingReader final : public CacheReaderBase
{
public:
    TrackingReader(std::vector<uint8_t> data, size_t blockSize)
        : m_Data(std::move(data)), m_BlockSize(blockSize)
    {
    }
    // There is no bounds check here: the caller has to keep position + size within the data. The
    // byte count lets a test tell direct copies from those made through a locked block.
    void ReadUncached(void* dst, size_t position, size_t size) override
    {
        uncachedBytes += size;
        std::memcpy(dst, m_Data.data() + position, size);
    }
    void LockBlock(size_t block, const uint8_t** start, const uint8_t** end) override
    {
        locked.insert(block);
        ++lockCalls;
        // Clamping both ends makes a block past the data an empty range instead of a bad pointer.
        // With 69 bytes in blocks of 16, block 4 is bytes 64 to 69 and block 5 starts and ends at
        // 69.
        const size_t base = std::min(block * m_BlockSize, m_Data.size());
        *start = m_Data.data() + base;
        *end = m_Data.data() + std::min(base + m_BlockSize, m_Data.size());
    }
    void UnlockBlock(size_t block) override
    {
        // erase returns 0 for a block that is not in the set, so an unlock without its lock, or a
        // second unlock, fails the running test.
        EXPECT_EQ(locked.erase(block), 1u) << "block " << block << " unlocked without a lock";
    }
    size_t GetBlockSize() const override { return m_BlockSize; }
    core::string GetPath() const override { return core::string("tracked"); }
    size_t GetLength() const override { return m_Data.size(); }

    // A set holds a block once, so two locks of the same block at the same time would look like
    // one; the tests here use one reader at a time on this backend.
    std::set<size_t> locked;
    size_t lockCalls = 0;
    size_t uncachedBytes = 0;

private:
    std::vector<uint8_t> m_Data;
    size_t m_BlockSize;
};

class CachedReaderTest : public ::testing::Test
{
protected:
    static constexpr size_t kBlock = 16;
    // 69 bytes: four full blocks and a last one of 5 bytes. The backend copies source, so source
    // has to be declared, and thus built, before it.
    CachedReaderTest() : source(Pattern(kBlock * 4 + 5)), backend(source, kBlock) {}
    std::vector<uint8_t> Expect(size_t position, size_t size) const
    {
        return std::vector<uint8_t>(source.begin() + position, source.begin() + position + size);
    }
    std::vector<uint8_t> source;
    TrackingReader backend;
    // Declared after the backend, so it is destroyed first, while the backend it was bound to
    // still exists.
    CachedReader reader;
};

// The four bytes at 14 to 18 come half from block 0 and half from block 1. Finding just block 1 in
// the set shows that block 0 was unlocked on the way, and End gives back the last one.
TEST_F(CachedReaderTest, ReadCrossingABlockTakesBytesFromBothAndKeepsTheNextLocked)
{
    reader.InitAt(&backend, 0, source.size());
    reader.Skip(kBlock - 2);
    uint32_t value = 0;
    reader.Read(value);
    uint32_t expected;
    std::memcpy(&expected, source.data() + kBlock - 2, 4);
    EXPECT_EQ(value, expected);
    EXPECT_EQ(backend.locked, std::set<size_t>{1});
    EXPECT_EQ(reader.GetPosition(), kBlock + 2);
    EXPECT_EQ(reader.End(), kBlock + 2);
    EXPECT_TRUE(backend.locked.empty());
}

// Using up a block does not move the lock: at position 16 the reader still holds block 0, and the
// next read swaps it for block 1. The writer differs, as it moves on at once.
TEST_F(CachedReaderTest, ReadEndingAtTheBlockEndStaysAndTheNextReadRelocks)
{
    reader.InitAt(&backend, 0, source.size());
    std::vector<uint8_t> first(kBlock);
    reader.Read(first.data(), kBlock);
    EXPECT_EQ(first, Expect(0, kBlock));
    EXPECT_EQ(backend.locked, std::set<size_t>{0});
    EXPECT_EQ(backend.lockCalls, 1u);
    uint8_t next = 0;
    reader.Read(next);
    EXPECT_EQ(next, source[kBlock]);
    EXPECT_EQ(backend.locked, std::set<size_t>{1});
    reader.End();
}

TEST_F(CachedReaderTest, ReadPastTheRangeFailsOnceAndDeliversZerosFromThenOn)
{
    LogCapture log;
    // The range is bytes 4 to 12, so Skip(8) lands exactly on its end and the one-byte read is the
    // first to pass it.
    reader.InitAt(&backend, 4, 8);
    reader.Skip(8);
    uint8_t byte = 0xAA;
    reader.Read(byte);
    EXPECT_EQ(byte, 0);
    EXPECT_TRUE(reader.IsFailed());
    EXPECT_EQ(log.Count(kCorrupted), 1u);
    EXPECT_TRUE(log.Contains("The file 'tracked' is corrupted"));

    // Data in the block is still there, but nothing more of it is handed out, silently.
    reader.Seek(4);
    uint32_t word = 0xFFFFFFFF;
    reader.Read(word);
    std::vector<uint8_t> bulk(40, 0xEE);
    // 40 bytes is more than two blocks, so this covers the path that would copy whole blocks
    // directly. The fill values show that the zeros are really written and the buffers not just
    // left alone.
    reader.ReadBulk(bulk.data(), bulk.size());
    uint64_t at = ~0ull;
    reader.ReadU64At(&at, 4);
    EXPECT_EQ(word, 0u);
    EXPECT_EQ(at, 0u);
    EXPECT_EQ(bulk, std::vector<uint8_t>(40, 0));
    reader.End();
    EXPECT_EQ(log.Count(kCorrupted), 1u);
    EXPECT_TRUE(backend.locked.empty());
}

// The range ends where the data ends, at 69, so a four-byte read from 67 breaks both limits at
// once and must still give one message.
TEST_F(CachedReaderTest, ReadPastRangeAndLengthStillLogsOnce)
{
    LogCapture log;
    reader.InitAt(&backend, source.size() - 2, 2);
    uint32_t word = 1;
    reader.Read(word);
    EXPECT_EQ(word, 0u);
    EXPECT_EQ(log.Count(kCorrupted), 1u);
    reader.End();
}

TEST_F(CachedReaderTest, EndAtTheRangeEndLogsNothing)
{
    LogCapture log;
    // The range is bytes 3 to 20 and ends inside block 1. Reading up to the end is not an error;
    // only a byte beyond it would be.
    reader.InitAt(&backend, 3, kBlock + 1);
    std::vector<uint8_t> all(kBlock + 1);
    reader.Read(all.data(), all.size());
    EXPECT_EQ(all, Expect(3, kBlock + 1));
    EXPECT_EQ(reader.End(), 3 + kBlock + 1);
    EXPECT_EQ(log.entries().size(), 0u);
    EXPECT_FALSE(reader.IsFailed());
}

TEST_F(CachedReaderTest, LaterBlocksAreClippedToTheRangeToo)
{
    // The inline helper must not read bytes of block 2 that lie past the range end.
    LogCapture log;
    // The range is bytes 2 to 35. A four-byte read from 32 passes it by one byte, although block 2
    // itself runs on to 48.
    reader.InitAt(&backend, 2, 2 * kBlock + 1);
    reader.Seek(2 * kBlock);
    uint32_t word = 0xFFFFFFFF;
    reader.Read(word);
    EXPECT_EQ(word, 0u);
    EXPECT_TRUE(reader.IsFailed());
    EXPECT_EQ(log.Count(kCorrupted), 1u);
    reader.End();
}

// The range is bytes 16 to 32, so 15 is one byte too early. The position stays at 16 rather than
// taking the refused value.
TEST_F(CachedReaderTest, SeekBeforeTheRangeFailsWithoutMoving)
{
    LogCapture log;
    reader.InitAt(&backend, kBlock, kBlock);
    reader.Seek(kBlock - 1);
    EXPECT_TRUE(reader.IsFailed());
    EXPECT_EQ(reader.GetPosition(), kBlock);
    EXPECT_EQ(log.Count(kCorrupted), 1u);
    reader.End();
}

TEST_F(CachedReaderTest, BulkReadOfThreeAndAHalfBlocksBypassesTheCacheForWholeBlocks)
{
    reader.InitAt(&backend, 0, source.size());
    // 56 bytes: 48 of them are three whole blocks and go straight to the destination, and the last
    // 8 come through block 3, which stays locked until End.
    std::vector<uint8_t> out(kBlock * 7 / 2);
    reader.ReadBulk(out.data(), out.size());
    EXPECT_EQ(out, Expect(0, out.size()));
    EXPECT_EQ(backend.uncachedBytes, 3 * kBlock);
    EXPECT_EQ(reader.GetPosition(), out.size());
    EXPECT_EQ(backend.locked, std::set<size_t>{3});
    reader.End();
}

TEST_F(CachedReaderTest, EveryStartAndLengthReadsTheSourceBytes)
{
    // Starts from 0 to 30 with sizes from 0 up to the end of the data cover empty reads, reads
    // inside one block and reads over several, on both read paths. The condition adds start and
    // size, so nothing unsigned can wrap below zero.
    for (bool bulk : {false, true})
        for (size_t start = 0; start < 2 * kBlock; start += 3)
            for (size_t size = 0; start + size <= source.size(); size += 5)
            {
                CachedReader r;
                r.InitAt(&backend, start, source.size() - start);
                std::vector<uint8_t> out(size, 0xCD);
                if (bulk)
                    r.ReadBulk(out.data(), size);
                else
                    r.Read(out.data(), size);
                ASSERT_EQ(out, Expect(start, size))
                    << "start " << start << " size " << size << " bulk " << bulk;
                ASSERT_EQ(r.End(), start + size);
                ASSERT_FALSE(r.IsFailed());
            }
    // Each pass ended its own reader, so a block left here would mean that some combination of
    // start and size leaked its lock.
    EXPECT_TRUE(backend.locked.empty());
}

TEST_F(CachedReaderTest, AlignAndReadAtUseAbsolutePositions)
{
    // The range starts at 1 so that absolute and relative alignment differ: Align goes to 4, where
    // counting from the range start would give 5. A second Align on an aligned position does
    // nothing.
    reader.InitAt(&backend, 1, source.size() - 1);
    reader.Align();
    EXPECT_EQ(reader.GetPosition(), 4u);
    reader.Align();
    EXPECT_EQ(reader.GetPosition(), 4u);
    uint16_t half = 0;
    // ReadAt moves the stream: bytes 47 and 48 are read and the position becomes 49. The read at 5
    // further down then has to go backwards to an earlier block.
    reader.ReadAt(&half, 2 * kBlock + 15, 2); // crosses into block 3
    uint16_t expected;
    std::memcpy(&expected, source.data() + 2 * kBlock + 15, 2);
    EXPECT_EQ(half, expected);
    EXPECT_EQ(reader.GetPosition(), 2 * kBlock + 17);
    uint8_t back = 0;
    reader.ReadAt(&back, 5, 1);
    EXPECT_EQ(back, source[5]);
    EXPECT_FALSE(reader.IsFailed());
    reader.End();
}

TEST_F(CachedReaderTest, BlocksOfMemoryAreReadLikeOneRange)
{
    // Each block is its own allocation, so bytes 15 and 16 are not neighbours in memory and a read
    // that ran past a block's end would not find the next block there.
    std::vector<std::vector<uint8_t>> blocks;
    for (size_t b = 0; b * kBlock < source.size(); ++b)
        blocks.emplace_back(source.begin() + b * kBlock,
                            source.begin() + std::min(source.size(), (b + 1) * kBlock));
    std::vector<const uint8_t*> pointers;
    for (auto& block : blocks)
        pointers.push_back(block.data());
    MemoryCacherReadBlocks memory(pointers.data(), source.size(), kBlock);
    EXPECT_EQ(memory.GetAddressOfMemory(), pointers[0]);
    EXPECT_STREQ(memory.GetPath().c_str(), "none");
    const uint8_t* start = nullptr;
    const uint8_t* end = nullptr;
    // Index 5 is one past the five pointers. The backend has to answer with an empty range from
    // the length alone, as there is no pointer to look up.
    memory.LockBlock(blocks.size(), &start, &end);
    EXPECT_EQ(start, end);

    reader.InitAt(&memory, 0, source.size());
    std::vector<uint8_t> out(source.size());
    reader.ReadBulk(out.data(), out.size());
    EXPECT_EQ(out, source);
    EXPECT_EQ(reader.End(), source.size());
}

TEST(ReadCachedRange, CopiesSpannedBlocksAndRejectsRangesPastTheEnd)
{
    const std::vector<uint8_t> source = Pattern(40);
    TrackingReader backend(source, 16);
    std::vector<uint8_t> out(20);
    // Bytes 10 to 30 are 6 from block 0 and 14 from block 1. The call takes and releases the locks
    // itself, hence the empty set afterwards.
    EXPECT_TRUE(ReadCachedRange(backend, out.data(), 10, 20));
    EXPECT_EQ(out, std::vector<uint8_t>(source.begin() + 10, source.begin() + 30));
    EXPECT_TRUE(backend.locked.empty());
    // An empty read exactly at the end is accepted, and its destination may be null.
    EXPECT_TRUE(ReadCachedRange(backend, nullptr, 40, 0));

    LogCapture log;
    // 30 + 11 is 41, one byte past the data. The whole request is refused and zeroed, including
    // the 10 bytes that do exist.
    EXPECT_FALSE(FileCacherReadBytes(backend, out.data(), 30, 11));
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 11), std::vector<uint8_t>(11, 0));
    EXPECT_EQ(log.Count("passes the end"), 1u);
    // The sum SIZE_MAX - 2 + 5 wraps round to 2, so a check that simply added position and size
    // would let this through.
    EXPECT_FALSE(FileCacherReadBytes(backend, out.data(), SIZE_MAX - 2, 5));
}

TEST(CacheBackends, BaseAddressOfMemoryLogsAndReturnsNull)
{
    // Overrides just what the base requires, so GetAddressOfMemory and Reserve run with the base's
    // own behaviour.
    struct Writer final : CacheWriterBase
    {
        bool FinishWriting(size_t) override { return true; }
        void LockBlock(size_t, uint8_t**, uint8_t**) override {}
        void UnlockBlock(size_t) override {}
        size_t GetBlockSize() const override { return 4; }
        core::string GetPath() const override { return core::string(); }
    } writer;
    TrackingReader reader(Pattern(4), 4);
    LogCapture log;
    EXPECT_EQ(static_cast<CacheReaderBase&>(reader).GetAddressOfMemory(), nullptr);
    EXPECT_EQ(writer.GetAddressOfMemory(), nullptr);
    EXPECT_FALSE(writer.Reserve(10));
    EXPECT_EQ(log.Count("GetAddressOfMemory called on CacheReaderBase which does not support it"), 1u);
    EXPECT_EQ(log.Count("GetAddressOfMemory called on CacheWriterBase which does not support it"), 1u);
}

// Blocks grown on demand; FinishWriting records the size. maxBlocks limits the storage.
class BlockWriter final : public CacheWriterBase
{
public:
    explicit BlockWriter(size_t blockSize, size_t maxBlocks = 100)
        : m_BlockSize(blockSize), m_MaxBlocks(maxBlocks)
    {
    }
    bool FinishWriting(size_t size) override
    {
        finished = size;
        return true;
    }
    void LockBlock(size_t block, uint8_t** start, uint8_t** end) override
    {
        *start = *end = nullptr;
        // The null range set above tells the writer that there is no such block. It is not entered
        // in locked, so no unlock is expected for it.
        if (block >= m_MaxBlocks)
            return;
        // New blocks are filled with 0xEE so that a byte the writer skipped is not mistaken for a
        // written zero. Growing the outer vector moves the inner ones without moving their bytes,
        // so ranges already handed out stay valid.
        while (blocks.size() <= block)
            blocks.emplace_back(m_BlockSize, 0xEE);
        locked.insert(block);
        *start = blocks[block].data();
        *end = *start + m_BlockSize;
    }
    void UnlockBlock(size_t block) override { locked.erase(block); }
    size_t GetBlockSize() const override { return m_BlockSize; }
    core::string GetPath() const override { return core::string("blocks"); }
    std::vector<uint8_t> Bytes() const
    {
        std::vector<uint8_t> all;
        for (auto& block : blocks)
            all.insert(all.end(), block.begin(), block.end());
        // Cuts off the unused rest of the last block. This needs FinishWriting to have run: before
        // it, finished is SIZE_MAX, a size that resize cannot provide.
        all.resize(finished);
        return all;
    }

    std::vector<std::vector<uint8_t>> blocks;
    std::set<size_t> locked;
    size_t finished = SIZE_MAX;

private:
    size_t m_BlockSize;
    size_t m_MaxBlocks;
};

// A full block is left at once: after 8 bytes the writer already holds block 1, although nothing
// is written there. The reported size is still 8, not the 16 bytes of storage.
TEST(CachedWriter, WriteEndingAtTheBlockEndMovesToTheNextBlock)
{
    BlockWriter backend(8);
    CachedWriter writer;
    writer.Init(&backend);
    const uint64_t value = 0x0102030405060708ull;
    writer.Write(value);
    EXPECT_EQ(backend.locked, std::set<size_t>{1});
    EXPECT_EQ(writer.GetPosition(), 8u);
    EXPECT_TRUE(writer.End());
    EXPECT_EQ(backend.finished, 8u);
    EXPECT_TRUE(backend.locked.empty());
}

TEST(CachedWriter, WritesCrossBlocksAlignWithZerosAndEndReportsTheSize)
{
    BlockWriter backend(8);
    CachedWriter writer;
    writer.Init(&backend);
    const std::vector<uint8_t> data = Pattern(29);
    writer.Write(uint8_t(0x11));
    writer.Align();
    writer.WriteBulk(data.data(), data.size());
    writer.Write(uint16_t(0x2233));
    // 1 byte padded to 4, then 29 and 2 more give 35, and this pads to 36, which is four and a
    // half blocks.
    writer.Align();
    EXPECT_EQ(writer.GetPosition(), 36u);
    EXPECT_TRUE(writer.End());

    std::vector<uint8_t> expected = {0x11, 0, 0, 0};
    expected.insert(expected.end(), data.begin(), data.end());
    // The 16-bit value is stored low byte first, followed by the one padding byte. A gap left
    // unwritten would show 0xEE here.
    expected.insert(expected.end(), {0x33, 0x22, 0});
    EXPECT_EQ(backend.Bytes(), expected);
}

TEST(CachedWriter, MissingBlockDropsTheRestAndEndFails)
{
    // Two blocks hold 16 of the 40 bytes. The lock of block 2 fails, the other 24 bytes are
    // dropped, and End reports the failure without logging it again.
    BlockWriter backend(8, 2);
    CachedWriter writer;
    LogCapture log;
    writer.Init(&backend);
    const std::vector<uint8_t> data = Pattern(40);
    writer.Write(data.data(), data.size());
    EXPECT_TRUE(writer.IsFailed());
    EXPECT_FALSE(writer.End());
    EXPECT_EQ(log.Count("Could not get block 2 of 'blocks'"), 1u);
}

// Neither stream has a backend to lock blocks from. The read still has to write its zero, and each
// stream logs one message of its own.
TEST(CachedStreams, UnboundReaderAndWriterFailWithoutTouchingMemory)
{
    LogCapture log;
    CachedReader reader;
    uint32_t word = 5;
    reader.Read(word);
    EXPECT_EQ(word, 0u);
    EXPECT_TRUE(reader.IsFailed());
    CachedWriter writer;
    writer.Write(word);
    EXPECT_TRUE(writer.IsFailed());
    EXPECT_FALSE(writer.End());
    EXPECT_EQ(log.Count("not bound"), 1u);
    EXPECT_EQ(log.Count("before it was bound"), 1u);
}

TEST(CachedWriter, WrittenBlocksReadBackThroughMemoryBlocks)
{
    BlockWriter backend(256);
    CachedWriter writer;
    writer.Init(&backend);
    const std::vector<uint8_t> data = Pattern(1000);
    // Pieces of 10 do not divide 256, so some straddle a block end: the one at 250 puts 6 bytes in
    // block 0 and 4 in block 1.
    for (size_t i = 0; i < data.size(); i += 10)
        writer.Write(data.data() + i, 10);
    ASSERT_TRUE(writer.End());
    std::vector<const uint8_t*> pointers;
    for (auto& block : backend.blocks)
        pointers.push_back(block.data());
    // finished is the 1000 bytes written, not the 1024 of storage, so the fill at the end of block
    // 3 lies outside the length.
    MemoryCacherReadBlocks memory(pointers.data(), backend.finished, 256);
    std::vector<uint8_t> out(data.size());
    CachedReader reader;
    reader.InitAt(&memory, 0, data.size());
    reader.ReadBulk(out.data(), out.size());
    EXPECT_EQ(out, data);
    EXPECT_EQ(reader.End(), data.size());
}

class FileCacherReadTest : public ::testing::Test
{
protected:
    static constexpr size_t kBlock = 64;
    // 224 bytes: three full blocks and a half one. The file system member comes first, since the
    // rest of the fixture and the files opened in the tests are gone before it is destroyed.
    FileCacherReadTest() : data(Pattern(kBlock * 7 / 2))
    {
        path = dir.Write("data.bin", std::string(data.begin(), data.end()));
    }
    FileSystemForTest fileSystem;
    TemporaryDirectory dir;
    std::vector<uint8_t> data;
    std::string path;
};

TEST_F(FileCacherReadTest, ReadsTheFileThroughTwoBlockBuffers)
{
    FileCacherRead file(kMemFile, path.c_str(), kBlock);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(file.GetLength(), data.size());
    EXPECT_EQ(file.GetBlockSize(), kBlock);
    EXPECT_STREQ(file.GetPath().c_str(), path.c_str());

    // Two readers may hold different blocks at once.
    CachedReader a;
    CachedReader b;
    a.InitAt(&file, 0, data.size());
    // Bytes 131 to 141 lie in block 2. b is not ended until a has read the whole file, so a has to
    // get through all four blocks, block 2 included, while b is still open on it.
    b.InitAt(&file, 2 * kBlock + 3, 10);
    std::vector<uint8_t> outA(data.size());
    std::vector<uint8_t> outB(10);
    b.Read(outB.data(), outB.size());
    for (size_t i = 0; i < data.size(); i += 9)
        a.Read(outA.data() + i, std::min<size_t>(9, data.size() - i));
    EXPECT_EQ(outA, data);
    EXPECT_EQ(outB, std::vector<uint8_t>(data.begin() + 2 * kBlock + 3, data.begin() + 2 * kBlock + 13));
    EXPECT_EQ(a.End(), data.size());
    b.End();
}

TEST_F(FileCacherReadTest, BlockPastTheEndIsEmptyAndUncachedReadsPastTheEndAreZero)
{
    FileCacherRead file(kMemFile, path.c_str(), kBlock);
    const uint8_t* start = nullptr;
    const uint8_t* end = nullptr;
    file.LockBlock(3, &start, &end);
    EXPECT_EQ(end - start, static_cast<ptrdiff_t>(kBlock / 2));
    file.UnlockBlock(3);
    // Even the empty block past the end is locked and unlocked in a pair like the others.
    file.LockBlock(4, &start, &end);
    EXPECT_EQ(start, end);
    file.UnlockBlock(4);

    LogCapture log;
    std::vector<uint8_t> out(kBlock, 0xAB);
    // Asks for bytes 192 to 256 of a 224-byte file: 32 real bytes arrive, the other 32 are zeroed
    // over the 0xAB fill, and the overrun is logged.
    file.ReadUncached(out.data(), 3 * kBlock, kBlock);
    EXPECT_EQ(log.Count("m_FileSize - position < size"), 1u);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + kBlock / 2, data.begin() + 3 * kBlock));
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + kBlock / 2, out.end()), std::vector<uint8_t>(kBlock / 2, 0));
}

TEST_F(FileCacherReadTest, MissingFileLogsAndReadsAsEmpty)
{
    LogCapture log;
    const std::string missing = dir.Path() + "/missing.bin";
    FileCacherRead file(kMemFile, missing.c_str(), kBlock);
    EXPECT_EQ(log.Count(("Could not open file " + missing + " for read").c_str()), 1u);
    EXPECT_EQ(file.GetLength(), 0u);
    CachedReader reader;
    // The constructor reports the missing file by a log line and a length of 0. A range of 4 bytes
    // can still be bound to it, and the failure comes with the read, which gives zero.
    reader.InitAt(&file, 0, 4);
    uint32_t word = 7;
    reader.Read(word);
    EXPECT_EQ(word, 0u);
    EXPECT_TRUE(reader.IsFailed());
    reader.End();
}
} // namespace
