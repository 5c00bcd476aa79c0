/*
 * Turns one 64-bit block word into 16 pixels, for ETC colour blocks and for single-channel EAC
 * blocks. DecodeEtc2ColorBlockPixels picks the mode from the diff bit and from base colours that
 * overflow; the mode's function then either fills a small palette that WriteFromPalettes indexes
 * per pixel, or, for planar blocks, computes each pixel from a gradient. DecodeEtc2ColorBlock only
 * splits the resulting words into bytes. EAC blocks take a separate path through the palette
 * helpers of the header. No state is kept between calls.
 */
#include "Runtime/GfxDevice/Formats/EtcBlockDecoder.h"

#include <algorithm>

namespace
{
constexpr int kIntensity[8][2] = {{2, 8}, {5, 17}, {9, 29}, {13, 42}, {18, 60}, {24, 80}, {33, 106}, {47, 183}};
constexpr int kDistance[8] = {3, 6, 11, 16, 23, 32, 41, 64};
// high is the position of the field's top bit: Bits(word, 39, 3) shifts by 37 and keeps bits
// 39..37. high - count + 1 must not go below 0.
inline uint32_t Bits(uint64_t word, int high, int count)
{
    return uint32_t((word >> (high - count + 1)) & ((uint64_t(1) << count) - 1));
}

inline uint8_t Clamp255(int v)
{
    return uint8_t(std::clamp(v, 0, 255));
}

// Repeats the 4 bits in both halves of the byte: 10 × 17 = 170 = 0xAA, and 15 gives exactly 255.
inline int Extend4(uint32_t c)
{
    return int(c * 17);
}
inline int Extend5(uint32_t c)
{
    return int((c << 3) | (c >> 2));
}

// An RGBA8 pixel as a little-endian word: r in the low byte.
inline uint32_t Pack(int r, int g, int b, uint32_t a = 255)
{
    // Modifiers and distances push channels out of range (255 + 183, 0 - 64); unclamped, they
    // would spill into the neighbouring channel.
    return uint32_t(Clamp255(r)) | (uint32_t(Clamp255(g)) << 8) | (uint32_t(Clamp255(b)) << 16) | (a << 24);
}

// Writes every pixel (row by row) from a palette of four colours per sub-block, chosen by the
// pixel's 2-bit index: its high bit at 16 + p and its low bit at p of the low word, p = x × 4 + y.
// The per-pixel work is shifts and a lookup, so random blocks cost no mispredicted branches.
inline void WriteFromPalettes(uint64_t word, const uint32_t palettes[8], bool flip, uint32_t pixels[16])
{
    const uint32_t bits = uint32_t(word);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const int p = x * 4 + y;
            // Shifting by p + 15 rather than p + 16 lands the high index bit in position 1, ready
            // to be joined with the low one.
            const uint32_t index = ((bits >> p) & 1u) | ((bits >> (p + 15)) & 2u);
            const int second = flip ? y >> 1 : x >> 1;
            pixels[y * 4 + x] = palettes[second * 4 + int(index)];
        }
}

// The four colours of a sub-block: base + modifier for indices 0..3 (+small, +large, −small,
// −large). With punch-through in a non-opaque block index 2 is transparent black and index 0 the
// base itself.
inline void SubBlockPalette(const int base[3], const int table[2], bool transparentIndices, uint32_t palette[4])
{
    const int small = table[0], large = table[1];
    const int modifiers[4] = {transparentIndices ? 0 : small, large, -small, -large};
    for (int index = 0; index < 4; ++index)
        palette[index] = Pack(base[0] + modifiers[index], base[1] + modifiers[index], base[2] + modifiers[index]);
    // Must follow the loop, because Pack gives every entry alpha 255.
    if (transparentIndices)
        palette[2] = 0;
}

void DecodeSubBlocks(uint64_t word, bool punchThrough, bool opaque, const int base1[3], const int base2[3],
                     uint32_t pixels[16])
{
    const bool flip = (word >> 32) & 1;
    const bool transparentIndices = punchThrough && !opaque;
    uint32_t palettes[8];
    SubBlockPalette(base1, kIntensity[Bits(word, 39, 3)], transparentIndices, palettes);
    SubBlockPalette(base2, kIntensity[Bits(word, 36, 3)], transparentIndices, palettes + 4);
    WriteFromPalettes(word, palettes, flip, pixels);
}

// T and H modes: four paint colours selected by the pixel index.
void DecodePaint(uint64_t word, const int paint[4][3], bool punchThrough, bool opaque, uint32_t pixels[16])
{
    uint32_t palettes[8];
    for (int index = 0; index < 4; ++index)
        palettes[index] = palettes[index + 4] = Pack(paint[index][0], paint[index][1], paint[index][2]);
    if (punchThrough && !opaque)
        palettes[2] = palettes[6] = 0;
    // Flip is passed as false because bit 32 belongs to the distance index in these modes; both
    // palette halves are equal, so the split has no effect.
    WriteFromPalettes(word, palettes, false, pixels);
}

void DecodeTMode(uint64_t word, bool punchThrough, bool opaque, uint32_t pixels[16])
{
    // Red is stored in two halves around bit 58, which takes part in the red overflow that
    // selected this mode.
    const int c1[3] = {Extend4((Bits(word, 60, 2) << 2) | Bits(word, 57, 2)), Extend4(Bits(word, 55, 4)),
                       Extend4(Bits(word, 51, 4))};
    const int c2[3] = {Extend4(Bits(word, 47, 4)), Extend4(Bits(word, 43, 4)), Extend4(Bits(word, 39, 4))};
    // Skips bit 33, the diff or opaque bit. Bits 35..34 = 2 with bit 32 = 1 give index 5, a
    // distance of 32.
    const int d = kDistance[(Bits(word, 35, 2) << 1) | Bits(word, 32, 1)];
    const int paint[4][3] = {{c1[0], c1[1], c1[2]},
                             {c2[0] + d, c2[1] + d, c2[2] + d},
                             {c2[0], c2[1], c2[2]},
                             {c2[0] - d, c2[1] - d, c2[2] - d}};
    DecodePaint(word, paint, punchThrough, opaque, pixels);
}

void DecodeHMode(uint64_t word, bool punchThrough, bool opaque, uint32_t pixels[16])
{
    const uint32_t r1 = Bits(word, 62, 4), g1 = (Bits(word, 58, 3) << 1) | Bits(word, 52, 1);
    const uint32_t b1 = (Bits(word, 51, 1) << 3) | Bits(word, 49, 3);
    const uint32_t r2 = Bits(word, 46, 4), g2 = Bits(word, 42, 4), b2 = Bits(word, 38, 4);
    const uint32_t v1 = (r1 << 8) | (g1 << 4) | b1, v2 = (r2 << 8) | (g2 << 4) | b2;
    // The lowest index bit is not stored but follows from the order of the two colours. With bit
    // 34 set and bit 32 clear, 0x123 before 0x122 gives index 5 (32); swapped, index 4 (23).
    const int d = kDistance[(Bits(word, 34, 1) << 2) | (Bits(word, 32, 1) << 1) | (v1 >= v2 ? 1 : 0)];
    const int c1[3] = {Extend4(r1), Extend4(g1), Extend4(b1)};
    const int c2[3] = {Extend4(r2), Extend4(g2), Extend4(b2)};
    const int paint[4][3] = {{c1[0] + d, c1[1] + d, c1[2] + d},
                             {c1[0] - d, c1[1] - d, c1[2] - d},
                             {c2[0] + d, c2[1] + d, c2[2] + d},
                             {c2[0] - d, c2[1] - d, c2[2] - d}};
    DecodePaint(word, paint, punchThrough, opaque, pixels);
}

void DecodePlanar(uint64_t word, uint32_t pixels[16])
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
    // The second and third colours belong to x = 4 and y = 4, just outside the block. With ro =
    // 100, rh = 140 and rv = 100, pixel (3, 0) is (120 + 400 + 2) >> 2 = 130. Steep gradients
    // leave 0..255 and rely on Pack's clamp.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            pixels[y * 4 + x] = Pack((x * (rh - ro) + y * (rv - ro) + 4 * ro + 2) >> 2,
                                     (x * (gh - go) + y * (gv - go) + 4 * go + 2) >> 2,
                                     (x * (bh - bo) + y * (bv - bo) + 4 * bo + 2) >> 2);
}
}  // namespace

void DecodeEtc2ColorBlockPixels(uint64_t word, bool punchThrough, uint32_t pixels[16])
{
    const bool diffBit = (word >> 33) & 1;
    // Punch-through blocks have no individual mode, since their bit 33 means opaque instead; they
    // always take the differential path.
    const bool differential = punchThrough || diffBit;
    const bool opaque = !punchThrough || diffBit;
    if (!differential)
    {
        const int base1[3] = {Extend4(Bits(word, 63, 4)), Extend4(Bits(word, 55, 4)), Extend4(Bits(word, 47, 4))};
        const int base2[3] = {Extend4(Bits(word, 59, 4)), Extend4(Bits(word, 51, 4)), Extend4(Bits(word, 43, 4))};
        DecodeSubBlocks(word, punchThrough, opaque, base1, base2, pixels);
        return;
    }
    // Three-bit two's complement: 0..3 stay, 4..7 become -4..-1, so 5 gives -3.
    auto delta = [](uint32_t d) { return int(d) - (d & 4 ? 8 : 0); };
    const int r = int(Bits(word, 63, 5)), g = int(Bits(word, 55, 5)), b = int(Bits(word, 47, 5));
    const int r2 = r + delta(Bits(word, 58, 3)), g2 = g + delta(Bits(word, 50, 3)), b2 = b + delta(Bits(word, 42, 3));
    // A sum outside 0..31 is a mode switch, not an error: red 30 + 3 = 33 selects T mode. The
    // order red, green, blue matters, as a later channel may overflow too once an earlier one has
    // chosen the mode.
    if (r2 < 0 || r2 > 31)
        return DecodeTMode(word, punchThrough, opaque, pixels);
    if (g2 < 0 || g2 > 31)
        return DecodeHMode(word, punchThrough, opaque, pixels);
    // Planar takes neither flag, so its pixels have alpha 255 even when a punch-through block's
    // opaque bit is clear.
    if (b2 < 0 || b2 > 31)
        return DecodePlanar(word, pixels);
    const int base1[3] = {Extend5(uint32_t(r)), Extend5(uint32_t(g)), Extend5(uint32_t(b))};
    const int base2[3] = {Extend5(uint32_t(r2)), Extend5(uint32_t(g2)), Extend5(uint32_t(b2))};
    DecodeSubBlocks(word, punchThrough, opaque, base1, base2, pixels);
}

void DecodeEtc2ColorBlock(uint64_t word, bool punchThrough, uint8_t rgba[16][4])
{
    uint32_t pixels[16];
    DecodeEtc2ColorBlockPixels(word, punchThrough, pixels);
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 4; ++c)
            rgba[i][c] = uint8_t(pixels[i] >> (8 * c));
}

void DecodeEacBlock(uint64_t word, uint8_t values[16])
{
    uint8_t palette[8];
    // The eight values are computed once per block, then looked up. Base 100, multiplier 2 and
    // modifier -15 give 70; multiplier 0 makes all eight equal the base.
    DecodeEacPalette(word, palette);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            values[y * 4 + x] = palette[EacPixelIndex(word, x, y)];
}
