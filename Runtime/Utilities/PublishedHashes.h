#pragma once
// The engine's two general-purpose hashes beside the table hashes of HashFunctions.h: CityHash64
// (version 1.1) and SpookyHash V2's 128-bit hash, each bit-for-bit the published algorithm, so
// values stored by other builds or tools stay comparable. Both read the bytes little-endian and take
// any alignment (unaligned input hashes exactly as the same bytes aligned). Pure; any thread.

#include <cstddef>
#include <cstdint>

// 64-bit hash of `length` bytes; the empty input gives kCityHashEmpty. Null counts as empty only
// with length 0.
uint64_t CityHash64(const void* data, size_t length);
inline constexpr uint64_t kCityHashEmpty = 0x9ae16a3b2f90404fULL;

// 128-bit hash of `length` bytes seeded by *seed1 and *seed2; on return the two words hold the
// hash. Inputs shorter than kSpookyHashBufferSize take the short path.
void SpookyHashV2Hash128(const void* data, size_t length, uint64_t* seed1, uint64_t* seed2);
inline constexpr size_t kSpookyHashBufferSize = 192;
