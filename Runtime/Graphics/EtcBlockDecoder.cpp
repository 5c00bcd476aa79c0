/*
 * Unpacks one 64-bit texture block at a time into 4 x 4 pixels, using integer arithmetic and
 * constant tables only. A colour word is first sorted by its differential bit and by whether a
 * 5-bit base plus its delta leaves 0..31; the overflow of red, green or blue selects one of three
 * further layouts. Except for the planar layout, each path builds small palettes and ends in one
 * shared per-pixel lookup. Alpha-style blocks take a separate path with 3-bit indices. Nothing is
 * kept between calls, and the caller supplies the word already in big-endian order.
 */
#include "Runtime/Graphics/EtcBlockDecoder.h"

#include <algorithm>

namespace
{
// Row chosen by a 3-bit field of the block, column by the low bit of the pixel index: small step,
// then large step.
constexpr int kIntensity[8][2] = {{2, 8}, {5, 17}, {9, 29}, {13, 42}, {18, 60}, {24, 80}, {33, 106}, {47, 183}};
constexpr int kDistance[8] = {3, 6, 11, 16, 23, 32, 41, 64};
// Row chosen by a 4-bit field, column by a 3-bit pixel index. Columns 0..3 are negative, 4..7 zero
// or positive.
constexpr int kAlphaModifiers[16][8] = {
    {-3, -6, -9, -15, 2, 5, 8, 14}, {-3, -7, -10, -13, 2, 6, 9, 12}, {-2, -5, -8, -13, 1, 4, 7, 12},
    {-2, -4, -6, -13, 1, 3, 5, 12}, {-3, -6, -8, -12, 2, 5, 7, 11},  {-3, -7, -9, -11, 2, 6, 8, 10},
    {-4, -7, -8, -11, 3, 6, 7, 10}, {-3, -5, -8, -11, 2, 4, 7, 10},  {-2, -6, -8, -10, 1, 5, 7, 9},
    {-2, -5, -8, -10, 1, 4, 7, 9},  {-2, -4, -8, -10, 1, 3, 7, 9},   {-2, -5, -7, -10, 1, 4, 6, 9},
    {-3, -4, -7, -10, 2, 3, 6, 9},  {-1, -2, -3, -10, 0, 1, 2, 9},   {-4, -6, -8, -9, 3, 5, 7, 8},
    {-3, -5, -7, -9, 2, 4, 6, 8}};

// Takes count bits whose topmost is bit high, counted from 0 at the least significant end:
// Bits(word, 39, 3) is bits 39, 38 and 37. high must be at least count - 1, or the shift goes
// negative.
inline uint32_t Bits(uint64_t word, int high, int count)
{
    return uint32_t((word >> (high - count + 1)) & ((uint64_t(1) << count) - 1));
}

inline uint8_t Clamp255(int v)
{
    // Clamping has to come before the narrowing: 260 would otherwise wrap to 4.
    return uint8_t(std::clamp(v, 0, 255));
}

// Multiplying by 17 repeats the four bits in both halves of the byte, so 15 gives 255 and 8 gives
// 136.
inline int Extend4(uint32_t c)
{
    return int(c * 17);
}
// The top three bits refill the low end, so the full range is reached: 31 gives 248 | 7 = 255, 16
// gives 132.
inline int Extend5(uint32_t c)
{
    return int((c << 3) | (c >> 2));
}

// The 2-bit index of pixel (x, y): the most significant bits in the upper half of the low word.
inline int PixelIndex(uint64_t word, int x, int y)
{
    // Indices are stored column by column, unlike the row-by-row output: pixel (1, 2) uses bits 6
    // and 22.
    const int p = x * 4 + y;
    return int(((word >> (16 + p)) & 1) << 1 | ((word >> p) & 1));
}

void SetPixel(uint8_t out[4], int r, int g, int b, uint8_t a = 255)
{
    out[0] = Clamp255(r);
    out[1] = Clamp255(g);
    out[2] = Clamp255(b);
    out[3] = a;
}

// Writes every pixel from a palette of four colours per sub-block, chosen by the pixel's index;
// the per-pixel work is a lookup, so random blocks cost no mispredicted branches.
void WriteFromPalettes(uint64_t word, const uint8_t palettes[2][4][4], bool flip, uint8_t rgba[16][4])
{
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            // With flip the halves are top and bottom, without it left and right.
            const int second = flip ? y >> 1 : x >> 1;
            const uint8_t* colour = palettes[second][PixelIndex(word, x, y)];
            uint8_t* out = rgba[y * 4 + x];
            out[0] = colour[0], out[1] = colour[1], out[2] = colour[2], out[3] = colour[3];
        }
}

// The four colours of a sub-block: base + modifier for indices 0..3 (+small, +large, −small,
// −large). With punch-through in a non-opaque block index 2 is transparent black and index 0 the
// base itself.
void SubBlockPalette(const int base[3], const int table[2], bool transparentIndices, uint8_t palette[4][4])
{
    for (int index = 0; index < 4; ++index)
    {
        if (transparentIndices && index == 2)
        {
            palette[index][0] = palette[index][1] = palette[index][2] = palette[index][3] = 0;
            continue;
        }
        int modifier = (index & 1) ? table[1] : table[0];
        if (index & 2)
            modifier = -modifier;
        if (transparentIndices && index == 0)
            modifier = 0;
        SetPixel(palette[index], base[0] + modifier, base[1] + modifier, base[2] + modifier);
    }
}

void DecodeSubBlocks(uint64_t word, bool punchThrough, bool opaque, const int base1[3], const int base2[3],
                     uint8_t rgba[16][4])
{
    // Bit 32 is the flip bit; bit 33 beside it is the differential bit, which the caller has
    // already evaluated.
    const bool flip = (word >> 32) & 1;
    const bool transparentIndices = punchThrough && !opaque;
    uint8_t palettes[2][4][4];
    SubBlockPalette(base1, kIntensity[Bits(word, 39, 3)], transparentIndices, palettes[0]);
    SubBlockPalette(base2, kIntensity[Bits(word, 36, 3)], transparentIndices, palettes[1]);
    WriteFromPalettes(word, palettes, flip, rgba);
}

// T and H modes: four paint colours selected by the pixel index.
void DecodePaint(uint64_t word, const int paint[4][3], bool punchThrough, bool opaque, uint8_t rgba[16][4])
{
    uint8_t palettes[2][4][4];
    for (int index = 0; index < 4; ++index)
    {
        if (punchThrough && !opaque && index == 2)
            palettes[0][index][0] = palettes[0][index][1] = palettes[0][index][2] = palettes[0][index][3] = 0;
        else
            SetPixel(palettes[0][index], paint[index][0], paint[index][1], paint[index][2]);
        // Both palettes are made equal because the lookup still picks one by pixel position, while
        // these modes have no sub-blocks.
        for (int c = 0; c < 4; ++c)
            palettes[1][index][c] = palettes[0][index][c];
    }
    WriteFromPalettes(word, palettes, false, rgba);
}

void DecodeTMode(uint64_t word, bool punchThrough, bool opaque, uint8_t rgba[16][4])
{
    // Red is split around bit 58, the sign of the red delta. That bit and 63..61 only serve to
    // force the overflow that selects this mode, so they carry no colour.
    const int c1[3] = {Extend4((Bits(word, 60, 2) << 2) | Bits(word, 57, 2)), Extend4(Bits(word, 55, 4)),
                       Extend4(Bits(word, 51, 4))};
    const int c2[3] = {Extend4(Bits(word, 47, 4)), Extend4(Bits(word, 43, 4)), Extend4(Bits(word, 39, 4))};
    // Bit 33 is skipped, being the differential bit: bits 35..34 = 2 and bit 32 = 1 give entry 5,
    // a distance of 32.
    const int d = kDistance[(Bits(word, 35, 2) << 1) | Bits(word, 32, 1)];
    const int paint[4][3] = {{c1[0], c1[1], c1[2]},
                             {c2[0] + d, c2[1] + d, c2[2] + d},
                             {c2[0], c2[1], c2[2]},
                             {c2[0] - d, c2[1] - d, c2[2] - d}};
    DecodePaint(word, paint, punchThrough, opaque, rgba);
}

void DecodeHMode(uint64_t word, bool punchThrough, bool opaque, uint8_t rgba[16][4])
{
    const uint32_t r1 = Bits(word, 62, 4), g1 = (Bits(word, 58, 3) << 1) | Bits(word, 52, 1);
    const uint32_t b1 = (Bits(word, 51, 1) << 3) | Bits(word, 49, 3);
    const uint32_t r2 = Bits(word, 46, 4), g2 = Bits(word, 42, 4), b2 = Bits(word, 38, 4);
    const uint32_t v1 = (r1 << 8) | (g1 << 4) | b1, v2 = (r2 << 8) | (g2 << 4) | b2;
    // The lowest bit of the distance index is not stored but follows from the order of the two
    // colours, compared as packed 12-bit numbers before extension. With bits 34 and 32 set, v1 =
    // 0x123 and v2 = 0x122 give entry 7 (64); swapping the colours gives entry 6 (41).
    const int d = kDistance[(Bits(word, 34, 1) << 2) | (Bits(word, 32, 1) << 1) | (v1 >= v2 ? 1 : 0)];
    const int c1[3] = {Extend4(r1), Extend4(g1), Extend4(b1)};
    const int c2[3] = {Extend4(r2), Extend4(g2), Extend4(b2)};
    const int paint[4][3] = {{c1[0] + d, c1[1] + d, c1[2] + d},
                             {c1[0] - d, c1[1] - d, c1[2] - d},
                             {c2[0] + d, c2[1] + d, c2[2] + d},
                             {c2[0] - d, c2[1] - d, c2[2] - d}};
    DecodePaint(word, paint, punchThrough, opaque, rgba);
}

// Blends three colours: o at pixel (0, 0), h at x = 4 and v at y = 4, both just outside the block.
// The low 32 bits hold colour here instead of pixel indices, so no palette applies and alpha stays
// 255 even for a punch-through block.
void DecodePlanar(uint64_t word, uint8_t rgba[16][4])
{
    auto extend6 = [](uint32_t c) { return int((c << 2) | (c >> 4)); };
    auto extend7 = [](uint32_t c) { return int((c << 1) | (c >> 6)); };
    const int ro = extend6(Bits(word, 62, 6));
    const int go = extend7((Bits(word, 56, 1) << 6) | Bits(word, 54, 6));
    const int bo = extend6((Bits(word, 48, 1) << 5) | (Bits(word, 44, 2) << 3) | Bits(word, 41, 3));
    const int rh = extend6((Bits(word, 38, 5) << 1) | Bits(word, 32, 1));
    const int gh = extend7(Bits(word, 31, 7));
    const int bh = extend6(Bits(word, 24, 6));
    const int rv = extend6(Bits(word, 18, 6));
    const int gv = extend7(Bits(word, 12, 7));
    const int bv = extend6(Bits(word, 5, 6));
    // Adding 2 before the shift rounds to nearest. With ro = 0 and rh = 255, pixel (3, 0) gets 767
    // >> 2 = 191. Far corners can leave 0..255, which SetPixel clamps.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            SetPixel(rgba[y * 4 + x], (x * (rh - ro) + y * (rv - ro) + 4 * ro + 2) >> 2,
                     (x * (gh - go) + y * (gv - go) + 4 * go + 2) >> 2,
                     (x * (bh - bo) + y * (bv - bo) + 4 * bo + 2) >> 2);
}
}  // namespace

uint64_t ReadBlockWord(const uint8_t* bytes)
{
    uint64_t word = 0;
    for (int i = 0; i < 8; ++i)
        word = (word << 8) | bytes[i];
    return word;
}

void DecodeEtc2ColorBlock(uint64_t word, bool punchThrough, uint8_t rgba[16][4])
{
    const bool diffBit = (word >> 33) & 1;
    // Punch-through blocks have no individual mode, since their bit 33 carries opacity instead.
    const bool differential = punchThrough || diffBit;
    const bool opaque = !punchThrough || diffBit;
    if (!differential)
    {
        const int base1[3] = {Extend4(Bits(word, 63, 4)), Extend4(Bits(word, 55, 4)), Extend4(Bits(word, 47, 4))};
        const int base2[3] = {Extend4(Bits(word, 59, 4)), Extend4(Bits(word, 51, 4)), Extend4(Bits(word, 43, 4))};
        DecodeSubBlocks(word, punchThrough, opaque, base1, base2, rgba);
        return;
    }
    // Three-bit two's complement: 0..3 stay, 4..7 become -4..-1.
    auto delta = [](uint32_t d) { return int(d) - (d & 4 ? 8 : 0); };
    const int r = int(Bits(word, 63, 5)), g = int(Bits(word, 55, 5)), b = int(Bits(word, 47, 5));
    const int r2 = r + delta(Bits(word, 58, 3)), g2 = g + delta(Bits(word, 50, 3)), b2 = b + delta(Bits(word, 42, 3));
    // The order of these tests is part of the format: red overflow wins over green, and green over
    // blue. Red 30 with delta 3 gives 33 and so selects T mode, whatever the other channels hold.
    if (r2 < 0 || r2 > 31)
        return DecodeTMode(word, punchThrough, opaque, rgba);
    if (g2 < 0 || g2 > 31)
        return DecodeHMode(word, punchThrough, opaque, rgba);
    if (b2 < 0 || b2 > 31)
        return DecodePlanar(word, rgba);
    const int base1[3] = {Extend5(uint32_t(r)), Extend5(uint32_t(g)), Extend5(uint32_t(b))};
    // The delta was added at 5-bit precision; only the sum is extended to 8 bits.
    const int base2[3] = {Extend5(uint32_t(r2)), Extend5(uint32_t(g2)), Extend5(uint32_t(b2))};
    DecodeSubBlocks(word, punchThrough, opaque, base1, base2, rgba);
}

void DecodeEacBlock(uint64_t word, uint8_t values[16])
{
    const int base = int(Bits(word, 63, 8));
    const int multiplier = int(Bits(word, 55, 4));
    const int* modifiers = kAlphaModifiers[Bits(word, 51, 4)];
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
        {
            const int p = x * 4 + y;
            // The first pixel's index sits in bits 47..45 and the last one's in bits 2..0, again
            // column by column.
            const int index = int((word >> (45 - 3 * p)) & 7);
            // With base 250, multiplier 2 and table row 0, index 7 gives 250 + 28, clamped to 255,
            // and index 0 gives 244. A multiplier of 0 leaves every pixel at the base.
            values[y * 4 + x] = Clamp255(base + modifiers[index] * multiplier);
        }
}
