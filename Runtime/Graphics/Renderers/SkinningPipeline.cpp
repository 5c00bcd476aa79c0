/*
 * Turns the current pose of skinned mesh renderers into skinned vertices, on the GPU where
 * settings, device and mesh allow it and on the CPU otherwise. Each skinned renderer first gets
 * one matrix per bind pose, from a job on the animator's pose or from its bone transforms. The GPU
 * path uploads them from a MatrixArrayJobOutput; the CPU path keeps them in a SkinJobRecord, whose
 * callback writes the vertices into a mapped vertex buffer or, for a cloth, into scratch memory.
 * Outputs and records are reference counted. A SkinningPass holds the fences and mapped buffers
 * between ScheduleSkinAllRenderers and CompleteSkinAllRenderers, and a batch of matrix jobs must
 * be kicked before anything waits for its fences.
 */
#include "Runtime/Graphics/Renderers/SkinningPipeline.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/GfxDevice/GPUSkinning.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/MeshBoneWeights.h"
#include "Runtime/Graphics/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Renderers/SkinnedMeshRendererManager.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Jobs/JobBatchDispatcher.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// Used twice in AllocateMatrixArrayJobOutput, for the block and for the offset of the matrices in
// it; both are needed for the first matrix to land on a 64-byte boundary.
constexpr size_t kMatrixAlignment = 64;
// Graphics capability bit: meshes are skinned on the GPU.
constexpr uint32_t kCapsGPUSkinning = 1u << 0;
// Vertex buffer usage of the skinned vertex buffer: rewritten by the CPU every frame, or by the GPU.
constexpr uint32_t kSkinnedUsageCPU = 1;
constexpr uint32_t kSkinnedUsageGPU = 3;
// Raw access (compute) target bit, and the usage of buffers only compute writes.
constexpr uint32_t kBufferTargetRaw = 1u << 2;
constexpr uint32_t kSkinnedUsageCompute = 0;
constexpr uint32_t kNormalBit = 1u << uint32_t(VertexChannel::kNormal);
constexpr uint32_t kTangentBit = 1u << uint32_t(VertexChannel::kTangent);

size_t AlignUp(size_t value, size_t alignment)
{
    // Works only for an alignment that is a power of two. For alignment 64, a value of 40 gives
    // 103 & ~63 = 64, and a value of 64 gives 127 & ~63 = 64, so an aligned value stays as it is.
    return (value + alignment - 1) & ~(alignment - 1);
}

// The heap copy of a record that a scheduled job owns. ComputeSkinMatrices builds it and
// RunAnimatorSkinJob destroys it, so it must not be touched once it has been handed over.
struct AnimatorSkinJobData
{
    AnimatorSkinMatricesJobRecord record;
};

void RunAnimatorSkinJob(void* userData)
{
    auto* data = static_cast<AnimatorSkinJobData*>(userData);
    if (AnimatorSkinMatricesJobFunc job = g_AnimatorSkinMatricesJob)
        job(&data->record);
    // The reference BuildAnimatorSkinJob took on the mesh data is dropped here, even when there
    // was no job function to run; this is what lets the mesh change while the job is pending.
    if (data->record.meshData != nullptr)
        SharedMeshDataRelease(data->record.meshData);
    // The data was made by placement new in a raw block, so it is destroyed by hand before the
    // block is freed.
    data->~AnimatorSkinJobData();
    FREE_WITH_LABEL(kMemTempJobAlloc, data);
}

// The root transform's rotation and scale (no translation): the single pose of an unskinned mesh
// that feeds a cloth.
void RootRotationScale(SkinnedMeshRenderer& renderer, Matrix4x4f& out)
{
    // Identity is the result when there is no root transform.
    Matrix4x4fSetIdentity(out);
    Transform* root = renderer.GetRootBoneTransform();
    if (root == nullptr)
        return;
    TransformGetLocalToWorldMatrix(TransformGetTransformAccess(*root), out);
    // Elements 12 to 14 hold the translation of a column-major matrix; clearing them leaves
    // rotation and scale.
    out[12] = out[13] = out[14] = 0.0f;
}

// Fills the vertex source of a record from the mesh's stream 0.
void FillSource(SkinJobRecord& record, const Mesh& mesh)
{
    // Only pointers into the mesh are stored, not the vertices, so the vertex data must outlive
    // the skinning. For a device buffer MapSkinDestination makes the record hold the shared mesh
    // data for that reason.
    const VertexData& vertices = mesh.GetVertexData();
    const StreamInfo& stream = vertices.GetStream(0);
    record.sourceVertices = vertices.GetData() + stream.offset;
    record.sourceStride = stream.stride;
    record.vertexCount = vertices.GetVertexCount();
    record.hasNormals = (vertices.GetChannelMask() & kNormalBit) != 0 ? 1 : 0;
    record.hasTangents = (vertices.GetChannelMask() & kTangentBit) != 0 ? 1 : 0;
}

void CopyBlendShapeWeights(SkinnedMeshRenderer& renderer, Mesh& mesh, SkinJobRecord& record, uint32_t count)
{
    // The count is also reset for a record without weight storage, so that the skinning doesn't
    // look for weights that were not copied.
    if (count == 0 || record.blendShapeWeights == nullptr)
    {
        record.blendShapeWeightCount = 0;
        return;
    }
    const dynamic_array<float>& weights = renderer.GetBlendShapeWeights();
    // The weights are copied, so the renderer's may change while the job runs; the shapes below
    // are only pointed to. Both the renderer's list and the record's array must hold at least
    // count entries.
    std::copy(weights.begin(), weights.begin() + count, record.blendShapeWeights);
    record.blendShapeWeightCount = count;
    record.blendShapeData = &mesh.m_Shapes;
}
} // namespace

// ---- Matrix outputs ----

MatrixArrayJobOutput* AllocateMatrixArrayJobOutput(int32_t count)
{
    if (count < 0)
        return nullptr;
    // Header and matrices share one block, so one free releases both. If the header took 40 bytes,
    // the matrices would start at byte 64, and 3 of them would make a block of 64 + 192 = 256
    // bytes. A count of 0 still gives a valid output without matrices.
    const size_t header = AlignUp(sizeof(MatrixArrayJobOutput), kMatrixAlignment);
    void* block =
        MALLOC_ALIGNED(kMemTempJobAlloc, header + sizeof(Matrix4x4f) * size_t(count), kMatrixAlignment);
    if (block == nullptr)
        return nullptr;
    auto* output = new (block) MatrixArrayJobOutput();
    output->label = kMemTempJobAlloc;
    output->matrices = reinterpret_cast<Matrix4x4f*>(static_cast<uint8_t*>(block) + header);
    output->count = count;
    return output;
}

void RetainMatrixArrayJobOutput(MatrixArrayJobOutput* output)
{
    // Relaxed order is enough because the caller already holds a reference, so the count cannot
    // reach zero meanwhile.
    if (output != nullptr)
        output->refCount.fetch_add(1, std::memory_order_relaxed);
}

void ReleaseMatrixArrayJobOutput(MatrixArrayJobOutput* output)
{
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    // The acquire-release order makes what the other holders wrote visible before the block is
    // destroyed.
    if (output == nullptr || output->refCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // A job may still be writing the matrices when the last holder lets go, so the block is freed
    // only after its fence.
    SyncFence(output->fence);
    // The label lives inside the block and has to be copied out before the destructor runs.
    const MemLabelId label = output->label;
    output->~MatrixArrayJobOutput();
    FREE_WITH_LABEL(label, output);
}

// ---- Settings ----

bool IsGPUSkinningEnabled()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr && settings->gpuSkinning &&
           (GetGraphicsCaps().meshFlags & kCapsGPUSkinning) != 0;
}

bool CanSkinOnGPU(const SkinnedMeshRenderer& renderer)
{
    // The pose buffer path carries matrices but no blend shape weights, so one active shape is
    // enough to send the renderer to the CPU path. A mesh without bind poses or bone weights has
    // nothing to skin by matrices and goes there as well.
    const Mesh* mesh = renderer.GetResolvedMesh();
    return mesh != nullptr && !mesh->GetSharedData().bindPoses.empty() && MeshHasBoneWeights(*mesh) &&
           renderer.CountActiveBlendShapes() == 0;
}

// ---- Animator jobs ----

void SetSkinMatricesOutput(AnimatorSkinMatricesJobRecord& record, Matrix4x4f* output)
{
    // Outputs from AllocateMatrixArrayJobOutput start on 64-byte boundaries and so pass this test.
    // A misaligned pointer is reported but stored all the same.
    if ((reinterpret_cast<uintptr_t>(output) & 15u) != 0)
        ErrorString("Skin matrices must be 16-byte aligned");
    record.output = output;
}

// Fills a record for the animator's matrix job, binding the bones to the animator first when that
// has not been done or is out of date. On false, out is left untouched and no reference is held.
// On true, the record points into the renderer's index array, which must stay unchanged until the
// job has run, and unless worldOnly is set it holds a reference on the mesh data that the user of
// the record must release.
bool BuildAnimatorSkinJob(SkinnedMeshRenderer& renderer, AnimatorSkinMatricesJobRecord& out, int32_t count,
                          bool worldOnly, bool freeAfterRun)
{
    Mesh* mesh = renderer.GetResolvedMesh();
    // A mapping made for another bone count (the mesh changed since it was made) is made again: the
    // job reads one skeleton index per matrix.
    const bool stale = mesh != nullptr && !renderer.m_BoneSkeletonIndices.empty() &&
                       renderer.m_BoneSkeletonIndices.size() != mesh->GetSharedData().bindPoses.size();
    if (renderer.GetBoundAnimator() == nullptr || stale)
        renderer.BindBonesToAnimator();
    // Tested again because the binding above may have failed. The size test keeps the job from
    // reading past the index array: with 20 indices, a request for 21 matrices is refused.
    if (renderer.GetBoundAnimator() == nullptr || renderer.m_BoneSkeletonIndices.empty() ||
        size_t(count) > renderer.m_BoneSkeletonIndices.size() || g_AnimatorSkinMatricesJob == nullptr ||
        mesh == nullptr)
        return false;
    out = AnimatorSkinMatricesJobRecord();
    out.animator = renderer.GetBoundAnimator();
    out.boneSkeletonIndices = renderer.m_BoneSkeletonIndices.data();
    out.rootSkeletonIndex = renderer.m_RootSkeletonIndex;
    // An animator component without a game object or transform is not an error here: the record
    // then keeps its default transform and rootTaken isn't set.
    if (Component* animator = renderer.GetBoundAnimatorComponent())
        if (GameObject* gameObject = animator->GetGameObjectPtr())
            if (auto* transform = static_cast<Transform*>(GameObjectGetTransform(*gameObject)))
            {
                out.animatorTransform = TransformGetTransformAccess(*transform);
                // Freed after its run: a scheduled job, which must not read the transform the main
                // thread may be moving meanwhile.
                if (freeAfterRun)
                {
                    out.rootTaken = 1;
                    out.rootPosition = transform->GetPosition();
                    out.rootRotation = transform->GetRotation();
                    out.rootScale = transform->GetLossyScale();
                }
            }
    out.count = count;
    out.worldOnly = worldOnly ? 1 : 0;
    out.freeAfterRun = freeAfterRun ? 1 : 0;
    // Last step, after every early return, so a failed call never leaves a reference behind.
    if (!worldOnly)
        out.meshData = MeshAcquireSharedData(*mesh);
    return true;
}

// ---- Matrices ----

bool ComputeSkinMatrices(SkinnedMeshRenderer& renderer, JobFence& outFence, Matrix4x4f* out, int32_t count,
                         JobBatchDispatcher* batch)
{
    // Two ways to the same matrices. A renderer without a bone list gets them from an animator
    // job, and outFence tells when they are ready. Otherwise they are computed before the return,
    // and outFence stays as the caller passed it. So out must stay allocated until outFence is
    // done, and must not be read before that.
    Mesh* mesh = renderer.GetResolvedMesh();
    if (mesh == nullptr || count < 0)
        return false;
    const dynamic_array<Matrix4x4f>& bindPoses = mesh->GetSharedData().bindPoses;
    if (renderer.GetBones().empty() && !bindPoses.empty())
    {
        AnimatorSkinMatricesJobRecord job;
        if (!BuildAnimatorSkinJob(renderer, job, count, false, true))
            return false;
        void* block = MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(AnimatorSkinJobData), 16);
        if (block == nullptr)
        {
            // No job will run to drop the mesh data reference, so it is dropped here.
            if (job.meshData != nullptr)
                SharedMeshDataRelease(job.meshData);
            return false;
        }
        auto* data = new (block) AnimatorSkinJobData{job};
        SetSkinMatricesOutput(data->record, out);
        // After the animator's last job on its pose, and the animator waits for this one before it
        // writes the pose again.
        IAnimation* animation = GetIAnimation();
        JobFence* animatorFence =
            animation != nullptr ? animation->GetAnimatorJobFence(*renderer.GetBoundAnimator()) : nullptr;
        const JobFence dependency = animatorFence != nullptr ? *animatorFence : JobFence();
        if (GetJobQueue() == nullptr)
        {
            // Without a job queue the matrices are computed on this thread, so the animator's
            // pending work has to be finished first instead of being passed on as a dependency.
            if (animatorFence != nullptr)
                SyncFence(*animatorFence);
            // This frees data, as the scheduled variants do at some later time, so nothing below
            // may use it.
            RunAnimatorSkinJob(data);
        }
        else if (batch != nullptr)
            ScheduleJobWithDependency(*batch, renderer.m_SkinMatricesFence, &RunAnimatorSkinJob, data,
                                      dependency);
        else
            ScheduleJobWithFenceAndDependency(renderer.m_SkinMatricesFence, &RunAnimatorSkinJob, data,
                                              dependency);
        // Storing the new fence as the animator's own is what makes its next pose write wait for
        // this job; without it the job could read a half-written pose.
        if (animatorFence != nullptr)
            *animatorFence = renderer.m_SkinMatricesFence;
        outFence = renderer.m_SkinMatricesFence;
        return true;
    }
    Transform* root = renderer.GetRootBoneTransform();
    if (root == nullptr)
        return false;
    // The matrices lead into the root's local space, not world space: worldToRoot × bone world ×
    // bind pose. Without a root there is no such space and the call fails.
    Matrix4x4f worldToRoot;
    TransformGetWorldToLocalMatrix(TransformGetTransformAccess(*root), worldToRoot);
    const Matrix4x4f* poses = bindPoses.empty() ? nullptr : bindPoses.data();
    if (SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManager())
        return manager->ComputeSkinMatricesFromRecord(renderer, worldToRoot, poses, out, count);
    // Without a manager, out first receives the bones' world matrices and is then converted in
    // place, entry by entry. The first product goes into a temporary because out[i] is both an
    // input and the place of the result.
    if (!renderer.GetBoneWorldMatricesFromTransforms(out, count))
        return false;
    Matrix4x4f identity;
    Matrix4x4fSetIdentity(identity);
    for (int32_t i = 0; i < count; ++i)
    {
        Matrix4x4f rooted;
        Matrix4x4fMultiply(worldToRoot, out[i], rooted);
        Matrix4x4fMultiply(rooted, poses != nullptr ? poses[i] : identity, out[i]);
    }
    return true;
}

// ---- Skin jobs ----

SkinJobRecord* PrepareSkinJob(SkinnedMeshRenderer& renderer, bool forCloth, JobBatchDispatcher* batch)
{
    // Gathers what the CPU skinning of one renderer needs: matrices, influences, blend weights and
    // vertex source. The caller owns one reference to the returned record. The matrices may still
    // be in flight, so the skinning must depend on skinMatrixFence; with a batch, that job starts
    // only once the caller kicks it. The destination is set here only for a cloth; otherwise it
    // comes from MapSkinDestination.
    Mesh* mesh = renderer.GetResolvedMesh();
    if (mesh == nullptr || mesh->GetSharedData().subMeshes.empty() || mesh->GetVertexCount() == 0 ||
        mesh->GetVertexData().GetData() == nullptr)
        return nullptr;
    const int32_t n = int32_t(mesh->GetSharedData().bindPoses.size());
    const uint32_t k = renderer.CountActiveBlendShapes();
    // Influences index the pose matrices directly, so with 30 bind poses an index of 30 or more
    // would read past the end. Such a mesh is refused as a whole.
    if (n > 0 && !MeshValidateBoneIndices(*mesh, n))
    {
        ErrorStringObject(renderer.GetInstanceID(), "Bone weights do not match bones.");
        return nullptr;
    }
    const bool skin = n > 0 && MeshHasBoneWeights(*mesh);
    const bool reused = renderer.m_KeptSkinJob.record != nullptr && renderer.m_KeptSkinJob.reuse;
    SkinJobRecord* record = nullptr;
    if (reused)
    {
        record = renderer.m_KeptSkinJob.record;
        // The kept record belongs to the renderer. The extra reference lets the caller release it
        // like a fresh one without taking it away from the renderer.
        RetainSkinJobRecord(record);
    }
    else
        record = AllocateSkinJobRecord(skin ? n : 0, k);
    if (record == nullptr)
        return nullptr;
    // The caller releases the record unless it sets this flag later; a kept record may still carry
    // the flag from an earlier use.
    record->releaseAfterRun = 0;
    if (skin)
    {
        record->bonesPerVertex = renderer.GetSkinBonesPerVertex(true);
        record->influences = GetSkinInfluences(*mesh, record->bonesPerVertex);
        record->boneCount = n;
        // The influences are tested first, so that no matrix job is scheduled for a record about
        // to be dropped. A reused record already has its matrices, and computing them again would
        // write over those in use.
        if (record->influences == nullptr ||
            (!reused &&
             !ComputeSkinMatrices(renderer, record->skinMatrixFence, record->poseMatrices, n, batch)))
        {
            ReleaseSkinJobRecord(record);
            return nullptr;
        }
    }
    else
    {
        record->influences = nullptr;
        record->bonesPerVertex = 0;
        record->boneCount = 0;
        // The unskinned copy turns positions by the first pose matrix: the root's rotation and
        // scale for a cloth, none (identity) otherwise.
        if (!forCloth)
            Matrix4x4fSetIdentity(record->poseMatrices[0]);
        else if (renderer.m_KeptSkinJob.clothPose != nullptr)
            record->poseMatrices[0] = *renderer.m_KeptSkinJob.clothPose;
        else
            RootRotationScale(renderer, record->poseMatrices[0]);
    }
    // A reused record has weight storage only for the count it was made with. If it holds 2
    // weights and the renderer now has 5 active, min(5, 2) = 2 are copied; writing all 5 would
    // overrun the array.
    CopyBlendShapeWeights(renderer, *mesh, *record, reused ? std::min(k, record->blendShapeWeightCount) : k);
    FillSource(*record, *mesh);
    if (forCloth)
    {
        // Widened before the multiplication so that large meshes do not wrap at 32 bits; a stride
        // of 24 and 100 vertices give 2400 bytes. The memory belongs to the renderer, so preparing
        // the same renderer again while a job still writes here could move it.
        const size_t bytes = size_t(record->sourceStride) * record->vertexCount;
        if (!renderer.m_SkinnedVertexScratch.resize(bytes))
        {
            ReleaseSkinJobRecord(record);
            return nullptr;
        }
        record->destination = renderer.m_SkinnedVertexScratch.data();
    }
    return record;
}

// Like PrepareSkinJob, but for a caller that brings its own root space. The matrices are computed
// before the return, no kept record is reused, and the destination is left for the caller to set.
// The caller owns the returned record. A skinned mesh needs the manager here; without one the
// result is null.
SkinJobRecord* PrepareSkinJobForSampling(SkinnedMeshRenderer& renderer, const Matrix4x4f& worldToRoot)
{
    Mesh* mesh = renderer.GetResolvedMesh();
    if (mesh == nullptr)
        return nullptr;
    const int32_t n = int32_t(mesh->GetSharedData().bindPoses.size());
    const uint32_t k = renderer.CountActiveBlendShapes();
    SkinJobRecord* record = AllocateSkinJobRecord(n, k);
    if (record == nullptr)
        return nullptr;
    record->releaseAfterRun = 0;
    // Stays in force for a mesh without bones, whose vertices then pass through unturned; a
    // skinned mesh overwrites it below.
    Matrix4x4fSetIdentity(record->poseMatrices[0]);
    if (n > 0 && MeshHasBoneWeights(*mesh))
    {
        if (!MeshValidateBoneIndices(*mesh, n))
        {
            ErrorStringObject(renderer.GetInstanceID(), "Bone weights do not match bones.");
            ReleaseSkinJobRecord(record);
            return nullptr;
        }
        record->bonesPerVertex = renderer.GetSkinBonesPerVertex(true);
        record->influences = GetSkinInfluences(*mesh, record->bonesPerVertex);
        record->boneCount = n;
        const Matrix4x4f* poses = mesh->GetSharedData().bindPoses.data();
        SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManager();
        const bool computed = manager != nullptr ? manager->ComputeSkinMatricesFromRecord(
                                                       renderer, worldToRoot, poses, record->poseMatrices, n)
                                                 : false;
        if (record->influences == nullptr || !computed)
        {
            ReleaseSkinJobRecord(record);
            return nullptr;
        }
    }
    CopyBlendShapeWeights(renderer, *mesh, *record, k);
    FillSource(*record, *mesh);
    return record;
}

// ---- Buffers ----

void ReleaseDeviceSkinHandle(SkinnedMeshRenderer& renderer)
{
    // Device-side skinning completes within the call that requests it, so no request is pending
    // past it; a handle left by a device that defers the work is simply forgotten here.
    renderer.m_DeviceSkinHandle = 0;
}

void ReleasePreviousSkinnedVertexBuffer(SkinnedMeshRenderer& renderer)
{
    if (renderer.m_PrevSkinnedVertexBuffer == nullptr)
        return;
    if (GfxDevice* device = GetGfxDevicePtr())
        DeleteSkinBuffer(*device, renderer.m_PrevSkinnedVertexBuffer);
    // Cleared so that a later call does nothing. DeleteSkinBuffer has also freed the compute ID,
    // which deleting the buffer alone would leave allocated.
    renderer.m_PrevSkinnedVertexBuffer = nullptr;
}

// Makes sure the renderer has a vertex buffer that fits the mesh's stream 0 and the kind of
// skinning asked for. A matching buffer is kept. A change of size, stride, target or usage
// replaces it, so switching a renderer between GPU and CPU skinning also makes a new one. On false
// after a failed creation the renderer has no buffer at all.
bool EnsureSkinnedVertexBuffer(SkinnedMeshRenderer& renderer, bool forGPU)
{
    Mesh* mesh = renderer.GetResolvedMesh();
    GfxDevice* device = GetGfxDevicePtr();
    if (mesh == nullptr || device == nullptr)
        return false;
    ReleaseDeviceSkinHandle(renderer);
    const VertexData& vertices = mesh->GetVertexData();
    const bool compute = forGPU && HasComputeSkinning();
    GfxBufferDesc desc;
    desc.stride = vertices.GetStream(0).stride;
    desc.size = desc.stride * vertices.GetVertexCount();
    // Compute writes the skinned vertices as raw words; the buffer keeps its compute ID.
    desc.target = compute ? kGfxBufferTargetVertex | kBufferTargetRaw : kGfxBufferTargetVertex;
    desc.usage = compute ? kSkinnedUsageCompute : forGPU ? kSkinnedUsageGPU : kSkinnedUsageCPU;
    if (desc.size == 0)
        return false;
    // A reference to the renderer's member, so each assignment below changes the renderer itself.
    GfxBuffer*& buffer = renderer.m_SkinnedVertexBuffer;
    if (buffer != nullptr && buffer->desc.size == desc.size && buffer->desc.stride == desc.stride &&
        buffer->desc.target == desc.target && buffer->desc.usage == desc.usage)
        return true;
    // The ID has a life of its own and must be read before the buffer object is gone. From compute
    // to compute it is carried over, from compute to another kind it is freed, and the other way
    // round a new one is made.
    ComputeBufferID computeID = buffer != nullptr ? buffer->computeId : 0;
    if (buffer != nullptr)
        device->DeleteBuffer(buffer);
    buffer = nullptr;
    if (!compute && computeID != 0)
    {
        device->FreeComputeBufferID(computeID);
        computeID = 0;
    }
    else if (compute && computeID == 0)
    {
        computeID = device->CreateComputeBufferID();
    }
    buffer = device->CreateBuffer(desc);
    if (buffer == nullptr)
    {
        // The ID is not attached to any buffer at this point, so nothing else would free it.
        if (computeID != 0)
            device->FreeComputeBufferID(computeID);
        return false;
    }
    buffer->computeId = computeID;
    device->UpdateBuffer(buffer, nullptr, 0);
    return true;
}

// Deletes a buffer together with its compute ID and clears the caller's pointer through the
// reference. The ID is read first because it can't be read from a deleted buffer.
void DeleteSkinBuffer(GfxDevice& device, GfxBuffer*& buffer)
{
    if (buffer == nullptr)
        return;
    const ComputeBufferID id = buffer->computeId;
    device.DeleteBuffer(buffer);
    if (id != 0)
        device.FreeComputeBufferID(id);
    buffer = nullptr;
}

bool HasComputeSkinning()
{
    return (GetGraphicsCaps().meshFlags & kMeshFlagComputeSkinning) != 0;
}

namespace
{
// The compute pose buffer of exactly 64 x n bytes, made (keeping the old buffer's compute ID) when
// the renderer has none of that size; null after logging when it cannot be made.
GfxBuffer* EnsureComputePoseBuffer(GfxDevice& device, SkinnedMeshRenderer& renderer, uint32_t matrixCount)
{
    GfxBufferDesc desc;
    // One 4x4 float matrix is 64 bytes, so 3 bones need 192. Because the size must match exactly,
    // a mesh with another bone count gets a new buffer.
    desc.size = 64u * matrixCount;
    desc.stride = 64;
    desc.target = kBufferTargetRaw;
    desc.usage = 0;
    GfxBuffer*& pose = renderer.m_ComputePoseBuffer;
    if (pose != nullptr && pose->desc.size == desc.size && pose->desc.stride == desc.stride &&
        pose->desc.target == desc.target && pose->desc.usage == desc.usage)
        return pose;
    ComputeBufferID id = pose != nullptr ? pose->computeId : 0;
    if (pose != nullptr)
        device.DeleteBuffer(pose);
    pose = nullptr;
    if (id == 0)
        id = device.CreateComputeBufferID();
    pose = desc.size != 0 ? device.CreateBuffer(desc) : nullptr;
    // Reached for a count of 0 as well, since no empty buffer is created. The ID, new or carried
    // over, is freed because no buffer holds it any more.
    if (pose == nullptr)
    {
        if (id != 0)
            device.FreeComputeBufferID(id);
        ErrorString("Failed to create compute skin pose buffer!");
        return nullptr;
    }
    pose->computeId = id;
    device.InitializeBuffer(pose, nullptr, 0);
    return pose;
}
} // namespace

// ---- Skinning ----

bool SkinWithPoseBuffer(SkinnedMeshRenderer& renderer, MatrixArrayJobOutput* output, bool lastOfBatch)
{
    // Uses up one reference to output on every path, success or failure, so callers must not touch
    // or release it afterwards. On false nothing was skinned and the renderer can still take the
    // CPU path, as SkinGPUList and PrepareSkinning do.
    GfxDevice* device = GetGfxDevicePtr();
    Mesh* mesh = renderer.GetResolvedMesh();
    if (device == nullptr || mesh == nullptr)
    {
        ReleaseMatrixArrayJobOutput(output);
        return false;
    }
    if (!EnsureSkinnedVertexBuffer(renderer, true))
    {
        ReleaseMatrixArrayJobOutput(output);
        return false;
    }
    const bool compute = HasComputeSkinning();
    if (compute)
    {
        GfxBuffer* pose = EnsureComputePoseBuffer(*device, renderer, output->count);
        if (pose == nullptr)
        {
            ReleaseMatrixArrayJobOutput(output);
            return false;
        }
        // The upload waits for the matrices and drops the output's reference.
        SyncFence(output->fence);
        device->UpdateBuffer(pose, output->matrices, 0);
        ReleaseMatrixArrayJobOutput(output);
    }
    else
    {
        if (renderer.m_SkinPoseBuffer == nullptr)
            renderer.m_SkinPoseBuffer = device->CreateSkinPoseBuffer();
        if (renderer.m_SkinPoseBuffer == nullptr)
        {
            ErrorString("Failed to create GPU skin pose buffer!");
            ReleaseMatrixArrayJobOutput(output);
            return false;
        }
        // The upload waits for the matrices and drops the output's reference.
        SyncFence(output->fence);
        SkinPoseData pose;
        pose.matrices = output->matrices[0].m_Data;
        pose.boneCount = output->count;
        device->UpdateSkinPoseBuffer(renderer.m_SkinPoseBuffer, &pose);
        ReleaseMatrixArrayJobOutput(output);
    }

    const int32_t bonesPerVertex = renderer.GetSkinBonesPerVertex(true);
    constexpr uint32_t kSkinChannels = (1u << uint32_t(VertexChannel::kPosition)) | kNormalBit | kTangentBit;
    // With one bone per vertex the index alone decides and the weight stream is not requested;
    // from two bones on both are needed.
    const uint32_t weights = bonesPerVertex < 2 ? (1u << uint32_t(VertexChannel::kBlendIndices))
                                                : (1u << uint32_t(VertexChannel::kBlendIndices)) |
                                                      (1u << uint32_t(VertexChannel::kBlendWeight));
    // Normals and tangents are requested only if the mesh has them.
    const uint32_t channels = weights | (mesh->GetVertexData().GetChannelMask() & kSkinChannels);
    MeshBuffers buffers;
    // The output has already been released above, so this return has nothing to clean up.
    if (!MeshGetMeshBuffers(*mesh, buffers, channels, nullptr, MeshBuffersMode::kNoDeclaration))
        return false;
    VertexChannelsInfo layout;
    const ChannelInfo(&info)[kVertexChannelCount] = mesh->GetVertexData().GetChannels();
    for (uint32_t c = 0; c < kVertexChannelCount && c < 14; ++c)
    {
        layout.channels[c][0] = info[c].stream;
        layout.channels[c][1] = info[c].offset;
        layout.channels[c][2] = uint8_t(info[c].format);
        layout.channels[c][3] = info[c].dimension;
    }
    // Position is always written; normals add 2 and tangents 4, so a mesh with normals but no
    // tangents gives 3, and one with both gives 7. Only the pose buffer call takes these flags;
    // the compute call gets the channel mask itself.
    uint32_t outputFlags = 1u;
    if ((channels & kNormalBit) != 0)
        outputFlags |= 2u;
    if ((channels & kTangentBit) != 0)
        outputFlags |= 4u;
    if (compute)
        return device->SkinOnGPUCompute(buffers.streams, buffers.streamCount, renderer.m_ComputePoseBuffer,
                                            renderer.m_SkinnedVertexBuffer, int(mesh->GetVertexCount()),
                                            bonesPerVertex, layout, channels);
    return device->SkinOnGPUWithPose(buffers.streams, buffers.streamCount, renderer.m_SkinPoseBuffer,
                                     renderer.m_SkinnedVertexBuffer, int(mesh->GetVertexCount()),
                                     bonesPerVertex, layout, outputFlags, lastOfBatch);
}

namespace
{
// Maps the renderer's skinned buffer for the record (the mesh data referenced by the record, so the
// mesh may change while the skinning runs): the mapped memory, or null after dropping a buffer that
// could not be mapped.
void* MapSkinDestination(SkinnedMeshRenderer& renderer, SkinJobRecord& record, GfxBuffer*& outBuffer)
{
    outBuffer = nullptr;
    GfxDevice* device = GetGfxDevicePtr();
    Mesh* mesh = renderer.GetResolvedMesh();
    if (device == nullptr || mesh == nullptr || !EnsureSkinnedVertexBuffer(renderer, false))
        return nullptr;
    GfxBuffer* buffer = renderer.m_SkinnedVertexBuffer;
    // A reused record may already hold its reference; taking another would overwrite the pointer
    // and lose the first one.
    if (record.sharedMeshData == nullptr)
        record.sharedMeshData = MeshAcquireSharedData(*mesh);
    void* destination = device->BeginBufferWrite(buffer, 0, buffer->desc.size);
    if (destination == nullptr)
    {
        // Nothing will be written: the buffer goes, so the renderer is not drawn with stale or
        // undefined vertices and is skinned again before its next node.
        device->EndBufferWrite(buffer, 0);
        device->DeleteBuffer(buffer);
        renderer.m_SkinnedVertexBuffer = nullptr;
        return nullptr;
    }
    outBuffer = buffer;
    return destination;
}
} // namespace

// Maps, skins and unmaps one renderer after the other and returns how many were skinned. A record
// whose buffer can't be mapped is released here only if it has releaseAfterRun set; otherwise it
// remains the caller's.
size_t SkinOnDeviceThread(SkinJobRecord* const* records, SkinnedMeshRenderer* const* renderers, size_t count)
{
    GfxDevice* device = GetGfxDevicePtr();
    size_t skinned = 0;
    for (size_t i = 0; i < count; ++i)
    {
        SkinJobRecord* record = records[i];
        GfxBuffer* buffer = nullptr;
        void* destination = MapSkinDestination(*renderers[i], *record, buffer);
        if (destination == nullptr)
        {
            if (record->releaseAfterRun != 0)
                ReleaseSkinJobRecord(record);
            continue;
        }
        // The device maps the destination and runs the skinning on the thread that owns it.
        record->destinationOverride = destination;
        SkinJobCallback(record);
        // Only the buffer is used after the callback, because a record with releaseAfterRun set
        // may be gone by then.
        device->EndBufferWrite(buffer, buffer->desc.size);
        ++skinned;
    }
    return skinned;
}

void HandVerticesToCloth(SkinnedMeshRenderer& renderer, const SkinJobRecord& record, bool first)
{
    // There is no cloth module: nothing consumes the vertices yet.
    (void)renderer;
    (void)record;
    (void)first;
}

// All jobs are scheduled before the first wait, so they can run side by side. Every record needs
// its destination set and releaseAfterRun at 0: it is read again after its job, and the reference
// passed in is released here.
void SkinWithJobs(SkinJobRecord* const* records, SkinnedMeshRenderer* const* renderers, size_t count)
{
    dynamic_array<JobFence> fences(kMemTempAlloc);
    fences.resize(count);
    const bool threaded = GetJobQueue() != nullptr;
    for (size_t i = 0; i < count; ++i)
    {
        if (threaded)
            ScheduleJobWithFenceAndDependency(fences[i], &SkinJobCallback, records[i],
                                              records[i]->skinMatrixFence);
        else
            SkinJobCallback(records[i]);
    }
    for (size_t i = 0; i < count; ++i)
    {
        // Without a job queue the fences were never set and there is nothing to wait for.
        SyncFence(fences[i]);
        HandVerticesToCloth(*renderers[i], *records[i], false);
        // The renderer's kept record may be this very one; the reference released on the next line
        // keeps it alive until then.
        renderers[i]->ReleaseKeptSkinJob();
        ReleaseSkinJobRecord(records[i]);
    }
}

void SkinForCloth(SkinnedMeshRenderer& renderer)
{
    if (!renderer.HasCloth())
        return;
    SkinJobRecord* record = PrepareSkinJob(renderer, true, nullptr);
    if (record == nullptr)
        return;
    // Runs on the calling thread, so the scratch vertices are complete when they are handed on.
    DeformSkinnedMesh(*record);
    HandVerticesToCloth(renderer, *record, true);
    ReleaseSkinJobRecord(record);
}

// The lists live from scheduling to completion, across calls, and therefore use the job label,
// while the lists local to one call use kMemTempAlloc.
SkinningPass::SkinningPass()
    : renderers(kMemTempJobAlloc), records(kMemTempJobAlloc), fences(kMemTempJobAlloc),
      buffers(kMemTempJobAlloc)
{
}

SkinningPass::~SkinningPass()
{
    // Jobs may still be writing into mapped buffers, and those buffers have to be closed, so a
    // pass can't simply be dropped. After an explicit completion this does nothing.
    CompleteSkinAllRenderers(*this);
}

namespace
{
// The GPU list: matrices for every renderer (in jobs through one batch), then the device's skinning
// in order. Renderers the device could not skin go to the CPU list.
void SkinGPUList(SkinningPass& pass, const dynamic_array<SkinnedMeshRenderer*>& gpuList,
                 dynamic_array<SkinnedMeshRenderer*>& cpuList)
{
    JobBatchDispatcher batch;
    // The batch never submits by itself, so the kick below must come before SkinWithPoseBuffer
    // waits for the first output.
    JobBatchDispatcherInit(batch, JobBatchFlags::kNone, kJobBatchNeverAutoSubmit);
    dynamic_array<MatrixArrayJobOutput*> outputs(kMemTempAlloc);
    dynamic_array<SkinnedMeshRenderer*> kept(kMemTempAlloc);
    for (SkinnedMeshRenderer* renderer : gpuList)
    {
        const int32_t n = int32_t(renderer->GetResolvedMesh()->GetSharedData().bindPoses.size());
        MatrixArrayJobOutput* output = AllocateMatrixArrayJobOutput(n);
        if (output == nullptr)
            continue;
        if (!ComputeSkinMatrices(*renderer, output->fence, output->matrices, n,
                                 GetJobQueue() != nullptr ? &batch : nullptr))
        {
            // A renderer whose matrices can't be made goes on neither list, as the CPU path gets
            // them from the same function.
            ReleaseMatrixArrayJobOutput(output);
            continue;
        }
        outputs.push_back(output);
        // Parallel to outputs: both grow together, so index i always means the same renderer.
        kept.push_back(renderer);
    }
    JobBatchDispatcherKick(batch);
    for (size_t i = 0; i < kept.size(); ++i)
    {
        if (SkinWithPoseBuffer(*kept[i], outputs[i], i + 1 == kept.size()))
            ++pass.gpuSkinned;
        else
            cpuList.push_back(kept[i]);
    }
    JobBatchDispatcherTeardown(batch);
}

} // namespace

void ScheduleSkinAllRenderers(SkinningPass& pass, bool noClothPass, SkinnedMeshRenderer* const* renderers,
                              size_t count)
{
    // The pass can hold only one run. An earlier one is finished first, since its fences and
    // mapped buffers would otherwise be overwritten.
    CompleteSkinAllRenderers(pass);
    pass.noClothPass = noClothPass;
    pass.scheduled = true;
    pass.gpuSkinned = 0;
    pass.cpuSkinned = 0;
    // A cloth takes its vertices from CPU memory, so the cloth pass stays on the CPU.
    const bool gpu = noClothPass && IsGPUSkinningEnabled();
    // A renderer listed twice is skinned once, at its first place: two writes open at once into one
    // buffer cannot be.
    dynamic_array<SkinnedMeshRenderer*> sorted(kMemTempAlloc);
    sorted.assign(renderers, renderers + count);
    // Sorting a copy shows cheaply whether any pointer occurs twice and leaves the given order
    // alone. For A, B, A the copy becomes A, A, B and a repeat is found; the loop below then drops
    // the A at index 2 because a search of the first two entries finds it. Without repeats that
    // search is skipped.
    std::sort(sorted.begin(), sorted.end());
    const bool repeated = std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
    sorted.clear();
    dynamic_array<SkinnedMeshRenderer*> gpuList(kMemTempAlloc);
    dynamic_array<SkinnedMeshRenderer*> cpuList(kMemTempAlloc);
    for (size_t i = 0; i < count; ++i)
    {
        SkinnedMeshRenderer* renderer = renderers[i];
        // Keeps renderers without a cloth in the no-cloth pass and those with one in the other.
        if (renderer == nullptr || renderer->HasCloth() == noClothPass)
            continue;
        if (repeated && std::find(renderers, renderers + i, renderer) != renderers + i)
            continue;
        (gpu && CanSkinOnGPU(*renderer) ? gpuList : cpuList).push_back(renderer);
    }
    if (!gpuList.empty())
        SkinGPUList(pass, gpuList, cpuList);
    // The GPU step may have added renderers it could not skin, so the list is tested only now. The
    // pass stays marked as scheduled with empty lists, and completing it just resets it.
    if (cpuList.empty())
        return;

    // Every record first, so the matrix jobs of the batch are kicked before the skinning jobs that
    // depend on them are scheduled.
    const bool threaded = GetJobQueue() != nullptr;
    JobBatchDispatcher batch;
    JobBatchDispatcherInit(batch, JobBatchFlags::kNone, kJobBatchNeverAutoSubmit);
    dynamic_array<SkinJobRecord*> prepared(kMemTempAlloc);
    dynamic_array<SkinnedMeshRenderer*> preparedRenderers(kMemTempAlloc);
    for (SkinnedMeshRenderer* renderer : cpuList)
    {
        SkinJobRecord* record = PrepareSkinJob(*renderer, !noClothPass, threaded ? &batch : nullptr);
        if (record == nullptr)
            continue;
        prepared.push_back(record);
        preparedRenderers.push_back(renderer);
    }
    JobBatchDispatcherKick(batch);

    pass.renderers.reserve(prepared.size());
    pass.records.reserve(prepared.size());
    pass.buffers.reserve(prepared.size());
    // Sized in full before the first job is scheduled: each fence is written in place, and growing
    // the array later could move fences already in use.
    pass.fences.resize(prepared.size());
    size_t used = 0;
    for (size_t i = 0; i < prepared.size(); ++i)
    {
        SkinJobRecord* record = prepared[i];
        SkinnedMeshRenderer* renderer = preparedRenderers[i];
        GfxBuffer* buffer = nullptr;
        if (noClothPass)
        {
            // The device owns the buffers: they are mapped here, on its thread, and only the memory
            // is written in the job. The record goes with its job.
            void* destination = MapSkinDestination(*renderer, *record, buffer);
            if (destination == nullptr)
            {
                // The record has not been given to a job yet, so it is released here;
                // releaseAfterRun is set only after a successful mapping, so it isn't released
                // twice.
                ReleaseSkinJobRecord(record);
                continue;
            }
            record->destinationOverride = destination;
            record->releaseAfterRun = 1;
        }
        pass.renderers.push_back(renderer);
        // In the no-cloth pass the job releases its record, perhaps before the pass completes, so
        // the pass keeps no pointer to it.
        pass.records.push_back(noClothPass ? nullptr : record);
        pass.buffers.push_back(buffer);
        if (threaded)
            ScheduleJobWithFenceAndDependency(pass.fences[used], &SkinJobCallback, record,
                                              record->skinMatrixFence);
        else
            SkinJobCallback(record);
        // Counts scheduled renderers, not prepared ones, so that fences line up with the other
        // lists. If the second of 3 can't be mapped, the first and third use fences 0 and 1, and
        // the array is cut to 2 below.
        ++used;
    }
    pass.fences.resize(used);
    JobBatchDispatcherTeardown(batch);
}

void CompleteSkinAllRenderers(SkinningPass& pass)
{
    // Makes repeated calls harmless, such as the destructor's after an explicit completion.
    if (!pass.scheduled)
        return;
    GfxDevice* device = GetGfxDevicePtr();
    for (size_t i = 0; i < pass.renderers.size(); ++i)
    {
        // The job writes into the mapped memory or the record's scratch, so it must be finished
        // before the buffer is closed or the vertices are handed on.
        SyncFence(pass.fences[i]);
        if (pass.noClothPass)
        {
            if (device != nullptr && pass.buffers[i] != nullptr)
                device->EndBufferWrite(pass.buffers[i], pass.buffers[i]->desc.size);
        }
        else
        {
            HandVerticesToCloth(*pass.renderers[i], *pass.records[i], false);
            pass.renderers[i]->ReleaseKeptSkinJob();
            ReleaseSkinJobRecord(pass.records[i]);
        }
        ++pass.cpuSkinned;
    }
    pass.renderers.clear();
    pass.records.clear();
    pass.fences.clear();
    pass.buffers.clear();
    pass.scheduled = false;
}

void SkinAllRenderers(bool noClothPass, SkinnedMeshRenderer* const* renderers, size_t count)
{
    SkinningPass pass;
    // Scheduling and completing back to back makes this call blocking, while the renderers of one
    // list can still be skinned in parallel.
    ScheduleSkinAllRenderers(pass, noClothPass, renderers, count);
    CompleteSkinAllRenderers(pass);
}

// Skins a single renderer at once, trying the GPU first. Failing to get matrices ends the call,
// but a failure in the device's skinning falls through to the CPU path. The output needs no
// release there, since SkinWithPoseBuffer has used it up.
bool PrepareSkinning(SkinnedMeshRenderer& renderer)
{
    if (IsGPUSkinningEnabled() && CanSkinOnGPU(renderer))
    {
        const int32_t n = int32_t(renderer.GetResolvedMesh()->GetSharedData().bindPoses.size());
        MatrixArrayJobOutput* output = AllocateMatrixArrayJobOutput(n);
        if (output == nullptr)
            return false;
        if (!ComputeSkinMatrices(renderer, output->fence, output->matrices, n, nullptr))
        {
            ReleaseMatrixArrayJobOutput(output);
            return false;
        }
        if (SkinWithPoseBuffer(renderer, output, true))
            return true;
    }
    SkinJobRecord* record = PrepareSkinJob(renderer, false, nullptr);
    if (record == nullptr)
        return false;
    // Hands the record over: SkinOnDeviceThread releases it if the mapping fails, otherwise it
    // goes with the callback, so it isn't released here.
    record->releaseAfterRun = 1;
    SkinnedMeshRenderer* renderers[1] = {&renderer};
    return SkinOnDeviceThread(&record, renderers, 1) == 1;
}

void UpdateAllSkinnedMeshesCallback()
{
    GfxDevice* device = GetGfxDevicePtr();
    SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManager();
    // Skinning creates and maps device buffers, so nothing is attempted without a device in a
    // valid state.
    if (device == nullptr || manager == nullptr || !device->IsValidState())
        return;
    // False selects the renderers without a cloth.
    manager->SkinAllVisibleSkinnedMeshes(false);
}
