#pragma once
// Hash128: a 128-bit hash value (class layouts, script keys, cache entries), 16
// bytes seen as four 32-bit words or as bytes in memory order. The zero value
// is the empty hash. Its text form is the 16 bytes in memory order, two
// lowercase hexadecimal digits each.
//
// Threads: values are plain data; every function here may be called from any
// thread.

#include <cstddef>
#include <cstdint>

#include "Runtime/Utilities/CoreString.h"

inline constexpr size_t kHash128ByteCount = 16;
inline constexpr size_t kHash128StringLength = 32; // characters, no terminator

struct Hash128
{
    uint32_t u32[4] = {0, 0, 0, 0};

    bool IsValid() const { return (u32[0] | u32[1] | u32[2] | u32[3]) != 0; }
    friend bool operator==(const Hash128& a, const Hash128& b) = default;
    friend auto operator<=>(const Hash128& a, const Hash128& b) = default;
};
static_assert(sizeof(Hash128) == kHash128ByteCount, "a Hash128 is 16 bytes");

core::string Hash128ToString(const Hash128& hash);

// Hash-table hash: XOR of the four words.
inline uint32_t FoldHash128To32(const Hash128& hash)
{
    return hash.u32[0] ^ hash.u32[1] ^ hash.u32[2] ^ hash.u32[3];
}

struct Hash128Hash
{
    uint32_t operator()(const Hash128& hash) const { return FoldHash128To32(hash); }
};
