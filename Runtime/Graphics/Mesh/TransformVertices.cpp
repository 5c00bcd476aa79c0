/*
 * Bakes a run of vertices by sending positions through a 4x4 matrix and directions through a 3x3
 * one, packing the results back to back. TransformVertices checks its arguments, then lets
 * ChooseTransformVerticesPath pick a sprite kernel, a position kernel or a portable loop from the
 * flags, strides and sizes. The sprite and portable paths work from a mirrored copy of the matrix,
 * and the portable path derives its normal matrix from that copy. TransformedVertexSize has to
 * agree with the bytes the chosen path writes, because the returned length is computed from it.
 * Nothing is kept between calls.
 */
#include "Runtime/Graphics/Mesh/TransformVertices.h"

#include <cstring>

#include "Runtime/Graphics/Mesh/SkinningKernels.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"

namespace
{
// The flags tested inside the kOutputs blocks of TransformPortable. A flag tested there but
// missing here would, when set alone, select a loop without those blocks, and its bytes would be
// absent from the output.
constexpr uint32_t kConstantOutputs =
    kTransformConstantNormal | kTransformColor | kTransformPadding | kTransformConstantTangent;

// Smallest stride that holds the source fields the flags announce. A skipped normal still takes
// its 12 bytes, so skip-normal plus tangent gives 12 + 12 + 16 = 40.
uint32_t SourceVertexSize(uint32_t flags)
{
    uint32_t size = 12;
    if ((flags & (kTransformNormal | kTransformSkipNormal)) != 0)
        size += 12;
    if ((flags & kTransformTangent) != 0)
        size += 16;
    return size;
}

// The matrix with the flagged mirroring applied (columns 0 and 1 negated).
Matrix4x4f MirroredMatrix(const Matrix4x4f& matrix, uint32_t flags)
{
    // Negating a whole column has the same effect as negating x or y of the input before the
    // transform.
    Matrix4x4f m = matrix;
    for (int column = 0; column < 2; ++column)
    {
        const uint32_t bit = column == 0 ? kTransformMirrorX : kTransformMirrorY;
        if ((flags & bit) == 0)
            continue;
        for (int row = 0; row < 4; ++row)
            m.Get(row, column) = -m.Get(row, column);
    }
    return m;
}

// The pointer is taken by reference and moved past the 12 bytes, so successive calls lay the
// fields back to back.
void Store3(uint8_t*& at, float x, float y, float z)
{
    const float v[3] = {x, y, z};
    std::memcpy(at, v, 12);
    at += 12;
}

// One portable loop per combination of transformed normal, transformed tangent and the constant
// outputs (constant normal and tangent, colour, padding); the position and the extra words always.
template <bool kNormal, bool kTangent, bool kOutputs>
void TransformPortable(uint8_t* destination, const Matrix4x4f& m, const Matrix3x3f& n, uint32_t count,
                       const uint8_t* source, uint32_t sourceStride, const uint8_t* extra,
                       uint32_t extraStride, uint32_t extraWords, uint32_t flags, uint32_t color)
{
    // True when the source holds a normal, whether it is transformed or skipped; either way the
    // tangent then starts at byte 24 instead of 12.
    const bool skipsNormal = (flags & (kTransformNormal | kTransformSkipNormal)) != 0;
    const float sign = (flags & kTransformNegate) != 0 ? -1.0f : 1.0f;
    // Where the normal matrix sends (0, 0, 1), the same for the whole run and so computed once. It
    // is not normalised: scale in the matrix shows in its length.
    const float constantNormal[3] = {sign * n.Get(0, 2), sign * n.Get(1, 2), sign * n.Get(2, 2)};
    // Read from the mirrored matrix, so mirroring X also turns the constant tangent around, while
    // its w depends on kTransformNegate alone.
    const float constantTangent[4] = {m.Get(0, 0), m.Get(1, 0), m.Get(2, 0), sign};
    uint8_t* at = destination;
    for (uint32_t i = 0; i < count; ++i)
    {
        // The index is widened first because a 32-bit product of index and stride could wrap on a
        // large run.
        const uint8_t* in = source + size_t(i) * sourceStride;
        float p[3];
        std::memcpy(p, in, 12);
        // Elements run column by column, so m[12] to m[14] are the translation; positions receive
        // it and the directions below do not.
        Store3(at, m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12],
               m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13],
               m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14]);
        if constexpr (kNormal)
        {
            float v[3];
            std::memcpy(v, in + 12, 12);
            Store3(at, n[0] * v[0] + n[3] * v[1] + n[6] * v[2], n[1] * v[0] + n[4] * v[1] + n[7] * v[2],
                   n[2] * v[0] + n[5] * v[1] + n[8] * v[2]);
        }
        if constexpr (kOutputs)
        {
            // A transformed normal takes precedence: with both flags set only that one is written,
            // and TransformedVertexSize likewise counts 12 bytes once.
            if (!kNormal && (flags & kTransformConstantNormal) != 0)
            {
                std::memcpy(at, constantNormal, 12);
                at += 12;
            }
        }
        if constexpr (kTangent)
        {
            float t[4];
            std::memcpy(t, in + (skipsNormal ? 24 : 12), 16);
            Store3(at, n[0] * t[0] + n[3] * t[1] + n[6] * t[2], n[1] * t[0] + n[4] * t[1] + n[7] * t[2],
                   n[2] * t[0] + n[5] * t[1] + n[8] * t[2]);
            // The fourth component is not part of the direction and passes through unchanged.
            std::memcpy(at, &t[3], 4);
            at += 4;
        }
        if constexpr (kOutputs)
        {
            if ((flags & kTransformConstantTangent) != 0)
            {
                std::memcpy(at, constantTangent, 16);
                at += 16;
            }
            if ((flags & kTransformColor) != 0)
            {
                std::memcpy(at, &color, 4);
                at += 4;
            }
        }
        if (extra != nullptr && extraWords != 0)
        {
            std::memcpy(at, extra + size_t(i) * extraStride, size_t(extraWords) * 4);
            at += size_t(extraWords) * 4;
        }
        if constexpr (kOutputs)
        {
            if ((flags & kTransformPadding) != 0)
            {
                std::memset(at, 0, 8);
                at += 8;
            }
        }
    }
}

using PortableFunc = void (*)(uint8_t*, const Matrix4x4f&, const Matrix3x3f&, uint32_t, const uint8_t*,
                              uint32_t, const uint8_t*, uint32_t, uint32_t, uint32_t, uint32_t);
// By (normal, tangent) bits, then with the constant outputs.
const PortableFunc kPortable[2][4] = {
    {TransformPortable<false, false, false>, TransformPortable<true, false, false>,
     TransformPortable<false, true, false>, TransformPortable<true, true, false>},
    {TransformPortable<false, false, true>, TransformPortable<true, false, true>,
     TransformPortable<false, true, true>, TransformPortable<true, true, true>},
};
} // namespace

// Position, colour and an extra size of 10 give 12 + 4 + 8 = 24, because a trailing part of a word
// is dropped. Both tangent flags together count 32 bytes, since the two tangents are written one
// after the other.
uint32_t TransformedVertexSize(uint32_t flags, uint32_t extraSize, bool hasExtra)
{
    uint32_t size = 12;
    if ((flags & (kTransformNormal | kTransformConstantNormal)) != 0)
        size += 12;
    if ((flags & kTransformTangent) != 0)
        size += 16;
    if ((flags & kTransformConstantTangent) != 0)
        size += 16;
    if ((flags & kTransformColor) != 0)
        size += 4;
    if (hasExtra)
        size += extraSize / 4 * 4;
    if ((flags & kTransformPadding) != 0)
        size += 8;
    return size;
}

TransformVerticesPath ChooseTransformVerticesPath(uint32_t sourceStride, const uint8_t* source,
                                                  const uint8_t* extraSource, uint32_t extraStride,
                                                  uint32_t extraSize, uint32_t flags)
{
    // The sprite kernels read the UV words right behind the position and write no padding, and
    // their constant normal is the matrix's own third column: only the layouts they produce exactly.
    const bool spriteLayout =
        (flags & kTransformNegate) != 0 &&
        (flags & (kTransformNormal | kTransformTangent | kTransformSkipNormal | kTransformPadding)) == 0 &&
        sourceStride == kSpriteSourceVertexSize && extraSize >= 8 && extraSize <= 11 &&
        (flags & kTransformColor) != 0 &&
        !((flags & kTransformConstantTangent) != 0 && (flags & kTransformConstantNormal) == 0) &&
        !((flags & kTransformConstantNormal) != 0 && (flags & kTransformInverseTranspose) != 0) &&
        extraSource != nullptr && extraSource == source + 12 && extraStride == sourceStride;
    if (spriteLayout)
        return TransformVerticesPath::kSpriteKernel;
    // The position kernel receives a single stride for both streams, so an extra stream with a
    // stride of its own needs the portable loop.
    const bool ownStride = extraSource != nullptr && extraStride != sourceStride;
    // Sizes up to 23 hold at most 23 / 4 = 5 whole words, which bounds the index TransformVertices
    // uses on kTransformPositions.
    if (extraSize > 23 || ownStride || flags != 0)
        return TransformVerticesPath::kPortable;
    return TransformVerticesPath::kPositionKernel;
}

uint32_t TransformVertices(float* destination, const Matrix4x4f& matrix, uint32_t vertexCount,
                           const uint8_t* source, uint32_t sourceStride, const uint8_t* extraSource,
                           uint32_t extraStride, uint32_t extraSize, uint32_t flags, uint32_t color)
{
    if (vertexCount == 0)
        return 0;
    if (destination == nullptr || source == nullptr)
    {
        ErrorString("TransformVertices: no source or destination");
        return 0;
    }
    // The extra stride has to cover whole words only: an extra size of 10 needs a stride of at
    // least 8.
    if (sourceStride < SourceVertexSize(flags) || (extraSource != nullptr && extraStride < extraSize / 4 * 4))
    {
        ErrorStringMsg("TransformVertices: a stride of %u (extra %u) is shorter than the vertex it holds",
                       sourceStride, extraStride);
        return 0;
    }
    const uint32_t vertexSize = TransformedVertexSize(flags, extraSize, extraSource != nullptr);
    uint8_t* out = reinterpret_cast<uint8_t*>(destination);
    const uint8_t* sourceEnd = source + size_t(vertexCount) * sourceStride;

    switch (ChooseTransformVerticesPath(sourceStride, source, extraSource, extraStride, extraSize, flags))
    {
        case TransformVerticesPath::kSpriteKernel:
        {
            const Matrix4x4f m = MirroredMatrix(matrix, flags);
            const bool normal = (flags & kTransformConstantNormal) != 0;
            const bool tangent = (flags & kTransformConstantTangent) != 0;
            // A constant tangent without a constant normal never arrives here, as
            // ChooseTransformVerticesPath sends it to the portable loop; the last branch therefore
            // means neither.
            if (normal && tangent)
                TransformSpriteVerticesNormalTangent(source, sourceEnd, &m, out, color);
            else if (normal)
                TransformSpriteVerticesNormal(source, sourceEnd, &m, out, color);
            else
                TransformSpriteVertices(source, sourceEnd, &m, out, color);
            break;
        }
        case TransformVerticesPath::kPositionKernel:
        {
            const int words = extraSource != nullptr ? int(extraSize / 4) : 0;
            // The kernel steps its copy source even when it copies nothing.
            kTransformPositions[words](source, sourceEnd, extraSource != nullptr ? extraSource : source,
                                       &matrix, out, sourceStride);
            break;
        }
        case TransformVerticesPath::kPortable:
        {
            const Matrix4x4f m = MirroredMatrix(matrix, flags);
            Matrix3x3f n;
            // Taken from the mirrored matrix, so normals and tangents flip together with the
            // positions.
            Matrix3x3fFromMatrix4x4f(n, m);
            if ((flags & kTransformInverseTranspose) != 0)
                Matrix3x3fInvertTranspose(n);
            // Bit 0 is the normal and bit 1 the tangent, matching the column order of kPortable;
            // both set give index 3.
            const int channels =
                ((flags & kTransformNormal) != 0 ? 1 : 0) | ((flags & kTransformTangent) != 0 ? 2 : 0);
            const int outputs = (flags & kConstantOutputs) != 0 ? 1 : 0;
            kPortable[outputs][channels](out, m, n, vertexCount, source, sourceStride, extraSource,
                                         extraStride, extraSource != nullptr ? extraSize / 4 : 0, flags,
                                         color);
            break;
        }
    }
    return vertexSize * vertexCount;
}
