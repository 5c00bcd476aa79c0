#pragma once
// The render-state caches' keys and cache type: a description's bytes (padding zeroed), compared
// byte for byte, in the device's reader/writer-locked double cache.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>

#include "Runtime/GfxDevice/GfxDoubleCache.h"

template <size_t Size>
struct MetalStateKey
{
    uint8_t bytes[Size];

    // Byte comparison, eight bytes at a time and inlined: every probe of a lookup compares, first
    // against the empty key (which differs at once) and then against the key asked for.
    bool operator==(const MetalStateKey& other) const
    {
        size_t offset = 0;
        for (; offset + 8 <= Size; offset += 8)
        {
            uint64_t a, b;
            std::memcpy(&a, bytes + offset, 8);
            std::memcpy(&b, other.bytes + offset, 8);
            if (a != b)
                return false;
        }
        for (; offset < Size; ++offset)
            if (bytes[offset] != other.bytes[offset])
                return false;
        return true;
    }
};

template <size_t Size, class Value>
using MetalStateCache =
    GfxDoubleCache<MetalStateKey<Size>, Value, GfxGenericHash<MetalStateKey<Size>>,
                   std::equal_to<MetalStateKey<Size>>, GfxDoubleCacheConcurrencyPolicy::ReaderWriterLock>;
