#pragma once
// The vectorised 4x4 product, inline for the few hot callers that multiply per draw (the device's
// world-view product); everyone else calls Matrix4x4fMultiplyKernel (Matrix4x4.h), which is this.
// Column by column, the same products summed in the same order as the scalar definition, so every
// caller gets the same bits. out must not alias a or b.

#include <emmintrin.h>
#include <xmmintrin.h>

namespace Matrix4x4KernelDetail
{
// Lane k of a column in every lane. pshufd copies and shuffles in one instruction (shufps would
// need a copy of the column first).
template <int k>
inline __m128 Broadcast(const __m128i column)
{
    return _mm_castsi128_ps(_mm_shuffle_epi32(column, _MM_SHUFFLE(k, k, k, k)));
}

inline void MultiplyColumn(__m128 a0, __m128 a1, __m128 a2, __m128 a3, const float* b, float* out)
{
    const __m128i column = _mm_castps_si128(_mm_loadu_ps(b));
    __m128 r = _mm_mul_ps(a0, Broadcast<0>(column));
    r = _mm_add_ps(r, _mm_mul_ps(a1, Broadcast<1>(column)));
    r = _mm_add_ps(r, _mm_mul_ps(a2, Broadcast<2>(column)));
    r = _mm_add_ps(r, _mm_mul_ps(a3, Broadcast<3>(column)));
    _mm_storeu_ps(out, r);
}
} // namespace Matrix4x4KernelDetail

inline void Matrix4x4fMultiplyInline(const float* a, const float* b, float* out)
{
    using Matrix4x4KernelDetail::MultiplyColumn;
    const __m128 a0 = _mm_loadu_ps(a);
    const __m128 a1 = _mm_loadu_ps(a + 4);
    const __m128 a2 = _mm_loadu_ps(a + 8);
    const __m128 a3 = _mm_loadu_ps(a + 12);
    MultiplyColumn(a0, a1, a2, a3, b, out);
    MultiplyColumn(a0, a1, a2, a3, b + 4, out + 4);
    MultiplyColumn(a0, a1, a2, a3, b + 8, out + 8);
    MultiplyColumn(a0, a1, a2, a3, b + 12, out + 12);
}
