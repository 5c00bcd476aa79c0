/*
 * Writes archives with ArchiveWriter into a temporary folder, reads them back through
 * ArchiveStorageReader and compares the bytes with the generated input. The fixture's helpers
 * follow one path: Write builds the archive, Open parses it and lets the file go, and a test then
 * calls AcquireFile before Read and ReleaseFile after it. Where the number of decompressions
 * matters, a test installs a CountingDecompressor once the archive is open, so work done during
 * opening is not counted. Cache entry counts show what a read left behind. The remaining tests
 * cover shared use by several threads, file lifetime and damaged input.
 */
#include "Runtime/File/ArchiveStorageReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/File/FileEntry.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/File/Tests/ArchiveLayoutCases.h"
#include "Runtime/Utilities/Decompressor.h"
#include "Tests/LogCapture.h"
#include "Tests/TemporaryDirectory.h"
#include "Tools/ArchiveWriter/ArchiveSeeds.h"
#include "Tools/ArchiveWriter/ArchiveWriter.h"

namespace
{
using Bytes = std::vector<uint8_t>;

// Forwards to a real decompressor and counts whole-block decompressions.
class CountingDecompressor final : public IDecompressor
{
public:
    // Only a reference is kept, so the wrapped decompressor must outlive this object; the tests
    // pass the fixture's own members.
    explicit CountingDecompressor(IDecompressor& inner) : m_Inner(inner) {}
    CompressionType GetCompressionType() const override { return m_Inner.GetCompressionType(); }
    bool DecompressMemory(const void* source, size_t* sourceSize, void* destination,
                          size_t* destinationSize) const override
    {
        // The call is counted before it is forwarded, so a decompression that fails counts too.
        m_Calls.fetch_add(1);
        return m_Inner.DecompressMemory(source, sourceSize, destination, destinationSize);
    }
    bool CreateStreamState(void** state) const override { return m_Inner.CreateStreamState(state); }
    void DestroyStreamState(void* state) const override { m_Inner.DestroyStreamState(state); }
    bool DecompressStream(void* state, const void* source, size_t* sourceSize, void* destination,
                          size_t* destinationSize, DecompressFinishMode finishMode) const override
    {
        // This counts calls, not blocks: one streamed block may take many of them.
        m_StreamCalls.fetch_add(1);
        return m_Inner.DecompressStream(state, source, sourceSize, destination, destinationSize, finishMode);
    }
    int Calls() const { return m_Calls.load(); }
    int StreamCalls() const { return m_StreamCalls.load(); }

private:
    IDecompressor& m_Inner;
    // The counters are mutable because the interface's methods are const, and atomic because
    // reader threads may decompress at the same time.
    mutable std::atomic<int> m_Calls{0};
    mutable std::atomic<int> m_StreamCalls{0};
};

// Bytes that do not repeat in short runs but still compress.
std::string Pattern(size_t size, uint32_t seed)
{
    std::string out(size, '\0');
    // Unsigned arithmetic wraps by definition, so a seed gives the same bytes on every run and a
    // test can rebuild its expected data.
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i)
    {
        x = x * 1103515245u + 12345u;
        // The letter comes from bits 16 to 18, because the low bits of a generator with a
        // power-of-two modulus repeat after very few steps. Only the letters a to h occur, which
        // leaves a compressor something to save.
        out[i] = static_cast<char>('a' + ((x >> 16) % 8));
    }
    return out;
}

// Create pairs with Release, so the smart pointer must call Release instead of deleting the
// reader.
struct ReleaseReader
{
    void operator()(ArchiveStorageReader* reader) const { reader->Release(); }
};
using ReaderPtr = std::unique_ptr<ArchiveStorageReader, ReleaseReader>;

// Each test gets its own folder and real decompressors. The decompressors are there to be wrapped
// for counting; a test that installs none uses whatever the reader has by itself.
class ArchiveStorageReaderTest : public ::testing::Test
{
protected:
    // The process-wide file system is made on first use; make it before any test counts memory.
    static void SetUpTestSuite() { GetFileSystem(); }

    // The default name is the same for every call, so a second archive in one test needs its own
    // name or it replaces the first.
    std::string Write(const ArchiveWriterOptions& options,
                      const std::vector<std::pair<std::string, std::string>>& members,
                      const char* name = "a.durez")
    {
        ArchiveWriter writer(options);
        for (const auto& member : members)
            writer.AddFile(member.first, member.second);
        const std::string path = m_Folder.Path() + "/" + name;
        EXPECT_TRUE(writer.WriteFile(path));
        return path;
    }
    // Opens the archive and releases the file as the archive file system does.
    ReaderPtr Open(const std::string& path, ArchiveParseResult expected = ArchiveParseResult::kSuccess)
    {
        ReaderPtr reader(ArchiveStorageReader::Create(kMemFile));
        FileEntry entry(path.c_str());
        // A mismatch is reported but does not stop the helper, so the reader comes back in either
        // case. Failure tests only look at the result and the log.
        EXPECT_EQ(reader->OpenArchive(entry, 0, true), expected);
        // Opening leaves the file acquired on success. Dropping that use here means every later
        // read needs its own AcquireFile, and the use counts in the tests start from zero.
        if (expected == ArchiveParseResult::kSuccess)
            reader->ReleaseFile();
        return reader;
    }
    std::string Read(ArchiveStorageReader& reader, uint64_t offset, size_t size, bool expectOk = true)
    {
        std::string out(size, '\0');
        size_t got = 0;
        EXPECT_EQ(reader.ReadData(offset, size, out.data(), got), expectOk);
        // The string is cut to the count the reader reported, so callers compare what was
        // delivered. Asking for 100 bytes at offset 990 of a 1000-byte stream returns 10
        // characters.
        out.resize(got);
        return out;
    }
    // Every member's bytes by name; an older web stream yields its directory once its start is read.
    void ExpectMembers(ArchiveStorageReader& reader,
                       const std::vector<std::pair<std::string, std::string>>& members)
    {
        // ASSERT leaves only this helper, not the test that called it. The calling test goes on
        // after a fatal failure here, and the release at the end is then skipped.
        ASSERT_TRUE(reader.AcquireFile());
        if (!reader.IsDirectoryRead())
            Read(reader, 0, static_cast<size_t>(std::min<uint64_t>(reader.GetStreamLength(), 4096)));
        ASSERT_TRUE(reader.IsDirectoryRead());
        ASSERT_EQ(reader.GetNodes().size(), members.size());
        // Nodes are matched by index, so the directory must list members in the order they were
        // added.
        for (size_t i = 0; i < members.size(); ++i)
        {
            const ArchiveStorageNode& node = reader.GetNodes()[i];
            EXPECT_STREQ(node.path.c_str(), members[i].first.c_str());
            // An empty member becomes a zero-length read, which has to succeed and give an empty
            // string.
            EXPECT_EQ(Read(reader, node.offset, static_cast<size_t>(node.size)), members[i].second)
                << members[i].first;
        }
        reader.ReleaseFile();
    }

    TemporaryDirectory m_Folder{"archive-reader"};
    Lz4Decompressor m_Lz4;
    LzmaDecompressor m_Lzma;
};

ArchiveWriterOptions Lz4Options(uint32_t blockSize = 128 * 1024)
{
    ArchiveWriterOptions options;
    options.blockCompression = ArchiveWriterCompression::kLz4;
    options.blockSize = blockSize;
    return options;
}
} // namespace

TEST_F(ArchiveStorageReaderTest, EveryLayoutReadsTheSameBytes)
{
    // The set mixes large members, an empty one between two others, a path with a folder and a
    // five-byte tail, so member offsets do not all fall on round positions.
    const std::vector<std::pair<std::string, std::string>> members = {
        {"level0", Pattern(150000, 1)},
        {"empty", ""},
        {"sharedassets0.assets", Pattern(70000, 2)},
        {"a/b.resS", Pattern(5, 3)}};
    for (const ArchiveLayoutCase& c : kArchiveLayoutCases)
    {
        SCOPED_TRACE(c.name);
        const ArchiveWriterOptions options = c.Options(100000);
        ReaderPtr reader = Open(Write(options, members));
        ExpectMembers(*reader, members);
        // ExpectMembers balanced its acquire with a release, so no user is left and the file must
        // be closed again.
        EXPECT_FALSE(reader->IsFileOpen());
    }
}

// The fuzz target's seeds must be archives the reader takes whole, or fuzzing starts from rejected input.
TEST_F(ArchiveStorageReaderTest, EveryFuzzSeedOpensAndReadsItsMembers)
{
    std::vector<ArchiveSeed> seeds;
    ASSERT_TRUE(MakeArchiveSeeds(seeds));
    std::vector<std::pair<std::string, std::string>> members;
    for (const ArchiveSeedMember& member : GetArchiveSeedMembers())
        members.emplace_back(member.path, member.data);
    std::vector<std::string> names;
    for (const ArchiveSeed& seed : seeds)
    {
        SCOPED_TRACE(seed.name);
        EXPECT_LE(seed.bytes.size(), 65536u); // the fuzz runs' input limit
        // The seed's name is also its file name in the folder, so two seeds must not share one.
        EXPECT_EQ(std::count(names.begin(), names.end(), seed.name), 0);
        names.push_back(seed.name);
        const std::string path = m_Folder.Write(seed.name, std::string(seed.bytes.begin(), seed.bytes.end()));
        ReaderPtr reader = Open(path);
        // The flag and the block table must agree in both directions: a seed marked as one stream
        // has no more than one block, and any other seed has at least two.
        EXPECT_EQ(reader->GetBlocks().size() > 1, !seed.oneStream);
        // A seed that does not list its members must open with an empty directory, so it is
        // compared with an empty list.
        ExpectMembers(*reader,
                      seed.listsMembers ? members : std::vector<std::pair<std::string, std::string>>());
    }
}

TEST_F(ArchiveStorageReaderTest, SmallReadsInABlockDecompressItOnce)
{
    // The data is exactly as long as the default block of Lz4Options, so both reads below fall in
    // a single block.
    const std::string data = Pattern(128 * 1024, 7);
    ReaderPtr reader = Open(Write(Lz4Options(), {{"level0", data}}));
    CountingDecompressor counting(m_Lz4);
    reader->SetDecompressor(kCompressionLz4, &counting);
    ASSERT_TRUE(reader->AcquireFile());
    EXPECT_EQ(Read(*reader, 0, 10), data.substr(0, 10));
    EXPECT_EQ(counting.Calls(), 1);
    // A partial read keeps the decompressed block. The second read is served from that entry,
    // which is why the count stays at 1.
    EXPECT_EQ(reader->GetCacheEntryCount(), 1u);
    EXPECT_EQ(Read(*reader, 10, 10), data.substr(10, 10));
    EXPECT_EQ(counting.Calls(), 1);
    reader->ReleaseFile();
}

TEST_F(ArchiveStorageReaderTest, WholeBlockReadLeavesNoCacheEntry)
{
    const std::string data = Pattern(3 * 64 * 1024, 8);
    ReaderPtr reader = Open(Write(Lz4Options(64 * 1024), {{"level0", data}}));
    CountingDecompressor counting(m_Lz4);
    reader->SetDecompressor(kCompressionLz4, &counting);
    ASSERT_TRUE(reader->AcquireFile());
    // This asks for bytes 65536 to 131071, exactly the second of three blocks. A read that covers
    // a block completely needs no cached copy, so one decompression happens and no entry remains.
    EXPECT_EQ(Read(*reader, 64 * 1024, 64 * 1024), data.substr(64 * 1024, 64 * 1024));
    EXPECT_EQ(counting.Calls(), 1);
    EXPECT_EQ(reader->GetCacheEntryCount(), 0u);
    // Straddling two blocks: the end of one and the start of the next, concatenated.
    EXPECT_EQ(Read(*reader, 64 * 1024 - 5, 10), data.substr(64 * 1024 - 5, 10));
    reader->ReleaseFile();
}

TEST_F(ArchiveStorageReaderTest, ReadsAtAndPastTheEnd)
{
    const std::string data = Pattern(1000, 9);
    ReaderPtr reader = Open(Write(Lz4Options(), {{"level0", data}}));
    ASSERT_TRUE(reader->AcquireFile());
    EXPECT_EQ(reader->GetStreamLength(), data.size());
    // Offset 1000 is the first one outside the stream. Reading there fails, whereas the
    // zero-length read inside the stream below succeeds.
    EXPECT_EQ(Read(*reader, data.size(), 1, false), "");
    EXPECT_EQ(Read(*reader, data.size() + 100, 1, false), "");
    EXPECT_EQ(Read(*reader, 5, 0), "");
    // A read running past the end delivers what the stream holds.
    EXPECT_EQ(Read(*reader, 990, 100), data.substr(990));
    reader->ReleaseFile();
}

TEST_F(ArchiveStorageReaderTest, TwoThreadsDecompressABlockOnce)
{
    const std::string data = Pattern(256 * 1024, 10);
    ReaderPtr reader = Open(Write(Lz4Options(256 * 1024), {{"level0", data}}));
    CountingDecompressor counting(m_Lz4);
    reader->SetDecompressor(kCompressionLz4, &counting);
    ASSERT_TRUE(reader->AcquireFile());
    // The file stays acquired across all rounds, so the block stays cached. Only the first round
    // can race to decompress it; the later ones check that the total remains 1.
    for (int round = 0; round < 20; ++round)
    {
        std::atomic<int> ready{0};
        std::string results[2];
        auto work = [&](int index)
        {
            // Each thread announces itself and spins until both have arrived, so the two reads
            // start as close together as possible.
            ready.fetch_add(1);
            while (ready.load() < 2)
                std::this_thread::yield();
            results[index] = std::string(100, '\0');
            size_t got = 0;
            // The ranges 1000 to 1099 and 1100 to 1199 lie in the same block, and each thread
            // writes only its own result string.
            EXPECT_TRUE(reader->ReadData(1000 + index * 100, 100, results[index].data(), got));
            EXPECT_EQ(got, 100u);
        };
        std::thread a(work, 0);
        std::thread b(work, 1);
        a.join();
        b.join();
        EXPECT_EQ(results[0], data.substr(1000, 100));
        EXPECT_EQ(results[1], data.substr(1100, 100));
        EXPECT_EQ(counting.Calls(), 1) << round;
    }
    reader->ReleaseFile();
}

TEST_F(ArchiveStorageReaderTest, ManyThreadsReadStreamedAndWholeBlocks)
{
    const std::string data = Pattern(600 * 1024, 11);
    ArchiveWriterOptions streamed;
    streamed.blockCompression = ArchiveWriterCompression::kLzma;
    streamed.streamedBlocks = true;
    streamed.blockSize = 200 * 1024;
    // The 600 KiB stream makes 12 LZ4 blocks of 50 KiB or 3 streamed LZMA blocks of 200 KiB, so
    // the threads keep meeting in the same blocks.
    const std::string paths[] = {Write(Lz4Options(50 * 1024), {{"x", data}}, "lz4.durez"),
                                 Write(streamed, {{"x", data}}, "lzma.durez")};
    for (const std::string& path : paths)
    {
        ReaderPtr reader = Open(path);
        ASSERT_TRUE(reader->AcquireFile());
        std::vector<std::thread> threads;
        for (uint32_t t = 0; t < 4; ++t)
        {
            // The thread number is captured by value because the loop changes it while earlier
            // threads run.
            threads.emplace_back(
                [&, t]
                {
                    uint32_t x = t + 1;
                    for (int i = 0; i < 40; ++i)
                    {
                        x = x * 1103515245u + 12345u;
                        const size_t offset = (x >> 8) % data.size();
                        // Sizes run from 1 to 9000 and are clipped at the end of the stream. The
                        // offset is below the data size, so at least one byte is left and every
                        // read can be satisfied in full.
                        const size_t size = std::min<size_t>((x >> 3) % 9000 + 1, data.size() - offset);
                        std::string out(size, '\0');
                        size_t got = 0;
                        EXPECT_TRUE(reader->ReadData(offset, size, out.data(), got));
                        EXPECT_EQ(out, data.substr(offset, size));
                    }
                });
        }
        for (std::thread& thread : threads)
            thread.join();
        // The file is released only after all threads have joined, since a read on a closed file
        // fails.
        reader->ReleaseFile();
    }
}

TEST_F(ArchiveStorageReaderTest, StreamedLzmaDecodesInWindows)
{
    const std::string data = Pattern(300 * 1024, 12);
    ArchiveWriterOptions options;
    options.blockCompression = ArchiveWriterCompression::kLzma;
    options.streamedBlocks = true;
    // One block holds all 307200 bytes, so every read below goes to the same streamed block.
    options.blockSize = 300 * 1024;
    ReaderPtr reader = Open(Write(options, {{"level0", data}}));
    CountingDecompressor counting(m_Lzma);
    reader->SetDecompressor(kCompressionLzma, &counting);
    ASSERT_TRUE(reader->AcquireFile());
    // Reads walking forward reuse the entry's moving window.
    for (size_t offset = 0; offset < data.size(); offset += 50000)
        EXPECT_EQ(Read(*reader, offset, 1000), data.substr(offset, 1000)) << offset;
    // A streamed block must be decoded only through the stream calls, never as a whole.
    EXPECT_EQ(counting.Calls(), 0);
    // This is a lower bound, at least one stream call for each full window in the data, because a
    // window may take several calls.
    EXPECT_GE(counting.StreamCalls(), static_cast<int>(data.size() / kArchiveStreamWindowSize));
    EXPECT_EQ(reader->GetCacheEntryCount(), 1u);
    // Going back starts the block again.
    EXPECT_EQ(Read(*reader, 10, 100000), data.substr(10, 100000));
    EXPECT_EQ(Read(*reader, 0, data.size()), data);
    reader->ReleaseFile();
}

TEST_F(ArchiveStorageReaderTest, EqualSizesAreReadAsStoredWhateverTheType)
{
    const std::string data = Pattern(4000, 13);
    ArchiveWriterOptions options;
    options.blockCompression = ArchiveWriterCompression::kStored;
    const std::string path = Write(options, {{"level0", data}});
    // Mark the stored block LZ4: its flags are the last two bytes of its record.
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const size_t headerSize = 7 + 16 + 27;
    // The sum is 50 + 28 = 78, so the byte patched below is at index 79, the second of the two
    // flag bytes. The assertion on its old value stops the test if the header layout has moved.
    const size_t flagsAt = headerSize + 16 + 4 + 8;
    ASSERT_EQ(bytes[flagsAt + 1], 0);
    bytes[flagsAt + 1] = 2;
    // The patched bytes go back under the name that Write used by default, so the path still
    // points at them.
    m_Folder.Write("a.durez", bytes);
    ReaderPtr reader = Open(path);
    ASSERT_EQ(reader->GetBlocks()[0].CompressionType(), kCompressionLz4);
    CountingDecompressor counting(m_Lz4);
    reader->SetDecompressor(kCompressionLz4, &counting);
    ASSERT_TRUE(reader->AcquireFile());
    EXPECT_EQ(Read(*reader, 100, 50), data.substr(100, 50));
    EXPECT_EQ(Read(*reader, 0, data.size()), data);
    // The block claims LZ4, yet its stored and decompressed sizes are equal, so both the partial
    // and the whole read copy it without calling the decompressor.
    EXPECT_EQ(counting.Calls(), 0);
    reader->ReleaseFile();
}

TEST_F(ArchiveStorageReaderTest, StreamedLz4Fails)
{
    ArchiveWriterOptions options = Lz4Options();
    options.streamedBlocks = true;
    // The archive itself opens successfully; the failure appears only when block data is read.
    ReaderPtr reader = Open(Write(options, {{"level0", Pattern(20000, 14)}}));
    ASSERT_TRUE(reader->AcquireFile());
    Read(*reader, 0, 10, false);
    // The second read covers all the data and the first only a part, so both ways of reading a
    // block are tried. Neither may leave a cache entry behind after failing.
    Read(*reader, 0, 20000, false);
    EXPECT_EQ(reader->GetCacheEntryCount(), 0u);
    reader->ReleaseFile();
}

TEST_F(ArchiveStorageReaderTest, ClosingTheLastUserClosesTheFile)
{
    const std::string data = Pattern(5000, 15);
    ReaderPtr reader = Open(Write(Lz4Options(), {{"level0", data}}));
    EXPECT_FALSE(reader->IsFileOpen());
    ASSERT_TRUE(reader->AcquireFile());
    // Uses are counted: with two acquires, the first release keeps the file and the cache, and the
    // second closes the file and empties the cache.
    ASSERT_TRUE(reader->AcquireFile());
    EXPECT_EQ(Read(*reader, 1, 10), data.substr(1, 10));
    EXPECT_EQ(reader->GetCacheEntryCount(), 1u);
    reader->ReleaseFile();
    EXPECT_TRUE(reader->IsFileOpen());
    reader->ReleaseFile();
    EXPECT_FALSE(reader->IsFileOpen());
    EXPECT_EQ(reader->GetCacheEntryCount(), 0u);
    // A closed file cannot be read; acquiring it again reopens it.
    Read(*reader, 1, 10, false);
    // Reading works again without a new OpenArchive, so the parsed directory and block table
    // outlast the closed file.
    ASSERT_TRUE(reader->AcquireFile());
    EXPECT_EQ(Read(*reader, 1, 10), data.substr(1, 10));
    reader->ReleaseFile();
}

TEST_F(ArchiveStorageReaderTest, MissingBadAndTruncatedArchives)
{
    {
        LogCapture capture;
        Open(m_Folder.Path() + "/missing.durez", ArchiveParseResult::kInvalid);
        EXPECT_EQ(capture.Count("Unable to open archive file"), 1u);
    }
    {
        LogCapture capture;
        // The length is passed explicitly because the text contains a zero byte that would
        // otherwise end it: 12 + 1 + 4 = 17.
        Open(m_Folder.Write("bad.durez", std::string("NotAnArchive\0rest", 17)),
             ArchiveParseResult::kInvalid);
        EXPECT_EQ(capture.Count("Unable to read header from archive file"), 1u);
    }
    {
        LogCapture capture;
        // Input that starts like an archive but stops after ten bytes is told apart from foreign
        // data: the result is kTruncated and the header message is not logged.
        Open(m_Folder.Write("short.durez", std::string("DurezFS\0\0\0", 10)), ArchiveParseResult::kTruncated);
        EXPECT_EQ(capture.Count("Unable to read header from archive file"), 0u);
    }
    // Cut inside the data: the header opens, the lost block fails instead of giving stale bytes.
    const std::string data = Pattern(200000, 16);
    const std::string path = Write(Lz4Options(64 * 1024), {{"level0", data}});
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    m_Folder.Write("a.durez", bytes.substr(0, bytes.size() - 100));
    ReaderPtr reader = Open(path);
    ASSERT_TRUE(reader->AcquireFile());
    EXPECT_EQ(Read(*reader, 0, 100), data.substr(0, 100));
    // Blocks of 65536 bytes put the start of the fourth at 196608, so this read lies wholly in the
    // damaged block, while the read at offset 0 needs only the intact first one.
    Read(*reader, 199000, 100, false);
    // This range begins in the intact third block and ends in the damaged fourth. One bad block
    // makes the whole read fail.
    Read(*reader, 190000, 10000, false);
    reader->ReleaseFile();
}

TEST_F(ArchiveStorageReaderTest, MaxDecompressedBlockSizeEstimate)
{
    ArchiveWriterOptions options;
    options.blockCompression = ArchiveWriterCompression::kStored;
    options.blockSize = 1000;
    ReaderPtr stored = Open(Write(options, {{"x", Pattern(2500, 17)}}, "s.durez"));
    // Every block stored: ratio 1, and the largest block counts as at least 64 KiB.
    EXPECT_EQ(stored->GetMaxDecompressedBlockSize(), 65536u);
    // An archive without members has no block to measure, so the 64 KiB minimum does not apply and
    // the estimate is 0.
    ReaderPtr empty = Open(Write(options, {}, "e.durez"));
    EXPECT_EQ(empty->GetMaxDecompressedBlockSize(), 0u);
}
