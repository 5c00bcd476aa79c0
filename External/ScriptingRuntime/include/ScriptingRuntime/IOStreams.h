#pragma once

// The class library's concrete streams (image "mscorlib.dll", namespace System.IO):
// - MemoryStream: a byte[] buffer that grows as it is written (doubling, at least 256 bytes) unless
//   it was made over a given buffer, which it never replaces ("Memory stream is not expandable.");
//   ToArray copies the written length, GetBuffer is the buffer itself;
// - FileStream: a file opened by path, FileMode and FileAccess, read and written through the file
//   descriptor (the buffer size is taken and kept, the descriptor is not buffered here);
// - StreamReader over a stream: UTF-8 by default, a UTF-8 byte-order mark at the start is skipped;
//   Read and Peek give -1 at the end, ReadToEnd, ReadLine ("\n", "\r" or "\r\n"), DiscardBufferedData;
//   ill-formed UTF-8 reads as U+FFFD (one for a cut sequence, one per byte of a sequence that names
//   no scalar value);
// - StreamWriter over a stream: UTF-8 without a byte-order mark; text is buffered and reaches the
//   stream at Flush and Dispose.
// Each overrides System.IO.Stream's members (Stream.h) by name, so the Stream* calls reach them.
// Errors raise the class library's exceptions: ArgumentNullException, ArgumentOutOfRangeException
// and ArgumentException for bad arguments, ObjectDisposedException after Dispose,
// NotSupportedException for an operation the stream cannot do, FileNotFoundException and
// IOException for the file system's refusals.
//
// Threads: like any managed object, one attached thread at a time.

#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/Stream.h"
#include "ScriptingRuntime/Threading.h" // ObjectDisposedException

#include <cstdint>

namespace scripting
{
struct IOException : SystemException
{
    SCRIPTING_OBJECT(IOException, SystemException)
};
struct FileNotFoundException : IOException
{
    SCRIPTING_OBJECT(FileNotFoundException, IOException)
};

enum class FileMode : std::int32_t
{
    CreateNew = 1,
    Create = 2,
    Open = 3,
    OpenOrCreate = 4,
    Truncate = 5,
    Append = 6,
};

enum class FileAccess : std::int32_t
{
    Read = 1,
    Write = 2,
    ReadWrite = 3,
};

struct MemoryStream : Stream
{
    SCRIPTING_OBJECT(MemoryStream, Stream)

    Array* m_Buffer; // byte[]; its length is the capacity
    std::int32_t m_Length;
    std::int32_t m_Position;
    bool m_Expandable;
    bool m_Writable;
    bool m_IsOpen;

    void Construct();
    void ConstructWithCapacity(std::int32_t capacity);
    // Over the whole of `buffer`, not expandable; `writable` false makes it read-only.
    void ConstructOver(Array* buffer, bool writable);

    bool CanRead();
    bool CanSeek();
    bool CanWrite();
    std::int64_t Length();
    std::int64_t GetPosition();
    void SetPosition(std::int64_t value);
    std::int32_t GetCapacity();
    std::int32_t Read(Array* buffer, std::int32_t offset, std::int32_t count);
    std::int32_t ReadByte();
    void Write(Array* buffer, std::int32_t offset, std::int32_t count);
    void WriteByte(std::uint8_t value);
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin);
    void SetLength(std::int64_t value);
    Array* ToArray();
    Array* GetBuffer();
    void Flush();
    void Dispose();

    static MemoryStream* New(std::int32_t capacity = 0);
    // A stream over a copy of the bytes, read-only.
    static MemoryStream* NewOver(const std::uint8_t* bytes, std::size_t count);

private:
    void CheckOpen() const;
    void EnsureCapacity(std::int64_t needed);
};

struct FileStream : Stream
{
    SCRIPTING_OBJECT(FileStream, Stream)

    String* m_Name;
    std::int32_t m_Descriptor; // -1 once closed
    std::int32_t m_Access;     // FileAccess
    std::int32_t m_BufferSize;
    bool m_Append;

    void Construct(String* path, FileMode mode, FileAccess access, std::int32_t bufferSize);
    void ConstructWithMode(String* path, FileMode mode);

    bool CanRead();
    bool CanSeek();
    bool CanWrite();
    std::int64_t Length();
    std::int64_t GetPosition();
    void SetPosition(std::int64_t value);
    std::int32_t Read(Array* buffer, std::int32_t offset, std::int32_t count);
    void Write(Array* buffer, std::int32_t offset, std::int32_t count);
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin);
    // Sends what was written to the device (fsync).
    void Flush();
    void Dispose();
    String* GetName() { return m_Name; }

private:
    void CheckOpen() const;
};

struct StreamReader : Object
{
    SCRIPTING_OBJECT(StreamReader, Object)

    Stream* m_Stream;
    Array* m_Bytes; // byte[]: what was read from the stream and not yet decoded
    std::int32_t m_Start;
    std::int32_t m_End;
    std::int32_t m_Pending; // a decoded low surrogate still to hand out, or -1
    bool m_CheckedPreamble;
    bool m_AtEnd;

    void Construct(Stream* stream);
    // The next character without taking it; -1 at the end.
    std::int32_t Peek();
    std::int32_t Read();
    String* ReadToEnd();
    // Null at the end.
    String* ReadLine();
    // Forgets what was read ahead from the stream (after the stream was repositioned).
    void DiscardBufferedData();
    void Dispose();
    Stream* GetBaseStream() { return m_Stream; }

private:
    std::int32_t Next(bool take);
    bool Fill(std::int32_t wanted);
};

struct StreamWriter : Object
{
    SCRIPTING_OBJECT(StreamWriter, Object)

    Stream* m_Stream;
    Array* m_Buffer; // byte[] of UTF-8 not yet written to the stream
    std::int32_t m_Used;
    std::int32_t m_HighSurrogate; // a high surrogate waiting for its pair, or -1

    void Construct(Stream* stream);
    void WriteChar(char16_t value);
    void WriteString(String* text);
    void Flush();
    void Dispose();
    Stream* GetBaseStream() { return m_Stream; }

private:
    void Put(const char* bytes, std::size_t count);
    void CheckOpen() const;
};
} // namespace scripting

SCRIPTING_DECLARE_VALUE_TYPE(scripting::FileMode)
SCRIPTING_DECLARE_VALUE_TYPE(scripting::FileAccess)
