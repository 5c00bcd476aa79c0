#pragma once
// CRC-32: the standard reflected CRC-32 of polynomial 0x04C11DB7 (the one of
// zlib and PNG). Start from kCrc32InitialValue, feed bytes with UpdateCrc32 in
// as many pieces as wanted, then FinishCrc32.
//
// The table is computed at compile time, so it is usable from any thread at any
// time, also from static initialisers and after runtime statics are released.

#include <cstddef>
#include <cstdint>

inline constexpr uint32_t kCrc32Polynomial = 0x04C11DB7u;
inline constexpr uint32_t kCrc32InitialValue = 0xFFFFFFFFu;
inline constexpr size_t kCrc32TableSize = 256;

// The 256-entry reflected table.
const uint32_t* Crc32Table();

// Length bytes of data (null only with length 0) folded into crc.
uint32_t UpdateCrc32(uint32_t crc, const void* data, size_t length);
inline constexpr uint32_t FinishCrc32(uint32_t crc)
{
    return ~crc;
}
// The whole computation for one buffer.
inline uint32_t ComputeCrc32(const void* data, size_t length)
{
    return FinishCrc32(UpdateCrc32(kCrc32InitialValue, data, length));
}
