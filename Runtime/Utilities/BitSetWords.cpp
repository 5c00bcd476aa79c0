/*
 * Clears, copies and subtracts bit sets by whole words, including the unused bits of the last
 * word.
 */
#include "Runtime/Utilities/BitSetWords.h"

#include <cstring>

void ClearBitSet(uint32_t* set, size_t bits)
{
    const size_t words = BitSetWordCount(bits);
    if (words != 0)
        std::memset(set, 0, words * sizeof(uint32_t));
}

void CopyBitSet(const uint32_t* source, size_t bits, uint32_t* target)
{
    const size_t words = BitSetWordCount(bits);
    // memmove allows the two sets to overlap.
    if (words != 0)
        std::memmove(target, source, words * sizeof(uint32_t));
}

void SubtractBitSet(const uint32_t* source, size_t bits, uint32_t* target)
{
    const size_t words = BitSetWordCount(bits);
    // Source 0110 turns target 1100 into 1000.
    for (size_t i = 0; i < words; ++i)
        target[i] &= ~source[i];
}
