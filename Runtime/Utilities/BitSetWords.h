#pragma once
// Word-level helpers for plain bit sets: an array of 32-bit words holding bit i
// in word i / 32 at position i % 32. The caller owns the words; a set of n bits
// needs BitSetWordCount(n) of them and the helpers touch exactly that many. Any
// thread, on sets no other thread writes meanwhile.

#include <cstddef>
#include <cstdint>

inline constexpr size_t kBitSetWordBits = 32;

// (bits + 31) / 32, without overflow near the top of size_t.
inline constexpr size_t BitSetWordCount(size_t bits)
{
    return bits / kBitSetWordBits + (bits % kBitSetWordBits != 0 ? 1 : 0);
}

inline bool BitSetTest(const uint32_t* set, size_t bit)
{
    return (set[bit / kBitSetWordBits] >> (bit % kBitSetWordBits)) & 1u;
}
inline void BitSetSet(uint32_t* set, size_t bit)
{
    set[bit / kBitSetWordBits] |= 1u << (bit % kBitSetWordBits);
}
inline void BitSetClear(uint32_t* set, size_t bit)
{
    set[bit / kBitSetWordBits] &= ~(1u << (bit % kBitSetWordBits));
}

// Zeroes the set's words.
void ClearBitSet(uint32_t* set, size_t bits);
// target = source, whole words.
void CopyBitSet(const uint32_t* source, size_t bits, uint32_t* target);
// target &= ~source, word by word.
void SubtractBitSet(const uint32_t* source, size_t bits, uint32_t* target);
