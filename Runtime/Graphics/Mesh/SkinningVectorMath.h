#pragma once
// The per-vertex vector arithmetic the skinning kernels and the generic skinning routines share:
// blending a vertex's bone matrices column by column and applying the result to points and
// directions, summed in the order the scalar reference uses. Internal to those two units.

#include <emmintrin.h>
#include <xmmintrin.h>

#include <cstring>

#include "Runtime/Graphics/Mesh/BoneWeights.h"
#include "Runtime/Graphics/Mesh/SkinningKernels.h"

namespace SkinningVectorMath
{
template <int k>
inline __m128 Lane(__m128 v)
{
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(k, k, k, k));
}

inline const float* Column(const Matrix4x4f* matrices, int32_t bone, int column)
{
    return matrices[bone].m_Data + 4 * column;
}

// The blended matrix of one vertex, column by column, in the order the reference sums it.
template <int Bones>
inline void BlendMatrix(const Matrix4x4f* matrices, const uint8_t* influence, __m128 (&b)[4])
{
    if constexpr (Bones == 1)
    {
        int32_t bone;
        std::memcpy(&bone, influence, sizeof(bone));
        for (int c = 0; c < 4; ++c)
            b[c] = _mm_loadu_ps(Column(matrices, bone, c));
    }
    else if constexpr (Bones == 2)
    {
        BoneWeights2 record;
        std::memcpy(&record, influence, sizeof(record));
        const __m128 w0 = _mm_set1_ps(record.weight[0]);
        const __m128 w1 = _mm_set1_ps(record.weight[1]);
        for (int c = 0; c < 4; ++c)
            b[c] = _mm_add_ps(_mm_mul_ps(w0, _mm_loadu_ps(Column(matrices, record.boneIndex[0], c))),
                              _mm_mul_ps(w1, _mm_loadu_ps(Column(matrices, record.boneIndex[1], c))));
    }
    else
    {
        BoneWeights4 record;
        std::memcpy(&record, influence, sizeof(record));
        const __m128 weights = _mm_loadu_ps(record.weight);
        const __m128 w0 = Lane<0>(weights);
        const __m128 w1 = Lane<1>(weights);
        const __m128 w2 = Lane<2>(weights);
        const __m128 w3 = Lane<3>(weights);
        const float* m0 = matrices[record.boneIndex[0]].m_Data;
        const float* m1 = matrices[record.boneIndex[1]].m_Data;
        const float* m2 = matrices[record.boneIndex[2]].m_Data;
        const float* m3 = matrices[record.boneIndex[3]].m_Data;
        for (int c = 0; c < 4; ++c)
        {
            __m128 r = _mm_mul_ps(w0, _mm_loadu_ps(m0 + 4 * c));
            r = _mm_add_ps(r, _mm_mul_ps(w1, _mm_loadu_ps(m1 + 4 * c)));
            r = _mm_add_ps(r, _mm_mul_ps(w2, _mm_loadu_ps(m2 + 4 * c)));
            r = _mm_add_ps(r, _mm_mul_ps(w3, _mm_loadu_ps(m3 + 4 * c)));
            b[c] = r;
        }
    }
}

inline __m128 TransformDirection(const __m128 (&b)[4], __m128 v)
{
    __m128 r = _mm_mul_ps(b[0], Lane<0>(v));
    r = _mm_add_ps(r, _mm_mul_ps(b[1], Lane<1>(v)));
    r = _mm_add_ps(r, _mm_mul_ps(b[2], Lane<2>(v)));
    return r;
}

inline __m128 TransformPoint(const __m128 (&b)[4], __m128 v)
{
    return _mm_add_ps(TransformDirection(b, v), b[3]);
}

// xyz from the first, w from the second.
inline __m128 KeepW(__m128 xyz, __m128 w)
{
    const __m128 mask = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
    return _mm_or_ps(_mm_and_ps(mask, xyz), _mm_andnot_ps(mask, w));
}

template <int Bones>
constexpr size_t InfluenceSize()
{
    return Bones == 1 ? 4u : Bones == 2 ? sizeof(BoneWeights2) : sizeof(BoneWeights4);
}
} // namespace SkinningVectorMath
