#pragma once

// "System.IO.Stream": the abstract byte stream managed code reads and the engine reads through
// managed helpers. The members are abstract; a concrete stream class registers its overrides under
// the same names (get_CanRead, get_CanSeek, get_CanWrite, get_Length, get_Position, set_Position,
// Read, Write, Seek, Flush, Dispose) and the Stream* functions below call the override of the
// object's class. The class library's own streams are in IOStreams.h.
//
// Threads: like any managed object, one attached thread at a time.

#include "ScriptingRuntime/ObjectTypes.h"
#include "ScriptingRuntime/Registration.h"

#include <cstdint>

namespace scripting
{
// System.IO.SeekOrigin.
enum class SeekOrigin : std::int32_t
{
    Begin = 0,
    Current = 1,
    End = 2,
};

struct Stream : Object
{
    SCRIPTING_OBJECT(Stream, Object)
};

// Virtual calls of the stream's members. A null stream raises NullReferenceException, a class without
// an override MissingMethodException; what the override raises is raised in the caller.
bool StreamCanRead(Stream* stream);
bool StreamCanSeek(Stream* stream);
std::int64_t StreamGetLength(Stream* stream);
// Reads up to `count` bytes into `buffer` (a byte[]) from `offset`; the number read (0 at the end).
std::int32_t StreamRead(Stream* stream, Array* buffer, std::int32_t offset, std::int32_t count);
// The new position.
std::int64_t StreamSeek(Stream* stream, std::int64_t offset, SeekOrigin origin);
bool StreamCanWrite(Stream* stream);
std::int64_t StreamGetPosition(Stream* stream);
void StreamSetPosition(Stream* stream, std::int64_t position);
void StreamWrite(Stream* stream, Array* buffer, std::int32_t offset, std::int32_t count);
void StreamFlush(Stream* stream);
void StreamDispose(Stream* stream);
} // namespace scripting

SCRIPTING_DECLARE_VALUE_TYPE(scripting::SeekOrigin)
