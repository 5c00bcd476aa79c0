// Global operator new and delete in every form, served by the process-wide memory manager under
// label NewDelete. The throwing forms keep the standard contract (the new-handler is called while
// one is installed, then std::bad_alloc); the nothrow forms return null. Aligned forms pass their
// alignment on (the manager raises it to at least 16).

#include <cstddef>
#include <new>

#include "Runtime/Allocator/AllocatorPoisoning.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/ProcessHeapPaths.h"

namespace
{
// What the memory manager's common case does not serve: each operator's last call. Out of line, so the
// operators stay the common case and a tail call.
template <bool array>
[[gnu::noinline]] void* NewOrThrow(size_t size, size_t alignment)
{
    for (;;)
    {
        MemoryManager& manager = GetMemoryManager();
        void* block =
            array ? manager.OperatorNewArray(size, alignment) : manager.OperatorNew(size, alignment);
        if (block != nullptr)
            return block;
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr)
            throw std::bad_alloc();
        handler();
    }
}

template <bool array>
[[gnu::noinline]] void* NewOrNull(size_t size, size_t alignment) noexcept
{
    MemoryManager& manager = GetMemoryManager();
    return array ? manager.OperatorNewArrayNoThrow(size, alignment)
                 : manager.OperatorNewNoThrow(size, alignment);
}

[[gnu::noinline]] void DeleteThroughManager(void* pointer) noexcept
{
    GetMemoryManager().OperatorDelete(pointer);
}

// The common case is the process-wide manager's (ProcessHeapPaths.h). A size of 0 goes to the manager,
// whose throwing forms ask for 4 bytes.
inline void* New(size_t size, size_t alignment, bool array)
{
    if (void* block = ProcessHeapDetail::AllocateProcessSmall(size, alignment, kMemNewDeleteId)) [[likely]]
        return block;
    return array ? NewOrThrow<true>(size, alignment) : NewOrThrow<false>(size, alignment);
}

inline void* NewNoThrow(size_t size, size_t alignment, bool array) noexcept
{
    if (void* block = ProcessHeapDetail::AllocateProcessSmall(size, alignment, kMemNewDeleteId)) [[likely]]
        return block;
    return array ? NewOrNull<true>(size, alignment) : NewOrNull<false>(size, alignment);
}

inline void Delete(void* pointer) noexcept
{
    if (ProcessHeapDetail::FreeProcessSmall(pointer, kMemNewDeleteId)) [[likely]]
        return;
    DeleteThroughManager(pointer);
}

constexpr size_t kPlainAlignment = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

// The address sanitizer poisons the element count an array new of a type with a destructor keeps in
// front of the elements (the array cookie, at most the array's alignment in size) and leaves it so
// when the block comes back; the engine's allocators write their free-list link there, so the
// cookie is given back to the block before it is freed. Nothing in other builds.
inline void DeleteArray(void* pointer, size_t alignment) noexcept
{
    if (kAllocatorPoisoningEnabled && pointer != nullptr)
        UnpoisonAllocatorRange(pointer, alignment);
    Delete(pointer);
}
} // namespace

void* operator new(size_t size)
{
    return New(size, kPlainAlignment, false);
}

void* operator new[](size_t size)
{
    return New(size, kPlainAlignment, true);
}

void* operator new(size_t size, std::align_val_t alignment)
{
    return New(size, static_cast<size_t>(alignment), false);
}

void* operator new[](size_t size, std::align_val_t alignment)
{
    return New(size, static_cast<size_t>(alignment), true);
}

void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return NewNoThrow(size, kPlainAlignment, false);
}

void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return NewNoThrow(size, kPlainAlignment, true);
}

void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return NewNoThrow(size, static_cast<size_t>(alignment), false);
}

void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return NewNoThrow(size, static_cast<size_t>(alignment), true);
}

void operator delete(void* pointer) noexcept
{
    Delete(pointer);
}

void operator delete[](void* pointer) noexcept
{
    DeleteArray(pointer, kPlainAlignment);
}

void operator delete(void* pointer, size_t) noexcept
{
    Delete(pointer);
}

void operator delete[](void* pointer, size_t) noexcept
{
    DeleteArray(pointer, kPlainAlignment);
}

void operator delete(void* pointer, std::align_val_t) noexcept
{
    Delete(pointer);
}

void operator delete[](void* pointer, std::align_val_t alignment) noexcept
{
    DeleteArray(pointer, static_cast<size_t>(alignment));
}

void operator delete(void* pointer, size_t, std::align_val_t) noexcept
{
    Delete(pointer);
}

void operator delete[](void* pointer, size_t, std::align_val_t alignment) noexcept
{
    DeleteArray(pointer, static_cast<size_t>(alignment));
}

void operator delete(void* pointer, const std::nothrow_t&) noexcept
{
    Delete(pointer);
}

void operator delete[](void* pointer, const std::nothrow_t&) noexcept
{
    DeleteArray(pointer, kPlainAlignment);
}

void operator delete(void* pointer, std::align_val_t, const std::nothrow_t&) noexcept
{
    Delete(pointer);
}

void operator delete[](void* pointer, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    DeleteArray(pointer, static_cast<size_t>(alignment));
}
