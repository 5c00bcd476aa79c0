#pragma once
// The skinning pipeline: turns a SkinnedMeshRenderer into skinned vertices in its own vertex buffer.
// Each frame (PostLateUpdate/UpdateAllSkinnedMeshes) every renderer that is visible or updates
// off-screen is skinned; a renderer drawn before that, or after a change, is skinned alone when its
// render node is built (PrepareSkinning).
//
// Skin matrix i = W × B_i × P_i: W the root transform's world-to-local matrix, B_i bone i's
// local-to-world matrix, P_i the mesh's bind pose i.
//
// Two paths: on the GPU (the player setting gpuSkinning on, the capabilities' GPU skinning bit, a
// mesh with bind poses and bone weights and no active blend shape) the skin matrices go into a
// reference-counted MatrixArrayJobOutput that the device uploads into a pose buffer before it
// deforms the mesh into the renderer's buffer; otherwise a SkinJobRecord is prepared and the CPU
// routine (DeformSkinnedMesh: blend shapes, then the bone kernels) writes the vertices into the
// renderer's buffer, mapped with BeginBufferWrite on the thread that owns the device, or into a
// scratch array handed to the cloth.
//
// Threads: main thread; CPU skinning jobs run on workers and write only their own destination.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Graphics/Mesh/MeshSkinning.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Utilities/DynamicArray.h"

class SkinnedMeshRenderer;
struct GfxBuffer;
class GfxDevice;
struct AnimatorSkinMatricesJobRecord;
struct JobBatchDispatcher;

// n skin matrices in one 64-byte aligned block (label TempJobAlloc): the header, then the matrices
// on the next 64-byte boundary. Counted: the device's upload drops one reference; the last frees it.
struct MatrixArrayJobOutput
{
    virtual ~MatrixArrayJobOutput() = default;
    MemLabelId label;
    std::atomic<int32_t> refCount{1};
    Matrix4x4f* matrices = nullptr;
    int32_t count = 0;
    JobFence fence;
};
MatrixArrayJobOutput* AllocateMatrixArrayJobOutput(int32_t count);
void RetainMatrixArrayJobOutput(MatrixArrayJobOutput* output);
void ReleaseMatrixArrayJobOutput(MatrixArrayJobOutput* output);

// The callback of "PostLateUpdate/UpdateAllSkinnedMeshes".
void UpdateAllSkinnedMeshesCallback();
// noClothPass: the renderers without cloth are skinned (GPU where possible, else through the device);
// otherwise those with cloth, on the CPU in jobs. ScheduleSkinAllRenderers, then
// CompleteSkinAllRenderers.
void SkinAllRenderers(bool noClothPass, SkinnedMeshRenderer* const* renderers, size_t count);

// A pass of SkinAllRenderers in its two steps, so the main thread can go on while the CPU skinning
// runs in jobs. The schedule step computes every renderer's skin matrices (so the bone poses of the
// pass are the ones at that moment: bones may move before the pass completes), does the GPU path,
// maps each CPU-skinned renderer's destination on the main thread and starts one skinning job per
// renderer; the complete step waits for each job in order and ends its write (or hands the vertices
// to the cloth). Without a job queue the skinning runs inside the schedule step.
// Between the two steps the pass's renderers must stay alive and their skinned buffers untouched
// (no PrepareSkinning, buffer swap or mesh change for them); both steps run on the main thread.
struct SkinningPass
{
    SkinningPass();
    ~SkinningPass();
    SkinningPass(const SkinningPass&) = delete;
    SkinningPass& operator=(const SkinningPass&) = delete;

    bool noClothPass = true;
    bool scheduled = false;
    // The CPU-skinned renderers with their records, job fences and (device pass) mapped buffers.
    dynamic_array<SkinnedMeshRenderer*> renderers;
    dynamic_array<SkinJobRecord*> records;
    dynamic_array<JobFence> fences;
    dynamic_array<GfxBuffer*> buffers;
    // Renderers skinned on the GPU and CPU-skinned renderers whose destination was mapped.
    size_t gpuSkinned = 0;
    size_t cpuSkinned = 0;
};
void ScheduleSkinAllRenderers(SkinningPass& pass, bool noClothPass, SkinnedMeshRenderer* const* renderers,
                              size_t count);
// Waits for the pass's jobs and finishes it; the pass can then be scheduled again. A pass that was
// not scheduled is left as it is. The destructor completes a pass still scheduled.
void CompleteSkinAllRenderers(SkinningPass& pass);
// The one-renderer form used when the render node is built; false when nothing could be skinned.
bool PrepareSkinning(SkinnedMeshRenderer& renderer);
// count skin matrices into out; false when the bones cannot be resolved.
bool ComputeSkinMatrices(SkinnedMeshRenderer& renderer, JobFence& outFence, Matrix4x4f* out, int32_t count,
                         JobBatchDispatcher* batch);
// The CPU skin job of a renderer (one reference, release-after-run clear), or null: no mesh, no
// sub-meshes or vertices, bone weights naming missing bones ("Bone weights do not match bones."),
// or skin matrices that cannot be computed.
SkinJobRecord* PrepareSkinJob(SkinnedMeshRenderer& renderer, bool forCloth, JobBatchDispatcher* batch);
// The variant for sampling skinned positions with the caller's world-to-root matrix.
SkinJobRecord* PrepareSkinJobForSampling(SkinnedMeshRenderer& renderer, const Matrix4x4f& worldToRoot);
// The GPU path for one renderer with its matrices (the output's reference is dropped); false when
// the device could not skin it, and the caller skins it on the CPU.
bool SkinWithPoseBuffer(SkinnedMeshRenderer& renderer, MatrixArrayJobOutput* output, bool lastOfBatch);
// The CPU path through the device: each record skins into its renderer's mapped buffer; a buffer the
// device could not map is dropped. The number of renderers skinned.
size_t SkinOnDeviceThread(SkinJobRecord* const* records, SkinnedMeshRenderer* const* renderers, size_t count);
// The CPU path in jobs (cloth): one job a record, waited for, vertices handed to the cloth.
void SkinWithJobs(SkinJobRecord* const* records, SkinnedMeshRenderer* const* renderers, size_t count);
void SkinForCloth(SkinnedMeshRenderer& renderer);
void HandVerticesToCloth(SkinnedMeshRenderer& renderer, const SkinJobRecord& record, bool first);
// The renderer's skinned vertex buffer, made or kept for the path; false without a mesh or when the
// device could not make it.
bool EnsureSkinnedVertexBuffer(SkinnedMeshRenderer& renderer, bool forGPU);
void ReleaseDeviceSkinHandle(SkinnedMeshRenderer& renderer);
void ReleasePreviousSkinnedVertexBuffer(SkinnedMeshRenderer& renderer);
// Deletes a skinning buffer of the renderer and frees its compute ID when it has one; clears it.
void DeleteSkinBuffer(GfxDevice& device, GfxBuffer*& buffer);
// Whether the graphics capabilities skin on the GPU with compute (meshFlags bit 4): the pose then
// goes into m_ComputePoseBuffer and the skinned vertices into a raw-access vertex buffer.
bool HasComputeSkinning();

// GPU skinning is on: the player setting and the capabilities' bit.
bool IsGPUSkinningEnabled();
// A mesh with bind poses and bone weights and no active blend shape.
bool CanSkinOnGPU(const SkinnedMeshRenderer& renderer);

// The animation module's skin-matrix job record for a renderer whose bones come from its animator;
// false without a bound animator, skeleton indices or the module's job.
bool BuildAnimatorSkinJob(SkinnedMeshRenderer& renderer, AnimatorSkinMatricesJobRecord& out, int32_t count,
                          bool worldOnly, bool freeAfterRun);
// Stores the output ("Skin matrices must be 16-byte aligned" when it is not; stored anyway).
void SetSkinMatricesOutput(AnimatorSkinMatricesJobRecord& record, Matrix4x4f* output);
