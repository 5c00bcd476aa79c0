/*
 * Implements a renderer whose mesh follows bones and blend-shape weights, and tells the manager,
 * the update table and the animator binding when its inputs change. m_Mesh is the stored
 * reference; RefreshResolvedMesh turns it into the raw pointer m_ResolvedMesh, which the bounds,
 * binding and drawing code work from. Bone matrices are combined with the mesh's per-bone boxes to
 * give the bounds that UpdateSkinnedTransformInfo publishes. AddAsRenderNode runs PrepareSkinning
 * when needed and then hands the skinned vertex buffers to the draw callbacks through a
 * MeshDrawRecord. The manager must exist before renderers can register with it, so class
 * initialisation creates it first and cleanup destroys it last.
 */
#include "Runtime/Graphics/Renderers/SkinnedMeshRenderer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectEvents.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RenderNodes.h"
#include "Runtime/Camera/RendererRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/MeshBoneWeights.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/Renderers/BlendshapePropertyBinding.h"
#include "Runtime/Graphics/Renderers/MeshRenderer.h"
#include "Runtime/Graphics/Renderers/RendererUpdateTable.h"
#include "Runtime/Graphics/Renderers/SkinnedMeshRendererManager.h"
#include "Runtime/Graphics/Renderers/SkinningPipeline.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Serialize/RenamedFieldRegistry.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Utilities/Crc32.h"

IMPLEMENT_OBJECT_CLASS(SkinnedMeshRenderer, kSkinnedMeshRendererClassID, "", kObjectClassNone)

AnimatorSkinMatricesJobFunc g_AnimatorSkinMatricesJob = nullptr;

namespace
{
constexpr const char* kClassName = "SkinnedMeshRenderer";
// The quality field is hidden from the inspector's default view.
constexpr uint32_t kMetaQuality = 0x800000u;
// The bones array is not followed when references are collected for dependencies.
constexpr uint32_t kMetaStrongPPtrOff = 0x1u;
// Matrices below this count live on the stack.
constexpr int32_t kStackMatrices = 32;

// A box counts as empty while its minimum is still +infinity on the three axes or its maximum
// still -infinity, the start values of a box that took in no point. CalculateBoneBounds skips such
// boxes, because transforming infinities would spoil the total.
bool BoxIsEmpty(const MinMaxAABB& box)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    return (box.min.x == inf && box.min.y == inf && box.min.z == inf) ||
           (box.max.x == -inf && box.max.y == -inf && box.max.z == -inf);
}

AABB ZeroBox()
{
    return AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

// Turns corners into centre and half-size: min (0, 0, 0) and max (2, 4, 6) give centre (1, 2, 3)
// and extent (1, 2, 3).
AABB BoxFromMinMax(const Vector3f& min, const Vector3f& max)
{
    return AABB((min + max) * 0.5f, (max - min) * 0.5f);
}

// count 64-byte matrices on the stack below kStackMatrices, else in the temporary allocator.
class MatrixScratch
{
public:
    explicit MatrixScratch(int32_t count) : m_Heap(kMemTempAlloc)
    {
        // Exactly 32 matrices still fit the stack array; 33 is the first count that allocates.
        if (count > kStackMatrices)
        {
            m_Heap.resize(size_t(count));
            m_Data = m_Heap.data();
        }
        else
            m_Data = m_Stack;
    }
    Matrix4x4f* data() { return m_Data; }

private:
    alignas(16) Matrix4x4f m_Stack[kStackMatrices];
    dynamic_array<Matrix4x4f> m_Heap;
    // Points either into this object's own stack array or at the heap block, so a copied scratch
    // would still refer to the source object's storage. Keep it a plain local and use data()
    // within its scope.
    Matrix4x4f* m_Data;
};

// The influences a vertex of the mesh's skin carries: the blend-weight channel's dimension (three
// weights take the four-bone path), 1 with indices alone or without a skin.
int32_t MeshWeightsPerVertex(const Mesh& mesh)
{
    const VertexData& vertices = mesh.GetVertexData();
    if (!vertices.HasChannel(VertexChannel::kBlendIndices) ||
        !vertices.HasChannel(VertexChannel::kBlendWeight))
        return 1;
    // A dimension of 0 is raised to 1, 2 stays 2, and 3 or 4 both give 4, so the result is one of
    // the three widths GetSkinInfluences accepts.
    const uint32_t dimension = vertices.GetChannels()[uint32_t(VertexChannel::kBlendWeight)].Dimension();
    return dimension >= 3 ? 4 : int32_t(std::max(dimension, 1u));
}

// One callback serves both mesh messages; comparing the ID with the delete message tells the
// renderer whether its raw mesh pointer must be dropped.
void OnMeshMessage(Object* receiver, int32_t messageID, MessageData&)
{
    static_cast<SkinnedMeshRenderer*>(receiver)->OnMeshMessage(messageID == kDidModifyMeshDelete.messageID);
}

// The blend-shape binding's view of the renderer.
const BlendShapeRendererAccess kBlendShapeAccess = {
    [](Object& target) -> Component*
    { return target.Is<SkinnedMeshRenderer>() ? static_cast<SkinnedMeshRenderer*>(&target) : nullptr; },
    [](Component& renderer) { return static_cast<SkinnedMeshRenderer&>(renderer).GetMesh(); },
    [](Component& renderer, int32_t channel)
    { return static_cast<SkinnedMeshRenderer&>(renderer).GetBlendShapeWeight(channel); },
    [](Component& renderer, int32_t channel, float value)
    { static_cast<SkinnedMeshRenderer&>(renderer).SetBlendShapeWeight(channel, value); },
};

void InitializeSkinnedMeshRendererClass()
{
    CreateSkinnedMeshRendererManager();
    MessageHandler& handler = GetMessageHandler();
    // The old field names on the left map to the present ones further down, so data saved with
    // m_LodMesh or m_Animation still finds its field.
    const RuntimeTypeRecord* type = SkinnedMeshRenderer::GetClassRuntimeType();
    // "OnDidModifyMeshBounds" is not handled: the bounds come from the bones or m_AABB.
    for (const MessageIdentifier* message : {&kDidModifyMesh, &kDidModifyMeshDelete})
        if (message->messageID != kMessageIDNotNumbered)
            RegisterMessageCallback(handler, type, *message, &OnMeshMessage, nullptr);
    RegisterRenamedField(kClassName, "m_LodMesh", "m_Mesh");
    RegisterRenamedField(kClassName, "m_Animation", "m_DisableAnimationWhenOffscreen");
    SetBlendShapeRendererAccess(&kBlendShapeAccess);
    CreateBlendshapePropertyBinding(type);
    PlayerLoopSlot(PlayerLoopSystem::PostLateUpdate_UpdateAllSkinnedMeshes) = &UpdateAllSkinnedMeshesCallback;
}

// After every class's initialiser: the renderer base's makes the update table.
void PostInitializeSkinnedMeshRendererClass()
{
    if (RendererTypeUpdateTable* table = GetRendererUpdateTable())
        if (!table->IsRegistered(RendererType::kSkinnedMeshRenderer))
            table->RegisterType(RendererType::kSkinnedMeshRenderer, &SkinnedMeshRendererTransformUpdate);
}

void CleanupSkinnedMeshRendererClass()
{
    // The slot is cleared only while it still holds this class's callback, so a function that
    // someone else installed there survives the cleanup.
    if (PlayerLoopSlot(PlayerLoopSystem::PostLateUpdate_UpdateAllSkinnedMeshes) ==
        &UpdateAllSkinnedMeshesCallback)
        PlayerLoopSlot(PlayerLoopSystem::PostLateUpdate_UpdateAllSkinnedMeshes) = nullptr;
    if (RendererTypeUpdateTable* table = GetRendererUpdateTable())
        table->UnregisterType(RendererType::kSkinnedMeshRenderer);
    DestroyBlendshapePropertyBinding();
    SetBlendShapeRendererAccess(nullptr);
    DestroySkinnedMeshRendererManager();
}

bool RegisterSkinnedMeshRendererEngineClass()
{
    ObjectClassRegistrationExtras extras;
    extras.initialize = &InitializeSkinnedMeshRendererClass;
    extras.postInitialize = &PostInitializeSkinnedMeshRendererClass;
    extras.cleanup = &CleanupSkinnedMeshRendererClass;
    return SkinnedMeshRenderer::RegisterClass("Core", extras);
}
} // namespace

REGISTER_ENGINE_CLASS("SkinnedMeshRenderer", kEngineClassOrderBehaviours + 25,
                      &RegisterSkinnedMeshRendererEngineClass);

// ---- Influences ----

const void* GetSkinInfluences(Mesh& mesh, int32_t bonesPerVertex)
{
    if (!MeshHasBoneWeights(mesh))
        return nullptr;
    if (bonesPerVertex != 1 && bonesPerVertex != 2 && bonesPerVertex != 4)
        return nullptr;
    const uint32_t count = mesh.GetVertexCount();
    // A cached array is taken as current purely because its size equals the vertex count. Weights
    // changed without a change of vertex count therefore need ClearSkinInfluenceCaches, or the old
    // influences are returned. The test on zero keeps an empty cache from matching an empty mesh.
    if (bonesPerVertex == 1 && mesh.m_SkinInfluences1.size() == count && count != 0)
        return mesh.m_SkinInfluences1.data();
    if (bonesPerVertex == 2 && mesh.m_SkinInfluences2.size() == count && count != 0)
        return mesh.m_SkinInfluences2.data();
    const BoneWeights4View weights = MeshGetBoneWeights(mesh);
    if (weights.empty() || weights.size != count)
        return nullptr;
    if (bonesPerVertex == 4)
        return weights.data;
    if (bonesPerVertex == 1)
    {
        if (!mesh.m_SkinInfluences1.resize(count))
            return nullptr;
        BuildSkinInfluences1(weights.data, count, mesh.m_SkinInfluences1.data());
        return mesh.m_SkinInfluences1.data();
    }
    if (!mesh.m_SkinInfluences2.resize(count))
        return nullptr;
    BuildSkinInfluences2(weights.data, count, mesh.m_SkinInfluences2.data());
    return mesh.m_SkinInfluences2.data();
}

// Must follow a change of the mesh's bone weights, since GetSkinInfluences cannot notice one by
// size alone. Pointers it returned earlier for one or two bones must not be used afterwards.
void ClearSkinInfluenceCaches(Mesh& mesh)
{
    mesh.m_SkinInfluences1.clear();
    mesh.m_SkinInfluences2.clear();
}

// ---- Lifetime ----

SkinnedMeshRenderer::SkinnedMeshRenderer(MemLabelId label, ObjectCreationMode mode)
    : Renderer(label, mode, RendererType::kSkinnedMeshRenderer), m_SkinnedVertexScratch(kMemDefault),
      m_BoneSkeletonIndices(kMemDefault), m_Bones(label), m_BlendShapeWeights(label), m_AABB(ZeroBox())
{
    m_MeshUserNode.user = this;
    m_TransformInfo.localAABB = ZeroBox();
}

SkinnedMeshRenderer::~SkinnedMeshRenderer()
{
    // Waits for outstanding matrix work first, so that nothing still runs on this renderer's data
    // while its members are torn down.
    SyncFence(m_SkinMatricesFence);
    m_MeshUserNode.Unlink();
    ReleaseKeptSkinJob();
}

// The order of these calls and the two alignments are the stored layout, so moving a field changes
// how existing data are read. The one-byte flags are grouped ahead of an Align so that the
// references after them start on an aligned offset. The meta flag must be popped straight after
// m_Bones, or the later fields would carry it too.
template <class TransferFunction>
void SkinnedMeshRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Quality, "m_Quality", kMetaQuality);
    transfer.Transfer(m_UpdateWhenOffscreen, "m_UpdateWhenOffscreen");
    transfer.Transfer(m_SkinnedMotionVectors, "m_SkinnedMotionVectors");
    transfer.Align();
    transfer.Transfer(m_Mesh, "m_Mesh");
    transfer.PushMetaFlag(kMetaStrongPPtrOff);
    transfer.Transfer(m_Bones, "m_Bones");
    transfer.PopMetaFlag();
    transfer.Transfer(m_BlendShapeWeights, "m_BlendShapeWeights");
    transfer.Transfer(m_RootBone, "m_RootBone");
    transfer.Transfer(m_AABB, "m_AABB");
    transfer.Transfer(m_DirtyAABB, "m_DirtyAABB");
    transfer.Align();
}

IMPLEMENT_OBJECT_TRANSFER(SkinnedMeshRenderer)

void SkinnedMeshRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // The stored mesh reference may have changed during loading, so the raw pointer is brought up
    // to date before the manager looks at the renderer. This also drops an animator binding made
    // for the earlier data.
    RefreshResolvedMesh();
    if (SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManager())
        manager->OnAwake(*this);
    ReleasePreviousSkinnedVertexBuffer(*this);
}

void SkinnedMeshRenderer::MainThreadCleanup()
{
    // The animator's listener list must not keep a renderer that is going away.
    UnbindBonesFromAnimator();
    // The mesh keeps a list of its users, and this node sits inside the renderer, so it has to
    // leave the list before the renderer's memory goes.
    m_MeshUserNode.Unlink();
    m_ResolvedMesh = nullptr;
    ReleaseDeviceResources();
    Super::MainThreadCleanup();
}

void SkinnedMeshRenderer::ReleaseDeviceResources()
{
    ReleaseDeviceSkinHandle(*this);
    GfxDevice* device = GetGfxDevicePtr();
    // Without a device there is nobody to give the buffers back to, so the pointers are just
    // forgotten. Setting them to null also makes a second call harmless.
    if (device == nullptr)
    {
        m_SkinPoseBuffer = nullptr;
        m_ComputePoseBuffer = nullptr;
        m_SkinnedVertexBuffer = nullptr;
        m_PrevSkinnedVertexBuffer = nullptr;
        return;
    }
    if (m_SkinPoseBuffer != nullptr)
        device->DeleteSkinPoseBuffer(m_SkinPoseBuffer);
    m_SkinPoseBuffer = nullptr;
    // Each buffer gives back its compute ID (compute skinning) as it goes.
    for (GfxBuffer** buffer : {&m_ComputePoseBuffer, &m_SkinnedVertexBuffer, &m_PrevSkinnedVertexBuffer})
        DeleteSkinBuffer(*device, *buffer);
}

void SkinnedMeshRenderer::Reset()
{
    // Restores the quality, the two flags and the box; the mesh, the bones, the root bone and the
    // blend-shape weights are left as they are.
    Super::Reset();
    ManagerMarkDirty();
    m_Quality = kSkinQualityAuto;
    m_UpdateWhenOffscreen = false;
    m_SkinnedMotionVectors = true;
    m_AABB = ZeroBox();
}

void SkinnedMeshRenderer::Deactivate(DeactivationMode mode)
{
    Super::Deactivate(mode);
    UnbindBonesFromAnimator();
}

void SkinnedMeshRenderer::BecameVisible()
{
    Super::BecameVisible();
    // Makes the next AddAsRenderNode run PrepareSkinning even though a skinned buffer from an
    // earlier visible period may still exist.
    m_NeedsSkinning = true;
    // With a root bone or bone-driven bounds, the box depends on transforms other than the
    // renderer's own, so the bounds are queued for refresh on return to view. Testing the instance
    // ID asks whether a root bone was assigned without looking the object up.
    if (m_UpdateWhenOffscreen || m_RootBone.GetInstanceID() != 0)
        if (RendererTypeUpdateTable* table = GetRendererUpdateTable())
            table->MarkTransformChanged(*this);
    if (SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManager())
        manager->SetVisible(*this, true);
}

void SkinnedMeshRenderer::BecameInvisible()
{
    Super::BecameInvisible();
    if (SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManager())
        manager->SetVisible(*this, false);
}

void SkinnedMeshRenderer::OnAddedToScene()
{
    if (SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManager())
        manager->Register(*this);
}

void SkinnedMeshRenderer::OnRemovedFromScene()
{
    if (SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManager())
        manager->Unregister(*this);
}

void SkinnedMeshRenderer::ManagerMarkDirty()
{
    if (SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManager())
        manager->MarkDirty(*this);
}

void SkinnedMeshRenderer::ManagerRefreshAlwaysUpdate()
{
    if (SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManager())
        manager->RefreshAlwaysUpdate(*this);
}

void SkinnedMeshRenderer::OnMeshMessage(bool deleted)
{
    ManagerMarkDirty();
    // A deleted mesh leaves m_ResolvedMesh dangling, so it is cleared at once and the user node is
    // taken off the dying mesh's list. A mere modification keeps both and just marks the renderer
    // dirty.
    if (deleted)
    {
        m_ResolvedMesh = nullptr;
        m_MeshUserNode.Unlink();
    }
}

void SkinnedMeshRenderer::SwapSkinnedVertexBuffers()
{
    // The buffers trade places without copying: the vertices skinned last become the previous ones
    // used for motion vectors, and the older buffer is free to be written next.
    std::swap(m_SkinnedVertexBuffer, m_PrevSkinnedVertexBuffer);
}

// Gives up the kept job record and the cloth pose, then resets the struct to its defaults so that
// a repeated call, such as the one in the destructor, finds nothing left to free.
void SkinnedMeshRenderer::ReleaseKeptSkinJob()
{
    if (m_KeptSkinJob.record != nullptr)
        ReleaseSkinJobRecord(m_KeptSkinJob.record);
    if (m_KeptSkinJob.clothPose != nullptr)
        FreeWithLabel(m_KeptSkinJob.clothPose, kMemDefault);
    m_KeptSkinJob = KeptSkinJob();
}

// ---- Properties ----

void SkinnedMeshRenderer::SetUpdateWhenOffscreen(bool value)
{
    // The manager is told while the field still holds the old value; keep this order if the
    // manager compares the two.
    if (SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManager())
        manager->SetOffscreen(*this, value);
    m_UpdateWhenOffscreen = value;
}

Transform* SkinnedMeshRenderer::GetRootBone() const
{
    return m_RootBone;
}

void SkinnedMeshRenderer::SetRootBone(Transform* bone)
{
    m_RootBone = PPtr<Transform>(bone);
    if (SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManager())
        manager->OnRootBoneChanged(*this);
}

// Replaces the whole bone list. The source must not point into m_Bones, because the resize may
// move or shorten that storage before the copy reads it. When memory runs out the list ends up
// empty, not half filled. A non-empty list takes over from the animator, so the binding is
// dropped; an empty one leaves an existing binding alone.
void SkinnedMeshRenderer::SetBones(const PPtr<Transform>* bones, size_t count)
{
    ManagerMarkDirty();
    if (!m_Bones.resize(count))
    {
        ErrorStringObject(GetInstanceID(), "SkinnedMeshRenderer: cannot store %zu bones", count);
        m_Bones.clear();
        return;
    }
    std::copy(bones, bones + count, m_Bones.begin());
    if (count != 0)
        UnbindBonesFromAnimator();
}

void SkinnedMeshRenderer::SetSharedMesh(PPtr<Mesh> mesh)
{
    ManagerMarkDirty();
    m_Mesh = mesh;
    RefreshResolvedMesh();
}

void SkinnedMeshRenderer::SetSkinnedMotionVectors(bool value)
{
    if (value == m_SkinnedMotionVectors)
        return;
    // Previous-frame vertices serve motion vectors alone, so switching them off frees that buffer
    // at once; switching them on allocates nothing here.
    if (!value)
        ReleasePreviousSkinnedVertexBuffer(*this);
    m_SkinnedMotionVectors = value;
}

float SkinnedMeshRenderer::GetBlendShapeWeight(int32_t index) const
{
    const Mesh* mesh = GetMesh();
    const size_t channels = mesh != nullptr ? mesh->m_Shapes.channels.size() : 0;
    // Stored weights and mesh channels may differ in number, for instance after a mesh swap. With
    // 5 stored weights and 3 channels, index 3 reads as 0 although a value is kept for it. No mesh
    // counts as no channels.
    const size_t n = std::min(m_BlendShapeWeights.size(), channels);
    return index >= 0 && size_t(index) < n ? m_BlendShapeWeights[size_t(index)] : 0.0f;
}

void SkinnedMeshRenderer::SetBlendShapeWeight(int32_t index, float value)
{
    const Mesh* mesh = GetMesh();
    const size_t channels = mesh != nullptr ? mesh->m_Shapes.channels.size() : 0;
    if (mesh == nullptr || index < 0 || size_t(index) >= channels)
    {
        ErrorStringObject(GetInstanceID(), "Array index (%d) is out of bounds (size=%d)", index,
                          int32_t(channels));
        return;
    }
    // The list grows straight to the channel count, not just to the index. With 5 channels and no
    // stored weights, setting index 2 makes five entries, four of them 0. If the growth fails, the
    // weight is not set.
    if (size_t(index) >= m_BlendShapeWeights.size() && !m_BlendShapeWeights.resize(channels, 0.0f))
        return;
    m_BlendShapeWeights[size_t(index)] = value;
}

// Takes the weights as given, without comparing the count with the mesh. Surplus entries stay
// stored but are ignored by GetBlendShapeWeight and CountActiveBlendShapes. On a failed allocation
// the list is emptied and false returned. The source must not lie inside the stored list.
bool SkinnedMeshRenderer::SetStoredBlendShapeWeights(const float* weights, size_t count)
{
    if (!m_BlendShapeWeights.resize(count))
    {
        ErrorStringObject(GetInstanceID(), "SkinnedMeshRenderer: cannot store %zu blend-shape weights",
                          count);
        m_BlendShapeWeights.clear();
        return false;
    }
    std::copy(weights, weights + count, m_BlendShapeWeights.begin());
    return true;
}

AABB SkinnedMeshRenderer::GetLocalAABB()
{
    // m_AABB may be waiting to be worked out, so the pending update is run before the box is read.
    // With update-when-offscreen the answer is the box carried back from the bones, otherwise the
    // stored one.
    if (RendererTypeUpdateTable* table = GetRendererUpdateTable())
        table->UpdateRendererNow(*this);
    return m_UpdateWhenOffscreen ? m_TransformInfo.localAABB : m_AABB;
}

void SkinnedMeshRenderer::SetLocalAABB(const AABB& box)
{
    m_AABB = box;
    // An explicit box ends the automatic one: while the flag is down, UpdateSkinnedTransformInfo
    // keeps m_AABB and does not replace it with bounds from the bones or the mesh. The manager's
    // record gets the same box so that the two agree.
    m_DirtyAABB = false;
    if (SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManager())
        manager->SetRecordLocalBounds(*this, box);
    if (RendererTypeUpdateTable* table = GetRendererUpdateTable())
        table->MarkTransformChanged(*this);
}

// ---- Native operations ----

Mesh* SkinnedMeshRenderer::GetMesh() const
{
    return m_Mesh;
}

// Bounds and matrices are relative to this transform. Without a root bone the renderer's drawing
// transform stands in, and the result may still be null, which callers check.
Transform* SkinnedMeshRenderer::GetRootBoneTransform() const
{
    if (Transform* root = m_RootBone)
        return root;
    return GetTransformToDrawWith();
}

// The width is the smaller of the wanted quality and what the mesh carries: two bones wanted on a
// four-weight mesh give 2, four wanted on a one-bone mesh give 1. Automatic quality follows the
// current quality setting for rendering and otherwise asks for four. Zero means there is no mesh.
int32_t SkinnedMeshRenderer::GetSkinBonesPerVertex(bool forRendering) const
{
    const Mesh* mesh = m_ResolvedMesh != nullptr ? m_ResolvedMesh : GetMesh();
    if (mesh == nullptr)
        return 0;
    int32_t q = m_Quality;
    if (q == kSkinQualityAuto)
    {
        q = kSkinQualityFourBones;
        if (forRendering)
            if (const QualitySettings* settings = GetQualitySettingsPtr())
                if (const QualitySetting* current = settings->GetCurrent())
                    q = current->blendWeights;
    }
    // Anything but 1 or 2 counts as four bones.
    if (q != kSkinQualityOneBone && q != kSkinQualityTwoBones)
        q = kSkinQualityFourBones;
    const int32_t meshBones = MeshWeightsPerVertex(*mesh);
    return std::min(q, meshBones);
}

// Returns one past the last active channel, not the number of active ones, so inactive channels in
// between are included. If just the weights at 0 and 2 of {80, 0, 60, 0} exceed the threshold, the
// scan from the end stops at index 2 and returns 3.
uint32_t SkinnedMeshRenderer::CountActiveBlendShapes() const
{
    if (m_BlendShapeWeights.empty())
        return 0;
    const Mesh* mesh = m_ResolvedMesh != nullptr ? m_ResolvedMesh : GetMesh();
    const size_t channels = mesh != nullptr ? mesh->m_Shapes.channels.size() : 0;
    for (size_t i = std::min(m_BlendShapeWeights.size(), channels); i > 0; --i)
        if (m_BlendShapeWeights[i - 1] > kActiveBlendShapeWeight)
            return uint32_t(i);
    return 0;
}

// Brings the raw pointer in line with m_Mesh. On a change the user node leaves the old mesh's list
// before joining the new one, since a single node can sit in one list, and an attached cloth is
// skinned again for the new vertices. The animator binding is dropped even when the pointer is the
// same, because bone hashes may have changed inside it.
void SkinnedMeshRenderer::RefreshResolvedMesh()
{
    Mesh* mesh = GetMesh();
    if (mesh != m_ResolvedMesh)
    {
        m_ResolvedMesh = mesh;
        if (IsInScene())
            if (RendererTypeUpdateTable* table = GetRendererUpdateTable())
                table->MarkTransformChanged(*this);
        m_MeshUserNode.Unlink();
        if (mesh != nullptr)
            MeshAddUser(*mesh, m_MeshUserNode);
        if (m_Cloth != nullptr)
            SkinForCloth(*this);
    }
    UnbindBonesFromAnimator();
}

void SkinnedMeshRenderer::UnbindBonesFromAnimator()
{
    if (m_BoundAnimator == nullptr)
        return;
    // The matrix work may still read the index array, so the wait has to come before the clear.
    // The listener is removed while the component pointer is still set, as it is needed to reach
    // the event list.
    SyncFence(m_SkinMatricesFence);
    CallbackListRemove(m_BoundAnimatorComponent->GetEventList(), &OnBoundAnimatorEvent, this);
    m_BoneSkeletonIndices.clear();
    m_RootSkeletonIndex = 0;
    m_BoundAnimator = nullptr;
    m_BoundAnimatorComponent = nullptr;
    ManagerMarkDirty();
}

void SkinnedMeshRenderer::OnBoundAnimatorEvent(void* userData, Object* sender, ObjectEventKind kind)
{
    auto* renderer = static_cast<SkinnedMeshRenderer*>(userData);
    // The animator rebuilt or cleared its skeleton, or goes away: the mapping no longer holds.
    if (renderer == nullptr || sender != renderer->m_BoundAnimatorComponent)
        return;
    if (kind == kObjectEventAnimator || kind == kObjectEventWillDestroy)
        renderer->UnbindBonesFromAnimator();
}

namespace
{
const RuntimeTypeRecord* AnimatorType()
{
    // The animator lies above the renderers; its class is found by name once it is registered.
    static const RuntimeTypeRecord* s_Type = nullptr;
    // Just a successful lookup is remembered. A call made before the animator class is registered
    // yields null and the next call searches again.
    if (s_Type == nullptr)
        s_Type = FindRuntimeTypeByName("Animator", kFindTypeNameExact);
    return s_Type;
}

// The first animator on the game object or one of its ancestors.
Component* FindAnimatorAbove(Transform& transform)
{
    const RuntimeTypeRecord* type = AnimatorType();
    if (type == nullptr)
        return nullptr;
    for (Transform* at = &transform; at != nullptr; at = at->GetParent())
        if (GameObject* gameObject = at->GetGameObjectPtr())
            if (Component* found = GameObjectQueryComponent(*gameObject, type))
                return found;
    return nullptr;
}
} // namespace

// Maps the mesh's bones to the skeleton of the nearest animator at or above this object. The mesh
// must have one name hash for each bind pose. A renderer whose mapping fails can stay bound with
// an empty index array, so a bound animator alone does not prove that the indices are usable.
void SkinnedMeshRenderer::BindBonesToAnimator()
{
    UnbindBonesFromAnimator();
    Mesh* mesh = m_ResolvedMesh;
    if (mesh == nullptr)
        return;
    if (mesh->m_BoneNameHashes.size() != mesh->GetSharedData().bindPoses.size())
    {
        ErrorStringObject(mesh->GetInstanceID(), "Bones do not match bindpose.");
        return;
    }
    IAnimation* animation = GetIAnimation();
    GameObject* gameObject = GetGameObjectPtr();
    auto* own =
        gameObject != nullptr ? static_cast<Transform*>(GameObjectGetTransform(*gameObject)) : nullptr;
    Component* found = own != nullptr ? FindAnimatorAbove(*own) : nullptr;
    if (found == nullptr || animation == nullptr)
        return;
    auto* animator = reinterpret_cast<Animator*>(found);
    // Both pointers name the same object: one for the animation interface, the other for its
    // component event list and for comparing senders in OnBoundAnimatorEvent. They are set and
    // cleared together.
    m_BoundAnimator = animator;
    m_BoundAnimatorComponent = found;
    SyncFence(m_SkinMatricesFence);
    // The listener goes on before the mappings, so a renderer whose mapping failed still lets go of
    // the animator when it rebuilds or goes away.
    CallbackListAdd(found->GetEventList(), &OnBoundAnimatorEvent, this);
    if (found->GetGameObjectPtr() == gameObject)
        m_RootSkeletonIndex = 0;
    else
    {
        // A zero hash means the mesh names no root bone; the hash is then computed from the
        // transform path between the animator's object and this one.
        uint32_t rootHash = mesh->m_RootBoneNameHash;
        if (rootHash == 0)
        {
            core::string path;
            TransformBuildPath(path, *own,
                               static_cast<Transform*>(GameObjectGetTransform(*found->GetGameObjectPtr())));
            rootHash = ComputeCrc32(path.c_str(), path.size());
        }
        uint16_t rootIndex = 0;
        if (!animation->MapBonesToSkeleton(*animator, &rootHash, 1, &rootIndex))
            return;
        m_RootSkeletonIndex = rootIndex;
    }
    const size_t count = mesh->m_BoneNameHashes.size();
    if (!m_BoneSkeletonIndices.resize_uninitialized(count))
    {
        m_BoneSkeletonIndices.clear();
        return;
    }
    if (!animation->MapBonesToSkeleton(*animator, mesh->m_BoneNameHashes.data(), int32_t(count),
                                       m_BoneSkeletonIndices.data()))
        m_BoneSkeletonIndices.clear();
    ManagerMarkDirty();
}

// Fills one world matrix for each bone from the transforms. A missing bone gets identity, so the
// array is complete even with gaps. False means that the list is shorter than count or that no
// bone was found; in the second case the output has still been overwritten with identities.
bool SkinnedMeshRenderer::GetBoneWorldMatricesFromTransforms(Matrix4x4f* out, int32_t count) const
{
    if (count < 0 || m_Bones.size() < size_t(count))
        return false;
    bool any = false;
    for (int32_t i = 0; i < count; ++i)
    {
        Transform* bone = m_Bones[size_t(i)];
        if (bone == nullptr)
        {
            Matrix4x4fSetIdentity(out[i]);
            continue;
        }
        TransformGetLocalToWorldMatrix(TransformGetTransformAccess(*bone), out[i]);
        any = true;
    }
    return any;
}

// Moves each bone's box by that bone's matrix and encloses the results, which avoids visiting the
// vertices. The bounds come out in whatever space the matrices lead to: world space for world
// matrices, root space after CalculateBoneMatricesRelativeToRoot. The index check comes first so
// that no vertex refers to a bone beyond count. On false the outputs are untouched.
bool SkinnedMeshRenderer::CalculateBoneBounds(const Matrix4x4f* matrices, int32_t count, Vector3f& outMin,
                                              Vector3f& outMax)
{
    Mesh* mesh = m_ResolvedMesh;
    if (mesh == nullptr || count < 0 || !MeshValidateBoneIndices(*mesh, count))
        return false;
    const dynamic_array<MinMaxAABB>& boxes = MeshGetCachedBonesBounds(*mesh);
    if (boxes.size() < size_t(count))
        return false;
    constexpr float inf = std::numeric_limits<float>::infinity();
    MinMaxAABB total;
    total.min = Vector3f(inf, inf, inf);
    total.max = Vector3f(-inf, -inf, -inf);
    bool any = false;
    for (int32_t i = 0; i < count; ++i)
    {
        const MinMaxAABB& box = boxes[size_t(i)];
        if (BoxIsEmpty(box))
            continue;
        MinMaxAABB carried;
        TransformMinMaxAABB(box, matrices[i], carried);
        total.Encapsulate(carried.min);
        total.Encapsulate(carried.max);
        any = true;
    }
    // No bone touched by a vertex: an infinite box would be no bounds at all.
    if (!any)
        return false;
    outMin = total.min;
    outMax = total.max;
    return true;
}

bool SkinnedMeshRenderer::CalculateBoneMatricesRelativeToRoot(Transform& root, Matrix4x4f* matrices,
                                                              int32_t count)
{
    if (!SkinnedMeshRendererGetBoneWorldMatrices(*this, matrices, count))
        return false;
    Matrix4x4f worldToRoot;
    TransformGetWorldToLocalMatrix(TransformGetTransformAccess(root), worldToRoot);
    for (int32_t i = 0; i < count; ++i)
    {
        // The product is written over the same slot it is read from, so the world matrix is copied
        // out first; otherwise the multiplication could read elements it had already replaced.
        const Matrix4x4f world = matrices[i];
        Matrix4x4fMultiply(worldToRoot, world, matrices[i]);
    }
    return true;
}

// Gives the box in the space of the root bone, which is how m_AABB is kept. It fails without a
// mesh, a root transform, bind poses or usable bone matrices, and leaves out alone then.
bool SkinnedMeshRenderer::ComputeBoundsFromBones(AABB& out)
{
    Mesh* mesh = m_ResolvedMesh;
    Transform* root = GetRootBoneTransform();
    if (mesh == nullptr || root == nullptr)
        return false;
    const int32_t count = int32_t(mesh->GetSharedData().bindPoses.size());
    if (count == 0)
        return false;
    MatrixScratch matrices(count);
    if (!CalculateBoneMatricesRelativeToRoot(*root, matrices.data(), count))
        return false;
    Vector3f min, max;
    if (!CalculateBoneBounds(matrices.data(), count, min, max))
        return false;
    out = BoxFromMinMax(min, max);
    return true;
}

// Works out the world matrix, transform type and both boxes that culling and drawing use, and
// publishes the world box to the registry. Bone-driven bounds come first if asked for; otherwise
// the stored box is refreshed when dirty and carried by the root transform. The world matrix and
// local box must describe the same space, which is why scale is handled separately below.
void SkinnedMeshRenderer::UpdateSkinnedTransformInfo()
{
    Transform* root = GetRootBoneTransform();
    if (root == nullptr)
        return;
    const TransformAccess access = TransformGetTransformAccess(*root);
    Vector3f position;
    Quaternionf rotation;
    TransformGetPositionAndRotation(access, position, rotation);
    const uint32_t t = uint32_t(TransformGetTransformType(access));
    Mesh* mesh = m_ResolvedMesh;
    // Rigid means an unweighted mesh without cloth under a scaled transform: its vertices are not
    // skinned, so the full matrix, scale included, has to place them. In the other case the matrix
    // holds just rotation and position.
    const bool rigid = mesh != nullptr && !MeshHasBoneWeights(*mesh) && t != 0 && m_Cloth == nullptr;

    Matrix4x4f full;
    TransformGetLocalToWorldMatrix(access, full);
    Matrix4x4f rotationPosition;
    Matrix4x4fSetTR(rotationPosition, position, rotation);
    bool hasScale = false;
    if (rigid)
    {
        m_TransformInfo.worldMatrix = full;
        m_TransformInfo.transformType = t;
    }
    else
    {
        m_TransformInfo.worldMatrix = rotationPosition;
        m_TransformInfo.transformType = t & uint32_t(TransformType::kOddNegativeScale);
        hasScale = t != 0;
    }
    // Blending several bone matrices can leave a non-uniform scale even when the single bones have
    // none, so normals may not be treated as if the scale were uniform. A width of 1 picks a
    // single bone and adds no flag.
    if (GetSkinBonesPerVertex(true) != 1)
        m_TransformInfo.transformType |= uint32_t(TransformType::kNonUniformScale);

    const auto publish = [this]()
    {
        if (IsInScene())
            GetRendererRegistry().SetBounds(GetSceneHandle(), m_TransformInfo.worldAABB);
    };

    if (!rigid && m_UpdateWhenOffscreen && mesh != nullptr)
    {
        const int32_t count = int32_t(mesh->GetSharedData().bindPoses.size());
        MatrixScratch matrices(std::max(count, 1));
        Vector3f min, max;
        // The bones give the world box directly, and the local box is then carried back through
        // position and rotation. This path returns early and leaves m_AABB and its dirty flag
        // alone. If the matrices or boxes are not available, the stored box below is used.
        if (count > 0 && SkinnedMeshRendererGetBoneWorldMatrices(*this, matrices.data(), count) &&
            CalculateBoneBounds(matrices.data(), count, min, max))
        {
            m_TransformInfo.worldAABB = BoxFromMinMax(min, max);
            InverseTransformAABB(m_TransformInfo.worldAABB, position, rotation, m_TransformInfo.localAABB);
            publish();
            return;
        }
    }
    if (m_DirtyAABB)
    {
        SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManager();
        AABB box;
        if (!rigid)
        {
            // The flag goes down just on success. After a failure the box is zero and still dirty,
            // so a later update tries again once the bones can be read.
            if (ComputeBoundsFromBones(box))
            {
                m_AABB = box;
                m_DirtyAABB = false;
                if (manager != nullptr)
                    manager->SetRecordLocalBounds(*this, m_AABB);
            }
            else
                m_AABB = ZeroBox();
        }
        else
        {
            // Rigid implies a mesh, so the pointer needs no further test here.
            m_AABB = mesh->m_LocalAABB;
            m_DirtyAABB = false;
            if (manager != nullptr)
                manager->SetRecordLocalBounds(*this, m_AABB);
        }
    }
    m_TransformInfo.localAABB = m_AABB;
    if (t != 0)
    {
        TransformAABB(m_AABB, full, m_TransformInfo.worldAABB);
        // The world matrix lacks the scale, so the local box must contain it. Inverse rotation and
        // position times the full matrix leaves the scaling part: with a root scale of 2, an
        // extent of 1 in m_AABB becomes 2 in localAABB, and the unscaled world matrix then places
        // a box of the right size.
        if (hasScale)
        {
            Matrix4x4f inverse, carry;
            Matrix4x4fSetInverseTR(inverse, position, rotation);
            Matrix4x4fMultiply(inverse, full, carry);
            TransformAABB(m_AABB, carry, m_TransformInfo.localAABB);
        }
    }
    else
        TransformAABB(m_AABB, rotationPosition, m_TransformInfo.worldAABB);
    publish();
}

// ---- Render node ----

int32_t SkinnedMeshRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeSetup& setup)
{
    Mesh* mesh = m_ResolvedMesh;
    if (mesh == nullptr || setup.pages == nullptr || setup.nodeIndex < 0 ||
        size_t(setup.nodeIndex) >= queue.GetNodeCount())
        return -1;
    if ((mesh->m_DirtyFlags & (kMeshVertexDirty | kMeshIndexDirty)) != 0)
        MeshCreateMesh(*mesh);
    // A missing buffer forces the preparation even when the flag is down, so a renderer whose
    // buffers were released gets new ones.
    if (m_NeedsSkinning || m_SkinnedVertexBuffer == nullptr)
    {
        const bool prepared = PrepareSkinning(*this);
        m_NeedsSkinning = false;
        if (!prepared)
            return -1;
    }
    ReleaseDeviceSkinHandle(*this);

    RenderNode& node = queue.GetNode(size_t(setup.nodeIndex));
    RenderNodeInitFromRenderer(*this, setup.lodFade, node);
    SetRenderNodeLOD(node);
    node.rendererInstanceID = GetInstanceID();
    // The data and callbacks stay null until the record is ready, so a node given up halfway has
    // no callback that would read a missing record.
    node.customData = nullptr;
    node.draw = nullptr;
    node.drawMotionVectors = nullptr;
    node.drawBatched = nullptr;
    node.cleanup = nullptr;
    node.materialData = nullptr;
    node.materialCount = 0;
    node.materialEntry = RenderNodeMaterialEntry();
    bool complete = SetNodeCustomProperties(*setup.pages, node);
    // The steps are chained: after the first failure the remaining ones guarded by complete are
    // skipped, and the failure is handled in one place below.
    complete = complete && RendererSetNodeMaterials(*this, *setup.pages, node);
    if (setup.lightProbeContext != nullptr)
        RenderNodeSetProbeData(m_ProbeAnchor.GetInstanceID(), GetLightProbeSearchHint(), 0xFFFF,
                               setup.lightProbeContext, node);
    else
        RenderNodeClearProbeUsage(node);
    complete = complete && RenderNodeSetMaterialData(*this, *setup.pages, node);
    auto* record =
        complete
            ? static_cast<MeshDrawRecord*>(RenderNodeQueueAllocateData(*setup.pages, sizeof(MeshDrawRecord)))
            : nullptr;
    if (record == nullptr)
    {
        // Earlier steps may already have taken references for this node, so they are handed back
        // before the node is abandoned.
        RenderNodeReleaseReferences(node);
        return -1;
    }
    // The page allocator hands out raw bytes, so the record is constructed in place before it is
    // filled.
    new (record) MeshDrawRecord();
    MeshDrawRecordInit(*record, *mesh, nullptr, this, m_SkinnedVertexBuffer, m_PrevSkinnedVertexBuffer);
    node.geometryID = mesh->m_MeshID;
    node.customData = record;
    node.draw = &DrawSkinnedNode;
    node.drawMotionVectors = &DrawSkinnedNodeMotionVectors;
    node.cleanup = &MeshRenderNodeCleanup;
    // The flag is written both ways, because the node's flags were already initialised from the
    // renderer and might hold the other state.
    if (m_SkinnedMotionVectors)
        node.rendererFlags |= kRendererFlagsSkinnedNode;
    else
        node.rendererFlags &= ~kRendererFlagsSkinnedNode;
    return setup.nodeIndex;
}

namespace
{
// Shared body of both draw callbacks; motionVectors is passed on when the streams are chosen from
// the record. It returns without drawing when the record, its data, the sub-meshes, the index
// buffer or the indices are missing.
void DrawSkinned(GfxDevice& device, const RenderNode& node, int32_t subMesh, bool motionVectors)
{
    const auto* record = static_cast<const MeshDrawRecord*>(node.customData);
    if (record == nullptr || record->data == nullptr || record->data->subMeshes.empty() || subMesh < 0)
        return;
    MeshBuffers buffers;
    if (!FillMeshBuffersFromRecord(buffers, *record, record->data->vertexData.GetChannelMask(),
                                   MeshBuffersMode::kFull, motionVectors))
        return;
    const SubMeshList& subMeshes = record->data->subMeshes;
    // An index past the end draws the last sub-mesh: with 3 sub-meshes, index 5 becomes 2. The
    // list was checked as non-empty above, so size minus one cannot wrap around.
    const MeshDrawRange range =
        GetSubMeshDrawRange(subMeshes[std::min<size_t>(size_t(subMesh), subMeshes.size() - 1)], false);
    if (range.indexCount == 0 || buffers.indexBuffer == nullptr)
        return;
    device.SetWorldMatrixAndType(node.worldMatrix, node.transformType);
    const DrawBuffersRange draw = MeshDrawRangeForDevice(range);
    device.DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &draw, 1,
                       buffers.vertexDeclaration);
}
} // namespace

void DrawSkinnedNode(GfxDevice& device, const RenderNode& node, int32_t subMesh, uint32_t)
{
    DrawSkinned(device, node, subMesh, false);
}

void DrawSkinnedNodeMotionVectors(GfxDevice& device, const RenderNode& node, int32_t subMesh, uint32_t)
{
    DrawSkinned(device, node, subMesh, true);
}
