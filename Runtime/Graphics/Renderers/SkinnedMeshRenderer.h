#pragma once
// SkinnedMeshRenderer: the renderer kind (type 2) that draws a mesh bent by bones and blend shapes.
// It keeps the stored description of the skin (mesh, bones, root bone, quality, local bounds,
// blend-shape weights), resolves it against the scene (the mesh, the bone transforms), registers
// itself with the SkinnedMeshRendererManager while it is in the scene so that its bounds follow its
// bones, and before its render node is built it has its vertices skinned into a vertex buffer of its
// own (SkinningPipeline.h), which the node draws instead of the mesh's own vertices.
//
// Bones: m_Bones holds one transform per bind pose of the mesh, matched by position. With fewer
// entries than bind poses the skin matrices cannot be computed and the renderer is not skinned;
// entries past the bind pose count are not used. With no bones and no bind poses the vertices are
// used unskinned and placed by the root transform. With no bones but bind poses the bones come from
// the skeleton of the first animator on the game object or above it (an animator without a transform
// hierarchy): BindBonesToAnimator maps the mesh's bone name hashes (and the root's path below the
// animator) onto the skeleton through the animation module, and the skin matrices are then computed
// from the animator's pose by the module's job, after the animator's pose job. A failed mapping leaves
// the renderer unskinned; the binding lets go when the animator rebuilds its skeleton or goes away.
//
// Stored form (version 2): the renderer's fields, then "m_Quality", "m_UpdateWhenOffscreen",
// "m_SkinnedMotionVectors", align, "m_Mesh", "m_Bones", "m_BlendShapeWeights", "m_RootBone",
// "m_AABB", "m_DirtyAABB", align. "m_LodMesh" is read as "m_Mesh" and "m_Animation" as
// "m_DisableAnimationWhenOffscreen".
//
// Threads: main thread. Skinning jobs read the records the pipeline makes, never the component.

#include <cstdint>

#include "Runtime/BaseClasses/ObjectEvents.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshSkinning.h"
#include "Runtime/Graphics/Renderers/Renderer.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Transform/TransformAccess.h"
#include "Runtime/Utilities/DynamicArray.h"

class Animator;
class Transform;
struct GfxBuffer;
struct GPUSkinPoseBuffer;

inline constexpr int32_t kSkinnedMeshRendererClassID = 137;

// Bones per vertex a renderer asks for; 0 follows the quality level's blend-weights setting.
enum SkinQuality : int32_t
{
    kSkinQualityAuto = 0,
    kSkinQualityOneBone = 1,
    kSkinQualityTwoBones = 2,
    kSkinQualityFourBones = 4,
};

// A weight at or below this counts as an inactive blend shape.
inline constexpr float kActiveBlendShapeWeight = 1e-4f;

// The animation module's skin-matrix job record: what the module's job reads to write count matrices
// (bone world matrices, or skin matrices with the mesh data's bind poses) from the animator's current
// skeleton pose into output.
struct AnimatorSkinMatricesJobRecord
{
    Animator* animator = nullptr;
    const uint16_t* boneSkeletonIndices = nullptr;
    int32_t rootSkeletonIndex = 0;
    int32_t count = 0;
    SharedMeshData* meshData = nullptr; // referenced; null for world matrices only
    uint8_t worldOnly = 0;
    uint8_t freeAfterRun = 0;
    TransformAccess animatorTransform;
    Matrix4x4f* output = nullptr; // 16-byte aligned
    // A job scheduled to run later takes the animator's world position, rotation and scale on the main
    // thread when it is built (rootTaken 1): the main thread may move that transform while the job
    // runs. A job run at once, or from a job that reads the same hierarchy, reads animatorTransform.
    uint8_t rootTaken = 0;
    Vector3f rootPosition = Vector3f::zero();
    Quaternionf rootRotation = Quaternionf::identity();
    Vector3f rootScale = Vector3f::one();
};
using AnimatorSkinMatricesJobFunc = void (*)(AnimatorSkinMatricesJobRecord* record);
// Installed by the animation module when it starts and cleared when it stops; null without one.
extern AnimatorSkinMatricesJobFunc g_AnimatorSkinMatricesJob;

// The cloth side's kept skin job: only read and released by the renderer.
struct KeptSkinJob
{
    SkinJobRecord* record = nullptr;
    bool reuse = false;
    Matrix4x4f* clothPose = nullptr; // a block the cloth side allocated (label Default)
};

class SkinnedMeshRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(SkinnedMeshRenderer, Renderer)
    DECLARE_OBJECT_TRANSFER(SkinnedMeshRenderer)
public:
    SkinnedMeshRenderer(MemLabelId label, ObjectCreationMode mode);
    ~SkinnedMeshRenderer() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;
    void Reset() override;
    void Deactivate(DeactivationMode mode) override;
    void BecameVisible() override;
    void BecameInvisible() override;
    void OnAddedToScene() override;
    void OnRemovedFromScene() override;
    int32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeSetup& setup) override;
    AABB GetLocalBounds() const override { return m_TransformInfo.localAABB; }
    // The skinned form of the update: UpdateSkinnedTransformInfo.
    void UpdateTransformInfo() override { UpdateSkinnedTransformInfo(); }

    // ---- What the managed class reaches ----
    int32_t GetQuality() const { return m_Quality; }
    void SetQuality(int32_t quality) { m_Quality = quality; }
    bool GetUpdateWhenOffscreen() const { return m_UpdateWhenOffscreen; }
    void SetUpdateWhenOffscreen(bool value);
    Transform* GetRootBone() const;
    PPtr<Transform> GetRootBonePPtr() const { return m_RootBone; }
    void SetRootBone(Transform* bone);
    const dynamic_array<PPtr<Transform>>& GetBones() const { return m_Bones; }
    void SetBones(const PPtr<Transform>* bones, size_t count);
    PPtr<Mesh> GetSharedMeshPPtr() const { return m_Mesh; }
    void SetSharedMesh(PPtr<Mesh> mesh);
    bool GetSkinnedMotionVectors() const { return m_SkinnedMotionVectors; }
    void SetSkinnedMotionVectors(bool value);
    // 0 past min(stored weights, mesh channels).
    float GetBlendShapeWeight(int32_t index) const;
    // Grows the weights to the mesh's channel count; an index outside the channels is logged.
    void SetBlendShapeWeight(int32_t index, float value);
    const dynamic_array<float>& GetBlendShapeWeights() const { return m_BlendShapeWeights; }
    // The stored weights replaced as the stored form holds them (one a channel, not checked against
    // the mesh, which may not be set yet); false when they cannot be held.
    bool SetStoredBlendShapeWeights(const float* weights, size_t count);
    // The bounds from the bones with off-screen updates, else m_AABB (after a transform update).
    AABB GetLocalAABB();
    void SetLocalAABB(const AABB& box);
    const AABB& GetStoredAABB() const { return m_AABB; }
    bool IsAABBDirty() const { return m_DirtyAABB; }

    // ---- Native operations ----
    // m_Mesh resolved (loaded when needed).
    Mesh* GetMesh() const;
    Mesh* GetResolvedMesh() const { return m_ResolvedMesh; }
    Mesh* GetStreamingMesh() const override { return m_ResolvedMesh; }
    // m_RootBone when it is loaded and alive, else the renderer's own transform.
    Transform* GetRootBoneTransform() const;
    // 1, 2 or 4; 0 without a mesh.
    int32_t GetSkinBonesPerVertex(bool forRendering = true) const;
    // One past the last weight above kActiveBlendShapeWeight among the mesh's channels.
    uint32_t CountActiveBlendShapes() const;
    void RefreshResolvedMesh();
    void UnbindBonesFromAnimator();
    void BindBonesToAnimator();
    Animator* GetBoundAnimator() const { return m_BoundAnimator; }
    // The bound animator as the component it is (the animator class lies above the renderers).
    Component* GetBoundAnimatorComponent() const { return m_BoundAnimatorComponent; }
    // The skeleton indices of the mesh's bones (empty when unbound or unmapped) and of the root.
    const dynamic_array<uint16_t>& GetBoneSkeletonIndices() const { return m_BoneSkeletonIndices; }
    // Main-thread matrix and bounds update.
    void UpdateSkinnedTransformInfo();
    // The bones' world matrices, each taken into the root's space (root world-to-local x world).
    bool CalculateBoneMatricesRelativeToRoot(Transform& root, Matrix4x4f* matrices, int32_t count);
    // Bone boxes carried by count matrices; false without a mesh or usable bone boxes.
    bool CalculateBoneBounds(const Matrix4x4f* matrices, int32_t count, Vector3f& outMin, Vector3f& outMax);
    // The bones' box in the root's space.
    bool ComputeBoundsFromBones(AABB& out);
    // The bones' local-to-world matrices straight from their transforms: identity for a missing bone;
    // false when m_Bones has fewer than count entries or no bone exists.
    bool GetBoneWorldMatricesFromTransforms(Matrix4x4f* out, int32_t count) const;
    // The manager's slot (-1 when not registered).
    int32_t GetManagerIndex() const { return m_ManagerIndex; }
    void SetManagerIndex(int32_t index) { m_ManagerIndex = index; }
    bool HasCloth() const { return m_Cloth != nullptr; }
    // The skinned-vertex buffers; SwapSkinnedVertexBuffers keeps last frame's for motion vectors.
    GfxBuffer* GetSkinnedVertexBuffer() const { return m_SkinnedVertexBuffer; }
    GfxBuffer* GetPreviousSkinnedVertexBuffer() const { return m_PrevSkinnedVertexBuffer; }
    void SwapSkinnedVertexBuffers();
    // Drops the cloth side's kept job and block.
    void ReleaseKeptSkinJob();
    bool GetNeedsSkinning() const { return m_NeedsSkinning; }
    void OnMeshMessage(bool deleted);

    // Written by the manager (previous-state bookkeeping) and the skinning pipeline.
    int32_t m_LastUpdateFrame = -1;
    JobFence m_SkinMatricesFence;
    uint32_t m_DeviceSkinHandle = 0;
    GfxBuffer* m_SkinnedVertexBuffer = nullptr;
    GfxBuffer* m_PrevSkinnedVertexBuffer = nullptr;
    dynamic_array<uint8_t> m_SkinnedVertexScratch;
    GPUSkinPoseBuffer* m_SkinPoseBuffer = nullptr;
    GfxBuffer* m_ComputePoseBuffer = nullptr;
    KeptSkinJob m_KeptSkinJob;
    dynamic_array<uint16_t> m_BoneSkeletonIndices;
    int32_t m_RootSkeletonIndex = 0;
    void* m_Cloth = nullptr;

private:
    static void OnBoundAnimatorEvent(void* userData, Object* sender, ObjectEventKind kind);
    void ReleaseDeviceResources();
    void ManagerMarkDirty();
    void ManagerRefreshAlwaysUpdate();

    int32_t m_Quality = 0;
    bool m_UpdateWhenOffscreen = false;
    bool m_SkinnedMotionVectors = true;
    bool m_DirtyAABB = true;
    bool m_NeedsSkinning = false;
    PPtr<Mesh> m_Mesh;
    dynamic_array<PPtr<Transform>> m_Bones;
    dynamic_array<float> m_BlendShapeWeights;
    PPtr<Transform> m_RootBone;
    AABB m_AABB;
    Mesh* m_ResolvedMesh = nullptr;
    Animator* m_BoundAnimator = nullptr;
    Component* m_BoundAnimatorComponent = nullptr;
    MeshUserNode m_MeshUserNode;
    int32_t m_ManagerIndex = -1;
};

// The renderer's mesh (m_Mesh resolved), for the blend-shape binding, particle mesh shapes and the
// animation module.
inline Mesh* SkinnedMeshRendererGetMesh(const SkinnedMeshRenderer& renderer)
{
    return renderer.GetMesh();
}

// The per-vertex influence records of a mesh for n bones per vertex (BoneWeights4 for 4, BoneWeights2
// for 2, one int32 bone index for 1), built on first use and kept by the mesh until its skin changes;
// null without bone weights or for another n.
const void* GetSkinInfluences(Mesh& mesh, int32_t bonesPerVertex);
// Frees the 1-bone and 2-bone influence caches.
void ClearSkinInfluenceCaches(Mesh& mesh);

// The mesh node's draw for a skinned node (motionVectors adds the previous frame's vertices).
void DrawSkinnedNode(GfxDevice& device, const RenderNode& node, int32_t subMesh, uint32_t flags);
void DrawSkinnedNodeMotionVectors(GfxDevice& device, const RenderNode& node, int32_t subMesh, uint32_t flags);
