/*
 * Moves save data between callers and memory or a POSIX file, and encodes primitive values on the
 * way. The writer and reader keep no position of their own: each call goes on from the stream's
 * current position, so fields must be read back in the order and with the widths they were
 * written. The file stream uses one buffer for both directions, either read-ahead or pending
 * writes, and switching direction empties it first. Its position and length are tracked in memory,
 * so seeking costs no system call and takes effect at the next read or write.
 */
#include "Game/Save/Binary/SaveKit2BinaryStream.h"

#include "Game/Save/Binary/SaveKit2Errors.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
[[noreturn]] void RaiseEndOfStream()
{
    SaveKit2Raise(SaveKit2ErrorKind::kEndOfStream, "Unable to read beyond the end of the stream.");
}

[[noreturn]] void RaiseFileStep(const char* step, const std::string& path)
{
    // The message takes its reason from errno, so this has to be called straight after the failing
    // system call.
    SaveKit2Raise(SaveKit2ErrorKind::kIO,
                  std::string("Could not ") + step + " '" + path + "': " + std::strerror(errno));
}
} // namespace

// ---- memory stream ----

std::size_t SaveKit2MemoryStream::Read(std::uint8_t* out, std::size_t count)
{
    // A fixed-size stream may be positioned past its end; without this test the subtraction below
    // would wrap to a huge count.
    if (m_Position >= m_Bytes.size())
        return 0;
    std::size_t n = std::min(count, m_Bytes.size() - m_Position);
    std::memcpy(out, m_Bytes.data() + m_Position, n);
    m_Position += n;
    return n;
}

void SaveKit2MemoryStream::Write(const std::uint8_t* data, std::size_t count)
{
    // An empty write does nothing, even where a fixed-size stream stands past its end and would
    // otherwise raise.
    if (count == 0)
        return;
    std::size_t end = m_Position + count;
    if (end > m_Bytes.size())
    {
        if (m_FixedSize)
            SaveKit2Raise(SaveKit2ErrorKind::kNotSupported, "Memory stream is not expandable.");
        // Plain appending skips the zero fill that resize would do before the copy.
        if (m_Position == m_Bytes.size())
        {
            m_Bytes.insert(m_Bytes.end(), data, data + count);
            m_Position = end;
            return;
        }
        // The write starts inside the bytes and runs past them: with 10 bytes, position 8 and
        // count 4, the buffer grows to 12 and bytes 8 to 11 are set.
        m_Bytes.resize(end);
    }
    std::memcpy(m_Bytes.data() + m_Position, data, count);
    m_Position = end;
}

void SaveKit2MemoryStream::Seek(std::int64_t position)
{
    if (position < 0)
        SaveKit2Raise(SaveKit2ErrorKind::kIO,
                      "An attempt was made to move the position before the beginning.");
    m_Position = static_cast<std::size_t>(position);
    // A growable stream fills the gap with zeros at once. A fixed one keeps the far position,
    // where reads return 0 and non-empty writes raise.
    if (m_Position > m_Bytes.size() && !m_FixedSize)
        m_Bytes.resize(m_Position);
}

void SaveKit2MemoryStream::SetLength(std::int64_t length)
{
    if (length < 0 || m_FixedSize)
        SaveKit2Raise(SaveKit2ErrorKind::kNotSupported, "The memory stream's length cannot be changed.");
    m_Bytes.resize(static_cast<std::size_t>(length));
    // Shrinking pulls the position back to the new end, unlike the file stream, which leaves its
    // position where it was.
    m_Position = std::min(m_Position, m_Bytes.size());
}

// ---- file stream ----

SaveKit2FileStream::SaveKit2FileStream(const std::string& path, SaveKit2FileOpenMode mode,
                                       std::int32_t bufferSize)
    : m_Path(path), m_BufferLimit(static_cast<std::size_t>(std::max<std::int32_t>(bufferSize, 1)))
{
    // O_CLOEXEC keeps the descriptor from being inherited by a program started through exec.
    int flags = O_CLOEXEC;
    switch (mode)
    {
        case SaveKit2FileOpenMode::kCreate:
            flags |= O_RDWR | O_CREAT | O_TRUNC;
            break;
        case SaveKit2FileOpenMode::kAppend:
            flags |= O_WRONLY | O_CREAT | O_APPEND;
            break;
        case SaveKit2FileOpenMode::kOpenExisting:
            flags |= O_RDWR;
            break;
        case SaveKit2FileOpenMode::kReadOnly:
            flags |= O_RDONLY;
            break;
    }
    m_Handle = ::open(path.c_str(), flags, 0644);
    if (m_Handle < 0)
    {
        // The creating modes can end here too, when a directory in the path does not exist.
        if (errno == ENOENT)
            SaveKit2Raise(SaveKit2ErrorKind::kFileNotFound, "Could not find file '" + path + "'.");
        RaiseFileStep("open", path);
    }
    struct stat info
    {
    };
    // Offsets and a known length only make sense for a regular file. The handle is closed by hand
    // because the destructor does not run when a constructor throws.
    if (::fstat(m_Handle, &info) != 0 || !S_ISREG(info.st_mode))
    {
        ::close(m_Handle);
        m_Handle = -1;
        SaveKit2Raise(SaveKit2ErrorKind::kIO, "'" + path + "' is not a regular file.");
    }
    // The length is read from the system once; from here on Write and SetLength keep it current,
    // counting bytes that are still buffered.
    m_FileLength = info.st_size;
    if (mode == SaveKit2FileOpenMode::kAppend)
        m_Position = m_FileLength;
}

SaveKit2FileStream::~SaveKit2FileStream()
{
    // An exception leaving a destructor would end the program, so a failed last flush is dropped
    // here. A caller that must know whether its data was written calls Commit or Close itself.
    try
    {
        Close();
    }
    catch (const SaveKit2Exception&)
    {
        // A stream dropped on an error path: the owner already reports the failure.
    }
}

void SaveKit2FileStream::DropReadBuffer()
{
    // Pending writes are left alone. Zeroing m_ReadEnd makes the buffered range empty, so Read
    // cannot take old bytes for current ones after a write.
    if (!m_BufferIsWrite)
    {
        m_Buffer.clear();
        m_ReadEnd = 0;
    }
}

void SaveKit2FileStream::FlushWrites()
{
    if (!m_BufferIsWrite || m_Buffer.empty())
        return;
    // pwrite may accept only part of the data, so the loop goes on from what was taken: with 100
    // bytes at offset 4096 and 60 accepted, the next call writes 40 at 4156. A call interrupted by
    // a signal is repeated.
    std::size_t done = 0;
    while (done < m_Buffer.size())
    {
        ssize_t n = ::pwrite(m_Handle, m_Buffer.data() + done, m_Buffer.size() - done,
                             static_cast<off_t>(m_BufferStart + static_cast<std::int64_t>(done)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            RaiseFileStep("write", m_Path);
        done += static_cast<std::size_t>(n);
    }
    m_Buffer.clear();
    m_BufferIsWrite = false;
}

std::size_t SaveKit2FileStream::Read(std::uint8_t* out, std::size_t count)
{
    if (m_Handle < 0)
        SaveKit2Raise(SaveKit2ErrorKind::kIO, "Cannot access a closed file.");
    // Pending writes must reach the file first, because the buffer is about to be reused for
    // read-ahead and pread has to see them.
    FlushWrites();
    std::size_t total = 0;
    // Each pass copies what the buffer holds and refills it when the position lies outside. With
    // bytes 0 to 4095 buffered, a read of 200 at 4000 takes 96, refills from 4096 and takes the
    // other 104.
    while (total < count && m_Position < m_FileLength)
    {
        bool inBuffer =
            m_Position >= m_BufferStart && m_Position < m_BufferStart + static_cast<std::int64_t>(m_ReadEnd);
        if (!inBuffer)
        {
            // The vector keeps its full size even after a short read; m_ReadEnd says how many of
            // its bytes are valid.
            m_Buffer.resize(m_BufferLimit);
            ssize_t n;
            do
                n = ::pread(m_Handle, m_Buffer.data(), m_BufferLimit, static_cast<off_t>(m_Position));
            while (n < 0 && errno == EINTR);
            if (n < 0)
                RaiseFileStep("read", m_Path);
            m_BufferStart = m_Position;
            m_ReadEnd = static_cast<std::size_t>(n);
            // The file can turn out shorter than the tracked length; the caller then gets a short
            // count instead of an endless loop.
            if (n == 0)
                break;
        }
        std::size_t offset = static_cast<std::size_t>(m_Position - m_BufferStart);
        std::size_t n = std::min(count - total, m_ReadEnd - offset);
        std::memcpy(out + total, m_Buffer.data() + offset, n);
        total += n;
        m_Position += static_cast<std::int64_t>(n);
    }
    return total;
}

void SaveKit2FileStream::Write(const std::uint8_t* data, std::size_t count)
{
    if (m_Handle < 0)
        SaveKit2Raise(SaveKit2ErrorKind::kIO, "Cannot access a closed file.");
    if (count == 0)
        return;
    DropReadBuffer();
    // The buffer can only hold one unbroken run. After 10 bytes written at 0 and a seek to 4, the
    // run ends at 10, so it is flushed and a new one starts at 4.
    if (m_BufferIsWrite && m_BufferStart + static_cast<std::int64_t>(m_Buffer.size()) != m_Position)
        FlushWrites();
    if (!m_BufferIsWrite)
    {
        m_BufferIsWrite = true;
        m_BufferStart = m_Position;
        m_Buffer.clear();
    }
    m_Buffer.insert(m_Buffer.end(), data, data + count);
    m_Position += static_cast<std::int64_t>(count);
    // Counts the bytes before they are on disk, so Length and Remaining include pending writes.
    m_FileLength = std::max(m_FileLength, m_Position);
    // The limit is a flush threshold and not a cap: a single large write is buffered whole, then
    // flushed.
    if (m_Buffer.size() >= m_BufferLimit)
        FlushWrites();
}

void SaveKit2FileStream::Seek(std::int64_t position)
{
    if (position < 0)
        SaveKit2Raise(SaveKit2ErrorKind::kIO,
                      "An attempt was made to move the position before the beginning.");
    // Only the number changes. Buffered data stays, so a short seek within the read-ahead needs no
    // new read, and moving past the end does not lengthen the file.
    m_Position = position;
}

std::int64_t SaveKit2FileStream::Length() const
{
    return m_FileLength;
}

void SaveKit2FileStream::SetLength(std::int64_t length)
{
    // Both kinds of buffered data go before the cut; pending writes flushed after it could
    // lengthen the file again.
    FlushWrites();
    DropReadBuffer();
    if (length < 0 || ::ftruncate(m_Handle, static_cast<off_t>(length)) != 0)
        RaiseFileStep("set the length of", m_Path);
    m_FileLength = length;
}

void SaveKit2FileStream::Flush()
{
    if (m_Handle >= 0)
        FlushWrites();
}

void SaveKit2FileStream::Commit()
{
    if (m_Handle < 0)
        return;
    FlushWrites();
    // close does not wait for data to reach the disk, so fsync comes first. If the flush or the
    // sync raises, the handle is still open and Close or the destructor releases it.
    if (::fsync(m_Handle) != 0)
        RaiseFileStep("sync", m_Path);
    // The member is cleared before closing, so a failed close is never repeated on a descriptor
    // number that may since belong to another file.
    int handle = m_Handle;
    m_Handle = -1;
    if (::close(handle) != 0)
        RaiseFileStep("close", m_Path);
}

void SaveKit2FileStream::Close()
{
    if (m_Handle < 0)
        return;
    int handle = m_Handle;
    try
    {
        FlushWrites();
    }
    catch (const SaveKit2Exception&)
    {
        // The handle is released even though the flush failed, and the bytes still pending are
        // given up. With the member at -1, the destructor does not try again.
        m_Handle = -1;
        ::close(handle);
        throw;
    }
    m_Handle = -1;
    ::close(handle);
}

// ---- binary writer ----

void SaveKit2BinaryWriter::WriteFloat(float value)
{
    std::uint32_t bits;
    // Copying the bits avoids any numeric conversion, so negative zero and NaN patterns are kept;
    // 1.0f is stored as 00 00 80 3F.
    std::memcpy(&bits, &value, sizeof bits);
    WriteLittle(bits);
}

void SaveKit2BinaryWriter::WriteDouble(double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    WriteLittle(bits);
}

void SaveKit2BinaryWriter::WriteDecimal(const SaveKit2Decimal& value)
{
    WriteLittle(value.low);
    WriteLittle(value.middle);
    WriteLittle(value.high);
    WriteLittle(value.flags);
}

void SaveKit2BinaryWriter::WriteChar(char16_t value)
{
    std::uint8_t bytes[3];
    std::size_t count;
    // Half of a surrogate pair is no character by itself, so characters above U+FFFF cannot be
    // written through this method.
    if (value >= 0xD800 && value <= 0xDFFF)
        SaveKit2Raise(SaveKit2ErrorKind::kArgument, "A lone surrogate cannot be written as a char.");
    if (value < 0x80)
    {
        bytes[0] = static_cast<std::uint8_t>(value);
        count = 1;
    }
    else if (value < 0x800)
    {
        // Two bytes carry 5 and 6 bits: U+00E9 becomes C3 A9.
        bytes[0] = static_cast<std::uint8_t>(0xC0 | (value >> 6));
        bytes[1] = static_cast<std::uint8_t>(0x80 | (value & 0x3F));
        count = 2;
    }
    else
    {
        // Three bytes carry 4, 6 and 6 bits: U+20AC becomes E2 82 AC.
        bytes[0] = static_cast<std::uint8_t>(0xE0 | (value >> 12));
        bytes[1] = static_cast<std::uint8_t>(0x80 | ((value >> 6) & 0x3F));
        bytes[2] = static_cast<std::uint8_t>(0x80 | (value & 0x3F));
        count = 3;
    }
    m_Stream->Write(bytes, count);
}

void SaveKit2BinaryWriter::Write7BitEncodedInt(std::uint32_t value)
{
    // Lowest seven bits go first, and the high bit marks that more follow: 300 is written as AC
    // 02. Zero still takes one byte, and 32 bits need at most five.
    while (value >= 0x80)
    {
        WriteByte(static_cast<std::uint8_t>(value | 0x80));
        value >>= 7;
    }
    WriteByte(static_cast<std::uint8_t>(value));
}

void SaveKit2BinaryWriter::WriteString(const std::string& value)
{
    // The same bound is enforced by ReadString, so a longer text could be written but not read
    // back.
    if (value.size() > 0x7FFFFFFFu)
        SaveKit2Raise(SaveKit2ErrorKind::kArgument, "A string longer than 2 GiB cannot be written.");
    Write7BitEncodedInt(static_cast<std::uint32_t>(value.size()));
    m_Stream->Write(reinterpret_cast<const std::uint8_t*>(value.data()), value.size());
}

// ---- binary reader ----

void SaveKit2BinaryReader::ReadExactly(std::uint8_t* out, std::size_t count)
{
    // Checking first means a request that is too long raises before the position moves or any
    // output byte is written.
    if (static_cast<std::uint64_t>(Remaining()) < count)
        RaiseEndOfStream();
    if (m_Memory != nullptr)
    {
        if (count != 0)
            std::memcpy(out, m_Memory->Here(), count);
        // Skip does no checking of its own and relies on the test above.
        m_Memory->Skip(count);
        return;
    }
    if (m_Stream->Read(out, count) != count)
        RaiseEndOfStream();
}

std::vector<std::uint8_t> SaveKit2BinaryReader::ReadBytes(std::size_t count)
{
    // ReadExactly repeats this test, but by then the vector would exist; a damaged count must be
    // refused before memory is taken for it.
    if (static_cast<std::uint64_t>(Remaining()) < count)
        RaiseEndOfStream();
    std::vector<std::uint8_t> bytes(count);
    ReadExactly(bytes.data(), count);
    return bytes;
}

std::uint8_t SaveKit2BinaryReader::ReadByte()
{
    std::uint8_t value;
    ReadExactly(&value, 1);
    return value;
}

float SaveKit2BinaryReader::ReadFloat()
{
    std::uint32_t bits = ReadLittle<std::uint32_t>();
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

double SaveKit2BinaryReader::ReadDouble()
{
    std::uint64_t bits = ReadLittle<std::uint64_t>();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

SaveKit2Decimal SaveKit2BinaryReader::ReadDecimal()
{
    SaveKit2Decimal value;
    value.low = ReadLittle<std::uint32_t>();
    value.middle = ReadLittle<std::uint32_t>();
    value.high = ReadLittle<std::uint32_t>();
    value.flags = ReadLittle<std::uint32_t>();
    return value;
}

char16_t SaveKit2BinaryReader::ReadChar()
{
    std::uint8_t first = ReadByte();
    if (first < 0x80)
        return first;
    // Stray continuation bytes and lead bytes of four-byte sequences give 0 and use up just this
    // byte, so a four-byte character reads as four U+FFFD.
    std::size_t extra = (first & 0xE0) == 0xC0 ? 1 : (first & 0xF0) == 0xE0 ? 2 : 0;
    if (extra == 0)
        return u'\uFFFD';
    std::uint32_t value = first & (extra == 1 ? 0x1F : 0x0F);
    for (std::size_t i = 0; i < extra; ++i)
    {
        // A sequence cut off by the end of the data raises kEndOfStream instead of giving U+FFFD.
        // A byte that is not a continuation has already been consumed when U+FFFD is returned.
        std::uint8_t next = ReadByte();
        if ((next & 0xC0) != 0x80)
            return u'\uFFFD';
        value = (value << 6) | (next & 0x3F);
    }
    // Refuses values stored in more bytes than needed, such as C0 80 for zero, and surrogates,
    // which WriteChar does not write either.
    if ((extra == 1 && value < 0x80) ||
        (extra == 2 && (value < 0x800 || (value >= 0xD800 && value <= 0xDFFF))))
        return u'\uFFFD';
    return static_cast<char16_t>(value);
}

std::uint32_t SaveKit2BinaryReader::Read7BitEncodedInt()
{
    std::uint32_t value = 0;
    // The shifts run 0, 7, 14, 21 and 28: AC 02 gives 44 + (2 << 7) = 300. Of the fifth byte only
    // the low four bits fit in the result.
    for (int shift = 0; shift < 35; shift += 7)
    {
        std::uint8_t byte = ReadByte();
        value |= static_cast<std::uint32_t>(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0)
            return value;
    }
    SaveKit2RaiseFormat("a 7-bit encoded length takes more than five bytes");
}

std::string SaveKit2BinaryReader::ReadString()
{
    std::uint32_t length = Read7BitEncodedInt();
    // Lengths are limited to what a signed 32-bit integer can hold; anything larger would be
    // negative as one.
    if (length > 0x7FFFFFFFu)
        SaveKit2RaiseFormat("a string length is negative");
    // Tested before the string is allocated, and reported as a format error where ReadExactly
    // would report the end of the stream.
    if (length > static_cast<std::uint64_t>(Remaining()))
        SaveKit2RaiseFormat("a string of " + std::to_string(length) + " bytes runs past the end of the data");
    std::string text(length, '\0');
    ReadExactly(reinterpret_cast<std::uint8_t*>(text.data()), length);
    return text;
}
