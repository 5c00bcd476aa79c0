#pragma once

// GeoVector: a standard vector whose storage comes from the kit's allocator (GeoBase.h), so the
// solver's arrays are counted wherever the host counts the kit's memory. An allocation the kit's
// allocator refuses ends the program the way a refused standard allocation would.

#include <cstddef>
#include <new>
#include <vector>

#include "GIKit/GeoBase.h"

namespace GIKit
{
template <class T>
struct GeoStlAllocator
{
    using value_type = T;
    GeoStlAllocator() = default;
    template <class U>
    GeoStlAllocator(const GeoStlAllocator<U>&) noexcept
    {
    }
    T* allocate(size_t count)
    {
        void* memory = GeoAllocate(count * sizeof(T), alignof(T) < 16 ? 16 : alignof(T), __FILE__, __LINE__,
                                   "GeoVector");
        if (memory == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(memory);
    }
    void deallocate(T* block, size_t) noexcept { GeoFree(block, __FILE__, __LINE__, "GeoVector"); }
    template <class U>
    bool operator==(const GeoStlAllocator<U>&) const noexcept
    {
        return true;
    }
};

template <class T>
using GeoVector = std::vector<T, GeoStlAllocator<T>>;
} // namespace GIKit
