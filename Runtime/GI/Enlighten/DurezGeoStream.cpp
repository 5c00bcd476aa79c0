#include "Runtime/GI/Enlighten/DurezGeoStream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "Runtime/File/FileAccessor.h"

DurezGeoStream::DurezGeoStream(FileAccessor& file)
    : m_File(&file), m_Ok(true), m_EndOfStream(false), m_Position(0), m_PageStart(0), m_PageLength(0),
      m_PagePending(false), m_FileLength(GIKit::kGeoStreamLengthUnknown)
{
}

DurezGeoStream::~DurezGeoStream()
{
    if (m_PagePending)
        Flush();
}

bool DurezGeoStream::SetPosition(uint64_t position)
{
    m_Position = position;
    return true;
}

uint64_t DurezGeoStream::GetLength()
{
    return FileLength();
}

uint64_t DurezGeoStream::FileLength()
{
    if (m_FileLength == GIKit::kGeoStreamLengthUnknown)
        m_FileLength = FileAccessorSize(*m_File);
    return m_FileLength;
}

bool DurezGeoStream::LoadPage(uint64_t base)
{
    // Once the file's length is known the last page asks only for the bytes the file holds, so
    // a file's end costs no second, empty read.
    uint64_t want = kPageSize;
    if (m_FileLength != GIKit::kGeoStreamLengthUnknown && base < m_FileLength)
        want = std::min(kPageSize, m_FileLength - base);
    uint64_t got = 0;
    if (!FileAccessorReadAt(*m_File, base, want, m_Page, &got))
    {
        m_PageLength = 0;
        m_Ok = false;
        if (base >= FileLength())
            m_EndOfStream = true;
        return false;
    }
    m_PageStart = base;
    m_PageLength = std::min(got, want);
    return true;
}

size_t DurezGeoStream::ReadDirect(uint8_t* destination, uint64_t n, size_t elementSize)
{
    uint64_t done = 0;
    while (done < n)
    {
        const uint64_t chunk = std::min(n - done, kMaxDirectChunk);
        uint64_t got = 0;
        FileAccessorReadAt(*m_File, m_Position, chunk, destination + done, &got);
        if (got == 0)
            break; // a failure or the file's end: never retried
        got = std::min(got, chunk);
        m_Position += got;
        done += got;
    }
    if (done < n || m_Position >= FileLength())
        m_EndOfStream = true;
    // A short read fails the stream too, so readers that test IsOk never take a cut record.
    if (done < n)
        m_Ok = false;
    return size_t(done / elementSize);
}

size_t DurezGeoStream::Read(void* destination, size_t elementSize, size_t elementCount)
{
    if (elementSize == 0 || elementCount == 0)
        return 0;
    if (elementCount > SIZE_MAX / elementSize)
    {
        m_Ok = false;
        return 0;
    }
    if (m_PagePending)
    {
        // The pending bytes go out first; the page then holds what the file holds.
        const uint64_t pending = m_PageLength;
        if (!Flush())
            return 0;
        m_PageLength = pending;
    }
    const uint64_t n = uint64_t(elementSize) * elementCount;
    // A request whose end lies beyond the last position there is (SetPosition takes any value)
    // would wrap the page tests below; no file holds it.
    if (n > UINT64_MAX - m_Position)
    {
        m_Ok = false;
        return 0;
    }
    auto inPage = [&] { return m_Position >= m_PageStart && m_Position + n <= m_PageStart + m_PageLength; };
    if (!inPage())
    {
        const uint64_t base = m_Position & ~(kPageSize - 1);
        if (n <= kPageSize - (m_Position - base) && !LoadPage(base))
            return 0;
    }
    if (inPage())
    {
        std::memcpy(destination, m_Page + (m_Position - m_PageStart), size_t(n));
        m_Position += n;
        return elementCount;
    }
    return ReadDirect(static_cast<uint8_t*>(destination), n, elementSize);
}

void DurezGeoStream::NoteWritten(uint64_t end)
{
    if (m_FileLength != GIKit::kGeoStreamLengthUnknown && end > m_FileLength)
        m_FileLength = end;
}

bool DurezGeoStream::Flush()
{
    if (m_PageLength == 0)
    {
        m_PagePending = false;
        return true;
    }
    uint64_t written = 0;
    const bool ok =
        FileAccessorWriteAt(*m_File, m_PageStart, m_PageLength, m_Page, &written) && written == m_PageLength;
    NoteWritten(m_PageStart + std::min(written, m_PageLength));
    m_PageLength = 0;
    m_PagePending = false;
    if (!ok)
        m_Ok = false;
    return ok;
}

size_t DurezGeoStream::Write(const void* source, size_t elementSize, size_t elementCount)
{
    if (elementSize == 0 || elementCount == 0)
        return 0;
    if (elementCount > SIZE_MAX / elementSize)
    {
        m_Ok = false;
        return 0;
    }
    const uint64_t n = uint64_t(elementSize) * elementCount;
    if (n > UINT64_MAX - m_Position)
    {
        m_Ok = false; // the end would wrap past the last position
        return 0;
    }
    auto joins = [&]
    {
        return m_Position >= m_PageStart && m_Position + n <= m_PageStart + kPageSize &&
               m_Position <= m_PageStart + m_PageLength;
    };
    if (!m_PagePending)
        m_PageLength = 0; // a read page is not pending output
    if (!joins())
    {
        if (!Flush())
            return 0;
        m_PageStart = m_Position;
    }
    if (joins())
    {
        std::memcpy(m_Page + (m_Position - m_PageStart), source, size_t(n));
        m_PageLength = std::max(m_PageLength, m_Position + n - m_PageStart);
        m_Position += n;
        m_PagePending = true;
        return elementCount;
    }
    const auto* bytes = static_cast<const uint8_t*>(source);
    uint64_t done = 0;
    while (done < n)
    {
        const uint64_t chunk = std::min(n - done, kMaxDirectChunk);
        uint64_t written = 0;
        FileAccessorWriteAt(*m_File, m_Position, chunk, bytes + done, &written);
        if (written == 0)
        {
            m_Ok = false; // a failure, or a write that takes nothing and would never finish
            return 0;
        }
        m_Position += written;
        done += written;
        NoteWritten(m_Position);
    }
    return elementCount;
}
