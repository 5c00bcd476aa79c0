#pragma once
// Decoding of single ETC1, ETC2 (with punch-through alpha) and EAC blocks into 4 x 4 pixels, after
// the published block layouts. A block word is the block's 8 bytes read big-endian. Pixels come out
// row by row (index y × 4 + x). Pure functions; any thread.

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <emmintrin.h>

// The block's 8 bytes as a big-endian word.
inline uint64_t ReadBlockWord(const uint8_t* bytes)
{
    uint64_t word;
    std::memcpy(&word, bytes, 8);
    return __builtin_bswap64(word);
}

// RGBA8 pixels of an ETC2 RGB block (ETC1 blocks decode as ETC1). With punch-through the
// differential bit is the opaque bit and transparent pixels are (0, 0, 0, 0); without, alpha is 255.
void DecodeEtc2ColorBlock(uint64_t word, bool punchThrough, uint8_t rgba[16][4]);
// The same pixels as little-endian RGBA8 words (r in the low byte), row by row.
void DecodeEtc2ColorBlockPixels(uint64_t word, bool punchThrough, uint32_t pixels[16]);
// The 8-bit values of an EAC block: clamp(base + modifier × multiplier, 0, 255) for every pixel,
// the rule of the ETC2 alpha block (used for the R and RG formats as well).
void DecodeEacBlock(uint64_t word, uint8_t values[16]);
// The eight values an EAC block's 3-bit indices select, and the index of pixel (x, y) (stored
// column by column from bit 45 down). Inline: the decoders call them for every block.
inline constexpr int kEacModifiers[16][8] = {
    {-3, -6, -9, -15, 2, 5, 8, 14}, {-3, -7, -10, -13, 2, 6, 9, 12}, {-2, -5, -8, -13, 1, 4, 7, 12},
    {-2, -4, -6, -13, 1, 3, 5, 12}, {-3, -6, -8, -12, 2, 5, 7, 11},  {-3, -7, -9, -11, 2, 6, 8, 10},
    {-4, -7, -8, -11, 3, 6, 7, 10}, {-3, -5, -8, -11, 2, 4, 7, 10},  {-2, -6, -8, -10, 1, 5, 7, 9},
    {-2, -5, -8, -10, 1, 4, 7, 9},  {-2, -4, -8, -10, 1, 3, 7, 9},   {-2, -5, -7, -10, 1, 4, 6, 9},
    {-3, -4, -7, -10, 2, 3, 6, 9},  {-1, -2, -3, -10, 0, 1, 2, 9},   {-4, -6, -8, -9, 3, 5, 7, 8},
    {-3, -5, -7, -9, 2, 4, 6, 8}};

// The palette as one word, value i in byte i: base + modifier × multiplier in 16-bit lanes,
// clamped to 0..255 by the unsigned pack.
inline uint64_t DecodeEacPaletteWord(uint64_t word)
{
    alignas(16) static constexpr int16_t kModifiers[16][8] = {
#define EAC_ROW(r) {int16_t(kEacModifiers[r][0]), int16_t(kEacModifiers[r][1]), int16_t(kEacModifiers[r][2]), \
                    int16_t(kEacModifiers[r][3]), int16_t(kEacModifiers[r][4]), int16_t(kEacModifiers[r][5]), \
                    int16_t(kEacModifiers[r][6]), int16_t(kEacModifiers[r][7])}
        EAC_ROW(0),  EAC_ROW(1),  EAC_ROW(2),  EAC_ROW(3),  EAC_ROW(4),  EAC_ROW(5),  EAC_ROW(6),  EAC_ROW(7),
        EAC_ROW(8),  EAC_ROW(9),  EAC_ROW(10), EAC_ROW(11), EAC_ROW(12), EAC_ROW(13), EAC_ROW(14), EAC_ROW(15)};
#undef EAC_ROW
    const __m128i modifiers = _mm_load_si128(reinterpret_cast<const __m128i*>(kModifiers[(word >> 48) & 15]));
    const __m128i values = _mm_add_epi16(_mm_set1_epi16(short(word >> 56)),
                                         _mm_mullo_epi16(modifiers, _mm_set1_epi16(short((word >> 52) & 15))));
    return uint64_t(_mm_cvtsi128_si64(_mm_packus_epi16(values, values)));
}

inline void DecodeEacPalette(uint64_t word, uint8_t palette[8])
{
    const uint64_t values = DecodeEacPaletteWord(word);
    std::memcpy(palette, &values, 8);
}

// Value i of a palette word.
inline uint32_t EacPaletteValue(uint64_t palette, int index)
{
    return uint32_t(palette >> (8 * index)) & 0xFFu;
}

inline int EacPixelIndex(uint64_t word, int x, int y)
{
    return int((word >> (45 - 3 * (x * 4 + y))) & 7);
}
