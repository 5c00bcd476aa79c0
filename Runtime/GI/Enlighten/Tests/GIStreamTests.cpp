// DurezGeoStream over a counting file: which requests reach the file, the page, direct reads,
// the end of the file, writing, and the 512 MiB pieces of requests larger than that.

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/File/FileAccessor.h"
#include "Runtime/GI/Enlighten/DurezGeoStream.h"

namespace
{
// Equality goes member by member, which lets a test compare a whole list of requests, order
// included.
struct FileCall
{
    uint64_t position;
    uint64_t size;
    friend bool operator==(const FileCall&, const FileCall&) = default;
};

// A file in a byte vector that records every positioned read and write.
class CountingFile final : public IFile
{
public:
    // Keeps a reference, not a copy: the vector must outlive the file, and a test sees written
    // bytes in it at once.
    explicit CountingFile(std::vector<uint8_t>& bytes) : m_Bytes(bytes) {}

    std::vector<FileCall> reads;
    std::vector<FileCall> writes;

    bool IsOpen() override { return true; }
    bool Close() override { return true; }
    bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t& outRead) override
    {
        reads.push_back({position, size});
        // Cuts the read at the end: with 5000 bytes, 4 asked for at 4999 give 1. At or past the
        // end the answer is 0 bytes, and the position test keeps the unsigned subtraction from
        // wrapping.
        outRead = position < m_Bytes.size() ? std::min<uint64_t>(size, m_Bytes.size() - position) : 0;
        if (outRead != 0)
            std::memcpy(buffer, m_Bytes.data() + position, outRead);
        return outRead != 0 || size == 0;
    }
    // The calls without a position fail, as does Seek, so a stream that relied on the file's own
    // position would not get through these tests.
    bool Read(uint64_t, void*, uint64_t& outRead) override
    {
        outRead = 0;
        return false;
    }
    bool WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t& outWritten) override
    {
        writes.push_back({position, size});
        // Grows the file to the end of the write and never shrinks it; a gap before the position
        // is filled with zeros.
        if (position + size > m_Bytes.size())
            m_Bytes.resize(position + size);
        std::memcpy(m_Bytes.data() + position, data, size);
        outWritten = size;
        return true;
    }
    bool Write(uint64_t, const void*, uint64_t& outWritten) override
    {
        outWritten = 0;
        return false;
    }
    bool Seek(int64_t, FileOrigin) override { return false; }
    int64_t Position() override { return 0; }
    bool SetLength(uint64_t length) override
    {
        m_Bytes.resize(length);
        return true;
    }
    uint64_t Size() override { return m_Bytes.size(); }
    bool IsInMemory() override { return true; }

private:
    std::vector<uint8_t>& m_Bytes;
};

class GIStream : public ::testing::Test
{
protected:
    // Fills the file with a pattern and opens the accessor on it. The i / 256 term shifts each
    // block of 256 bytes by one, so data from a wrong page is noticed: byte 0 is 0, byte 256 is 1
    // and byte 4096 is 16.
    void Open(size_t length)
    {
        bytes.resize(length);
        for (size_t i = 0; i < length; ++i)
            bytes[i] = uint8_t(i * 13 + i / 256);
        file = new CountingFile(bytes);
        FileEntry entry;
        CreateFileAdapterEntry(entry, kMemFile, file, false);
        ASSERT_TRUE(FileAccessorOpen(accessor, entry, FileOpenMode::kRead, FileOpenFlags::kNone));
    }
    // Runs after the test body has destroyed its streams. The accessor is closed while the file it
    // was opened on still exists; the fixture owns that file and deletes it last.
    void TearDown() override
    {
        FileAccessorClose(accessor);
        delete file;
    }
    bool SameAsFile(const std::vector<uint8_t>& got, uint64_t at) const
    {
        // The bounds test comes first so that memcmp does not run past the vector.
        return at + got.size() <= bytes.size() && std::memcmp(got.data(), bytes.data() + at, got.size()) == 0;
    }

    std::vector<uint8_t> bytes;
    CountingFile* file = nullptr;
    FileAccessor accessor;
};
} // namespace

// Pages are 4096 bytes and aligned. Bytes 4094 to 4097 span two of them, so they are requested
// exactly as asked; the next four, from 4098, lie in the second page, which is loaded whole from
// 4096.
TEST_F(GIStream, ARequestCrossingThePageIsReadDirectlyAndTheNextLoadsThePage)
{
    Open(10000);
    DurezGeoStream stream(accessor);
    ASSERT_TRUE(stream.SetPosition(4094));
    std::vector<uint8_t> got(4);
    ASSERT_EQ(stream.Read(got.data(), 4, 1), 1u);
    EXPECT_TRUE(SameAsFile(got, 4094));
    EXPECT_EQ(file->reads, (std::vector<FileCall>{{4094, 4}}));
    // Four elements of one byte here, one element of four bytes above: Read returns elements, not
    // bytes.
    ASSERT_EQ(stream.Read(got.data(), 1, 4), 4u);
    EXPECT_TRUE(SameAsFile(got, 4098));
    EXPECT_EQ(file->reads, (std::vector<FileCall>{{4094, 4}, {4096, 4096}}));
    EXPECT_EQ(stream.GetPosition(), 4102u);
    EXPECT_TRUE(stream.IsOk());
}

// Bytes 0 to 4095 just fit the page. A request for 4097 is passed on whole, including the part the
// page already holds, so the second call is {0, 4097} and not a read of one byte.
TEST_F(GIStream, AWholePageIsServedFromThePageAndOneByteMoreGoesDirect)
{
    Open(10000);
    DurezGeoStream stream(accessor);
    std::vector<uint8_t> got(4097);
    ASSERT_EQ(stream.Read(got.data(), 4096, 1), 1u);
    EXPECT_EQ(file->reads, (std::vector<FileCall>{{0, 4096}}));
    ASSERT_TRUE(stream.SetPosition(0));
    ASSERT_EQ(stream.Read(got.data(), 1, 4097), 4097u);
    EXPECT_TRUE(SameAsFile(got, 0));
    EXPECT_EQ(file->reads, (std::vector<FileCall>{{0, 4096}, {0, 4097}}));
    EXPECT_FALSE(stream.IsEof());
}

// Offsets 0, 3000 and 8 fall in the first page, so one load serves three reads. The last takes 100
// bytes from 8 and ends at 108, where the two empty requests leave the position.
TEST_F(GIStream, SeekingBackIntoThePageReadsNoFileAndZeroElementsChangeNothing)
{
    Open(10000);
    DurezGeoStream stream(accessor);
    uint32_t value = 0;
    ASSERT_EQ(stream.Read(&value, 4, 1), 1u);
    ASSERT_TRUE(stream.SetPosition(3000));
    ASSERT_EQ(stream.Read(&value, 4, 1), 1u);
    ASSERT_TRUE(stream.SetPosition(8));
    std::vector<uint8_t> got(100);
    ASSERT_EQ(stream.Read(got.data(), 10, 10), 10u);
    EXPECT_TRUE(SameAsFile(got, 8));
    EXPECT_EQ(file->reads.size(), 1u);

    EXPECT_EQ(stream.Read(got.data(), 4, 0), 0u);
    EXPECT_EQ(stream.Read(got.data(), 0, 4), 0u);
    EXPECT_EQ(stream.GetPosition(), 108u);
    EXPECT_EQ(file->reads.size(), 1u);
    EXPECT_TRUE(stream.IsOk());
}

// The page at 8192 would reach to 12288, past the end at 10000, so its request is cut to 10000 -
// 8192 = 1808 bytes.
TEST_F(GIStream, OnceTheLengthIsKnownTheLastPageAsksOnlyForWhatTheFileHolds)
{
    Open(10000);
    DurezGeoStream stream(accessor);
    // Asking for the length is what makes it known to the stream; it costs no read.
    ASSERT_EQ(stream.GetLength(), 10000u);
    ASSERT_TRUE(stream.SetPosition(8200));
    std::vector<uint8_t> got(4);
    ASSERT_EQ(stream.Read(got.data(), 4, 1), 1u);
    EXPECT_TRUE(SameAsFile(got, 8200));
    // A page in the middle still asks for the whole page.
    ASSERT_TRUE(stream.SetPosition(4100));
    ASSERT_EQ(stream.Read(got.data(), 4, 1), 1u);
    EXPECT_TRUE(SameAsFile(got, 4100));
    EXPECT_EQ(file->reads, (std::vector<FileCall>{{8192, 1808}, {4096, 4096}}));
    EXPECT_TRUE(stream.IsOk());
}

// The length is asked for while the file is empty. If the stream held on to that 0, the later page
// load would be cut to nothing and the read would fail, although ten bytes had been written.
TEST_F(GIStream, TheKnownLengthFollowsBytesWrittenThroughTheWindow)
{
    Open(0);
    DurezGeoStream stream(accessor);
    ASSERT_EQ(stream.GetLength(), 0u);
    const uint8_t ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    ASSERT_EQ(stream.Write(ten, 1, 10), 10u);
    ASSERT_TRUE(stream.SetPosition(0));
    uint32_t first = 0;
    // The read sends the pending window to the file first.
    ASSERT_EQ(stream.Read(&first, 4, 1), 1u);
    EXPECT_EQ(bytes.size(), 10u);
    EXPECT_EQ(stream.GetLength(), 10u);
}

// From 4000, 20 elements of 100 bytes would end at 6000. The file stops at 5000, so 1000 bytes
// arrive: 10 whole elements, with the position at the end and the stream marked as failed.
TEST_F(GIStream, ADirectReadCutByTheFilesEndDeliversWholeElementsAndFails)
{
    Open(5000);
    DurezGeoStream stream(accessor);
    ASSERT_TRUE(stream.SetPosition(4000));
    std::vector<uint8_t> got(2000);
    // Crosses the page: a direct read that ends early delivers the whole elements it read.
    EXPECT_EQ(stream.Read(got.data(), 100, 20), 10u);
    EXPECT_TRUE(stream.IsEof());
    EXPECT_FALSE(stream.IsOk());
    EXPECT_EQ(stream.GetPosition(), 5000u);
    // Just the first 1000 bytes were filled; the rest of the buffer must stay out of the
    // comparison.
    got.resize(1000);
    EXPECT_TRUE(SameAsFile(got, 4000));
}

// At 4999 one byte is left, less than the element of 4, so no element is delivered although a byte
// was there. The request for 8000 bytes is larger than a page and takes the direct path.
TEST_F(GIStream, AReadThatDeliversNothingFails)
{
    Open(5000);
    struct Case
    {
        uint64_t position;
        size_t size;
    };
    // A field cut by the end (page, then direct), a field past the end, a large read past the end.
    for (Case c : {Case{4999, 4}, Case{5000, 4}, Case{9000, 4}, Case{5000, 8000}})
    {
        SCOPED_TRACE(c.position);
        // A new stream for each case, so that IsOk and IsEof tell about this read alone.
        DurezGeoStream stream(accessor);
        ASSERT_TRUE(stream.SetPosition(c.position));
        std::vector<uint8_t> got(c.size);
        EXPECT_EQ(stream.Read(got.data(), c.size, 1), 0u);
        EXPECT_FALSE(stream.IsOk());
        EXPECT_TRUE(stream.IsEof());
    }
}

TEST_F(GIStream, PositionsNearTheTopOfTheRangeFailWithoutTouchingThePage)
{
    Open(10000);
    DurezGeoStream stream(accessor);
    uint32_t value = 0;
    ASSERT_EQ(stream.Read(&value, 4, 1), 1u); // the page at 0 is loaded
    // position + size wraps past zero: neither the page nor a page load may serve it.
    for (uint64_t position : {UINT64_MAX, UINT64_MAX - 1, UINT64_MAX - 4095})
    {
        // UINT64_MAX + 8 wraps to 7 and looks like an end inside page 0. UINT64_MAX - 4095 is the
        // start of the last page: the 8 bytes fit there, but the page's own end wraps to 0.
        SCOPED_TRACE(position);
        ASSERT_TRUE(stream.SetPosition(position));
        std::vector<uint8_t> got(8);
        EXPECT_EQ(stream.Read(got.data(), 8, 1), 0u);
        EXPECT_FALSE(stream.IsOk());
    }
    // A write there is refused too, and nothing reaches the file.
    DurezGeoStream writer(accessor);
    // Four bytes from here would end at 2 after wrapping.
    ASSERT_TRUE(writer.SetPosition(UINT64_MAX - 1));
    EXPECT_EQ(writer.Write(&value, 4, 1), 0u);
    EXPECT_FALSE(writer.IsOk());
    EXPECT_TRUE(file->writes.empty());
    EXPECT_EQ(bytes.size(), 10000u);
}

// 6000 bytes do not fit a page, so the read goes direct. IsEof is true although nothing was cut
// off, because the read stops exactly where the file does.
TEST_F(GIStream, AFullDirectReadToTheEndMarksTheEnd)
{
    Open(6000);
    DurezGeoStream stream(accessor);
    std::vector<uint8_t> got(6000);
    ASSERT_EQ(stream.Read(got.data(), 6000, 1), 1u);
    EXPECT_TRUE(stream.IsEof());
    EXPECT_TRUE(SameAsFile(got, 0));
}

TEST(GIStreamEnd, ReadToEndStopsAtTheTrueEnd)
{
    // The lengths cover less than a page, exactly a page, a page and a part, and 12289 = 3 * 4096
    // + 1, one byte into a fourth page.
    for (size_t length : {size_t(1), size_t(1024), size_t(4096), size_t(5000), size_t(12289)})
    {
        SCOPED_TRACE(length);
        std::vector<uint8_t> bytes(length);
        for (size_t i = 0; i < length; ++i)
            bytes[i] = uint8_t(i * 5 + 1);
        CountingFile file(bytes);
        FileEntry entry;
        CreateFileAdapterEntry(entry, kMemFile, &file, false);
        FileAccessor accessor;
        ASSERT_TRUE(FileAccessorOpen(accessor, entry, FileOpenMode::kRead, FileOpenFlags::kNone));
        std::vector<uint8_t> all;
        {
            // The stream works through the accessor, so it has to be gone before the accessor is
            // closed.
            DurezGeoStream stream(accessor);
            EXPECT_EQ(stream.ReadToEnd(all), length);
            EXPECT_TRUE(stream.IsEof());
        }
        FileAccessorClose(accessor);
        EXPECT_EQ(all, bytes);
    }
}

TEST_F(GIStream, WrittenBytesReachTheFile)
{
    Open(0);
    std::vector<uint8_t> expected;
    {
        DurezGeoStream stream(accessor);
        for (uint32_t i = 0; i < 1500; ++i) // 6,000 bytes of small writes: two windows
        {
            ASSERT_EQ(stream.Write(&i, 4, 1), 1u);
            expected.insert(expected.end(), reinterpret_cast<uint8_t*>(&i),
                            reinterpret_cast<uint8_t*>(&i) + 4);
        }
        // The small writes end at 6000, 1904 bytes into the second window. The large write must
        // land right after them and end at 15000.
        std::vector<uint8_t> big(9000);
        for (size_t i = 0; i < big.size(); ++i)
            big[i] = uint8_t(i * 3);
        ASSERT_EQ(stream.Write(big.data(), 1, big.size()), big.size());
        expected.insert(expected.end(), big.begin(), big.end());
        const uint8_t tail[3] = {7, 8, 9};
        ASSERT_EQ(stream.Write(tail, 3, 1), 1u);
        expected.insert(expected.end(), tail, tail + 3);
        // Reading back through the same stream sees the pending bytes.
        ASSERT_TRUE(stream.SetPosition(4));
        uint32_t second = 0;
        ASSERT_EQ(stream.Read(&second, 4, 1), 1u);
        EXPECT_EQ(second, 1u);
        // The read left the position at 8, so writing on needs a seek to the end, now 15003.
        ASSERT_TRUE(stream.SetPosition(expected.size()));
        ASSERT_EQ(stream.Write(tail, 1, 2), 2u);
        expected.insert(expected.end(), tail, tail + 2);
        EXPECT_TRUE(stream.IsOk());
    }
    // Compared after the stream is gone: the test calls no flush, so bytes still pending have to
    // go out when the stream is destroyed.
    EXPECT_EQ(bytes, expected);
    // The small writes went out a window at a time; the large one directly.
    EXPECT_LT(file->writes.size(), 8u);
}

namespace
{
// A file of a given length whose bytes are never looked at: it records each positioned request and
// answers it in full up to the length, or with at most `pieceCap` bytes when that is set. Lets a
// test pass requests of more than 512 MiB without touching as much memory.
class SizeOnlyFile final : public IFile
{
public:
    SizeOnlyFile(uint64_t length, uint64_t pieceCap) : m_Length(length), m_PieceCap(pieceCap) {}

    std::vector<FileCall> reads;
    std::vector<FileCall> writes;

    bool IsOpen() override { return true; }
    bool Close() override { return true; }
    bool ReadAt(uint64_t position, uint64_t size, void*, uint64_t& outRead) override
    {
        reads.push_back({position, size});
        outRead = Answer(position, size);
        return outRead != 0;
    }
    bool Read(uint64_t, void*, uint64_t& outRead) override
    {
        outRead = 0;
        return false;
    }
    bool WriteAt(uint64_t position, uint64_t size, const void*, uint64_t& outWritten) override
    {
        writes.push_back({position, size});
        // Unlike a read, a write is not bounded by the length. A capped write still returns true,
        // and the caller learns of the shortfall from outWritten.
        outWritten = m_PieceCap != 0 ? std::min(size, m_PieceCap) : size;
        return true;
    }
    bool Write(uint64_t, const void*, uint64_t& outWritten) override
    {
        outWritten = 0;
        return false;
    }
    bool Seek(int64_t, FileOrigin) override { return false; }
    int64_t Position() override { return 0; }
    bool SetLength(uint64_t) override { return false; }
    uint64_t Size() override { return m_Length; }
    bool IsInMemory() override { return true; }

private:
    uint64_t Answer(uint64_t position, uint64_t size) const
    {
        // The position test guards the unsigned subtraction; the cap applies after the cut at the
        // file's end.
        uint64_t n = position < m_Length ? std::min(size, m_Length - position) : 0;
        return m_PieceCap != 0 ? std::min(n, m_PieceCap) : n;
    }

    uint64_t m_Length;
    uint64_t m_PieceCap;
};

// Address space for a request, never touched (the file above does not copy).
class UntouchedBuffer
{
public:
    explicit UntouchedBuffer(size_t size) : m_Size(size)
    {
        // Anonymous pages get memory when first touched, and MAP_NORESERVE asks for no swap behind
        // them, so more than 1 GiB of addresses costs next to nothing.
        m_Data =
            mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    }
    ~UntouchedBuffer()
    {
        if (m_Data != MAP_FAILED)
            munmap(m_Data, m_Size);
    }
    // A copy would unmap the same range a second time.
    UntouchedBuffer(const UntouchedBuffer&) = delete;
    UntouchedBuffer& operator=(const UntouchedBuffer&) = delete;
    // Turns mmap's failure value into null so the caller can test for it.
    void* get() const { return m_Data != MAP_FAILED ? m_Data : nullptr; }

private:
    size_t m_Size;
    void* m_Data;
};
} // namespace

TEST(GIStreamPieces, RequestsAbove512MiBGoToTheFileInPiecesOfAtMost512MiB)
{
    constexpr uint64_t kPiece = DurezGeoStream::kMaxDirectChunk;
    // Two full pieces and 5 bytes over, so the last request is a short one. The start at 3 shows
    // that pieces are counted from the request's own start, not from an aligned offset.
    constexpr uint64_t kRequest = 2 * kPiece + 5;
    constexpr uint64_t kStart = 3;
    struct Case
    {
        const char* name;
        uint64_t pieceCap; // 0: the file takes each piece whole
        std::vector<FileCall> expected;
    };
    // In the second case the first request asks for 512 MiB and gets 300. 724 MiB + 5 bytes
    // remain, so the next asks for 512 again; after that 424 MiB + 5 and then 124 MiB + 5 remain,
    // both under the limit and asked for as they are.
    const Case cases[] = {
        {"whole pieces", 0, {{kStart, kPiece}, {kStart + kPiece, kPiece}, {kStart + 2 * kPiece, 5}}},
        // A file that serves at most 300 MiB a call: the rest of each piece is asked again.
        {"short pieces",
         300u << 20,
         {{kStart, kPiece},
          {kStart + (300u << 20), kPiece},
          {kStart + (600u << 20), kRequest - (600u << 20)},
          {kStart + (900u << 20), kRequest - (900u << 20)}}},
    };
    UntouchedBuffer buffer(kRequest);
    ASSERT_NE(buffer.get(), nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (const bool writing : {false, true})
        {
            SCOPED_TRACE(writing ? "write" : "read");
            // The 100 spare bytes keep the end of the file out of the read's way. A new file for
            // each direction starts with empty lists.
            auto* file = new SizeOnlyFile(kStart + kRequest + 100, c.pieceCap);
            FileEntry entry;
            CreateFileAdapterEntry(entry, kMemFile, file, false);
            FileAccessor accessor;
            ASSERT_TRUE(FileAccessorOpen(accessor, entry, FileOpenMode::kReadWrite, FileOpenFlags::kNone));
            {
                DurezGeoStream stream(accessor);
                ASSERT_TRUE(stream.SetPosition(kStart));
                const size_t done = writing ? stream.Write(buffer.get(), 1, size_t(kRequest))
                                            : stream.Read(buffer.get(), 1, size_t(kRequest));
                EXPECT_EQ(done, size_t(kRequest));
                EXPECT_EQ(stream.GetPosition(), kStart + kRequest);
                EXPECT_TRUE(stream.IsOk());
            }
            // What a piece did not deliver is asked again from where it stopped; the last request
            // is what is left.
            EXPECT_EQ(writing ? file->writes : file->reads, c.expected);
            FileAccessorClose(accessor);
            delete file;
        }
    }
}
