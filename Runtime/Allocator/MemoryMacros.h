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
#include "Runtime/Allocator/StackAllocatorTypes.h"

enum AllocateOptions : uint32_t
{
    kAllocateOptionNone = 0,
    kAllocateOptionReturnNullIfOutOfMemory = 1, // bit 0: the caller accepts failure
};

inline constexpr size_t kDefaultMemoryAlignment = 16;
static_assert(kStackFastAlignment == kDefaultMemoryAlignment,
              "the temporary stack's inline path serves the default alignment");

// The full paths behind AllocateWithLabel and FreeWithLabel, for what the inline paths below do not serve.
void* AllocateWithLabelFullPath(size_t size, size_t alignment, MemLabelId label, uint32_t options,
                                const char* file, int line);
void FreeWithLabelFullPath(void* ptr, MemLabelId label);

// The common case of every label but the temporary one on the process-wide manager: a block of 1 to 32768
// bytes at the default alignment from the calling thread's cache of the label's size classes, and its free
// there. Null, or false with nothing changed, when the full path must serve (it also reports bad frees).
void* AllocateWithLabelCached(size_t size, MemLabelId label);
bool FreeWithLabelCached(void* ptr, MemLabelId label);

// The calling thread's temporary stack in the process-wide memory manager, or &s_NoThreadStack (set
// when the manager attaches the thread, put back before it detaches it).
extern constinit thread_local StackAllocatorState* t_ProcessTempStack;

// Temporary memory at the default alignment is a bump in the calling thread's stack, inline in the
// caller; anything the stack cannot serve takes the full path.
inline void* AllocateWithLabel(size_t size, size_t alignment, MemLabelId label, uint32_t options,
                               const char* file, int line)
{
    if (label.identifier == kMemTempAllocId && alignment - 1 < kDefaultMemoryAlignment)
    {
        if (void* block = t_ProcessTempStack->TryAllocateFast(size))
            return block;
    }
    else if (alignment <= kDefaultMemoryAlignment)
    {
        if (void* block = AllocateWithLabelCached(size, label))
            return block;
    }
    return AllocateWithLabelFullPath(size, alignment, label, options, file, line);
}

// The free of the top temporary block is a pop, inline in the caller.
inline void FreeWithLabel(void* ptr, MemLabelId label)
{
    if (label.identifier == kMemTempAllocId)
    {
        if (t_ProcessTempStack->TryFreeTop(ptr))
            return;
    }
    else if (FreeWithLabelCached(ptr, label))
        return;
    FreeWithLabelFullPath(ptr, label);
}

void* AllocateWithLabelNoOptions(size_t size, MemLabelId label, size_t alignment, const char* file, int line);
void* ReallocateWithLabel(void* ptr, size_t size, size_t alignment, MemLabelId label, uint32_t options,
                          const char* file, int line);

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
