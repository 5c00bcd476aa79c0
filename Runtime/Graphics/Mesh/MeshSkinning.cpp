/*
 * Deforms mesh vertices on the CPU from a reference-counted record that keeps its bone matrices
 * and blend shape weights in the same memory block. SkinJobCallback settles the destination and
 * hands the record to DeformSkinnedMesh, which waits for the matrices, blends shapes into a
 * temporary copy and then applies bones to that copy. Bones go through a kernel for packed layouts
 * and through SkinGeneric otherwise. The influence builders cut four-bone weights down to the one-
 * and two-bone forms.
 */
#include "Runtime/Graphics/Mesh/MeshSkinning.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Graphics/Mesh/MeshBlendShaping.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/SkinGeneric.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// The bytes the prefetch touches ahead of the kernels.
constexpr size_t kPosePrefetchLimit = 4096;
constexpr size_t kSourcePrefetchLimit = 512;
constexpr size_t kPrefetchStep = 32;
// Spare bytes behind the blended copy, as the vertex data block keeps.
constexpr size_t kBlendedCopyPadding = 16;

// Prefetches are only hints, one per 32 bytes: 100 bytes touch offsets 0, 32, 64 and 96, and 0
// bytes touch nothing.
void TouchForPrefetch(const void* data, size_t bytes)
{
    const char* at = static_cast<const char*>(data);
    for (size_t offset = 0; offset < bytes; offset += kPrefetchStep)
        __builtin_prefetch(at + offset);
}

// No bones, no blend shapes: a copy, with the first pose's 3x3 part applied to every position.
void CopyUnskinned(const SkinJobRecord& record)
{
    const size_t bytes = size_t(record.sourceStride) * record.vertexCount;
    uint8_t* destination = static_cast<uint8_t*>(record.destination);
    const uint8_t* source = static_cast<const uint8_t*>(record.sourceVertices);
    std::memcpy(destination, source, bytes);
    // A stride below 12 bytes has no room for a three-float position, so the plain copy stands.
    if (record.poseMatrices == nullptr || record.sourceStride < 12)
        return;
    const Matrix4x4f& matrix = record.poseMatrices[0];
    for (uint32_t v = 0; v < record.vertexCount; ++v)
    {
        Vector3f position;
        std::memcpy(&position, source + size_t(v) * record.sourceStride, sizeof(position));
        const Vector3f moved = matrix.MultiplyVector3(position);
        std::memcpy(destination + size_t(v) * record.sourceStride, &moved, sizeof(moved));
    }
}
} // namespace

SkinJobRecord* AllocateSkinJobRecord(int32_t boneCount, uint32_t blendShapeWeightCount)
{
    // One matrix is reserved even without bones, because CopyUnskinned reads poseMatrices[0]. With
    // 0 bones and 3 weights the block is the header, one matrix and three floats. Only the header
    // is constructed below; the caller fills the matrices and weights.
    const size_t matrices = size_t(boneCount > 1 ? boneCount : 1);
    const size_t bytes = kSkinJobRecordHeaderSize + sizeof(Matrix4x4f) * matrices +
                         sizeof(float) * size_t(blendShapeWeightCount);
    void* block = MALLOC_ALIGNED(kMemTempJobAlloc, bytes, kSkinJobRecordAlignment);
    if (block == nullptr)
        return nullptr;
    if ((reinterpret_cast<uintptr_t>(block) & (kSkinJobRecordAlignment - 1)) != 0)
        ErrorString("cachedPose should be cache line aligned");
    SkinJobRecord* record = new (block) SkinJobRecord();
    record->refCount.store(1, std::memory_order_relaxed);
    record->releaseAfterRun = 1;
    uint8_t* after = static_cast<uint8_t*>(block) + kSkinJobRecordHeaderSize;
    record->poseMatrices = reinterpret_cast<Matrix4x4f*>(after);
    if (blendShapeWeightCount != 0)
        record->blendShapeWeights = reinterpret_cast<float*>(after + sizeof(Matrix4x4f) * matrices);
    record->blendShapeWeightCount = blendShapeWeightCount;
    return record;
}

void RetainSkinJobRecord(SkinJobRecord* record)
{
    // Relaxed order is enough here, as the caller must already hold a reference that keeps the
    // record alive.
    if (record != nullptr)
        record->refCount.fetch_add(1, std::memory_order_relaxed);
}

void ReleaseSkinJobRecord(SkinJobRecord* record)
{
    if (record == nullptr)
        return;
    // fetch_sub returns the count before the decrement, so 1 marks the last owner. Acquire-release
    // order makes the other owners' writes visible before the teardown.
    if (record->refCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // A record can be dropped without having been deformed, so work behind the fence has to finish
    // before the block is freed.
    if (record->skinMatrixFence.group != nullptr)
        SyncFence(record->skinMatrixFence);
    if (record->sharedMeshData != nullptr)
        SharedMeshDataRelease(record->sharedMeshData);
    // Placement new built the record inside a raw block, so the destructor is called by hand
    // before the block is freed.
    record->~SkinJobRecord();
    FREE_WITH_LABEL(kMemTempJobAlloc, record);
}

bool SkinWithKernels(const SkinJobRecord& record)
{
    return SkinWithKernels(record, record.sourceVertices);
}

// False means that nothing was written and the caller must use SkinGeneric. This happens for
// tangents without normals and for a stride that differs from the packed size.
bool SkinWithKernels(const SkinJobRecord& record, const void* sourceVertices)
{
    if (record.hasTangents != 0 && record.hasNormals == 0)
        return false;
    const SkinChannels channels = SkinGenericChannels(record.hasNormals != 0, record.hasTangents != 0);
    // The kernels step by the packed record; any other stride goes the generic way.
    if (record.sourceStride != SkinVertexSize(channels))
        return false;
    if (record.vertexCount == 0)
        return true;
    TouchForPrefetch(record.poseMatrices,
                     std::min(sizeof(Matrix4x4f) * size_t(record.boneCount > 0 ? record.boneCount : 0),
                              kPosePrefetchLimit));
    const uint8_t* source = static_cast<const uint8_t*>(sourceVertices);
    // Starts at the second vertex; subtracting 1 cannot wrap because a count of 0 has already
    // returned. With a stride of 24, 10 vertices give 216 bytes, while 30 give 696, cut to 512.
    TouchForPrefetch(source + record.sourceStride,
                     std::min(size_t(record.sourceStride) * (record.vertexCount - 1), kSourcePrefetchLimit));
    const SkinKernelFunc kernel = GetSkinKernel(record.bonesPerVertex, channels);
    if (kernel == nullptr)
        return true;
    kernel(record.poseMatrices, source, source + size_t(record.sourceStride) * record.vertexCount,
           record.influences, static_cast<uint8_t*>(record.destination));
    return true;
}

// Returns false, with the destination untouched, when there is no destination or the temporary
// copy can't be allocated.
bool DeformSkinnedMesh(SkinJobRecord& record)
{
    if (record.skinMatrixFence.group != nullptr)
        SyncFence(record.skinMatrixFence);
    if (record.destination == nullptr)
        return false;
    const bool bones = record.boneCount > 0;
    const bool shapes = record.blendShapeWeightCount > 0 && record.blendShapeWeights != nullptr &&
                        record.blendShapeData != nullptr;
    if (!bones && !shapes)
    {
        CopyUnskinned(record);
        return true;
    }
    const size_t bytes = size_t(record.sourceStride) * record.vertexCount;
    uint8_t* blended = nullptr;
    const void* source = record.sourceVertices;
    if (shapes)
    {
        blended = static_cast<uint8_t*>(MALLOC_ALIGNED(kMemTempAlloc, bytes + kBlendedCopyPadding, 16));
        if (blended == nullptr)
            return false;
        BlendShapeApplyContext context;
        context.sourceVertices = static_cast<const uint8_t*>(record.sourceVertices);
        context.vertexCount = record.vertexCount;
        context.vertexStride = record.sourceStride;
        context.wantNormals = record.hasNormals != 0;
        context.wantTangents = record.hasTangents != 0;
        context.weights = record.blendShapeWeights;
        context.weightCount = record.blendShapeWeightCount;
        context.shapes = record.blendShapeData;
        BlendShapesApply(context, blended);
        // Clears the spare tail, so a read just past the last vertex finds zeros instead of
        // uninitialised bytes.
        std::memset(blended + bytes, 0, kBlendedCopyPadding);
        // Bones must start from the blended vertices, not the originals. Without bones the blended
        // copy is already the result.
        if (bones)
            source = blended;
        else
            std::memcpy(record.destination, blended, bytes);
    }
    if (bones && !SkinWithKernels(record, source))
        SkinGeneric(record, source);
    // Freed only after skinning, since source may point into this copy.
    if (blended != nullptr)
        FREE_WITH_LABEL(kMemTempAlloc, blended);
    return true;
}

// With releaseAfterRun set, the job uses up one reference, so whoever needs the record afterwards
// must retain it beforehand.
void SkinJobCallback(void* userData)
{
    SkinJobRecord* record = static_cast<SkinJobRecord*>(userData);
    if (record->destinationOverride != nullptr)
        record->destination = record->destinationOverride;
    DeformSkinnedMesh(*record);
    if (record->releaseAfterRun != 0)
        ReleaseSkinJobRecord(record);
}

// Weights are dropped: the first bone of each vertex takes it over completely.
void BuildSkinInfluences1(const BoneWeights4* weights, uint32_t count, int32_t* out)
{
    for (uint32_t v = 0; v < count; ++v)
        out[v] = weights[v].boneIndex[0];
}

void BuildSkinInfluences2(const BoneWeights4* weights, uint32_t count, BoneWeights2* out)
{
    for (uint32_t v = 0; v < count; ++v)
    {
        const BoneWeights4& in = weights[v];
        const float sum = in.weight[0] + in.weight[1];
        BoneWeights2& record = out[v];
        record.boneIndex[0] = in.boneIndex[0];
        record.boneIndex[1] = in.boneIndex[1];
        // Rescales the two weights to sum to 1: 0.5 and 0.3 become 0.625 and 0.375. A zero,
        // negative, NaN or infinite sum can't be divided by sensibly, so the first bone gets full
        // weight.
        if (sum > 0.0f && std::isfinite(sum))
        {
            const float inverse = 1.0f / sum;
            record.weight[0] = in.weight[0] * inverse;
            record.weight[1] = in.weight[1] * inverse;
        }
        else
        {
            record.weight[0] = 1.0f;
            record.weight[1] = 0.0f;
        }
    }
}
