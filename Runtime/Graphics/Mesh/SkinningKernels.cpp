/*
 * Transforms raw vertex arrays by 4x4 matrices using SSE, with a scalar twin for each family of
 * vertex kernels. Skinning blends one matrix per vertex from its influence record, while the
 * position and sprite transforms load a single matrix for the whole run. The vector loops walk
 * source and destination forward, letting each 16-byte store spill into bytes that a later store
 * overwrites, so the ascending write order matters. The final vertex gets separate handling
 * because nothing follows it to absorb a spill or an over-read. Callers reach the templates
 * through plain wrapper functions or function tables. No state is kept between calls.
 */
#include "Runtime/Graphics/Mesh/SkinningKernels.h"

#include <emmintrin.h>
#include <xmmintrin.h>

#include <cstring>

#include "Runtime/Graphics/Mesh/BoneWeights.h"
#include "Runtime/Graphics/Mesh/SkinningVectorMath.h"
#include "Runtime/Math/Matrix4x4Kernel.h"

using namespace SkinningVectorMath;

namespace
{
// Counted in bytes, not vertices: 256 is about 21 position-only records of 12 bytes, but only 6
// full records of 40. Near the end of a run the hinted address lies past the source, which does no
// harm because a prefetch does not fault.
constexpr int kSkinPrefetchDistance = 256;
constexpr int kTransformPrefetchDistance = 512;

// One vertex with whole 16-byte loads and stores: reads up to 4 bytes past a position or normal and
// writes 4 bytes past the record's 12-byte items, which the caller guarantees are inside its arrays.
template <int Channels>
inline void SkinOne(const __m128 (&b)[4], const uint8_t* source, uint8_t* destination)
{
    const float* in = reinterpret_cast<const float*>(source);
    float* out = reinterpret_cast<float*>(destination);
    // The load's fourth lane holds whatever follows the position; TransformPoint uses only lanes 0
    // to 2, so its value has no effect. The result's fourth lane is likewise meaningless, and
    // there is no divide by w.
    const __m128 position = TransformPoint(b, _mm_loadu_ps(in));
    if constexpr (Channels == int(SkinChannels::kPosition))
    {
        _mm_storeu_ps(out, position);
    }
    else
    {
        const __m128 normal = TransformDirection(b, _mm_loadu_ps(in + 3));
        if constexpr (Channels == int(SkinChannels::kPositionNormalTangent))
        {
            const __m128 tangentIn = _mm_loadu_ps(in + 6);
            // The matrix product leaves no usable w, so the source tangent's own w is put back in
            // lane 3.
            const __m128 tangent = KeepW(TransformDirection(b, tangentIn), tangentIn);
            // Stores must go in ascending order: position fills floats 0 to 3, normal 3 to 6,
            // tangent 6 to 9. Each store replaces the stray lane of the one before; reversed, the
            // position's fourth lane would destroy normal.x.
            _mm_storeu_ps(out, position);
            _mm_storeu_ps(out + 3, normal);
            _mm_storeu_ps(out + 6, tangent);
        }
        else
        {
            _mm_storeu_ps(out, position);
            _mm_storeu_ps(out + 3, normal);
        }
    }
}

// The range must be a whole number of packed records, and bone indices are used unchecked, so each
// must be valid for the matrix array. Destination and source must not overlap: a 12-byte position
// is stored as 16 bytes, which would spoil the first float of the next record before it is read.
template <int Bones, int Channels>
void SkinKernel(const Matrix4x4f* matrices, const uint8_t* source, const uint8_t* end, const void* influences,
                uint8_t* destination)
{
    constexpr size_t stride = SkinVertexSize(SkinChannels(Channels));
    constexpr size_t influenceSize = InfluenceSize<Bones>();
    const uint8_t* influence = static_cast<const uint8_t*>(influences);
    // An empty range leaves before the first blend, so not even one influence is read.
    if (source >= end)
        return;
    // Start of the final record. With three positions, end is source + 36 and last is source + 24,
    // so the loop handles offsets 0 and 12 and the tail handles 24.
    const uint8_t* last = end - stride;
    __m128 b[4];
    BlendMatrix<Bones>(matrices, influence, b);
    while (source < last)
    {
        _mm_prefetch(reinterpret_cast<const char*>(source + kSkinPrefetchDistance), _MM_HINT_T0);
        // Copied because the blend below replaces b with the next vertex's matrix while this
        // vertex still has to be transformed.
        const __m128 current[4] = {b[0], b[1], b[2], b[3]};
        // The next vertex exists: its matrix loads overlap this vertex's arithmetic.
        influence += influenceSize;
        // Reading one influence ahead stays in range because source < last means another vertex
        // follows. On leaving the loop, b already holds the last vertex's matrix, which the tail
        // uses.
        BlendMatrix<Bones>(matrices, influence, b);
        SkinOne<Channels>(current, source, destination);
        source += stride;
        destination += stride;
    }
    // The last vertex through local records, so nothing past it is read or written.
    alignas(16) uint8_t in[48] = {};
    // 48 bytes cover the largest record (40) and the 28 bytes SkinOne touches for a 24-byte one.
    // The input copy is zeroed so lanes past a short record read as zero rather than indeterminate
    // values.
    alignas(16) uint8_t out[48];
    std::memcpy(in, source, stride);
    SkinOne<Channels>(b, in, out);
    std::memcpy(destination, out, stride);
}

// ---- Scalar reference ----

struct ScalarMatrix
{
    // Indexed [column][row], the same order as m_Data, so a matrix can be copied in with one
    // 64-byte memcpy.
    float c[4][4];
};

// Scalar counterpart of BlendMatrix. Any count other than 1 or 2 is read as a four-bone record, so
// the caller must filter counts first.
ScalarMatrix BlendReference(int bones, const Matrix4x4f* matrices, const uint8_t* influence)
{
    ScalarMatrix b{};
    if (bones == 1)
    {
        int32_t bone;
        std::memcpy(&bone, influence, 4);
        // One-bone influences carry no weight; the bone's matrix is taken whole.
        std::memcpy(&b, matrices[bone].m_Data, sizeof(b));
        return b;
    }
    if (bones == 2)
    {
        BoneWeights2 record;
        std::memcpy(&record, influence, sizeof(record));
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
            {
                // Element 4 * c + r is column c, row r: column 2, row 1 is element 9.
                const float a = record.weight[0] * matrices[record.boneIndex[0]].m_Data[4 * c + r];
                const float d = record.weight[1] * matrices[record.boneIndex[1]].m_Data[4 * c + r];
                b.c[c][r] = a + d;
            }
        return b;
    }
    BoneWeights4 record;
    std::memcpy(&record, influence, sizeof(record));
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
        {
            // Terms are added strictly from bone 0 to bone 3, as BlendMatrix does. Float addition
            // is not associative, so another order could round differently and drift from the
            // vector result.
            float sum = record.weight[0] * matrices[record.boneIndex[0]].m_Data[4 * c + r];
            for (int k = 1; k < 4; ++k)
            {
                const float term = record.weight[k] * matrices[record.boneIndex[k]].m_Data[4 * c + r];
                sum = sum + term;
            }
            b.c[c][r] = sum;
        }
    return b;
}

// Writes three floats and leaves out[3] alone. in and out must be separate, since out[0] is
// written before in[0] is read for the next row.
void TransformReference(const ScalarMatrix& b, const float* in, float* out, bool point)
{
    for (int r = 0; r < 3; ++r)
    {
        const float x = b.c[0][r] * in[0];
        const float y = b.c[1][r] * in[1];
        const float z = b.c[2][r] * in[2];
        float sum = x + y;
        sum = sum + z;
        // Translation is added last and only for points. With an identity rotation and translation
        // (10, 0, 0), the point (1, 2, 3) becomes (11, 2, 3), while the same direction stays (1,
        // 2, 3).
        out[r] = point ? sum + b.c[3][r] : sum;
    }
}
} // namespace

void Matrix4x4Copy(const Matrix4x4f* source, Matrix4x4f* destination)
{
    const float* in = source->m_Data;
    float* out = destination->m_Data;
    // All four columns are loaded before the first store, so source and destination may be the
    // same matrix or overlap.
    const __m128 c0 = _mm_loadu_ps(in);
    const __m128 c1 = _mm_loadu_ps(in + 4);
    const __m128 c2 = _mm_loadu_ps(in + 8);
    const __m128 c3 = _mm_loadu_ps(in + 12);
    _mm_storeu_ps(out, c0);
    _mm_storeu_ps(out + 4, c1);
    _mm_storeu_ps(out + 8, c2);
    _mm_storeu_ps(out + 12, c3);
}

void MultiplyMatrices4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out)
{
    Matrix4x4fMultiplyInline(a->m_Data, b->m_Data, out->m_Data);
}

void MultiplyMatrixArrayWithBase(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b,
                                 Matrix4x4f* out, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        // The inner product goes to a local because the multiply's output must not alias its
        // inputs. For a column vector the result applies b[i] first, then a[i], then base.
        alignas(16) float product[16];
        Matrix4x4fMultiplyInline(a[i].m_Data, b[i].m_Data, product);
        Matrix4x4fMultiplyInline(base->m_Data, product, out[i].m_Data);
    }
}

// This and the eight wrappers after it give each SkinKernel instantiation the plain SkinKernelFunc
// signature that the table in GetSkinKernel holds.
void SkinPosition1(const Matrix4x4f* m, const uint8_t* s, const uint8_t* e, const void* i, uint8_t* d)
{
    SkinKernel<1, int(SkinChannels::kPosition)>(m, s, e, i, d);
}
void SkinPositionNormal1(const Matrix4x4f* m, const uint8_t* s, const uint8_t* e, const void* i, uint8_t* d)
{
    SkinKernel<1, int(SkinChannels::kPositionNormal)>(m, s, e, i, d);
}
void SkinPositionNormalTangent1(const Matrix4x4f* m, const uint8_t* s, const uint8_t* e, const void* i,
                                uint8_t* d)
{
    SkinKernel<1, int(SkinChannels::kPositionNormalTangent)>(m, s, e, i, d);
}
void SkinPosition2(const Matrix4x4f* m, const uint8_t* s, const uint8_t* e, const void* i, uint8_t* d)
{
    SkinKernel<2, int(SkinChannels::kPosition)>(m, s, e, i, d);
}
void SkinPositionNormal2(const Matrix4x4f* m, const uint8_t* s, const uint8_t* e, const void* i, uint8_t* d)
{
    SkinKernel<2, int(SkinChannels::kPositionNormal)>(m, s, e, i, d);
}
void SkinPositionNormalTangent2(const Matrix4x4f* m, const uint8_t* s, const uint8_t* e, const void* i,
                                uint8_t* d)
{
    SkinKernel<2, int(SkinChannels::kPositionNormalTangent)>(m, s, e, i, d);
}
void SkinPosition4(const Matrix4x4f* m, const uint8_t* s, const uint8_t* e, const void* i, uint8_t* d)
{
    SkinKernel<4, int(SkinChannels::kPosition)>(m, s, e, i, d);
}
void SkinPositionNormal4(const Matrix4x4f* m, const uint8_t* s, const uint8_t* e, const void* i, uint8_t* d)
{
    SkinKernel<4, int(SkinChannels::kPositionNormal)>(m, s, e, i, d);
}
void SkinPositionNormalTangent4(const Matrix4x4f* m, const uint8_t* s, const uint8_t* e, const void* i,
                                uint8_t* d)
{
    SkinKernel<4, int(SkinChannels::kPositionNormalTangent)>(m, s, e, i, d);
}

SkinKernelFunc GetSkinKernel(int bonesPerVertex, SkinChannels channels)
{
    // Rows follow SkinBonesTableRow and columns the SkinChannels values, so reordering either
    // breaks the lookup. Four bones with position and normal give row 2, column 1:
    // SkinPositionNormal4.
    static constexpr SkinKernelFunc kKernels[3][kSkinChannelsCount] = {
        {SkinPosition1, SkinPositionNormal1, SkinPositionNormalTangent1},
        {SkinPosition2, SkinPositionNormal2, SkinPositionNormalTangent2},
        {SkinPosition4, SkinPositionNormal4, SkinPositionNormalTangent4},
    };
    const int row = SkinBonesTableRow(bonesPerVertex);
    const int column = int(channels);
    // An unsupported bone count, such as 3, arrives as row -1. The column test also catches a
    // channels value cast from an out-of-range integer.
    if (row < 0 || column < 0 || column >= kSkinChannelsCount)
        return nullptr;
    return kKernels[row][column];
}

void SkinVerticesReference(int bonesPerVertex, SkinChannels channels, const Matrix4x4f* matrices,
                           const uint8_t* sourceBegin, const uint8_t* sourceEnd, const void* influences,
                           uint8_t* destination)
{
    if (bonesPerVertex != 1 && bonesPerVertex != 2 && bonesPerVertex != 4)
        return;
    const size_t stride = SkinVertexSize(channels);
    // These sizes must match what BlendReference reads per vertex, or every influence after the
    // first would be misread.
    const size_t influenceSize = bonesPerVertex == 1 ? 4u : bonesPerVertex == 2 ? 16u : 32u;
    const uint8_t* influence = static_cast<const uint8_t*>(influences);
    for (const uint8_t* source = sourceBegin; source < sourceEnd; source += stride)
    {
        // Ten floats hold the largest record, 40 bytes. Smaller channel sets fill only the first 3
        // or 6, and the copy out takes just stride bytes, so the unset floats never leave.
        float in[10];
        float out[10];
        std::memcpy(in, source, stride);
        const ScalarMatrix b = BlendReference(bonesPerVertex, matrices, influence);
        TransformReference(b, in, out, true);
        if (channels != SkinChannels::kPosition)
            TransformReference(b, in + 3, out + 3, false);
        if (channels == SkinChannels::kPositionNormalTangent)
        {
            TransformReference(b, in + 6, out + 6, false);
            out[9] = in[9];
        }
        std::memcpy(destination, out, stride);
        destination += stride;
        influence += influenceSize;
    }
}

// ---- Position transforms ----

namespace
{
inline void LoadMatrix(const Matrix4x4f* matrix, __m128 (&m)[4])
{
    for (int c = 0; c < 4; ++c)
        m[c] = _mm_loadu_ps(matrix->m_Data + 4 * c);
}

// Words is the number of 32-bit values copied after each position. The stride must be non-zero and
// divide the source range evenly, because the loop stops by comparing against the start of the
// last record.
template <int Words>
void TransformPositionsKernel(const uint8_t* source, const uint8_t* end, const uint8_t* copySource,
                              const Matrix4x4f* matrix, uint8_t* destination, uint32_t stride)
{
    // The output is packed whatever the source stride: two copied words give 20 bytes per vertex.
    constexpr size_t outSize = 12 + 4 * Words;
    if (source >= end)
        return;
    __m128 m[4];
    LoadMatrix(matrix, m);
    // 16-byte position loads while another vertex follows; the last vertex is read exactly.
    const uint8_t* last = end - stride;
    while (source < last)
    {
        _mm_prefetch(reinterpret_cast<const char*>(source + kTransformPrefetchDistance), _MM_HINT_T0);
        const __m128 position = TransformPoint(m, _mm_loadu_ps(reinterpret_cast<const float*>(source)));
        // Has to precede the copy. The store's fourth lane lands on bytes 12 to 15, which the
        // copied words then replace; with no words, the next vertex's position does.
        _mm_storeu_ps(reinterpret_cast<float*>(destination), position);
        if constexpr (Words > 0)
            std::memcpy(destination + 12, copySource, 4 * Words);
        source += stride;
        copySource += stride;
        destination += outSize;
    }
    // The tail reads and writes exactly 12 position bytes through locals, as with no copied words
    // there may be nothing after them.
    alignas(16) float in[4] = {};
    alignas(16) float out[4];
    std::memcpy(in, source, 12);
    _mm_store_ps(out, TransformPoint(m, _mm_load_ps(in)));
    std::memcpy(destination, out, 12);
    if constexpr (Words > 0)
        std::memcpy(destination + 12, copySource, 4 * Words);
}
} // namespace

// The template argument must equal the index: entry 3 copies 12 bytes and writes 24 per vertex.
const TransformPositionsFunc kTransformPositions[kTransformPositionsVariantCount] = {
    TransformPositionsKernel<0>, TransformPositionsKernel<1>, TransformPositionsKernel<2>,
    TransformPositionsKernel<3>, TransformPositionsKernel<4>, TransformPositionsKernel<5>,
};

void TransformPositionsReference(int copiedWords, const uint8_t* sourceBegin, const uint8_t* sourceEnd,
                                 const uint8_t* copySource, const Matrix4x4f* matrix, uint8_t* destination,
                                 uint32_t stride)
{
    ScalarMatrix m{};
    std::memcpy(&m, matrix->m_Data, sizeof(m));
    for (const uint8_t* source = sourceBegin; source < sourceEnd; source += stride)
    {
        float in[3];
        float out[3];
        std::memcpy(in, source, 12);
        TransformReference(m, in, out, true);
        std::memcpy(destination, out, 12);
        // With zero copied words this copies nothing and the destination advances by 12.
        std::memcpy(destination + 12, copySource, 4 * size_t(copiedWords));
        copySource += stride;
        destination += 12 + 4 * size_t(copiedWords);
    }
}

// ---- Sprite vertices ----

namespace
{
template <int Channels>
void TransformSpriteKernel(const uint8_t* source, const uint8_t* end, const Matrix4x4f* matrix,
                           uint8_t* destination, uint32_t color)
{
    constexpr size_t outSize = SpriteVertexSize(SpriteVertexChannels(Channels));
    if (source >= end)
        return;
    __m128 m[4];
    LoadMatrix(matrix, m);
    const float* c0 = matrix->m_Data;
    const float* c2 = matrix->m_Data + 8;
    // Normal and tangent depend only on the matrix, so they are built once per run. Identity gives
    // normal (0, 0, -1) and tangent (1, 0, 0, -1). They are not normalised: a uniform scale of 2
    // gives both a length of 2.
    const float normal[3] = {-c2[0], -c2[1], -c2[2]};
    const float tangent[4] = {c0[0], c0[1], c0[2], -1.0f};
    const uint8_t* last = end - kSpriteSourceVertexSize;
    // Ends through the return after the last vertex is written; the empty-range check above
    // guarantees that there is one.
    for (;;)
    {
        const bool isLast = source >= last;
        __m128 position;
        if (!isLast)
            position = TransformPoint(m, _mm_loadu_ps(reinterpret_cast<const float*>(source)));
        else
        {
            alignas(16) float in[4] = {};
            std::memcpy(in, source, 12);
            position = TransformPoint(m, _mm_load_ps(in));
        }
        // The position's fourth lane lands where the next field goes and is overwritten by it.
        _mm_storeu_ps(reinterpret_cast<float*>(destination), position);
        uint8_t* at = destination + 12;
        if constexpr (Channels != int(SpriteVertexChannels::kPlain))
        {
            std::memcpy(at, normal, 12);
            at += 12;
        }
        if constexpr (Channels == int(SpriteVertexChannels::kNormalTangent))
        {
            std::memcpy(at, tangent, 16);
            at += 16;
        }
        // Colour and UV close each layout: 12 + 4 + 8 is 24 bytes plain, 36 with the 12-byte
        // normal, and 52 with the 16-byte tangent as well.
        std::memcpy(at, &color, 4);
        std::memcpy(at + 4, source + 12, 8);
        if (isLast)
            return;
        source += kSpriteSourceVertexSize;
        destination += outSize;
    }
}
} // namespace

void TransformSpriteVertices(const uint8_t* s, const uint8_t* e, const Matrix4x4f* m, uint8_t* d, uint32_t c)
{
    TransformSpriteKernel<int(SpriteVertexChannels::kPlain)>(s, e, m, d, c);
}
void TransformSpriteVerticesNormal(const uint8_t* s, const uint8_t* e, const Matrix4x4f* m, uint8_t* d,
                                   uint32_t c)
{
    TransformSpriteKernel<int(SpriteVertexChannels::kNormal)>(s, e, m, d, c);
}
void TransformSpriteVerticesNormalTangent(const uint8_t* s, const uint8_t* e, const Matrix4x4f* m, uint8_t* d,
                                          uint32_t c)
{
    TransformSpriteKernel<int(SpriteVertexChannels::kNormalTangent)>(s, e, m, d, c);
}

// Writes each field at its exact size, so no store depends on a later one. The normal and tangent
// are rebuilt for every vertex but come out the same each time.
void TransformSpriteVerticesReference(SpriteVertexChannels channels, const uint8_t* sourceBegin,
                                      const uint8_t* sourceEnd, const Matrix4x4f* matrix,
                                      uint8_t* destination, uint32_t color)
{
    ScalarMatrix m{};
    std::memcpy(&m, matrix->m_Data, sizeof(m));
    for (const uint8_t* source = sourceBegin; source < sourceEnd; source += kSpriteSourceVertexSize)
    {
        float in[3];
        float out[3];
        std::memcpy(in, source, 12);
        TransformReference(m, in, out, true);
        uint8_t* at = destination;
        std::memcpy(at, out, 12);
        at += 12;
        if (channels != SpriteVertexChannels::kPlain)
        {
            const float normal[3] = {-m.c[2][0], -m.c[2][1], -m.c[2][2]};
            std::memcpy(at, normal, 12);
            at += 12;
        }
        if (channels == SpriteVertexChannels::kNormalTangent)
        {
            const float tangent[4] = {m.c[0][0], m.c[0][1], m.c[0][2], -1.0f};
            std::memcpy(at, tangent, 16);
            at += 16;
        }
        std::memcpy(at, &color, 4);
        std::memcpy(at + 4, source + 12, 8);
        destination += SpriteVertexSize(channels);
    }
}
