#pragma once
// The allocation entry points every engine unit uses. Each call names a memory label; the memory
// manager turns the label into an allocator. Nothing here throws: a request that cannot be served
// is reported through the log and returns null (unless the caller passes
// kAllocateOptionReturnNullIfOutOfMemory, in which case it returns null silently). Callable from any thread,
// also before main.

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "Runtime/Allocator/MemoryLabels.h"

enum AllocateOptions : uint32_t
{
    kAllocateOptionNone = 0,
    kAllocateOptionReturnNullIfOutOfMemory = 1, // bit 0: the caller accepts failure
};

inline constexpr size_t kDefaultMemoryAlignment = 16;

void* AllocateWithLabel(size_t size, size_t alignment, MemLabelId label, uint32_t options, const char* file,
                        int line);
void* AllocateWithLabelNoOptions(size_t size, MemLabelId label, size_t alignment, const char* file, int line);
void* ReallocateWithLabel(void* ptr, size_t size, size_t alignment, MemLabelId label, uint32_t options,
                          const char* file, int line);
void FreeWithLabel(void* ptr, MemLabelId label);

#define MALLOC_WITH_LABEL(label, size)                                                                       \
    AllocateWithLabel((size), kDefaultMemoryAlignment, (label), kAllocateOptionNone, __FILE__, __LINE__)
#define MALLOC_ALIGNED(label, size, align)                                                                   \
    AllocateWithLabel((size), (align), (label), kAllocateOptionNone, __FILE__, __LINE__)
#define REALLOC_ALIGNED(label, ptr, size, align)                                                             \
    ReallocateWithLabel((ptr), (size), (align), (label), kAllocateOptionNone, __FILE__, __LINE__)
#define FREE_WITH_LABEL(label, ptr) FreeWithLabel((ptr), (label))

// NEW_WITH_LABEL(T, label)(args...) constructs a T in memory taken under the label;
// DeleteWithLabel destroys it and frees under the same label.
#define NEW_WITH_LABEL(T, label)                                                                             \
    new (AllocateWithLabel(sizeof(T), alignof(T) < 16 ? 16 : alignof(T), (label), kAllocateOptionNone,       \
                           __FILE__, __LINE__)) T

template <class T>
inline void DeleteWithLabel(T* object, MemLabelId label)
{
    if (object == nullptr)
        return;
    object->~T();
    FreeWithLabel(const_cast<void*>(static_cast<const void*>(object)), label);
}

// Thread attachment: every engine thread gives itself a temporary stack of tempSize bytes when it
// starts and releases it when its function returns. The first attach on the main thread also runs
// the manager's start-up set-up; the detach on the main thread shuts the manager down.
void MemoryManagerAttachThread(size_t tempSize);
void MemoryManagerDetachThread();
// Once per frame (cleanup false) and at shutdown (cleanup true).
void MemoryManagerFrameMaintenance(bool cleanup);
