/*
 * Provides the replaceable allocator and log handler that GIKit code goes through, plus the stream
 * helpers and a growable in-memory stream. The allocator and the log handler are process-wide
 * globals without locking, so they should be installed before other threads use them. The memory
 * stream keeps one position for reading and writing and a sticky failure flag that makes later
 * reads and writes return 0.
 */
#include "GIKit/GeoBase.h"

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "GIKit/GeoStream.h"

namespace GIKit
{
namespace
{
void* DefaultAllocate(void*, size_t size, size_t alignment, const char*, int, const char*)
{
    // std::aligned_alloc expects a size that is a multiple of the alignment, so 20 bytes at
    // alignment 16 become 32.
    const size_t rounded = (size + alignment - 1) / alignment * alignment;
    return std::aligned_alloc(alignment, rounded);
}

void DefaultFree(void*, void* block, const char*, int, const char*)
{
    std::free(block);
}

void DefaultLog(void*, uint32_t type, const char* message)
{
    std::fprintf(stderr, "GIKit[%u]: %s\n", type, message);
}

GeoAllocator g_Allocator = {DefaultAllocate, DefaultFree, nullptr};
GeoLogHandler g_LogHandler = DefaultLog;
void* g_LogUser = nullptr;
} // namespace

// Orders by raw bytes, which serves sorting and searching but need not match the numeric order of
// the fields.
bool GeoGuidLess(const GeoGuid& a, const GeoGuid& b)
{
    return std::memcmp(&a, &b, sizeof(GeoGuid)) < 0;
}

// The struct is copied, so the caller's need not outlive the call; null restores the defaults.
// GeoFree uses whichever allocator is installed at that moment, so a block must be freed under the
// one that made it.
void SetGeoAllocator(const GeoAllocator* allocator)
{
    g_Allocator = allocator != nullptr ? *allocator : GeoAllocator{DefaultAllocate, DefaultFree, nullptr};
}

GeoAllocator GetGeoAllocator()
{
    return g_Allocator;
}

void* GeoAllocate(size_t size, size_t alignment, const char* file, int line, const char* text)
{
    // Zero bytes give null without reaching the allocator, so null does not by itself mean out of
    // memory.
    if (size == 0)
        return nullptr;
    if (alignment == 0)
        alignment = 16;
    return g_Allocator.allocate(g_Allocator.user, size, alignment, file, line, text != nullptr ? text : "");
}

void GeoFree(void* block, const char* file, int line, const char* text)
{
    if (block != nullptr)
        g_Allocator.free(g_Allocator.user, block, file, line, text != nullptr ? text : "");
}

void SetGeoLogHandler(GeoLogHandler handler, void* user)
{
    g_LogHandler = handler != nullptr ? handler : DefaultLog;
    // The user pointer belongs to the custom handler and is cleared together with it.
    g_LogUser = handler != nullptr ? user : nullptr;
}

void GeoLogMessage(uint32_t type, const char* format, ...)
{
    char text[4096];
    va_list args;
    va_start(args, format);
    // Longer messages are cut to 4095 characters plus the terminator.
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    g_LogHandler(g_LogUser, type, text);
}

// Appends to out and returns only the number of bytes added.
size_t IGeoInputStream::ReadToEnd(std::vector<uint8_t>& out)
{
    const size_t start = out.size();
    uint8_t chunk[1024];
    while (!IsEof())
    {
        const size_t got = Read(chunk, 1, sizeof(chunk));
        // A read without progress ends the loop, since a failing stream may not report its end.
        if (got == 0)
            break;
        out.insert(out.end(), chunk, chunk + got);
    }
    return out.size() - start;
}

uint64_t GeoStreamBytesLeft(IGeoInputStream& stream)
{
    const uint64_t length = stream.GetLength();
    if (length == kGeoStreamLengthUnknown)
        return length;
    const uint64_t position = stream.GetPosition();
    return position < length ? length - position : 0;
}

size_t GeoMemoryStream::Read(void* destination, size_t elementSize, size_t elementCount)
{
    if (elementSize == 0 || elementCount == 0 || !m_Ok)
        return 0;
    // Dividing avoids the overflow that multiplying the two sizes could cause.
    if (elementCount > SIZE_MAX / elementSize)
    {
        m_Ok = false;
        return 0;
    }
    const size_t n = elementSize * elementCount;
    const uint64_t left = m_Position < m_Bytes.size() ? m_Bytes.size() - m_Position : 0;
    if (n > left)
    {
        // A short read delivers the whole elements that remain; none at all fails the stream.
        const size_t whole = size_t(left / elementSize);
        // With 10 bytes left and elements of 4, two are delivered and 2 bytes stay unread; with 3
        // bytes left the stream fails.
        if (whole == 0)
        {
            m_Ok = false;
            return 0;
        }
        std::memcpy(destination, m_Bytes.data() + m_Position, whole * elementSize);
        m_Position += whole * elementSize;
        return whole;
    }
    std::memcpy(destination, m_Bytes.data() + m_Position, n);
    m_Position += n;
    return elementCount;
}

bool GeoMemoryStream::SetPosition(uint64_t position)
{
    m_Position = position;
    return true;
}

size_t GeoMemoryStream::Write(const void* source, size_t elementSize, size_t elementCount)
{
    if (elementSize == 0 || elementCount == 0 || !m_Ok || elementCount > SIZE_MAX / elementSize)
        return 0;
    const size_t n = elementSize * elementCount;
    // SetPosition takes any value: an end that wraps or that no vector can hold is refused.
    if (n > UINT64_MAX - m_Position || m_Position + n > m_Bytes.max_size())
    {
        m_Ok = false;
        return 0;
    }
    // Grows only when the write passes the end; a gap left by SetPosition is filled with zeros.
    if (m_Position + n > m_Bytes.size())
        m_Bytes.resize(m_Position + n);
    std::memcpy(m_Bytes.data() + m_Position, source, n);
    m_Position += n;
    return elementCount;
}
} // namespace GIKit
