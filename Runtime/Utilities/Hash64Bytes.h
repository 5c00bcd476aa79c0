#pragma once
// A 64-bit hash of a byte range for caches keyed by contents (lighting, particle collision): the same bytes always give the same value,
// in every process. Pure; any thread.

#include <cstddef>
#include <cstdint>

#include <xxhash.h>

inline uint64_t Hash64Bytes(const void* bytes, size_t length)
{
    return XXH64(bytes, length, 0);
}
