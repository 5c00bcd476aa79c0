/*
 * Answers size and layout questions from one table of format descriptions, built on first use and
 * shared afterwards. The row and image sizes read a format's block shape and round up to whole
 * blocks, so compressed and plain formats share the same arithmetic. A number without a format
 * yields a description with zero block bytes, which the size functions turn into 0. The RGBA8
 * converters take their pixel stride from the same table and reorder channels by format number.
 */
#include "Runtime/Graphics/GraphicsFormatInfo.h"

#include <algorithm>
#include <array>

namespace
{
// One more than the highest format number, 146, so a format indexes the table directly.
constexpr int kFormatCount = 147;

// Leaves the block at its default 1 x 1, which makes the block-based size formulas work per texel.
GraphicsFormatDesc Plain(int bytes, int components, bool isFloat = false, bool srgb = false)
{
    GraphicsFormatDesc d;
    d.blockBytes = uint8_t(bytes);
    d.components = uint8_t(components);
    d.isFloat = isFloat;
    d.isSRGB = srgb;
    return d;
}

// Stencil counts as a second component, so the same byte size can have one or two components.
GraphicsFormatDesc Depth(int bytes, bool stencil, bool isFloat = false)
{
    GraphicsFormatDesc d = Plain(bytes, stencil ? 2 : 1, isFloat);
    d.isDepth = true;
    d.hasStencil = stencil;
    return d;
}

// The byte count is for a whole block, not for one texel.
GraphicsFormatDesc Block(int bytes, int w, int h, int components, bool srgb = false, bool isFloat = false)
{
    GraphicsFormatDesc d = Plain(bytes, components, isFloat, srgb);
    d.blockWidth = uint8_t(w);
    d.blockHeight = uint8_t(h);
    d.isCompressed = true;
    return d;
}

// Slots not assigned below (0, 77, 80 to 86, 141 and 146) keep the default description with zero
// block bytes and so act as no format.
std::array<GraphicsFormatDesc, kFormatCount> MakeTable()
{
    std::array<GraphicsFormatDesc, kFormatCount> t{};
    for (int c = 1; c <= 4; ++c)
    {
        t[size_t(c)] = Plain(c, c, false, true);    // sRGB 8-bit
        t[size_t(4 + c)] = Plain(c, c);             // unsigned normalised 8-bit
        t[size_t(8 + c)] = Plain(c, c);             // signed normalised 8-bit
        t[size_t(12 + c)] = Plain(c, c);            // unsigned integer 8-bit
        t[size_t(16 + c)] = Plain(c, c);            // signed integer 8-bit
        // Four runs of four formats follow each other from 21 to 36. Group 2 with c = 3 fills slot
        // 20 + 8 + 3 = 31 with 6 bytes and 3 components.
        for (int group = 0; group < 4; ++group)     // 16-bit normalised and integer
            t[size_t(20 + group * 4 + c)] = Plain(2 * c, c);
        t[size_t(36 + c)] = Plain(4 * c, c);        // 32-bit unsigned integer
        t[size_t(40 + c)] = Plain(4 * c, c);        // 32-bit signed integer
        t[size_t(44 + c)] = Plain(2 * c, c, true);  // half float
        t[size_t(48 + c)] = Plain(4 * c, c, true);  // float
    }
    t[53] = Plain(1, 1);              // luminance
    t[54] = Plain(1, 1);              // alpha
    t[55] = Plain(2, 1);              // 16-bit red
    t[56] = Plain(3, 3, false, true); // blue-first sRGB
    t[57] = Plain(4, 4, false, true);
    t[58] = Plain(3, 3);              // blue-first
    t[59] = Plain(4, 4);
    // Three and four channel forms alternate: 60 takes 3 bytes, 61 takes 4.
    for (int f = 60; f <= 65; ++f)    // blue-first signed and integer
        t[size_t(f)] = Plain(f % 2 == 0 ? 3 : 4, f % 2 == 0 ? 3 : 4);
    // 68 and 69 have three components; 66, 67 and 70 to 72 have four. All share a 2-byte texel.
    for (int f = 66; f <= 72; ++f)    // 16-bit packed
        t[size_t(f)] = Plain(2, f <= 67 || f >= 70 ? 4 : 3);
    t[73] = Plain(4, 3, true);        // shared exponent
    t[74] = Plain(4, 3, true);        // packed float
    for (int f : {75, 76, 78, 79})    // 10-10-10-2
        t[size_t(f)] = Plain(4, 4);
    t[87] = Plain(4, 4, false, true);
    t[88] = Plain(4, 4);
    t[89] = Plain(16, 4, true);
    t[90] = Depth(2, false);
    t[91] = Depth(4, false);
    t[92] = Depth(4, true);
    t[93] = Depth(4, false, true);
    t[94] = Depth(8, true, true);
    t[95] = Plain(1, 1);
    // Only the stencil flag is set, so GraphicsFormatIsDepth answers false for this format.
    t[95].hasStencil = true;
    t[96] = Block(8, 4, 4, 3, true);
    t[97] = Block(8, 4, 4, 3);
    t[98] = Block(16, 4, 4, 4, true);
    t[99] = Block(16, 4, 4, 4);
    t[100] = Block(16, 4, 4, 4, true);
    t[101] = Block(16, 4, 4, 4);
    t[102] = Block(8, 4, 4, 1);
    t[103] = Block(8, 4, 4, 1);
    t[104] = Block(16, 4, 4, 2);
    t[105] = Block(16, 4, 4, 2);
    t[106] = Block(16, 4, 4, 3, false, true);
    t[107] = Block(16, 4, 4, 3, false, true);
    t[108] = Block(16, 4, 4, 4, true);
    t[109] = Block(16, 4, 4, 4);
    // PVRTC: 2 bits per texel in 8 x 4 blocks, 4 bits in 4 x 4 blocks; sRGB first in each pair.
    for (int f = 110; f <= 117; ++f)
    {
        // The block width switches every two formats. For 113, (113 - 110) / 2 is 1, which is odd,
        // so it gets 4 x 4 blocks, and with f odd it is not sRGB.
        const bool twoBit = ((f - 110) / 2) % 2 == 0;
        t[size_t(f)] = Block(8, twoBit ? 8 : 4, 4, f < 114 ? 3 : 4, f % 2 == 0);
    }
    t[118] = Block(8, 4, 4, 3);
    t[119] = Block(8, 4, 4, 3, true);
    t[120] = Block(8, 4, 4, 3);
    t[121] = Block(8, 4, 4, 4, true);
    t[122] = Block(8, 4, 4, 4);
    t[123] = Block(16, 4, 4, 4, true);
    t[124] = Block(16, 4, 4, 4);
    t[125] = Block(8, 4, 4, 1);
    t[126] = Block(8, 4, 4, 1);
    t[127] = Block(16, 4, 4, 2);
    t[128] = Block(16, 4, 4, 2);
    const int astc[6] = {4, 5, 6, 8, 10, 12};
    // Each footprint takes two slots, sRGB first: i = 3 gives 8 x 8 blocks in 135 and 136. The
    // block stays 16 bytes, so larger footprints spend fewer bits per texel.
    for (int i = 0; i < 6; ++i)
    {
        t[size_t(129 + 2 * i)] = Block(16, astc[i], astc[i], 4, true);
        t[size_t(130 + 2 * i)] = Block(16, astc[i], astc[i], 4);
    }
    for (int f = 142; f <= 145; ++f)
        t[size_t(f)] = Plain(2, 4);
    return t;
}

// A function-local static is initialised once even when several threads arrive together, and it
// also works when called during static start-up.
const std::array<GraphicsFormatDesc, kFormatCount>& Table()
{
    static const std::array<GraphicsFormatDesc, kFormatCount> table = MakeTable();
    return table;
}

// Needs static lifetime because GetGraphicsFormatDesc hands out a reference to it.
const GraphicsFormatDesc kNoFormat{};
}  // namespace

const GraphicsFormatDesc& GetGraphicsFormatDesc(int format)
{
    if (format <= 0 || format >= kFormatCount)
        return kNoFormat;
    return Table()[size_t(format)];
}

size_t GraphicsFormatRowBytes(int format, int width)
{
    const GraphicsFormatDesc& d = GetGraphicsFormatDesc(format);
    if (d.blockBytes == 0 || width < 1)
        return 0;
    // Rounds up to whole blocks: 5 texels in blocks 4 wide give (5 + 3) / 4 = 2 blocks. The
    // widening to size_t comes before the addition, so a width near the int limit does not
    // overflow.
    const size_t blocks = (size_t(width) + d.blockWidth - 1) / d.blockWidth;
    return blocks * d.blockBytes;
}

size_t GraphicsFormatImageBytes(int format, int width, int height)
{
    const GraphicsFormatDesc& d = GetGraphicsFormatDesc(format);
    if (d.blockBytes == 0 || width < 1 || height < 1)
        return 0;
    // Block rows round up as well. A 5 x 5 image in format 96 has 2 rows of 2 blocks at 8 bytes,
    // 32 bytes in all.
    const size_t rows = (size_t(height) + d.blockHeight - 1) / d.blockHeight;
    return GraphicsFormatRowBytes(format, width) * rows;
}

int CalculateMipMapCount3D(int width, int height, int depth)
{
    // Counts the halvings of the largest side down to 1: 5, 2, 1 gives 3 levels. Sizes of zero or
    // below skip the loop and answer 1.
    int largest = std::max(std::max(width, height), depth);
    int count = 1;
    while (largest > 1)
    {
        largest >>= 1;
        ++count;
    }
    return count;
}

int MipSize(int size, int level)
{
    // Shifting a 32-bit int by a negative amount or by 32 and more is undefined, so those levels
    // are answered before the shift.
    if (level < 0 || level > 31)
        return 1;
    return std::max(1, size >> level);
}

bool GraphicsFormatIsConvertibleRGBA8(int format)
{
    return (format >= 1 && format <= 8) || (format >= 53 && format <= 59) || format == 87 || format == 88;
}

// Null pointers are accepted when count is 0. The output needs four bytes per pixel whatever the
// source format is.
bool ConvertPixelsToRGBA8(int format, const uint8_t* s, size_t count, uint8_t* d)
{
    if (!GraphicsFormatIsConvertibleRGBA8(format) || (count > 0 && (s == nullptr || d == nullptr)))
        return false;
    const int bytes = GetGraphicsFormatDesc(format).blockBytes;
    for (size_t i = 0; i < count; ++i, s += bytes, d += 4)
    {
        // Luminance is spread over the three colour channels, alpha alone becomes black with that
        // alpha, and blue-first formats swap the outer channels. In the default case missing
        // colour channels become 0 and missing alpha 255, so the byte 200 in format 5 becomes 200,
        // 0, 0, 255.
        switch (format)
        {
        case 53: d[0] = d[1] = d[2] = s[0]; d[3] = 255; break;
        case 54: d[0] = d[1] = d[2] = 0; d[3] = s[0]; break;
        case 56: case 58: d[0] = s[2]; d[1] = s[1]; d[2] = s[0]; d[3] = 255; break;
        case 57: case 59: d[0] = s[2]; d[1] = s[1]; d[2] = s[0]; d[3] = s[3]; break;
        default:
            d[0] = s[0];
            d[1] = bytes > 1 ? s[1] : 0;
            d[2] = bytes > 2 ? s[2] : 0;
            d[3] = bytes > 3 ? s[3] : 255;
            break;
        }
    }
    return true;
}

// Channels the destination lacks are dropped. Format 53 keeps just the red byte, so a coloured
// pixel sent there and back returns as the grey of its red.
bool ConvertPixelsFromRGBA8(int format, const uint8_t* s, size_t count, uint8_t* d)
{
    if (!GraphicsFormatIsConvertibleRGBA8(format) || (count > 0 && (s == nullptr || d == nullptr)))
        return false;
    const int bytes = GetGraphicsFormatDesc(format).blockBytes;
    for (size_t i = 0; i < count; ++i, s += 4, d += bytes)
    {
        switch (format)
        {
        case 53: d[0] = s[0]; break;
        case 54: d[0] = s[3]; break;
        case 56: case 58: d[0] = s[2]; d[1] = s[1]; d[2] = s[0]; break;
        case 57: case 59: d[0] = s[2]; d[1] = s[1]; d[2] = s[0]; d[3] = s[3]; break;
        default:
            for (int c = 0; c < bytes; ++c)
                d[c] = s[c];
            break;
        }
    }
    return true;
}
