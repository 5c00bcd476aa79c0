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
#include "ScriptingRuntime/MemberTable.h"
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

#define SCRIPTING_MEMBERS_DECLARE
#include "ScriptingRuntime/MemoryStream.members.inc"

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

#define SCRIPTING_MEMBERS_DECLARE
#include "ScriptingRuntime/FileStream.members.inc"

private:
    void CheckOpen() const;
};

struct StreamReader : Object
{
    SCRIPTING_OBJECT(StreamReader, Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "ScriptingRuntime/StreamReader.members.inc"

private:
    std::int32_t Next(bool take);
    bool Fill(std::int32_t wanted);
};

struct StreamWriter : Object
{
    SCRIPTING_OBJECT(StreamWriter, Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "ScriptingRuntime/StreamWriter.members.inc"

private:
    void Put(const char* bytes, std::size_t count);
    void CheckOpen() const;
};
} // namespace scripting

SCRIPTING_DECLARE_VALUE_TYPE(scripting::FileMode)
SCRIPTING_DECLARE_VALUE_TYPE(scripting::FileAccess)
