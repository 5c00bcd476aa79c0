#pragma once
// A direct per-pixel PVRTC decoder for the tests, written from the published format as plainly as
// possible: each pixel finds its four surrounding blocks, blends their colours with its own weights
// and looks up its modulation (in 2 bpp interpolated blocks, from its neighbours' stored values).
// It shares only the colour unpacking and the twiddled order with the engine's decoder (both have
// tests of their own from hand-built blocks).
// The engine's decoder, which works cell by cell over a modulation plane, must give the same bytes.

#include <cstdint>
#include <vector>

#include "Runtime/Graphics/PvrtcDecoder.h"

namespace pvrtc_reference
{
using Colour = PvrtcColour;

struct Block
{
    Colour a, b;
    uint32_t modulation;
    bool modeBit;  // 4 bpp: punch-through; 2 bpp: interpolated modulation
};

inline uint32_t ReadLittle32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

constexpr int kWeights[4] = {0, 3, 5, 8};

class PvrtcReferenceDecoder
{
public:
    PvrtcReferenceDecoder(const uint8_t* src, int gridWidth, int gridHeight, bool twoBits)
        : m_GridWidth(gridWidth), m_GridHeight(gridHeight), m_BlockWidth(twoBits ? 8 : 4),
          m_BlockShift(twoBits ? 3 : 2), m_TwoBits(twoBits), m_Blocks(size_t(gridWidth) * size_t(gridHeight))
    {
        for (int y = 0; y < gridHeight; ++y)
            for (int x = 0; x < gridWidth; ++x)
            {
                const uint8_t* p = src + size_t(PvrtcTwiddleIndex(uint32_t(gridWidth), uint32_t(gridHeight),
                                                                  uint32_t(x), uint32_t(y))) * 8;
                const uint32_t colour = ReadLittle32(p + 4);
                Block& block = m_Blocks[size_t(y) * size_t(gridWidth) + size_t(x)];
                block.a = PvrtcUnpackColourA(colour);
                block.b = PvrtcUnpackColourB(colour);
                block.modulation = ReadLittle32(p);
                block.modeBit = (colour & 1u) != 0;
            }
    }

    // The RGBA8 pixel at (x, y) of the grid's pixel plane (any integers: the plane wraps).
    void Pixel(int x, int y, uint8_t out[4]) const
    {
        // The four blocks whose centres surround the pixel, and the pixel's offset from the first.
        const int fx = x - m_BlockWidth / 2, fy = y - 2;
        const int bx = FloorDiv(fx, m_BlockShift), by = FloorDiv(fy, 2);
        const int wx = fx - bx * m_BlockWidth, wy = fy - by * 4;
        const Block& p = At(bx, by);
        const Block& q = At(bx + 1, by);
        const Block& r = At(bx, by + 1);
        const Block& s = At(bx + 1, by + 1);
        const int w00 = (m_BlockWidth - wx) * (4 - wy), w10 = wx * (4 - wy), w01 = (m_BlockWidth - wx) * wy,
                  w11 = wx * wy;
        // Blended values are 16 (4 bpp) or 32 (2 bpp) times the 5- or 4-bit value; widened to 8 bits.
        const int colourShift = m_TwoBits ? 7 : 6, colourShift2 = m_TwoBits ? 2 : 1;
        const int alphaShift = m_TwoBits ? 5 : 4, alphaShift2 = m_TwoBits ? 1 : 0;
        int a[4], b[4];
        for (int c = 0; c < 4; ++c)
        {
            const int va = p.a.c[c] * w00 + q.a.c[c] * w10 + r.a.c[c] * w01 + s.a.c[c] * w11;
            const int vb = p.b.c[c] * w00 + q.b.c[c] * w10 + r.b.c[c] * w01 + s.b.c[c] * w11;
            const int shift = c == 3 ? alphaShift : colourShift, shift2 = c == 3 ? alphaShift2 : colourShift2;
            a[c] = (va >> shift) + (va >> shift2);
            b[c] = (vb >> shift) + (vb >> shift2);
        }
        bool punchThrough = false;
        const int w = Modulation(x, y, punchThrough);
        for (int c = 0; c < 4; ++c)
            out[c] = uint8_t((a[c] * 8 + w * (b[c] - a[c])) >> 3);
        if (punchThrough)
            out[3] = 0;
    }

private:
    // Division by 2^shift rounding down, for negative values too.
    static int FloorDiv(int v, int shift)
    {
        return v >= 0 ? v >> shift : -((-v + (1 << shift) - 1) >> shift);
    }

    // The grid's sides are powers of two: masks wrap any block coordinate.
    const Block& At(int bx, int by) const
    {
        bx &= m_GridWidth - 1;
        by &= m_GridHeight - 1;
        return m_Blocks[size_t(by) * size_t(m_GridWidth) + size_t(bx)];
    }

    const Block& BlockOfPixel(int& x, int& y) const
    {
        const int bx = FloorDiv(x, m_BlockShift), by = FloorDiv(y, 2);
        x -= bx * m_BlockWidth;
        y -= by * 4;
        return At(bx, by);
    }

    // The modulation weight in eighths of B − A.
    int Modulation(int x, int y, bool& punchThrough) const
    {
        int lx = x, ly = y;
        const Block& block = BlockOfPixel(lx, ly);
        if (!m_TwoBits)
        {
            const int v = int((block.modulation >> (2 * (ly * 4 + lx))) & 3u);
            if (!block.modeBit)
                return kWeights[v];
            punchThrough = v == 2;
            return v == 0 ? 0 : v == 3 ? 8 : 4;
        }
        if (!block.modeBit || ((lx ^ ly) & 1) == 0)
            return StoredWeight(block, lx, ly);
        // Interpolated from the stored neighbours: both axes, or one as the block's bits say.
        const int mode = InterpolationMode(block);
        const int left = StoredWeightAt(x - 1, y), right = StoredWeightAt(x + 1, y);
        const int up = StoredWeightAt(x, y - 1), down = StoredWeightAt(x, y + 1);
        if (mode == kBoth)
            return (left + right + up + down + 2) / 4;
        if (mode == kHorizontal)
            return (left + right + 1) / 2;
        return (up + down + 1) / 2;
    }

    enum
    {
        kBoth,
        kHorizontal,
        kVertical
    };

    static int InterpolationMode(const Block& block)
    {
        if ((block.modulation & 1u) == 0)
            return kBoth;
        return (block.modulation & (1u << 20)) ? kVertical : kHorizontal;
    }

    // The modulation bits with the mode flags replaced by their neighbouring value bits.
    static uint32_t InterpolatedBits(const Block& block)
    {
        uint32_t bits = block.modulation;
        if (bits & 1u)
            bits = (bits & ~(1u << 20)) | (((bits >> 21) & 1u) << 20);
        bits = (bits & ~1u) | ((bits >> 1) & 1u);
        return bits;
    }

    // A weight stored in a block: one bit per pixel in direct mode; two bits at the checkerboard
    // positions ((x ^ y) even, in row order) in interpolated mode.
    int StoredWeight(const Block& block, int lx, int ly) const
    {
        if (!block.modeBit)
            return ((block.modulation >> (ly * 8 + lx)) & 1u) ? 8 : 0;
        const int index = (ly * 8 + lx) / 2;
        return kWeights[(InterpolatedBits(block) >> (2 * index)) & 3u];
    }

    int StoredWeightAt(int x, int y) const
    {
        const Block& block = BlockOfPixel(x, y);
        return StoredWeight(block, x, y);
    }

    int m_GridWidth, m_GridHeight, m_BlockWidth, m_BlockShift;
    bool m_TwoBits;
    std::vector<Block> m_Blocks;
};


// The whole image decoded pixel by pixel into a width × height RGBA8 image.
inline std::vector<uint8_t> DecodeImage(const uint8_t* src, int width, int height, bool twoBits)
{
    int gridWidth = 0, gridHeight = 0;
    std::vector<uint8_t> out;
    if (!PvrtcBlockGrid(width, height, twoBits, gridWidth, gridHeight))
        return out;
    const PvrtcReferenceDecoder decoder(src, gridWidth, gridHeight, twoBits);
    out.resize(size_t(width) * size_t(height) * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            decoder.Pixel(x, y, &out[(size_t(y) * size_t(width) + size_t(x)) * 4]);
    return out;
}
}  // namespace pvrtc_reference
