// Global operator new and delete in every form, served by the process-wide memory manager under
// label NewDelete. The throwing forms keep the standard contract (the new-handler is called while
// one is installed, then std::bad_alloc); the nothrow forms return null. Aligned forms pass their
// alignment on (the manager raises it to at least 16).

#include <cstddef>
#include <new>

#include "Runtime/Allocator/MemoryManager.h"

namespace
{
// What the memory manager's common case does not serve (ProcessNewDeleteAllocate calls these last).
template <bool array>
void* NewOrThrow(size_t size, size_t alignment)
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
void* NewOrNull(size_t size, size_t alignment) noexcept
{
    MemoryManager& manager = GetMemoryManager();
    return array ? manager.OperatorNewArrayNoThrow(size, alignment)
                 : manager.OperatorNewNoThrow(size, alignment);
}

void DeleteThroughManager(void* pointer) noexcept
{
    GetMemoryManager().OperatorDelete(pointer);
}

// The throwing forms ask for 4 bytes when given 0.
void* New(size_t size, size_t alignment, bool array)
{
    return ProcessNewDeleteAllocate(size != 0 ? size : 4, alignment,
                                    array ? &NewOrThrow<true> : &NewOrThrow<false>);
}

void* NewNoThrow(size_t size, size_t alignment, bool array) noexcept
{
    return ProcessNewDeleteAllocate(size, alignment, array ? &NewOrNull<true> : &NewOrNull<false>);
}

void Delete(void* pointer) noexcept
{
    ProcessNewDeleteFree(pointer, &DeleteThroughManager);
}

constexpr size_t kPlainAlignment = __STDCPP_DEFAULT_NEW_ALIGNMENT__;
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
    Delete(pointer);
}

void operator delete(void* pointer, size_t) noexcept
{
    Delete(pointer);
}

void operator delete[](void* pointer, size_t) noexcept
{
    Delete(pointer);
}

void operator delete(void* pointer, std::align_val_t) noexcept
{
    Delete(pointer);
}

void operator delete[](void* pointer, std::align_val_t) noexcept
{
    Delete(pointer);
}

void operator delete(void* pointer, size_t, std::align_val_t) noexcept
{
    Delete(pointer);
}

void operator delete[](void* pointer, size_t, std::align_val_t) noexcept
{
    Delete(pointer);
}

void operator delete(void* pointer, const std::nothrow_t&) noexcept
{
    Delete(pointer);
}

void operator delete[](void* pointer, const std::nothrow_t&) noexcept
{
    Delete(pointer);
}

void operator delete(void* pointer, std::align_val_t, const std::nothrow_t&) noexcept
{
    Delete(pointer);
}

void operator delete[](void* pointer, std::align_val_t, const std::nothrow_t&) noexcept
{
    Delete(pointer);
}
