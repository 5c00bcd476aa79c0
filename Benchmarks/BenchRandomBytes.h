#pragma once

// Reproducible pseudo-random inputs for the benchmarks: one xorshift32 step, and a byte buffer
// filled from it (each byte taken from the state shifted right by `shift`).

#include <cstdint>
#include <vector>

inline uint32_t NextXorShift32(uint32_t& x)
{
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

inline void FillXorShiftBytes(std::vector<uint8_t>& bytes, uint32_t seed, int shift)
{
    uint32_t x = seed;
    for (uint8_t& b : bytes)
        b = uint8_t(NextXorShift32(x) >> shift);
}
