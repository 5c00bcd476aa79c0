#pragma once
// stl_allocator<T, label>: a standard-library allocator that takes its memory from the memory
// manager under a fixed label, so std containers used inside the engine are accounted like every
// other allocation.

#include <cstddef>

#include "Runtime/Allocator/MemoryMacros.h"

template <class T, int32_t LabelIdentifier = kMemSTLId, size_t Alignment = kDefaultMemoryAlignment>
class stl_allocator
{
public:
    using value_type = T;
    using size_type = size_t;
    using difference_type = ptrdiff_t;

    template <class U>
    struct rebind
    {
        using other = stl_allocator<U, LabelIdentifier, Alignment>;
    };

    stl_allocator() noexcept = default;
    template <class U>
    stl_allocator(const stl_allocator<U, LabelIdentifier, Alignment>&) noexcept
    {
    }

    static constexpr MemLabelId label() { return MemLabelId{LabelIdentifier}; }
    static constexpr size_t alignment() { return alignof(T) > Alignment ? alignof(T) : Alignment; }

    T* allocate(size_t n)
    {
        void* p =
            AllocateWithLabel(n * sizeof(T), alignment(), label(), kAllocateOptionNone, __FILE__, __LINE__);
        // The memory manager has already reported the failure; standard containers require an
        // allocator that does not return null.
        if (p == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }

    void deallocate(T* p, size_t) noexcept { FreeWithLabel(p, label()); }

    template <class U>
    bool operator==(const stl_allocator<U, LabelIdentifier, Alignment>&) const noexcept
    {
        return true;
    }
    template <class U>
    bool operator!=(const stl_allocator<U, LabelIdentifier, Alignment>&) const noexcept
    {
        return false;
    }
};
