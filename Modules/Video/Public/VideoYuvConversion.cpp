#include "Modules/Video/Public/VideoYuvConversion.h"

#include <algorithm>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
inline uint8_t Clamp255(int v)
{
    return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

#if defined(__SSE2__)
// Eight pixels from x (even): four chroma samples.
inline void ConvertEight(const uint8_t* y, const uint8_t* u, const uint8_t* v, const uint8_t* alpha, int x,
                         uint8_t* rgba)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i y16 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(y + x)), zero);
    // Four chroma bytes, each doubled for its two pixels.
    int32_t u4, v4;
    __builtin_memcpy(&u4, u + x / 2, 4);
    __builtin_memcpy(&v4, v + x / 2, 4);
    __m128i u8 = _mm_cvtsi32_si128(u4), v8 = _mm_cvtsi32_si128(v4);
    u8 = _mm_unpacklo_epi8(u8, u8);
    v8 = _mm_unpacklo_epi8(v8, v8);
    const __m128i u16 = _mm_unpacklo_epi8(u8, zero), v16 = _mm_unpacklo_epi8(v8, zero);
    auto lanes = [&](__m128i a16, bool high)
    { return high ? _mm_unpackhi_epi16(a16, zero) : _mm_unpacklo_epi16(a16, zero); };
    auto mul = [](__m128i a32, int k) { return _mm_madd_epi16(a32, _mm_set1_epi32(k)); };
    __m128i r[2], g[2], b[2];
    for (int h = 0; h < 2; ++h)
    {
        const __m128i yy = lanes(y16, h == 1), uu = lanes(u16, h == 1), vv = lanes(v16, h == 1);
        const __m128i c = mul(yy, 74);
        r[h] = _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(c, mul(vv, 102)), _mm_set1_epi32(-14240)), 6);
        g[h] = _mm_srai_epi32(
            _mm_add_epi32(_mm_sub_epi32(_mm_sub_epi32(c, mul(vv, 52)), mul(uu, 25)), _mm_set1_epi32(8672)),
            6);
        b[h] = _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(c, mul(uu, 127)), _mm_set1_epi32(-17440)), 6);
    }
    const __m128i r8 = _mm_packus_epi16(_mm_packs_epi32(r[0], r[1]), zero);
    const __m128i g8 = _mm_packus_epi16(_mm_packs_epi32(g[0], g[1]), zero);
    const __m128i b8 = _mm_packus_epi16(_mm_packs_epi32(b[0], b[1]), zero);
    const __m128i a8 =
        alpha ? _mm_loadl_epi64(reinterpret_cast<const __m128i*>(alpha + x)) : _mm_set1_epi8(-1);
    const __m128i rg = _mm_unpacklo_epi8(r8, g8), ba = _mm_unpacklo_epi8(b8, a8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(rgba + x * 4), _mm_unpacklo_epi16(rg, ba));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(rgba + x * 4 + 16), _mm_unpackhi_epi16(rg, ba));
}
#endif
} // namespace

void ConvertYuvRowScalar(const uint8_t* y, const uint8_t* u, const uint8_t* v, const uint8_t* alpha,
                         int begin, int end, uint8_t* rgba)
{
    for (int x = begin; x < end; ++x)
    {
        const int c = 74 * y[x], uu = u[x >> 1], vv = v[x >> 1];
        uint8_t* p = rgba + x * 4;
        p[0] = Clamp255((c + 102 * vv - 14240) >> 6);
        p[1] = Clamp255((c - 52 * vv - 25 * uu + 8672) >> 6);
        p[2] = Clamp255((c + 127 * uu - 17440) >> 6);
        p[3] = alpha ? alpha[x] : 255;
    }
}

void ConvertYuvRow(const uint8_t* y, const uint8_t* u, const uint8_t* v, const uint8_t* alpha, int width,
                   uint8_t* rgba)
{
    int x = 0;
#if defined(__SSE2__)
    // Each step reads eight luma and four chroma bytes, all within the row.
    for (; width >= 8 && x + 8 <= width; x += 8)
        ConvertEight(y, u, v, alpha, x, rgba);
#endif
    ConvertYuvRowScalar(y, u, v, alpha, x, width, rgba);
}

void ConvertYuvToRgba(const VideoYuvFrame& f, uint8_t* rgba, int stride)
{
    for (int row = 0; row < f.height; ++row)
    {
        const uint8_t* y = f.y + static_cast<std::ptrdiff_t>(row) * f.yStride;
        const uint8_t* u = f.u + static_cast<std::ptrdiff_t>(row >> 1) * f.uStride;
        const uint8_t* v = f.v + static_cast<std::ptrdiff_t>(row >> 1) * f.vStride;
        const uint8_t* alpha = f.alpha        ? f.alpha + static_cast<std::ptrdiff_t>(row) * f.alphaStride
                               : f.splitAlpha ? y + f.width
                                              : nullptr;
        const int outRow = f.flip ? f.height - 1 - row : row;
        ConvertYuvRow(y, u, v, alpha, f.width, rgba + static_cast<std::ptrdiff_t>(outRow) * stride);
    }
}
