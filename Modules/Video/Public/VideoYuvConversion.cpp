/*
 * Turns one planar frame into RGBA by cutting it into rows and each row into steps of falling
 * width. ConvertYuvToRgba works out the plane pointers and the output row, then ConvertYuvRow
 * passes the row to ConvertYuvRowUpTo. There a single pixel position x runs on through the AVX2
 * loop, the SSE2 loop and the scalar routine, so each pixel is written once and the narrower steps
 * finish what the wider ones leave. The vector steps must keep to the scalar arithmetic exactly,
 * or colours would shift where one step hands over to the next.
 */
#include "Modules/Video/Public/VideoYuvConversion.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#define VIDEO_YUV_AVX2 1
#endif

namespace
{
inline uint8_t Clamp255(int v)
{
    // The sums really do leave the byte range: blue can reach 33815 >> 6 = 528 and red can fall to
    // -14240 >> 6 = -223.
    return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

#if defined(__SSE2__)
// Eight pixels' luma and doubled chroma in 16-bit lanes to RGBA. R and G before the shift lie
// within -14240..30640 and -10963..27542, so wrapping 16-bit sums give them exactly; B reaches
// 33815 and is taken with 17472 (273 × 64) added, unsigned, and 273 subtracted after the shift,
// which is the same floor.
inline void ConvertLanes(__m128i y16, __m128i u16, __m128i v16, __m128i a8, uint8_t* rgba)
{
    const __m128i zero = _mm_setzero_si128();
    // At most 74 × 255 = 18870, so this product fits a signed lane and all three channels can
    // share it.
    const __m128i c = _mm_mullo_epi16(y16, _mm_set1_epi16(74));
    // The partial sum may pass 32767 (18870 + 26010 = 44880) and wrap, but adding -14240 brings it
    // back to 30640. The shift must therefore come after the last addition.
    const __m128i r = _mm_srai_epi16(
        _mm_add_epi16(_mm_add_epi16(c, _mm_mullo_epi16(v16, _mm_set1_epi16(102))), _mm_set1_epi16(-14240)),
        6);
    const __m128i g =
        _mm_srai_epi16(_mm_add_epi16(_mm_sub_epi16(_mm_sub_epi16(c, _mm_mullo_epi16(v16, _mm_set1_epi16(52))),
                                                   _mm_mullo_epi16(u16, _mm_set1_epi16(25))),
                                     _mm_set1_epi16(8672)),
                       6);
    // The added 32 is 17472 - 17440. With Y = U = 255 the sum is 51287, which needs the logical
    // shift: 51287 >> 6 = 801, less 273 gives 528, as the scalar formula does. An arithmetic shift
    // would read that sum as negative.
    const __m128i b = _mm_sub_epi16(
        _mm_srli_epi16(
            _mm_add_epi16(_mm_add_epi16(c, _mm_mullo_epi16(u16, _mm_set1_epi16(127))), _mm_set1_epi16(32)),
            6),
        _mm_set1_epi16(273));
    // Packing with unsigned saturation is the clamp to 0..255, so no separate compare is needed.
    const __m128i r8 = _mm_packus_epi16(r, zero), g8 = _mm_packus_epi16(g, zero),
                  b8 = _mm_packus_epi16(b, zero);
    // Interleaving bytes gives RG and BA pairs; interleaving those as 16-bit units gives R, G, B,
    // A in memory order, four pixels to a register.
    const __m128i rg = _mm_unpacklo_epi8(r8, g8), ba = _mm_unpacklo_epi8(b8, a8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(rgba), _mm_unpacklo_epi16(rg, ba));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(rgba + 16), _mm_unpackhi_epi16(rg, ba));
}

// Eight pixels from x (even): four chroma samples.
inline void ConvertEight(const uint8_t* y, const uint8_t* u, const uint8_t* v, const uint8_t* alpha, int x,
                         uint8_t* rgba)
{
    const __m128i zero = _mm_setzero_si128();
    int32_t u4, v4;
    // Copying exactly four bytes keeps the read inside the chroma row and makes no demand on
    // alignment.
    std::memcpy(&u4, u + x / 2, 4);
    std::memcpy(&v4, v + x / 2, 4);
    __m128i u8 = _mm_cvtsi32_si128(u4), v8 = _mm_cvtsi32_si128(v4);
    // Interleaving a register with itself doubles each sample (u0 u0 u1 u1 ...), so both pixels of
    // a pair get the same chroma. This is why x must be even: from an odd x the pairs would be off
    // by one pixel.
    u8 = _mm_unpacklo_epi8(u8, u8);
    v8 = _mm_unpacklo_epi8(v8, v8);
    const __m128i a8 =
        alpha ? _mm_loadl_epi64(reinterpret_cast<const __m128i*>(alpha + x)) : _mm_set1_epi8(-1);
    ConvertLanes(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(y + x)), zero),
                 _mm_unpacklo_epi8(u8, zero), _mm_unpacklo_epi8(v8, zero), a8, rgba + x * 4);
}
#endif

#if defined(VIDEO_YUV_AVX2)
// The 16-bit values of both halves as bytes in their order (packing within each half would interleave
// them).
__attribute__((target("avx2"))) inline __m128i PackHalves(__m256i lanes)
{
    // The plain 128-bit pack takes the low half first and then the high half, which leaves pixels
    // 0 to 15 in order, and it clamps as well.
    return _mm_packus_epi16(_mm256_castsi256_si128(lanes), _mm256_extracti128_si256(lanes, 1));
}

// Sixteen pixels from x (even), eight chroma samples, with the eight-pixel step's arithmetic in
// 256-bit lanes (the same wrapping 16-bit sums and shifts, so the same bytes).
__attribute__((target("avx2"))) void ConvertSixteen(const uint8_t* y, const uint8_t* u, const uint8_t* v,
                                                    const uint8_t* alpha, int x, uint8_t* rgba)
{
    const __m128i u8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(u + x / 2));
    const __m128i v8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + x / 2));
    const __m256i y16 = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(y + x)));
    // The samples are doubled while still in a 128-bit register; the widening that follows keeps
    // their order across both halves.
    const __m256i u16 = _mm256_cvtepu8_epi16(_mm_unpacklo_epi8(u8, u8));
    const __m256i v16 = _mm256_cvtepu8_epi16(_mm_unpacklo_epi8(v8, v8));
    const __m256i c = _mm256_mullo_epi16(y16, _mm256_set1_epi16(74));
    const __m256i r = _mm256_srai_epi16(
        _mm256_add_epi16(_mm256_add_epi16(c, _mm256_mullo_epi16(v16, _mm256_set1_epi16(102))),
                         _mm256_set1_epi16(-14240)),
        6);
    const __m256i g = _mm256_srai_epi16(
        _mm256_add_epi16(_mm256_sub_epi16(_mm256_sub_epi16(c, _mm256_mullo_epi16(v16, _mm256_set1_epi16(52))),
                                          _mm256_mullo_epi16(u16, _mm256_set1_epi16(25))),
                         _mm256_set1_epi16(8672)),
        6);
    const __m256i b = _mm256_sub_epi16(
        _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(c, _mm256_mullo_epi16(u16, _mm256_set1_epi16(127))),
                                           _mm256_set1_epi16(32)),
                          6),
        _mm256_set1_epi16(273));
    const __m128i r8 = PackHalves(r), g8 = PackHalves(g), b8 = PackHalves(b);
    const __m128i a8 = alpha ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(alpha + x)) : _mm_set1_epi8(-1);
    // From here on the work is on 128-bit registers, so the low unpack holds pixels 0 to 7 and the
    // high one pixels 8 to 15, and the four stores below run straight on.
    const __m128i rgLow = _mm_unpacklo_epi8(r8, g8), rgHigh = _mm_unpackhi_epi8(r8, g8);
    const __m128i baLow = _mm_unpacklo_epi8(b8, a8), baHigh = _mm_unpackhi_epi8(b8, a8);
    uint8_t* out = rgba + x * 4;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(rgLow, baLow));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_unpackhi_epi16(rgLow, baLow));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), _mm_unpacklo_epi16(rgHigh, baHigh));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 48), _mm_unpackhi_epi16(rgHigh, baHigh));
}

// ConvertSixteen is compiled for AVX2 by its own target attribute, whatever the rest of the build
// targets, so it may run only after this returns true; on a processor without AVX2 it would hit an
// illegal instruction. The answer is looked up once and kept.
bool MachineHasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif
} // namespace

void ConvertYuvRowScalar(const uint8_t* y, const uint8_t* u, const uint8_t* v, const uint8_t* alpha,
                         int begin, int end, uint8_t* rgba)
{
    for (int x = begin; x < end; ++x)
    {
        // Worked values: Y = 16 with U = V = 128 gives c = 1184 and all three sums 0, so black. Y
        // = 235 with the same chroma gives 16206 >> 6 = 253 in each channel.
        const int c = 74 * y[x], uu = u[x >> 1], vv = v[x >> 1];
        uint8_t* p = rgba + x * 4;
        p[0] = Clamp255((c + 102 * vv - 14240) >> 6);
        p[1] = Clamp255((c - 52 * vv - 25 * uu + 8672) >> 6);
        p[2] = Clamp255((c + 127 * uu - 17440) >> 6);
        p[3] = alpha ? alpha[x] : 255;
    }
}

// A width of 30 takes one step of sixteen, one of eight and six scalar pixels. Since x moves by 16
// or 8 it stays even, as the vector steps require. A limit between the step sizes acts as the next
// smaller one, and below 8 all pixels go to the scalar routine.
void ConvertYuvRowUpTo(int widestStep, const uint8_t* y, const uint8_t* u, const uint8_t* v, const uint8_t* alpha,
                       int width, uint8_t* rgba)
{
    int x = 0;
#if defined(VIDEO_YUV_AVX2)
    // Each step reads sixteen luma, eight chroma and sixteen alpha bytes, all within the row.
    if (widestStep >= 16 && MachineHasAvx2())
        for (; x + 16 <= width; x += 16)
            ConvertSixteen(y, u, v, alpha, x, rgba);
#endif
#if defined(__SSE2__)
    // Each step reads eight luma, four chroma and eight alpha bytes, all within the row.
    if (widestStep >= 8)
        for (; x + 8 <= width; x += 8)
            ConvertEight(y, u, v, alpha, x, rgba);
#endif
    ConvertYuvRowScalar(y, u, v, alpha, x, width, rgba);
}

void ConvertYuvRow(const uint8_t* y, const uint8_t* u, const uint8_t* v, const uint8_t* alpha, int width,
                   uint8_t* rgba)
{
    ConvertYuvRowUpTo(16, y, u, v, alpha, width, rgba);
}

void ConvertYuvToRgba(const VideoYuvFrame& f, uint8_t* rgba, int stride)
{
    for (int row = 0; row < f.height; ++row)
    {
        // The row is widened before the multiplication, so a large frame cannot overflow int.
        const uint8_t* y = f.y + static_cast<std::ptrdiff_t>(row) * f.yStride;
        const uint8_t* u = f.u + static_cast<std::ptrdiff_t>(row >> 1) * f.uStride;
        const uint8_t* v = f.v + static_cast<std::ptrdiff_t>(row >> 1) * f.vStride;
        // A separate alpha plane wins over split alpha. With split alpha the luma row must hold 2
        // × width bytes, while f.width stays the width of the visible half.
        const uint8_t* alpha = f.alpha        ? f.alpha + static_cast<std::ptrdiff_t>(row) * f.alphaStride
                               : f.splitAlpha ? y + f.width
                                              : nullptr;
        // Only the destination is mirrored: in a flipped frame of height 4, source row 0 lands in
        // output row 3, and chroma is still chosen by the source row.
        const int outRow = f.flip ? f.height - 1 - row : row;
        ConvertYuvRow(y, u, v, alpha, f.width, rgba + static_cast<std::ptrdiff_t>(outRow) * stride);
    }
}
