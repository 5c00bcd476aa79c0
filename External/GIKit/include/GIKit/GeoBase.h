#pragma once

// The GI kit's base services: the 16-byte id of a system, probe set, light or environment, the
// allocation entry every kit record, payload and buffer goes through, and the kit's log entry.
// A kit of its own with no dependency on the engine: the engine installs its allocator and log
// handler when its GI module starts; until then the kit allocates with the C library and logs to
// the standard error stream.
//
// Threads: GeoAllocate, GeoFree and GeoLogMessage may be called from any thread; installing an
// allocator or a handler is done while nothing else calls the kit.

#include <cstddef>
#include <cstdint>
#include <new>

namespace GIKit
{
// A kit id: 16 bytes in memory order. All bytes FF is the kit's "no id".
struct GeoGuid
{
    uint32_t A = 0;
    uint32_t B = 0;
    uint32_t C = 0;
    uint32_t D = 0;

    static constexpr GeoGuid Invalid() { return GeoGuid{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}; }
    bool IsAllOnes() const { return (A & B & C & D) == 0xFFFFFFFFu; }
    friend bool operator==(const GeoGuid&, const GeoGuid&) = default;
};
static_assert(sizeof(GeoGuid) == 16, "a kit id is 16 bytes");

// Memory order: the 16 bytes compared as an unsigned byte string.
bool GeoGuidLess(const GeoGuid& a, const GeoGuid& b);

// The allocator the kit uses. allocate answers null when it cannot serve; file, line and text
// describe the caller (text is never null).
struct GeoAllocator
{
    void* (*allocate)(void* user, size_t size, size_t alignment, const char* file, int line,
                      const char* text);
    void (*free)(void* user, void* block, const char* file, int line, const char* text);
    void* user;
};

// Null puts the C library's allocator back.
void SetGeoAllocator(const GeoAllocator* allocator);
GeoAllocator GetGeoAllocator();

// Size 0 answers null without calling the allocator. Alignment is a power of two (16 when 0).
void* GeoAllocate(size_t size, size_t alignment, const char* file, int line, const char* text);
// Null is ignored.
void GeoFree(void* block, const char* file, int line, const char* text);

#define GEO_ALLOCATE(size, alignment, text)                                                                  \
    ::GIKit::GeoAllocate((size), (alignment), __FILE__, __LINE__, (text))
#define GEO_FREE(block, text) ::GIKit::GeoFree((block), __FILE__, __LINE__, (text))

// Kit objects built in kit memory: null when the allocation fails.
template <class T>
T* GeoNew(const char* file, int line, const char* text)
{
    void* memory = GeoAllocate(sizeof(T), alignof(T) < 16 ? 16 : alignof(T), file, line, text);
    return memory != nullptr ? new (memory) T() : nullptr;
}

template <class T>
void GeoDelete(T* object, const char* file, int line, const char* text)
{
    if (object == nullptr)
        return;
    object->~T();
    GeoFree(object, file, line, text);
}

#define GEO_NEW(T, text) ::GIKit::GeoNew<T>(__FILE__, __LINE__, (text))
#define GEO_DELETE(object, text) ::GIKit::GeoDelete((object), __FILE__, __LINE__, (text))

// Message types of the kit's log entry; the engine treats 16 as an error.
enum GeoLogMessageType : uint32_t
{
    kGeoLogMessageInfo = 1,
    kGeoLogMessageWarning = 4,
    kGeoLogMessageError = 16,
};

using GeoLogHandler = void (*)(void* user, uint32_t type, const char* message);

// Null puts the standard-error handler back.
void SetGeoLogHandler(GeoLogHandler handler, void* user);

// Formats (printf rules, cut at 4 KiB) and hands the text to the installed handler.
void GeoLogMessage(uint32_t type, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Objects the kit ends through Release (textures, updaters) derive from this.
class IGeoReleasable
{
public:
    virtual void Release() = 0;

protected:
    virtual ~IGeoReleasable() = default;
};
} // namespace GIKit
