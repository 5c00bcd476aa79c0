#pragma once
// DurezGeoStream: the GI kit's stream over an open engine file (FileAccessor). It keeps one
// 4,096-byte page of the file so the many small field reads of the GI readers cost one file read
// per page; a request that does not fit the 4 KiB-aligned page around the position goes straight
// to the file, in chunks of at most 512 MiB. Writes gather in the same page as a write-behind
// window and reach the file when the window must move and when the stream is destroyed.
//
// Reads: a direct read that ends early (the file's end, a failed file read) delivers the whole
// elements it read, fails the stream (IsOk false) and marks its end; one that delivers no byte
// answers 0. A direct read that reaches the file's end, and a page load at or past it, mark the
// end too. SetPosition accepts any position and keeps the page; a read or write whose end would
// pass the last 64-bit position fails the stream and answers 0. Once the file's length is known
// (the readers ask it before their first allocation) a page load asks only for what is left.
//
// The stream does not own the accessor: the caller closes the file after the stream is gone.
// One thread at a time.

#include <cstddef>
#include <cstdint>

#include "GIKit/GeoStream.h"

class FileAccessor;

class DurezGeoStream final : public GIKit::IGeoStream
{
public:
    static constexpr uint64_t kPageSize = 4096;
    static constexpr uint64_t kMaxDirectChunk = 0x20000000;

    explicit DurezGeoStream(FileAccessor& file);
    // Writes pending bytes to the file.
    ~DurezGeoStream() override;
    DurezGeoStream(const DurezGeoStream&) = delete;
    DurezGeoStream& operator=(const DurezGeoStream&) = delete;

    size_t Read(void* destination, size_t elementSize, size_t elementCount) override;
    uint64_t GetPosition() override { return m_Position; }
    bool SetPosition(uint64_t position) override;
    bool IsEof() override { return m_EndOfStream; }
    bool IsOk() override { return m_Ok; }
    uint64_t GetLength() override;
    size_t Write(const void* source, size_t elementSize, size_t elementCount) override;

private:
    bool LoadPage(uint64_t base);
    uint64_t FileLength();
    size_t ReadDirect(uint8_t* destination, uint64_t n, size_t elementSize);
    bool Flush();
    void NoteWritten(uint64_t end);

    FileAccessor* m_File;
    bool m_Ok;
    bool m_EndOfStream;
    uint64_t m_Position;
    uint64_t m_PageStart;
    // Reading: valid bytes in the page; writing: pending bytes.
    uint64_t m_PageLength;
    // Whether the page holds pending bytes (a read first writes them out).
    bool m_PagePending;
    // The file's length, asked once (kGeoStreamLengthUnknown until then) and grown by writes.
    uint64_t m_FileLength;
    uint8_t m_Page[kPageSize];
};
