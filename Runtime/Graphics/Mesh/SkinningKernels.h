#pragma once
// The arithmetic of skinning and of baking a transform into vertices, on raw arrays: 4x4 matrix
// products for building skin matrices, the nine skinning kernels (one, two or four bones per vertex;
// position, position and normal, or position, normal and tangent), the six position-transform
// kernels and the three sprite-vertex kernels. They know nothing of meshes or renderers.
//
// Matrices are Matrix4x4f (column-major, 64 bytes). A point p goes to c0*x + c1*y + c2*z + c3, a
// direction to c0*x + c1*y + c2*z; directions are never renormalised.
//
// Memory contract: the vector loops read whole 16-byte vectors while another vertex follows, and
// store 16 bytes for a 12-byte item whose last four bytes the next item overwrites; the last vertex
// of every run is loaded and stored exactly, so no kernel reads or writes a byte outside
// [begin, end) of its sources or past the last destination record. Every run holds at least one
// vertex (begin < end).
//
// Beside each vector kernel is a plain scalar reference (the *Reference functions) that forms the
// same sums in the same order; the two agree up to float rounding and the tests hold them to it.
//
// Threads: stateless; any thread.

#include <cstddef>
#include <cstdint>

#include "Runtime/Math/Matrix4x4.h"

// The two-bone influence record: weights then bone indices (16 bytes). Skinning uses the weights
// as stored; producers normalise them.
struct alignas(8) BoneWeights2
{
    float weight[2] = {};
    int32_t boneIndex[2] = {};
};
static_assert(sizeof(BoneWeights2) == 16, "a two-bone skin record is 16 bytes");

// Which channels a skinned vertex carries, packed in this order: position (12 bytes), normal (12),
// tangent (16, w is the handedness and passes through).
enum class SkinChannels : int
{
    kPosition = 0,
    kPositionNormal = 1,
    kPositionNormalTangent = 2,
};
inline constexpr int kSkinChannelsCount = 3;

inline constexpr uint32_t SkinVertexSize(SkinChannels channels)
{
    return channels == SkinChannels::kPosition ? 12u : channels == SkinChannels::kPositionNormal ? 24u : 40u;
}

// ---- Matrices ----
void Matrix4x4Copy(const Matrix4x4f* source, Matrix4x4f* destination);
// out = a x b; out must not alias a or b.
void MultiplyMatrices4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out);
// out[i] = base x (a[i] x b[i]) for i < count (count >= 1); out must not alias the inputs.
void MultiplyMatrixArrayWithBase(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b,
                                 Matrix4x4f* out, size_t count);

// ---- Skinning ----
// (matrices, source begin, source end, influences, destination): one vertex per step while
// source < end. Sources and destinations are packed records of SkinVertexSize bytes. Influences are
// int32 bone indices for one bone, BoneWeights2 for two, BoneWeights4 for four.
using SkinKernelFunc = void (*)(const Matrix4x4f* matrices, const uint8_t* sourceBegin,
                                const uint8_t* sourceEnd, const void* influences, uint8_t* destination);

void SkinPosition1(const Matrix4x4f*, const uint8_t*, const uint8_t*, const void*, uint8_t*);
void SkinPositionNormal1(const Matrix4x4f*, const uint8_t*, const uint8_t*, const void*, uint8_t*);
void SkinPositionNormalTangent1(const Matrix4x4f*, const uint8_t*, const uint8_t*, const void*, uint8_t*);
void SkinPosition2(const Matrix4x4f*, const uint8_t*, const uint8_t*, const void*, uint8_t*);
void SkinPositionNormal2(const Matrix4x4f*, const uint8_t*, const uint8_t*, const void*, uint8_t*);
void SkinPositionNormalTangent2(const Matrix4x4f*, const uint8_t*, const uint8_t*, const void*, uint8_t*);
void SkinPosition4(const Matrix4x4f*, const uint8_t*, const uint8_t*, const void*, uint8_t*);
void SkinPositionNormal4(const Matrix4x4f*, const uint8_t*, const uint8_t*, const void*, uint8_t*);
void SkinPositionNormalTangent4(const Matrix4x4f*, const uint8_t*, const uint8_t*, const void*, uint8_t*);

// Row of 1, 2 or 4 bones per vertex in the kernel tables; -1 for any other count.
inline constexpr int SkinBonesTableRow(int bonesPerVertex)
{
    return bonesPerVertex == 1 ? 0 : bonesPerVertex == 2 ? 1 : bonesPerVertex == 4 ? 2 : -1;
}

// The kernel for 1, 2 or 4 bones per vertex and the channels; null for any other bone count.
SkinKernelFunc GetSkinKernel(int bonesPerVertex, SkinChannels channels);

// The scalar reference of the same kernels (no read past any record).
void SkinVerticesReference(int bonesPerVertex, SkinChannels channels, const Matrix4x4f* matrices,
                           const uint8_t* sourceBegin, const uint8_t* sourceEnd, const void* influences,
                           uint8_t* destination);

// ---- Position transforms ----
// (source begin, source end, copy source, matrix, destination, stride): per vertex the position (the
// first 12 bytes at the source) goes through the matrix as a point, then k 32-bit words are copied
// from the copy source; both sources advance by stride, the destination by 12 + 4k bytes.
using TransformPositionsFunc = void (*)(const uint8_t* sourceBegin, const uint8_t* sourceEnd,
                                        const uint8_t* copySource, const Matrix4x4f* matrix,
                                        uint8_t* destination, uint32_t stride);
inline constexpr int kTransformPositionsVariantCount = 6;
// Indexed by k = copied bytes / 4, 0 to 5.
extern const TransformPositionsFunc kTransformPositions[kTransformPositionsVariantCount];
void TransformPositionsReference(int copiedWords, const uint8_t* sourceBegin, const uint8_t* sourceEnd,
                                 const uint8_t* copySource, const Matrix4x4f* matrix, uint8_t* destination,
                                 uint32_t stride);

// ---- Sprite vertices ----
// Sources are position (12 bytes) and UV (8), 20 bytes each. Destinations: position', [normal = -c2],
// [tangent = (c0.xyz, -1)], colour (the same 32-bit value for every vertex), UV.
enum class SpriteVertexChannels : int
{
    kPlain = 0,         // 24 bytes per vertex
    kNormal = 1,        // 36
    kNormalTangent = 2, // 52
};
inline constexpr uint32_t kSpriteSourceVertexSize = 20;
inline constexpr uint32_t SpriteVertexSize(SpriteVertexChannels channels)
{
    return channels == SpriteVertexChannels::kPlain    ? 24u
           : channels == SpriteVertexChannels::kNormal ? 36u
                                                       : 52u;
}
using TransformSpriteFunc = void (*)(const uint8_t* sourceBegin, const uint8_t* sourceEnd,
                                     const Matrix4x4f* matrix, uint8_t* destination, uint32_t color);
void TransformSpriteVertices(const uint8_t*, const uint8_t*, const Matrix4x4f*, uint8_t*, uint32_t);
void TransformSpriteVerticesNormal(const uint8_t*, const uint8_t*, const Matrix4x4f*, uint8_t*, uint32_t);
void TransformSpriteVerticesNormalTangent(const uint8_t*, const uint8_t*, const Matrix4x4f*, uint8_t*,
                                          uint32_t);
void TransformSpriteVerticesReference(SpriteVertexChannels channels, const uint8_t* sourceBegin,
                                      const uint8_t* sourceEnd, const Matrix4x4f* matrix,
                                      uint8_t* destination, uint32_t color);
