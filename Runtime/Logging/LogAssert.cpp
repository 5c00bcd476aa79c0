#include "Runtime/Logging/LogAssert.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogSystem.h"

namespace
{
// Formats a message that did not fit the stack buffer into a heap buffer of the full length; null
// when the buffer cannot be had.
char* FormatToHeap(size_t length, const char* format, va_list args)
{
    char* heap =
        static_cast<char*>(AllocateWithLabel(length + 1, kDefaultMemoryAlignment, kMemLog,
                                             kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (heap != nullptr)
        vsnprintf(heap, length + 1, format, args);
    return heap;
}

void MarkTruncated(char* buffer, size_t size)
{
    memcpy(buffer + size - sizeof(kLogTruncatedMarker), kLogTruncatedMarker, sizeof(kLogTruncatedMarker));
}
} // namespace

void LogStringWithMode(uint32_t mode, int line, int instanceId, const char* format, ...)
{
    char buffer[kLogStringBufferSize];
    const char* message = buffer;
    char* heap = nullptr;

    va_list args;
    va_start(args, format);
    va_list retry;
    va_copy(retry, args);
    const int length = vsnprintf(buffer, sizeof(buffer), format, args);
    if (length < 0)
        message = format; // not formattable; the format itself says most about the report
    else if (static_cast<size_t>(length) >= sizeof(buffer))
    {
        heap = FormatToHeap(static_cast<size_t>(length), format, retry);
        if (heap != nullptr)
            message = heap;
        else
            MarkTruncated(buffer, sizeof(buffer));
    }
    va_end(retry);
    va_end(args);

    LogEntry entry;
    entry.message = message;
    entry.file = "";
    entry.line = line;
    entry.mode = mode;
    entry.instanceId = instanceId;
    DispatchLogEntry(entry);
    if (heap != nullptr)
        FREE_WITH_LABEL(kMemLog, heap);
}
