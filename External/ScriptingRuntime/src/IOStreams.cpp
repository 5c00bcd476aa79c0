// The class library's memory and file streams and the UTF-8 text reader and writer over a stream.

#include "ScriptingRuntime/IOStreams.h"

#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Encoding.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace scripting
{
namespace
{
constexpr const char* kClosedStreamMessage = "Cannot access a closed Stream.";
constexpr const char* kClosedWriterMessage = "Cannot write to a closed TextWriter.";
constexpr std::int32_t kMinimumGrowth = 256;
constexpr std::int32_t kReaderChunk = 1024;
constexpr std::int32_t kWriterChunk = 1024;

// Does not return, so the checks below can use it as a statement and carry on with valid values.
[[noreturn]] void RaiseOf(ClassRecord* klass, const std::string& message)
{
    Raise(ExceptionNew(klass, message.c_str()));
}

// The class library's checks of (buffer, offset, count) against the buffer.
void CheckRange(Array* buffer, std::int32_t offset, std::int32_t count)
{
    if (buffer == nullptr)
        RaiseArgumentNull("buffer");
    if (offset < 0)
        RaiseOf(ArgumentOutOfRangeException::ManagedClass(), "Non-negative number required. (offset)");
    if (count < 0)
        RaiseOf(ArgumentOutOfRangeException::ManagedClass(), "Non-negative number required. (count)");
    // Both values are known to be non-negative here, so the casts keep them. With 10 elements,
    // offset 8 and count 3 give 11 and raise, while offset 10 and count 0 pass.
    if (static_cast<std::size_t>(offset) + static_cast<std::size_t>(count) > ArrayLength(buffer))
        Raise(ExceptionNewArgument(
            "Offset and length were out of bounds for the array or count is greater than "
            "the number of elements from index to the end of the source collection.",
            nullptr));
}

Array* NewBytes(std::int64_t length)
{
    return ArrayNew(ByteClass(), static_cast<std::intptr_t>(length), nullptr);
}

std::uint8_t* BytesOf(Array* array)
{
    return ArrayData<std::uint8_t>(array);
}

// Takes the error number as an argument, so errno is read before the string work here can change
// it. ENOENT becomes FileNotFoundException; any other error becomes an IOException with the
// system's text.
[[noreturn]] void RaiseFileError(int error, String* path)
{
    std::string name;
    StringToUtf8(path, name);
    if (error == ENOENT)
        RaiseOf(FileNotFoundException::ManagedClass(), "Could not find file \"" + name + "\"");
    RaiseOf(IOException::ManagedClass(), std::string(std::strerror(error)) + " : \"" + name + "\"");
}
} // namespace

// ---- MemoryStream ----

void MemoryStream::Construct()
{
    ConstructWithCapacity(0);
}

// Makes an expandable, writable stream. The capacity is only the size of the array: the length
// starts at 0, so nothing can be read until something is written or the length is set.
void MemoryStream::ConstructWithCapacity(std::int32_t capacity)
{
    if (capacity < 0)
        RaiseOf(ArgumentOutOfRangeException::ManagedClass(), "Capacity must be positive. (capacity)");
    m_Buffer = NewBytes(capacity);
    m_Length = 0;
    m_Position = 0;
    m_Expandable = true;
    m_Writable = true;
    m_IsOpen = true;
}

// Works directly on the given array without copying it, so writes through the stream show up in
// the caller's array. The whole array counts as content from the start, and the stream can never
// grow past it.
void MemoryStream::ConstructOver(Array* buffer, bool writable)
{
    if (buffer == nullptr)
        RaiseArgumentNull("buffer");
    m_Buffer = buffer;
    m_Length = static_cast<std::int32_t>(ArrayLength(buffer));
    m_Position = 0;
    m_Expandable = false;
    m_Writable = writable;
    m_IsOpen = true;
}

MemoryStream* MemoryStream::New(std::int32_t capacity)
{
    auto* stream = static_cast<MemoryStream*>(ObjectNew(ManagedClass()));
    stream->ConstructWithCapacity(capacity);
    return stream;
}

// Unlike ConstructOver, this copies the bytes first, so the caller may release them afterwards.
// The stream it returns is read-only and of fixed size.
MemoryStream* MemoryStream::NewOver(const std::uint8_t* bytes, std::size_t count)
{
    // Length and position are 32-bit, so a larger count must be refused before it is narrowed.
    if (count > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        RaiseOf(ArgumentOutOfRangeException::ManagedClass(),
                "Stream length must be non-negative and less than 2^31 - 1 - origin.");
    Array* buffer = NewBytes(static_cast<std::int64_t>(count));
    // With a count of 0, `bytes` is not touched and may be null.
    if (count > 0)
        std::memcpy(BytesOf(buffer), bytes, count);
    auto* stream = static_cast<MemoryStream*>(ObjectNew(ManagedClass()));
    stream->ConstructOver(buffer, false);
    return stream;
}

void MemoryStream::CheckOpen() const
{
    if (!m_IsOpen)
        RaiseOf(ObjectDisposedException::ManagedClass(), kClosedStreamMessage);
}

bool MemoryStream::CanRead()
{
    return m_IsOpen;
}

bool MemoryStream::CanSeek()
{
    return m_IsOpen;
}

bool MemoryStream::CanWrite()
{
    return m_IsOpen && m_Writable;
}

std::int64_t MemoryStream::Length()
{
    CheckOpen();
    return m_Length;
}

std::int64_t MemoryStream::GetPosition()
{
    CheckOpen();
    return m_Position;
}

// A position past the length is accepted: Read then returns 0, and Write fills the gap with zeros.
void MemoryStream::SetPosition(std::int64_t value)
{
    CheckOpen();
    if (value < 0 || value > std::numeric_limits<std::int32_t>::max())
        RaiseOf(ArgumentOutOfRangeException::ManagedClass(),
                "Stream length must be non-negative and less than 2^31 - 1 - origin.");
    m_Position = static_cast<std::int32_t>(value);
}

std::int32_t MemoryStream::GetCapacity()
{
    CheckOpen();
    return static_cast<std::int32_t>(ArrayLength(m_Buffer));
}

std::int32_t MemoryStream::Read(Array* buffer, std::int32_t offset, std::int32_t count)
{
    CheckRange(buffer, offset, count);
    CheckOpen();
    // The position may lie past the length, where the plain difference would be negative.
    const std::int32_t available = m_Position < m_Length ? m_Length - m_Position : 0;
    const std::int32_t read = count < available ? count : available;
    if (read > 0)
        std::memcpy(BytesOf(buffer) + offset, BytesOf(m_Buffer) + m_Position, static_cast<std::size_t>(read));
    m_Position += read;
    return read;
}

std::int32_t MemoryStream::ReadByte()
{
    CheckOpen();
    if (m_Position >= m_Length)
        return -1;
    return BytesOf(m_Buffer)[m_Position++];
}

// Grows the array to hold at least `needed` bytes; it changes neither length nor position. The
// size is passed as 64 bits so that a sum of two 32-bit values arrives without wrapping. A fixed
// stream raises only when the array is really too small.
void MemoryStream::EnsureCapacity(std::int64_t needed)
{
    const std::int64_t capacity = static_cast<std::int64_t>(ArrayLength(m_Buffer));
    if (needed <= capacity)
        return;
    if (!m_Expandable)
        RaiseOf(NotSupportedException::ManagedClass(), "Memory stream is not expandable.");
    if (needed > std::numeric_limits<std::int32_t>::max())
        RaiseOf(IOException::ManagedClass(), "Stream was too long.");
    // Doubling keeps repeated small writes from copying the content each time. From capacity 0, a
    // need of 10 gives 256; from 300, a need of 301 gives 600; from 256, a need of 1000 exceeds
    // the doubled 512 and gives exactly 1000.
    std::int64_t grown = capacity * 2 > kMinimumGrowth ? capacity * 2 : kMinimumGrowth;
    if (grown < needed)
        grown = needed;
    // Doubling can pass the 32-bit limit although `needed` does not, so the growth is capped
    // there.
    if (grown > std::numeric_limits<std::int32_t>::max())
        grown = std::numeric_limits<std::int32_t>::max();
    Array* larger = NewBytes(grown);
    if (m_Length > 0)
        std::memcpy(BytesOf(larger), BytesOf(m_Buffer), static_cast<std::size_t>(m_Length));
    // An array handed out earlier by GetBuffer is no longer the stream's storage after this.
    m_Buffer = larger;
}

void MemoryStream::Write(Array* buffer, std::int32_t offset, std::int32_t count)
{
    CheckRange(buffer, offset, count);
    CheckOpen();
    if (!m_Writable)
        RaiseOf(NotSupportedException::ManagedClass(), "Stream does not support writing.");
    // Computed in 64 bits, as position plus count can exceed the 32-bit range; EnsureCapacity
    // raises before the result is narrowed below.
    const std::int64_t end = static_cast<std::int64_t>(m_Position) + count;
    EnsureCapacity(end);
    // After a seek past the end, the bytes between may hold old data left by a shrinking
    // SetLength. With length 4 and position 10, bytes 4 to 9 are cleared.
    if (m_Position > m_Length)
        std::memset(BytesOf(m_Buffer) + m_Length, 0, static_cast<std::size_t>(m_Position - m_Length));
    // memmove: the source may be this stream's own buffer.
    if (count > 0)
        std::memmove(BytesOf(m_Buffer) + m_Position, BytesOf(buffer) + offset,
                     static_cast<std::size_t>(count));
    m_Position = static_cast<std::int32_t>(end);
    if (m_Position > m_Length)
        m_Length = m_Position;
}

// Goes through Write with a one-byte array, so the open, writable and capacity checks are the same
// ones.
void MemoryStream::WriteByte(std::uint8_t value)
{
    Array* one = NewBytes(1);
    BytesOf(one)[0] = value;
    Write(one, 0, 1);
}

// The origin only chooses the base; the upper limit is enforced by SetPosition. With length 100,
// offset -10 from the end gives position 90.
std::int64_t MemoryStream::Seek(std::int64_t offset, SeekOrigin origin)
{
    CheckOpen();
    std::int64_t base = 0;
    switch (origin)
    {
        case SeekOrigin::Begin:
            break;
        case SeekOrigin::Current:
            base = m_Position;
            break;
        case SeekOrigin::End:
            base = m_Length;
            break;
        default:
            Raise(ExceptionNewArgument("Invalid seek origin.", "origin"));
    }
    const std::int64_t target = base + offset;
    if (target < 0)
        RaiseOf(IOException::ManagedClass(),
                "An attempt was made to move the position before the beginning of the stream.");
    SetPosition(target);
    return m_Position;
}

// Sets the length within the array or grows the array first. A fixed stream can be shortened, or
// lengthened up to its array's size.
void MemoryStream::SetLength(std::int64_t value)
{
    CheckOpen();
    if (!m_Writable)
        RaiseOf(NotSupportedException::ManagedClass(), "Stream does not support writing.");
    if (value < 0 || value > std::numeric_limits<std::int32_t>::max())
        RaiseOf(ArgumentOutOfRangeException::ManagedClass(),
                "Stream length must be non-negative and less than 2^31 - 1 - origin.");
    EnsureCapacity(value);
    // Shrinking leaves the old bytes in the array, so growing again must clear them or they would
    // reappear as content.
    if (value > m_Length)
        std::memset(BytesOf(m_Buffer) + m_Length, 0, static_cast<std::size_t>(value - m_Length));
    m_Length = static_cast<std::int32_t>(value);
    // Shortening pulls the position back to the new end; lengthening leaves it where it was.
    if (m_Position > m_Length)
        m_Position = m_Length;
}

// Copies only the first m_Length bytes, whatever the position. There is no open check, and Dispose
// keeps the array, so this also works on a closed stream.
Array* MemoryStream::ToArray()
{
    Array* copy = NewBytes(m_Length);
    if (m_Length > 0)
        std::memcpy(BytesOf(copy), BytesOf(m_Buffer), static_cast<std::size_t>(m_Length));
    return copy;
}

// Returns the live array, not a copy. It can be longer than the content, so callers need the
// length as well.
Array* MemoryStream::GetBuffer()
{
    return m_Buffer;
}

void MemoryStream::Flush() {}

// Only the flags change; m_Buffer stays, which is what lets ToArray and GetBuffer work afterwards.
void MemoryStream::Dispose()
{
    m_IsOpen = false;
    m_Writable = false;
}

// ---- FileStream ----

void FileStream::Construct(String* path, FileMode mode, FileAccess access, std::int32_t bufferSize)
{
    // Set before any check can raise: 0 is a valid descriptor, so -1 must mark the stream as
    // closed if construction stops early.
    m_Descriptor = -1;
    if (path == nullptr)
        RaiseArgumentNull("path");
    if (bufferSize <= 0)
        RaiseOf(ArgumentOutOfRangeException::ManagedClass(), "Positive number required. (bufferSize)");
    std::string name;
    // An embedded null character would cut the name short at open, which takes a C string, and a
    // different file would be opened.
    if (!StringToUtf8(path, name) || name.empty() || name.find('\0') != std::string::npos)
        Raise(ExceptionNewArgument("Empty path name is not legal.", "path"));
    // The range checks rely on the enum values being consecutive, as registered further down: 1 to
    // 3 for access and 1 to 6 for mode.
    if (access < FileAccess::Read || access > FileAccess::ReadWrite || mode < FileMode::CreateNew ||
        mode > FileMode::Append)
        Raise(ExceptionNewArgument("Enum value was out of legal range.", "mode"));
    const bool writes = access != FileAccess::Read;
    // CreateNew, Create, Truncate and Append make sense only with write access, so a read-only
    // stream may use just the two remaining modes.
    if (!writes && mode != FileMode::Open && mode != FileMode::OpenOrCreate)
        Raise(ExceptionNewArgument("Combining FileMode and FileAccess.Read is invalid.", "access"));
    if (mode == FileMode::Append && access != FileAccess::Write)
        Raise(ExceptionNewArgument("Append access can be requested only in write-only mode.", "access"));
    int flags = access == FileAccess::Read ? O_RDONLY : access == FileAccess::Write ? O_WRONLY : O_RDWR;
    switch (mode)
    {
        case FileMode::CreateNew:
            // O_EXCL makes open fail when the file already exists, in one step with its creation.
            flags |= O_CREAT | O_EXCL;
            break;
        case FileMode::Create:
            flags |= O_CREAT | O_TRUNC;
            break;
        case FileMode::Open:
            break;
        case FileMode::OpenOrCreate:
        case FileMode::Append:
            flags |= O_CREAT;
            break;
        case FileMode::Truncate:
            flags |= O_TRUNC;
            break;
    }
    // O_CLOEXEC keeps the descriptor from passing to programs started by exec. The permissions
    // 0644 apply only when the file is created, and the process's umask still narrows them.
    const int descriptor = ::open(name.c_str(), flags | O_CLOEXEC, 0644);
    if (descriptor < 0)
        RaiseFileError(errno, path);
    struct stat info;
    // Directories, pipes and devices are turned away here. The descriptor is not yet stored in the
    // object, so it must be closed before raising or it would leak.
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode))
    {
        ::close(descriptor);
        RaiseOf(IOException::ManagedClass(), "Not a regular file : \"" + name + "\"");
    }
    if (mode == FileMode::Append)
        ::lseek(descriptor, 0, SEEK_END);
    // The fields are filled only after every check has passed, so an open descriptor always comes
    // with its name and access.
    m_Name = path;
    m_Descriptor = descriptor;
    m_Access = static_cast<std::int32_t>(access);
    m_BufferSize = bufferSize;
    m_Append = mode == FileMode::Append;
}

// Append is legal only with write access in Construct, so it gets that; the other modes get both
// directions.
void FileStream::ConstructWithMode(String* path, FileMode mode)
{
    Construct(path, mode, mode == FileMode::Append ? FileAccess::Write : FileAccess::ReadWrite, 4096);
}

void FileStream::CheckOpen() const
{
    if (m_Descriptor < 0)
        RaiseOf(ObjectDisposedException::ManagedClass(), kClosedStreamMessage);
}

// Access values work as bits: Read is 1, Write is 2 and ReadWrite is 3, so ReadWrite passes this
// test and the one in CanWrite.
bool FileStream::CanRead()
{
    return m_Descriptor >= 0 && (m_Access & static_cast<std::int32_t>(FileAccess::Read)) != 0;
}

bool FileStream::CanSeek()
{
    return m_Descriptor >= 0;
}

bool FileStream::CanWrite()
{
    return m_Descriptor >= 0 && (m_Access & static_cast<std::int32_t>(FileAccess::Write)) != 0;
}

// Asks the system each time, so a change made to the file through another descriptor is seen.
std::int64_t FileStream::Length()
{
    CheckOpen();
    struct stat info;
    if (::fstat(m_Descriptor, &info) != 0)
        RaiseFileError(errno, m_Name);
    return static_cast<std::int64_t>(info.st_size);
}

// The kernel's file offset is the only position kept; a seek by 0 from the current place reads it
// without moving it.
std::int64_t FileStream::GetPosition()
{
    CheckOpen();
    return static_cast<std::int64_t>(::lseek(m_Descriptor, 0, SEEK_CUR));
}

// The open check is left to Seek, so a negative value is reported first even on a closed stream.
void FileStream::SetPosition(std::int64_t value)
{
    if (value < 0)
        RaiseOf(ArgumentOutOfRangeException::ManagedClass(), "Non-negative number required. (value)");
    Seek(value, SeekOrigin::Begin);
}

// May return fewer bytes than asked for; 0 means the end of the file or a count of 0. A call
// interrupted by a signal before any data arrived is repeated.
std::int32_t FileStream::Read(Array* buffer, std::int32_t offset, std::int32_t count)
{
    CheckRange(buffer, offset, count);
    CheckOpen();
    if (!CanRead())
        RaiseOf(NotSupportedException::ManagedClass(), "Stream does not support reading.");
    for (;;)
    {
        const ssize_t read = ::read(m_Descriptor, BytesOf(buffer) + offset, static_cast<std::size_t>(count));
        if (read >= 0)
            return static_cast<std::int32_t>(read);
        if (errno != EINTR)
            RaiseFileError(errno, m_Name);
    }
}

void FileStream::Write(Array* buffer, std::int32_t offset, std::int32_t count)
{
    CheckRange(buffer, offset, count);
    CheckOpen();
    if (!CanWrite())
        RaiseOf(NotSupportedException::ManagedClass(), "Stream does not support writing.");
    const std::uint8_t* from = BytesOf(buffer) + offset;
    std::size_t left = static_cast<std::size_t>(count);
    // write may take only part of the data. If 4 of 10 bytes are accepted, the next pass starts 4
    // bytes further on with 6 left.
    while (left > 0)
    {
        const ssize_t written = ::write(m_Descriptor, from, left);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            RaiseFileError(errno, m_Name);
        }
        from += written;
        left -= static_cast<std::size_t>(written);
    }
}

std::int64_t FileStream::Seek(std::int64_t offset, SeekOrigin origin)
{
    CheckOpen();
    const int whence = origin == SeekOrigin::Begin     ? SEEK_SET
                       : origin == SeekOrigin::Current ? SEEK_CUR
                                                       : SEEK_END;
    // The choice above maps any unknown origin to SEEK_END, so this check has to come before the
    // call to lseek.
    if (origin != SeekOrigin::Begin && origin != SeekOrigin::Current && origin != SeekOrigin::End)
        Raise(ExceptionNewArgument("Invalid seek origin.", "origin"));
    const off_t at = ::lseek(m_Descriptor, static_cast<off_t>(offset), whence);
    if (at < 0)
    {
        if (errno == EINVAL)
            RaiseOf(IOException::ManagedClass(),
                    "An attempt was made to move the position before the beginning of the stream.");
        RaiseFileError(errno, m_Name);
    }
    return static_cast<std::int64_t>(at);
}

// Write hands its bytes straight to the system, so nothing is held in the object; fsync makes the
// system push them to the device. On a read-only stream this does nothing beyond the open check.
void FileStream::Flush()
{
    CheckOpen();
    if (CanWrite() && ::fsync(m_Descriptor) != 0)
        RaiseFileError(errno, m_Name);
}

void FileStream::Dispose()
{
    if (m_Descriptor < 0)
        return;
    const int descriptor = m_Descriptor;
    // Cleared before close, so a repeated Dispose does nothing even when close fails, and cannot
    // close a descriptor number that has since been reused.
    m_Descriptor = -1;
    if (::close(descriptor) != 0 && errno != EINTR)
        RaiseFileError(errno, m_Name);
}

// ---- StreamReader ----

void StreamReader::Construct(Stream* stream)
{
    if (stream == nullptr)
        RaiseArgumentNull("stream");
    if (!StreamCanRead(stream))
        Raise(ExceptionNewArgument("Stream was not readable.", nullptr));
    // Undecoded bytes occupy m_Bytes from m_Start up to m_End. m_Pending holds the second half of
    // a surrogate pair still to be returned, or -1 for none.
    m_Stream = stream;
    m_Bytes = NewBytes(kReaderChunk);
    m_Start = 0;
    m_End = 0;
    m_Pending = -1;
    m_CheckedPreamble = false;
    m_AtEnd = false;
}

// Makes at least `wanted` undecoded bytes available unless the stream ends first; false when fewer
// are there.
bool StreamReader::Fill(std::int32_t wanted)
{
    if (m_End - m_Start >= wanted)
        return true;
    // Moves the unread rest to the front to make room. With 2 bytes left at 1022 and 3 wanted,
    // they move to 0 and up to 1022 more can be read. Callers must use m_Start afresh after a
    // call, as it may have become 0.
    if (m_Start > 0)
    {
        std::memmove(BytesOf(m_Bytes), BytesOf(m_Bytes) + m_Start, static_cast<std::size_t>(m_End - m_Start));
        m_End -= m_Start;
        m_Start = 0;
    }
    // A stream may deliver less than asked for, so reading goes on until enough is there. Once it
    // reports its end, m_AtEnd stops further reads until DiscardBufferedData clears it.
    while (!m_AtEnd && m_End < wanted)
    {
        const std::int32_t read = StreamRead(m_Stream, m_Bytes, m_End, kReaderChunk - m_End);
        if (read <= 0)
            m_AtEnd = true;
        else
            m_End += read;
    }
    return m_End - m_Start >= wanted;
}

// Decodes one UTF-16 unit from the UTF-8 bytes, or returns -1 at the end. With `take` false it
// consumes no text, so the next call gives the same unit again; the preamble may still be skipped
// and bytes buffered.
std::int32_t StreamReader::Next(bool take)
{
    if (m_Stream == nullptr)
        RaiseOf(ObjectDisposedException::ManagedClass(), "Cannot read from a closed TextReader.");
    if (m_Pending >= 0)
    {
        // The low half of a pair goes out before any further bytes are decoded.
        const std::int32_t unit = m_Pending;
        if (take)
            m_Pending = -1;
        return unit;
    }
    if (!m_CheckedPreamble)
    {
        // Set first, so the check is made just once. A stream with fewer than 3 bytes fails Fill
        // and its bytes are decoded as ordinary text.
        m_CheckedPreamble = true;
        const std::uint8_t* bytes = BytesOf(m_Bytes);
        if (Fill(3) && bytes[m_Start] == 0xEF && bytes[m_Start + 1] == 0xBB && bytes[m_Start + 2] == 0xBF)
            m_Start += 3;
    }
    if (!Fill(1))
        return -1;
    const std::uint8_t* bytes = BytesOf(m_Bytes);
    const std::uint8_t lead = bytes[m_Start];
    // The top bits of the lead byte give the sequence length. Length 0 stands for a follower byte
    // with no lead, or for 0xF8 and above; each such byte becomes one U+FFFD.
    std::int32_t length = lead < 0x80           ? 1
                          : (lead >> 5) == 0x6  ? 2
                          : (lead >> 4) == 0xE  ? 3
                          : (lead >> 3) == 0x1E ? 4
                                                : 0;
    std::uint32_t code = 0xFFFD;
    std::int32_t consumed = 1;
    if (length == 1)
        code = lead;
    else if (length > 1)
    {
        // The result is not needed: if the stream ends inside the sequence, `available` below
        // limits the loop.
        Fill(length);
        bytes = BytesOf(m_Bytes);
        const std::int32_t available = m_End - m_Start;
        // The mask strips the length bits: 0x1F for two bytes, 0x0F for three, 0x07 for four. For
        // E2 82 AC the value goes from 0x2 to 0x82 to 0x20AC.
        std::uint32_t value = lead & (0x7Fu >> length);
        std::int32_t i = 1;
        // Stops at the first byte that is not a follower, leaving that byte for the next call. E2
        // 82 41 stops with i at 2, so two bytes become one U+FFFD and 0x41 is read next as 'A'.
        for (; i < length && i < available && (bytes[m_Start + i] & 0xC0) == 0x80; ++i)
            value = (value << 6) | (bytes[m_Start + i] & 0x3Fu);
        // Smallest code point that needs each length, indexed by length. C0 80 decodes to 0, below
        // 0x80, and is refused as overlong.
        static constexpr std::uint32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
        if (i == length && value >= kMinimum[length] && value <= 0x10FFFF &&
            (value < 0xD800 || value > 0xDFFF))
        {
            code = value;
            consumed = length;
        }
        else
            // A cut sequence is one U+FFFD; a whole one that decodes to no scalar value (an overlong
            // form, a surrogate, past U+10FFFF) gives one for its lead and one for each follower.
            consumed = i == length ? 1 : i;
    }
    // A peek leaves m_Start and m_Pending alone, and for a code point above U+FFFF it shows the
    // high half.
    if (!take)
        return code >= 0x10000 ? static_cast<std::int32_t>(0xD800 + ((code - 0x10000) >> 10))
                               : static_cast<std::int32_t>(code);
    m_Start += consumed;
    if (code >= 0x10000)
    {
        // U+1F600 less 0x10000 is 0xF600: the top ten bits, 0x3D, give D83D now, and the low ten,
        // 0x200, give DE00 on the next call.
        m_Pending = static_cast<std::int32_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        return static_cast<std::int32_t>(0xD800 + ((code - 0x10000) >> 10));
    }
    return static_cast<std::int32_t>(code);
}

std::int32_t StreamReader::Peek()
{
    return Next(false);
}

std::int32_t StreamReader::Read()
{
    return Next(true);
}

// At the end of the stream this gives an empty string, where ReadLine gives null.
String* StreamReader::ReadToEnd()
{
    std::u16string text;
    for (std::int32_t unit = Read(); unit >= 0; unit = Read())
        text.push_back(static_cast<char16_t>(unit));
    return StringNewUtf16(text.data(), text.size());
}

// Returns the text without its line ending, which may be \n, \r or \r\n. Null means there was
// nothing left at all; an empty line gives an empty string, and a final line ending starts no
// further line.
String* StreamReader::ReadLine()
{
    std::int32_t unit = Read();
    if (unit < 0)
        return nullptr;
    std::u16string line;
    for (; unit >= 0; unit = Read())
    {
        if (unit == u'\n')
            break;
        if (unit == u'\r')
        {
            // Takes the \n of a \r\n pair, which would otherwise come back as an extra empty line.
            if (Peek() == u'\n')
                Read();
            break;
        }
        line.push_back(static_cast<char16_t>(unit));
    }
    return StringNewUtf16(line.data(), line.size());
}

// Drops what was read ahead, for a caller that has moved the base stream itself. The base stream
// is not repositioned, and clearing m_AtEnd allows reading again after an earlier end.
void StreamReader::DiscardBufferedData()
{
    m_Start = 0;
    m_End = 0;
    m_Pending = -1;
    m_AtEnd = false;
}

void StreamReader::Dispose()
{
    if (m_Stream == nullptr)
        return;
    Stream* stream = m_Stream;
    // Cleared before the base stream is disposed, so a second call returns at once. The reader
    // closes the stream it was given.
    m_Stream = nullptr;
    StreamDispose(stream);
}

// ---- StreamWriter ----

void StreamWriter::Construct(Stream* stream)
{
    if (stream == nullptr)
        RaiseArgumentNull("stream");
    if (!StreamCanWrite(stream))
        Raise(ExceptionNewArgument("Stream was not writable.", nullptr));
    // Encoded bytes collect in m_Buffer up to m_Used. m_HighSurrogate keeps the first half of a
    // pair between calls, or -1 for none.
    m_Stream = stream;
    m_Buffer = NewBytes(kWriterChunk);
    m_Used = 0;
    m_HighSurrogate = -1;
}

void StreamWriter::CheckOpen() const
{
    if (m_Stream == nullptr)
        RaiseOf(ObjectDisposedException::ManagedClass(), kClosedWriterMessage);
}

void StreamWriter::Put(const char* bytes, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
    {
        // The buffer is emptied only when another byte needs room, so 1024 bytes can stay waiting
        // until the next byte, Flush or Dispose.
        if (m_Used == kWriterChunk)
        {
            StreamWrite(m_Stream, m_Buffer, 0, m_Used);
            m_Used = 0;
        }
        BytesOf(m_Buffer)[m_Used++] = static_cast<std::uint8_t>(bytes[i]);
    }
}

// A pair may arrive in two separate calls, so a high surrogate is held back and written only once
// the next unit is known.
void StreamWriter::WriteChar(char16_t value)
{
    CheckOpen();
    char16_t units[2];
    std::size_t count = 0;
    if (m_HighSurrogate >= 0)
    {
        units[count++] = static_cast<char16_t>(m_HighSurrogate);
        m_HighSurrogate = -1;
        if (value >= 0xDC00 && value <= 0xDFFF)
            units[count++] = value;
        else
        {
            // A lone high surrogate is written as U+FFFD, as the encoder's replacement does.
            const char replacement[] = "\xEF\xBF\xBD";
            Put(replacement, 3);
            count = 0;
            // The held half is already cleared, so this second call cannot recurse again; `value`
            // may itself be a high surrogate, which is then held.
            WriteChar(value);
            return;
        }
    }
    else if (value >= 0xD800 && value <= 0xDBFF)
    {
        m_HighSurrogate = value;
        return;
    }
    else
        units[count++] = value;
    std::string utf8;
    EncodeUtf8(units, count, utf8);
    Put(utf8.data(), utf8.size());
}

void StreamWriter::WriteString(String* text)
{
    if (text == nullptr)
        return;
    const char16_t* units = StringChars(text);
    const std::int32_t length = StringLength(text);
    for (std::int32_t i = 0; i < length; ++i)
        WriteChar(units[i]);
}

// Sends the buffered bytes on and then flushes the base stream. A held high surrogate stays held,
// as its other half may still come.
void StreamWriter::Flush()
{
    CheckOpen();
    if (m_Used > 0)
        StreamWrite(m_Stream, m_Buffer, 0, m_Used);
    m_Used = 0;
    StreamFlush(m_Stream);
}

void StreamWriter::Dispose()
{
    if (m_Stream == nullptr)
        return;
    // No further unit can follow, so a held half is now known to be alone and becomes U+FFFD.
    if (m_HighSurrogate >= 0)
    {
        m_HighSurrogate = -1;
        Put("\xEF\xBF\xBD", 3);
    }
    // Must come before m_Stream is cleared, since Flush checks it and writes to it.
    Flush();
    Stream* stream = m_Stream;
    m_Stream = nullptr;
    StreamDispose(stream);
}
} // namespace scripting

using namespace scripting;

SCRIPTING_CLASS(scripting::IOException, "System.IO", "IOException", kCorlibFileName) {}
SCRIPTING_CLASS(scripting::FileNotFoundException, "System.IO", "FileNotFoundException", kCorlibFileName) {}
SCRIPTING_VALUE_TYPE(scripting::FileMode, "System.IO", "FileMode", kCorlibFileName)
{
    builder.Value("CreateNew", 1);
    builder.Value("Create", 2);
    builder.Value("Open", 3);
    builder.Value("OpenOrCreate", 4);
    builder.Value("Truncate", 5);
    builder.Value("Append", 6);
}
// ReadWrite is the combination of the Read and Write bits, which CanRead and CanWrite test one by
// one.
SCRIPTING_VALUE_TYPE(scripting::FileAccess, "System.IO", "FileAccess", kCorlibFileName)
{
    builder.Value("Read", 1);
    builder.Value("Write", 2);
    builder.Value("ReadWrite", 3);
}

namespace scripting
{
// The same member list is included twice under different macros, here and in the registration body
// below, so a change to the list affects both places.
#define SCRIPTING_MEMBERS_DEFINE MemoryStream
#include "ScriptingRuntime/MemoryStream.members.inc"
} // namespace scripting

SCRIPTING_CLASS(scripting::MemoryStream, "System.IO", "MemoryStream", kCorlibFileName)
{
    builder.Flags(kTypePublic | kTypeSerializable);
#define SCRIPTING_MEMBERS_REGISTER
#include "ScriptingRuntime/MemoryStream.members.inc"
}

namespace scripting
{
// The path as given to Construct, not made absolute. It remains available after Dispose.
String* FileStream::GetName()
{
    return m_Name;
}

#define SCRIPTING_MEMBERS_DEFINE FileStream
#include "ScriptingRuntime/FileStream.members.inc"
} // namespace scripting

SCRIPTING_CLASS(scripting::FileStream, "System.IO", "FileStream", kCorlibFileName)
{
    builder.Flags(kTypePublic);
#define SCRIPTING_MEMBERS_REGISTER
#include "ScriptingRuntime/FileStream.members.inc"
}

namespace scripting
{
// Null once the reader has been disposed.
Stream* StreamReader::GetBaseStream()
{
    return m_Stream;
}

#define SCRIPTING_MEMBERS_DEFINE StreamReader
#include "ScriptingRuntime/StreamReader.members.inc"
} // namespace scripting

SCRIPTING_CLASS(scripting::StreamReader, "System.IO", "StreamReader", kCorlibFileName)
{
    builder.Flags(kTypePublic);
#define SCRIPTING_MEMBERS_REGISTER
#include "ScriptingRuntime/StreamReader.members.inc"
}

namespace scripting
{
// Null once the writer has been disposed. Bytes still in the writer's buffer have not reached this
// stream until Flush.
Stream* StreamWriter::GetBaseStream()
{
    return m_Stream;
}

#define SCRIPTING_MEMBERS_DEFINE StreamWriter
#include "ScriptingRuntime/StreamWriter.members.inc"
} // namespace scripting

SCRIPTING_CLASS(scripting::StreamWriter, "System.IO", "StreamWriter", kCorlibFileName)
{
    builder.Flags(kTypePublic);
#define SCRIPTING_MEMBERS_REGISTER
#include "ScriptingRuntime/StreamWriter.members.inc"
}
