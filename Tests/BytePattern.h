#pragma once
// A recognisable byte run for tests that move bytes through buffers and streams: byte i is
// seed + 7 i (mod 256), so shifted, cut or repeated copies do not compare equal.

#include <cstddef>
#include <cstdint>
#include <vector>

inline std::vector<uint8_t> BytePattern(size_t length, uint8_t seed)
{
    std::vector<uint8_t> bytes(length);
    for (size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i * 7);
    return bytes;
}
