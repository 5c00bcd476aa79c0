#include "Runtime/GfxDevice/Formats/PvrtcDecoder.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include <emmintrin.h>

#include "Runtime/Logging/LogAssert.h"

namespace
{
int Widen4To5(int v)
{
    return (v << 1) | (v >> 3);
}

uint32_t ReadLittle32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

bool IsPowerOfTwo(int v)
{
    return v > 0 && (v & (v - 1)) == 0;
}

// The decoder works on the grid's whole pixel plane (gridWidth × block width by gridHeight × 4, a
// power of two each way, wrapping at its edges) in two passes:
// 1. the modulation plane: one byte per pixel, the weight in eighths of B − A (0..8) with the
//    punch-through flag in bit 7; 2 bpp interpolated pixels are filled from their stored neighbours
//    in a second sweep over the pixels that are written;
// 2. the colours, row by row: the pixels between four block centres share the same four blocks,
//    so along a row their blended A and B colours step by a constant per pixel. The eight channels
//    of a pixel's two colours are one SSE2 register of 16-bit lanes.
constexpr uint8_t kPunchThrough = 0x80;
constexpr uint8_t kInterpolated = 0x40;  // 2 bpp: fill from the neighbours; the low bits give the axes

enum : uint8_t
{
    kBoth,
    kHorizontal,
    kVertical
};

// The 4 bpp weights by punch-through bit and 2-bit value.
constexpr uint8_t kWeights4[2][4] = {{0, 3, 5, 8}, {0, 4, 4 | kPunchThrough, 8}};

// The modulation bits of a 2 bpp interpolated block with the mode flags replaced by their
// neighbouring value bits.
uint32_t InterpolatedBits(uint32_t bits)
{
    if (bits & 1u)
        bits = (bits & ~(1u << 20)) | (((bits >> 21) & 1u) << 20);
    return (bits & ~1u) | ((bits >> 1) & 1u);
}

template <bool TwoBits>
class Decoder
{
public:
    static constexpr int kBlockWidth = TwoBits ? 8 : 4;

    Decoder(const uint8_t* src, int gridWidth, int gridHeight)
        : m_GridWidth(gridWidth), m_GridHeight(gridHeight), m_PlaneWidth(gridWidth * kBlockWidth),
          m_PlaneHeight(gridHeight * 4), m_Blocks(new Block[size_t(gridWidth) * size_t(gridHeight)]),
          m_Weights(new uint8_t[size_t(m_PlaneWidth) * size_t(m_PlaneHeight)])
    {
        // The twiddled index is the column's bits or'ed with the row's: each side's part once.
        std::unique_ptr<uint32_t[]> columnParts(new uint32_t[size_t(gridWidth)]);
        for (int x = 0; x < gridWidth; ++x)
            columnParts[size_t(x)] = PvrtcTwiddleIndex(uint32_t(gridWidth), uint32_t(gridHeight), uint32_t(x), 0);
        for (int y = 0; y < gridHeight; ++y)
        {
            const uint32_t rowPart = PvrtcTwiddleIndex(uint32_t(gridWidth), uint32_t(gridHeight), 0, uint32_t(y));
            for (int x = 0; x < gridWidth; ++x)
            {
                const uint8_t* p = src + size_t(columnParts[size_t(x)] | rowPart) * 8;
                const uint32_t colour = ReadLittle32(p + 4);
                const PvrtcColour a = PvrtcUnpackColourA(colour), b = PvrtcUnpackColourB(colour);
                m_Blocks[size_t(y) * size_t(gridWidth) + size_t(x)].channels =
                    _mm_setr_epi16(short(a.c[0]), short(a.c[1]), short(a.c[2]), short(a.c[3]), short(b.c[0]),
                                   short(b.c[1]), short(b.c[2]), short(b.c[3]));
                StoreWeights(x, y, ReadLittle32(p), (colour & 1u) != 0);
            }
        }
    }

    void Decode(uint8_t* dst, int dstWidth, int columns, int rows)
    {
        if (TwoBits)
            FillInterpolatedWeights(columns, rows);
        for (int y = 0; y < rows; ++y)
            DecodeRow(y, columns, dst + size_t(y) * size_t(dstWidth) * 4);
    }

private:
    // A block's colours A (r, g, b, a) and B at 5-bit colour and 4-bit alpha precision, one 16-bit
    // lane each.
    struct Block
    {
        __m128i channels;
    };

    // Pixel row y lies between the centres of block rows cy and cy + 1, wy rows below the first
    // (row -1 is the last: the plane wraps). Each block column's colours are blended vertically once
    // (weights 4 − wy and wy); the pixels between two column centres then blend those two
    // horizontally with weights (block width − dx) and dx: the sum starts at block width × left and
    // steps by right − left per pixel. All sums stay below 2^15 (at most 32 × 31).
    void DecodeRow(int y, int columns, uint8_t* row) const
    {
        const int cy = (y - 2) >> 2, wy = (y - 2) - cy * 4;
        const Block* top = &m_Blocks[size_t(cy & (m_GridHeight - 1)) * size_t(m_GridWidth)];
        const Block* bottom = &m_Blocks[size_t((cy + 1) & (m_GridHeight - 1)) * size_t(m_GridWidth)];
        const __m128i topWeight = _mm_set1_epi16(short(4 - wy)), bottomWeight = _mm_set1_epi16(short(wy));
        auto column = [&](int bx) {
            bx &= m_GridWidth - 1;
            return _mm_add_epi16(_mm_mullo_epi16(top[bx].channels, topWeight),
                                 _mm_mullo_epi16(bottom[bx].channels, bottomWeight));
        };
        const uint8_t* weights = &m_Weights[size_t(y) * size_t(m_PlaneWidth)];
        __m128i left = column(-1);
        for (int cx = -1; cx < m_GridWidth; ++cx)
        {
            const __m128i right = column(cx + 1);
            const int x0 = cx * kBlockWidth + kBlockWidth / 2;
            const int from = std::max(0, -x0), to = std::min(kBlockWidth, columns - x0);
            if (from < to)
            {
                const __m128i step = _mm_sub_epi16(right, left);
                const __m128i value = _mm_add_epi16(_mm_mullo_epi16(left, _mm_set1_epi16(short(kBlockWidth))),
                                                    _mm_mullo_epi16(step, _mm_set1_epi16(short(from))));
                DecodeSpan(value, step, x0 + from, x0 + to, weights, row);
            }
            left = right;
        }
    }

    // Pixels from .. to − 1 of a row: the blended sums (16 or 32 times the 5- or 4-bit value)
    // widened to 8 bits, then A + weight × (B − A) / 8, all in 16 bits (at most 8 × 255 each way).
    static void DecodeSpan(__m128i value, __m128i step, int from, int to, const uint8_t* weights, uint8_t* row)
    {
        constexpr int kColourShift = TwoBits ? 7 : 6, kColourShift2 = TwoBits ? 2 : 1;
        constexpr int kAlphaShift = TwoBits ? 5 : 4, kAlphaShift2 = TwoBits ? 1 : 0;
        const __m128i alphaLanes = _mm_setr_epi16(0, 0, 0, -1, 0, 0, 0, -1);
        for (int x = from; x < to; ++x)
        {
            const __m128i colour =
                _mm_add_epi16(_mm_srai_epi16(value, kColourShift), _mm_srai_epi16(value, kColourShift2));
            const __m128i alpha = _mm_add_epi16(_mm_srai_epi16(value, kAlphaShift), _mm_srai_epi16(value, kAlphaShift2));
            const __m128i ab = _mm_or_si128(_mm_andnot_si128(alphaLanes, colour), _mm_and_si128(alphaLanes, alpha));
            const __m128i difference = _mm_sub_epi16(_mm_srli_si128(ab, 8), ab);
            const __m128i blended = _mm_srai_epi16(
                _mm_add_epi16(_mm_slli_epi16(ab, 3), _mm_mullo_epi16(_mm_set1_epi16(short(weights[x] & 15)), difference)),
                3);
            uint32_t pixel = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(blended, blended)));
            // Punch-through pixels are transparent.
            pixel &= (weights[x] & kPunchThrough) ? 0x00FFFFFFu : 0xFFFFFFFFu;
            std::memcpy(row + size_t(x) * 4, &pixel, 4);
            value = _mm_add_epi16(value, step);
        }
    }

    uint8_t& WeightAt(int x, int y)
    {
        return m_Weights[size_t(y & (m_PlaneHeight - 1)) * size_t(m_PlaneWidth) + size_t(x & (m_PlaneWidth - 1))];
    }

    void StoreWeights(int bx, int by, uint32_t modulation, bool modeBit)
    {
        uint8_t* first = &m_Weights[size_t(by) * 4 * size_t(m_PlaneWidth) + size_t(bx) * kBlockWidth];
        if (!TwoBits)
        {
            for (int ly = 0; ly < 4; ++ly)
                for (int lx = 0; lx < 4; ++lx)
                    first[size_t(ly) * size_t(m_PlaneWidth) + size_t(lx)] =
                        kWeights4[modeBit][(modulation >> (2 * (ly * 4 + lx))) & 3u];
            return;
        }
        if (!modeBit)
        {
            // Direct: one bit per pixel.
            for (int ly = 0; ly < 4; ++ly)
                for (int lx = 0; lx < 8; ++lx)
                    first[size_t(ly) * size_t(m_PlaneWidth) + size_t(lx)] =
                        uint8_t(((modulation >> (ly * 8 + lx)) & 1u) * 8);
            return;
        }
        // Interpolated: two bits at the checkerboard positions ((x ^ y) even, in row order); the
        // others are filled from their neighbours, along the axes the block's bits give.
        const uint32_t bits = InterpolatedBits(modulation);
        const uint8_t axes = (modulation & 1u) == 0 ? kBoth : (modulation & (1u << 20)) ? kVertical : kHorizontal;
        for (int ly = 0; ly < 4; ++ly)
            for (int lx = 0; lx < 8; ++lx)
                first[size_t(ly) * size_t(m_PlaneWidth) + size_t(lx)] =
                    ((lx ^ ly) & 1) == 0 ? kWeights4[0][(bits >> (2 * ((ly * 8 + lx) / 2))) & 3u] : uint8_t(kInterpolated | axes);
    }

    // A pixel to fill has stored neighbours only (the neighbours of an odd checkerboard position
    // are even ones, or pixels of direct blocks), so the plane can be filled in place.
    void FillInterpolatedWeights(int columns, int rows)
    {
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < columns; ++x)
            {
                uint8_t& weight = m_Weights[size_t(y) * size_t(m_PlaneWidth) + size_t(x)];
                if ((weight & kInterpolated) == 0)
                    continue;
                const int axes = weight & 3;
                const int left = WeightAt(x - 1, y), right = WeightAt(x + 1, y);
                const int up = WeightAt(x, y - 1), down = WeightAt(x, y + 1);
                weight = uint8_t(axes == kBoth         ? (left + right + up + down + 2) / 4
                                 : axes == kHorizontal ? (left + right + 1) / 2
                                                       : (up + down + 1) / 2);
            }
    }

    int m_GridWidth, m_GridHeight, m_PlaneWidth, m_PlaneHeight;
    // Every entry is written by the constructor before it is read: no zero fill.
    std::unique_ptr<Block[]> m_Blocks;
    std::unique_ptr<uint8_t[]> m_Weights;
};
}  // namespace

// The low 16 bits of v spread to the even bit positions.
static uint32_t SpreadBits(uint32_t v)
{
    v &= 0xFFFFu;
    v = (v | (v << 8)) & 0x00FF00FFu;
    v = (v | (v << 4)) & 0x0F0F0F0Fu;
    v = (v | (v << 2)) & 0x33333333u;
    v = (v | (v << 1)) & 0x55555555u;
    return v;
}

PvrtcColour PvrtcUnpackColourB(uint32_t word)
{
    const uint32_t c = word >> 16;
    if (c & 0x8000u)
        return PvrtcColour{{int((c >> 10) & 31), int((c >> 5) & 31), int(c & 31), 15}};
    return PvrtcColour{{Widen4To5(int((c >> 8) & 15)), Widen4To5(int((c >> 4) & 15)), Widen4To5(int(c & 15)),
                        int((c >> 12) & 7) << 1}};
}

PvrtcColour PvrtcUnpackColourA(uint32_t word)
{
    const uint32_t c = word & 0xFFFFu;
    if (c & 0x8000u)
        return PvrtcColour{{int((c >> 10) & 31), int((c >> 5) & 31), Widen4To5(int((c >> 1) & 15)), 15}};
    const int b3 = int((c >> 1) & 7);
    return PvrtcColour{{Widen4To5(int((c >> 8) & 15)), Widen4To5(int((c >> 4) & 15)), (b3 << 2) | (b3 >> 1),
                        int((c >> 12) & 7) << 1}};
}

uint32_t PvrtcTwiddleIndex(uint32_t gridWidth, uint32_t gridHeight, uint32_t x, uint32_t y)
{
    const uint32_t smaller = std::min(gridWidth, gridHeight);
    // The interleaved bits: those below the smaller side (a power of two; 0 or 1 interleave none).
    uint32_t shift = 0;
    while (shift < 16 && (1u << shift) < smaller)
        ++shift;
    const uint32_t mask = (1u << shift) - 1u;
    const uint32_t larger = gridHeight < gridWidth ? x : y;
    return SpreadBits(y & mask) | (SpreadBits(x & mask) << 1) | ((larger >> shift) << (2 * shift));
}

bool PvrtcBlockGrid(int width, int height, bool twoBitsPerPixel, int& gridWidth, int& gridHeight)
{
    if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height))
    {
        ErrorStringMsg("PVRTC image %d x %d refused: both sides must be powers of two", width, height);
        return false;
    }
    gridWidth = std::max(2, width / (twoBitsPerPixel ? 8 : 4));
    gridHeight = std::max(2, height / 4);
    return true;
}

bool DecodePvrtcImage(const uint8_t* src, int width, int height, bool twoBitsPerPixel, uint8_t* dst, int dstWidth,
                      int dstHeight)
{
    int gridWidth = 0, gridHeight = 0;
    if (src == nullptr || dst == nullptr || dstWidth < 1 || dstHeight < 1 ||
        !PvrtcBlockGrid(width, height, twoBitsPerPixel, gridWidth, gridHeight))
        return false;
    const int columns = std::min(width, dstWidth), rows = std::min(height, dstHeight);
    if (twoBitsPerPixel)
        Decoder<true>(src, gridWidth, gridHeight).Decode(dst, dstWidth, columns, rows);
    else
        Decoder<false>(src, gridWidth, gridHeight).Decode(dst, dstWidth, columns, rows);
    return true;
}
