#pragma once
// CPU skinning of one skinned mesh: the skin job record (source vertices, destination, influences,
// pose matrices, blend-shape weights) and the routine that deforms the vertices, blend shapes first,
// then linear blend skinning through the vector kernels or, when those decline, the generic routines.
//
// A record is one 64-byte aligned block from the job allocator: a 128-byte header, then the pose
// matrices (room for max(1, bone count)), then the blend-shape weights. It is reference counted: the
// renderer that keeps it between frames and the job batch that runs it each hold a reference, and
// the release that reaches zero waits for the skin-matrix fence, drops the held mesh data and frees
// the block.
//
// Threads: DeformSkinnedMesh runs on job workers or on the render thread and writes only the
// record's destination and a temporary block of its own; the count and the mesh-data release are
// atomic.

#include <atomic>
#include <cstdint>

#include "Runtime/Graphics/Mesh/BoneWeights.h"
#include "Runtime/Graphics/Mesh/SkinningKernels.h"
#include "Runtime/Jobs/JobTypes.h"

struct BlendShapeData;
struct SharedMeshData;

inline constexpr size_t kSkinJobRecordHeaderSize = 128;
inline constexpr size_t kSkinJobRecordAlignment = 64;

struct alignas(kSkinJobRecordAlignment) SkinJobRecord
{
    // When set, the job callback makes it the destination before skinning (memory a device mapped).
    void* destinationOverride;
    const void* sourceVertices;
    void* destination;
    // Int32 bone indices, BoneWeights2 or BoneWeights4 records, by bones per vertex.
    const void* influences;
    Matrix4x4f* poseMatrices;
    float* blendShapeWeights;
    const BlendShapeData* blendShapeData;
    SharedMeshData* sharedMeshData; // a held reference, or null
    JobFence skinMatrixFence;
    uint32_t sourceStride;
    int32_t bonesPerVertex;
    int32_t boneCount; // 0: no skinning
    uint32_t vertexCount;
    uint32_t blendShapeWeightCount;
    std::atomic<int32_t> refCount;
    uint8_t hasNormals;
    uint8_t hasTangents;
    uint8_t releaseAfterRun;
};
static_assert(sizeof(SkinJobRecord) == kSkinJobRecordHeaderSize, "the skin job header is 128 bytes");

// The block for boneCount pose matrices and blendShapeWeightCount weights: header zeroed, count 1,
// release-after-run set, the matrices right after the header, the weights (when any) after them.
// Null when the block cannot be had (logged by the allocator).
SkinJobRecord* AllocateSkinJobRecord(int32_t boneCount, uint32_t blendShapeWeightCount);
// Drops one reference; the last one waits for the fence, releases the mesh data and frees the
// block. Null is ignored.
void ReleaseSkinJobRecord(SkinJobRecord* record);
void RetainSkinJobRecord(SkinJobRecord* record);

// Skins (and blend-shapes) the record's vertices into its destination; false without a destination.
bool DeformSkinnedMesh(SkinJobRecord& record);
// Job entry (userData is the record): the destination override, the deformation, then the
// release when the record asks for it.
void SkinJobCallback(void* userData);
// The vector kernels; false when they decline (tangents without normals, or a source stride that
// is not the packed record the channels make).
bool SkinWithKernels(const SkinJobRecord& record);
// The same over other source vertices of the record's layout (the blend-shaped copy).
bool SkinWithKernels(const SkinJobRecord& record, const void* sourceVertices);

// The influence records of fewer bones from four-bone weights. One bone: bone index 0. Two bones: the
// first two weights scaled to sum to 1; a vertex whose first two weights sum to zero (or are not
// finite) gets its whole weight on its first bone, (1, 0).
void BuildSkinInfluences1(const BoneWeights4* weights, uint32_t count, int32_t* out);
void BuildSkinInfluences2(const BoneWeights4* weights, uint32_t count, BoneWeights2* out);
