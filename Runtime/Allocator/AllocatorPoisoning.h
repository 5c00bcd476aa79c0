#pragma once
// Poisoning of memory the engine's own allocators hold but have not handed out. In builds with the
// address sanitizer, a temporary block that was freed is poisoned until it is handed out again, so a
// late use or a stale free of it is reported at once even though the memory stays with the
// allocator. Elsewhere these are no-ops.
//
// Two threads writing one granule's shadow would race, so an allocator whose memory threads share
// poisons only granules one allocation owns alone (the linear allocator carves whole granules).
//
// The sanitizer tracks memory in 8-byte granules: poisoning covers the granules wholly inside the
// range, unpoisoning every granule the range touches, so neighbouring live blocks stay usable.

#include <cstddef>

#include "Runtime/Allocator/SanitizerFeatures.h"

#if defined(ENGINE_ADDRESS_SANITIZER)
#define ENGINE_ALLOCATOR_POISONING 1
#endif

#if defined(ENGINE_ALLOCATOR_POISONING)
#include <sanitizer/asan_interface.h>
#endif

inline void PoisonAllocatorRange(const void* start, size_t size)
{
#if defined(ENGINE_ALLOCATOR_POISONING)
    __asan_poison_memory_region(start, size);
#else
    (void)start;
    (void)size;
#endif
}

inline void UnpoisonAllocatorRange(const void* start, size_t size)
{
#if defined(ENGINE_ALLOCATOR_POISONING)
    __asan_unpoison_memory_region(start, size);
#else
    (void)start;
    (void)size;
#endif
}

// True when the build poisons, and the byte at address is poisoned (for tests).
inline bool IsAllocatorAddressPoisoned(const void* address)
{
#if defined(ENGINE_ALLOCATOR_POISONING)
    return __asan_address_is_poisoned(address) != 0;
#else
    (void)address;
    return false;
#endif
}

// True when any byte of the range is poisoned. An allocator checks a header it is about to trust
// with this first: a live block's header is never poisoned, and reading a poisoned one would be
// reported as a use of freed memory.
inline bool IsAllocatorRangePoisoned(const void* start, size_t size)
{
#if defined(ENGINE_ALLOCATOR_POISONING)
    return __asan_region_is_poisoned(const_cast<void*>(start), size) != nullptr;
#else
    (void)start;
    (void)size;
    return false;
#endif
}

inline constexpr bool kAllocatorPoisoningEnabled =
#if defined(ENGINE_ALLOCATOR_POISONING)
    true;
#else
    false;
#endif
