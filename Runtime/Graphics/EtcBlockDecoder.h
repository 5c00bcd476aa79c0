#pragma once
// Decoding of single ETC1, ETC2 (with punch-through alpha) and EAC blocks into 4 x 4 pixels, after
// the published block layouts. A block word is the block's 8 bytes read big-endian. Pixels come out
// row by row (index y × 4 + x). Pure functions; any thread.

#include <cstdint>

uint64_t ReadBlockWord(const uint8_t* bytes);

// RGBA8 pixels of an ETC2 RGB block (ETC1 blocks decode as ETC1). With punch-through the
// differential bit is the opaque bit and transparent pixels are (0, 0, 0, 0); without, alpha is 255.
void DecodeEtc2ColorBlock(uint64_t word, bool punchThrough, uint8_t rgba[16][4]);
// The 8-bit values of an EAC block: clamp(base + modifier × multiplier, 0, 255) for every pixel,
// the rule of the ETC2 alpha block (used for the R and RG formats as well).
void DecodeEacBlock(uint64_t word, uint8_t values[16]);
